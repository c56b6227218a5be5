// Placeholder until actor grenades and turrets are built: no actor holds a grenade, and no turret may be
// used.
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
