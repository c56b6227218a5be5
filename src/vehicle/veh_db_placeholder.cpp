// The vehicles' entry point that the asset database reaches, with the least behaviour until vehicles
// are built: no vehicle definition is loaded, so there is none to re-read.
#include "vehicle/veh_db.h"

void G_ReloadScrVehicleInfo() {}
