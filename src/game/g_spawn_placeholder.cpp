// Least behaviour of the spawn functions and entity services that spawning reaches, until their own code
// is built: an item stays as the spawner made it, in use with its map fields parsed; a weapon name gives
// only a weapon already registered (none is registered by name here).
#include "game/g_spawn_funcs.h"

#include "bgame/bg_weapons_def.h"

void G_SpawnItem(gentity_s* ent, const gitem_s* item) {}

unsigned int G_GetWeaponIndexForName(const char* name)
{
    return BG_FindWeaponIndexForName(name);
}
