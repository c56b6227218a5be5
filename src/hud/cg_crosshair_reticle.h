// Where the crosshair sits for the host and the buddy, and the pointer reticle's pieces: the side pips
// that show the weapon's spread, the centre dot and the blinking reticle shown while the remote points
// off the screen. Positions are offsets from the screen centre in virtual units.
#pragma once

struct cg_s;
struct WeaponDef;

void CG_CalcCrosshairPositionWii(const cg_s* cgameGlob, float* x, float* y);
// Nothing when cgameGlob is null.
void CG_CalcCrosshairPosition(const cg_s* cgameGlob, float* x, float* y);
void CG_CalcCrosshairPosition_Buddy(const cg_s* cgameGlob, float* x, float* y);
// spread receives the pips' distance from the centre (x, y).
void CG_CalcReticleSpread(const cg_s* cgameGlob, const WeaponDef* weapDef, const float* drawSize,
                          float transScale, float* spread);
void CG_CalcReticleSpread_Buddy(const cg_s* cgameGlob, const WeaponDef* weapDef, const float* drawSize,
                                float transScale, float* spread);
// The reticle colour's red, green and blue with alpha 1; alpha and aimSpreadScale change nothing.
void CG_CalcReticleColor(const float* reticleColor, float alpha, float aimSpreadScale, float* color);
void CG_CalcReticleImageOffset(const float* drawSize, float* offset);
void CG_DrawReticleSides(int localClientNum, const WeaponDef* weapDef, const float* baseColor, float centerX,
                         float centerY, float transScale, bool isBuddy);
void CG_DrawReticleCenter(int localClientNum, const WeaponDef* weapDef, const float* color, float centerX,
                          float centerY, float transScale, bool isBuddy);
// alpha and scale change nothing.
void CG_DrawWiiReticleCenter(int localClientNum, float centerX, float centerY, const float* basecolor,
                             float alpha, float scale, bool isBuddy, bool isGrenade);
void CG_DrawInvalidReticle(int localClientNum, float centerX, float centerY);
