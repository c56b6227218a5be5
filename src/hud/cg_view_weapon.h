// The first-person weapon's placement: the position chain (lean, stance and movement offsets, bob, sway,
// landing dip) and the angle steps (stance and movement angles, idle breathing, bob, recoil spring,
// sway), and the pointer aim that tilts the view model toward the crosshair and gives the gun's world
// angles. Angles are degrees (pitch, yaw, roll); origins are world units.
#pragma once

struct cg_s;
struct clientActive_t;
struct playerState_s;
struct WeaponDef;

// ---- position and angle offsets ------------------------------------------------------------------------

constexpr int WEAPON_RECOIL_SLICE_MS = 5;

// Writes the view model's world origin.
void CalculateWeaponPosition(cg_s* cgameGlob, float* origin);
void CalculateWeaponPosition_BasePosition(cg_s* cgameGlob, float* origin);
void CalculateWeaponPosition_BobMovement(const cg_s* cgameGlob, float* origin);
void CalculateWeaponPosition_SwayMovement(const cg_s* cgameGlob, float* origin);
void CalculateWeaponPosition_ToWorldPosition(const cg_s* cgameGlob, float* origin);
// Once a frame, before the position chain: the bob angles `vAngOfs` and the sway state.
void CalculateWeaponPosition_BobOffset(cg_s* cgameGlob);
void CalculateWeaponPosition_Sway(cg_s* cgameGlob);
// The angle steps add to `angles`.
void CalculateWeaponPosition_BaseAngles(cg_s* cgameGlob, float* angles);
void CalculateWeaponPosition_IdleAngles(cg_s* cgameGlob, float* angles);
void CalculateWeaponPosition_BobAngles(const cg_s* cgameGlob, float* angles);
void CalculateWeaponPosition_GunRecoil(cg_s* cgameGlob, float* angles);
void CalculateWeaponPosition_SwayAngles(const cg_s* cgameGlob, float* angles);
// One step of the recoil spring on one angle; 1 when it has come to rest (both then 0).
int CalculateWeaponPosition_GunRecoil_SingleAngle(float* angle, float* speed, float timeStep, float maxAngle,
                                                  float accel, float speedMax, float speedDecay,
                                                  float staticDecay);

// ---- pointer aim and the view weapon's axis ------------------------------------------------------------

// The view model's world axis; also stores the gun angles of the player and of the buddy.
void CalculateWeaponAxis(cg_s* cgameGlob, clientActive_t* cl, float (*axis)[3]);
// Adds the pointer's tilt to the weapon's local angles; returns the aim blend (0 or 1).
float CalculateWiimoteAim(float* angles, const cg_s* cgameGlob, clientActive_t* cl, playerState_s* ps,
                          const WeaponDef* weapDef);
// View-relative aim angles turned into world angles in [0, 360).
void WiiAimCorrection(const cg_s* cgameGlob, float wiimoteAimPitch, float wiimoteAimYaw,
                      float& correctedAimPitch, float& correctedAimYaw);
void CalculateWeaponPosition_SaveOffsetAngles(cg_s* cgameGlob, float wiimoteAimPitch, float wiimoteAimYaw);
void CalculateWeaponPosition_SaveOffsetAngles_Buddy(cg_s* cgameGlob, float wiimoteAimPitch,
                                                    float wiimoteAimYaw);
