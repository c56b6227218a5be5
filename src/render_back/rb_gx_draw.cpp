// The state layer's draws: the immediate clear of the render target, and mesh surfaces in the console
// vertex format handed to the technique's object set-up.
#include "render_back/rb_gx_state.h"

#include "database/xasset.h"
#include "render/r_xsurface.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <cmath>

namespace
{
uint32_t ColorByte(float c)
{
    float scaled = floorf(255.0f * c + 0.5f);
    if (scaled < 0.0f)
        return 0;
    if (scaled > 255.0f)
        return 255;
    return uint32_t(scaled);
}

bool IsResident(const GfxWiiSurface* surface)
{
    const vrxVtxDef* def = surface->vtxDef;
    return def && (def->NComponents == 0 || def->Components[0].Base);
}

// The world matrix the object set-up loads: none when the pipe already holds this version of it.
const GfxMatrix* WorldMatrixToSend(GfxCmdBufSourceState* source)
{
    unsigned short version = source->constVersions[CONST_SRC_FIRST_CODE_MATRIX];
    if (version == source->gxMtxVersion)
        return nullptr;
    source->gxMtxVersion = version;
    return &source->matrices.matrix[0];
}

void DrawSurface(const GfxWiiSurface* surface)
{
    vrxMeshSection section{};
    section.VtxDef = surface->vtxDef;
    vrxRenderSection(&section, 1);
}
} // namespace

void R_ClearScreen(GfxDevice* device, unsigned char whichToClear, const float* color, float depth,
                   unsigned char stencil, const GfxViewport* viewport)
{
    R_ClearScreenInternal(device, whichToClear, color, depth, stencil, viewport);
}

void R_ClearScreenInternal(GfxDevice*, unsigned char whichToClear, const float* color, float, unsigned char,
                           const GfxViewport*)
{
    uint32_t packed = ColorByte(color[0]) << 24 | ColorByte(color[1]) << 16 | ColorByte(color[2]) << 8 |
                      ColorByte(color[3]);
    // The clear's quad is of vertex format 7: the pipe must hold the format the register cache shows,
    // whatever its dirty bits say.
    vrxWriteCP(vrxCPRegIds[CP_VAT_A + 7], GPCache.cpregcache[CP_VAT_A + 7]);
    vrxWriteCP(vrxCPRegIds[CP_VAT_B + 7], GPCache.cpregcache[CP_VAT_B + 7]);
    vrxWriteCP(vrxCPRegIds[CP_VAT_C + 7], GPCache.cpregcache[CP_VAT_C + 7]);
    _vrxClearImmediate(packed, whichToClear);
}

void R_DrawWiiSurface(GfxCmdBufContext context, const GfxWiiSurface* surface, const GfxMatrix* worldMatrix)
{
    const MaterialTechnique* technique = context.state->technique;
    if (!IsResident(surface) || !technique || !technique->objSetup)
        return;
    GfxCmdBufSourceState* source = context.source;
    const GfxMatrix* matrix = worldMatrix;
    if (!matrix)
        matrix = WorldMatrixToSend(source);
    else
        source->gxMtxVersion = 0; // the pipe no longer holds the world matrix
    vrxHackNoMips = source->depthHackFlags == 2;
    if (technique->objSetup(context, matrix, 1))
    {
        DrawSurface(surface);
        vrxHackNoMips = false;
    }
}

void R_DrawWiiSurfaces(GfxCmdBufContext context, const GfxWiiSurface* const* surfaces, int count)
{
    const MaterialTechnique* technique = context.state->technique;
    if (!technique || !technique->objSetup)
        return;
    GfxCmdBufSourceState* source = context.source;
    const GfxMatrix* matrix = WorldMatrixToSend(source);
    vrxHackNoMips = source->depthHackFlags == 2;
    if (technique->objSetup(context, matrix, count))
    {
        for (int i = 0; i < count; ++i)
            if (IsResident(surfaces[i]))
                DrawSurface(surfaces[i]);
        vrxHackNoMips = false;
    }
}

void R_DrawIndexedPrimitiveUP(GfxCmdBufState*, const GfxDrawPrimArgs*) {}
