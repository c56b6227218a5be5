// The crosshair driver: what the middle of the screen shows each frame (a turret's or vehicle's crosshair,
// a scope overlay, the pointer reticle at the crosshair position, the buddy's reticle), the rules that hide
// it, and its colour over friends and enemies.
#pragma once

struct WeaponDef;
struct cg_s;
struct playerState_s;

void CG_DrawCrosshair(int localClientNum);
void CG_DrawCrosshair_Buddy(int localClientNum);
bool AllowedToDrawCrosshair(int localClientNum, const playerState_s* predictedPlayerState);
bool AllowedToDrawCrosshair_Buddy(int localClientNum, const playerState_s* predictedPlayerState);
// cg_drawCrosshair is off.
bool CG_IsReticleTurnedOff(int localClientNum);
void CG_CalcCrosshairColor(int localClientNum, float alpha, float* color);
void CG_CalcCrosshairColor_Buddy(int localClientNum, float alpha, float* color);
void CG_DrawTurretCrossHair(int localClientNum);
void CG_DrawVehicleCrossHair(int localClientNum);
void CG_TransitionToAds(const cg_s* cgameGlob, const WeaponDef* weapDef, float posLerp, float* transScale,
                        float* transShift);
void CG_DrawAdsAimIndicator(int localClientNum, const WeaponDef* weapDef, const float* color, float x,
                            float y, float scale);
