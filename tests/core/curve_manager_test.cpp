// The curve pool: claiming and freeing the 32 slots, indices out of range refused, the per-curve
// settings, the per-frame updates and the level callback.
#include "core/curve_manager.h"

#include "core/dvar.h"
#include "core/memfile.h"
#include "core/pmem.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Drives the static curve manager through claiming, editing, moving, notifying and saving curves,
// and checks its public slots directly. The pool, the callback handle, the script constants and
// the entity array are global, so the first fixture sets them before each test and clears them
// afterwards. Script calls land in a capture log that the tests read back instead of running
// scripts. The second fixture adds a save buffer, writes all slots in order and loads them in that
// same order, because the records follow one another in one stream.
constexpr unsigned short kCurveNodehit = 201;
constexpr unsigned short kCurveStart = 202;
constexpr unsigned short kCurveEnd = 203;
constexpr int kCallback = 77;

// Shares one known starting point among the tests: a fresh dvar system, an empty capture log,
// numbered entities and a newly initialised pool.
class CurveManagerTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The dvar system is restarted before cCurveManager::Init below, because Init registers
        // debugCurves and needs a live dvar system to do so.
        Dvar_Shutdown();
        Dvar_Init();
        Scr_CaptureReset();
        scr_const.curve_nodehit = kCurveNodehit;
        scr_const.curve_start = kCurveStart;
        scr_const.curve_end = kCurveEnd;
        // Captured calls are identified by entity number, so each entity must carry its own index
        // before a curve is aimed at it.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        cCurveManager::Init();
    }
    void TearDown() override
    {
        // Each notice pushes its parameters and then makes a call that consumes them. A leftover
        // count means some path pushed without calling, which would shift the parameters of the
        // next call.
        EXPECT_EQ(Scr_CapturePendingParams(), 0) << "parameters left on the script stack";
        scr_const = {};
        // The pool is static, so curves claimed in one test would still occupy slots in the next
        // without this.
        cCurveManager::Init();
        EngineTest::TearDown();
    }

    // A started two-node curve 0..10 along x.
    static int StartedCurve()
    {
        // The result is the lowest free slot, so it is 0 only when the test has claimed nothing
        // before. The curve keeps the default speed of 12, which takes it past its 10 units within
        // one second.
        const int id = cCurveManager::GetFreeCurve();
        const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
        cCurveManager::AddNodeToCurve(id, a);
        cCurveManager::AddNodeToCurve(id, b);
        cCurveManager::BuildCurve(id);
        cCurveManager::StartCurve(id);
        return id;
    }

    // Filters the capture log by kind and keeps the order in which the calls were made. The result
    // holds pointers into the log, not copies.
    static std::vector<const ScrCaptureCall*> Calls(ScrCaptureCallKind kind)
    {
        std::vector<const ScrCaptureCall*> out;
        for (int i = 0; i < Scr_CaptureCallCount(); ++i)
            if (Scr_CaptureCall(i)->kind == kind)
                out.push_back(Scr_CaptureCall(i));
        return out;
    }
};

TEST_F(CurveManagerTest, InitRegistersTheDebugDvarAndForgetsTheCallback)
{
    // Both values are dirtied first, so the checks below show that Init clears them and not merely
    // that they began clear.
    cCurveManager::levelNotifyFunc = 5;
    cCurveManager::mCurves[3].mActive = true;
    cCurveManager::Init();
    const dvar_s* dvar = Dvar_FindVar("debugCurves");
    ASSERT_NE(dvar, nullptr);
    EXPECT_EQ(dvar, cCurveManager::debugCurves);
    EXPECT_FALSE(Dvar_GetBool("debugCurves"));
    EXPECT_STREQ(dvar->description, "Draw active curves.");
    EXPECT_EQ(cCurveManager::levelNotifyFunc, 0);
    EXPECT_FALSE(cCurveManager::mCurves[3].mActive);
}

// Slots are handed out lowest first and -1 reports a full pool. After slot 5 is freed, it is the
// only one that can be claimed, and the claim after it fails again.
TEST_F(CurveManagerTest, PoolOfThirtyTwo)
{
    for (int i = 0; i < CURVE_POOL_SIZE; ++i)
    {
        EXPECT_EQ(cCurveManager::GetFreeCurve(), i);
        EXPECT_TRUE(cCurveManager::IsCurveActive(i));
        EXPECT_EQ(cCurveManager::mCurves[i].mIndex, i);
    }
    EXPECT_EQ(cCurveManager::GetFreeCurve(), -1);
    cCurveManager::FreeCurve(5);
    EXPECT_FALSE(cCurveManager::IsCurveActive(5));
    EXPECT_EQ(cCurveManager::mCurves[5].mIndex, 5) << "freeing keeps the slot's index";
    EXPECT_EQ(cCurveManager::GetFreeCurve(), 5);
    EXPECT_EQ(cCurveManager::GetFreeCurve(), -1);

    cCurveManager::Init();
    EXPECT_EQ(cCurveManager::GetFreeCurve(), 0);
}

TEST_F(CurveManagerTest, IndicesOutsideThePoolAreRefused)
{
    const float p[3] = {1, 2, 3};
    float out[3];
    // The values cover one below the range, one above it, far above it and the lowest int. The
    // last is written as a subtraction because 2147483648 does not fit an int literal.
    for (int bad : {-1, CURVE_POOL_SIZE, 1000, -2147483647 - 1})
    {
        const std::string message = "Curve index " + std::to_string(bad) + " is out of range (0 to 31)";
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::AddNodeToCurve(bad, p));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::AddNodeToCurve(bad, p, 1.0f));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::FreeCurve(bad));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::StartCurve(bad));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::SetCurveSpeed(bad, 3.0f));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::GetPos(bad, 0.5f, out));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::IsCurveActive(bad));
        EXPECT_COM_ERROR(ERR_DROP, message, cCurveManager::SetCurveDraw(bad, nullptr));
    }
    // A refused call must not have touched a neighbouring slot either, so the whole pool is
    // searched for stray nodes.
    for (const cCurve& curve : cCurveManager::mCurves)
        EXPECT_EQ(curve.mNumNodes, 0);
}

// A node added with a time makes the curve CURVE_TNS. The rounded and smooth settings then leave
// the type alone, while the B-spline setting replaces it. An untimed curve switches freely between
// smooth and rounded.
TEST_F(CurveManagerTest, CurveTypeSettings)
{
    const int timed = cCurveManager::GetFreeCurve();
    const float p[3] = {0, 0, 0};
    cCurveManager::AddNodeToCurve(timed, p, 1.0f);
    cCurveManager::SetCurveRounded(timed);
    EXPECT_EQ(cCurveManager::mCurves[timed].mCurveType, CURVE_TNS);
    cCurveManager::SetCurveSmooth(timed);
    EXPECT_EQ(cCurveManager::mCurves[timed].mCurveType, CURVE_TNS);
    cCurveManager::SetCurveBSpline(timed);
    EXPECT_EQ(cCurveManager::mCurves[timed].mCurveType, CURVE_BSPLINE);

    const int plain = cCurveManager::GetFreeCurve();
    cCurveManager::SetCurveSmooth(plain);
    EXPECT_EQ(cCurveManager::mCurves[plain].mCurveType, CURVE_SNS);
    cCurveManager::SetCurveRounded(plain);
    EXPECT_EQ(cCurveManager::mCurves[plain].mCurveType, CURVE_RNS);

    const float color[4] = {1, 0.5f, 0, 1};
    cCurveManager::SetCurveDraw(plain, color);
    EXPECT_TRUE(cCurveManager::mCurves[plain].mUseColor);
    cCurveManager::ClearCurveDraw(plain);
    EXPECT_FALSE(cCurveManager::mCurves[plain].mDraw);
}

// The client and server positions advance separately: Update moves mCurPos and ServerUpdate moves
// mCurServerPos, both by speed times seconds.
TEST_F(CurveManagerTest, UpdatesMoveOnlyActiveStartedCurves)
{
    const int id = StartedCurve();
    cCurveManager::SetCurveSpeed(id, 4.0f);
    cCurveManager::mCurves[20].mPaused = false; // free slots are never advanced
    cCurveManager::mCurves[20].mDistance = 100.0f;
    cCurveManager::Update(0.5f);
    // 4 units per second for 0.5 seconds gives 2, and the server side has not moved yet. The later
    // server step of 1 second gives 4.
    EXPECT_EQ(cCurveManager::mCurves[id].mCurPos, 2.0f);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurServerPos, 0.0f);
    cCurveManager::ServerUpdate(1.0f);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurServerPos, 4.0f);
    EXPECT_EQ(cCurveManager::mCurves[20].mCurPos, 0.0f);

    float client[3], server[3], at[3];
    cCurveManager::GetCurClientPos(id, client);
    // Position queries take a fraction of the length: 2 of 10 units is 0.2 for the client, and 4
    // of 10 is 0.4 for the server. The comparison is exact, so both routes must arrive at the same
    // float.
    cCurveManager::GetPos(id, 0.2f, at);
    EXPECT_EQ(client[0], at[0]);
    cCurveManager::GetCurServerPos(id, server);
    cCurveManager::GetPos(id, 0.4f, at);
    EXPECT_EQ(server[0], at[0]);
    EXPECT_NEAR(cCurveManager::GetCurveLength(id), 10.0f, 1e-4f);

    // Stopping holds the curve where it is. Resetting returns it to the start but keeps its nodes,
    // so it can travel again without being rebuilt.
    cCurveManager::StopCurve(id);
    cCurveManager::ServerUpdate(1.0f);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurServerPos, 4.0f);
    cCurveManager::ResetCurve(id);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurServerPos, 0.0f);
    EXPECT_EQ(cCurveManager::mCurves[id].mNumNodes, 2);
}

// Level notices run the stored callback as a thread on the world entity instead of sending a
// notify.
TEST_F(CurveManagerTest, LevelCallbackReceivesNameCurveAndNode)
{
    Scr_CaptureSetFunctionHandle(kCallback);
    cCurveManager::SetScript();
    EXPECT_EQ(cCurveManager::levelNotifyFunc, kCallback);
    // With slot 0 taken, the curve gets index 1, so at node 0 the curve index and the node index
    // differ and a swapped push order would show.
    cCurveManager::GetFreeCurve(); // slot 0 stays idle
    const int id = StartedCurve();
    ASSERT_EQ(id, 1);
    cCurveManager::SetNotifyLevel(id);
    // A step of zero seconds still reports node 0, which lies at distance 0. The next step covers
    // 12 units, is held at 10 and reaches node 1.
    cCurveManager::ServerUpdate(0.0f); // node 0: start and node hit
    cCurveManager::ServerUpdate(1.0f); // node 1 (the end): end and node hit

    const auto threads = Calls(SCR_CAPTURE_EXEC_ENT_THREAD);
    ASSERT_EQ(threads.size(), 4u);
    struct Expected
    {
        int paramCount;
        std::vector<int> params; // in push order: node index (when given), curve index, name
    };
    // Start and end notices carry no node index, hence two parameters against three. The name is
    // pushed last, so it is the final entry in each list.
    const Expected expected[] = {
        {2, {id, kCurveStart}},
        {3, {0, id, kCurveNodehit}},
        {2, {id, kCurveEnd}},
        {3, {1, id, kCurveNodehit}},
    };
    for (size_t i = 0; i < threads.size(); ++i)
    {
        EXPECT_EQ(threads[i]->entnum, ENTITYNUM_WORLD);
        EXPECT_EQ(threads[i]->nameOrHandle, kCallback);
        // This has to stop the test on a mismatch, because the loop below uses the count to index
        // the expected list.
        ASSERT_EQ(threads[i]->paramCount, expected[i].paramCount) << i;
        for (int k = 0; k < threads[i]->paramCount; ++k)
            EXPECT_EQ(threads[i]->params[k].value, expected[i].params[k]) << i << " " << k;
        EXPECT_TRUE(threads[i]->params[threads[i]->paramCount - 1].isString);
    }
    EXPECT_EQ(Calls(SCR_CAPTURE_FREE_THREAD).size(), 4u) << "each callback thread is released";
    EXPECT_TRUE(Calls(SCR_CAPTURE_NOTIFY).empty());
}

// A curve has one main target, either the level or an entity, and the latest setting wins. The
// camera entity is separate and is told in both cases.
TEST_F(CurveManagerTest, NotifyTargetsReplaceEachOther)
{
    Scr_CaptureSetFunctionHandle(kCallback);
    cCurveManager::SetScript();
    const int id = StartedCurve();
    cCurveManager::SetNotifyLevel(id);
    cCurveManager::SetNotifyEnt(id, &g_entities[40]);
    cCurveManager::ServerUpdate(0.0f);
    EXPECT_TRUE(Calls(SCR_CAPTURE_EXEC_ENT_THREAD).empty());
    // The two notifies are the start notice and the hit of node 0, both sent to entity 40.
    ASSERT_EQ(Calls(SCR_CAPTURE_NOTIFY).size(), 2u);
    EXPECT_EQ(Calls(SCR_CAPTURE_NOTIFY)[0]->entnum, 40);

    Scr_CaptureReset();
    // The reset also drops the function handle, so it is set again. The manager still holds the
    // callback it took from SetScript.
    Scr_CaptureSetFunctionHandle(kCallback);
    cCurveManager::SetNotifyLevel(id);
    cCurveManager::SetCameraEnt(id, &g_entities[41]);
    cCurveManager::ServerUpdate(1.0f);
    // Reaching the end gives an end notice and a node hit. Each goes once to the level callback
    // and once to the camera, and entity 40 receives nothing.
    EXPECT_EQ(Calls(SCR_CAPTURE_EXEC_ENT_THREAD).size(), 2u);
    const auto notifies = Calls(SCR_CAPTURE_NOTIFY);
    ASSERT_EQ(notifies.size(), 2u) << "the camera still hears";
    EXPECT_EQ(notifies[0]->entnum, 41);
}

TEST_F(CurveManagerTest, LevelNoticeWithoutACallbackIsDropped)
{
    const int id = StartedCurve();
    cCurveManager::SetScript(); // nothing loaded: handle 0
    cCurveManager::SetNotifyLevel(id);
    cCurveManager::ServerUpdate(0.0f);
    EXPECT_EQ(Scr_CaptureCallCount(), 0);
}

// Adds a save game with a real buffer behind it. Teardown undoes the setup in reverse, releasing
// the buffer before physical memory is reset.
class CurveSaveTest : public CurveManagerTest
{
  protected:
    void SetUp() override
    {
        CurveManagerTest::SetUp();
        // Back to where the static initialisers left memory, not to empty banks: the asset pools they took
        // would lie under the save buffer.
        StaticPools_ResetPhysicalMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        save = std::make_unique<SaveGame>();
        save->server_memFile.filename = "save.svg";
        save->client_memFile.filename = "save.svg";
    }
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        CurveManagerTest::TearDown();
    }

    // Saves slots 0 to 31 in order into the server body, as a game save does, and reopens the body.
    void SaveAllAndReopen()
    {
        MemFile_InitForWriting(&save->server_memFile, false, true, false);
        for (int i = 0; i < CURVE_POOL_SIZE; ++i)
            cCurveManager::SaveCurveInfo(i, save.get());
        // Writing has to be finished before the same memory file is reopened for reading, since
        // both passes share one object.
        MemFile_StartSegment(&save->server_memFile, -1);
        MemFile_InitForReading(&save->server_memFile, false, false);
    }

    // Packs every slot, free ones included, into one byte vector. Comparing two such vectors
    // covers each field that the record stores.
    static std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> all(CURVE_POOL_SIZE * CURVE_RECORD_SIZE);
        for (int i = 0; i < CURVE_POOL_SIZE; ++i)
            cCurveManager::mCurves[i].WriteRecord(&all[i * CURVE_RECORD_SIZE]);
        return all;
    }

    std::unique_ptr<SaveGame> save;
};

// Equality with the packed slots shows that nothing is written between the records, so each starts
// a multiple of CURVE_RECORD_SIZE into the body.
TEST_F(CurveSaveTest, BodyHoldsThirtyTwoWholeRecordsBackToBack)
{
    StartedCurve();
    const std::vector<uint8_t> expected = Records();
    SaveAllAndReopen();
    std::vector<uint8_t> body(expected.size());
    MemFile_ReadData(&save->server_memFile, static_cast<int>(body.size()), body.data());
    EXPECT_EQ(body, expected);
}

TEST_F(CurveSaveTest, LoadRestoresEveryCurveMidTravel)
{
    const int id = cCurveManager::GetFreeCurve();
    cCurveManager::GetFreeCurve();
    const int other = cCurveManager::GetFreeCurve();
    // Freeing the middle slot leaves a gap between two active curves, so the load must restore
    // free slots as well as claimed ones.
    cCurveManager::FreeCurve(1);
    const float nodes[4][3] = {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 5, 10}};
    for (const auto& n : nodes)
        cCurveManager::AddNodeToCurve(id, n);
    cCurveManager::SetCurveSmooth(id);
    cCurveManager::BuildCurve(id);
    cCurveManager::SetNotifyEnt(id, &g_entities[30]);
    cCurveManager::SetCameraEnt(id, &g_entities[31]);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    cCurveManager::SetCurveDraw(id, color);
    cCurveManager::StartCurve(id);
    cCurveManager::ServerUpdate(1.0f); // 12 units: nodes 0 and 1 passed, node 0 announced
    cCurveManager::Update(0.5f);
    cCurveManager::AddNodeToCurve(other, nodes[2], 3.0f);
    // Clears the notices sent before the save, so the count checked after the load covers only
    // what the restored curve sends.
    Scr_CaptureReset();

    const std::vector<uint8_t> before = Records();
    SaveAllAndReopen();
    cCurveManager::Init(); // a load overwrites whatever the pool held
    for (int i = 0; i < CURVE_POOL_SIZE; ++i)
        cCurveManager::LoadCurveInfo(i, save.get());
    EXPECT_EQ(Records(), before);
    EXPECT_TRUE(cCurveManager::IsCurveActive(id));
    EXPECT_FALSE(cCurveManager::IsCurveActive(1));
    EXPECT_EQ(cCurveManager::mCurves[other].mCurveType, CURVE_TNS);

    // Travel goes on from the saved place: node 1 is next, once.
    cCurveManager::ServerUpdate(0.0f);
    ASSERT_EQ(Scr_CaptureCallCount(), 2); // to the notify entity and the camera
    EXPECT_EQ(Scr_CaptureCall(0)->entnum, 30);
    EXPECT_EQ(Scr_CaptureCall(0)->params[0].value, 1);
    EXPECT_EQ(Scr_CaptureCall(1)->entnum, 31);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurServerPos, 12.0f);
    EXPECT_EQ(cCurveManager::mCurves[id].mCurPos, 6.0f);
}

// Saving writes the bad node count without complaint, and the load is where it is refused. 100
// nodes is the limit, so 101 is the smallest count that fails.
TEST_F(CurveSaveTest, MalformedRecordIsADropError)
{
    cCurveManager::mCurves[2].mNumNodes = 101; // as a damaged save would hold it
    SaveAllAndReopen();
    cCurveManager::Init();
    // Records are read in sequence, so the first two must be consumed before slot 2 meets its own.
    cCurveManager::LoadCurveInfo(0, save.get());
    cCurveManager::LoadCurveInfo(1, save.get());
    EXPECT_COM_ERROR(ERR_DROP, "Bad record of curve 2 in the save game",
                     cCurveManager::LoadCurveInfo(2, save.get()));
    // The refused record leaves the slot as Init made it, with no nodes and its own index.
    EXPECT_EQ(cCurveManager::mCurves[2].mNumNodes, 0);
    EXPECT_EQ(cCurveManager::mCurves[2].mIndex, 2);
}

} // namespace
