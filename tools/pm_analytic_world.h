// A small analytic world for the player move: convex brushes (an axial box with optional extra planes)
// each with its contents, surface flags and entity number, traced by plane clipping alone, without a
// clip map. It answers the move's trace callbacks through the test hook.
#pragma once

#include "collision/cm_types.h"

#include <vector>

struct PMW_Plane
{
    float normal[3];
    float dist; // the brush keeps normal . x <= dist
};

struct PMW_Brush
{
    float mins[3];
    float maxs[3];
    int contents;
    int surfaceFlags;
    int entityNum; // 1022 for the world
    std::vector<PMW_Plane> cuts;
};

// Replaces the world the trace answers from.
void PMW_SetWorld(std::vector<PMW_Brush> brushes);
const std::vector<PMW_Brush>& PMW_World();
// The move's trace callback over the world (the primitive list is not used).
void PMW_Trace(trace_t* results, const float* start, const float* mins, const float* maxs, const float* end,
               int passEntityNum, int contentMask, const col_prim_t* prims, int nprims);
// The water surface over position, as the callers' water queries see it: the top of a water brush
// under the position's column from 150 above to 1000 below, -10000 without one.
float PMW_WaterHeight(const float* position);
// A floor, walls, a step, a block, a ramp up to a ledge with a wall to climb over, a steep ramp, a ladder
// wall, ice and a pool, as in the movement level.
std::vector<PMW_Brush> PMW_MovementWorld();
