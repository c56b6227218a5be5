// Playback by name with the least behaviour until sound is built: nothing plays, the calls are recorded.
#include "core/call_trace.h"
#include "sound/snd_ent_handle.h"

int SND_SimplePlayNameVolume(const char* alias, SndEntHandle handle, const float* origin, float attenuation)
{
    COM_TRACE_CALL_ARGS("%s %u %g", alias, handle.field, attenuation);
    return -1;
}

void SND_UpdateWaterPlayer(int localClientNum, SndEntHandle handle, float speed, const float* position,
                           float viewHeight, float waterHeight)
{
    COM_TRACE_CALL_ARGS("%u %g %g %g", handle.field, speed, viewHeight, waterHeight);
}

void SND_UpdateWaterEnt(int localClientNum, SndEntHandle handle, float speed, const float* position,
                        float viewHeight, float waterHeight)
{
    COM_TRACE_CALL_ARGS("%u %g %g %g", handle.field, speed, viewHeight, waterHeight);
}
