// The tessellation surface: collected on the back end's global GPU state, drawn with the state it was
// collected under before anything changes that state.
#include "render_back/rb_tess.h"

#include "database/xasset.h"
#include "render_back/rb_pass.h"
#include "render_back/rb_gx_state.h"

// Holds one pending surface of hand-built triangles and pushes it through the passes of a
// technique. Material, technique type and technique live in the global GPU state and not in the
// buffer, so a waiting surface must be drawn before they are replaced. A non-zero index count
// marks a surface as waiting; drawing sets both counts back to 0, which empties the buffer for the
// next one.
materialCommands_t tess;

#ifdef BRANDVELL_TEST_HOOKS
GfxDrawPrimArgs rb_tessDrawArgsForTest;
#endif

void RB_SetTessTechnique(const Material* material, int techType)
{
    // The pair is compared with the GPU state, so repeated calls for one material and type leave
    // the pending surface open.
    if (gfxCmdBufState.material == material && gfxCmdBufState.techType == techType)
        return;
    if (tess.indexCount)
        RB_EndTessSurface();
    RB_BeginSurface(material, techType);
}

void RB_BeginSurface(const Material* material, int techType)
{
    // The index and vertex counts are left alone here: a begin relies on the last draw having
    // cleared them.
    tess.firstVertex = 0;
    tess.lastVertex = 0;
    gfxCmdBufState.material = material;
    gfxCmdBufState.techType = techType;
    gfxCmdBufState.technique = material->techniqueSet->techniques[techType];
}

void RB_EndTessSurface()
{
    RB_EndSurfacePrologue();
    RB_DrawTessSurface();
    RB_EndSurfaceEpilogue();
}

void RB_DrawTessSurface()
{
    if (gfxCmdBufSourceState.viewportIsDirty)
    {
        GfxViewport viewport;
        R_GetViewport(&gfxCmdBufSourceState, &viewport);
        R_SetViewport(&gfxCmdBufState, &viewport);
        R_UpdateViewport(&gfxCmdBufSourceState, &viewport);
    }
    GfxDrawPrimArgs args;
    // Three indices make a triangle: two quads of 6 indices give 12 / 3 = 4.
    args.triCount = tess.indexCount / 3;
    args.baseIndex = 0;
    gfxCmdBufState.indices = tess.indices;
    gfxCmdBufState.verts = tess.verts;
#ifdef BRANDVELL_TEST_HOOKS
    rb_tessDrawArgsForTest = args;
#endif
    R_DrawTessTechnique(gfxCmdBufContext, &args);
    tess.indexCount = 0;
    tess.vertexCount = 0;
}

void RB_EndSurfacePrologue() {}

void RB_EndSurfaceEpilogue() {}

void R_DrawTessTechnique(GfxCmdBufContext context, const GfxDrawPrimArgs* args)
{
    // A material without a technique of this type has nothing to draw it with.
    const MaterialTechnique* technique = context.state->technique;
    if (!technique)
        return;
    for (unsigned int passIndex = 0; passIndex < technique->passCount; ++passIndex)
    {
        R_SetupPass(context, passIndex);
        R_UpdateVertexDecl(context.state);
        R_SetupPassCriticalPixelShaderArgs(context);
        R_SetupPassPerObjectArgs(context);
        R_SetupPassPerPrimArgs(context);
        R_DrawIndexedPrimitiveUP(context.state, args);
    }
}
