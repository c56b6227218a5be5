// Placeholder until actor turrets are built: no turret may be used.
#include "ai/ai_actor.h"

#include "core/call_trace.h"

bool G_IsTurretUsable(gentity_s* turret, gentity_s* player)
{
    return false;
}
