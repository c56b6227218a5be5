// The static models' draw-surface pass over 2,048 instances of a model of two levels of detail, spread
// over a square 4,000 units a side around the LOD origin, against a loop of their distance tests alone
// (the distance, the LOD distance and the cull and LOD decisions, nothing written). Every instance is
// visible to the pass and the scene's clock stands still, so each repetition decides the same instances.
//
// Before timing, the pass must draw exactly the instances the distance tests keep, or the benchmark fails
// (exit code 1).
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"

#include "ratio_report.h"
#include "render_bench_start.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned int INSTANCES = 2048;

struct Instances
{
    Instances()
    {
        model.numLods = 2;
        model.lodInfo[0] = {800.0f, 1, 0, {}};
        model.lodInfo[1] = {1600.0f, 1, 1, {}};
        model.numsurfs = 2;
        model.surfs = surfaces;
        model.materialHandles = skins;
        model.radius = 16.0f;
        material.info.drawSurf = R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, 5);
        skins[0] = skins[1] = &material;
        std::mt19937 rng(140);
        std::uniform_real_distribution<float> place(-2000.0f, 2000.0f);
        for (GfxStaticModelDrawInst& inst : insts)
        {
            inst.model = &model;
            inst.scale = 1.0f;
            inst.cullDist = 2500.0f;
            inst.cachedLightSettingIndex = static_cast<uint16_t>(rng() % 4);
            inst.origin[0] = place(rng);
            inst.origin[1] = place(rng);
        }
        GfxWorldDpvsStatic& d = world.dpvs;
        d.smodelCount = INSTANCES;
        d.smodelVisData[0] = vis.data();
        d.smodelDrawInsts = insts.data();
        d.dlightSModelEffects = effects.data();
        d.lodData = lodData.data();
    }
    GfxWorld world{};
    XModel model{};
    XSurface surfaces[2] = {};
    Material material{};
    Material* skins[2] = {};
    std::vector<uint8_t> vis = std::vector<uint8_t>(INSTANCES, 1);
    std::vector<GfxStaticModelDrawInst> insts = std::vector<GfxStaticModelDrawInst>(INSTANCES);
    std::vector<uint8_t> effects = std::vector<uint8_t>(INSTANCES / 2);
    std::vector<uint32_t> lodData = std::vector<uint32_t>(INSTANCES / 16);
};

// The pass, from every instance visible; the instances it wrote into its records.
unsigned int Pass(Instances& s)
{
    std::fill(s.vis.begin(), s.vis.end(), 1);
    frontEndDataOut->primDrawSurfPos = 0;
    frontEndDataOut->smodelSurfCount = 0; // as each frame starts its table of surfaces
    R_AddAllStaticModelSurfacesCamera(0);
    unsigned int drawn = 0;
    for (int k = 0; k < scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT]; ++k)
    {
        const uint32_t* w =
            frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT][k]);
        for (uint32_t header = *w; header; header = *w)
        {
            const uint32_t n = header & 0x0FFFFFFF;
            drawn += n;
            w += 2 + (n + 1) / 2; // the count, the surface's index, the instances two to a word
        }
    }
    return drawn;
}

// The distance tests alone: the instances within their cull distance and a level of detail.
unsigned int DistanceTests(Instances& s)
{
    std::fill(s.vis.begin(), s.vis.end(), 1);
    const GfxLodParms& lod = rg.correctedLodParms[0];
    unsigned int kept = 0;
    for (unsigned int i = 0; i < INSTANCES; ++i)
    {
        if (!s.vis[i])
            continue;
        const GfxStaticModelDrawInst& inst = s.insts[i];
        const float delta[3] = {inst.origin[0] - lod.origin[0], inst.origin[1] - lod.origin[1],
                                inst.origin[2] - lod.origin[2]};
        const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        const float lodDist = lod.ramp[0].scale * d + lod.ramp[0].bias;
        kept += lodDist < inst.cullDist && XModelGetLodForDist(inst.model, lodDist / inst.scale, nullptr) >= 0;
    }
    return kept;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::StartRenderer();
    const auto frame = std::make_unique<GfxBackEndData>();
    const auto sceneRecord = std::make_unique<GfxScene>();
    frontEndDataOut = frame.get();
    scene = sceneRecord.get();
    R_InitScene();
    rg.correctedLodParms[0] = GFX_LOD_PARMS_UNSET;
    Instances instances;
    rgp.world = &instances.world;
    // The first pass sees every instance for the first time: in range, fully visible at once.
    const unsigned int drawn = Pass(instances);
    const unsigned int kept = DistanceTests(instances);
    if (drawn != kept || !kept || kept == INSTANCES)
    {
        std::fprintf(stderr, "the pass drew %u instances where the distance tests keep %u of %u\n", drawn, kept,
                     INSTANCES);
        return 1;
    }

    benchmark::RegisterBenchmark("BM_StaticModelPass2048",
                                 [&](benchmark::State& st)
                                 {
                                     for (auto _ : st)
                                         benchmark::DoNotOptimize(Pass(instances));
                                     st.SetItemsProcessed(st.iterations() * INSTANCES);
                                 });
    benchmark::RegisterBenchmark("BM_DistanceTests2048",
                                 [&](benchmark::State& st)
                                 {
                                     for (auto _ : st)
                                         benchmark::DoNotOptimize(DistanceTests(instances));
                                     st.SetItemsProcessed(st.iterations() * INSTANCES);
                                 });
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio to the peer over paired repetitions (%u of %u instances drawn):\n", kept, INSTANCES);
    reporter.PrintRatio("static-model pass / its distance tests alone", "BM_StaticModelPass2048",
                        "BM_DistanceTests2048", "at most 4");
    rgp.world = nullptr;
    benchmark::Shutdown();
    return 0;
}
