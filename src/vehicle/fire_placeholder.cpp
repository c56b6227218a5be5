// The weapon code's look-up of vehicle definitions, with the least behaviour until vehicle definitions
// are loaded: a table of empty definitions.
#include "vehicle/veh_info.h"

vehicle_info_t* VEH_GetVehicleInfo(int index)
{
    static vehicle_info_t infos[32];
    if (index < 0 || index >= 32)
        return nullptr;
    return &infos[index];
}
