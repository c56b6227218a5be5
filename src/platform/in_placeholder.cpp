// The input layer's entry points, with the least behaviour until the controllers are built: there is
// no controller to start, stop or read.
#include "platform/input.h"

#include "core/call_trace.h"

void IN_Init()
{
    COM_TRACE_CALL();
}

void IN_Shutdown() {}

void IN_Frame()
{
    COM_TRACE_CALL();
}
