// Gestures and their bindings, with the least behaviour until they are built: there are no gesture
// commands, and a gesture event runs nothing.
#include "platform/gestures.h"

#include "core/call_trace.h"

void CL_InitGestureCommands()
{
    COM_TRACE_CALL();
}

void CL_GestureEvent(int localClientNum, int gesture, int recognised, int time)
{
    COM_TRACE_CALL();
}
