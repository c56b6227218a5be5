// The server world: game entities in the collision world, and the server's traces and sight tests.
#pragma once

#include "collision/cm_world.h"

struct gentity_s;

void SnapAngles(float* angles);
unsigned int SV_ClipHandleForEntity(const svEntity_s* ent);
// Links (or relinks) a game entity of the registered table into the collision world, with the visibility
// clusters it touches; a null entity or a number outside the link records ends the level.
void SV_LinkEntity(gentity_s* ent);
void SV_UnlinkEntity(gentity_s* ent);
void SV_SetupIgnoreEntParams(IgnoreEntParams* p, int number);
void SV_Trace(trace_t* trace, const float* start, const float* mins, const float* maxs, const float* end,
              const IgnoreEntParams* ignore, int contentmask, int locational, const uint8_t* priorityMap,
              int staticmodels, const col_prim_t* prims, int nprims);
int SV_TracePassed(const float* start, const float* mins, const float* maxs, const float* end, int pass0,
                   int pass1, int contentmask, int locational, const uint8_t* priorityMap, int staticmodels);
void SV_SightTrace(int* hit, const float* start, const float* mins, const float* maxs, const float* end,
                   int pass0, int pass1, int contentmask);
void SV_SightTracePoint(int* hit, const float* start, const float* end, int pass0, int pass1, int contentmask,
                        const col_prim_t* prims, int nprims);
int SV_SightTraceToEntity(const float* start, const float* mins, const float* maxs, const float* end,
                          int number, int contentmask);
int SV_PointContents(const float* p, int skip, int contentmask);
float SV_GetWaterHeight(const float* pos);
struct DObj_s;
// The entity's animated model when a segment trace (or sight test) is to use its hit boxes, else null.
DObj_s* SV_LocationalTraceDObj(const pointtrace_t* clip, const svEntity_s* ent);
DObj_s* SV_LocationalSightTraceDObj(const sightpointtrace_t* clip, const svEntity_s* ent);
