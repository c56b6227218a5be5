// Placeholder until destructible pieces take damage: the pieces absorb nothing, so a hit leaves all its
// damage for the entity, and a blast gives the entity the damage of its distance from the blast centre.
#include "game_physics/phys_destructible.h"

#include "game/g_local.h"

#include <cmath>

int DestructibleDamage(gentity_s* targ, gentity_s* attacker, const float* dir, const float* point, int damage,
                       int mod, unsigned int modelIndex, unsigned int partName)
{
    return damage;
}

float DestructibleRadiusDamage(gentity_s* ent, const float* origin, float innerDamage, float outerDamage,
                               float radius, int mod, gentity_s* attacker)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = ent->r.currentOrigin[i] - origin[i];
        d2 += d * d;
    }
    const float d = sqrtf(d2);
    if (d >= radius)
        return 0.0f;
    return outerDamage + (innerDamage - outerDamage) * (1.0f - d / radius);
}
