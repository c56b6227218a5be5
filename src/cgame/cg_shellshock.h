// Shellshock and flashbang: muffled sound, capped turning, a wobbling camera and the screen blends of a
// shock the server put in the player state.
#pragma once

// Declares the three stages of a shock: a start that records it, updates that each take the time
// elapsed and the total duration, and one End function per affected part. The types are only
// forward declared because the declarations pass them by pointer, so including this header does
// not bring in their definitions.
struct cg_s;
struct shellshock_parms_t;

// A window of four neighbouring entries can start at any index from 0 to 127 without wrapping:
// from 127 it ends at 130, the last entry.
constexpr int CG_PERTURBATION_COUNT = 131; // 128 pairs, then the first three again

// As a reference to the whole array it keeps the count in its type, so sizeof and range loops see
// 131 pairs.
extern const float (&cg_perturbations)[CG_PERTURBATION_COUNT][2];

void CG_StartShellShock(cg_s* cgameGlob, const shellshock_parms_t* parms, int startTime, int duration);
void CG_UpdateShellShock(int localClientNum, const shellshock_parms_t* parms, int startTime, int duration);
void UpdateShellShockSound(int localClientNum, const shellshock_parms_t* parms, int elapsed, int duration);
void UpdateShellShockLookControl(int localClientNum, const shellshock_parms_t* parms, int elapsed,
                                 int duration);
void UpdateShellShockCamera(int localClientNum, const shellshock_parms_t* parms, int elapsed, int duration);
void EndShellShock(int localClientNum);
void EndShellShockSound(int localClientNum);
void EndShellShockLookControl(int localClientNum);
void EndShellShockCamera(int localClientNum);
void EndShellShockScreen(int localClientNum);
void CG_PerturbCamera(cg_s* cgameGlob);
void DrawShellshockBlend(int localClientNum);
bool CG_DrawShellShockSavedScreenBlendBlurred(int localClientNum, const shellshock_parms_t* parms,
                                              int startTime, int duration);
bool CG_DrawShellShockSavedScreenBlendFlashed(int localClientNum, const shellshock_parms_t* parms,
                                              int startTime, int duration);
void SaveScreenToBuffer(int localClientNum);
bool CG_Flashbanged(int localClientNum);
float CubicInterpolate(float t, float a, float b, float c, float d);
float BlendSmooth(float t);
