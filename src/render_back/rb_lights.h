// A list's shadowable light loaded into the source state, and how bright the world is at a point.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

// Loads the list's light, if it has one, before the list is drawn.
void R_SetDrawSurfsShadowableLight(GfxCmdBufSourceState* source, const GfxDrawSurfListInfo* info);
// Four bytes: the world's light at a point.
void R_GetAverageLightingAtPoint(const float* samplePos, unsigned char* outColor);
