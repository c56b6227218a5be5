// The draw-surface sort on a frame's worth of keys (5,000, the frame's array; 2,048 and 1,024, the largest
// stage lists) against std::sort of the same keys, and the merge of a frame's stage lists into the frame's
// array against memcpy of the same keys.
//
// The keys are built as producers build them: a handful of sort keys, a few surface types, some hundreds
// of materials and varied object numbers, with some keys repeated (surfaces of one chain). Both sides of
// a pair start each iteration from the same unsorted copy. The stages of the merge are filled as a busy
// view fills them (the scene's producers do not write them yet): world, static-model, entity and effects
// lists of the lit, decal and emissive runs, each sorted, about 2,400 keys in all. Before timing, the sort
// must agree with std::sort and the merge with a reference merge by sort key, or the benchmark fails (exit
// code 1).
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_scene.h"

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// sortKey: the one sort key of the keys, or -1 for a mix of the first mix of eight.
std::vector<GfxDrawSurf> FrameKeys(size_t n, uint32_t seed, int sortKey = -1, int mix = 8)
{
    std::mt19937 gen(seed);
    static const uint32_t sortKeys[] = {1, 3, 5, 6, 9, 24, 43, 48};
    std::vector<GfxDrawSurf> keys;
    keys.reserve(n);
    while (keys.size() < n)
    {
        GfxDrawSurf key = 0;
        const uint32_t mixed = sortKeys[gen() % (uint32_t)mix];
        key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY, sortKey < 0 ? mixed : (uint32_t)sortKey);
        key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, gen() % 6);
        key = R_DrawSurfSet(key, DRAWSURF_MATERIAL_SORTED_INDEX, gen() % 400);
        key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, gen() % 4 == 0 ? gen() % 16 : 0);
        key = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, gen() % 16384);
        // A few keys come twice or three times.
        const size_t copies = gen() % 10 == 0 ? 1 + gen() % 3 : 1;
        for (size_t c = 0; c < copies && keys.size() < n; ++c)
            keys.push_back(key);
    }
    return keys;
}

struct SortInput
{
    std::vector<GfxDrawSurf> keys;
    std::vector<GfxDrawSurf> work;
    explicit SortInput(size_t n) : keys(FrameKeys(n, (uint32_t)n)), work(n) {}
};

SortInput& InputOf(size_t n)
{
    static SortInput k5000(5000), k2048(2048), k1024(1024);
    return n == 5000 ? k5000 : n == 2048 ? k2048 : k1024;
}

void RunSort(benchmark::State& state, size_t n, bool ours)
{
    SortInput& in = InputOf(n);
    for (auto _ : state)
    {
        memcpy(in.work.data(), in.keys.data(), n * sizeof(GfxDrawSurf));
        if (ours)
            R_SortDrawSurfs(in.work.data(), (int)n);
        else
            std::sort(in.work.begin(), in.work.end());
        benchmark::DoNotOptimize(in.work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n);
}

// ---- the merge
// ------------------------------------------------------------------------------------------------

// Keys per stage: 0-2 lit, 3-8 decal (6 to 8 effects), 9-14 emissive (12 to 14 effects).
constexpr int kStageKeys[15] = {620, 1100, 240, 40, 60, 12, 90, 30, 20, 70, 45, 10, 60, 20, 8};

struct MergeInput
{
    std::unique_ptr<GfxBackEndData> data = std::make_unique<GfxBackEndData>();
    std::unique_ptr<GfxScene> sceneRecord = std::make_unique<GfxScene>();
    std::vector<std::vector<GfxDrawSurf>> stages;
    size_t total = 0;
    // mix: the sort keys of each sorted stage.
    explicit MergeInput(int mix)
    {
        frontEndDataOut = data.get();
        scene = sceneRecord.get();
        R_InitScene();
        for (int s = 0; s < 15; ++s)
        {
            // The effects' stages past the first of a triple hold one sort key each (48, then the decals'
            // 24) and are not sorted; the others are sorted by their producers.
            const bool fxAuto = s == 7 || s == 13, fxDecal = s == 8 || s == 14;
            std::vector<GfxDrawSurf> keys = FrameKeys((size_t)kStageKeys[s], 100u + (uint32_t)s,
                                                      fxAuto    ? 48
                                                      : fxDecal ? 24
                                                                : -1,
                                                      mix);
            if (!fxAuto && !fxDecal)
                std::sort(keys.begin(), keys.end());
            stages.push_back(keys);
            total += keys.size();
        }
    }
    void FillStages()
    {
        for (int s = 0; s < 15; ++s)
        {
            memcpy(scene->drawSurfs[s], stages[s].data(), stages[s].size() * sizeof(GfxDrawSurf));
            scene->drawSurfCount[s] = (int)stages[s].size();
        }
    }
};

// Stages of eight sort keys each, and of two.
MergeInput& Merge(int mix)
{
    static MergeInput eight(8), two(2);
    MergeInput& in = mix == 8 ? eight : two;
    frontEndDataOut = in.data.get();
    scene = in.sceneRecord.get();
    return in;
}

void EmitFrame()
{
    GfxDrawSurfListInfo info;
    frontEndDataOut->drawSurfCount = 0;
    R_MergeAndEmitDrawSurfLists(0, 3, &info);
    R_MergeAndEmitDrawSurfLists(3, 6, &info);
    R_MergeAndEmitDrawSurfLists(9, 6, &info);
}

void RunMerge(benchmark::State& state, int mix)
{
    MergeInput& in = Merge(mix);
    in.FillStages();
    for (auto _ : state)
    {
        EmitFrame();
        benchmark::DoNotOptimize(frontEndDataOut->drawSurfs);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.total);
}

void RunMemcpy(benchmark::State& state, int mix)
{
    MergeInput& in = Merge(mix);
    in.FillStages();
    for (auto _ : state)
    {
        GfxDrawSurf* out = frontEndDataOut->drawSurfs;
        for (int s = 0; s < 15; ++s)
        {
            const size_t n = (size_t)scene->drawSurfCount[s];
            memcpy(out, scene->drawSurfs[s], n * sizeof(GfxDrawSurf));
            out += n;
        }
        benchmark::DoNotOptimize(frontEndDataOut->drawSurfs);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.total);
}

// A run's keys by sort key, each sort key's keys in stage order.
std::vector<GfxDrawSurf> ReferenceMerge(const std::vector<std::vector<GfxDrawSurf>>& stages, int first,
                                        int count)
{
    std::vector<GfxDrawSurf> out;
    for (uint32_t key = 0; key < 128; ++key)
        for (int s = first; s < first + count; ++s)
            for (GfxDrawSurf k : stages[s])
                if (R_DrawSurfPrimarySortKey(k) == key)
                    out.push_back(k);
    return out;
}

bool Agrees()
{
    for (size_t n : {5000u, 2048u, 1024u})
    {
        SortInput& in = InputOf(n);
        std::vector<GfxDrawSurf> ours = in.keys, theirs = in.keys;
        R_SortDrawSurfs(ours.data(), (int)n);
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs)
        {
            printf("R_SortDrawSurfs of %zu keys disagrees with std::sort\n", n);
            return false;
        }
    }
    for (int mix : {8, 2})
    {
        MergeInput& in = Merge(mix);
        in.FillStages();
        EmitFrame();
        std::vector<GfxDrawSurf> expected = ReferenceMerge(in.stages, 0, 3);
        for (int first : {3, 9})
        {
            std::vector<GfxDrawSurf> run = ReferenceMerge(in.stages, first, 6);
            expected.insert(expected.end(), run.begin(), run.end());
        }
        const std::vector<GfxDrawSurf> merged(frontEndDataOut->drawSurfs,
                                              frontEndDataOut->drawSurfs + frontEndDataOut->drawSurfCount);
        if (merged != expected)
        {
            printf("the merge of stages of %d sort keys disagrees with the reference merge\n", mix);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!Agrees())
        return 1;
    for (size_t n : {5000u, 2048u, 1024u})
    {
        const std::string suffix = std::to_string(n);
        benchmark::RegisterBenchmark(("BM_SortDrawSurfs" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunSort(s, n, true); });
        benchmark::RegisterBenchmark(("BM_StdSort" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunSort(s, n, false); });
    }
    for (int mix : {8, 2})
    {
        const std::string suffix = std::to_string(mix);
        benchmark::RegisterBenchmark(("BM_MergeStages" + suffix).c_str(),
                                     [mix](benchmark::State& s) { RunMerge(s, mix); });
        benchmark::RegisterBenchmark(("BM_MemcpyStages" + suffix).c_str(),
                                     [mix](benchmark::State& s) { RunMemcpy(s, mix); });
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nratio to the peer over paired repetitions:\n");
    reporter.PrintRatio("sort of 5,000 keys / std::sort", "BM_SortDrawSurfs5000", "BM_StdSort5000",
                        "at most 1.3");
    reporter.PrintRatio("sort of 2,048 keys / std::sort", "BM_SortDrawSurfs2048", "BM_StdSort2048",
                        "at most 1.3");
    reporter.PrintRatio("sort of 1,024 keys / std::sort", "BM_SortDrawSurfs1024", "BM_StdSort1024",
                        "at most 1.3");
    reporter.PrintRatio("merge, 8 sort keys a stage / memcpy", "BM_MergeStages8", "BM_MemcpyStages8",
                        "at most 1.5");
    reporter.PrintRatio("merge, 2 sort keys a stage / memcpy", "BM_MergeStages2", "BM_MemcpyStages2",
                        "at most 1.5");
    benchmark::Shutdown();
    return 0;
}
