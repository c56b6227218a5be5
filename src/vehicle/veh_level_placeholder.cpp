// The script vehicles' part of a level's life, with the least behaviour until the vehicles are built: a
// level has no vehicle definitions or vehicle paths, and every one of its script vehicle slots is free.
#include "vehicle/veh_level.h"

#include "game/g_local.h"
#include "vehicle/veh_scr_vehicle.h"

namespace
{
scr_vehicle_s s_scrVehicles[MAX_VEHICLES];
} // namespace

void G_ParseScrVehicleInfo() {}
void G_RestartScrVehicleInfo() {}
void G_InitVehiclePaths() {}
void G_InitScrVehicles()
{
    for (scr_vehicle_s& vehicle : s_scrVehicles)
        vehicle.entNum = ENTITYNUM_NONE;
    level.vehicles = s_scrVehicles;
}
void G_SetupVehiclePaths() {}
void G_SetupScrVehicles() {}
void G_FreeScrVehicles() {}
void G_FreeVehiclePaths() {}
