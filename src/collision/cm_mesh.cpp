// Traces through the triangle meshes: the box cull of aabb-tree nodes, the tree walk with partition
// marks, and the point test against triangles.
#include "collision/cm_local.h"

#include <cmath>

namespace
{
void CM_Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void CM_Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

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
    // Spheres and capsules against triangles, edges, corners and borders are not built yet.
    if (!tw->isPoint)
        return;
    for (int i = 0; i < partition->triCount; ++i)
        CM_TracePointThroughTriangle(tw, &cm.triIndices[3 * (partition->firstTri + i)], trace);
}

void CM_TraceThroughAabbTree(const traceWork_t* tw, const CollisionAabbTree* aabbTree, trace_t* trace)
{
    const dmaterial_t* material = &cm.materials[aabbTree->materialIndex];
    if (!(tw->contents & material->contentFlags))
        return;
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
