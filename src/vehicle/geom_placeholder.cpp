// Vehicle tags and gunner view angles, with the least behaviour until vehicles are built: a vehicle has
// no tag table to refresh; gunner view angles are the vehicle code's, as by default.
#include "vehicle/veh_tags.h"

bool gVehicleRelativeGunnerAngles = true;

void G_UpdateVehicleTags(gentity_s* ent, int bHasDObj) {}
