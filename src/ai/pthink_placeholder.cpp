// What the player's server frame asks of the AI, with the least behaviour until the AI is built: a
// sentient stands at its entity's origin and keeps no chain node, no actor hears anything, and a
// player's turret does nothing.
// What the player's server frame asks of the AI, with the least behaviour until the AI is built: no
// actor stands at a claimed node or hears anything, and a player's turret does nothing.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/call_trace.h"
