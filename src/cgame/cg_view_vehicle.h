// Vehicle and gunner views: the driver's camera at "tag_player" turned by a share of the vehicle's
// rotation, the gunner's camera along the seat's barrel with a sway that trails the gun, the firing
// jitter, the chase camera of vehicle animations, and the view's save record.
#pragma once

#include "cgame/cg_local.h"

struct MemoryFile;
struct WeaponDef;

constexpr int VEHICLE_VIEW_SAVE_SIZE = 53; // 4 + 36 + 1 + 12

// The gunner sway of one local client: last frame's view angles, and the lateral (1) and vertical (2)
// offsets in units; entry 0 of the offset stays 0.
struct GunnerSway
{
    float swayViewAngles[3];
    float swayOffset[3];
};

extern GunnerSway s_gunnerSway[CG_MAX_LOCAL_CLIENTS];

void CG_CalculateGunnerOffset_Sway(const playerState_s* ps, const WeaponDef* weapDef, float* swayViewAngles,
                                   float* swayOffset, float scale, int frametime);
// vehicleInitView, prevVehicleInvAxis, vehicleViewLocked and vehicleViewLockedAngles, each big-endian.
void CG_ArchiveViewInfo(cg_s* cgameGlob, MemoryFile* memFile);
