// The level's water settings of the server's config strings with the least behaviour until
// the renderer's front end is built: nothing changes in the picture, the calls are recorded.
#include "core/call_trace.h"
#include "render/render.h"

void R_WaterSimulationNotifyExplosionEx(const float* p, int n, float f)
{
    COM_TRACE_CALL_ARGS("%g %g %g %i %g", p[0], p[1], p[2], n, f);
}
