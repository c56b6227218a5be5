// Placeholder until actor grenades and turrets are built: no actor holds a grenade, and no turret may be
// used; a line event reaches no actor and leaves its call in the call trace.
#include "ai/ai_actor.h"

#include "core/call_trace.h"

int Actor_Grenade_InActorHands(gentity_s* grenade)
{
    return 0;
}

bool G_IsTurretUsable(gentity_s* turret, gentity_s* player)
{
    return false;
}

void Actor_BroadcastLineEvent(gentity_s* originator, int event, int teamFlags, const float* start,
                              const float* end, float radius)
{
    COM_TRACE_CALL();
}
