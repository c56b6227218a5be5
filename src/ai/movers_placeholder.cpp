// The actors' orientation and paths, with the least behaviour until the AI is built: a body yaw request is
// stored normalised, and clearing a path empties it.
#include "ai/ai_actor_orient.h"

#include "ai/actor_local.h"

#include "core/q_angles.h"

void Actor_SetDesiredBodyAngle(ai_orient_t* orient, float yaw)
{
    orient->fDesiredBodyYaw = AngleNormalize360(yaw);
}

void Actor_ClearPath(actor_s* actor)
{
    actor->Path.wPathLen = 0;
}
