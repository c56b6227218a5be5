// The driver's start of a loaded sample: a channel found and cleared, the start offset worked out, one
// voice per sound channel programmed with its addresses, decoder state, converter and mixer channel, a
// mono 3-D sound articulated, and the voices started at once or left to the start-delay countdown.
#include "sound/snd_sample.h"

#include "core/q_math.h"
#include "host/gx/gx.h"
#include "host/mix/mix.h"
#include "sound/snd_levels.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int SND_ALIAS_FLAG_RANDOM_START = 0x20;
constexpr float SND_DSP_OUTPUT_RATE = 32000.0f; // the converter steps in samples of this rate
constexpr int SND_MIX_OFF = -904;
constexpr int SND_MIX_PAN_CENTRE = 64;
constexpr int SND_MIX_PAN_RIGHT = 127;
constexpr int SND_MIX_SPAN_FRONT = 127;
constexpr uint16_t SND_SRC_LINEAR = 1;
// The largest float below 2^32: the 16.16 ratio's top.
constexpr float SND_SRC_RATIO_TOP = 4294967040.0f;

uint32_t NibbleOffsetOfSample(uint32_t sample)
{
    return sample + 2 * (sample / 14) + 2; // the 2 skips each 8-byte frame's header byte
}

int LengthMsec(const WiiSoundHeader& header)
{
    if (!header.sampleRate)
        return 0;
    return int(uint64_t(header.numSamples) * 1000u / header.sampleRate);
}

// The voices run now unless the system pause holds the bus; false when it does.
bool StartVoicesNow(SNDChannel* chan, int bus)
{
    if (g_snd.paused && g_snd.pauseSettings[bus])
        return false;
    DriverVoice* voice0 = chan->driverVoices[0];
    DriverVoice* voice1 = chan->driverVoices[1];
    const bool dropped = voice0->state.load() == VOICE_STATE_DROPPED ||
                         (voice1 && voice1->state.load() == VOICE_STATE_DROPPED);
    if (!dropped)
    {
        voice0->state.store(VOICE_STATE_START);
        if (voice1)
            voice1->state.store(VOICE_STATE_START);
    }
    return true;
}
} // namespace

// An integer of a float that may lie outside int's range (a pitch is not clamped).
int SND_TruncToInt(float v)
{
    if (!(v > -2147483648.0f))
        return v == v ? INT32_MIN : 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return int(v);
}

// The 16.16 step of the rate at the DSP's output rate, held within what the converter's record can take:
// doppler can drive a pitch below 0, and a rate beyond the record would not convert.
uint32_t SND_ConverterRatio(int playbackRate)
{
    const float r = float(playbackRate) / SND_DSP_OUTPUT_RATE * 65536.0f;
    if (!(r > 0.0f))
        return 0;
    if (r >= SND_SRC_RATIO_TOP)
        return uint32_t(SND_SRC_RATIO_TOP);
    return uint32_t(r);
}

void ProgramADPCMVoice(DriverVoice* dv, const WiiSoundHeader& header, int chan, bool stereo, uint16_t type,
                       uint16_t loopFlag, uint32_t loop, uint32_t end, uint32_t current, float initialVolume,
                       int playbackRate)
{
    const WiiSoundChannel& channel = header.channel[chan];
    AXVPB* voice = dv->voice.load();
    AXPBADDR addr{};
    addr.loopFlag = loopFlag;
    addr.format = AX_PB_FORMAT_ADPCM;
    addr.loopAddressHi = uint16_t(loop >> 16);
    addr.loopAddressLo = uint16_t(loop);
    addr.endAddressHi = uint16_t(end >> 16);
    addr.endAddressLo = uint16_t(end);
    addr.currentAddressHi = uint16_t(current >> 16);
    addr.currentAddressLo = uint16_t(current);

    AXPBADPCM adpcm{};
    for (int i = 0; i < 16; ++i)
        adpcm.a[i / 2][i % 2] = int16_t(channel.adpcm.a[i]);
    adpcm.gain = channel.adpcm.gain;
    adpcm.pred_scale = channel.adpcm.pred_scale;
    adpcm.yn1 = int16_t(channel.adpcm.yn1);
    adpcm.yn2 = int16_t(channel.adpcm.yn2);
    AXPBADPCMLOOP adpcmLoop{};
    adpcmLoop.loop_pred_scale = channel.adpcmLoop.loop_pred_scale;
    adpcmLoop.loop_yn1 = int16_t(channel.adpcmLoop.loop_yn1);
    adpcmLoop.loop_yn2 = int16_t(channel.adpcmLoop.loop_yn2);

    const uint32_t ratio = SND_ConverterRatio(playbackRate);
    AXPBSRC src{};
    src.ratioHi = uint16_t(ratio >> 16);
    src.ratioLo = uint16_t(ratio);

    AXSetVoiceType(voice, type);
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceAdpcm(voice, &adpcm);
    AXSetVoiceAdpcmLoop(voice, &adpcmLoop);
    AXSetVoiceSrcType(voice, SND_SRC_LINEAR);
    AXSetVoiceSrc(voice, &src);
    MIXInitChannel(voice, 0, SND_LinearToMixerLevel(initialVolume), SND_MIX_OFF, SND_MIX_OFF, SND_MIX_OFF,
                   stereo ? chan * SND_MIX_PAN_RIGHT : SND_MIX_PAN_CENTRE, SND_MIX_SPAN_FRONT, 0);

    dv->state.store(VOICE_STATE_STOPPED);
    dv->endAddress.store(0);
    dv->baseSampleRate = header.sampleRate;
}

void InitADPCMVoice(DriverVoice* dv, WiiSound* sound, bool stereo, int chan, float initialVolume,
                    int playbackRate, int startMsec)
{
    const WiiSoundHeader& header = sound->header;
    const WiiSoundChannel& channel = header.channel[chan];
    const uint32_t mram = 2 * GXHostGpuAddress(sound->data);

    // A stereo sound's data is the left channel, then the right, each half of the size, and each channel's
    // addresses count from its own half (as the database checks them): the right voice plays, loops and
    // ends in its half.
    const uint32_t channelStart = stereo ? uint32_t(chan) * 2 * (header.size / 2) : 0;
    const uint32_t startSample = uint32_t(uint64_t(startMsec) * header.sampleRate / 1000u);
    const uint32_t loop = mram + channelStart + channel.sa;
    const uint32_t end = mram + channelStart + channel.ea;
    const uint32_t current = mram + channelStart + NibbleOffsetOfSample(startSample);
    ProgramADPCMVoice(dv, header, chan, stereo, AX_PB_TYPE_NORMAL, uint16_t(header.flags & WII_SOUND_FLAG_LOOPED),
                      loop, end, current, initialVolume, playbackRate);
}

void InitSpatializedChannel(SND3DChannel* channel, bool stereo, float initialVolume, int playbackRate)
{
    // A stereo sound is never articulated: it plays hard left and right at the mixer level.
    if (stereo)
        return;
    AXARTInitSound(&channel->axartSound, channel->driverVoices[0]->voice.load(),
                   uint32_t(playbackRate < 0 ? 0 : playbackRate));
    AXARTInit3D(&channel->axart3d);
    AXARTInitArtVolume(&channel->axartVolume);
    AXARTAddArticulator(&channel->axartSound, &channel->axart3d.art);
    AXARTAddArticulator(&channel->axartSound, &channel->axartVolume.art);
    channel->axartVolume.attenuation = SND_LinearToMixerLevel(initialVolume) * 65536;
    AXARTAddSound(&channel->axartSound);
    channel->spatialized = true;
}

int StartAliasSample(SndStartAliasInfo* startAliasInfo, int bus, int* pIndex,
                     int (*findFreeChannel)(SndStartAliasInfo*), void (*stopChannel)(int))
{
    const int index = findFreeChannel(startAliasInfo);
    if (index < 0)
        return -1;
    // Whatever the channel still plays ends here: this is where a lower-priority sound is cut off.
    stopChannel(index);

    const snd_alias_t* alias = startAliasInfo->alias0;
    WiiSound* sound = &alias->soundFile->u.loadSnd->sound;
    const WiiSoundHeader& header = sound->header;
    int totalMsec = LengthMsec(header);
    if (startAliasInfo->timeshift > totalMsec)
        return SND_SetPlaybackIdNotPlayed(index);
    const bool stereo = (header.flags & WII_SOUND_FLAG_STEREO) != 0;
    SNDChannel* chan = AcquireChannelVoices(index, bus, stereo, SND_SAMPLE_PRIORITY);
    if (!chan)
        return SND_SetPlaybackIdNotPlayed(index);

    int startMsec = 0;
    if (startAliasInfo->fraction != 0.0f)
        startMsec = SND_TruncToInt(floorf(float(totalMsec) * startAliasInfo->fraction + 0.5f));
    else if (startAliasInfo->timeshift != 0)
        startMsec = startAliasInfo->timeshift;
    else if (alias->flags & SND_ALIAS_FLAG_RANDOM_START)
        startMsec = SND_TruncToInt(floorf(Q_random() * float(totalMsec) + 0.5f)) & ~255;
    // A shift back before the sound's start begins at its start: there is nothing earlier to play.
    if (startMsec < 0)
        startMsec = 0;
    // A sound that starts part-way does not wait.
    if (startMsec != 0)
        startAliasInfo->startDelay = 0;
    totalMsec += startAliasInfo->startDelay;

    SND_SetChannelStartInfo(index, startAliasInfo);
    SND_SetSoundFileChannelInfo(index, stereo ? 2 : 1, int(header.sampleRate), totalMsec, startMsec,
                                SFLS_LOADED);
    snd_channel_info_t& info = g_snd.chaninfo[index];
    info.totalMsec = totalMsec;
    const float dry = SND_GetDryLevel(&info, SND_ATTENUATION_ALL);
    const float pitch = SND_GetPitch(&info);
    const int playbackRate = SND_TruncToInt(float(header.sampleRate) * pitch);

    InitADPCMVoice(chan->driverVoices[0], sound, stereo, 0, dry, playbackRate, startMsec);
    if (stereo)
        InitADPCMVoice(chan->driverVoices[1], sound, stereo, 1, dry, playbackRate, startMsec);
    if (SND_IsAliasSpatialized(alias))
        InitSpatializedChannel(static_cast<SND3DChannel*>(chan), stereo, dry, playbackRate);
    *pIndex = index;
    return SND_AcquirePlaybackId(index, totalMsec);
}

int SND_StartAlias2DSample(SndStartAliasInfo* startAliasInfo, int* pChannel)
{
    const int bus = SND_AliasFlagsBus(startAliasInfo->alias0->flags);
    int index = -1;
    const int id = StartAliasSample(startAliasInfo, bus, &index, SND_FindFree2DChannel, SND_Stop2DChannel);
    // A paused or delayed sound is started later (the unpause, the update's countdown), and its channel
    // is not reported.
    if (id != -1 && startAliasInfo->startDelay == 0 && StartVoicesNow(GetChannel(index), bus) && pChannel)
        *pChannel = index;
    return id;
}

int SND_StartAlias3DSample(SndStartAliasInfo* startAliasInfo, int* pChannel)
{
    const int bus = SND_AliasFlagsBus(startAliasInfo->alias0->flags);
    int index = -1;
    const int id = StartAliasSample(startAliasInfo, bus, &index, SND_FindFree3DChannel, SND_Stop3DChannel);
    if (id != -1 && startAliasInfo->startDelay == 0 && StartVoicesNow(GetChannel(index), bus))
    {
        SpatializeChannel(index);
        SND_Update3DChannelReverb(index);
        if (pChannel)
            *pChannel = index;
    }
    return id;
}
