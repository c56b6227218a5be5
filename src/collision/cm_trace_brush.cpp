// The exact geometry of the swept traces and position tests: the front-to-back node walk, leaves and
// their brush trees, the capsule against a convex brush, the temporary geometry list and primitive lists.
#include "collision/cm_local.h"

namespace
{
// Walks one leaf's brush tree. A positive leafBrushCount marks a list of brushes, zero a plain
// split, and a negative count a split with a further subtree at node + 1. Child offsets are
// relative to the current node. The points steer the walk, while brushes are clipped against the
// whole segment in tw.
void CM_TraceThroughLeafBrushNode_r(const traceWork_t* tw, const cLeafBrushNode_s* node, const float* p1In,
                                    const float* p2, trace_t* trace)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    for (;;)
    {
        if (!(node->contents & tw->contents))
            return;
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                const cbrush_t* brush = &cm.brushes[node->data.leaf.brushes[i]];
                if (brush->contents & tw->contents)
                    CM_TraceThroughBrush(tw, brush, trace);
            }
            return;
        }
        // This subtree belongs to neither side of the split, so it is walked with the uncut piece
        // before a side is chosen.
        if (node->leafBrushCount < 0)
            CM_TraceThroughLeafBrushNode_r(tw, node + 1, p1, p2, trace);
        const cLeafBrushNodeChildren_t& children = node->data.children;
        float t1 = p1[node->axis] - children.dist;
        float t2 = p2[node->axis] - children.dist;
        // A positive range stands for an empty gap around the split and can make offset negative.
        // Leaving the epsilon aside, size 4 and range 10 give -6: a piece from 2 to -3 then passes
        // both side tests, lies in the gap and reaches neither child.
        float offset = tw->size[node->axis] + CM_SURFACE_CLIP_EPSILON - children.range;
        if (CM_Min(t1, t2) >= offset)
        {
            if (CM_Max(t1, t2) <= -offset)
                return;
            node += children.childOffset[0];
            continue;
        }
        if (CM_Max(t1, t2) <= -offset)
        {
            node += children.childOffset[1];
            continue;
        }
        // The piece starts at or beyond the nearest hit, so no brush in it can improve the result.
        if (trace->fraction <= p1[3])
            return;
        CM_Split s = CM_SplitPiece(t1, t2, offset);
        float mid[4];
        CM_Lerp(p1, p2, s.frac, mid, 4);
        // The near side goes first, so that its hits can end the far side early. It must also run
        // before p1 is moved to the second cut.
        CM_TraceThroughLeafBrushNode_r(tw, node + children.childOffset[s.side], p1, mid, trace);
        CM_Lerp(p1, p2, s.frac2, p1, 4);
        node += children.childOffset[1 - s.side];
    }
}

// Returns true when the fraction has dropped to 0 and nothing nearer can be found, which lets
// CM_TraceThroughLeaf skip the terrain. The leaf's box is grown by the half sizes, so the centre
// line can be tested in place of the moving shape.
bool CM_TraceThroughLeafBrushNode(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    float absmin[3];
    float absmax[3];
    for (int i = 0; i < 3; ++i)
    {
        absmin[i] = leaf->mins[i] - tw->size[i];
        absmax[i] = leaf->maxs[i] + tw->size[i];
    }
    if (CM_TraceBox(&tw->extents, absmin, absmax, trace->fraction))
        return false;
    float p1[4] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2], 0.0f};
    float p2[4] = {tw->extents.end[0], tw->extents.end[1], tw->extents.end[2], trace->fraction};
    CM_TraceThroughLeafBrushNode_r(tw, &cm.leafbrushNodes[leaf->leafBrushNode], p1, p2, trace);
    return trace->fraction == 0.0f;
}

// Position test with the same node layout as the sweep. It stops at the first brush that holds the
// shape, since allsolid cannot get any worse.
bool CM_TestInLeafBrushNode_r(const traceWork_t* tw, const cLeafBrushNode_s* node, trace_t* trace)
{
    for (;;)
    {
        if (!(node->contents & tw->contents))
            return trace->allsolid;
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                const cbrush_t* brush = &cm.brushes[node->data.leaf.brushes[i]];
                if (brush->contents & tw->contents)
                {
                    CM_TestBoxInBrush(tw, brush, trace);
                    if (trace->allsolid)
                        return true;
                }
            }
            return false;
        }
        if (node->leafBrushCount < 0 && CM_TestInLeafBrushNode_r(tw, node + 1, trace))
            return true;
        const cLeafBrushNodeChildren_t& children = node->data.children;
        // Bounds wholly above the split need child 0 alone. With a split at 10, bounds of 4 to 12
        // test child 0 and then go on to child 1, while 4 to 8 skip child 0.
        if (tw->bounds[0][node->axis] > children.dist)
        {
            node += children.childOffset[0];
            continue;
        }
        if (tw->bounds[1][node->axis] >= children.dist &&
            CM_TestInLeafBrushNode_r(tw, node + children.childOffset[0], trace))
            return true;
        node += children.childOffset[1];
    }
}

bool CM_TestInLeafBrushNode(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    // Bounds that merely touch the leaf's box do not count as overlapping.
    for (int i = 0; i < 3; ++i)
        if (tw->bounds[1][i] <= leaf->mins[i] || tw->bounds[0][i] >= leaf->maxs[i])
            return false;
    CM_TestInLeafBrushNode_r(tw, &cm.leafbrushNodes[leaf->leafBrushNode], trace);
    return trace->allsolid;
}

const PhysGeomList* CM_TempGeoms(const traceWork_t* tw)
{
    // The thread info holds the address of the list pointer, so the current list is read on each
    // call. It can be null, which both callers check.
    return *tw->threadInfo.geoms;
}
} // namespace

// Narrows the interval between entering and leaving the brush over its six axial faces and then
// its listed sides. An empty interval returns with the trace untouched. leaveFrac starts at the
// nearest hit so far, so a farther brush is rejected on the way.
void CM_TraceThroughBrush(const traceWork_t* tw, const cbrush_t* brush, trace_t* trace)
{
    float enterFrac = 0.0f;
    float leaveFrac = trace->fraction;
    bool endInside = true;
    // The leading side: an axial side (row, axis) or a listed side.
    bool haveLeading = false;
    int leadRow = 0;
    int leadAxis = 0;
    const cbrushside_t* leadSide = nullptr;
    const TraceExtents& ext = tw->extents;
    for (int row = 0; row < 2; ++row)
    {
        const float* bound = row == 0 ? brush->mins : brush->maxs;
        float sign = row == 0 ? -1.0f : 1.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            float d1 = sign * (ext.start[axis] - bound[axis]) - tw->radiusOffset[axis];
            float d2 = sign * (ext.end[axis] - bound[axis]) - tw->radiusOffset[axis];
            if (d1 > 0.0f)
            {
                // The end is outside this face and either no nearer than the start or still at
                // least the epsilon away, so the brush is not hit. A shape inside the epsilon and
                // still approaching is carried on.
                if (d2 >= CM_Min(d1, CM_SURFACE_CLIP_EPSILON))
                    return;
                // The stop is placed the epsilon short of the face. Leaving that aside, a start at
                // 20, an end at 0, a face at 4 and an offset of 4 give 12 * 0.05 = 0.6.
                float f = sign * (d1 - CM_SURFACE_CLIP_EPSILON) * ext.invDelta[axis];
                if (f >= leaveFrac)
                    return;
                if (d2 > 0.0f)
                    endInside = false;
                // A start closer than the epsilon gives a negative f. The face must still be
                // recorded, because without a leading side the start would count as solid;
                // enterFrac then stays at 0.
                if (f > enterFrac || !haveLeading)
                {
                    if (f > enterFrac)
                        enterFrac = f;
                    haveLeading = true;
                    leadRow = row;
                    leadAxis = axis;
                    leadSide = nullptr;
                }
            }
            else if (d2 > 0.0f)
            {
                // The start is inside this face and the end outside, so f is an exit. A start
                // exactly on the face gives 0 and returns, which lets a shape move away from a
                // surface it touches.
                float f = sign * d1 * ext.invDelta[axis];
                if (f <= enterFrac)
                    return;
                endInside = false;
                leaveFrac = CM_Min(leaveFrac, f);
            }
        }
    }
    for (unsigned s = 0; s < brush->numsides; ++s)
    {
        const cbrushside_t* side = &brush->sides[s];
        const cplane_s* plane = side->plane;
        // The plane is pushed out by the capsule's reach along its normal. A normal of (0, 0.6,
        // 0.8) with radius 16 and offsetZ 20 adds 16 + 16 = 32.
        float dist = plane->dist + tw->radius + CM_Abs(plane->normal[2] * tw->offsetZ);
        float d1 = CM_Dot(ext.start.xyz(), plane->normal) - dist;
        float d2 = CM_Dot(ext.end.xyz(), plane->normal) - dist;
        if (d1 > 0.0f)
        {
            if (d2 >= CM_Min(d1, CM_SURFACE_CLIP_EPSILON))
                return;
            if (d2 > 0.0f)
                endInside = false;
            // Compares by multiplication and divides just when this side becomes the latest entry.
            // The divisor is positive, since d2 is below d1 here.
            if (d1 - CM_SURFACE_CLIP_EPSILON > enterFrac * (d1 - d2))
            {
                enterFrac = (d1 - CM_SURFACE_CLIP_EPSILON) / (d1 - d2);
                if (enterFrac >= leaveFrac)
                    return;
                haveLeading = true;
                leadSide = side;
            }
            else if (!haveLeading)
            {
                haveLeading = true;
                leadSide = side;
            }
        }
        else if (d2 > 0.0f)
        {
            // Here d1 - d2 is negative, which turns the comparison round: d1 = -2, d2 = 8 and
            // leaveFrac = 1 give -2 > -10, so the exit moves up to 0.2.
            if (d1 > leaveFrac * (d1 - d2))
            {
                leaveFrac = d1 / (d1 - d2);
                if (enterFrac >= leaveFrac)
                    return;
            }
            endInside = false;
        }
    }
    trace->contents = brush->contents;
    // No face had the start outside it, so the shape begins within the brush. If the end is inside
    // as well, convexity puts the whole path in solid. Otherwise the fraction is kept, so the
    // shape can move out.
    if (!haveLeading)
    {
        trace->startsolid = true;
        if (endInside)
        {
            trace->allsolid = true;
            trace->fraction = 0.0f;
            trace->surfaceFlags = 0;
        }
        return;
    }
    trace->fraction = enterFrac;
    const dmaterial_t* material;
    // A null leadSide means that an axial face was hit. Its normal follows from row and axis: row
    // 0 and axis 2 give (0, 0, -1).
    if (leadSide)
    {
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = leadSide->plane->normal[i];
        material = &cm.materials[leadSide->materialNum];
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = i == leadAxis ? (leadRow == 0 ? -1.0f : 1.0f) : 0.0f;
        material = &cm.materials[brush->axialMaterialNum[leadRow][leadAxis]];
    }
    trace->surfaceFlags = material->surfaceFlags;
    trace->material = material->material;
    // Any earlier value belonged to another surface; CM_Trace works it out again from the new
    // normal.
    trace->walkable = false;
}

// For a shape that does not move, so the start alone is tested against the sides. The cheaper box
// test comes first, and there touching faces do not overlap. Being outside one side is enough to
// be clear of a convex brush.
void CM_TestBoxInBrush(const traceWork_t* tw, const cbrush_t* brush, trace_t* trace)
{
    for (int i = 0; i < 3; ++i)
        if (tw->bounds[0][i] >= brush->maxs[i] || tw->bounds[1][i] <= brush->mins[i])
            return;
    for (unsigned s = 0; s < brush->numsides; ++s)
    {
        const cplane_s* plane = brush->sides[s].plane;
        float dist = plane->dist + tw->radius + CM_Abs(plane->normal[2] * tw->offsetZ);
        if (CM_Dot(tw->extents.start.xyz(), plane->normal) - dist > 0.0f)
            return;
    }
    trace->startsolid = true;
    trace->allsolid = true;
    trace->fraction = 0.0f;
    trace->contents = brush->contents;
    trace->surfaceFlags = 0;
}

// Brushes go before terrain, so a brush hit shortens the terrain tests. A fraction of 0 ends the
// work at once, as no hit can be nearer.
void CM_TraceThroughLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    if (trace->fraction == 0.0f)
        return;
    if ((leaf->brushContents & tw->contents) && CM_TraceThroughLeafBrushNode(tw, leaf, trace))
        return;
    if (!(leaf->terrainContents & tw->contents))
        return;
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        if (trace->fraction == 0.0f)
            return;
        CM_TraceThroughAabbTree(tw, &cm.aabbTrees[leaf->firstCollAabbIndex + i], trace);
    }
}

// Follows the segment through the world's nodes, near side first. A piece on one side of a plane
// moves down without recursion; a cut one recurses for the near part and loops for the far part.
// tw stays whole, so the leafs still clip the full segment.
void CM_TraceThroughTree(const traceWork_t* tw, int num, const float* p1In, const float* p2, trace_t* trace)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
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
        if (trace->fraction <= p1[3])
            return;
        CM_Split s = CM_SplitPiece(t1, t2, offset);
        float mid[4];
        CM_Lerp(p1, p2, s.frac, mid, 4);
        CM_TraceThroughTree(tw, node->children[s.side], p1, mid, trace);
        CM_Lerp(p1, p2, s.frac2, p1, 4);
        num = node->children[1 - s.side];
    }
    // Leafs are stored as negative numbers: -1 is leaf 0 and -5 is leaf 4.
    CM_TraceThroughLeaf(tw, &cm.leafs[-1 - num], trace);
}

void CM_TestInLeaf(const traceWork_t* tw, const cLeaf_s* leaf, trace_t* trace)
{
    if ((leaf->brushContents & tw->contents) && CM_TestInLeafBrushNode(tw, leaf, trace))
        return;
    if (leaf->terrainContents & tw->contents)
        CM_MeshTestInLeaf(tw, leaf, trace);
}

// Tests a shape at rest against the given primitives or, without a list, against the world leafs
// around it. It stops as soon as allsolid is set.
void CM_PositionTest(const traceWork_t* tw, const col_prim_t* prims, int nprims, trace_t* trace)
{
    if (nprims > 0)
    {
        for (int i = 0; i < nprims; ++i)
        {
            if (trace->allsolid)
                return;
            if (prims[i].type == 0)
                CM_MeshTest(tw, prims[i].tree, trace);
            else if (prims[i].brush->contents & tw->contents)
                CM_TestBoxInBrush(tw, prims[i].brush, trace);
        }
        return;
    }
    if (trace->allsolid)
        return;
    uint16_t leafs[CM_POSITION_TEST_MAX_LEAFS];
    leafList_s ll;
    ll.count = 0;
    ll.maxcount = CM_POSITION_TEST_MAX_LEAFS;
    ll.overflowed = 0;
    ll.list = leafs;
    ll.lastLeaf = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Start and end are equal here, so the start gives the whole box. The extra unit also
        // collects leafs that the shape just touches: a centre of 36 with half size 36 gives -1 to
        // 73.
        ll.bounds[0][i] = tw->extents.start[i] - tw->size[i] - 1.0f;
        ll.bounds[1][i] = tw->extents.start[i] + tw->size[i] + 1.0f;
    }
    CM_BoxLeafnums_r(&ll, 0);
    for (int i = 0; i < ll.count; ++i)
    {
        if (trace->allsolid)
            return;
        CM_TestInLeaf(tw, &cm.leafs[leafs[i]], trace);
    }
}

void CM_TestInTempBrush(const traceWork_t* tw, trace_t* trace)
{
    const PhysGeomList* geoms = CM_TempGeoms(tw);
    // With no list there is nothing to collide with, and the trace stays as it came in.
    if (!geoms)
        return;
    for (unsigned i = 0; i < geoms->count; ++i)
    {
        // Boxes, cylinders and capsules of a model's list have no brush: only its brushes clip.
        if (!geoms->geoms[i].brush)
            continue;
        const cbrush_t* brush = &geoms->geoms[i].brush->brush;
        if (brush->contents & tw->contents)
        {
            CM_TestBoxInBrush(tw, brush, trace);
            if (trace->allsolid)
                return;
        }
    }
}

void CM_TraceThroughTempBrush(const traceWork_t* tw, trace_t* trace)
{
    const PhysGeomList* geoms = CM_TempGeoms(tw);
    if (!geoms || trace->fraction == 0.0f)
        return;
    for (unsigned i = 0; i < geoms->count; ++i)
    {
        if (!geoms->geoms[i].brush)
            continue;
        CM_TraceThroughBrush(tw, &geoms->geoms[i].brush->brush, trace);
        // No later brush can be nearer than a hit at the very start.
        if (trace->fraction == 0.0f)
            return;
    }
}

// The list is not sorted by distance, so the nearest hit emerges from the shrinking fraction:
// later primitives have to beat it to change the result.
void CM_TraceThroughPrimitives(const traceWork_t* tw, const col_prim_t* prims, int nprims, trace_t* trace)
{
    if (trace->fraction == 0.0f)
        return;
    for (int i = 0; i < nprims; ++i)
    {
        if (trace->allsolid)
            return;
        if (prims[i].type == 0)
        {
            const CollisionAabbTree* tree = prims[i].tree;
            const dmaterial_t* material = &cm.materials[tree->materialIndex];
            if ((tw->contents & material->contentFlags) &&
                !CM_CullBox(tw, hybrid_vector(tree->origin), hybrid_vector(tree->halfSize)))
            {
                float oldFraction = trace->fraction;
                CM_TraceThroughPartition(tw, tree->u.partitionIndex, trace);
                // The partition trace works on the shared record, so the material is written just
                // when this tree brought the fraction down. Otherwise it would replace that of an
                // earlier, nearer hit.
                if (trace->fraction < oldFraction)
                {
                    trace->surfaceFlags = material->surfaceFlags;
                    trace->contents = material->contentFlags;
                    trace->material = material->material;
                }
            }
        }
        else if (prims[i].brush->contents & tw->contents)
            CM_TraceThroughBrush(tw, prims[i].brush, trace);
        if (trace->fraction == 0.0f)
            return;
    }
}
