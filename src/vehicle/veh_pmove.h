// What the player move asks of vehicles: handing the driver's command over, and a vehicle's type.
#pragma once

struct usercmd_s;

void G_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd);
void CG_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd);
unsigned short G_GetVehicleTypeString(int clientNum, int vehicleEntityNum);
