// The driver against audio frames raised by a host worker as interrupts, so that one comes in at every
// switch point and time-base read of the main thread, including those inside the driver's own library
// calls; and the frames and the mixer allocating nothing once the driver has started.
#include "tests/sound/snd_driver_fixture.h"

#include "host/os/os_control.h"
#include "support/heap_count.h"

#include <atomic>
#include <string>
#include <thread>

namespace
{
using sndtest::SndDriverTest;

// A small generator of our own, so that every run replays the same requests.
struct Lcg
{
    uint32_t state;
    uint32_t Next(uint32_t bound)
    {
        state = state * 1103515245u + 12345u;
        return ((state >> 16) & 0x7FFF) % bound;
    }
};

constexpr int POOL[] = {0, 1, 2, 3, 16, 17, 18, 19, 20, 72, 73, 74, 75};

class SndDriverThreads : public SndDriverTest
{
  protected:
    std::thread worker;
    std::atomic<bool> stopFrames{false};
    std::atomic<bool> workerDone{false};
    std::vector<AXVPB*> foreign; // voices held by an owner outside the driver

    void TearDown() override
    {
        StopFrames();
        SndDriverTest::TearDown();
    }

    // The worker keeps one frame waiting for the processor at all times.
    void StartFrames()
    {
        worker = std::thread(
            [this]
            {
                while (!stopFrames.load())
                    OSHostRunInterrupt(AXHostRunFrame);
                workerDone.store(true);
            });
    }
    void StopFrames()
    {
        if (!worker.joinable())
            return;
        stopFrames.store(true);
        // The frame it waits with runs at one of these reads.
        while (!workerDone.load())
            OSGetTime();
        worker.join();
    }

    static bool InUse(int index) { return GetChannel(index)->driverVoices[0] != nullptr; }

    static bool Playing(VoiceState s)
    {
        return s == VOICE_STATE_START || s == VOICE_STATE_STARTED || s == VOICE_STATE_PLAYING;
    }

    static void Pause(int index)
    {
        if (index >= SND_FIRST_STREAM_CHANNEL)
            SND_PauseStreamChannel(index);
        else if (index >= SND_FIRST_3D_CHANNEL)
            SND_Pause3DChannel(index);
        else
            SND_Pause2DChannel(index);
    }
    static void Unpause(int index, int held)
    {
        if (index >= SND_FIRST_STREAM_CHANNEL)
            SND_UnpauseStreamChannel(index, held);
        else if (index >= SND_FIRST_3D_CHANNEL)
            SND_Unpause3DChannel(index, held);
        else
            SND_Unpause2DChannel(index, held);
    }

    // The front end's end detection: a channel whose voice 0 no longer plays is stopped.
    static void Update()
    {
        for (int index : POOL)
        {
            const SNDChannel* chan = GetChannel(index);
            const snd_channel_info_t& info = g_snd.chaninfo[index];
            if (!chan->driverVoices[0] || info.paused)
                continue;
            if (!Playing(chan->driverVoices[0]->state.load()))
                Stop(index);
        }
    }

    // No slot serves two channels, and every slot a channel holds names it.
    static bool Consistent(std::string* why)
    {
        const SNDChannel* owner[SND_DRIVER_VOICES] = {};
        for (int index = 0; index < SND_MAX_CHANNELS; ++index)
        {
            const SNDChannel* chan = GetChannel(index);
            for (int k = 0; k < 2; ++k)
            {
                const DriverVoice* slot = chan->driverVoices[k];
                if (!slot || (k == 1 && !chan->driverVoices[0]))
                    continue;
                if (owner[slot->index] && owner[slot->index] != chan)
                {
                    *why = "slot " + std::to_string(slot->index) + " serves two channels";
                    return false;
                }
                owner[slot->index] = chan;
                const VoiceState s = slot->state.load();
                if (s == VOICE_STATE_FREE || s == VOICE_STATE_RELEASE)
                {
                    *why = "channel " + std::to_string(index) + " holds a slot in state " + std::to_string(s);
                    return false;
                }
                if (slot->channelIndex.load() != index)
                {
                    *why = "slot " + std::to_string(slot->index) + " names another channel";
                    return false;
                }
            }
        }
        return true;
    }

    void Step(Lcg& rng)
    {
        const int index = POOL[rng.Next(sizeof(POOL) / sizeof(POOL[0]))];
        const bool stream = index >= SND_FIRST_STREAM_CHANNEL;
        switch (rng.Next(8))
        {
        case 0:
        case 1:
            if (!InUse(index) && !g_snd.channelAliasHash[index])
            {
                const uint32_t priority = stream ? SND_STREAM_PRIORITY : SND_SAMPLE_PRIORITY;
                if (!Start(index, rng.Next(2) == 0, priority, rng.Next(3) != 0))
                    SND_SetPlaybackIdNotPlayed(index);
            }
            break;
        case 2:
            if (InUse(index) || g_snd.channelAliasHash[index])
                Stop(index);
            break;
        case 3:
            if (InUse(index) && !g_snd.chaninfo[index].paused)
                Pause(index);
            else if (InUse(index))
                Unpause(index, int(rng.Next(100)));
            break;
        case 4:
            if (InUse(index))
                GetChannel(index)->driverVoices[0]->endAddress.store(
                    SampleAddress(rng.Next(sndtest::SAMPLES)));
            break;
        case 5:
            Update();
            break;
        case 6:
            OSYieldThread();
            break;
        default:
            break;
        }
        OSGetTime();
    }
};

TEST_F(SndDriverThreads, RandomRequestsAgainstFramesAtEverySwitchPointLeaveNothingHeld)
{
    StartFrames();
    Lcg rng{12345};
    std::string why;
    for (int sequence = 0; sequence < 10000; ++sequence)
    {
        // Voices are scarce: all but a few are held elsewhere beyond any request's reach, so that streams
        // take the samples' voices and the library takes the driver's own.
        foreign.clear();
        const int leave = 2 + int(rng.Next(10));
        while (true)
        {
            int free = 0;
            for (int i = 0; i < AX_MAX_VOICES; ++i)
                free += AXHostVoice(i)->priority == AX_PRIORITY_FREE;
            if (free <= leave)
                break;
            foreign.push_back(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0));
        }
        const int steps = 1 + int(rng.Next(16));
        for (int s = 0; s < steps; ++s)
        {
            Step(rng);
            ASSERT_TRUE(Consistent(&why)) << "sequence " << sequence << ": " << why;
        }
        for (int index = 0; index < SND_MAX_CHANNELS; ++index)
            if (InUse(index) || g_snd.channelAliasHash[index])
                Stop(index);
        AXHostStepFrame(); // at least one frame after the last stop, whatever the worker did
        for (int n = 0; n < SND_DRIVER_VOICES; ++n)
        {
            const DriverVoice& slot = g_DriverVoices[n];
            ASSERT_EQ(slot.state.load(), VOICE_STATE_FREE) << "sequence " << sequence << " slot " << n;
            ASSERT_EQ(slot.voice.load(), nullptr) << "sequence " << sequence << " slot " << n;
            ASSERT_EQ(slot.channelIndex.load(), -1) << "sequence " << sequence << " slot " << n;
            const AXVPB* v = AXHostVoice(n);
            ASSERT_FALSE(v->priority != AX_PRIORITY_FREE && v->callback == VoiceCallback)
                << "sequence " << sequence << ": voice " << n << " leaked";
        }
        for (AXVPB* v : foreign)
            if (v->callback == nullptr && v->priority != AX_PRIORITY_FREE)
                AXFreeVoice(v);
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            ASSERT_EQ(AXHostVoice(i)->priority, AX_PRIORITY_FREE)
                << "sequence " << sequence << " voice " << i;
    }
    StopFrames();
    ExpectAllSlotsFree();
}

TEST_F(SndDriverThreads, FramesAndTheMixerAllocateNothingAfterStartUp)
{
    for (int index : {0, 1, 16, 72})
        ASSERT_NE(
            Start(index, index == 1 || index == 72, index >= 72 ? SND_STREAM_PRIORITY : SND_SAMPLE_PRIORITY),
            nullptr);
    SND3DChannel* spatial = static_cast<SND3DChannel*>(GetChannel(16));
    // The channel's record outlives earlier tests' 3-D sounds: its articulator list starts afresh.
    AXARTInitSound(&spatial->axartSound, spatial->driverVoices[0]->voice.load(),
                   spatial->axartSound.sampleRate);
    AXARTInit3D(&spatial->axart3d);
    AXARTInitArtVolume(&spatial->axartVolume);
    AXARTAddArticulator(&spatial->axartSound, &spatial->axart3d.art);
    AXARTAddArticulator(&spatial->axartSound, &spatial->axartVolume.art);
    AXARTAddSound(&spatial->axartSound);
    spatial->spatialized = true;
    int16_t pcm[AX_FRAME_SAMPLES * 2];

    HeapCount_Start();
    Frames(4);
    GetChannel(0)->driverVoices[0]->endAddress.store(SampleAddress(sndtest::SAMPLES / 2));
    SND_Pause2DChannel(1);
    Frames(2);
    SND_Unpause2DChannel(1, 10);
    HoldFreeVoices(AX_PRIORITY_MAX);
    AcquireChannelVoices(73, 0, false, SND_STREAM_PRIORITY); // takes a sample's voice
    Frames(2);
    MIXHostRenderFrame(AXHostVoice(0), AX_MAX_VOICES, pcm);
    for (int index : {0, 1, 16, 72, 73})
        Stop(index);
    Frames(2);
    const int allocations = HeapCount_Stop();
    EXPECT_EQ(allocations, 0);
    for (int i = 0; i < AX_MAX_VOICES; ++i)
        if (AXHostVoice(i)->callback == nullptr)
            AXFreeVoice(AXHostVoice(i));
    ExpectAllSlotsFree();
}
} // namespace
