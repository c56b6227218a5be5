// The water surface's height with the least behaviour until the water simulation is built: no water is
// simulated anywhere; the calls are recorded.
#include "render/r_water_sim.h"

#include "core/call_trace.h"

float R_WaterSimulationGetHeight(const float* point)
{
    COM_TRACE_CALL_ARGS("%g %g %g", point[0], point[1], point[2]);
    return -32768.0f;
}
