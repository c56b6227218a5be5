// The collision shapes of server entities and models with the least behaviour until the shape builders
// are built: none is made (null).
#include "game_physics/phys_geom.h"

gjk_base_t* create_gjk_geom(gentity_s* ent, bool useTemp)
{
    return nullptr;
}

gjk_base_t* create_gjk_geom(const XModel* model, unsigned int baseId, bool useTemp)
{
    return nullptr;
}
