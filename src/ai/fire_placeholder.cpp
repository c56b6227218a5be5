// The weapon code's calls into bad places and actors, with the least behaviour until each is built: a
// bad place is only recorded; an actor's shot leaves the world origin along +x.
#include "game/fire_placeholder.h"
#include "ai/ai_actor.h"
#include "ai/ai_turret.h"
#include "game/g_entity.h"
#include "game/g_fire.h"

#include "core/q_angles.h"
