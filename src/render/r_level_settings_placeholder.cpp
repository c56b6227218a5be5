// The level settings of the server's config strings (cull distance, sun overrides, water) with the least
// behaviour until the renderer's front end is built: nothing changes in the picture, the calls are
// recorded.
#include "core/call_trace.h"
#include "render/render.h"

void R_SetCullDist(float dist)
{
    COM_TRACE_CALL_ARGS("%g", dist);
}

void R_ResetSunLightOverride()
{
    COM_TRACE_CALL();
}

void R_SetSunLightOverride(const float* c)
{
    COM_TRACE_CALL_ARGS("%g %g %g", c[0], c[1], c[2]);
}

void R_ResetSunDirectionOverride()
{
    COM_TRACE_CALL();
}

void R_SetSunDirectionOverride(const float* d)
{
    COM_TRACE_CALL_ARGS("%g %g %g", d[0], d[1], d[2]);
}

void R_LerpSunDirectionOverride(const float* from, const float* to, int lerpBeginTime, int lerpEndTime)
{
    COM_TRACE_CALL_ARGS("%g %g %g %g %g %g %i %i", from[0], from[1], from[2], to[0], to[1], to[2],
                        lerpBeginTime, lerpEndTime);
}

void R_WaterSimulationNotifyExplosionEx(const float* p, int n, float f)
{
    COM_TRACE_CALL_ARGS("%g %g %g %i %g", p[0], p[1], p[2], n, f);
}
