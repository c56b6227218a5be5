// The render world as far as the renderer's front end reads it so far; the world load fills the rest.
#pragma once

#include "render/r_refdef.h"
#include "render/r_sun.h"

struct GfxWorld
{
    const char* name;
    sunflare_t sun;
    GfxLight sunLight;
};

// Rebuilds the world's sun light from the light tweak settings.
void R_UpdateLightsFromDvars();
