// The level settings of the server's config strings (cull distance, water) with the least behaviour until
// the renderer's front end is built: nothing changes in the picture, the calls are recorded.
#include "core/call_trace.h"
#include "render/render.h"

void R_SetCullDist(float dist)
{
    COM_TRACE_CALL_ARGS("%g", dist);
}

void R_WaterSimulationNotifyExplosionEx(const float* p, int n, float f)
{
    COM_TRACE_CALL_ARGS("%g %g %g %i %g", p[0], p[1], p[2], n, f);
}
