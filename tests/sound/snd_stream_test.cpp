// Streamed sounds on the host disc: stream files written from synthesised sound, their reads held and
// released by hand, the rings' contents after each fill, the voices' ends, restarts and wraps, the PCM of
// a stream against its decoded source, and the failures a stream meets on the way.
#include "tests/sound/snd_play_fixture.h"

#include "core/com_print.h"
#include "core/stream_file.h"
#include "host/dvd/dvd_control.h"
#include "host/mix/mix.h"
#include "platform/kes/kes_internal.h"
#include "sound/snd_stream.h"
#include "support/heap_count.h"
#include "support/test_support.h"
#include "tools/adpcm_encoder.h"
#include "tools/ff_sound_synth.h"
#include "tools/sound_files.h"

#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using sndtest::BusFlags;
using sndtest::SndPlayTest;

constexpr int SND_FLAG_PRIMED = 3 << 13;
constexpr int MUSIC_BUS = 1;
// A channel's ring is two of these halves, called side 0 and side 1 below. The byte counts written
// out in the tests, such as 7,232 and 9,152, follow from a half of 16,384 bytes.
constexpr uint32_t HALF = SND_STREAM_HALF_BYTES;
constexpr int FIRST = SND_FIRST_STREAM_CHANNEL;

// A stream file's source: each channel's synthesised PCM and its encoding.
struct StreamSource
{
    std::vector<AdpcmEncoded> channels;
    std::vector<uint8_t> file;
};

// Samples of a channel whose data takes `bytes` bytes (whole 8-byte frames).
std::vector<int16_t> Tone(uint32_t bytes, int side)
{
    // Whole frames only: 10,000 bytes are 1,250 frames of 14 samples, or 17,500 samples. A
    // remainder of less than a frame would be dropped.
    const uint32_t samples = bytes / ADPCM_FRAME_BYTES * ADPCM_FRAME_SAMPLES;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i)
    {
        const float t = float(i) / 32000.0f;
        // The two sides get different pitches, so swapped channels cannot compare equal.
        const float f = side ? 523.25f : 220.0f;
        // The two parts add up to 12,000 at most, which stays inside 16 bits.
        pcm[i] = int16_t(9000.0f * sinf(6.2831853f * f * t) + 3000.0f * sinf(6.2831853f * 3.1f * f * t));
    }
    return pcm;
}

class SndStream : public SndPlayTest
{
  protected:
    std::vector<uint8_t> kesMem;
    // Deques, because adding to their end leaves earlier elements where they are. The aliases
    // point at sound files, those at primes, and the primes into the bytes of a source; a growing
    // vector would move them from under those pointers.
    std::deque<StreamSource> sources;
    std::deque<SoundFile> files;
    std::deque<PrimedSound> primes;
    std::deque<snd_alias_t> aliases;

    void SetUp() override
    {
        SndPlayTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        kesResetForTest();
        g_streamFile = nullptr;
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
    }
    void TearDown() override
    {
        // The order matters. Held reads are released first, since a test that stopped early may
        // have left some; then the channels stop and the reads run out while files, rings and
        // library memory still exist. Files are closed next, and the disc and the library are
        // reset last.
        DVDHostHoldReads(false);
        for (int i = FIRST; i < SND_MAX_CHANNELS; ++i)
            SND_StopStreamChannel(i);
        Pump();
        for (SNDStreamChannel& chan : g_StreamChannels)
            StreamFileClose(&chan.file);
        Pump();
        DVDHostResetForTest();
        kesResetForTest();
        g_streamFile = nullptr;
        SndPlayTest::TearDown();
    }

    // Writes the stream files given so far and starts the file library over the disc. The transfers the
    // disc takes whole are multiples of 32 bytes: the library bounces the others (a 10,000-byte read).
    void Mount(kesBufferMode mode = KES_BUFFER_MODE_UNALIGNED)
    {
        Disc().MountDisc();
        kesInitParams params = {16, 2, 64, mode, KES_THREAD_MODE_SINGLE, nullptr};
        // kesInit returns the number of bytes the library needs, and kesStart works in that memory
        // until the reset. A second Mount in one test replaces it, so the streams before it have
        // to be stopped and pumped first.
        kesMem.assign(kesInit(&params), 0);
        kesStart(kesMem.data());
    }

    // A stream file "sound/test/<name>.wds" of bytes per channel.
    StreamSource& WriteStream(const char* name, uint32_t bytes, bool stereo)
    {
        // The reference stays good while further streams are written, as the sources are in a
        // deque.
        StreamSource& s = sources.emplace_back();
        for (int side = 0; side < (stereo ? 2 : 1); ++side)
        {
            const std::vector<int16_t> pcm = Tone(bytes, side);
            s.channels.push_back(AdpcmEncode(pcm.data(), uint32_t(pcm.size())));
        }
        // Filled in after the loop because it takes addresses of the vector's elements, which the
        // second push_back may move. A mono stream leaves the second entry null.
        SoundChannelInfo info[2] = {{&s.channels[0], 0}, {stereo ? &s.channels[1] : nullptr, 0}};
        s.file = SoundStreamBytes(info, stereo ? 2 : 1, 32000, false);
        // Has to happen before Mount, which puts the files written so far on the disc.
        Disc().WriteDiscFile(std::string("sound/test/") + name + ".wds", s.file);
        return s;
    }

    // An alias of the music bus streaming "test\\<name>"; primed with the file's first bytes when asked.
    snd_alias_t* StreamAlias(const char* name, int flags, const StreamSource* primeFrom = nullptr,
                             const char* dir = "test")
    {
        SoundFile& f = files.emplace_back();
        f.type = primeFrom ? SAT_PRIMED : SAT_STREAMED;
        f.exists = 1;
        f.u.streamSnd.filename.fileIndex = 0;
        f.u.streamSnd.filename.info.raw.dir = dir;
        f.u.streamSnd.filename.info.raw.name = name;
        f.u.streamSnd.primeSnd = nullptr;
        if (primeFrom)
        {
            PrimedSound& p = primes.emplace_back();
            // The header and two halves hold the first interleave block of both channels, enough
            // for a stereo stream to fill side 0 without a read. A shorter file is taken whole.
            const size_t n = std::min<size_t>(primeFrom->file.size(), SND_STREAM_HEADER_BYTES + 2 * HALF);
            // Points into the source's own bytes without copying, so the source has to outlive the
            // alias.
            p.buffer = const_cast<uint8_t*>(primeFrom->file.data());
            p.size = uint32_t(n);
            f.u.streamSnd.primeSnd = &p;
        }
        // Starts as a copy of the fixture's alias, so that what is not set below has usable
        // values. The flags are replaced, not added to.
        snd_alias_t& a = aliases.emplace_back(*A("shot"));
        a.aliasName = name;
        // Has to be the hash of the new name, since the copy brought the hash of the old one.
        a.aliasNameHash = int(DB_HashName(name));
        a.flags = (primeFrom ? SND_FLAG_PRIMED : sndtest::SND_FLAG_STREAMED) | BusFlags(MUSIC_BUS) | flags;
        a.soundFile = &f;
        return &a;
    }

    static int PlayStream(const snd_alias_t* alias)
    {
        return SND_PlaySoundAlias(alias, SND_MakeEntHandle(0, 1, false), kOrigin, 0, SASYS_CGAME);
    }

    // Lets the file library and the disc run every read that is not held.
    static void Pump()
    {
        // Takes several rounds: a read passed to the disc by kesUpdate gets its data in the drain
        // after it, and whatever that completion sets off waits for the next round.
        for (int i = 0; i < 8; ++i)
        {
            kesUpdate();
            DVDHostDrain();
        }
    }
    static void Update(int index, int frametime = 16)
    {
        // An ended channel is skipped, so loops may go on calling this after the sound is over.
        if (SND_IsChannelBusy(index))
            SND_UpdateStreamChannel(index, frametime);
    }
    // Header and first fill, then the start: the channel's voices run.
    static void Arrive(int index)
    {
        // The first round brings the header and asks for the first fill; the second brings that
        // fill and starts the voices. No audio frame is stepped, so the voices have not moved
        // afterwards. The loop ends on an update, so a test that needs a read asked for there has
        // to pump again.
        for (int i = 0; i < 3; ++i)
        {
            Pump();
            Update(index);
        }
    }

    static SNDStreamChannel& Chan(int index) { return g_StreamChannels[index - FIRST]; }
    // Voice addresses count nibbles, two to a byte, hence the factor.
    static uint32_t Ring(const uint8_t* buffer) { return 2 * GXHostGpuAddress(buffer); }
    static uint32_t CurrentOf(int index, int side = 0) { return Current(Voice(index, side)); }
    static int SideOf(int index)
    {
        // 2 * HALF nibbles are HALF bytes: a voice 16,384 bytes or more into its left ring is in
        // side 1.
        return CurrentOf(index) - Ring(Chan(index).leftBuffer) >= 2 * HALF ? 1 : 0;
    }
    // Audio frames until voice 0 plays the side, at most limit.
    static bool PlayInto(int index, int side, int limit = 400)
    {
        // A half lasts 28,672 samples, about 180 audio frames of 160 samples at 32,000 Hz, so the
        // default limit covers more than a whole turn of the ring. The stream is not updated here,
        // so no refill is asked for on the way.
        for (int i = 0; i < limit; ++i)
        {
            if (SideOf(index) == side)
                return true;
            AXHostStepFrame();
        }
        return false;
    }
    // Audio frames until the voice stops, at most limit.
    static bool PlayToStop(int index, int limit = 800)
    {
        // The limit turns a voice that never stops into a failed check instead of a hang.
        for (int i = 0; i < limit; ++i)
        {
            if (StateOf(index) == VOICE_STATE_STOPPED)
                return true;
            AXHostStepFrame();
        }
        return false;
    }

    // The bytes of a channel of the file from data offset pos for n bytes (blocks of 16,384 for stereo).
    static std::vector<uint8_t> ChannelData(const StreamSource& s, int side, uint32_t pos, uint32_t n)
    {
        const std::vector<uint8_t>& d = s.channels[size_t(side)].data;
        std::vector<uint8_t> out;
        // Taken from the encoder's output, not from the file, so a mistake in separating the
        // interleaved blocks shows. A position past the end goes on from the start, as a loop
        // does.
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(d[(pos + i) % d.size()]);
        return out;
    }
    static std::vector<uint8_t> RingBytes(const uint8_t* buffer, uint32_t at, uint32_t n)
    {
        return std::vector<uint8_t>(buffer + at, buffer + at + n);
    }

    static bool ConsoleHolds(const char* text)
    {
        for (const char* line : com_consoleBuffer)
            if (strstr(line, text))
                return true;
        return false;
    }
};

TEST_F(SndStream, AStreamThatFitsOneHalfEndsInSideZeroWithoutARefill)
{
    struct Case
    {
        const char* name;
        uint32_t bytes;
        bool stereo;
    };
    // 16,384 bytes per channel fill a half exactly, the longest stream that still needs no refill.
    const Case cases[] = {{"mono10000", 10000, false}, {"stereo16384", 16384, true}};
    for (const Case& c : cases)
        WriteStream(c.name, c.bytes, c.stereo);
    Mount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int id = PlayStream(StreamAlias(c.name, 0));
        ASSERT_NE(id, -1);
        const int index = ChannelOf(id);
        Arrive(index);
        SNDStreamChannel& chan = Chan(index);
        // Known from the first fill on: the data ends in this half, so nothing more is asked for.
        EXPECT_TRUE(chan.ending);
        EXPECT_EQ(chan.remSize, c.bytes);
        EXPECT_EQ(chan.loaded, 0);
        ASSERT_EQ(g_snd.chaninfo[index].startDelay, -1) << "started";
        // The end address is the last nibble played, not the one after it: 10,000 bytes end at
        // nibble 19,999 of the ring.
        for (int side = 0; side < (c.stereo ? 2 : 1); ++side)
            EXPECT_EQ(chan.driverVoices[side]->endAddress.load(),
                      Ring(side ? chan.rightBuffer : chan.leftBuffer) + 2 * c.bytes - 1);
        const int reads = DVDHostReadCount();
        // Steps audio without updating the stream, so it is the end address alone that stops the
        // voice.
        ASSERT_TRUE(PlayToStop(index));
        // After the last nibble of a full half the voice may already have stepped over the next
        // frame's two header nibbles, hence the 2.
        EXPECT_LE(CurrentOf(index) - Ring(chan.leftBuffer), 2 * HALF + 2)
            << "it stopped at the end of side 0";
        Update(index);
        EXPECT_EQ(chan.loaded, 0) << "no refill";
        EXPECT_EQ(snd_runCounts.streamRefills, 0) << "the end is not counted as a refill";
        EXPECT_FALSE(SND_IsChannelBusy(index)) << "ended with its voice";
        EXPECT_EQ(DVDHostReadCount(), reads);
    }
}

TEST_F(SndStream, ALoopingStreamRefillsHalfByHalfAndWrapsToItsStart)
{
    for (const bool stereo : {false, true})
    {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        const char* name = stereo ? "loop_stereo" : "loop_mono";
        const StreamSource& s = WriteStream(name, 40000, stereo);
        // The counter runs on over both rounds, so each round compares with its own start.
        const int refillsBefore = snd_runCounts.streamRefills;
        Mount();
        const int id = PlayStream(StreamAlias(name, SND_ALIAS_FLAG_LOOPING));
        ASSERT_NE(id, -1);
        const int index = ChannelOf(id);
        SNDStreamChannel& chan = Chan(index);
        Arrive(index);
        ASSERT_EQ(chan.loaded, 1) << "side 1 is asked for right after the start";
        EXPECT_EQ(snd_runCounts.streamRefills - refillsBefore, 1);
        // The update only asks for side 1; its bytes are in the ring once the read has run.
        Pump();
        const int sides = stereo ? 2 : 1;
        auto expectRing = [&](uint32_t ringAt, uint32_t pos, uint32_t n)
        {
            for (int side = 0; side < sides; ++side)
                EXPECT_EQ(RingBytes(side ? chan.rightBuffer : chan.leftBuffer, ringAt, n),
                          ChannelData(s, side, pos, n))
                    << "ring " << ringAt << " data " << pos << " side " << side;
        };
        expectRing(0, 0, HALF);
        expectRing(HALF, HALF, HALF);

        // Into side 1: side 0 gets the last 7,232 bytes and 9,152 from the start.
        ASSERT_TRUE(PlayInto(index, 1));
        // Entering side 1 frees side 0, and this update asks for the refill. It has to come while
        // the voice is still in side 1.
        Update(index);
        Pump();
        EXPECT_EQ(chan.loaded, 2);
        // 40,000 - 32,768 leaves 7,232 bytes up to the end, and the 9,152 missing from a half come
        // from the start of the data. The position then continues from there.
        EXPECT_EQ(chan.chunkOffset, 9152u);
        EXPECT_EQ(chan.pos, 9152u);
        EXPECT_FALSE(chan.ending);
        expectRing(0, 32768, 7232);
        expectRing(7232, 0, 9152);

        // Into side 0: the next half is split at the interleave block, 7,232 then 9,152.
        ASSERT_TRUE(PlayInto(index, 0));
        Update(index);
        Pump();
        EXPECT_EQ(chan.loaded, 3);
        EXPECT_EQ(chan.pos, 9152u + HALF);
        expectRing(HALF, 9152, HALF);
        EXPECT_EQ(snd_runCounts.streamRefills - refillsBefore, 3) << "each refill counted, the wrap's too";
        EXPECT_EQ(StateOf(index), VOICE_STATE_PLAYING) << "a loop never ends";
        // The next round mounts the disc again, so this stream's reads must be over by then.
        SND_StopStreamChannel(index);
        Pump();
    }
}

// The whole loop fits in one half, so there is no refill to carry it round. The voice stops at its
// end address, and the next update sends the stream through its first fill again.
TEST_F(SndStream, AShortLoopRestartsThroughPrimingWhenItsVoiceStops)
{
    WriteStream("short_loop", 10000, false);
    Mount();
    const int id = PlayStream(StreamAlias("short_loop", SND_ALIAS_FLAG_LOOPING));
    const int index = ChannelOf(id);
    Arrive(index);
    SNDStreamChannel& chan = Chan(index);
    // The second round shows that a restarted stream can itself be restarted.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(PlayToStop(index));
        const int reads = DVDHostReadCount();
        Update(index);
        EXPECT_EQ(chan.priming.load(), 1) << "the first fill again";
        EXPECT_EQ(g_snd.chaninfo[index].startDelay, 0);
        // The 2 steps over the header nibbles of the first frame to its first sample.
        EXPECT_EQ(CurrentOf(index), Ring(chan.leftBuffer) + 2) << "back at the ring's start";
        // Nothing was pumped in between, so the fill is still on its way and the voice has to wait
        // for it.
        Update(index);
        EXPECT_NE(StateOf(index), VOICE_STATE_START) << "not before its fill arrived";
        Pump();
        EXPECT_GT(DVDHostReadCount(), reads);
        Update(index);
        EXPECT_EQ(StateOf(index), VOICE_STATE_START);
        EXPECT_EQ(chan.driverVoices[0]->endAddress.load(), Ring(chan.leftBuffer) + 2 * 10000 - 1);
        AXHostStepFrame();
    }
}

TEST_F(SndStream, AStoppedChannelsContextIsFreeOnlyWhenItsReadsHaveCompleted)
{
    WriteStream("first", 10000, false);
    WriteStream("second", 10000, false);
    Mount();
    // Held before the start, so the header read is still under way when the channel stops.
    DVDHostHoldReads(true);
    const int id = PlayStream(StreamAlias("first", 0));
    const int index = ChannelOf(id);
    // Contexts are handed out from the highest index down.
    ASSERT_EQ(Chan(index).contextIndex, 99);
    SND_StopStreamChannel(index);
    // The stop unlinks the context from its stream, but the outstanding read still counts on it.
    // Were it given out now, the late completion would be credited to the next stream.
    EXPECT_EQ(g_contexts[99].streamIndex, -1);
    EXPECT_EQ(g_contexts[99].pendingCount.load(), 1);
    // Asking does not reserve: the stream started below gets the same 98.
    EXPECT_EQ(GetContext(), 98);

    const int second = ChannelOf(PlayStream(StreamAlias("second", 0)));
    EXPECT_EQ(Chan(second).contextIndex, 98) << "the next stream takes another";
    DVDHostHoldReads(false);
    Pump();
    EXPECT_EQ(g_contexts[99].pendingCount.load(), 0);
    EXPECT_TRUE(Chan(second).headerLoaded);
    EXPECT_EQ(g_contexts[98].pendingCount.load(), 0);
    // Free again once its read was counted down, while 98 stays with the second stream.
    EXPECT_EQ(GetContext(), 99);

    // No read is pending on either context now, so being linked to a stream is enough to keep one
    // taken.
    g_contexts[99].streamIndex = 3;
    EXPECT_EQ(GetContext(), 97) << "99 and 98 busy";
}

TEST_F(SndStream, APrimedStereoStreamStartsWithinItsStart)
{
    const StreamSource& s = WriteStream("primed_stereo", 30000, true);
    Mount();
    const int reads = DVDHostReadCount();
    const int id = PlayStream(StreamAlias("primed_stereo", 0, &s));
    ASSERT_NE(id, -1);
    const int index = ChannelOf(id);
    // No update has run yet: the prime supplies the header and the first half of both channels, so
    // the start itself sets the voices going.
    EXPECT_EQ(StateOf(index, 0), VOICE_STATE_START);
    EXPECT_EQ(StateOf(index, 1), VOICE_STATE_START);
    EXPECT_EQ(DVDHostReadCount(), reads) << "no header read";
    SNDStreamChannel& chan = Chan(index);
    EXPECT_EQ(RingBytes(chan.leftBuffer, 0, HALF), ChannelData(s, 0, 0, HALF));
    EXPECT_EQ(RingBytes(chan.rightBuffer, 0, HALF), ChannelData(s, 1, 0, HALF));
    // 30,000 bytes are 52,500 samples, 1,640.6 ms, cut to 1,640.
    EXPECT_EQ(g_snd.chaninfo[index].totalMsec, int(30000 / 8 * 14 * 1000 / 32000));
}

TEST_F(SndStream, APrimedMonoStreamPlaysItsPrimeThenTheDiscToItsLastByte)
{
    const StreamSource& s = WriteStream("primed_mono", 12000, false);
    Mount();
    // Held before the start, so what is found in the ring at first can only come from the prime.
    DVDHostHoldReads(true);
    const int index = ChannelOf(PlayStream(StreamAlias("primed_mono", 0, &s)));
    SNDStreamChannel& chan = Chan(index);
    EXPECT_EQ(StateOf(index), VOICE_STATE_START);
    // Set for the whole sound although the last 3,808 bytes are still missing: the voice starts on
    // the prime and the disc has to catch up ahead of it.
    EXPECT_EQ(chan.driverVoices[0]->endAddress.load(), Ring(chan.leftBuffer) + 2 * 12000 - 1);
    EXPECT_EQ(RingBytes(chan.leftBuffer, 0, 8192), ChannelData(s, 0, 0, 8192));
    EXPECT_EQ(g_contexts[chan.contextIndex].pendingCount.load(), 1) << "the rest of side 0 is on its way";
    DVDHostHoldReads(false);
    Pump();
    EXPECT_EQ(RingBytes(chan.leftBuffer, 8192, 3808), ChannelData(s, 0, 8192, 3808));
    EXPECT_EQ(chan.driverVoices[0]->endAddress.load(), Ring(chan.leftBuffer) + 2 * 12000 - 1);
    ASSERT_TRUE(PlayToStop(index));
    // The voice has played its last nibble, 23,999, and gone less than one 16-nibble frame beyond
    // it.
    EXPECT_GT(CurrentOf(index), Ring(chan.leftBuffer) + 2 * 12000 - 1);
    EXPECT_LT(CurrentOf(index), Ring(chan.leftBuffer) + 2 * 12000 + 16);
}

TEST_F(SndStream, ARequestDelayOfMinusOneIsNone)
{
    const StreamSource& s = WriteStream("delay", 12000, true);
    Mount();
    SndStartAliasInfo info{};
    info.alias0 = info.alias1 = StreamAlias("delay", 0, &s);
    // In the channel's own startDelay, -1 marks a stream that has started. Carried over from the
    // request it would be taken for that, so the call sets the request's field to 0.
    info.startDelay = -1;
    info.volModStart = 1.0f;
    const int id = SND_StartAliasStreamOnChannel(&info, FIRST + 3);
    ASSERT_NE(id, -1);
    EXPECT_EQ(info.startDelay, 0);
    EXPECT_EQ(StateOf(FIRST + 3), VOICE_STATE_START) << "started at once";
}

TEST_F(SndStream, TheLengthOfALongStreamNeedsNoOverflow)
{
    Mount();
    // Nothing is played: the header is filled in by hand. InitializeStreamChannel counts stream
    // channels from 0, while the channel info counts from FIRST.
    SNDStreamChannel& chan = g_StreamChannels[0];
    snd_channel_info_t& info = g_snd.chaninfo[FIRST];
    info.alias0 = info.alias1 = StreamAlias("long", 0);
    info.startDelay = 250;
    chan.soundHeader = WiiSoundHeader{};
    // Samples times 1000 is 6,000,000,000, too large for 32 bits, although the result of 187,500
    // ms fits easily.
    chan.soundHeader.numSamples = 6000000;
    chan.soundHeader.sampleRate = 32000;
    ASSERT_TRUE(InitializeStreamChannel(0));
    EXPECT_EQ(chan.totalMsec, 187500 + 250);
    EXPECT_EQ(info.totalMsec, 187500 + 250);
}

// The stereo stream's PCM out of the mixer, across three refills and a wrap, against each channel's data
// decoded as one run round its loop.
TEST_F(SndStream, AStereoStreamPlaysItsDecodedSourceSampleForSample)
{
    const StreamSource& s = WriteStream("music", 40000, true);
    Mount();
    const int index = ChannelOf(PlayStream(StreamAlias("music", SND_ALIAS_FLAG_LOOPING)));
    ASSERT_GE(index, FIRST);
    std::vector<int16_t> expected[2];
    for (int side = 0; side < 2; ++side)
    {
        // Two passes decoded as one run carry the decoder's history over the wrap. A second pass
        // decoded by itself would begin with a cleared history and differ from a voice that plays
        // on.
        AdpcmEncoded twice = s.channels[size_t(side)];
        twice.data.insert(twice.data.end(), twice.data.begin(), twice.data.end());
        twice.samples *= 2;
        expected[side] = AdpcmDecodeAll(twice);
    }
    Arrive(index);
    std::vector<int16_t> played[2];
    // One pass is 70,000 samples, so 90,000 go 20,000 past the wrap. The doubled source holds
    // 140,000, enough for the comparison.
    const size_t want = 40000 / 8 * 14 + 20000; // past the wrap
    int refills = 0;
    while (played[0].size() < want)
    {
        const int loaded = Chan(index).loaded;
        // Update, pump, then one audio frame: a refill asked for in a round has arrived before the
        // voice moves on.
        Update(index);
        refills += Chan(index).loaded - loaded;
        Pump();
        AXHostStepFrame();
        const int16_t* pcm = AXHostLastFrame();
        for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
            for (int side = 0; side < 2; ++side)
                played[side].push_back(pcm[2 * i + side]);
    }
    EXPECT_GE(refills, 3);
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        size_t mismatches = 0, first = 0;
        // The converter's pair starts silent: the first sample sounds one output sample late.
        EXPECT_EQ(played[side][0], 0);
        // Played sample i + 1 belongs to source sample i because of that one sample of delay.
        for (size_t i = 0; i + 1 < want; ++i)
            if (played[side][i + 1] != expected[side][i] && mismatches++ == 0)
                first = i;
        // One check for the whole side, with the first bad position, instead of a message for each
        // sample.
        EXPECT_EQ(mismatches, 0u) << "first at sample " << first;
    }
}

TEST_F(SndStream, AnUnderrunReplaysTheRingAndReadsNothingOutsideIt)
{
    const StreamSource& s = WriteStream("underrun", 60000, true);
    Mount();
    const int index = ChannelOf(PlayStream(StreamAlias("underrun", 0)));
    Arrive(index);
    // Side 1 has to arrive before the reads are held, so that both halves of the ring hold data
    // when the refills stay away.
    Pump();
    SNDStreamChannel& chan = Chan(index);
    DVDHostHoldReads(true);
    const uint32_t ring[2] = {Ring(chan.leftBuffer), Ring(chan.rightBuffer)};
    // Two halves pass with their refills held.
    for (int half = 0; half < 2; ++half)
    {
        // 190 frames are a little more than a half takes, so two passes bring the voice round the
        // whole ring while the refills wait.
        for (int f = 0; f < 190; ++f)
        {
            Update(index);
            AXHostStepFrame();
            // A ring is 4 * HALF nibbles long. The subtraction is unsigned, so an address before
            // the ring turns into a huge number and fails as well.
            for (int side = 0; side < 2; ++side)
                ASSERT_LT(CurrentOf(index, side) - ring[side], 4 * HALF) << "inside its ring";
        }
    }
    EXPECT_EQ(StateOf(index), VOICE_STATE_PLAYING);
    EXPECT_GT(g_contexts[chan.contextIndex].pendingCount.load(), 0);
    DVDHostHoldReads(false);
    Pump();
    // The late refills are still counted down, and lateness by itself is not recorded as a
    // failure.
    EXPECT_EQ(g_contexts[chan.contextIndex].pendingCount.load(), 0);
    EXPECT_EQ(chan.failure.load(), STREAM_FAILURE_NONE);
    (void)s;
}

// ---- mended cases ---------------------------------------------------------------------------------------

TEST_F(SndStream, AFailedReadEndsTheStreamBeforeItsVoiceReachesThatHalf)
{
    WriteStream("fails", 60000, false);
    Mount();
    const int index = ChannelOf(PlayStream(StreamAlias("fails", 0)));
    // These steps are written out instead of calling Arrive, whose third pump would complete the
    // read of side 1 before it can be made to fail.
    Pump();
    Update(index); // the header: the first fill
    Pump();
    Update(index); // started, and side 1 asked for
    DVDHostFailRead(0);
    Update(index);
    Pump();
    SNDStreamChannel& chan = Chan(index);
    EXPECT_EQ(chan.failure.load(), STREAM_FAILURE_READ);
    // No audio frame was stepped, so the voice is still in the half that did arrive.
    EXPECT_EQ(SideOf(index), 0);
    Update(index);
    EXPECT_FALSE(SND_IsChannelBusy(index)) << "ended at its next update";
    Pump();
    // A read counted down twice would leave a count other than 0.
    for (const StreamReadContext& c : g_contexts)
        EXPECT_EQ(c.pendingCount.load(), 0) << "its failed read was counted down once";
}

TEST_F(SndStream, AReadThatCompletesWithoutDataMarksTheStreamFailed)
{
    for (const kesRequestState state : {KES_REQUEST_STATE_CANCELED, KES_REQUEST_STATE_TIMEOUT})
    {
        SNDStreamChannel& chan = g_StreamChannels[4];
        chan.failure.store(STREAM_FAILURE_NONE);
        // Channel and context are linked in both directions by hand, as a read under way would
        // have them; no disc is involved.
        chan.contextIndex = 50;
        g_contexts[50].streamIndex = 4;
        g_contexts[50].pendingCount.store(1);
        // The callback's user pointer carries the index of the context, not an address.
        StreamReadCallback1(state, 0, reinterpret_cast<void*>(uintptr_t(50)));
        EXPECT_EQ(chan.failure.load(), STREAM_FAILURE_READ) << state;
        EXPECT_EQ(g_contexts[50].pendingCount.load(), 0);
        // Unlinked again, so that TearDown does not find a channel that seems to hold a context.
        chan.contextIndex = -1;
        g_contexts[50].streamIndex = -1;
    }
}

TEST_F(SndStream, ABadHeaderEndsTheStreamWithAnError)
{
    const StreamSource& good = WriteStream("template", 10000, false);
    std::vector<uint8_t> noRate = good.file;
    noRate[12] = noRate[13] = noRate[14] = noRate[15] = 0;
    std::vector<uint8_t> tooLong = good.file;
    tooLong[0] = 0x00;
    // The size is stored with its high byte first: 00 00 27 10 becomes 00 01 27 10, which is
    // 75,536.
    tooLong[1] = 0x01; // 65,536 + 10,000 bytes of data in a file of 10,160
    Disc().WriteDiscFile("sound/test/norate.wds", noRate);
    Disc().WriteDiscFile("sound/test/toolong.wds", tooLong);
    // Kept in sources because the alias's prime points into its bytes.
    StreamSource& primedBad = sources.emplace_back();
    primedBad.file = noRate;
    Mount();
    for (const char* name : {"norate", "toolong"})
    {
        SCOPED_TRACE(name);
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        const int index = ChannelOf(PlayStream(StreamAlias(name, 0)));
        Pump();
        Update(index);
        EXPECT_FALSE(SND_IsChannelBusy(index));
        EXPECT_TRUE(
            ConsoleHolds((std::string("ERROR: Bad header in file 'test\\") + name + ".wds'").c_str()));
        EXPECT_FALSE(Chan(index).headerLoaded);
    }
    // The unprimed round already printed this file's message, which would satisfy the last check.
    memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
    // The prime brings the header along, so the start itself finds it bad and returns -1. An
    // unprimed stream learns of it at the update after the header read.
    EXPECT_EQ(PlayStream(StreamAlias("norate", 0, &primedBad)), -1) << "a primed one at its start";
    EXPECT_TRUE(ConsoleHolds("ERROR: Bad header in file 'test\\norate.wds'"));
}

TEST_F(SndStream, WithEveryReadContextBusyTheStartFails)
{
    WriteStream("busy", 10000, false);
    Mount();
    for (StreamReadContext& c : g_contexts)
        c.pendingCount.store(1);
    EXPECT_EQ(PlayStream(StreamAlias("busy", 0)), -1);
    for (int i = FIRST; i < SND_MAX_CHANNELS; ++i)
        EXPECT_TRUE(SND_IsStreamChannelFree(i));
    EXPECT_TRUE(ConsoleHolds("stream read contexts are busy"));
    // No real read stands behind these counts, so nothing else would bring them down.
    for (StreamReadContext& c : g_contexts)
        c.pendingCount.store(0);
}

TEST_F(SndStream, APrimedStartWithoutVoicesKeepsItsHeaderAndItsEnd)
{
    const StreamSource& s = WriteStream("fallback", 16384, true);
    Mount();
    std::vector<AXVPB*> held;
    // Takes voices until none is left, so the start below finds the prime usable but has nothing
    // to play it with.
    while (AXVPB* v = AXAcquireVoice(AX_PRIORITY_MAX, nullptr, 0))
        held.push_back(v);
    const int reads = DVDHostReadCount();
    const int id = PlayStream(StreamAlias("fallback", 0, &s));
    // The start still succeeds. It keeps the header from the prime and leaves the first fill to
    // the next update.
    ASSERT_NE(id, -1);
    const int index = ChannelOf(id);
    SNDStreamChannel& chan = Chan(index);
    EXPECT_TRUE(chan.headerLoaded);
    EXPECT_EQ(g_contexts[chan.contextIndex].pendingCount.load(), 0) << "no header read";
    // Voices have to be free again before that update, which needs them to go on.
    for (AXVPB* v : held)
        AXFreeVoice(v);
    // Held, so that the end is seen to be known before the data arrives.
    DVDHostHoldReads(true);
    Update(index);
    EXPECT_TRUE(chan.ending);
    DVDHostHoldReads(false);
    Pump();
    // One read for each channel's block of 16,384 bytes.
    EXPECT_EQ(DVDHostReadCount(), reads + 2) << "the first fill of both channels, and nothing else";
    EXPECT_TRUE(chan.ending) << "still ends in side 0";
    EXPECT_EQ(chan.remSize, 16384u);
    Update(index);
    EXPECT_EQ(StateOf(index), VOICE_STATE_START);
}

TEST_F(SndStream, AStartPastTheFirstHalfReadsFromTheBlockThatHoldsIt)
{
    const StreamSource& s = WriteStream("offset", 60000, true);
    Mount();
    SndStartAliasInfo info{};
    info.alias0 = info.alias1 = StreamAlias("offset", 0);
    // The start lies in the second block of the data, so that block goes into side 0 and the voice
    // begins part of the way into it.
    info.timeshift = 1000; // sample 32,000: byte 18,288 of each channel
    info.volModStart = 1.0f;
    const int index = FIRST + 1;
    ASSERT_NE(SND_StartAliasStreamOnChannel(&info, index), -1);
    Arrive(index);
    SNDStreamChannel& chan = Chan(index);
    // With a base of 0 this is the sample's nibble within the data. Side 0 begins at data byte
    // 16,384, or nibble 32,768, hence the 2 * HALF taken off below.
    const uint32_t nibble = AdpcmSampleAddress(0, 32000);
    for (int side = 0; side < 2; ++side)
    {
        const uint8_t* buffer = side ? chan.rightBuffer : chan.leftBuffer;
        EXPECT_EQ(RingBytes(buffer, 0, HALF), ChannelData(s, side, HALF, HALF)) << side;
        EXPECT_EQ(CurrentOf(index, side), Ring(buffer) + nibble - 2 * HALF) << "inside side 0";
    }
    ASSERT_TRUE(PlayInto(index, 1));
    Update(index);
    Pump();
    // The half after the starting block follows as usual: data from byte 32,768 on goes into side
    // 1.
    EXPECT_EQ(RingBytes(chan.leftBuffer, HALF, HALF), ChannelData(s, 0, 2 * HALF, HALF));
}

// The last 40 bytes land at the start of side 0 while the voice plays side 1: by the first audio frame
// after the wrap the voice is already past them, and the frame never writes an end behind a voice.
TEST_F(SndStream, AnEndInTheFirstFrameOfSideZeroStillEndsTheStream)
{
    // 40 bytes are 5 frames, or 70 samples, less than half of one 160-sample audio frame.
    WriteStream("tail", 2 * HALF + 40, false);
    Mount();
    const int index = ChannelOf(PlayStream(StreamAlias("tail", 0)));
    Arrive(index);
    bool ended = false;
    // The data lasts about 359 audio frames; three halves' worth is the limit that keeps a stream
    // that never ends from hanging the test.
    for (int f = 0; f < 3 * 180 && !ended; ++f)
    {
        // 5 ms matches the length of the audio frame stepped below.
        Update(index, 5);
        Pump();
        AXHostStepFrame();
        ended = !SND_IsChannelBusy(index);
    }
    ASSERT_TRUE(ended) << "the voice played its ring on past the data";
}

// The sample disc's streams as its builder writes them, read as the program starts the file library:
// without a bounce buffer, so that a read of anything but whole 32-byte units into 32-byte-aligned memory
// is refused and fails the stream. A short sound read whole, a primed-length sound's last part and a
// looping stereo sound's split reads at its wrap all end where the data ends.
TEST_F(SndStream, TheDiscBuildersStreamsPlayThroughUnbufferedReadsToTheirEnd)
{
    struct Case
    {
        const char* name;
        const char* description;
        bool looping;
    };
    const Case cases[] = {
        {"bell", "22050 600 tone 1200 0.4 for 280 decay 150", false},
        {"radio", "22050 1500 tone 600 0.3 chirp 800 500 0.3 at 450 for 350", false},
        {"theme", "32000 3000 loop tone 220 0.25 / tone 330 0.25", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words;
        std::istringstream in(c.description);
        for (std::string w; in >> w;)
            words.push_back(w);
        SynthDescription d;
        std::string error;
        ASSERT_TRUE(Synth_Parse(words, &d, &error)) << error;
        Disc().WriteDiscFile(std::string("sound/test/") + c.name + ".wds", Synth_StreamFileBytes(d));
        // Mounted once per case, after that case's file was written.
        Mount(KES_BUFFER_MODE_NOBUFFER);
        const int id = PlayStream(StreamAlias(c.name, c.looping ? SND_ALIAS_FLAG_LOOPING : 0));
        ASSERT_NE(id, -1);
        const int index = ChannelOf(id);
        SNDStreamChannel& chan = Chan(index);
        Pump();
        EXPECT_EQ(chan.failure.load(), STREAM_FAILURE_NONE) << "the header";
        // Audio frames of 5 ms: the sound's length, then half a second more.
        const int frames = int(d.ms / 5) + 100;
        int played = 0;
        int wraps = 0;
        for (; played < frames && SND_IsChannelBusy(index); ++played)
        {
            const uint32_t pos = chan.pos;
            Update(index, 5);
            // The read position grows with each refill and falls back only when reading returns to
            // the start of the data.
            if (chan.pos < pos)
                ++wraps;
            Pump();
            // Checked in each frame, as the failed stream would end at its next update and look
            // like one that finished.
            ASSERT_EQ(chan.failure.load(), STREAM_FAILURE_NONE) << "a read was refused at frame " << played;
            AXHostStepFrame();
        }
        if (c.looping)
        {
            EXPECT_TRUE(SND_IsChannelBusy(index));
            // 3,000 ms of sound run for 3,500 ms, so the start has to be read again.
            EXPECT_GE(wraps, 1) << "the loop read its start again";
            SND_StopStreamChannel(index);
            Pump();
        }
        else
        {
            EXPECT_FALSE(SND_IsChannelBusy(index)) << "it ended";
            // Ten frames, or 50 ms, of allowance: the 600 ms sound has to last at least 110
            // frames.
            EXPECT_GE(played, int(d.ms / 5) - 10) << "it ended where its data does, not before";
        }
    }
}

TEST_F(SndStream, ANameThatClimbsOutOfTheSoundFolderOpensNothing)
{
    const StreamSource& s = WriteStream("inside", 10000, false);
    // Placed outside the sound folder but really on the disc, so a failed open is not just an
    // absent file.
    Disc().WriteDiscFile("secret.wds", s.file);
    Mount();
    StreamFile file;
    StreamFileSetUndefined(&file);
    WiiStreamFileName name = {};
    name.info.raw.dir = "..";
    name.info.raw.name = "secret";
    StreamFileOpen(&file, &name);
    EXPECT_TRUE(StreamFileMissing(&file));
    // Begins with a folder that exists, so the climb has to be noticed further along in the path.
    name.info.raw.dir = "test\\..\\..\\..";
    StreamFileOpen(&file, &name);
    EXPECT_TRUE(StreamFileMissing(&file));

    // The same name through an alias: the start fails and the error shows the path.
    EXPECT_EQ(PlayStream(StreamAlias("secret", 0, nullptr, "..")), -1);
    EXPECT_TRUE(ConsoleHolds("ERROR: Could not open file '..\\secret.wds'"));
}
} // namespace

TEST_F(SndStream, ALoopingStreamsRefillsAllocateNothing)
{
    WriteStream("loop_heap", 40000, true);
    Mount();
    const int id = PlayStream(StreamAlias("loop_heap", SND_ALIAS_FLAG_LOOPING));
    ASSERT_NE(id, -1);
    const int index = ChannelOf(id);
    // Starting the stream comes before the counting; only the refills have to do without the heap.
    Arrive(index);
    Pump();
    const int loaded = Chan(index).loaded;
    // Four refills, the wrap and the split reads among them, each asked for and completed.
    HeapCount_Start();
    for (int refill = 0; refill < 4; ++refill)
    {
        // The parity of loaded is the side filled last. Once the voice enters it, the other side
        // is free for the next refill.
        ASSERT_TRUE(PlayInto(index, (loaded + refill) & 1));
        Update(index);
        Pump();
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Shows that the four refills really took place while the heap was counted.
    EXPECT_EQ(Chan(index).loaded, loaded + 4);
    SND_StopStreamChannel(index);
    Pump();
}
