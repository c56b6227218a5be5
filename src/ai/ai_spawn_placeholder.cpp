// Least behaviour of the AI spawn functions until the actors, turrets and paths are built: an actor,
// or turret entity stays as the spawner made it, in use with its map fields parsed, and a
// path node block makes no node.
#include "ai/ai_spawn.h"

void SP_actor(gentity_s* ent) {}

void G_SpawnPathnodeDynamic() {}
