// The world and model geometry stream sets over group files on the disc stand-in: which group or model is
// read first, unloads two updates after leaving, a group that is moving, the lent block of the world
// buffer with and without a gap, the force list, the three-frame hold, and the flush during a move.
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "host/dvd/dvd_control.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os_control.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "platform/kes/qx.h"
#include "render/r_backend_data.h"
#include "render/r_bsp_geom_stream.h"
#include "render/r_scene.h"
#include "render/r_stream.h"
#include "render/r_world.h"
#include "render/r_xmodel_geom_stream.h"
#include "render/render.h"
#include "support/disc_flash.h"
#include "support/dobj_systems.h"
#include "support/geomstream_set.h"
#include "support/test_scene.h"
#include "support/test_support.h"
#include "tools/geomstream_writer.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One streamed surface's geometry as the builders give it: a pool of vertCount positions, a position
// component over it and a display list of one triangle.
struct TestGeometry
{
    explicit TestGeometry(int vertCount) : verts((size_t)vertCount * 3, 1.0f)
    {
        pool.vertex.Type = GFX_POOL_TYPE_VERTEX;
        pool.vertex.NVerts = (uint16_t)vertCount;
        pool.vertex.Stride = 12;
        pool.vertex.Base = verts.data();
        component = {9, 0, 12, verts.data()};
        vtxDef.NComponents = 1;
        vtxDef.Components = &component;
        const uint8_t triangle[9] = {0x90, 0, 3, 0, 0, 0, 1, 0, 2};
        memcpy(displayList, triangle, sizeof(triangle));
        vtxDef.DisplayList = displayList;
        vtxDef.DLSize = sizeof(displayList);
        vtxDef.VCD.vcd_lo = 3u << 9;
        vtxDef.nTriangles = 1;
        surf = {1, &pool, &vtxDef};
    }
    TestGeometry(const TestGeometry&) = delete;
    TestGeometry& operator=(const TestGeometry&) = delete;

    GfxPool pool{};
    std::vector<float> verts;
    vrxComponent component{};
    vrxVtxDef vtxDef{};
    alignas(32) uint8_t displayList[32] = {};
    GfxWiiSurface surf{};
};

constexpr const char* MAP_FOLDER = "sets";
constexpr int SURFACES = 16;
constexpr int MAX_GROUPS = 64;

// One letter per state, in list order: "A" active, "L" loading, "W" and "U" the two unload steps, "1",
// "2" and "D" a move's steps, "X" the lent block.
char StateLetter(GeomStreamLoadedGroupState state)
{
    static const char letters[] = "ALWU12DXS";
    return letters[state];
}

std::string PrintedSince(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

class GeomStreamSetsTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        kesResetForTest();
        qxResetTimeForTest();
        OSHostSetVirtualClock(true);
        memory_ = std::make_unique<FileSystemMemory>();
        Sys_SetupKXCallbacks(0, 307200);
        // A set-up invalidates the pipe's vertex cache.
        GXHostResetForTest();
        GXInit(s_fifo, sizeof(s_fifo));
        GeomStreamResetSharedState();
        // Nothing is in the pipe: an eviction's wait for it returns at once.
        savedFifoComplete_ = vrxFifoComplete.load();
        vrxFifoComplete.store(true);
        savedWorld_ = rgp.world;
        world_.name = "maps/mp/sets.d3dbsp";
        for (GfxSurface& surf : surfaces_)
            surf.wiiSurf.numPools = 1;
        world_.dpvs.surfaces = surfaces_;
        world_.dpvs.surfaceCount = SURFACES;
        rgp.world = &world_;
        s_registered = &models_;
        r_registerModelHook = [](const char* name) -> XModel*
        {
            for (XModel& model : *s_registered)
                if (!strcmp(model.name, name))
                    return &model;
            return nullptr;
        };
    }
    void TearDown() override
    {
        if (started_)
        {
            R_GeomStreamFreeMemory();
            Kes_Shutdown();
        }
        r_registerModelHook = nullptr;
        GeomStreamResetSharedState();
        GXHostResetForTest();
        vrxFifoComplete.store(savedFifoComplete_);
        rgp.world = savedWorld_;
        memory_.reset();
        OSHostSetVirtualClock(false);
        DVDHostResetForTest();
        kesResetForTest();
        kxResetForTest();
        EngineTest::TearDown();
    }

    // A group of the given surfaces whose region is the box [mins, maxs] (or, with a zero box, the sphere
    // of streamDist about its centre), its file written with vertCount vertices per surface.
    // Its file's entries name the group's surfaces, or the ones fileSurfs lists.
    int AddGroup(const char* name, const float* center, std::vector<uint16_t> surfs, const float* mins,
                 const float* maxs, float streamDist = 0.0f, int vertCount = 3,
                 std::vector<uint16_t> fileSurfs = {})
    {
        if (fileSurfs.empty())
            fileSurfs = surfs;
        const int index = (int)groupNames_.size();
        groupNames_.emplace_back(name);
        groupSurfs_.push_back(std::move(surfs));
        GfxWorldGeomStreamGroup& group = groups_[index];
        memcpy(group.roughCenter, center, sizeof(group.roughCenter));
        group.streamDist = streamDist;
        if (mins)
        {
            GfxWorldGeomStreamVolume& volume = volumes_[volumeCount_];
            for (int k = 0; k < 3; ++k)
            {
                const float extent = maxs[k] - mins[k];
                volume.matrix[k][k] = 1.0f / extent;
                volume.translate[k] = -mins[k] / extent;
            }
            group.firstVolume = (uint16_t)volumeCount_++;
            group.numVolumes = 1;
        }
        std::vector<GeomStreamWriterSurface> written;
        for (uint16_t s : fileSurfs)
            written.push_back({s, &geometry_.emplace_back(vertCount).surf});
        const std::vector<uint8_t> bytes = GeomStream_WriteGroupFile(written);
        folders_.WriteDiscFile(std::string(MAP_FOLDER) + "/" + name + ".sgm", bytes);
        group.fileSize = (uint32_t)bytes.size();
        return index;
    }

    // A streamed model of surfCount surfaces in its finest level, used below lodDist.
    // Its file's entries name the surfaces in order, or the ones fileSurfs lists.
    XModel& AddModel(const char* name, int surfCount, float lodDist, int vertCount = 3,
                     std::vector<uint32_t> fileSurfs = {})
    {
        XModel& model = models_.emplace_back();
        std::vector<XSurface>& surfs = modelSurfs_.emplace_back((size_t)surfCount);
        for (int s = 0; s < surfCount; ++s)
            surfs[(size_t)s].wiiSurf.numPools = 1;
        if (fileSurfs.empty())
            for (int s = 0; s < surfCount; ++s)
                fileSurfs.push_back((uint32_t)s);
        std::vector<GeomStreamWriterSurface> written;
        for (uint32_t s : fileSurfs)
            written.push_back({s, &geometry_.emplace_back(vertCount).surf});
        model.name = name;
        model.numsurfs = (uint8_t)surfCount;
        model.surfs = surfs.data();
        model.lodInfo[0].dist = lodDist;
        model.lodInfo[0].numsurfs = (uint16_t)surfCount;
        model.numLods = 1;
        model.flags = XMODEL_FLAG_STREAMED;
        model.streamInfo.numStreamedLods = 1;
        const std::vector<uint8_t> bytes = GeomStream_WriteGroupFile(written);
        folders_.WriteDiscFile(std::string(MAP_FOLDER) + "/" + name + ".xgm", bytes);
        model.streamInfo.geomFileSize = (uint32_t)bytes.size();
        return model;
    }

    // The world's stream info over the groups added (one leaf holding them all), the disc, the file
    // library and both sets with buffers of the given sizes.
    void Start(uint32_t worldBufSize, uint32_t modelBufSize)
    {
        GfxWorldGeomStreamInfo& info = world_.geomStreamInfo;
        const int groupCount = (int)groupNames_.size();
        for (int g = 0; g < groupCount; ++g)
        {
            groups_[g].name = groupNames_[(size_t)g].c_str();
            groups_[g].surfs = groupSurfs_[(size_t)g].data();
            groups_[g].surfCount = (uint16_t)groupSurfs_[(size_t)g].size();
            groupIndices_[g] = (uint16_t)g;
        }
        tree_ = {0, (uint16_t)groupCount, 0, 0, {-4096, -4096, -4096}, {4096, 4096, 4096}};
        info.aabbTreeCount = groupCount ? 1 : 0;
        info.aabbTrees = &tree_;
        info.groupIndexCount = groupCount;
        info.groupIndices = groupIndices_;
        info.groupCount = groupCount;
        info.groups = groups_;
        info.volumeCount = volumeCount_;
        info.volumes = volumes_;
        info.streamBufSize = (int)worldBufSize;
        world_.xmodelStreamInfo.streamBufSize = (int)modelBufSize;
        folders_.MountDisc();
        Kes_Startup(nullptr);
        started_ = true;
        R_GeomStreamInit();
        R_GeomStreamAllocateMemory();
    }

    // Every read the set started finishes (or stays held).
    static void Pump()
    {
        for (int i = 0; i < 4; ++i)
        {
            kesUpdate();
            DVDHostDrain();
        }
    }
    bool UpdateWorld(const float* viewPos)
    {
        const bool result = g_bspStreamSet->Update(viewPos, ++frame_);
        Pump();
        return result;
    }
    bool UpdateModels(const float* viewPos)
    {
        const bool result = g_xmodelStreamSet->Update(viewPos, ++frame_);
        Pump();
        return result;
    }

    // The set's list as "<group or model><state letter>@<offset>" words; a world group is its index, a
    // model its name, the lent block "-".
    static std::string List(GeomStreamSet& set)
    {
        std::string text;
        for (GeomStreamGroupIter it = set.loadedGroups.begin();
             it != set.loadedGroups.end() && it->state != GEOMSTREAM_SENTINEL; ++it)
        {
            if (!text.empty())
                text += ' ';
            if (it->state == GEOMSTREAM_EXTERNAL_ALLOC)
                text += '-';
            else if (set.type == GEOMSET_BSP)
                text += std::to_string(it->data.groupIndex);
            else
                text += it->data.xmodel->name;
            text += StateLetter(it->state);
            text += '@' + std::to_string(it->bufOffset);
        }
        return text;
    }

    // Whether the world surface's geometry points at records of the set's memory.
    static bool PointsIntoSet(const GeomStreamSet& set, uint32_t bufSize, const GfxWiiSurface& surf)
    {
        const uint8_t* side = set.streamSideBuf;
        const uint8_t* p = (const uint8_t*)surf.vtxDef;
        return side && p >= side && p < side + (size_t)bufSize * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE &&
               (const uint8_t*)surf.pools >= side &&
               (const uint8_t*)surf.pools < side + (size_t)bufSize * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE;
    }
    static bool Detached(const GfxWiiSurface& surf) { return !surf.pools && !surf.vtxDef; }

    uint32_t GroupSize(int g) const { return groups_[g].fileSize; }

    void PlaceSceneModel(int slot, XModel& model, float x)
    {
        scene->sceneModel[slot].model = &model;
        scene->sceneModel[slot].placement.base.origin[0] = x;
        scene->sceneModel[slot].placement.base.origin[1] = 0.0f;
        scene->sceneModel[slot].placement.base.origin[2] = 0.0f;
        if (scene->sceneModelCount <= slot)
            scene->sceneModelCount = slot + 1;
    }

    DiscFlashFolders folders_;
    std::unique_ptr<FileSystemMemory> memory_;
    GfxWorld* savedWorld_ = nullptr;
    bool savedFifoComplete_ = false;
    GfxWorld world_{};
    GfxSurface surfaces_[SURFACES] = {};
    GfxWorldGeomStreamGroup groups_[MAX_GROUPS] = {};
    GfxWorldGeomStreamVolume volumes_[MAX_GROUPS] = {};
    int volumeCount_ = 0;
    uint16_t groupIndices_[MAX_GROUPS] = {};
    GfxStreamingAabbTree tree_{};
    std::deque<std::string> groupNames_;
    std::deque<std::vector<uint16_t>> groupSurfs_;
    std::deque<TestGeometry> geometry_;
    std::deque<XModel> models_;
    std::deque<std::vector<XSurface>> modelSurfs_;
    TestScene testScene_;
    unsigned int frame_ = 10;
    bool started_ = false;

    static std::deque<XModel>* s_registered;
    alignas(32) static inline uint8_t s_fifo[64 * 1024];
};
std::deque<XModel>* GeomStreamSetsTest::s_registered;

const float kBoxMins[3] = {-64, -64, -64};
const float kBoxMaxs[3] = {64, 64, 64};
const float kOrigin[3] = {0, 0, 0};
const float kFarAway[3] = {2000, 0, 0};

// ---- world groups ------------------------------------------------------------------------------------

TEST_F(GeomStreamSetsTest, TwoGroupsHoldingTheViewLoadTheNearerCentreFirst)
{
    const float farCentre[3] = {40, 0, 0};
    const float nearCentre[3] = {-8, 0, 0};
    const int far = AddGroup("far", farCentre, {0, 1}, kBoxMins, kBoxMaxs);
    const int near = AddGroup("near", nearCentre, {2}, kBoxMins, kBoxMaxs);
    Start(4096, 0);

    EXPECT_FALSE(UpdateWorld(kOrigin));
    EXPECT_EQ(List(*g_bspStreamSet), "1L@0");
    EXPECT_FALSE(UpdateWorld(kOrigin)); // the near one set up, the far one read behind it
    EXPECT_EQ(List(*g_bspStreamSet), "1A@0 0L@" + std::to_string(GroupSize(near)));
    EXPECT_TRUE(g_bspStreamSet->activeGroupsBitset.test(near));
    EXPECT_FALSE(g_bspStreamSet->activeGroupsBitset.test(far));
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[2].wiiSurf));
    EXPECT_TRUE(Detached(surfaces_[0].wiiSurf));

    EXPECT_TRUE(UpdateWorld(kOrigin));
    EXPECT_EQ(List(*g_bspStreamSet), "1A@0 0A@" + std::to_string(GroupSize(near)));
    EXPECT_TRUE(g_bspStreamSet->activeGroupsBitset.test(far));
    for (int s : {0, 1, 2})
        EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[s].wiiSurf)) << s;
    EXPECT_TRUE(g_bspStreamSet->idle);
}

TEST_F(GeomStreamSetsTest, AGroupLeftWhileLoadingUnloadsOnlyAfterItsReadTwoUpdatesLater)
{
    const int group = AddGroup("room", kOrigin, {3, 4}, kBoxMins, kBoxMaxs);
    Start(4096, 0);
    DVDHostHoldReads(true);
    EXPECT_FALSE(UpdateWorld(kOrigin));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(UpdateWorld(kFarAway));
        EXPECT_EQ(List(*g_bspStreamSet), "0L@0");
    }
    DVDHostHoldReads(false);
    Pump();

    // Set up, then found unwanted in the same update: its surfaces are let go at once.
    EXPECT_TRUE(UpdateWorld(kFarAway));
    EXPECT_EQ(List(*g_bspStreamSet), "0W@0");
    EXPECT_FALSE(g_bspStreamSet->activeGroupsBitset.test(group));
    EXPECT_TRUE(Detached(surfaces_[3].wiiSurf));
    EXPECT_TRUE(Detached(surfaces_[4].wiiSurf));
    UpdateWorld(kFarAway);
    EXPECT_EQ(List(*g_bspStreamSet), "0U@0");
    UpdateWorld(kFarAway);
    EXPECT_EQ(List(*g_bspStreamSet), "");
}

// The world of many groups for the visiting order: group i's centre is centres[i]; none has a file.
TEST_F(GeomStreamSetsTest, EqualDistancesGoToTheLowestWordThenTheHighestIndexInIt)
{
    const float ring[4][3] = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, 0, -10}};
    for (int g = 0; g < MAX_GROUPS; ++g)
        memcpy(groups_[g].roughCenter, ring[g % 4], sizeof(ring[0]));
    const float nearer[3] = {0, 9, 0};
    memcpy(groups_[3].roughCenter, nearer, sizeof(nearer));
    world_.geomStreamInfo.groupCount = MAX_GROUPS;
    world_.geomStreamInfo.groups = groups_;

    struct Case
    {
        std::vector<int> marked;
        uint16_t expected;
    };
    const Case cases[] = {
        {{}, BSP_NO_STREAM_GROUP},
        {{1, 6}, 6},    // one word: the higher index first
        {{6, 40}, 6},   // the lower word first
        {{33, 62}, 62}, // within the second word
        {{3, 7}, 3},    // a nearer group wins wherever it is met
        {{7, 35}, 7},
    };
    for (const Case& c : cases)
    {
        BitSet<BSP_MAX_STREAM_GROUPS> marked;
        for (int g : c.marked)
            marked.set((uint32_t)g);
        EXPECT_EQ(g_bspStreamSet->PickClosestGroup(marked, kOrigin), c.expected) << c.marked.size();
    }
}

// A group's file may name only the group's own surfaces: its unload lets go of exactly those.
TEST_F(GeomStreamSetsTest, AGroupFileNamingAnotherGroupsSurfaceSetsOnlyItsOwn)
{
    const int group = AddGroup("room", kOrigin, {3, 4}, kBoxMins, kBoxMaxs, 0.0f, 3, {3, 9, 4});
    Start(4096, 0);
    UpdateWorld(kOrigin);
    UpdateWorld(kOrigin);
    ASSERT_TRUE(g_bspStreamSet->activeGroupsBitset.test(group));
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[3].wiiSurf));
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[4].wiiSurf));
    EXPECT_TRUE(Detached(surfaces_[9].wiiSurf));
}

// A surface index past the world's surfaces, or past the model's, refuses the file: printed once, never
// read again, nothing pointed at it.
TEST_F(GeomStreamSetsTest, FilesNamingSurfacesPastTheirOwnersAreRefused)
{
    AddGroup("room", kOrigin, {3}, kBoxMins, kBoxMaxs, 0.0f, 3, {3, SURFACES});
    XModel& model = AddModel("soldier", 2, 100.0f, 3, {0, 1, 2});
    Start(4096, 4096);
    PlaceSceneModel(0, model, 10.0f);
    const int printed = com_consoleBufferCurLine;
    const int reads = DVDHostReadCount();
    for (int i = 0; i < 4; ++i)
    {
        UpdateWorld(kOrigin);
        UpdateModels(kOrigin);
    }
    EXPECT_EQ(List(*g_bspStreamSet), "");
    EXPECT_EQ(List(*g_xmodelStreamSet), "");
    EXPECT_EQ(DVDHostReadCount(), reads + 2);
    EXPECT_TRUE(Detached(surfaces_[3].wiiSurf));
    EXPECT_TRUE(Detached(model.surfs[0].wiiSurf));
    EXPECT_EQ(PrintedSince(printed),
              "geometry stream file room.sgm refused: a surface index is past its owner's surfaces\n"
              "geometry stream file soldier.xgm refused: a surface index is past its owner's surfaces\n");
}

// While a block is lent the read in flight finishes, but its group is set up only once the block is back.
TEST_F(GeomStreamSetsTest, AReadFinishingWhileABlockIsLentIsSetUpAfterItsReturn)
{
    const int group = AddGroup("room", kOrigin, {3}, kBoxMins, kBoxMaxs);
    Start(4096, 0);
    DVDHostHoldReads(true);
    UpdateWorld(kOrigin);
    ASSERT_NE(R_GeomStreamExternalAlloc(64), nullptr);
    DVDHostHoldReads(false);
    Pump();
    EXPECT_TRUE(UpdateWorld(kOrigin));
    EXPECT_EQ(List(*g_bspStreamSet), "0L@0 -X@" + std::to_string(GroupSize(group)));
    EXPECT_TRUE(Detached(surfaces_[3].wiiSurf));
    R_GeomStreamExternalDealloc();
    UpdateWorld(kOrigin);
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0");
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[3].wiiSurf));
}

// A root with two leaves: the left one lists a sphere group and a box group, the right one a group of two
// boxes and a sphere group reaching past the leaf's box.
TEST_F(GeomStreamSetsTest, TheTreeWalkMarksTheGroupsWhoseRegionHoldsTheView)
{
    auto box = [&](float x0, float x1)
    {
        GfxWorldGeomStreamVolume& volume = volumes_[volumeCount_++];
        volume.matrix[0][0] = 1.0f / (x1 - x0);
        volume.matrix[1][1] = volume.matrix[2][2] = 1.0f / 128.0f;
        volume.translate[0] = -x0 / (x1 - x0);
        volume.translate[1] = volume.translate[2] = 0.5f;
    };
    groups_[0] = {{-50, 0, 0}, 10.0f, 0, 0, nullptr, "sphere", 0, 0};
    box(-128, -64);
    groups_[1] = {{-96, 0, 0}, 0.0f, 0, 1, nullptr, "box", 0, 0};
    box(0, 64);
    box(64, 128);
    groups_[2] = {{64, 0, 0}, 0.0f, 1, 2, nullptr, "boxes", 0, 0};
    groups_[3] = {{130, 0, 0}, 10.0f, 0, 0, nullptr, "beyond", 0, 0};
    const uint16_t indices[4] = {0, 1, 2, 3};
    GfxStreamingAabbTree nodes[3] = {
        {0, 0, 1, 2, {-128, -64, -64}, {128, 64, 64}},
        {0, 2, 0, 0, {-128, -64, -64}, {0, 64, 64}},
        {2, 2, 0, 0, {0, -64, -64}, {128, 64, 64}},
    };
    GfxWorldGeomStreamInfo& info = world_.geomStreamInfo;
    info = {3, nodes, 4, const_cast<uint16_t*>(indices), 4, groups_, volumeCount_, volumes_, 0};

    struct Case
    {
        float x;
        std::vector<int> marked;
    };
    const Case cases[] = {
        {-50, {0}},               // the sphere's centre
        {-40, {}},                // on the sphere: not inside
        {-64, {1}},               // the box's face counts
        {-64.5f, {1}}, {32, {2}}, // the first box of two
        {100, {2}},               // the second
        {129, {3}},               // a unit outside the leaf's box is still in it
        {131.5f, {}},             // further out the leaf is skipped, though its sphere holds the view
    };
    for (const Case& c : cases)
    {
        const float view[3] = {c.x, 0, 0};
        BitSet<BSP_MAX_STREAM_GROUPS> marked;
        g_bspStreamSet->R_ListGroupsAabb_r(0, view, marked);
        std::vector<int> got;
        for (int g = 0; g < 4; ++g)
            if (marked.test((uint32_t)g))
                got.push_back(g);
        EXPECT_EQ(got, c.marked) << c.x;
    }
}

TEST_F(GeomStreamSetsTest, AMovingGroupIsNeitherUnloadedNorReadAgain)
{
    const float leftCentre[3] = {-100, 0, 0};
    const float rightCentre[3] = {100, 0, 0};
    const float leftMins[3] = {-192, -64, -64}, leftMaxs[3] = {0, 64, 64};
    const float rightMins[3] = {-64, -64, -64}, rightMaxs[3] = {192, 64, 64};
    const float inBoth[3] = {-32, 0, 0};
    const float rightOnly[3] = {128, 0, 0};
    AddGroup("left", leftCentre, {0}, leftMins, leftMaxs);
    const int right = AddGroup("right", rightCentre, {1}, rightMins, rightMaxs);
    Start(4096, 0);
    for (int i = 0; i < 3; ++i)
        UpdateWorld(inBoth);
    ASSERT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + std::to_string(GroupSize(0)));

    // The left group unloads; the right one then slides down into its place.
    auto rightState = [&]
    {
        GeomStreamGroupIter first = g_bspStreamSet->loadedGroups.begin();
        return first->data.groupIndex == (uint32_t)right ? first->state : GEOMSTREAM_SENTINEL;
    };
    auto moving = [&]
    {
        const GeomStreamLoadedGroupState state = rightState();
        return state == GEOMSTREAM_DEFRAG_WAIT1 || state == GEOMSTREAM_DEFRAG_WAIT2 ||
               state == GEOMSTREAM_DEFRAG;
    };
    for (int i = 0; i < 20 && !moving(); ++i)
        UpdateWorld(rightOnly);
    ASSERT_TRUE(moving()) << List(*g_bspStreamSet);

    // Alternately unwanted and wanted while it moves: never unloaded, never listed twice, nothing read.
    const int reads = DVDHostReadCount();
    bool away = true;
    int steps = 0;
    for (; moving() && steps < 40; ++steps, away = !away)
    {
        EXPECT_FALSE(g_bspStreamSet->activeGroupsBitset.test(right));
        EXPECT_FALSE(Detached(surfaces_[1].wiiSurf));
        UpdateWorld(away ? kFarAway : rightOnly);
        EXPECT_EQ(g_bspStreamSet->loadedGroups.size(), 2u) << List(*g_bspStreamSet); // and the sentinel
        EXPECT_EQ(DVDHostReadCount(), reads);
    }
    EXPECT_GE(steps, 2);
    // The move over in its new place, the group is active again, or let go at once when unwanted.
    away = !away;
    EXPECT_EQ(List(*g_bspStreamSet), away ? "1W@0" : "1A@0");
    EXPECT_EQ(g_bspStreamSet->activeGroupsBitset.test(right), !away);
    EXPECT_EQ(PointsIntoSet(*g_bspStreamSet, 4096, surfaces_[1].wiiSurf), !away);
}

// The server frees its in-game memory (and so flushes both sets) whether or not a renderer started.
TEST_F(GeomStreamSetsTest, SetsNotYetStartedFlushAndUpdateAsEmpty)
{
    BspStreamSet world;
    XModelStreamSet models;
    R_GeomStreamSyncThenFlush();
    EXPECT_TRUE(world.loadedGroups.empty());
    EXPECT_TRUE(models.loadedGroups.empty());
    EXPECT_TRUE(world.Update(kOrigin, 1));
    EXPECT_TRUE(models.Update(kOrigin, 1));
}

// ---- the lent block -----------------------------------------------------------------------------------

// Three groups of one size, loaded in the order a, b, c (nearest first) into a buffer of bufGroups
// times their size.
class GeomStreamExternalTest : public GeomStreamSetsTest
{
  protected:
    void LoadThree(uint32_t bufGroups)
    {
        const float a[3] = {-1, 0, 0}, b[3] = {-2, 0, 0}, c[3] = {-3, 0, 0};
        AddGroup("a", a, {0}, kBoxMins, kBoxMaxs);
        AddGroup("b", b, {1}, kBoxMins, kBoxMaxs);
        AddGroup("c", c, {2}, kBoxMins, kBoxMaxs);
        size_ = GroupSize(0);
        bufSize_ = size_ * bufGroups;
        Start(bufSize_, 0);
        for (int i = 0; i < 4; ++i)
            UpdateWorld(kOrigin);
    }
    std::string At(uint32_t groups) const { return std::to_string(groups * size_); }

    uint32_t size_ = 0;
    uint32_t bufSize_ = 0;
};

TEST_F(GeomStreamExternalTest, ABlockFittingAGapEvictsNothingAndPausesStreaming)
{
    const float a[3] = {-1, 0, 0}, b[3] = {-2, 0, 0}, c[3] = {-3, 0, 0};
    const float cMins[3] = {512, -64, -64}, cMaxs[3] = {640, 64, 64};
    const float inC[3] = {576, 0, 0};
    AddGroup("a", a, {0}, kBoxMins, kBoxMaxs);
    AddGroup("b", b, {1}, kBoxMins, kBoxMaxs);
    AddGroup("c", c, {2}, cMins, cMaxs);
    size_ = GroupSize(0);
    Start(size_ * 4, 0);
    for (int i = 0; i < 3; ++i)
        UpdateWorld(kOrigin);
    ASSERT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1));
    ASSERT_TRUE(R_GeomStreamExternalAllocAvailable());

    uint8_t* block = static_cast<uint8_t*>(R_GeomStreamExternalAlloc(size_ - 5));
    EXPECT_EQ(block, g_bspStreamSet->streamGeomBuf + 2 * size_);
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " -X@" + At(2));
    EXPECT_EQ(g_bspStreamSet->loadedGroups.begin()->size, size_); // raised to a multiple of 32 again
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, size_ * 4, surfaces_[0].wiiSurf));

    // While it is lent the set does nothing at all, whatever the view wants.
    g_bspStreamSet->idle = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(UpdateWorld(inC));
    EXPECT_FALSE(g_bspStreamSet->idle);
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " -X@" + At(2));

    R_GeomStreamExternalDealloc();
    EXPECT_FALSE(g_bspStreamSet->inExternalAlloc);
    UpdateWorld(inC);
    EXPECT_EQ(List(*g_bspStreamSet), "0W@0 1W@" + At(1) + " 2L@" + At(2));
}

TEST_F(GeomStreamExternalTest, ABlockWithoutAGapEvictsTheFirstRunOfActiveGroupsLongEnough)
{
    LoadThree(3);
    ASSERT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " 2A@" + At(2));

    // One group's size and a little more: a and b go together, c stays.
    uint8_t* block = static_cast<uint8_t*>(R_GeomStreamExternalAlloc(size_ + 1));
    EXPECT_EQ(block, g_bspStreamSet->streamGeomBuf);
    EXPECT_EQ(List(*g_bspStreamSet), "-X@0 2A@" + At(2));
    for (int g : {0, 1})
    {
        EXPECT_FALSE(g_bspStreamSet->activeGroupsBitset.test((uint32_t)g));
        EXPECT_TRUE(Detached(surfaces_[g].wiiSurf));
    }
    EXPECT_TRUE(g_bspStreamSet->activeGroupsBitset.test(2));
    EXPECT_TRUE(PointsIntoSet(*g_bspStreamSet, bufSize_, surfaces_[2].wiiSurf));
    // The evicted records are free at once: pool, lent block, one group and the sentinel make 128.
    EXPECT_EQ(g_bspStreamSet->groupPool.size() + 3, (uint32_t)GEOMSTREAM_POOL_COUNT);

    R_GeomStreamExternalDealloc();
    EXPECT_EQ(List(*g_bspStreamSet), "2A@" + At(2));
}

TEST_F(GeomStreamExternalTest, ABlockLargerThanAnyRunIsRefusedChangingNothing)
{
    LoadThree(3);
    g_bspStreamSet->loadedGroups.begin()->state = GEOMSTREAM_UNLOADING_WAIT; // a breaks the run
    EXPECT_EQ(R_GeomStreamExternalAlloc(2 * size_ + 1), nullptr);
    EXPECT_EQ(List(*g_bspStreamSet), "0W@0 1A@" + At(1) + " 2A@" + At(2));
    EXPECT_FALSE(g_bspStreamSet->inExternalAlloc);
    EXPECT_FALSE(Detached(surfaces_[1].wiiSurf));
}

TEST_F(GeomStreamExternalTest, ASecondBlockWhileOneIsLentIsRefused)
{
    LoadThree(4);
    ASSERT_NE(R_GeomStreamExternalAlloc(32), nullptr);
    const std::string lent = List(*g_bspStreamSet);
    // Room is left for it, but its release would give back only the first.
    EXPECT_EQ(R_GeomStreamExternalAlloc(32), nullptr);
    EXPECT_EQ(List(*g_bspStreamSet), lent);
    R_GeomStreamExternalDealloc();
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " 2A@" + At(2));
}

TEST_F(GeomStreamExternalTest, NoBlockWithoutABuffer)
{
    EXPECT_FALSE(R_GeomStreamExternalAllocAvailable());
    EXPECT_EQ(R_GeomStreamExternalAlloc(32), nullptr);
    R_GeomStreamExternalDealloc();
    // A world that streams no geometry has no buffer, so lends nothing and holds no save back.
    Start(0, 0);
    EXPECT_EQ(g_bspStreamSet->streamGeomBuf, nullptr);
    EXPECT_FALSE(R_GeomStreamExternalAllocAvailable());
    EXPECT_EQ(R_GeomStreamExternalAlloc(32), nullptr);
    EXPECT_TRUE(R_GeomStreamSuspendDefrag(false));
    EXPECT_TRUE(R_GeomStreamIsDefragSuspended());
    R_GeomStreamResumeDefrag();
    EXPECT_EQ(s_defragGeomBuf, nullptr);
}

TEST_F(GeomStreamExternalTest, AWorldStreamingOnlyModelsLendsNoBlockButKeepsTheSideBuffer)
{
    Start(0, 4096);
    EXPECT_NE(g_bspStreamSet->streamGeomBuf, nullptr);
    EXPECT_NE(s_defragGeomBuf, nullptr);
    EXPECT_FALSE(R_GeomStreamExternalAllocAvailable());
    EXPECT_EQ(R_GeomStreamExternalAlloc(32), nullptr);
}

TEST_F(GeomStreamExternalTest, TheMapEntityTextTakesTheLentBlockElseMemoryOfItsOwn)
{
    LoadThree(4);
    char* text = static_cast<char*>(MapEntsAlloc(100));
    EXPECT_EQ((uint8_t*)text, g_bspStreamSet->streamGeomBuf + 3 * size_);
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " 2A@" + At(2) + " -X@" + At(3));
    memset(text, 'x', 100);

    // Only one block is lent at a time: a second text is placed outside the buffer.
    uint8_t* other = static_cast<uint8_t*>(MapEntsAlloc(64));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other >= g_bspStreamSet->streamGeomBuf && other < g_bspStreamSet->streamGeomBuf + bufSize_);
    R_GeomStreamExternalDealloc();
    EXPECT_EQ(List(*g_bspStreamSet), "0A@0 1A@" + At(1) + " 2A@" + At(2));
}

// ---- models ------------------------------------------------------------------------------------------

class GeomStreamModelTest : public GeomStreamSetsTest
{
  protected:
    static bool Loaded(const XModel& model) { return model.surfs[0].wiiSurf.vtxDef != nullptr; }
    static bool PointsIntoModelSet(const XModel& model, uint32_t bufSize)
    {
        for (int s = 0; s < model.numsurfs; ++s)
            if (!PointsIntoSet(*g_xmodelStreamSet, bufSize, model.surfs[s].wiiSurf))
                return false;
        return true;
    }
    const float* At(float x)
    {
        view_[0] = x;
        return view_;
    }
    float view_[3] = {0, 0, 0};
};

TEST_F(GeomStreamModelTest, AForcedModelIsReadBeforeANearerOneAndNeverUnloaded)
{
    XModel& near = AddModel("near", 2, 100.0f);
    XModel& forced = AddModel("forced", 1, 100.0f);
    Start(0, 4096);
    PlaceSceneModel(0, near, 10.0f);
    R_XModelStream_AddForceLoad("forced");

    UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "forcedL@0");
    UpdateModels(kOrigin);
    EXPECT_TRUE(Loaded(forced));
    EXPECT_EQ(List(*g_xmodelStreamSet), "forcedA@0 nearL@" + std::to_string(forced.streamInfo.geomFileSize));
    UpdateModels(kOrigin);
    EXPECT_TRUE(Loaded(near));

    // Far from both for many frames: the near one goes, the forced one stays.
    for (int i = 0; i < 10; ++i)
        UpdateModels(kFarAway);
    EXPECT_TRUE(Loaded(forced));
    EXPECT_FALSE(Loaded(near));
    EXPECT_EQ(List(*g_xmodelStreamSet).substr(0, 9), "forcedA@0");

    R_XModelStream_RemoveForceUnload("forced");
    for (int i = 0; i < 4; ++i)
        UpdateModels(kFarAway);
    EXPECT_FALSE(Loaded(forced));
}

// A model near at one frame and far from then on: loaded for as long as it was near in one of the
// last three frames.
TEST_F(GeomStreamModelTest, ALoadedModelStaysForTwoFramesAfterItWasLastNear)
{
    struct Case
    {
        unsigned int lastNear; // the frame of its last near update
        unsigned int frame;    // the first far update
        bool unloaded;
    };
    const Case cases[] = {
        {10, 11, false}, {10, 12, false}, {10, 13, true}, {10, 40, true},
        {0, 1, false}, // frame - 2 would wrap below 0
        {0, 2, false},   {1, 2, false},   {0, 3, true},   {0xFFFFFFFEu, 0xFFFFFFFFu, false},
    };
    XModel& model = AddModel("soldier", 1, 100.0f);
    Start(0, 4096);
    PlaceSceneModel(0, model, 10.0f);
    for (const Case& c : cases)
    {
        R_GeomStreamSyncThenFlush();
        model.surfs[0].wiiSurf = {1, nullptr, nullptr};
        frame_ = c.lastNear - 2;
        UpdateModels(kOrigin); // read
        UpdateModels(kOrigin); // set up
        ASSERT_TRUE(Loaded(model)) << c.lastNear;
        ASSERT_EQ(frame_, c.lastNear);
        frame_ = c.frame - 1;
        UpdateModels(kFarAway);
        EXPECT_EQ(!Loaded(model), c.unloaded) << c.lastNear << " " << c.frame;
        EXPECT_EQ(List(*g_xmodelStreamSet), c.unloaded ? "soldierW@0" : "soldierA@0")
            << c.lastNear << " " << c.frame;
    }
}

TEST_F(GeomStreamModelTest, TwoInstancesOfAModelCountByTheNearerAndReadItOnce)
{
    XModel& twice = AddModel("twice", 1, 100.0f);
    XModel& once = AddModel("once", 1, 100.0f);
    Start(0, 4096);
    PlaceSceneModel(0, twice, 140.0f); // in its range only by the 50-unit margin
    PlaceSceneModel(1, once, 60.0f);
    PlaceSceneModel(2, twice, 40.0f);
    UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "twiceL@0");
    const int reads = DVDHostReadCount();
    UpdateModels(kOrigin);
    UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "twiceA@0 onceA@" + std::to_string(twice.streamInfo.geomFileSize));
    EXPECT_EQ(DVDHostReadCount(), reads + 1); // only the other model's file
    EXPECT_EQ(twice.streamInfo.lastInRangeFrame, frame_);
    EXPECT_TRUE(PointsIntoModelSet(twice, 4096));
    EXPECT_TRUE(UpdateModels(kOrigin));
}

TEST_F(GeomStreamModelTest, AModelUnloadingIsPickedAndReadAgainBeforeItsRecordIsFree)
{
    XModel& model = AddModel("soldier", 2, 100.0f);
    const uint32_t size = model.streamInfo.geomFileSize;
    Start(0, 4096);
    PlaceSceneModel(0, model, 10.0f);
    UpdateModels(kOrigin);
    UpdateModels(kOrigin);
    ASSERT_TRUE(Loaded(model));
    for (int i = 0; i < 3; ++i)
        UpdateModels(kFarAway);
    EXPECT_EQ(List(*g_xmodelStreamSet), "soldierW@0");
    EXPECT_FALSE(Loaded(model));

    UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "soldierU@0 soldierL@" + std::to_string(size));
    UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "soldierA@" + std::to_string(size));
    EXPECT_TRUE(Loaded(model));
    EXPECT_TRUE(PointsIntoModelSet(model, 4096));
}

// A model file's entry k goes to surface k only when it names that surface (the reader sized its pools by
// the one it names); a model its file leaves unloaded is not read again while its record is listed.
TEST_F(GeomStreamModelTest, AModelFileNamingItsSurfacesOutOfOrderIsReadOnce)
{
    XModel& model = AddModel("swapped", 2, 100.0f, 3, {1, 0});
    Start(0, 4096);
    PlaceSceneModel(0, model, 10.0f);
    const int reads = DVDHostReadCount();
    for (int i = 0; i < 5; ++i)
        UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet), "swappedA@0");
    EXPECT_EQ(DVDHostReadCount(), reads + 1);
    EXPECT_TRUE(Detached(model.surfs[0].wiiSurf));
    EXPECT_TRUE(Detached(model.surfs[1].wiiSurf));
}

// An animated object's models are measured from its placement, in their order, before the scene's models.
TEST_F(GeomStreamModelTest, AnObjectsModelsCountFromItsPlacementInTheirOrder)
{
    XModel& body = AddModel("body", 1, 100.0f);
    XModel& head = AddModel("head", 1, 100.0f);
    XModel& prop = AddModel("prop", 1, 100.0f);
    Start(0, 4096);
    const scr_const_t savedConst = StartDObjSystems();
    DObjModel_s list[2] = {{&body, 0, false}, {&head, 0, false}};
    DObj_s* obj = Com_ClientDObjCreate(list, 2, nullptr, 5, 0);
    ASSERT_NE(obj, nullptr);
    scene->sceneDObj[0].obj = obj;
    scene->sceneDObj[0].placement.base.origin[0] = 30.0f;
    scene->sceneDObjCount = 1;
    PlaceSceneModel(0, prop, 30.0f); // as near, but met after the object's

    for (int i = 0; i < 4; ++i)
        UpdateModels(kOrigin);
    EXPECT_EQ(List(*g_xmodelStreamSet),
              "bodyA@0 headA@" + std::to_string(body.streamInfo.geomFileSize) + " propA@" +
                  std::to_string(body.streamInfo.geomFileSize + head.streamInfo.geomFileSize));
    EXPECT_EQ(head.streamInfo.lastInRangeFrame, frame_);

    scene->sceneDObjCount = 0;
    Com_InitDObj();
    DObjShutdown();
    scr_const = savedConst;
}

// Static models through the world's model tree: a node farther than r_streamMaxDist (600) is skipped,
// however far its models' ranges reach.
TEST_F(GeomStreamModelTest, StaticModelsAreFoundThroughTheTreeWithinTheStreamingDistance)
{
    XModel& nearModel = AddModel("crate", 1, 100.0f);
    XModel& farModel = AddModel("tower", 1, 1000.0f);
    GfxStaticModelDrawInst insts[2] = {};
    insts[0].model = &nearModel;
    insts[0].origin[0] = 20.0f;
    insts[1].model = &farModel;
    insts[1].origin[0] = 750.0f;
    const uint16_t indices[2] = {0, 1};
    GfxStreamingAabbTree nodes[3] = {
        {0, 0, 1, 2, {-64, -64, -64}, {800, 64, 64}},
        {0, 1, 0, 0, {-64, -64, -64}, {64, 64, 64}},
        {1, 1, 0, 0, {700, -64, -64}, {800, 64, 64}},
    };
    world_.dpvs.smodelDrawInsts = insts;
    world_.dpvs.smodelCount = 2;
    world_.xmodelStreamInfo = {3, nodes, 2, const_cast<uint16_t*>(indices), 0};
    Start(0, 4096);
    scene->sceneModelCount = 0;

    for (int i = 0; i < 3; ++i)
        UpdateModels(kOrigin);
    EXPECT_TRUE(Loaded(nearModel));
    EXPECT_FALSE(Loaded(farModel)); // its leaf is 700 away
    EXPECT_EQ(farModel.streamInfo.lastInRangeFrame, 0u);

    UpdateModels(At(150.0f)); // the leaf now 550 away, the tower 600
    UpdateModels(At(150.0f));
    EXPECT_TRUE(Loaded(farModel));
    EXPECT_EQ(farModel.streamInfo.lastInRangeFrame, frame_);
}

TEST_F(GeomStreamModelTest, TheForceListIgnoresAForcedNameAndUnknownNamesAndRefusesAFourth)
{
    AddModel("a", 1, 100.0f);
    AddModel("b", 1, 100.0f);
    AddModel("c", 1, 100.0f);
    AddModel("d", 1, 100.0f);
    Start(0, 4096);
    XModelStreamSet& set = *g_xmodelStreamSet;

    R_XModelStream_AddForceLoad("a");
    R_XModelStream_AddForceLoad("a");
    R_XModelStream_AddForceLoad("nothing");
    ASSERT_EQ(set.forceLoadCount, 1);
    EXPECT_EQ(set.forceModels[0], &models_[0]);

    R_XModelStream_AddForceLoad("b");
    R_XModelStream_AddForceLoad("c");
    const int printed = com_consoleBufferCurLine;
    R_XModelStream_AddForceLoad("d");
    EXPECT_EQ(set.forceLoadCount, 3);
    EXPECT_EQ(set.forceModels[2], &models_[2]);
    EXPECT_EQ(PrintedSince(printed), "R_XModelStream_AddForceLoad: 'd' not forced, 3 models are already\n");

    // Removal moves the last one into the gap.
    R_XModelStream_RemoveForceUnload("a");
    ASSERT_EQ(set.forceLoadCount, 2);
    EXPECT_EQ(set.forceModels[0], &models_[2]);
    EXPECT_EQ(set.forceModels[1], &models_[1]);
    R_XModelStream_AddForceLoad("d");
    EXPECT_EQ(set.forceLoadCount, 3);

    R_GeomStreamNotifyLevelRestart();
    EXPECT_EQ(set.forceLoadCount, 0);
}

TEST_F(GeomStreamModelTest, AFlushDuringAMoveDetachesTheMovingModel)
{
    XModel& first = AddModel("first", 1, 100.0f);
    XModel& moving = AddModel("moving", 2, 100.0f);
    Start(0, 4096);
    PlaceSceneModel(0, first, 10.0f);
    PlaceSceneModel(1, moving, 20.0f);
    for (int i = 0; i < 3; ++i)
        UpdateModels(kOrigin);
    ASSERT_TRUE(Loaded(first) && Loaded(moving));

    // The first goes; the second moves into its place and draws from the side buffer's copy meanwhile.
    scene->sceneModel[0].model = nullptr;
    for (int i = 0;
         i < 20 && (s_defragBufferGroup.state != GEOMSTREAM_ACTIVE || s_whoseDefragBuffer != GEOMSET_XMODEL);
         ++i)
        UpdateModels(kOrigin);
    ASSERT_EQ(s_defragBufferGroup.state, GEOMSTREAM_ACTIVE);
    ASSERT_TRUE(Loaded(moving));
    ASSERT_FALSE(PointsIntoModelSet(moving, 4096));

    R_GeomStreamSyncThenFlush();
    for (int s = 0; s < moving.numsurfs; ++s)
        EXPECT_TRUE(Detached(moving.surfs[s].wiiSurf)) << s;
    EXPECT_EQ(List(*g_xmodelStreamSet), "");
}

} // namespace
