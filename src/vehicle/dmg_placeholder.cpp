// Placeholder until vehicle damage and seating are built: no vehicle is immune, no player drives one,
// and taking a player out of a seat does nothing.
#include "vehicle/veh_link.h"

void VEH_UnlinkPlayer(gentity_s* player, bool changingSeats, const char* label) {}

bool G_IsVehicleImmune(gentity_s* ent, int mod, int dflags, int weapon)
{
    return false;
}

bool G_IsPlayerDrivingVehicle(const gentity_s* player)
{
    return false;
}
