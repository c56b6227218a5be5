// Vehicle definitions, with the least behaviour until the server loads vehicle files: no definition is
// loaded, and every look-up answers an empty one.
#include "vehicle/veh_db.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

namespace
{
vehicle_info_t s_emptyInfos[VEH_MAX_INFOS];
} // namespace

void G_ParseScrVehicleInfo() {}
void G_RestartScrVehicleInfo() {}
void G_ReloadScrVehicleInfo() {}

vehicle_info_t* VEH_GetVehicleInfo(int index)
{
    if (index < 0 || index >= VEH_MAX_INFOS)
        return nullptr;
    return &s_emptyInfos[index];
}

int G_LoadVehicle(const char* name)
{
    return -1;
}

int VEH_GetVehicleInfoFromName(const char* name)
{
    return -1;
}

int VEH_GetVehicleInfoCount()
{
    return 0;
}

int G_GetVehicleInfoIndex(const char* name)
{
    return -1;
}

const char* G_GetVehicleInfoName(short index)
{
    return "";
}
