// A model's collision records traced by a segment in model space. The triangles of the collision
// surfaces are not built yet, so each record's box stands for the triangles of its vertex list.
#include "anim/xmodel_trace.h"

#include "anim/dobj.h"
#include "collision/collision.h"

int XModelGetContents(const XModel* model)
{
    return model->contents;
}

namespace
{
// Where the segment enters a solid box, with the face's axis and side; false when it starts inside, misses
// or enters at or after maxFrac.
bool XModelEnterBox(const TraceExtents& extents, const float* mins, const float* maxs, float maxFrac,
                    float* frac, int* axis, float* sign)
{
    float enter = -1.0f;
    float leave = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        float s = extents.start[i];
        float e = extents.end[i];
        for (int side = 0; side < 2; ++side)
        {
            // Distances in front of the face (outside the box).
            float d1 = side == 0 ? mins[i] - s : s - maxs[i];
            float d2 = side == 0 ? mins[i] - e : e - maxs[i];
            if (d1 > 0.0f && d2 > 0.0f)
                return false;
            if (d1 <= 0.0f && d2 <= 0.0f)
                continue;
            float f = d1 / (d1 - d2);
            if (d1 > 0.0f)
            {
                if (f > enter)
                {
                    enter = f;
                    *axis = i;
                    *sign = side == 0 ? -1.0f : 1.0f;
                }
            }
            else if (f < leave)
                leave = f;
        }
    }
    if (enter < 0.0f || enter > leave || enter >= maxFrac)
        return false;
    *frac = enter;
    return true;
}
} // namespace

int XModelTraceLine(const XModel* model, trace_t* trace, const float* start, const float* end,
                    int contentmask)
{
    if (!model->numCollSurfs)
        return -1;
    TraceExtents extents;
    extents.start = hybrid_vector(start);
    extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&extents);
    int bone = -1;
    for (int i = 0; i < model->numCollSurfs; ++i)
    {
        const XModelCollSurf_s& surf = model->collSurfs[i];
        if (!(surf.contents & contentmask) || CM_TraceBox(&extents, surf.mins, surf.maxs, trace->fraction))
            continue;
        float frac;
        int axis;
        float sign;
        if (!XModelEnterBox(extents, surf.mins, surf.maxs, trace->fraction, &frac, &axis, &sign))
            continue;
        bone = surf.boneIdx;
        trace->fraction = frac;
        trace->normal = hybrid_vector();
        trace->normal[axis] = sign;
        trace->startsolid = false;
        trace->allsolid = false;
        trace->surfaceFlags = surf.surfFlags;
        trace->contents = surf.contents;
    }
    return bone;
}
