// The script vehicle records, as far as the server game reads them until vehicles are built: the slot's
// entity.
#pragma once

constexpr int MAX_VEHICLES = 64;

// One script vehicle slot of level.vehicles.
struct scr_vehicle_s
{
    int entNum; // the vehicle's entity; 1023 = free slot
};

struct scr_entref_t;
// The vehicles' script method of that name, or null; on a match *pName points to the table's own name.
void (*ScriptVehicle_GetMethod(const char** pName))(scr_entref_t);
