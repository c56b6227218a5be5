// The pass set-up. The constant-state cache holds, per vertex-constant slot, the argument's descriptor in
// its high word and the version the slot was filled from in its low word, so that an argument whose code
// constant or matrix family has not changed since is passed over.
#include "render_back/rb_pass.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_gx_state.h"

#include <cassert>

namespace
{
// The "r_colorMap" value that leaves colour maps as they are.
constexpr int IMAGE_OVERRIDE_UNCHANGED = 1;

// The high 32 bits hold index, firstRow and rowCount, the low 32 the version. Index 111, first row
// 0, four rows at version 5 gives 0x006F000400000005. The fields stay apart only while firstRow
// and rowCount each fit in eight bits.
uint64_t ArgumentState(const MaterialShaderArgument* arg, unsigned short version)
{
    const MaterialArgumentCodeConst& c = arg->u.codeConst;
    const uint32_t descriptor = uint32_t(c.index) << 16 | uint32_t(c.firstRow) << 8 | c.rowCount;
    return uint64_t(descriptor) << 32 | version;
}

// The semantics of a material's colour maps: 2, 3 and 13 to 28.
bool IsColorMapSemantic(uint8_t semantic)
{
    return semantic == 2 || semantic == 3 || (semantic >= 13 && semantic <= 28);
}

// A pass without an argument array lists none, whatever its counts say.
const MaterialShaderArgument* PassArgs(const MaterialPass* pass)
{
    return pass->args;
}
} // namespace

// A miss writes the new state before returning, so a second call with nothing changed in between
// answers true. Whoever changes a constant must bump its constVersions entry: an entry recorded at
// version 7 keeps matching until the count reads 8.
bool R_IsShaderConstantUpToDate(const GfxCmdBufSourceState* source, uint64_t* constState,
                                const MaterialShaderArgument* arg)
{
    const uint64_t now = ArgumentState(arg, source->constVersions[arg->u.codeConst.index]);
    if (*constState == now)
        return true;
    *constState = now;
    return false;
}

bool R_IsShaderMatrixUpToDate(const GfxCmdBufSourceState* source, uint64_t* constState,
                              const MaterialShaderArgument* arg)
{
    // Four consecutive code indexes form one family and share one version. The first matrix index
    // plus 0 to 3 gives family 0, plus 4 gives family 1, so touching a family makes arguments for
    // any of its four miss.
    const int family = (arg->u.codeConst.index - CONST_SRC_FIRST_CODE_MATRIX) / 4;
    const uint64_t now = ArgumentState(arg, source->matrixVersions[family]);
    if (*constState == now)
        return true;
    *constState = now;
    // An argument that shares one of the further rows' slots then finds it changed.
    for (int row = 1; row < arg->u.codeConst.rowCount; ++row)
        constState[row] = VERTEX_CONST_STATE_INVALID;
    return false;
}

void R_SetPassShaderPrimArguments(GfxCmdBufContext context, unsigned int argCount,
                                  const MaterialShaderArgument* args)
{
    // The loop stops at the first argument of another type, so the vertex constants have to lead
    // the list; one placed after a different type is not reached.
    for (unsigned int i = 0; i < argCount && args[i].type == MTL_ARG_CODE_VERTEX_CONST; ++i)
    {
        const MaterialShaderArgument* arg = &args[i];
        const MaterialArgumentCodeConst& c = arg->u.codeConst;
        // A row count of 0 is taken as one slot. A four-row matrix at dest d uses entries d to d +
        // 3, which the invalidation in R_IsShaderMatrixUpToDate writes through constState, so the
        // whole span must lie inside the cache.
        assert(arg->dest + (c.rowCount ? c.rowCount : 1) <= GFX_VERTEX_CONST_STATE_COUNT);
        uint64_t* constState = &context.state->vertexShaderConstState[arg->dest];
        if (c.index < CONST_SRC_FIRST_CODE_MATRIX)
        {
            // For a plain constant only the cache entry is brought up to date.
            R_IsShaderConstantUpToDate(context.source, constState, arg);
            continue;
        }
        // The matrix is asked for only on a miss; an unchanged family costs one comparison.
        if (!R_IsShaderMatrixUpToDate(context.source, constState, arg))
            R_GetCodeMatrix(context.source, c.index, c.firstRow);
    }
}

void R_SetPassShaderStableArguments(GfxCmdBufContext context, unsigned int, const MaterialShaderArgument*)
{
    const Material* material = context.state->material;
    if (!material->textureTable)
    {
        // With no texture table there is nothing to bind, so stage 0 is disabled instead of
        // keeping the texture of an earlier material.
        R_DisableSampler(context.state, 0);
        return;
    }
    const int colorMap = r_colorMap->current.integer;
    unsigned int stage = 0;
    for (int i = 0; i < material->textureCount; ++i)
    {
        const MaterialTextureDef& texture = material->textureTable[i];
        if (!IsColorMapSemantic(texture.semantic))
            continue;
        // A material listing more colour maps than the pipe has stages keeps the first ones.
        if (stage == GFX_TEXTURE_STAGE_COUNT)
            break;
        // Any setting other than 1 puts the override image in place of each colour map, yet the
        // number of stages used stays the same.
        const GfxImage* image =
            colorMap == IMAGE_OVERRIDE_UNCHANGED ? texture.u.image : R_OverrideGrayscaleImage(r_colorMap);
        // The stage advances only for colour maps, so they fill the stages without gaps: semantics
        // 2, 5 and 13 bind the first and third textures to stages 0 and 1.
        R_SetSampler(context, stage++, MATERIAL_COLOR_SAMPLER_STATE, image);
    }
}

void R_SetPassShaderObjectArguments(GfxCmdBufContext, unsigned int, const MaterialShaderArgument*) {}

// The state's material, technique and techType must be chosen beforehand. The pass recorded here
// is what the per-primitive, per-object and vertex declaration steps read, so this runs before
// them.
void R_SetupPass(GfxCmdBufContext context, unsigned int passIndex)
{
    GfxCmdBufState* state = context.state;
    assert(passIndex < state->technique->passCount);
    const MaterialPass* pass = &state->technique->passArray[passIndex];
    state->pass = pass;
    state->passIndex = passIndex;

    const Material* material = state->material;
    // The passes of a technique own consecutive state entries: if the table gives 6 for this
    // technique type, pass 1 uses entry 7.
    const unsigned int entry = material->stateBitsEntry[state->techType] + passIndex;
    assert(entry < material->stateBitsCount);
    const unsigned int* bits = material->stateBitsTable[entry].loadBits;
    if (bits[0] != state->refStateBits[0])
    {
        R_ChangeState_0(state, bits[0]);
        // The new word is stored after the change call, so during that call refStateBits still
        // holds the old one.
        state->refStateBits[0] = bits[0];
    }
    if (bits[1] != state->refStateBits[1])
    {
        R_ChangeState_1(state, bits[1]);
        state->refStateBits[1] = bits[1];
    }

    if (pass->stableArgCount)
    {
        const MaterialShaderArgument* args = PassArgs(pass);
        // The argument array is ordered per-primitive, per-object, stable: with 3 and 2 of the
        // first two, the stable ones start at args + 5. The call is made even without an array,
        // because the textures come from the material.
        R_SetPassShaderStableArguments(context, pass->stableArgCount,
                                       args ? args + pass->perPrimArgCount + pass->perObjArgCount : nullptr);
    }
}

void R_SetupPassPerPrimArgs(GfxCmdBufContext context)
{
    const MaterialPass* pass = context.state->pass;
    if (pass->perPrimArgCount && PassArgs(pass))
        R_SetPassShaderPrimArguments(context, pass->perPrimArgCount, PassArgs(pass));
}

void R_SetupPassPerObjectArgs(GfxCmdBufContext context)
{
    const MaterialPass* pass = context.state->pass;
    if (pass->perObjArgCount && PassArgs(pass))
        R_SetPassShaderObjectArguments(context, pass->perObjArgCount, PassArgs(pass) + pass->perPrimArgCount);
}

void R_SetupPassCriticalPixelShaderArgs(GfxCmdBufContext) {}

void R_SetupPassVertexShaderArgs(GfxCmdBufContext) {}

void R_SetVertexShader(GfxCmdBufState* state, const MaterialVertexShader* vertexShader)
{
    if (state->vertexShader != vertexShader)
        state->vertexShader = vertexShader;
}

void R_UpdateVertexDecl(GfxCmdBufState* state)
{
    R_SetVertexShader(state, state->pass->vertexShader);
}
