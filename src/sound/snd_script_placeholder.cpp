// What client scripts ask of one playback and the buses, with the least behaviour until sound is built:
// nothing plays, so nothing has played for any time or has a length; the calls are recorded.
#include "sound/snd_script.h"

#include "core/call_trace.h"

void SND_SetPlaybackPitch(int playback, float pitch)
{
    COM_TRACE_CALL_ARGS("%i %g", playback, pitch);
}

void SND_SetPlaybackPitchRate(int playback, float rate)
{
    COM_TRACE_CALL_ARGS("%i %g", playback, rate);
}
