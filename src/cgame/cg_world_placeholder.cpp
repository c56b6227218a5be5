// What the client's traces call of unbuilt work (the poses of animated objects, the client dynamic
// entities, the renderer's water simulation), with the least behaviour: no skeleton can be evaluated, so a
// line trace meets no animated model; no dynamic entity stands in a moving box's way; the world has no
// simulated water.
#include "cgame/cg_world.h"

#include "core/call_trace.h"

DObjAnimMat* CG_DObjCalcPose(const cpose_t*, const DObj_s*, int*)
{
    COM_TRACE_CALL();
    return nullptr;
}

void DynEntCl_ClipMoveTrace(const moveclip_t*, trace_t*) {}

float R_WaterSimulationGetHeightGlobal(const float*)
{
    return -10000.0f;
}
