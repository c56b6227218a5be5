// What the play request and the sample start call of the channel search and start, the looping
// continuation, the automatic-fire simulation and the stream start, with the least behaviour until they
// are built: the first free channel of a range and none stolen, a start that copies the request and works
// out the levels with the sound where it started, a loop continued on the entity's channel of the same
// aliases, and no stream started.
#include "sound/snd_autosim.h"
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"
#include "sound/snd_looping.h"
#include "sound/snd_start.h"

#include "core/q_math.h"

#include <cstring>

int SND_FindFree2DChannel(SndStartAliasInfo*)
{
    for (int i = 0; i < g_snd.max_2D_channels; ++i)
        if (SND_Is2DChannelFree(i))
            return i;
    return -1;
}

int SND_FindFree3DChannel(SndStartAliasInfo*)
{
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
        if (!g_snd.channelAliasHash[i])
            return i;
    return -1;
}

int SND_FindFreeStreamChannel(SndStartAliasInfo*)
{
    for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels; ++i)
        if (SND_IsStreamChannelFree(i))
            return i;
    return -1;
}

void SND_SetChannelStartInfo(int index, SndStartAliasInfo* info)
{
    snd_channel_info_t& c = g_snd.chaninfo[index];
    snd_alias_t* a = const_cast<snd_alias_t*>(info->alias0);
    g_snd.channelAliasHash[index] = a->aliasNameHash;
    c.lengthNotifyInfo.count = 0;
    c.sndEnt = info->sndEnt;
    c.bus = SND_AliasFlagsBus(a->flags);
    c.volModStart = info->volModStart;
    c.alias0 = a;
    c.alias1 = const_cast<snd_alias_t*>(info->alias1);
    c.lerp = info->lerp;
    c.startDelay = info->startDelay;
    c.fraction = info->fraction;
    c.timeshift = info->timeshift;
    c.looptime = g_snd.looptime;
    c.paused = g_snd.paused && SND_IsAliasPausable(a);
    c.system = info->system;
    c.startTime = c.startDelay + g_snd.time;
    c.timescale = info->timescale;
    c.totalMsec = 0;
    memcpy(c.direction, info->dir, sizeof(c.direction));
    memset(c.fluxVelocity, 0, sizeof(c.fluxVelocity));
    c.losHitCache = 0;
    c.volModSeed = Q_random();
    c.pitchModSeed = Q_random();
    if (info->fadetime > SND_SILENCE)
    {
        c.fade.set_value(0.0f);
        c.fade.set_rate(1.0f / (info->fadetime / 1000.0f));
        c.fade.set_goal(1.0f);
    }
    else
    {
        c.fade.set_value(1.0f);
        c.fade.set_rate(5.0f);
    }
    c.script_fade.set_value(1.0f);
    c.script_fade.set_rate(10.0f);
    c.script_pitch.set_value(1.0f);
    c.script_pitch.set_rate(4.0f);
    c.doppler.set_value(0.0f);
    c.losOcclusion.set_value(0.0f);
    c.entity_update = SND_ENTITY_NEVER;
    memset(c.offset, 0, sizeof(c.offset));
    memcpy(c.position, info->org, sizeof(c.position));
    SND_UpdateChannel(&c, 0.0f);
    c.dryLevel = SND_GetDryLevel(&c, SND_ATTENUATION_ALL);
    c.wetLevel = SND_GetWetLevel(&c, SND_ATTENUATION_ALL);
}

void SND_SetSoundFileChannelInfo(int index, int srcChannelCount, int baserate, int msecToEnd, int startMsec,
                                 SndFileLoadingState state)
{
    SndFileSpecificChannelInfo& file = g_snd.chaninfo[index].soundFileInfo;
    file.loadingState = state;
    file.srcChannelCount = srcChannelCount;
    file.baserate = baserate;
    file.endtime = g_snd.time + msecToEnd - startMsec;
}

int SND_ContinueLoopingSound(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp, float,
                             SndEntHandle sndEnt, const float* org, int* pChannel, int fadeTime)
{
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        snd_channel_info_t& c = g_snd.chaninfo[i];
        if (!SND_IsChannelBusy(i) || c.sndEnt.field != sndEnt.field || !c.alias0 ||
            !(c.alias0->flags & SND_ALIAS_FLAG_LOOPING) || c.alias0->aliasName != alias0->aliasName ||
            !c.alias1 || c.alias1->aliasName != alias1->aliasName)
            continue;
        c.lerp = lerp;
        if (fadeTime < 0 && c.fade.get_goal() != 0.0f)
        {
            c.fade.set_rate(1.0f / (float(-fadeTime) / 1000.0f));
            c.fade.set_goal(0.0f);
        }
        c.looptime = g_snd.looptime;
        if (pChannel)
            *pChannel = i;
        if (i >= SND_FIRST_3D_CHANNEL)
            memcpy(c.position, org, sizeof(c.position));
        return c.playbackId;
    }
    return -1;
}

void Snd_KillAutoSimEnt(SndEntHandle) {}

int SND_StartAliasStreamOnChannel(SndStartAliasInfo*, int)
{
    return -1;
}
