// What the player's server frame asks of the AI, with the least behaviour until the AI is built: a
// sentient stands at its entity's origin and keeps no chain node, no actor stands at a claimed node or
// hears anything.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/call_trace.h"

void Sentient_GetOrigin(const sentient_s* self, float* origin)
{
    for (int i = 0; i < 3; ++i)
        origin[i] = self->ent->r.currentOrigin[i];
}

void Sentient_UpdateActualChainPos(sentient_s* self) {}

void Sentient_StealClaimNode(sentient_s* thief, sentient_s* victim)
{
    COM_TRACE_CALL();
}

bool Actor_AtClaimNode(actor_s* self)
{
    return false;
}

