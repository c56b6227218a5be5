// The actors' paths, with the least behaviour until the AI is built: there is no path to clear.
#include "ai/ai_actor_orient.h"

#include "ai/actor_local.h"

void Actor_ClearPath(actor_s* actor) {}
