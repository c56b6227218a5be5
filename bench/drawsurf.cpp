// The draw-surface sort on a frame's worth of keys (5,000, the frame's array; 2,048 and 1,024, the largest
// stage lists) against std::sort of the same keys, and the merge of a frame's stage lists into the frame's
// array against memcpy of the same keys.
//
// The keys are built as producers build them: a handful of sort keys, a few surface types, some hundreds
// of materials and varied object numbers, with some keys repeated (surfaces of one chain). Both sides of
// a pair start each iteration from the same unsorted copy. The stages of the merge are filled as a busy
// view fills them (the scene's producers do not write them yet): world, static-model, entity and effects
// lists of the lit, decal and emissive runs, each sorted, about 2,400 keys in all.
//
// The yard's stages are what the yard's opening frame puts into them: its seven soldiers, the mounted gun
// and the player's carbine, loaded from the yard's zone and placed as its map places them, given their
// surface records (the soldiers' skinned), then put through the entity camera pass into stages 2, 5 and 11
// and sorted there as the frame does. The world's and the static models' stages (0, 1, 3, 4, 9, 10) stay
// empty until the world's surfaces are drawn, and the effects' stages are left empty too.
//
// Before timing, the sort must agree with std::sort and the merge with a reference merge by sort key, or
// the benchmark fails (exit code 1).
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "host/gx/gx.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_entity_surfs.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_material_query.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "script/scr_stringlist.h"
#include "vrx/vrx.h"

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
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

// ---- the yard's stages ----------------------------------------------------------------------------------

// The yard's soldiers as its map places them (the allies facing the axis across the yard), and its
// mounted gun; the player stands at his start with his carbine (the soldiers' rifles have no model).
struct YardPlace
{
    float origin[3];
    float yaw;
};
constexpr YardPlace kYardSoldiers[] = {{{-860.0f, -120.0f, 8.0f}, 0.0f}, {{-860.0f, 120.0f, 8.0f}, 0.0f},
                                       {{-780.0f, -170.0f, 8.0f}, 0.0f}, {{460.0f, -100.0f, 8.0f}, 180.0f},
                                       {{460.0f, 80.0f, 8.0f}, 180.0f},  {{660.0f, 0.0f, 8.0f}, 180.0f},
                                       {{800.0f, -300.0f, 8.0f}, 180.0f}};
constexpr YardPlace kYardTurret = {{700.0f, 680.0f, 96.0f}, 180.0f};
constexpr YardPlace kYardPlayer = {{-900.0f, 0.0f, 8.0f}, 0.0f};
// Where the player holds his carbine, from his origin: ahead of him, below his eye.
constexpr float kCarbineOffset[3] = {12.0f, -4.0f, 52.0f};

void Rotated(const float* quat, const float* v, float* out)
{
    const float t[3] = {2.0f * (quat[1] * v[2] - quat[2] * v[1]), 2.0f * (quat[2] * v[0] - quat[0] * v[2]),
                        2.0f * (quat[0] * v[1] - quat[1] * v[0])};
    out[0] = v[0] + quat[3] * t[0] + (quat[1] * t[2] - quat[2] * t[1]);
    out[1] = v[1] + quat[3] * t[1] + (quat[2] * t[0] - quat[0] * t[2]);
    out[2] = v[2] + quat[3] * t[2] + (quat[0] * t[1] - quat[1] * t[0]);
}

GfxPlacement PlacementAt(const YardPlace& place, const float* offset)
{
    GfxPlacement p = {};
    const float angles[3] = {0.0f, place.yaw, 0.0f};
    AnglesToQuat(angles, p.quat);
    float turned[3] = {0.0f, 0.0f, 0.0f};
    if (offset)
        Rotated(p.quat, offset, turned);
    for (int k = 0; k < 3; ++k)
        p.origin[k] = place.origin[k] + turned[k];
    return p;
}

XModel* YardModel(const char* name)
{
    XModel* model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
    if (!model || !model->numsurfs)
        throw std::runtime_error(std::string("the yard's zone has no model ") + name);
    // The sample zones' models carry no materials yet (their handles are null, which the camera pass would
    // read): here their surfaces are drawn with the default material.
    for (int i = 0; i < model->numsurfs; ++i)
        if (!model->materialHandles[i])
            model->materialHandles[i] = const_cast<Material*>(R_DefaultMaterial());
    return model;
}

void LoadZone(const char* name)
{
    const std::string path = std::string(BRANDVELL_SAMPLE_DISC_SOURCE) + "/" + name + ".ff";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> zone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (zone.empty() || !DB_LoadZoneBytesForTest(zone.data(), zone.size(), name, 0))
        throw std::runtime_error(std::string("the zone does not load from ") + path);
}

// The engine as start-up leaves it for the frame's front end: the graphics defaults' and the yard's zones
// loaded, the built-in materials kept, and the pipe with a render-work ring the skinned vertices go to.
void StartYard()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    SL_Init(SCRIPTINSTANCE_SERVER);
    DB_ResetDatabaseForTest();
    LoadZone("gfx_defaults");
    LoadZone("sample_yard");
    Material_Init();
    alignas(32) static uint8_t fifo[64 * 1024];
    GXInit(fifo, sizeof(fifo));
    Sys_SetupKXCallbacks(0, 0);
    vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, 256 * 1024, true);
}

// An animated object of one model, posed as it stands: the root at its place, every other bone carried
// from its base pose by the root (the client game's pose of a standing object, its controllers idle).
struct YardObject
{
    DObj_s obj = {};
    XModel* models[1] = {};
    std::vector<DObjAnimMat> skeleton;
    GfxSceneEntity* ent = nullptr;
};

void Pose(YardObject* o, XModel* model, const GfxPlacement& at)
{
    o->models[0] = model;
    o->obj.numModels = 1;
    o->obj.numBones = model->numBones;
    o->obj.models = o->models;
    o->skeleton.assign(model->numBones, DObjAnimMat{});
    for (int b = 0; b < model->numBones; ++b)
    {
        DObjAnimMat& m = o->skeleton[b];
        std::memcpy(m.quat, at.quat, sizeof(m.quat));
        Rotated(at.quat, model->baseMat[b].trans, m.trans);
        for (int k = 0; k < 3; ++k)
            m.trans[k] += at.origin[k] - scene->def.viewOffset[k];
        m.transWeight = 2.0f;
    }
    o->obj.skel.mat = o->skeleton.data();
}

// The yard's frame: its objects added to the scene, their records written (the soldiers' skinned), then
// the camera pass over the scene's objects and models into the entity stages, each sorted.
std::vector<std::vector<GfxDrawSurf>> YardStages()
{
    StartYard();
    XModel* soldier = YardModel("sample_yard_soldier");
    XModel* carbine = YardModel("sample_yard_carbine");
    XModel* turret = YardModel("sample_yard_turret");
    frontEndDataOut->surfPos = 0;
    frontEndDataOut->gfxEntCount = 1;

    static std::deque<YardObject> objects;
    objects.clear();
    auto addObject = [](XModel* model, const GfxPlacement& at)
    {
        YardObject& o = objects.emplace_back();
        Pose(&o, model, at);
        GfxSceneEntity& ent = scene->sceneDObj[scene->sceneDObjCount++];
        ent = {};
        ent.obj = &o.obj;
        ent.placement.base = at;
        ent.placement.scale = 1.0f;
        // Bounded: the client game's pose above stands for the bounds request, which asks it for one.
        ent.cull.state = CULL_STATE_BOUNDED;
        std::memset(ent.cull.lods, -1, sizeof(ent.cull.lods));
        ent.cull.lods[0] = 0;
        o.ent = &ent;
        R_SkinSceneDObj(&ent, &ent, &o.obj, o.skeleton.data(), 0);
    };
    auto addModel = [](XModel* model, const GfxPlacement& at)
    {
        GfxSceneModel& m = scene->sceneModel[scene->sceneModelCount++];
        m = {};
        m.model = model;
        m.placement.base = at;
        m.placement.scale = 1.0f;
        m.radius = model->radius;
        if (!R_SkinXModel(&m.info, m.model, nullptr, &m.placement.base, m.placement.scale, m.gfxEntIndex))
            throw std::runtime_error("the carbine's records do not fit the frame");
    };
    scene->sceneDObjCount = 0;
    scene->sceneModelCount = 0;
    for (const YardPlace& place : kYardSoldiers)
        addObject(soldier, PlacementAt(place, nullptr));
    addObject(turret, PlacementAt(kYardTurret, nullptr));
    addModel(carbine, PlacementAt(kYardPlayer, kCarbineOffset));

    // The camera pass: lit, decal and emissive cursors at stages 2, 5 and 11, no dynamic lights.
    const int stages[CAMERA_REGION_COUNT] = {2, 5, 11};
    GfxDrawSurf* cursors[CAMERA_REGION_COUNT];
    GfxDrawSurf* limits[CAMERA_REGION_COUNT];
    for (int r = 0; r < CAMERA_REGION_COUNT; ++r)
    {
        cursors[r] = scene->drawSurfs[stages[r]];
        limits[r] = cursors[r] + scene->maxDrawSurfCount[stages[r]];
    }
    for (int i = 0; i < scene->sceneDObjCount; ++i)
        R_AddDObjSurfacesCamera(&scene->sceneDObj[i], cursors, limits, 0);
    for (int i = 0; i < scene->sceneModelCount; ++i)
    {
        GfxSceneModel& m = scene->sceneModel[i];
        R_AddXModelSurfacesCamera(&m.info, m.model, m.placement.base.origin, m.gfxEntIndex, 0, 0, cursors, limits, 0);
    }
    std::vector<std::vector<GfxDrawSurf>> out(15);
    for (int r = 0; r < CAMERA_REGION_COUNT; ++r)
    {
        GfxDrawSurf* start = scene->drawSurfs[stages[r]];
        const int count = static_cast<int>(cursors[r] - start);
        R_SortDrawSurfs(start, count);
        out[stages[r]].assign(start, start + count);
    }
    return out;
}

constexpr int YARD = 0; // the merge input of the yard's stages

struct MergeInput
{
    std::unique_ptr<GfxBackEndData> data = std::make_unique<GfxBackEndData>();
    std::unique_ptr<GfxScene> sceneRecord = std::make_unique<GfxScene>();
    std::vector<std::vector<GfxDrawSurf>> stages;
    size_t total = 0;
    // mix: the sort keys of each sorted stage, or YARD.
    explicit MergeInput(int mix)
    {
        frontEndDataOut = data.get();
        scene = sceneRecord.get();
        R_InitScene();
        if (mix == YARD)
        {
            stages = YardStages();
            for (const std::vector<GfxDrawSurf>& keys : stages)
                total += keys.size();
            return;
        }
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
            if (!stages[s].empty()) // the yard's empty stages have no data to copy from
                memcpy(scene->drawSurfs[s], stages[s].data(), stages[s].size() * sizeof(GfxDrawSurf));
            scene->drawSurfCount[s] = (int)stages[s].size();
        }
    }
};

// The yard's input is made only when its case runs or is checked: the zones load then.
MergeInput& Yard()
{
    static MergeInput yard(YARD);
    return yard;
}

// Stages of eight sort keys each, of two, and the yard's.
MergeInput& Merge(int mix)
{
    static MergeInput eight(8), two(2);
    MergeInput& in = mix == 8 ? eight : mix == 2 ? two : Yard();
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
    for (int mix : {8, 2, YARD})
    {
        MergeInput& in = Merge(mix);
        if (mix == YARD)
        {
            // Everything drew: each soldier's body skinned, the mounted gun and the carbine rigid, a key each.
            size_t skinned = 0, rigid = 0;
            for (const std::vector<GfxDrawSurf>& keys : in.stages)
                for (GfxDrawSurf key : keys)
                {
                    skinned += R_DrawSurfSurfType(key) == SF_XMODEL_SKINNED;
                    rigid += R_DrawSurfSurfType(key) == SF_XMODEL_RIGID;
                }
            if (in.total != std::size(kYardSoldiers) + 2 || skinned != std::size(kYardSoldiers) || rigid != 2)
            {
                printf("the yard's stages hold %zu keys (%zu skinned, %zu rigid), not a skinned one for each of its "
                       "%zu soldiers and a rigid one for the mounted gun and the carbine\n",
                       in.total, skinned, rigid, std::size(kYardSoldiers));
                return false;
            }
        }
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
            printf("the merge of stages of %d sort keys (0: the yard's) disagrees with the reference merge\n", mix);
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
    const MergeInput& yard = Yard();
    printf("the yard's entity stages: %zu lit keys (stage 2), %zu decal (5), %zu emissive (11)\n",
           yard.stages[2].size(), yard.stages[5].size(), yard.stages[11].size());
    for (size_t n : {5000u, 2048u, 1024u})
    {
        const std::string suffix = std::to_string(n);
        benchmark::RegisterBenchmark(("BM_SortDrawSurfs" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunSort(s, n, true); });
        benchmark::RegisterBenchmark(("BM_StdSort" + suffix).c_str(),
                                     [n](benchmark::State& s) { RunSort(s, n, false); });
    }
    for (int mix : {8, 2, YARD})
    {
        const std::string suffix = mix == YARD ? "Yard" : std::to_string(mix);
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
    reporter.PrintRatio("merge, the yard's stages / memcpy", "BM_MergeStagesYard", "BM_MemcpyStagesYard",
                        "at most 1.5");
    benchmark::Shutdown();
    return 0;
}
