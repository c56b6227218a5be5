// The order of a 3-D view's passes by the frame's draw method, the closing pass over every view's own
// command list, the colour debug views and the cloud area the lit passes offset their clouds by.
#include "render_back/rb_scene.h"

#include "core/common.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_light_grid.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "render/r_wind.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_postfx.h"
#include "render_back/rb_shadowcookie.h"
#include "render_back/rb_sun.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "vrx/vrx_gx.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Code constants of the list passes; what they mean lies with the materials that read them.
constexpr int CONST_SRC_CODE_EMISSIVE_PARMS = 77;
constexpr int CONST_SRC_CODE_LIT_PASS_PARMS = 94;
// Filled relative to the viewer: the view origin is taken off the cloud centre before it is set.
constexpr int CONST_SRC_CODE_CLOUD_WORLD_AREA = 95;
// The first of the channel mixer's three rows (30 to 32), read by the feedback debug view's material.
constexpr int CONST_SRC_CODE_COLOR_MATRIX_R = 30;

constexpr unsigned char CLEAR_ALL = GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_ALPHA;

// "r_showFbColorDebug"
constexpr int FB_COLOR_DEBUG_SCREEN = 1;
constexpr int FB_COLOR_DEBUG_FEEDBACK = 2;

// Centre x and y, radius, 0: set by the client game's cloud layer when a map's clouds load.
float r_cloudArea[4];

// Every command buffer of the back end programs the one graphics device.
void R_InitContext(const GfxBackEndData*, GfxCmdBuf* cmdBuf)
{
    // The frame data argument is not used. The standard method repeats this call before each list
    // pass, so each starts from a buffer tied to the device.
    cmdBuf->device = &gWiiDevice;
}

// The view's inputs read the frame being drawn.
void PointInputAtFrame(const GfxViewInfo* viewInfo)
{
    // Views travel through the back end as const, so the cast is needed to write the pointer. It
    // has to happen before a source state is initialised from the view's input.
    const_cast<GfxViewInfo*>(viewInfo)->input.data = const_cast<GfxBackEndData*>(backEndData);
}

void EndPendingSurface()
{
    // Batched indices are drawn with the state in force at the flush, so this must come before a
    // state change that should not affect them. With an empty batch it does nothing.
    if (tess.indexCount)
        RB_EndTessSurface();
}

// Widens the scissor to the device's whole viewport again, undoing what R_SetViewScissor narrowed.
void SetScissorToDevice(const GfxDevice* device)
{
    const GfxViewport& d = device->view;
    VGX::vrxSetScissor(uint32_t(d.x), uint32_t(d.y), uint32_t(d.width), uint32_t(d.height));
}

void DrawUnlitList(const void* userData, GfxCmdBufContext context, const GfxDrawSurfListInfo* info,
                   bool scissor)
{
    const auto* viewInfo = static_cast<const GfxViewInfo*>(userData);
    R_SetRenderTarget(context, R_RENDERTARGET_SCENE);
    // Without the flag the list is drawn under the scissor already in force, and none is put back
    // afterwards.
    if (scissor)
        R_SetViewScissor(viewInfo, context.state->prim.device);
    R_DrawSurfs(context, nullptr, info);
    if (scissor)
        SetScissorToDevice(context.state->prim.device);
}

// The back end's states reset from the view for drawing into `target`, the view begun at `viewport`.
void BeginViewOnGlobalState(const GfxCmdBufInput* input, const GfxViewInfo* viewInfo,
                            GfxRenderTargetId target, const GfxViewport* viewport)
{
    // Both halves of the global context are reset before the target is bound, since the binding
    // goes through that context. The caller ends the section with R_ShutdownCmdBufState.
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, input, 0);
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, target);
    R_SetRenderTarget(gfxCmdBufContext, target);
    R_BeginView(&gfxCmdBufSourceState, &viewInfo->sceneDef, &viewInfo->viewParms);
    R_SetViewportStruct(&gfxCmdBufSourceState, viewport);
}

// A view's own command list, from the global code inputs, into `target`.
void RunViewCommands(const GfxViewInfo* viewInfo, GfxRenderTargetId target)
{
    PointInputAtFrame(viewInfo);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    // The source was initialised from the global input, not the view's, so its frame pointer is
    // set separately from the one PointInputAtFrame wrote.
    gfxCmdBufSourceState.input.data = const_cast<GfxBackEndData*>(backEndData);
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, target);
    R_SetRenderTarget(gfxCmdBufContext, target);
    R_BeginView(&gfxCmdBufSourceState, &viewInfo->sceneDef, &viewInfo->viewParms);
    R_SetViewportStruct(&gfxCmdBufSourceState, &viewInfo->displayViewport);
    if (viewInfo->cmds)
        RB_ExecuteRenderCommandsLoop(viewInfo->cmds);
    // A view without a command list still passes through the whole set-up and this shutdown, so
    // the global states end up the same either way.
    R_ShutdownCmdBufState(&gfxCmdBufState);
}

// The three lists of an unlit method, then the sun (fullbright only), then the end of the scene.
void DrawUnlitMethod(const GfxViewInfo* viewInfo, GfxDrawCallback lit, GfxDrawCallback decal,
                     GfxDrawCallback emissive, bool drawSun)
{
    R_SetAndClearSceneTarget(&viewInfo->sceneViewport);
    GfxCmdBuf cmdBuf;
    R_InitContext(backEndData, &cmdBuf);
    // The three lists run on source states local to R_DrawFullbrightOrDebugShader; only the
    // command buffer is shared between them.
    R_DrawFullbrightOrDebugShader(lit, viewInfo, &viewInfo->litInfo, &cmdBuf);
    R_DrawFullbrightOrDebugShader(decal, viewInfo, &viewInfo->decalInfo, &cmdBuf);
    R_DrawFullbrightOrDebugShader(emissive, viewInfo, &viewInfo->emissiveInfo, &cmdBuf);
    if (drawSun)
    {
        // The sun is drawn from the global states, which the list passes did not set up for this
        // view, so they are begun afresh and shut down again around it.
        BeginViewOnGlobalState(&viewInfo->input, viewInfo, R_RENDERTARGET_SCENE, &viewInfo->sceneViewport);
        RB_DrawSun(viewInfo->localClientNum);
        R_ShutdownCmdBufState(&gfxCmdBufState);
    }
    RB_EndSceneRendering(gfxCmdBufContext, &viewInfo->input, viewInfo);
}

// The four tiles of the colour debug views in quarters of the render target: a half-size square in the
// middle of it, red, green, blue and alpha.
constexpr float s_debugTileQuarters[4][2] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}};
// Red is the top byte and alpha the bottom one, so 0x00FF00FF is opaque green. The alpha tile
// stays white and thus untinted.
constexpr unsigned int s_debugTileColors[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};

// Tile `tile` showing the texture from (s0, t0) to (s1, t1).
void DrawDebugTile(const Material* material, int tile, unsigned int rgba, float s0, float t0, float s1,
                   float t1)
{
    // On a 640 by 480 target a tile is 160 by 120; tile 3 starts at (320, 240) and ends at (480,
    // 360), leaving a border of one quarter on each side.
    const float w = float(gfxCmdBufSourceState.renderTargetWidth) * 0.25f;
    const float h = float(gfxCmdBufSourceState.renderTargetHeight) * 0.25f;
    RB_DrawStretchPic(material, s_debugTileQuarters[tile][0] * w, s_debugTileQuarters[tile][1] * h, w, h, s0,
                      t0, s1, t1, rgba, GFX_PRIM_STATS_CODE);
}
} // namespace

void R_SetCloudArea(float* area)
{
    // The four values are copied, so the caller may reuse its array afterwards.
    for (int i = 0; i < 4; ++i)
        r_cloudArea[i] = area[i];
}

float* R_GetCloudArea()
{
    // This is the live array, not a copy: a write through the pointer changes the clouds of later
    // passes.
    return r_cloudArea;
}

// ---- the view ---------------------------------------------------------------------------------------------

void RB_Draw3DInternal(const GfxViewInfo* viewInfo)
{
    // The wind is started before the switch, so it runs for each draw method, even the one that
    // draws no scene.
    R_WindStartBackend();
    switch (gfxDrawMethod.drawScene)
    {
    case GFX_DRAW_SCENE_NONE:
        // No scene is drawn, but the frame buffer is still made the current target, within a
        // matching init and shutdown.
        R_InitCmdBufState(&gfxCmdBufState);
        R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
        R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_FRAME_BUFFER);
        R_ShutdownCmdBufState(&gfxCmdBufState);
        break;
    case GFX_DRAW_SCENE_FULLBRIGHT:
        RB_FullbrightDrawCommands(viewInfo);
        break;
    case GFX_DRAW_SCENE_DEBUGSHADER:
        RB_DebugShaderDrawCommands(viewInfo);
        break;
    default:
        RB_StandardDrawCommands(viewInfo);
        break;
    }
}

void RB_Draw3DCommon()
{
    // The cases must stay in step with RB_Draw3DInternal, so that views drawn by one method have
    // their command lists run by the same one. Here too an unlisted value means the standard
    // method.
    switch (gfxDrawMethod.drawScene)
    {
    case GFX_DRAW_SCENE_NONE:
        break;
    case GFX_DRAW_SCENE_FULLBRIGHT:
        RB_FullbrightDrawCommandsCommon();
        break;
    case GFX_DRAW_SCENE_DEBUGSHADER:
        RB_DebugShaderDrawCommandsCommon();
        break;
    default:
        RB_StandardDrawCommandsCommon();
        break;
    }
}

void RB_StandardDrawCommands(const GfxViewInfo* viewInfo)
{
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_SCENE);
    GfxCmdBuf cmdBuf;
    R_InitContext(backEndData, &cmdBuf);
    // This method clears to white, whereas the unlit ones take their colour from R_GetClearColor.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_ClearScreen(gfxCmdBufState.prim.device, CLEAR_ALL, white, 1.0f, 0, &viewInfo->sceneViewport);

    g_fogBlendDisable = 0;
    // Fog has to be switched on, defined, and not disabled for objects. If one of these fails, the
    // fog type is left as it was, not set to none.
    if (r_fog->current.enabled && g_fogSet && !g_fogObjectDisable)
        VGX::SetFogType(GX_FOG_PERSP_EXP);

    // The cookies come before the lit pass because the lit world techniques sample them.
    if (sc_enable->current.enabled)
        RB_DrawShadowCookies(viewInfo);
    // Drops the index an earlier view left behind, so the lit pass does not start from that view's
    // light setting.
    lastLightSettingIndex = -1;
    R_DrawLit(viewInfo, &cmdBuf, nullptr, 0);
    R_InitContext(backEndData, &cmdBuf);
    // Decals follow the lit surfaces they lie on, and the emissive list comes after both.
    R_DrawDecal(viewInfo, &cmdBuf, nullptr);
    R_InitContext(backEndData, &cmdBuf);
    R_DrawEmissive(viewInfo, &cmdBuf);
    RB_EndSceneRendering(gfxCmdBufContext, &viewInfo->input, viewInfo);
    // Post effects need the finished scene, so they come last, after the scene's own states have
    // been shut down.
    RB_StandardPostEffects(viewInfo);
}

void RB_StandardRenderCommands(const GfxViewInfo* viewInfo)
{
    // The standard method runs the view's commands into the frame buffer; the fullbright and debug
    // methods use the scene target.
    RunViewCommands(viewInfo, R_RENDERTARGET_FRAME_BUFFER);
}

void RB_StandardDrawCommandsCommon()
{
    // The code after the loop reads view 0, so a frame without views has to leave here.
    if (!backEndData->viewInfoCount)
        return;
    for (unsigned int i = 0; i < backEndData->viewInfoCount; ++i)
        RB_StandardRenderCommands(&backEndData->viewInfo[i]);
    const GfxViewInfo* first = &backEndData->viewInfo[0];
    // Once all command lists have run, the global source goes back to the first view and into 2-D.
    // With two views, the lists of 0 and 1 run first and the state left behind is that of view 0.
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &first->input, 0);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_FRAME_BUFFER);
    R_BeginView(&gfxCmdBufSourceState, &first->sceneDef, &first->viewParms);
    R_SetViewportStruct(&gfxCmdBufSourceState, &first->displayViewport);
    R_Set2D(&gfxCmdBufSourceState);
    R_InitCmdBufState(&gfxCmdBufState);
    R_ShutdownCmdBufState(&gfxCmdBufState);
}

void RB_FullbrightDrawCommands(const GfxViewInfo* viewInfo)
{
    DrawUnlitMethod(viewInfo, R_DrawFullbrightLitCallback, R_DrawFullbrightDecalCallback,
                    R_DrawFullbrightEmissiveCallback, true);
}

void RB_FullbrightRenderCommands(const GfxViewInfo* viewInfo)
{
    RunViewCommands(viewInfo, R_RENDERTARGET_SCENE);
}

void RB_FullbrightDrawCommandsCommon()
{
    // No check for an empty frame is needed: the loop then runs zero times and nothing afterwards
    // reads a view.
    for (unsigned int i = 0; i < backEndData->viewInfoCount; ++i)
        RB_FullbrightRenderCommands(&backEndData->viewInfo[i]);
}

void RB_DebugShaderDrawCommands(const GfxViewInfo* viewInfo)
{
    DrawUnlitMethod(viewInfo, R_DrawDebugShaderLitCallback, R_DrawDebugShaderDecalCallback,
                    R_DrawDebugShaderEmissiveCallback, false);
}

void RB_DebugShaderRenderCommands(const GfxViewInfo* viewInfo)
{
    RunViewCommands(viewInfo, R_RENDERTARGET_SCENE);
}

void RB_DebugShaderDrawCommandsCommon()
{
    for (unsigned int i = 0; i < backEndData->viewInfoCount; ++i)
        RB_DebugShaderRenderCommands(&backEndData->viewInfo[i]);
}

// ---- the list passes --------------------------------------------------------------------------------------

void R_DrawEmissive(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf)
{
    // The pass has its own source state, so the constants it sets do not reach the global one.
    GfxCmdBufSourceState source;
    R_InitCmdBufSourceState(&source, &viewInfo->input, 1);
    R_SetRenderTargetSize(&source, R_RENDERTARGET_SCENE);
    R_SetViewportStruct(&source, &viewInfo->sceneViewport);
    // The view is passed both as the callback's user data and as the view itself. The null last
    // argument means there is no depth prepass buffer.
    R_DrawCall(R_DrawEmissiveCallback, viewInfo, &source, viewInfo, &viewInfo->emissiveInfo,
               &viewInfo->viewParms, cmdBuf, nullptr);
}

void R_DrawEmissiveCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    const auto* viewInfo = static_cast<const GfxViewInfo*>(userData);
    GfxCmdBufSourceState* source = context.source;
    R_SetCodeConstantIfChanged(source, CONST_SRC_CODE_EMISSIVE_PARMS, 0.0f, 0.0f, 1.0f, 1.0f);
    R_DrawSurfs(context, nullptr, &viewInfo->emissiveInfo);
    // The callback narrows no scissor itself, but still leaves the device's full viewport in force
    // for what is drawn next.
    SetScissorToDevice(context.state->prim.device);
}

// Callback and info must belong together: the callback takes its list from the view, not from
// info, so the lit callback has to come with litInfo.
void R_DrawFullbrightOrDebugShader(GfxDrawCallback callback, const GfxViewInfo* viewInfo,
                                   const GfxDrawSurfListInfo* info, GfxCmdBuf* cmdBuf)
{
    GfxCmdBufSourceState source;
    R_InitCmdBufSourceState(&source, &viewInfo->input, 1);
    R_SetRenderTargetSize(&source, R_RENDERTARGET_SCENE);
    R_SetViewportStruct(&source, &viewInfo->sceneViewport);
    R_SetWindShaderConstants(&source);
    R_SetCodeConstant(&source, CONST_SRC_CODE_LIT_PASS_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
    const float* cloud = R_GetCloudArea();
    const float* origin = viewInfo->viewParms.origin;
    // With the cloud centre at (1000, 500) and the viewer at (400, 100), the constant starts with
    // (600, 400). Radius and fourth component go through unchanged.
    R_SetCodeConstant(&source, CONST_SRC_CODE_CLOUD_WORLD_AREA, cloud[0] - origin[0], cloud[1] - origin[1],
                 cloud[2], cloud[3]);
    R_FlagModelWorldToObjectMatrixAsUpToDate(&source);
    R_DrawCall(callback, viewInfo, &source, viewInfo, info, &viewInfo->viewParms, cmdBuf, nullptr);
}

// The user data must be the GfxViewInfo that R_DrawFullbrightOrDebugShader hands to R_DrawCall;
// the cast is unchecked. The same holds for the other list callbacks.
void R_DrawFullbrightLitCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->litInfo, true);
}

void R_DrawFullbrightDecalCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->decalInfo, true);
}

void R_DrawFullbrightEmissiveCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->emissiveInfo, true);
}

void R_DrawDebugShaderLitCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->litInfo, true);
}

void R_DrawDebugShaderDecalCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    // Unlike the other five unlit callbacks, this one does not narrow the scissor to the view.
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->decalInfo, false);
}

void R_DrawDebugShaderEmissiveCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext)
{
    DrawUnlitList(userData, context, &static_cast<const GfxViewInfo*>(userData)->emissiveInfo, true);
}

// ---- the end of the scene and the post effects ------------------------------------------------------------

void RB_EndSceneRendering(GfxCmdBufContext context, const GfxCmdBufInput* input, const GfxViewInfo* viewInfo)
{
    // Nothing is drawn here: both halves of the context are reset, pointed at the scene target and
    // the view, and the state is shut down. The source keeps the view's set-up for later code.
    R_InitCmdBufSourceState(context.source, input, 0);
    R_InitCmdBufState(context.state);
    R_SetRenderTargetSize(context.source, R_RENDERTARGET_SCENE);
    R_BeginView(context.source, &viewInfo->sceneDef, &viewInfo->viewParms);
    R_SetViewportStruct(context.source, &viewInfo->sceneViewport);
    R_SetRenderTarget(context, R_RENDERTARGET_SCENE);
    // The pointer is tested first because the setting may not be registered yet.
    if (com_developer && Dvar_IntValue(com_developer))
        R_Set3D(context.source);
    R_ShutdownCmdBufState(context.state);
}

void RB_StandardPostEffects(const GfxViewInfo* viewInfo)
{
    // The frame pointer must be in the view's input before the next line initialises the source
    // from it.
    PointInputAtFrame(viewInfo);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &viewInfo->input, 0);
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetResolvedScene(gfxCmdBufContext);
    R_BeginView(&gfxCmdBufSourceState, &viewInfo->sceneDef, &viewInfo->viewParms);
    R_SetViewportStruct(&gfxCmdBufSourceState, &viewInfo->sceneViewport);
    RB_ApplyLatePostEffects(viewInfo);
    // The effects before this change the drawing state, so the scene target is bound again before
    // the sun's effects go over the picture.
    R_SetResolvedScene(gfxCmdBufContext);
    RB_DrawSunPostEffects(viewInfo->localClientNum, viewInfo->sunVisibility);
    R_ShutdownCmdBufState(&gfxCmdBufState);
}

void RB_ApplyLatePostEffects(const GfxViewInfo* viewInfo)
{
    RB_ProcessPostEffects(viewInfo);
    // The debug view is drawn after the real effects, so it shows and covers their result.
    R_SetResolvedScene(gfxCmdBufContext);
    RB_DrawDebugPostEffects();
}

void RB_DrawDebugPostEffects()
{
    switch (r_showFbColorDebug->current.integer)
    {
    case FB_COLOR_DEBUG_SCREEN:
        RB_ShowFbColorDebug_Screen();
        break;
    case FB_COLOR_DEBUG_FEEDBACK:
        RB_ShowFbColorDebug_Feedback();
        break;
    default:
        break;
    }
}

void RB_ShowFbColorDebug_Screen()
{
    // Surfaces batched earlier are flushed before the switch to 2-D, or they would be drawn with
    // the wrong matrices. The flush at the end does the same for the tiles.
    EndPendingSurface();
    R_Set2D(&gfxCmdBufSourceState);
    // The three colour tiles share one material and the whole texture, and differ only in place
    // and tint; alpha needs a material of its own.
    for (int tile = 0; tile < 3; ++tile)
        DrawDebugTile(rgm.frameColorDebugMaterial, tile, s_debugTileColors[tile], 0.0f, 0.0f, 1.0f, 1.0f);
    DrawDebugTile(rgm.frameAlphaDebugMaterial, 3, s_debugTileColors[3], 0.0f, 0.0f, 1.0f, 1.0f);
    EndPendingSurface();
}

void RB_ShowFbColorDebug_Feedback()
{
    EndPendingSurface();
    GfxCmdBufSourceState* source = &gfxCmdBufSourceState;
    R_Set2D(source);
    for (int tile = 0; tile < 4; ++tile)
    {
        // A colour tile takes its channel into its own row of the mixer and nothing else; the alpha tile
        // takes alpha into all three rows.
        for (int row = 0; row < 3; ++row)
        {
            // Tile 1 gives the rows (0,0,0,0), (0,1,0,0), (0,0,0,0), so only green survives. Tile
            // 3 gives (0,0,0,1) three times, showing alpha as grey.
            float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (tile == 3)
                value[3] = 1.0f;
            else if (tile == row)
                value[row] = 1.0f;
            R_SetCodeConstant(source, CONST_SRC_CODE_COLOR_MATRIX_R + row, value[0], value[1], value[2], value[3]);
        }
        // The tile's own quarter of the texture.
        const float s0 = s_debugTileQuarters[tile][0] * 0.25f;
        // Tile 3 reads from (0.5, 0.5) to (0.75, 0.75), the same part of the texture as the part
        // of the target it covers.
        const float t0 = s_debugTileQuarters[tile][1] * 0.25f;
        DrawDebugTile(rgm.colorChannelMixerMaterial, tile, 0xFFFFFFFF, s0, t0, s0 + 0.25f, t0 + 0.25f);
        // The tiles share a material and differ in their constants, so each is flushed before the
        // next one overwrites the rows.
        EndPendingSurface();
    }
}
// ---- render targets, scissor and clears -------------------------------------------------------------------

void R_SetViewScissor(const GfxViewInfo* viewInfo, const GfxDevice* device)
{
    const GfxViewport& s = viewInfo->scissorViewport;
    const GfxViewport& d = device->view;
    const int x = uint16_t(s.x), y = uint16_t(s.y);
    const int width = uint16_t(s.width), height = uint16_t(s.height);
    // Both edges are clamped to the device's viewport before the size is taken. On a device 640
    // wide, a view at x 600 with width 100 gives 600 to 640, so 40 remain; a view wholly to the
    // right gives a width of 0, not a negative one.
    const int left = std::min(std::max(x, d.x), d.x + d.width);
    const int right = std::min(std::max(x + width, d.x), d.x + d.width);
    const int top = std::min(std::max(y, d.y), d.y + d.height);
    const int bottom = std::min(std::max(y + height, d.y), d.y + d.height);
    // The offset is zeroed so that the scissor below is measured in unshifted target coordinates.
    VGX::vrxSetScissorBoxOffset(0, 0);
    VGX::vrxSetScissor(uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top));
}

void R_SetResolvedScene(GfxCmdBufContext context)
{
    // The source holds the target's size and the state its binding. They are set together because
    // 2-D placement, such as the debug tiles', is worked out from the size.
    R_SetRenderTargetSize(context.source, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(context, R_RENDERTARGET_SCENE);
}

void R_SetAndClearSceneTarget(const GfxViewport* viewport)
{
    // The global state is opened and shut down around the clear alone, so the caller begins its
    // own afterwards. The source keeps the scene target's size.
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_SCENE);
    R_ClearForFrameBuffer(gfxCmdBufState.prim.device, viewport);
    R_ShutdownCmdBufState(&gfxCmdBufState);
}

void R_ClearForFrameBuffer(GfxDevice* device, const GfxViewport* viewport)
{
    float color[4];
    R_GetClearColor(color);
    R_ClearScreen(device, CLEAR_ALL, color, 1.0f, 0, viewport);
}
