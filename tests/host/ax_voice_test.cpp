// The voice engine: acquisition and stealing, advancing by the ratio over frames stepped by hand, stops
// and wraps, the synchronisation masks, the mixer and articulation records, and reads kept inside the
// registered sample memory.
#include "tests/host/ax_fixture.h"

#include <string>

namespace
{
using axtest::AxFixture;
using axtest::Frames;

class AxVoice : public AxFixture
{
};

std::vector<AXVPB*> g_dropped;
std::vector<uint32_t> g_droppedPriority;
void RecordDrop(void* voice)
{
    AXVPB* v = static_cast<AXVPB*>(voice);
    g_dropped.push_back(v);
    g_droppedPriority.push_back(v->priority); // still the old owner's when the callback runs
}

TEST_F(AxVoice, AcquisitionTakesFreeVoicesThenStealsOnlyFromLowerPriorities)
{
    g_dropped.clear();
    g_droppedPriority.clear();
    std::vector<AXVPB*> held;
    for (int i = 0; i < AX_MAX_VOICES; ++i)
    {
        AXVPB* v = AXAcquireVoice(1, RecordDrop, uint32_t(i));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->index, uint32_t(i)) << "free voices go lowest index first";
        held.push_back(v);
    }
    EXPECT_EQ(AXAcquireVoice(1, RecordDrop, 0), nullptr) << "equal priority never steals";
    EXPECT_TRUE(g_dropped.empty());

    // Voice 0 is the longest held: a stream's request takes it after its owner hears of it.
    AXVPB* stream = AXAcquireVoice(31, nullptr, 7);
    ASSERT_EQ(stream, held[0]);
    ASSERT_EQ(g_dropped.size(), 1u);
    EXPECT_EQ(g_dropped[0], held[0]);
    EXPECT_EQ(g_droppedPriority[0], 1u);
    EXPECT_EQ(stream->priority, 31u);
    EXPECT_EQ(stream->userContext, 7u);

    // The next steal takes the next longest held, never the stream's.
    AXVPB* second = AXAcquireVoice(31, nullptr, 0);
    EXPECT_EQ(second, held[1]);
    AXFreeVoice(held[5]);
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), held[5]) << "a freed voice is free again";
    EXPECT_EQ(g_dropped.size(), 2u);
}

struct AdvanceCase
{
    const char* name;
    uint32_t samples;
    bool loop;
    uint32_t loopSample;
    float ratio;
    int frames;
    uint32_t expectSample; // the next sample's index, as the current address names it
    uint32_t expectState;
};

const AdvanceCase ADVANCE_CASES[] = {
    {"ratio1_one_frame", 1000, false, 0, 1.0f, 1, 160, AX_PB_STATE_RUN},
    {"ratio_half_one_frame", 1000, false, 0, 0.5f, 1, 80, AX_PB_STATE_RUN},
    {"ratio2_two_frames", 1000, false, 0, 2.0f, 2, 640, AX_PB_STATE_RUN},
    {"ratio1_three_frames", 1000, false, 0, 1.0f, 3, 480, AX_PB_STATE_RUN},
    // 100 samples, then the wrap to 20 with the other 60 of the frame carried.
    {"wrap_carries_remainder", 100, true, 20, 1.0f, 1, 80, AX_PB_STATE_RUN},
    {"wrap_twice", 100, true, 20, 1.0f, 2, 80, AX_PB_STATE_RUN}, // 100, then 80 a lap
    {"wrap_at_ratio3", 100, true, 20, 3.0f, 1, 80, AX_PB_STATE_RUN}, // 480: 100, 4 laps, 60,
};

class AxAdvance : public AxFixture, public ::testing::WithParamInterface<AdvanceCase>
{
};

TEST_P(AxAdvance, CurrentAddressFollowsTheRatioOverFrameHeaders)
{
    const AdvanceCase& c = GetParam();
    const uint32_t base = Load(Frames(int(c.samples / ADPCM_FRAME_SAMPLES + 2)));
    AXVPB* v = AXAcquireVoice(1, nullptr, 0);
    Program(v, base, c.samples, c.loop, c.loopSample, nullptr, c.ratio);
    for (int f = 0; f < c.frames; ++f)
        AXHostStepFrame();
    EXPECT_EQ(v->pb.state, c.expectState);
    EXPECT_EQ(Current(v), AdpcmSampleAddress(base, c.expectSample));
}

INSTANTIATE_TEST_SUITE_P(Cases, AxAdvance, ::testing::ValuesIn(ADVANCE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// A voice's output against a plain model of it: the decoded samples from silent history, interpolated
// at every output position, for an end at every sample position of three frames and for sample memory
// that ends part-way through a frame, at ratios below, at and above 1. A voice that passes its end still
// sounds the output sample it passes it in; one that cannot read its next sample sounds nothing more.
TEST_F(AxVoice, EndsAndMemoryEdgesAtEveryPositionOfAFrameMatchAPlainModel)
{
    const int16_t coefs[16] = {0,    0, 2048, 0,    3584, -1536, 3072, -1024,
                               1536, 0, 2560, -768, 1024, 512,   0,    1024};
    std::vector<uint8_t> frames(3 * ADPCM_FRAME_BYTES);
    uint32_t seed = 5;
    for (size_t b = 0; b < frames.size(); ++b)
    {
        seed = seed * 1103515245u + 12345u;
        frames[b] = uint8_t(seed >> 16);
        if (b % ADPCM_FRAME_BYTES == 0)
            frames[b] = uint8_t((frames[b] & 0x70) | (6 + b / 8)); // every predictor, moderate scales
    }
    std::vector<int16_t> decoded(3 * ADPCM_FRAME_SAMPLES);
    int16_t h1 = 0, h2 = 0;
    for (int f = 0; f < 3; ++f)
        AdpcmDecodeFrame(&frames[size_t(f) * ADPCM_FRAME_BYTES], coefs, &h1, &h2, &decoded[size_t(f) * 14]);

    struct EdgeCase
    {
        uint32_t endSample;   // the voice's last sample
        uint32_t endPast;     // nibbles the end address lies past it: into the next frame's header
        uint32_t memoryBytes; // of the frames, what is registered
    };
    std::vector<EdgeCase> cases;
    for (uint32_t e = 0; e < 3 * ADPCM_FRAME_SAMPLES; ++e)
        cases.push_back({e, 0, uint32_t(frames.size())});
    for (uint32_t e : {13u, 27u})
        for (uint32_t past : {1u, 2u})
            cases.push_back({e, past, uint32_t(frames.size())});
    for (uint32_t bytes = 2 * ADPCM_FRAME_BYTES + 1; bytes < 3 * ADPCM_FRAME_BYTES; ++bytes)
        cases.push_back({3 * ADPCM_FRAME_SAMPLES - 1, 0, bytes});
    const float ratios[] = {0.5f, 1.0f, 1.75f, 3.3f};
    for (const EdgeCase& c : cases)
        for (float ratio : ratios)
        {
            SCOPED_TRACE(testing::Message() << "end " << c.endSample << " + " << c.endPast << " memory "
                                            << c.memoryBytes << " ratio " << ratio);
            GXHostResetForTest();
            AXHostResetForTest();
            AXInitEx(1);
            const uint32_t base = Load(std::vector<uint8_t>(frames.begin(), frames.begin() + c.memoryBytes));
            AXVPB* v = AXAcquireVoice(1, nullptr, 0);
            Program(v, base, c.endSample + 1, false, 0, coefs, ratio);
            AXSetVoiceEndAddr(v, AdpcmSampleAddress(base, c.endSample) + c.endPast);
            const uint32_t fixed = AXJoinAddress(v->pb.src.ratioHi, v->pb.src.ratioLo);

            // Samples the memory holds: a frame's header byte and the sample's own byte.
            uint32_t readable = 0;
            while (readable < decoded.size() && (readable / 14) * 8 + 1 + (readable % 14) / 2 < c.memoryBytes)
                ++readable;
            const bool ends = c.endSample < readable; // else the memory gives out first
            auto x = [&](uint64_t k)
            { return k < 2 ? 0 : int(decoded[size_t(k - 2)]); }; // x[1 + n]: sample n
            std::vector<int16_t> expect(AX_FRAME_SAMPLES, 0);
            for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
            {
                const uint64_t position = uint64_t(i + 1) * fixed;
                uint64_t k = position >> 16;
                if (!ends && k > readable)
                    break;
                uint64_t fraction = position & 0xFFFF;
                if (ends && k >= c.endSample + 1)
                {
                    k = c.endSample + 1;
                    fraction = position - (k << 16);
                }
                expect[size_t(i)] = int16_t(x(k) + ((int64_t(x(k + 1) - x(k)) * int64_t(fraction)) >> 16));
                if (ends && k == c.endSample + 1)
                    break;
            }
            std::vector<int16_t> out(AX_FRAME_SAMPLES, 1);
            AXHostRenderVoice(v, out.data(), AX_FRAME_SAMPLES);
            ASSERT_EQ(out, expect);
            EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
        }
}

TEST_F(AxVoice, StopsPastItsEndWithTheAddressLeftThere)
{
    const uint32_t base = Load(Frames(20));
    AXVPB* v = AXAcquireVoice(1, nullptr, 0);
    Program(v, base, 100, false, 0, nullptr);
    AXHostStepFrame();
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    const uint32_t end = AdpcmSampleAddress(base, 99);
    EXPECT_GT(Current(v), end);
    EXPECT_EQ(Current(v), AdpcmSampleAddress(base, 100));
    AXHostStepFrame();
    EXPECT_EQ(Current(v), AdpcmSampleAddress(base, 100)) << "a stopped voice stays put";
}

TEST_F(AxVoice, SynchronisationMaskDecidesWhichWrittenFieldsTheFrameTakes)
{
    const uint32_t base = Load(Frames(200));
    struct MaskCase
    {
        uint32_t sync;
        bool takesEnd;
        bool takesCurrent;
    };
    const MaskCase cases[] = {{0, false, false}, {0x2800, true, false}, {0x6800, true, true}};
    for (const MaskCase& c : cases)
    {
        SCOPED_TRACE(c.sync);
        AXHostResetForTest();
        AXInitEx(1);
        AXVPB* v = AXAcquireVoice(1, nullptr, 0);
        Program(v, base, 2000, true, 0, nullptr);
        // Written straight into the block: an end at sample 50 with the loop cleared, a start at 300.
        const uint32_t end = AdpcmSampleAddress(base, 50);
        const uint32_t cur = AdpcmSampleAddress(base, 300);
        v->pb.addr.endAddressHi = uint16_t(end >> 16);
        v->pb.addr.endAddressLo = uint16_t(end);
        v->pb.addr.loopFlag = 0;
        v->pb.addr.currentAddressHi = uint16_t(cur >> 16);
        v->pb.addr.currentAddressLo = uint16_t(cur);
        v->pb.sync = c.sync;
        AXHostStepFrame();
        EXPECT_EQ(v->pb.sync, 0u) << "the mask is cleared";
        if (!c.takesEnd)
        {
            EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
            EXPECT_EQ(Current(v), AdpcmSampleAddress(base, 160));
        }
        else if (!c.takesCurrent)
        {
            EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
            EXPECT_EQ(Current(v), AdpcmSampleAddress(base, 51));
        }
        else
        {
            // From 300 the voice is already past its new end: it stops on its first sample.
            EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
            EXPECT_EQ(Current(v), AdpcmSampleAddress(base, 301));
        }
    }
}

// A voice's record field by field (its padding is no part of it).
struct VoiceRecord
{
    explicit VoiceRecord(const AXVPB* v)
        : pb(v->pb), fields{v->index,
                            v->priority,
                            v->userContext,
                            v->liveCurrent,
                            v->liveEnd,
                            v->liveLoop,
                            v->liveLoopFlag,
                            v->acquireSerial,
                            uint64_t(v->mixLeft),
                            uint64_t(v->mixRight),
                            uint64_t(v->interp[0]),
                            uint64_t(v->interp[1])}
    {
    }
    AXPB pb;
    std::vector<uint64_t> fields;
    bool operator==(const VoiceRecord& o) const
    {
        return memcmp(&pb, &o.pb, sizeof(pb)) == 0 && fields == o.fields;
    }
};
static_assert(sizeof(AXPB) == 88, "a parameter block has no padding, so it compares as bytes");

// A fuzz input or a test that starts from the reset must find the engine as a fresh process does: the
// same requests then give the same voice records however much ran before.
TEST_F(AxVoice, ResetRestoresTheStartStateInFull)
{
    const uint32_t base = Load(Frames(40, 0x0C, 0x35));
    auto Session = [&]
    {
        AXHostResetForTest();
        AXInitEx(1);
        MIXInit();
        for (int i = 0; i < 4; ++i)
        {
            AXVPB* v = AXAcquireVoice(1, nullptr, uint32_t(i));
            Program(v, base, 300, i % 2 == 1, 20, nullptr, 0.5f + float(i));
            MIXInitChannel(v, 0, 0, -904, -904, -904, 30 * i, 0, 0);
        }
        MIXUpdateSettings();
        for (int f = 0; f < 3; ++f)
            AXHostStepFrame();
        std::vector<VoiceRecord> records;
        for (int i = 0; i < AX_MAX_VOICES; ++i)
            records.push_back(VoiceRecord(AXHostVoice(i)));
        return records;
    };
    const std::vector<VoiceRecord> first = Session();
    const std::vector<VoiceRecord> again = Session();
    for (int i = 0; i < AX_MAX_VOICES; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(first[size_t(i)] == again[size_t(i)]);
    }
    EXPECT_EQ(AXHostVoice(0)->acquireSerial, 1u) << "the first voice after a reset is the first one held";
}

TEST_F(AxVoice, MixerAndArticulationRecordsHoldWhatWasSet)
{
    AXVPB* v = AXAcquireVoice(1, nullptr, 0);
    MIXInitChannel(v, 0, -60, -904, -904, -904, 20, 127, -10);
    EXPECT_TRUE(MIXHostChannelActive(v));
    EXPECT_EQ(MIXGetInput(v), -60);
    EXPECT_EQ(MIXGetAuxA(v), -904);
    EXPECT_EQ(MIXGetPan(v), 20);
    EXPECT_EQ(MIXGetSPan(v), 127);
    EXPECT_EQ(MIXGetFader(v), -10);
    MIXAdjustInput(v, 10);
    MIXSetPan(v, 500);
    EXPECT_EQ(MIXGetInput(v), -50);
    EXPECT_EQ(MIXGetPan(v), 127) << "pan is clamped to its range";
    MIXMute(v);
    MIXUpdateSettings();
    EXPECT_EQ(MIXIsMute(v), 1);
    EXPECT_EQ(v->mixLeft, 0);
    EXPECT_EQ(v->mixRight, 0);
    MIXUnMute(v);
    MIXSetPan(v, 64);
    MIXSetInput(v, 0);
    MIXSetFader(v, 0);
    MIXUpdateSettings();
    EXPECT_EQ(v->mixLeft, v->mixRight);
    EXPECT_NEAR(v->mixLeft, 23170, 2) << "the centre is -3 dB on each side";

    AXART_SOUND sound{};
    AXART_3D a3d;
    AXART_VOLUME vol;
    AXARTInit3D(&a3d);
    AXARTInitArtVolume(&vol);
    sound.axvpb = v;
    AXARTAddArticulator(&sound, &a3d.art);
    AXARTAddArticulator(&sound, &vol.art);
    AXARTAddSound(&sound);
    EXPECT_TRUE(AXARTHostIsRegistered(&sound));
    a3d.hAngle = 1.57079637f; // to the right
    vol.attenuation = -200 * 65536;
    AXARTServiceSounds();
    MIXUpdateSettings();
    EXPECT_TRUE(v->articulated);
    EXPECT_EQ(v->artInput, -200);
    EXPECT_EQ(v->artLeft, 0);
    EXPECT_EQ(v->artRight, 32768);
    EXPECT_EQ(v->mixLeft, 0);
    EXPECT_NEAR(v->mixRight, 3277, 1) << "-20 dB on the right only";
    AXARTRemoveSound(&sound);
    EXPECT_FALSE(AXARTHostIsRegistered(&sound));
    EXPECT_FALSE(v->articulated);
    AXARTSet3DDistanceScale(1.0f);
    EXPECT_EQ(AXARTGet3DDistanceScale(), 1.0f);
    MIXReleaseChannel(v);
    EXPECT_FALSE(MIXHostChannelActive(v));
}

TEST_F(AxVoice, AVoicePointedOutsideItsRangePlaysSilenceAndStops)
{
    // Loud frames (scale 12, nibble 7) so that any sample read would show.
    const uint32_t base = Load(Frames(4, 0x0C, 0x77));
    struct RangeCase
    {
        const char* name;
        uint32_t startSample; // relative to the memory's start
        uint32_t endSample;
        int soundingSamples; // samples before the voice leaves the memory
    };
    const RangeCase cases[] = {
        {"runs off the end", 0, 1000, 56},
        {"starts past the end", 60, 1000, 0},
        {"far outside any range", 1000000, 1000100, 0},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AXHostResetForTest();
        AXInitEx(1);
        MIXInit();
        AXVPB* v = AXAcquireVoice(1, nullptr, 0);
        Program(v, base, 2, false, 0, nullptr);
        AXSetVoiceCurrentAddr(v, AdpcmSampleAddress(base, c.startSample));
        AXSetVoiceEndAddr(v, AdpcmSampleAddress(base, c.endSample));
        MIXInitChannel(v, 0, 0, -904, -904, -904, 0, 0, 0);
        MIXUpdateSettings();
        AXHostStepFrame();
        EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
        const int16_t* pcm = AXHostLastFrame();
        int sounding = 0;
        for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
            sounding += pcm[2 * i] != 0 ? 1 : 0;
        EXPECT_LE(sounding, c.soundingSamples);
        for (int i = c.soundingSamples + 1; i < AX_FRAME_SAMPLES; ++i)
            ASSERT_EQ(pcm[2 * i], 0) << i;
    }
}
} // namespace
