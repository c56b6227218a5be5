// The software mixer over 96 looping ADPCM voices at 32 kHz with mixed ratios, levels and pans, one
// second of audio (200 frames) an iteration, run as the audio worker runs each frame; against a plain
// reference mixer that, per output sample and per voice, decodes what the ratio consumes, interpolates,
// scales and adds, straight from the sample bytes and with no tables. Before timing, both must give the
// same PCM over three seconds from the same start (the loops wrapped many times); then the speed ratio,
// the subject's multiple of real time and its share of a 33 ms game frame are printed.
#include "host/ax/adpcm.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/mix/mix.h"
#include "host/mix/mix_control.h"
#include "host/mix/mix_math.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "tools/adpcm_encoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int VOICES = AX_MAX_VOICES;
constexpr int SOUNDS = 8;
constexpr int FRAMES_PER_SECOND = AX_SAMPLE_RATE / AX_FRAME_SAMPLES;
constexpr int CHECK_SECONDS = 3;

// A looped sound of the bank: its first byte's offset and its encoding.
struct Sound
{
    uint32_t offset;
    AdpcmEncoded encoded;
    uint32_t loopStart;
};

// What a voice plays, as both mixers start it.
struct VoiceSetup
{
    int sound;
    uint32_t ratio; // 16.16
    int input;
    int pan;
};

struct Bank
{
    std::vector<uint8_t> bytes;
    uint32_t gpu = 0;
    Sound sounds[SOUNDS];
    VoiceSetup voices[VOICES];
};

// A tone with a second partial and a slow tremolo, different for every sound.
std::vector<int16_t> SoundPcm(int k, uint32_t n)
{
    auto Sine = [](float turns)
    {
        turns -= float(int(turns));
        if (turns < 0.0f)
            turns += 1.0f;
        const float a = turns * 4.0f;
        if (a < 1.0f)
            return MixSinQuarter(a * MIX_HALF_PI);
        if (a < 2.0f)
            return MixSinQuarter((2.0f - a) * MIX_HALF_PI);
        if (a < 3.0f)
            return -MixSinQuarter((a - 2.0f) * MIX_HALF_PI);
        return -MixSinQuarter((4.0f - a) * MIX_HALF_PI);
    };
    std::vector<int16_t> pcm(n);
    const float f0 = 110.0f * float(k + 1);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t = float(i) / float(AX_SAMPLE_RATE);
        const float level = 0.75f + 0.25f * Sine(t * 3.0f);
        pcm[i] = int16_t(level * (14000.0f * Sine(t * f0) + 5000.0f * Sine(t * f0 * 2.5f)));
    }
    return pcm;
}

const Bank& TheBank()
{
    static Bank* bank = []
    {
        Bank* b = new Bank;
        for (int k = 0; k < SOUNDS; ++k)
        {
            Sound& s = b->sounds[k];
            const uint32_t n = 2800 + 700 * uint32_t(k); // 200 to 550 frames
            const std::vector<int16_t> pcm = SoundPcm(k, n);
            s.encoded = AdpcmEncode(pcm.data(), n);
            s.offset = uint32_t(b->bytes.size());
            s.loopStart = ADPCM_FRAME_SAMPLES * uint32_t(3 + k) + uint32_t(k);
            b->bytes.insert(b->bytes.end(), s.encoded.data.begin(), s.encoded.data.end());
        }
        for (int i = 0; i < VOICES; ++i)
        {
            VoiceSetup& v = b->voices[i];
            v.sound = i % SOUNDS;
            // From a quarter to 2.1 times, in uneven steps, so that frames and loops fall differently.
            v.ratio = 0x4000u + uint32_t((i * 37) % VOICES) * 0x4FCu;
            v.input = -(i % 13) * 17;
            v.pan = (i * 29) % 128;
        }
        return b;
    }();
    return *bank;
}

// The voice engine's voices as the driver starts them, mixer settings written.
void StartEngine(const Bank& bank, uint32_t gpu)
{
    AXHostResetForTest();
    AXInitEx(1);
    MIXInit();
    MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
    for (int i = 0; i < VOICES; ++i)
    {
        const VoiceSetup& setup = bank.voices[i];
        const Sound& s = bank.sounds[setup.sound];
        AXVPB* v = AXAcquireVoice(1, nullptr, 0);
        const uint32_t base = gpu + s.offset;
        AXPBADDR addr{};
        addr.loopFlag = 1;
        addr.format = AX_PB_FORMAT_ADPCM;
        const uint32_t start = AdpcmSampleAddress(base, 0);
        const uint32_t end = AdpcmSampleAddress(base, s.encoded.samples - 1);
        const uint32_t loop = AdpcmSampleAddress(base, s.loopStart);
        addr.currentAddressHi = uint16_t(start >> 16);
        addr.currentAddressLo = uint16_t(start);
        addr.endAddressHi = uint16_t(end >> 16);
        addr.endAddressLo = uint16_t(end);
        addr.loopAddressHi = uint16_t(loop >> 16);
        addr.loopAddressLo = uint16_t(loop);
        AXSetVoiceAddr(v, &addr);
        AXPBADPCM adpcm{};
        memcpy(adpcm.a, s.encoded.coefs, sizeof(adpcm.a));
        adpcm.pred_scale = s.encoded.firstPredScale;
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBADPCMLOOP ctx{};
        uint16_t predScale;
        AdpcmHistoryAt(s.encoded, s.loopStart, &ctx.loop_yn1, &ctx.loop_yn2, &predScale);
        ctx.loop_pred_scale = predScale;
        AXSetVoiceAdpcmLoop(v, &ctx);
        AXPBSRC src{};
        src.ratioHi = uint16_t(setup.ratio >> 16);
        src.ratioLo = uint16_t(setup.ratio);
        AXSetVoiceSrc(v, &src);
        MIXInitChannel(v, 0, setup.input, -904, -904, -904, setup.pan, 0, 0);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
    }
    MIXUpdateSettings();
}

// The reference: every voice's state in plain fields, advanced one output sample at a time.
struct RefVoice
{
    const uint8_t* bytes; // the bank's first byte, at nibble address bankNibble
    uint32_t bankNibble;
    uint32_t current, end, loop;
    int16_t coefs[16];
    int h1, h2, loopH1, loopH2;
    int s0, s1;
    uint32_t frac, ratio;
    int32_t left, right; // the mixer's gains for the voice (Q15)
};

struct Reference
{
    RefVoice voices[VOICES];
};

void StartReference(const Bank& bank, uint32_t gpu, Reference* ref)
{
    for (int i = 0; i < VOICES; ++i)
    {
        const VoiceSetup& setup = bank.voices[i];
        const Sound& s = bank.sounds[setup.sound];
        RefVoice& r = ref->voices[i];
        r.bytes = bank.bytes.data();
        r.bankNibble = gpu * 2;
        const uint32_t base = gpu + s.offset;
        r.current = AdpcmSampleAddress(base, 0);
        r.end = AdpcmSampleAddress(base, s.encoded.samples - 1);
        r.loop = AdpcmSampleAddress(base, s.loopStart);
        memcpy(r.coefs, s.encoded.coefs, sizeof(r.coefs));
        int16_t a, b;
        uint16_t predScale;
        AdpcmHistoryAt(s.encoded, s.loopStart, &a, &b, &predScale);
        r.loopH1 = a;
        r.loopH2 = b;
        r.h1 = r.h2 = r.s0 = r.s1 = 0;
        r.frac = 0;
        r.ratio = setup.ratio;
        // The gains the mixer gave the voice: the level's scale is the mixer's setting, not its mixing.
        const AXVPB* v = AXHostVoice(i);
        r.left = v->mixLeft;
        r.right = v->mixRight;
    }
}

// Decodes the sample at the voice's current address, the formula written out, and moves past it.
int DecodeNext(RefVoice& r)
{
    const uint32_t byteAt = (r.current >> 1) - (r.bankNibble >> 1);
    const uint8_t header = r.bytes[byteAt & ~7u];
    const uint8_t byte = r.bytes[byteAt];
    int n = (r.current & 1) ? (byte & 15) : (byte >> 4);
    if (n >= 8)
        n -= 16;
    const int predictor = (header >> 4) & 7;
    const int64_t v =
        (int64_t(n) * 2048 * (int64_t(1) << (header & 15)) + int64_t(r.coefs[2 * predictor]) * r.h1 +
         int64_t(r.coefs[2 * predictor + 1]) * r.h2 + 1024) >>
        11;
    const int s = v > 32767 ? 32767 : (v < -32768 ? -32768 : int(v));
    r.h2 = r.h1;
    r.h1 = s;
    r.current += 1;
    if ((r.current & 15) == 0)
        r.current += 2; // the next frame's header
    if (r.current > r.end)
    {
        r.current = r.loop;
        r.h1 = r.loopH1;
        r.h2 = r.loopH2;
    }
    return s;
}

void ReferenceFrame(Reference* ref, int16_t* out)
{
    for (int i = 0; i < AX_FRAME_SAMPLES; ++i)
    {
        int32_t left = 0, right = 0;
        for (RefVoice& r : ref->voices)
        {
            r.frac += r.ratio;
            while (r.frac >= 0x10000u)
            {
                r.frac -= 0x10000u;
                r.s0 = r.s1;
                r.s1 = DecodeNext(r);
            }
            const int64_t x = r.s0 + ((int64_t(r.s1 - r.s0) * r.frac) >> 16);
            left += int32_t((x * r.left) >> 15);
            right += int32_t((x * r.right) >> 15);
        }
        out[2 * i] = int16_t(left > 32767 ? 32767 : (left < -32768 ? -32768 : left));
        out[2 * i + 1] = int16_t(right > 32767 ? 32767 : (right < -32768 ? -32768 : right));
    }
}

struct World
{
    uint32_t gpu = 0;
    Reference reference;
};

World& TheWorld()
{
    static World* world = []
    {
        OSInit();
        GXHostResetForTest();
        World* w = new World;
        const Bank& bank = TheBank();
        w->gpu = GXHostRegisterGpuRange(bank.bytes.data(), uint32_t(bank.bytes.size()), "bench samples");
        StartEngine(bank, w->gpu);
        StartReference(bank, w->gpu, &w->reference);
        return w;
    }();
    return *world;
}

void BM_Mixer(benchmark::State& state)
{
    TheWorld();
    for (auto _ : state)
    {
        for (int f = 0; f < FRAMES_PER_SECOND; ++f)
            AXHostRunFrame();
        benchmark::DoNotOptimize(AXHostLastFrame()[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * AX_SAMPLE_RATE);
}

void BM_ReferenceMixer(benchmark::State& state)
{
    World& w = TheWorld();
    int16_t out[AX_FRAME_SAMPLES * 2];
    for (auto _ : state)
    {
        for (int f = 0; f < FRAMES_PER_SECOND; ++f)
            ReferenceFrame(&w.reference, out);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * AX_SAMPLE_RATE);
}

BENCHMARK(BM_Mixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMixer)->Unit(benchmark::kMillisecond);

// Both mixers from the same start, frame by frame; the first frame that differs, or -1. Leaves both
// started again for the timing.
int FirstDifferentFrame(int64_t* soundingSamples)
{
    World& w = TheWorld();
    const Bank& bank = TheBank();
    StartEngine(bank, w.gpu);
    StartReference(bank, w.gpu, &w.reference);
    int16_t ref[AX_FRAME_SAMPLES * 2];
    int first = -1;
    *soundingSamples = 0;
    for (int f = 0; f < CHECK_SECONDS * FRAMES_PER_SECOND && first < 0; ++f)
    {
        AXHostRunFrame();
        ReferenceFrame(&w.reference, ref);
        const int16_t* pcm = AXHostLastFrame();
        if (memcmp(pcm, ref, sizeof(ref)) != 0)
            first = f;
        for (int i = 0; i < AX_FRAME_SAMPLES * 2; ++i)
            *soundingSamples += pcm[i] != 0 ? 1 : 0;
    }
    StartEngine(bank, w.gpu);
    StartReference(bank, w.gpu, &w.reference);
    return first;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    int64_t sounding = 0;
    const int differs = FirstDifferentFrame(&sounding);
    if (differs >= 0 || sounding < int64_t(CHECK_SECONDS) * AX_SAMPLE_RATE)
    {
        printf(
            "the mixer and the reference differ at frame %d (%lld samples sounding): no ratio is printed\n",
            differs, static_cast<long long>(sounding));
        return 1;
    }
    printf("the mixer and the reference give the same PCM over %d s of %d voices\n", CHECK_SECONDS, VOICES);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("mixer / reference mixer", "BM_Mixer", "BM_ReferenceMixer", "at most 1");
    // An iteration is one second of audio, timed in milliseconds.
    const bench::Spread t = reporter.Time("BM_Mixer");
    bench::Spread realTime{1000.0 / t.max, 1000.0 / t.median, 1000.0 / t.min, t.count};
    bench::PrintSpread("mixer, multiple of real time", realTime, "at least 50");
    // A 33 ms game frame is followed by 33 ms of audio to mix: the share is the time per second of audio.
    bench::Spread share{t.min / 10.0, t.median / 10.0, t.max / 10.0, t.count};
    bench::PrintSpread("mixer, percent of a 33 ms frame", share, "at most 2");
    benchmark::Shutdown();
    return 0;
}
