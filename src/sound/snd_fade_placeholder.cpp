// The level's sound fade-in with the least behaviour until sound is built: nothing plays to fade, and
// the call is recorded.
#include "sound/sound.h"

#include "core/call_trace.h"

void SND_FadeIn()
{
    COM_TRACE_CALL();
}
