// The water surface simulation with the least behaviour until the renderer is built: nothing moves;
// the calls are recorded.
#include "core/call_trace.h"
#include "render/r_water_sim.h"

void R_WaterSimulationSetHeight(const float* origin, float radius, float depth, float lerpRate)
{
    COM_TRACE_CALL_ARGS("%g %g %g %g %g %g", origin[0], origin[1], origin[2], radius, depth, lerpRate);
}

bool R_WaterSimulationIsUnderWater(const float* point)
{
    return false;
}
