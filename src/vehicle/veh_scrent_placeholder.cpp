// Placeholder until the vehicles' script fields are built: they declare none, so none is ever set or
// read.
#include "vehicle/veh_scr_fields.h"

void GScr_AddFieldsForVehicle() {}

void Scr_SetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst) {}

void Scr_GetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst) {}
