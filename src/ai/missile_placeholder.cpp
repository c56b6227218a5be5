// What the missiles tell the actors, with the least behaviour until actors handle grenades: no actor sees a
// grenade bounce or lets go of one.
#include "ai/ai_actor.h"

void Actor_GrenadeBounced(gentity_s* grenade, gentity_s* hitEnt) {}

void Actor_DissociateGrenade(gentity_s* grenade) {}
