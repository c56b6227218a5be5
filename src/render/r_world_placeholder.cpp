// The world's lights with the least behaviour until worlds load: the light tweaks change nothing drawn;
// the call is recorded.
#include "core/call_trace.h"
#include "render/r_world.h"

void R_UpdateLightsFromDvars()
{
    COM_TRACE_CALL();
}
