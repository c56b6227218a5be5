// The continuation of a looping sound: asked for again, the loop already playing on the entity's channel
// is refreshed in place instead of starting a second one.
#include "sound/snd_looping.h"

#include "sound/snd_driver.h"
#include "sound/snd_start.h"

#include <cstring>

namespace
{
// The variants of one list may each carry their own copy of the list's name, so names are compared by
// their text: by identity, a loop asked for through another variant would not be found and would start
// a second time.
bool SameName(const snd_alias_t* a, const snd_alias_t* b)
{
    if (!a || !b)
        return a == b;
    return a->aliasName == b->aliasName ||
           (a->aliasName && b->aliasName && !strcmp(a->aliasName, b->aliasName));
}

bool BusyForContinuation(int index)
{
    const bool hashed = g_snd.channelAliasHash[index] != 0;
    if (index >= SND_FIRST_STREAM_CHANNEL)
        return hashed || !SND_IsStreamChannelFree(index);
    if (index >= SND_FIRST_3D_CHANNEL)
        return hashed;
    return hashed && !SND_Is2DChannelFree(index);
}

bool Continues(int index, const snd_alias_t* alias0, const snd_alias_t* alias1, SndEntHandle sndEnt)
{
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    return info.sndEnt.field == sndEnt.field && BusyForContinuation(index) && info.alias0 &&
           (info.alias0->flags & SND_ALIAS_FLAG_LOOPING) && SameName(info.alias0, alias0) &&
           SameName(info.alias1, alias1);
}

int Continue(int index, float lerp, const float* org, int* pChannel, int fadeTime)
{
    snd_channel_info_t& info = g_snd.chaninfo[index];
    if (info.lerp != lerp)
        info.lerp = lerp;
    // The channel update stops a loop whose fade has reached 0.
    if (fadeTime < 0 && info.fade.get_goal() != 0.0f)
    {
        info.fade.set_rate(1.0f / (float(-fadeTime) / 1000.0f));
        info.fade.set_goal(0.0f);
    }
    else if (fadeTime > 0 && info.fade.get_goal() != 1.0f)
    {
        info.fade.set_rate(1.0f / (float(fadeTime) / 1000.0f));
        info.fade.set_goal(1.0f);
    }
    info.looptime = g_snd.looptime;
    if (pChannel)
        *pChannel = index;
    if (index >= SND_FIRST_3D_CHANNEL)
        SND_Set3DPosition(index, org);
    return info.playbackId;
}
} // namespace

int SND_ContinueLoopingSound(const snd_alias_t* alias0, const snd_alias_t* alias1, float lerp, float,
                             SndEntHandle sndEnt, const float* org, int* pChannel, int fadeTime)
{
    for (int i = SND_FIRST_3D_CHANNEL; i < SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels; ++i)
        if (Continues(i, alias0, alias1, sndEnt))
            return Continue(i, lerp, org, pChannel, fadeTime);
    for (int i = 0; i < g_snd.max_2D_channels; ++i)
        if (Continues(i, alias0, alias1, sndEnt))
            return Continue(i, lerp, org, pChannel, fadeTime);
    for (int i = SND_FIRST_STREAM_CHANNEL; i < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels; ++i)
        if (Continues(i, alias0, alias1, sndEnt))
            return Continue(i, lerp, org, pChannel, fadeTime);
    return -1;
}
