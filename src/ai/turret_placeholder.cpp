// Least behaviour of turret aiming and the actors' turret state until they are built: the gun reaches any
// wanted angles at once, it can hit any sentient, no line is blocked, and an actor leaves its turret by
// dropping it.
#include "ai/turret_placeholder.h"

#include "ai/actor_local.h"
#include "game/g_local.h"

bool turret_UpdateTargetAngles(gentity_s* self, const float* desiredAngles, int bManned)
{
    self->s.lerp.u.turret.gunAngles[0] = desiredAngles[0];
    self->s.lerp.u.turret.gunAngles[1] = desiredAngles[1];
    return true;
}

bool turret_CanTargetSentient(gentity_s* self, sentient_s* sentient, float* targetPosition,
                              float* muzzlePosition, float* localAngles)
{
    return true;
}

bool turret_SightTrace(const float* start, const float* end, int passEnt1, int passEnt2)
{
    return false;
}

void Actor_StopUseTurret(actor_s* self)
{
    self->pTurret = nullptr;
}
