// Placeholder until the level script's player callbacks are run: each callback keeps its last call's
// arguments and counts the calls; the damage callback then finishes the damage unchanged, as a level
// without a damage callback of its own does.
#include "game_script/gscr_player_callbacks.h"

#include "game/g_combat.h"

PlayerCallbackRecord g_lastPlayerDamage;
PlayerCallbackRecord g_lastPlayerKilled;
PlayerCallbackRecord g_lastPlayerLastStand;

void Scr_PlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                      int meansOfDeath, int iWeapon, const float* vPoint, const float* vDir,
                      hitLocation_t hitLoc, unsigned int modelIndex, int timeOffset)
{
    g_lastPlayerDamage = {
        g_lastPlayerDamage.calls + 1, inflictor, attacker, damage, dflags, meansOfDeath, iWeapon, hitLoc};
    G_FinishPlayerDamage(self, inflictor, attacker, damage, dflags, meansOfDeath, iWeapon, vPoint, vDir,
                         hitLoc, 0, modelIndex, timeOffset);
}

void Scr_PlayerKilled(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                      int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                      int psTimeOffset, int deathAnimDuration)
{
    g_lastPlayerKilled = {
        g_lastPlayerKilled.calls + 1, inflictor, attacker, damage, 0, meansOfDeath, iWeapon, hitLoc};
}

void Scr_PlayerLastStand(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                         int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                         int psTimeOffset)
{
    g_lastPlayerLastStand = {
        g_lastPlayerLastStand.calls + 1, inflictor, attacker, damage, 0, meansOfDeath, iWeapon, hitLoc};
}
