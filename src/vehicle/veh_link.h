// Seating players in script vehicles.
#pragma once

struct gentity_s;

// Puts the player into the vehicle's seat; changingSeats when he moves from another seat of it.
void VEH_LinkPlayer(gentity_s* ent, gentity_s* player, int seatIndex, bool changingSeats);

// Whether the vehicle has seat animations.
bool VEH_HasAnimSet(gentity_s* vehicle);
// Reacts to the end of a seat animation that the player's move reported (pmoveVehAnimState_t).
void G_VehicleFinishedAnimating(gentity_s* player, int state);
// Takes the player out of his vehicle seat.
void VEH_UnlinkPlayer(gentity_s* player, bool changingSeats, const char* label);
// Whether the vehicle takes no harm from this kind of hit.
bool G_IsVehicleImmune(gentity_s* ent, int mod, int dflags, int weapon);
bool G_IsPlayerDrivingVehicle(const gentity_s* player);
