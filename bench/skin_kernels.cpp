// Each fast skinning kernel on a pool from the skin-pool builder (8,192 vertices of one and two bones,
// streamed through the three locked-cache buffers), against memcpy of the same bytes: the pool's source
// vertices copied into as many bytes of output (the kernel writes the output and reads its source, its
// weights and its commands; the peer reads only the source). Before timing, each pool must pass the
// stream check.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "tools/skin_builder.h"
#include "vrx/vrx_skin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr uint32_t VERTICES = 8192;
constexpr int NBONES = 32;
constexpr uint32_t FIFO_BYTES = 64 * 1024;
alignas(32) uint8_t g_fifo[FIFO_BYTES];

struct Case
{
    const char* name;
    uint16_t type;
    uint32_t gqr;
    SkinBuiltPool built;
    vrxSkinPool pool;
    uint8_t* source;
    uint8_t* output;
    uint32_t outputBytes;
};

std::vector<Mat43> g_bones;

uint8_t* GpuBlock(uint32_t bytes, const char* name)
{
    uint8_t* p = static_cast<uint8_t*>(::operator new (bytes, std::align_val_t{32}));
    memset(p, 0, bytes);
    GXHostRegisterGpuRange(p, bytes, name);
    return p;
}

Case Make(const char* name, uint16_t type, uint32_t gqr)
{
    std::vector<SkinVertex> verts;
    uint32_t s = 1;
    auto next = [&]
    {
        s = s * 1664525u + 1013904223u;
        return float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
    };
    for (uint32_t i = 0; i < VERTICES; ++i)
    {
        SkinVertex v{};
        for (int k = 0; k < 3; ++k)
            v.pos[k] = next(), v.nrm[k] = 0.5f * next(), v.binormal[k] = 0.5f * next(),
            v.tangent[k] = 0.5f * next();
        // Runs of 24 vertices share their bones; every other run blends two.
        v.nbones = (i / 24) % 2 ? 2 : 1;
        v.bone[0] = uint8_t(i / 24 % NBONES);
        v.bone[1] = uint8_t((i / 24 + 5) % NBONES);
        v.weight[0] = 160;
        v.weight[1] = 96;
        verts.push_back(v);
    }
    Case c{name, type, gqr, BuildSkinPool(verts, type, gqr), {}, nullptr, nullptr, 0};
    c.source = GpuBlock(uint32_t(c.built.Source.size()), "bench source");
    memcpy(c.source, c.built.Source.data(), c.built.Source.size());
    c.pool = c.built.Bind(c.source);
    c.outputBytes = (VERTICES * vrxSkinOutputLayout(type, gqr).Size + 31) & ~31u;
    c.output = GpuBlock(uint32_t(c.built.Source.size()) > c.outputBytes ? uint32_t(c.built.Source.size())
                                                                        : c.outputBytes,
                        "bench output");
    return c;
}

std::vector<Case>& Cases()
{
    static std::vector<Case>* cases = []
    {
        OSInit();
        GXHostResetForTest();
        GXInit(g_fifo, FIFO_BYTES);
        vrxInitSkin();
        g_bones.resize(NBONES);
        for (int b = 0; b < NBONES; ++b)
        {
            float* rows[4] = {g_bones[b].x, g_bones[b].y, g_bones[b].z, g_bones[b].w};
            for (int r = 0; r < 4; ++r)
                for (int i = 0; i < 4; ++i)
                    rows[r][i] = float((b * 7 + r * 3 + i) % 11) / 8.0f - 0.5f;
        }
        auto* v = new std::vector<Case>;
        v->push_back(Make("FastSkinF32", 4, 0));
        v->push_back(Make("FastSkinF32N8", 4, SkinGQRWord(VRX_QUANT_S8, 5)));
        v->push_back(Make("FastSkinS16", 6, SkinGQRWord(VRX_QUANT_S16, 12)));
        v->push_back(Make("FastSkinNBTF32", 5, 0));
        return v;
    }();
    return *cases;
}

void Skin(const Case& c)
{
    GQRSetup6(8, 4, 8, 4);
    if (c.type == 5)
        FastSkinNBTF32(&c.pool, c.output, NBONES, g_bones.data());
    else if (c.type == 6)
        FastSkinS16(&c.pool, c.output, NBONES, g_bones.data());
    else if (c.gqr == 0)
        FastSkinF32(&c.pool, c.output, NBONES, g_bones.data());
    else
        FastSkinF32N8(&c.pool, c.output, NBONES, g_bones.data());
}

void RunSkin(benchmark::State& state, int i)
{
    const Case& c = Cases()[size_t(i)];
    for (auto _ : state)
    {
        Skin(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.built.Source.size()));
}

void RunCopy(benchmark::State& state, int i)
{
    const Case& c = Cases()[size_t(i)];
    for (auto _ : state)
    {
        memcpy(c.output, c.source, c.built.Source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.built.Source.size()));
}

void BM_SkinF32(benchmark::State& s)
{
    RunSkin(s, 0);
}
void BM_CopyF32(benchmark::State& s)
{
    RunCopy(s, 0);
}
void BM_SkinF32N8(benchmark::State& s)
{
    RunSkin(s, 1);
}
void BM_CopyF32N8(benchmark::State& s)
{
    RunCopy(s, 1);
}
void BM_SkinS16(benchmark::State& s)
{
    RunSkin(s, 2);
}
void BM_CopyS16(benchmark::State& s)
{
    RunCopy(s, 2);
}
void BM_SkinNBTF32(benchmark::State& s)
{
    RunSkin(s, 3);
}
void BM_CopyNBTF32(benchmark::State& s)
{
    RunCopy(s, 3);
}
BENCHMARK(BM_SkinF32);
BENCHMARK(BM_CopyF32);
BENCHMARK(BM_SkinF32N8);
BENCHMARK(BM_CopyF32N8);
BENCHMARK(BM_SkinS16);
BENCHMARK(BM_CopyS16);
BENCHMARK(BM_SkinNBTF32);
BENCHMARK(BM_CopyNBTF32);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    for (const Case& c : Cases())
        if (const char* fault = vrxSkinPoolFault(&c.pool, NBONES, nullptr, c.built.Extent()))
        {
            printf("the %s pool fails the stream check (%s): no ratio is printed\n", c.name, fault);
            return 1;
        }
    for (const Case& c : Cases())
        printf("%s: %zu source bytes, %u output bytes, %zu command words\n", c.name, c.built.Source.size(),
               c.outputBytes, c.built.Commands.size());
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the kernel is slower; 2 is half memcpy's "
           "bandwidth):\n");
    reporter.PrintRatio("FastSkinF32 / memcpy", "BM_SkinF32", "BM_CopyF32", "at most 2");
    reporter.PrintRatio("FastSkinF32N8 / memcpy", "BM_SkinF32N8", "BM_CopyF32N8", "at most 2");
    reporter.PrintRatio("FastSkinS16 / memcpy", "BM_SkinS16", "BM_CopyS16", "at most 2");
    reporter.PrintRatio("FastSkinNBTF32 / memcpy", "BM_SkinNBTF32", "BM_CopyNBTF32", "at most 2");
    benchmark::Shutdown();
    return 0;
}
