// What the collision model's files share among themselves.
#pragma once

#include "collision/collision.h"

// Brush planes are entered this early; every split offset in the trees is widened by it.
constexpr float CM_SURFACE_CLIP_EPSILON = 0.125f;
// Below this difference of the two plane distances a piece of a segment counts as parallel to a split.
constexpr float CM_PARALLEL_LIMIT = 4.768372e-07f;
// The deepest aabb tree the mesh walks accept (they recurse once per level).
constexpr int CM_AABB_TREE_MAX_DEPTH = 64;
// The swept walk of an aabb tree keeps its pending nodes on a stack of this many entries.
constexpr int CM_AABB_TREE_STACK = 128;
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

inline void CM_Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

inline void CM_Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The first brush of a leaf's brush tree (also below a splitting root), or null when it has none.
const cbrush_t* CM_LeafFirstBrush(const cLeaf_s* leaf);

void CM_TraceThroughPrimitives(const traceWork_t* tw, const col_prim_t* prims, int nprims, trace_t* trace);
void CM_TestInTempBrush(const traceWork_t* tw, trace_t* trace);
void CM_TraceThroughTempBrush(const traceWork_t* tw, trace_t* trace);
void CM_TestCapsuleInCapsule(const traceWork_t* tw, trace_t* trace);
void CM_TraceCapsuleThroughCapsule(const traceWork_t* tw, trace_t* trace);
int CM_SightTraceCapsuleThroughCapsule(const traceWork_t* tw, const trace_t* trace);

inline float CM_Min(float a, float b)
{
    return a < b ? a : b;
}
inline float CM_Max(float a, float b)
{
    return a > b ? a : b;
}
inline float CM_Abs(float v)
{
    return v < 0.0f ? -v : v;
}
// The point a fraction f of the way from a to b, over the first n components (4 carries the fraction).
inline void CM_Lerp(const float* a, const float* b, float f, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + f * (b[i] - a[i]);
}

// Plane distances of a piece's two ends at a node of the node tree, and how far the moving shape
// reaches across the plane (the clip epsilon included).
inline void CM_NodeDistances(const traceWork_t* tw, const cplane_s* plane, const float* p1, const float* p2,
                             float* t1, float* t2, float* offset)
{
    if (plane->type < 3)
    {
        *t1 = p1[plane->type] - plane->dist;
        *t2 = p2[plane->type] - plane->dist;
        *offset = CM_SURFACE_CLIP_EPSILON + tw->size[plane->type];
        return;
    }
    *t1 = CM_Dot(plane->normal, p1) - plane->dist;
    *t2 = CM_Dot(plane->normal, p2) - plane->dist;
    *offset = tw->isPoint ? CM_SURFACE_CLIP_EPSILON : CM_SURFACE_CLIP_EPSILON + tw->boundingRadius;
}

// How a piece with plane distances t1, t2 splits at a node grown by offset: the child on the start's
// side up to frac, then the other child from frac2 (a piece parallel to the split goes whole to both).
struct CM_Split
{
    int side;
    float frac;
    float frac2;
};

inline CM_Split CM_SplitPiece(float t1, float t2, float offset)
{
    CM_Split s;
    float diff = t2 - t1;
    float absDiff = diff < 0.0f ? -diff : diff;
    if (absDiff > CM_PARALLEL_LIMIT)
    {
        s.side = diff >= 0.0f ? 1 : 0;
        float u = diff >= 0.0f ? -t1 : t1;
        s.frac = (u + offset) / absDiff;
        s.frac2 = (u - offset) / absDiff;
    }
    else
    {
        s.side = 0;
        s.frac = 1.0f;
        s.frac2 = 0.0f;
    }
    s.frac = s.frac < 1.0f ? s.frac : 1.0f;
    s.frac2 = s.frac2 > 0.0f ? s.frac2 : 0.0f;
    return s;
}
