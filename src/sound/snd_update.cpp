// The per-frame sound update: sound time, the frame's steps in their fixed order ending with the driver,
// the channel pass with the slave fader, the cut of looping sounds nobody continued, the rule-driven stop
// of every sound, and the physics impact sounds.
#include "sound/snd_update.h"

#include "core/dvar.h"
#include "core/frame_stretch.h"
#include "core/kx_glue.h"
#include "core/telemetry.h"
#include "platform/sys_services.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_levels.h"
#include "sound/snd_local.h"
#include "sound/snd_play.h"
#include "sound/snd_start.h"

// SND_Update sets g_snd.time once, before its steps, and MasterHoldsSlaves and
// SND_UpdateLoopingSounds work from that value. Master volumes move before the channel pass, so a
// channel stopped by a finished fade is no longer busy when the pass asks. Impact sounds start
// after the pass, which first reaches them a frame later. SND_UpdateLoopingSounds and
// SND_StopSounds stand outside this sequence and act on the same g_snd channels.
snd_physics g_sndPhysics;

namespace
{
SndSetting s_globalAttenuation{{"snd_global_attenuation"}, -8.0f};
SndSetting s_slaveFadeInTime{{"snd_slaveFadeInTime"}, 0.15f};
SndSetting s_slaveFadeOutTime{{"snd_slaveFadeOutTime"}, 0.25f};

constexpr float SND_MAX_CHANNEL_STEP = 0.25f; // seconds: what a long frame gives the channels at most

bool Looping(const snd_alias_t* alias)
{
    return alias && (alias->flags & SND_ALIAS_FLAG_LOOPING);
}

// Stamps are compared for equality, not age. With g_snd.looptime at 5000, a loop stamped 5000
// passes; once the pass moves it to 5016, that loop must carry 5016 by the next pass or be cut.
// One-shots and channels without an alias never miss.
bool MissedLoopStamp(int index)
{
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    return Looping(info.alias0) && info.looptime != g_snd.looptime;
}

// Whether a master sound still has at least the fade-out time to play.
bool MasterHoldsSlaves(int index, int fadeOutMsec)
{
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    if (info.startDelay > 0 || !info.alias0 || !(info.alias0->flags & SND_ALIAS_FLAG_MASTER) ||
        info.totalMsec == 0)
        return false;
    // While paused the clock stands at pausetime, so a master's remaining time does not run out.
    // With totalMsec 3000, startTime 10000 and a 250 ms fade-out, the master holds up to 12750 and
    // lets go at 12751, so the fade ends about when the master does.
    const int now = g_snd.pausetime ? g_snd.pausetime : g_snd.time;
    return info.totalMsec - (now - info.startTime) >= fadeOutMsec;
}
} // namespace

void SND_Update()
{
    COM_FRAME_STRETCH(COM_FRAME_STRETCH_SOUND_UPDATE);
    if (!g_snd.Initialized2d)
        return;
    g_snd.globalAttenuation = Snd_dBToLinear(s_globalAttenuation.value());
    const int now = Sys_Milliseconds();
    // The difference has to be taken before g_snd.time is overwritten, or every frame would last 0
    // ms.
    const int frametime = now - g_snd.time;
    g_snd.time = now;
    const float fdt = float(frametime) / 1000.0f;

    SND_DriverPreUpdate(frametime);
    SND_UpdatePause();
    SND_UpdateMasterVolumes(frametime);
    SND_UpdateRoomEffects(frametime);
    const int busCount = SND_GetBusCount();
    for (int bus = 0; bus < busCount; ++bus)
        g_snd.buses[bus].scriptAttenuation.update(fdt);
    SND_UpdateWater(fdt);
    Snd_WhizbyUpdate(fdt);
    Snd_UpdateAutoSim();
    SND_UpdateAllChannels(frametime);
    SND_UpdatePhysics();
    SND_DriverPostUpdate(frametime);
    SND_UpdateReverbs();
}

void SND_UpdateAllChannels(int frametime)
{
    // Only the seconds are clamped: a 400 ms frame moves the slave fader and SND_UpdateChannel by
    // 0.25 s, while the driver channels still get the full 400 ms.
    float fdt = float(frametime) / 1000.0f;
    if (fdt <= 0.0f)
        fdt = 0.0f;
    else if (fdt > SND_MAX_CHANNEL_STEP)
        fdt = SND_MAX_CHANNEL_STEP;
    SND_UpdateSlaveLerp(fdt);
    for (snd_channel_info_t& info : g_snd.chaninfo)
        SND_UpdateChannel(&info, fdt);
    int busy = 0;
    for (int index = 0; index < SND_MAX_CHANNELS; ++index)
    {
        // Asked only after every SND_UpdateChannel has run, so a channel that step ended is
        // neither driven nor counted.
        if (!SND_IsChannelBusy(index))
            continue;
        SND_UpdateDriverChannel(index, frametime);
        ++busy;
    }
    Blackbox_HighWaterMark(SND_HIGHWATER_BUSY_CHANNELS, busy);
    if (busy > snd_runCounts.busyChannelsHighWater)
        snd_runCounts.busyChannelsHighWater = busy;
}

// Channel indices run 2D, then 3D, then streams, so the tests go from the highest bound down; with
// the 3D test first, stream channels would be taken for 3D ones.
void SND_UpdateDriverChannel(int index, int frametime)
{
    if (index >= SND_FIRST_STREAM_CHANNEL)
        SND_UpdateStreamChannel(index, frametime);
    else if (index >= SND_FIRST_3D_CHANNEL)
        SND_Update3DChannel(index, frametime);
    else
        SND_Update2DChannel(index, frametime);
}

void SND_UpdateSlaveLerp(float fdt)
{
    float fadeInTime = s_slaveFadeInTime.value();
    float fadeOutTime = s_slaveFadeOutTime.value();
    // A zero time would divide by zero in the rate below; 0.001 s makes the fade practically
    // immediate instead.
    if (fadeInTime == 0.0f)
        fadeInTime = 0.001f;
    if (fadeOutTime == 0.0f)
        fadeOutTime = 0.001f;
    const int fadeOutMsec = int(1000.0f * fadeOutTime);
    float target = 0.0f;
    for (int index = 0; index < SND_MAX_CHANNELS; ++index)
    {
        // One holding master is enough, and further ones do not raise the target.
        if (SND_IsChannelBusy(index) && MasterHoldsSlaves(index, fadeOutMsec))
        {
            target = 1.0f;
            break;
        }
    }
    // The rate is per second: a fade-out time of 0.25 s gives 4, a full swing from 1 to 0 in a
    // quarter second. It is chosen by the target, so a fade that turns midway goes on at the other
    // direction's rate.
    g_snd.slave.set_rate(1.0f / (target > SND_SILENCE ? fadeInTime : fadeOutTime));
    g_snd.slave.set_goal(target);
    g_snd.slave.update(fdt);
}

void SND_UpdateLoopingSounds()
{
    // Returning while paused also leaves g_snd.looptime as it was, so loops that nobody continues
    // during a pause still match it afterwards.
    if (SND_Disabled() || !g_snd.Initialized2d || g_snd.paused)
        return;
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
        if (g_snd.channelAliasHash[i] && MissedLoopStamp(i))
            SND_Stop3DChannel(i);
    for (int i = 0; i < g_snd.max_2D_channels; ++i)
        if (!SND_Is2DChannelFree(i) && MissedLoopStamp(i))
            SND_Stop2DChannel(i);
    // A menu loop on a stream (its music) is the menu's to end.
    for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels; ++i)
        if ((g_snd.channelAliasHash[i] || !SND_IsStreamChannelFree(i)) && MissedLoopStamp(i) &&
            g_snd.chaninfo[i].system != SASYS_UI)
            SND_StopStreamChannel(i);
    // Moved only after all three passes; set earlier, it would make loops continued in time look
    // missed.
    g_snd.looptime = g_snd.time;
}

void SND_StopSounds(snd_stopsounds_arg_t which)
{
    if (!g_snd.Initialized2d)
        return;
    // The flag picks one side or the other: with it only streams stop, the menu's included;
    // without it only 2D and 3D channels stop, and the menu's 2D sounds are spared.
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
    if (!(which & SND_KEEP_REVERB))
    {
        SND_DeactivateEnvironmentEffects(1, 0);
        SND_DeactivateEnvironmentEffects(2, 0);
    }
    // Group 0 stays as the base. Going upward clears the lower groups first, so when a higher one
    // is heard its drop hands over straight to group 0, not through each group between.
    if (!(which & SND_KEEP_BUS_VOLUMES))
        for (int group = 1; group < SND_BUS_VOL_GROUPS; ++group)
            SND_DeactivateBusVolumes(group, 0);
}

void SND_UpdatePhysics()
{
    // Held to the end of the function, because the entries are read in place while they are
    // played.
    CriticalSectionLock lock(CRITSECT_SOUND_PHYSICS);
    // The queue's bound is its producers' to keep; an entry beyond it is never read.
    const int count =
        g_sndPhysics.count < SND_MAX_PHYSICS_SOUNDS ? g_sndPhysics.count : SND_MAX_PHYSICS_SOUNDS;
    // Emptied before the listener check, so impacts queued while nobody listens are dropped, not
    // played late.
    g_sndPhysics.count = 0;
    if (!SND_AnyActiveListeners())
        return;
    const SndEntHandle world = SND_MakeEntHandle(0, SND_WORLD_ENTITY, false);
    for (int i = 0; i < count; ++i)
    {
        const snd_physics_info& entry = g_sndPhysics.info[i];
        if (const snd_alias_t* alias = Com_PickSoundAliasFromList(entry.aliasList, SND_WORLD_ENTITY))
            SND_PlaySoundAlias(alias, world, entry.org, 0, SASYS_CGAME);
    }
}
