// The code matrices a source state derives on first use: a family's base from the view, world or shadow
// sources, its inverse, transpose and inverse transpose from whichever sibling is current.
#pragma once

#include "render_back/rb_state.h"

#include <cstdint>

// Families of the code matrices (code matrix k is in family k / 4).
enum GfxCodeMatrixFamily
{
    MATRIX_FAMILY_WORLD = 0,
    MATRIX_FAMILY_VIEW = 1,
    MATRIX_FAMILY_PROJECTION = 2,
    MATRIX_FAMILY_WORLD_VIEW = 3,
    MATRIX_FAMILY_VIEW_PROJECTION = 4,
    MATRIX_FAMILY_WORLD_VIEW_PROJECTION = 5,
    MATRIX_FAMILY_SHADOW_LOOKUP = 6,
    MATRIX_FAMILY_WORLD_OUTDOOR_LOOKUP = 7,
    MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT = 8,
};

// Within a family: the base, then its inverse, transpose and inverse transpose.
constexpr int MATRIX_INVERSE_BIT = 1;
constexpr int MATRIX_TRANSPOSE_BIT = 2;

// Code-constant index of a family's member.
constexpr int R_CodeMatrixSource(int family, int member)
{
    return CONST_SRC_FIRST_CODE_MATRIX + 4 * family + member;
}

// Depth-hack flags of a view-model object: the projection takes the view's depth-hack near clip.
constexpr unsigned int DEPTH_HACK_VIEWMODEL = 2;

// Row `firstRow` of code matrix sourceIndex - 103 (sourceIndex 103 to 138), derived if stale.
const float* R_GetCodeMatrix(GfxCmdBufSourceState* source, unsigned int sourceIndex, unsigned int firstRow);

void R_DeriveViewMatrix(GfxCmdBufSourceState* source);
void R_DeriveProjectionMatrix(GfxCmdBufSourceState* source);
void R_DeriveWorldViewMatrix(GfxCmdBufSourceState* source);
void R_DeriveViewProjectionMatrix(GfxCmdBufSourceState* source);
void R_DeriveWorldViewProjectionMatrix(GfxCmdBufSourceState* source);
void R_DeriveShadowLookupMatrix(GfxCmdBufSourceState* source);
void R_GenerateWorldOutdoorLookupMatrix(GfxCmdBufSourceState* source, float (*out)[4]);

// Marks every family built on the world stale and hands out the world matrix for the caller to fill.
GfxMatrix* R_GetActiveWorldMatrix(GfxCmdBufSourceState* source);
void R_WorldMatrixChanged(GfxCmdBufSourceState* source);
void R_ChangeObjectPlacement(GfxCmdBufSourceState* source, const GfxScaledPlacement* placement);
void R_ChangeDepthHackNearClip(GfxCmdBufSourceState* source, unsigned int flags);
void R_SetShadowLookupMatrix(GfxCmdBufSourceState* source, const GfxMatrix* matrix);
void R_FlagModelWorldToObjectMatrixAsUpToDate(GfxCmdBufSourceState* source);
void R_MatrixIdentity44(float (*m)[4]);

#ifdef BRANDVELL_TEST_HOOKS
// Since the last reset: calls of R_GetCodeMatrix, and matrices computed for them (a family's base from its
// sources, a sibling by transpose or inverse), so that a benchmark can show how much the stamps spare.
struct GfxCodeMatrixCounts
{
    uint64_t requests;
    uint64_t derivations;
};
extern GfxCodeMatrixCounts rb_codeMatrixCountsForTest;
#endif

// Never filled: a tessellator that loads its own world matrix points objectPlacement here, so that the
// next real placement rebuilds the world matrix.
extern const GfxScaledPlacement s_manualObjectPlacement;
