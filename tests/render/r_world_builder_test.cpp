// The levels' render worlds as the builder makes them: the cell of a point through the yard's node
// stream, their portals as the walk takes them, their cells' box trees and where their surfaces and
// static models lie; the yard's sandbags, light grid, pool and flag and the hill's grass; and the yard's
// and the walkable level's worlds as the sample disc's zones carry them.
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "render/r_codemesh.h" // GX_VA_*
#include "render/r_dpvs.h"
#include "render/r_dvars.h"
#include "render/r_foliage.h"
#include "render/r_geomstream_file.h"
#include "render/r_simple_flag.h"
#include "render/r_simple_water.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_vtxdef.h"
#include "support/fastfile_support.h"
#include "tools/gfxworld_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A world surface as drawn: its corners in order about its normal, which its vertices carry.
struct DrawnFace
{
    unsigned int surface;
    std::vector<std::array<double, 3>> corners;
    std::array<double, 3> normal;
};

double StoredFloat(const uint8_t* bytes)
{
    const uint32_t v =
        uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

double Dot3(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> Cross3(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<double, 3> Minus(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The world's own surfaces (model 0's, the sky's left out).
std::vector<DrawnFace> WorldFaces(const GfxWorld& world)
{
    std::set<int> sky(world.skyStartSurfs, world.skyStartSurfs + world.skySurfCount);
    std::vector<DrawnFace> faces;
    for (unsigned int s = 0; s < world.models[0].surfaceCount; ++s)
    {
        if (sky.count(int(s)))
            continue;
        const GfxVertexPool& pool = world.dpvs.surfaces[s].wiiSurf.pools[0].vertex;
        const auto* v = static_cast<const uint8_t*>(pool.Base);
        DrawnFace face{s, {}, {}};
        for (int i = 0; i < pool.NVerts; ++i)
        {
            const uint8_t* at = v + size_t(i) * pool.Stride;
            face.corners.push_back({StoredFloat(at), StoredFloat(at + 4), StoredFloat(at + 8)});
            face.normal = {StoredFloat(at + 12), StoredFloat(at + 16), StoredFloat(at + 20)};
        }
        faces.push_back(face);
    }
    return faces;
}

// Points well inside a face: its middle, each fan triangle's middle and each corner drawn a little toward
// the middle.
std::vector<std::array<double, 3>> InnerPoints(const DrawnFace& face)
{
    std::array<double, 3> middle = {0, 0, 0};
    for (const auto& c : face.corners)
        for (int k = 0; k < 3; ++k)
            middle[k] += c[k] / double(face.corners.size());
    std::vector<std::array<double, 3>> points = {middle};
    for (size_t i = 0; i < face.corners.size(); ++i)
    {
        std::array<double, 3> p;
        for (int k = 0; k < 3; ++k)
            p[k] = face.corners[i][k] + 0.05 * (middle[k] - face.corners[i][k]);
        points.push_back(p);
        if (i >= 1 && i + 1 < face.corners.size())
        {
            for (int k = 0; k < 3; ++k)
                p[k] = (face.corners[0][k] + face.corners[i][k] + face.corners[i + 1][k]) / 3.0;
            points.push_back(p);
        }
    }
    return points;
}

// Inside the brush by more than a thousandth on every side.
bool DeepInside(const CMB_Brush& b, const std::array<double, 3>& p)
{
    for (int k = 0; k < 3; ++k)
        if (!(p[k] > b.mins[k] + 1e-3 && p[k] < b.maxs[k] - 1e-3))
            return false;
    for (const CMB_Plane& cut : b.cuts)
        if (!(cut.normal[0] * p[0] + cut.normal[1] * p[1] + cut.normal[2] * p[2] < cut.dist - 1e-3))
            return false;
    return true;
}

// Whether p, on the face's plane, lies inside the face by more than a thousandth.
bool DeepInFace(const DrawnFace& face, const std::array<double, 3>& p)
{
    // The face's own turn about its normal, whichever way it is wound.
    std::array<double, 3> turn = {0, 0, 0};
    for (size_t i = 1; i + 1 < face.corners.size(); ++i)
    {
        const auto c =
            Cross3(Minus(face.corners[i], face.corners[0]), Minus(face.corners[i + 1], face.corners[0]));
        for (int k = 0; k < 3; ++k)
            turn[k] += c[k];
    }
    const double sign = Dot3(turn, face.normal) > 0 ? 1.0 : -1.0;
    for (size_t i = 0; i < face.corners.size(); ++i)
    {
        const auto& a = face.corners[i];
        const auto& b = face.corners[(i + 1) % face.corners.size()];
        const auto edge = Minus(b, a);
        const double length = std::sqrt(Dot3(edge, edge));
        if (sign * Dot3(Cross3(edge, Minus(p, a)), face.normal) <= 1e-3 * length)
            return false;
    }
    return true;
}

// Every surface is seen from somewhere: none lies inside a solid that hides it or flat against one (the
// solid just in front of it), and no two lie on one plane facing one way over the same ground, where
// they would fight for the depth of every pixel they share.
TEST_P(LevelWorldTest, NoSurfaceLiesAgainstASolidOrOverAnotherOnItsPlane)
{
    const std::vector<DrawnFace> faces = WorldFaces(World());
    ASSERT_FALSE(faces.empty());
    for (const DrawnFace& face : faces)
        for (const auto& p : InnerPoints(face))
        {
            std::array<double, 3> inFront;
            for (int k = 0; k < 3; ++k)
                inFront[k] = p[k] + 0.25 * face.normal[k];
            for (size_t b = 0; b < description_.brushes.size(); ++b)
            {
                const CMB_Brush& brush = description_.brushes[b];
                if (!(brush.contents & CONTENTS_SOLID) || (brush.contents & CONTENTS_GLASS))
                    continue;
                EXPECT_FALSE(DeepInside(brush, inFront))
                    << "surface " << face.surface << " at (" << p[0] << ", " << p[1] << ", " << p[2]
                    << ") facing (" << face.normal[0] << ", " << face.normal[1] << ", " << face.normal[2]
                    << ") is against brush " << b;
            }
        }
    for (size_t a = 0; a < faces.size(); ++a)
        for (size_t b = 0; b < faces.size(); ++b)
        {
            const DrawnFace& one = faces[a];
            const DrawnFace& other = faces[b];
            if (a == b || Dot3(one.normal, other.normal) < 1.0 - 1e-6 ||
                std::fabs(Dot3(one.normal, Minus(one.corners[0], other.corners[0]))) > 1e-3)
                continue;
            for (const auto& p : InnerPoints(one))
                EXPECT_FALSE(DeepInFace(other, p))
                    << "surfaces " << one.surface << " and " << other.surface << " overlap at (" << p[0]
                    << ", " << p[1] << ", " << p[2] << ")";
        }
}

// From points in open space, looking level or down in every direction, the nearest surface is turned
// toward the eye (drawn as a front face), and there is one: nothing seen from where the player can stand
// is a back face, a gap or the level's outside.
void ExpectEverySightMeetsAFrontFace(const GfxWorld& world, const std::vector<std::array<double, 3>>& eyes)
{
    const std::vector<DrawnFace> faces = WorldFaces(world);
    std::vector<std::array<double, 3>> directions = {{0, 0, -1}};
    for (int azimuth = 0; azimuth < 16; ++azimuth)
        for (double down : {0.0, -0.4, -1.5})
        {
            const double a = azimuth * M_PI / 8;
            const double length = std::sqrt(1 + down * down);
            directions.push_back({std::cos(a) / length, std::sin(a) / length, down / length});
        }
    for (const auto& eye : eyes)
        for (const auto& dir : directions)
        {
            // Every crossing of a fan triangle, by distance.
            std::vector<std::pair<double, const DrawnFace*>> hits;
            for (const DrawnFace& face : faces)
                for (size_t i = 1; i + 1 < face.corners.size(); ++i)
                {
                    const auto e1 = Minus(face.corners[i], face.corners[0]);
                    const auto e2 = Minus(face.corners[i + 1], face.corners[0]);
                    const auto h = Cross3(dir, e2);
                    const double det = Dot3(e1, h);
                    if (std::fabs(det) < 1e-12)
                        continue;
                    const auto s = Minus(eye, face.corners[0]);
                    const double u = Dot3(s, h) / det;
                    const auto q = Cross3(s, e1);
                    const double v = Dot3(dir, q) / det;
                    const double t = Dot3(e2, q) / det;
                    if (u >= 0 && v >= 0 && u + v <= 1 && t > 1e-6)
                        hits.push_back({t, &face});
                }
            std::sort(hits.begin(), hits.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            const std::string sight = "from (" + std::to_string(eye[0]) + ", " + std::to_string(eye[1]) +
                                      ", " + std::to_string(eye[2]) + ") along (" + std::to_string(dir[0]) +
                                      ", " + std::to_string(dir[1]) + ", " + std::to_string(dir[2]) + ")";
            ASSERT_FALSE(hits.empty()) << sight << " nothing is seen";
            for (const auto& [t, face] : hits)
            {
                if (t > hits.front().first + 1e-3)
                    break;
                EXPECT_LT(Dot3(face->normal, dir), 0.0) << sight << " the nearest surface " << face->surface
                                                        << ", " << t << " away, turns its back";
            }
        }
}

// The pool's walls and floor, seen from its water, face into it; the yard's and the rooms' faces face
// the player standing in them.
TEST_P(YardWorldTest, FromThePoolTheYardAndTheRoomsEverySightMeetsAFrontFace)
{
    ExpectEverySightMeetsAFrontFace(World(), {{421, -663, -50},
                                              {306, -794, -90},
                                              {550, -550, -20},
                                              {10, 20, 60},
                                              {-700, 10, 60},
                                              {-690, 450, 60}});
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

    // A static model is drawn only from the cell its middle is in: one under the level's floor is refused.
    XModel model{};
    CMB_StaticModel placed{};
    placed.xmodel = &model;
    placed.scale = 1;
    for (int i = 0; i < 3; ++i)
        placed.axis[i][i] = 1;
    GWB_Options options;
    for (float z : {50.0f, -10.0f})
    {
        placed.origin[0] = 25, placed.origin[1] = 50, placed.origin[2] = z;
        options.drawnModels = {placed};
        if (z > 0)
            EXPECT_NO_THROW(GWB_Build(d, layoutOf({west, east}, {between}), options));
        else
            EXPECT_THROW(GWB_Build(d, layoutOf({west, east}, {between}), options), std::invalid_argument);
    }
}

namespace
{
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
           bytes.at(at + 3);
}

// Whether a point maps into the unit cube of a stream volume.
bool InVolume(const GfxWorldGeomStreamVolume& v, const float* p)
{
    for (int i = 0; i < 3; ++i)
    {
        const float c = v.matrix[i][0] * p[0] + v.matrix[i][1] * p[1] + v.matrix[i][2] * p[2] + v.translate[i];
        if (c < 0.0f || c > 1.0f)
            return false;
    }
    return true;
}
} // namespace

// The yard's north room streams as a group of its own: the group lists exactly the surfaces its cell
// draws, which keep their pool counts but give their geometry up to the group's file (its payload naming
// them in order, the file a whole number of 32-byte blocks); its one volume is the room grown by 64 units,
// which the walk from the south room's middle to the yard along y = 0 never enters, under a tree of one
// leaf; and the stream buffer holds the group.
TEST(YardStreamGroupTest, TheNorthRoomIsAGroupOfItsOwnWhoseGeometryIsInItsFile)
{
    const CMB_Description d = CMB_YardLevelDescription();
    const GWB_Layout layout = GWB_YardLayout(d);
    const std::unique_ptr<GWB_World> plain = GWB_Build(d, layout, {});
    GWB_Options options;
    GWB_AddYardStreamGroup(&options, "sample_yard");
    const std::unique_ptr<GWB_World> built = GWB_Build(d, layout, options);
    const GfxWorld& w = built->world;
    const GfxWorldGeomStreamInfo& info = w.geomStreamInfo;
    ASSERT_EQ(info.groupCount, 1);
    const GfxWorldGeomStreamGroup& group = info.groups[0];
    EXPECT_STREQ(group.name, "sample_yard_north");

    const int north = 1;
    const GfxCell& cell = w.cells[north];
    std::set<unsigned int> drawn;
    if (cell.aabbTree)
        for (unsigned int i = 0; i < cell.aabbTree[0].surfaceCount; ++i)
            drawn.insert(w.dpvs.sortedSurfIndex[cell.aabbTree[0].startSurfIndex + i]);
    for (int g = 0; g < cell.cullGroupCount; ++g)
    {
        const GfxCullGroup& cull = w.dpvs.cullGroups[cell.cullGroups[g]];
        for (int i = 0; i < cull.surfaceCount; ++i)
            drawn.insert(w.dpvs.sortedSurfIndex[cull.startSurfIndex + i]);
    }
    ASSERT_FALSE(drawn.empty());
    const std::set<unsigned int> listed(group.surfs, group.surfs + group.surfCount);
    EXPECT_EQ(listed, drawn);
    EXPECT_EQ(listed.size(), size_t(group.surfCount)) << "a surface listed twice";
    ASSERT_EQ(w.dpvs.surfaceCount, plain->world.dpvs.surfaceCount);
    for (unsigned int s = 0; s < w.dpvs.surfaceCount; ++s)
    {
        SCOPED_TRACE(testing::Message() << "surface " << s);
        const GfxWiiSurface& mine = w.dpvs.surfaces[s].wiiSurf;
        const GfxWiiSurface& whole = plain->world.dpvs.surfaces[s].wiiSurf;
        EXPECT_EQ(mine.numPools, whole.numPools);
        EXPECT_EQ(mine.pools == nullptr, listed.count(s) == 1);
        EXPECT_EQ(mine.vtxDef == nullptr, listed.count(s) == 1);
    }

    ASSERT_EQ(built->geomStreamFiles.size(), 1u);
    const std::vector<uint8_t>& file = built->geomStreamFiles[0];
    EXPECT_EQ(file.size(), group.fileSize);
    EXPECT_EQ(file.size() % 32, 0u);
    const uint32_t fixups = BigEndian32(file, 4);
    const size_t payload = (8 + 8 * size_t(fixups) + 31) / 32 * 32;
    ASSERT_EQ(BigEndian32(file, payload), group.surfCount);
    for (uint32_t k = 0; k < group.surfCount; ++k)
        EXPECT_EQ(BigEndian32(file, payload + 4 + 12 * k), group.surfs[k]) << "entry " << k;

    // Read back as the streamer reads it, 32-byte aligned: each entry's records are the surface's
    // geometry as the world without the group has it, its display list and vertices inside the image.
    struct alignas(32) Block
    {
        uint8_t bytes[32];
    };
    std::vector<Block> image(file.size() / 32);
    std::memcpy(image.data(), file.data(), file.size());
    std::vector<uint64_t> side(file.size() * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE / 8 + 1);
    const GeomStreamSurfLimits limits = {
        plain->world.dpvs.surfaceCount, 0,
        [](const void* owner, uint32_t surf)
        { return static_cast<const GfxWorld*>(owner)->dpvs.surfaces[surf].wiiSurf.numPools; },
        &plain->world};
    GeomStreamParsedGroup parsed{};
    const uint8_t* at = image.data()->bytes;
    ASSERT_EQ(R_GeomStreamParseFile(at, uint32_t(file.size()), limits, reinterpret_cast<uint8_t*>(side.data()),
                                    uint32_t(side.size() * 8), &parsed),
              GEOMSTREAM_FILE_OK);
    ASSERT_EQ(parsed.count, group.surfCount);
    for (uint32_t k = 0; k < parsed.count; ++k)
    {
        SCOPED_TRACE(testing::Message() << "entry " << k);
        const GeomStreamSurfTableEntry& entry = parsed.entries[k];
        ASSERT_EQ(entry.surfIndex, group.surfs[k]);
        const GfxWiiSurface& whole = plain->world.dpvs.surfaces[entry.surfIndex].wiiSurf;
        ASSERT_NE(entry.vtxDef, nullptr);
        ASSERT_NE(entry.pools, nullptr);
        EXPECT_EQ(entry.vtxDef->DLSize, whole.vtxDef->DLSize);
        EXPECT_EQ(entry.vtxDef->nTriangles, whole.vtxDef->nTriangles);
        ASSERT_EQ(entry.vtxDef->NComponents, whole.vtxDef->NComponents);
        EXPECT_TRUE(entry.vtxDef->DisplayList >= at && entry.vtxDef->DisplayList < at + file.size());
        EXPECT_EQ(std::memcmp(entry.vtxDef->DisplayList, whole.vtxDef->DisplayList, whole.vtxDef->DLSize), 0);
        const GfxVertexPool& pool = entry.pools[0].vertex;
        const GfxVertexPool& wholePool = whole.pools[0].vertex;
        ASSERT_EQ(pool.Type, GFX_POOL_TYPE_VERTEX);
        ASSERT_EQ(pool.NVerts, wholePool.NVerts);
        ASSERT_EQ(pool.Stride, wholePool.Stride);
        EXPECT_EQ(std::memcmp(pool.Base, wholePool.Base, size_t(pool.NVerts) * pool.Stride), 0);
        EXPECT_EQ(entry.vtxDef->Components[0].Base, pool.Base);
    }

    ASSERT_EQ(group.numVolumes, 1);
    ASSERT_EQ(info.volumeCount, 1);
    const GfxWorldGeomStreamVolume& volume = info.volumes[group.firstVolume];
    const GWB_Box& room = layout.cells[north];
    const float centre[3] = {0.5f * (room.mins[0] + room.maxs[0]), 0.5f * (room.mins[1] + room.maxs[1]), 80};
    EXPECT_TRUE(InVolume(volume, centre));
    const float nearWest[3] = {room.mins[0] - 63, centre[1], 80}, farWest[3] = {room.mins[0] - 65, centre[1], 80};
    EXPECT_TRUE(InVolume(volume, nearWest));
    EXPECT_FALSE(InVolume(volume, farWest));
    const float nearSouth[3] = {-720, room.mins[1] - 63, 60}, farSouth[3] = {-720, room.mins[1] - 65, 60};
    EXPECT_TRUE(InVolume(volume, nearSouth));
    EXPECT_FALSE(InVolume(volume, farSouth));
    for (float x = -900; x <= -326; x += 2)
    {
        const float walk[3] = {x, 0, 60};
        EXPECT_FALSE(InVolume(volume, walk)) << x;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(group.roughCenter[k], 0.5f * (room.mins[k] + room.maxs[k])) << k;

    ASSERT_EQ(info.aabbTreeCount, 1);
    const GfxStreamingAabbTree& root = info.aabbTrees[0];
    EXPECT_EQ(root.childCount, 0);
    ASSERT_EQ(root.itemCount, 1);
    EXPECT_EQ(info.groupIndices[root.firstItem], 0);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(root.mins[k], room.mins[k] - 64) << k;
        EXPECT_EQ(root.maxs[k], room.maxs[k] + 64) << k;
    }
    EXPECT_GE(info.streamBufSize, int(group.fileSize));
    EXPECT_EQ(info.streamBufSize, GWB_GeomStreamBufSize({group.fileSize}));
}

// A group of a cell the layout does not have, grown by a negative margin, or of a cell another group has
// already taken, is refused.
TEST(YardStreamGroupTest, StreamGroupsThatDoNotFitAreRefused)
{
    const CMB_Description d = CMB_YardLevelDescription();
    const GWB_Layout layout = GWB_YardLayout(d);
    const struct
    {
        const char* what;
        std::vector<GWB_StreamGroupDescription> groups;
    } cases[] = {
        {"a cell past the layout's", {{"g", 3, 0.0f}}},
        {"a cell before the layout's", {{"g", -1, 0.0f}}},
        {"a negative margin", {{"g", 1, -1.0f}}},
        {"one cell in two groups", {{"g", 1, 0.0f}, {"h", 1, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        GWB_Options options;
        options.streamGroups = c.groups;
        EXPECT_THROW(GWB_Build(d, layout, options), std::invalid_argument) << c.what;
    }
    GWB_Options both;
    both.streamGroups = {{"g", 0, 0.0f}, {"h", 2, 16.0f}};
    EXPECT_NO_THROW(GWB_Build(d, layout, both));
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

// The disc's yard zone carries the builder's yard with its features: through the writer and the loader it
// keeps its cells, node stream, portals, trees and surfaces, its sandbags' chain, light grid with the
// static models' lighting, and its pool; its one static model is the flag's pole, the flag being an
// entity of the map (a static model is drawn rigid): the zone's flag model has the material that marks it
// to wave and a cloth the flag walk can read.
TEST_F(SampleDiscWorldTest, TheYardsZoneLoadsTheBuildersYardWorld)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "sample_yard");
    const GfxWorld* loaded =
        DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_yard.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(loaded, nullptr);
    XModel* flag = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_flag", false, 0).model;
    XModel* pole = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_flagpole", false, 0).model;
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(pole, nullptr);
    const CMB_Description d = CMB_YardLevelDescription();
    const XModel* soldier = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_soldier", false, 0).model;
    ASSERT_NE(soldier, nullptr);
    GWB_Options options;
    // The zone's own materials, as the zone's builder finds them: with its sky, the world has its sky box.
    options.findMaterial = [](const char* name)
    { return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, 0).material; };
    GWB_AddYardFeatures(&options, nullptr, pole);
    GWB_AddYardStreamGroup(&options, "sample_yard");
    options.xmodelStreamBufSize = int((soldier->streamInfo.geomFileSize + 31) / 32 * 32);
    const std::unique_ptr<GWB_World> built = GWB_Build(d, GWB_YardLayout(d), options);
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
        const GfxWiiSurface& a = loaded->dpvs.surfaces[s].wiiSurf;
        const GfxWiiSurface& b = w.dpvs.surfaces[s].wiiSurf;
        EXPECT_EQ(a.numPools, b.numPools);
        ASSERT_EQ(a.vtxDef == nullptr, b.vtxDef == nullptr) << "surface " << s;
        if (b.vtxDef)
            EXPECT_EQ(a.vtxDef->nTriangles, b.vtxDef->nTriangles);
        else
            EXPECT_EQ(a.pools, nullptr);
    }
    // The north room's group, its file on the disc in the map's folder, and room for the soldier's.
    const GfxWorldGeomStreamInfo& streams = loaded->geomStreamInfo;
    ASSERT_EQ(streams.groupCount, 1);
    const GfxWorldGeomStreamGroup& group = streams.groups[0];
    const GfxWorldGeomStreamGroup& builtGroup = w.geomStreamInfo.groups[0];
    EXPECT_STREQ(group.name, "sample_yard_north");
    EXPECT_EQ(std::vector<uint16_t>(group.surfs, group.surfs + group.surfCount),
              std::vector<uint16_t>(builtGroup.surfs, builtGroup.surfs + builtGroup.surfCount));
    EXPECT_EQ(std::memcmp(group.roughCenter, builtGroup.roughCenter, sizeof(group.roughCenter)), 0);
    ASSERT_EQ(streams.volumeCount, 1);
    EXPECT_EQ(std::memcmp(streams.volumes, w.geomStreamInfo.volumes, sizeof(GfxWorldGeomStreamVolume)), 0);
    ASSERT_EQ(streams.aabbTreeCount, 1);
    EXPECT_EQ(std::memcmp(streams.aabbTrees, w.geomStreamInfo.aabbTrees, sizeof(GfxStreamingAabbTree)), 0);
    EXPECT_EQ(streams.streamBufSize, w.geomStreamInfo.streamBufSize);
    std::ifstream sgm(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard/sample_yard_north.sgm",
                      std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(sgm)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, built->geomStreamFiles[0]);
    EXPECT_EQ(group.fileSize, file.size());
    EXPECT_EQ(loaded->xmodelStreamInfo.streamBufSize, options.xmodelStreamBufSize);
    EXPECT_EQ(loaded->xmodelStreamInfo.aabbTreeCount, 0) << "no static model streams";
    EXPECT_EQ(loaded->modelCount, w.modelCount);
    EXPECT_EQ(loaded->primaryLightCount, 2u);

    ASSERT_EQ(loaded->worldLodChainCount, 1);
    EXPECT_EQ(std::vector<unsigned int>(loaded->worldLodSurfaces,
                                        loaded->worldLodSurfaces + loaded->worldLodSurfaceCount),
              built->lodSurfaces);
    ASSERT_NE(loaded->lightGrid2d, nullptr);
    EXPECT_EQ(loaded->lightGrid2d->numPoints, w.lightGrid2d->numPoints);
    EXPECT_EQ(loaded->lightGrid2d->numIndices, w.lightGrid2d->numIndices);
    ASSERT_EQ(loaded->dpvs.smodelCount, 1u);
    EXPECT_EQ(loaded->dpvs.smodelDrawInsts[0].model, pole);
    EXPECT_EQ(loaded->dpvs.smodelDrawInsts[0].cachedLightSettingIndex,
              w.dpvs.smodelDrawInsts[0].cachedLightSettingIndex);
    ASSERT_EQ(loaded->simpleWaterData.numCells, 1);
    EXPECT_EQ(loaded->simpleWaterData.numWaveGens, 2);
    ASSERT_NE(loaded->simpleWaterData.waterMaterial, nullptr);
    EXPECT_EQ(std::memcmp(loaded->simpleWaterData.cells, w.simpleWaterData.cells, sizeof(GfxSimpleWaterCell)),
              0);

    // The texture streamer's tree and slots come through the zone as built.
    EXPECT_EQ(loaded->streamInfo.slotCount1, 2);
    EXPECT_EQ(loaded->streamInfo.slotCount2, 1);
    ASSERT_EQ(loaded->streamInfo.leafRefCount, w.streamInfo.leafRefCount);
    EXPECT_EQ(std::vector<int>(loaded->streamInfo.leafRefs,
                               loaded->streamInfo.leafRefs + loaded->streamInfo.leafRefCount),
              built->streamLeafRefs);
    ASSERT_EQ(loaded->streamInfo.aabbTreeCount, w.streamInfo.aabbTreeCount);
    for (int n = 0; n < w.streamInfo.aabbTreeCount; ++n)
        EXPECT_EQ(std::memcmp(&loaded->streamInfo.aabbTrees[n], &w.streamInfo.aabbTrees[n],
                              sizeof(GfxStreamingAabbTree)),
                  0)
            << "node " << n;

    ASSERT_EQ(flag->numsurfs, 1);
    const Material* material = flag->materialHandles[0];
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->info.gameFlags & 0x10);
    GfxWiiSurface& cloth = flag->surfs[0].wiiSurf;
    ASSERT_NE(cloth.vtxDef, nullptr);
    for (int attr : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0})
        EXPECT_EQ(R_WiiGetComponentAttrType(cloth.vtxDef, attr), 3) << "attribute " << attr;
    for (int c : {0, 1})
        EXPECT_NE(GetPoolForComponent(&cloth, &cloth.vtxDef->Components[c]), nullptr) << "component " << c;
}

// The disc's walkable level grows grass on its hill: static models whose lit technique marks them as
// foliage, which the foliage marks at the world's load and the crates it does not.
// Every model of the yard draws through the lit-model techniques, lit by the light grid, in materials of
// its own: the rigid models and the skinned body in whichever primary light they stand (plain, sun, spot,
// omni, each with its shadow map or not) and charred alike, the flag's cloth through the flag's technique,
// each with the unlit one of the full-bright view; none through the world's lightmapped techniques, which
// read lightmap coordinates a model has not, nor in a material a world surface draws with. The rigid
// models' vertices carry the texture's coordinate.
TEST_F(SampleDiscWorldTest, TheYardsModelsDrawThroughTheLitModelTechniquesInMaterialsOfTheirOwn)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "sample_yard");
    const GfxWorld* world = DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_yard.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(world, nullptr);
    std::set<const Material*> worldMaterials;
    for (unsigned int s = 0; s < world->dpvs.surfaceCount; ++s)
        worldMaterials.insert(world->dpvs.surfaces[s].material);
    using Lit = techLitModel<0, 0, 0, 0>;
    using Flag = techLitFlag<0, 0>;
    struct Case
    {
        const char* model;
        ObjectSetupFunc objSetup;
        MaterialSetupFunc matSetup;
        bool rigid;
    };
    const Case cases[] = {
        {"sample_yard_crate", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_barrel", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_flagpole", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_tank", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_helicopter", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_car_wheel", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_carbine", &Lit::ObjSetup, &Lit::MatSetup, true},
        {"sample_yard_soldier", &Lit::ObjSetup, &Lit::MatSetup, false},
        {"sample_yard_flag", &Flag::ObjSetup, &Flag::MatSetup, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        const XModel* model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, c.model, false, 0).model;
        ASSERT_NE(model, nullptr);
        ASSERT_GE(model->numsurfs, 1);
        for (int s = 0; s < model->numsurfs; ++s)
        {
            const Material* material = model->materialHandles[s];
            ASSERT_NE(material, nullptr) << "surface " << s;
            ASSERT_NE(material->techniqueSet, nullptr) << material->info.name;
            EXPECT_EQ(worldMaterials.count(material), 0u) << material->info.name << " is a world surface's";
            for (int type = TECHNIQUE_LIT; type <= TECHNIQUE_LIT_OMNI_SHADOW; ++type)
                for (int charred : {0, TECHNIQUE_LIT_CHARRED - TECHNIQUE_LIT})
                {
                    const MaterialTechnique* technique = material->techniqueSet->techniques[type + charred];
                    ASSERT_NE(technique, nullptr) << "type " << type + charred;
                    EXPECT_EQ(technique->objSetup, c.objSetup) << technique->name;
                    EXPECT_EQ(technique->matSetup, c.matSetup) << technique->name;
                }
            EXPECT_NE(material->techniqueSet->techniques[TECHNIQUE_UNLIT], nullptr);
            ASSERT_GE(material->textureCount, 1) << material->info.name;
            const GfxWiiSurface& surf = model->surfs[s].wiiSurf;
            if (c.rigid)
            {
                ASSERT_NE(surf.vtxDef, nullptr);
                EXPECT_EQ((surf.vtxDef->invtxspec >> 4) & 0xF, 1u) << "one texture coordinate";
                EXPECT_EQ(surf.vtxDef->VCD.vcd_hi & 3u, 3u) << "the coordinate by 16-bit index";
            }
        }
    }
}

TEST_F(SampleDiscWorldTest, TheWalkableLevelsGrassIsFoliage)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_level.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "sample_level");
    const GfxWorld* loaded =
        DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/sample_level.d3dbsp", false, 0).gfxWorld;
    ASSERT_NE(loaded, nullptr);
    R_FoliageInitModels(loaded);
    int grass = 0, others = 0;
    for (unsigned int m = 0; m < loaded->dpvs.smodelCount; ++m)
    {
        const bool marked = g_isFoliageModel[m / 32] >> (m % 32) & 1;
        const bool isGrass = std::string(loaded->dpvs.smodelDrawInsts[m].model->name) == "sample_level_grass";
        EXPECT_EQ(marked, isGrass) << "static model " << m;
        ++(isGrass ? grass : others);
    }
    R_FoliageShutdown();
    EXPECT_EQ(grass, 16);
    EXPECT_GT(others, 0);
}
} // namespace

namespace
{
XModel BoxModel(const char* name, XModelCollSurf_s* box)
{
    XModel model{};
    model.name = name;
    model.numLods = 1;
    model.lodInfo[0].dist = 3000;
    model.collSurfs = box;
    model.numCollSurfs = 1;
    return model;
}

// The yard with its features, its flag and pole stand-ins of the disc's models' boxes, current while the
// test runs.
class YardFeaturesTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        saved_ = rgp.world;
        GWB_Options options;
        GWB_AddYardFeatures(&options, &flag_, &pole_);
        const CMB_Description d = CMB_YardLevelDescription();
        built_ = GWB_Build(d, GWB_YardLayout(d), options);
        rgp.world = &built_->world;
    }
    void TearDown() override
    {
        rgp.world = saved_;
        Hunk_ResetForTest();
        DvarTest::TearDown();
    }

    const GfxWorld& World() const { return built_->world; }
    // Whether the world's levels of detail let a surface draw, and its fade (-1: not drawn).
    static int Fade(int surface)
    {
        int fade = -1;
        return R_WorldLod_GetFadeForDrawSurf(surface, fade, 0) ? fade : -1;
    }

    GfxWorld* saved_ = nullptr;
    XModelCollSurf_s flagBox_ = {{0, -1, 136}, {96, 1, 196}, 0, CONTENTS_SOLID, 0};
    XModelCollSurf_s poleBox_ = {{-2, -2, 0}, {2, 2, 200}, 0, CONTENTS_SOLID, 0};
    XModel flag_ = BoxModel("flag", &flagBox_);
    XModel pole_ = BoxModel("pole", &poleBox_);
    std::unique_ptr<GWB_World> built_;
};

// The texture streamer's tree: a root over leaves that between them name every surface and static model
// once, each leaf's box holding its items' full-resolution boxes and the root's holding the leaves'.
TEST_F(YardFeaturesTest, TheTextureStreamTreeNamesEverySurfaceAndStaticModelOnceInsideItsBoxes)
{
    const GfxWorldStreamInfo& info = World().streamInfo;
    EXPECT_EQ(info.slotCount1, 2);
    EXPECT_EQ(info.slotCount2, 1);
    ASSERT_GT(info.aabbTreeCount, 1);
    const GfxStreamingAabbTree& root = info.aabbTrees[0];
    EXPECT_EQ(root.itemCount, 0);
    EXPECT_EQ(root.firstChild, 1);
    EXPECT_EQ(root.childCount, info.aabbTreeCount - 1);
    const GfxWorldDpvsStatic& dpvs = World().dpvs;
    std::vector<int> surfaceSeen(dpvs.surfaceCount, 0), smodelSeen(dpvs.smodelCount, 0);
    auto inside = [](const float* mins, const float* maxs, const GfxStreamingAabbTree& node)
    {
        for (int a = 0; a < 3; ++a)
            if (mins[a] < node.mins[a] || maxs[a] > node.maxs[a])
                return false;
        return true;
    };
    for (int n = 1; n < info.aabbTreeCount; ++n)
    {
        SCOPED_TRACE(testing::Message() << "leaf " << n);
        const GfxStreamingAabbTree& leaf = info.aabbTrees[n];
        EXPECT_EQ(leaf.childCount, 0);
        EXPECT_TRUE(inside(leaf.mins, leaf.maxs, root));
        ASSERT_LE(leaf.firstItem + leaf.itemCount, info.leafRefCount);
        for (int k = leaf.firstItem; k < leaf.firstItem + leaf.itemCount; ++k)
        {
            const int ref = info.leafRefs[k];
            if (ref >= 0)
            {
                ASSERT_LT(unsigned(ref), dpvs.surfaceCount);
                ++surfaceSeen[size_t(ref)];
                EXPECT_TRUE(inside(dpvs.surfaces[ref].topMipMins, dpvs.surfaces[ref].topMipMaxs, leaf));
            }
            else
            {
                ASSERT_LT(unsigned(~ref), dpvs.smodelCount);
                ++smodelSeen[size_t(~ref)];
                EXPECT_TRUE(inside(dpvs.smodelInsts[~ref].mins, dpvs.smodelInsts[~ref].maxs, leaf));
            }
        }
    }
    EXPECT_EQ(surfaceSeen, std::vector<int>(dpvs.surfaceCount, 1));
    EXPECT_EQ(smodelSeen, std::vector<int>(dpvs.smodelCount, 1));
}

// The sandbags' chain: its two levels' slices inside the world's lists, their surfaces in the yard's tree
// for the visibility walk to find; walking from the cover wall across the yard into the south room the
// near bags give way to the far heap over a second, and the heap fades out past the last distance.
TEST_F(YardFeaturesTest, TheSandbagsLevelsLieInTheirListsAndTakeOverAsThePlayerWalksAcrossTheYard)
{
    const GfxWorld& w = World();
    ASSERT_EQ(w.worldLodChainCount, 1);
    const GfxWorldLodChain& chain = w.worldLodChains[0];
    ASSERT_EQ(chain.lodInfoCount, 2);
    ASSERT_LE(chain.firstLodInfo + chain.lodInfoCount, w.worldLodInfoCount);
    const GfxAabbTree& yardRoot = w.cells[YARD].aabbTree[0];
    std::vector<int> levels[2];
    for (int i = 0; i < 2; ++i)
    {
        const GfxWorldLodInfo& info = w.worldLodInfos[chain.firstLodInfo + unsigned(i)];
        ASSERT_GT(info.surfCount, 0);
        ASSERT_LE(info.firstSurf + info.surfCount, w.worldLodSurfaceCount);
        for (unsigned int e = info.firstSurf; e < info.firstSurf + info.surfCount; ++e)
        {
            const unsigned int sorted = w.worldLodSurfaces[e];
            ASSERT_LT(sorted, w.dpvs.sortedSurfIndexCount);
            EXPECT_GE(sorted, yardRoot.startSurfIndex);
            EXPECT_LT(sorted, unsigned(yardRoot.startSurfIndex + yardRoot.surfaceCount));
            levels[i].push_back(w.dpvs.sortedSurfIndex[sorted]);
        }
    }
    EXPECT_GT(levels[0].size(), levels[1].size());
    EXPECT_LT(w.worldLodInfos[chain.firstLodInfo].dist, w.worldLodInfos[chain.firstLodInfo + 1].dist);
    EXPECT_GT(chain.lastDist, w.worldLodInfos[chain.firstLodInfo + 1].dist);

    auto expectLevel = [&](int level, bool partly)
    {
        for (int s : levels[level])
        {
            if (partly)
            {
                EXPECT_GT(Fade(s), 0) << "surface " << s;
                EXPECT_LT(Fade(s), 255) << "surface " << s;
            }
            else
                EXPECT_EQ(Fade(s), 0) << "surface " << s;
        }
    };
    auto expectHidden = [&](int level)
    {
        for (int s : levels[level])
            EXPECT_EQ(Fade(s), -1) << "surface " << s;
    };
    R_WorldLod_Init();
    const float byTheWall[3] = {520, 0, 60}, acrossTheYard[3] = {-200, 0, 60}, inTheRoom[3] = {-1000, 0, 60};
    R_WorldLod_FrameUpdate(0.0f, byTheWall, 0);
    expectLevel(0, false);
    expectHidden(1);
    R_WorldLod_FrameUpdate(0.1f, acrossTheYard, 0);
    expectLevel(0, false);
    expectLevel(1, true);
    R_WorldLod_FrameUpdate(1.2f, acrossTheYard, 0);
    expectHidden(0);
    expectLevel(1, false);
    R_WorldLod_FrameUpdate(1.3f, inTheRoom, 0);
    expectLevel(1, true);
    R_WorldLod_FrameUpdate(2.4f, inTheRoom, 0);
    expectHidden(0);
    expectHidden(1);
}

// The grid has every world cell's rows and points from edge to edge of the cell, no more light references
// a point than four points' lookup holds, the sun as light 0 and point lights after it; the roofless
// rooms' walls shade more of their floors from the sun than the yard's, and no point's ambient is below
// the sun's ambient term. Each static model's cached lighting is at most four of the grid's lights: the
// flag's pole, by the south wall, only part of the sun.
TEST_F(YardFeaturesTest, TheLightGridCoversEveryCellAndTheStaticModelsLightingIsMadeOfItsLights)
{
    const GfxWorld& w = World();
    const GfxLightGrid2d* grid = w.lightGrid2d;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->numCells, unsigned(w.dpvsPlanes.cellCount));
    ASSERT_GE(grid->numAmbients, 1u);
    ASSERT_EQ(grid->numLights, 3u);
    EXPECT_EQ(grid->lights[0].pos[3], 0.0f);
    for (unsigned int l = 1; l < grid->numLights; ++l)
        EXPECT_NE(grid->lights[l].pos[3], 0.0f) << "light " << l;
    double sun[3] = {};
    for (unsigned int c = 0; c < grid->numCells; ++c)
    {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const GfxLightGrid2dCell& cell = grid->cells[c];
        ASSERT_GT(cell.rowDelta, 0.0f);
        ASSERT_GT(cell.columnDelta, 0.0f);
        ASSERT_GE(cell.numRows, 2);
        ASSERT_LE(cell.firstRow + cell.numRows, grid->numRows);
        EXPECT_EQ(cell.minRowCoord, w.cells[c].mins[1]);
        EXPECT_NEAR(cell.minRowCoord + float(cell.numRows - 1) * cell.rowDelta, w.cells[c].maxs[1], 1e-3);
        unsigned int points = 0;
        for (unsigned int r = cell.firstRow; r < unsigned(cell.firstRow + cell.numRows); ++r)
        {
            const GfxLightGrid2dRow& row = grid->rows[r];
            ASSERT_GE(row.numGridPoints, 2u);
            ASSERT_LE(row.firstGridPoint + row.numGridPoints, grid->numPoints);
            EXPECT_EQ(row.minColumnCoord, w.cells[c].mins[0]);
            EXPECT_NEAR(row.minColumnCoord + float(row.numGridPoints - 1) * cell.columnDelta,
                        w.cells[c].maxs[0], 1e-3);
            for (unsigned int p = row.firstGridPoint; p < row.firstGridPoint + row.numGridPoints; ++p)
            {
                const GfxLightGrid2dPoint& point = grid->points[p];
                ASSERT_LE(point.count, 3);
                ASSERT_LE(point.first + point.count, grid->numIndices);
                ASSERT_LT(point.ambientIndex, grid->numAmbients);
                for (unsigned int i = point.first; i < unsigned(point.first + point.count); ++i)
                {
                    ASSERT_LT(grid->indices[i].index, grid->numLights);
                    if (grid->indices[i].index == 0)
                        sun[c] += grid->indices[i].atten;
                }
                ++points;
            }
        }
        sun[c] /= points;
    }
    for (int room : {SOUTH_ROOM, NORTH_ROOM})
        EXPECT_LT(sun[room], sun[YARD]) << "room " << room;
    for (unsigned int a = 0; a < grid->numAmbients; ++a)
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(long(grid->ambients[a].array[k]),
                      std::lround(255.0f * w.sunParse.ambientScale * w.sunParse.ambientColor[k]))
                << "ambient " << a << " channel " << k;

    const GfxWorldDpvsStatic& dpvs = w.dpvs;
    ASSERT_EQ(dpvs.smodelCount, 2u);
    for (unsigned int m = 0; m < dpvs.smodelCount; ++m)
    {
        const uint16_t index = dpvs.smodelDrawInsts[m].cachedLightSettingIndex;
        ASSERT_LT(index, dpvs.cachedLightSettingCount) << "static model " << m;
        const GfxCachedLightSetting& setting = dpvs.cachedLightSettings[index];
        ASSERT_GE(setting.count, 1);
        ASSERT_LE(setting.count, 4);
        ASSERT_GE(setting.firstIndex, 0);
        ASSERT_LE(unsigned(setting.firstIndex + setting.count), dpvs.cachedLightEffectCount);
        for (int e = setting.firstIndex; e < setting.firstIndex + setting.count; ++e)
            EXPECT_LT(dpvs.cachedLightEffects[e].lightIndex, grid->numLights);
        if (dpvs.smodelDrawInsts[m].model == &flag_)
        {
            // The pole stands by the south wall, which lies between it and the sun: the wall's shadow
            // covers the grid's points at its foot on one side and not on the other.
            EXPECT_EQ(dpvs.cachedLightEffects[setting.firstIndex].lightIndex, 0);
            EXPECT_GT(dpvs.cachedLightEffects[setting.firstIndex].atten, 0);
            EXPECT_LT(dpvs.cachedLightEffects[setting.firstIndex].atten, 256);
        }
    }
}

// The pool is one cell of simple water with two wave generators and alphas and depths apart, listed by
// the yard's tree and by no room's; the ground under it is the pool's floor inside and the yard's edge
// outside; the water brush draws no surface of its own; the cell animates by the pool and lies flat
// seen from the south room.
TEST_F(YardFeaturesTest, ThePoolIsACellOfWaterWithTwoWaveGeneratorsThatTheYardsTreeLists)
{
    const GfxWorld& w = World();
    const GfxSimpleWaterData& water = w.simpleWaterData;
    ASSERT_EQ(water.numCells, 1);
    EXPECT_EQ(water.numWaveGens, 2);
    EXPECT_NE(water.maxAlpha, water.minAlpha);
    EXPECT_NE(water.maxAlphaDepth, water.minAlphaDepth);
    const GfxSimpleWaterCell& cell = water.cells[0];
    EXPECT_EQ(cell.underSurfaceHeight[1 * 13 + 1], -96.0f);
    EXPECT_EQ(cell.underSurfaceHeight[0], 0.0f);
    for (int c = 0; c < w.dpvsPlanes.cellCount; ++c)
    {
        const GfxAabbTree& root = w.cells[c].aabbTree[0];
        const std::vector<uint16_t> listed(root.simpleWaterIndices,
                                           root.simpleWaterIndices + root.simpleWaterIndexCount);
        EXPECT_EQ(listed, c == YARD ? std::vector<uint16_t>{0} : std::vector<uint16_t>{}) << "cell " << c;
    }
    for (unsigned int s = 0; s < w.dpvs.surfaceCount; ++s)
        EXPECT_FALSE(w.dpvs.surfaces[s].bounds[0][2] == water.seaLevel &&
                     w.dpvs.surfaces[s].bounds[1][2] == water.seaLevel)
            << "surface " << s;
    const float byThePool[3] = {428, -672, 60}, inTheRoom[3] = {-700, 0, 60};
    EXPECT_EQ(R_SimpleWaterAnimLodLevel(water, &cell, byThePool), ANIMLOD_ANIMATED);
    EXPECT_EQ(R_SimpleWaterAnimLodLevel(water, &cell, inTheRoom), ANIMLOD_NONE);
}

// With the pool's water drawn as its cell, no face of the water's volume is: from under its surface the
// pool's walls and floor are what is seen, facing into it.
TEST_F(YardFeaturesTest, FromUnderThePoolsWaterEverySightMeetsThePoolsWallsOrFloor)
{
    ExpectEverySightMeetsAFrontFace(World(), {{421, -663, -50}, {306, -794, -90}, {550, -550, -20}});
}

// A flag's cloth: a grid whose positions, normals, colours and texture coordinates the flag walk reads by
// 16-bit index from pools of their own; its freedom 0 at the pole and 255 at the far edge, its texture
// coordinates 0 to 1 across and up; the cloth faces +y.
TEST(ClothGeometryTest, AGridTheFlagWalkReadsFreeFromThePoleToTheFarEdge)
{
    const float mins[3] = {0, -1, 136}, maxs[3] = {96, 1, 196};
    XSurfaceGeometry g;
    GfxWiiSurface surf{};
    XBuildClothGeometry(mins, maxs, 9, 6, &g, &surf);
    const vrxVtxDef* def = surf.vtxDef;
    ASSERT_NE(def, nullptr);
    for (int attr : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0})
        EXPECT_EQ(R_WiiGetComponentAttrType(def, attr), 3) << "attribute " << attr;
    EXPECT_EQ(R_WiiGetComponentFrac(def, GX_VA_TEX0), 14u);
    for (int c : {0, 1})
        EXPECT_NE(GetPoolForComponent(&surf, &def->Components[c]), nullptr) << "component " << c;
    ASSERT_EQ(g.colors.size(), 9u * 6u * 4u);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 9; ++c)
        {
            const int v = r * 9 + c;
            const uint8_t alpha = g.colors[size_t(v) * 4 + 3];
            if (c == 0)
            {
                EXPECT_EQ(alpha, 0) << v;
            }
            else
            {
                EXPECT_GT(alpha, g.colors[size_t(v - 1) * 4 + 3]) << v;
            }
            if (c == 8)
            {
                EXPECT_EQ(alpha, 255) << v;
            }
            const int s = g.texCoords[size_t(v) * 4] << 8 | g.texCoords[size_t(v) * 4 + 1];
            const int t = g.texCoords[size_t(v) * 4 + 2] << 8 | g.texCoords[size_t(v) * 4 + 3];
            EXPECT_EQ(s, 16384 * c / 8) << v;
            EXPECT_EQ(t, (2 * 16384 * r + 5) / 10) << v; // rounded
            EXPECT_EQ(g.normals[size_t(v) * 6 + 2] << 8 | g.normals[size_t(v) * 6 + 3], 16384) << v;
        }
    EXPECT_THROW(XBuildClothGeometry(mins, maxs, 1, 6, &g, &surf), std::invalid_argument);
}

// Grass on the walkable level's hill: on the terrain's vertices inside its edge, every other one.
TEST(HillGrassTest, GrassStandsOnTheHillsVertices)
{
    XModelCollSurf_s box = {{-6, -6, 0}, {6, 6, 14}, 0, CONTENTS_SOLID, 0};
    XModel grass = BoxModel("grass", &box);
    const CMB_Description d = CMB_WalkableLevelDescription();
    GWB_Options options;
    GWB_AddHillGrass(d, &grass, &options);
    ASSERT_EQ(options.drawnModels.size(), 16u);
    const CMB_Mesh* hill = nullptr;
    for (const CMB_Mesh& mesh : d.meshes)
        if (d.materials[size_t(mesh.material)].name == "grass")
            hill = &mesh;
    ASSERT_NE(hill, nullptr);
    for (const CMB_StaticModel& placed : options.drawnModels)
    {
        EXPECT_EQ(placed.xmodel, &grass);
        bool onVertex = false;
        for (size_t v = 0; v + 2 < hill->verts.size(); v += 3)
            onVertex =
                onVertex || (hill->verts[v] == placed.origin[0] && hill->verts[v + 1] == placed.origin[1] &&
                             hill->verts[v + 2] == placed.origin[2]);
        EXPECT_TRUE(onVertex) << placed.origin[0] << " " << placed.origin[1];
    }
}
} // namespace

namespace
{
// A texel of level `level` of an RGBA8 image of 4 x 4 tiles, as red, green and blue.
std::array<int, 3> LightmapTexel(const GfxImage& image, int level, int x, int y)
{
    size_t offset = 0;
    int size = image.width;
    for (int l = 0; l < level; ++l, size = std::max(size / 2, 1))
        offset += size_t((size + 3) / 4) * size_t((size + 3) / 4) * 64;
    const uint8_t* tile = image.pixels + offset + (size_t(y / 4) * size_t((size + 3) / 4) + size_t(x / 4)) * 64;
    const int i = (y % 4) * 4 + x % 4;
    return {tile[2 * i + 1], tile[32 + 2 * i], tile[32 + 2 * i + 1]};
}

float BigEndianFloat(const uint8_t* bytes)
{
    const uint32_t v = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A floor with a wall standing on it east of its middle (so that the floor's top is one face) that the sun, high in the south-east (travelling north-west), throws a
// shadow from onto the floor west of it.
std::unique_ptr<GWB_World> WallOnAFloor()
{
    CMB_Description d;
    CMB_AddMaterial(&d, "concrete", 0, CONTENTS_SOLID);
    const float floorMins[3] = {-512, -512, -16}, floorMaxs[3] = {512, 512, 0};
    const float wallMins[3] = {200, -256, 0}, wallMaxs[3] = {232, 256, 256};
    CMB_AddBox(&d, floorMins, floorMaxs);
    CMB_AddBox(&d, wallMins, wallMaxs);
    return GWB_Build(d, GWB_SingleCellLayout(d), {});
}

// The floor's top face: its vertices' positions and lightmap coordinates (the world vertex's last two
// floats), from which a point of it is found in the lightmap.
struct FloorMapping
{
    float origin[2];   // world x, y of the lightmap's (0, 0) texel corner
    float perTexel[2]; // world units a texel
};

// The mapping of the floor's top face, found under (x, y).
FloorMapping FloorTopAt(const GWB_World& w, float x, float y)
{
    for (const GfxSurface& surf : w.surfaces)
    {
        if (surf.bounds[0][2] != 0.0f || surf.bounds[1][2] != 0.0f || x < surf.bounds[0][0] ||
            x > surf.bounds[1][0] || y < surf.bounds[0][1] || y > surf.bounds[1][1])
            continue;
        const GfxVertexPool& pool = surf.wiiSurf.pools[0].vertex;
        const auto* v = static_cast<const uint8_t*>(pool.Base);
        std::vector<std::array<float, 4>> corners;
        for (int i = 0; i < pool.NVerts; ++i)
        {
            const uint8_t* at = v + size_t(i) * pool.Stride;
            corners.push_back({BigEndianFloat(at), BigEndianFloat(at + 4), BigEndianFloat(at + 32) * GWB_LIGHTMAP_SIZE,
                               BigEndianFloat(at + 36) * GWB_LIGHTMAP_SIZE});
        }
        // Two opposite corners give the mapping along each axis.
        const auto& a = corners[0];
        for (const auto& b : corners)
            if (b[0] != a[0] && b[1] != a[1])
            {
                FloorMapping m;
                // The floor's plane is laid along x then y.
                m.perTexel[0] = (b[0] - a[0]) / (b[2] - a[2]);
                m.perTexel[1] = (b[1] - a[1]) / (b[3] - a[3]);
                m.origin[0] = a[0] - a[2] * m.perTexel[0];
                m.origin[1] = a[1] - a[3] * m.perTexel[1];
                return m;
            }
    }
    ADD_FAILURE() << "no floor top";
    return {};
}
} // namespace

TEST(WorldLightmapTest, TheSunLightsTheFloorWhereTheWallCastsNoShadowAndTheAmbientAloneInItsShadow)
{
    const std::unique_ptr<GWB_World> built = WallOnAFloor();
    const GfxWorld& world = built->world;
    ASSERT_EQ(world.lightmapCount, 1);
    const GfxImage& image = *world.lightmaps[0];
    EXPECT_EQ(image.texture.TexelFormat, GX_TF_RGBA8);
    EXPECT_EQ(image.width, GWB_LIGHTMAP_SIZE);
    EXPECT_EQ(image.height, GWB_LIGHTMAP_SIZE);
    // Every level down to 1 x 1.
    EXPECT_EQ(1 << (image.texture.Levels - 1), GWB_LIGHTMAP_SIZE);
    for (unsigned s = 0; s < world.dpvs.surfaceCount; ++s)
        EXPECT_EQ(world.dpvs.surfaces[s].lightmapIndex, 0) << s;

    auto texelAt = [&](float x, float y)
    {
        const FloorMapping floor = FloorTopAt(*built, x, y);
        return LightmapTexel(image, 0, int((x - floor.origin[0]) / floor.perTexel[0]),
                             int((y - floor.origin[1]) / floor.perTexel[1]));
    };
    std::array<int, 3> ambient;
    for (int c = 0; c < 3; ++c)
        ambient[c] = int(std::lround(255.0f * world.sunParse.ambientScale * world.sunParse.ambientColor[c]));
    struct Case
    {
        const char* what;
        float x, y;
        bool sunlit;
    };
    const Case cases[] = {
        {"east of the wall, toward the sun", 300, 0, true},
        {"west of the wall, in its shadow", 150, 0, false},
        {"west of the wall, past its shadow's reach", -100, 0, true},
        {"west of the wall, past its end", 150, 400, true},
    };
    for (const Case& c : cases)
    {
        const std::array<int, 3> texel = texelAt(c.x, c.y);
        for (int k = 0; k < 3; ++k)
        {
            if (c.sunlit)
                EXPECT_GT(texel[k], ambient[k] + 64) << c.what << " channel " << k;
            else
                EXPECT_EQ(texel[k], ambient[k]) << c.what << " channel " << k;
        }
    }
    // The lit floor is the same everywhere the sun reaches it: one plane at one angle to the sun.
    EXPECT_EQ(texelAt(300, 0), texelAt(-100, 0));
}

TEST(WorldLightmapTest, TheBakeIsTheSameEveryTimeAndEachLevelIsTheMeanOfTheOneAbove)
{
    const std::unique_ptr<GWB_World> first = WallOnAFloor();
    const std::unique_ptr<GWB_World> second = WallOnAFloor();
    ASSERT_EQ(first->lightmapTexels.size(), second->lightmapTexels.size());
    EXPECT_TRUE(first->lightmapTexels == second->lightmapTexels);
    const GfxImage& image = first->lightmapImage;
    // The whole chain's bytes: a tile at least for every level.
    size_t bytes = 0;
    for (int size = GWB_LIGHTMAP_SIZE;; size /= 2)
    {
        bytes += size_t((size + 3) / 4) * size_t((size + 3) / 4) * 64;
        if (size == 1)
            break;
    }
    EXPECT_EQ(size_t(image.cardMemory.platform), bytes);
    for (int level = 1; level < 4; ++level)
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 5)
            {
                const std::array<int, 3> texel = LightmapTexel(image, level, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    int sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += LightmapTexel(image, level - 1, 2 * x + k % 2, 2 * y + k / 2)[c];
                    // Each level is averaged from the unrounded light of the one above.
                    EXPECT_NEAR(texel[c], sum / 4.0, 1.0) << level << " " << x << " " << y;
                }
            }
}

TEST(WorldLightmapTest, EachSurfacesLightmapCoordinatesLieInAPatchOfItsOwn)
{
    const std::unique_ptr<GWB_World> built = WallOnAFloor();
    struct Rect
    {
        float lo[2], hi[2];
    };
    std::vector<Rect> rects;
    for (const GfxSurface& surf : built->surfaces)
    {
        const GfxVertexPool& pool = surf.wiiSurf.pools[0].vertex;
        ASSERT_EQ(pool.Stride, 40);
        Rect r = {{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (int i = 0; i < pool.NVerts; ++i)
            for (int a = 0; a < 2; ++a)
            {
                const float t = BigEndianFloat(static_cast<const uint8_t*>(pool.Base) + size_t(i) * pool.Stride + 32 + 4 * a) * GWB_LIGHTMAP_SIZE;
                r.lo[a] = std::min(r.lo[a], t);
                r.hi[a] = std::max(r.hi[a], t);
            }
        // A texel of border inside the image on every side.
        for (int a = 0; a < 2; ++a)
        {
            EXPECT_GE(r.lo[a], 1.0f);
            EXPECT_LE(r.hi[a], GWB_LIGHTMAP_SIZE - 1.0f);
        }
        for (const Rect& o : rects)
        {
            const bool apart = r.hi[0] + 1 < o.lo[0] + 0.01f || o.hi[0] + 1 < r.lo[0] + 0.01f ||
                               r.hi[1] + 1 < o.lo[1] + 0.01f || o.hi[1] + 1 < r.lo[1] + 0.01f;
            EXPECT_TRUE(apart) << "two surfaces share lightmap texels";
        }
        rects.push_back(r);
    }
}

namespace
{
// The wall on its floor with a light grid of the sun alone over it, its points 32 apart.
std::unique_ptr<GWB_World> WallOnAFloorWithALightGrid()
{
    CMB_Description d;
    CMB_AddMaterial(&d, "concrete", 0, CONTENTS_SOLID);
    const float floorMins[3] = {-512, -512, -16}, floorMaxs[3] = {512, 512, 0};
    const float wallMins[3] = {200, -256, 0}, wallMaxs[3] = {232, 256, 256};
    CMB_AddBox(&d, floorMins, floorMaxs);
    CMB_AddBox(&d, wallMins, wallMaxs);
    GWB_Options options;
    GWB_LightGridDescription grid;
    grid.spacing = 32;
    grid.sampleHeight = 40;
    grid.lights = {{true, {0, 0, 0}, {0, 0, 0}, 0, -1}};
    options.lightGrid = grid;
    return GWB_Build(d, GWB_SingleCellLayout(d), options);
}

// The grid point of the world's one cell nearest (x, y).
const GfxLightGrid2dPoint& GridPointNear(const GfxLightGrid2d& grid, float x, float y)
{
    const GfxLightGrid2dCell& cell = grid.cells[0];
    const int r = std::clamp(int(std::lround((y - cell.minRowCoord) / cell.rowDelta)), 0, cell.numRows - 1);
    const GfxLightGrid2dRow& row = grid.rows[cell.firstRow + r];
    const int c = std::clamp(int(std::lround((x - row.minColumnCoord) / cell.columnDelta)), 0,
                             int(row.numGridPoints) - 1);
    return grid.points[row.firstGridPoint + unsigned(c)];
}
} // namespace

// A model stands in the light of the floor under it: where the wall shades the floor from the sun, the
// grid's point holds no reference to the sun and its ambient is the floor's shaded light; in the open it
// holds the sun whole, and the sun's light on a face lying as the floor does adds up to the floor's lit
// texel. The bake is the same every time.
TEST(WorldLightGridTest, APointInTheWallsShadowHoldsNoSunAndOneInTheOpenTheWholeSunAsTheFloorIsLit)
{
    const std::unique_ptr<GWB_World> built = WallOnAFloorWithALightGrid();
    const GfxWorld& world = built->world;
    ASSERT_NE(world.lightGrid2d, nullptr);
    const GfxLightGrid2d& grid = *world.lightGrid2d;
    ASSERT_EQ(grid.numLights, 1u);
    ASSERT_EQ(grid.numCells, 1u);
    EXPECT_EQ(grid.lights[0].pos[3], 0.0f); // the sun is directional
    const GfxImage& image = *world.lightmaps[0];
    auto floorTexel = [&](float x, float y)
    {
        const FloorMapping floor = FloorTopAt(*built, x, y);
        return LightmapTexel(image, 0, int((x - floor.origin[0]) / floor.perTexel[0]),
                             int((y - floor.origin[1]) / floor.perTexel[1]));
    };
    // The floor's cosine to the sun: the height of the way toward it.
    float forward[3];
    AngleVectors(world.sunParse.angles, forward, nullptr, nullptr);
    const float facing = -forward[2];
    ASSERT_GT(facing, 0.0f);
    struct Case
    {
        const char* what;
        float x, y;
        bool sunlit;
    };
    const Case cases[] = {
        {"east of the wall, toward the sun", 300, 0, true},
        {"west of the wall, in its shadow", 150, 0, false},
        {"west of the wall, past its shadow's reach", -100, 0, true},
        {"west of the wall, past its end", 150, 400, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GfxLightGrid2dPoint& point = GridPointNear(grid, c.x, c.y);
        ASSERT_LT(point.ambientIndex, grid.numAmbients);
        ASSERT_LE(point.first + point.count, grid.numIndices);
        float sun = 0;
        for (unsigned i = point.first; i < unsigned(point.first + point.count); ++i)
            if (grid.indices[i].index == 0)
                sun += grid.indices[i].atten;
        EXPECT_EQ(sun, c.sunlit ? 1.0f : 0.0f);
        const GfxColor& ambient = grid.ambients[point.ambientIndex];
        const std::array<int, 3> texel = floorTexel(c.x, c.y);
        for (int k = 0; k < 3; ++k)
        {
            const float lit = float(ambient.array[k]) + (c.sunlit ? 255.0f * grid.lights[0].color[k] * facing : 0.0f);
            EXPECT_NEAR(lit, float(texel[size_t(k)]), 2.0f) << "channel " << k;
        }
    }
    const std::unique_ptr<GWB_World> again = WallOnAFloorWithALightGrid();
    ASSERT_EQ(again->gridIndices.size(), built->gridIndices.size());
    for (size_t i = 0; i < built->gridIndices.size(); ++i)
    {
        EXPECT_EQ(again->gridIndices[i].index, built->gridIndices[i].index) << i;
        EXPECT_EQ(again->gridIndices[i].atten, built->gridIndices[i].atten) << i;
    }
    ASSERT_EQ(again->gridPoints.size(), built->gridPoints.size());
    for (size_t i = 0; i < built->gridPoints.size(); ++i)
        EXPECT_EQ(again->gridPoints[i].ambientIndex, built->gridPoints[i].ambientIndex) << i;
}

// A world of more faces than the lightmap holds at its finest texels is baked coarser, not refused; one
// that fits keeps the finest.
TEST(WorldLightmapTest, AWorldTooLargeForTheFinestTexelsIsBakedWithLargerOnes)
{
    CMB_Description d;
    CMB_AddMaterial(&d, "concrete", 0, CONTENTS_SOLID);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const float mins[3] = {x * 600.0f, y * 600.0f, 0}, maxs[3] = {x * 600.0f + 512, y * 600.0f + 512, 512};
            CMB_AddBox(&d, mins, maxs);
        }
    const std::unique_ptr<GWB_World> large = GWB_Build(d, GWB_SingleCellLayout(d), {});
    EXPECT_GT(large->lightmapTexel, double(GWB_LIGHTMAP_TEXEL));
    EXPECT_EQ(large->world.lightmapCount, 1);
    for (const GfxSurface& surf : large->surfaces)
        EXPECT_EQ(surf.lightmapIndex, 0);
    EXPECT_EQ(WallOnAFloor()->lightmapTexel, double(GWB_LIGHTMAP_TEXEL));
}

TEST(WorldSkyTest, WithASkyMaterialTheLevelIsBoxedInByFiveInwardSkyFacesAsTheEmissiveRun)
{
    CMB_Description d;
    CMB_AddMaterial(&d, "concrete", 0, CONTENTS_SOLID);
    const float mins[3] = {-512, -512, -16}, maxs[3] = {512, 512, 0};
    CMB_AddBox(&d, mins, maxs);
    Material concrete{}, sky{};
    GWB_Options options;
    options.findMaterial = [&](const char* name) -> Material*
    { return std::string(name) == "sky" ? &sky : std::string(name) == "concrete" ? &concrete : nullptr; };
    const GWB_Layout layout = GWB_SingleCellLayout(d);
    const std::unique_ptr<GWB_World> built = GWB_Build(d, layout, options);
    const GfxWorld& world = built->world;
    const GfxWorldDpvsStatic& dpvs = world.dpvs;
    ASSERT_EQ(world.skySurfCount, 5);
    EXPECT_EQ(dpvs.emissiveSurfsEnd - dpvs.emissiveSurfsBegin, 5u);
    EXPECT_EQ(dpvs.emissiveSurfsBegin, dpvs.litSurfsEnd);
    EXPECT_EQ(world.models[0].surfaceCount, dpvs.emissiveSurfsEnd);
    float middle[3];
    for (int k = 0; k < 3; ++k)
        middle[k] = 0.5f * (layout.bounds.mins[k] + layout.bounds.maxs[k]);
    bool top = false;
    for (int i = 0; i < world.skySurfCount; ++i)
    {
        const int s = world.skyStartSurfs[i];
        EXPECT_GE(unsigned(s), dpvs.emissiveSurfsBegin);
        EXPECT_LT(unsigned(s), dpvs.emissiveSurfsEnd);
        const GfxSurface& surf = dpvs.surfaces[s];
        EXPECT_EQ(surf.material, &sky);
        EXPECT_EQ(surf.lightmapIndex, 31); // unlit
        // Each face's normal (the vertex's) points back into the box, toward its middle.
        const auto* v = static_cast<const uint8_t*>(surf.wiiSurf.pools[0].vertex.Base);
        float toMiddle = 0;
        for (int k = 0; k < 3; ++k)
            toMiddle += BigEndianFloat(v + 12 + 4 * k) * (middle[k] - BigEndianFloat(v + 4 * k));
        EXPECT_GT(toMiddle, 0.0f) << i;
        // None lies at the floor of the box; one is its roof.
        EXPECT_FALSE(surf.bounds[0][2] == layout.bounds.mins[2] && surf.bounds[1][2] == layout.bounds.mins[2]);
        top = top || (surf.bounds[0][2] == layout.bounds.maxs[2] && surf.bounds[1][2] == layout.bounds.maxs[2]);
    }
    EXPECT_TRUE(top);
    // Without the material the world has no sky.
    const std::unique_ptr<GWB_World> plain = GWB_Build(d, layout, {});
    EXPECT_EQ(plain->world.skySurfCount, 0);
    EXPECT_EQ(plain->world.dpvs.emissiveSurfsBegin, plain->world.dpvs.emissiveSurfsEnd);
}
