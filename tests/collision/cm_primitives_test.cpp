// Queries over a caller's primitive list: segment traces, sphere pushes and segment touches.
#include "tests/collision/cm_fixture.h"

#include <cmath>

namespace
{
// Brush 0: a box (-50, -50, -10) to (50, 50, 10). Triangle 0: up-facing at z = 10 around x = 500;
// triangle 1: the same shape facing down around x = 800.
class CollisionPrimitiveTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d = OneBox(-50, -50, -10, 50, 50, 10);
        d.materials.push_back({"grass", 10 << 20, CONTENTS_SOLID});
        CMB_Mesh up;
        up.material = 2;
        up.verts = {400, -100, 10, 400, 100, 10, 600, -100, 10};
        up.tris = {0, 1, 2};
        d.meshes.push_back(up);
        CMB_Mesh down = up;
        down.verts = {700, -100, 10, 700, 100, 10, 900, -100, 10};
        down.tris = {0, 2, 1};
        d.meshes.push_back(down);
        Load(d);
        brush_.type = 1;
        brush_.brush = &cm.brushes[0];
        upTri_.type = 0;
        upTri_.tree = &cm.aabbTrees[2]; // the roots come first, then each root's partition node
        downTri_.type = 0;
        downTri_.tree = &cm.aabbTrees[3];
    }

    col_prim_t brush_;
    col_prim_t upTri_;
    col_prim_t downTri_;
};

TEST_F(CollisionPrimitiveTest, SegmentTracesReportTheNearestPrimitiveAndTheWorld)
{
    trace_t tr = trace_t();
    int index = 7;
    float start[3] = {0, 0, 100};
    float end[3] = {0, 0, -100};
    trace_point_vs_env(&tr, start, end, nullptr, 0, index);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_NONE);
    EXPECT_EQ(tr.hitId, 0);
    EXPECT_EQ(index, -1);

    col_prim_t all[] = {upTri_, downTri_, brush_};
    trace_point_vs_env(&tr, start, end, all, 3, index);
    EXPECT_FLOAT_EQ(tr.fraction, (90 - 0.125f) / 200);
    EXPECT_EQ(tr.normal[2], 1.0f);
    EXPECT_EQ(tr.surfaceFlags, 13 << 20);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(tr.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(tr.hitId, 1022);

    float inside[3] = {0, 0, 0};
    trace_point_vs_env(&tr, inside, end, all, 3, index);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.normal[0], 0.0f);
    EXPECT_EQ(tr.normal[2], 0.0f);
    EXPECT_EQ(tr.surfaceFlags, 0);
    EXPECT_EQ(index, 0);

    // Triangles: no margin, the unit face normal, the index after the brushes; only front faces.
    float overUp[3] = {450, -50, 100};
    float underUp[3] = {450, -50, -100};
    trace_point_vs_env(&tr, overUp, underUp, all, 3, index);
    EXPECT_EQ(tr.fraction, 90.0f / 200);
    EXPECT_FLOAT_EQ(tr.normal[2], 1.0f);
    EXPECT_EQ(tr.surfaceFlags, 10 << 20);
    EXPECT_EQ(index, cm.numBrushes + 0);
    float overDown[3] = {750, -50, 100};
    float underDown[3] = {750, -50, -100};
    trace_point_vs_env(&tr, overDown, underDown, all, 3, index);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(index, -1);

    // A partition whose node box misses the segment's box is not looked at.
    for (int k = 0; k < 3; ++k)
        map_->aabbTrees[2].origin[k] += 1000.0f;
    trace_point_vs_env(&tr, overUp, underUp, all, 3, index);
    EXPECT_EQ(tr.fraction, 1.0f);
}

TEST_F(CollisionPrimitiveTest, SpheresArePushedClearOfBrushesAndTriangles)
{
    float out[3];
    struct Case
    {
        const char* what;
        const col_prim_t* prim;
        float centre[3];
        bool hit;
        float want[3];
    } cases[] = {
        {"4 above the box's top", &brush_, {10, 20, 14}, true, {10, 20, 20.01f}},
        {"4 inside the box's side", &brush_, {46, 0, 0}, true, {60.01f, 0, 0}},
        {"clear of the box", &brush_, {0, 0, 30}, false, {0, 0, 30}},
        {"4 above the triangle", &upTri_, {450, -50, 14}, true, {450, -50, 20.001f}},
        {"4 below the triangle", &upTri_, {450, -50, 6}, true, {450, -50, 20.001f}},
        {"on the triangle's corner", &upTri_, {400, -100, 10}, false, {400, -100, 10}},
        // 3 outside the x = 400 edge and 4 above: 5 from it, pushed straight away to 10.001.
        {"beside an edge", &upTri_, {397, 0, 14}, true, {400 - 3 * 10.001f / 5, 0, 10 + 4 * 10.001f / 5}},
    };
    for (const Case& c : cases)
    {
        int hit = collide_sphere(c.centre, 10, out, c.prim, 1);
        EXPECT_EQ(hit != 0, c.hit) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.want[k], 1e-3f) << c.what << " axis " << k;
    }
    // A node box far from the sphere does not stop the push: there is no box test.
    for (int k = 0; k < 3; ++k)
        map_->aabbTrees[2].origin[k] += 1000.0f;
    float above[3] = {450, -50, 14};
    EXPECT_NE(collide_sphere(above, 10, out, &upTri_, 1), 0);
    // Pushes add up in list order: out of the box's top, then clear of nothing else.
    col_prim_t both[] = {brush_, upTri_};
    float top[3] = {0, 0, 14};
    EXPECT_NE(collide_sphere(top, 10, out, both, 2), 0);
    EXPECT_NEAR(out[2], 20.01f, 1e-4f);
}

TEST_F(CollisionPrimitiveTest, SegmentsTouchBrushesExactlyAndTrianglesFromEitherSide)
{
    struct Case
    {
        const char* what;
        float p0[3];
        float p1[3];
        bool touches;
    } cases[] = {
        {"from outside, ending on the top face", {0, 0, 30}, {0, 0, 10}, false},
        {"from the top face inwards", {0, 0, 10}, {0, 0, 0}, true},
        {"from the top face outwards", {0, 0, 10}, {0, 0, 30}, false},
        {"both ends above the top", {0, 0, 30}, {20, 0, 11}, false},
        {"through the box", {-100, 0, 0}, {100, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collide_segment(c.p0, c.p1, &brush_, 1), c.touches) << c.what;
    float below[3] = {450, -50, 0};
    float above[3] = {450, -50, 20};
    EXPECT_TRUE(collide_segment(below, above, &upTri_, 1)); // from behind
    EXPECT_TRUE(collide_segment(above, below, &upTri_, 1));
    float short0[3] = {450, -50, 20};
    float short1[3] = {450, -50, 11};
    EXPECT_FALSE(collide_segment(short0, short1, &upTri_, 1));
    EXPECT_FALSE(collide_segment(below, above, nullptr, 0));
}

TEST_F(CollisionPrimitiveTest, SweptSpheresAgainstBrushesAndTriangles)
{
    // A sphere of radius 8 falling onto the box's top stops 0.125 short of touching it.
    float c[3] = {0, 0, 100};
    float dir[3] = {0, 0, -200};
    float t = 1.0f;
    float hitn[3] = {};
    int sflags = 0;
    trace_sphere_through_brush(c, dir, t, 8, &cm.brushes[0], hitn, sflags);
    EXPECT_FLOAT_EQ(t, (90 - 8 - 0.125f) / 200);
    EXPECT_EQ(hitn[2], 1.0f);
    EXPECT_EQ(sflags, 13 << 20);
    // A nearer result stays.
    float near = 0.1f;
    trace_sphere_through_brush(c, dir, near, 8, &cm.brushes[0], hitn, sflags);
    EXPECT_EQ(near, 0.1f);
    // Against the triangle's partition: the face normal and the material's flags.
    float over[3] = {450, -50, 100};
    t = 1.0f;
    sflags = 0;
    trace_sphere_through_partition(over, dir, t, 8, upTri_.tree, hitn, sflags);
    EXPECT_NEAR(t, (90 - 8) / 200.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hitn[2], 1.0f);
    EXPECT_EQ(sflags, 10 << 20);

    const float* v0 = cm.verts[cm.triIndices[0]];
    const float* v1 = cm.verts[cm.triIndices[1]];
    const float* v2 = cm.verts[cm.triIndices[2]];
    const float n[3] = {0, 0, 1};
    // Starting 0.5 in front of the face over its inside (radius 1): a hit at once.
    float close[3] = {450, -50, 10.5f};
    float down[3] = {0, 0, -10};
    t = 1.0f;
    EXPECT_TRUE(trace_sphere_through_triangle(close, down, t, 1, v0, v1, v2, n));
    EXPECT_EQ(t, 0.0f);
    // Sliding half a unit towards the x = 400 edge, 0.5 above the plane: the rim is reached after 0.87
    // of the move, and found.
    float beside[3] = {398.7f, 0, 10.5f};
    float slide[3] = {0.5f, 0, 0};
    t = 1.0f;
    EXPECT_TRUE(trace_sphere_through_triangle(beside, slide, t, 1, v0, v1, v2, n));
    EXPECT_NEAR(t, (1.3f - sqrtf(0.75f)) / 0.5f, 1e-3f);
}

TEST_F(CollisionPrimitiveTest, PointsInsideAPlacedBrushModel)
{
    // The sample's second inline model: the box (-32, -32, 0) to (32, 32, 8) cut by 0.6 y + 0.8 z = 16.
    Load(CMB_SampleDescription(1, 0));
    float trans[3] = {100, 0, 0};
    // A point exactly on the cut, as the test computes it.
    const cbrush_t* lift = &cm.brushes[cm.numBrushes - 1];
    ASSERT_EQ(lift->numsides, 1u);
    const cplane_s* cut = lift->sides[0].plane;
    auto side = [&](float y) { return 0.0f * cut->normal[0] + y * cut->normal[1] + 5.0f * cut->normal[2]; };
    float onCut = (cut->dist - 5.0f * cut->normal[2]) / cut->normal[1];
    for (int i = 0; i < 8 && side(onCut) != cut->dist; ++i)
        onCut = nextafterf(onCut, side(onCut) < cut->dist ? 30.0f : 0.0f);
    ASSERT_EQ(0.0f * cut->normal[0] + onCut * cut->normal[1] + 5.0f * cut->normal[2], cut->dist);
    struct Case
    {
        const char* what;
        float p[3];
        bool inside;
    } cases[] = {
        {"inside", {100, 0, 4}, true},
        {"on the top (maxs) face", {100, 0, 8}, false},
        {"on the bottom (mins) face", {100, 0, 0}, false},
        {"on the cut", {100, onCut, 5}, true},
        {"beyond the cut", {100, 21, 5}, false},
        {"where the model is without its move", {0, 0, 4}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CM_TestPointInBrushModel(c.p, 2, trans), c.inside) << c.what;
    float p[3] = {100, 0, 4};
    EXPECT_FALSE(CM_TestPointInBrushModel(p, TEMP_BOX_MODEL_HANDLE, trans)); // no brushes
}
} // namespace
