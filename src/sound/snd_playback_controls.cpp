// The script volume and pitch of a playing sound, its place and its stop, steered through its playback
// id; an id no channel carries (-1, or a sound that has ended) is no error: it reads 0 and takes nothing.
// And where the listeners stand.
#include "sound/snd_controls.h"

#include "core/call_trace.h"
#include "cgame/cg_sound.h"
#include "sound/snd_driver.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_local.h"
#include "sound/snd_script.h"
#include "sound/sound.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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

void SND_SetPlaybackPitch(int playbackId, float pitch)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    g_snd.chaninfo[index].script_pitch.set_goal(std::clamp(pitch, 0.1f, 2.0f));
}

// Per second; 0 makes the next goal take effect at once.
void SND_SetPlaybackPitchRate(int playbackId, float rate)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    g_snd.chaninfo[index].script_pitch.set_rate(rate);
}

void SND_SetPlaybackPosition(int playbackId, const float* position)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    SND_SetChannelPosition(&g_snd.chaninfo[index], position);
}

// The channel's update places a following sound at its entity's origin plus the offset turned back into
// world axes, from the next update with time passing.
void SND_SetChannelPosition(snd_channel_info_t* chaninfo, const float* position)
{
    if (chaninfo->entity_update == SND_ENTITY_NEVER)
    {
        memcpy(chaninfo->position, position, sizeof(chaninfo->position));
        return;
    }
    float origin[3];
    float axis[3][3];
    CG_GetSoundEntityOrientation(chaninfo->sndEnt, origin, axis, nullptr);
    const float d[3] = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
    for (int i = 0; i < 3; ++i)
        chaninfo->offset[i] = d[0] * axis[i][0] + d[1] * axis[i][1] + d[2] * axis[i][2];
    memcpy(chaninfo->position, origin, sizeof(chaninfo->position));
}

void SND_StopPlayback(int playbackId)
{
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    SND_StopChannel(index);
}

// The channel's own fade, the one a fade-in rises on: its update stops the channel once the fade and its
// goal are silent, whatever the script's volume is.
void SND_FadeOutPlayback(int playbackId, int fadeMsec)
{
    COM_TRACE_CALL_ARGS("%i %i", playbackId, fadeMsec);
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return;
    if (fadeMsec <= 0)
    {
        SND_StopChannel(index);
        return;
    }
    snd_fader& fade = g_snd.chaninfo[index].fade;
    fade.set_rate(fade.get_value(), static_cast<float>(fadeMsec) / 1000.0f);
    fade.set_goal(0.0f);
}

// Callers pass a local client number (0 or 1), never a value from outside.
void SND_GetListenerPosition(int listener, float* position)
{
    assert(listener >= 0 && listener < SND_MAX_LISTENERS);
    memcpy(position, g_snd.listeners[listener].orient.origin, sizeof(float) * 3);
}
