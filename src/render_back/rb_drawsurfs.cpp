// Draw-surface lists: a pass's sorted list walked in runs of one material, each run handed to the
// tessellator of its surface type; the list's close and the identity view.
#include "render_back/rb_drawsurfs.h"

#include "render/r_drawsurf.h"
#include "render/r_water_sim.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_lights.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_pass.h"
#include "render_back/rb_tess.h"
#include "render_back/rb_tess_lists.h"

#include <cassert>

namespace
{
// Constants every list starts from. No technique of this build reads 94, 97 or 98; 62 keeps its version
// when it already holds its value, so that passes do not reload it.
constexpr int CONST_SRC_CODE_LIST_ZERO_A = 94;
constexpr int CONST_SRC_CODE_LIST_ONE = 97;
constexpr int CONST_SRC_CODE_LIST_ZERO_B = 98;
constexpr int CONST_SRC_CODE_LIST_STEADY = 62;

// The depth range a list leaves behind: the scene's for lists of the camera's view, else the full one.
void RestoreDepthRange(const GfxCmdBufSourceState* source, GfxCmdBufState* state)
{
    const GfxDepthRangeType type = source->cameraView ? GFX_DEPTH_RANGE_SCENE : GFX_DEPTH_RANGE_FULL;
    if (state->depthRangeType != type)
        R_ChangeDepthRange(state, type);
}
} // namespace

void R_DrawSurfs(GfxCmdBufContext context, GfxCmdBufState* prepassState, const GfxDrawSurfListInfo* info)
{
    GfxCmdBufSourceState* source = context.source;
    R_SetDrawSurfsShadowableLight(source, info);
    R_Set3D(source);
    if (source->viewportIsDirty)
    {
        GfxViewport viewport;
        R_GetViewport(source, &viewport);
        R_SetViewport(context.state, &viewport);
        if (prepassState)
            R_SetViewport(prepassState, &viewport);
        R_UpdateViewport(source, &viewport);
    }
    const GfxCmdBufContext prepassContext = {prepassState ? source : nullptr, prepassState};

    R_SetWaterSimulationConstants(source, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_LIST_ZERO_A, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_LIST_ZERO_B, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_LIST_ONE, 1.0f, 1.0f, 1.0f, 1.0f);
    R_SetCodeConstantIfChanged(source, CONST_SRC_CODE_LIST_STEADY, 1.0f, 0.0f, 1.0f, 0.0f);

    GfxDrawSurfListArgs args = {context, 0, info};
    while (args.firstDrawSurfIndex != info->drawSurfCount)
    {
        const unsigned int consumed = R_RenderDrawSurfListMaterial(&args, prepassContext);
        // A tessellator consumes at least one surface and never more than remain.
        assert(consumed >= 1 && consumed <= info->drawSurfCount - args.firstDrawSurfIndex);
        args.firstDrawSurfIndex += consumed;
    }
    R_TessEnd(context, prepassContext);
}

unsigned int R_RenderDrawSurfListMaterial(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext)
{
    const GfxDrawSurfListInfo* info = args->info;
    const GfxDrawSurf* drawSurf = &info->drawSurfs[args->firstDrawSurfIndex];
    const unsigned int count = info->drawSurfCount - args->firstDrawSurfIndex;
    const GfxCmdBufContext context = args->context;

    if (!R_SetupMaterial(context, &prepassContext, info, drawSurf))
        return R_SkipDrawSurfListMaterial(drawSurf, count);

    R_UpdateMaterialTime(context.source, 0.0f);
    context.source->receiveShadow = false;
    context.source->dlightsEnabled = R_DrawSurfDlights(*drawSurf);
    R_SetupPass(context, 0);
    const MaterialTechnique* technique = context.state->technique;
    if (technique->matSetup)
        technique->matSetup(context);

    const unsigned int surfType = R_DrawSurfSurfType(*drawSurf);
    assert(surfType < SF_NUM_SURFACE_TYPES); // the front end never writes another
    // The tessellators draw no prepass in this system.
    return rb_tessTable[surfType](args, GfxCmdBufContext{nullptr, nullptr});
}

void R_TessEnd(GfxCmdBufContext context, GfxCmdBufContext prepassContext)
{
    GfxCmdBufSourceState* source = context.source;
    source->objectPlacement = nullptr;
    R_ChangeDepthHackNearClip(source, 0);
    RestoreDepthRange(source, context.state);
    if (prepassContext.state)
        RestoreDepthRange(prepassContext.source, prepassContext.state);
}

void RB_SetIdentity()
{
    GfxCmdBufSourceState* source = &gfxCmdBufSourceState;
    if (source->viewMode == VIEW_MODE_IDENTITY)
        return;
    RB_EndTessSurface();
    source->viewMode = VIEW_MODE_IDENTITY;
    source->viewParms = rg.identityViewParms;
    source->eyeOffset[0] = 0.0f;
    source->eyeOffset[1] = 0.0f;
    source->eyeOffset[2] = 0.0f;
    source->eyeOffset[3] = 1.0f;
    R_CmdBufSet3D(source);
}
