// The sound system's entry points, with the least behaviour until sound is built: the start runs the
// driver and the shutdown ends it.
#include "sound/sound.h"

#include "core/call_trace.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"

#include <cstring>

void SND_Init()
{
    COM_TRACE_CALL();
    g_snd.amplifier.listener = &g_snd.listeners[1];
    SND_InitDriver();
}

void SND_ErrorCleanup() {}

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

void SND_MapRestart() {}

void SND_Shutdown()
{
    if (!g_snd.Initialized2d)
        return;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        if (i >= SND_FIRST_STREAM_CHANNEL)
            SND_StopStreamChannel(i);
        else if (i >= SND_FIRST_3D_CHANNEL)
            SND_Stop3DChannel(i);
        else
            SND_Stop2DChannel(i);
    }
    SND_ShutdownDriver();
    memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
}

#ifdef BRANDVELL_TEST_HOOKS
SndAttenuationHooks snd_attenuationHooks;
void (*snd_playLocalSoundHook)(int localClientNum, const char* aliasName);
#endif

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
