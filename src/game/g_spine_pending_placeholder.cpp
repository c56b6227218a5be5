// The spawning and the client-game export, with the least behaviour until they are built: the map spawns
// nothing and no struct, nothing is exported.
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_spawn.h"

void G_SpawnEntitiesFromString() {}
void G_LoadStructs() {}
void G_SendClientMessages() {}
