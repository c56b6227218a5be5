// Position tests against the triangle meshes: the trace's capsule (or sphere) standing still at its start,
// tested with its true radius against the triangles under the aabb trees.
#include "collision/cm_local.h"

namespace
{
// Double precision here keeps the sign tests and squared comparisons below from losing as much to
// rounding as float products would.
double CM_DotD(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double CM_Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Whether x projects into the triangle V0, V0 + e0, V0 + e1 (edges and corners count as inside).
bool CM_ProjectsInsideTriangle(const double* x, const double* v0, const double* e0, const double* e1,
                               double a00, double a01, double a11, double det)
{
    // u and w are the weights of e0 and e1 still multiplied by det, so nothing is divided. With e0
    // = (2,0,0), e1 = (0,2,0), V0 at the origin and x = (0.5,0.5,3), b0 = b1 = -1, u = w = 4 and
    // det = 16: 8 <= 16, so x is inside. Its height of 3 plays no part.
    double diff[3] = {v0[0] - x[0], v0[1] - x[1], v0[2] - x[2]};
    double b0 = CM_DotD(e0, diff);
    double b1 = CM_DotD(e1, diff);
    double u = a01 * b1 - a11 * b0;
    double w = a01 * b0 - a00 * b1;
    return u >= 0.0 && w >= 0.0 && u + w <= det;
}

void CM_TriangleCorners(const uint16_t* indices, const float** v0, const float** v1, const float** v2)
{
    *v0 = cm.verts[indices[0]];
    *v1 = cm.verts[indices[1]];
    *v2 = cm.verts[indices[2]];
}

// The triangle tests write only the solid flags and the fraction, so the callers that know the
// root's material fill these in after a hit.
void CM_SetMeshMaterial(const dmaterial_t* material, trace_t* trace)
{
    trace->surfaceFlags = material->surfaceFlags;
    trace->contents = material->contentFlags;
    trace->material = material->material;
}

// Tests the triangles of one partition until the shape is found solid; a partition this trace has
// already tested is skipped.
void CM_PositionTestPartition(const traceWork_t* tw, int partitionIndex, trace_t* trace)
{
    // CM_TraceThroughPartition stamps the same marks, so a sweep and a position test run under one
    // global count would skip each other's partitions.
    int& mark = tw->threadInfo.checkcount.partitions[partitionIndex];
    if (mark == tw->threadInfo.checkcount.global)
        return;
    mark = tw->threadInfo.checkcount.global;
    const CollisionPartition* partition = &cm.partitions[partitionIndex];
    for (int i = 0; i < partition->triCount && !trace->startsolid; ++i)
        CM_PositionTestCapsuleInTriangle(tw, &cm.triIndices[3 * (partition->firstTri + i)], trace);
}

// Depth-first walk that drops a whole subtree once its box is culled. A node without children is a
// leaf and its u holds a partition index; otherwise u holds the index of the first of childCount
// consecutive nodes.
void CM_PositionTestInAabbTree_r(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace)
{
    if (CM_CullBox(tw, hybrid_vector(aabbTree->origin), hybrid_vector(aabbTree->halfSize)))
        return;
    if (!aabbTree->childCount)
    {
        CM_PositionTestPartition(tw, aabbTree->u.partitionIndex, trace);
        return;
    }
    // The validator holds the trees' depth to what this recursion may take.
    for (int c = 0; c < aabbTree->childCount; ++c)
    {
        CM_PositionTestInAabbTree_r(tw, &cm.aabbTrees[aabbTree->u.firstChildIndex + c], trace);
        // Each level of the recursion sees the same flag, so the first solid triangle ends the
        // whole walk.
        if (trace->startsolid)
            return;
    }
}
} // namespace

// Minimises |r + s*u - t*v|² with s and t held to 0..1, where each d is a full segment vector and
// not a unit direction. A segment of zero length is treated as a point, which also keeps a and e
// from being divisors when they are zero.
float CM_DistanceSquaredBetweenSegments(const float* s0, const float* d0, const float* s1, const float* d1)
{
    double u[3];
    double v[3];
    double r[3];
    for (int i = 0; i < 3; ++i)
    {
        u[i] = d0[i];
        v[i] = d1[i];
        r[i] = (double)s0[i] - s1[i];
    }
    double a = CM_DotD(u, u);
    double e = CM_DotD(v, v);
    double f = CM_DotD(v, r);
    double s = 0.0;
    double t = 0.0;
    if (a <= 0.0 && e <= 0.0)
        return (float)CM_DotD(r, r);
    if (a <= 0.0)
        t = CM_Clamp01(f / e);
    else
    {
        double c = CM_DotD(u, r);
        if (e <= 0.0)
            s = CM_Clamp01(-c / a);
        else
        {
            double b = CM_DotD(u, v);
            double denom = a * e - b * b;
            // Parallel segments start from s0; the clamps below then find the nearest pair.
            s = denom > 0.0 ? CM_Clamp01((b * f - c * e) / denom) : 0.0;
            // The best t for the chosen s. If it falls outside the second segment, t is fixed at
            // that end and s must be worked out again, since the old s belonged to the unclamped
            // t. For (0,0,0)+(2,0,0) against (1,1,0)+(0,2,0), s = 0.5 gives t = -0.5; t becomes 0,
            // s stays 0.5 and the result is 1.
            t = (b * s + f) / e;
            if (t < 0.0)
            {
                t = 0.0;
                s = CM_Clamp01(-c / a);
            }
            else if (t > 1.0)
            {
                t = 1.0;
                s = CM_Clamp01((b - c) / a);
            }
        }
    }
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = r[i] + s * u[i] - t * v[i];
    return (float)CM_DotD(d, d);
}

// Minimises the distance over V0 + s*e0 + t*e1, picking the region of the triangle's plane from
// the signs of s, t and s + t - det. a00, a01 and a11 must be the dot products of the same e0 and
// e1 passed in.
void CM_ClosestPointOnTri(const float* pt, const float* v0, const float* e0, const float* e1, float a00,
                          float a01, float a11, float* out)
{
    float diff[3];
    CM_Sub(v0, pt, diff);
    float b0 = CM_Dot(e0, diff);
    float b1 = CM_Dot(e1, diff);
    float det = a00 * a11 - a01 * a01;
    // s and t stay scaled by det until a branch below replaces or divides them.
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    float edgeDenom = a00 - 2.0f * a01 + a11;
    // Clamped parts along the edge V1-V2 and along e0 and e1.
    auto acrossEdge = [&](float numer)
    { return numer <= 0.0f ? 0.0f : (numer >= edgeDenom ? 1.0f : numer / edgeDenom); };
    auto alongE0 = [&]() { return b0 >= 0.0f ? 0.0f : (-b0 >= a00 ? 1.0f : -b0 / a00); };
    auto alongE1 = [&]() { return b1 >= 0.0f ? 0.0f : (-b1 >= a11 ? 1.0f : -b1 / a11); };
    // Written as a negation so that a NaN det also comes here and never reaches the division by
    // det.
    if (!(det > 0.0f))
    {
        // A triangle of no area: the nearest of its three edges.
        float best = -1.0f;
        const float* starts[3] = {v0, v0, nullptr};
        float v1[3];
        float v2[3];
        for (int i = 0; i < 3; ++i)
        {
            v1[i] = v0[i] + e0[i];
            v2[i] = v0[i] + e1[i];
        }
        starts[2] = v1;
        float dirs[3][3];
        for (int i = 0; i < 3; ++i)
        {
            dirs[0][i] = e0[i];
            dirs[1][i] = e1[i];
            dirs[2][i] = v2[i] - v1[i];
        }
        for (int k = 0; k < 3; ++k)
        {
            float dd = CM_Dot(dirs[k], dirs[k]);
            float rel[3];
            CM_Sub(pt, starts[k], rel);
            // An edge of zero length keeps f at 0, so a triangle collapsed to one point yields
            // that point.
            float f = dd > 0.0f ? CM_Dot(rel, dirs[k]) / dd : 0.0f;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            float q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = starts[k][i] + f * dirs[k][i];
            float d[3];
            CM_Sub(pt, q, d);
            float dist = CM_Dot(d, d);
            if (best < 0.0f || dist < best)
            {
                best = dist;
                for (int i = 0; i < 3; ++i)
                    out[i] = q[i];
            }
        }
        return;
    }
    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            // Both weights are negative, so the point lies past corner V0. A negative b0 means
            // that moving along e0 brings the result closer; otherwise e1 is tried, and its clamp
            // falls back to V0.
            if (t < 0.0f && b0 < 0.0f)
            {
                t = 0.0f;
                s = alongE0();
            }
            else
            {
                s = 0.0f;
                t = alongE1();
            }
        }
        else if (t < 0.0f)
        {
            t = 0.0f;
            s = alongE0();
        }
        else
        {
            s /= det;
            t /= det;
        }
    }
    else if (s < 0.0f)
    {
        // Past corner V2. tmp1 > tmp0 means that sliding from V2 towards V1 gets closer; otherwise
        // the answer is on the V0-V2 edge. With e0 = (2,0,0), e1 = (0,2,0), V0 at the origin and
        // pt = (-1,4,0), tmp0 = 2 and tmp1 = -4, giving s = 0, t = 1, which is V2.
        float tmp0 = a01 + b0;
        float tmp1 = a11 + b1;
        if (tmp1 > tmp0)
        {
            s = acrossEdge(tmp1 - tmp0);
            t = 1.0f - s;
        }
        else
        {
            s = 0.0f;
            t = tmp1 <= 0.0f ? 1.0f : (b1 >= 0.0f ? 0.0f : -b1 / a11);
        }
    }
    else if (t < 0.0f)
    {
        // The mirror case past corner V1, with the roles of s and t exchanged.
        float tmp0 = a01 + b1;
        float tmp1 = a00 + b0;
        if (tmp1 > tmp0)
        {
            t = acrossEdge(tmp1 - tmp0);
            s = 1.0f - t;
        }
        else
        {
            t = 0.0f;
            s = tmp1 <= 0.0f ? 1.0f : (b0 >= 0.0f ? 0.0f : -b0 / a00);
        }
    }
    else
    {
        // Beyond the V1-V2 edge alone: s is the share of the way from V2 to V1. In the same
        // triangle pt = (2,2,0) gives 4 / 8 = 0.5, the point (1,1,0).
        s = acrossEdge(a11 + b1 - a01 - b0);
        t = 1.0f - s;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = v0[i] + s * e0[i] + t * e1[i];
}

float CM_DistanceSquaredFromPointToTriangle(const float* pt, const uint16_t* indices)
{
    const float* v0;
    const float* v1;
    const float* v2;
    CM_TriangleCorners(indices, &v0, &v1, &v2);
    float e0[3];
    float e1[3];
    CM_Sub(v1, v0, e0);
    CM_Sub(v2, v0, e1);
    float q[3];
    CM_ClosestPointOnTri(pt, v0, e0, e1, CM_Dot(e0, e0), CM_Dot(e0, e1), CM_Dot(e1, e1), q);
    float d[3];
    CM_Sub(q, pt, d);
    return CM_Dot(d, d);
}

// The axis comes nearest to the triangle where it crosses the face, at an axis end above the face,
// or between the axis and an edge, and these are tried in that order. Distances compare strictly,
// so an uncrossed triangle exactly one radius away is no hit.
bool CM_DoesCapsuleIntersectTriangle(const float* start, const float* end, float radiusSq,
                                     const uint16_t* indices)
{
    const float* v0f;
    const float* v1f;
    const float* v2f;
    CM_TriangleCorners(indices, &v0f, &v1f, &v2f);
    double v0[3];
    double e0[3];
    double e1[3];
    double a[3];
    double b[3];
    for (int i = 0; i < 3; ++i)
    {
        v0[i] = v0f[i];
        e0[i] = (double)v1f[i] - v0f[i];
        e1[i] = (double)v2f[i] - v0f[i];
        a[i] = start[i];
        b[i] = end[i];
    }
    double n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                   e0[0] * e1[1] - e0[1] * e1[0]};
    double pd = CM_DotD(v0, n);
    // Signed plane distances multiplied by the length of n, which avoids a square root; cut
    // carries the same factor squared. With |n| = 4, an end 3 units up has sA = 12, and for radius
    // 2 the test is 144 < 64, so it is not near.
    double sA = CM_DotD(a, n) - pd;
    double sB = CM_DotD(b, n) - pd;
    double a00 = CM_DotD(e0, e0);
    double a01 = CM_DotD(e0, e1);
    double a11 = CM_DotD(e1, e1);
    double det = a00 * a11 - a01 * a01;
    bool crosses = sA * sB < 0.0;
    if (crosses)
    {
        // The signs differ, so the divisor cannot be zero. sA = 12 and sB = -4 put the crossing at
        // f = 0.75 from start to end.
        double f = sA / (sA - sB);
        double x[3];
        for (int i = 0; i < 3; ++i)
            x[i] = a[i] + f * (b[i] - a[i]);
        if (CM_ProjectsInsideTriangle(x, v0, e0, e1, a00, a01, a11, det))
            return true;
    }
    double cut = radiusSq * CM_DotD(n, n);
    bool nearA = sA * sA < cut;
    bool nearB = sB * sB < cut;
    // The whole axis is on one side and at least a radius from the plane, so no edge can be closer
    // and the three segment tests are spared.
    if (!crosses && !nearA && !nearB)
        return false;
    if (nearA && CM_ProjectsInsideTriangle(a, v0, e0, e1, a00, a01, a11, det))
        return true;
    if (nearB && CM_ProjectsInsideTriangle(b, v0, e0, e1, a00, a01, a11, det))
        return true;
    float dAB[3];
    CM_Sub(end, start, dAB);
    float fe0[3];
    float fe1[3];
    float fe2[3];
    CM_Sub(v1f, v0f, fe0);
    CM_Sub(v2f, v0f, fe1);
    CM_Sub(v2f, v1f, fe2);
    if (CM_DistanceSquaredBetweenSegments(start, dAB, v0f, fe0) < radiusSq)
        return true;
    if (CM_DistanceSquaredBetweenSegments(start, dAB, v0f, fe1) < radiusSq)
        return true;
    return CM_DistanceSquaredBetweenSegments(start, dAB, v1f, fe2) < radiusSq;
}

void CM_PositionTestCapsuleInTriangle(const traceWork_t* tw, const uint16_t* indices, trace_t* trace)
{
    const float* s = tw->extents.start.xyz();
    float radiusSq = tw->radius * tw->radius;
    bool hit;
    // offsetZ is the distance from the centre to each end sphere's centre; at zero the axis is a
    // point and the cheaper sphere test serves.
    if (tw->offsetZ != 0.0f)
    {
        float top[3] = {s[0], s[1], s[2] + tw->offsetZ};
        float bottom[3] = {s[0], s[1], s[2] - tw->offsetZ};
        hit = CM_DoesCapsuleIntersectTriangle(top, bottom, radiusSq, indices);
    }
    else
        hit = CM_DistanceSquaredFromPointToTriangle(s, indices) < radiusSq;
    if (!hit)
        return;
    trace->fraction = 0.0f;
    // Both flags are needed: startsolid stops the partition loop and the tree walk, while allsolid
    // tells the callers to set the material. The normal is left as it was.
    trace->startsolid = true;
    trace->allsolid = true;
}

void CM_MeshTestInLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        const CollisionAabbTree* root = &cm.aabbTrees[leaf->firstCollAabbIndex + i];
        const dmaterial_t* material = &cm.materials[root->materialIndex];
        // Only the root's material is consulted, so its contents decide for the whole tree and a
        // hit anywhere below reports that material.
        if (!(material->contentFlags & tw->contents))
            continue;
        CM_PositionTestInAabbTree_r(tw, root, trace);
        // The walk returns nothing, so a hit is read from the trace. allsolid must be clear on
        // entry, or the first tree with matching contents would be credited.
        if (trace->allsolid)
        {
            CM_SetMeshMaterial(material, trace);
            return;
        }
    }
}

void CM_MeshTest(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace)
{
    const dmaterial_t* material = &cm.materials[aabbTree->materialIndex];
    if (!(material->contentFlags & tw->contents))
        return;
    // u is read as a partition index without looking at childCount, so aabbTree must be a leaf
    // node. Its box is not culled here either.
    CM_PositionTestPartition(tw, aabbTree->u.partitionIndex, trace);
    if (trace->allsolid)
        CM_SetMeshMaterial(material, trace);
}
