// What the collision model's files share among themselves.
#pragma once

#include "collision/collision.h"

// Brush planes are entered this early; every split offset in the trees is widened by it.
constexpr float CM_SURFACE_CLIP_EPSILON = 0.125f;
// Below this difference of the two plane distances a piece of a segment counts as parallel to a split.
constexpr float CM_PARALLEL_LIMIT = 4.768372e-07f;
// The deepest aabb tree the mesh walks accept (they recurse once per level).
constexpr int CM_AABB_TREE_MAX_DEPTH = 64;
// The position test's leaf list.
constexpr int CM_POSITION_TEST_MAX_LEAFS = 1024;

inline float CM_PlaneDistance(const cplane_s* plane, const float* p)
{
    if (plane->type < 3)
        return p[plane->type] - plane->dist;
    return plane->normal[0] * p[0] + plane->normal[1] * p[1] + plane->normal[2] * p[2] - plane->dist;
}

inline float CM_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void CM_TraceThroughPrimitives(const traceWork_t* tw, const col_prim_t* prims, int nprims, trace_t* trace);
void CM_TestInTempBrush(const traceWork_t* tw, trace_t* trace);
void CM_TraceThroughTempBrush(const traceWork_t* tw, trace_t* trace);
void CM_TestCapsuleInCapsule(const traceWork_t* tw, trace_t* trace);
void CM_TraceCapsuleThroughCapsule(const traceWork_t* tw, trace_t* trace);
int CM_SightTraceCapsuleThroughCapsule(const traceWork_t* tw, const trace_t* trace);
