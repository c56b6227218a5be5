// The script vehicle table, spawn and callbacks, with the least behaviour until they are built: every
// slot is free, a vehicle entity stays the plain entity its spawner made, and no vehicle has tags, seat
// animations, a type string or immunity.
#include "script/scr_vm.h" // scr_entref_t
#include "vehicle/veh_level.h"
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_pmove.h"
#include "vehicle/veh_spawn.h"
#include "vehicle/veh_tags.h"

#include <new>

namespace
{
// Supplies the vehicle table's memory and neutral answers to questions about vehicles. The storage
// is raw bytes aligned for scr_vehicle_s; G_InitScrVehicles constructs the records in it and
// publishes them as level.vehicles, and the other functions neither read nor change the table.
// Look-ups return null, tests return false, and the wheel query writes a zero position.
alignas(scr_vehicle_s) unsigned char s_vehicleStorage[sizeof(scr_vehicle_s) * MAX_VEHICLES];
} // namespace

bool gVehicleRelativeGunnerAngles = true;

void G_InitScrVehicles()
{
    auto* vehicles = reinterpret_cast<scr_vehicle_s*>(s_vehicleStorage);
    // Placement new builds the records inside the static bytes, so nothing is allocated and a
    // repeated call starts the slots afresh at the same addresses.
    for (int i = 0; i < MAX_VEHICLES; ++i)
        new (&vehicles[i]) scr_vehicle_s{};
    // entNum is what marks a slot as free. It needs ENTITYNUM_NONE written into it, because 0
    // would name entity 0.
    for (int i = 0; i < MAX_VEHICLES; ++i)
        vehicles[i].entNum = ENTITYNUM_NONE;
    // Published last, so that a reader going through level finds constructed slots that are
    // already marked free.
    level.vehicles = vehicles;
}
void G_SetupScrVehicles() {}
void G_FreeScrVehicles() {}

void SP_script_vehicle(gentity_s* ent) {}
void SP_script_vehicle_collmap(gentity_s* ent) {}
void G_SpawnVehicle(gentity_s* ent, const char* typeName, int load) {}
void G_UpdateVehicleTags(gentity_s* ent, int bHasDObj) {}

bool G_IsVehicleImmune(gentity_s* ent, int mod, int dflags, int weapon)
{
    return false;
}

bool G_IsPlayerDrivingVehicle(const gentity_s* player)
{
    return false;
}

bool VEH_HasAnimSet(gentity_s* vehicle)
{
    return false;
}

unsigned short G_GetVehicleTypeString(int clientNum, int vehicleEntityNum)
{
    return 0;
}

gentity_s* VEH_GetVehicle(int entNum)
{
    return nullptr;
}

gentity_s* GScr_GetVehicle(scr_entref_t entref)
{
    return nullptr;
}

void VEH_SetPosition(gentity_s* ent, const float* origin, const float* vel, const float* angles) {}

void VEH_GetWheelOrigin(gentity_s* ent, int wheel, float* origin, float* quat)
{
    origin[0] = origin[1] = origin[2] = 0.0f;
    // The rotation is optional and may be null; the origin must point to three floats.
    if (quat)
    {
        quat[0] = quat[1] = quat[2] = 0.0f;
        // The scalar part comes last, so this is the identity rotation rather than a zero
        // quaternion, which is no rotation at all.
        quat[3] = 1.0f;
    }
}

void VEH_ResetWheels(gentity_s* ent, vehicle_physic_t* phys) {}
void VEH_InitPhysics(gentity_s* ent) {}
void Scr_Vehicle_Init(gentity_s* ent) {}
void Scr_Vehicle_Think(gentity_s* ent) {}
void Scr_Vehicle_Controller(const gentity_s* ent, int* partBits) {}
void Scr_Vehicle_Pain(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                      const float* dir, hitLocation_t hitLoc, int weapon)
{
}
void Scr_Vehicle_Touch(gentity_s* self, gentity_s* other, int touched) {}
void Scr_Vehicle_Use(gentity_s* self, gentity_s* other, gentity_s* activator) {}
void Scr_Vehicle_Die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                     int weapon, const float* dir, hitLocation_t hitLoc)
{
}
void Vehicle_EntInfo(gentity_s* ent, float* viewerPos) {}
void VEH_UpdateHealth(gentity_s* ent) {}
void G_FreeVehicle(gentity_s* ent) {}
void G_FreeVehicleRefs(gentity_s* ent) {}
void VEH_SetupCollmap(gentity_s* ent) {}
void GScr_GetNumVehicles() {}
void GScr_PrecacheVehicle() {}
