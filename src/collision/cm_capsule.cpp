// The moving capsule against the thread's temporary box model, itself taken as a vertical capsule: the
// position test, the swept trace and their sight forms.
#include "collision/cm_local.h"

#include <cmath>

namespace
{
// The stationary capsule of the thread's temporary box model.
struct CM_Capsule
{
    float centre[3];
    float radius;
    // Distance from the centre to the centre of each end sphere; zero turns the capsule into a
    // sphere.
    float offs;
    float top[3];
    float bottom[3];
};

// The radius is the x half-size, limited by the z half-size so that the round ends fit into the
// height; the y half-size plays no part. A box from (-15, -15, 0) to (15, 15, 70) has its centre
// at z 35, radius 15 and offs 20, so top and bottom lie at z 55 and 15.
CM_Capsule CM_TempCapsule(const traceWork_t* tw)
{
    const cmodel_t* box = tw->threadInfo.box_model;
    CM_Capsule c;
    float h[3];
    for (int i = 0; i < 3; ++i)
    {
        c.centre[i] = (box->mins[i] + box->maxs[i]) * 0.5f;
        h[i] = box->maxs[i] - c.centre[i];
    }
    c.radius = h[0] <= h[2] ? h[0] : h[2];
    c.offs = h[2] - c.radius;
    for (int i = 0; i < 3; ++i)
    {
        c.top[i] = c.centre[i];
        c.bottom[i] = c.centre[i];
    }
    c.top[2] += c.offs;
    c.bottom[2] -= c.offs;
    return c;
}

float CM_DistSq(const float* a, const float* b)
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return CM_Dot(d, d);
}

// Rejects a move whose bounds miss the box grown by one unit on each side: with maxs 15, a lower
// bound of 16 is still traced and 16.5 is not.
bool CM_CapsuleCulled(const traceWork_t* tw)
{
    const cmodel_t* box = tw->threadInfo.box_model;
    for (int i = 0; i < 3; ++i)
        if (tw->bounds[0][i] > box->maxs[i] + 1.0f || tw->bounds[1][i] < box->mins[i] - 1.0f)
            return true;
    return false;
}

// Reduces the moving capsule to the centres of its two end spheres, offsetZ above and below the
// start and end points.
void CM_CoreEnds(const traceWork_t* tw, float* starttop, float* startbottom, float* endtop, float* endbottom)
{
    for (int i = 0; i < 3; ++i)
    {
        starttop[i] = startbottom[i] = tw->extents.start[i];
        endtop[i] = endbottom[i] = tw->extents.end[i];
    }
    starttop[2] += tw->offsetZ;
    startbottom[2] -= tw->offsetZ;
    endtop[2] += tw->offsetZ;
    endbottom[2] -= tw->offsetZ;
}

// Overwrites the nearest hit so far without comparing. Callers first check that the new fraction
// is smaller, except for a start inside, which writes 0.
void CM_CapsuleHit(const traceWork_t* tw, trace_t* trace, float fraction, const float* normal)
{
    trace->fraction = fraction;
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = normal[i];
    trace->contents = tw->threadInfo.box_brush->contents;
    trace->surfaceFlags = 0;
    trace->walkable = false;
}

// Sweeps a sphere from s to e against a fixed one at p by shrinking the mover to a point and
// growing the other to the sum of the radii. Returns 0 after recording a hit and 1 when trace is
// left as it was.
int CM_TraceSphereThroughSphere(const traceWork_t* tw, const float* s, const float* e, const float* p,
                                float r, trace_t* trace)
{
    float v[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
    float rr = (r + tw->radius) * (r + tw->radius);
    float vLenSq = CM_Dot(v, v);
    float c = vLenSq - rr;
    float vLen = sqrtf(vLenSq);
    float n[3] = {0.0f, 0.0f, 0.0f};
    // Coincident centres have no direction between them; the normal then stays zero and the
    // division is avoided.
    if (vLen != 0.0f)
        for (int i = 0; i < 3; ++i)
            n[i] = v[i] / vLen;
    if (c <= 0.0f)
    {
        CM_CapsuleHit(tw, trace, 0.0f, n);
        trace->startsolid = true;
        if (CM_DistSq(e, p) <= rr)
            trace->allsolid = true;
        return 0;
    }
    float b = CM_Dot(tw->delta.xyz(), v);
    // The mover is not approaching. A move of zero length also gives b = 0 and leaves here, before
    // the division by a.
    if (b >= 0.0f)
        return 1;
    float a = tw->deltaLenSq;
    // Contact is the smaller root of a*f*f + 2*b*f + c = 0. With radii summing to 30, a start 100
    // away and a move of 200 straight at the centre, a = 40000, b = -20000, c = 9100 and d =
    // 36000000, so f = 0.35: 70 units travelled, 30 left.
    float d = b * b - a * c;
    if (d < 0.0f)
        return 1;
    // b is negative here, so the last term pulls the hit back a little before contact. From a very
    // close start this can drop below 0, hence the clamp when the hit is recorded.
    float f = (-b - sqrtf(d)) / a + CM_SURFACE_CLIP_EPSILON * vLen / b;
    if (f >= trace->fraction)
        return 1;
    CM_CapsuleHit(tw, trace, f > 0.0f ? f : 0.0f, n);
    return 0;
}

// The sphere test in x and y only, for the upright sides. Height is checked separately against h,
// the two half-heights of the straight parts added together; the round ends are left to the sphere
// traces. Returns as CM_TraceSphereThroughSphere does.
int CM_TraceCylinderThroughCylinder(const traceWork_t* tw, const float* p, float hh, float r, trace_t* trace)
{
    const hybrid_vector& start = tw->extents.start;
    float v[3] = {start[0] - p[0], start[1] - p[1], start[2] - p[2]};
    float rr = (r + tw->radius) * (r + tw->radius);
    float c = v[0] * v[0] + v[1] * v[1] - rr;
    float h = hh + (tw->size[2] - tw->radius);
    float l = sqrtf(v[0] * v[0] + v[1] * v[1]);
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (l != 0.0f)
    {
        n[0] = v[0] / l;
        n[1] = v[1] / l;
    }
    if (c <= 0.0f)
    {
        if (fabsf(v[2]) > h)
            return 1;
        CM_CapsuleHit(tw, trace, 0.0f, n);
        trace->startsolid = true;
        const hybrid_vector& end = tw->extents.end;
        float w[3] = {end[0] - p[0], end[1] - p[1], end[2] - p[2]};
        if (w[0] * w[0] + w[1] * w[1] <= rr && fabsf(w[2]) <= h)
            trace->allsolid = true;
        return 0;
    }
    float b = tw->delta[0] * v[0] + tw->delta[1] * v[1];
    if (b >= 0.0f)
        return 1;
    float a = tw->delta[0] * tw->delta[0] + tw->delta[1] * tw->delta[1];
    float d = b * b - a * c;
    if (d < 0.0f)
        return 1;
    float e = CM_SURFACE_CLIP_EPSILON * l / b;
    float f = (-b - sqrtf(d)) / a + e;
    if (f >= trace->fraction)
        return 1;
    // The height is taken at the contact itself, so the pull-back e is removed from f again.
    float z = start[2] + (f - e) * tw->delta[2];
    if (fabsf(z - p[2]) > h)
        return 1;
    CM_CapsuleHit(tw, trace, f > 0.0f ? f : 0.0f, n);
    return 0;
}

// The sight forms: 1 when clear, 0 when blocked.
int CM_SightTraceSphereThroughSphere(const traceWork_t* tw, const float* s, const float* p, float r,
                                     const trace_t* trace)
{
    float v[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
    float rr = (r + tw->radius) * (r + tw->radius);
    float c = CM_Dot(v, v) - rr;
    if (c <= 0.0f)
        return 0;
    float b = CM_Dot(tw->delta.xyz(), v);
    if (b >= 0.0f)
        return 1;
    float a = tw->deltaLenSq;
    float d = b * b - a * c;
    if (d < 0.0f)
        return 1;
    float f = (-b - sqrtf(d)) / a + CM_SURFACE_CLIP_EPSILON * b / sqrtf(CM_Dot(v, v));
    // Nothing is recorded: a contact at or beyond trace->fraction counts as clear.
    return f >= trace->fraction ? 1 : 0;
}

int CM_SightTraceCylinderThroughCylinder(const traceWork_t* tw, const float* p, float hh, float r,
                                         const trace_t* trace)
{
    const hybrid_vector& start = tw->extents.start;
    float v[3] = {start[0] - p[0], start[1] - p[1], start[2] - p[2]};
    float rr = (r + tw->radius) * (r + tw->radius);
    float c = v[0] * v[0] + v[1] * v[1] - rr;
    float h = hh + (tw->size[2] - tw->radius);
    if (c <= 0.0f)
        return fabsf(v[2]) > h ? 1 : 0;
    float b = tw->delta[0] * v[0] + tw->delta[1] * v[1];
    if (b >= 0.0f)
        return 1;
    float a = tw->delta[0] * tw->delta[0] + tw->delta[1] * tw->delta[1];
    float d = b * b - a * c;
    if (d < 0.0f)
        return 1;
    float l = sqrtf(v[0] * v[0] + v[1] * v[1]);
    float e = CM_SURFACE_CLIP_EPSILON * b / l;
    float f = (-b - sqrtf(d)) / a + e;
    if (f >= trace->fraction)
        return 1;
    float z = start[2] + (f - e) * tw->delta[2];
    return fabsf(z - p[2]) > h ? 1 : 0;
}
} // namespace

void CM_TestCapsuleInCapsule(const traceWork_t* tw, trace_t* trace)
{
    CM_Capsule cap = CM_TempCapsule(tw);
    float rr = (cap.radius + tw->radius) * (cap.radius + tw->radius);
    float stop[3] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2] + tw->offsetZ};
    float sbot[3] = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2] - tw->offsetZ};
    bool overlap = CM_DistSq(cap.top, stop) < rr || CM_DistSq(cap.top, sbot) < rr ||
                   CM_DistSq(cap.bottom, stop) < rr || CM_DistSq(cap.bottom, sbot) < rr;
    // When no pair of end spheres overlaps, the straight parts still may: where their heights
    // meet, the horizontal distance alone decides.
    if (!overlap && fabsf(tw->extents.start[2] - cap.centre[2]) <= cap.offs + tw->offsetZ)
    {
        float dx = tw->extents.start[0] - cap.centre[0];
        float dy = tw->extents.start[1] - cap.centre[1];
        overlap = dx * dx + dy * dy < rr;
    }
    if (!overlap)
        return;
    trace->startsolid = true;
    trace->allsolid = true;
    trace->fraction = 0.0f;
    trace->surfaceFlags = 0;
}

void CM_TraceCapsuleThroughCapsule(const traceWork_t* tw, trace_t* trace)
{
    if (CM_CapsuleCulled(tw))
        return;
    CM_Capsule cap = CM_TempCapsule(tw);
    float starttop[3];
    float startbottom[3];
    float endtop[3];
    float endbottom[3];
    CM_CoreEnds(tw, starttop, startbottom, endtop, endbottom);
    // From above the top centre, the lower sphere can meet the top cap first. A miss without
    // descending is final, since the mover stays above; a descending one can still reach the
    // sides. The next branch mirrors this from below.
    if (startbottom[2] > cap.top[2])
    {
        if (!CM_TraceSphereThroughSphere(tw, startbottom, endbottom, cap.top, cap.radius, trace))
            return;
        if (tw->delta[2] >= 0.0f)
            return;
    }
    else if (starttop[2] < cap.bottom[2])
    {
        if (!CM_TraceSphereThroughSphere(tw, starttop, endtop, cap.bottom, cap.radius, trace))
            return;
        if (tw->delta[2] <= 0.0f)
            return;
    }
    if (!CM_TraceCylinderThroughCylinder(tw, cap.centre, cap.offs, cap.radius, trace))
        return;
    // The move began beside or below the top centre and ended above it, so the lower sphere may
    // meet the top cap on the way. Had it begun above, that pair would have been traced already.
    if (endbottom[2] > cap.top[2])
    {
        if (startbottom[2] <= cap.top[2])
            CM_TraceSphereThroughSphere(tw, startbottom, endbottom, cap.top, cap.radius, trace);
    }
    else if (endtop[2] < cap.bottom[2] && starttop[2] >= cap.bottom[2])
        CM_TraceSphereThroughSphere(tw, starttop, endtop, cap.bottom, cap.radius, trace);
}

// Returns 0 for clear and -1 for blocked, while the sight helpers return 1 for clear and 0 for
// blocked, hence the negations below. trace is only read, for the fraction that limits the move.
int CM_SightTraceCapsuleThroughCapsule(const traceWork_t* tw, const trace_t* trace)
{
    if (CM_CapsuleCulled(tw))
        return 0;
    CM_Capsule cap = CM_TempCapsule(tw);
    float starttop[3];
    float startbottom[3];
    float endtop[3];
    float endbottom[3];
    CM_CoreEnds(tw, starttop, startbottom, endtop, endbottom);
    if (startbottom[2] > cap.top[2])
    {
        if (!CM_SightTraceSphereThroughSphere(tw, startbottom, cap.top, cap.radius, trace))
            return -1;
        if (tw->delta[2] >= 0.0f)
            return 0;
    }
    else if (starttop[2] < cap.bottom[2])
    {
        if (!CM_SightTraceSphereThroughSphere(tw, starttop, cap.bottom, cap.radius, trace))
            return -1;
        if (tw->delta[2] <= 0.0f)
            return 0;
    }
    if (!CM_SightTraceCylinderThroughCylinder(tw, cap.centre, cap.offs, cap.radius, trace))
        return -1;
    // The same choice of caps as in CM_TraceCapsuleThroughCapsule; change both together, or sight
    // and movement would test different parts of the capsule.
    if (endbottom[2] > cap.top[2])
    {
        if (startbottom[2] <= cap.top[2] &&
            !CM_SightTraceSphereThroughSphere(tw, startbottom, cap.top, cap.radius, trace))
            return -1;
    }
    else if (endtop[2] < cap.bottom[2] && starttop[2] >= cap.bottom[2] &&
             !CM_SightTraceSphereThroughSphere(tw, starttop, cap.bottom, cap.radius, trace))
        return -1;
    return 0;
}
