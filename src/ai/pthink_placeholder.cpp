// What the player's server frame asks of the AI, with the least behaviour until the AI is built: no
// actor stands at a claimed node or hears anything, and a player's turret does nothing.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/call_trace.h"

bool Actor_AtClaimNode(actor_s* self)
{
    return false;
}

void Actor_BroadcastPointEvent(gentity_s* originator, int event, int teamFlags, const float* origin,
                               float radiusSqrd)
{
    COM_TRACE_CALL();
}

void turret_think_client(gentity_s* turret) {}
