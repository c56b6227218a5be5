// Shadow cookies: the casters near the player drawn from straight above over the frame buffer, copied out
// as the red-channel cookie texture and cleared away before the scene; the lookup matrix that projects the
// cookie onto the ground.
#include "render_back/rb_shadowcookie.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_dvars.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_inputs.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_tev.h"

#include "host/gx/gx.h"

#include <algorithm>

GfxMatrix s_shadowLookupMatrix;

namespace
{
// The casters are drawn over the frame buffer (640 x 480 in every mode) less a one-pixel border, which
// stays at the clear colour in the cookie.
constexpr int COOKIE_BORDER_LEFT = 1;
constexpr int COOKIE_BORDER_TOP = 1;
constexpr int COOKIE_BORDER_RIGHT = 639;
constexpr int COOKIE_BORDER_BOTTOM = 479;

// The largest 24-bit depth.
constexpr uint32_t COOKIE_CLEAR_DEPTH = 0xFFFFFF;

// The library keeps the address of the projection array it last sent, so the caster projection is an
// array of its own.
float s_casterProjection[7];

// The global source state keeps pointing at the caster view after the pass, so it outlives the call.
GfxViewParms s_casterViewParms;

void SetClampedScissor(int left, int top, int right, int bottom)
{
    VGX::vrxSetScissorBoxOffset(0, 0);
    VGX::vrxSetScissor(uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top));
}
} // namespace

void SetupCasterView(const float* mins, const float* maxs, GfxViewParms* viewParms)
{
    const float extent[3] = {maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]};
    viewParms->zNear = 1.0f;
    viewParms->depthHackNearClip = 1.0f;

    viewParms->origin[0] = (mins[0] + maxs[0]) * 0.5f;
    viewParms->origin[1] = (mins[1] + maxs[1]) * 0.5f;
    viewParms->origin[2] = maxs[2] + 1.0f;
    viewParms->origin[3] = 1.0f;
    // Forward straight down, left along +x, up along +y.
    const float axis[3][3] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    std::copy(&axis[0][0], &axis[0][0] + 9, &viewParms->axis[0][0]);

    MatrixForViewer(viewParms->viewMatrix.m, viewParms->origin, viewParms->axis);
    OrthographicMatrix(viewParms->projectionMatrix.m, extent[0], extent[1], extent[2]);
    MatrixMultiply44(viewParms->viewMatrix.m, viewParms->projectionMatrix.m,
                     viewParms->viewProjectionMatrix.m);
    MatrixInverse44(viewParms->viewProjectionMatrix.m, viewParms->inverseViewProjectionMatrix.m);

    s_casterProjection[0] = float(GX_ORTHOGRAPHIC);
    s_casterProjection[1] = 2.0f / extent[0];
    s_casterProjection[2] = 0.0f;
    s_casterProjection[3] = 2.0f / extent[1];
    s_casterProjection[4] = 0.0f;
    s_casterProjection[5] = -1.0f / extent[2];
    s_casterProjection[6] = -(1.0f + extent[2]) / extent[2];
    VGX::vrxSetProjectionv(s_casterProjection);

    // View space to texture space: x and y across the box from 0 to 1, t running down the texture.
    GfxMatrix adjust;
    MatrixIdentity44(adjust.m);
    adjust.m[0][0] = 1.0f / extent[0];
    adjust.m[1][1] = -1.0f / extent[1];
    adjust.m[3][0] = 0.5f;
    adjust.m[3][1] = 0.5f;
    MatrixMultiply44(viewParms->viewMatrix.m, adjust.m, s_shadowLookupMatrix.m);
}

void RB_DrawShadowCookies(const GfxViewInfo* viewInfo)
{
    GfxCmdBufSourceState* source = &gfxCmdBufSourceState;
    R_InitCmdBufSourceState(source, &viewInfo->input, 0);
    R_InitCmdBufState(&gfxCmdBufState);
    const ShadowCookieInfo& cookieInfo = viewInfo->shadowCookieInfo;
    if (!cookieInfo.casterInfo.drawSurfCount)
        return;

    SetupCasterView(cookieInfo.mins, cookieInfo.maxs, &s_casterViewParms);
    source->viewParms3D = &s_casterViewParms;
    std::copy(viewInfo->sceneDef.viewOffset, viewInfo->sceneDef.viewOffset + 3,
              source->skinnedPlacement.base.origin);
    source->viewMode = VIEW_MODE_NONE;
    R_Set3D(source);
    // Positions reach the pipe relative to the eye: the view's translation moves with them.
    source->world2ViewMatrix = s_casterViewParms.viewMatrix;
    const float eye[4] = {source->eyeOffset[0], source->eyeOffset[1], source->eyeOffset[2], 1.0f};
    float rebased[4];
    MatrixTransformVector44(eye, s_casterViewParms.viewMatrix.m, rebased);
    std::copy(rebased, rebased + 4, source->world2ViewMatrix.m[3]);

    R_SetRenderTargetSize(source, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_SCENE);
    R_SetViewportValues(source, COOKIE_BORDER_LEFT, COOKIE_BORDER_TOP,
                        COOKIE_BORDER_RIGHT - COOKIE_BORDER_LEFT, COOKIE_BORDER_BOTTOM - COOKIE_BORDER_TOP);
    {
        const GfxViewport& d = gfxCmdBufState.prim.device->view;
        SetClampedScissor(std::min(d.x + d.width, std::max(d.x, COOKIE_BORDER_LEFT)),
                          std::min(d.y + d.height, std::max(d.y, COOKIE_BORDER_TOP)),
                          std::max(d.x, std::min(d.x + d.width, COOKIE_BORDER_RIGHT)),
                          std::max(d.y, std::min(d.y + d.height, COOKIE_BORDER_BOTTOM)));
    }

    R_DrawSurfs(gfxCmdBufContext, nullptr, &cookieInfo.casterInfo);

    const GfxRenderTarget& cookie = gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE];
    const auto width = uint16_t(cookie.width);
    const auto height = uint16_t(cookie.height);
    VGX::vrxSetTexCopySrc(0, 0, width, height);
    VGX::vrxSetTexCopyDst(width, height, GX_CTF_R8, 0);
    VGX::vrxSetCopyFilter(0, nullptr, 0, nullptr);
    const unsigned char* clear = r_clearColor->current.color;
    VGX::vrxSetCopyClear(GXColor{clear[0], clear[1], clear[2], clear[3]}, COOKIE_CLEAR_DEPTH);
    VGX::vrxSetZMode(1, GX_ALWAYS, 1);
    VGX::vrxSetZCompLoc(0);

    R_SetFullViewport(source);
    R_SetViewport(&gfxCmdBufState, &source->sceneViewport);
    {
        const GfxViewport& d = gfxCmdBufState.prim.device->view;
        const GfxViewport& s = source->sceneViewport;
        SetClampedScissor(std::min(d.x + d.width, std::max(d.x, 0)),
                          std::min(d.y + d.height, std::max(d.y, 0)),
                          std::max(d.x, std::min(s.width, d.x + d.width)),
                          std::max(d.y, std::min(s.height, d.y + d.height)));
    }
    VGX::vrxCopyTex(cookie.surface.color, 1);
    VGX::vrxPixModeSync();
    VGX::vrxInvalidateTexAll();

    const GfxDevice* device = gfxCmdBufState.prim.device;
    VGX::vrxSetZMode(device->depthTestEnable, device->depthTestFunction, device->depthWriteEnable);
}

void RB_SetShadowParams(GfxCmdBufSourceState* source)
{
    R_SetShadowLookupMatrix(source, &s_shadowLookupMatrix);
}
