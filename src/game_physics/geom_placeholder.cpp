// Destructible pieces in an entity's animated object, with the least behaviour until destructibles are
// built: no entity has pieces, so the model list stays as it is.
#include "game_physics/phys_destructible.h"

unsigned int DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned int count)
{
    return count;
}
