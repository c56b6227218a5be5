// The script vehicles' part of a level's life, with the least behaviour until the vehicles are built: a
// level has no vehicle definitions, vehicles or vehicle paths to set up or release.
#include "vehicle/veh_level.h"

void G_ParseScrVehicleInfo() {}
void G_RestartScrVehicleInfo() {}
void G_InitVehiclePaths() {}
void G_InitScrVehicles() {}
void G_SetupVehiclePaths() {}
void G_SetupScrVehicles() {}
void G_FreeScrVehicles() {}
void G_FreeVehiclePaths() {}
