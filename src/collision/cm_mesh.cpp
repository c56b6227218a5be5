// Traces through the triangle meshes: the box cull of aabb-tree nodes, the tree walk with partition
// marks, and the point test against triangles.
#include "collision/cm_local.h"

#include <cmath>

namespace
{
enum SphereEdgeTraceResult
{
    SPHERE_HITS_EDGE = 0,
    SPHERE_MISSES_EDGE = 1,
    SPHERE_MAY_HIT_V0 = 2,
    SPHERE_MAY_HIT_V1 = 3,
};

bool CM_IsEdgeWalkable(int tri, int edge)
{
    int bit = 3 * tri + edge;
    return (cm.triEdgeIsWalkable[bit >> 3] >> (bit & 7)) & 1;
}

SphereEdgeTraceResult CM_TraceSphereThroughEdge(const traceWork_t* tw, const float* start, const float* v0,
                                                const float* e, trace_t* trace)
{
    float rr = tw->radius + CM_SURFACE_CLIP_EPSILON;
    float sd[3];
    CM_Sub(start, v0, sd);
    float c[3];
    CM_Cross(e, tw->delta.xyz(), c);
    float sdc = CM_Dot(sd, c);
    float cc = CM_Dot(c, c);
    float disc = rr * rr * cc - sdc * sdc;
    if (disc <= 0.0f)
        return SPHERE_MISSES_EDGE;
    float ee = CM_Dot(e, e);
    float half = sqrtf(ee * disc) / cc;
    float sde[3];
    CM_Cross(sd, e, sde);
    float tScaled = CM_Dot(sde, c);
    float tc = tScaled / cc;
    float enter = tc - half;
    float leave = tc + half;
    if (leave < 0.0f || enter >= trace->fraction)
        return SPHERE_MISSES_EDGE;
    if (enter < 0.0f)
    {
        float proj = -CM_Dot(sd, e);
        if (proj <= 0.0f)
            return SPHERE_MAY_HIT_V0;
        if (proj >= ee)
            return SPHERE_MAY_HIT_V1;
        float hd[3];
        for (int i = 0; i < 3; ++i)
            hd[i] = sd[i] + proj / ee * e[i];
        if (CM_Dot(hd, tw->delta.xyz()) >= 0.0f)
            return SPHERE_MISSES_EDGE;
        float len = sqrtf(CM_Dot(hd, hd));
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = len != 0.0f ? hd[i] / len : 0.0f;
        trace->fraction = 0.0f;
        trace->startsolid = tScaled * tScaled < ee * (tw->radius * tw->radius * cc - sdc * sdc);
        return SPHERE_HITS_EDGE;
    }
    float pe[3];
    for (int i = 0; i < 3; ++i)
        pe[i] = sd[i] + enter * tw->delta[i];
    float proj = -CM_Dot(pe, e);
    if (proj <= 0.0f)
        return SPHERE_MAY_HIT_V0;
    if (proj >= ee)
        return SPHERE_MAY_HIT_V1;
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = (pe[i] + proj / ee * e[i]) / rr;
    trace->fraction = enter;
    return SPHERE_HITS_EDGE;
}

void CM_TraceSphereThroughVertex(const traceWork_t* tw, bool isWalkable, const float* start,
                                 const float* vert, trace_t* trace)
{
    float rr = tw->radius + CM_SURFACE_CLIP_EPSILON;
    float d[3];
    CM_Sub(start, vert, d);
    float b = CM_Dot(tw->delta.xyz(), d);
    if (b >= 0.0f)
        return;
    float dd = CM_Dot(d, d);
    float c = dd - rr * rr;
    if (c <= 0.0f)
    {
        float len = sqrtf(dd);
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = len != 0.0f ? d[i] / len : 0.0f;
        trace->walkable = isWalkable;
        trace->fraction = 0.0f;
        if (dd < tw->radius * tw->radius)
            trace->startsolid = true;
        return;
    }
    float a = tw->deltaLenSq;
    float disc = b * b - a * c;
    if (disc < 0.001f * b * b)
        return;
    float frac = (-sqrtf(disc) - b) / a;
    if (frac >= trace->fraction)
        return;
    float m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = (d[i] + frac * tw->delta[i]) / rr;
    float mm = CM_Dot(m, m);
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = m[i] * 0.5f * (3.0f - mm);
    if (frac > -0.000001f && frac < 0.0f)
        frac = 0.0f;
    trace->walkable = isWalkable;
    trace->fraction = frac;
}

// The end sphere at the start + (0, 0, offsetZ) against the border's slanted segment; every hit of a
// border leaves walkable unset.
void CM_TraceSphereThroughBorder(const traceWork_t* tw, const CollisionBorder* border, float offsetZ,
                                 trace_t* trace)
{
    float centre[3] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2] + offsetZ};
    float ends[2][3];
    CM_BorderEnds(border, ends);
    float e[3];
    CM_Sub(ends[0], ends[1], e);
    SphereEdgeTraceResult r = CM_TraceSphereThroughEdge(tw, centre, ends[0], e, trace);
    if (r == SPHERE_HITS_EDGE)
        trace->walkable = false;
    else if (r == SPHERE_MAY_HIT_V0)
        CM_TraceSphereThroughVertex(tw, false, centre, ends[0], trace);
    else if (r == SPHERE_MAY_HIT_V1)
        CM_TraceSphereThroughVertex(tw, false, centre, ends[1], trace);
}
} // namespace

void CM_BorderEnds(const CollisionBorder* border, float (*ends)[3])
{
    const float* n = border->distEq;
    for (int k = 0; k < 2; ++k)
    {
        float s = border->start + (k ? border->length : 0.0f);
        ends[k][0] = n[2] * n[0] + s * n[1];
        ends[k][1] = n[2] * n[1] - s * n[0];
        ends[k][2] = border->zBase + (k ? border->zSlope * border->length : 0.0f);
    }
}

void CM_TraceCapsuleThroughBorder(const traceWork_t* tw, const CollisionBorder* border, trace_t* trace)
{
    const float* n = border->distEq;
    const float* S = tw->extents.start.xyz();
    const float* delta = tw->delta.xyz();
    float rr = tw->radius + CM_SURFACE_CLIP_EPSILON;
    float vn = delta[0] * n[0] + delta[1] * n[1];
    if (vn >= 0.0f)
        return;
    float d = S[0] * n[0] + S[1] * n[1] - n[2];
    float frac = (rr - d) / vn;
    if (frac >= trace->fraction || frac * tw->deltaLen < -rr)
        return;
    float hit[3];
    for (int i = 0; i < 3; ++i)
        hit[i] = S[i] + frac * delta[i];
    float s = hit[0] * n[1] - hit[1] * n[0] - border->start;
    if (s < 0.0f || s > border->length)
    {
        // Beside one end: the sweep against that end's vertical line.
        s = s < 0.0f ? 0.0f : border->length;
        float ends[2][3];
        CM_BorderEnds(border, ends);
        const float* end = ends[s == 0.0f ? 0 : 1];
        float d2[2] = {S[0] - end[0], S[1] - end[1]};
        float b = delta[0] * d2[0] + delta[1] * d2[1];
        if (b >= 0.0f)
            return;
        float cc = d2[0] * d2[0] + d2[1] * d2[1];
        float c = cc - rr * rr;
        if (c < 0.0f)
        {
            if (CM_Abs(end[2] - S[2]) > tw->offsetZ)
                return;
            trace->normal[0] = n[0];
            trace->normal[1] = n[1];
            trace->normal[2] = 0.0f;
            trace->walkable = false;
            trace->fraction = 0.0f;
            if (cc < tw->radius * tw->radius)
                trace->startsolid = true;
            return;
        }
        float disc = b * b - tw->deltaLenSq * c;
        if (disc < 0.0f)
            return;
        float tt = (-b - sqrtf(disc)) / tw->deltaLenSq;
        if (tt >= trace->fraction || tt <= 0.0f)
            return;
        frac = tt;
        for (int i = 0; i < 3; ++i)
            hit[i] = S[i] + tt * delta[i];
    }
    else
        frac = CM_Max(frac, 0.0f);
    float dz = border->zBase + border->zSlope * s - hit[2];
    if (dz > tw->offsetZ)
    {
        if (dz < tw->offsetZ + tw->radius)
            CM_TraceSphereThroughBorder(tw, border, tw->offsetZ, trace);
        return;
    }
    if (dz < -tw->offsetZ)
    {
        if (dz > -tw->offsetZ - tw->radius)
            CM_TraceSphereThroughBorder(tw, border, -tw->offsetZ, trace);
        return;
    }
    trace->fraction = frac;
    trace->walkable = false;
    trace->normal[0] = n[0];
    trace->normal[1] = n[1];
    trace->normal[2] = 0.0f;
}

void CM_TraceSphereThroughTriangle(const traceWork_t* tw, int tri, trace_t* trace)
{
    const uint16_t* indices = &cm.triIndices[3 * tri];
    const float* v0 = cm.verts[indices[0]];
    const float* v1 = cm.verts[indices[1]];
    const float* v2 = cm.verts[indices[2]];
    float e02[3];
    float e01[3];
    CM_Sub(v0, v2, e02);
    CM_Sub(v0, v1, e01);
    float n[3];
    CM_Cross(e02, e01, n);
    float d = CM_Dot(tw->delta.xyz(), n);
    if (d >= 0.0f)
        return;
    float nLen = sqrtf(CM_Dot(n, n));
    float u[3] = {n[0] / nLen, n[1] / nLen, n[2] / nLen};
    float s[3] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2]};
    s[2] += u[2] >= 0.0f ? -tw->offsetZ : tw->offsetZ;
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = s[i] - tw->radius * u[i];
    float pv[3];
    CM_Sub(p, v0, pv);
    float dist = CM_Dot(pv, u);
    float frac;
    bool solid;
    float q[3];
    if (dist >= 0.0f)
    {
        frac = -(dist - CM_SURFACE_CLIP_EPSILON) * nLen / d;
        if (frac >= trace->fraction)
            return;
        solid = false;
        CM_Sub(p, v0, q);
    }
    else
    {
        float sv[3];
        CM_Sub(s, v0, sv);
        float dc = CM_Dot(sv, u);
        if (dc * dc >= tw->radius * tw->radius)
            return;
        for (int i = 0; i < 3; ++i)
            q[i] = sv[i] - dc * u[i];
        frac = 0.0f;
        solid = true;
    }
    float c[3];
    CM_Cross(tw->delta.xyz(), q, c);
    float a = CM_Dot(c, e01);
    float b = CM_Dot(c, e02);
    bool outside = false;
    const float* vertex = nullptr;
    bool vw = true;
    // The three edges in order: (first corner, second corner, edge number).
    const float* ends[3][2] = {{v0, v1}, {v0, v2}, {v1, v2}};
    const int edgeNumber[3] = {2, 1, 0};
    const bool beyond[3] = {a<0.0f, b> 0.0f, b - a < d};
    for (int k = 0; k < 3; ++k)
    {
        if (!beyond[k])
            continue;
        outside = true;
        float e[3];
        CM_Sub(ends[k][0], ends[k][1], e);
        SphereEdgeTraceResult r = CM_TraceSphereThroughEdge(tw, s, ends[k][0], e, trace);
        bool bit = CM_IsEdgeWalkable(tri, edgeNumber[k]);
        if (r == SPHERE_HITS_EDGE)
        {
            trace->walkable = bit;
            return;
        }
        if (r == SPHERE_MAY_HIT_V0 || r == SPHERE_MAY_HIT_V1)
        {
            vertex = ends[k][r == SPHERE_MAY_HIT_V0 ? 0 : 1];
            vw = k == 0 ? bit : vw && bit;
        }
    }
    if (!outside)
    {
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = u[i];
        trace->walkable = false;
        trace->fraction = frac > 0.0f ? frac : 0.0f;
        trace->startsolid = solid;
        return;
    }
    if (vertex)
        CM_TraceSphereThroughVertex(tw, vw, s, vertex, trace);
}

void CM_TracePointThroughTriangle(const traceWork_t* tw, const uint16_t* indices, trace_t* trace)
{
    const float* v0 = cm.verts[indices[0]];
    const float* v1 = cm.verts[indices[1]];
    const float* v2 = cm.verts[indices[2]];
    float e02[3];
    float e01[3];
    CM_Sub(v0, v2, e02);
    CM_Sub(v0, v1, e01);
    float n[3];
    CM_Cross(e02, e01, n);
    float d = CM_Dot(tw->delta.xyz(), n);
    if (d >= 0.0f)
        return;
    float toV0[3];
    CM_Sub(v0, tw->extents.start.xyz(), toV0);
    float t = CM_Dot(toV0, n);
    if (t > 0.0f || t <= trace->fraction * d)
        return;
    float c[3];
    CM_Cross(tw->delta.xyz(), toV0, c);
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

bool CM_CullBox(const traceWork_t* tw, const hybrid_vector& origin, const hybrid_vector& halfSize)
{
    float d[3];
    float e[3];
    for (int i = 0; i < 3; ++i)
    {
        d[i] = tw->midpoint[i] - origin[i];
        e[i] = halfSize[i] + tw->size[i];
        if (fabsf(d[i]) > e[i] + tw->halfDeltaAbs[i])
            return true;
    }
    if (tw->axialCullOnly)
        return false;
    const hybrid_vector& h = tw->halfDelta;
    const hybrid_vector& a = tw->halfDeltaAbs;
    float c[3];
    CM_Cross(h.xyz(), d, c);
    if (fabsf(c[0]) > e[1] * a[2] + e[2] * a[1])
        return true;
    if (fabsf(c[1]) > e[2] * a[0] + e[0] * a[2])
        return true;
    if (fabsf(c[2]) > e[0] * a[1] + e[1] * a[0])
        return true;
    return false;
}

void CM_TraceThroughPartition(const traceWork_t* tw, int partitionIndex, trace_t* trace)
{
    int& mark = tw->threadInfo.checkcount.partitions[partitionIndex];
    if (mark == tw->threadInfo.checkcount.global)
        return;
    mark = tw->threadInfo.checkcount.global;
    const CollisionPartition* partition = &cm.partitions[partitionIndex];
    if (tw->isPoint)
    {
        for (int i = 0; i < partition->triCount; ++i)
            CM_TracePointThroughTriangle(tw, &cm.triIndices[3 * (partition->firstTri + i)], trace);
        return;
    }
    for (int i = 0; i < partition->triCount; ++i)
        CM_TraceSphereThroughTriangle(tw, partition->firstTri + i, trace);
    // The borders catch a capsule's straight middle, which the end spheres cannot see.
    if (tw->offsetZ == 0.0f || (tw->delta[0] == 0.0f && tw->delta[1] == 0.0f))
        return;
    for (int i = 0; i < partition->borderCount; ++i)
        CM_TraceCapsuleThroughBorder(tw, &partition->borders[i], trace);
}

namespace
{
// Whether the box can hold no contact nearer than fraction: the part of the move still open, grown by
// the shape, the surface margin and a unit for rounding, misses it. Every contact the tests report lies
// within the shape and margin of the moving centre at a fraction below the trace's, and inside its
// triangles' box, so a node dropped here holds nothing the walk would report and the walk only gets
// shorter.
bool CM_BoxBeyondFraction(const traceWork_t* tw, const CollisionAabbTree* node, float fraction)
{
    for (int i = 0; i < 3; ++i)
    {
        float a = tw->extents.start[i];
        float b = a + fraction * tw->delta[i];
        float grow = tw->size[i] + CM_SURFACE_CLIP_EPSILON + 1.0f;
        if (node->origin[i] - node->halfSize[i] > CM_Max(a, b) + grow ||
            node->origin[i] + node->halfSize[i] < CM_Min(a, b) - grow)
            return true;
    }
    return false;
}
} // namespace

void CM_TraceThroughAabbTree(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace)
{
    const dmaterial_t* material = &cm.materials[aabbTree->materialIndex];
    if (!(tw->contents & material->contentFlags))
        return;
    if (tw->walkedAabbTree == aabbTree)
        return;
    tw->walkedAabbTree = aabbTree;
    float oldFraction = trace->fraction;
    if (CM_CullBox(tw, hybrid_vector(aabbTree->origin), hybrid_vector(aabbTree->halfSize)))
        return;
    // The validator holds every tree to what this stack can take.
    const CollisionAabbTree* stack[CM_AABB_TREE_STACK];
    int depth = 0;
    stack[depth++] = aabbTree;
    while (depth)
    {
        const CollisionAabbTree* node = stack[--depth];
        if (trace->fraction < 1.0f && CM_BoxBeyondFraction(tw, node, trace->fraction))
            continue;
        if (!node->childCount)
        {
            CM_TraceThroughPartition(tw, node->u.partitionIndex, trace);
            continue;
        }
        for (int c = node->childCount - 1; c >= 0; --c)
        {
            const CollisionAabbTree* child = &cm.aabbTrees[node->u.firstChildIndex + c];
            if (!CM_CullBox(tw, hybrid_vector(child->origin), hybrid_vector(child->halfSize)))
                stack[depth++] = child;
        }
    }
    if (trace->fraction < oldFraction)
    {
        trace->surfaceFlags = material->surfaceFlags;
        trace->contents = material->contentFlags;
        trace->material = material->material;
    }
}

void CM_SightTraceThroughAabbTree(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace)
{
    CM_TraceThroughAabbTree(tw, aabbTree, trace);
}
