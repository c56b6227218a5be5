// Placeholder until actor grenades are built: no actor holds a grenade.
#include "ai/ai_actor.h"

#include "core/call_trace.h"

int Actor_Grenade_InActorHands(gentity_s* grenade)
{
    return 0;
}

