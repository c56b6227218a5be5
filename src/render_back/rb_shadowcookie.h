// Shadow cookies: the casters near the player drawn from above into a small texture that the lit world
// techniques project onto the ground.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_state.h"

// Maps a world position to the cookie's texture coordinates (the source state's derivation makes it
// eye-relative). Kept from one cookie pass to the next; an empty caster list leaves it as it was.
extern GfxMatrix s_shadowLookupMatrix;

void RB_DrawShadowCookies(const GfxViewInfo* viewInfo);
// The view straight down onto the top of the box, its orthographic projection on the pipe, and the lookup
// matrix over the box.
void SetupCasterView(const float* mins, const float* maxs, GfxViewParms* viewParms);
// Loads the cookie's lookup matrix as the source state's shadow lookup matrix.
void RB_SetShadowParams(GfxCmdBufSourceState* source);
