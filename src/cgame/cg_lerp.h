// Placing client entities for the current client time: interpolation between the snapshot pair,
// client-only trajectories, carrying by movers, and the smoothing of sudden placement changes.
#pragma once

#include "cgame/cg_local.h"

void CG_CalcEntityLerpPositions(int localClientNum, centity_s* cent);
void CG_InterpolateEntityOrigin(cg_s* cgameGlob, centity_s* cent, int localClientNum);
void CG_InterpolateEntityAngles(cg_s* cgameGlob, centity_s* cent, int localClientNum);
void CG_InterpolateVehicle(cg_s* cgameGlob, centity_s* cent, int curTime);
// Carries a point standing on mover moverNum from fromTime to toTime: only the mover's translation moves
// the point; its rotation is reported in outDeltaAngles (which may be null).
void CG_AdjustPositionForMover(int localClientNum, const float* in, int moverNum, int fromTime, int toTime,
                               float* out, float* outDeltaAngles);
void CG_LerpOriginAnglesError(int localClientNum, centity_s* cent);
void CG_ReduceOriginError(int localClientNum, float* origin, float* error, float rate);
void CG_ReduceAnglesError(int localClientNum, float* angles, float* error, float rate);

// Degrees per second at which angle errors run down.
extern float angleCorrection;

// ---- what placement calls of the rest of the client game ----
void CG_CalcEntityPhysicsPositions(int localClientNum, centity_s* cent);
void CG_CalcEntityRagdollPositions(int localClientNum, centity_s* cent);
// The client's vehicle definition for a vehicle entity, with the server's definition standing in when
// the client's copy has no name; null when there is none.
const vehicle_info_t* CG_VehicleDefForEntity(int localClientNum, const centity_s* cent);
bool CG_VehicleDefIsFerrox(const vehicle_info_t* def);
// Takes and sets up the client-side simulation of a wheeled vehicle; null when none could be taken.
FerroxVehicle* CG_AddFerroxVehicle(int localClientNum, centity_s* cent, const vehicle_info_t* def);
// Sends a notify without arguments to a client entity's script object in the client script instance.
void CG_NotifyClientEntity(int localClientNum, int entnum, const char* notify);
// The wheeled-vehicle model's part of CG_InterpolateVehicle: corrects the simulation from the network
// state and writes the pose for curTime.
void CG_FerroxVehiclePose(cg_s* cgameGlob, centity_s* cent, int curTime);
