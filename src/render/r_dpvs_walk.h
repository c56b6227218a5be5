// The portal walk's entry points beside the scene's: the eye and its near and far planes, and the sun's
// walk that fills the world's cell-caster matrix at load.
#pragma once

#include "render/r_backend_data.h" // GfxViewParms
#include "render/r_utils.h"        // DpvsPlane

// The eye at the view's origin, the near plane 0.1 behind it along the forward axis and, when there is a
// far distance, the far plane.
void R_SetupDpvsForPoint(const GfxViewParms* viewParms);
// Appends the near plane and, when there is one, the far plane; the new count.
int R_AddNearAndFarClipPlanes(DpvsPlane* planes, int planeCount);
// Fills each cell's row of the world's cell-caster matrix with the cells the sun reaches from it through
// portals; all zero for a world without a sun.
void R_GenerateShadowMapCasterCells();

#ifdef BRANDVELL_TEST_HOOKS
#include "render/r_workers.h"
// When set, sees each cell command the walk issues, before it runs.
extern void (*r_dpvsCellCmdHook)(WorkerCmdType type, const void* data);
#endif
