// The state layer's least behaviour until it is merged: the words are kept as applied, the device takes
// the viewport, and a disabled stage forgets its texture.
#include "render_back/rb_state_pending_placeholder.h"

void R_ChangeState_0(GfxCmdBufState* state, unsigned int stateBits0)
{
    state->activeStateBits[0] = stateBits0;
}

void R_ChangeState_1(GfxCmdBufState* state, unsigned int stateBits1)
{
    state->activeStateBits[1] = stateBits1;
}

void R_SetCompleteState(GfxDevice*, const unsigned int*) {}

void R_SetDeviceViewport(GfxDevice* device, const GfxViewport* viewport, float, float)
{
    device->view = *viewport;
}

void R_DisableSampler(GfxCmdBufState* state, unsigned int stage)
{
    state->samplerTexture[stage] = nullptr;
}

GfxImage* R_OverrideGrayscaleImage(const dvar_s*)
{
    return nullptr;
}

void R_DrawIndexedPrimitiveUP(GfxCmdBufState*, const GfxDrawPrimArgs*) {}
