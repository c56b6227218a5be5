// The sound driver's spine: its tables, start-up and shutdown, voice acquisition, the audio frame's
// state machine over the 96 voice slots, the drop of a voice the library takes away, and the per-kind
// channel operations.
#include "sound/snd_driver.h"

#include "core/frame_stretch.h"
#include "core/pmem.h"
#include "host/ax/ax.h"
#include "host/axart/axart.h"
#include "host/mix/mix.h"
#include "host/os/os.h"
#include "host/sc/sc.h"

// Links channels to the library's hardware voices through one slot per voice. AcquireChannelVoices
// ties the two both ways: the channel points at its slots and each slot's channelIndex names the
// channel. Start, pause and stop write a wanted state into the slot, and AudioFrameCallback,
// registered by SND_InitDriver, has StepSlot act on it. A stop lets the channel go at once, while
// the slot waits in RELEASE until a frame frees the voice. If the library takes a voice,
// VoiceCallback marks the slot DROPPED, and the channel's stop later turns that into RELEASE.
// SND_InitDriver must come first, since GetChannel depends on the channel counts it sets.
DriverVoice g_DriverVoices[SND_DRIVER_VOICES];
SND2DChannel g_2DChannels[SND_MAX_2D_CHANNELS];
SND3DChannel g_3DChannels[SND_MAX_3D_CHANNELS];
SNDStreamChannel g_StreamChannels[SND_MAX_STREAM_CHANNELS];
StreamReadContext g_contexts[SND_STREAM_CONTEXTS];
float g_listenerMtx[3][4];

namespace
{
constexpr uint32_t SYNC_END_AND_LOOP = 0x2800;

uint32_t CurrentAddress(const AXVPB* v)
{
    return AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
}

uint32_t EndAddress(const AXVPB* v)
{
    return AXJoinAddress(v->pb.addr.endAddressHi, v->pb.addr.endAddressLo);
}

void FreeSlot(DriverVoice* slot)
{
    // The state goes last, so a frame that interrupts these stores does not see FREE beside the
    // old voice.
    slot->voice.store(nullptr);
    slot->channelIndex.store(-1);
    slot->state.store(VOICE_STATE_FREE);
}

// Stops a partner's hardware voice at once, so that one side of a stereo sound does not play alone.
void StopPartner(DriverVoice* slot)
{
    if (AXVPB* v = slot->voice.load())
        AXSetVoiceState(v, AX_PB_STATE_STOP);
    slot->state.store(VOICE_STATE_STOPPED);
}

void RemoveArticulation(SNDChannel* chan)
{
    // The flag makes a second call harmless and guards the cast: a 2-D channel has no axartSound,
    // so spatialized must stay false there.
    if (!chan->spatialized)
        return;
    AXARTRemoveSound(&static_cast<SND3DChannel*>(chan)->axartSound);
    chan->spatialized = false;
}

// The voices go to RELEASE; the next audio frame hands them back to the library.
void ReleaseVoices(SNDChannel* chan, DriverVoice* voice0)
{
    // A right voice is bound only after a left one, so without a left voice there is nothing to
    // release.
    if (!voice0)
        return;
    // The voice would sound on until the next frame handles RELEASE, so it is muted now. A dropped
    // slot may have no voice left.
    if (AXVPB* v = voice0->voice.load())
        MIXMute(v);
    voice0->state.store(VOICE_STATE_RELEASE);
    // Clearing the pointer makes the channel count as free at once, although the slot stays taken
    // until the frame has run.
    chan->driverVoices[0] = nullptr;
    if (DriverVoice* voice1 = chan->driverVoices[1])
    {
        if (AXVPB* v = voice1->voice.load())
            MIXMute(v);
        voice1->state.store(VOICE_STATE_RELEASE);
        chan->driverVoices[1] = nullptr;
    }
}

void SetVoices(SNDChannel* chan, VoiceState state)
{
    if (chan->driverVoices[0])
        chan->driverVoices[0]->state.store(state);
    if (chan->driverVoices[1])
        chan->driverVoices[1]->state.store(state);
}

// Pause and unpause test this before writing a state. A START written over DROPPED would hide the
// loss: with no voice, StepSlot would leave the slot in START and SND_VoiceRunning would go on
// reporting it as running.
bool EitherDropped(const SNDChannel* chan)
{
    return SND_VoiceDropped(chan->driverVoices[0]) || SND_VoiceDropped(chan->driverVoices[1]);
}

void PauseVoices(int index)
{
    SNDChannel* chan = GetChannel(index);
    if (chan->driverVoices[0] && !EitherDropped(chan))
        SetVoices(chan, VOICE_STATE_STOP);
}

void MoveTimes(int index, int timeshift)
{
    // Start and end move by the same amount, so the length between them stays: 1000 and 3000
    // shifted by 500 become 1500 and 3500.
    snd_channel_info_t& info = g_snd.chaninfo[index];
    info.startTime += timeshift;
    info.soundFileInfo.endtime += timeshift;
    info.paused = false;
}

void StopSpatialChannel(int index)
{
    SNDChannel* chan = GetChannel(index);
    DriverVoice* voice0 = chan->driverVoices[0];
    SND_ResetChannelInfo(index);
    // The articulation goes before the voices. In the other order a frame could come between and
    // free a voice whose sound is still registered with AXART.
    RemoveArticulation(chan);
    ReleaseVoices(chan, voice0);
}

// Length in ms of numSamples at the rate, without overflow; a header without a rate has none.
int SamplesToMsec(const WiiSoundHeader& header)
{
    if (!header.sampleRate)
        return 0;
    // 5,000,000 samples at 32,000 Hz give 156,250 ms; the product on the way, 5,000,000,000, would
    // not fit in 32 bits.
    return int(uint64_t(header.numSamples) * 1000u / header.sampleRate);
}

// The frame's step of one slot.
void StepSlot(DriverVoice& slot)
{
    AXVPB* v = slot.voice.load();
    // A slot takes at most one step per frame. START, STARTED and STOP without a voice simply wait
    // where they are.
    switch (slot.state.load())
    {
    case VOICE_STATE_START:
        if (v)
        {
            AXSetVoiceState(v, AX_PB_STATE_RUN);
            slot.state.store(VOICE_STATE_STARTED);
        }
        break;
    // This state spends one frame, so the voice's own state is first examined two frames after
    // START was handled: START, then STARTED, then the checks under PLAYING.
    case VOICE_STATE_STARTED:
        if (v)
            slot.state.store(VOICE_STATE_PLAYING);
        break;
    case VOICE_STATE_PLAYING:
        if (!v)
            break;
        // The voice can stop without a request from here, for instance on reaching its end.
        // Copying that into the slot is how the main thread learns of it.
        if (v->pb.state == AX_PB_STATE_STOP)
        {
            slot.state.store(VOICE_STATE_STOPPED);
            break;
        }
        // An end at or behind the voice would cut what plays now: it waits for a later frame.
        if (const uint32_t end = slot.endAddress.load(); end && end > CurrentAddress(v))
        {
            // The parameter block keeps an address as two 16-bit halves: 0x00123456 is stored as
            // 0x0012 and 0x3456.
            v->pb.addr.endAddressHi = uint16_t(end >> 16);
            v->pb.addr.endAddressLo = uint16_t(end);
            // With looping off the voice stops at the new end and does not jump back to its loop
            // start.
            v->pb.addr.loopFlag = 0;
            // The bits are added to the word, not assigned, so changes already marked for this
            // voice are kept.
            v->pb.sync |= SYNC_END_AND_LOOP;
            // Zero marks the request as done; otherwise the same end would be written again in
            // later frames.
            slot.endAddress.store(0);
        }
        // A voice exactly at its end is left alone; only one that has run beyond it is stopped
        // here.
        if (CurrentAddress(v) > EndAddress(v))
        {
            AXSetVoiceState(v, AX_PB_STATE_STOP);
            slot.state.store(VOICE_STATE_STOPPED);
        }
        break;
    case VOICE_STATE_STOP:
        if (v)
        {
            AXSetVoiceState(v, AX_PB_STATE_STOP);
            slot.state.store(VOICE_STATE_STOPPED);
        }
        break;
    case VOICE_STATE_RELEASE:
        if (v)
        {
            // The mixer lets go of the voice before AXFreeVoice, because after that call the
            // library may hand the voice to someone else.
            MIXReleaseChannel(v);
            AXSetVoiceState(v, AX_PB_STATE_STOP);
            AXFreeVoice(v);
        }
        // This also runs when there is no voice, which is how a slot whose voice was dropped
        // becomes free after its channel stops.
        FreeSlot(&slot);
        break;
    // STOPPED, FREE and DROPPED need nothing from the frame; they change only through the main
    // thread or VoiceCallback.
    default:
        break;
    }
}
} // namespace

// ---- the mixer level -----------------------------------------------------------------------------------

namespace
{
// ln x for x > 0 in plain arithmetic: x = m 2^e with m in [1, 2), and ln m = 2 atanh((m - 1) / (m + 1)),
// whose series at s <= 1/3 is exact to double precision within 20 terms.
double OwnLn(double x)
{
    // Halving or doubling brings x into [1, 2) while e counts the steps: 0.1 doubles four times to
    // 1.6, with e = -4. Zero or a negative x would never leave the second loop, so the caller must
    // keep them out.
    int e = 0;
    while (x >= 2.0)
    {
        x *= 0.5;
        ++e;
    }
    while (x < 1.0)
    {
        x *= 2.0;
        --e;
    }
    const double s = (x - 1.0) / (x + 1.0);
    const double s2 = s * s;
    double term = s, sum = 0.0;
    // The odd k from 1 to 39 make 20 terms; term holds s to the power k.
    for (int k = 1; k < 40; k += 2)
    {
        sum += term / k;
        term *= s2;
    }
    constexpr double LN2 = 0.69314718055994530942;
    return 2.0 * sum + e * LN2;
}
} // namespace

// The floor test is written as a negated comparison so that a NaN also gives -904 and never
// reaches OwnLn.
int SND_LinearToMixerLevel(float level)
{
    // The ends are fixed, not computed: 0.0001 as a float lies a hair above 10^-4, and its logarithm
    // would truncate to -903.
    if (!(level > 0.0001f))
        return -904;
    if (level >= 1.0f)
        return 0;
    constexpr double LN10 = 2.30258509299404568402;
    // The conversion cuts toward zero: level 0.5 has log10 of about -0.301, times 226 is -68.03,
    // so the result is -68.
    return int(226.0 * (OwnLn(double(level)) / LN10));
}

// ---- start-up and shutdown -------------------------------------------------------------------------

bool SND_InitDriver()
{
    // The audio interface may already be running, in which case it is left as it is.
    if (AICheckInit() == 0)
        AIInit(nullptr);
    AXInitEx(1);
    AXSetCompressor(0);
    MIXInit();
    AXARTInit();
    AXARTSet3DDistanceScale(1.0f);
    // Mono and stereo use the same AX mode and differ only in the mixer's mode. A setting other
    // than mono or surround is treated as stereo.
    switch (SCGetSoundMode())
    {
    case SC_SOUND_MODE_MONO:
        MIXSetSoundMode(MIX_SOUND_MODE_MONO);
        AXSetMode(0);
        break;
    case SC_SOUND_MODE_SURROUND:
        MIXSetSoundMode(MIX_SOUND_MODE_DPL2);
        AXSetMode(2);
        break;
    default:
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        AXSetMode(0);
        break;
    }
    // Frames may arrive from here on. At a first start the slots not yet filled in below are zero,
    // which is STOPPED, so StepSlot passes over them.
    AXRegisterCallback(AudioFrameCallback);

    g_snd.Initialized2d = true;
    g_snd.Initialized3d = true;
    g_snd.max_2D_channels = SND_MAX_2D_CHANNELS;
    g_snd.max_3D_channels = SND_MAX_3D_CHANNELS;
    g_snd.max_stream_channels = SND_MAX_STREAM_CHANNELS;

    for (int i = 0; i < SND_MAX_2D_CHANNELS; ++i)
        g_2DChannels[i] = SND2DChannel{{i, false, {nullptr, nullptr}}};
    for (int i = 0; i < SND_MAX_3D_CHANNELS; ++i)
    {
        SND3DChannel& c = g_3DChannels[i];
        // Channel numbers run on through the three tables: 2-D from 0, 3-D from 16, streams from
        // 72. The stored index is that common number, not the place in the table.
        c.index = SND_FIRST_3D_CHANNEL + i;
        c.spatialized = false;
        c.driverVoices[0] = c.driverVoices[1] = nullptr;
    }
    for (StreamReadContext& context : g_contexts)
    {
        context.streamIndex = -1;
        context.pendingCount.store(0);
    }
    for (int i = 0; i < SND_MAX_STREAM_CHANNELS; ++i)
    {
        SNDStreamChannel& c = g_StreamChannels[i];
        c.index = SND_FIRST_STREAM_CHANNEL + i;
        c.spatialized = false;
        c.driverVoices[0] = c.driverVoices[1] = nullptr;
        c.soundHeader.flags = 0;
        c.soundHeader.numSamples = 0;
        c.headerLoaded = false;
        c.priming.store(0);
        c.failure.store(STREAM_FAILURE_NONE);
        // Each stream channel gets a left and a right buffer up front, so a mono or a stereo
        // stream can start on it without allocating.
        c.leftBuffer = static_cast<uint8_t*>(
            PMem_AllocNamed(SND_STREAM_BUFFER_BYTES, 32, 1, 1, "channelBuffers", TRACK_WII_SOUND_GLOBALS));
        c.rightBuffer = static_cast<uint8_t*>(
            PMem_AllocNamed(SND_STREAM_BUFFER_BYTES, 32, 1, 1, "channelBuffers", TRACK_WII_SOUND_GLOBALS));
        StreamFileSetUndefined(&c.file);
        c.contextIndex = -1;
    }
    for (int n = 0; n < SND_DRIVER_VOICES; ++n)
    {
        DriverVoice& slot = g_DriverVoices[n];
        slot.index = n;
        slot.voice.store(nullptr);
        slot.channelIndex.store(-1);
        slot.state.store(VOICE_STATE_FREE);
        slot.endAddress.store(0);
    }
    return true;
}

void SND_ShutdownDriver()
{
    // The callback goes first so that no frame calls into a library that is shutting down. The
    // libraries then close in the reverse of their start order.
    AXRegisterCallback(nullptr);
    AXARTQuit();
    MIXQuit();
    AXQuit();
}

// ---- voices --------------------------------------------------------------------------------------------

SNDChannel* GetChannel(int index)
{
    if (index >= 0 && index < g_snd.max_2D_channels)
        return &g_2DChannels[index];
    if (index >= SND_FIRST_3D_CHANNEL && index < g_snd.max_3D_channels + SND_FIRST_3D_CHANNEL)
        return &g_3DChannels[index - SND_FIRST_3D_CHANNEL];
    // Whatever fits neither range above lands here, negative numbers included, so callers must
    // pass a valid channel number. VoiceCallback checks its range first because a slot may hold
    // -1.
    return &g_StreamChannels[index - SND_FIRST_STREAM_CHANNEL];
}

DriverVoice* AcquireDriverVoice(unsigned long priority, void (*callback)(void*), unsigned long userContext)
{
    // Each pass returns a slot, fails, or leaves a voice parked. If voice 5 comes back while slot
    // 5 is still DROPPED, it stays held there, so the next request has to yield another voice or
    // null.
    for (;;)
    {
        AXVPB* v = AXAcquireVoice(uint32_t(priority), callback, uint32_t(userContext));
        if (!v)
            return nullptr;
        DriverVoice* slot = &g_DriverVoices[v->index];
        // A frame between parking the voice and reading the state could release the voice just parked
        // and leave a free slot without one; the two go together.
        SndInterruptsOff off;
        slot->voice.store(v);
        const VoiceState state = slot->state.load();
        // The slot still belongs to the channel that lost it, or to a release not yet run: the voice
        // stays parked there for that release to free.
        if (state != VOICE_STATE_DROPPED && state != VOICE_STATE_RELEASE)
            return slot;
    }
}

// Returns null with nothing left bound when the voices cannot all be had; a stereo sound gets both
// or neither.
SNDChannel* AcquireChannelVoices(int index, int bus, bool stereo, unsigned long priority)
{
    SNDChannel* chan = GetChannel(index);
    DriverVoice* voice0 = AcquireDriverVoice(priority, VoiceCallback, 0);
    if (!voice0)
        return nullptr;
    chan->driverVoices[0] = voice0;
    // STOPPED keeps the frame from touching the voice until the caller has set it up and asks for
    // START.
    voice0->state.store(VOICE_STATE_STOPPED);
    voice0->channelIndex.store(index);
    if (!stereo)
        return chan;
    DriverVoice* voice1 = AcquireDriverVoice(priority, VoiceCallback, 0);
    if (!voice1)
    {
        // The voice was never started, so it is given back directly, without a RELEASE. This must
        // precede FreeSlot, which clears the pointer to it.
        AXFreeVoice(voice0->voice.load());
        chan->driverVoices[0] = nullptr;
        FreeSlot(voice0);
        return nullptr;
    }
    chan->driverVoices[1] = voice1;
    voice1->state.store(VOICE_STATE_STOPPED);
    voice1->channelIndex.store(index);
    return chan;
}

void AudioFrameCallback()
{
    COM_FRAME_STRETCH(COM_FRAME_STRETCH_AUDIO_FRAME);
    // Articulation and mixer run before the slots, so a voice set running in this frame already
    // has this frame's settings.
    AXARTServiceSounds();
    MIXUpdateSettings();
    for (DriverVoice& slot : g_DriverVoices)
        StepSlot(slot);
}

void VoiceCallback(void* voice)
{
    AXVPB* v = static_cast<AXVPB*>(voice);
    DriverVoice* slot = &g_DriverVoices[v->index];
    // Marked before the channel is examined; the last branch below overrides it when no channel is
    // left to release the slot.
    slot->state.store(VOICE_STATE_DROPPED);
    const int channelIndex = slot->channelIndex.load();
    SNDChannel* chan =
        channelIndex >= 0 && channelIndex < SND_MAX_CHANNELS ? GetChannel(channelIndex) : nullptr;
    if (chan && chan->driverVoices[0] == slot)
    {
        // An articulated sound loses its registration here; otherwise the other side of a stereo
        // pair is stopped. A partner that is itself DROPPED keeps that mark, which STOPPED would
        // erase.
        if (chan->spatialized)
            RemoveArticulation(chan);
        else if (DriverVoice* partner = chan->driverVoices[1]; partner && !SND_VoiceDropped(partner))
            StopPartner(partner);
    }
    else if (chan && chan->driverVoices[1] == slot)
    {
        if (DriverVoice* partner = chan->driverVoices[0]; partner && !SND_VoiceDropped(partner))
            StopPartner(partner);
    }
    else
    {
        // Its channel had already let it go: the slot is free for whoever takes the voice.
        slot->channelIndex.store(-1);
        slot->state.store(VOICE_STATE_FREE);
    }
    // Only the mixer's hold is released. AXFreeVoice is not called, since the library has already
    // taken the voice back.
    MIXReleaseChannel(v);
    slot->voice.store(nullptr);
}

bool SND_DescribeVoice(int voiceIndex, const char** aliasName, uint32_t* samples, uint32_t* rate)
{
    *aliasName = nullptr;
    *samples = 0;
    *rate = 0;
    if (voiceIndex < 0 || voiceIndex >= SND_DRIVER_VOICES)
        return false;
    const int index = g_DriverVoices[voiceIndex].channelIndex.load();
    if (index < 0 || index >= SND_MAX_CHANNELS)
        return false;
    // With an alias the result is true even if no header is found; samples and rate then stay 0.
    const snd_alias_t* alias = g_snd.chaninfo[index].alias0;
    if (!alias)
        return false;
    *aliasName = alias->aliasName;
    const WiiSoundHeader* header = nullptr;
    if (index >= SND_FIRST_STREAM_CHANNEL)
        header = &static_cast<const SNDStreamChannel*>(GetChannel(index))->soundHeader;
    else if (const SoundFile* file = alias->soundFile;
             file && file->type == SAT_LOADED && file->exists && file->u.loadSnd)
        header = &file->u.loadSnd->sound.header;
    if (header)
    {
        *samples = header->numSamples;
        *rate = header->sampleRate;
    }
    return true;
}

// ---- channels ------------------------------------------------------------------------------------------

void SND_Stop2DChannel(int index)
{
    SNDChannel* chan = GetChannel(index);
    DriverVoice* voice0 = chan->driverVoices[0];
    // The left voice is fetched before the reset and handed to ReleaseVoices afterwards.
    SND_ResetChannelInfo(index);
    ReleaseVoices(chan, voice0);
}

void SND_Stop3DChannel(int index)
{
    StopSpatialChannel(index);
}

void SND_StopStreamChannel(int index)
{
    SNDStreamChannel* chan = static_cast<SNDStreamChannel*>(GetChannel(index));
    if (chan->contextIndex >= 0)
    {
        // Reads still in flight on the context are ignored when they complete.
        g_contexts[chan->contextIndex].streamIndex = -1;
        chan->contextIndex = -1;
    }
    DriverVoice* voice0 = chan->driverVoices[0];
    SND_ResetChannelInfo(index);
    // From here SND_GetChannelLength gives 0 for this channel until another header has arrived.
    chan->headerLoaded = false;
    RemoveArticulation(chan);
    ReleaseVoices(chan, voice0);
}

void SND_StopChannel(int index)
{
    if (index >= SND_FIRST_STREAM_CHANNEL)
        SND_StopStreamChannel(index);
    else if (index >= SND_FIRST_3D_CHANNEL)
        SND_Stop3DChannel(index);
    else
        SND_Stop2DChannel(index);
}

void SND_Pause2DChannel(int index)
{
    PauseVoices(index);
    // The flag is set even if no voice could be stopped, so a sound still waiting to start also
    // counts as paused.
    g_snd.chaninfo[index].paused = true;
}

void SND_Pause3DChannel(int index)
{
    SND_Pause2DChannel(index);
}

void SND_PauseStreamChannel(int index)
{
    g_snd.chaninfo[index].paused = true;
    // While the file is loading, the flag alone records the pause and the voices are left
    // untouched.
    if (g_snd.chaninfo[index].soundFileInfo.loadingState == SFLS_LOADING)
        return;
    PauseVoices(index);
}

void SND_Unpause2DChannel(int index, int timeshift)
{
    SNDChannel* chan = GetChannel(index);
    // A sound still inside its start delay is started by its update's countdown.
    if (g_snd.chaninfo[index].startDelay == 0 && !EitherDropped(chan))
        SetVoices(chan, VOICE_STATE_START);
    // The times move and the pause flag clears whether or not a voice was started again.
    MoveTimes(index, timeshift);
}

void SND_Unpause3DChannel(int index, int timeshift)
{
    SND_Unpause2DChannel(index, timeshift);
}

void SND_UnpauseStreamChannel(int index, int timeshift)
{
    MoveTimes(index, timeshift);
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    SNDChannel* chan = GetChannel(index);
    // Only a stream whose voices had been started (start delay -1) is started again.
    if (info.soundFileInfo.loadingState != SFLS_LOADING && info.startDelay == -1 && !EitherDropped(chan))
        SetVoices(chan, VOICE_STATE_START);
}

bool SND_Is2DChannelFree(int index)
{
    return !GetChannel(index)->driverVoices[0];
}

bool SND_Is3DChannelFree(int index)
{
    return SND_Is2DChannelFree(index);
}

bool SND_IsStreamChannelFree(int index)
{
    // A stream whose file is loading may have no voice yet, so the missing voice alone does not
    // make the channel free.
    return !GetChannel(index)->driverVoices[0] &&
           g_snd.chaninfo[index].soundFileInfo.loadingState == SFLS_UNLOADED;
}

// ---- other entry points ------------------------------------------------------------------------------

int SND_GetChannelLength(int index)
{
    // The result is the start delay plus the playing time: a delay of 200 and 44,100 samples at
    // 22,050 Hz give 2200. A stream without its header gives 0, while other sounds without loaded
    // data give the delay alone.
    const snd_alias_t* alias = g_snd.chaninfo[index].alias0;
    const int delay = alias ? alias->startDelay : 0;
    if (index >= SND_FIRST_STREAM_CHANNEL && index < SND_FIRST_STREAM_CHANNEL + g_snd.max_stream_channels)
    {
        const SNDStreamChannel& chan = g_StreamChannels[index - SND_FIRST_STREAM_CHANNEL];
        if (!chan.headerLoaded)
            return 0;
        return delay + SamplesToMsec(chan.soundHeader);
    }
    if (!alias || !alias->soundFile || alias->soundFile->type != SAT_LOADED || !alias->soundFile->u.loadSnd)
        return delay;
    return delay + SamplesToMsec(alias->soundFile->u.loadSnd->sound.header);
}

int SND_GetDriverCPUPercentage()
{
    return 0;
}

void SND_DriverPreUpdate(int frametime)
{
    UpdateListener();
}

void SND_DriverPostUpdate(int frametime) {}

// The driver sends nothing to the mixer's reverb sends: they stay silent from voice set-up.
void SND_Update2DChannelReverb(int index) {}

void SND_Update3DChannelReverb(int index) {}

void SND_UpdateStreamChannelReverb(int index) {}

void Snd_RemoteInit() {}
