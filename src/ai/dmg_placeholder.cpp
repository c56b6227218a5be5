// Placeholder until the actors' death rules are built: an actor refuses no damage.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/q_math.h"
#include "game/g_client.h"

#include <cmath>

int Actor_CheckDeathAllowed(actor_s* self, int damage)
{
    return 0;
}
