// The back end's 2-D drawing that the front end's movie quad uses: texture maps bound with their sampler
// states, the 2-D quad batch and the ordinary stretch pic.
#pragma once

#include "render_back/rb_gx_state.h"
#include "render_back/rb_state.h"

struct GfxImage;
struct Material;

enum GfxPrimStatsTarget
{
    GFX_PRIM_STATS_WORLD = 0,
    GFX_PRIM_STATS_SMODELCACHED = 1,
    GFX_PRIM_STATS_SMODELRIGID = 2,
    GFX_PRIM_STATS_XMODELRIGID = 3,
    GFX_PRIM_STATS_XMODELSKINNED = 4,
    GFX_PRIM_STATS_BMODEL = 5,
    GFX_PRIM_STATS_FX = 6,
    GFX_PRIM_STATS_HUD = 7,
    GFX_PRIM_STATS_DEBUG = 8,
    GFX_PRIM_STATS_CODE = 9,
};

// A 2-D quad set-up is open: the command loop opens one for a run of 2-D commands and closes it after.
extern bool isDrawing2D;
void Init2DQuadRender();
void Finish2DQuadRender();
void RB_DrawStretchPic(const Material* material, float x, float y, float w, float h, float s0, float t0,
                       float s1, float t1, unsigned int color, GfxPrimStatsTarget statsTarget);
