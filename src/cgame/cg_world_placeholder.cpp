// What the client's traces call of unbuilt work (the client dynamic entities, the renderer's water
// simulation), with the least behaviour: no dynamic entity stands in a moving box's way; the world has no
// simulated water.
#include "cgame/cg_world.h"

#include "core/call_trace.h"

void DynEntCl_ClipMoveTrace(const moveclip_t*, trace_t*) {}

float R_WaterSimulationGetHeightGlobal(const float*)
{
    return -10000.0f;
}
