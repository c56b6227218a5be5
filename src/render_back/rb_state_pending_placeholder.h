// The state layer's entry points that the state records call, until the state layer is merged.
#pragma once

#include "render_back/rb_state.h"

struct GfxImage;
struct dvar_s;

void R_ChangeState_0(GfxCmdBufState* state, unsigned int stateBits0);
void R_ChangeState_1(GfxCmdBufState* state, unsigned int stateBits1);
void R_SetCompleteState(GfxDevice* device, const unsigned int* stateBits);
void R_SetDeviceViewport(GfxDevice* device, const GfxViewport* viewport, float nearZ, float farZ);
void R_DisableSampler(GfxCmdBufState* state, unsigned int stage);
GfxImage* R_OverrideGrayscaleImage(const dvar_s* dvar);
void R_DrawIndexedPrimitiveUP(GfxCmdBufState* state, const GfxDrawPrimArgs* args);
