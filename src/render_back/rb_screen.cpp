// The screen commands: clear, viewport, projection and material colour, the saved-screen timers and the
// two shell-shock blends over the saved screen, and the commands this platform steps over.
#include "render_back/rb_screen.h"

#include "render/r_backend_data.h"
#include "render/r_material.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_rendercmds.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The code image the shell-shock materials read the saved screen through ("feedbackSampler").
constexpr int TEXTURE_SRC_CODE_FEEDBACK = 9;

// The blurred blend's alpha: 0.01 to the power of the fade's elapsed fraction, never above this.
constexpr float BLUR_FADE_FLOOR = 0.01f;
constexpr float BLUR_ALPHA_MAX = 0.99f;

// Geometry already collected is drawn with the state it was collected under.
void EndPendingSurface()
{
    if (tess.indexCount)
        RB_EndTessSurface();
}

// floor(255 × value + 0.5) for a value in 0 .. 1; a value outside it (or not a number) takes the nearer
// end rather than wrapping.
unsigned int UnitToByte(float value)
{
    return unsigned(floorf(fminf(fmaxf(255.0f * value + 0.5f, 0.0f), 255.0f)));
}

// The blurred blend's alpha byte at `elapsedMsec` of a fade of `fadeMsec` (0 <= elapsed < fade): 255 ×
// alpha + 0.5 taken to the nearest whole number, 253 at the largest alpha and 3 at the fade's end.
unsigned int BlurredBlendAlphaByte(int elapsedMsec, int fadeMsec)
{
    float alpha = powf(BLUR_FADE_FLOOR, float(elapsedMsec) / float(fadeMsec));
    if (alpha > BLUR_ALPHA_MAX)
        alpha = BLUR_ALPHA_MAX;
    return unsigned(nearbyintf(255.0f * alpha + 0.5f));
}

// The saved screen over the texture rectangle (s0, t0) + (ds, dt), drawn from the top left corner at the
// rectangle's share of the render target.
void BlendSavedScreen(const Material* material, float s0, float t0, float ds, float dt, unsigned int color)
{
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] =
        gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image;
    const float w = float(gfxCmdBufSourceState.renderTargetWidth) * ds;
    const float h = float(gfxCmdBufSourceState.renderTargetHeight) * dt;
    RB_DrawStretchPic(material, 0.0f, 0.0f, w, h, s0, t0, s0 + ds, t0 + dt, color, GFX_PRIM_STATS_CODE);
}

[[maybe_unused]] bool IsSavedScreenTimer(int screenTimerId)
{
    return screenTimerId >= 0 && screenTimerId < GFX_SAVED_SCREEN_TIMER_COUNT;
}
} // namespace

void RB_SetMaterialColorCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdSetMaterialColor*>(execState->cmd);
    EndPendingSurface();
    memcpy(gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_MATERIAL_COLOR], cmd->color, sizeof(cmd->color));
    ++gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_MATERIAL_COLOR];
    RB_NextRenderCommand(execState);
}

void RB_SaveScreenCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdSaveScreen*>(execState->cmd);
    assert(IsSavedScreenTimer(cmd->screenTimerId));
    EndPendingSurface();
    R_Resolve(gfxCmdBufContext, gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image);
    rgp.savedScreenTimes[cmd->screenTimerId] = gfxCmdBufSourceState.sceneDef.time;
    RB_NextRenderCommand(execState);
}

void RB_SaveScreenSectionCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}

void RB_ClearScreenCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdClearScreen*>(execState->cmd);
    EndPendingSurface();
    GfxCmdBufState* state = &gfxCmdBufState;
    R_ClearScreen(state->prim.device, cmd->whichToClear, cmd->color, cmd->depth, cmd->stencil, nullptr);
    // The clear's quad left the pipe's pixel state behind the state words.
    R_ReprogramActiveState(state);
    RB_NextRenderCommand(execState);
}

void RB_SetViewportCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdSetViewport*>(execState->cmd);
    EndPendingSurface();
    R_SetViewportStruct(&gfxCmdBufSourceState, &cmd->viewport);
    RB_NextRenderCommand(execState);
}

void RB_ProjectionSetCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdProjectionSet*>(execState->cmd);
    switch (cmd->projection)
    {
    case GFX_PROJECTION_2D:
        EndPendingSurface();
        R_Set2D(&gfxCmdBufSourceState);
        break;
    case GFX_PROJECTION_3D:
        EndPendingSurface();
        R_Set3D(&gfxCmdBufSourceState);
        break;
    default:
        break;
    }
    RB_NextRenderCommand(execState);
}

void RB_BlendSavedScreenBlurredCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdBlendSavedScreenBlurred*>(execState->cmd);
    assert(IsSavedScreenTimer(cmd->screenTimerId));
    EndPendingSurface();
    // In 64 bits, so that no pair of times overflows the difference.
    const int64_t elapsed =
        int64_t(gfxCmdBufSourceState.sceneDef.time) - int64_t(rgp.savedScreenTimes[cmd->screenTimerId]);
    if (elapsed >= 0 && elapsed < cmd->fadeMsec)
    {
        const unsigned int alpha = BlurredBlendAlphaByte(int(elapsed), cmd->fadeMsec);
        BlendSavedScreen(rgm.shellShockBlurredMaterial, cmd->s0, cmd->t0, cmd->ds, cmd->dt,
                         0xFFFFFF00u | alpha);
    }
    RB_NextRenderCommand(execState);
}

void RB_BlendSavedScreenFlashedCmd(GfxRenderCommandExecState* execState)
{
    const auto* cmd = static_cast<const GfxCmdBlendSavedScreenFlashed*>(execState->cmd);
    EndPendingSurface();
    const unsigned int white = UnitToByte(cmd->intensityWhiteout);
    const unsigned int grab = UnitToByte(cmd->intensityScreengrab);
    const unsigned int color = white << 24 | white << 16 | white << 8 | grab;
    BlendSavedScreen(rgm.shellShockFlashedMaterial, cmd->s0, cmd->t0, cmd->ds, cmd->dt, color);
    RB_NextRenderCommand(execState);
}

void RB_DrawPointsCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}

void RB_DrawLinesCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}

void RB_DrawTrianglesCmd(GfxRenderCommandExecState* execState)
{
    RB_NextRenderCommand(execState);
}
