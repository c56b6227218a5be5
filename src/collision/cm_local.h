// What the collision model's files share among themselves.
#pragma once

#include "collision/collision.h"

#include <cmath>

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

// The box that holds every contact a world trace can find: the bounds of each leaf with brushes (its
// brush tree is entered only through them) and the root box of each aabb tree a leaf lists (its walk
// starts with that box's cull). Set by the load check for the arrays it checked; a trace whose whole
// sweep lies outside it finds nothing, so it ends there.
struct CM_WorldReach
{
    const cLeaf_s* leafs;
    unsigned numLeafs;
    const CollisionAabbTree* aabbTrees;
    int aabbTreeCount;
    float mins[3];
    float maxs[3];
};
extern CM_WorldReach cm_worldReach;
void CM_SetWorldReach();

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

// A triangle's corners, its edges from the first corner and its face normal (not unit length), in the
// one winding every triangle test reads, so that each sees the same face to the bit.
struct CM_TriangleFace
{
    const float* v[3];
    float e02[3];
    float e01[3];
    float n[3];
};

inline void CM_ReadTriangleFace(const uint16_t* indices, CM_TriangleFace* face)
{
    for (int i = 0; i < 3; ++i)
        face->v[i] = cm.verts[indices[i]];
    CM_Sub(face->v[0], face->v[2], face->e02);
    CM_Sub(face->v[0], face->v[1], face->e01);
    CM_Cross(face->e02, face->e01, face->n);
}

// The point trace from start along delta against one triangle (the three vertex indices at indices):
// the one body of every point-triangle test, so that each gives the same contacts to the bit.
inline void CM_TracePointAlongDeltaThroughTriangle(const float* start, const float* delta,
                                                   const uint16_t* indices, trace_t* trace)
{
    CM_TriangleFace face;
    CM_ReadTriangleFace(indices, &face);
    const float* v0 = face.v[0];
    const float* e02 = face.e02;
    const float* e01 = face.e01;
    const float* n = face.n;
    float d = CM_Dot(delta, n);
    if (d >= 0.0f)
        return;
    float toV0[3];
    CM_Sub(v0, start, toV0);
    float t = CM_Dot(toV0, n);
    if (t > 0.0f || t <= trace->fraction * d)
        return;
    float c[3];
    CM_Cross(delta, toV0, c);
    float a = CM_Dot(c, e01);
    if (a > 0.0f || a < d)
        return;
    float b = CM_Dot(c, e02);
    if (b < 0.0f || a - b < d)
        return;
    trace->walkable = false;
    float len = sqrtf(CM_Dot(n, n));
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = n[i] / len;
    trace->fraction = t / d;
}

// The cull of aabb-tree nodes by a swept trace (CM_CullBox), with the trace's values held apart from the
// trace record so that a walk reads them once.
struct CM_BoxCull
{
    float midpoint[3];
    float halfDelta[3];
    float halfDeltaAbs[3];
    float size[3];
    bool axialCullOnly;

    explicit CM_BoxCull(const traceWork_t* tw)
    {
        for (int i = 0; i < 3; ++i)
        {
            midpoint[i] = tw->midpoint[i];
            halfDelta[i] = tw->halfDelta[i];
            halfDeltaAbs[i] = tw->halfDeltaAbs[i];
            size[i] = tw->size[i];
        }
        axialCullOnly = tw->axialCullOnly;
    }

    // True when the sweep cannot touch the box origin +- halfSize.
    bool Culls(const float* origin, const float* halfSize) const
    {
        float d[3];
        float e[3];
        for (int i = 0; i < 3; ++i)
        {
            d[i] = midpoint[i] - origin[i];
            e[i] = halfSize[i] + size[i];
            if (fabsf(d[i]) > e[i] + halfDeltaAbs[i])
                return true;
        }
        if (axialCullOnly)
            return false;
        const float* h = halfDelta;
        const float* a = halfDeltaAbs;
        float c[3];
        CM_Cross(h, d, c);
        if (fabsf(c[0]) > e[1] * a[2] + e[2] * a[1])
            return true;
        if (fabsf(c[1]) > e[2] * a[0] + e[0] * a[2])
            return true;
        if (fabsf(c[2]) > e[0] * a[1] + e[1] * a[0])
            return true;
        return false;
    }
};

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
