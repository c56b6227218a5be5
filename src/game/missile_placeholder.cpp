// What the missiles call of guidance, attractors, radius damage and the weapon code, with the least
// behaviour until each is built: no steering (a missile is ready for it at once), no attractor, no
// radius damage or flashbang, no entity within a damage radius, no accuracy hit, no fire blob, and a
// priority map that ranks every part alike.
#include "game/g_combat.h"
#include "game/g_missile_steering.h"
#include "game/g_weapon.h"

const uint8_t bulletPriorityMap[32] = {};

void GuidedMissileSteering(gentity_s* ent) {}

bool MissileIsReadyForSteering(gentity_s* ent)
{
    return true;
}

void Missile_ApplyAttractorsRepulsors(gentity_s* missile) {}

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

bool LogAccuracyHit(gentity_s* target, gentity_s* attacker)
{
    return false;
}

void Weapon_Napalm_Flame(gentity_s* ent, trace_t* trace, int count) {}
