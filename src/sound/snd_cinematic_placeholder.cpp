// Least behaviour until the sound system plays movies' sound: a movie's start and end are recorded.
#include "sound/sound.h"

#include "core/call_trace.h"

void SND_NotifyCinematicStart(float volume)
{
    COM_TRACE_CALL_ARGS("%g", static_cast<double>(volume));
}

void SND_NotifyCinematicEnd()
{
    COM_TRACE_CALL();
}
