// The executors of the render commands, one per command id, called only by the command loop.
#pragma once

// Declares the functions that carry out queued drawing and screen commands: material colour, saved
// screens, clears, viewport and projection, pictures, text, points, lines, triangles and video.
// They share one signature, so a loop can choose one by command id and call it the same way. The
// execution state is the only argument and nothing is returned, so whatever a command reads or
// advances has to go through that state or through globals. The state is merely declared here,
// which lets a file include this header without its layout.
struct GfxRenderCommandExecState;

void RB_SetMaterialColorCmd(GfxRenderCommandExecState* execState);
void RB_SaveScreenCmd(GfxRenderCommandExecState* execState);
void RB_SaveScreenSectionCmd(GfxRenderCommandExecState* execState);
void RB_ClearScreenCmd(GfxRenderCommandExecState* execState);
void RB_SetViewportCmd(GfxRenderCommandExecState* execState);
void RB_StretchPicCmd(GfxRenderCommandExecState* execState);
void RB_StretchPicCmdFlipST(GfxRenderCommandExecState* execState);
void RB_StretchPicRotateXYCmd(GfxRenderCommandExecState* execState);
void RB_StretchPicRotateSTCmd(GfxRenderCommandExecState* execState);
void RB_StretchRawCmd(GfxRenderCommandExecState* execState);
void RB_DrawQuadPicCmd(GfxRenderCommandExecState* execState);
void RB_DrawFullScreenColoredQuadCmd(GfxRenderCommandExecState* execState);
void RB_DrawText2DCmd(GfxRenderCommandExecState* execState);
void RB_DrawText3DCmd(GfxRenderCommandExecState* execState);
void RB_BlendSavedScreenBlurredCmd(GfxRenderCommandExecState* execState);
void RB_BlendSavedScreenFlashedCmd(GfxRenderCommandExecState* execState);
void RB_DrawPointsCmd(GfxRenderCommandExecState* execState);
void RB_DrawLinesCmd(GfxRenderCommandExecState* execState);
void RB_DrawTrianglesCmd(GfxRenderCommandExecState* execState);
void RB_DrawQuadList2DCmd(GfxRenderCommandExecState* execState);
void RB_ProjectionSetCmd(GfxRenderCommandExecState* execState);
void RB_DrawBinkCmd(GfxRenderCommandExecState* execState);
