// A visible cell's static contents culled through its box tree and cull groups, the sky's second test
// without the far plane, and the static models a box overlaps.
#include "render/r_dpvs.h"
#include "render/r_dpvs_planes.h"
#include "render/r_workers.h"
#include "render/r_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int SURFACES = 8;
constexpr int SMODELS = 4;
constexpr int WATER_CELLS = 3;

// A plane keeping the points with sign * x >= sign * at.
DpvsPlane PlaneX(float sign, float at)
{
    DpvsPlane plane{{sign, 0.0f, 0.0f, -sign * at}, {}, 0};
    R_SetDpvsPlaneSides(&plane);
    return plane;
}

DpvsPlane KeepAbove(float x)
{
    return PlaneX(1.0f, x);
}

DpvsPlane KeepBelow(float x)
{
    return PlaneX(-1.0f, x);
}

void SetBox(float* mins, float* maxs, float x0, float x1)
{
    mins[0] = x0;
    maxs[0] = x1;
    mins[1] = mins[2] = 0.0f;
    maxs[1] = maxs[2] = 10.0f;
}

std::string Bytes(const uint8_t* bytes, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('0' + bytes[i]);
    return s;
}

// Boxes differ only along x; y and z span 0..10 throughout.
//
// Cell 0: a tree whose root [0, 100] has the leaves A [0, 50] and B [50, 100], and cull group 0.
// Cell 1: no tree, cull group 1.
//   surfaces   s0 [90, 95] in B, s1 [10, 20] in A, s2 [50, 55] in B, s3 [30, 40] in A,
//              s4 [20, 25] and s5 [500, 510] in group 0 (whose box is [20, 25]), s6 [300, 310] in group 1,
//              s6 and s7 [200, 210] the sky's;
//   models     m0 [10, 20] in A, m1 [70, 80] in B, m2 [40, 70] in both leaves, m3 [10, 20] in the root's
//              list only;
//   water      w0 [5, 15] in A, w1 [55, 65] in B, w2 [5, 15] in the root's list only.
// The root's lists are marked as they are, so an item only they hold shows that they were used.
class DpvsStaticTest : public ::testing::Test
{
  protected:
    DpvsStaticTest() : savedWorld_(rgp.world)
    {
        const float surfX[SURFACES][2] = {{90, 95}, {10, 20},   {50, 55},   {30, 40},
                                          {20, 25}, {500, 510}, {300, 310}, {200, 210}};
        for (int i = 0; i < SURFACES; ++i)
            SetBox(surfaces_[i].bounds[0], surfaces_[i].bounds[1], surfX[i][0], surfX[i][1]);
        const float smodelX[SMODELS][2] = {{10, 20}, {70, 80}, {40, 70}, {10, 20}};
        for (int i = 0; i < SMODELS; ++i)
            SetBox(smodels_[i].mins, smodels_[i].maxs, smodelX[i][0], smodelX[i][1]);
        const float waterX[WATER_CELLS][2] = {{5, 15}, {55, 65}, {5, 15}};
        for (int i = 0; i < WATER_CELLS; ++i)
            SetBox(water_[i].mins, water_[i].maxs, waterX[i][0], waterX[i][1]);

        SetBox(groups_[0].mins, groups_[0].maxs, 20, 25);
        groups_[0].startSurfIndex = 4;
        groups_[0].surfaceCount = 2;
        SetBox(groups_[1].mins, groups_[1].maxs, 300, 310);
        groups_[1].startSurfIndex = 6;
        groups_[1].surfaceCount = 1;

        GfxAabbTree& root = tree_[0];
        SetBox(root.mins, root.maxs, 0, 100);
        root.childCount = 2;
        root.childIndex = 1;
        root.startSurfIndex = 0;
        root.surfaceCount = 4;
        root.smodelIndexCount = 4;
        root.smodelIndexes = rootModels_;
        root.simpleWaterIndexCount = 3;
        root.simpleWaterIndices = rootWater_;
        GfxAabbTree& a = tree_[1];
        SetBox(a.mins, a.maxs, 0, 50);
        a.startSurfIndex = 0;
        a.surfaceCount = 2;
        a.smodelIndexCount = 2;
        a.smodelIndexes = aModels_;
        a.simpleWaterIndexCount = 1;
        a.simpleWaterIndices = aWater_;
        GfxAabbTree& b = tree_[2];
        SetBox(b.mins, b.maxs, 50, 100);
        b.startSurfIndex = 2;
        b.surfaceCount = 2;
        b.smodelIndexCount = 2;
        b.smodelIndexes = bModels_;
        b.simpleWaterIndexCount = 1;
        b.simpleWaterIndices = bWater_;

        cells_[0].aabbTreeCount = 3;
        cells_[0].aabbTree = tree_;
        cells_[0].cullGroupCount = 1;
        cells_[0].cullGroups = cell0Groups_;
        cells_[1].cullGroupCount = 1;
        cells_[1].cullGroups = cell1Groups_;

        world_.cells = cells_;
        world_.dpvsPlanes.cellCount = 2;
        world_.dpvs.sortedSurfIndex = sorted_;
        world_.dpvs.surfaces = surfaces_;
        world_.dpvs.smodelInsts = smodels_;
        world_.dpvs.cullGroups = groups_;
        world_.dpvs.smodelCount = SMODELS;
        world_.dpvs.smodelVisDataCount = SMODELS;
        for (int view = 0; view < DPVS_VIEW_COUNT; ++view)
        {
            world_.dpvs.smodelVisData[view] = smodelVis_[view];
            world_.dpvs.surfaceVisData[view] = surfaceVis_[view];
        }
        world_.simpleWaterData.numCells = WATER_CELLS;
        world_.simpleWaterData.cells = water_;
        world_.simpleWaterData.cellVisData = waterVis_;
        world_.skySurfCount = 2;
        world_.skyStartSurfs = sky_;
        rgp.world = &world_;
    }
    ~DpvsStaticTest() override { rgp.world = savedWorld_; }

    void RunCell(int cell, int view, const std::vector<DpvsPlane>& planes)
    {
        DpvsStaticCellCmd cmd{planes.data(), &cells_[cell], static_cast<uint8_t>(planes.size()),
                              static_cast<uint8_t>(planes.size()), static_cast<uint16_t>(view)};
        R_AddWorkerCmd(WRKCMD_DPVS_CELL_STATIC, &cmd);
    }

    void ClearVis()
    {
        std::memset(surfaceVis_, 0, sizeof(surfaceVis_));
        std::memset(smodelVis_, 0, sizeof(smodelVis_));
        std::memset(waterVis_, 0, sizeof(waterVis_));
    }

    std::string SurfaceBytes(int view) const { return Bytes(surfaceVis_[view], SURFACES); }
    std::string SmodelBytes(int view) const { return Bytes(smodelVis_[view], SMODELS); }
    std::string WaterBytes() const { return Bytes(waterVis_, WATER_CELLS); }

    GfxWorld* savedWorld_;
    GfxWorld world_{};
    GfxCell cells_[2] = {};
    GfxAabbTree tree_[3] = {};
    GfxSurface surfaces_[SURFACES] = {};
    GfxStaticModelInst smodels_[SMODELS] = {};
    GfxSimpleWaterCell water_[WATER_CELLS] = {};
    GfxCullGroup groups_[2] = {};
    uint16_t sorted_[7] = {1, 3, 2, 0, 4, 5, 6};
    uint16_t rootModels_[4] = {0, 1, 2, 3};
    uint16_t rootWater_[3] = {0, 1, 2};
    uint16_t aModels_[2] = {0, 2};
    uint16_t aWater_[1] = {0};
    uint16_t bModels_[2] = {1, 2};
    uint16_t bWater_[1] = {1};
    int cell0Groups_[1] = {0};
    int cell1Groups_[1] = {1};
    int sky_[2] = {6, 7};
    uint8_t surfaceVis_[DPVS_VIEW_COUNT][SURFACES] = {};
    uint8_t smodelVis_[DPVS_VIEW_COUNT][SMODELS] = {};
    uint8_t waterVis_[WATER_CELLS] = {};
};

TEST_F(DpvsStaticTest, AVisibleCellMarksWhatItsTreeAndCullGroupsLeaveInsideItsPlanes)
{
    struct Case
    {
        const char* name;
        int cell;
        int view;
        std::vector<DpvsPlane> planes;
        const char* surfaces; // s0..s7 of the command's view
        const char* smodels;  // m0..m3 of the command's view
        const char* water;    // w0..w2
    };
    const Case cases[] = {
        {"zero planes: the root's own lists and the whole cull group", 0, 0, {}, "11111100", "1111", "111"},
        // Group 0's s5 lies past the plane: a group that passes marks its surfaces untested.
        {"root inside every plane", 0, 0, {KeepBelow(200)}, "11111100", "1111", "111"},
        {"root outside one plane, even though a later one keeps it",
         0,
         0,
         {KeepAbove(150), KeepBelow(200)},
         "00000000",
         "0000",
         "000"},
        // A is outside; B straddles, so its items are tested: s2 [50, 55] fails.
        {"a straddled leaf tests its items", 0, 0, {KeepAbove(60)}, "10000000", "0110", "010"},
        // A ends on the plane (outside); B begins on it (wholly inside) and marks its lists untested.
        {"a box touching the plane", 0, 0, {KeepAbove(50)}, "10100000", "0110", "010"},
        // Both planes reach the leaf B; the second culls s0 [90, 95].
        {"a leaf's items are tested against every plane left",
         0,
         0,
         {KeepAbove(60), KeepBelow(75)},
         "00000000",
         "0110",
         "010"},
        {"view 1 marks its own bytes and no water", 0, 1, {}, "11111100", "1111", "000"},
        {"view 2 marks its own bytes and no water", 0, 2, {KeepAbove(60)}, "10000000", "0110", "000"},
        {"a cell without a tree still tests its cull groups", 1, 0, {}, "00000010", "0000", "000"},
        {"a cull group outside a plane", 1, 0, {KeepBelow(200)}, "00000000", "0000", "000"},
        {"a cull group outside a later plane",
         1,
         0,
         {KeepAbove(0), KeepBelow(200)},
         "00000000",
         "0000",
         "000"},
        // Group 1 [300, 310] straddles: a group is culled only when wholly outside.
        {"a straddled cull group", 1, 0, {KeepAbove(305)}, "00000010", "0000", "000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearVis();
        RunCell(c.cell, c.view, c.planes);
        EXPECT_EQ(SurfaceBytes(c.view), c.surfaces);
        EXPECT_EQ(SmodelBytes(c.view), c.smodels);
        EXPECT_EQ(WaterBytes(), c.water);
        for (int view = 0; view < DPVS_VIEW_COUNT; ++view)
        {
            if (view == c.view)
                continue;
            EXPECT_EQ(SurfaceBytes(view), "00000000") << "view " << view;
            EXPECT_EQ(SmodelBytes(view), "0000") << "view " << view;
        }
    }
}

TEST_F(DpvsStaticTest, ARootOutsideAPlaneHidesChildrenThatWouldPass)
{
    // B and its s0 reach past the root's box, as no sound tree has them: the root alone decides.
    tree_[2].maxs[0] = 200.0f;
    surfaces_[0].bounds[1][0] = 200.0f;
    RunCell(0, 0, {KeepAbove(150)});
    EXPECT_EQ(SurfaceBytes(0), "00000000");
    EXPECT_EQ(SmodelBytes(0), "0000");
    // Widened to hold B, the root lets it through.
    tree_[0].maxs[0] = 200.0f;
    RunCell(0, 0, {KeepAbove(150)});
    EXPECT_EQ(SurfaceBytes(0), "10000000");
}

TEST_F(DpvsStaticTest, MarksAccumulateOverCellsAndAreNeverCleared)
{
    RunCell(0, 0, {KeepAbove(60)});
    RunCell(1, 0, {});
    EXPECT_EQ(SurfaceBytes(0), "10000010");
    // A later visit under planes that would cull them leaves the marks.
    RunCell(0, 0, {KeepAbove(150)});
    RunCell(1, 0, {KeepBelow(200)});
    EXPECT_EQ(SurfaceBytes(0), "10000010");
    EXPECT_EQ(SmodelBytes(0), "0110");
    EXPECT_EQ(WaterBytes(), "010");
    // A model already marked by the other leaf, or by an earlier cell, is taken as it is.
    RunCell(0, 0, {KeepBelow(45)});
    EXPECT_EQ(SmodelBytes(0), "1110");
    EXPECT_EQ(WaterBytes(), "110");
    EXPECT_EQ(SurfaceBytes(0), "11011110");
}

TEST_F(DpvsStaticTest, OnlyTheCameraViewsSkySurfacesAreTestedAgainWithoutTheFarPlane)
{
    struct Case
    {
        const char* name;
        std::vector<DpvsPlane> planes;
        int preset; // a sky surface already marked by a cell, or -1
        const char* surfaces;
    };
    const Case cases[] = {
        {"zero planes", {}, -1, "00000011"},
        {"one sky surface culled", {KeepBelow(250)}, -1, "00000001"},
        {"a box ending on the plane is culled", {KeepBelow(200)}, -1, "00000000"},
        {"a mark a cell made stays", {KeepBelow(250)}, 6, "00000011"},
        {"every plane is tested", {KeepAbove(0), KeepBelow(250), KeepAbove(205)}, -1, "00000001"},
        {"outside the second plane", {KeepAbove(0), KeepAbove(250)}, -1, "00000010"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearVis();
        if (c.preset >= 0)
            surfaceVis_[0][c.preset] = 1;
        R_AddSkySurfacesDpvs(c.planes.data(), static_cast<int>(c.planes.size()));
        EXPECT_EQ(SurfaceBytes(0), c.surfaces);
        EXPECT_EQ(SurfaceBytes(1), "00000000");
        EXPECT_EQ(SurfaceBytes(2), "00000000");
        EXPECT_EQ(SmodelBytes(0), "0000");
        EXPECT_EQ(WaterBytes(), "000");
    }
}

TEST_F(DpvsStaticTest, StaticModelsInABoxComeFromTheLeavesTheBoxOverlaps)
{
    struct Case
    {
        const char* name;
        float x0;
        float x1;
        int maxCount;
        std::vector<int> models;
    };
    const Case cases[] = {
        {"maxCount 0", 0, 100, 0, {}},
        // The box touches both leaves at x = 50, and m2 lies in both.
        {"a model in two leaves comes twice", 45, 50, 8, {2, 2}},
        {"the ones past maxCount are dropped", 45, 50, 1, {2}},
        {"every leaf in order", 0, 100, 8, {0, 2, 1, 2}},
        {"touching a model's box counts", 80, 80, 8, {1}},
        // m2 reaches into B's box too, but the box misses B.
        {"a leaf the box misses is not searched", 40, 45, 8, {2}},
        // m3 overlaps as well, but no leaf lists it.
        {"only the models the leaves list", 15, 15, 8, {0}},
        {"a box no root overlaps", 200, 300, 8, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float mins[3];
        float maxs[3];
        SetBox(mins, maxs, c.x0, c.x1);
        int models[8] = {};
        int count = 99;
        R_GetStaticModels(mins, maxs, models, count, c.maxCount);
        EXPECT_EQ(std::vector<int>(models, models + count), c.models);
    }
}

TEST_F(DpvsStaticTest, NoStaticModelsWithoutAWorld)
{
    rgp.world = nullptr;
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {100, 10, 10};
    int models[4] = {};
    int count = 99;
    R_GetStaticModels(mins, maxs, models, count, 4);
    EXPECT_EQ(count, 0);
}
} // namespace
