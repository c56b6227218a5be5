// The renderer's client-game entry points with the least behaviour until the renderer front end is built:
// nothing streams (streaming is idle at once) and no scene is kept; each records its call.
#include "render/r_cgame.h"

#include "core/call_trace.h"

void R_StreamUpdateResume()
{
    COM_TRACE_CALL();
}

void R_StreamUpdateSuspend()
{
    COM_TRACE_CALL();
}

void R_StreamAllocThreadAndMemory(float fraction)
{
    COM_TRACE_CALL();
}

void R_StreamFreeThreadAndMemory()
{
    COM_TRACE_CALL();
}
