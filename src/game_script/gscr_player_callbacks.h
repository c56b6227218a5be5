// The level script's player callbacks for damage, death and last stand, run with the player as self.
#pragma once

#include "game/g_local.h"

void Scr_PlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                      int meansOfDeath, int iWeapon, const float* vPoint, const float* vDir,
                      hitLocation_t hitLoc, unsigned int modelIndex, int timeOffset);
void Scr_PlayerKilled(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                      int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                      int psTimeOffset, int deathAnimDuration);
void Scr_PlayerLastStand(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                         int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                         int psTimeOffset);

// What the least callbacks keep of their last call, until the level script's callbacks are run.
struct PlayerCallbackRecord
{
    int calls;
    gentity_s* inflictor;
    gentity_s* attacker;
    int damage;
    int dflags;
    int meansOfDeath;
    int weapon;
    hitLocation_t hitLoc;
};
extern PlayerCallbackRecord g_lastPlayerDamage;
extern PlayerCallbackRecord g_lastPlayerKilled;
extern PlayerCallbackRecord g_lastPlayerLastStand;
