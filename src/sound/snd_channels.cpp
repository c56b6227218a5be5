// The sound state record with its channels, listeners, playback ids and length notifications, and the
// small queries of buses and aliases every part of the sound system makes.
#include "sound/snd_local.h"

#include "cgame/cg_sound.h"
#include "core/q_angles.h"
#include "sound/snd_db.h"
#include "sound/snd_driver.h"
#include "sound/snd_script.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

snd_local_t g_snd;
sndRunCounts_t snd_runCounts;

namespace
{
bool ValidBus(int bus)
{
    return bus >= 0 && bus < SND_MAX_DATA_BUSES && g_snd.buses[bus].info;
}

bool ValidChannel(int index)
{
    return index >= 0 && index < SND_MAX_CHANNELS;
}

float Normalize(float* v)
{
    const float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float divisor = length == 0.0f ? 1.0f : length;
    for (int i = 0; i < 3; ++i)
        v[i] /= divisor;
    return length;
}

float DistanceSq(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}
} // namespace

int SND_Disabled()
{
    return 0;
}

int SND_GetBusCount()
{
    if (SND_Disabled())
        return 0;
    int count = 0;
    while (count < SND_MAX_DATA_BUSES && g_snd.buses[count].info && g_snd.buses[count].info->name[0])
        ++count;
    return count;
}

const char* SND_GetBusName(int bus)
{
    return ValidBus(bus) ? g_snd.buses[bus].info->name : "";
}

bool SND_IsRestricted(int bus)
{
    return ValidBus(bus) && g_snd.buses[bus].info->restricted != 0;
}

bool SND_IsBusPausable(int bus)
{
    return ValidBus(bus) && g_snd.buses[bus].info->pausable != 0;
}

bool SND_IsChannelBusy(int index)
{
    if (index >= SND_FIRST_STREAM_CHANNEL)
        return !SND_IsStreamChannelFree(index);
    return g_snd.channelAliasHash[index] != 0;
}

bool SND_HasFreeVoice(int bus)
{
    if (!ValidBus(bus))
        return false;
    int busy = 0;
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        if (SND_IsChannelBusy(i) && g_snd.chaninfo[i].bus == bus)
            ++busy;
    return busy < g_snd.buses[bus].info->maxVoices;
}

int SND_GetPriority(const snd_alias_t* alias)
{
    return SND_AliasFlagsPriority(alias->flags);
}

bool SND_IsAliasSpatialized(const snd_alias_t* alias)
{
    return (alias->flags & SND_ALIAS_FLAG_SPATIALIZED) != 0;
}

bool SND_IsAliasPausable(const snd_alias_t* alias)
{
    return SND_IsBusPausable(SND_AliasFlagsBus(alias->flags));
}

// ---- listeners -------------------------------------------------------------------------------------

int SND_ActiveListenerCount()
{
    int count = 0;
    for (const snd_listener& l : g_snd.listeners)
        if (l.active)
            ++count;
    return count;
}

bool SND_AnyActiveListeners()
{
    return SND_ActiveListenerCount() != 0;
}

void SND_SetListener(int localClientNum, int clientNum, const float* origin, const float axis[3][3])
{
    if (!g_snd.Initialized2d || localClientNum < 0 || localClientNum >= SND_MAX_LISTENERS)
        return;
    // The listener hears level with the horizon: looking up or down turns no sound.
    float levelled[3][3];
    memcpy(levelled, axis, sizeof(levelled));
    levelled[0][2] = 0.0f;
    levelled[1][2] = 0.0f;
    levelled[2][0] = 0.0f;
    levelled[2][1] = 0.0f;
    levelled[2][2] = 1.0f;
    const float forwardLength = Normalize(levelled[0]);
    const float leftLength = Normalize(levelled[1]);
    const float dot =
        levelled[0][0] * levelled[1][0] + levelled[0][1] * levelled[1][1] + levelled[0][2] * levelled[1][2];
    snd_listener& listener = g_snd.listeners[localClientNum];
    // A view straight up or down has no horizontal forward: the last good orientation stays.
    if (forwardLength > SND_SILENCE && leftLength > SND_SILENCE && dot < 0.9999847f)
    {
        memcpy(listener.orient.axis, levelled, sizeof(levelled));
        memcpy(listener.orient.origin, origin, sizeof(listener.orient.origin));
        snd_listener* amplified = g_snd.amplifier.listener;
        if (amplified && amplified->active)
            memcpy(amplified->orient.axis, levelled, sizeof(levelled));
    }
    listener.clientNum = clientNum;
    listener.active = true;
}

int SND_GetListenerIndexNearestToOrigin(const float* origin)
{
    const snd_listener& l0 = g_snd.listeners[0];
    const snd_listener& l1 = g_snd.listeners[1];
    const float d0 = l0.active ? DistanceSq(origin, l0.orient.origin) : FLT_MAX;
    float d1 = l1.active ? DistanceSq(origin, l1.orient.origin) : FLT_MAX;
    const snd_amplifier& amp = g_snd.amplifier;
    if (amp.listener && amp.listener->active && d1 > float(amp.maxRadius * amp.maxRadius))
        d1 = FLT_MAX;
    return l1.active && d0 > d1 ? 1 : 0;
}

void SND_GetNearestListenerPosition(const float* origin, float* out)
{
    memcpy(out, g_snd.listeners[SND_GetListenerIndexNearestToOrigin(origin)].orient.origin,
           sizeof(float) * 3);
}

void SND_DisconnectListener(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= SND_MAX_LISTENERS)
        return;
    snd_listener& listener = g_snd.listeners[localClientNum];
    memset(&listener, 0, sizeof(listener));
    AxisClear(listener.orient.axis);
    if (!SND_AnyActiveListeners())
        SND_StopSounds(SND_STOP_ALL);
}

// ---- playback ids ----------------------------------------------------------------------------------

int SND_AcquirePlaybackId(int index, int)
{
    if (g_snd.playbackIdCounter < 1)
        g_snd.playbackIdCounter = 1;
    // The shift runs through the sign bit by design; unsigned keeps it defined.
    const int id = int((unsigned(g_snd.playbackIdCounter) << 8) | unsigned(index & 255));
    g_snd.chaninfo[index].playbackId = id;
    // Past the largest int the counter restarts at 1 on the next id.
    g_snd.playbackIdCounter = g_snd.playbackIdCounter == INT_MAX ? INT_MIN : g_snd.playbackIdCounter + 1;
    return id;
}

int SND_SetPlaybackIdNotPlayed(int index)
{
    g_snd.chaninfo[index].playbackId = -1;
    return -1;
}

int SND_GetPlaybackChannel(int playbackId)
{
    if (playbackId == -1)
        return -1;
    // Only the channels the driver has: before it runs, or past its counts, a record's id is a cleared
    // one and names no sound (a script's id from outside would otherwise reach a channel never made).
    const int ranges[3][2] = {{0, g_snd.max_2D_channels},
                              {SND_FIRST_3D_CHANNEL, SND_FIRST_3D_CHANNEL + g_snd.max_3D_channels},
                              {SND_FIRST_STREAM_CHANNEL, SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels}};
    for (const auto& range : ranges)
        for (int i = range[0]; i < range[1]; ++i)
            if (g_snd.chaninfo[i].playbackId == playbackId)
                return i;
    return -1;
}

bool SND_IsPlaying(int id)
{
    const int index = SND_GetPlaybackChannel(id);
    return index >= 0 && g_snd.chaninfo[index].alias0;
}

int SND_GetPlaybackTime(int playback)
{
    const int index = SND_GetPlaybackChannel(playback);
    if (index < 0)
        return 0;
    const int now = g_snd.paused ? g_snd.pausetime : g_snd.time;
    return now - g_snd.chaninfo[index].startTime;
}

bool SND_GetKnownLength(int playback, int* msec)
{
    *msec = 0;
    if (playback == -1)
        return true;
    const int index = SND_GetPlaybackChannel(playback);
    if (index < 0)
        return false;
    const int total = g_snd.chaninfo[index].totalMsec;
    if (total < 0)
        return false;
    *msec = total;
    return true;
}

// ---- length notifications -----------------------------------------------------------------------------

void DoLengthNotify(int totalMsec, void* data, SndLengthId id)
{
    if (id == SndLengthNotify_Script)
        CG_ScriptNotifySndLengthNotify(totalMsec, data);
    else if (id == SndLengthNotify_Subtitle)
        CG_SubtitleSndLengthNotify(totalMsec, data);
}

bool SND_AddLengthNotify(int playbackId, void* lengthNotifyData, SndLengthId id)
{
    if (playbackId == -1)
    {
        DoLengthNotify(0, lengthNotifyData, id);
        return true;
    }
    const int index = SND_GetPlaybackChannel(playbackId);
    if (index < 0)
        return false;
    snd_channel_info_t& chan = g_snd.chaninfo[index];
    sndLengthNotifyInfo& info = chan.lengthNotifyInfo;
    const bool looping = chan.alias0 && (chan.alias0->flags & SND_ALIAS_FLAG_LOOPING);
    if (chan.totalMsec > 0 || looping)
    {
        DoLengthNotify(chan.totalMsec, lengthNotifyData, id);
        return true;
    }
    for (int i = 0; i < info.count; ++i)
        if (info.id[i] == id && info.data[i] == lengthNotifyData)
            return true;
    // The table is full: the waiter hears now what the channel knows, as a loop of unknown length does,
    // rather than never.
    if (info.count >= SND_LENGTH_NOTIFY_MAX)
    {
        DoLengthNotify(chan.totalMsec, lengthNotifyData, id);
        return true;
    }
    info.id[info.count] = id;
    info.data[info.count] = lengthNotifyData;
    ++info.count;
    return true;
}

void SND_LengthNotify(int index, int totalMsec)
{
    sndLengthNotifyInfo& info = g_snd.chaninfo[index].lengthNotifyInfo;
    for (int i = 0; i < info.count; ++i)
        DoLengthNotify(totalMsec, info.data[i], info.id[i]);
    info.count = 0;
}

void SND_ResetChannelInfo(int index)
{
    if (!ValidChannel(index))
        return;
    memset(&g_snd.chaninfo[index], 0, sizeof(g_snd.chaninfo[index]));
    g_snd.channelAliasHash[index] = 0;
}

// ---- the asset database's sound calls -------------------------------------------------------------------

// A sound alias list coming or going asks nothing of the driver: samples are played from the zone's
// memory where they lie.
void SND_InitSound(snd_alias_list_t* aliasList) {}

void SND_FiniSound(snd_alias_list_t* aliasList) {}
