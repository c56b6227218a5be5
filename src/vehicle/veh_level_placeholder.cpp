// The vehicle paths, with the least behaviour until they are built: a level has no vehicle nodes, and a
// vehicle's path position stays off every path.
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

void G_InitVehiclePaths() {}
void G_SetupVehiclePaths() {}
void G_FreeVehiclePaths() {}
void G_FreeVehiclePathsScriptInfo() {}

void G_VehInitPathPos(vehicle_pathpos_t* pathPos)
{
    *pathPos = vehicle_pathpos_t{};
    pathPos->nodeIdx = -1;
}

void G_VehFreePathPos(vehicle_pathpos_t* pathPos) {}

void G_VehSetUpPathPos(vehicle_pathpos_t* pathPos, int16_t) {}

int G_VehUpdatePathPos(vehicle_pathpos_t*, int16_t)
{
    return 0;
}

void G_VehSetSwitchNode(vehicle_pathpos_t*, int16_t, int16_t) {}

int GScr_GetVehicleNodeIndex(unsigned int)
{
    return -1;
}

void VP_ClearNode(vehicle_node_t* node)
{
    *node = vehicle_node_t{};
}

vehicle_node_t* VP_GetNode(int)
{
    return nullptr;
}

int VP_GetNodeCount()
{
    return 0;
}
