// The client flames' drawing: the beams a stream's chunks bend (which chunks become nodes, what the beam
// carries, when no beam is drawn), the fire and drips batches of a render record, the smoke's fade, the
// stream lights, the "flame_render" switch and the view-model kick.
#include "fx_codemesh_fixture.h"

#include "support/cg_arrays.h"
#include "support/test_scene.h"
#include "tests/effects/flame_fresh.h"

#include "core/curve_manager.h"
#include "core/dvar.h"
#include "effects/flame_local.h"
#include "effects/fx_beam.h"
#include "effects/fx_cgame.h"
#include "hud/cg_weapons_services.h"
#include "render/r_dvars.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using fxtest::MeshVertex;

// Not 0, which is the local client number SetUp chooses, so the source counts as another player's
// until a test sets clientNum to this.
constexpr int kEntity = 9;
// The number of points along a beam, so the beam itself has one segment fewer.
constexpr int kSegments = 8;

// The client's flame state as the test leaves it, restored afterwards for the suites that follow.
struct FlameStateSaver
{
    // The copies are taken when the saver is constructed, which as a fixture member is before
    // SetUp touches the globals. They go back after TearDown, when the fixture is destroyed.
    std::unique_ptr<flameSide_t> client = std::make_unique<flameSide_t>(g_flameClient);
    flamePool_t<flameSmoke_t> smoke = g_flameSmoke;
    flamePool_t<flameFire_t> fire = g_flameFire;
    int renders = numFlameVars;
    uint32_t seed = flame_randomseed;
    std::vector<flameRender_s> records{flameVarList, flameVarList + FLAME_RENDER_MAX};

    ~FlameStateSaver()
    {
        g_flameClient = *client;
        g_flameSmoke = smoke;
        g_flameFire = fire;
        numFlameVars = renders;
        flame_randomseed = seed;
        std::copy(records.begin(), records.end(), flameVarList);
    }
};

// Chains the items through their local links, newest first.
void LinkLocal(const std::vector<flameGeneric_s*>& items)
{
    // The first item is the head, with no prev; next leads to older items. A list of one gets null
    // on both sides, and an empty list is left alone.
    for (size_t i = 0; i < items.size(); ++i)
    {
        items[i]->listLocal.prev = i ? items[i - 1] : nullptr;
        items[i]->listLocal.next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
}

// The same chain through the global links, which the smoke list below is linked by.
void LinkGlobal(const std::vector<flameGeneric_s*>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        items[i]->listGlobal.prev = i ? items[i - 1] : nullptr;
        items[i]->listGlobal.next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
}

// Builds one stream and the source that owns it around a shared table, all local to the fixture,
// and hooks them into the client's global lists. Tests then choose chunks or sprites with
// SetChunks and SetRecord, generate once, and read back the beams, mesh vertices or scene lights.
class FlameRenderTest : public fxtest::FxCodeMeshTest
{
  protected:
    void SetUp() override
    {
        FxCodeMeshTest::SetUp();
        R_BeginCodeMeshVerts();
        // The dvars are started afresh, so a switch changed by one test is back at its default in
        // the next; both registrations must follow the init.
        Dvar_Shutdown();
        Dvar_Init();
        R_RegisterDvars();
        Flame_Init_DVars();
        world_.emplace();
        cgArray = arrays_.cg.get();
        cg().clientNum = 0;
        cCurveManager::Reset();
        FX_Beam_Begin();

        // The lists are emptied so that only what this fixture links is drawn; anything an earlier
        // test left would add beams and quads to the counts.
        g_flameClient.streams.usedList = nullptr;
        g_flameSmoke.usedList = nullptr;
        numFlameVars = 0;
        for (flameRender_s& r : flameVarList)
            r = {};

        table_ = {};
        table_.name = "flamethrower";
        table_.fire = &fireMaterial_;
        table_.drips = &dripsMaterial_;
        table_.streamFuel = &fuel_;
        table_.streamFuel2 = &fuel2_;
        table_.streamFlame = &flame_;
        table_.streamFlame2 = &flame2_;
        table_.flameVar_streamFuelLength = 0.05f; // only the flame beam, unless a test asks for both
        table_.flameVar_streamFuelNumSegments = kSegments;
        table_.flameVar_streamFlameLength = 1000.0f;
        table_.flameVar_streamFlameNumSegments = kSegments;
        table_.flameVar_streamFlameSizeStart = 2.0f;
        table_.flameVar_streamFlameSizeEnd = 30.0f;
        table_.flameVar_streamFlameAnimLoopTime = 1.0f;
        table_.flameVar_streamPrimaryLightRadius = 50.0f;
        table_.flameVar_streamPrimaryLightR = 1.0f;
        table_.flameVar_streamPrimaryLightG = 0.5f;
        table_.flameVar_streamPrimaryLightB = 0.25f;

        stream_ = std::make_unique<flameStream_s>();
        // A stream's generic part points back at the stream itself, as its chunks' parts do, so
        // code that holds only the generic part can find the stream.
        stream_->g.stream = stream_.get();
        stream_->flameVars = &table_;
        stream_->entityNum = kEntity;
        g_flameClient.streams.usedList = &stream_->g;

        flameSource_t& source = g_flameClient.sources[0];
        source = {};
        source.inUse = true;
        source.entityNum = kEntity;
        source.currentStream = stream_.get();
        // Serves as the clock of the beam's animation: 1250 ms in a loop of one second leaves a
        // phase of 0.25.
        source.lastUsedTime = 1250;
        source.firstDobjHandle = 0;
        source.thirdDobjHandle = 0;
        // With no object handles and no bones the muzzle stays at the zeroed source's origin, the
        // point the beam tests expect as their beginning.
        source.firstBoneIndex = source.thirdBoneIndex = FLAME_BONE_NONE;
        // The entry for sources[0] is 1, one more than its index.
        g_flameClient.sourceLookup[kEntity] = 1;
    }
    void TearDown() override
    {
        cCurveManager::Reset();
        world_.reset();
        cgArray = arrays_.savedCg;
        FlameTest_ReleaseStreams(); // the source looks up this fixture's stream
        FxCodeMeshTest::TearDown();
    }

    cg_s& cg() { return *arrays_.cg; }

    // The stream's chunks at these points, newest first.
    void SetChunks(const std::vector<std::array<float, 3>>& points)
    {
        // Replaces the storage, so pointers to the previous chunks are dead from here on. The
        // links and the stream's chunkList are rebuilt below from the new addresses, and the
        // vector must not be resized anywhere else.
        chunks_.assign(points.size(), flameChunk_s{});
        std::vector<flameGeneric_s*> items;
        for (size_t i = 0; i < points.size(); ++i)
        {
            for (int k = 0; k < 3; ++k)
                chunks_[i].g.phys.origin[k] = points[i][k];
            chunks_[i].g.stream = stream_.get();
            items.push_back(&chunks_[i].g);
        }
        LinkLocal(items);
        // The head is the newest chunk; with no points the stream is left with a null list, as the
        // tests without chunks need.
        stream_->chunkList = chunks_.empty() ? nullptr : &chunks_[0];
    }

    // A render record holding this many fire and drips items (newest first, items i at x = 10 i).
    void SetRecord(int fireCount, int dripsCount)
    {
        fire_.assign((size_t)fireCount, flameFire_t{});
        drips_.assign((size_t)dripsCount, flameDrips_t{});
        flameRender_s& record = flameVarList[0];
        // Exactly one record is live, however many items it holds, so the draw surfaces a test
        // counts come from this record.
        numFlameVars = 1;
        std::vector<flameGeneric_s*> fires, drips;
        for (int i = 0; i < fireCount; ++i)
        {
            Item(fire_[i].g, i);
            // Each item also points back to its record, so list and back pointer have to agree.
            fire_[i].flameRend = &record;
            fires.push_back(&fire_[i].g);
        }
        for (int i = 0; i < dripsCount; ++i)
        {
            Item(drips_[i].g, i);
            drips_[i].flameRend = &record;
            drips.push_back(&drips_[i].g);
        }
        LinkLocal(fires);
        LinkLocal(drips);
        record.fireList = fire_.empty() ? nullptr : &fire_[0];
        record.dripsList = drips_.empty() ? nullptr : &drips_[0];
    }
    void Item(flameGeneric_s& g, int i)
    {
        // The position encodes the place in the list, which lets the batch test tell from the
        // vertices which item was drawn first.
        g.phys.origin[0] = 10.0f * (float)i;
        g.size.current = 2.0f;
        // Last updated at 1500 in a life from 1000 to 2000, so the item is halfway through and
        // neither newborn nor expired.
        g.age = {1500, 1000, 2000, 0.001f};
        g.stream = stream_.get();
    }

    const FxBeamInfo& Beams() const { return *FX_Beam_GetInfo(); }

    static void ExpectPoint(const float* p, float x, float y, float z)
    {
        EXPECT_NEAR(p[0], x, 1e-3f);
        EXPECT_NEAR(p[1], y, 1e-3f);
        EXPECT_NEAR(p[2], z, 1e-3f);
    }

    CgArrays arrays_;
    // Declared before the stream and the item vectors, so it is destroyed after them and puts the
    // globals back once the fixture's own objects are gone.
    FlameStateSaver saver_;
    std::optional<TestWorld> world_;
    flameTable table_;
    std::unique_ptr<flameStream_s> stream_;
    std::vector<flameChunk_s> chunks_;
    std::vector<flameFire_t> fire_;
    std::vector<flameDrips_t> drips_;
    // A sprite material of one atlas frame.
    static Material SpriteMaterial(const char* name)
    {
        Material m = FxMaterial(name);
        // With one column and one row the sprite covers the whole texture, whatever its animation
        // phase.
        m.info.textureAtlasColumnCount = m.info.textureAtlasRowCount = 1;
        return m;
    }

    Material fireMaterial_ = SpriteMaterial("fire");
    Material dripsMaterial_ = SpriteMaterial("drips");
    Material fuel_ = FxMaterial("fuel");
    Material fuel2_ = FxMaterial("fuel2");
    Material flame_ = FxMaterial("flame");
    Material flame2_ = FxMaterial("flame2");
};

// ---- beams --------------------------------------------------------------------------------------------

struct BeamCase
{
    const char* name;
    bool firstPerson; // the source is the local player's (muzzle object handle 1 or more: a near limit of 12)
    std::vector<std::array<float, 3>> chunks; // newest first; the muzzle is at the origin
    std::array<float, 3> end;
    bool bends; // whether some point leaves the x axis
};

class FlameBeamNodeTest : public FlameRenderTest, public ::testing::WithParamInterface<BeamCase>
{
};

// The nodes start at the muzzle and take in chunks from newest to oldest. A chunk too near the
// muzzle is passed over unless it is the last one, one almost on top of the previous node is
// dropped, and one beyond the beam's length does not count. The beam ends at the last node.
TEST_P(FlameBeamNodeTest, ChunksBecomeNodesPastTheNearLimitAndWithinTheLength)
{
    const BeamCase& c = GetParam();
    if (c.firstPerson)
    {
        // Both settings are needed for the short near limit: the source must be the local player's
        // and its first-person object must have a handle.
        cg().clientNum = kEntity;
        g_flameClient.sources[0].firstDobjHandle = 5;
    }
    SetChunks(c.chunks);
    Flame_Generate_Verts(0);

    ASSERT_EQ(Beams().beamCount, 1);
    const FxBeam& beam = Beams().beams[0];
    ExpectPoint(beam.begin, 0.0f, 0.0f, 0.0f);
    ExpectPoint(beam.end, c.end[0], c.end[1], c.end[2]);
    // The beam refers to the stream's own array and holds no copy, so the points can be read from
    // the stream and must outlive the beam's drawing.
    ASSERT_EQ(beam.segmentVerts, static_cast<void*>(stream_->flameVerts));
    ExpectPoint(stream_->flameVerts[0], 0.0f, 0.0f, 0.0f);
    bool bends = false;
    for (int i = 0; i < kSegments; ++i)
    {
        const float* p = stream_->flameVerts[i];
        // A curve through nodes on the x axis alone has no y, so any larger y means an off-axis
        // chunk became a node.
        bends = bends || std::fabs(p[1]) > 1e-3f;
        // Points run from the muzzle toward the end, never past it.
        EXPECT_LE(p[0], c.end[0] + 1e-3f) << i;
    }
    EXPECT_EQ(bends, c.bends);
}

// The two cases with chunks at (0, 50, 0) and (200, 0, 0) differ only in the view: 50 units is
// inside the ordinary near limit but beyond the first-person 12, so only there does the curve
// bend. A chunk at (200.5, 0.5, 0) is about 0.71 from the node at 200 and is skipped. One at 1500
// exceeds the length of 1000, so a beam is still added but has no extent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlameBeamNodeTest,
    ::testing::Values(
        BeamCase{"OneChunkBeyondTheNearLimit", false, {{200, 0, 0}}, {200, 0, 0}, false},
        BeamCase{"OnlyChunkInsideTheNearLimitIsTheLast", false, {{50, 0, 0}}, {50, 0, 0}, false},
        BeamCase{"NewerChunkInsideTheNearLimitIsLeftOut", false, {{0, 50, 0}, {200, 0, 0}}, {200, 0, 0}, false},
        BeamCase{"FirstPersonNearLimitKeepsIt", true, {{0, 50, 0}, {200, 0, 0}}, {200, 0, 0}, true},
        BeamCase{"ChunkWithinOneUnitOfTheLastNodeIsSkipped", false, {{200, 0, 0}, {200.5f, 0.5f, 0}},
                 {200, 0, 0}, false},
        BeamCase{"ChunkPastTheLengthIsNoNode", false, {{1500, 0, 0}}, {0, 0, 0}, false}),
    [](const ::testing::TestParamInfo<BeamCase>& p) { return std::string(p.param.name); });

TEST_F(FlameRenderTest, BeamCarriesTheTablesLookAndLoopPhase)
{
    // Raises the fuel beam above the length at which it is left out, so both beams appear, fuel
    // first and flame second.
    table_.flameVar_streamFuelLength = 1000.0f;
    table_.flameVar_streamFuelSizeStart = 1.0f;
    table_.flameVar_streamFuelSizeEnd = 4.0f;
    table_.flameVar_streamFuelAnimLoopTime = 0.0f; // a loop of no time still gives a fraction
    SetChunks({{200, 0, 0}, {400, 0, 0}});
    Flame_Generate_Verts(0);

    ASSERT_EQ(Beams().beamCount, 2);
    const FxBeam& fuel = Beams().beams[0];
    const FxBeam& flame = Beams().beams[1];
    EXPECT_EQ(fuel.material, &fuel_);
    EXPECT_EQ(fuel.material2, &fuel2_);
    EXPECT_EQ(fuel.segmentVerts, static_cast<void*>(stream_->fuelVerts));
    EXPECT_EQ(fuel.beginRadius, 1.0f);
    EXPECT_EQ(fuel.endRadius, 4.0f);
    // A phase of 0 shows that the zero loop time did not end up as a divisor.
    EXPECT_EQ(fuel.animFrac, 0.0f);
    EXPECT_EQ(flame.material, &flame_);
    EXPECT_EQ(flame.material2, &flame2_);
    EXPECT_EQ(flame.beginRadius, 2.0f);
    EXPECT_EQ(flame.endRadius, 30.0f);
    EXPECT_EQ(flame.animFrac, 0.25f); // 1250 ms into a loop of 1000 ms
    EXPECT_EQ(flame.beginColor.packed, 0xFFFFFFFFu);
    EXPECT_EQ(flame.endColor.packed, 0xFFFFFFFFu);
    // Eight points have seven gaps between them.
    EXPECT_EQ(flame.segmentCount, kSegments - 1);
    EXPECT_EQ(flame.perpSegmentCount, 1);
    EXPECT_EQ(flame.wiggleDist, 0.0f);
    EXPECT_EQ(flame.flags, 14);
    // Every curve went back to the manager.
    for (int i = 0; i < CURVE_POOL_SIZE; ++i)
        EXPECT_FALSE(cCurveManager::IsCurveActive(i)) << i;
}

TEST_F(FlameRenderTest, NoBeamForAnOrphanedStreamAStreamWithoutChunksOrWithoutAFreeCurve)
{
    SetChunks({{200, 0, 0}});
    // The source is still found for the entity, but it no longer names this stream as its current
    // one.
    g_flameClient.sources[0].currentStream = nullptr;
    Flame_Generate_Verts(0);
    EXPECT_EQ(Beams().beamCount, 0);

    // Undone first, so that the missing chunks are the only reason left for drawing nothing.
    g_flameClient.sources[0].currentStream = stream_.get();
    SetChunks({});
    Flame_Generate_Verts(0);
    EXPECT_EQ(Beams().beamCount, 0);

    SetChunks({{200, 0, 0}});
    // Takes every curve of the pool, so building the beam has to give up. They are not returned
    // one by one; the reset in TearDown frees them.
    int taken[CURVE_POOL_SIZE];
    for (int& id : taken)
        id = cCurveManager::GetFreeCurve();
    Flame_Generate_Verts(0);
    EXPECT_EQ(Beams().beamCount, 0);
    // One curve is enough, since the fuel beam is too short to be drawn. The same call then
    // succeeds, which shows that the curve was all that was lacking.
    cCurveManager::FreeCurve(taken[0]);
    Flame_Generate_Verts(0);
    EXPECT_EQ(Beams().beamCount, 1);
}

// ---- fire and drips --------------------------------------------------------------------------------------

struct BatchCase
{
    int fire;
    int drips;
    // An empty list means that no surface is drawn at all.
    std::vector<int> quads;                  // per draw surface
};

class FlameBatchTest : public FlameRenderTest, public ::testing::WithParamInterface<BatchCase>
{
};

// Fire and drips are separate lists with separate surfaces, fire first. A list of one item draws
// nothing, and each list is cut into surfaces of at most 512 quads.
TEST_P(FlameBatchTest, ARecordDrawsTwoOrMoreItemsAsBatchesOf512)
{
    const BatchCase& c = GetParam();
    // Turns the flame beam off, so all the vertices in the mesh come from sprites.
    table_.flameVar_streamFlameLength = 0.0f;
    SetRecord(c.fire, c.drips);
    Flame_Generate_Verts(0);

    const std::vector<fxtest::MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), c.quads.size());
    for (size_t i = 0; i < batches.size(); ++i)
        EXPECT_EQ(batches[i].triCount, 2u * (unsigned)c.quads[i]) << i;
    int total = 0;
    for (int q : c.quads)
        total += q;
    const std::vector<MeshVertex> verts = Vertices();
    // Four vertices a quad; this also guards the reads of the first four below.
    ASSERT_EQ(verts.size(), 4u * (size_t)total);
    if (total)
    {
        // The oldest (last in the list, at x = 10 (n - 1)) comes first.
        const int oldest = (c.fire >= 2 ? c.fire : c.drips) - 1;
        float x = 0.0f;
        // The mean of the four corners is the sprite's centre, which does not depend on its size
        // or on how it is turned.
        for (int k = 0; k < 4; ++k)
            x += verts[k].xyz[0] / 4.0f;
        EXPECT_NEAR(x, 10.0f * (float)oldest, 1e-3f);
    }
}

// The case of 513 gives 512 and 1, so the minimum of two applies to the whole list and not to each
// surface: the leftover single quad is still drawn.
INSTANTIATE_TEST_SUITE_P(Cases, FlameBatchTest,
                         ::testing::Values(BatchCase{1, 0, {}}, BatchCase{2, 0, {2}}, BatchCase{0, 1, {}},
                                           BatchCase{0, 2, {2}}, BatchCase{1, 2, {2}},
                                           BatchCase{2, 3, {2, 3}}, BatchCase{513, 0, {512, 1}}));

// ---- smoke ---------------------------------------------------------------------------------------------

struct SmokeCase
{
    // Doubles as the moment of drawing: the fade is worked out from the last update, not from a
    // separate clock.
    int lastUpdate; // life from 1000 to 2000 ms
    uint8_t alpha;
};

class FlameSmokeTest : public FlameRenderTest, public ::testing::WithParamInterface<SmokeCase>
{
};

// Alpha climbs to its maximum over the first quarter of life, holds, and falls to nothing over the
// last quarter, while the brightness stays the same throughout.
TEST_P(FlameSmokeTest, FadesInHoldsAndFadesOut)
{
    table_.flameVar_streamFlameLength = 0.0f;
    flameSmoke_t smoke{};
    smoke.g.age = {GetParam().lastUpdate, 1000, 2000, 0.001f};
    smoke.g.size.current = 4.0f;
    smoke.material = &fireMaterial_;
    smoke.smokeFadein = 0.25f;
    smoke.smokeFadeout = 0.75f;
    smoke.smokeMaxAlpha = 0.5f;
    smoke.smokeBrightness = 0.5f;
    // The smoke lives on the stack and is linked by hand; the fixture's saver puts the real list
    // back afterwards.
    g_flameSmoke.usedList = &smoke.g;
    Flame_Generate_Verts(0);

    const std::vector<MeshVertex> verts = Vertices();
    // Checked for the fully faded case as well: at alpha 0 the quad is still written.
    ASSERT_EQ(verts.size(), 4u);
    for (const MeshVertex& v : verts)
    {
        EXPECT_EQ(v.rgba[0], 127);
        EXPECT_EQ(v.rgba[1], 127);
        EXPECT_EQ(v.rgba[2], 127);
        EXPECT_EQ(v.rgba[3], GetParam().alpha);
    }
}

// The maximum of 0.5 gives 127.5, cut to 127. At 1125 the life fraction is 0.125, half of the
// fade-in, so 0.25 * 255 = 63.75 is cut to 63. At 1875 half of the fade-out is left, with the same
// result, and at 2000 nothing remains.
INSTANTIATE_TEST_SUITE_P(Cases, FlameSmokeTest,
                         ::testing::Values(SmokeCase{1125, 63}, SmokeCase{1500, 127}, SmokeCase{1875, 63},
                                           SmokeCase{2000, 0}));

TEST_F(FlameRenderTest, SmokeIsDrawnOldestFirst)
{
    table_.flameVar_streamFlameLength = 0.0f;
    flameSmoke_t smoke[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        smoke[i].g.age = {1500, 1000, 2000, 0.001f};
        // The size is left at 0, so all four corners fall on the origin and a single vertex is
        // enough to recognise a sprite below.
        smoke[i].g.phys.origin[0] = 100.0f * (float)i;
        smoke[i].material = &fireMaterial_;
        smoke[i].smokeFadeout = 1.0f;
        smoke[i].smokeMaxAlpha = 1.0f;
    }
    // The first item is the head and so the newer one; the older, at x 100, must come out first.
    LinkGlobal({&smoke[0].g, &smoke[1].g});
    g_flameSmoke.usedList = &smoke[0].g;
    Flame_Generate_Verts(0);

    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 8u);
    EXPECT_NEAR(verts[0].xyz[0], 100.0f, 1e-3f);
    EXPECT_NEAR(verts[4].xyz[0], 0.0f, 1e-3f);
}

// ---- the switch and the lights -------------------------------------------------------------------------

TEST_F(FlameRenderTest, RenderSwitchOffDrawsNothingButTheLightsBurn)
{
    for (bool on : {true, false})
    {
        SCOPED_TRACE(on);
        NewFrame();
        R_BeginCodeMeshVerts();
        // Lights, beams and mesh vertices are all cleared for each pass, or the second pass would
        // count what the first one left.
        scene->addedLightCount = 0;
        FX_Beam_Begin();
        Dvar_SetBoolByName("flame_render", on);
        SetChunks({{200, 0, 0}, {300, 0, 0}, {400, 0, 0}});
        SetRecord(2, 2);
        Flame_Generate_Verts(0);
        // The lights come from this call and not from the vertex generation above, which is why
        // the switch does not reach them.
        CG_Flame_Render(0);
        EXPECT_EQ(Beams().beamCount, on ? 1 : 0);
        // Two surfaces when on: one for the pair of fire items and one for the pair of drips.
        EXPECT_EQ(Batches().size(), on ? 2u : 0u);
        EXPECT_EQ(scene->addedLightCount, 1);
    }
}

struct LightCase
{
    int chunks;
    float fade;
};

class FlameLightTest : public FlameRenderTest, public ::testing::WithParamInterface<LightCase>
{
};

// One light stands for the whole stream, however many chunks it has. Its place is the mean of
// their origins and its colour is the table's, scaled by the fade.
TEST_P(FlameLightTest, StreamLightsAtTheChunksMeanAFifthWhenYoung)
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < GetParam().chunks; ++i)
        points.push_back({100.0f * (float)(i + 1), 30.0f, 0.0f});
    SetChunks(points);
    CG_Flame_Render(0);

    ASSERT_EQ(scene->addedLightCount, 1);
    const GfxLight& light = scene->addedLight[0];
    EXPECT_EQ(light.type, GFX_LIGHT_TYPE_OMNI);
    // The chunks stand at x 100, 200 and so on, so the mean is 50 * (n + 1): three chunks give
    // 200.
    ExpectPoint(light.origin, 50.0f * (float)(GetParam().chunks + 1), 30.0f, 0.0f);
    EXPECT_EQ(light.radius, 50.0f);
    EXPECT_FLOAT_EQ(light.color[0], GetParam().fade * 1.0f);
    EXPECT_FLOAT_EQ(light.color[1], GetParam().fade * 0.5f);
    EXPECT_FLOAT_EQ(light.color[2], GetParam().fade * 0.25f);
}

// Up to two chunks the light has a fifth of its strength; with the third it is at full strength.
INSTANTIATE_TEST_SUITE_P(Cases, FlameLightTest,
                         ::testing::Values(LightCase{1, 0.2f}, LightCase{2, 0.2f}, LightCase{3, 1.0f}));

TEST_F(FlameRenderTest, NoLightWithoutChunksOrFlameBeam)
{
    SetChunks({});
    CG_Flame_Render(0);
    SetChunks({{100, 0, 0}});
    // A flame beam too short to be drawn gives no light either, even with a chunk in the stream.
    // The count is read once, after both calls.
    table_.flameVar_streamFlameLength = 0.1f;
    CG_Flame_Render(0);
    EXPECT_EQ(scene->addedLightCount, 0);
}

// ---- the view-model kick --------------------------------------------------------------------------------

TEST_F(FlameRenderTest, KickReachesTheOffsetThenRecoversWithOneOvershoot)
{
    centity_s cent{};
    cent.nextState.weapon = 0;
    cg().frametime = 50;
    // Runs one frame of 50 ms and returns the kick along the view model's forward axis. The kick
    // itself is kept in cg between frames, so the order of the calls below matters.
    const auto frame = [&](bool firing)
    {
        cent.nextState.lerp.eFlags = firing ? 0x40 : 0;
        // The weapon code places the view model anew every frame: x forward along world y.
        float axis[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {10, 0, 0}};
        memcpy(cg().viewModelAxis, axis, sizeof(axis));
        CG_Flame_Update_ViewModel(0, &cent);
        return cg().flamethrowerKickOffset[0];
    };

    // The kick builds up by 0.25 a frame, which is 5 units a second, and reaches -5 on the
    // twentieth frame.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(frame(true), -0.25f * (float)i) << i;
    // One more firing frame shows that the offset is held at -5 and does not grow past it.
    EXPECT_EQ(frame(true), -5.0f);
    EXPECT_EQ(cg().viewModelAxis[3][0], 10.0f);
    // The offset is applied along the model's forward axis, here world y, so the origin goes from
    // (10, 0, 0) to (10, -5, 0).
    EXPECT_EQ(cg().viewModelAxis[3][1], -5.0f);
    EXPECT_EQ(cg().flamethrowerKickOffset[1], 0.0f);

    // Recovery runs at 0.75 a frame, three times as fast as the kick. The step from -0.5 passes
    // zero and ends at 0.25; the next frame then settles at exactly 0 and stays there.
    const float recovery[] = {-4.25f, -3.5f, -2.75f, -2.0f, -1.25f, -0.5f, 0.25f, 0.0f, 0.0f};
    for (float expected : recovery)
        EXPECT_EQ(frame(false), expected);
}
} // namespace
