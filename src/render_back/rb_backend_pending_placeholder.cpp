// The least of the state records, the state layer, the tessellation buffer and the video start-up that the
// frame and the start-up need until those are in: records reset to zero, nothing programmed.
#include "render_back/rb_backend_pending.h"

#include <cstring>

GfxCmdBufSourceState gfxCmdBufSourceState;
GfxCmdBufState gfxCmdBufState;
GfxDevice gWiiDevice;
const GfxCmdBufContext gfxCmdBufContext = {&gfxCmdBufSourceState, &gfxCmdBufState};
unsigned char g_fogObjectDisable;
materialCommands_t tess;

void R_InitCmdBufSourceState(GfxCmdBufSourceState* source, const GfxCmdBufInput* input, int cameraView)
{
    memcpy(&source->input, input, sizeof(*input));
    source->cameraView = cameraView;
}

void R_InitCmdBufState(GfxCmdBufState* state)
{
    GfxDevice* device = state->prim.device;
    memset(state, 0, sizeof(*state));
    state->prim.device = device;
    state->renderTargetId = R_RENDERTARGET_NONE;
}

void R_ShutdownCmdBufState(GfxCmdBufState*) {}

void R_SetRenderTargetSize(GfxCmdBufSourceState* source, GfxRenderTargetId id)
{
    source->renderTargetWidth = int(gfxRenderTargets[id].width);
    source->renderTargetHeight = int(gfxRenderTargets[id].height);
}

void R_SetRenderTarget(GfxCmdBufContext context, GfxRenderTargetId id)
{
    context.state->renderTargetId = id;
}

void R_SetTexFilter() {}

void RB_EndTessSurface()
{
    tess.indexCount = 0;
    tess.vertexCount = 0;
}

void vrxInitRenderModeObj() {}
