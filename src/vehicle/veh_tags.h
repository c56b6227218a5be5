// What the server game's animated objects and player links, and the client's placement of riders, ask of
// script vehicles.
#pragma once

struct gentity_s;

// Refreshes the vehicle's tag bone indexes after its animated object was rebuilt.
void G_UpdateVehicleTags(gentity_s* ent, int bHasDObj);
// True: the vehicle code keeps a gunner's view angles relative to the vehicle.
extern bool gVehicleRelativeGunnerAngles;
// The bone a rider of the seat is linked to (a canonical string of the server instance); 0 for the mantle
// seat, which has none, and for a number that names no seat.
unsigned int VEH_SeatTagName(int seat);
