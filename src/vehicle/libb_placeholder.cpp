// Least behaviour of making a script vehicle until vehicles spawn from their definitions: the entity
// stays the plain "script_vehicle" entity its spawner made.
#include "vehicle/veh_spawn.h"

void G_SpawnVehicle(gentity_s* ent, const char* typeName, int load) {}
