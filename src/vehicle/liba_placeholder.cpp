// The vehicle-node script fields, with the least behaviour until vehicle paths are built: a level has no
// vehicle nodes, so none are declared or read.
#include "vehicle/veh_scr_fields.h"

void GScr_AddFieldsForVehicleNode() {}

void GScr_GetVehicleNodeField(int nodeIndex, int offset, scriptInstance_t inst) {}
