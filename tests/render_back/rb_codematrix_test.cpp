// The code matrices: derived on first use from the current sibling, stamped by family, re-based to the
// eye, and built from the depth-hack projection for view-model objects.
#include "tests/render_back/rb_state_fixture.h"

#include "render/r_world.h"
#include "render_back/rb_codematrix.h"

#include <vector>

namespace
{
using namespace rbtest;

// Exercises the back end's lazily filled matrix slots on one source state whose view has begun. A
// family has four siblings: the base at member 0, its transpose, its inverse, and the inverse
// transpose at member 3. A sibling is current while its own stamp equals its family's version;
// changing an input raises the version, and a request fills a stale slot if its family has a
// derivation. Get makes such a request, while Matrix and Stamp read the stored state without one,
// so where a Get stands among the checks matters.
class CodeMatrixTest : public SourceStateTest
{
  protected:
    void SetUp() override
    {
        SourceStateTest::SetUp();
        R_BeginView(&source, &scene, &view);
    }
    const float (*Matrix(int family, int member))[4] { return source.matrices.matrix[4 * family + member].m; }
    const float (*Get(int family, int member))[4]
    {
        // Row 0 starts the slot's sixteen contiguous floats, so its pointer can be viewed as the
        // whole matrix. The result points into the source state, and later writes to the slot show
        // through it.
        return reinterpret_cast<const float(*)[4]>(
            R_GetCodeMatrix(&source, R_CodeMatrixSource(family, member), 0));
    }
    unsigned short Stamp(int family, int member) const
    {
        // Stamps are indexed by the single matrix, versions by the family: one raised version
        // makes four siblings stale at once.
        return source.constVersions[R_CodeMatrixSource(family, member)];
    }
    std::vector<unsigned short> FamilyVersions() const
    {
        // A copy of the whole set, so that comparing before and after also catches a family
        // invalidated by mistake.
        return std::vector<unsigned short>(source.matrixVersions,
                                           source.matrixVersions + CODE_MATRIX_FAMILY_COUNT);
    }
    static GfxScaledPlacement Identity()
    {
        GfxScaledPlacement placement = {};
        // Zeroes alone are no identity: the quaternion's last element is w and must be 1, and a
        // scale of 0 would collapse the object to a point.
        placement.base.quat[3] = 1.0f;
        placement.scale = 1.0f;
        return placement;
    }
    // An absolute point as the pipe sees it: eye-relative.
    void Relative(const float* absolute, float* out) const
    {
        // The fixture's eye is at (100, -200, 50), as the placement test's numbers show, so (130,
        // -90, 70) becomes (30, 110, 20).
        for (int i = 0; i < 3; ++i)
            out[i] = absolute[i] - source.eyeOffset[i];
        out[3] = 1.0f;
    }
};

TEST_F(CodeMatrixTest, InverseTransposeFillsTheTransposeFirstWhenBothSiblingsAreStale)
{
    const unsigned short version = source.matrixVersions[MATRIX_FAMILY_VIEW];
    // Fatal checks, because with either sibling already current the request would take another
    // path and the rest would prove nothing.
    ASSERT_NE(Stamp(MATRIX_FAMILY_VIEW, MATRIX_TRANSPOSE_BIT), version);
    ASSERT_NE(Stamp(MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT), version);

    const float(*inverseTranspose)[4] = Get(MATRIX_FAMILY_VIEW, 3);

    EXPECT_EQ(Stamp(MATRIX_FAMILY_VIEW, 0), version);
    EXPECT_EQ(Stamp(MATRIX_FAMILY_VIEW, MATRIX_TRANSPOSE_BIT), version);
    EXPECT_EQ(Stamp(MATRIX_FAMILY_VIEW, 3), version);
    EXPECT_NE(Stamp(MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT), version) << "the inverse stays stale";
    float transpose[4][4], wantInverseTranspose[4][4];
    MatrixTranspose44(Matrix(MATRIX_FAMILY_VIEW, 0), transpose);
    ExpectMatrixEq(Matrix(MATRIX_FAMILY_VIEW, MATRIX_TRANSPOSE_BIT), transpose);
    MatrixInverse44(transpose, wantInverseTranspose);
    ExpectMatrixEq(inverseTranspose, wantInverseTranspose);

    // The transpose is current now: asking for it computes nothing.
    source.matrices.matrix[4 * MATRIX_FAMILY_VIEW + MATRIX_TRANSPOSE_BIT].m[0][0] = 1234.0f;
    EXPECT_EQ(Get(MATRIX_FAMILY_VIEW, MATRIX_TRANSPOSE_BIT)[0][0], 1234.0f);
}

TEST_F(CodeMatrixTest, SiblingsComeFromTheCurrentOneTransposeBeforeInverse)
{
    // The inverse transpose is current: the inverse is its transpose, not a new inverse of the base.
    Get(MATRIX_FAMILY_VIEW, 3);
    // A planted value. The base and the transpose are current too, so finding 77 at the swapped
    // indices shows that the inverse transpose was preferred to them.
    source.matrices.matrix[4 * MATRIX_FAMILY_VIEW + 3].m[1][0] = 77.0f;
    EXPECT_EQ(Get(MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT)[0][1], 77.0f);

    // Only the base is current: the inverse is the base's general inverse, which undoes it.
    R_SetShadowLookupMatrix(&source, &view.viewProjectionMatrix);
    float product[4][4];
    // The two requests may be evaluated in either order: the base is already current and each has
    // its own slot.
    MatrixMultiply44(Get(MATRIX_FAMILY_SHADOW_LOOKUP, 0),
                     Get(MATRIX_FAMILY_SHADOW_LOOKUP, MATRIX_INVERSE_BIT), product);
    ExpectMatrixNear(product, identityMatrix44, 1e-4f);
}

TEST_F(CodeMatrixTest, CountsEveryRequestAndOnlyTheMatricesItComputes)
{
    struct Step
    {
        const char* what;
        int family, member;
        uint64_t derivations; // computed by this request
    };
    // The order counts, as each row relies on what the earlier ones left current. The running
    // derivations are 3, 3, 3, 4, 4 while the requests go from 1 to 5.
    const Step steps[] = {
        {"a stale inverse transpose: base, transpose, itself", MATRIX_FAMILY_VIEW, 3, 3},
        {"the same again", MATRIX_FAMILY_VIEW, 3, 0},
        {"its current transpose", MATRIX_FAMILY_VIEW, MATRIX_TRANSPOSE_BIT, 0},
        {"the inverse, from the inverse transpose", MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT, 1},
        {"the world matrix, written, never derived", MATRIX_FAMILY_WORLD, 0, 0},
    };
    // The counters are global, so whatever was counted before this point is dropped first.
    rb_codeMatrixCountsForTest = {};
    uint64_t requests = 0, derivations = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        Get(s.family, s.member);
        derivations += s.derivations;
        EXPECT_EQ(rb_codeMatrixCountsForTest.requests, ++requests);
        EXPECT_EQ(rb_codeMatrixCountsForTest.derivations, derivations);
    }
}

TEST_F(CodeMatrixTest, RowArgumentPointsAtThatRow)
{
    const float* row2 = R_GetCodeMatrix(&source, R_CodeMatrixSource(MATRIX_FAMILY_VIEW, 0), 2);
    // Slot 4 is 4 * family + member with the view family at index 1. Comparing addresses rather
    // than values shows that the row is handed out in place.
    EXPECT_EQ(row2, source.matrices.matrix[4].m[2]);
}

TEST_F(CodeMatrixTest, WorldAndModelWorldToObjectAreNeverDerived)
{
    GfxMatrix* world = R_GetActiveWorldMatrix(&source);
    for (int i = 0; i < 16; ++i)
        world->m[i / 4][i % 4] = float(i + 1);
    // The copy is needed because world points at the live matrix: a request that overwrote it
    // would otherwise be compared with itself.
    const GfxMatrix written = *world;
    ExpectMatrixEq(Get(MATRIX_FAMILY_WORLD, 0), written.m);

    GfxMatrix modelToObject;
    for (int i = 0; i < 16; ++i)
        modelToObject.m[i / 4][i % 4] = float(100 + i);
    // The four slots get the same matrix although it is not its own transpose: [0][1] is 101 and
    // [1][0] is 104. A derived transpose would swap them, which the last loop would notice.
    for (int member = 0; member < 4; ++member)
        source.matrices.matrix[4 * MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT + member] = modelToObject;
    // A version that matches no stamp: asking would derive if the family had a derivation.
    source.matrixVersions[MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT] = 7;
    ExpectMatrixEq(Get(MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT, 0), modelToObject.m);
    EXPECT_NE(Stamp(MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT, 0), 7);

    R_FlagModelWorldToObjectMatrixAsUpToDate(&source);
    // The version is set, not incremented: it goes from 7 to 1.
    EXPECT_EQ(source.matrixVersions[MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT], 1);
    for (int member = 0; member < 4; ++member)
        ExpectMatrixEq(Get(MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT, member), modelToObject.m);
}

TEST_F(CodeMatrixTest, DepthHackChangesInvalidateProjectionFamiliesOnly)
{
    std::vector<unsigned short> before = FamilyVersions();
    R_ChangeDepthHackNearClip(&source, 0);
    EXPECT_EQ(FamilyVersions(), before) << "the value already set";

    R_ChangeDepthHackNearClip(&source, DEPTH_HACK_VIEWMODEL);
    std::vector<unsigned short> want = before;
    for (int family :
         {MATRIX_FAMILY_PROJECTION, MATRIX_FAMILY_VIEW_PROJECTION, MATRIX_FAMILY_WORLD_VIEW_PROJECTION})
        ++want[family];
    EXPECT_EQ(FamilyVersions(), want);
    EXPECT_EQ(source.depthHackFlags, DEPTH_HACK_VIEWMODEL);
}

TEST_F(CodeMatrixTest, DepthHackProjectionFeedsViewProjectionAndWorldViewProjection)
{
    GfxScaledPlacement placement = Identity();
    placement.base.origin[0] = 120.0f;
    placement.base.origin[1] = -150.0f;
    placement.base.origin[2] = 40.0f;
    placement.scale = 2.0f;
    R_ChangeObjectPlacement(&source, &placement);
    R_ChangeDepthHackNearClip(&source, DEPTH_HACK_VIEWMODEL);

    GfxMatrix hacked = view.projectionMatrix;
    // Positions are row vectors, so [3][2] is the constant term of clip z; x, y and w are
    // untouched by the hack.
    hacked.m[3][2] = view.depthHackNearClip;
    // One request at the end of the chain. The checks after it use Stamp and Matrix, not Get, to
    // show that this request alone brought the projection and view-projection up to date.
    const float(*wvp)[4] = Get(MATRIX_FAMILY_WORLD_VIEW_PROJECTION, 0);
    EXPECT_EQ(Stamp(MATRIX_FAMILY_VIEW_PROJECTION, 0), source.matrixVersions[MATRIX_FAMILY_VIEW_PROJECTION]);
    EXPECT_EQ(Stamp(MATRIX_FAMILY_PROJECTION, 0), source.matrixVersions[MATRIX_FAMILY_PROJECTION]);
    ExpectMatrixEq(Matrix(MATRIX_FAMILY_PROJECTION, 0), hacked.m);

    // A local point reaches the clip space of the hacked projection, not the view's own view-projection.
    const float local[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    float world[4], eye[4], want[4], got[4];
    // Scale comes before translation, with no rotation: (1, 2, 3) becomes (122, -146, 46).
    for (int i = 0; i < 3; ++i)
        world[i] = placement.base.origin[i] + placement.scale * local[i];
    world[3] = 1.0f;
    MatrixTransformVector44(world, view.viewMatrix.m, eye);
    MatrixTransformVector44(eye, hacked.m, want);
    MatrixTransformVector44(local, wvp, got);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 2e-3f) << i;
    float unhacked[4];
    MatrixTransformVector44(world, view.viewProjectionMatrix.m, unhacked);
    // Guards the comparison above: if the hack hardly moved clip z, a matrix built from the plain
    // projection would pass too.
    EXPECT_GT(std::fabs(unhacked[2] - got[2]), 1.0f);

    float relative[4], vpGot[4];
    // The world matrix already subtracts the eye, but the view-projection by itself needs that
    // done to its input: (122, -146, 46) becomes (22, 54, -4).
    Relative(world, relative);
    MatrixTransformVector44(relative, Get(MATRIX_FAMILY_VIEW_PROJECTION, 0), vpGot);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(vpGot[i], want[i], 2e-3f) << i;
}

TEST_F(CodeMatrixTest, ViewSideMatricesTakeEyeRelativePositions)
{
    const float absolute[4] = {130.0f, -90.0f, 70.0f, 1.0f};
    float relative[4];
    Relative(absolute, relative);
    struct
    {
        int family;
        const float (*absoluteMatrix)[4];
    } cases[] = {
        {MATRIX_FAMILY_VIEW, view.viewMatrix.m},
        {MATRIX_FAMILY_VIEW_PROJECTION, view.viewProjectionMatrix.m},
        {MATRIX_FAMILY_SHADOW_LOOKUP, view.viewMatrix.m},
    };
    // Has to precede the loop, whose last case requests this family. The matrix handed in takes
    // absolute positions; the stored one is expected to take relative ones.
    R_SetShadowLookupMatrix(&source, &view.viewMatrix);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        float want[4], got[4];
        MatrixTransformVector44(absolute, c.absoluteMatrix, want);
        MatrixTransformVector44(relative, Get(c.family, 0), got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << i;
    }
    // The 3-D view's world matrix makes absolute positions eye-relative: world-view and the world-view-
    // projection then take absolute positions.
    float wantWv[4], gotWv[4], wantWvp[4], gotWvp[4];
    MatrixTransformVector44(absolute, view.viewMatrix.m, wantWv);
    MatrixTransformVector44(absolute, Get(MATRIX_FAMILY_WORLD_VIEW, 0), gotWv);
    MatrixTransformVector44(absolute, view.viewProjectionMatrix.m, wantWvp);
    MatrixTransformVector44(absolute, Get(MATRIX_FAMILY_WORLD_VIEW_PROJECTION, 0), gotWvp);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(gotWv[i], wantWv[i], 1e-3f) << i;
        EXPECT_NEAR(gotWvp[i], wantWvp[i], 1e-3f) << i;
    }
}

TEST_F(CodeMatrixTest, ObjectPlacementIsEyeRelativeAndInvalidatesTheWorldFamilies)
{
    const std::vector<unsigned short> before = FamilyVersions();
    GfxScaledPlacement placement = {};
    // A quaternion holds the half angle: the sine and cosine of 45 degrees are both about 0.7071,
    // so world[0][1] is 2 * z * w = 1.
    placement.base.quat[2] = 0.70710677f; // a quarter turn about z
    placement.base.quat[3] = 0.70710677f;
    placement.base.origin[0] = 110.0f;
    placement.base.origin[1] = -180.0f;
    placement.base.origin[2] = 60.0f;
    placement.scale = 1.0f;
    R_ChangeObjectPlacement(&source, &placement);
    // The source keeps the caller's pointer, so a placement must stay alive while it is the
    // current one.
    EXPECT_EQ(source.objectPlacement, &placement);

    std::vector<unsigned short> want = before;
    for (int family : {MATRIX_FAMILY_WORLD, MATRIX_FAMILY_WORLD_VIEW, MATRIX_FAMILY_WORLD_VIEW_PROJECTION,
                       MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP})
        ++want[family];
    EXPECT_EQ(FamilyVersions(), want);
    // Nothing has been requested yet: the change itself writes and stamps the world matrix.
    EXPECT_EQ(Stamp(MATRIX_FAMILY_WORLD, 0), source.matrixVersions[MATRIX_FAMILY_WORLD]);
    const float(*world)[4] = Matrix(MATRIX_FAMILY_WORLD, 0);
    EXPECT_NEAR(world[0][1], 1.0f, 1e-6f) << "x turns to y";
    // The translation is origin minus eye: 110 - 100, -180 + 200 and 60 - 50.
    EXPECT_FLOAT_EQ(world[3][0], 10.0f);
    EXPECT_FLOAT_EQ(world[3][1], 20.0f);
    EXPECT_FLOAT_EQ(world[3][2], 10.0f);
    EXPECT_EQ(world[3][3], 1.0f);
}

TEST_F(CodeMatrixTest, WorldOutdoorLookupBiasesAwayFromTheViewAndDown)
{
    GfxWorld world = {};
    MatrixIdentity44(world.outdoorLookupMatrix);
    world.outdoorLookupMatrix[0][0] = 0.5f;
    world.outdoorLookupMatrix[3][0] = 8.0f;
    GfxWorld* oldWorld = rgp.world;
    // Installed before the request that needs it and put back right after, ahead of the checks,
    // because this world is a local that dies with the test.
    rgp.world = &world;
    Dvar_SetFloat(r_outdoorAwayBias, 32.0f);
    Dvar_SetFloat(r_outdoorDownBias, 5.0f);
    const GfxScaledPlacement identity = Identity();
    // Raises the outdoor lookup's version as well, so the request below has to compute the matrix
    // with the biases just set.
    R_ChangeObjectPlacement(&source, &identity);

    const float(*lookup)[4] = Get(MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP, 0);
    rgp.world = oldWorld;

    // The view's forward is +y: 32 units away from the viewer is -y in the world (a direction: the
    // inverse view moves no direction), then 5 up, through the lookup's scale. With the identity
    // placement, local positions are world positions.
    const float local[4] = {130.0f, -90.0f, 70.0f, 1.0f};
    float got[4];
    MatrixTransformVector44(local, lookup, got);
    // The biases are added before the lookup matrix applies, and x gets none: the results are 73,
    // -122 and 75.
    EXPECT_NEAR(got[0], 0.5f * 130.0f + 8.0f, 1e-3f);
    EXPECT_NEAR(got[1], -90.0f - 32.0f, 1e-3f);
    EXPECT_NEAR(got[2], 70.0f + 5.0f, 1e-3f);
    EXPECT_EQ(Stamp(MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP, 0),
              source.matrixVersions[MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP]);
}
} // namespace
