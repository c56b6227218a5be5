// Placeholder until the hit-location table and the accuracy records are built: every hit location
// scales damage by 1, every name is HITLOC_NONE, and a hit counts for accuracy when a player that can
// be damaged and is still alive is hit by another player.
#include "game/g_accuracy.h"
#include "game/g_hitloc.h"

float G_GetWeaponHitLocationMultiplier(hitLocation_t hitLoc, unsigned int weapon)
{
    return 1.0f;
}

hitLocation_t G_GetHitLocationIndexFromString(unsigned short sString)
{
    return HITLOC_NONE;
}

int LogAccuracyHit(gentity_s* target, gentity_s* attacker)
{
    return target->takedamage && target != attacker && target->client && attacker->client &&
           target->client->ps.stats[0] > 0;
}
