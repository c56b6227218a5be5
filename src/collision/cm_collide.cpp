// Sphere and segment queries against the triangles of a caller's primitive list (the collision trees
// of terrain and meshes); brushes in the list are left to the box traces.
#include "collision/collision.h"

#include <cmath>

namespace
{
// Tests a sphere or a segment against the triangles of the type 0 primitives in a caller's list.
// Both queries hand a callback to ForEachTriangle, which walks a collision tree down to its
// partitions and passes on the corners of each triangle. The sphere's callback always returns
// false, so the walk goes on and pushes add up; the segment's returns true at the first crossing,
// which ends the walk. The geometry is read from the shared cm record, and nothing is written to
// it.
float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The point of triangle a, b, c closest to p (regions of the vertices, edges and face in turn).
void ClosestOnTriangle(const float* p, const float* a, const float* b, const float* c, float* out)
{
    float ab[3], ac[3], ap[3];
    Sub(b, a, ab);
    Sub(c, a, ac);
    Sub(p, a, ap);
    // The signs of d1 to d6 (ab and ac against p as seen from a, b and c) tell which region p lies
    // in. Vertices and edges must be ruled out first, as the last step holds only for a point over
    // the face.
    float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    auto set = [out](const float* base, float s, const float* dir, float t, const float* dir2)
    {
        for (int i = 0; i < 3; ++i)
            out[i] = base[i] + s * dir[i] + (dir2 ? t * dir2[i] : 0.0f);
    };
    if (d1 <= 0.0f && d2 <= 0.0f)
        return set(a, 0.0f, ab, 0.0f, nullptr);
    float bp[3];
    Sub(p, b, bp);
    float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return set(b, 0.0f, ab, 0.0f, nullptr);
    float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab, so the quotient is the fraction along the edge. With a
    // (0,0,0), b (4,0,0), c (0,4,0) and p (1,-2,0), d1 is 4 and d3 is -12, giving 0.25 and the
    // point (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return set(a, d1 / (d1 - d3), ab, 0.0f, nullptr);
    float cp[3];
    Sub(p, c, cp);
    float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return set(c, 0.0f, ab, 0.0f, nullptr);
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return set(a, 0.0f, ab, d2 / (d2 - d6), ac);
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        float bc[3];
        Sub(c, b, bc);
        return set(b, (d4 - d3) / ((d4 - d3) + (d5 - d6)), bc, 0.0f, nullptr);
    }
    // va, vb and vc are the unscaled weights of a, b and c. For p (1,1,2) over the same triangle
    // they are 128, 64 and 64, so the point is a + 0.25 ab + 0.25 ac = (1,1,0).
    float denom = 1.0f / (va + vb + vc);
    set(a, vb * denom, ab, vc * denom, ac);
}

bool SegmentCrossesTriangle(const float* p0, const float* p1, const float* a, const float* b, const float* c)
{
    float dir[3], e1[3], e2[3], h[3];
    Sub(p1, p0, dir);
    Sub(b, a, e1);
    Sub(c, a, e2);
    Cross(dir, e2, h);
    float det = Dot(e1, h);
    // det nears zero when the segment runs parallel to the face, and also when segment or triangle
    // has shrunk to nothing; each counts as no crossing. Its sign is ignored, so both sides of a
    // triangle are hit.
    if (fabsf(det) < 1e-12f)
        return false;
    float inv = 1.0f / det;
    float s[3];
    Sub(p0, a, s);
    float u = inv * Dot(s, h);
    if (u < 0.0f || u > 1.0f)
        return false;
    float q[3];
    Cross(s, e1, q);
    float v = inv * Dot(dir, q);
    // u and v are the weights of b and c. As u is already known not to be negative, the test of
    // the sum also bounds v from above.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float t = inv * Dot(e2, q);
    // t runs from 0 at p0 to 1 at p1, so a segment that only touches the triangle with an end
    // still crosses it.
    return t >= 0.0f && t <= 1.0f;
}

// Calls visit(a, b, c) for every triangle under tree; stops when it returns true.
template <typename Visit> bool ForEachTriangle(const CollisionAabbTree* tree, Visit& visit)
{
    // childCount decides which index is read: children lie side by side from firstChildIndex,
    // while a node without children names one partition. No bounds are tested on the way down.
    if (tree->childCount)
    {
        for (int c = 0; c < tree->childCount; ++c)
            if (ForEachTriangle(&cm.aabbTrees[tree->u.firstChildIndex + c], visit))
                return true;
        return false;
    }
    const CollisionPartition& partition = cm.partitions[tree->u.partitionIndex];
    for (int i = 0; i < partition.triCount; ++i)
    {
        const uint16_t* idx = &cm.triIndices[3 * (partition.firstTri + i)];
        if (visit(cm.verts[idx[0]], cm.verts[idx[1]], cm.verts[idx[2]]))
            return true;
    }
    return false;
}
} // namespace

int collide_sphere(const float* center, float radius, float* newCenter, const col_prim_t* prims, int nprims)
{
    for (int i = 0; i < 3; ++i)
        newCenter[i] = center[i];
    bool moved = false;
    auto push = [&](const float* a, const float* b, const float* c)
    {
        float closest[3], away[3];
        ClosestOnTriangle(newCenter, a, b, c, closest);
        Sub(newCenter, closest, away);
        float distSq = Dot(away, away);
        // A sphere that just touches the triangle is left where it is.
        if (distSq >= radius * radius)
            return false;
        float dist = sqrtf(distSq);
        if (dist < 1e-6f)
        {
            // The centre lies on the triangle: leave along the face normal.
            float e1[3], e2[3];
            Sub(b, a, e1);
            Sub(c, a, e2);
            // The order e2, e1 gives the same face direction as CM_ReadTriangleFace. dist now
            // becomes the normal's length, and a triangle without area has no direction to offer,
            // so it pushes nothing.
            Cross(e2, e1, away);
            dist = sqrtf(Dot(away, away));
            if (dist < 1e-12f)
                return false;
            for (int k = 0; k < 3; ++k)
                newCenter[k] += away[k] / dist * radius;
        }
        else
        {
            // Moves the centre until it is exactly radius from the closest point: with radius 16
            // and dist 10 it goes 6 further out. Later triangles are tested against this moved
            // centre, so the result depends on their order.
            for (int k = 0; k < 3; ++k)
                newCenter[k] += away[k] / dist * (radius - dist);
        }
        moved = true;
        return false;
    };
    for (int i = 0; i < nprims; ++i)
        if (prims[i].type == 0)
            ForEachTriangle(prims[i].tree, push);
    return moved;
}

int collide_segment(const float* p0, const float* p1, const col_prim_t* prims, int nprims)
{
    auto cross = [&](const float* a, const float* b, const float* c)
    { return SegmentCrossesTriangle(p0, p1, a, b, c); };
    for (int i = 0; i < nprims; ++i)
        if (prims[i].type == 0 && ForEachTriangle(prims[i].tree, cross))
            return 1;
    return 0;
}

int CM_TestPointInBrushModel(const float* point, int model, const float* origin)
{
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    return CM_TransformedPointContents(point, static_cast<unsigned int>(model), origin, angles) != 0;
}
