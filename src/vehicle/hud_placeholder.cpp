// Placeholder until vehicle use is built: the player rides no unusable vehicle, may use none, and stands
// at no mantle side of one.
#include "vehicle/veh_use.h"

int G_GetPlayerVehicleMantlePoint(gentity_s* vehicle, gentity_s* player)
{
    return -1;
}

gentity_s* G_IsVehicleUnusable(const gentity_s* player)
{
    return nullptr;
}

int G_IsVehicleUsable(gentity_s* vehicle, gentity_s* player)
{
    return -1;
}
