// The weapon rules every weapon step, the server's give/take and pickup code, the HUD and the scripts ask
// about what a player holds, for the host player and (the _Buddy forms) the co-operative buddy.
#pragma once

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"

// The definition of a weapon number, or an empty definition (no clip, no cap, no times) for a number
// the registry does not hold: player states and commands carry numbers the rules must survive.
const WeaponDef* BG_WeaponDefOrEmpty(unsigned int weapon);

bool BG_ValidateWeaponNumber(unsigned int weapon);
bool BG_ValidateWeaponNumberOffhand(unsigned int weapon);
bool BG_IsWeaponValid(const playerState_s* ps, unsigned int weapon);
bool BG_PlayerHasWeapon(const playerState_s* ps, unsigned int weapon);
bool BG_PlayerHasWeapon_Buddy(const playerState_s* ps, unsigned int weapon);
bool BG_CanPlayerHaveWeapon(unsigned int weapon);
bool BG_CanPlayerHaveWeapon_Buddy(const WeaponDef* def);
bool BG_CanPlayerHaveWeapon_Buddy(unsigned int weapon);
bool BG_WeaponBlocksProne(unsigned int weapon);
bool BG_IsOverheatingWeapon(unsigned int weapon);
bool BG_IsAimDownSightWeapon(unsigned int weapon);
bool BG_IsBayonetWeapon(unsigned int weapon);
// The clip index of a weapon; 0 or below when it has none (its ammunition is then unlimited).
int BG_ClipForWeapon(unsigned int weapon);
int BG_HeatForWeapon(unsigned int weapon);
int BG_AmmoForWeapon(unsigned int weapon);
bool BG_WeaponIsClipOnly(unsigned int weapon);
// The host's clip size, scaled by player_clipSizeMultiplier for clips of more than one round.
int BG_GetClipSize(unsigned int weapon);
int BG_GetClipSize_Buddy(unsigned int weapon);

int BG_WeaponAmmo(const playerState_s* ps, unsigned int weapon);
int BG_WeaponAmmo_Buddy(const playerState_s* ps, unsigned int weapon);
int BG_GetAmmoPlayerMax(const playerState_s* ps, unsigned int weapon, unsigned int weaponIndexToSkip);
int BG_GetAmmoPlayerMax_Buddy(const playerState_s* ps, unsigned int weapon, unsigned int weaponIndexToSkip);
int BG_GetMaxPickupableAmmo(const playerState_s* ps, unsigned int weapon);
int BG_GetMaxPickupableAmmo_Buddy(const playerState_s* ps, unsigned int weapon);
int BG_GetTotalAmmoReserve(const playerState_s* ps, unsigned int weapon);
int BG_GetTotalAmmoReserve_Buddy(const playerState_s* ps, unsigned int weapon);
int AmmoAfterWeaponRemoved(const playerState_s* ps, unsigned int weapon);
int AmmoAfterWeaponRemoved_Buddy(const playerState_s* ps, unsigned int weapon);
// Rounds in the current weapon's clip; -1 (unlimited) when it has no clip.
int PM_WeaponAmmoAvailable(const playerState_s* ps);
int PM_WeaponAmmoAvailable_Buddy(const playerState_s* ps);
bool PM_WeaponClipEmpty(const playerState_s* ps);
bool PM_WeaponClipEmpty_Buddy(const playerState_s* ps);
bool PM_WeaponNotOverheating(const playerState_s* ps);
bool PM_Weapon_CheckOverheating(const playerState_s* ps);
bool PM_IsWeaponMinFireTimeElapsed(const playerState_s* ps);
int BG_PlayerWeaponCountPrimaryTypes(const playerState_s* ps);
int BG_PlayerWeaponCountPrimaryTypes_Buddy(const playerState_s* ps);
bool BG_PlayerWeaponsFull_Primaries(const playerState_s* ps);
bool BG_PlayerWeaponsFull_Primaries_Buddy(const playerState_s* ps);
bool BG_PlayerHasCompatibleWeapon(const playerState_s* ps, unsigned int weapon);
bool BG_PlayerHasCompatibleWeapon_Buddy(const playerState_s* ps, unsigned int weapon);
unsigned int BG_GetFirstAvailableOffhand(const playerState_s* ps, int offhandClass);
unsigned int BG_GetFirstEquippedOffhand(const playerState_s* ps, int offhandClass);

int BG_TakePlayerWeapon(playerState_s* ps, unsigned int weapon, int takeAwayAmmo);
int BG_TakePlayerWeapon_Buddy(playerState_s* ps, unsigned int weapon, int takeAwayAmmo);
void BG_TakeClipOnlyWeaponIfEmpty(playerState_s* ps, unsigned int weapon);
void BG_SwitchWeaponsIfEmpty(playerState_s* ps);
bool WeaponValidForSustainAmmoCheat(unsigned int weapon);
void PM_WeaponUseAmmo(playerState_s* ps, unsigned int weapon, int count);
void PM_WeaponUseAmmo_Buddy(playerState_s* ps, unsigned int weapon, int count);

// The hip spread of a weapon for the player's stance (the caller blends by aimSpreadScale / 255), and the
// kick of one shot: view angular velocity and gun speed.
void BG_GetSpreadForWeapon(const playerState_s* ps, const WeaponDef* def, float* minSpread, float* maxSpread);
void BG_WeaponFireRecoil(const playerState_s* ps, float* vGunSpeed, float* kickAVel);

// The view-model weapon's lag behind the view's turns (frametime in ms; the caller keeps the three arrays
// between frames), and a vehicle turret weapon's offset between hip (frac 0) and aimed (frac 1).
void BG_CalculateWeaponPosition_Sway(const playerState_s* ps, float* swayViewAngles, float* swayOffset,
                                     float* swayAngles, float ssSwayScale, int frametime);
void BG_CalcVehicleTurretWeaponPosOffset(float frac, const WeaponDef* def, float* offset);
