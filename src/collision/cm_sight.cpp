// Sight traces: whether a swept box or point is blocked at all, ending at the first blocker and naming it
// by a hit number the caller hands back as a hint.
#include "collision/cm_local.h"

#include "core/q_angles.h"

#include <cmath>

namespace
{
// A fraction of 1 stands for an unblocked trace, and the terrain checks below detect a hit by
// seeing it change.
void CM_SightRecord(trace_t* trace)
{
    trace->normal = hybrid_vector();
    trace->fraction = 1.0f;
    trace->allsolid = false;
    trace->startsolid = false;
}

// Returns the hit number of the first blocking brush met, or 0. It recurses for the first piece of
// a split and loops for the second, which is why p1 is a local copy that can be moved forward.
int CM_SightTraceThroughLeafBrushNode_r(const traceWork_t* tw, const cLeafBrushNode_s* node,
                                        const float* p1In, const float* p2, trace_t* trace)
{
    float p1[3] = {p1In[0], p1In[1], p1In[2]};
    for (;;)
    {
        // The node's contents mask is checked first, so a whole subtree with nothing of interest
        // is dropped at once.
        if (!(node->contents & tw->contents))
            return 0;
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                int b = node->data.leaf.brushes[i];
                if (cm.brushes[b].contents & tw->contents)
                {
                    int hit = CM_SightTraceThroughBrush(tw, &cm.brushes[b], b, trace);
                    if (hit)
                        return hit;
                }
            }
            return 0;
        }
        // A negative count marks a node with two things to search: the subtree at the next node,
        // tested with the whole segment, and then its own children.
        if (node->leafBrushCount < 0)
        {
            int hit = CM_SightTraceThroughLeafBrushNode_r(tw, node + 1, p1, p2, trace);
            if (hit)
                return hit;
        }
        const cLeafBrushNodeChildren_t& children = node->data.children;
        float t1 = p1[node->axis] - children.dist;
        float t2 = p2[node->axis] - children.dist;
        // range can exceed the box size and make offset negative, which leaves a gap between the
        // children. With offset -4 and distances 1 and 2, both comparisons below hold and neither
        // child needs a visit.
        float offset = tw->size[node->axis] + CM_SURFACE_CLIP_EPSILON - children.range;
        if (CM_Min(t1, t2) >= offset)
        {
            if (CM_Max(t1, t2) <= -offset)
                return 0;
            node += children.childOffset[0];
            continue;
        }
        if (CM_Max(t1, t2) <= -offset)
        {
            node += children.childOffset[1];
            continue;
        }
        CM_Split split = CM_SplitPiece(t1, t2, offset);
        int side = split.side;
        float mid[3];
        CM_Lerp(p1, p2, split.frac, mid, 3);
        // The piece starting at p1 goes first. mid is kept apart from p1 because the second piece
        // is still interpolated from the old p1.
        int hit = CM_SightTraceThroughLeafBrushNode_r(tw, node + children.childOffset[side], p1, mid, trace);
        if (hit)
            return hit;
        CM_Lerp(p1, p2, split.frac2, p1, 3);
        node += children.childOffset[1 - side];
    }
}

int CM_SightTraceThroughLeafBrushNode(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    float absmin[3];
    float absmax[3];
    for (int i = 0; i < 3; ++i)
    {
        // Growing the leaf's bounds by the box size lets the box be tested as a bare segment.
        absmin[i] = leaf->mins[i] - tw->size[i];
        absmax[i] = leaf->maxs[i] + tw->size[i];
    }
    if (CM_TraceBox(&tw->extents, absmin, absmax, 1.0f))
        return 0;
    return CM_SightTraceThroughLeafBrushNode_r(tw, &cm.leafbrushNodes[leaf->leafBrushNode],
                                               tw->extents.start.xyz(), tw->extents.end.xyz(), trace);
}

int CM_SightTraceThroughLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    if (leaf->brushContents & tw->contents)
    {
        int hit = CM_SightTraceThroughLeafBrushNode(tw, leaf, trace);
        if (hit)
            return hit;
    }
    if (leaf->terrainContents & tw->contents)
    {
        for (int i = 0; i < leaf->collAabbCount; ++i)
        {
            int index = leaf->firstCollAabbIndex + i;
            CM_SightTraceThroughAabbTree(tw, &cm.aabbTrees[index], trace);
            // Terrain reports a hit by changing the fraction rather than by a return value. With
            // 100 brushes, hit numbers 1 to 100 are brushes and tree 0 is 101, which leaves 0 for
            // a clear view.
            if (trace->fraction != 1.0f)
                return cm.numBrushes + 1 + index;
        }
    }
    return 0;
}

// Walks the world's node tree in the same way as the leaf brush nodes: whole segments follow one
// child, and split ones take the piece at p1 first.
int CM_SightTraceThroughTree(const traceWork_t* tw, int num, const float* p1In, const float* p2,
                             trace_t* trace)
{
    float p1[3] = {p1In[0], p1In[1], p1In[2]};
    while (num >= 0)
    {
        const cNode_t* node = &cm.nodes[num];
        const cplane_s* plane = node->plane;
        float t1;
        float t2;
        float offset;
        CM_NodeDistances(tw, plane, p1, p2, &t1, &t2, &offset);
        if (CM_Min(t1, t2) >= offset)
        {
            num = node->children[0];
            continue;
        }
        if (CM_Max(t1, t2) <= -offset)
        {
            num = node->children[1];
            continue;
        }
        CM_Split split = CM_SplitPiece(t1, t2, offset);
        int side = split.side;
        float mid[3];
        CM_Lerp(p1, p2, split.frac, mid, 3);
        int hit = CM_SightTraceThroughTree(tw, node->children[side], p1, mid, trace);
        if (hit)
            return hit;
        CM_Lerp(p1, p2, split.frac2, p1, 3);
        num = node->children[1 - side];
    }
    // Negative child numbers are leaves, offset by one so that leaf 0 has a number: -1 is leaf 0
    // and -5 is leaf 4.
    return CM_SightTraceThroughLeaf(tw, &cm.leafs[-1 - num], trace);
}

int CM_SightTraceThroughTempBrush(const traceWork_t* tw, trace_t* trace)
{
    const PhysGeomList* geoms = *tw->threadInfo.geoms;
    if (!geoms)
        return 0;
    // The 1 passed as a hit number just makes the result nonzero. The -1 returned falls outside
    // the range that is accepted as a hint.
    for (unsigned i = 0; i < geoms->count; ++i)
        if (geoms->geoms[i].brush && CM_SightTraceThroughBrush(tw, &geoms->geoms[i].brush->brush, 1, trace))
            return -1;
    return 0;
}

// The clipping of the sight traces without the epsilon; radius, offsetZ and radiusOffset zero for a
// point.
bool CM_SightClip(const TraceExtents& ext, const cbrush_t* brush, const float* radiusOffset, float radius,
                  float offsetZ, float* enterFracOut)
{
    // enterFrac..leaveFrac is the part of the segment inside the faces handled so far, and the
    // brush blocks if some of it remains. A start inside leaves enterFrac at 0 and still blocks.
    // enterFracOut is written when the result is true.
    float enterFrac = 0.0f;
    float leaveFrac = 1.0f;
    for (int row = 0; row < 2; ++row)
    {
        const float* bound = row == 0 ? brush->mins : brush->maxs;
        float sign = row == 0 ? -1.0f : 1.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            float d1 = sign * (ext.start[axis] - bound[axis]) - radiusOffset[axis];
            float d2 = sign * (ext.end[axis] - bound[axis]) - radiusOffset[axis];
            if (d1 > 0.0f)
            {
                if (d2 > 0.0f)
                    return false;
                // For a point going from x = -32 to 32 through a brush of -16..16, the mins face
                // gives 16/64 = 0.25 and the maxs face 48/64 = 0.75.
                float f = d1 / (d1 - d2);
                if (f >= leaveFrac)
                    return false;
                enterFrac = CM_Max(enterFrac, f);
            }
            else if (d2 > 0.0f)
            {
                float f = d1 / (d1 - d2);
                if (f <= enterFrac)
                    return false;
                leaveFrac = CM_Min(leaveFrac, f);
            }
        }
    }
    for (unsigned s = 0; s < brush->numsides; ++s)
    {
        const cplane_s* plane = brush->sides[s].plane;
        // A side is moved out by the radius, plus offsetZ as far as the side faces up or down. For
        // a vertical wall normal[2] is 0 and the radius alone counts.
        float dist = plane->dist + radius + CM_Abs(plane->normal[2] * offsetZ);
        float d1 = CM_Dot(ext.start.xyz(), plane->normal) - dist;
        float d2 = CM_Dot(ext.end.xyz(), plane->normal) - dist;
        if (d1 > 0.0f)
        {
            if (d2 > 0.0f)
                return false;
            // The comparison is multiplied out so that the division is done just when the bound
            // moves. d1 - d2 is positive here, so the direction of the comparison holds.
            if (d1 > enterFrac * (d1 - d2))
            {
                enterFrac = d1 / (d1 - d2);
                if (enterFrac >= leaveFrac)
                    return false;
            }
        }
        else if (d2 > 0.0f && d1 > leaveFrac * (d1 - d2))
        {
            // d1 - d2 is negative in this branch, which turns the comparison round: with d1 = -1,
            // d2 = 3 and leaveFrac 0.5, -1 > -2 holds and the bound drops to 0.25.
            leaveFrac = d1 / (d1 - d2);
            if (enterFrac >= leaveFrac)
                return false;
        }
    }
    *enterFracOut = enterFrac;
    return true;
}
} // namespace

// hitNum is a brush index, and the one added keeps brush 0 distinct from the 0 that means no hit.
int CM_SightTraceThroughBrush(const traceWork_t* tw, const cbrush_t* brush, int hitNum, trace_t* trace)
{
    float enterFrac;
    if (!CM_SightClip(tw->extents, brush, tw->radiusOffset.xyz(), tw->radius, tw->offsetZ, &enterFrac))
        return 0;
    trace->contents = brush->contents;
    trace->fraction = enterFrac;
    trace->surfaceFlags = 0;
    return hitNum + 1;
}

int CM_SightTracePointThroughBrush(const TraceExtents* extents, const cbrush_t* brush)
{
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    float enterFrac;
    return CM_SightClip(*extents, brush, zero, 0.0f, 0.0f, &enterFrac) ? 1 : 0;
}

// Returns 0 for a clear path, -1 for a temporary brush, and otherwise a hit number; for the world,
// one that names a brush can be passed back as oldHitNum.
int CM_BoxSightTrace(int oldHitNum, const float* start, const float* end, const float* mins,
                     const float* maxs, unsigned int model, int brushmask)
{
    trace_t trace = trace_t();
    CM_SightRecord(&trace);
    traceWork_t tw;
    CM_BuildTraceWork(&tw, start, end, mins, maxs, brushmask);
    tw.isPoint = tw.size[2] + (tw.size[0] + tw.size[1]) == 0.0f;
    // The moving shape reaches radius sideways and radius plus offsetZ up and down, so the axial
    // faces in CM_SightClip are moved out by these amounts.
    tw.radiusOffset[0] = tw.radius;
    tw.radiusOffset[1] = tw.radius;
    tw.radiusOffset[2] = tw.radius + tw.offsetZ;
    if (model)
    {
        if (model == TEMP_BOX_MODEL_HANDLE)
            return (tw.threadInfo.box_brush->contents & brushmask)
                       ? CM_SightTraceCapsuleThroughCapsule(&tw, &trace)
                       : 0;
        if (model == TEMP_BRUSH_MODEL_HANDLE)
            return CM_SightTraceThroughTempBrush(&tw, &trace);
        // Other models have a single leaf and no node tree, so the leaf is searched directly and
        // the hint isn't used.
        return CM_SightTraceThroughLeaf(&tw, &CM_ClipHandleToModel(model)->leaf, &trace);
    }
    // The brush that blocked last time is tried before the tree, which saves the walk if it still
    // blocks. Numbers above cm.numBrushes name terrain and are not retried: with 100 brushes a
    // hint of 101 goes straight to the tree.
    if (oldHitNum >= 1 && oldHitNum <= cm.numBrushes)
    {
        int hit = CM_SightTraceThroughBrush(&tw, &cm.brushes[oldHitNum - 1], oldHitNum - 1, &trace);
        if (hit)
            return hit;
    }
    return CM_SightTraceThroughTree(&tw, 0, tw.extents.start.xyz(), tw.extents.end.xyz(), &trace);
}

int CM_SightTracePoint(int oldHitNum, const float* start, const float* end, int brushmask,
                       const col_prim_t* prims, int nprims)
{
    TraceExtents extents;
    extents.start = hybrid_vector(start);
    extents.end = hybrid_vector(end);
    // This call is given just the extents, so both ends have to be set before it.
    CM_CalcTraceExtents(&extents);
    if (oldHitNum >= 1 && oldHitNum <= cm.numBrushes &&
        CM_SightTracePointThroughBrush(&extents, &cm.brushes[oldHitNum - 1]))
        return oldHitNum;
    trace_t trace = trace_t();
    CM_SightRecord(&trace);
    // The work record is filled in by hand for a point instead of through CM_BuildTraceWork, so a
    // field that the terrain or tree tests read must be set here or be right in its initial state.
    traceWork_t tw = traceWork_t();
    tw.extents = extents;
    for (int i = 0; i < 3; ++i)
    {
        tw.midpoint[i] = (start[i] + end[i]) * 0.5f;
        tw.delta[i] = end[i] - start[i];
        tw.halfDelta[i] = tw.delta[i] * 0.5f;
        tw.halfDeltaAbs[i] = CM_Abs(tw.halfDelta[i]);
        tw.bounds[0][i] = CM_Min(start[i], end[i]);
        tw.bounds[1][i] = CM_Max(start[i], end[i]);
    }
    tw.deltaLenSq = CM_Dot(tw.delta.xyz(), tw.delta.xyz());
    tw.deltaLen = tw.deltaLenSq == 0.0f ? 0.0f : sqrtf(tw.deltaLenSq);
    tw.radius = 0.0f;
    tw.offsetZ = 0.0f;
    tw.boundingRadius = 0.0f;
    tw.axialCullOnly = false;
    tw.isPoint = true;
    tw.contents = brushmask;
    CM_GetTraceThreadInfo(&tw.threadInfo);
    // An empty list means the whole world is searched; otherwise the listed primitives are the
    // only ones tested.
    if (nprims <= 0)
        return CM_SightTraceThroughTree(&tw, 0, start, end, &trace);
    for (int i = 0; i < nprims; ++i)
    {
        if (prims[i].type == 0)
        {
            const CollisionAabbTree* tree = prims[i].tree;
            if (!(cm.materials[tree->materialIndex].contentFlags & brushmask))
                continue;
            bool overlaps = true;
            for (int k = 0; k < 3 && overlaps; ++k)
                overlaps = tree->origin[k] - tree->halfSize[k] <= tw.bounds[1][k] &&
                           tree->origin[k] + tree->halfSize[k] >= tw.bounds[0][k];
            if (!overlaps)
                continue;
            CM_SightTraceThroughAabbTree(&tw, tree, &trace);
            // This number tells that terrain blocked, not which tree did, unlike the one from
            // CM_SightTraceThroughLeaf.
            if (trace.fraction < 1.0f)
                return cm.numBrushes + 1;
            continue;
        }
        if (!(prims[i].brush->contents & brushmask))
            continue;
        int hit = CM_SightTraceThroughBrush(&tw, prims[i].brush, (int)(prims[i].brush - cm.brushes), &trace);
        if (hit)
            return hit;
    }
    return 0;
}

// Brings the move into the model's own frame and leaves the rest to CM_BoxSightTrace, whose hit
// number it returns unchanged.
int CM_TransformedBoxSightTrace(int hitNum, const float* start, const float* end, const float* mins,
                                const float* maxs, unsigned int model, int brushmask, const float* origin,
                                const float* angles)
{
    float localStart[3];
    float localEnd[3];
    float boxMins[3];
    float boxMaxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // The box is made symmetric about its centre and the move shifted to match. For mins z = 0
        // and maxs z = 72 the centre is 36, the box becomes -36..36 and both ends rise by 36.
        float centre = (mins[i] + maxs[i]) * 0.5f;
        localStart[i] = start[i] + centre - origin[i];
        localEnd[i] = end[i] + centre - origin[i];
        boxMins[i] = mins[i] - centre;
        boxMaxs[i] = maxs[i] - centre;
    }
    // The origin has already been subtracted, so the ends turn about the model's origin. The box
    // bounds are passed on without being turned.
    if (angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f)
    {
        float axis[3][3];
        AnglesToAxis(angles, axis);
        RotatePoint(localStart, axis);
        RotatePoint(localEnd, axis);
    }
    return CM_BoxSightTrace(hitNum, localStart, localEnd, boxMins, boxMaxs, model, brushmask);
}
