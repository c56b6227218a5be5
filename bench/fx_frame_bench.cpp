// The effects' frame with every pool full (512 effects, 1,024 elements, 32 trails with their points):
// the frame's update passes and its drawing and vertex generation, against the 33.3 ms of a frame (the
// design target is 1 ms at most); and the sprite quads, each element drawn as the sprite pass draws it
// (orientation, visual state and cull, then FX_GenSpriteVerts), against copying the same 80 bytes of
// vertices per quad, with the same reservations and indices.
//
// The frame case includes the start of its renderer frame (the code mesh and scene emptied), which the
// frame needs and which costs a few microseconds. The quad pair runs the same quads through both sides:
// one element at one place, so that each quad is the same 80 bytes; before timing, the subject's quads
// are checked to be those bytes and the peer's whole output to equal the subject's, or the benchmark
// fails (exit code 1). The peer does only the copy, not the element's evaluation: the ratio is what the
// path costs over the bytes it writes; a billboard that writes no quad fails the run too. Neither case
// may allocate: a frame that does fails the run.
#include "alloc_count.h"
#include "ratio_report.h"
#include "render_bench_start.h"

#include "effects/fx_test_defs.h"

#include "cgame/cg_local.h"
#include "core/kx_base.h"
#include "effects/fx_cgame.h"
#include "effects/fx_draw.h"
#include "effects/fx_system.h"
#include "effects/fx_worker.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"
#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "vrx/vrx.h"
#include "vrx/vrx_ring.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int FRAME_MSEC = 33;
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr uint32_t RING_BYTES = 4u << 20;
constexpr int QUADS = 1024;
constexpr int SPRITE_EFFECTS = FX_EFFECT_LIMIT - FX_TRAIL_LIMIT;

void* RingAlloc(unsigned int size, unsigned int alignment, unsigned int)
{
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

Material MakeMaterial(const char* name)
{
    Material m = {};
    m.info.name = name;
    m.info.sortKey = 5;
    m.info.textureAtlasRowCount = 1;
    m.info.textureAtlasColumnCount = 1;
    m.info.drawSurf = R_MaterialTemplateKey(5, 77, 0);
    return m;
}

// The level the effects play in: a world with its sun, the client game's view, the renderer's frames.
struct Level
{
    GfxLight sun{};
    GfxBrushModel worldModel{};
    GfxWorld world{};
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    Material spriteMaterial = MakeMaterial("fx/bench_sprite");
    Material trailMaterial = MakeMaterial("fx/bench_trail");
    FxElemVisStateSample visSamples[2] = {};
    FxTrailVertex trailVerts[2] = {{{-1.0f, 0.0f}, {0.0f, 1.0f}, 0.0f}, {{1.0f, 0.0f}, {0.0f, 1.0f}, 1.0f}};
    uint16_t trailInds[2] = {0, 1};
    FxTrailDef trailDef{};
    TestEffectDef spriteDef{"fx/bench_sprites"};
    TestEffectDef trailEffectDef{"fx/bench_trail"};

    Level()
    {
        bench::StartRenderer();
        kxSystemCallbacks cb{};
        cb.MemAlloc = RingAlloc;
        kxSetSystemCallbacks(&cb);
        vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, RING_BYTES, true);
        // The scene is in place before the configuration, which gives it its visibility buffers.
        static GfxScene s_scene;
        scene = &s_scene;
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        R_InitScene();
        world.sunLight = &sun;
        world.models = &worldModel;
        rgp.world = &world;
        cgArray = cg.get();
        refdef_s& r = cgArray[0].refdef;
        r.width = 640;
        r.height = 480;
        r.tanHalfFovX = 1.0f;
        r.tanHalfFovY = 0.75f;
        r.fov_x = 90.0f;
        r.vieworg[0] = -300.0f;
        r.viewaxis[0][0] = r.viewaxis[1][1] = r.viewaxis[2][2] = 1.0f;
        Dvar_RegisterBool("wii_disableQuestionableFx", false, 0, "");
        FX_InitSystem(0);

        for (FxElemVisStateSample& s : visSamples)
        {
            s.base.color[0] = 200;
            s.base.color[1] = 150;
            s.base.color[2] = 100;
            s.base.color[3] = 255;
            s.base.size[0] = s.base.size[1] = 4.0f;
            s.base.scale = 1.0f;
        }
        // Two long-lived billboards per effect; the trail effects carry a trail and two billboards too,
        // so the element pool holds 2 x 512.
        for (TestEffectDef* def : {&spriteDef, &trailEffectDef})
            for (int i = 0; i < 2; ++i)
            {
                FxElemDef& e = def->AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
                e.lifeSpanMsec = {1 << 30, 0};
                e.visualCount = 1;
                e.visuals.instance.material = &spriteMaterial;
                e.visSamples = visSamples;
                e.visStateIntervalCount = 1;
                e.atlas.entryCount = 1;
            }
        trailDef.splitDist = 8;
        trailDef.repeatDist = 64;
        trailDef.vertCount = 2;
        trailDef.verts = trailVerts;
        trailDef.indCount = 2;
        trailDef.inds = trailInds;
        FxElemDef& trail = trailEffectDef.AddLooping(FX_ELEM_TYPE_TRAIL, 1000, FX_LOOP_FOREVER);
        trail.lifeSpanMsec = {1 << 30, 0};
        trail.visualCount = 1;
        trail.visuals.instance.material = &trailMaterial;
        trail.visSamples = visSamples;
        trail.visStateIntervalCount = 1;
        trail.trailDef = &trailDef;
        trail.atlas.entryCount = 1;
    }

    // A new renderer frame: the code mesh, the clouds and the scene empty, the render-work ring free.
    static void BeginRenderFrame()
    {
        vrxResetRenderAlloc();
        R_ToggleSmpFrame();
        frontEndDataOut->codeMesh.vb.verts = nullptr;
        R_ClearScene(0);
    }
};

Level& TheLevel()
{
    static Level level;
    return level;
}

// The pools filled: the sprite effects spread in front of the view, the trail effects dragged along so
// that their trails lay points, until the trail points run out or every trail has sixteen.
struct FullPools
{
    int msec = 0;

    FullPools()
    {
        Level& level = TheLevel();
        const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        Level::BeginRenderFrame();
        FX_SetNextUpdateTime(0, msec);
        FX_SetNextUpdateCamera(0, &cgArray[0].refdef, 0.0f);
        for (int i = 0; i < SPRITE_EFFECTS; ++i)
        {
            const float origin[3] = {float(i % 24) * 10.0f, float(i / 24 % 24) * 10.0f - 120.0f,
                                     float(i / 576) * 10.0f};
            FX_SpawnOrientedEffect(0, level.spriteDef.Def(), msec, origin, axis, FX_MARK_ENT_NONE);
        }
        std::vector<unsigned int> trails;
        for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
        {
            const float origin[3] = {50.0f, float(i) * 8.0f - 128.0f, 30.0f};
            trails.push_back(
                FX_SpawnOrientedEffect(0, level.trailEffectDef.Def(), msec, origin, axis, FX_MARK_ENT_NONE));
        }
        for (int step = 0; step < 16; ++step)
        {
            for (unsigned int handle : trails)
                if (FxEffect* effect = UniqueHandleToEffect(handle))
                    effect->frameNow.origin[2] += float(level.trailDef.splitDist);
            Frame();
        }
    }

    // One frame: the renderer's frame begun, then the effects' steps in the client game's order: the
    // update passes (those bolted to nothing, the spot light, the rest), the update's end, the non-sprite
    // draw and the vertex generation.
    void Frame()
    {
        msec += FRAME_MSEC;
        Level::BeginRenderFrame();
        FX_BeginUpdate(0);
        FX_SetNextUpdateTime(0, msec);
        FxCmd cmd;
        FX_FillUpdateCmd(0, &cmd);
        FX_UpdateNonDependent(&cmd);
        FX_SetNextUpdateCamera(0, &cgArray[0].refdef, 0.0f);
        FX_UpdateSpotLight(&cmd);
        FX_UpdateRemaining(&cmd);
        FX_EndUpdate(0);
        FX_AddNonSpriteDrawSurfs(&cmd);
        FxGenerateVertsCmd gen;
        FX_FillGenerateVertsCmd(0, &gen);
        FX_GenerateVerts(&gen);
    }

    void PrintOccupancy() const
    {
        const FxSystem* system = FX_GetSystem(0);
        printf("pools in use: effects %d of %d, elements %d of %d, trails %d of %d, trail points %d of %d\n",
               system->firstFreeEffect - system->firstActiveEffect, FX_EFFECT_LIMIT, system->activeElemCount,
               FX_ELEM_LIMIT, system->activeTrailCount, FX_TRAIL_LIMIT, system->activeTrailElemCount,
               FX_TRAILELEM_LIMIT);
    }
};

FullPools& Pools()
{
    static FullPools pools;
    return pools;
}

// ---- quads ------------------------------------------------------------------------------------------

// One billboard element drawn as the sprite pass draws it: the element's draw (its orientation, visual
// state and cull) ending in its quad.
struct QuadCase
{
    FxDrawState draw{};
    FxElem* elem = nullptr;
    const FxElemDef* elemDef = nullptr;
    uint8_t quadBytes[4 * sizeof(GfxSpriteVertex)] = {};

    QuadCase()
    {
        FxSystem* system = FX_GetSystem(0);
        FxEffect* effect = nullptr;
        for (int pos = system->firstActiveEffect; pos != system->firstNewEffect && !effect; ++pos)
        {
            FxEffect* e = FX_EffectFromHandle(system, system->allEffectHandles[pos % FX_EFFECT_LIMIT]);
            if (e->firstElemHandle[0] != FX_HANDLE_NONE)
                effect = e;
        }
        if (!effect)
            return;
        elem = FX_ElemFromHandle(system, effect->firstElemHandle[0]);
        elemDef = &effect->def->elemDefs[elem->defIndex];
        draw.system = system;
        draw.effect = effect;
        draw.region = FX_REGION_EMISSIVE;
        FX_GetNullReflection(draw.reflect);
        draw.msecDraw = elem->msecBegin + 100;
    }

    static void BeginQuads()
    {
        GfxMeshData& mesh = frontEndDataOut->codeMesh;
        if (!mesh.vb.verts)
            R_BeginCodeMeshVerts();
        mesh.indexCount = 0;
        mesh.vb.used = 0;
        FxSpriteInfo& batch = FX_GetSystem(0)->sprite;
        batch = {};
    }

    void Ours()
    {
        BeginQuads();
        for (int q = 0; q < QUADS; ++q)
            FX_DrawElement(draw.system, elemDef, elem, &draw);
    }

    // The same reservations, the same 80 bytes copied, the same six indices into the same batch.
    void Peer()
    {
        BeginQuads();
        FxSpriteInfo& batch = FX_GetSystem(0)->sprite;
        for (int q = 0; q < QUADS; ++q)
        {
            unsigned short v = 0;
            r_double_index_t* indices = nullptr;
            if (!R_ReserveCodeMeshVerts(4, &v) || !R_ReserveCodeMeshIndices(6, &indices))
                continue;
            if (!batch.material)
            {
                batch.material = elemDef->visuals.instance.material;
                batch.name = draw.effect->def->name;
                batch.indices = indices;
            }
            batch.indexCount += 6;
            memcpy(R_GetCodeMeshVerts(v), quadBytes, sizeof(quadBytes));
            uint16_t* out = reinterpret_cast<uint16_t*>(indices);
            const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3),
                                      v};
            memcpy(out, quad, sizeof(quad));
        }
    }

    struct Output
    {
        std::vector<uint8_t> verts;
        std::vector<uint16_t> indices;
    };
    static Output Read()
    {
        const GfxMeshData& mesh = frontEndDataOut->codeMesh;
        return {std::vector<uint8_t>(mesh.vb.verts, mesh.vb.verts + mesh.vb.used),
                std::vector<uint16_t>(mesh.indices, mesh.indices + mesh.indexCount)};
    }

    // 1: the same bytes; 0: the generation wrote nothing; -1: they disagree.
    int Agrees()
    {
        if (!draw.effect)
            return 0;
        Level::BeginRenderFrame();
        R_BeginCodeMeshVerts();
        Ours();
        const Output ours = Read();
        if (ours.verts.empty())
            return 0;
        if (ours.verts.size() != QUADS * sizeof(quadBytes) || ours.indices.size() != 6u * QUADS)
        {
            fprintf(stderr, "the billboard wrote %zu vertex bytes and %zu indices for %d quads\n",
                    ours.verts.size(), ours.indices.size(), QUADS);
            return -1;
        }
        memcpy(quadBytes, ours.verts.data(), sizeof(quadBytes));
        for (int q = 1; q < QUADS; ++q)
            if (memcmp(ours.verts.data() + q * sizeof(quadBytes), quadBytes, sizeof(quadBytes)) != 0)
            {
                fprintf(stderr, "quad %d of one element at one place differs from the first\n", q);
                return -1;
            }
        Peer();
        const Output peer = Read();
        if (peer.verts != ours.verts || peer.indices != ours.indices)
        {
            fprintf(stderr, "the copied quads differ from the billboard's\n");
            return -1;
        }
        return 1;
    }
};

QuadCase& Quads()
{
    static QuadCase quads;
    return quads;
}

void RunFrame(benchmark::State& state)
{
    FullPools& pools = Pools();
    for (auto _ : state)
    {
        pools.Frame();
        benchmark::ClobberMemory();
    }
}

void RunQuadsOurs(benchmark::State& state)
{
    QuadCase& quads = Quads();
    for (auto _ : state)
    {
        quads.Ours();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}

void RunQuadsPeer(benchmark::State& state)
{
    QuadCase& quads = Quads();
    for (auto _ : state)
    {
        quads.Peer();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}

// Frames and quad runs with the count on; true when none allocated.
bool NothingAllocates()
{
    if (!bench::AllocationCountSeesTheHeap())
        return false;
    constexpr int FRAMES = 64;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < FRAMES; ++i)
        Pools().Frame();
    g_counting = false;
    bool clean = bench::ReportAllocationsPerFrame("effects frames", g_allocations, FRAMES);
    Level::BeginRenderFrame();
    R_BeginCodeMeshVerts();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < FRAMES; ++i)
    {
        Quads().Ours();
        Quads().Peer();
    }
    g_counting = false;
    clean = bench::ReportAllocationsPerFrame("quad runs (both sides)", g_allocations, FRAMES) && clean;
    return clean;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    TheLevel();
    Pools().PrintOccupancy();
    const int quads = Quads().Agrees();
    if (quads == 0)
        fprintf(stderr, "the billboard wrote no quad\n");
    if (quads <= 0)
        return 1;
    if (!NothingAllocates())
        return 1;
    benchmark::RegisterBenchmark("BM_FxFrameFullPools", RunFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FxDrawBillboard", RunQuadsOurs);
    benchmark::RegisterBenchmark("BM_CopyQuadBytes", RunQuadsPeer);
    bench::SpreadReporter reporter;
    // The quads write into the frame the last frame case left open.
    Level::BeginRenderFrame();
    R_BeginCodeMeshVerts();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    const bench::Spread frame = reporter.Time("BM_FxFrameFullPools");
    bench::PrintSpread("full-pool frame (ms)", frame, "at most 1");
    bench::Spread share = frame;
    share.min *= 100.0 / FRAME_BUDGET_MS;
    share.median *= 100.0 / FRAME_BUDGET_MS;
    share.max *= 100.0 / FRAME_BUDGET_MS;
    bench::PrintSpread("full-pool frame, percent of 33.3 ms", share, "at most 3");
    printf("ratio to the peer over paired repetitions:\n");
    reporter.PrintRatio("1,024 billboards / copying their 80 bytes each", "BM_FxDrawBillboard",
                        "BM_CopyQuadBytes");
    benchmark::Shutdown();
    return 0;
}
