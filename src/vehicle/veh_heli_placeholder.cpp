// Helicopter movement, with the least behaviour until it is built: a helicopter stays where it is.
#include "vehicle/veh_local.h"

void VEH_UpdateClientChopper(gentity_s* ent) {}
