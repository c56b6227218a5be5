// The tessellators of the twelve surface types: each binds its kind's per-object state, draws as many
// surfaces of the run as can share it and says how many it consumed (at least 1).
#pragma once

#include "render/r_drawsurf.h"
#include "render_back/rb_drawsurfs.h"

using GfxDrawSurfTessFunc = unsigned int (*)(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext);
extern const GfxDrawSurfTessFunc rb_tessTable[SF_NUM_SURFACE_TYPES];
