// Least behaviour of the vehicle path node spawn until vehicle paths are built: a vehicle node block
// makes no node.
#include "vehicle/veh_spawn.h"

void SP_info_vehicle_node(int rotate) {}
