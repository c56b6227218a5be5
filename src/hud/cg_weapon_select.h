// The weapon the player (and the co-operative buddy) wants: cycling over the inventory, the alternate-mode
// toggle, the change when a weapon runs dry and the last primary weapon that offhand and alternate
// selections return to.
#pragma once

#include "bgame/bg_weapons_def.h"

struct cg_s;
struct playerState_s;

bool WeaponCycleAllowed(cg_s* cgameGlob);
// The next owned weapon of the type after startWeaponIndex (1 when 0), 0 when none.
unsigned int NextWeapInCycle(int localClientNum, const playerState_s* ps, weapInventoryType_t type,
                             unsigned int startWeaponIndex, bool cycleForward, bool skipEmpties,
                             bool skipHaveNoAlts);
// Selects the next primary weapon; bIgnoreEmpty passes over weapons without ammo.
bool CycleWeapPrimary(int localClientNum, int cycleForward, int bIgnoreEmpty);
bool CycleWeapPrimary_Buddy(int localClientNum, int cycleForward, int bIgnoreEmpty);
bool VerifyPlayerAltModeWeapon(int localClientNum, const WeaponDef* weapDef);
void CG_OutOfAmmoChange(int localClientNum);
unsigned int CG_AltWeaponToggleIndex(int localClientNum, const cg_s* cgameGlob);
bool ToggleWeaponAltMode(int localClientNum);
unsigned int ValidLatestPrimaryWeapIdx(unsigned int weaponIndex);

void CG_NextWeapon_f();
void CG_PrevWeapon_f();
void CG_NextWeapon_Buddy_f();
void CG_PrevWeapon_Buddy_f();
