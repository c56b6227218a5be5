// The vehicle-node script fields, with the least behaviour until vehicle paths are built: a level has no
// vehicle nodes, so none are declared.
#include "vehicle/veh_scr_fields.h"

void GScr_AddFieldsForVehicleNode() {}
