// The frame's beams, post lights and screen sprites: their lists and the code-mesh geometry built from them.
#include "fx_codemesh_fixture.h"

#include "cgame/cg_local.h"
#include "core/q_math.h"
#include "effects/fx_beam.h"
#include "effects/fx_draw.h"
#include "effects/fx_system.h"
#include "effects/fx_worker.h"
#include "render/r_quadstamp.h"

#include <gtest/gtest.h>

#include <limits>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using fxtest::MeshBatch;
using fxtest::MeshVertex;
using fxtest::St;

// The vertex starts zeroed, so fields not set here compare as zero when tests match whole
// vertices. St puts the texture coordinates into the form in which the mesh stores them.
MeshVertex Vert(float x, float y, float z, std::array<uint8_t, 4> rgba, float s, float t)
{
    MeshVertex v{};
    v.xyz[0] = x;
    v.xyz[1] = y;
    v.xyz[2] = z;
    for (int k = 0; k < 4; ++k)
        v.rgba[k] = rgba[k];
    v.st[0] = St(s);
    v.st[1] = St(t);
    return v;
}

// A frame's code mesh seen from the origin looking down +x (left +y, up +z), with the local client's scene.
class FxListsTest : public fxtest::FxCodeMeshTest
{
  protected:
    // The order matters: the base fixture comes first, and cgArray must point at this fixture's
    // own client data before drawing, since the clip matrix takes its field of view from there.
    // SetView writes through cg_ and so needs it allocated.
    void SetUp() override
    {
        FxCodeMeshTest::SetUp();
        R_BeginCodeMeshVerts();
        savedCg_ = cgArray;
        cg_ = std::make_unique<cg_s>();
        cgArray = cg_.get();
        SetView(1.0f, 1.0f);
        // The three lists are shared by the whole program, not owned by the fixture, so they are
        // emptied before each test.
        FX_Beam_Begin();
        FX_PostLight_Begin();
        FX_SpriteBegin();
        system_ = std::make_unique<FxSystem>();
        cmd_ = {};
        cmd_.system = system_.get();
        // These pointers refer to the shared lists themselves. What a test adds later is seen
        // through them without setting up the command again.
        cmd_.beamInfo = FX_Beam_GetInfo();
        cmd_.postLightInfo = FX_PostLight_GetInfo();
        cmd_.spriteInfo = FX_SpriteGetInfo();
        // The command was zeroed, so the eye is at the origin; the identity axes make it look
        // along +x.
        for (int i = 0; i < 3; ++i)
            cmd_.viewaxis[i][i] = 1.0f;
        material_ = FxMaterial("beam");
        flareMaterial_ = FxMaterial("flare");
    }
    // The lists are emptied because their entries point at this fixture's materials, and cgArray
    // is put back because cg_ is freed with the fixture. Otherwise both would be left pointing at
    // dead objects.
    void TearDown() override
    {
        FX_Beam_Begin();
        FX_PostLight_Begin();
        FX_SpriteBegin();
        cgArray = savedCg_;
        FxCodeMeshTest::TearDown();
    }

    // Sets the tangents of half the view angles, so at depth d the view is 2 * d * tanHalfFovY
    // high. The axes are reset to the identity as well.
    void SetView(float tanHalfFovX, float tanHalfFovY)
    {
        refdef_s& refdef = cg_->refdef;
        refdef.tanHalfFovX = tanHalfFovX;
        refdef.tanHalfFovY = tanHalfFovY;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                refdef.viewaxis[i][j] = i == j ? 1.0f : 0.0f;
    }
    // Begins an empty mesh, with small capacities when a test wants it to run out. It does not
    // touch the beam, light or sprite lists, so a test that draws repeatedly must empty its list
    // too.
    void StartFrame(int indexCapacity = INDEX_CAPACITY, int vertexCapacity = VERTEX_CAPACITY)
    {
        NewFrame(indexCapacity, vertexCapacity);
        R_BeginCodeMeshVerts();
    }

    // A white-to-white beam of one straight segment across the view at depth 100, from right to left.
    FxBeam Beam()
    {
        // Left is +y, so a beam from y = -10 to y = 10 runs right to left on screen. With both
        // ends at one depth and one height, its screen direction is exactly +y and expected values
        // need no tolerance.
        FxBeam b{};
        b.begin[0] = 100.0f;
        b.begin[1] = -10.0f;
        b.end[0] = 100.0f;
        b.end[1] = 10.0f;
        for (int k = 0; k < 4; ++k)
            b.beginColor.array[k] = b.endColor.array[k] = 255;
        b.beginRadius = 2.0f;
        b.endRadius = 2.0f;
        b.material = &material_;
        b.material2 = &flareMaterial_;
        b.segmentCount = 1;
        b.perpSegmentCount = 1;
        return b;
    }

    // Builds from the list as it stands and does not empty it; a second call would build the same
    // beams again.
    void DrawBeams() { FX_Beam_GenerateVerts(&cmd_); }

    std::unique_ptr<cg_s> cg_;
    // The pointer that cgArray held before SetUp, restored by TearDown.
    cg_s* savedCg_ = nullptr;
    std::unique_ptr<FxSystem> system_;
    FxGenerateVertsCmd cmd_{};
    Material material_{};
    Material flareMaterial_{};
};

// ---- beams ------------------------------------------------------------------------------------------------

TEST_F(FxListsTest, ABeamOfOneSegmentIsSixVerticesAndFourTrianglesFacingTheViewer)
{
    // The ends differ in one colour channel and in radius, so a vertex that took its values from
    // the wrong end would be noticed.
    FxBeam b = Beam();
    b.beginColor.array[0] = 10;
    b.endColor.array[2] = 20;
    b.endRadius = 4.0f;
    FX_Beam_Add(&b);
    DrawBeams();

    // Across the screen the width runs along -z: the ribbon lies in the plane x = 100, facing the eye.
    const std::array<uint8_t, 4> from{10, 255, 255, 255};
    const std::array<uint8_t, 4> to{255, 255, 20, 255};
    // A beam of n segments has 2n + 4 vertices: a pair at each of its n + 1 points and one cap
    // point at each end. The first of a pair lies a radius above the axis here, the second a
    // radius below.
    const std::vector<MeshVertex> expected = {
        Vert(100.0f, -10.0f, 0.0f, from, 0.0f, 0.0f), // begin cap
        Vert(100.0f, -10.0f, 2.0f, from, 0.0f, 1.0f), Vert(100.0f, -10.0f, -2.0f, from, 1.0f, 0.0f),
        Vert(100.0f, 10.0f, 4.0f, to, 0.0f, 1.0f),    Vert(100.0f, 10.0f, -4.0f, to, 1.0f, 0.0f),
        Vert(100.0f, 10.0f, 0.0f, to, 1.0f, 1.0f), // end cap
    };
    EXPECT_EQ(Vertices(), expected);
    // The first triangle closes the begin cap, the last one the end cap, and two triangles join
    // each pair to the next. That makes 6n + 6 indices, 12 for one segment.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 2, 1, 2, 4, 1, 1, 4, 3, 3, 4, 5}));
    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].triCount, 4u);
    EXPECT_EQ(batches[0].argCount, 2u);
    // The plane across the beam at its begin point, then that point.
    const float* plane = Args(batches[0].argOffset);
    // The normal is the beam's direction (0, 1, 0), and the last element places the plane at the
    // begin point: 1 * -10 + 10 = 0.
    EXPECT_EQ(std::vector<float>(plane, plane + 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 10.0f}));
    const float* origin = Args(batches[0].argOffset + 1);
    EXPECT_EQ(std::vector<float>(origin, origin + 4), (std::vector<float>{100.0f, -10.0f, 0.0f, 1.0f}));
}

TEST_F(FxListsTest, TheFrameDrawsItsBeamsInOrderAndDropsThe97th)
{
    for (int i = 0; i < FX_BEAM_LIMIT + 1; ++i)
    {
        FxBeam b = Beam();
        // The height numbers the beams, so both the order and which beam was dropped can be read
        // from the vertices.
        b.begin[2] = b.end[2] = (float)i;
        FX_Beam_Add(&b);
    }
    const FxBeamInfo* info = FX_Beam_GetInfo();
    ASSERT_EQ(info->beamCount, FX_BEAM_LIMIT);
    EXPECT_EQ(info->beams[FX_BEAM_LIMIT - 1].begin[2], (float)(FX_BEAM_LIMIT - 1));
    DrawBeams();
    ASSERT_EQ(Batches().size(), (size_t)FX_BEAM_LIMIT);
    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 6u * FX_BEAM_LIMIT);
    // Each beam takes six vertices, so this is the begin cap of the last beam kept.
    EXPECT_EQ(verts[6 * (FX_BEAM_LIMIT - 1)].xyz[2], (float)(FX_BEAM_LIMIT - 1));
    // The second beam's triangles name its own vertices.
    EXPECT_EQ(Batches()[1].indices, (std::vector<uint16_t>{6, 8, 7, 8, 10, 7, 7, 10, 9, 9, 10, 11}));

    // Emptying the list shows through the info pointer fetched earlier, because it refers to the
    // list itself.
    FX_Beam_Begin();
    EXPECT_EQ(info->beamCount, 0);
}

// Each case leaves no usable direction on screen: the first beam projects to a single point, and
// the others lie wholly in front of the near plane at x = 1 or behind the eye.
TEST_F(FxListsTest, ABeamSeenEndOnOrWhollyBehindTheEyeIsSkippedWithWhatItReserved)
{
    struct Case
    {
        const char* name;
        float begin[3];
        float end[3];
    } cases[] = {
        {"end on", {100, 0, 0}, {300, 0, 0}},
        {"behind", {-50, -10, 0}, {-20, 10, 0}},
        {"inside the near plane", {0.5f, -10, 0}, {0.9f, 10, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartFrame();
        FX_Beam_Begin();
        FxBeam b = Beam();
        for (int k = 0; k < 3; ++k)
        {
            b.begin[k] = c.begin[k];
            b.end[k] = c.end[k];
        }
        FX_Beam_Add(&b);
        DrawBeams();
        EXPECT_TRUE(Batches().empty());
        // The room is taken from the mesh before the direction is found to be missing, and it is
        // not given back: 12 indices and 6 vertices stay used although no batch refers to them.
        EXPECT_EQ(Indices().size(), 12u);
        EXPECT_EQ(Vertices().size(), 6u);
    }
}

TEST_F(FxListsTest, ABeamFromBehindTheEyeTakesItsScreenDirectionFromTheNearPlaneOn)
{
    float clip[4][4], inverse[4][4];
    CreateClipMatrix(clip, cmd_.vieworg, cmd_.viewaxis);
    MatrixInverse44(clip, inverse);
    // Crossing the near plane (x = 1) at y = -10: without the clip the end behind would project mirrored
    // and turn the direction round.
    const float behind[3] = {-99.0f, -30.0f, 0.0f};
    // The midpoint of behind and front: x = (-99 + 101) / 2 = 1 and y = (-30 + 10) / 2 = -10.
    const float crossing[3] = {1.0f, -10.0f, 0.0f};
    const float front[3] = {101.0f, 10.0f, 0.0f};
    float fromBehind[3], fromCrossing[3];
    // The screen position to the left is y / x: -10 at the crossing and 10 / 101 = 0.099 at the
    // front end, so the beam runs left. The unclipped end would give -30 / -99 = 0.303 and make it
    // run right.
    ASSERT_TRUE(FX_GenerateBeam_GetFlatDelta(clip, inverse, behind, front, fromBehind));
    ASSERT_TRUE(FX_GenerateBeam_GetFlatDelta(clip, inverse, crossing, front, fromCrossing));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(fromBehind[k], fromCrossing[k], 1e-5f) << k;
    // On screen the crossing is far right of the front end: the direction runs to the left (+y).
    EXPECT_GT(fromBehind[1], 0.99f);
    EXPECT_NEAR(std::sqrt(fromBehind[0] * fromBehind[0] + fromBehind[1] * fromBehind[1] +
                          fromBehind[2] * fromBehind[2]),
                1.0f, 1e-6f);
}

// In clip space a point is kept while 0 <= z <= w. An end outside is moved along the segment to
// the plane it crossed, with all four elements interpolated, so w changes along with the position.
TEST_F(FxListsTest, AClipSegmentIsCutAtTheNearPlaneThenTheFarOne)
{
    struct Case
    {
        const char* name;
        float p0[4];
        float p1[4];
        bool kept;
        float out0[4];
        float out1[4];
    } cases[] = {
        {"inside", {0, 0, 1, 2}, {1, 1, 2, 3}, true, {0, 0, 1, 2}, {1, 1, 2, 3}},
        {"first behind", {0, 0, -1, 1}, {4, 2, 1, 3}, true, {2, 1, 0, 2}, {4, 2, 1, 3}},
        {"second behind", {4, 2, 1, 3}, {0, 0, -1, 1}, true, {4, 2, 1, 3}, {2, 1, 0, 2}},
        {"second beyond", {0, 0, 1, 2}, {3, 3, 5, 2}, true, {0, 0, 1, 2}, {0.75f, 0.75f, 2, 2}},
        {"both behind", {0, 0, -1, 1}, {1, 1, -2, 1}, false, {}, {}},
        {"both beyond", {0, 0, 3, 2}, {1, 1, 4, 2}, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float p0[4], p1[4];
        // The function moves the points in place, so it is given copies and the table keeps its
        // inputs.
        for (int k = 0; k < 4; ++k)
        {
            p0[k] = c.p0[k];
            p1[k] = c.p1[k];
        }
        ASSERT_EQ(Vec4HomogenousClipBothZ(p0, p1), c.kept);
        // When nothing is left of the segment, its points have no defined result to compare.
        if (!c.kept)
            continue;
        // Exact comparison works because the cuts fall at halves and quarters, which floats hold
        // without rounding.
        EXPECT_EQ(std::vector<float>(p0, p0 + 4), std::vector<float>(c.out0, c.out0 + 4));
        EXPECT_EQ(std::vector<float>(p1, p1 + 4), std::vector<float>(c.out1, c.out1 + 4));
    }
}

// The eye is away from the origin and the two view tangents differ, so a forgotten translation or
// swapped tangents would show in the result.
TEST_F(FxListsTest, TheClipMatrixProjectsWithTheLocalScenesFieldOfViewOntoAnInfiniteDepth)
{
    SetView(0.5f, 0.25f);
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    float clip[4][4];
    CreateClipMatrix(clip, origin, cmd_.viewaxis);
    // 100 ahead, 10 to the right and 5 up of the eye.
    const float point[4] = {110.0f, 10.0f, 35.0f, 1.0f};
    float out[4];
    MatrixTransformVector44(point, clip, out);
    // This is exactly 2047 / 2048, which a float holds without rounding, so the expected values
    // can be compared with EXPECT_EQ.
    constexpr float s = 0.99951171875f;
    EXPECT_EQ(out[0], 10.0f * (s / 0.5f));
    EXPECT_EQ(out[1], 5.0f * (s / 0.25f));
    // The depth is s * (d - 1) for a point d ahead: 0 on the near plane at d = 1, and below w = d
    // however far away the point is. The far limit therefore never cuts anything in front of the
    // eye.
    EXPECT_EQ(out[2], s * 100.0f - s);
    EXPECT_EQ(out[3], 100.0f);
}

// With two segments the middle pair is half way: red is 255 * 0.5 = 127.5, stored as 127, and the
// radius is (1 + 3) / 2 = 2.
TEST_F(FxListsTest, ColoursAndRadiiAreInterpolatedAlongTheSegmentsAndTruncated)
{
    FxBeam b = Beam();
    b.segmentCount = 2;
    b.beginColor.array[0] = 255;
    b.beginColor.array[1] = 0;
    b.beginColor.array[2] = 0;
    b.endColor.array[0] = 0;
    b.endColor.array[1] = 0;
    b.endColor.array[2] = 255;
    b.beginRadius = 1.0f;
    b.endRadius = 3.0f;
    FX_Beam_Add(&b);
    DrawBeams();
    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 8u);
    const std::array<uint8_t, 4> middle{127, 0, 127, 255};
    EXPECT_EQ(verts[3], Vert(100.0f, 0.0f, 2.0f, middle, 0.0f, 1.0f));
    EXPECT_EQ(verts[4], Vert(100.0f, 0.0f, -2.0f, middle, 1.0f, 0.0f));
    // The second segment repeats the first one's pattern with each index 2 higher, and the end cap
    // follows on the last pair.
    EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 2, 1, 2, 4, 1, 1, 4, 3, 4, 6, 3, 3, 6, 5, 5, 6, 7}));
}

TEST_F(FxListsTest, TextureCoordinatesFollowTheFlagsAndTheAtlasFrame)
{
    // A 2 x 2 atlas at 0.6 shows frame 2: the bottom left quarter, s 0 .. 0.5, t 0.5 .. 1.
    material_.info.textureAtlasRowCount = 2;
    // Four frames at a fraction of 0.6 give 2.4, so frame 2. Counted along the rows of two, that
    // is row 1, column 0.
    material_.info.textureAtlasColumnCount = 2;
    struct Case
    {
        int flags;
        float st[6][2]; // begin cap, the two pairs, end cap
    } cases[] = {
        {0, {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {1, {{0, 0.75f}, {0, 0.5f}, {0, 1}, {0.5f, 0.5f}, {0.5f, 1}, {0.5f, 0.75f}}},
        {2, {{0.25f, 1}, {0, 1}, {0.5f, 1}, {0, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.5f}}},
        {3, {{0, 0.75f}, {0, 0.5f}, {0, 1}, {0.5f, 0.5f}, {0.5f, 1}, {0.5f, 0.75f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // A fresh mesh and an emptied list for each case; otherwise the earlier beams would be
        // drawn again and vertex 0 would belong to the first case.
        StartFrame();
        FX_Beam_Begin();
        FxBeam b = Beam();
        b.flags = c.flags;
        b.animFrac = 0.6f;
        FX_Beam_Add(&b);
        DrawBeams();
        const std::vector<MeshVertex> verts = Vertices();
        ASSERT_EQ(verts.size(), 6u);
        for (int v = 0; v < 6; ++v)
        {
            EXPECT_EQ(verts[v].st[0], St(c.st[v][0])) << v;
            EXPECT_EQ(verts[v].st[1], St(c.st[v][1])) << v;
        }
    }
}

// A fraction that is not a number, or far past 1, picks the atlas's first frame: s 0 .. 0.5 and t 0 .. 0.5
// along the beam (flag 1), not a frame taken from an undefined conversion.
TEST_F(FxListsTest, AnAtlasFractionOutOfAnyFramesReachTakesTheFirstFrame)
{
    material_.info.textureAtlasRowCount = 2;
    material_.info.textureAtlasColumnCount = 2;
    // Four frames times 1e30 is far beyond what an int holds, and a NaN compares false with
    // everything, so a plain comparison against the frame count need not catch it.
    for (float frac : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f})
    {
        SCOPED_TRACE(frac);
        StartFrame();
        FX_Beam_Begin();
        FxBeam b = Beam();
        b.flags = 1;
        b.animFrac = frac;
        FX_Beam_Add(&b);
        DrawBeams();
        const std::vector<MeshVertex> verts = Vertices();
        ASSERT_EQ(verts.size(), 6u);
        EXPECT_EQ(verts[0].st[0], St(0.0f));
        // Half way across the first frame's t range of 0 to 0.5, where the begin cap sits.
        EXPECT_EQ(verts[0].st[1], St(0.25f));
        EXPECT_EQ(verts[5].st[0], St(0.5f));
        EXPECT_EQ(verts[5].st[1], St(0.25f));
    }
}

// The two beams are drawn in both orders because they share one pass: points taken from one beam
// must not stay in use for the next.
TEST_F(FxListsTest, ABeamsAxisFollowsItsOwnSegmentPointsWhateverTheOrderInTheList)
{
    // A bent polyline across the view: its pairs sit on its own points, the straight one's between its ends.
    float bent[3][3] = {{100, -10, 0}, {100, 0, 6}, {100, 10, 0}};
    FxBeam straight = Beam();
    straight.segmentCount = 2;
    FxBeam withPoints = straight;
    // Two segments need three points. The beam only refers to the array, which has to last until
    // the beams are drawn.
    withPoints.segmentVerts = bent;
    for (const bool pointsFirst : {true, false})
    {
        SCOPED_TRACE(pointsFirst);
        StartFrame();
        FX_Beam_Begin();
        FX_Beam_Add(pointsFirst ? &withPoints : &straight);
        FX_Beam_Add(pointsFirst ? &straight : &withPoints);
        DrawBeams();
        const std::vector<MeshVertex> verts = Vertices();
        ASSERT_EQ(verts.size(), 16u);
        // Two segments make eight vertices, so whichever beam was added second starts at vertex 8.
        const int bentBase = pointsFirst ? 0 : 8;
        const int straightBase = pointsFirst ? 8 : 0;
        // The middle pair: radius 2 either side of its axis point, along z.
        EXPECT_EQ(verts[bentBase + 3].xyz[2], 8.0f);
        // The bent axis passes through z = 6, so a radius of 2 puts the pair at 8 and 4; the
        // straight one stays at z = 0 and gives 2 and -2.
        EXPECT_EQ(verts[bentBase + 4].xyz[2], 4.0f);
        EXPECT_EQ(verts[straightBase + 3].xyz[2], 2.0f);
        EXPECT_EQ(verts[straightBase + 4].xyz[2], -2.0f);
        for (int base : {bentBase, straightBase})
            EXPECT_EQ(verts[base + 3].xyz[1], 0.0f);
    }
}

TEST_F(FxListsTest, TheWiggleTurnsEachPairAboutTheAxisByItsTableDirection)
{
    FxBeam b = Beam();
    b.segmentCount = 2;
    b.wiggleDist = 1.0f;
    // With no width, both vertices of a pair fall on the displaced axis point, so the positions
    // show the wiggle alone. A distance of 1 leaves the table's values unscaled.
    b.beginRadius = b.endRadius = 0.0f;
    FX_Beam_Add(&b);
    DrawBeams();
    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 8u);
    // Pair i moves by wiggle[i].x along the width (-z) and wiggle[i].y along the screen direction (+y).
    const float expected[3][2] = {{-10.0f + 1.0f, 0.0f}, {0.0f + 0.71f, -0.71f}, {10.0f + 0.0f, -1.0f}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(verts[2 * i + 1].xyz[1], expected[i][0]);
        EXPECT_EQ(verts[2 * i + 1].xyz[2], expected[i][1]);
        EXPECT_EQ(verts[2 * i + 2].xyz[1], expected[i][0]);
    }
}

TEST_F(FxListsTest, TheFlareIsADiamondAtTheBeginPointWithItsOwnSurface)
{
    // Only the flare's material gets an atlas here, so its coordinates also prove that they come
    // from the second material and not from the beam's.
    flareMaterial_.info.textureAtlasRowCount = 1;
    flareMaterial_.info.textureAtlasColumnCount = 4;
    FxBeam b = Beam();
    b.flags = 4;
    b.animFrac = 0.5f;      // frame 2 of 4: s 0.5 .. 0.75
    b.perpSegmentCount = 3; // one quad is all that has vertices
    FX_Beam_Add(&b);
    DrawBeams();
    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 10u);
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    // The beam's own six vertices come first; the flare's four follow them.
    const std::vector<MeshVertex> flare(verts.begin() + 6, verts.end());
    // The corners lie one begin radius from the point (100, -10, 0): above, below, to the right at
    // y = -12 and to the left at y = -8. The colour is the begin colour.
    EXPECT_EQ(flare, (std::vector<MeshVertex>{
                         Vert(100.0f, -10.0f, 2.0f, white, 0.5f, 0.0f),
                         Vert(100.0f, -10.0f, -2.0f, white, 0.75f, 1.0f),
                         Vert(100.0f, -12.0f, 0.0f, white, 0.5f, 1.0f),
                         Vert(100.0f, -8.0f, 0.0f, white, 0.75f, 0.0f),
                     }));
    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    // The two triangles share the edge from the top corner to the bottom one, with the right
    // corner on one side and the left corner on the other.
    EXPECT_EQ(batches[1].indices, (std::vector<uint16_t>{6, 8, 7, 6, 7, 9}));
    EXPECT_EQ(batches[1].argCount, 2u);
    // The flare has arguments of its own instead of sharing the beam's slots.
    EXPECT_NE(batches[1].argOffset, batches[0].argOffset);
}

// A beam without segments is passed over entirely: its flare flag adds nothing, and unlike a full
// mesh it does not keep the next beam from being drawn.
TEST_F(FxListsTest, ABeamOfNoSegmentsReservesAndDrawsNothing)
{
    FxBeam empty = Beam();
    empty.segmentCount = 0;
    empty.flags = 4;
    FX_Beam_Add(&empty);
    FxBeam after = Beam();
    FX_Beam_Add(&after);
    DrawBeams();
    EXPECT_EQ(Vertices().size(), 6u);
    EXPECT_EQ(Batches().size(), 1u);
}

// Running out of room stops the whole pass. The single warning shows that no further reservation
// was tried after the one that failed.
TEST_F(FxListsTest, AFullMeshEndsTheFramesBeams)
{
    // Room for the first beam's 12 indices and 18 more: the second needs 24, and the third, which would
    // fit, is not built either.
    StartFrame(30);
    FxBeam one = Beam();
    FxBeam three = Beam();
    // Three segments need 6 * 3 + 6 = 24 indices.
    three.segmentCount = 3;
    FX_Beam_Add(&one);
    FX_Beam_Add(&three);
    FX_Beam_Add(&one);
    DrawBeams();
    EXPECT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Indices().size(), 12u);
    EXPECT_EQ(warnings_, (std::vector<GfxWarningType>{R_WARN_CODE_MESH_INDICES}));
}

// Vertex numbers are 16 bits wide, so a mesh can name 65,536 vertices. A beam of 32,767 segments
// needs 2 * 32767 + 4 = 65,538. For INT_MAX the same sum does not even fit an int, so the count
// must be judged before it is multiplied.
TEST_F(FxListsTest, ABeamTooLongForSixteenBitVertexNumbersEndsTheFramesBeamsUnreserved)
{
    for (const int segments : {32767, 1000000, INT_MAX})
    {
        SCOPED_TRACE(segments);
        StartFrame();
        FX_Beam_Begin();
        FxBeam huge = Beam();
        huge.segmentCount = segments;
        FxBeam after = Beam();
        FX_Beam_Add(&huge);
        FX_Beam_Add(&after);
        DrawBeams();
        // Here nothing is taken from the mesh, unlike a beam with no screen direction, and the
        // ordinary beam after it is not drawn either.
        EXPECT_TRUE(Indices().empty());
        EXPECT_TRUE(Vertices().empty());
        EXPECT_TRUE(Batches().empty());
    }
}

// ---- post lights ------------------------------------------------------------------------------------------

class FxPostLightTest : public FxListsTest
{
  protected:
    // The light begins at the origin and runs along +x. The four colour bytes differ, so a changed
    // channel order would be seen.
    FxPostLight Light(float length)
    {
        FxPostLight light{};
        light.end[0] = length;
        light.radius = 10.0f;
        light.color.array[0] = 200;
        light.color.array[1] = 100;
        light.color.array[2] = 50;
        light.color.array[3] = 25;
        light.material = &material_;
        return light;
    }
    // Lights take the eye position from the system's camera, not from the command that beams and
    // sprites are drawn with.
    void Draw() { FX_PostLight_GenerateVerts(FX_PostLight_GetInfo(), system_.get()); }
};

TEST_F(FxPostLightTest, ALightIsAPrismReachingItsRadiusBeyondBothEnds)
{
    system_->camera.origin[0] = -5.0f;
    system_->camera.origin[1] = 2.0f;
    FxPostLight light = Light(100.0f);
    FX_PostLight_Add(&light);
    Draw();

    const std::vector<MeshVertex> verts = Vertices();
    ASSERT_EQ(verts.size(), 16u);
    for (int v = 0; v < 16; ++v)
    {
        SCOPED_TRACE(v);
        // The first eight vertices are the ring at the begin, the other eight the ring at the end,
        // each pushed out by the radius of 10: x = 0 - 10 and x = 100 + 10.
        EXPECT_EQ(verts[v].xyz[0], v < 8 ? -10.0f : 110.0f);
        // The corners are 10 * sqrt(2) from the axis. The flat sides of such an octagon are about
        // 13.07 away, so the prism still encloses the light's radius of 10.
        EXPECT_NEAR(std::hypot(verts[v].xyz[1], verts[v].xyz[2]), 14.1421f, 2e-3f);
        EXPECT_EQ(std::vector<uint8_t>(verts[v].rgba, verts[v].rgba + 4),
                  (std::vector<uint8_t>{200, 100, 50, 25}));
        EXPECT_EQ(verts[v].st[0], 0);
        EXPECT_EQ(verts[v].st[1], 0);
        if (v >= 8)
        {
            EXPECT_EQ(verts[v].xyz[1], verts[v - 8].xyz[1]);
            EXPECT_EQ(verts[v].xyz[2], verts[v - 8].xyz[2]);
        }
    }
    // The octagon's corners are an eighth of a turn apart.
    for (int k = 0; k < 8; ++k)
    {
        const float a0 = std::atan2(verts[k].xyz[2], verts[k].xyz[1]);
        const float a1 = std::atan2(verts[(k + 1) % 8].xyz[2], verts[(k + 1) % 8].xyz[1]);
        // The remainder brings the step back across the jump of atan2 at half a turn. Only its
        // size is checked, so the ring may run either way round.
        const float step = std::remainder(a1 - a0, 6.2831853f);
        EXPECT_NEAR(std::fabs(step), 0.7853982f, 0.07f) << k;
    }

    // For each side k the triangles are (k, k + 1, k + 8) and (k + 8, k + 1, k + 9), with k + 1
    // wrapping from 7 to 0 on the last side: 16 triangles, 48 indices.
    const std::vector<uint16_t> sides = {0,  1,  8, 8,  1,  9,  1,  2,  9, 9,  2,  10, 2,  3,  10, 10,
                                         3,  11, 3, 4,  11, 11, 4,  12, 4, 5,  12, 12, 5,  13, 5,  6,
                                         13, 13, 6, 14, 6,  7,  14, 14, 7, 15, 7,  0,  15, 15, 0,  8};
    // Each cap is a fan of six triangles from its ring's first vertex. The two fans run in
    // opposite orders, so both caps face out of the prism. With the sides this makes 84 indices.
    const std::vector<uint16_t> beginCap = {2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6, 0};
    const std::vector<uint16_t> endCap = {8, 9, 10, 8, 10, 11, 8, 11, 12, 8, 12, 13, 8, 13, 14, 8, 14, 15};
    std::vector<uint16_t> expected = sides;
    expected.insert(expected.end(), beginCap.begin(), beginCap.end());
    expected.insert(expected.end(), endCap.begin(), endCap.end());
    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].indices, expected);
    ASSERT_EQ(batches[0].argCount, 2u);
    // The begin point from the eye with the inverse radius, then the segment with its inverse squared length.
    const float* a0 = Args(batches[0].argOffset);
    // The begin point minus the eye is (0 - -5, 0 - 2, 0) = (5, -2, 0), and the inverse radius is
    // 1 / 10.
    EXPECT_EQ(std::vector<float>(a0, a0 + 4), (std::vector<float>{5.0f, -2.0f, 0.0f, 0.1f}));
    const float* a1 = Args(batches[0].argOffset + 1);
    // The inverse squared length is 1 / (100 * 100). It grows without bound as a light gets
    // shorter, which is why one of almost no length is not drawn at all.
    EXPECT_EQ(std::vector<float>(a1, a1 + 4), (std::vector<float>{100.0f, 0.0f, 0.0f, 0.0001f}));
}

TEST_F(FxPostLightTest, ALightOfAlmostNoLengthIsNotDrawnAndThe97thIsIgnored)
{
    FxPostLight tiny = Light(0.005f);
    FX_PostLight_Add(&tiny);
    Draw();
    // The light is turned away before any room is reserved, so the mesh stays empty.
    EXPECT_TRUE(Vertices().empty());
    EXPECT_TRUE(Indices().empty());
    EXPECT_TRUE(Batches().empty());

    // Removes the tiny light; it would otherwise take one of the list's places and shift the
    // numbering below.
    FX_PostLight_Begin();
    for (int i = 0; i < FX_POST_LIGHT_LIMIT + 1; ++i)
    {
        FxPostLight light = Light(100.0f);
        light.begin[1] = light.end[1] = (float)i;
        FX_PostLight_Add(&light);
    }
    const FxPostLightInfo* info = FX_PostLight_GetInfo();
    ASSERT_EQ(info->postLightCount, FX_POST_LIGHT_LIMIT);
    EXPECT_EQ(info->postLights[FX_POST_LIGHT_LIMIT - 1].begin[1], (float)(FX_POST_LIGHT_LIMIT - 1));
    Draw();
    EXPECT_EQ(Batches().size(), (size_t)FX_POST_LIGHT_LIMIT);
}

TEST_F(FxPostLightTest, AFullMeshEndsTheFramesLights)
{
    // One light needs 84 indices, which leaves 83, one too few for the second.
    StartFrame(84 + 83);
    for (int i = 0; i < 3; ++i)
    {
        FxPostLight light = Light(100.0f);
        FX_PostLight_Add(&light);
    }
    Draw();
    EXPECT_EQ(Batches().size(), 1u);
    // The second light leaves no vertices behind, and one warning for two missing lights shows
    // that the pass ended there.
    EXPECT_EQ(Vertices().size(), 16u);
    EXPECT_EQ(warnings_, (std::vector<GfxWarningType>{R_WARN_CODE_MESH_INDICES}));
}

// ---- screen sprites ---------------------------------------------------------------------------------------

class FxScreenSpriteTest : public FxListsTest
{
  protected:
    void SetUp() override
    {
        FxListsTest::SetUp();
        // Comes after the base SetUp, which allocates the client data and sets a tangent of 1.
        // With 0.5 the view is exactly as high as it is deep, so a screen fraction times the depth
        // is the world size.
        SetView(0.5f, 0.5f);
    }
    // Puts a sprite straight ahead at the given depth. The radius is a world size, or a fraction
    // of the screen height when flag 2 is set; flag 1 raises the sprite to stand on its position.
    FxSprite Sprite(float depth, float radius, int flags, float minScreenRadius = 0.0f)
    {
        FxSprite s{};
        s.material = &material_;
        s.pos[0] = depth;
        s.rgbaColor[0] = 1;
        s.rgbaColor[1] = 2;
        s.rgbaColor[2] = 3;
        s.rgbaColor[3] = 4;
        s.radius = radius;
        s.minScreenRadius = minScreenRadius;
        s.flags = flags;
        return s;
    }
    // The quad about the centre with half size r: top left first, then clockwise on screen.
    static std::vector<MeshVertex> Quad(float x, float z, float r)
    {
        // The same four bytes as in Sprite. Screen left is +y, so the top left corner is at (y, z)
        // = (r, z + r).
        const std::array<uint8_t, 4> c{1, 2, 3, 4};
        return {Vert(x, r, z + r, c, 0, 0), Vert(x, -r, z + r, c, 1, 0), Vert(x, -r, z - r, c, 1, 1),
                Vert(x, r, z - r, c, 0, 1)};
    }
    void Draw() { FX_SpriteGenerateVerts(&cmd_); }
};

TEST_F(FxScreenSpriteTest, HeightsConvertBetweenScreenAndWorldByDepthAndFieldOfView)
{
    const float near[3] = {100.0f, 30.0f, -40.0f};
    float world = 0.0f;
    ASSERT_TRUE(FX_HeightScreenToWorld(near, 0.1f, &world, &cmd_));
    // At depth 100 the view is 2 * 100 * 0.5 = 100 high, and a tenth of that is 10. The sideways
    // offsets of 30 and -40 have no part in it, since only the distance along the view direction
    // counts.
    EXPECT_FLOAT_EQ(world, 10.0f);
    const float far[3] = {200.0f, 0.0f, 0.0f};
    float screen = 0.0f;
    ASSERT_TRUE(FX_HeightWorldToScreen(far, 1.0f, &screen, &cmd_));
    // At depth 200 the view is 200 high, so one unit is 1 / 200 of it.
    EXPECT_FLOAT_EQ(screen, 0.005f);
    // At or behind the eye, or as good as at it, the view has no usable height and both
    // conversions report failure instead of dividing by it.
    for (const float depth : {0.0f, 5e-7f, -10.0f})
    {
        const float p[3] = {depth, 0.0f, 0.0f};
        EXPECT_FALSE(FX_HeightScreenToWorld(p, 0.1f, &world, &cmd_)) << depth;
        EXPECT_FALSE(FX_HeightWorldToScreen(p, 1.0f, &screen, &cmd_)) << depth;
    }
    const float offset[3] = {50.0f, 0.0f, 0.0f};
    cmd_.vieworg[0] = 10.0f;
    // The value is the distance from the eye along its forward axis: 50 - 10 = 40.
    EXPECT_EQ(FX_GetClipSpaceW(offset, cmd_.vieworg, cmd_.viewaxis), 40.0f);
}

TEST_F(FxScreenSpriteTest, SpritesAreSizedOnScreenOrInTheWorldWithAMinimum)
{
    struct Case
    {
        const char* name;
        FxSprite sprite;
        std::vector<MeshVertex> quad; // empty for nothing drawn
    } cases[] = {
        {"on screen", Sprite(100.0f, 0.1f, 2), Quad(100.0f, 0.0f, 10.0f)},
        {"enlarged to its minimum", Sprite(200.0f, 1.0f, 0, 0.02f), Quad(200.0f, 0.0f, 4.0f)},
        {"above its minimum", Sprite(10.0f, 1.0f, 0, 0.02f), Quad(10.0f, 0.0f, 1.0f)},
        {"in the world", Sprite(200.0f, 1.0f, 0), Quad(200.0f, 0.0f, 1.0f)},
        {"on screen at the eye", Sprite(0.0f, 0.1f, 2), {}},
        {"on screen behind", Sprite(-50.0f, 0.1f, 2), {}},
        {"in the world behind", Sprite(-50.0f, 1.0f, 0), Quad(-50.0f, 0.0f, 1.0f)},
        {"minimum behind", Sprite(-50.0f, 1.0f, 0, 0.02f), {}},
        {"standing on its point", Sprite(0.0f, 8.0f, 1), Quad(0.0f, 8.0f, 8.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartFrame();
        FX_SpriteBegin();
        FX_SpriteAdd(&c.sprite);
        Draw();
        EXPECT_EQ(Vertices(), c.quad);
        if (c.quad.empty())
        {
            EXPECT_TRUE(Batches().empty());
            continue;
        }
        EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
        ASSERT_EQ(Batches().size(), 1u);
        // Unlike beams and lights, sprites hand no extra arguments to their material.
        EXPECT_EQ(Batches()[0].argCount, 0u);
    }
}

TEST_F(FxScreenSpriteTest, EverySpriteHasItsOwnSurfaceAndThe84thIsDropped)
{
    for (int i = 0; i < FX_SPRITE_LIMIT + 1; ++i)
    {
        FxSprite s = Sprite(100.0f, 1.0f, 0);
        // The sideways position numbers the sprites, so the last one kept can be told from the one
        // dropped.
        s.pos[1] = (float)i;
        FX_SpriteAdd(&s);
    }
    const FxSpriteList* list = FX_SpriteGetInfo();
    ASSERT_EQ(list->spriteCount, FX_SPRITE_LIMIT);
    EXPECT_EQ(list->sprites[FX_SPRITE_LIMIT - 1].pos[1], (float)(FX_SPRITE_LIMIT - 1));
    Draw();
    const std::vector<MeshBatch> batches = Batches();
    ASSERT_EQ(batches.size(), (size_t)FX_SPRITE_LIMIT);
    // Each sprite has four vertices, so the second quad's indices are the first one's plus 4.
    EXPECT_EQ(batches[1].indices, (std::vector<uint16_t>{4, 5, 7, 7, 5, 6}));
}

TEST_F(FxScreenSpriteTest, AFullMeshDropsOnlyTheSpriteThatDidNotFit)
{
    // Room for 6 indices: the second sprite's fail; the third's vertices would fit but its indices cannot.
    StartFrame(6);
    for (int i = 0; i < 2; ++i)
    {
        FxSprite s = Sprite(100.0f, 1.0f, 0);
        FX_SpriteAdd(&s);
    }
    Draw();
    EXPECT_EQ(Batches().size(), 1u);
    EXPECT_EQ(warnings_, (std::vector<GfxWarningType>{R_WARN_CODE_MESH_INDICES}));
}

// The left and up vectors are neither of equal length nor at right angles, and the texture range
// is not the full one, so a mixed-up corner or coordinate would give different vertices.
TEST_F(FxScreenSpriteTest, TheQuadIsTheRenderersQuadStamp)
{
    const float origin[3] = {5.0f, 6.0f, 7.0f};
    const float left[3] = {0.0f, 2.0f, 0.5f};
    const float up[3] = {0.25f, 0.0f, 3.0f};
    const unsigned char rgba[4] = {9, 8, 7, 6};
    FX_BuildQuadStampCodeMeshVerts(&material_, origin, left, up, rgba, 0.25f, 0.5f, 0.75f, 1.0f);
    // The first builder's results are copied out before StartFrame starts a new mesh, and the
    // second then begins at vertex 0 as well, which makes the indices comparable.
    const std::vector<MeshVertex> ours = Vertices();
    std::vector<uint16_t> ourIndices = Indices();
    StartFrame();
    R_BuildQuadStampCodeMeshVerts(&material_, cg_->refdef.viewaxis, origin, left, up, rgba, 0.25f, 0.5f,
                                  0.75f, 1.0f);
    EXPECT_EQ(ours, Vertices());
    EXPECT_EQ(ourIndices, Indices());
}
} // namespace
