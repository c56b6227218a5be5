// The texture streamer's step over a world of 65,536 textured surfaces in 256 leaves of its stream tree,
// all within reach of the view: a whole pass takes longer than the step's 0.25 ms budget, so each step
// ends at the first budget check past it, on entering a node, and the pass goes on in the next step. It
// has no peer: no other code does this work, so no ratio is printed, only times.
//
// What is measured: the step's time as the main thread sees it (R_StreamUpdate returns once the step has
// yielded), which holds the stream thread's slice and the two hand-overs between the threads; the same
// step over an empty world (an empty pass, so the hand-overs alone); and, paired by repetition, the step
// less the hand-overs less the budget: the slice's overrun past its budget.
//
// Before timing, the steps must be seen yielding inside a pass. The streamer counts the yields of its
// current pass (the count starts again at each pass), so after a step the count is the number of steps
// that have resumed the pass still under way: it is 0 after any step in which a pass began, which is most
// steps when a pass is only a little longer than the budget, and at least 1 after a step that resumed a
// pass and left it unfinished at a budget check. Of 64 steps, at least one must leave the count at 1 or
// more, or the pass fits within the budget and there is no overrun to measure: the benchmark fails (exit
// code 1).
#include "core/dvar.h"
#include "ratio_report.h"
#include "render/r_dvars.h"
#include "render/r_stream.h"
#include "render/r_world.h"
#include "render_bench_start.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int LEAVES = 256;
constexpr int PER_LEAF = 256;
constexpr int SURFACES = LEAVES * PER_LEAF;
constexpr double BUDGET_USEC = 250.0;

struct TexturedWorld
{
    TexturedWorld()
    {
        // Streamed images of a size that is never read: every touch is made, nothing is loaded.
        for (int i = 0; i < 4; ++i)
        {
            images[i].width = 32;
            images[i].height = 32;
            images[i].streaming = 1;
            images[i].streamSlot = 65535;
            images[i].name = "bench_texture";
            textures[i].semantic = 2;
            textures[i].u.image = &images[i];
            materials[i].textureCount = 1;
            materials[i].textureTable = &textures[i];
        }
        for (int i = 0; i < SURFACES; ++i)
        {
            GfxSurface& s = surfaces[size_t(i)];
            s.material = &materials[i % 4];
            const float x = float(i % 256) * 2.0f;
            const float y = float(i / 256) * 2.0f;
            s.topMipMins[0] = x;
            s.topMipMins[1] = y;
            s.topMipMaxs[0] = x + 1.0f;
            s.topMipMaxs[1] = y + 1.0f;
            refs[size_t(i)] = i;
        }
        nodes[0].firstChild = 1;
        nodes[0].childCount = LEAVES;
        for (int n = 0; n <= LEAVES; ++n)
            for (int a = 0; a < 3; ++a)
            {
                nodes[size_t(n)].mins[a] = -1.0f;
                nodes[size_t(n)].maxs[a] = 600.0f;
            }
        for (int n = 1; n <= LEAVES; ++n)
        {
            nodes[size_t(n)].firstItem = uint16_t((n - 1) * PER_LEAF);
            nodes[size_t(n)].itemCount = PER_LEAF;
        }
        world.dpvs.surfaces = surfaces.data();
        world.dpvs.surfaceCount = SURFACES;
        world.streamInfo.aabbTreeCount = LEAVES + 1;
        world.streamInfo.aabbTrees = nodes.data();
        world.streamInfo.leafRefCount = SURFACES;
        world.streamInfo.leafRefs = refs.data();
    }
    GfxWorld world{};
    GfxImage images[4] = {};
    MaterialTextureDef textures[4] = {};
    Material materials[4] = {};
    std::vector<GfxSurface> surfaces = std::vector<GfxSurface>(SURFACES);
    std::vector<int> refs = std::vector<int>(SURFACES);
    std::vector<GfxStreamingAabbTree> nodes = std::vector<GfxStreamingAabbTree>(LEAVES + 1);
};

unsigned g_frame;

double Step()
{
    const float view[3] = {256.0f, 256.0f, 0.0f};
    const auto start = std::chrono::steady_clock::now();
    R_StreamUpdate(view, ++g_frame);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Steps with the world in place or gone; the first few finish what an earlier case left under way.
void RunSteps(benchmark::State& st, GfxWorld* world)
{
    rgp.world = world;
    for (int i = 0; i < 4; ++i)
        Step();
    for (auto _ : st)
        Step();
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::StartRenderer();
    // The distance limit covers the whole world; the budget is the 0.25 ms the thread is started with.
    Dvar_SetFloat(r_streamMaxDist, 2000.0f);
    const auto world = std::make_unique<TexturedWorld>();
    rgp.world = &world->world;
    R_StreamInit();
    R_StreamAllocThreadAndMemory(0.25f);

    // A whole pass in one step, under a budget it cannot reach, for the record; then the budget back.
    Dvar_SetFloat(r_streamTime, 5.0f);
    Step();
    Step();
    double wholePass = 0.0;
    for (int i = 0; i < 8; ++i)
        wholePass += Step() / 8.0;
    Dvar_SetFloat(r_streamTime, float(BUDGET_USEC / 1000.0));
    Step();
    constexpr int CHECKED_STEPS = 64;
    int resumedAndUnfinished = 0;
    double stepTime = 0.0;
    for (int i = 0; i < CHECKED_STEPS; ++i)
    {
        stepTime += Step() / CHECKED_STEPS;
        resumedAndUnfinished += R_StreamSleepsThisFrameForTest() >= 1;
    }
    std::printf(
        "a whole pass takes %.1f us a step; under the %.0f us budget a step takes %.1f us, and %d of %d "
        "steps left a pass they had resumed unfinished at a budget check\n",
        wholePass, BUDGET_USEC, stepTime, resumedAndUnfinished, CHECKED_STEPS);
    if (resumedAndUnfinished == 0)
    {
        std::fprintf(stderr,
                     "texture_pass: no step yielded inside a pass: the pass fits within its budget and "
                     "there is no overrun to measure\n");
        R_StreamFreeThreadAndMemory();
        rgp.world = nullptr;
        return 1;
    }

    benchmark::RegisterBenchmark("BM_TextureStreamStep65536",
                                 [&](benchmark::State& st) { RunSteps(st, &world->world); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_StreamHandOverEmptyWorld",
                                 [&](benchmark::State& st) { RunSteps(st, nullptr); })
        ->Unit(benchmark::kMicrosecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nno peer: microseconds a step, over repetitions:\n");
    bench::PrintSpread("step, as the main thread sees it", reporter.Time("BM_TextureStreamStep65536"));
    bench::PrintSpread("hand-overs alone (an empty world)", reporter.Time("BM_StreamHandOverEmptyWorld"));
    const auto& times = reporter.times;
    const auto steps = times.find("BM_TextureStreamStep65536");
    const auto handOvers = times.find("BM_StreamHandOverEmptyWorld");
    std::vector<double> overruns;
    if (steps != times.end() && handOvers != times.end())
        for (size_t i = 0; i < steps->second.size() && i < handOvers->second.size(); ++i)
            overruns.push_back(steps->second[i] - handOvers->second[i] - BUDGET_USEC);
    bench::PrintSpread("step - hand-overs - 250 us budget", bench::SpreadOf(overruns));
    R_StreamFreeThreadAndMemory();
    rgp.world = nullptr;
    benchmark::Shutdown();
    return 0;
}
