// Damage, physics-driven entities and scripted animations as the movers reach them, with the least
// behaviour until they are built: a hit lowers the health of an entity that takes damage, with no death,
// notify or callback; a physics-driven entity stays where it is; a scripted animation holds its entity
// where it is and never ends.
#include "game/g_mover_services.h"

void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName)
{
    if (targ->takedamage)
        targ->health -= damage;
}

void G_CalcEntityPhysicsPositions(gentity_s* ent) {}

void G_Animscripted_Think(gentity_s* ent) {}
