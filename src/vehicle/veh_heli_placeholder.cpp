// Helicopter movement, with the least behaviour until it is built: a helicopter stays where it is and
// has no goal of its own to drop.
#include "vehicle/veh_local.h"

void VEH_UpdateClientChopper(gentity_s* ent) {}
void HELI_CancelAIMove(gentity_s*) {}
