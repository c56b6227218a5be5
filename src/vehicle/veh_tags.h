// What the server game's animated objects and player links ask of script vehicles.
#pragma once

struct gentity_s;

// Refreshes the vehicle's tag bone indexes after its animated object was rebuilt.
void G_UpdateVehicleTags(gentity_s* ent, int bHasDObj);
// True: the vehicle code keeps a gunner's view angles relative to the vehicle.
extern bool gVehicleRelativeGunnerAngles;
