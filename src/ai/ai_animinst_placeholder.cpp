// The actor queries of the server's animation code, with the least behaviour until the actors are
// built: an actor never takes cover and refreshes its eye by stamping the time only.
#include "ai/ai_actor.h"

#include "ai/actor_local.h"

bool Actor_IsDoingCover(const actor_s* self)
{
    return false;
}

void Actor_UpdateEyeInformation(actor_s* self)
{
    self->eyeInfo.time = level.time;
}
