// Least behaviour of the destructible definitions until destructibles are built: no definition exists, so
// every name gives null.
#include "game_physics/phys_destructible_def.h"

DestructibleDef* DestructibleDefPrecache(const char* name)
{
    return nullptr;
}
