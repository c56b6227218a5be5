// What start-up calls of the whizby, automatic-fire and water sounds, with the least behaviour until those
// are built: the resets record their calls, and the automatic-fire reset registers its setting.
#include "sound/snd_init.h"

#include "core/call_trace.h"
#include "core/dvar.h"

void Snd_WhizbyReset()
{
    COM_TRACE_CALL();
}

void Snd_AutoSimReset()
{
    COM_TRACE_CALL();
    Dvar_RegisterBool("snd_autoSim", true, DVAR_CHEAT,
                      "turn on client side simulation of automatic gun sounds");
}

void Snd_WaterInit()
{
    COM_TRACE_CALL();
}
