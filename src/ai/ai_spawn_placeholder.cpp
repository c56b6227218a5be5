// Least behaviour of the AI spawn functions until the actors and turrets are built: an actor, turret or
// grenade hint entity stays as the spawner made it, in use with its map fields parsed.
#include "ai/ai_spawn.h"

void SP_actor(gentity_s* ent) {}

void SP_turret(gentity_s* ent) {}

void SP_info_grenade_hint(gentity_s* ent) {}
