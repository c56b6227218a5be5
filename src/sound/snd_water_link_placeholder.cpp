// What the whizby sounds call of the playback controls, with the least behaviour until those are built: a
// sound is moved by setting its channel's position, and a listener's position is its origin.
#include "sound/snd_local.h"

#include <cstring>

void SND_SetPlaybackPosition(int playbackId, float* position)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    memcpy(g_snd.chaninfo[index].position, position, sizeof(g_snd.chaninfo[index].position));
}

void SND_GetListenerPosition(int listener, float* position)
{
    memcpy(position, g_snd.listeners[listener].orient.origin, sizeof(float) * 3);
}
