// Placeholder until the actors' death rules are built: an actor refuses no damage.
// Placeholder until the actors' eyes and suppression are built: a sentient's eye is the player's view origin
// or the top of its body box above its origin, an actor looks along its yaw, and no actor is suppressed.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/q_math.h"
#include "game/g_client.h"

#include <cmath>
