// The game pause of the pausable buses, the system pause of every channel with the master silenced, the
// pause once the master has faded out, the master fades, and one step of a bus volume.
#include "sound/snd_pause.h"

#include "core/call_trace.h"
#include "core/common.h"
#include "sound/snd_cgame.h"
#include "sound/snd_driver.h"
#include "sound/snd_local.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

namespace
{
SndSetting s_onlineGame{{"onlinegame"}, 0.0f};
SndSetting s_systemLink{{"systemlink"}, 0.0f};

// Master fader rates, in fader units per second.
constexpr float SND_FADE_IN_RATE = 4.0f;
constexpr float SND_FADE_OUT_RATE = 0.5f;
constexpr float SND_FADE_OUT_AND_PAUSE_RATE = 2.0f;

void FadeMaster(float goal, float rate)
{
    // The rate first: a goal set at rate 0 is taken at once.
    g_snd.volume.set_rate(rate);
    g_snd.volume.set_goal(goal);
}

bool WantsGamePause()
{
    // Other players go on while one of them pauses online.
    bool want = Dvar_IntValue(cl_paused) != 0 && !s_onlineGame.enabled() && !s_systemLink.enabled();
    if (g_snd.pauseWhenSilent && g_snd.volume.get_goal() < SND_SILENCE &&
        g_snd.volume.get_value() < SND_SILENCE)
        want = true;
    if (g_snd.forcePause)
        want = true;
    return want;
}
} // namespace

void SND_ResetPauseSettingsToDefaults()
{
    COM_TRACE_CALL();
    const int busCount = SND_GetBusCount();
    for (int bus = 0; bus < busCount; ++bus)
        g_snd.pauseSettings[bus] = SND_IsBusPausable(bus);
}

void SND_PauseChannel(int index)
{
    if (index >= SND_FIRST_STREAM_CHANNEL)
        SND_PauseStreamChannel(index);
    else if (index < SND_FIRST_3D_CHANNEL)
        SND_Pause2DChannel(index);
    else
        SND_Pause3DChannel(index);
}

void SND_UnpauseChannel(int index, int timeshift)
{
    if (index >= SND_FIRST_STREAM_CHANNEL)
        SND_UnpauseStreamChannel(index, timeshift);
    else if (index < SND_FIRST_3D_CHANNEL)
        SND_Unpause2DChannel(index, timeshift);
    else
        SND_Unpause3DChannel(index, timeshift);
}

void SND_PauseSounds()
{
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        if (!SND_IsChannelBusy(i))
            continue;
        const snd_alias_t* alias = g_snd.chaninfo[i].alias0;
        if (alias && g_snd.pauseSettings[SND_AliasFlagsBus(alias->flags)])
            SND_PauseChannel(i);
    }
}

void SND_UnpauseSounds()
{
    const int held = g_snd.time - g_snd.pausetime;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].paused)
            SND_UnpauseChannel(i, held);
}

int SND_PauseAllSounds()
{
    if (g_snd.paused)
        return 1;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i))
            SND_PauseChannel(i);
    g_snd.forcePause = 1;
    g_snd.paused = true;
    g_snd.pausetime = g_snd.time;
    g_snd.volume.set_value(0.0f);
    return 0;
}

void SND_UnpauseAllSounds()
{
    // The held time is not added: a system pause leaves the sounds' times where they were.
    if (g_snd.paused)
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].paused)
                SND_UnpauseChannel(i, 0);
    g_snd.forcePause = 0;
    g_snd.paused = false;
    g_snd.pausetime = 0;
    SND_FadeIn();
}

void SND_UpdatePause()
{
    if (!g_snd.Initialized2d)
        return;
    const bool want = WantsGamePause();
    if (want == g_snd.paused)
        return;
    if (want)
        SND_PauseSounds();
    else
        SND_UnpauseSounds();
    g_snd.paused = want;
    // Only the change stamps the time: the resume moves the held channels by the whole pause.
    g_snd.pausetime = want ? g_snd.time : 0;
}

void SND_FadeOutAndPause()
{
    COM_TRACE_CALL();
    FadeMaster(0.0f, SND_FADE_OUT_AND_PAUSE_RATE);
    g_snd.pauseWhenSilent = true;
}

void SND_UnpauseAndFadeIn()
{
    COM_TRACE_CALL();
    g_snd.pauseWhenSilent = false;
    SND_UpdatePause();
    SND_FadeIn();
}

void SND_FadeIn()
{
    COM_TRACE_CALL();
    FadeMaster(1.0f, SND_FADE_IN_RATE);
}

void SND_FadeOut()
{
    FadeMaster(0.0f, SND_FADE_OUT_RATE);
}

void SND_UpdateVolume(snd_volume_info_t* v, int msec)
{
    v->volume += float(msec) * v->goalrate;
    if ((v->goalrate < 0.0f && v->volume < v->goalvolume) ||
        (v->goalrate >= 0.0f && v->volume > v->goalvolume))
    {
        v->volume = v->goalvolume;
        v->goalrate = 0.0f;
    }
}
