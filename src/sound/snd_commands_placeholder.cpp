// The sound settings of the server's commands with the least behaviour until sound is built: nothing
// plays, the calls are recorded.
#include "core/call_trace.h"
#include "sound/sound.h"

void SND_SetEnvironmentEffects(int priority, const char* roomstring, float drylevel, float wetlevel,
                               int fademsec)
{
    COM_TRACE_CALL_ARGS("%i %s %g %g %i", priority, roomstring, drylevel, wetlevel, fademsec);
}

void SND_DeactivateEnvironmentEffects(int priority, int fademsec)
{
    COM_TRACE_CALL_ARGS("%i %i", priority, fademsec);
}

void SND_SetBusVolumes(int priority, const float* busVolumes, int fademsec)
{
    COM_TRACE_CALL_ARGS("%i %g %i", priority, busVolumes[0], fademsec);
}

void SND_DeactivateBusVolumes(int priority, int fademsec)
{
    COM_TRACE_CALL_ARGS("%i %i", priority, fademsec);
}
