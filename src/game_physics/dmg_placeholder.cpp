// Placeholder until destructible pieces take damage: the pieces absorb nothing, so a hit on a named part
// leaves all its damage for the entity.
#include "game_physics/phys_destructible.h"

#include "game/g_local.h"

int DestructibleDamage(gentity_s* targ, gentity_s* attacker, const float* dir, const float* point, int damage,
                       int mod, unsigned int modelIndex, unsigned int partName)
{
    return damage;
}
