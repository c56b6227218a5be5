// The driver's side of a sound frame: the first listener's transform, the placement of a 3-D sound
// relative to it for the articulation library, and the per-frame update of a 2-D or 3-D channel (its
// end, its chain hand-off, its level and its start-delay countdown).
#include "cgame/cg_sound.h"
#include "host/axart/axart.h"
#include "host/mix/mix.h"
#include "host/mtx/mtx.h"
#include "host/os/os.h"
#include "sound/snd_driver.h"
#include "sound/snd_levels.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"

#include <cmath>
#include <cstdint>

namespace
{
// The articulation library reads the 3-D articulator in the audio frame's interrupt.
void SetMixerInput(const SNDChannel* chan, int level)
{
    for (DriverVoice* slot : chan->driverVoices)
        if (slot)
            if (AXVPB* v = slot->voice.load())
                MIXSetInput(v, level);
}

int ChannelMixerLevel(int index)
{
    return SND_LinearToMixerLevel(SND_GetDryLevel(&g_snd.chaninfo[index], SND_ATTENUATION_ALL));
}

// Steps 1 to 3 of both updates: false when the channel is paused or was handed to the stop.
bool ContinueChannel(int index)
{
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    if (info.paused)
        return false;
    const int timeLeft = info.startTime + info.totalMsec - g_snd.time;
    if (info.alias0 && info.alias0->chainAliasName && timeLeft <= 0)
    {
        SND_StopChannelAndPlayChainAlias(index);
        return false;
    }
    // A sample that reached its end, or whose voice the library took away.
    if (info.startDelay == 0 && !SND_VoiceRunning(GetChannel(index)->driverVoices[0]))
    {
        SND_StopChannelAndPlayChainAlias(index);
        return false;
    }
    return true;
}

// The voices run from the frame in which the delay runs out, once.
void CountDownStartDelay(int index, int frametime)
{
    snd_channel_info_t& info = g_snd.chaninfo[index];
    if (info.startDelay == 0)
        return;
    info.startDelay = info.startDelay - frametime > 0 ? info.startDelay - frametime : 0;
    if (info.startDelay != 0)
        return;
    const SNDChannel* chan = GetChannel(index);
    if (SND_VoiceDropped(chan->driverVoices[0]) || SND_VoiceDropped(chan->driverVoices[1]))
        return;
    if (chan->driverVoices[0])
        chan->driverVoices[0]->state.store(VOICE_STATE_START);
    if (chan->driverVoices[1])
        chan->driverVoices[1]->state.store(VOICE_STATE_START);
}
} // namespace

void UpdateListener()
{
    const snd_listener& listener = g_snd.listeners[0];
    const float* forward = listener.orient.axis[0];
    Mtx translation;
    if (!listener.active || (forward[0] == 0.0f && forward[1] == 0.0f && forward[2] == 0.0f))
    {
        PSMTXIdentity(g_listenerMtx);
        PSMTXTrans(translation, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
                g_listenerMtx[row][col] = listener.orient.axis[row][col];
            g_listenerMtx[row][3] = 0.0f;
        }
        const float* origin = listener.orient.origin;
        PSMTXTrans(translation, -origin[0], -origin[1], -origin[2]);
    }
    PSMTXConcat(g_listenerMtx, translation, g_listenerMtx);
}

void SpatializeChannel(int index)
{
    snd_channel_info_t& info = g_snd.chaninfo[index];
    if (info.entity_update != SND_ENTITY_NEVER)
    {
        float origin[3];
        float velocity[3];
        CG_GetSoundEntityOrientation(info.sndEnt, origin, info.orientation, velocity);
        for (int k = 0; k < 3; ++k)
            info.position[k] = origin[k] + info.offset[0] * info.orientation[0][k] +
                               info.offset[1] * info.orientation[1][k] +
                               info.offset[2] * info.orientation[2][k];
    }
    if (info.entity_update == SND_ENTITY_ONCE)
        info.entity_update = SND_ENTITY_NEVER;

    SND3DChannel* chan = static_cast<SND3DChannel*>(GetChannel(index));
    if (!chan->spatialized)
        return;
    const Vec position{info.position[0], info.position[1], info.position[2]};
    Vec q;
    PSMTXMultVec(g_listenerMtx, &position, &q);
    const float hAngle = -atan2f(q.y, q.x);
    // The squares, not the components: 45 degrees stays 45, lower elevations come out lower and higher
    // ones higher than they are.
    float vAngle = atan2f(q.z * q.z, q.x * q.x + q.y * q.y);
    if (q.z < 0.0f)
        vAngle = -vAngle;

    SndInterruptsOff off;
    chan->axart3d.hAngle = hAngle;
    chan->axart3d.vAngle = vAngle;
    chan->axart3d.dist = 0.0f;
    chan->axart3d.closingSpeed = 0.0f;
    chan->axart3d.update = 1;
}

void SND_Set3DPosition(int index, const float* origin)
{
    float* position = g_snd.chaninfo[index].position;
    position[0] = origin[0];
    position[1] = origin[1];
    position[2] = origin[2];
}

void SND_Update2DChannel(int index, int frametime)
{
    if (!ContinueChannel(index))
        return;
    SetMixerInput(GetChannel(index), ChannelMixerLevel(index));
    CountDownStartDelay(index, frametime);
}

void SND_Update3DChannel(int index, int frametime)
{
    if (!ContinueChannel(index))
        return;
    SpatializeChannel(index);
    SND3DChannel* chan = static_cast<SND3DChannel*>(GetChannel(index));
    const int mixerLevel = ChannelMixerLevel(index);
    if (chan->spatialized)
        chan->axartVolume.attenuation = int32_t(uint32_t(mixerLevel) << 16);
    else
        SetMixerInput(chan, mixerLevel);
    CountDownStartDelay(index, frametime);
}
