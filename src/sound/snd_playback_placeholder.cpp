// Stopping a playback with the least behaviour until the playback controls are built: the call is recorded.
#include "core/call_trace.h"
#include "sound/snd_ent_handle.h"

void SND_StopPlayback(int id)
{
    COM_TRACE_CALL_ARGS("%i", id);
}
