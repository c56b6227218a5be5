// What the player's use code asks of the vehicles.
#pragma once

struct gentity_s;

// The side of the vehicle the player stands at: 0 front, 1 back, 2 left, 3 right, other values none.
int G_GetPlayerVehicleMantlePoint(gentity_s* vehicle, gentity_s* player);
// The vehicle the player rides when it is flagged unusable, else null.
gentity_s* G_IsVehicleUnusable(const gentity_s* player);
// The vehicle's hint string index, or -1 when the player may not use it now.
int G_IsVehicleUsable(gentity_s* vehicle, gentity_s* player);
