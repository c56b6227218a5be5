// Destructibles as saves store them, with the least behaviour until destructibles are built: there are
// none, so every reference is number 0 and every number reads back as none.
#include "game_physics/phys_destructible.h"

int Destructible_GetDestructibleIndex(const Destructible* destructible)
{
    return 0;
}

Destructible* Destructible_GetDestructibleByIndex(int index)
{
    return nullptr;
}
