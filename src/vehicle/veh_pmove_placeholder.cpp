// The vehicles' side of the player move, with the least behaviour until vehicles are built: there is
// no vehicle to drive and none has a type.
#include "vehicle/veh_pmove.h"

void G_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd) {}

void CG_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd) {}

unsigned short G_GetVehicleTypeString(int clientNum, int vehicleEntityNum)
{
    return 0;
}
