// The trace entry points: the work record every trace starts from, the dispatch by clip handle, placed
// models, the point trace down and the segment culls other subsystems use.
#include "collision/cm_local.h"

#include "core/q_angles.h"

#include <cmath>
#include <cstring>

// Bounds of what a world trace can touch, stored with the array pointers and counts they were
// computed from, so that a reach built for other data can be recognised and ignored.
CM_WorldReach cm_worldReach;

namespace
{
void CM_ClearTrace(trace_t* results)
{
    *results = trace_t();
    results->fraction = 1.0f;
}

// False for a bound that is not a finite number: it could let any sweep through its culls.
bool CM_AddToReach(float* mins, float* maxs, const float* lo, const float* hi)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]))
            return false;
        // Taking the smaller and larger of both corners keeps the result right even if lo and hi
        // arrive swapped. A failure on a later axis leaves earlier axes already widened, so the
        // caller must discard the bounds.
        mins[i] = CM_Min(mins[i], CM_Min(lo[i], hi[i]));
        maxs[i] = CM_Max(maxs[i], CM_Max(lo[i], hi[i]));
    }
    return true;
}

// Whether the sweep of the box mins..maxs from start to end lies wholly outside the world's reach. The
// slack on both sides is far above the rounding of the culls the walk would make, so a sweep dropped
// here is one they would all drop; an unset reach or a coordinate that is not a number drops nothing.
bool CM_SweepOutsideWorldReach(const float* start, const float* end, const float* mins, const float* maxs)
{
    const CM_WorldReach& r = cm_worldReach;
    // A reach that does not match the current arrays, or was never set, must not drop anything:
    // false sends the trace on to the full walk.
    if (r.leafs != cm.leafs || r.numLeafs != cm.numLeafs || r.aabbTrees != cm.aabbTrees ||
        r.aabbTreeCount != cm.aabbTreeCount || !r.leafs)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        // Written so that any comparison with a value that is not a number fails.
        float slack =
            1.0f + (fabsf(start[i]) + fabsf(end[i]) + fabsf(mins[i]) + fabsf(maxs[i])) * (1.0f / 1024.0f);
        // The box limits are moved onto the reach, so that the bare end points can be compared.
        // With a reach starting at 0, a slack of 2 and a box maximum of 16, below is -18, and a
        // sweep from -20 to -19 is outside. Both ends must lie beyond the same face, since
        // otherwise the segment could cross the reach.
        float below = r.mins[i] - slack - maxs[i];
        float above = r.maxs[i] + slack - mins[i];
        if ((start[i] < below && end[i] < below) || (start[i] > above && end[i] > above))
            return true;
    }
    return false;
}
} // namespace

void CM_ClearWorldReach()
{
    cm_worldReach = CM_WorldReach();
}

// Rebuilds the reach from the leafs and their terrain trees, so cm must already hold them. The old
// reach is cleared first: if a bound is not finite, the early return leaves the reach unset and
// CM_SweepOutsideWorldReach drops nothing.
void CM_SetWorldReach()
{
    CM_ClearWorldReach();
    // Inverted infinities make the first box added replace both bounds.
    float mins[3] = {INFINITY, INFINITY, INFINITY};
    float maxs[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    for (unsigned l = 0; l < cm.numLeafs; ++l)
    {
        const cLeaf_s* leaf = &cm.leafs[l];
        // A leaf with no brush contents cannot match a mask in CM_TraceThroughLeaf, so its box
        // would only widen the reach for nothing. The terrain test below follows the same
        // reasoning.
        if (leaf->brushContents)
        {
            if (!CM_AddToReach(mins, maxs, leaf->mins, leaf->maxs))
                return;
            any = true;
        }
        if (!leaf->terrainContents)
            continue;
        for (int k = 0; k < leaf->collAabbCount; ++k)
        {
            const CollisionAabbTree* tree = &cm.aabbTrees[leaf->firstCollAabbIndex + k];
            float lo[3];
            float hi[3];
            for (int i = 0; i < 3; ++i)
            {
                lo[i] = tree->origin[i] - tree->halfSize[i];
                hi[i] = tree->origin[i] + tree->halfSize[i];
            }
            if (!CM_AddToReach(mins, maxs, lo, hi))
                return;
            any = true;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        // Nothing to reach: a point at the origin will do.
        if (!any)
            mins[i] = maxs[i] = 0.0f;
        // Grows with the size of the coordinates, as float rounding does: bounds of -2048 and 2048
        // give 1 + 4096 / 1024 = 5, and so a reach of -2053 to 2053.
        float slack = 1.0f + (CM_Abs(mins[i]) + CM_Abs(maxs[i])) * (1.0f / 1024.0f);
        cm_worldReach.mins[i] = mins[i] - slack;
        cm_worldReach.maxs[i] = maxs[i] + slack;
    }
    // Written last, once the bounds are complete, because these values are what make the reach
    // valid for the current world.
    cm_worldReach.leafs = cm.leafs;
    cm_worldReach.numLeafs = cm.numLeafs;
    cm_worldReach.aabbTrees = cm.aabbTrees;
    cm_worldReach.aabbTreeCount = cm.aabbTreeCount;
}

// invDelta is the inverse of start minus end, so (start - bound) * invDelta is the fraction at
// which a bound is crossed: start 10, end 0 and bound 4 give 6 * 0.1 = 0.6. An axis without
// movement gets 0 instead of an infinity; the clip code uses the value just where the two ends lie
// on different sides of a bound.
void CM_CalcTraceExtents(TraceExtents* extents)
{
    for (int i = 0; i < 3; ++i)
    {
        float d = extents->start[i] - extents->end[i];
        extents->invDelta[i] = d == 0.0f ? 0.0f : 1.0f / d;
    }
}

// Compares the box size times the distance moved with the volume of the sweep's bounds, so size,
// bounds and deltaLen must be set before. Half sizes of 16 moved 100 along x give 6553600 against
// 132 * 32 * 32 = 135168, hence true. A point has size 0 and gives false.
void CM_SetAxialCullOnly(traceWork_t* tw)
{
    float volume = (tw->bounds[1][0] - tw->bounds[0][0]) * (tw->bounds[1][1] - tw->bounds[0][1]) *
                   (tw->bounds[1][2] - tw->bounds[0][2]);
    tw->axialCullOnly = 16.0f * tw->size[0] * tw->size[1] * tw->size[2] * tw->deltaLen > volume;
}

void CM_BuildTraceWork(traceWork_t* tw, const float* start, const float* end, const float* mins,
                       const float* maxs, int brushmask)
{
    // Every field is written below, so the record is not cleared first (traces are frequent).
    tw->radiusOffset = hybrid_vector();
    tw->isPoint = false;
    for (int i = 0; i < 3; ++i)
    {
        // The box is made symmetric and its centre is moved into the segment. Heights 0 to 72
        // become a half size of 36, with both ends raised by 36.
        float centre = (mins[i] + maxs[i]) * 0.5f;
        tw->size[i] = maxs[i] - centre;
        tw->extents.start[i] = start[i] + centre;
        tw->extents.end[i] = end[i] + centre;
        tw->midpoint[i] = (tw->extents.start[i] + tw->extents.end[i]) * 0.5f;
        tw->delta[i] = tw->extents.end[i] - tw->extents.start[i];
        tw->halfDelta[i] = tw->delta[i] * 0.5f;
        tw->halfDeltaAbs[i] = CM_Abs(tw->halfDelta[i]);
    }
    CM_CalcTraceExtents(&tw->extents);
    tw->deltaLenSq =
        tw->delta[2] * tw->delta[2] + (tw->delta[0] * tw->delta[0] + tw->delta[1] * tw->delta[1]);
    tw->deltaLen = tw->deltaLenSq == 0.0f ? 0.0f : sqrtf(tw->deltaLenSq);
    // The shape is treated as an upright capsule: a sphere of this radius slid offsetZ up and
    // down. Half sizes (16, 16, 36) give radius 16 and offsetZ 20. The y half size plays no part
    // in the radius.
    tw->radius = tw->size[0] <= tw->size[2] ? tw->size[0] : tw->size[2];
    tw->offsetZ = tw->size[2] - tw->radius;
    tw->boundingRadius = sqrtf(CM_Dot(tw->size.xyz(), tw->size.xyz()));
    for (int i = 0; i < 3; ++i)
    {
        float lo = tw->extents.start[i] < tw->extents.end[i] ? tw->extents.start[i] : tw->extents.end[i];
        float hi = tw->extents.start[i] < tw->extents.end[i] ? tw->extents.end[i] : tw->extents.start[i];
        // The capsule reaches offsetZ + radius vertically but just the radius sideways, so the
        // bounds follow the capsule and not the box passed in.
        float grow = i == 2 ? tw->offsetZ + tw->radius : tw->radius;
        tw->bounds[0][i] = lo - grow;
        tw->bounds[1][i] = hi + grow;
    }
    CM_SetAxialCullOnly(tw);
    CM_GetTraceThreadInfo(&tw->threadInfo);
    tw->contents = brushmask;
    tw->walkedAabbTree = nullptr;
}

// Adds to results instead of starting afresh: the incoming fraction limits the trace, so the
// caller must have set it. A segment without movement becomes a position test, a moving one a
// sweep. Model 0 is the world, or the primitive list when one is given; the two temporary handles
// read their shape from the thread info.
void CM_Trace(trace_t* results, const float* start, const float* end, const float* mins, const float* maxs,
              unsigned int model, int brushmask, const col_prim_t* prims, int nprims)
{
    bool moves = start[0] != end[0] || start[1] != end[1] || start[2] != end[2];
    // The reach describes the world's leafs alone, so the shortcut does not apply to other models
    // or to a primitive list. Position tests do not take it either.
    if (model == 0 && nprims <= 0 && moves && CM_SweepOutsideWorldReach(start, end, mins, maxs))
    {
        // The record may hold a hit from an earlier trace, so walkable is settled here just as it
        // would be after a walk that found nothing.
        if (!results->walkable && !results->startsolid)
            results->walkable = results->normal[2] >= 0.7f;
        return;
    }
    traceWork_t tw;
    CM_BuildTraceWork(&tw, start, end, mins, maxs, brushmask);
    const cmodel_t* cmod = CM_ClipHandleToModel(model);
    if (!moves)
    {
        tw.isPoint = false;
        if (model == 0)
            CM_PositionTest(&tw, prims, nprims, results);
        else if (model == TEMP_BOX_MODEL_HANDLE)
        {
            if (tw.threadInfo.box_brush->contents & brushmask)
                CM_TestCapsuleInCapsule(&tw, results);
        }
        else if (model == TEMP_BRUSH_MODEL_HANDLE)
        {
            if (!results->allsolid)
                CM_TestInTempBrush(&tw, results);
        }
        else if (!results->allsolid)
            CM_TestInLeaf(&tw, &cmod->leaf, results);
    }
    else
    {
        tw.isPoint = tw.size[2] + (tw.size[0] + tw.size[1]) == 0.0f;
        // How far the capsule extends beyond its centre along each axis; CM_TraceThroughBrush
        // pushes the axial faces out by this much. A radius of 16 with offsetZ 20 gives (16, 16,
        // 36). Position tests use the bounds instead and leave it at zero.
        tw.radiusOffset[0] = tw.radius;
        tw.radiusOffset[1] = tw.radius;
        tw.radiusOffset[2] = tw.radius + tw.offsetZ;
        if (model == 0)
        {
            float p1[4] = {tw.extents.start[0], tw.extents.start[1], tw.extents.start[2], 0.0f};
            float p2[4] = {tw.extents.end[0], tw.extents.end[1], tw.extents.end[2], results->fraction};
            if (nprims > 0)
                CM_TraceThroughPrimitives(&tw, prims, nprims, results);
            else
                CM_TraceThroughTree(&tw, 0, p1, p2, results);
        }
        else if (model == TEMP_BOX_MODEL_HANDLE)
        {
            if (tw.threadInfo.box_brush->contents & brushmask)
                CM_TraceCapsuleThroughCapsule(&tw, results);
        }
        else if (model == TEMP_BRUSH_MODEL_HANDLE)
            CM_TraceThroughTempBrush(&tw, results);
        else
            CM_TraceThroughLeaf(&tw, &cmod->leaf, results);
    }
    // A new brush hit clears walkable, so it is derived again from the final normal. At 0.7 the
    // surface may tilt about 45 degrees. A trace that started in solid is left alone.
    if (!results->walkable && !results->startsolid)
        results->walkable = results->normal[2] >= 0.7f;
}

// Clears the record first, so unlike CM_Trace it cannot continue from an earlier result.
void CM_BoxTrace(trace_t* results, const float* start, const float* end, const float* mins, const float* maxs,
                 unsigned int model, int brushmask, const col_prim_t* prims, int nprims)
{
    CM_ClearTrace(results);
    results->boneIndex = 254;
    CM_Trace(results, start, end, mins, maxs, model, brushmask, prims, nprims);
}

namespace
{
// The box re-centred about its own centre, and the segment moved with it into the model's frame
// (without its rotation).
void CM_CentreForModel(const float* start, const float* end, const float* mins, const float* maxs,
                       const float* origin, float* localStart, float* localEnd, float* boxMins,
                       float* boxMaxs)
{
    for (int i = 0; i < 3; ++i)
    {
        // The offset of the centre has to go into the segment before any rotation, because the box
        // itself is not turned. A box from 0 to 72, a start at 10 and an origin at 100 give a box
        // of -36 to 36 and a local start of 10 + 36 - 100 = -54.
        float centre = (mins[i] + maxs[i]) * 0.5f;
        boxMins[i] = mins[i] - centre;
        boxMaxs[i] = maxs[i] - centre;
        localStart[i] = start[i] + centre - origin[i];
        localEnd[i] = end[i] + centre - origin[i];
    }
}
} // namespace

void CM_TransformedBoxTraceRotated(trace_t* results, const float* start, const float* end, const float* mins,
                                   const float* maxs, unsigned int model, int brushmask, const float* origin,
                                   const float (*matrix)[3])
{
    float localStart[3];
    float localEnd[3];
    float boxMins[3];
    float boxMaxs[3];
    CM_CentreForModel(start, end, mins, maxs, origin, localStart, localEnd, boxMins, boxMaxs);
    RotatePoint(localStart, matrix);
    RotatePoint(localEnd, matrix);
    float oldFraction = results->fraction;
    CM_Trace(results, localStart, localEnd, boxMins, boxMaxs, model, brushmask);
    // The normal is in the model's frame just when this trace found a nearer hit. Otherwise it
    // belongs to an earlier one, and turning it would spoil it. The transpose undoes the rotation,
    // being its inverse.
    if (results->fraction < oldFraction)
    {
        float transpose[3][3];
        TransposeMatrix(matrix, transpose);
        RotatePoint(results->normal.xyz(), transpose);
    }
}

void CM_TransformedBoxTrace(trace_t* results, const float* start, const float* end, const float* mins,
                            const float* maxs, unsigned int model, int brushmask, const float* origin,
                            const float* angles)
{
    // Without rotation the model's axes match the world's, so the normal needs no turning back and
    // the matrix work is saved.
    if (angles[0] == 0.0f && angles[1] == 0.0f && angles[2] == 0.0f)
    {
        float localStart[3];
        float localEnd[3];
        float boxMins[3];
        float boxMaxs[3];
        CM_CentreForModel(start, end, mins, maxs, origin, localStart, localEnd, boxMins, boxMaxs);
        CM_Trace(results, localStart, localEnd, boxMins, boxMaxs, model, brushmask);
        return;
    }
    float axis[3][3];
    AnglesToAxis(angles, axis);
    CM_TransformedBoxTraceRotated(results, start, end, mins, maxs, model, brushmask, origin, axis);
}

void CM_TransformedBoxTraceExternal(trace_t* results, const float* start, const float* end, const float* mins,
                                    const float* maxs, unsigned int model, int brushmask, const float* origin,
                                    const float* angles)
{
    CM_ClearTrace(results);
    CM_TransformedBoxTrace(results, start, end, mins, maxs, model, brushmask, origin, angles);
}

// Traces a point through the world tree and accepts the hit if its surface flags share a bit with
// surfType. It returns those flags, or 0 for a miss or another surface. endpos is written on an
// accepted hit alone, fraction whenever the pointer is not null.
int CM_TracePointDown(const float* start, const float* end, int contentmask, int surfType, float* endpos,
                      float* fraction)
{
    trace_t trace;
    CM_ClearTrace(&trace);
    // Cleared here, unlike in CM_BuildTraceWork, because size, radiusOffset and walkedAabbTree are
    // not set below and have to be zero for a point.
    traceWork_t tw = traceWork_t();
    for (int i = 0; i < 3; ++i)
    {
        tw.extents.start[i] = start[i];
        tw.extents.end[i] = end[i];
        tw.midpoint[i] = (start[i] + end[i]) * 0.5f;
        tw.delta[i] = end[i] - start[i];
        tw.halfDelta[i] = tw.delta[i] * 0.5f;
        tw.halfDeltaAbs[i] = CM_Abs(tw.halfDelta[i]);
    }
    CM_CalcTraceExtents(&tw.extents);
    tw.deltaLenSq = CM_Dot(tw.delta.xyz(), tw.delta.xyz());
    tw.deltaLen = tw.deltaLenSq == 0.0f ? 0.0f : sqrtf(tw.deltaLenSq);
    tw.radius = 0.0f;
    tw.offsetZ = 0.0f;
    tw.boundingRadius = 0.0f;
    tw.contents = contentmask;
    tw.isPoint = true;
    for (int i = 0; i < 2; ++i)
    {
        // The x and y bounds come from start alone, so the segment is expected to be vertical. Up
        // or down makes no difference, as z is sorted below.
        tw.bounds[0][i] = start[i];
        tw.bounds[1][i] = start[i];
    }
    tw.bounds[0][2] = start[2] < end[2] ? start[2] : end[2];
    tw.bounds[1][2] = start[2] < end[2] ? end[2] : start[2];
    CM_SetAxialCullOnly(&tw);
    CM_GetTraceThreadInfo(&tw.threadInfo);
    float p1[4] = {start[0], start[1], start[2], 0.0f};
    float p2[4] = {end[0], end[1], end[2], 1.0f};
    CM_TraceThroughTree(&tw, 0, p1, p2, &trace);
    if (fraction)
        *fraction = trace.fraction;
    if (trace.fraction != 1.0f && (trace.surfaceFlags & surfType))
    {
        // A trace from height 100 to 0 with fraction 0.25 ends at 75.
        for (int i = 0; i < 3; ++i)
            endpos[i] = start[i] + trace.fraction * (end[i] - start[i]);
        return trace.surfaceFlags;
    }
    return 0;
}

// Returns true when the segment misses the box or enters it no earlier than fraction. It narrows
// the interval between the latest entry and the earliest exit. From 0 to 10 against a box of 4 to
// 6, entry is 0.4 and exit 0.6, so the box may be hit; with a fraction of 0.3 it is a miss.
// CM_CalcTraceExtents must have run on extents.
bool CM_TraceBox(const TraceExtents* extents, const float* mins, const float* maxs, float fraction)
{
    float enterFrac = 0.0f;
    float leaveFrac = fraction;
    for (int pass = 0; pass < 2; ++pass)
    {
        const float* bound = pass == 0 ? mins : maxs;
        float sign = pass == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            float d1 = sign * (extents->start[i] - bound[i]);
            float d2 = sign * (extents->end[i] - bound[i]);
            if (d1 > 0.0f)
            {
                // Both ends lie outside the same face, so the segment cannot reach the box.
                if (d2 > 0.0f)
                    return true;
                float f = (extents->start[i] - bound[i]) * extents->invDelta[i];
                if (f >= leaveFrac)
                    return true;
                if (f > enterFrac)
                    enterFrac = f;
            }
            else if (d2 > 0.0f)
            {
                float f = (extents->start[i] - bound[i]) * extents->invDelta[i];
                // Leaving no later than entering means a miss; a mere touch at one point counts as
                // a miss too.
                if (enterFrac >= f)
                    return true;
                if (f < leaveFrac)
                    leaveFrac = f;
            }
        }
    }
    return false;
}

bool CM_TraceSphere(const TraceExtents* extents, const float* origin, float radius, float fraction)
{
    float offset[3];
    float delta[3];
    for (int i = 0; i < 3; ++i)
    {
        offset[i] = origin[i] - extents->start[i];
        delta[i] = extents->end[i] - extents->start[i];
    }
    float lengthSq = CM_Dot(delta, delta);
    // A segment without length has a zero delta, so any positive divisor gives t = 0 and the start
    // point is tested.
    if (lengthSq <= 0.0f)
        lengthSq = 1.0f;
    float t = CM_Dot(offset, delta) / lengthSq;
    if (t <= 0.0f)
        t = 0.0f;
    else if (t > fraction)
        t = fraction;
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = offset[i] - t * delta[i];
    return CM_Dot(d, d) >= radius * radius;
}
