// What the compass layers of the objectives and the actor and vehicle markers take from the compass
// frame: its console variables, the fade, the layer rectangle, the icon sizes and the pointer radius.
#pragma once

#include "hud/cg_ownerdraw.h" // CompassType

struct cg_s;
struct dvar_s;
struct rectDef_s;

// The client registers compassMaxRange into the server game's handle (game/g_dvars.h).
extern const dvar_s* compassSize;
extern const dvar_s* compassMinRange;
extern const dvar_s* compassMinRadius;
extern const dvar_s* compassSoundPingFadeTime;
extern const dvar_s* compassFriendlyWidth;
extern const dvar_s* compassFriendlyHeight;
extern const dvar_s* compassRotation;
extern const dvar_s* compassTickertapeStretch;
extern const dvar_s* compassObjectiveWidth;
extern const dvar_s* compassObjectiveHeight;
extern const dvar_s* compassObjectiveMaxRange;
extern const dvar_s* compassObjectiveMinAlpha;
extern const dvar_s* compassObjectiveNumRings;
extern const dvar_s* compassObjectiveRingTime;
extern const dvar_s* compassObjectiveRingSize;
extern const dvar_s* compassObjectiveIconWidth;
extern const dvar_s* compassObjectiveIconHeight;
extern const dvar_s* compassObjectiveNearbyDist;
extern const dvar_s* compassObjectiveDetailDist;
extern const dvar_s* compassObjectiveMinHeight;
extern const dvar_s* compassObjectiveMaxHeight;
extern const dvar_s* compassPartialType;
extern const dvar_s* compassShowEnemies;
extern const dvar_s* compassIconTankWidth;
extern const dvar_s* compassIconTankHeight;
extern const dvar_s* compassIconOtherVehWidth;
extern const dvar_s* compassIconOtherVehHeight;
extern const dvar_s* cg_hudMapFriendlyWidth;
extern const dvar_s* cg_hudMapFriendlyHeight;
extern const dvar_s* cg_hudMapBorderWidth;

void CG_CompassRegisterDvars();
float CG_FadeCompass(int localClientNum, int displayStartTime, CompassType compassType);
void CG_CompassCalcDimensions(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* parentRect,
                              const rectDef_s* rect, float* x, float* y, float* w, float* h);
void CalcCompassPointerSize(CompassType compassType, float* w, float* h);
void CalcCompassFriendlySize(CompassType compassType, float* w, float* h);
void CG_CalcCompassPointerRadius(float* radius, float distance);
void CG_CompassApplyPointerRadiusScale(float* radius);
