// The frame's PCM: an encoded tone played back bit-exact against its golden WAV and well above its
// coding noise, a loop across its wrap without a gap, exact silence, hard pans, and surround folded.
#include "tests/host/ax_fixture.h"

#include "host/mix/mix_math.h"
#include "tools/adpcm_encoder.h"
#include "tools/sound_files.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
using axtest::AxFixture;

// Fixture for checks on the PCM of whole frames. A test calls LoadSound, then Play, then Run, in
// that order: Play takes the address, coefficients and loop history from the sound loaded last.
class AxPcm : public AxFixture
{
protected:
    AdpcmEncoded encoded;
    uint32_t base = 0;

    void LoadSound(const std::vector<int16_t>& pcm)
    {
        encoded = AdpcmEncode(pcm.data(), uint32_t(pcm.size()));
        base = Load(encoded.data);
    }

    AXVPB* Play(bool loop, uint32_t loopSample, int pan, int input = 0, float ratio = 1.0f)
    {
        AXVPB* v = AXAcquireVoice(1, nullptr, 0);
        Program(v, base, encoded.samples, loop, loopSample, encoded.coefs, ratio);
        if (loop)
        {
            // At the wrap the decoder needs the two samples that come before loopSample and the
            // predictor and scale of its frame; the history at the sound's end would decode the
            // loop start differently. Program has already set the voice running, but no frame is
            // stepped before Run, so this context arrives in time.
            AXPBADPCMLOOP ctx{};
            uint16_t ps;
            AdpcmHistoryAt(encoded, loopSample, &ctx.loop_yn1, &ctx.loop_yn2, &ps);
            ctx.loop_pred_scale = ps;
            AXSetVoiceAdpcmLoop(v, &ctx);
        }
        // Levels are in tenths of a decibel, so 0 is full level; -904, the level of the silent
        // input case below, closes the aux sends.
        MIXInitChannel(v, 0, input, -904, -904, -904, pan, 0, 0);
        return v;
    }

    // Interleaved stereo of the next frames.
    static std::vector<int16_t> Run(int frames)
    {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f)
        {
            // This call turns the mixer's levels into the voice's left and right gains, so it must
            // come before the step that renders with them.
            MIXUpdateSettings();
            AXHostStepFrame();
            const int16_t* p = AXHostLastFrame();
            out.insert(out.end(), p, p + AX_FRAME_SAMPLES * 2);
        }
        return out;
    }
};

float Sine(float turns)
{
    // Only the fraction of a turn matters; the cast cuts toward zero, so turns must not be
    // negative. With 1.625 turns this leaves 0.625, a becomes 2.5, and the third quarter gives
    // minus the sine of 45 degrees, -0.707.
    turns -= float(int(turns));
    const float a = turns * 4.0f; // quarter waves
    if (a < 1.0f)
        return MixSinQuarter(a * MIX_HALF_PI);
    if (a < 2.0f)
        return MixSinQuarter((2.0f - a) * MIX_HALF_PI);
    if (a < 3.0f)
        return -MixSinQuarter((a - 2.0f) * MIX_HALF_PI);
    return -MixSinQuarter((4.0f - a) * MIX_HALF_PI);
}

// 440 Hz and a quieter 1,250 Hz at 32 kHz, a tenth of a second.
std::vector<int16_t> Tone(uint32_t n)
{
    std::vector<int16_t> pcm(n);
    for (uint32_t i = 0; i < n; ++i)
        pcm[i] = int16_t(9000.0f * Sine(float(i) * 440.0f / 32000.0f) +
                         3000.0f * Sine(float(i) * 1250.0f / 32000.0f));
    return pcm;
}

std::string GoldenPath(const char* name)
{
    return std::string(BRANDVELL_HOST_TEST_DATA) + "/" + name;
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& played)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        const double d = double(played[i]) - reference[i];
        noise += d * d;
    }
    // An exact match has no noise, and the small floor keeps the division finite.
    return 10.0 * std::log10(signal / (noise > 0 ? noise : 1e-9));
}

TEST_F(AxPcm, EncodedToneMatchesItsGoldenWavAndStandsAboveItsCodingNoise)
{
    const std::vector<int16_t> tone = Tone(3200);
    LoadSound(tone);
    Play(false, 0, 0);
    const std::vector<int16_t> pcm = Run(20);
    const std::string golden = GoldenPath("ax_tone_golden.wav");
    // With the variable set, this run's PCM replaces the golden file and is then read back below,
    // so the comparison only checks the WAV round trip.
    if (getenv("BRANDVELL_RECORD_GOLDEN"))
    {
        ASSERT_TRUE(WriteWav(golden, pcm.data(), uint32_t(pcm.size() / 2), 2, AX_SAMPLE_RATE));
    }
    std::vector<int16_t> expect;
    int channels = 0;
    uint32_t rate = 0;
    ASSERT_TRUE(ReadWav(golden, &expect, &channels, &rate)) << golden;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, uint32_t(AX_SAMPLE_RATE));
    ASSERT_EQ(expect.size(), pcm.size());
    EXPECT_TRUE(expect == pcm) << "the PCM differs from its golden WAV";

    // Hard left at 0 dB carries the decoded sound one sample late; the right is silent.
    std::vector<int16_t> left(tone.size());
    for (size_t i = 0; i + 1 < tone.size(); ++i)
    {
        left[i] = pcm[2 * (i + 1)];
        ASSERT_EQ(pcm[2 * i + 1], 0);
    }
    // 20 frames give 3,200 pairs, and the one-sample delay pushes the last input sample out of
    // them. The tone's own sample stands in its place, adding no noise, and the exact comparison
    // below stops before it.
    left.back() = tone.back();
    EXPECT_GE(SnrDb(tone, left), 25.0);
    const std::vector<int16_t> decoded = AdpcmDecodeAll(encoded);
    for (size_t i = 0; i + 1 < decoded.size(); ++i)
        ASSERT_EQ(left[i], decoded[i]) << i;
}

TEST_F(AxPcm, LoopPlaysAcrossItsWrapWithoutAGap)
{
    const std::vector<int16_t> tone = Tone(700);
    LoadSound(tone);
    // Sample 140 opens the eleventh 14-sample frame. The first wrap comes after 700 samples and
    // the next 560 later, so the 1,600 samples of the run cross it twice.
    const uint32_t loopStart = 140;
    Play(true, loopStart, 0);
    const std::vector<int16_t> pcm = Run(10);
    const std::vector<int16_t> decoded = AdpcmDecodeAll(encoded);
    // Output sample k + 1 is input sample k of the looped sequence.
    uint32_t at = 0;
    for (size_t k = 0; k + 1 < pcm.size() / 2; ++k)
    {
        ASSERT_EQ(pcm[2 * (k + 1)], decoded[at]) << "output " << k + 1 << " input " << at;
        at = at + 1 == encoded.samples ? loopStart : at + 1;
    }
}

TEST_F(AxPcm, LevelsAndPansShapeTheSides)
{
    std::vector<int16_t> loud(1400, 0);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = int16_t((i & 1) ? 20000 : -20000);
    LoadSound(loud);
    struct PanCase
    {
        const char* name;
        uint32_t mode;
        int input;
        int pan;
        int span;
        bool leftSounds;
        bool rightSounds;
    };
    const PanCase cases[] = {
        {"silent input", MIX_SOUND_MODE_STEREO, -904, 64, 0, false, false},
        {"hard left", MIX_SOUND_MODE_STEREO, 0, 0, 0, true, false},
        {"hard right", MIX_SOUND_MODE_STEREO, 0, 127, 0, false, true},
        {"centre", MIX_SOUND_MODE_STEREO, 0, 64, 0, true, true},
    };
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh engine. The sound's memory is registered with the graphics
        // library and outlasts this reset, so base still holds.
        AXHostResetForTest();
        AXInitEx(1);
        MIXInit();
        MIXSetSoundMode(c.mode);
        AXVPB* v = Play(false, 0, c.pan, c.input);
        MIXSetSPan(v, c.span);
        const std::vector<int16_t> pcm = Run(2);
        bool left = false, right = false;
        for (size_t i = 0; i < pcm.size() / 2; ++i)
        {
            left |= pcm[2 * i] != 0;
            right |= pcm[2 * i + 1] != 0;
        }
        EXPECT_EQ(left, c.leftSounds);
        EXPECT_EQ(right, c.rightSounds);
    }
}

TEST_F(AxPcm, SurroundFoldsTheRearIntoStereoAtMinusThreeDecibels)
{
    std::vector<int16_t> pcm(1400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t((i & 2) ? 16000 : -16000);
    LoadSound(pcm);
    auto Peak = [&](uint32_t mode, int span)
    {
        AXHostResetForTest();
        AXInitEx(1);
        MIXInit();
        MIXSetSoundMode(mode);
        AXVPB* v = Play(false, 0, 0);
        MIXSetSPan(v, span);
        const std::vector<int16_t> out = Run(2);
        int peak = 0;
        for (size_t i = 0; i < out.size() / 2; ++i)
        {
            if (mode != MIX_SOUND_MODE_MONO)
            {
                EXPECT_EQ(out[2 * i + 1], 0);
            }
            peak = std::max(peak, std::abs(int(out[2 * i])));
        }
        return peak;
    };
    // Stereo is measured at the far span, so a span that dimmed plain stereo would break the match
    // with front below.
    const int stereo = Peak(MIX_SOUND_MODE_STEREO, 127);
    const int front = Peak(MIX_SOUND_MODE_DPL2, 0);
    const int rear = Peak(MIX_SOUND_MODE_DPL2, 127);
    EXPECT_GT(stereo, 10000);
    EXPECT_EQ(front, stereo) << "the front passes as it is";
    EXPECT_NEAR(double(rear) / stereo, 0.7071, 0.001) << "the rear folds in at -3 dB";
    const int mono = Peak(MIX_SOUND_MODE_MONO, 0);
    // A sound on one side alone counts half in mono: a stereo peak of 16,000 would give 8,000.
    EXPECT_NEAR(double(mono) / stereo, 0.5, 0.001);
}
} // namespace
