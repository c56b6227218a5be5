// The script vehicle records, as far as the server game reads them until vehicles are built: the slot's
// entity.
#pragma once

constexpr int MAX_VEHICLES = 64;

// One script vehicle slot of level.vehicles.
struct scr_vehicle_s
{
    int entNum; // the vehicle's entity; 1023 = free slot
    int flags;  // bit 0x8: the player may mantle onto it
};
