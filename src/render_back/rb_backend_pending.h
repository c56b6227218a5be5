// What the frame and the start-up call of the state records, the state layer, the tessellation buffer and
// the video start-up, until those are in: the least of each (see rb_backend_pending_placeholder.cpp).
#pragma once

#include "render_back/rb_state.h"

void R_InitCmdBufSourceState(GfxCmdBufSourceState* source, const GfxCmdBufInput* input, int cameraView);
void R_InitCmdBufState(GfxCmdBufState* state);
void R_ShutdownCmdBufState(GfxCmdBufState* state);
void R_SetRenderTargetSize(GfxCmdBufSourceState* source, GfxRenderTargetId id);
void R_SetRenderTarget(GfxCmdBufContext context, GfxRenderTargetId id);
void R_SetTexFilter();

extern unsigned char g_fogObjectDisable;

struct materialCommands_t
{
    unsigned int indexCount;
    unsigned int vertexCount;
};
extern materialCommands_t tess;
void RB_EndTessSurface();

void vrxInitRenderModeObj();
