// Starting loaded samples: where in the sample a start begins, the voices' addresses, converter and mixer
// channel, articulation of mono 3-D sounds only, starts held by a delay or a pause, the voices a start
// needs, and the right side of a stereo sample playing its own data.
#include "tests/sound/snd_play_fixture.h"

#include "core/q_math.h"
#include "host/mix/mix.h"
#include "sound/snd_levels.h"
#include "sound/snd_sample.h"

#include <climits>
#include <set>

namespace
{
using namespace sndtest;

// The sounds are started through Play or a hand-built request, then checked in three places: the
// channel's record in g_snd.chaninfo, the driver's channel object, and the voice's parameter
// block.
class SndSampleStart : public SndPlayTest
{
  protected:
    // A start request as the play request fills it.
    static SndStartAliasInfo Request(const char* name)
    {
        SndStartAliasInfo info{};
        // Both aliases are the same one, so the request has no second sound to mix in.
        info.alias0 = info.alias1 = A(name);
        info.sndEnt = SND_MakeEntHandle(0, 1, false);
        info.volModStart = 1.0f;
        // Copied from the alias when the request is built; a test that wants another delay sets it
        // on the returned info.
        info.startDelay = info.alias0->startDelay;
        info.timescale = true;
        info.system = SASYS_CGAME;
        return info;
    }
    // Where the channel's sound began, from its end time.
    static int StartMsec(int index)
    {
        // The end time less the current time is what is left to play, and the rest of the length
        // was skipped. A 2000 ms sound ending at 6000 when the time is 5000 has 1000 left, so it
        // began at 1000. This holds only while g_snd.time is still the time of the start.
        const snd_channel_info_t& c = g_snd.chaninfo[index];
        return c.totalMsec - (c.soundFileInfo.endtime - g_snd.time);
    }
    // Takes free voices until only the given number is left, and returns how many it took. With
    // that many or fewer free already, it takes none.
    static int HoldFreeVoices(int leave)
    {
        int free = 0;
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            if (AXHostVoice(i)->priority == AX_PRIORITY_FREE)
                ++free;
        int held = 0;
        // They are taken at the top priority so that a later start does not win one back.
        for (; free > leave; --free, ++held)
            AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0);
        return held;
    }
};

TEST_F(SndSampleStart, AFractionStartsPartWayAndDoesNotWait)
{
    // A time other than 0 makes the end time differ from the time left, so mixing up the two would
    // show.
    g_snd.time = 5000;
    SndStartAliasInfo info = Request("shot");
    // Half of 2000 ms skips 1000, so the end is 5000 + 1000 = 6000. The 300 ms delay set next must
    // be dropped: the channel's startDelay is expected to be 0.
    info.fraction = 0.5f;
    info.startDelay = 300;
    int channel = -1;
    const int id = SND_StartAlias2DSample(&info, &channel);
    ASSERT_NE(id, -1);
    EXPECT_EQ(channel, ChannelOf(id)) << "started at once, so reported";
    const snd_channel_info_t& c = g_snd.chaninfo[channel];
    EXPECT_EQ(c.totalMsec, 2000);
    EXPECT_EQ(c.soundFileInfo.endtime, 6000);
    EXPECT_EQ(c.startDelay, 0);
    EXPECT_EQ(c.soundFileInfo.srcChannelCount, 1);
    EXPECT_EQ(c.soundFileInfo.loadingState, SFLS_LOADED);
    // The sample runs at 1000 Hz, so 1000 ms in is sample 1000; the voice's address counts
    // nibbles, hence the conversion.
    EXPECT_EQ(Current(Voice(channel)), DataNibble(A("shot")) + NibbleOfSample(1000));
    EXPECT_EQ(StateOf(channel), VOICE_STATE_START);
}

TEST_F(SndSampleStart, TheStartOffsetOfARequest)
{
    struct Case
    {
        const char* what;
        int timeshift;
        int id; // 0: started, -1: refused
        int startMsec;
    };
    // The limit is inclusive: a shift of 2000 on a 2000 ms sound still starts, with nothing left
    // to play, while 2001 is refused. A negative shift is raised to 0.
    const Case cases[] = {
        {"the length itself", 2000, 0, 2000},
        {"one ms past the length", 2001, -1, 0},
        {"part-way", 700, 0, 700},
        {"before the start begins at the start", -500, 0, 0},
    };
    for (const Case& k : cases)
    {
        // Every channel is emptied first, so that Busy() counts only what this case started.
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        const int id = Play("shot", 1, kOrigin, k.timeshift);
        if (k.id == -1)
        {
            EXPECT_EQ(id, -1) << k.what;
            EXPECT_EQ(Busy(), 0) << k.what;
            continue;
        }
        ASSERT_NE(id, -1) << k.what;
        const int index = ChannelOf(id);
        EXPECT_EQ(StartMsec(index), k.startMsec) << k.what;
        // At 1000 Hz a millisecond is one sample, so the expected start serves directly as the
        // sample index.
        EXPECT_EQ(Current(Voice(index)), DataNibble(A("shot")) + NibbleOfSample(uint32_t(k.startMsec)))
            << k.what;
    }
}

TEST_F(SndSampleStart, RandomStartsFallOn256Ms)
{
    A("shot")->flags |= SND_FLAG_RANDOM_START;
    A("blip")->flags |= SND_FLAG_RANDOM_START;
    std::set<int> starts;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        // A fixed seed for each pass makes the same starts come up on every run.
        Q_srand(seed);
        const int id = Play("shot");
        ASSERT_NE(id, -1);
        const int start = StartMsec(ChannelOf(id));
        // Together with the next check this allows eight starts, 0 to 7 * 256 = 1792, in a 2000 ms
        // sound.
        EXPECT_EQ(start % 256, 0) << start;
        EXPECT_LE(start, 2000);
        starts.insert(start);
        Stop(ChannelOf(id));

        const int blip = Play("blip");
        ASSERT_NE(blip, -1);
        EXPECT_EQ(StartMsec(ChannelOf(blip)), 0) << "shorter than 256 ms: always from the start";
        Stop(ChannelOf(blip));
    }
    // Without this, a start stuck at 0 would pass all the checks above.
    EXPECT_GT(starts.size(), 3u);
}

TEST_F(SndSampleStart, OnlyMonoThreeDSoundsAreArticulated)
{
    struct Case
    {
        const char* alias;
        bool threeD;
        bool articulated;
        int pans[2]; // -1: no such voice
    };
    const Case cases[] = {
        {"shot", false, false, {64, -1}},
        {"shot3d", true, true, {64, -1}},
        {"stereo", false, false, {0, 127}},
        {"stereo3d", true, false, {0, 127}},
    };
    for (const Case& k : cases)
    {
        snd_alias_t* a = A(k.alias);
        // Equal ends leave no range to draw the volume from, so the level expected below is exact.
        a->volMin.raw = a->volMax.raw = 16384; // 0.5: 226 log10 0.5 = -68 tenths of a decibel
        const int id = Play(k.alias);
        ASSERT_NE(id, -1) << k.alias;
        const int index = ChannelOf(id);
        EXPECT_EQ(index >= SND_FIRST_3D_CHANNEL, k.threeD) << k.alias;
        SNDChannel* chan = GetChannel(index);
        EXPECT_EQ(chan->spatialized, k.articulated) << k.alias;
        if (k.threeD)
        {
            // The cast holds only for channels from SND_FIRST_3D_CHANNEL up, which is why it
            // stands under the threeD test.
            SND3DChannel* spatial = static_cast<SND3DChannel*>(chan);
            // A stereo 3-D sound has a 3-D channel too, yet must not be registered for
            // articulation.
            EXPECT_EQ(AXARTHostIsRegistered(&spatial->axartSound), k.articulated) << k.alias;
            if (k.articulated)
            {
                EXPECT_EQ(spatial->axartSound.axvpb, Voice(index));
                EXPECT_EQ(spatial->axartSound.sampleRate, 1000u);
                // The articulation volume is the same -68 tenths of a decibel, held as 16.16 fixed
                // point.
                EXPECT_EQ(spatial->axartVolume.attenuation, -68 * 65536);
            }
        }
        for (int side = 0; side < 2; ++side)
        {
            if (k.pans[side] < 0)
            {
                EXPECT_EQ(chan->driverVoices[side], nullptr) << k.alias;
                continue;
            }
            AXVPB* v = Voice(index, side);
            // 64 is the centre for a mono voice; a stereo pair is set hard left (0) and hard right
            // (127).
            EXPECT_EQ(MIXGetPan(v), k.pans[side]) << k.alias << " side " << side;
            EXPECT_EQ(MIXGetInput(v), -68) << k.alias << " side " << side;
            // -904 is -90.4 dB, so practically nothing goes to the first auxiliary bus.
            EXPECT_EQ(MIXGetAuxA(v), -904) << k.alias;
            EXPECT_EQ(StateOf(index, side), VOICE_STATE_START) << k.alias;
        }
    }
}

TEST_F(SndSampleStart, HeldStartsAreNotReported)
{
    struct Case
    {
        const char* what;
        const char* alias;
        uint16_t startDelay;
        bool paused;
        int bus;
        bool startsNow;
    };
    const Case cases[] = {
        {"a delayed 2-D sound", "shot", 100, false, BUS_STOP_ON_DEATH, false},
        {"a delayed 3-D sound", "shot3d", 100, false, BUS_STOP_ON_DEATH, false},
        {"paused on a pausable bus", "blip", 0, true, BUS_STOP_ON_DEATH, false},
        {"paused on a bus that plays on", "tail", 0, true, BUS_KEEPS_PLAYING, true},
        {"neither", "chain_a", 0, false, BUS_STOP_ON_DEATH, true},
    };
    for (const Case& k : cases)
    {
        for (int i = 0; i < SND_MAX_CHANNELS; ++i)
            Stop(i);
        // Set before the sound is played, because whether a start is held is decided as it is
        // made.
        g_snd.paused = k.paused;
        snd_alias_t* a = A(k.alias);
        a->startDelay = k.startDelay;
        // The bus bits are added and stay on the alias, so each case uses an alias of its own; a
        // reused one would carry two buses' bits.
        a->flags |= BusFlags(k.bus);
        int channel = -1;
        const int id = PlayReporting(k.alias, &channel);
        ASSERT_NE(id, -1) << k.what;
        const int index = ChannelOf(id);
        // A held start still returns an id and owns a channel. Only the reported channel is -1,
        // and its voice waits in the stopped state.
        EXPECT_EQ(channel, k.startsNow ? index : -1) << k.what;
        EXPECT_EQ(StateOf(index), k.startsNow ? VOICE_STATE_START : VOICE_STATE_STOPPED) << k.what;
        EXPECT_EQ(g_snd.chaninfo[index].startDelay, k.startDelay) << k.what;
        // The channel is marked paused only if the pause held it: on the bus that plays on, it
        // starts unmarked during the same pause.
        EXPECT_EQ(g_snd.chaninfo[index].paused, k.paused && !k.startsNow) << k.what;
    }
    g_snd.paused = false;
}

TEST_F(SndSampleStart, AStereoSampleNeedsAPairOfVoices)
{
    // One free voice is enough for a mono sample and one short for a stereo pair.
    HoldFreeVoices(1);
    EXPECT_EQ(Play("stereo"), -1);
    EXPECT_EQ(Busy(), 0) << "the chosen channel is left to no one";
    const int mono = Play("shot");
    EXPECT_NE(mono, -1) << "the one voice left plays a mono sample";
    // The mono sound has now taken the last voice, so even another mono start is refused.
    EXPECT_EQ(Play("blip"), -1);
}

TEST_F(SndSampleStart, TheRightVoiceOfAStereoSamplePlaysItsOwnData)
{
    const int id = Play("stereo");
    ASSERT_NE(id, -1);
    const int index = ChannelOf(id);
    const WiiSoundHeader& h = SoundOf(A("stereo")).header;
    const uint32_t data = DataNibble(A("stereo"));
    const AXVPB* right = Voice(index, 1);
    // The right half lies h.size nibbles after the left, and the 2 more step over the header
    // nibbles that open an ADPCM frame. The loop and end addresses are offset by h.size in the
    // same way.
    EXPECT_EQ(Current(right), data + h.size + 2) << "its own half's first sample";
    EXPECT_EQ(AXJoinAddress(right->pb.addr.loopAddressHi, right->pb.addr.loopAddressLo),
              data + h.size + h.channel[1].sa);
    EXPECT_EQ(AXJoinAddress(right->pb.addr.endAddressHi, right->pb.addr.endAddressLo),
              data + h.size + h.channel[1].ea);
    AXHostStepFrame();
    AXHostStepFrame();
    // Each side's frames hold one nibble, scaled by 16: the left 1, the right -3.
    int16_t left[64], rightPcm[64];
    AXHostRenderVoice(Voice(index, 0), left, 64);
    AXHostRenderVoice(Voice(index, 1), rightPcm, 64);
    for (int i = 32; i < 64; ++i)
    {
        // The two sides hold different values, so a right voice reading the left half would give
        // 16 instead of -48.
        EXPECT_EQ(left[i], 16) << i;
        EXPECT_EQ(rightPcm[i], -48) << i;
    }
}

TEST_F(SndSampleStart, AVoiceSetUp)
{
    struct Case
    {
        int playbackRate;
        uint32_t ratio; // 16.16 input samples an output sample
    };
    // The ratio is the playback rate over the 32000 Hz output: 16000 gives 0.5, or 0x8000, and
    // 1000 gives 1/32, or 0x800. INT_MAX would need more than 32 bits, so it stops at 0xFFFFFF00,
    // the largest float below 2^32.
    const Case cases[] = {
        {32000, 0x10000},       {16000, 0x8000}, {1000, 0x800}, {-8000, 0}, // a pitch driven below 0
        {INT_MAX, 0xFFFFFF00u}, // the top of what the record holds
    };
    SNDChannel* chan = AcquireChannelVoices(3, 0, false, SND_SAMPLE_PRIORITY);
    ASSERT_NE(chan, nullptr);
    WiiSound* sound = &A("shot")->soundFile->u.loadSnd->sound;
    for (const Case& k : cases)
    {
        // The same voice is set up again for each rate, so every field checked below must be
        // written anew and not left from the pass before.
        InitADPCMVoice(chan->driverVoices[0], sound, false, 0, 1.0f, k.playbackRate, 0);
        const AXVPB* v = chan->driverVoices[0]->voice.load();
        EXPECT_EQ(AXJoinAddress(v->pb.src.ratioHi, v->pb.src.ratioLo), k.ratio) << k.playbackRate;
        EXPECT_EQ(v->pb.src.currentAddressFrac, 0);
        EXPECT_EQ(v->srcType, 1u);
        EXPECT_EQ(v->pb.type, AX_PB_TYPE_NORMAL);
        EXPECT_EQ(v->pb.addr.loopFlag, 0) << "the sample does not loop";
        EXPECT_EQ(v->pb.adpcm.pred_scale, 0x04);
        EXPECT_EQ(MIXGetInput(const_cast<AXVPB*>(v)), 0);
        // The base rate is the sample's own 1000 Hz and does not follow the playback rate asked
        // for.
        EXPECT_EQ(chan->driverVoices[0]->baseSampleRate, 1000u);
        // Setting a voice up does not start it; that is a separate step.
        EXPECT_EQ(chan->driverVoices[0]->state.load(), VOICE_STATE_STOPPED);
    }
    Stop(3);
}
} // namespace
