// Projectile launches: thrown grenades and mines, grenade launchers and rockets.
#pragma once

#include "game/g_frame_services.h" // weaponParms
#include "game/g_local.h"

void Weapon_Throw_Grenade(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp);
void Weapon_GrenadeLauncher_Fire(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp);
void Weapon_RocketLauncher_Fire(gentity_s* ent, unsigned int weaponIndex, float spread, weaponParms* wp,
                                const float* gunVel, gentity_s* target, const float* targetOffset);
