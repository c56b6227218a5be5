// The triangle trace of one rigid vertex list of a model surface, and the residency of streamed levels.
#include "render/r_xsurface.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"

#include <cmath>

int XSurfaceGetVertListCount(const XSurface* surf)
{
    return (int)surf->vertListCount;
}

namespace
{
inline void Sub(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

void XSurfaceTraceLine(const XSurface* surf, int vertList, const float* start, const float* delta,
                       xtrace_t* trace)
{
    const XRigidVertList& list = surf->vertList[vertList];
    const uint16_t* tri = surf->triIndices + 3 * list.triOffset;
    float best = trace->fraction;
    float hitNormal[3];
    bool hit = false;
    for (int i = 0; i < list.triCount; ++i, tri += 3)
    {
        const float* a = surf->colVerts[tri[0]].xyz;
        const float* b = surf->colVerts[tri[1]].xyz;
        const float* c = surf->colVerts[tri[2]].xyz;
        float ab[3], ac[3], as[3], n[3], w[3];
        Sub(a, b, ab);
        Sub(a, c, ac);
        Sub(a, start, as);
        Cross(ac, ab, n);
        float nd = Dot(delta, n);
        float p = Dot(as, n);
        Cross(delta, as, w);
        float s = Dot(w, ab);
        float t = Dot(w, ac);
        // Only a front face (the segment runs against n) lying before the best hit, inside the triangle.
        if (p <= 0.0f && best * nd < p && t >= 0.0f && s <= 0.0f && s - t >= nd)
        {
            best = p / nd;
            hitNormal[0] = n[0];
            hitNormal[1] = n[1];
            hitNormal[2] = n[2];
            hit = true;
        }
    }
    trace->fraction = best;
    if (!hit)
        return;
    float len = std::sqrt(Dot(hitNormal, hitNormal));
    for (int k = 0; k < 3; ++k)
        trace->normal[k] = len > 0.0f ? hitNormal[k] / len : 0.0f;
}

bool XModelLodIsLoaded(const XModel* model, int lod)
{
    // A level without surfaces has nothing to wait for.
    if (!XModelGetSurfCount(model, lod))
        return true;
    return XModelGetSurface(model, lod, 0)->wiiSurf.vtxDef != nullptr;
}
