// The sound system's entry points, with the least behaviour until sound is built: the stop of every sound
// stops the channels.
#include "sound/sound.h"

#include "sound/snd_driver.h"
#include "sound/snd_local.h"

bool snd_paused;

bool SND_PauseAllSounds()
{
    if (snd_paused)
        return true;
    snd_paused = true;
    return false;
}

void SND_UnpauseAllSounds()
{
    snd_paused = false;
}

void SND_FadeOut(int msec) {}

// The channels only: the reverb and bus-volume groups are not built yet.
void SND_StopSounds(snd_stopsounds_arg_t which)
{
    if (!g_snd.Initialized2d)
        return;
    if (!(which & SND_STOP_STREAMED))
    {
        for (int i = 0; i < g_snd.max_2D_channels; ++i)
            if (!SND_Is2DChannelFree(i) && g_snd.chaninfo[i].system != SASYS_UI)
                SND_Stop2DChannel(i);
        for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
            if (g_snd.channelAliasHash[i])
                SND_Stop3DChannel(i);
    }
    else
    {
        for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels; ++i)
            if (!SND_IsStreamChannelFree(i))
                SND_StopStreamChannel(i);
    }
}

void SND_InitFXSounds() {}

void SND_PlayFXSounds() {}

void SND_UpdateLoopingSounds() {}

void SND_Update() {}

#ifdef BRANDVELL_TEST_HOOKS
SndAttenuationHooks snd_attenuationHooks;
void (*snd_playLocalSoundHook)(int localClientNum, const char* aliasName);
#endif

// Nothing plays yet.
int SND_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName, int system)
{
    (void)system;
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_playLocalSoundHook)
        snd_playLocalSoundHook(localClientNum, aliasName);
#endif
    return 0;
}

// Nothing plays yet, so every id plays nothing.
float SND_GetPlaybackAttenuation(int id)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.get)
        return snd_attenuationHooks.get(id);
#endif
    return 0.0f;
}

void SND_SetPlaybackAttenuation(int id, float attenuation)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.set)
        snd_attenuationHooks.set(id, attenuation);
#endif
}

void SND_SetPlaybackAttenuationRate(int id, float rate)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (snd_attenuationHooks.setRate)
        snd_attenuationHooks.setRate(id, rate);
#endif
}
