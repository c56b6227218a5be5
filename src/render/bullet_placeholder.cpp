// What bullets ask of the renderer, with the least behaviour: a bullet in water disturbs nothing (there
// is no water simulation on this platform; the call is traced).
#include "render/render.h"

#include "core/call_trace.h"

void R_WaterSimulationNotifyBullet(const float* pos)
{
    COM_TRACE_CALL();
}
