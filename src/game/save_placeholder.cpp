// What saves ask of weapon and item registration, with the least behaviour until items are built: a
// weapon registers nothing more, and no item is registered.
#include "game/g_items.h"
#include "game/g_spawn_funcs.h"

void G_RegisterWeapon(unsigned int weaponIndex) {}

bool IsItemRegistered(int itemIndex)
{
    return false;
}
