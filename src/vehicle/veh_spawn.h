// The spawn functions of the map's vehicle classes and vehicle path nodes.
#pragma once

struct gentity_s;

void SP_script_vehicle(gentity_s* ent);
void SP_script_vehicle_collmap(gentity_s* ent);
// Makes a vehicle path node from the current spawn block; rotate 1 for the rotating kind.
void SP_info_vehicle_node(int rotate);
// Makes ent a script vehicle of the named, precached vehicle type.
void G_SpawnVehicle(gentity_s* ent, const char* typeName, int load);
