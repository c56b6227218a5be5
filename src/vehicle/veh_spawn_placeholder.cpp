// Least behaviour of the vehicle spawn functions until the vehicles are built: a vehicle or collision
// map entity stays as the spawner made it, in use with its map fields parsed, and a vehicle node block
// makes no node.
#include "vehicle/veh_spawn.h"

void SP_script_vehicle(gentity_s* ent) {}

void SP_script_vehicle_collmap(gentity_s* ent) {}

void SP_info_vehicle_node(int rotate) {}
