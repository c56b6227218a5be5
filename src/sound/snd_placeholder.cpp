// The sound system's entry points, with the least behaviour until sound is built: the start runs the
// driver and the shutdown ends it, and the stop of every sound stops the channels.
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

void SND_MapRestart() {}

void SND_PlayFXSounds() {}

void SND_UpdateLoopingSounds() {}

void SND_Update() {}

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

// Nothing plays yet; the request is recorded.
int SND_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName, int system)
{
    COM_TRACE_CALL_ARGS("%i %s %i", localClientNum, aliasName, system);
    return 0;
}
