// Least behaviour of the AI spawn functions until the turrets and paths are built: a turret or grenade
// hint entity stays as the spawner made it, in use with its map fields parsed, and a path node block
// makes no node.
#include "ai/ai_spawn.h"

void SP_turret(gentity_s* ent) {}

void SP_info_grenade_hint(gentity_s* ent) {}

void G_SpawnPathnodeDynamic() {}
