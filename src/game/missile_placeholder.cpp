// What the missiles call of radius damage, with the least behaviour until it is built: no radius damage
// or flashbang, and no entity within a damage radius.
#include "game/g_combat.h"

void G_RadiusDamage(const float* origin, gentity_s* inflictor, gentity_s* attacker, float fInnerDamage,
                    float fOuterDamage, float radius, float coneAngleCos, float* coneDirection,
                    gentity_s* ignore, int mod, int weapon)
{
}

void G_FlashbangBlast(const float* origin, float radius_max, float radius_min, gentity_s* attacker,
                      team_t team)
{
}

bool G_WithinDamageRadius(const float* origin, float radiusSquared, gentity_s* ent)
{
    return false;
}
