// Entities filtered into the world's cells by the cell tree, the cell of a point, whether a box reaches a
// cell, and the scene's visibility buffers: taken at the configuration, cleared per frame and per local
// client.
#include "collision/collision.h"
#include "core/pmem.h"
#include "effects/fx_dynent.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_init.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "support/static_pools.h"
#include "support/test_scene.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Two cells split by the plane x = 0 (cell 1 in front), inside x < 100; past x = 100 no cell.
class DpvsFilterTest : public ::testing::Test
{
  protected:
    DpvsFilterTest() : savedWorld_(rgp.world), savedCfg_(gfxCfg)
    {
        planes_[0] = {{1.0f, 0.0f, 0.0f}, 0.0f, 0, 0, {}};
        planes_[1] = {{1.0f, 0.0f, 0.0f}, 100.0f, 0, 0, {}};
        world_.models = models_;
        world_.modelCount = 1;
        world_.dpvsPlanes.cellCount = 2;
        world_.dpvsPlanes.planes = planes_;
        world_.dpvsPlanes.nodes = nodes_;
        world_.dpvsPlanes.sceneEntCellBits = rows_.data();
        world_.dpvsDyn.dynEntClientWordCount[DYNENT_DRAW_MODEL] = 1;
        world_.dpvsDyn.dynEntCellBits[DYNENT_DRAW_MODEL] = dynRows_;
        rgp.world = &world_;
        gfxCfg.entCount = 2048;
        std::memset(dpvsGlob.entVisBits[0], 0, (gfxCfg.entCount >> 3) & ~3u);
    }
    ~DpvsFilterTest() override
    {
        rgp.world = savedWorld_;
        gfxCfg = savedCfg_;
    }

    // Entity n's bit in the row of a cell (brush rows follow the two model rows) for local client 0.
    bool InRow(int row, unsigned int n) const { return rows_[row * 256 + (n >> 5)] & (0x80000000u >> (n & 31)); }
    static bool Linked(unsigned int n) { return dpvsGlob.entVisBits[0][n >> 5] & (0x80000000u >> (n & 31)); }

    TestScene scene_;
    GfxWorld* savedWorld_;
    GfxConfiguration savedCfg_;
    GfxWorld world_{};
    GfxBrushModel models_[1] = {};
    cplane_s planes_[2];
    // Root on x = 100: in front no cell; behind, the split on x = 0.
    uint16_t nodes_[7] = {4, 3, 0, 3, 3, 2, 1};
    std::vector<uint32_t> rows_ = std::vector<uint32_t>(4 * 256);
    uint32_t dynRows_[2] = {};
};

TEST_F(DpvsFilterTest, ThePointsCellFollowsTheTreeAndAPointOnAPlaneGoesBehind)
{
    struct Case
    {
        float x;
        int cell;
    };
    for (const Case c : {Case{-50.0f, 0}, Case{50.0f, 1}, Case{150.0f, -1}, Case{0.0f, 0}, Case{100.0f, 1}})
    {
        SCOPED_TRACE(c.x);
        const float point[3] = {c.x, 3.0f, -7.0f};
        EXPECT_EQ(R_CellForPoint(point), c.cell);
    }
}

TEST_F(DpvsFilterTest, AnimatedEntitiesGoIntoTheCellsTheirBoundsReach)
{
    struct Case
    {
        float x;
        float radius;
        bool cell0;
        bool cell1;
    };
    const Case cases[] = {
        {-50.0f, 10.0f, true, false},
        {50.0f, 10.0f, false, true},
        {0.0f, 10.0f, true, true},    // straddles the split
        {95.0f, 10.0f, false, true},  // its part past x = 100 is in no cell
        {0.0f, 0.0f, false, true},    // a point on the plane goes in front
        {-10.0f, 10.0f, true, false}, // ends exactly on the plane: only behind
        {200.0f, 10.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " r " << c.radius);
        const float origin[3] = {c.x, 0.0f, 0.0f};
        R_FilterDObjIntoCells(0, 77, origin, c.radius);
        EXPECT_EQ(InRow(0, 77), c.cell0);
        EXPECT_EQ(InRow(1, 77), c.cell1);
        EXPECT_FALSE(InRow(2, 77) || InRow(3, 77)) << "the brush rows";
        EXPECT_EQ(Linked(77), c.cell0 || c.cell1) << "an entity in no cell is not linked";
        if (c.cell0 || c.cell1)
        {
            EXPECT_EQ(scene->dpvs.entInfo[0][77].radius, c.radius);
        }
    }
    // Its neighbours' bits are untouched.
    EXPECT_FALSE(InRow(0, 76) || InRow(1, 78) || Linked(76) || Linked(78));
}

TEST_F(DpvsFilterTest, BrushEntitiesTakeTheRowsAfterTheModelsAndUnfilteringClearsBoth)
{
    GfxBrushModel bmodel{};
    bmodel.writable = {{-20.0f, 0.0f, 0.0f}, {-5.0f, 1.0f, 1.0f}};
    R_FilterBModelIntoCells(0, 40, &bmodel);
    const float origin[3] = {30.0f, 0.0f, 0.0f};
    R_FilterDObjIntoCells(0, 41, origin, 1.0f);
    EXPECT_TRUE(InRow(2, 40));
    EXPECT_FALSE(InRow(0, 40) || InRow(1, 40) || InRow(3, 40));
    EXPECT_EQ(scene->dpvs.entInfo[0][40].bmodel, &bmodel);
    // Moved into the other cell: the old row is cleared first.
    bmodel.writable = {{5.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 1.0f}};
    R_FilterBModelIntoCells(0, 40, &bmodel);
    EXPECT_FALSE(InRow(2, 40));
    EXPECT_TRUE(InRow(3, 40));
    R_UnfilterEntFromCells(0, 40);
    R_UnfilterEntFromCells(0, 41);
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(InRow(row, 40) || InRow(row, 41)) << row;
    EXPECT_FALSE(Linked(40) || Linked(41));
}

TEST_F(DpvsFilterTest, DynamicEntitiesHaveRowsOfTheirOwn)
{
    const float mins[3] = {-30.0f, 0.0f, 0.0f};
    const float maxs[3] = {30.0f, 1.0f, 1.0f};
    R_FilterDynEntIntoCells(3, DYNENT_DRAW_MODEL, mins, maxs);
    EXPECT_EQ(dynRows_[0], 0x80000000u >> 3);
    EXPECT_EQ(dynRows_[1], 0x80000000u >> 3);
    EXPECT_FALSE(Linked(3)) << "dynamic entities are not network entities";
    R_UnfilterDynEntFromCells(3, DYNENT_DRAW_MODEL);
    EXPECT_EQ(dynRows_[0] | dynRows_[1], 0u);
    dynRows_[0] = dynRows_[1] = ~0u;
    DynEntCl_InitFilter();
    EXPECT_EQ(dynRows_[0] | dynRows_[1], 0u);
}

// A world whose rows are too short for its clip map's props would be written past by the props' filing.
TEST_F(DpvsFilterTest, AWorldWithoutRowsForEveryPropOfItsClipMapIsRefused)
{
    const clipMap_t saved = cm;
    DynEntityDef def = {};
    world_.name = "maps/short.d3dbsp";
    const struct
    {
        unsigned int placed, brushes, worldModels, worldBrushes;
        const char* message; // empty: accepted
    } cases[] = {
        {0, 0, 0, 0, ""},
        {1, 0, 257, 0, ""},
        {1, 0, 256, 0,
         "World 'maps/short.d3dbsp' has cell rows for 256 model props, fewer than the 257 of its clip map"},
        {0, 33, 0, 33,
         "World 'maps/short.d3dbsp' has cell rows for 32 brush props, fewer than the 33 of its clip map"},
        {0, 2, 0, 1,
         "World 'maps/short.d3dbsp' has cell rows for 1 brush props, fewer than the 2 of its clip map"},
    };
    std::vector<uint32_t> rows(2 * 9, 0);
    for (const auto& c : cases)
    {
        cm.originalDynEntCount = (uint16_t)c.placed;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = c.placed ? &def : nullptr;
        cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = (uint16_t)c.brushes;
        world_.dpvsDyn.dynEntClientCount[DYNENT_DRAW_MODEL] = c.worldModels;
        world_.dpvsDyn.dynEntClientCount[DYNENT_DRAW_BRUSH] = c.worldBrushes;
        // One word short of the brush count of the fourth case: its rows hold 32.
        world_.dpvsDyn.dynEntClientWordCount[DYNENT_DRAW_MODEL] = (c.worldModels + 31) / 32;
        world_.dpvsDyn.dynEntClientWordCount[DYNENT_DRAW_BRUSH] =
            c.brushes == 33 ? 1 : (c.worldBrushes + 31) / 32;
        world_.dpvsDyn.dynEntCellBits[DYNENT_DRAW_MODEL] = rows.data();
        world_.dpvsDyn.dynEntCellBits[DYNENT_DRAW_BRUSH] = rows.data();
        CaughtComError caught = CatchComError([] { DynEntCl_InitFilter(); });
        EXPECT_EQ(caught.message, c.message);
        if (*c.message)
        {
            EXPECT_EQ(caught.code, ERR_DROP);
        }
    }
    cm = saved;
}

TEST_F(DpvsFilterTest, ABoxReachesACellThroughEitherSideOfAStraddledPlane)
{
    const mnode_t* root = reinterpret_cast<const mnode_t*>(nodes_);
    struct Case
    {
        float lo;
        float hi;
        int cell;
        bool reaches;
    };
    for (const Case c : {Case{-10.0f, 10.0f, 0, true}, Case{-10.0f, 10.0f, 1, true}, Case{20.0f, 30.0f, 0, false},
                         Case{20.0f, 130.0f, 1, true}, Case{120.0f, 130.0f, 1, false}})
    {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " cell " << c.cell);
        const float mins[3] = {c.lo, 0.0f, 0.0f};
        const float maxs[3] = {c.hi, 1.0f, 1.0f};
        EXPECT_EQ(R_BoundsInCell(root, c.cell, mins, maxs), c.reaches);
    }
}

TEST_F(DpvsFilterTest, ASnapshotStreamClearsOnlyItsClientsBlocks)
{
    const float origin[3] = {50.0f, 0.0f, 0.0f};
    R_FilterDObjIntoCells(0, 9, origin, 1.0f);
    // Another local client's block of each row starts 64 words in.
    for (int row = 0; row < 4; ++row)
        rows_[row * 256 + 64] = 0x12345678u;
    R_InitSceneData(0);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(rows_[row * 256], 0u) << row;
        EXPECT_EQ(rows_[row * 256 + 64], 0x12345678u) << row;
    }
    EXPECT_FALSE(Linked(9));
    EXPECT_EQ(scene->dpvs.entInfo[0][9].radius, 0.0f);
}

TEST_F(DpvsFilterTest, ClearingTheSceneForgetsItsRecordsButKeepsTheLinks)
{
    uint8_t smodelVis[3][4];
    uint8_t surfaceVis[3][5];
    std::memset(smodelVis, 1, sizeof(smodelVis));
    std::memset(surfaceVis, 1, sizeof(surfaceVis));
    for (int view = 0; view < 3; ++view)
    {
        world_.dpvs.smodelVisData[view] = smodelVis[view];
        world_.dpvs.surfaceVisData[view] = surfaceVis[view];
    }
    world_.dpvs.smodelVisDataCount = 4;
    models_[0].surfaceCount = 4; // the fifth byte is past the world model's surfaces
    const float origin[3] = {50.0f, 0.0f, 0.0f};
    R_FilterDObjIntoCells(0, 9, origin, 1.0f);
    scene->dpvs.sceneDObjIndex[9] = 3;
    scene->dpvs.entVisData[6][9] = 1;
    scene->entOverflowedDrawBuf[1] = 0xFF;

    R_ClearDpvsScene();
    EXPECT_EQ(scene->dpvs.sceneDObjIndex[9], SCENE_NO_RECORD);
    EXPECT_EQ(scene->dpvs.sceneXModelIndex[0], SCENE_NO_RECORD);
    EXPECT_EQ(scene->dpvs.entVisData[6][9], 0);
    EXPECT_EQ(scene->entOverflowedDrawBuf[1], 0);
    for (int view = 0; view < 3; ++view)
    {
        EXPECT_EQ(smodelVis[view][3], 0) << view;
        EXPECT_EQ(surfaceVis[view][3], 0) << view;
        EXPECT_EQ(surfaceVis[view][4], 1) << view;
    }
    EXPECT_TRUE(InRow(1, 9));
    EXPECT_TRUE(Linked(9));
}
// The scene's visibility buffers, taken for a scene that has none, in their order from the high end of
// the first bank, each 128-byte aligned and sized by the configuration's entity count: the brush overflow
// bits, the seven visibility arrays, the two scene-record indexes, and then the linked bits and filter
// records of each local client. Taken once: configuring the renderer again takes nothing more.
TEST(SceneBuffersTest, AreTakenInOrderAndSizedByTheConfiguration)
{
    GfxScene* const savedScene = scene;
    uint32_t* const savedBits = dpvsGlob.entVisBits[0];
    ASSERT_EQ(gfxCfg.entCount, 2048u);
    ASSERT_EQ(gfxCfg.maxClientViews, 1u);
    auto fresh = std::make_unique<GfxScene>();
    scene = fresh.get();
    const uint32_t highBefore = g_mem.prim[PHYS_ALLOC_HIGH].pos;
    R_InitSceneBuffers();
    const GfxSceneDpvs& dpvs = fresh->dpvs;
    struct Buffer
    {
        const void* at;
        unsigned int bytes;
    };
    std::vector<Buffer> buffers = {{fresh->entOverflowedDrawBuf, 2048 / 8}};
    for (const uint8_t* visData : dpvs.entVisData)
        buffers.push_back({visData, 2048});
    buffers.push_back({dpvs.sceneXModelIndex, 2 * 2048});
    buffers.push_back({dpvs.sceneDObjIndex, 2 * 2048});
    buffers.push_back({dpvsGlob.entVisBits[0], 2048 / 8});
    buffers.push_back({dpvs.entInfo[0], static_cast<unsigned int>(sizeof(GfxEntCellRefInfo)) * 2048});
    uintptr_t above = reinterpret_cast<uintptr_t>(g_mem.buf) + highBefore;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(buffers[i].at);
        ASSERT_NE(at, 0u) << i;
        EXPECT_EQ(at % 128, 0u) << i;
        EXPECT_GE(at, reinterpret_cast<uintptr_t>(g_mem.buf)) << i;
        // Each lies right below the one before, with at most the alignment between them.
        EXPECT_GE(above - at, buffers[i].bytes) << i;
        EXPECT_LT(above - at, buffers[i].bytes + 128) << i;
        above = at;
    }
    const uint32_t highAfter = g_mem.prim[PHYS_ALLOC_HIGH].pos;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_mem.buf) + highAfter, above);
    const GfxConfiguration config = gfxCfg;
    R_ConfigureRenderer(&config);
    EXPECT_EQ(g_mem.prim[PHYS_ALLOC_HIGH].pos, highAfter);
    EXPECT_EQ(fresh->dpvs.sceneDObjIndex, dpvs.sceneDObjIndex);
    scene = savedScene;
    dpvsGlob.entVisBits[0] = savedBits;
    StaticPools_ResetPhysicalMemory();
}

} // namespace
