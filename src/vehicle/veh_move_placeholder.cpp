// Scripted vehicle movement, with the least behaviour until it is built: a vehicle on a path or moving
// to a goal stays where it is.
#include "vehicle/veh_local.h"

void VEH_UpdatePath(gentity_s* ent) {}
void VEH_UpdateAIMove(gentity_s* ent) {}
