// Static models: linking them into the world-sector tree and the point traces that reach them.
#include "anim/xmodel_trace.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/q_math.h"

#include <cstring>

namespace
{
constexpr uint16_t kWorldHitId = 1022;

// Holds what stays fixed during a walk. The walk cuts its own points into pieces, but the model
// tests read this uncut segment, so the fractions they write are measured along the whole trace.
struct locTraceWork_t
{
    int contents;
    TraceExtents extents;
};

struct staticmodeltrace_t
{
    TraceExtents extents;
    int contents;
};

// Subtracts the origin, then multiplies the offset as a row vector by invScaledAxis. An offset of
// (2, 0, 0) with a first row of (0.5, 0, 0) gives (1, 0, 0).
void CM_StaticModelLocalPoint(const cStaticModel_s* model, const float* p, float* out)
{
    float d[3] = {p[0] - model->origin[0], p[1] - model->origin[1], p[2] - model->origin[2]};
    for (int j = 0; j < 3; ++j)
        out[j] = d[0] * model->invScaledAxis[0][j] + d[1] * model->invScaledAxis[1][j] +
                 d[2] * model->invScaledAxis[2][j];
}

void CM_StaticModelLerp(const float* a, const float* b, float f, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + f * (b[i] - a[i]);
}

// Whether a sector's split cuts the segment; if so, the start's side and the cut, else the one side.
bool CM_StaticModelSplit(uint16_t sector, const float* p1, const float* p2, int* side, float* frac)
{
    const worldTree_s& tree = cm_world.sectors[sector].tree;
    float t1 = p1[tree.axis] - tree.dist;
    float t2 = p2[tree.axis] - tree.dist;
    // Zero or more means that both ends share a side or one touches the plane; the smaller
    // distance then picks the side, so 0 and -5 give side 1. Distances -4 and 12 give side 1 and a
    // cut at -4 / -16 = 0.25. Opposite signs keep that divisor from being zero. Without a cut,
    // frac stays unwritten.
    if (t1 * t2 >= 0.0f)
    {
        *side = (t1 < t2 ? t1 : t2) >= 0.0f ? 0 : 1;
        return false;
    }
    *side = t2 >= 0.0f ? 1 : 0;
    *frac = t1 / (t1 - t2);
    return true;
}

bool CM_StaticModelMayHit(const cStaticModel_s* model, const TraceExtents* extents, int mask, float fraction)
{
    // CM_TraceBox answers true for a miss, hence the negation. A model whose box is entered at or
    // beyond fraction is skipped.
    return (XModelGetContents(model->xmodel) & mask) &&
           !CM_TraceBox(extents, model->absmin, model->absmax, fraction);
}

// Walks front to back: recursion takes the near side of a cut and the loop the far side, so an
// early hit shortens later work. The fourth component of the points carries the fraction, and
// sector 0 ends a branch.
void CM_PointTraceStaticModels_r(locTraceWork_t* work, uint16_t sector, const float* p1In, const float* p2,
                                 trace_t* trace)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    while (sector)
    {
        const worldSector_s& sec = cm_world.sectors[sector];
        // Leaving here drops the child sectors too, so a sector's mask has to cover the models
        // below it as well as its own.
        if (!(sec.contents.contentsStaticModels & work->contents))
            return;
        // Links are indices plus one, which leaves 0 free to end the list: m = 5 is
        // staticModelList[4].
        for (uint16_t m = sec.contents.staticModels; m;
             m = cm.staticModelList[m - 1].writable.nextModelInWorldSector)
        {
            cStaticModel_s* model = &cm.staticModelList[m - 1];
            if (CM_StaticModelMayHit(model, &work->extents, work->contents, trace->fraction))
                CM_TraceStaticModel(model, trace, work->extents.start.xyz(), work->extents.end.xyz(),
                                    work->contents);
        }
        int side;
        float frac;
        if (!CM_StaticModelSplit(sector, p1, p2, &side, &frac))
        {
            sector = sec.tree.child[side];
            continue;
        }
        // A hit at or before the start of this piece cannot be beaten further on: with a hit at
        // 0.3 and a piece starting at 0.5, both halves are skipped.
        if (trace->fraction <= p1[3])
            return;
        float mid[4];
        CM_StaticModelLerp(p1, p2, frac, mid, 4);
        CM_PointTraceStaticModels_r(work, sec.tree.child[side], p1, mid, trace);
        memcpy(p1, mid, sizeof(p1));
        sector = sec.tree.child[1 - side];
    }
}

// Returns 1 for a clear segment and 0 at the first model that blocks it. One blocker settles the
// answer, so no nearest hit is tracked and the points carry no fraction.
int CM_PointTraceStaticModelsComplete_r(staticmodeltrace_t* clip, uint16_t sector, const float* p1In,
                                        const float* p2)
{
    float p1[3] = {p1In[0], p1In[1], p1In[2]};
    while (sector)
    {
        const worldSector_s& sec = cm_world.sectors[sector];
        if (!(sec.contents.contentsStaticModels & clip->contents))
            return 1;
        for (uint16_t m = sec.contents.staticModels; m;
             m = cm.staticModelList[m - 1].writable.nextModelInWorldSector)
        {
            const cStaticModel_s* model = &cm.staticModelList[m - 1];
            if (CM_StaticModelMayHit(model, &clip->extents, clip->contents, 1.0f) &&
                !CM_TraceStaticModelComplete(model, clip->extents.start.xyz(), clip->extents.end.xyz(),
                                             clip->contents))
                return 0;
        }
        int side;
        float frac;
        if (!CM_StaticModelSplit(sector, p1, p2, &side, &frac))
        {
            sector = sec.tree.child[side];
            continue;
        }
        float mid[3];
        CM_StaticModelLerp(p1, p2, frac, mid, 3);
        if (!CM_PointTraceStaticModelsComplete_r(clip, sec.tree.child[side], p1, mid))
            return 0;
        memcpy(p1, mid, sizeof(p1));
        sector = sec.tree.child[1 - side];
    }
    return 1;
}
} // namespace

void CM_TraceStaticModel(cStaticModel_s* model, trace_t* trace, const float* start, const float* end,
                         int mask)
{
    float localStart[3];
    float localEnd[3];
    CM_StaticModelLocalPoint(model, start, localStart);
    CM_StaticModelLocalPoint(model, end, localEnd);
    // A negative result is a miss and leaves the hit fields below unset. On a hit the fraction
    // needs no conversion, because the change of frame is affine and keeps ratios along the line.
    if (XModelTraceLine(model->xmodel, trace, localStart, localEnd, mask) < 0)
        return;
    trace->hitType = TRACE_HITTYPE_ENTITY;
    trace->hitId = kWorldHitId;
    float local[3] = {trace->normal[0], trace->normal[1], trace->normal[2]};
    float world[3];
    MatrixTransposeTransformVector(local, model->invScaledAxis, world);
    // The matrix may carry scale, so the converted normal has to be brought back to unit length.
    Vec3NormalizeTo(world, trace->normal.xyz());
}

bool CM_TraceStaticModelComplete(const cStaticModel_s* model, const float* start, const float* end, int mask)
{
    trace_t trace = {};
    trace.fraction = 1.0f;
    float localStart[3];
    float localEnd[3];
    CM_StaticModelLocalPoint(model, start, localStart);
    CM_StaticModelLocalPoint(model, end, localEnd);
    return XModelTraceLine(model->xmodel, &trace, localStart, localEnd, mask) < 0;
}

// The incoming trace->fraction limits the search, so the caller has to set it first; that also
// lets a nearer hit already in the record stand. The walk starts at sector 1 because 0 means no
// sector.
void CM_PointTraceStaticModels(trace_t* trace, const float* start, const float* end, int mask)
{
    locTraceWork_t work;
    work.contents = mask;
    work.extents.start = hybrid_vector(start);
    work.extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&work.extents);
    float p1[4] = {start[0], start[1], start[2], 0.0f};
    float p2[4] = {end[0], end[1], end[2], trace->fraction};
    CM_PointTraceStaticModels_r(&work, 1, p1, p2, trace);
}

int CM_PointTraceStaticModelsComplete(const float* start, const float* end, int mask)
{
    staticmodeltrace_t clip;
    clip.extents.start = hybrid_vector(start);
    clip.extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&clip.extents);
    clip.contents = mask;
    return CM_PointTraceStaticModelsComplete_r(&clip, 1, start, end);
}
