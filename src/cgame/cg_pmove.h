// The client game's side of the player move: the prediction's callback set of the move.
#pragma once

#include "bgame/bg_public.h"

void CG_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                     const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                     int nprims);
float CG_GetWaterHeight(const float* position);
int CG_IsEntWalkable(int localClientNum, int entityNum);
int CG_GetEntityAngles(int localClientNum, int entityNum, float* angles);
unsigned short CG_GetVehicleTypeString(int clientNum, int vehicleEntityNum);
