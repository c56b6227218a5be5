// The script vehicle records, as far as the server game reads them until vehicles are built: the slot's
// entity.
#pragma once

constexpr int MAX_VEHICLES = 64;

// One script vehicle slot of level.vehicles.
struct scr_vehicle_s
{
    int entNum; // the vehicle's entity; 1023 = free slot
    int infoIdx; // the vehicle's definition
    struct
    {
        int barrel; // negative when the model has no tag_barrel
    } boneIndex;
    struct
    {
        float heatVal; // 0..100
        int overheating;
    } gunnerTurrets[4];
};
