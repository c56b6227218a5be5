// Render-state words through the back end's three filters against the same words programmed whole.
//
// The recording: 10,000 set-ups of a pass's two render-state words, synthetic but shaped as frames draw
// them: each frame's lists sorted by material, so that a word pair repeats over a run of draws (runs of 1
// to 32, from a fixed seed), in the order of a frame's passes: opaque and alpha-tested world and models,
// decals with polygon offset, the view model, blended and additive effects, multiplied glass, then the 2-D
// list's plain and blended pictures. The recording ends on an opaque, depth-tested pass: with the depth
// test off the state layer keeps the function the last enabled test had, where the whole programming
// takes the word's own, and both are the pipe's state only while the test is on.
//
// Subject: each set-up as the pass set-up makes it: a word that differs from the last request
// (refStateBits) goes to R_ChangeState_0 or R_ChangeState_1, which send only what differs from the applied
// word, and the register cache sends at the draw's flush only the registers whose value changed. Peer: each
// set-up programmed whole through R_SetCompleteState, as after a state reset, then the same flush (so the
// register cache filters the peer too: the peer measures the first two filters). Both end the recording
// with a flush of the FIFO, so both also pay the pipe's decoding of what they sent. Before timing, one
// pass of each from the same start must leave the same CP, BP and XF registers in the pipe.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "render_bench_start.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_tev.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int SETUPS = 10000;
constexpr uint32_t FIFO_BYTES = 1u << 20;
alignas(32) uint8_t g_fifo[FIFO_BYTES];

struct Words
{
    unsigned int bits[2];
};

constexpr unsigned int WRITES = GFXS0_COLORWRITE_RGB | GFXS0_COLORWRITE_ALPHA;
constexpr unsigned int CULL_BACK = GFXS_CULL_BACK << GFXS0_CULL_SHIFT;
constexpr unsigned int CULL_NONE = GFXS_CULL_NONE << GFXS0_CULL_SHIFT;
constexpr unsigned int NO_ATEST = GFXS0_ATEST_DISABLE;
constexpr unsigned int ATEST_GE128 = 3u << GFXS0_ATEST_SHIFT;
constexpr unsigned int BLEND_ALPHA =
    GFXS_BLEND_SRCALPHA | GFXS_BLEND_INVSRCALPHA << 4 | GFXS_BLENDOP_ADD << 8;
constexpr unsigned int BLEND_ADD = GFXS_BLEND_SRCALPHA | GFXS_BLEND_ONE << 4 | GFXS_BLENDOP_ADD << 8;
constexpr unsigned int BLEND_MUL = GFXS_BLEND_DESTCOLOR | GFXS_BLEND_ZERO << 4 | GFXS_BLENDOP_ADD << 8;
constexpr unsigned int DEPTH_LEQUAL = GFXS_DEPTHTEST_LESSEQUAL << GFXS1_DEPTHTEST_SHIFT;
constexpr unsigned int DEPTH_LESS = GFXS_DEPTHTEST_LESS << GFXS1_DEPTHTEST_SHIFT;
constexpr unsigned int OFFSET_1 = GFXS_POLYGON_OFFSET_1 << GFXS1_POLYGON_OFFSET_SHIFT;
constexpr unsigned int OFFSET_2 = GFXS_POLYGON_OFFSET_2 << GFXS1_POLYGON_OFFSET_SHIFT;

const Words kOpaque[] = {
    {{WRITES | NO_ATEST | CULL_BACK, GFXS1_DEPTHWRITE | DEPTH_LEQUAL}},
    {{WRITES | NO_ATEST | CULL_NONE, GFXS1_DEPTHWRITE | DEPTH_LEQUAL}},
    {{WRITES | ATEST_GE128 | CULL_NONE, GFXS1_DEPTHWRITE | DEPTH_LEQUAL}},
    {{WRITES | ATEST_GE128 | CULL_BACK, GFXS1_DEPTHWRITE | DEPTH_LEQUAL}},
};
const Words kDecals[] = {
    {{WRITES | NO_ATEST | CULL_BACK | BLEND_ALPHA, DEPTH_LEQUAL | OFFSET_1}},
    {{WRITES | NO_ATEST | CULL_BACK | BLEND_MUL, DEPTH_LEQUAL | OFFSET_2}},
};
const Words kViewModel[] = {
    {{WRITES | NO_ATEST | CULL_BACK, GFXS1_DEPTHWRITE | DEPTH_LESS}},
    {{WRITES | ATEST_GE128 | CULL_BACK, GFXS1_DEPTHWRITE | DEPTH_LESS}},
};
const Words kEffects[] = {
    {{WRITES | NO_ATEST | CULL_NONE | BLEND_ALPHA, DEPTH_LEQUAL}},
    {{WRITES | NO_ATEST | CULL_NONE | BLEND_ADD, DEPTH_LEQUAL}},
    {{WRITES | NO_ATEST | CULL_BACK | BLEND_MUL, DEPTH_LEQUAL}},
    {{WRITES | (1u << GFXS0_ATEST_SHIFT) | CULL_NONE | BLEND_ADD, DEPTH_LEQUAL}},
};
const Words k2D[] = {
    {{WRITES | NO_ATEST | CULL_NONE, GFXS1_DEPTHTEST_DISABLE}},
    {{WRITES | NO_ATEST | CULL_NONE | BLEND_ALPHA, GFXS1_DEPTHTEST_DISABLE}},
    {{WRITES | NO_ATEST | CULL_NONE | BLEND_ADD, GFXS1_DEPTHTEST_DISABLE}},
};

uint32_t g_seed = 0x2545F491u;
uint32_t Next()
{
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 16 & 0x7FFF;
}

template <size_t N> void AddRuns(std::vector<Words>& out, const Words (&table)[N], int draws)
{
    while (draws > 0 && int(out.size()) < SETUPS - 1)
    {
        int run = 1 + int(Next() % 32);
        const Words& words = table[Next() % N];
        for (int i = 0; i < run && draws > 0 && int(out.size()) < SETUPS - 1; ++i, --draws)
            out.push_back(words);
    }
}

const std::vector<Words>& TheRecording()
{
    static std::vector<Words>* recording = []
    {
        auto* r = new std::vector<Words>;
        while (int(r->size()) < SETUPS - 1)
        {
            AddRuns(*r, kOpaque, 500);
            AddRuns(*r, kDecals, 60);
            AddRuns(*r, kViewModel, 40);
            AddRuns(*r, kEffects, 150);
            AddRuns(*r, k2D, 120);
        }
        r->push_back(kOpaque[0]);
        return r;
    }();
    return *recording;
}

GfxDevice g_device;
GfxCmdBufState g_state;

void ResetPipe()
{
    GXHostResetForTest();
    GXInit(g_fifo, FIFO_BYTES);
    vrxRegCacheResetForTest();
    vrxTevResetForTest();
}

// A GPU state as a reset leaves it: the default words, programmed whole.
void ResetState()
{
    g_device = {};
    g_device.viewportZO = 16777216.0f;
    g_device.depthTestEnable = true;
    g_device.depthWriteEnable = true;
    g_device.alphaTestFunction = GX_ALWAYS;
    g_state = {};
    g_state.prim.device = &g_device;
    g_state.refStateBits[0] = g_state.activeStateBits[0] = 0x18004800;
    g_state.refStateBits[1] = g_state.activeStateBits[1] = 0x00000002;
    R_SetCompleteState(&g_device, g_state.activeStateBits);
    GPCache.Flush();
}

void Filtered(const std::vector<Words>& recording)
{
    for (const Words& w : recording)
    {
        if (w.bits[0] != g_state.refStateBits[0])
        {
            R_ChangeState_0(&g_state, w.bits[0]);
            g_state.refStateBits[0] = w.bits[0];
        }
        if (w.bits[1] != g_state.refStateBits[1])
        {
            R_ChangeState_1(&g_state, w.bits[1]);
            g_state.refStateBits[1] = w.bits[1];
        }
        GPCache.Flush();
    }
    GXFlush();
}

void Forced(const std::vector<Words>& recording)
{
    for (const Words& w : recording)
    {
        R_SetCompleteState(&g_device, w.bits);
        GPCache.Flush();
    }
    GXFlush();
}

size_t g_cacheSets;
void CountSet(vrxRegBank, int, uint32_t, uint32_t)
{
    ++g_cacheSets;
}

struct Counts
{
    size_t cacheSets; // field sets reaching the register cache
    size_t loads;     // register loads the pipe decoded
};

template <typename Run> Counts Count(Run run)
{
    GXHostSetRecording(GX_HOST_RECORD_COMMANDS);
    GXHostClearLog();
    g_cacheSets = 0;
    vrxRegCacheSetHook = CountSet;
    run();
    vrxRegCacheSetHook = nullptr;
    size_t loads = 0;
    for (const GXHostCommand& c : GXHostGetCommands())
        loads += c.kind == GX_HOST_KIND_BP || c.kind == GX_HOST_KIND_CP || c.kind == GX_HOST_KIND_XF;
    GXHostSetRecording(0);
    GXHostClearLog();
    return {g_cacheSets, loads};
}

Counts g_filtered, g_forced;

bool SameRegisters(const GXHostState& a, const GXHostState& b)
{
    return !memcmp(a.cp, b.cp, sizeof(a.cp)) && !memcmp(a.bp, b.bp, sizeof(a.bp)) &&
           !memcmp(a.xf, b.xf, sizeof(a.xf));
}

bool Agree()
{
    const std::vector<Words>& recording = TheRecording();
    ResetPipe();
    ResetState();
    g_filtered = Count([&] { Filtered(recording); });
    GXHostState filtered = GXHostGetState();
    bool faulted = GXHostIsFaulted();
    ResetPipe();
    ResetState();
    g_forced = Count([&] { Forced(recording); });
    faulted |= GXHostIsFaulted();
    bool same = SameRegisters(filtered, GXHostGetState());
    ResetPipe();
    ResetState();
    return same && !faulted;
}

void BM_ThreeFilters(benchmark::State& state)
{
    const std::vector<Words>& recording = TheRecording();
    for (auto _ : state)
        Filtered(recording);
}

void BM_CompleteState(benchmark::State& state)
{
    const std::vector<Words>& recording = TheRecording();
    for (auto _ : state)
        Forced(recording);
}

BENCHMARK(BM_ThreeFilters);
BENCHMARK(BM_CompleteState);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::StartRenderer();
    g_fogSet = 1; // the view's fog, so that additive blends switch it
    if (!Agree())
    {
        printf("the filtered and the forced set-ups leave different registers in the pipe: no ratio is "
               "printed\n");
        return 1;
    }
    const std::vector<Words>& recording = TheRecording();
    size_t changes = 0;
    for (size_t i = 1; i < recording.size(); ++i)
        changes += memcmp(&recording[i], &recording[i - 1], sizeof(Words)) != 0;
    printf("%zu set-ups, %zu of them changing a word\n", recording.size(), changes);
    printf("register-cache sets per set-up: three filters %.3f, complete state %.3f\n",
           double(g_filtered.cacheSets) / double(recording.size()),
           double(g_forced.cacheSets) / double(recording.size()));
    printf("register loads per set-up:      three filters %.3f, complete state %.3f\n",
           double(g_filtered.loads) / double(recording.size()),
           double(g_forced.loads) / double(recording.size()));
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("three filters / complete state", "BM_ThreeFilters", "BM_CompleteState",
                        "at most 0.333");
    benchmark::Shutdown();
    return 0;
}
