// The vehicles' script methods, with the least behaviour until they are built: their table holds no
// rows.
#include "vehicle/veh_scr_vehicle.h"

void (*ScriptVehicle_GetMethod(const char** pName))(scr_entref_t)
{
    return nullptr;
}
