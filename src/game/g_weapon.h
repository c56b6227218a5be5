// The server side of a weapon's use: the shot's aim and firing, melee swings, heat, the flamethrower and
// mounting a weapon on a ledge.
#pragma once

#include "game/g_frame_services.h" // weaponParms
#include "game/g_local.h"

struct trace_t;

void G_CalcMuzzlePoints_Buddy(const gentity_s* ent, weaponParms* wp);
// Nonzero when a hit of attacker on target counts as one player hitting another.
int LogAccuracyHit(gentity_s* target, gentity_s* attacker);

// The entity struck by a swing with clients rewound to gameTime, or null.
gentity_s* Weapon_Melee(gentity_s* ent, weaponParms* wp, float range, float width, float height,
                        int gameTime);
gentity_s* Weapon_Melee_internal(gentity_s* ent, weaponParms* wp, float range, float width, float height);
// 1 when one of the swing's traces struck something; trace and endPos then describe that trace.
int Melee_Trace(gentity_s* ent, weaponParms* wp, int damage, float range, float width, float height,
                trace_t* trace, float* endPos);

void Weapon_Flamethrower_Fire(gentity_s* ent, weaponParms* wp);
void Weapon_Flamethrower_UpdateSound(bool isFiring, gentity_s* ent, weaponParms* wp);
