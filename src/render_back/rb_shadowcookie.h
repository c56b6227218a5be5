// Shadow cookies: the casters near the player drawn from above into a small texture that the lit world
// techniques project onto the ground.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

void RB_DrawShadowCookies(const GfxViewInfo* viewInfo);
// Loads the cookie's lookup matrix as the source state's shadow lookup matrix.
void RB_SetShadowParams(GfxCmdBufSourceState* source);
