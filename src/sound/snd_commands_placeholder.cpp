// The sound settings of the server's commands with the least behaviour until sound is built: nothing
// plays, the calls are recorded.
#include "core/call_trace.h"
#include "sound/sound.h"

void SND_Amplify(const float* origin, int minRange, int maxRange, float minVolume, float maxVolume,
                 float falloff)
{
    COM_TRACE_CALL_ARGS("%g %g %g %i %i %g %g %g", origin[0], origin[1], origin[2], minRange, maxRange,
                        minVolume, maxVolume, falloff);
}

void SND_StopAmplify()
{
    COM_TRACE_CALL();
}

void SND_ResetPauseSettingsToDefaults()
{
    COM_TRACE_CALL();
}
