// The server game's side of the player move: the server's callback set of the move.
#pragma once

#include "bgame/bg_public.h"

void G_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                    int nprims);
int G_IsEntWalkable(int localClientNum, int entityNum);
int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum);
void G_PlayerEvent(int entityNum, int event);
void G_GetEntityAngles(int localClientNum, int entityNum, float* angles);
void G_EntityLinkFromPMove(playerState_s* ps);
