// The full-screen effects of the view: depth of field from the server, the poison tint, water sheeting
// and the burning film.
#pragma once

struct cg_s;

void CG_UpdateSceneDepthOfField(cg_s* cgameGlob);
void CG_UpdatePoisonFX(cg_s* cgameGlob);
void CG_UpdateWaterSheetingFX(cg_s* cgameGlob, int localClientNum);
void CG_UpdateFlameFX(cg_s* cgameGlob);
void CG_UpdateMotionBlur(cg_s* cgameGlob, int localClientNum);
// A negative duration is 3,000 ms; 0 never times out.
void CG_StartWaterSheetFX(int localClientNum, int duration);
void CG_StopWaterSheetFX(int localClientNum);
// On starts the burning film; off starts its fade unless one runs.
void CG_SetupFlameFX(int localClientNum, int on);
void CG_ResetFullscreenFX(int localClientNum);
