// The 3-D view of a frame and the closing pass that runs each view's own command list.
#pragma once

#include "render_back/rb_state.h"

struct GfxViewInfo;
struct GfxViewport;
struct GfxDrawSurfListInfo;

void RB_Draw3DInternal(const GfxViewInfo* viewInfo);
void RB_Draw3DCommon();

// The three draw methods: a view's draw, a view's own command list, and the closing pass over every view.
void RB_StandardDrawCommands(const GfxViewInfo* viewInfo);
void RB_StandardRenderCommands(const GfxViewInfo* viewInfo);
void RB_StandardDrawCommandsCommon();
void RB_FullbrightDrawCommands(const GfxViewInfo* viewInfo);
void RB_FullbrightRenderCommands(const GfxViewInfo* viewInfo);
void RB_FullbrightDrawCommandsCommon();
void RB_DebugShaderDrawCommands(const GfxViewInfo* viewInfo);
void RB_DebugShaderRenderCommands(const GfxViewInfo* viewInfo);
void RB_DebugShaderDrawCommandsCommon();

// The emissive list on a source state of its own.
void R_DrawEmissive(const GfxViewInfo* viewInfo, GfxCmdBuf* cmdBuf);
void R_DrawEmissiveCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext);

// One list of the fullbright or debug-shader method on a source state of its own; `userData` of the
// callbacks is the view.
void R_DrawFullbrightOrDebugShader(GfxDrawCallback callback, const GfxViewInfo* viewInfo,
                                   const GfxDrawSurfListInfo* info, GfxCmdBuf* cmdBuf);
void R_DrawFullbrightLitCallback(const void* userData, GfxCmdBufContext context,
                                 GfxCmdBufContext prepassContext);
void R_DrawFullbrightDecalCallback(const void* userData, GfxCmdBufContext context,
                                   GfxCmdBufContext prepassContext);
void R_DrawFullbrightEmissiveCallback(const void* userData, GfxCmdBufContext context,
                                      GfxCmdBufContext prepassContext);
void R_DrawDebugShaderLitCallback(const void* userData, GfxCmdBufContext context,
                                  GfxCmdBufContext prepassContext);
void R_DrawDebugShaderDecalCallback(const void* userData, GfxCmdBufContext context,
                                    GfxCmdBufContext prepassContext);
void R_DrawDebugShaderEmissiveCallback(const void* userData, GfxCmdBufContext context,
                                       GfxCmdBufContext prepassContext);

// The view's scissor rectangle, its values taken as 16-bit, with each edge clamped into the device's
// viewport (a rectangle outside it on one side is empty on that side); the box offset (0, 0).
void R_SetViewScissor(const GfxViewInfo* viewInfo, const GfxDevice* device);

// The back end's states left on the scene target in the view's 3-D view.
void RB_EndSceneRendering(GfxCmdBufContext context, const GfxCmdBufInput* input, const GfxViewInfo* viewInfo);
// The post-effect chain, the colour debug view and the sun's effects over the finished scene.
void RB_StandardPostEffects(const GfxViewInfo* viewInfo);
void RB_ApplyLatePostEffects(const GfxViewInfo* viewInfo);
// By "r_showFbColorDebug": nothing, the colour tiles ("Screen") or the channel-mixer tiles ("Feedback").
void RB_DrawDebugPostEffects();
void RB_ShowFbColorDebug_Screen();
void RB_ShowFbColorDebug_Feedback();

// The scene as render target and render-target size.
void R_SetResolvedScene(GfxCmdBufContext context);
// The scene target cleared to the front end's clear colour, on the back end's global states.
void R_SetAndClearSceneTarget(const GfxViewport* viewport);
void R_ClearForFrameBuffer(GfxDevice* device, const GfxViewport* viewport);
