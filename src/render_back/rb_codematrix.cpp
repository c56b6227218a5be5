// The code matrices: a change only raises a family's counter, and a matrix is derived the first time a
// technique asks for it. A matrix is current when its 16-bit stamp equals its family's counter.
#include "render_back/rb_codematrix.h"

#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "render/r_dvars.h"
#include "render/r_world.h"

#include <cassert>
#include <cstring>

// Being const, it would have internal linkage by default; the extern declaration in the header is
// what lets other files compare against this one address.
const GfxScaledPlacement s_manualObjectPlacement = {};

#ifdef BRANDVELL_TEST_HOOKS
GfxCodeMatrixCounts rb_codeMatrixCountsForTest;
#endif

namespace
{
void CountRequest()
{
#ifdef BRANDVELL_TEST_HOOKS
    ++rb_codeMatrixCountsForTest.requests;
#endif
}

// One request can count several derivations: a world-view-projection asked for under the
// view-model depth hack may first derive the projection and the view-projection, which makes
// three.
void CountDerivation()
{
#ifdef BRANDVELL_TEST_HOOKS
    ++rb_codeMatrixCountsForTest.derivations;
#endif
}

using Mat44 = float[4][4];

GfxMatrix& CodeMatrix(GfxCmdBufSourceState* source, int k)
{
    return source->matrices.matrix[k];
}

// A matrix's stamp sits in constVersions at its own code-constant index, so k runs from 0 to 35:
// nine families of four.
unsigned short& Stamp(GfxCmdBufSourceState* source, int k)
{
    return source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + k];
}

// Marks only member 0 as current. The inverse, transpose and inverse transpose keep their old
// stamps and are therefore computed anew when next asked for.
void StampBase(GfxCmdBufSourceState* source, int family)
{
    Stamp(source, 4 * family) = source->matrixVersions[family];
}

bool BaseIsCurrent(const GfxCmdBufSourceState* source, int family)
{
    return source->constVersions[R_CodeMatrixSource(family, 0)] == source->matrixVersions[family];
}

// Row 3 becomes the eye transformed by the matrix, so eye-relative positions land where absolute ones did.
void Rebase(const GfxCmdBufSourceState* source, Mat44& m)
{
    // For a view that only moves by -10 in x and an eye at x = 10, row 3 goes from -10 to 0. A
    // point at 12 is 2 relative to the eye, and both routes give 2. Rows 0 to 2 stay as they are,
    // since an offset does not affect directions.
    const float eye[4] = {source->eyeOffset[0], source->eyeOffset[1], source->eyeOffset[2], 1.0f};
    MatrixTransformVector44(eye, m, m[3]);
}

// The world matrix moved back to absolute space.
void AbsoluteWorld(const GfxCmdBufSourceState* source, Mat44& out)
{
    // The stored world matrix has the eye subtracted from its origin (see
    // R_ChangeObjectPlacement): an origin of 100 with the eye at 40 is stored as 60 and becomes
    // 100 again here. The result can then be multiplied with the view's own matrices, which expect
    // absolute positions.
    memcpy(out, source->matrices.matrix[0].m, sizeof(Mat44));
    out[3][0] += source->eyeOffset[0];
    out[3][1] += source->eyeOffset[1];
    out[3][2] += source->eyeOffset[2];
}

void Multiply(const float (*a)[4], const float (*b)[4], float (*out)[4])
{
    // The product is built aside and copied at the end, so `out` may be the same matrix as `a` or
    // `b`.
    Mat44 product;
    MatrixMultiply44(a, b, product);
    memcpy(out, product, sizeof(Mat44));
}

void DeriveFamilyBase(GfxCmdBufSourceState* source, int family)
{
    switch (family)
    {
    case MATRIX_FAMILY_VIEW:
        R_DeriveViewMatrix(source);
        break;
    case MATRIX_FAMILY_PROJECTION:
        R_DeriveProjectionMatrix(source);
        break;
    case MATRIX_FAMILY_WORLD_VIEW:
        R_DeriveWorldViewMatrix(source);
        break;
    case MATRIX_FAMILY_VIEW_PROJECTION:
        R_DeriveViewProjectionMatrix(source);
        break;
    case MATRIX_FAMILY_WORLD_VIEW_PROJECTION:
        R_DeriveWorldViewProjectionMatrix(source);
        break;
    case MATRIX_FAMILY_SHADOW_LOOKUP:
        R_DeriveShadowLookupMatrix(source);
        break;
    case MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP:
        // The generator writes to whatever matrix it is given and does no bookkeeping, so the
        // count and the stamp are made here; the other derivations do both themselves.
        CountDerivation();
        R_GenerateWorldOutdoorLookupMatrix(source, CodeMatrix(source, 4 * family).m);
        StampBase(source, family);
        break;
    default:
        // The world and the model's world-to-object matrix are written by their callers, never derived.
        break;
    }
}
} // namespace

// The pointer leads into the source state itself, not to a copy: its contents change when the
// matrix is next derived or the world matrix is refilled. Rows are contiguous, so with firstRow 0
// the caller can read the whole matrix.
const float* R_GetCodeMatrix(GfxCmdBufSourceState* source, unsigned int sourceIndex, unsigned int firstRow)
{
    assert(sourceIndex >= unsigned(CONST_SRC_FIRST_CODE_MATRIX) &&
           sourceIndex < unsigned(CONST_SRC_TOTAL_COUNT));
    assert(firstRow < 4);
    CountRequest();
    // Index 122, for example, gives k = 19, family 4 and base 16: the inverse transpose of the
    // view-projection. Its transpose sibling is then 17 (the inverse) and its inverse sibling 18
    // (the transpose).
    const int k = int(sourceIndex) - CONST_SRC_FIRST_CODE_MATRIX;
    const int family = k / 4;
    const int base = 4 * family;
    const unsigned short version = source->matrixVersions[family];
    if (source->constVersions[sourceIndex] == version)
        return CodeMatrix(source, k).m[firstRow];
    // The base must be current before any sibling is computed, because the choice below relies on
    // at least one usable source. For the two families that are never derived, the caller's stamp
    // has to provide that.
    if (Stamp(source, base) != version)
        DeriveFamilyBase(source, family);
    if (k == base)
        return CodeMatrix(source, k).m[firstRow];

    source->constVersions[sourceIndex] = version;
    CountDerivation();
    const int transposeSibling = k ^ MATRIX_TRANSPOSE_BIT;
    const int inverseSibling = k ^ MATRIX_INVERSE_BIT;
    // Transposing is tried first because it only moves elements, while inverting has to compute
    // them. The transpose always takes this branch, its transpose sibling being the base; the
    // inverse takes it only if the inverse transpose is already current.
    if (Stamp(source, transposeSibling) == version)
    {
        MatrixTranspose44(CodeMatrix(source, transposeSibling).m, CodeMatrix(source, k).m);
    }
    else if (Stamp(source, inverseSibling) == version)
    {
        MatrixInverse44(CodeMatrix(source, inverseSibling).m, CodeMatrix(source, k).m);
    }
    else
    {
        // Only the inverse transpose gets here (its inverse sibling is the base, which is current): its
        // transpose sibling is filled on the way.
        assert(k == base + 3);
        MatrixTranspose44(CodeMatrix(source, base).m, CodeMatrix(source, inverseSibling).m);
        Stamp(source, inverseSibling) = version;
        CountDerivation();
        MatrixInverse44(CodeMatrix(source, inverseSibling).m, CodeMatrix(source, k).m);
    }
    return CodeMatrix(source, k).m[firstRow];
}

void R_DeriveViewMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44& m = CodeMatrix(source, 4 * MATRIX_FAMILY_VIEW).m;
    memcpy(m, source->viewParms.viewMatrix.m, sizeof(Mat44));
    Rebase(source, m);
    StampBase(source, MATRIX_FAMILY_VIEW);
}

void R_DeriveProjectionMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44& m = CodeMatrix(source, 4 * MATRIX_FAMILY_PROJECTION).m;
    memcpy(m, source->viewParms.projectionMatrix.m, sizeof(Mat44));
    // The flags are compared as a whole, not tested as a bit, so any value other than exactly 2
    // keeps the view's ordinary projection. R_ChangeDepthHackNearClip must raise the counter when
    // they change, or the old near clip would stay in use.
    if (source->depthHackFlags == DEPTH_HACK_VIEWMODEL)
        m[3][2] = source->viewParms.depthHackNearClip;
    StampBase(source, MATRIX_FAMILY_PROJECTION);
}

void R_DeriveWorldViewMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44 world;
    // The view matrix used next is the view's own, not the rebased code matrix, so the world has
    // to be absolute. Mixing one eye-relative and one absolute factor would shift the result by
    // the eye.
    AbsoluteWorld(source, world);
    Multiply(world, source->viewParms.viewMatrix.m, CodeMatrix(source, 4 * MATRIX_FAMILY_WORLD_VIEW).m);
    StampBase(source, MATRIX_FAMILY_WORLD_VIEW);
}

void R_DeriveViewProjectionMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44& m = CodeMatrix(source, 4 * MATRIX_FAMILY_VIEW_PROJECTION).m;
    if (source->depthHackFlags == DEPTH_HACK_VIEWMODEL)
    {
        // The view's ready-made product lacks the changed near clip, so it is multiplied out from
        // the projection code matrix, which must be current first. The view factor is the absolute
        // one because Rebase below serves both branches; a rebased view would have the eye applied
        // twice.
        if (!BaseIsCurrent(source, MATRIX_FAMILY_PROJECTION))
            R_DeriveProjectionMatrix(source);
        Multiply(source->viewParms.viewMatrix.m, CodeMatrix(source, 4 * MATRIX_FAMILY_PROJECTION).m, m);
    }
    else
    {
        memcpy(m, source->viewParms.viewProjectionMatrix.m, sizeof(Mat44));
    }
    Rebase(source, m);
    StampBase(source, MATRIX_FAMILY_VIEW_PROJECTION);
}

void R_DeriveWorldViewProjectionMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44& m = CodeMatrix(source, 4 * MATRIX_FAMILY_WORLD_VIEW_PROJECTION).m;
    if (source->depthHackFlags == DEPTH_HACK_VIEWMODEL)
    {
        if (!BaseIsCurrent(source, MATRIX_FAMILY_VIEW_PROJECTION))
            R_DeriveViewProjectionMatrix(source);
        // Here both factors are eye-relative: the world has the eye subtracted and the
        // view-projection has it added back through row 3, so the two cancel. The other branch
        // reaches the same space with both factors absolute.
        Multiply(CodeMatrix(source, 0).m, CodeMatrix(source, 4 * MATRIX_FAMILY_VIEW_PROJECTION).m, m);
    }
    else
    {
        Mat44 world;
        AbsoluteWorld(source, world);
        Multiply(world, source->viewParms.viewProjectionMatrix.m, m);
    }
    StampBase(source, MATRIX_FAMILY_WORLD_VIEW_PROJECTION);
}

void R_DeriveShadowLookupMatrix(GfxCmdBufSourceState* source)
{
    CountDerivation();
    Mat44& m = CodeMatrix(source, 4 * MATRIX_FAMILY_SHADOW_LOOKUP).m;
    memcpy(m, source->shadowLookupMatrix.m, sizeof(Mat44));
    Rebase(source, m);
    StampBase(source, MATRIX_FAMILY_SHADOW_LOOKUP);
}

void R_GenerateWorldOutdoorLookupMatrix(GfxCmdBufSourceState* source, float (*out)[4])
{
    // Looking up the height map a little behind and below the point keeps snow from drifting indoors.
    const float away[4] = {0.0f, 0.0f, -r_outdoorAwayBias->current.value, 0.0f};
    // This re-enters R_GetCodeMatrix for the view family, which does not depend on the outdoor
    // lookup, so the recursion ends there.
    const float(*inverseView)[4] = reinterpret_cast<const float(*)[4]>(
        R_GetCodeMatrix(source, R_CodeMatrixSource(MATRIX_FAMILY_VIEW, MATRIX_INVERSE_BIT), 0));
    float bias[4];
    MatrixTransformVector44(away, inverseView, bias);
    // Added after the turn into world space, so this part follows the world's z axis however the
    // camera is tilted.
    bias[2] += r_outdoorDownBias->current.value;
    const float(*lookup)[4] = rgp.world->outdoorLookupMatrix;
    float offset[4];
    MatrixTransformVector44(bias, lookup, offset);
    Mat44 world;
    AbsoluteWorld(source, world);
    Multiply(world, lookup, out);
    // Adding the transformed bias to row 3 equals moving the world position before the lookup: (p
    // * world + bias) * lookup = p * world * lookup + bias * lookup.
    for (int i = 0; i < 4; ++i)
        out[3][i] += offset[i];
}

void R_WorldMatrixChanged(GfxCmdBufSourceState* source)
{
    // These are the families whose product contains the world matrix; a new one built on it must
    // be raised here too, or it would go on serving the previous object's matrix.
    ++source->matrixVersions[MATRIX_FAMILY_WORLD];
    ++source->matrixVersions[MATRIX_FAMILY_WORLD_VIEW];
    ++source->matrixVersions[MATRIX_FAMILY_WORLD_VIEW_PROJECTION];
    ++source->matrixVersions[MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP];
    // The caller writes the world matrix itself.
    StampBase(source, MATRIX_FAMILY_WORLD);
}

// The matrix already counts as current when it is returned, so the caller must fill it completely
// before anything asks for a world-based matrix.
GfxMatrix* R_GetActiveWorldMatrix(GfxCmdBufSourceState* source)
{
    R_WorldMatrixChanged(source);
    return &CodeMatrix(source, 0);
}

void R_ChangeObjectPlacement(GfxCmdBufSourceState* source, const GfxScaledPlacement* placement)
{
    float axis[3][3];
    // The quaternion must have unit length, as the conversion's name requires; size comes from the
    // placement's scale alone.
    UnitQuatToAxis(placement->base.quat, axis);
    // The origin is taken relative to the eye offset of this moment. If the offset changes later,
    // the placement has to be applied again, since AbsoluteWorld adds back the current one.
    const float origin[3] = {placement->base.origin[0] - source->eyeOffset[0],
                             placement->base.origin[1] - source->eyeOffset[1],
                             placement->base.origin[2] - source->eyeOffset[2]};
    MatrixSet44(R_GetActiveWorldMatrix(source)->m, origin, axis, placement->scale);
    // The pointer is kept, not the placement's contents, so the placement must stay alive as long
    // as the state refers to it.
    source->objectPlacement = placement;
}

void R_ChangeDepthHackNearClip(GfxCmdBufSourceState* source, unsigned int flags)
{
    // Repeating the same flags costs nothing and keeps the matrices already derived. Any real
    // change makes the three families containing the projection stale; the view and world-view do
    // not contain it and stay current.
    if (flags == source->depthHackFlags)
        return;
    ++source->matrixVersions[MATRIX_FAMILY_PROJECTION];
    ++source->matrixVersions[MATRIX_FAMILY_VIEW_PROJECTION];
    ++source->matrixVersions[MATRIX_FAMILY_WORLD_VIEW_PROJECTION];
    source->depthHackFlags = flags;
}

void R_SetShadowLookupMatrix(GfxCmdBufSourceState* source, const GfxMatrix* matrix)
{
    ++source->matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP];
    // The matrix is copied in absolute space; the eye offset is worked in only when the lookup is
    // first requested.
    source->shadowLookupMatrix = *matrix;
}

void R_FlagModelWorldToObjectMatrixAsUpToDate(GfxCmdBufSourceState* source)
{
    // With counter and stamps all at 1, each request for this family returns at the first test in
    // R_GetCodeMatrix. Nothing is computed from a sibling, so the caller must have written every
    // member that will be read.
    source->matrixVersions[MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT] = 1;
    for (int member = 0; member < 4; ++member)
        source->constVersions[R_CodeMatrixSource(MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT, member)] = 1;
}

void R_MatrixIdentity44(float (*m)[4])
{
    memcpy(m, identityMatrix44, sizeof(Mat44));
}
