// What the player's server frame asks of the vehicles, with the least behaviour until the vehicles are
// built: no vehicle has seat animations and the end of one changes nothing.
#include "vehicle/veh_link.h"

bool VEH_HasAnimSet(gentity_s* vehicle)
{
    return false;
}

void G_VehicleFinishedAnimating(gentity_s* player, int state) {}
