// The renderer's client-game entry points with the least behaviour until the renderer front end is built:
// geometry streaming is idle at once; the call is recorded.
#include "render/r_cgame.h"

#include "core/call_trace.h"

bool R_GeomStreamIdle()
{
    COM_TRACE_CALL();
    return true;
}

