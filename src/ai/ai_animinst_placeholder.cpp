// The actor queries of the server's animation code, with the least behaviour until the actors are
// built: an actor is in a scripted state while its current state is the scripted animation, and lies
// flat wherever it lies.
// built: an actor is in a scripted state while its current state is the scripted animation, never
// takes cover, and lies flat wherever it lies.
#include "ai/ai_actor.h"

#include "ai/actor_local.h"

const float actorMins[3] = {-15.0f, -15.0f, 0.0f};
const float actorMaxs[3] = {15.0f, 15.0f, 72.0f};

bool Actor_InScriptedState(const actor_s* self)
{
    return self->eState[self->stateLevel] == AIS_SCRIPTEDANIM;
}

void Actor_GetBodyPlantAngles(int entnum, int contentMask, const float* point, float yaw, float* pitch,
                              float* roll, float* heightOut)
{
    *pitch = 0.0f;
    *roll = 0.0f;
}
