// The spawning, the client-game export and the animation script's sound, with the least behaviour until
// they are built: the map spawns nothing and no struct, nothing is exported, no sound is played.
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_spawn.h"

struct snd_alias_list_t;

void G_SpawnEntitiesFromString() {}
void G_LoadStructs() {}
void G_SendClientMessages() {}
void G_AnimScriptSound(int client, snd_alias_list_t* aliasList) {}
