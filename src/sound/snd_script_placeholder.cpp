// What client scripts ask of the buses, with the least behaviour until sound is built: the calls are
// recorded.
#include "sound/snd_script.h"

#include "core/call_trace.h"

void SND_SetBusScriptAttenuation(const char* bus, float volume)
{
    COM_TRACE_CALL_ARGS("%s %g", bus, volume);
}

void SND_SetBusScriptFadeTime(float seconds)
{
    COM_TRACE_CALL_ARGS("%g", seconds);
}
