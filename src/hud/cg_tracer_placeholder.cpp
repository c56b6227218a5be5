// The tracer streak with the least behaviour until the HUD's tracers are built: nothing is drawn; the
// call is recorded with its two points.
#include "hud/cg_tracer.h"

#include "core/call_trace.h"

void CG_DrawTracer(const float* start, const float* finish, const refdef_s*)
{
    COM_TRACE_CALL_ARGS("%.9g %.9g %.9g %.9g %.9g %.9g", static_cast<double>(start[0]),
                        static_cast<double>(start[1]), static_cast<double>(start[2]),
                        static_cast<double>(finish[0]), static_cast<double>(finish[1]),
                        static_cast<double>(finish[2]));
}
