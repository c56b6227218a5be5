// The sound driver over the host voice engine: binding voices, the frame's state machine, the drop of a
// voice the library takes away with its partner and its parked slot, pause and unpause around drops and
// start delays, pending end addresses, stream-channel queries, lengths, the mixer level, and the
// libraries' start-up and shutdown calls.
#include "tests/sound/snd_driver_fixture.h"

#include <cmath>
#include <string>

namespace
{
using sndtest::ClearSoundRecord;
using sndtest::SndDriverTest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, so each of
// them runs with the fixture's driver start and shutdown around it.
class SndDriver : public SndDriverTest
{
};

// Binding is all or nothing. A stereo request that gets its first voice but no second has to undo
// the first binding completely, in the channel, in the slot and in the library.
TEST_F(SndDriver, AStartWithoutEnoughVoicesKeepsNothing)
{
    // The voices are handed out from index 0 up, so the one left is voice 95, which belongs to
    // slot 95. The others are held at the top priority, so the request below cannot take one of
    // them instead.
    HoldFreeVoices(AX_PRIORITY_MAX, 1);
    EXPECT_EQ(AcquireChannelVoices(3, 0, true, SND_SAMPLE_PRIORITY), nullptr) << "stereo with one voice left";
    const SNDChannel* chan = GetChannel(3);
    EXPECT_EQ(chan->driverVoices[0], nullptr);
    EXPECT_EQ(chan->driverVoices[1], nullptr);
    EXPECT_TRUE(SND_Is2DChannelFree(3));
    EXPECT_EQ(State(95), VOICE_STATE_FREE);
    EXPECT_EQ(g_DriverVoices[95].voice.load(), nullptr);
    EXPECT_EQ(g_DriverVoices[95].channelIndex.load(), -1);
    EXPECT_EQ(AXHostVoice(95)->priority, AX_PRIORITY_FREE) << "the one voice got goes back to the library";

    // That voice still serves a mono start.
    ASSERT_NE(Start(3, false, SND_SAMPLE_PRIORITY), nullptr);
    EXPECT_EQ(GetChannel(3)->driverVoices[0], &g_DriverVoices[95]);
    EXPECT_EQ(State(95), VOICE_STATE_START);
    EXPECT_EQ(g_DriverVoices[95].channelIndex.load(), 3);
    // Voice 95 is now channel 3's and the rest are still held outside the driver, so a mono
    // request fails too.
    EXPECT_EQ(AcquireChannelVoices(4, 0, false, SND_SAMPLE_PRIORITY), nullptr) << "none left at all";
}

// Front-end calls only mark a slot; the audio frame acts on the mark. A start is seen through
// START, STARTED and PLAYING, a stop through RELEASE and FREE, with one frame for each step.
TEST_F(SndDriver, FramesStepAStartedVoiceToPlayingAndAStopReleasesItAFrameLater)
{
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY), nullptr);
    AXVPB* v = g_DriverVoices[0].voice.load();
    // The start has stored START in the slot, but the library's voice does not run until the next
    // frame picks that up.
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    const VoiceState expected[] = {VOICE_STATE_STARTED, VOICE_STATE_PLAYING, VOICE_STATE_PLAYING};
    for (VoiceState state : expected)
    {
        Frames(1);
        EXPECT_EQ(State(0), state);
        EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
    }
    // The stop takes effect for the listener and for the channel record at once, by the mute and
    // the cleared alias. The voice itself stays bound until the frame after it.
    SND_Stop2DChannel(0);
    EXPECT_EQ(State(0), VOICE_STATE_RELEASE);
    EXPECT_TRUE(MIXIsMute(v));
    EXPECT_EQ(g_snd.channelAliasHash[0], 0);
    EXPECT_EQ(g_snd.chaninfo[0].alias0, nullptr);
    Frames(1);
    ExpectAllSlotsFree();

    // A sample that ends by itself leaves its slot stopped until the front end stops the channel.
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY, false), nullptr);
    // At a ratio of 1.0 the 896 samples last SAMPLES / AX_FRAME_SAMPLES frames. The division
    // rounds down and the slot needs frames to change state as well, which the four extra ones
    // cover.
    Frames(int(sndtest::SAMPLES / AX_FRAME_SAMPLES) + 4);
    EXPECT_EQ(State(0), VOICE_STATE_STOPPED);
    EXPECT_NE(g_DriverVoices[0].voice.load(), nullptr);
    SND_Stop2DChannel(0);
    Frames(1);
    ExpectAllSlotsFree();
}

// Covers a voice lost to an owner outside the driver. The slot then has no voice any more, but it
// stays with its channel as DROPPED until the front end stops that channel.
TEST_F(SndDriver, AVoiceTakenFromAStereoSoundStopsItsPartner)
{
    ASSERT_NE(Start(0, true, SND_SAMPLE_PRIORITY), nullptr);
    Frames(3);
    ASSERT_EQ(State(0), VOICE_STATE_PLAYING);
    ASSERT_EQ(State(1), VOICE_STATE_PLAYING);
    // With no voice free, the next request at the top priority can be met only by taking one from
    // the driver.
    HoldFreeVoices(AX_PRIORITY_MAX);
    AXVPB* right = g_DriverVoices[1].voice.load();

    // Another owner's request takes the longest held of the driver's voices: the left one.
    ASSERT_EQ(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0), AXHostVoice(0));
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED);
    // The voice now belongs to someone else, so the slot must forget it. Compare the test further
    // down where the driver's own request causes the loss and the slot keeps the voice.
    EXPECT_EQ(g_DriverVoices[0].voice.load(), nullptr);
    EXPECT_EQ(State(1), VOICE_STATE_STOPPED) << "the partner stops at once";
    EXPECT_EQ(right->pb.state, AX_PB_STATE_STOP);
    EXPECT_FALSE(MIXHostChannelActive(AXHostVoice(0)));
    Frames(2);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED) << "a dropped slot waits for its channel's stop";
    EXPECT_FALSE(SND_Is2DChannelFree(0));

    SND_Stop2DChannel(0);
    EXPECT_EQ(State(0), VOICE_STATE_RELEASE);
    EXPECT_EQ(State(1), VOICE_STATE_RELEASE);
    Frames(1);
    for (int n : {0, 1})
    {
        EXPECT_EQ(State(n), VOICE_STATE_FREE);
        EXPECT_EQ(g_DriverVoices[n].voice.load(), nullptr);
        EXPECT_EQ(g_DriverVoices[n].channelIndex.load(), -1);
    }
    EXPECT_EQ(right->priority, AX_PRIORITY_FREE);
    // The outside owner passed a null callback, so finding null here shows that releasing slot 0
    // did not touch the voice it had lost.
    EXPECT_EQ(AXHostVoice(0)->callback, nullptr) << "the other owner keeps the voice it took";
}

// Three drops in a row, in the order the voices were acquired: slot 0 for the 3D channel 16, then
// slots 1 and 2 for the stereo channel 1.
TEST_F(SndDriver, ADroppedRightVoiceStopsTheLeftAndASpatialVoiceLosesItsArticulation)
{
    SND3DChannel* chan = static_cast<SND3DChannel*>(Start(16, false, SND_SAMPLE_PRIORITY));
    ASSERT_NE(chan, nullptr);
    // The fixture's start does not set up any articulation, so the test registers the sound
    // itself, tied to the voice that will be taken.
    chan->axartSound.axvpb = chan->driverVoices[0]->voice.load();
    AXARTAddSound(&chan->axartSound);
    chan->spatialized = true;
    ASSERT_NE(Start(1, true, SND_SAMPLE_PRIORITY), nullptr); // slots 1 and 2
    Frames(3);
    HoldFreeVoices(AX_PRIORITY_MAX);
    ASSERT_EQ(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0), AXHostVoice(0));
    // The registered sound still points at the voice just taken, so the drop has to unregister it
    // and clear the channel's flag along with it.
    EXPECT_FALSE(AXARTHostIsRegistered(&chan->axartSound));
    EXPECT_FALSE(chan->spatialized);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED);

    // This drop turns slot 2 from PLAYING to STOPPED as the partner. When voice 2 is then taken
    // too, slot 1 is already DROPPED and must not be set back to STOPPED by the same partner rule.
    ASSERT_EQ(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0), AXHostVoice(1));
    EXPECT_EQ(State(1), VOICE_STATE_DROPPED);
    ASSERT_EQ(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0), AXHostVoice(2)) << "the right one next";
    EXPECT_EQ(State(2), VOICE_STATE_DROPPED);
    EXPECT_EQ(State(1), VOICE_STATE_DROPPED) << "a dropped partner is left as it is";
    SND_Stop3DChannel(16);
    SND_Stop2DChannel(1);
    Frames(1);
    for (int n : {0, 1, 2})
        EXPECT_EQ(State(n), VOICE_STATE_FREE) << n;
}

// A request that makes the library take one of the driver's own voices.
TEST_F(SndDriver, ARequestNeverGetsTheVoiceItTookFromAPlayingChannel)
{
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY), nullptr);
    Frames(3);
    HoldFreeVoices(AX_PRIORITY_MAX);
    AXVPB* taken = AXHostVoice(0);

    // The stream request outranks the sample, so the library takes voice 0 from channel 0. Slot 0
    // still belongs to that channel until its stop, so the request cannot use it and ends with
    // nothing.
    EXPECT_EQ(AcquireChannelVoices(72, 0, false, SND_STREAM_PRIORITY), nullptr);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED);
    // Here the driver itself still holds the library's voice, so the slot must keep the pointer;
    // without it nothing could free the voice when channel 0 stops.
    EXPECT_EQ(g_DriverVoices[0].voice.load(), taken) << "parked in the slot of the channel that lost it";
    EXPECT_EQ(GetChannel(0)->driverVoices[0], &g_DriverVoices[0]);
    EXPECT_TRUE(SND_IsStreamChannelFree(72));

    // The parked voice goes back to the library with its channel's stop.
    SND_Stop2DChannel(0);
    Frames(1);
    EXPECT_EQ(State(0), VOICE_STATE_FREE);
    EXPECT_EQ(g_DriverVoices[0].voice.load(), nullptr);
    EXPECT_EQ(taken->priority, AX_PRIORITY_FREE);
}

// Slots in RELEASE belong to no channel any more, so a request may reuse one before the frame has
// freed it. Slot 0 is the older one and is taken first, but its channel has not stopped, so the
// request goes on to slot 1.
TEST_F(SndDriver, AVoiceWhoseChannelStoppedThisFrameIsHandedOverAtOnce)
{
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY), nullptr); // slot 0, held longest
    ASSERT_NE(Start(1, false, SND_SAMPLE_PRIORITY), nullptr); // slot 1
    Frames(3);
    HoldFreeVoices(AX_PRIORITY_MAX);
    // No frame runs between this stop and the request below, which keeps slot 1 in RELEASE with
    // its voice still bound.
    SND_Stop2DChannel(1);
    ASSERT_EQ(State(1), VOICE_STATE_RELEASE);

    SNDChannel* stream = AcquireChannelVoices(72, 0, false, SND_STREAM_PRIORITY);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->driverVoices[0], &g_DriverVoices[1]) << "the released voice, without waiting a frame";
    // Binding replaces RELEASE by STOPPED. It does not start the voice; a start stores START after
    // it has programmed the voice.
    EXPECT_EQ(State(1), VOICE_STATE_STOPPED);
    EXPECT_EQ(g_DriverVoices[1].channelIndex.load(), 72);
    EXPECT_EQ(g_DriverVoices[1].voice.load(), AXHostVoice(1));
    EXPECT_EQ(AXHostVoice(1)->priority, SND_STREAM_PRIORITY);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED) << "the playing channel's voice was taken first and parked";

    // If the old release were still pending, this frame would free the voice under its new
    // channel.
    Frames(1);
    EXPECT_EQ(State(1), VOICE_STATE_STOPPED) << "the frame does not release the new owner's voice";
    SND_Stop2DChannel(0);
    SND_StopStreamChannel(72);
    Frames(1);
    ExpectAllSlotsFree();
}

// Three situations share one run: a playing stereo sound, a sound inside its start delay, and a
// sound that lost a voice. Pausing sets the flag in each, but the unpause may restart only the
// first.
TEST_F(SndDriver, PauseAndUnpauseAroundDropsAndStartDelays)
{
    // A plain pause stops the voices; the unpause runs them again and moves the times.
    ASSERT_NE(Start(0, true, SND_SAMPLE_PRIORITY), nullptr);
    Frames(3);
    // Times set by hand so that the shift shows: with 250 held, the start goes from 1000 to 1250
    // and the end from 3000 to 3250.
    g_snd.chaninfo[0].startTime = 1000;
    g_snd.chaninfo[0].soundFileInfo.endtime = 3000;
    SND_Pause2DChannel(0);
    EXPECT_TRUE(g_snd.chaninfo[0].paused);
    EXPECT_EQ(State(0), VOICE_STATE_STOP);
    Frames(1);
    EXPECT_EQ(State(0), VOICE_STATE_STOPPED);
    EXPECT_EQ(g_DriverVoices[1].voice.load()->pb.state, AX_PB_STATE_STOP);
    SND_Unpause2DChannel(0, 250);
    EXPECT_FALSE(g_snd.chaninfo[0].paused);
    EXPECT_EQ(State(0), VOICE_STATE_START);
    EXPECT_EQ(State(1), VOICE_STATE_START);
    EXPECT_EQ(g_snd.chaninfo[0].startTime, 1250);
    EXPECT_EQ(g_snd.chaninfo[0].soundFileInfo.endtime, 3250);

    // Inside its start delay a sound is left to its update's countdown.
    ASSERT_NE(Start(16, false, SND_SAMPLE_PRIORITY), nullptr);
    DriverVoice* delayed = GetChannel(16)->driverVoices[0];
    // Puts the channel by hand into the condition of a sound still waiting out its delay: voice
    // bound but stopped, and 40 left to count.
    delayed->state.store(VOICE_STATE_STOPPED);
    g_snd.chaninfo[16].startDelay = 40;
    SND_Pause3DChannel(16);
    SND_Unpause3DChannel(16, 100);
    // STOP is what the pause wrote. The unpause moves the start time from 0 to 100 and clears the
    // flag, but leaves the slot for the countdown to start.
    EXPECT_EQ(delayed->state.load(), VOICE_STATE_STOP) << "no start inside the delay";
    EXPECT_FALSE(g_snd.chaninfo[16].paused);
    EXPECT_EQ(g_snd.chaninfo[16].startTime, 100);

    // A channel whose voice was taken is only marked; its unpause starts nothing.
    Frames(2);
    HoldFreeVoices(AX_PRIORITY_MAX);
    ASSERT_EQ(AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0), AXHostVoice(0));
    ASSERT_EQ(State(0), VOICE_STATE_DROPPED);
    // The pause must not write STOP over DROPPED, or the slot would no longer show that its voice
    // is gone. The unpause in turn must not store START, as slot 0 has no voice and the right one
    // would play alone.
    SND_Pause2DChannel(0);
    EXPECT_TRUE(g_snd.chaninfo[0].paused);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED);
    EXPECT_EQ(State(1), VOICE_STATE_STOPPED);
    SND_Unpause2DChannel(0, 10);
    EXPECT_FALSE(g_snd.chaninfo[0].paused);
    EXPECT_EQ(State(0), VOICE_STATE_DROPPED);
    EXPECT_EQ(State(1), VOICE_STATE_STOPPED);
}

// For streams the pause depends on the loading state and the unpause also on the start delay. The
// paused flag and the shift of the start time apply in all three cases.
TEST_F(SndDriver, AStreamIsPausedWhileLoadingAndRestartedOnlyOnceStarted)
{
    struct Case
    {
        const char* name;
        SndFileLoadingState loading;
        int startDelay;
        VoiceState afterPause, afterUnpause;
    };
    // A start delay of -1 means that none is running, while 0 still counts as inside the delay, so
    // that case stays at STOP. While the file is loading, neither call touches the slot.
    const Case cases[] = {
        {"started", SFLS_LOADED, -1, VOICE_STATE_STOP, VOICE_STATE_START},
        {"still in its start delay", SFLS_LOADED, 0, VOICE_STATE_STOP, VOICE_STATE_STOP},
        {"loading its file", SFLS_LOADING, -1, VOICE_STATE_PLAYING, VOICE_STATE_PLAYING},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(Start(75, false, SND_STREAM_PRIORITY), nullptr) << c.name;
        Frames(3);
        DriverVoice* slot = GetChannel(75)->driverVoices[0];
        // Overwrites what the fixture's start stored, after the frames have brought the voice to
        // PLAYING, so that every case begins from the same slot state.
        g_snd.chaninfo[75].soundFileInfo.loadingState = c.loading;
        g_snd.chaninfo[75].startDelay = c.startDelay;
        g_snd.chaninfo[75].startTime = 10;
        SND_PauseStreamChannel(75);
        EXPECT_TRUE(g_snd.chaninfo[75].paused) << c.name;
        EXPECT_EQ(slot->state.load(), c.afterPause) << c.name;
        SND_UnpauseStreamChannel(75, 5);
        EXPECT_FALSE(g_snd.chaninfo[75].paused) << c.name;
        EXPECT_EQ(g_snd.chaninfo[75].startTime, 15) << c.name;
        EXPECT_EQ(slot->state.load(), c.afterUnpause) << c.name;
        SND_StopStreamChannel(75);
        Frames(1);
        ExpectAllSlotsFree();
    }
}

// A new end address is handed to the frame through the slot, where zero means none is pending. The
// frame writes it to the voice and drops the loop only while the voice is still below it; until
// then it stays pending.
TEST_F(SndDriver, APendingEndBehindTheVoiceWaitsForTheLoopToBringItBack)
{
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY), nullptr);
    Frames(3);
    AXVPB* v = g_DriverVoices[0].voice.load();
    const uint32_t loopEnd = AXJoinAddress(v->pb.addr.endAddressHi, v->pb.addr.endAddressLo);
    // The voice is past this end now, and comes back below it only after its wrap.
    const uint32_t pending = SampleAddress(100);
    ASSERT_GE(AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo), pending);
    g_DriverVoices[0].endAddress.store(pending);
    int waited = 0;
    // The limit of 20 frames keeps a pending end that is never written from hanging the test; the
    // assertion after the loop then reports it.
    while (g_DriverVoices[0].endAddress.load() && waited < 20)
    {
        // The position is read before the frame, because that is what the frame compares with the
        // pending end. If the end is still pending afterwards, the voice must have been at or
        // beyond it.
        const uint32_t before = AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
        Frames(1);
        ++waited;
        if (g_DriverVoices[0].endAddress.load())
        {
            EXPECT_GE(before, pending) << "it was not above the voice";
            EXPECT_EQ(AXJoinAddress(v->pb.addr.endAddressHi, v->pb.addr.endAddressLo), loopEnd);
            EXPECT_EQ(v->pb.addr.loopFlag, 1);
        }
    }
    ASSERT_EQ(g_DriverVoices[0].endAddress.load(), 0u) << "written once the voice wrapped below it";
    EXPECT_GT(waited, 1) << "it was tried again in later frames";
    EXPECT_EQ(AXJoinAddress(v->pb.addr.endAddressHi, v->pb.addr.endAddressLo), pending);
    EXPECT_EQ(v->pb.addr.loopFlag, 0);
    // Without its loop the voice ends at the new end.
    Frames(4);
    EXPECT_EQ(State(0), VOICE_STATE_STOPPED);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
}

TEST_F(SndDriver, StreamChannelsAreBusyWhileLoadingAndHaveNoLengthBeforeTheirHeader)
{
    EXPECT_TRUE(SND_IsStreamChannelFree(72));
    g_snd.chaninfo[72].soundFileInfo.loadingState = SFLS_LOADING;
    EXPECT_FALSE(SND_IsStreamChannelFree(72)) << "loading, though no voice is bound yet";
    // The 2D query does not take the loading state into account, so it calls the same index free.
    // The general busy query must follow the stream rule for index 72.
    EXPECT_TRUE(SND_Is2DChannelFree(72));
    EXPECT_TRUE(SND_IsChannelBusy(72));

    // Stream records count from channel 72, so entry 0 is the record of that channel.
    SNDStreamChannel& stream = g_StreamChannels[0];
    alias.startDelay = 50;
    g_snd.chaninfo[72].alias0 = &alias;
    stream.soundHeader.numSamples = 96000;
    stream.soundHeader.sampleRate = 32000;
    EXPECT_EQ(SND_GetChannelLength(72), 0) << "no header yet";
    stream.headerLoaded = true;
    // The length is in milliseconds and includes the alias's start delay: 96000 * 1000 / 32000 =
    // 3000, plus 50.
    EXPECT_EQ(SND_GetChannelLength(72), 3050);
    // No voice was ever bound here, yet the stop must still clear the loading state and the header
    // flag, or the channel would stay busy and report an old length.
    SND_StopStreamChannel(72);
    EXPECT_FALSE(stream.headerLoaded);
    EXPECT_TRUE(SND_IsStreamChannelFree(72));

    // A loaded sample's length from its header, without overflow.
    struct Case
    {
        uint32_t samples, rate;
        int expect;
    };
    // Samples times 1000 over the rate, rounded down, plus the delay of 50: 2 at 3 gives 666 + 50
    // = 716, and 1 at 3000 gives 0 + 50. The largest count needs a product wider than 32 bits, and
    // a rate of zero must give the delay alone instead of a division.
    const Case cases[] = {
        {16000, 32000, 550}, {0xFFFFFFFFu, 48000, 50 + 89478485}, {2, 3, 716}, {1, 3000, 50}, {100, 0, 50}};
    LoadedSound loaded{};
    SoundFile file{};
    file.type = SAT_LOADED;
    file.u.loadSnd = &loaded;
    alias.soundFile = &file;
    g_snd.chaninfo[5].alias0 = &alias;
    for (const Case& c : cases)
    {
        loaded.sound.header.numSamples = c.samples;
        loaded.sound.header.sampleRate = c.rate;
        EXPECT_EQ(SND_GetChannelLength(5), c.expect) << c.samples << " at " << c.rate;
    }
}

TEST_F(SndDriver, AStreamStopReleasesItsReadContext)
{
    // Ties context 7 and stream 2, which is channel 74, to each other, with one read still
    // outstanding.
    g_contexts[7].streamIndex = 2;
    g_contexts[7].pendingCount = 1;
    g_StreamChannels[2].contextIndex = 7;
    ASSERT_NE(Start(74, true, SND_STREAM_PRIORITY), nullptr);
    SND_StopStreamChannel(74);
    // Both sides of the link are cut, but the pending count is left for the read's completion to
    // lower. Clearing it here would make the context look idle with a read in flight.
    EXPECT_EQ(g_contexts[7].streamIndex, -1);
    EXPECT_EQ(g_contexts[7].pendingCount.load(), 1) << "its reads in flight still complete";
    EXPECT_EQ(g_StreamChannels[2].contextIndex, -1);
    Frames(1);
    ExpectAllSlotsFree();
}

TEST_F(SndDriver, TheMixerLevelIsTruncatedWithExactEnds)
{
    struct Case
    {
        float level;
        int expect;
    };
    // The values follow 226 * log10(level), cut toward zero: 0.0002 gives -835.97 and so -835,
    // where rounding down would give -836. From 0.0001 down the result stays at -904, and from 1.0
    // up it stays at 0.
    const Case cases[] = {
        {0.0001f, -904},  {0.00005f, -904}, {0.0f, -904},   {-1.0f, -904},
        {0.00011f, -894}, {0.0002f, -835},  {0.001f, -677}, {0.01f, -452},
        {0.03f, -344},    {0.1f, -225},     {0.25f, -136},  {0.3162277638912201f, -113},
        {0.5f, -68},      {0.75f, -28},     {0.9f, -10},    {0.999f, 0},
        {1.0f, 0},        {4.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SND_LinearToMixerLevel(c.level), c.expect) << c.level;
    // Every ordered comparison with NaN is false, so a range check can let it through to the
    // conversion; it has to end at the lowest level.
    EXPECT_EQ(SND_LinearToMixerLevel(std::nanf("")), -904);
    // Rising levels never give a lower value.
    int last = -904;
    // Steps of 0.1 percent cover the range in some 9200 values, close enough to catch a dip
    // between the table's entries.
    for (float level = 0.0001f; level <= 1.0f; level *= 1.001f)
    {
        const int value = SND_LinearToMixerLevel(level);
        ASSERT_GE(value, last) << level;
        last = value;
    }
}

// ---- the libraries' start-up and shutdown ------------------------------------------------------------

std::vector<std::string> g_calls;
// Installed as the libraries' call hook; it turns each call into a text such as "AXInitEx 1", so
// that a whole sequence can be compared as one list.
void RecordCall(const char* call, uint32_t argument)
{
    g_calls.push_back(std::string(call) + " " + std::to_string(argument));
}

// The order is part of the contract: the audio interface first, then the voice library, the mixer
// and the articulator, then the modes. The frame callback comes last, so no frame enters the
// driver before everything is up.
TEST_F(SndDriver, StartUpCallsTheLibrariesInOrderForEachSoundMode)
{
    struct Case
    {
        uint8_t soundMode;
        bool interfaceUp;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> common = {"AXInitEx 1", "AXSetCompressor 0", "MIXInit 0", "AXARTInit 0",
                                             "AXARTSet3DDistanceScale 1000"};
    // Builds the expected list. AIInit appears only when the interface was down, as the driver
    // must not start it a second time.
    auto expect = [&](bool up, std::vector<std::string> modes)
    {
        std::vector<std::string> calls = {up ? "AICheckInit 1" : "AICheckInit 0"};
        if (!up)
            calls.push_back("AIInit 0");
        calls.insert(calls.end(), common.begin(), common.end());
        calls.insert(calls.end(), modes.begin(), modes.end());
        calls.push_back("AXRegisterCallback 1");
        return calls;
    };
    // Surround alone changes the voice library's mode, to 2. The value 7 is none of the three
    // modes and must be treated as stereo.
    const Case cases[] = {
        {SC_SOUND_MODE_MONO, false, expect(false, {"MIXSetSoundMode 0", "AXSetMode 0"})},
        {SC_SOUND_MODE_STEREO, false, expect(false, {"MIXSetSoundMode 1", "AXSetMode 0"})},
        {SC_SOUND_MODE_SURROUND, false, expect(false, {"MIXSetSoundMode 3", "AXSetMode 2"})},
        {SC_SOUND_MODE_STEREO, true, expect(true, {"MIXSetSoundMode 1", "AXSetMode 0"})},
        {7, true, expect(true, {"MIXSetSoundMode 1", "AXSetMode 0"})},
    };
    for (const Case& c : cases)
    {
        // The fixture has already started the driver, so each case first takes it down and resets
        // the host before starting it again.
        SND_ShutdownDriver();
        AXHostResetForTest();
        // Done before the hook is installed, so this call does not show up in the recorded list.
        if (c.interfaceUp)
            AIInit(nullptr);
        SCHostSetSoundMode(c.soundMode);
        g_calls.clear();
        AXHostSetLibraryCallHook(RecordCall);
        // Zeroes the flags and the channel limits, so the values checked below must come from this
        // start and not from the one before.
        ClearSoundRecord();
        EXPECT_TRUE(SND_InitDriver());
        AXHostSetLibraryCallHook(nullptr);
        EXPECT_EQ(g_calls, c.calls) << int(c.soundMode) << " " << c.interfaceUp;
        EXPECT_TRUE(g_snd.Initialized2d);
        EXPECT_TRUE(g_snd.Initialized3d);
        EXPECT_EQ(g_snd.max_2D_channels, 16);
        EXPECT_EQ(g_snd.max_3D_channels, 56);
        EXPECT_EQ(g_snd.max_stream_channels, 10);
    }
    // The channels form one index range: 0 to 15 are 2D, 16 to 71 are 3D and 72 to 81 are streams.
    // These indices lie at the borders, where a wrong offset would show.
    EXPECT_EQ(GetChannel(15)->index, 15);
    EXPECT_EQ(GetChannel(16)->index, 16);
    EXPECT_EQ(GetChannel(71)->index, 71);
    EXPECT_EQ(GetChannel(81)->index, 81);
    for (const SNDStreamChannel& s : g_StreamChannels)
    {
        EXPECT_EQ(s.contextIndex, -1);
        EXPECT_EQ(s.file.handle, 0);
        ASSERT_NE(s.leftBuffer, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.leftBuffer) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.rightBuffer) % 32, 0u);
        // Either buffer may come first in memory, hence the absolute distance; at least one
        // buffer's size apart, they cannot overlap.
        EXPECT_GE(std::abs(s.rightBuffer - s.leftBuffer), SND_STREAM_BUFFER_BYTES);
    }
    EXPECT_EQ(g_contexts[99].streamIndex, -1);
    ExpectAllSlotsFree();
}

TEST_F(SndDriver, ShutdownQuitsTheLibrariesInOrderAndKeepsTheChannels)
{
    ASSERT_NE(Start(0, false, SND_SAMPLE_PRIORITY), nullptr);
    g_calls.clear();
    AXHostSetLibraryCallHook(RecordCall);
    SND_ShutdownDriver();
    AXHostSetLibraryCallHook(nullptr);
    // The callback goes first, so no frame can enter the driver while the libraries close. They
    // then quit in the reverse of their start order.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"AXRegisterCallback 0", "AXARTQuit 0", "MIXQuit 0", "AXQuit 0"}));
    EXPECT_NE(GetChannel(0)->driverVoices[0], nullptr) << "no channel is stopped";
    const uint64_t frames = AXHostFrameCount();
    // The host still counts a frame, but slot 0 stays at START, which the driver's own frame would
    // have moved to STARTED.
    Frames(1);
    EXPECT_EQ(AXHostFrameCount(), frames + 1);
    EXPECT_EQ(State(0), VOICE_STATE_START) << "the driver's frame no longer runs";
    ASSERT_TRUE(SND_InitDriver()); // for the fixture's own shutdown
}
} // namespace
