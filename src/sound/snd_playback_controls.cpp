// The script volume of a playing sound, steered through its playback id; an id no channel carries (-1, or
// a sound that has ended) is no error: it reads 0 and takes nothing.
#include "sound/snd_local.h"
#include "sound/sound.h"

#include <algorithm>

float SND_GetPlaybackAttenuation(int playbackId)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return 0.0f;
    return g_snd.chaninfo[index].script_fade.get_value();
}

void SND_SetPlaybackAttenuation(int playbackId, float attenuation)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    g_snd.chaninfo[index].script_fade.set_goal(std::clamp(attenuation, 0.0f, 1.0f));
}

// Per second; 0 makes the next goal take effect at once.
void SND_SetPlaybackAttenuationRate(int playbackId, float rate)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    g_snd.chaninfo[index].script_fade.set_rate(rate);
}
