// Projectile launches: thrown grenades and mines, grenade launchers and rockets.
#pragma once

#include "game/g_frame_services.h" // weaponParms
#include "game/g_local.h"

void Weapon_Throw_Grenade(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp);
void Weapon_GrenadeLauncher_Fire(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp);
// Both answer the missile they launched (null when none could be spawned).
gentity_s* Weapon_RocketLauncher_Fire(gentity_s* ent, unsigned int weaponIndex, float spread, weaponParms* wp,
                                      const float* gunVel, gentity_s* target, const float* targetOffset);
gentity_s* Weapon_BombDrop_Fire(gentity_s* ent, unsigned int weaponIndex, float spread, weaponParms* wp,
                                const float* gunVel, gentity_s* target, const float* targetOffset);
// A random point in the unit disc; the radius is uniform, so points gather towards the centre.
void gunrandom(float* x, float* y);
struct trace_t;
void Weapon_Napalm_Flame(gentity_s* ent, trace_t* trace, int count);
