// The water alias lists with the least behaviour until they are built: nothing is looked up.
#include "sound/snd_play.h"

#include "core/call_trace.h"

void SND_InitWaterSounds()
{
    COM_TRACE_CALL();
}
