// The texture streamer's step over a world of 65,536 textured surfaces in 256 leaves of its stream tree,
// all within reach of the view: a whole pass takes longer than the step's 0.25 ms budget, so each step
// ends at the first budget check past it, on entering a node. What is measured is that overrun, the step's
// time past its budget, per step as the main thread sees it (R_StreamUpdate returns once the step has
// yielded). It has no peer: no other code does this work, so no ratio is printed, only the overrun.
//
// Before timing, a step must yield within its pass (the pass is longer than the budget), or the
// benchmark fails (exit code 1).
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
std::vector<double> g_overrunsUsec;

double Step()
{
    const float view[3] = {256.0f, 256.0f, 0.0f};
    const auto start = std::chrono::steady_clock::now();
    R_StreamUpdate(view, ++g_frame);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::StartRenderer();
    // No more than the budget; the distance limit covers the whole world.
    Dvar_SetFloat(r_streamMaxDist, 2000.0f);
    const auto world = std::make_unique<TexturedWorld>();
    rgp.world = &world->world;
    R_StreamInit();
    R_StreamAllocThreadAndMemory(0.25f);
    // The first step starts the first pass; the second is the first to resume one.
    Step();
    Step();
    if (R_StreamSleepsThisFrameForTest() < 1)
    {
        std::fprintf(stderr, "texture_pass: the pass ended within its budget\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_TextureStreamStep65536",
                                 [&](benchmark::State& st)
                                 {
                                     for (auto _ : st)
                                     {
                                         const double usec = Step();
                                         g_overrunsUsec.push_back(usec - BUDGET_USEC);
                                     }
                                 });
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nno peer: the step's overrun past its 0.25 ms budget, in microseconds, over %zu steps:\n",
                g_overrunsUsec.size());
    bench::PrintSpread("step time - 250 us", bench::SpreadOf(g_overrunsUsec));
    R_StreamFreeThreadAndMemory();
    rgp.world = nullptr;
    benchmark::Shutdown();
    return 0;
}
