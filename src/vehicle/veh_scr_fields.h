// What script field access asks of the vehicles: script-vehicle fields of entities and vehicle-node
// fields.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

struct scr_vehicle_s;
struct vehicle_fields_s;

// Declares the vehicle fields (class bits 0x8000) of class 0.
void GScr_AddFieldsForVehicle();
void Scr_SetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst);
void Scr_GetVehicleField(scr_vehicle_s* vehicle, int offset, scriptInstance_t inst);
// The setter of the fields scripts only read: a script error naming the field.
void VehicleScr_ReadOnly(scr_vehicle_s* veh, const vehicle_fields_s* field);
// "mantleenabled": the flag and the entity's use-hint contents go together.
void VehicleScr_SetVehicleMantle(scr_vehicle_s* veh, const vehicle_fields_s* field);
// Pushes a field of vehicle node nodeIndex (class 3, read-only).
void GScr_GetVehicleNodeField(int nodeIndex, int offset, scriptInstance_t inst);
// Declares the vehicle-node script fields (class 3).
void GScr_AddFieldsForVehicleNode();
