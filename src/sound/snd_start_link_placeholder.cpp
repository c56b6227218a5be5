// What start-up calls of the whizby and water sounds, with the least behaviour until those are built: the
// resets record their calls.
#include "sound/snd_init.h"

#include "core/call_trace.h"

void Snd_WhizbyReset()
{
    COM_TRACE_CALL();
}

void Snd_WaterInit()
{
    COM_TRACE_CALL();
}
