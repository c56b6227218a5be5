// The back end's state records: their reset, the switch between the scene's 3-D view and screen views,
// the per-view set-up and the viewport and render-target-size bookkeeping.
#include "render_back/rb_state.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_material.h"
#include "render_back/rb_gx_state.h"
#include "vrx/vrx_gx.h"

#include <cstring>
#include <iterator>

// A draw works on a pair of records: R_BeginView loads a view into the source state, and a GPU
// state remembers what its device was given. Writers here raise version counters beside the
// constants and matrices they change, which tells readers that a derived or loaded copy is stale.
// The view mode works as a cache key: R_Set3D and R_Set2D return at once when it matches, and
// setting a viewport clears it so that the next switch rebuilds the view. Target size comes first,
// then the viewport, then the view switch, since each step reads what the one before it stored.
GfxCmdBufInput gfxCmdBufInput;
GfxCmdBufSourceState gfxCmdBufSourceState;
GfxCmdBufState gfxCmdBufState;
const GfxCmdBufContext gfxCmdBufContext = {&gfxCmdBufSourceState, &gfxCmdBufState};
GfxDevice gWiiDevice;

namespace
{
constexpr unsigned int DEFAULT_STATE_BITS_0 = 0x18004800;
constexpr unsigned int DEFAULT_STATE_BITS_1 = 0x00000002;

// From 33 up, a constant the front end writes rarely keeps a view's own value: no pass writes it again.
constexpr int FIRST_KEPT_RARE_CONST = 33;

// The largest float below 1: a 2-D picture lies at the very back, yet in front of the far plane.
constexpr float SCREEN_DEPTH = 0.99999994f;

// The pipe takes the projection's depth scale in units of 100000.
constexpr float PROJECTION_DEPTH_SCALE_UNIT = 100000.0f;

constexpr GfxViewportBehavior s_viewportBehaviorForRenderTarget[] = {
    GFX_USE_VIEWPORT_FULL,     // SAVED_SCREEN
    GFX_USE_VIEWPORT_FOR_VIEW, // FRAME_BUFFER
    GFX_USE_VIEWPORT_FOR_VIEW, // SCENE
    GFX_USE_VIEWPORT_FULL,     // RESOLVED_POST_SUN
    GFX_USE_VIEWPORT_FULL,     // RESOLVED_SCENE
    GFX_USE_VIEWPORT_FULL,     // FLOAT_Z
    GFX_USE_VIEWPORT_FOR_VIEW, // DYNAMICSHADOWS
    GFX_USE_VIEWPORT_FOR_VIEW, // SHADOWCOOKIE
    GFX_USE_VIEWPORT_FULL,     // SHADOWCOOKIE_BLUR
    GFX_USE_VIEWPORT_FULL,     // POST_EFFECT_SRC
    GFX_USE_VIEWPORT_FULL,     // POST_EFFECT_GODRAYS
    GFX_USE_VIEWPORT_FULL,     // POST_EFFECT_0
    GFX_USE_VIEWPORT_FULL,     // POST_EFFECT_1
    GFX_USE_VIEWPORT_FOR_VIEW, // SHADOWMAP_SUN
    GFX_USE_VIEWPORT_FOR_VIEW, // SHADOWMAP_SPOT
};
// Entries are found by target id, so they must follow the enum's order. The check catches a
// missing entry but not two swapped ones.
static_assert(std::size(s_viewportBehaviorForRenderTarget) == R_RENDERTARGET_COUNT);

void SetEyeOffset(GfxCmdBufSourceState* source, float x, float y, float z)
{
    source->eyeOffset[0] = x;
    source->eyeOffset[1] = y;
    source->eyeOffset[2] = z;
    source->eyeOffset[3] = 1.0f;
}

// The view matrix with row 3 moved so that eye-relative positions land where absolute ones did.
void RebasedViewMatrix(const GfxCmdBufSourceState* source, GfxMatrix* out)
{
    *out = source->viewParms.viewMatrix;
    const float eye[4] = {source->eyeOffset[0], source->eyeOffset[1], source->eyeOffset[2], 1.0f};
    // For an eye-relative p - eye, the rotation rows now add eye * view, so the result equals p *
    // view. The eye's w of 1 carries the old translation row into the sum; with a zero eye the
    // matrix is unchanged.
    MatrixTransformVector44(eye, out->m, out->m[3]);
}
} // namespace

void R_SetCodeConstant(GfxCmdBufSourceState* source, int index, float x, float y, float z, float w)
{
    float* c = source->input.consts[index];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
    // The counter is an unsigned short and wraps from 65535 to 0, so a different version means a
    // change, but a larger one does not mean a later one.
    ++source->constVersions[index];
}

void R_SetCodeConstantIfChanged(GfxCmdBufSourceState* source, int index, float x, float y, float z, float w)
{
    const float* c = source->input.consts[index];
    // The comparison is exact: 0 and -0 count as equal, while a NaN equals nothing and is
    // therefore written on each call.
    if (c[0] == x && c[1] == y && c[2] == z && c[3] == w)
        return;
    R_SetCodeConstant(source, index, x, y, z, w);
}

void R_InitCmdBufSourceState(GfxCmdBufSourceState* source, const GfxCmdBufInput* input, int cameraView)
{
    // Clearing comes before the copy, so the input must not lie inside this source state. It also
    // leaves the view mode at NONE and viewParms3D null; R_BeginView has to run before R_Set3D can
    // read through that pointer.
    memset(source, 0, sizeof(*source));
    source->input = *input;
    // Ownership is judged by address alone: a block anywhere else counts as a view's own, even
    // with the same contents as the global one.
    const bool ownInput = input != &gfxCmdBufInput;
    for (int i = 0; i < CONST_SRC_CODE_COUNT; ++i)
    {
        if (ownInput && s_codeConstUpdateFreq[i] == MTL_UPDATE_RARELY && i >= FIRST_KEPT_RARE_CONST)
        {
            // Version 1 sets a kept constant apart from the reset ones, which stay at the cleared
            // version 0.
            source->constVersions[i] = 1;
            continue;
        }
        float* c = source->input.consts[i];
        c[0] = CODE_CONST_UNSET;
        c[1] = CODE_CONST_UNSET;
        c[2] = CODE_CONST_UNSET;
        c[3] = 0.0f;
    }
    source->skinnedPlacement.base.quat[3] = 1.0f;
    source->skinnedPlacement.scale = 1.0f;
    source->cameraView = cameraView;
}

void R_SetDefaultStateBits(unsigned int* bits)
{
    bits[0] = DEFAULT_STATE_BITS_0;
    bits[1] = DEFAULT_STATE_BITS_1;
}

void R_InitCmdBufState(GfxCmdBufState* state)
{
    // The caller must have stored the device already, as it is read here and carried across the
    // clearing. The cleared viewport is 0 x 0, so the first real one passed to R_SetViewport
    // differs and is applied.
    GfxDevice* device = state->prim.device;
    memset(state, 0, sizeof(*state));
    state->prim.device = device;
    state->depthRangeType = GFX_DEPTH_RANGE_FULL;
    state->depthRangeNear = 0.0f;
    state->depthRangeFar = 1.0f;
    state->renderTargetId = R_RENDERTARGET_NONE;
    R_SetDefaultStateBits(state->activeStateBits);
    R_SetDefaultStateBits(state->refStateBits);
    R_SetCompleteState(device, state->activeStateBits);
}

void R_ShutdownCmdBufState(GfxCmdBufState*) {}

void R_DrawCall(GfxDrawCallback callback, const void* userData, GfxCmdBufSourceState* source,
                const GfxViewInfo* viewInfo, const GfxDrawSurfListInfo*, const GfxViewParms* viewParms,
                GfxCmdBuf* cmdBuf, GfxCmdBuf* prepassCmdBuf)
{
    // Both contexts share this one source state, so the view is begun once, while each GPU state
    // tracks its own device. The GPU states live on this stack frame, and the callback must not
    // keep pointers to them.
    R_BeginView(source, &viewInfo->sceneDef, viewParms);
    GfxCmdBufState state;
    state.prim.device = cmdBuf->device;
    R_InitCmdBufState(&state);
    if (prepassCmdBuf)
    {
        GfxCmdBufState prepassState;
        prepassState.prim.device = prepassCmdBuf->device;
        R_InitCmdBufState(&prepassState);
        callback(userData, {source, &state}, {source, &prepassState});
        R_ShutdownCmdBufState(&prepassState);
    }
    else
    {
        callback(userData, {source, &state}, {nullptr, nullptr});
    }
    R_ShutdownCmdBufState(&state);
}

void R_BeginView(GfxCmdBufSourceState* source, const GfxSceneDef* sceneDef, const GfxViewParms* viewParms)
{
    source->sceneDef = *sceneDef;
    // The pointer is kept, not a copy: R_Set3D reads through it on each return from a screen view,
    // so the parameters must stay alive and in place while the source uses this view.
    source->viewParms3D = viewParms;
    source->skinnedPlacement.base.origin[0] = sceneDef->viewOffset[0];
    source->skinnedPlacement.base.origin[1] = sceneDef->viewOffset[1];
    source->skinnedPlacement.base.origin[2] = sceneDef->viewOffset[2];
    // Without this a source still in 3-D mode would make R_Set3D return early and keep the
    // previous view's matrices.
    source->viewMode = VIEW_MODE_NONE;
    R_Set3D(source);
    source->materialTime = 0.0f;
    R_SetGameTime(source, source->sceneDef.floatTime);
    // Needs the inverse matrix that R_Set3D has just copied in, and the rebased matrix after it
    // needs the eye offset set there.
    R_DeriveNearPlaneConstantsForView(source);
    RebasedViewMatrix(source, &source->world2ViewMatrix);

    const float(*p)[4] = source->viewParms.projectionMatrix.m;
    // GX multiplies column vectors, so p[2][0] here is its row 0, column 2. Its perspective form
    // takes w as minus view z, hence the changed sign on the terms that multiply z; p[3][2]
    // multiplies w and keeps its sign.
    const float projection[7] = {float(GX_PERSPECTIVE),
                                 p[0][0],
                                 -p[2][0],
                                 p[1][1],
                                 -p[2][1],
                                 -p[2][2] / PROJECTION_DEPTH_SCALE_UNIT,
                                 p[3][2]};
    VGX::vrxSetProjectionv(projection);
}

void R_Set3D(GfxCmdBufSourceState* source)
{
    if (source->viewMode == VIEW_MODE_3D)
        return;
    source->viewMode = VIEW_MODE_3D;
    // Copied afresh because R_CmdBufSet2D overwrites the matrices in viewParms.
    source->viewParms = *source->viewParms3D;
    // The origin's w acts as a switch: non-zero makes positions eye-relative, zero leaves them
    // absolute with an identity world matrix.
    if (source->viewParms.origin[3] != 0.0f)
        SetEyeOffset(source, source->viewParms.origin[0], source->viewParms.origin[1],
                     source->viewParms.origin[2]);
    else
        SetEyeOffset(source, 0.0f, 0.0f, 0.0f);
    R_CmdBufSet3D(source);
}

void R_CmdBufSet3D(GfxCmdBufSourceState* source)
{
    ++source->matrixVersions[MATRIX_FAMILY_VIEW];
    ++source->matrixVersions[MATRIX_FAMILY_PROJECTION];
    ++source->matrixVersions[MATRIX_FAMILY_VIEW_PROJECTION];
    GfxMatrix* world = R_GetActiveWorldMatrix(source);
    R_MatrixIdentity44(world->m);
    // Row 3 holds the translation. With the eye at x = 100, a point at x = 130 comes out at 30,
    // which keeps numbers small near the eye.
    world->m[3][0] = -source->eyeOffset[0];
    world->m[3][1] = -source->eyeOffset[1];
    world->m[3][2] = -source->eyeOffset[2];
}

void R_Set2D(GfxCmdBufSourceState* source)
{
    if (source->viewMode == VIEW_MODE_2D)
        return;
    source->viewMode = VIEW_MODE_2D;
    source->viewportIsDirty = true;
    SetEyeOffset(source, 0.0f, 0.0f, 0.0f);
    GfxViewport viewport;
    // The mode must already be 2-D here, because R_GetViewport then returns the rectangle without
    // r_scaleViewport applied.
    R_GetViewport(source, &viewport);
    R_CmdBufSet2D(source, &viewport);
}

void R_CmdBufSet2D(GfxCmdBufSourceState* source, const GfxViewport* viewport)
{
    GfxMatrix projection = {};
    // Clip x is 2x / width - 1 and clip y is 1 - 2y / height. In a 640 x 480 viewport, pixel (0,
    // 0) lands at (-1, 1) and pixel (320, 240) at (0, 0). Neither dimension may be zero.
    projection.m[0][0] = 2.0f / float(viewport->width);
    projection.m[1][1] = -2.0f / float(viewport->height);
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    projection.m[3][2] = SCREEN_DEPTH;
    projection.m[3][3] = 1.0f;
    GfxViewParms& view = source->viewParms;
    R_MatrixIdentity44(view.viewMatrix.m);
    view.projectionMatrix = projection;
    view.viewProjectionMatrix = projection;
    // A screen view has no usable inverse: it is all zeros until R_Set3D copies the scene's
    // parameters back.
    view.inverseViewProjectionMatrix = {};
    ++source->matrixVersions[MATRIX_FAMILY_VIEW];
    ++source->matrixVersions[MATRIX_FAMILY_PROJECTION];
    ++source->matrixVersions[MATRIX_FAMILY_VIEW_PROJECTION];
    R_MatrixIdentity44(R_GetActiveWorldMatrix(source)->m);
}

void R_DeriveNearPlaneConstantsForView(GfxCmdBufSourceState* source)
{
    const float(*inv)[4] = source->viewParms.inverseViewProjectionMatrix.m;
    const float* origin = source->viewParms.origin;
    // Row 3 of the inverse is the clip point (0, 0, 0, 1) taken back to the world, the centre of
    // the near plane. Dividing by its w gives the position, and subtracting the origin makes it
    // relative to the eye. A zero inverse from a screen view would divide by zero.
    const float w = inv[3][3];
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_ORG, inv[3][0] / w - origin[0], inv[3][1] / w - origin[1],
                 inv[3][2] / w - origin[2], 0.0f);
    // The clip range from -1 to 1 is 2 wide, so this vector spans the whole near plane from left
    // to right. The y step is negative and runs from top to bottom.
    const float dx = 2.0f / w;
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_DX, dx * inv[0][0], dx * inv[0][1], dx * inv[0][2], 0.0f);
    const float dy = -2.0f / w;
    R_SetCodeConstant(source, CONST_SRC_CODE_NEARPLANE_DY, dy * inv[1][0], dy * inv[1][1], dy * inv[1][2], 0.0f);
}

void R_GetViewport(const GfxCmdBufSourceState* source, GfxViewport* out)
{
    if (source->viewportBehavior == GFX_USE_VIEWPORT_FULL)
        *out = {0, 0, source->renderTargetWidth, source->renderTargetHeight};
    else
        *out = source->sceneViewport;
    if (source->viewMode == VIEW_MODE_2D)
        return;
    const float scale = r_scaleViewport->current.value;
    if (scale == 1.0f)
        return;
    const float width = float(out->width);
    const float height = float(out->height);
    // Shrinks about the centre: 640 x 480 at scale 0.5 becomes 320 x 240, moved in by 160 and 120.
    // Only the output is changed, so repeated calls do not shrink the stored scene viewport
    // further.
    out->x += int(0.5f * width * (1.0f - scale));
    out->y += int(0.5f * height * (1.0f - scale));
    out->width = int(width * scale);
    out->height = int(height * scale);
    if (out->width < 1)
        out->width = 1;
    if (out->height < 1)
        out->height = 1;
}

void R_UpdateViewport(GfxCmdBufSourceState* source, const GfxViewport* viewport)
{
    source->viewportIsDirty = false;
    const float targetWidth = float(source->renderTargetWidth);
    const float targetHeight = float(source->renderTargetHeight);
    R_SetCodeConstant(source, CONST_SRC_CODE_RENDER_TARGET_SIZE, targetWidth, targetHeight, 1.0f / targetWidth,
                 1.0f / targetHeight);
    // Clip xy times the dimensions plus the offset gives coordinates over the target. For a 320 x
    // 240 viewport at (320, 0) on a 640 x 480 target, the halves are 0.25 and the offset is (0.75,
    // 0.25), so clip x from -1 to 1 covers 0.5 to 1. The target size must be set and non-zero.
    const float halfWidth = 0.5f * float(viewport->width) / targetWidth;
    const float halfHeight = 0.5f * float(viewport->height) / targetHeight;
    R_SetCodeConstant(source, CONST_SRC_CODE_VIEWPORT_DIMENSIONS, halfWidth, -halfHeight, 0.0f, 1.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_VIEWPORT_OFFSET, float(viewport->x) / targetWidth + halfWidth,
                 float(viewport->y) / targetHeight + halfHeight, 0.0f, 0.0f);
}

void R_SetViewport(GfxCmdBufState* state, const GfxViewport* viewport)
{
    const GfxViewport& v = state->viewport;
    if (v.x == viewport->x && v.y == viewport->y && v.width == viewport->width &&
        v.height == viewport->height)
        return;
    state->viewport = *viewport;
    R_SetDeviceViewport(state->prim.device, viewport, state->depthRangeNear, state->depthRangeFar);
}

void R_SetViewportStruct(GfxCmdBufSourceState* source, const GfxViewport* viewport)
{
    source->sceneViewport = *viewport;
    // Forces the next R_Set2D to rebuild its pixel projection, which depends on the viewport's
    // size.
    source->viewMode = VIEW_MODE_NONE;
    source->viewportIsDirty = true;
}

void R_SetViewportValues(GfxCmdBufSourceState* source, int x, int y, int width, int height)
{
    const GfxViewport viewport = {x, y, width, height};
    R_SetViewportStruct(source, &viewport);
}

void R_SetFullViewport(GfxCmdBufSourceState* source)
{
    // Reads the stored target size, so R_SetRenderTargetSize has to come first when the target
    // changes.
    R_SetViewportValues(source, 0, 0, source->renderTargetWidth, source->renderTargetHeight);
}

GfxViewportBehavior R_ViewportBehaviorForRenderTarget(GfxRenderTargetId id)
{
    // The id indexes the table directly and must be a real target, below R_RENDERTARGET_COUNT.
    return s_viewportBehaviorForRenderTarget[id];
}

void R_SetRenderTargetSize(GfxCmdBufSourceState* source, GfxRenderTargetId id)
{
    // Neither the view mode nor the dirty flag is touched here; a viewport setter called
    // afterwards resets both.
    source->viewportBehavior = R_ViewportBehaviorForRenderTarget(id);
    source->renderTargetWidth = int(gfxRenderTargets[id].width);
    source->renderTargetHeight = int(gfxRenderTargets[id].height);
}
