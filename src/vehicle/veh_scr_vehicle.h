// The script vehicle records, as far as the server game reads them until vehicles are built: the slot's
// entity.
#pragma once

constexpr int MAX_VEHICLES = 64;

class FerroxVehicle;

// One script vehicle slot of level.vehicles.
struct scr_vehicle_s
{
    int entNum; // the vehicle's entity; 1023 = free slot
    // Bit 0x8: the player may mantle onto it.
    int flags;
    int team; // team_t
    // Localized-string indexes of the name the player sees when looking at it.
    unsigned short lookAtText0;
    unsigned short lookAtText1;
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
    FerroxVehicle* ferroxVehicle; // the wheeled-vehicle model; null for none
};

struct scr_entref_t;
// The vehicles' script method of that name, or null; on a match *pName points to the table's own name.
void (*ScriptVehicle_GetMethod(const char** pName))(scr_entref_t);
