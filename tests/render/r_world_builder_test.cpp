// The levels' render worlds as the builder makes them: the cell of a point through the yard's node
// stream, their portals as the walk takes them, their cells' box trees and where their surfaces and
// static models lie; and the yard's world as the sample disc's zone carries it.
#include "database/database.h"
#include "render/r_dpvs.h"
#include "render/r_world.h"
#include "support/fastfile_support.h"
#include "tools/gfxworld_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int SOUTH_ROOM = 0;
constexpr int NORTH_ROOM = 1;
constexpr int YARD = 2;

struct Level
{
    const char* name;
    CMB_Description (*description)(XModel* crate);
    GWB_Layout (*layout)(const CMB_Description& d);
};

CMB_Description Yard(XModel*)
{
    return CMB_YardLevelDescription();
}

CMB_Description Walkable(XModel* crate)
{
    return CMB_WalkableLevelDescription(crate);
}

CMB_Description Movement(XModel*)
{
    return CMB_MovementDescription();
}

const Level YARD_LEVEL = {"yard", Yard, GWB_YardLayout};

// A level's world, current while the test runs; the walkable level's static models are crates of one box.
class LevelWorldTest : public ::testing::TestWithParam<Level>
{
  protected:
    LevelWorldTest() : saved_(rgp.world)
    {
        crateBox_ = {{-16, -16, 0}, {16, 16, 32}, 0, CONTENTS_SOLID, 0};
        crate_.name = "crate";
        crate_.numLods = 1;
        crate_.lodInfo[0].dist = 3000;
        crate_.collSurfs = &crateBox_;
        crate_.numCollSurfs = 1;
        description_ = GetParam().description(&crate_);
        built_ = GWB_Build(description_, GetParam().layout(description_), {});
        rgp.world = &built_->world;
    }
    ~LevelWorldTest() override { rgp.world = saved_; }

    const GfxWorld& World() const { return built_->world; }
    int CellIndex(const GfxCell* cell) const { return int(cell - World().cells); }

    GfxWorld* saved_;
    XModelCollSurf_s crateBox_;
    XModel crate_{};
    CMB_Description description_;
    std::unique_ptr<GWB_World> built_;
};

using YardWorldTest = LevelWorldTest;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

TEST_P(YardWorldTest, EveryPointFindsTheCellItIsInAndNoneOutsideTheLevel)
{
    struct Case
    {
        const char* where;
        float point[3];
        int cell;
    };
    const Case cases[] = {
        {"south room", {-700, 0, 50}, SOUTH_ROOM},
        {"south room, in its door", {-470, 0, 50}, SOUTH_ROOM},
        {"south room, in the doorway to the north room", {-720, 250, 50}, SOUTH_ROOM},
        {"north room", {-700, 450, 50}, NORTH_ROOM},
        {"north room, at its window", {-470, 440, 60}, NORTH_ROOM},
        {"yard", {0, 0, 50}, YARD},
        {"yard, just out of the door", {-463, 0, 50}, YARD},
        {"yard, over the south room's walls", {-700, 0, 200}, YARD},
        {"yard, behind the rooms' south wall", {-700, -500, 50}, YARD},
        {"east of the level", {2000, 0, 50}, -1},
        {"under the level", {0, 0, -500}, -1},
        {"high over the level", {0, 0, 1000}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R_CellForPoint(c.point), c.cell) << c.where;
}

TEST_P(LevelWorldTest, PortalsAreConvexWindowsWoundAsTheWalkTakesThemAndComeInPairs)
{
    for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
    {
        const GfxCell& cell = World().cells[c];
        for (int p = 0; p < cell.portalCount; ++p)
        {
            const GfxPortal& portal = cell.portals[p];
            const int to = CellIndex(portal.cell);
            SCOPED_TRACE(testing::Message() << "cell " << c << " portal " << p << " to " << to);
            const float* n = portal.plane.coeffs;
            ASSERT_GE(portal.vertexCount, 3);
            float middle[3] = {0, 0, 0};
            for (int v = 0; v < portal.vertexCount; ++v)
            {
                EXPECT_NEAR(Dot(n, portal.vertices[v]) + n[3], 0.0f, 1e-3f) << "vertex " << v;
                for (int k = 0; k < 3; ++k)
                    middle[k] += portal.vertices[v][k] / float(portal.vertexCount);
            }
            // Counter-clockwise to an eye in the cell it leaves, looking along the normal: every turn
            // from one edge to the next is against the normal.
            for (int v = 0; v < portal.vertexCount; ++v)
            {
                const float* a = portal.vertices[v];
                const float* b = portal.vertices[(v + 1) % portal.vertexCount];
                const float* e = portal.vertices[(v + 2) % portal.vertexCount];
                const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float be[3] = {e[0] - b[0], e[1] - b[1], e[2] - b[2]};
                float turn[3];
                Cross(ab, be, turn);
                EXPECT_LT(Dot(turn, n), 0.0f) << "corner " << (v + 1) % portal.vertexCount;
            }
            // Positive towards the cell it leads to, negative towards its own.
            const float ahead[3] = {middle[0] + n[0], middle[1] + n[1], middle[2] + n[2]};
            const float behind[3] = {middle[0] - n[0], middle[1] - n[1], middle[2] - n[2]};
            EXPECT_EQ(R_CellForPoint(ahead), to);
            EXPECT_EQ(R_CellForPoint(behind), c);
            float axes[3];
            Cross(portal.hullAxis[0], portal.hullAxis[1], axes);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(axes[k], n[k], 1e-6f);
            EXPECT_NEAR(Dot(portal.hullAxis[0], portal.hullAxis[0]), 1.0f, 1e-6f);
            EXPECT_NEAR(Dot(portal.hullAxis[1], portal.hullAxis[1]), 1.0f, 1e-6f);
            // The same window back.
            int reverses = 0;
            for (int q = 0; q < portal.cell->portalCount; ++q)
            {
                const GfxPortal& back = portal.cell->portals[q];
                if (CellIndex(back.cell) != c || back.plane.coeffs[3] != -n[3])
                    continue;
                ++reverses;
                EXPECT_EQ(back.vertexCount, portal.vertexCount);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(back.plane.coeffs[k], -n[k]);
            }
            EXPECT_EQ(reverses, 1);
        }
    }
}

TEST_P(YardWorldTest, TheRoomsOpenOntoTheYardAndEachOther)
{
    std::set<std::pair<int, int>> joined;
    for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
        for (int p = 0; p < World().cells[c].portalCount; ++p)
        {
            const int to = CellIndex(World().cells[c].portals[p].cell);
            joined.insert({std::min(c, to), std::max(c, to)});
        }
    // The door, the window and the doorway.
    const std::set<std::pair<int, int>> expected = {
        {SOUTH_ROOM, YARD}, {NORTH_ROOM, YARD}, {SOUTH_ROOM, NORTH_ROOM}};
    EXPECT_EQ(joined, expected);
}

TEST_P(LevelWorldTest, EachTreeNodesRunsCoverItsChildrens)
{
    for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
    {
        const GfxCell& cell = World().cells[c];
        for (int i = 0; i < cell.aabbTreeCount; ++i)
        {
            const GfxAabbTree& node = cell.aabbTree[i];
            SCOPED_TRACE(testing::Message() << "cell " << c << " node " << i);
            if (!node.childCount)
            {
                for (int s = 0; s < node.surfaceCount; ++s)
                {
                    const GfxSurface& surf =
                        World().dpvs.surfaces[World().dpvs.sortedSurfIndex[node.startSurfIndex + s]];
                    for (int k = 0; k < 3; ++k)
                    {
                        EXPECT_GE(surf.bounds[0][k], node.mins[k]);
                        EXPECT_LE(surf.bounds[1][k], node.maxs[k]);
                    }
                }
                continue;
            }
            ASSERT_LE(node.childIndex + node.childCount, cell.aabbTreeCount);
            ASSERT_GT(node.childIndex, i);
            unsigned int next = node.startSurfIndex;
            std::multiset<uint16_t> models(node.smodelIndexes, node.smodelIndexes + node.smodelIndexCount);
            for (int k = 0; k < node.childCount; ++k)
            {
                const GfxAabbTree& child = cell.aabbTree[node.childIndex + k];
                EXPECT_EQ(child.startSurfIndex, next);
                next = child.startSurfIndex + child.surfaceCount;
                for (int m = 0; m < child.smodelIndexCount; ++m)
                {
                    const auto found = models.find(child.smodelIndexes[m]);
                    ASSERT_NE(found, models.end());
                    models.erase(found);
                }
                for (int a = 0; a < 3; ++a)
                {
                    EXPECT_GE(child.mins[a], node.mins[a]);
                    EXPECT_LE(child.maxs[a], node.maxs[a]);
                }
            }
            EXPECT_EQ(next, unsigned(node.startSurfIndex + node.surfaceCount));
            EXPECT_TRUE(models.empty());
        }
    }
}

TEST_P(LevelWorldTest, EveryWorldSurfaceLiesInTheOneCellThatDrawsIt)
{
    const GfxWorldDpvsStatic& dpvs = World().dpvs;
    std::vector<int> drawnBy(World().models[0].surfaceCount, -1);
    auto take = [&](int cell, unsigned int start, unsigned int count)
    {
        for (unsigned int i = start; i < start + count; ++i)
        {
            ASSERT_LT(i, dpvs.sortedSurfIndexCount);
            const unsigned int s = dpvs.sortedSurfIndex[i];
            ASSERT_LT(s, drawnBy.size());
            EXPECT_EQ(drawnBy[s], -1) << "surface " << s << " drawn twice";
            drawnBy[s] = cell;
            const GfxCell& box = World().cells[cell];
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_GE(dpvs.surfaces[s].bounds[0][k], box.mins[k]) << "surface " << s;
                EXPECT_LE(dpvs.surfaces[s].bounds[1][k], box.maxs[k]) << "surface " << s;
            }
            ASSERT_NE(dpvs.surfaces[s].wiiSurf.vtxDef, nullptr);
        }
    };
    for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
    {
        const GfxCell& cell = World().cells[c];
        if (cell.aabbTree)
            take(c, cell.aabbTree[0].startSurfIndex, cell.aabbTree[0].surfaceCount);
        for (int g = 0; g < cell.cullGroupCount; ++g)
        {
            const GfxCullGroup& group = dpvs.cullGroups[cell.cullGroups[g]];
            take(c, unsigned(group.startSurfIndex), unsigned(group.surfaceCount));
        }
    }
    for (size_t s = 0; s < drawnBy.size(); ++s)
        EXPECT_NE(drawnBy[s], -1) << "surface " << s << " in no cell";
    // Every static model is in the tree of one cell, and its instance is drawn as placed.
    std::vector<int> models(World().dpvs.smodelCount, 0);
    for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
        if (World().cells[c].aabbTree)
        {
            const GfxAabbTree& root = World().cells[c].aabbTree[0];
            for (int m = 0; m < root.smodelIndexCount; ++m)
                ++models.at(root.smodelIndexes[m]);
        }
    for (size_t m = 0; m < models.size(); ++m)
    {
        EXPECT_EQ(models[m], 1) << "static model " << m;
        const GfxStaticModelDrawInst& draw = dpvs.smodelDrawInsts[m];
        const CMB_StaticModel& placed = description_.staticModels[m];
        EXPECT_EQ(draw.model, placed.xmodel);
        EXPECT_EQ(draw.cachedLightSettingIndex, 0xFFFF);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(draw.scaledAxes[0][k], placed.axis[0][k] * placed.scale);
    }
    // Each inline model's surfaces follow the world's.
    for (unsigned int m = 1; m < World().modelCount; ++m)
        EXPECT_GE(World().models[m].startSurfIndex, World().models[0].surfaceCount);
}

TEST_P(YardWorldTest, TheFloorIsDrawnFromTheCellAboveItAndTheDoorHasItsSixFaces)
{
    const GfxWorldDpvsStatic& dpvs = World().dpvs;
    auto floorCell = [&](float x, float y)
    {
        for (int c = 0; c < World().dpvsPlanes.cellCount; ++c)
        {
            const GfxCell& cell = World().cells[c];
            std::vector<unsigned int> runs;
            if (cell.aabbTree)
                for (unsigned int i = 0; i < cell.aabbTree[0].surfaceCount; ++i)
                    runs.push_back(dpvs.sortedSurfIndex[cell.aabbTree[0].startSurfIndex + i]);
            for (int g = 0; g < cell.cullGroupCount; ++g)
            {
                const GfxCullGroup& group = dpvs.cullGroups[cell.cullGroups[g]];
                for (int i = 0; i < group.surfaceCount; ++i)
                    runs.push_back(dpvs.sortedSurfIndex[group.startSurfIndex + i]);
            }
            for (unsigned int s : runs)
            {
                const float(*b)[3] = dpvs.surfaces[s].bounds;
                if (b[0][2] == 0 && b[1][2] == 0 && b[0][0] <= x && x <= b[1][0] && b[0][1] <= y &&
                    y <= b[1][1])
                    return c;
            }
        }
        return -1;
    };
    EXPECT_EQ(floorCell(-700, 0), SOUTH_ROOM);
    EXPECT_EQ(floorCell(-700, 450), NORTH_ROOM);
    EXPECT_EQ(floorCell(0, 0), YARD);
    EXPECT_EQ(World().models[1].startSurfIndex, World().models[0].surfaceCount);
    EXPECT_EQ(World().models[1].surfaceCount, 6u);
}

TEST(WorldBuilderLayoutTest, CellsAndOpeningsThatDoNotFitAreRefused)
{
    const CMB_Description d;
    auto layoutOf = [](std::vector<GWB_Box> cells, std::vector<GWB_Opening> openings)
    {
        GWB_Layout layout;
        layout.bounds = {{0, 0, 0}, {100, 100, 100}};
        layout.cells = std::move(cells);
        layout.openings = std::move(openings);
        return layout;
    };
    const GWB_Box west = {{0, 0, 0}, {50, 100, 100}};
    const GWB_Box east = {{50, 0, 0}, {100, 100, 100}};
    const GWB_Opening between = {{0, 1}, 0, 50, {10, 10}, {20, 20}};
    struct Case
    {
        const char* what;
        GWB_Layout layout;
    };
    // Slabs side by side, so that only their number is wrong.
    std::vector<GWB_Box> tooMany;
    for (int i = 0; i < 1025; ++i)
        tooMany.push_back({{i * 0.0625f, 0, 0}, {(i + 1) * 0.0625f, 100, 100}});
    const Case cases[] = {
        {"no cell", layoutOf({}, {})},
        {"cells that overlap", layoutOf({west, {{40, 0, 0}, {100, 100, 100}}}, {})},
        {"a cell past the level's box", layoutOf({west, {{50, 0, 0}, {101, 100, 100}}}, {})},
        {"an opening to a cell the layout lacks",
         layoutOf({west, east}, {{{0, 2}, 0, 50, {10, 10}, {20, 20}}})},
        {"an opening from a cell into itself", layoutOf({west, east}, {{{1, 1}, 0, 50, {10, 10}, {20, 20}}})},
        {"an opening on no axis", layoutOf({west, east}, {{{0, 1}, 3, 50, {10, 10}, {20, 20}}})},
        {"1,025 cells", layoutOf(tooMany, {})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(GWB_Build(d, c.layout, {}), std::invalid_argument) << c.what;
    EXPECT_NO_THROW(GWB_Build(d, layoutOf({west, east}, {between}), {}));
}

INSTANTIATE_TEST_SUITE_P(Yard, YardWorldTest, ::testing::Values(YARD_LEVEL),
                         [](const auto& level) { return std::string(level.param.name); });
INSTANTIATE_TEST_SUITE_P(Levels, LevelWorldTest,
                         ::testing::Values(YARD_LEVEL, Level{"walkable", Walkable, GWB_QuartersLayout},
                                           Level{"movement", Movement, GWB_SingleCellLayout}),
                         [](const auto& level) { return std::string(level.param.name); });
} // namespace

namespace
{
using SampleDiscWorldTest = DatabaseTest;

// The disc's yard zone carries the builder's yard: through the writer and the loader it keeps its cells,
// node stream, portals, trees and surfaces.
TEST_F(SampleDiscWorldTest, TheYardsZoneLoadsTheBuildersYardWorld)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "sample_yard");
    const GfxWorld* loaded =
        DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_yard.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(loaded, nullptr);
    const CMB_Description d = CMB_YardLevelDescription();
    const std::unique_ptr<GWB_World> built = GWB_Build(d, GWB_YardLayout(d), {});
    const GfxWorld& w = built->world;
    ASSERT_EQ(loaded->dpvsPlanes.cellCount, w.dpvsPlanes.cellCount);
    ASSERT_EQ(loaded->nodeCount, w.nodeCount);
    EXPECT_EQ(std::vector<uint16_t>(loaded->dpvsPlanes.nodes, loaded->dpvsPlanes.nodes + loaded->nodeCount),
              built->nodes);
    ASSERT_EQ(loaded->planeCount, w.planeCount);
    for (int p = 0; p < w.planeCount; ++p)
        EXPECT_EQ(std::memcmp(&loaded->dpvsPlanes.planes[p], &w.dpvsPlanes.planes[p], sizeof(cplane_s)), 0);
    for (int c = 0; c < w.dpvsPlanes.cellCount; ++c)
    {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const GfxCell& a = loaded->cells[c];
        const GfxCell& b = w.cells[c];
        ASSERT_EQ(a.portalCount, b.portalCount);
        for (int p = 0; p < a.portalCount; ++p)
        {
            EXPECT_EQ(a.portals[p].cell - loaded->cells, b.portals[p].cell - w.cells);
            ASSERT_EQ(a.portals[p].vertexCount, b.portals[p].vertexCount);
            EXPECT_EQ(
                std::memcmp(a.portals[p].vertices, b.portals[p].vertices, 12u * a.portals[p].vertexCount), 0);
            EXPECT_EQ(std::memcmp(&a.portals[p].plane, &b.portals[p].plane, sizeof(DpvsPlane)), 0);
        }
        ASSERT_EQ(a.aabbTreeCount, b.aabbTreeCount);
        for (int i = 0; i < a.aabbTreeCount; ++i)
        {
            EXPECT_EQ(a.aabbTree[i].childIndex, b.aabbTree[i].childIndex);
            EXPECT_EQ(a.aabbTree[i].childCount, b.aabbTree[i].childCount);
            EXPECT_EQ(a.aabbTree[i].startSurfIndex, b.aabbTree[i].startSurfIndex);
            EXPECT_EQ(a.aabbTree[i].surfaceCount, b.aabbTree[i].surfaceCount);
        }
        EXPECT_EQ(a.cullGroupCount, b.cullGroupCount);
    }
    ASSERT_EQ(loaded->dpvs.surfaceCount, w.dpvs.surfaceCount);
    for (unsigned int s = 0; s < w.dpvs.surfaceCount; ++s)
    {
        EXPECT_EQ(
            std::memcmp(loaded->dpvs.surfaces[s].bounds, w.dpvs.surfaces[s].bounds, sizeof(float[2][3])), 0);
        ASSERT_NE(loaded->dpvs.surfaces[s].wiiSurf.vtxDef, nullptr);
        EXPECT_EQ(loaded->dpvs.surfaces[s].wiiSurf.vtxDef->nTriangles,
                  w.dpvs.surfaces[s].wiiSurf.vtxDef->nTriangles);
    }
    EXPECT_EQ(loaded->modelCount, w.modelCount);
    EXPECT_EQ(loaded->primaryLightCount, 2u);
}
} // namespace
