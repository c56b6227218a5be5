// The builder's brushes carry their corners: the physics' world query makes its shapes over them.
#include "tests/collision/cm_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
class ClipMapBuilderTest : public CollisionTest
{
};

using Corner = std::array<float, 3>;

struct BrushPlane
{
    float normal[3];
    float dist;
};

// The brush's planes as the collision model sees them: the six axial sides, then its own sides.
std::vector<BrushPlane> PlanesOf(const cbrush_t& b)
{
    std::vector<BrushPlane> planes;
    for (int i = 0; i < 3; ++i)
    {
        BrushPlane lo = {{0, 0, 0}, -b.mins[i]};
        BrushPlane hi = {{0, 0, 0}, b.maxs[i]};
        lo.normal[i] = -1.0f;
        hi.normal[i] = 1.0f;
        planes.push_back(lo);
        planes.push_back(hi);
    }
    for (unsigned s = 0; s < b.numsides; ++s)
    {
        const cplane_s& p = *b.sides[s].plane;
        planes.push_back({{p.normal[0], p.normal[1], p.normal[2]}, p.dist});
    }
    return planes;
}

float Height(const BrushPlane& p, const float* v)
{
    return p.normal[0] * v[0] + p.normal[1] * v[1] + p.normal[2] * v[2] - p.dist;
}

std::vector<Corner> CornersOf(const cbrush_t& b)
{
    std::vector<Corner> out;
    for (unsigned v = 0; v < b.numverts; ++v)
        out.push_back({b.verts[v][0], b.verts[v][1], b.verts[v][2]});
    return out;
}

// Every corner lies inside every plane of its brush and on at least three of them, no two are one, and
// the run lies in the map's corner array.
void ExpectSoundCorners(const cbrush_t& b, const std::string& what)
{
    ASSERT_GE(b.numverts, 4u) << what;
    ASSERT_GE(b.verts, cm.brushVerts) << what;
    ASSERT_LE(b.verts + b.numverts, cm.brushVerts + cm.numBrushVerts) << what;
    std::vector<BrushPlane> planes = PlanesOf(b);
    for (unsigned v = 0; v < b.numverts; ++v)
    {
        int on = 0;
        for (const BrushPlane& p : planes)
        {
            float h = Height(p, b.verts[v]);
            EXPECT_LE(h, 0.01f) << what << " corner " << v;
            on += std::fabs(h) <= 0.01f;
        }
        EXPECT_GE(on, 3) << what << " corner " << v;
        for (unsigned w = 0; w < v; ++w)
            EXPECT_GT(std::fabs(b.verts[v][0] - b.verts[w][0]) + std::fabs(b.verts[v][1] - b.verts[w][1]) +
                          std::fabs(b.verts[v][2] - b.verts[w][2]),
                      0.01f)
                << what << " corners " << w << " and " << v;
    }
}

struct CornerCase
{
    const char* name;
    float mins[3];
    float maxs[3];
    std::vector<CMB_Plane> cuts;
    std::vector<Corner> corners;
};

CMB_Plane Cut(float x, float y, float z, float dist)
{
    float len = std::sqrt(x * x + y * y + z * z);
    return {{x / len, y / len, z / len}, dist / len};
}

TEST_F(ClipMapBuilderTest, EachBrushHasExactlyItsCornersInTheWorldAndInAnInlineModel)
{
    const std::vector<CornerCase> cases = {
        {"box",
         {-8, 0, 0},
         {56, 32, 16},
         {},
         {{{-8, 0, 0}},
          {{56, 0, 0}},
          {{-8, 32, 0}},
          {{56, 32, 0}},
          {{-8, 0, 16}},
          {{56, 0, 16}},
          {{-8, 32, 16}},
          {{56, 32, 16}}}},
        // z <= 8 + x / 4: a ramp rising along x, lower than the box everywhere.
        {"ramp",
         {0, 0, 0},
         {64, 32, 32},
         {Cut(-1, 0, 4, 32)},
         {{{0, 0, 0}},
          {{64, 0, 0}},
          {{0, 32, 0}},
          {{64, 32, 0}},
          {{0, 0, 8}},
          {{64, 0, 24}},
          {{0, 32, 8}},
          {{64, 32, 24}}}},
        // z <= x through the box's edge at x = z = 0: four planes meet at two of its corners.
        {"wedge",
         {0, 0, 0},
         {64, 32, 64},
         {Cut(-1, 0, 1, 0)},
         {{{0, 0, 0}}, {{64, 0, 0}}, {{0, 32, 0}}, {{64, 32, 0}}, {{64, 0, 64}}, {{64, 32, 64}}}},
        // x + y + z <= 80 chips the corner at maxs into a triangle.
        {"chipped",
         {0, 0, 0},
         {32, 32, 32},
         {Cut(1, 1, 1, 80)},
         {{{0, 0, 0}},
          {{32, 0, 0}},
          {{0, 32, 0}},
          {{32, 32, 0}},
          {{0, 0, 32}},
          {{32, 0, 32}},
          {{0, 32, 32}},
          {{32, 32, 16}},
          {{32, 16, 32}},
          {{16, 32, 32}}}},
        // A cut wholly outside the box leaves the box.
        {"missed cut",
         {0, 0, 0},
         {16, 16, 16},
         {Cut(0, 0, 1, 100)},
         {{{0, 0, 0}},
          {{16, 0, 0}},
          {{0, 16, 0}},
          {{16, 16, 0}},
          {{0, 0, 16}},
          {{16, 0, 16}},
          {{0, 16, 16}},
          {{16, 16, 16}}}},
    };
    for (const CornerCase& c : cases)
        for (bool inlineModel : {false, true})
        {
            std::string what = std::string(c.name) + (inlineModel ? " (inline model)" : " (world)");
            SCOPED_TRACE(what);
            CMB_Brush brush = {};
            for (int i = 0; i < 3; ++i)
            {
                brush.mins[i] = c.mins[i];
                brush.maxs[i] = c.maxs[i];
            }
            brush.contents = CONTENTS_SOLID;
            brush.cuts = c.cuts;
            CMB_Description d;
            float farMins[3] = {1000, 1000, 0};
            float farMaxs[3] = {1010, 1010, 10};
            CMB_AddBox(&d, farMins, farMaxs);
            if (inlineModel)
                d.models.push_back({brush});
            else
                d.brushes.push_back(brush);
            Load(d);
            ASSERT_EQ(cm.numBrushes, 2);
            const cbrush_t& built = cm.brushes[1];
            ASSERT_NO_FATAL_FAILURE(ExpectSoundCorners(built, what));

            std::vector<Corner> got = CornersOf(built);
            ASSERT_EQ(got.size(), c.corners.size());
            for (const Corner& want : c.corners)
            {
                auto near = [&](const Corner& v)
                {
                    return std::fabs(v[0] - want[0]) <= 0.001f && std::fabs(v[1] - want[1]) <= 0.001f &&
                           std::fabs(v[2] - want[2]) <= 0.001f;
                };
                EXPECT_EQ(std::count_if(got.begin(), got.end(), near), 1)
                    << want[0] << " " << want[1] << " " << want[2];
            }
            CM_Shutdown();
        }
}

// The levels the tests, the sample disc and the yard share: every brush, the inline models' too, has
// sound corners, an uncut one exactly its box's eight, and the validator takes the map.
TEST_F(ClipMapBuilderTest, EveryBrushOfTheSharedLevelsHasSoundCorners)
{
    const std::vector<std::pair<const char*, CMB_Description>> levels = {
        {"sample", CMB_SampleDescription(3, 40)},
        {"walkable", CMB_WalkableLevelDescription()},
        {"movement", CMB_MovementDescription()},
        {"yard", CMB_YardLevelDescription()},
    };
    for (const auto& [name, d] : levels)
    {
        SCOPED_TRACE(name);
        Load(d);
        int cut = 0;
        for (unsigned i = 0; i < cm.numBrushes; ++i)
        {
            const cbrush_t& b = cm.brushes[i];
            std::string what = std::string(name) + " brush " + std::to_string(i);
            ASSERT_NO_FATAL_FAILURE(ExpectSoundCorners(b, what));
            cut += b.numsides > 0;
            float lo[3] = {b.verts[0][0], b.verts[0][1], b.verts[0][2]};
            float hi[3] = {lo[0], lo[1], lo[2]};
            for (unsigned v = 1; v < b.numverts; ++v)
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], b.verts[v][k]);
                    hi[k] = std::max(hi[k], b.verts[v][k]);
                }
            if (b.numsides == 0)
            {
                EXPECT_EQ(b.numverts, 8u) << what;
                for (int k = 0; k < 3; ++k)
                {
                    EXPECT_EQ(lo[k], b.mins[k]) << what;
                    EXPECT_EQ(hi[k], b.maxs[k]) << what;
                }
            }
        }
        if (std::string(name) == "sample")
        {
            EXPECT_GT(cut, 0);
        }
        CM_Shutdown();
    }
}
} // namespace
