// The driver's command handed to the wheeled vehicle model, with the least behaviour until that model is
// built: there is no wheeled vehicle to drive.
#include "vehicle/veh_pmove.h"

void G_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd) {}

void CG_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd) {}
