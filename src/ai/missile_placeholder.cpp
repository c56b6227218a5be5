// What the missiles tell the actors, with the least behaviour until actors handle grenades: no actor
// hears a projectile's impact line, sees a grenade bounce or lets go of one.
#include "ai/ai_actor.h"

void Actor_BroadcastLineEvent(gentity_s* originator, int event, int teamFlags, const float* start,
                              const float* end, float radius)
{
}

void Actor_GrenadeBounced(gentity_s* grenade, gentity_s* hitEnt) {}

void Actor_DissociateGrenade(gentity_s* grenade) {}
