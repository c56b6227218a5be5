// The static models' draw-surface pass over 2,048 instances of a model of two levels of detail, spread
// over a square 4,000 units a side around the LOD origin, against a plain reference pass of the same
// instances: the distance, the LOD distance and the cull, size-cull and LOD decisions, each drawn
// instance's level of detail in the frame's bits, and the records of its surfaces: a draw-surface key per
// surface (the material's key with the static-model surface type and the run's dynamic-light bits) over
// records of up to 128 instance numbers of one level, grouped as they come, each record's instances then
// put in the order of their lighting settings for the back end. Every instance is visible to the pass and the
// scene's clock stands still, so each repetition decides the same instances and no instance fades (the
// reference draws each instance it keeps whole).
//
// Before timing, the pass's draw surfaces are read back as records (key, level, surface, instances) and
// must equal the reference's, record for record, with the same levels of detail in the frame's bits, or
// the benchmark fails (exit code 1). The distance tests alone are kept as a floor (they write nothing):
// their line is the pass's overhead over its decisions, against the design's bound.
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

#include <algorithm>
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
        const uint32_t* w = frontEndDataOut->primDrawSurfsBuf +
                            R_DrawSurfObjectId(scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT][k]);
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
        kept +=
            lodDist < inst.cullDist && XModelGetLodForDist(inst.model, lodDist / inst.scale, nullptr) >= 0;
    }
    return kept;
}

// A record of the pass: a surface's instances of one level of detail under one key (its object id, where
// the records lie in the frame's buffer, left out).
struct Record
{
    GfxDrawSurf key;
    uint32_t lod;
    const XSurface* surface;
    uint32_t first; // into the instance numbers
    uint32_t count;
};

struct Records
{
    std::vector<Record> records;
    std::vector<uint16_t> instances;
    std::vector<uint32_t> lodData = std::vector<uint32_t>(INSTANCES / 16);

    Records()
    {
        records.reserve(4 * INSTANCES);
        instances.reserve(4 * INSTANCES);
    }
    void Clear()
    {
        records.clear();
        instances.clear();
        std::fill(lodData.begin(), lodData.end(), 0u);
    }
    bool operator==(const Records& o) const
    {
        if (records.size() != o.records.size() || lodData != o.lodData)
            return false;
        for (size_t r = 0; r < records.size(); ++r)
        {
            const Record& a = records[r];
            const Record& b = o.records[r];
            if (a.key != b.key || a.lod != b.lod || a.surface != b.surface || a.count != b.count ||
                !std::equal(instances.begin() + a.first, instances.begin() + a.first + a.count,
                            o.instances.begin() + b.first))
                return false;
        }
        return true;
    }
};

// The pass's output read back: each draw surface of the lit stage, the records its chain holds.
void ReadPass(Records& out)
{
    out.Clear();
    for (int k = 0; k < scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT]; ++k)
    {
        const GfxDrawSurf drawSurf = scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT][k];
        const GfxDrawSurf key = R_DrawSurfSet(drawSurf, DRAWSURF_OBJECT_ID, 0);
        const uint32_t* w = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(drawSurf);
        for (uint32_t header = *w; header; header = *w)
        {
            const uint32_t n = header & 0x0FFFFFFF;
            const Record r = {key, header >> 28, frontEndDataOut->smodelSurfs[w[1]],
                              uint32_t(out.instances.size()), n};
            for (uint32_t i = 0; i < n; ++i)
                out.instances.push_back(uint16_t(i % 2 ? w[2 + i / 2] : w[2 + i / 2] >> 16));
            out.records.push_back(r);
            w += 2 + (n + 1) / 2;
        }
    }
    const uint32_t* bits = rgp.world->dpvs.lodData;
    std::copy(bits, bits + INSTANCES / 16, out.lodData.begin());
}

// ---- the reference pass ------------------------------------------------------------------------------

constexpr unsigned int PER_RECORD = 128;
constexpr int LODS = 4;

// One level's waiting instances written as records: per surface of the level, runs of equal dynamic-light
// bits in the list's order; once a run is written, its part of the list is ordered by lighting setting
// (ties kept in order) for the back end, which a further surface of the level then writes in that order.
void RefEmit(const Instances& s, Records& out, unsigned int lod, uint16_t* list, unsigned int count)
{
    const XModel& model = s.model;
    const GfxWorldDpvsStatic& dpvs = s.world.dpvs;
    auto lightBits = [&](uint16_t i)
    { return uint32_t(dpvs.dlightSModelEffects[i >> 1] >> ((i & 1) * 4)) & 0xF; };
    for (int k = 0; k < model.lodInfo[lod].numsurfs; ++k)
    {
        const int surf = model.lodInfo[lod].surfIndex + k;
        const Material* material = model.materialHandles[surf];
        const GfxDrawSurf key =
            R_DrawSurfSet(material->info.drawSurf, DRAWSURF_SURF_TYPE, SF_STATICMODEL_RIGID);
        unsigned int runStart = 0;
        for (unsigned int i = 1; i <= count; ++i)
        {
            if (i < count && lightBits(list[i]) == lightBits(list[runStart]))
                continue;
            out.records.push_back({R_DrawSurfSet(key, DRAWSURF_DLIGHTS, lightBits(list[runStart])), lod,
                                   &model.surfs[surf], uint32_t(out.instances.size()), i - runStart});
            out.instances.insert(out.instances.end(), list + runStart, list + i);
            for (unsigned int j = runStart + 1; j < i; ++j)
            {
                const uint16_t inst = list[j];
                unsigned int at = j;
                for (; at > runStart &&
                       s.insts[list[at - 1]].cachedLightSettingIndex > s.insts[inst].cachedLightSettingIndex;
                     --at)
                    list[at] = list[at - 1];
                list[at] = inst;
            }
            runStart = i;
        }
    }
}

void ReferencePass(Instances& s, Records& out)
{
    out.Clear();
    std::fill(s.vis.begin(), s.vis.end(), 1);
    const GfxLodParms& lod = rg.correctedLodParms[0];
    uint16_t lists[LODS][PER_RECORD];
    unsigned int counts[LODS] = {};
    for (unsigned int i = 0; i < INSTANCES; ++i)
    {
        if (!s.vis[i])
            continue;
        const GfxStaticModelDrawInst& inst = s.insts[i];
        const float delta[3] = {inst.origin[0] - lod.origin[0], inst.origin[1] - lod.origin[1],
                                inst.origin[2] - lod.origin[2]};
        const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        const float lodDist = lod.ramp[0].scale * d + lod.ramp[0].bias;
        int level = -1;
        for (int l = 0; l < inst.model->numLods && level < 0; ++l)
            if (lodDist / inst.scale < inst.model->lodInfo[l].dist)
                level = l;
        const bool sizeCulled = inst.model->radius * inst.scale * lod.projXScale < lodDist * lod.sizeCull;
        if (!(lodDist < inst.cullDist && level >= 0 && !sizeCulled))
        {
            s.vis[i] = 0;
            continue;
        }
        out.lodData[i / 16] |= uint32_t(level) << (2 * (i % 16));
        lists[level][counts[level]++] = uint16_t(i);
        if (counts[level] == PER_RECORD)
        {
            RefEmit(s, out, unsigned(level), lists[level], counts[level]);
            counts[level] = 0;
        }
    }
    for (int l = 0; l < LODS; ++l)
        if (counts[l])
            RefEmit(s, out, unsigned(l), lists[l], counts[l]);
}

// The first record where the two differ, for the message.
void PrintFirstDifference(const Records& pass, const Records& ref)
{
    std::fprintf(stderr, "the pass wrote %zu records of %zu instances, the reference %zu of %zu\n",
                 pass.records.size(), pass.instances.size(), ref.records.size(), ref.instances.size());
    for (size_t r = 0; r < pass.records.size() && r < ref.records.size(); ++r)
    {
        const Record& a = pass.records[r];
        const Record& b = ref.records[r];
        if (a.key != b.key || a.lod != b.lod || a.surface != b.surface || a.count != b.count ||
            !std::equal(pass.instances.begin() + a.first, pass.instances.begin() + a.first + a.count,
                        ref.instances.begin() + b.first))
        {
            std::fprintf(
                stderr,
                "record %zu: the pass's key %016llX, level %u, %u instances from %u; the reference's key "
                "%016llX, level %u, %u instances from %u\n",
                r, (unsigned long long)a.key, a.lod, a.count, a.count ? pass.instances[a.first] : 0u,
                (unsigned long long)b.key, b.lod, b.count, b.count ? ref.instances[b.first] : 0u);
            return;
        }
    }
    if (pass.lodData != ref.lodData)
        std::fprintf(stderr, "the levels of detail in the frame's bits differ\n");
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
    // The first pass sees every instance for the first time: in range, fully visible at once. The second
    // is the one every repetition repeats.
    Pass(instances);
    const unsigned int drawn = Pass(instances);
    const unsigned int kept = DistanceTests(instances);
    Records pass, reference;
    ReadPass(pass);
    ReferencePass(instances, reference);
    if (!(pass == reference) || drawn != kept || !kept || kept == INSTANCES)
    {
        std::fprintf(stderr, "the pass drew %u instances where the distance tests keep %u of %u\n", drawn,
                     kept, INSTANCES);
        if (!(pass == reference))
            PrintFirstDifference(pass, reference);
        std::fprintf(stderr, "the pass and the reference pass differ: no ratio is printed\n");
        return 1;
    }
    std::printf("the pass and the reference agree on %zu records of %zu instances, with the same levels "
                "of detail\n",
                pass.records.size(), pass.instances.size());

    benchmark::RegisterBenchmark("BM_StaticModelPass2048",
                                 [&](benchmark::State& st)
                                 {
                                     for (auto _ : st)
                                         benchmark::DoNotOptimize(Pass(instances));
                                     st.SetItemsProcessed(st.iterations() * INSTANCES);
                                 });
    benchmark::RegisterBenchmark("BM_ReferencePass2048",
                                 [&](benchmark::State& st)
                                 {
                                     Records out;
                                     for (auto _ : st)
                                     {
                                         ReferencePass(instances, out);
                                         benchmark::DoNotOptimize(out.records.data());
                                     }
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
    reporter.PrintRatio("static-model pass / reference pass", "BM_StaticModelPass2048",
                        "BM_ReferencePass2048", "<= 1.0");
    reporter.PrintOverheadRatio("the static-model pass", "its distance tests alone (a floor)",
                                "BM_StaticModelPass2048", "BM_DistanceTests2048", "at most 4");
    rgp.world = nullptr;
    benchmark::Shutdown();
    return 0;
}
