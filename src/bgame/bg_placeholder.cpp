// The shared player simulation's entry points, with the least behaviour until it is built: there is no
// cloud layer to move.
#include "bgame/bg_local.h"
#include "bgame/bgame.h"

#include "core/call_trace.h"

bgs_t* bgs;

void CG_UpdateClouds(int msec)
{
    COM_TRACE_CALL();
}
