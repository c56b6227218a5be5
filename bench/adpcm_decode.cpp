// The project's ADPCM decoder over 1 MB of frames (about 1.8 million samples of an encoded sound and of
// loud frames that clamp), against a plain reference decoder that takes each sample's nibble and header
// fields apart and applies the formula as written. Both must decode the same samples before timing; the
// speed ratio and the decoder's samples a second are printed.
#include "host/ax/adpcm.h"
#include "ratio_report.h"
#include "tools/adpcm_encoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t FRAMES = (1u << 20) / ADPCM_FRAME_BYTES;
constexpr size_t SAMPLES = FRAMES * ADPCM_FRAME_SAMPLES;

struct Data
{
    std::vector<uint8_t> frames;
    int16_t coefs[16];
    std::vector<int16_t> out;
    std::vector<int16_t> referenceOut;
};

const Data& TheData()
{
    static Data* data = []
    {
        Data* d = new Data;
        // A short sound encoded, then its frames repeated; every eighth frame replaced by a loud one
        // (scale 12) whose samples clamp.
        std::vector<int16_t> pcm(1400);
        for (size_t i = 0; i < pcm.size(); ++i)
        {
            const int t = int(i % 73);
            pcm[i] = int16_t(20000 * (t < 37 ? t * 2 - 36 : 110 - t * 2) / 37); // a triangle
        }
        const AdpcmEncoded e = AdpcmEncode(pcm.data(), uint32_t(pcm.size()));
        memcpy(d->coefs, e.coefs, sizeof(d->coefs));
        d->frames.resize(FRAMES * ADPCM_FRAME_BYTES);
        for (size_t f = 0; f < FRAMES; ++f)
        {
            uint8_t* frame = d->frames.data() + f * ADPCM_FRAME_BYTES;
            if (f % 8 == 7)
            {
                frame[0] = uint8_t((f / 8 % 8) << 4 | 12);
                for (int i = 1; i < ADPCM_FRAME_BYTES; ++i)
                    frame[i] = uint8_t(0x7 + 0x90 * (i & 1) + f);
            }
            else
                memcpy(frame, e.data.data() + (f % (e.data.size() / ADPCM_FRAME_BYTES)) * ADPCM_FRAME_BYTES,
                       ADPCM_FRAME_BYTES);
        }
        d->out.resize(SAMPLES);
        d->referenceOut.resize(SAMPLES);
        return d;
    }();
    return *data;
}

void Decode(const Data& d, int16_t* out)
{
    int16_t h1 = 0, h2 = 0;
    for (size_t f = 0; f < FRAMES; ++f)
        AdpcmDecodeFrame(d.frames.data() + f * ADPCM_FRAME_BYTES, d.coefs, &h1, &h2,
                         out + f * ADPCM_FRAME_SAMPLES);
}

// Sample by sample: the frame's header byte and the sample's nibble found from its index each time.
void ReferenceDecode(const Data& d, int16_t* out)
{
    int h1 = 0, h2 = 0;
    for (size_t n = 0; n < SAMPLES; ++n)
    {
        const uint8_t* frame = d.frames.data() + n / ADPCM_FRAME_SAMPLES * ADPCM_FRAME_BYTES;
        const size_t i = n % ADPCM_FRAME_SAMPLES;
        const uint8_t byte = frame[1 + i / 2];
        int nibble = i % 2 == 0 ? byte >> 4 : byte & 15;
        if (nibble >= 8)
            nibble -= 16;
        const int predictor = (frame[0] >> 4) & 7;
        const int scale = frame[0] & 15;
        int64_t v = (int64_t(nibble) * 2048 * (int64_t(1) << scale) + int64_t(d.coefs[2 * predictor]) * h1 +
                     int64_t(d.coefs[2 * predictor + 1]) * h2 + 1024) >>
                    11;
        if (v > 32767)
            v = 32767;
        if (v < -32768)
            v = -32768;
        h2 = h1;
        h1 = int(v);
        out[n] = int16_t(v);
    }
}

void BM_Decoder(benchmark::State& state)
{
    Data& d = const_cast<Data&>(TheData());
    for (auto _ : state)
    {
        Decode(d, d.out.data());
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SAMPLES));
}

void BM_ReferenceDecoder(benchmark::State& state)
{
    Data& d = const_cast<Data&>(TheData());
    for (auto _ : state)
    {
        ReferenceDecode(d, d.referenceOut.data());
        benchmark::DoNotOptimize(d.referenceOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SAMPLES));
}

BENCHMARK(BM_Decoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDecoder)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    {
        Data& d = const_cast<Data&>(TheData());
        Decode(d, d.out.data());
        ReferenceDecode(d, d.referenceOut.data());
        size_t clamped = 0;
        for (int16_t s : d.out)
            clamped += s == 32767 || s == -32768 ? 1 : 0;
        if (d.out != d.referenceOut || clamped == 0)
        {
            printf("the decoder and the reference differ (or nothing clamps): no ratio is printed\n");
            return 1;
        }
        printf("the decoder and the reference decode the same %zu samples (%zu clamped)\n", SAMPLES, clamped);
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("decoder / reference decoder", "BM_Decoder", "BM_ReferenceDecoder");
    // An iteration decodes SAMPLES samples, timed in microseconds.
    const bench::Spread t = reporter.Time("BM_Decoder");
    const bench::Spread rate{double(SAMPLES) / t.max, double(SAMPLES) / t.median, double(SAMPLES) / t.min,
                             t.count};
    bench::PrintSpread("decoder, million samples a second", rate, "at least 100");
    benchmark::Shutdown();
    return 0;
}
