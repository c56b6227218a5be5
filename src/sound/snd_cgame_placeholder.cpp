// The sound system's client-game entry points with the least behaviour until sound is built: nothing
// plays; each records its call.
#include "sound/snd_cgame.h"

#include "core/call_trace.h"

void SND_FadeIn()
{
    COM_TRACE_CALL();
}

void SND_UnpauseAndFadeIn()
{
    COM_TRACE_CALL();
}

void SND_FadeOutAndPause()
{
    COM_TRACE_CALL();
}
