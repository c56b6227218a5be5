// What stays fixed for a whole frame once the client game has described its view: the scene time, the
// level-of-detail parameters, the frame's fog and the frame's sun.
#pragma once

#include "render/r_globals.h"
#include "render/r_refdef.h"

// The once-per-frame set-up, after the scene is cleared and before anything is added to it.
void R_SetLodOrigin(const refdef_s* refdef);
// Level-of-detail parameters from a view: origin, ramps widened with the vertical field of view, and the
// size-cull thresholds.
void R_UpdateLodParms(const refdef_s* refdef, GfxLodParms* lodParms);
// The corrected parameters of the view's local client, rebuilt for each rendered view.
void R_CorrectLodScale(const refdef_s* refdef);
// The world's sun with the level's direction and colour overrides, and whether its direction moved.
void R_UpdateFrameSun();
// The unit direction between two directions at a time of a sweep from beginTime to endTime; a zero
// vector (the middle of a sweep to the opposite direction) stays zero.
void R_LerpDir(const float* from, const float* to, int beginTime, int endTime, int time, float* out);

#ifdef BRANDVELL_TEST_HOOKS
// The viewpoint captured when r_lockPvs last changed.
const GfxViewParms& R_LockPvsViewParms();
#endif
