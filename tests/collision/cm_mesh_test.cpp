// Position tests against triangle meshes: capsules and spheres standing still, with their true radius.
#include "tests/collision/cm_fixture.h"

#include <array>
#include <cmath>
#include <random>

namespace
{
class CollisionMeshPositionTest : public CollisionTest
{
  protected:
    // A wide up-facing triangle in the plane z = 0, under material 1 ("metal"); a second mesh of the same
    // shape under material 2 when asked.
    void LoadFloor(bool twice)
    {
        CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
        d.materials.push_back({"wood", 21 << 20, CONTENTS_SOLID});
        const std::vector<float> floor = {-200, -200, 0, -200, 400, 0, 400, -200, 0};
        AddTriangle(d, 1, floor);
        if (twice)
            AddTriangle(d, 2, floor);
        Load(d);
    }

    // A position test of the box half extents half at p against the world (or a list).
    trace_t Stand(const float* p, const float* half, const col_prim_t* prims = nullptr, int nprims = 0)
    {
        float mins[3] = {-half[0], -half[1], -half[2]};
        trace_t tr;
        CM_BoxTrace(&tr, p, p, mins, half, 0, CONTENTS_SOLID, prims, nprims);
        return tr;
    }

    // The work record of a position test at p.
    traceWork_t StandingWork(const float* p, const float* half)
    {
        float mins[3] = {-half[0], -half[1], -half[2]};
        traceWork_t tw;
        CM_BuildTraceWork(&tw, p, p, mins, half, CONTENTS_SOLID);
        tw.isPoint = false;
        return tw;
    }
};

TEST_F(CollisionMeshPositionTest, CapsulesAndSpheresOverlappingATriangleAreAllSolidWithItsMaterial)
{
    LoadFloor(false);
    const float capsule[3] = {1, 1, 3}; // radius 1, core 2 above and below the centre
    const float sphere[3] = {1, 1, 1};
    struct Case
    {
        const char* what;
        const float* half;
        float at[3];
        bool solid;
    } cases[] = {
        {"core through the face", capsule, {10, 10, 0}, true},
        {"lower sphere 0.5 above the face", capsule, {10, 10, 2.5f}, true},
        {"lower sphere 1.5 above the face", capsule, {10, 10, 3.5f}, false},
        {"upper sphere 0.5 below the face", capsule, {10, 10, -2.5f}, true},
        {"core crossing 0.9 outside an edge", capsule, {-200.9f, 10, 0}, true},
        {"core crossing 1.1 outside an edge", capsule, {-201.1f, 10, 0}, false},
        {"core beside a corner", capsule, {-200.5f, -200.5f, 0}, true},
        {"sphere 0.9 above the face", sphere, {10, 10, 0.9f}, true},
        {"sphere 1.0 above the face (no margin)", sphere, {10, 10, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        trace_t tr = Stand(c.at, c.half);
        EXPECT_EQ(tr.allsolid, c.solid) << c.what;
        EXPECT_EQ(tr.startsolid, c.solid) << c.what;
        if (c.solid)
        {
            EXPECT_EQ(tr.fraction, 0.0f) << c.what;
            EXPECT_EQ(tr.contents, CONTENTS_SOLID) << c.what;
            EXPECT_EQ(tr.surfaceFlags, 13 << 20) << c.what;
            EXPECT_STREQ(tr.material, "metal") << c.what;
        }
        else
            EXPECT_EQ(tr.fraction, 1.0f) << c.what;
    }
    // A point never overlaps anything standing still.
    const float point[3] = {0, 0, 0};
    float onFace[3] = {10, 10, 0};
    EXPECT_FALSE(Stand(onFace, point).allsolid);
    // A mask the material does not carry skips the mesh.
    float mins[3] = {-1, -1, -3};
    trace_t tr;
    CM_BoxTrace(&tr, onFace, onFace, mins, capsule, 0, CONTENTS_WATER);
    EXPECT_FALSE(tr.allsolid);
    // Through a primitive list holding the partition's node.
    col_prim_t prim;
    prim.type = 0;
    prim.tree = &cm.aabbTrees[1];
    tr = Stand(onFace, capsule, &prim, 1);
    EXPECT_TRUE(tr.allsolid);
    EXPECT_STREQ(tr.material, "metal");
    float clear[3] = {10, 10, 40};
    EXPECT_FALSE(Stand(clear, capsule, &prim, 1).allsolid);
}

TEST_F(CollisionMeshPositionTest, TheFirstTreeToMakeTheResultSolidGivesTheMaterialAndPartitionsAreTestedOnce)
{
    LoadFloor(true);
    const float capsule[3] = {1, 1, 3};
    float at[3] = {10, 10, 0};
    trace_t tr = Stand(at, capsule);
    EXPECT_TRUE(tr.allsolid);
    EXPECT_STREQ(tr.material, "metal"); // the second tree (wood) is not tested
    // The same trace meets a partition once: a second test of it under the same count finds nothing.
    traceWork_t tw = StandingWork(at, capsule);
    trace_t first = trace_t();
    first.fraction = 1.0f;
    CM_MeshTest(&tw, &cm.aabbTrees[2], &first);
    EXPECT_TRUE(first.allsolid);
    trace_t again = trace_t();
    again.fraction = 1.0f;
    CM_MeshTest(&tw, &cm.aabbTrees[2], &again);
    EXPECT_FALSE(again.allsolid);
    CM_GetTraceThreadInfo(&tw.threadInfo); // a new trace
    CM_MeshTest(&tw, &cm.aabbTrees[2], &again);
    EXPECT_TRUE(again.allsolid);
}

TEST_F(CollisionMeshPositionTest, DistancesToTrianglesAndBetweenSegments)
{
    CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
    AddTriangle(d, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    Load(d);
    const uint16_t* tri = cm.triIndices;
    struct Case
    {
        float p[3];
        float distSq;
    } cases[] = {
        {{0.9f, 0.05f, 0.1f}, 0.01f}, // over the face
        {{-1, -1, 0}, 2.0f},          // beyond a corner
        {{0.2f, 0.3f, 5}, 25.0f},     // straight above
        {{1, 1, 0}, 0.5f},            // beyond the long edge
        {{0.5f, -2, 0}, 4.0f},        // beyond a short edge
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CM_DistanceSquaredFromPointToTriangle(c.p, tri), c.distSq, 1e-5f)
            << c.p[0] << " " << c.p[1] << " " << c.p[2];
    // Spheres about those points.
    float s0[3] = {0.9f, 0.05f, 0.1f};
    EXPECT_TRUE(Stand(s0, std::array<float, 3>{0.5f, 0.5f, 0.5f}.data()).allsolid);
    float s1[3] = {-1, -1, 0};
    EXPECT_FALSE(Stand(s1, std::array<float, 3>{1, 1, 1}.data()).allsolid);
    float s2[3] = {0.2f, 0.3f, 5};
    EXPECT_FALSE(Stand(s2, std::array<float, 3>{4.9f, 4.9f, 4.9f}.data()).allsolid);

    float a0[3] = {0, 0, 0};
    float ad[3] = {10, 0, 0};
    float b0[3] = {5, 3, 0};
    float bd[3] = {10, 0, 0};
    EXPECT_FLOAT_EQ(CM_DistanceSquaredBetweenSegments(a0, ad, b0, bd), 9.0f); // parallel, overlapping
    float c0[3] = {5, -5, 0};
    float cd[3] = {0, 10, 0};
    EXPECT_FLOAT_EQ(CM_DistanceSquaredBetweenSegments(a0, ad, c0, cd), 0.0f); // crossing
    float e0[3] = {20, 4, 0};
    EXPECT_FLOAT_EQ(CM_DistanceSquaredBetweenSegments(a0, ad, e0, bd), 116.0f); // parallel, apart
    float f0[3] = {3, 0, 2};
    float fd[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(CM_DistanceSquaredBetweenSegments(a0, ad, f0, fd), 4.0f); // a point
}

TEST_F(CollisionMeshPositionTest, CapsuleOverlapAgreesWithTheDistanceAlongItsCore)
{
    CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
    AddTriangle(d, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    Load(d);
    std::mt19937 rng(5112);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    std::uniform_real_distribution<float> radius(0.5f, 12.0f);
    int compared = 0;
    int overlaps = 0;
    for (int i = 0; i < 4000; ++i)
    {
        for (int k = 0; k < 9; ++k)
            map_->verts[k] = coord(rng) * 0.5f;
        float a[3] = {coord(rng), coord(rng), coord(rng)};
        float b[3] = {coord(rng), coord(rng), coord(rng)};
        float r = radius(rng);
        // The nearest the core comes, sampled: the distance to a triangle changes no faster than the point.
        const int steps = 400;
        float len = sqrtf((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                          (b[2] - a[2]) * (b[2] - a[2]));
        float best = 1e30f;
        for (int s = 0; s <= steps; ++s)
        {
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = a[k] + (b[k] - a[k]) * s / steps;
            best = std::min(best, sqrtf(CM_DistanceSquaredFromPointToTriangle(p, cm.triIndices)));
        }
        float slack = len / steps + 1e-3f;
        if (std::fabs(best - r) < slack)
            continue;
        ++compared;
        bool want = best < r;
        overlaps += want;
        EXPECT_EQ(CM_DoesCapsuleIntersectTriangle(a, b, r * r, cm.triIndices), want)
            << "case " << i << " radius " << r << " sampled distance " << best;
    }
    EXPECT_GT(compared, 3500);
    EXPECT_GT(overlaps, 500);
}
} // namespace

namespace
{
// Seven small triangles far away, then triangle 7: an up-facing floor (0, 0, 0), (0, 100, 0), (100, 0, 0)
// whose edge 2 lies on x = 0 and edge 1 on y = 0.
class CollisionMeshEdgeTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d = OneBox(900, 900, 0, 910, 910, 10);
        CMB_Mesh mesh;
        mesh.material = 1;
        for (int t = 0; t < 7; ++t)
        {
            float x = 700.0f + 10.0f * t;
            float v[9] = {x, 700, 0, x, 705, 0, x + 5, 700, 0};
            mesh.verts.insert(mesh.verts.end(), v, v + 9);
            for (int k = 0; k < 3; ++k)
                mesh.tris.push_back((uint16_t)(3 * t + k));
        }
        float floor[9] = {0, 0, 0, 0, 100, 0, 100, 0, 0};
        mesh.verts.insert(mesh.verts.end(), floor, floor + 9);
        for (int k = 0; k < 3; ++k)
            mesh.tris.push_back((uint16_t)(21 + k));
        d.meshes.push_back(mesh);
        Load(d);
    }

    trace_t Sweep(const float* start, const float* end, const float* half)
    {
        float mins[3] = {-half[0], -half[1], -half[2]};
        trace_t tr;
        CM_BoxTrace(&tr, start, end, mins, half, 0, CONTENTS_SOLID);
        return tr;
    }

    const float capsule_[3] = {16, 16, 36}; // radius 16, core 20 above and below the centre
    const float sphere_[3] = {16, 16, 16};
};

TEST_F(CollisionMeshEdgeTest, ACapsulesMiddleStopsAtTheMeshsOuterEdgeButNotASpheres)
{
    ASSERT_EQ(cm.partitions[0].borderCount, 7 * 3 + 3); // every edge is an outer edge
    float from[3] = {-50, 50, 10};
    float to[3] = {50, 50, 10};
    trace_t tr = Sweep(from, to, capsule_);
    EXPECT_NEAR(tr.fraction, (50 - 16.125f) / 100, 1e-5f);
    EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
    EXPECT_EQ(tr.normal[2], 0.0f);
    EXPECT_FALSE(tr.walkable);
    EXPECT_EQ(tr.contents, CONTENTS_SOLID);
    EXPECT_EQ(tr.surfaceFlags, 13 << 20);
    // From inside the mesh outwards the border faces away.
    tr = Sweep(to, from, capsule_);
    EXPECT_EQ(tr.fraction, 1.0f);
    // A sphere at the edge's height passes: it meets only the face, edge-on.
    float sphereFrom[3] = {-50, 50, 0};
    float sphereTo[3] = {50, 50, 0};
    EXPECT_EQ(Sweep(sphereFrom, sphereTo, sphere_).fraction, 1.0f);
    // The edge 30 above the centre goes to the upper sphere, 40 above is clear.
    float low30[3] = {-50, 50, -30};
    float low30To[3] = {50, 50, -30};
    tr = Sweep(low30, low30To, capsule_);
    float reach = sqrtf(16.125f * 16.125f - 10.0f * 10.0f);
    EXPECT_NEAR(tr.fraction, (50 - reach) / 100, 1e-4f);
    EXPECT_NEAR(tr.normal[0], -reach / 16.125f, 1e-4f);
    EXPECT_NEAR(tr.normal[2], -10.0f / 16.125f, 1e-4f);
    EXPECT_FALSE(tr.walkable);
    float low40[3] = {-50, 50, -40};
    float low40To[3] = {50, 50, -40};
    EXPECT_EQ(Sweep(low40, low40To, capsule_).fraction, 1.0f);
    // Past the border's end (beyond y = 100) the end's vertical line stops the middle.
    float besideFrom[3] = {-50, 110, 10};
    float besideTo[3] = {50, 110, 10};
    tr = Sweep(besideFrom, besideTo, capsule_);
    float beside = sqrtf(16.125f * 16.125f - 10.0f * 10.0f);
    EXPECT_NEAR(tr.fraction, (50 - beside) / 100, 1e-4f);
    EXPECT_FALSE(tr.walkable);
}

TEST_F(CollisionMeshEdgeTest, ALongSweepStillMeetsACornerItPassesThrough)
{
    // Down towards the floor's corner at the origin from outside the floor: the first contact is the corner
    // itself, and the sweep's length must not hide it. Each path runs through the corner, 70 % along.
    for (float scale : {0.1f, 1.0f})
    {
        SCOPED_TRACE(scale);
        float from[3] = {-700 * scale, -700 * scale, 140 * scale};
        float to[3] = {300 * scale, 300 * scale, -60 * scale};
        trace_t tr = Sweep(from, to, sphere_);
        const float length = scale * sqrtf(1000.0f * 1000.0f * 2 + 200.0f * 200.0f);
        EXPECT_NEAR(tr.fraction, 0.7f - 16.125f / length, 1e-4f);
        const float n[3] = {-1000.0f * scale / length, -1000.0f * scale / length, 200.0f * scale / length};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(tr.normal[i], n[i], 1e-3f);
    }
}

TEST_F(CollisionMeshEdgeTest, EdgeAndCornerContactsAreWalkableByTheEdgeBits)
{
    uint8_t* bits = map_->triEdgeIsWalkable.data();
    // The floor is walkable, so the builder marks its outer edges; edge 2 of triangle 7 is bit 23.
    EXPECT_TRUE(bits[2] & 0x80);
    // Falling just beside the x = 0 edge: the contact normal is steep (z about 0.5).
    float from[3] = {-14, 50, 60};
    float to[3] = {-14, 50, -60};
    trace_t tr = Sweep(from, to, sphere_);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_LT(tr.normal[2], 0.7f);
    EXPECT_TRUE(tr.walkable);
    bits[2] &= 0x7F;
    tr = Sweep(from, to, sphere_);
    EXPECT_FALSE(tr.walkable);
    // Beside the corner at the origin both edges lead there: walkable only with both bits.
    float cornerFrom[3] = {-10, -10, 60};
    float cornerTo[3] = {-10, -10, -60};
    tr = Sweep(cornerFrom, cornerTo, sphere_);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_LT(tr.normal[2], 0.7f);
    EXPECT_FALSE(tr.walkable);
    bits[2] |= 0x80;
    EXPECT_TRUE(Sweep(cornerFrom, cornerTo, sphere_).walkable);
    bits[2] &= (uint8_t)~0x40; // edge 1 of triangle 7
    EXPECT_FALSE(Sweep(cornerFrom, cornerTo, sphere_).walkable);
}
} // namespace

namespace
{
TEST_F(CollisionMeshEdgeTest, TheBoxCullAndThePartitionMarksOfASweep)
{
    // A point moving along x at y = 0 from -100 to 100: its swept box is x -100..100, y 0, z 0.
    const float point[3] = {0, 0, 0};
    float from[3] = {-100, 0, 0};
    float to[3] = {100, 0, 0};
    traceWork_t tw;
    CM_BuildTraceWork(&tw, from, to, point, point, CONTENTS_SOLID);
    const float origin[3] = {0, 10, 0};
    const float touching[3] = {5, 10, 5}; // its box ends exactly at y = 0
    const float short_[3] = {5, 9.99f, 5};
    EXPECT_FALSE(CM_CullBox(&tw, hybrid_vector(origin), hybrid_vector(touching)));
    EXPECT_TRUE(CM_CullBox(&tw, hybrid_vector(origin), hybrid_vector(short_)));
    // A box beside a slanted segment's path but inside its swept box: only the cross axes cull it.
    float slantTo[3] = {100, 100, 0};
    CM_BuildTraceWork(&tw, from, slantTo, point, point, CONTENTS_SOLID);
    const float corner[3] = {60, 10, 0};
    const float small[3] = {5, 5, 5};
    tw.axialCullOnly = false;
    EXPECT_TRUE(CM_CullBox(&tw, hybrid_vector(corner), hybrid_vector(small)));
    tw.axialCullOnly = true;
    EXPECT_FALSE(CM_CullBox(&tw, hybrid_vector(corner), hybrid_vector(small)));

    // A partition is tested once a trace, however many leaves or trees reach it.
    float above[3] = {20, 20, 50};
    float below[3] = {20, 20, -50};
    CM_BuildTraceWork(&tw, above, below, point, point, CONTENTS_SOLID);
    tw.isPoint = true;
    trace_t first = trace_t();
    first.fraction = 1.0f;
    CM_TraceThroughPartition(&tw, 0, &first);
    EXPECT_FLOAT_EQ(first.fraction, 0.5f);
    trace_t again = trace_t();
    again.fraction = 1.0f;
    CM_TraceThroughPartition(&tw, 0, &again);
    EXPECT_EQ(again.fraction, 1.0f);
}
} // namespace
