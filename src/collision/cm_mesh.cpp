// Traces through the triangle meshes: the box cull of aabb-tree nodes, the tree walk with partition
// marks, and the point test against triangles.
#include "collision/cm_local.h"

#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // disc is a·(R′² − closest²), closest being the centre's nearest pass by the vertex. A grazing pass is
    // one within a thousandth of R′² of the sphere's surface; measured against b² instead, the margin
    // would grow with the distance to the vertex until a long sweep met no vertex at all.
    float a = tw->deltaLenSq;
    float disc = b * b - a * c;
    if (disc < 0.001f * a * rr * rr)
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
    CM_TriangleFace face;
    CM_ReadTriangleFace(&cm.triIndices[3 * tri], &face);
    const float* v0 = face.v[0];
    const float* v1 = face.v[1];
    const float* v2 = face.v[2];
    const float* e02 = face.e02;
    const float* e01 = face.e01;
    const float* n = face.n;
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

namespace
{
// A point trace against count triangles in order, as CM_TracePointAlongDeltaThroughTriangle tests each.
// Four at a time, the lanes first work out the same sums in the same order as that test, so a triangle
// a lane rejects is one the test rejects too (at this fraction, and at any lower one it reaches while
// the four are taken in turn); only the rest go through the test itself.
void CM_TracePointThroughTriangles(const float* start, const float* delta, const uint16_t* indices, int count,
                                   trace_t* trace)
{
    int first = 0;
#if defined(__SSE2__)
    const __m128 dx = _mm_set1_ps(delta[0]);
    const __m128 dy = _mm_set1_ps(delta[1]);
    const __m128 dz = _mm_set1_ps(delta[2]);
    const __m128 zero = _mm_setzero_ps();
    for (; first + 4 <= count; first += 4)
    {
        const uint16_t* tri = indices + 3 * first;
        const float* p[3][4];
        for (int k = 0; k < 3; ++k)
            for (int lane = 0; lane < 4; ++lane)
                p[k][lane] = cm.verts[tri[3 * lane + k]];
        __m128 v[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                v[k][a] = _mm_setr_ps(p[k][0][a], p[k][1][a], p[k][2][a], p[k][3][a]);
        __m128 e02[3];
        __m128 e01[3];
        __m128 toV0[3];
        for (int a = 0; a < 3; ++a)
        {
            e02[a] = _mm_sub_ps(v[0][a], v[2][a]);
            e01[a] = _mm_sub_ps(v[0][a], v[1][a]);
            toV0[a] = _mm_sub_ps(v[0][a], _mm_set1_ps(start[a]));
        }
        __m128 n0 = _mm_sub_ps(_mm_mul_ps(e02[1], e01[2]), _mm_mul_ps(e02[2], e01[1]));
        __m128 n1 = _mm_sub_ps(_mm_mul_ps(e02[2], e01[0]), _mm_mul_ps(e02[0], e01[2]));
        __m128 n2 = _mm_sub_ps(_mm_mul_ps(e02[0], e01[1]), _mm_mul_ps(e02[1], e01[0]));
        __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, n0), _mm_mul_ps(dy, n1)), _mm_mul_ps(dz, n2));
        __m128 t =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(toV0[0], n0), _mm_mul_ps(toV0[1], n1)), _mm_mul_ps(toV0[2], n2));
        __m128 c0 = _mm_sub_ps(_mm_mul_ps(dy, toV0[2]), _mm_mul_ps(dz, toV0[1]));
        __m128 c1 = _mm_sub_ps(_mm_mul_ps(dz, toV0[0]), _mm_mul_ps(dx, toV0[2]));
        __m128 c2 = _mm_sub_ps(_mm_mul_ps(dx, toV0[1]), _mm_mul_ps(dy, toV0[0]));
        __m128 a =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, e01[0]), _mm_mul_ps(c1, e01[1])), _mm_mul_ps(c2, e01[2]));
        __m128 b =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, e02[0]), _mm_mul_ps(c1, e02[1])), _mm_mul_ps(c2, e02[2]));
        __m128 fails = _mm_cmpge_ps(d, zero);
        fails = _mm_or_ps(fails, _mm_cmpgt_ps(t, zero));
        fails = _mm_or_ps(fails, _mm_cmple_ps(t, _mm_mul_ps(_mm_set1_ps(trace->fraction), d)));
        fails = _mm_or_ps(fails, _mm_cmpgt_ps(a, zero));
        fails = _mm_or_ps(fails, _mm_cmplt_ps(a, d));
        fails = _mm_or_ps(fails, _mm_cmplt_ps(b, zero));
        fails = _mm_or_ps(fails, _mm_cmplt_ps(_mm_sub_ps(a, b), d));
        int left = ~_mm_movemask_ps(fails) & 15;
        for (int lane = 0; left; ++lane, left >>= 1)
            if (left & 1)
                CM_TracePointAlongDeltaThroughTriangle(start, delta, tri + 3 * lane, trace);
    }
#endif
    for (int i = first; i < count; ++i)
        CM_TracePointAlongDeltaThroughTriangle(start, delta, indices + 3 * i, trace);
}
} // namespace

void CM_TracePointThroughTriangle(const traceWork_t* tw, const uint16_t* indices, trace_t* trace)
{
    CM_TracePointAlongDeltaThroughTriangle(tw->extents.start.xyz(), tw->delta.xyz(), indices, trace);
}

bool CM_CullBox(const traceWork_t* tw, const hybrid_vector& origin, const hybrid_vector& halfSize)
{
    return CM_BoxCull(tw).Culls(origin.xyz(), halfSize.xyz());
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
        float start[3] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2]};
        float delta[3] = {tw->delta[0], tw->delta[1], tw->delta[2]};
        CM_TracePointThroughTriangles(start, delta, &cm.triIndices[3 * partition->firstTri],
                                      partition->triCount, trace);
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
// The culls of a swept trace's walk: a node is kept when the sweep can touch its box, with a key for the
// node; a node taken from the stack is dropped when it can hold no contact nearer than the trace's
// fraction. Every contact the tests report lies within the shape and margin of the moving centre at a
// fraction below the trace's, and inside its triangles' box, so a node dropped for its fraction holds
// nothing the walk would report. The drops change no result: the walk's order stays the tree's, and a
// contact at the fraction already found never replaces it.
//
// Boxes and capsules: the exact separating-axis cull; a node is dropped when the part of the move still
// open, grown by the shape, the surface margin and a unit for rounding, misses it.
struct CM_SweepCull
{
    CM_BoxCull boxCull;
    float start[3];
    float delta[3];
    float grow[3];

    explicit CM_SweepCull(const traceWork_t* tw) : boxCull(tw)
    {
        for (int i = 0; i < 3; ++i)
        {
            start[i] = tw->extents.start[i];
            delta[i] = tw->delta[i];
            grow[i] = tw->size[i] + CM_SURFACE_CLIP_EPSILON + 1.0f;
        }
    }

    bool Keeps(const CollisionAabbTree* node, float fraction, float* key) const
    {
        *key = 0.0f;
        return !boxCull.Culls(node->origin, node->halfSize);
    }

    bool Drops(const CollisionAabbTree* node, float key, float fraction) const
    {
        if (fraction >= 1.0f)
            return false;
        for (int i = 0; i < 3; ++i)
        {
            float a = start[i];
            float b = a + fraction * delta[i];
            if (node->origin[i] - node->halfSize[i] > CM_Max(a, b) + grow[i] ||
                node->origin[i] + node->halfSize[i] < CM_Min(a, b) - grow[i])
                return true;
        }
        return false;
    }
};

// Points: the segment clipped to the box grown by the surface margin, keyed by where it enters; a node
// is dropped when it enters at or after the fraction. A point's contacts lie on its triangles, and the
// margin is far above the rounding of this clip and of the exact cull, so the clip keeps every node that
// cull keeps and every node that could hold a nearer contact.
struct CM_RayCull
{
    static constexpr float GROW = CM_SURFACE_CLIP_EPSILON;
    // Along an axis the move does not cross (or barely), a large factor sends a start outside the box
    // to an entry far beyond the move, and one inside it to an exit far beyond.
    static constexpr float STILL_FACTOR = 1e30f;
    float fromLow[4];  // -(margin) - start
    float fromHigh[4]; // margin - start
    float invDelta[4];

    explicit CM_RayCull(const traceWork_t* tw)
    {
        for (int i = 0; i < 3; ++i)
        {
            float d = tw->delta[i];
            invDelta[i] = CM_Abs(d) > 1.0f / STILL_FACTOR ? 1.0f / d : STILL_FACTOR;
            fromLow[i] = -GROW - tw->extents.start[i];
            fromHigh[i] = GROW - tw->extents.start[i];
        }
        // The fourth lane (read as zero from the node) clips nothing.
        invDelta[3] = 1.0f;
        fromLow[3] = -STILL_FACTOR;
        fromHigh[3] = STILL_FACTOR;
    }

    bool Keeps(const CollisionAabbTree* node, float fraction, float* key) const
    {
#if defined(__SSE2__)
        // Both loads stay inside the node: the material and child count follow the origin, the child or
        // partition index the half size.
        static_assert(offsetof(CollisionAabbTree, halfSize) == 16 && sizeof(CollisionAabbTree) == 32);
        const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        __m128 origin = _mm_and_ps(_mm_loadu_ps(node->origin), xyz);
        __m128 half = _mm_and_ps(_mm_loadu_ps(node->halfSize), xyz);
        __m128 inv = _mm_loadu_ps(invDelta);
        __m128 t0 = _mm_mul_ps(_mm_add_ps(_mm_sub_ps(origin, half), _mm_loadu_ps(fromLow)), inv);
        __m128 t1 = _mm_mul_ps(_mm_add_ps(_mm_add_ps(origin, half), _mm_loadu_ps(fromHigh)), inv);
        __m128 enters = _mm_min_ps(t0, t1);
        __m128 leaves = _mm_max_ps(t0, t1);
        enters = _mm_max_ps(enters, _mm_shuffle_ps(enters, enters, _MM_SHUFFLE(2, 3, 0, 1)));
        enters = _mm_max_ps(enters, _mm_movehl_ps(enters, enters));
        leaves = _mm_min_ps(leaves, _mm_shuffle_ps(leaves, leaves, _MM_SHUFFLE(2, 3, 0, 1)));
        leaves = _mm_min_ps(leaves, _mm_movehl_ps(leaves, leaves));
        float enter = CM_Max(_mm_cvtss_f32(enters), 0.0f);
        float leave = CM_Min(_mm_cvtss_f32(leaves), fraction);
#else
        float enter = 0.0f;
        float leave = fraction;
        for (int i = 0; i < 3; ++i)
        {
            float t0 = (node->origin[i] - node->halfSize[i] + fromLow[i]) * invDelta[i];
            float t1 = (node->origin[i] + node->halfSize[i] + fromHigh[i]) * invDelta[i];
            enter = CM_Max(enter, CM_Min(t0, t1));
            leave = CM_Min(leave, CM_Max(t0, t1));
        }
#endif
        *key = enter;
        return enter <= leave;
    }

    bool Drops(const CollisionAabbTree* node, float key, float fraction) const
    {
        return key >= fraction;
    }
};

template <typename Cull>
void CM_WalkAabbTree(const traceWork_t* tw, const Cull& cull, const CollisionAabbTree* root, trace_t* trace)
{
    // The validator holds every tree to what this stack can take.
    const CollisionAabbTree* stack[CM_AABB_TREE_STACK];
    float keys[CM_AABB_TREE_STACK];
    int depth = 0;
    if (!cull.Keeps(root, trace->fraction, &keys[0]))
        return;
    stack[depth++] = root;
    while (depth)
    {
        --depth;
        const CollisionAabbTree* node = stack[depth];
        if (cull.Drops(node, keys[depth], trace->fraction))
            continue;
        if (!node->childCount)
        {
            CM_TraceThroughPartition(tw, node->u.partitionIndex, trace);
            continue;
        }
        // Pushed from the last child to the first, so the walk is depth first in index order: where two
        // triangles meet the trace at the same fraction, the first in that order keeps its normal.
        const CollisionAabbTree* children = &cm.aabbTrees[node->u.firstChildIndex];
        for (int c = node->childCount - 1; c >= 0; --c)
        {
            const CollisionAabbTree* child = &children[c];
            if (!cull.Keeps(child, trace->fraction, &keys[depth]))
                continue;
            stack[depth++] = child;
        }
    }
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
    if (tw->isPoint)
        CM_WalkAabbTree(tw, CM_RayCull(tw), aabbTree, trace);
    else
        CM_WalkAabbTree(tw, CM_SweepCull(tw), aabbTree, trace);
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
