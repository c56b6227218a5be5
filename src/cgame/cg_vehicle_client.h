// Vehicles on the client: their drawing, engine and tread sounds, tread scroll, and overheat effect; the
// client's record of a vehicle and the cache of its wheels' ground.
#pragma once

#include "cgame/cg_local.h"
#include "game_physics/phys_colgeom.h"

struct DObj_s;

constexpr int CG_VEHICLE_WHEELS = 6;

// The ground under each wheel as last traced, reused while the vehicle does not move.
struct vehicle_cache_t
{
    float lastOrigin[3];
    float lastAngles[3];
    int hit_indices[CG_VEHICLE_WHEELS];
    int hit_sflags[CG_VEHICLE_WHEELS];
    float hit_normals[CG_VEHICLE_WHEELS][3];
    float hit_fractions[CG_VEHICLE_WHEELS];
    colgeom_visitor_inlined_t<200> proximity_data;
    int wheel_mask; // bit i: wheel i has a tag
};

static_assert(sizeof(cgVehicle_s::wheelSurfType) / sizeof(int) == CG_VEHICLE_WHEELS);

void CG_Vehicle(int localClientNum, centity_s* cent);
// dt in milliseconds, speed in inches per second.
void VEH_UpdateMaterialTime(centity_s* cent, float dt, float speed);
void CG_UpdateVehicleSounds(int localClientNum, centity_s* cent);
void CG_UpdateVehicleOverheatFX(int localClientNum, DObj_s* obj, centity_s* cent);
void CG_UpdateVehicleWaterFX(int localClientNum, centity_s* cent);
// The definition a vehicle entity names; null for a number past the definitions.
const vehicle_info_t* CG_VehicleInfoForEntity(const centity_s* cent);

// ---- what these call of unbuilt work ----
void Snd_EqualPowerFadeCoefs(float t, float* a, float* b);
void SND_SetPlaybackPitch(int id, float pitch);
void CG_CompassUpdateVehicleInfo(int localClientNum, int entnum);
// What the wheeled-vehicle model answers of its state.
float FerroxVehicle_Throttle(const FerroxVehicle* vehicle);
int* FerroxVehicle_TrackDistAccum(FerroxVehicle* vehicle, int side); // 0 left, 1 right
// An amphibious vehicle with a physics object, under water, no wheel on the ground.
bool FerroxVehicle_AmphibiousUnderwaterAdrift(const FerroxVehicle* vehicle);
int FerroxVehicle_Flags(const FerroxVehicle* vehicle);
// The vehicle's physics object; 0 for none.
int FerroxVehicle_PhysObject(const FerroxVehicle* vehicle);
// The rigid-body vehicle's wheels into the pose record (heights, rotations, front wheel yaws, surfaces)
// and, on water, its wake.
void CG_FerroxVehicleWheels(int localClientNum, centity_s* cent);
