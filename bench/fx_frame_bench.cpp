// The effects' frame with every pool full (512 effects, 1,024 elements, 32 trails with their points):
// the frame's update passes and its drawing and vertex generation, against the 33.3 ms of a frame (the
// design target is 1 ms at most); and the sprite quads, each element drawn as the sprite pass draws it
// (orientation, visual state and cull, then FX_GenSpriteVerts), against a plain reference billboard of the
// same element: its seed and life from its definition, its visual state (colour, alpha, size and rotation
// between its samples), the sphere cull against the camera's planes, the reservations, the four corners
// about the camera's right and up, packed as the code mesh stores a sprite vertex, and its six indices
// into the same batch.
//
// The frame case includes the start of its renderer frame (the code mesh and scene emptied), which the
// frame needs and which costs a few microseconds. The quad pair draws one element at one place 1,024 times
// on both sides. Before timing, the two sides' whole outputs are decoded and compared vertex by vertex:
// the colours, texture coordinates and indices must be equal and the positions within a thousandth of a
// unit (the reference takes the C library's sine and cosine of the rotation, the effects their own
// polynomial), or the benchmark fails (exit code 1); a billboard that writes no quad fails the run too.
// The reference covers the element this case draws (a world element of one visual, one atlas frame, no
// fade, lighting or sight blocking); a definition outside that fails the run before anything is
// compared. Neither case may allocate: a frame that does fails the run.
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

#include <cmath>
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

    // Whether the reference covers the element's definition.
    const char* ReferenceCannotDraw() const
    {
        const FxElemDef& def = *elemDef;
        if ((def.flags & FX_ELEM_RUN_MASK) != FX_ELEM_RUN_WORLD)
            return "it does not run in the world";
        if (def.flags & (FX_ELEM_NONUNIFORM_SCALE | FX_ELEM_DRAW_PAST_FOG | FX_ELEM_BLOCK_SIGHT))
            return "it scales unevenly, draws past the fog or blocks sight";
        if (def.visualCount != 1 || def.atlas.entryCount != 1)
            return "it has more than one visual or atlas frame";
        if (def.fadeInRange.amplitude != 0.0f || def.fadeOutRange.amplitude != 0.0f || def.lightingFrac != 0)
            return "it fades with distance or is lit";
        if (def.elemType != FX_ELEM_TYPE_SPRITE_BILLBOARD)
            return "it is no billboard";
        return nullptr;
    }

    // The reference billboard: the element as its definition draws it.
    void ReferenceQuad()
    {
        const FxElemDef& def = *elemDef;
        const FxElem& e = *elem;
        const FxCamera& camera = draw.system->camera;
        const int seed = uint16_t(FX_ElemRandomSeed(draw.effect->randomSeed, e.msecBegin, e.sequence));
        const float life = float(FX_IntRangeAt(def.lifeSpanMsec, seed + FX_RAND_LIFE_SPAN));
        const int elapsed = draw.msecDraw - e.msecBegin;
        const float normTime = elapsed < int(life) ? float(elapsed) / life : 1.0f;
        const int intervals = def.visStateIntervalCount;
        const float samplePoint = float(intervals) * normTime;
        int index = samplePoint > 0.0f ? int(samplePoint) : 0;
        index = index > intervals ? intervals : index;
        const float lerp = samplePoint - float(index), lerpInv = 1.0f - lerp;
        const FxElemVisStateSample& cur = def.visSamples[index];
        const FxElemVisStateSample& next = index < intervals ? def.visSamples[index + 1] : cur;
        auto mix = [&](float a, float b) { return a * lerpInv + b * lerp; };

        const float r0 = fx_randomTable[seed + FX_RAND_SIZE0];
        const float size = mix(cur.base.size[0] + r0 * cur.amplitude.size[0],
                               next.base.size[0] + r0 * next.amplitude.size[0]);
        const float* p = e.origin;
        if (fx_cull_elem_draw->current.enabled)
            for (unsigned int k = 0; k < camera.frustumPlaneCount; ++k)
            {
                const float* plane = camera.frustum[k];
                if (p[0] * plane[0] + p[1] * plane[1] + p[2] * plane[2] - plane[3] <= -size)
                    return;
            }

        FxSpriteInfo& batch = draw.system->sprite;
        Material* material = def.visuals.instance.material;
        unsigned short v = 0;
        r_double_index_t* indices = nullptr;
        if (!R_ReserveCodeMeshVerts(4, &v) || !R_ReserveCodeMeshIndices(6, &indices))
            return;
        if (batch.material != material || !batch.indexCount)
        {
            batch.name = draw.effect->def->name;
            batch.material = material;
            batch.indices = indices;
        }
        batch.indexCount += 6;

        const float rColor = fx_randomTable[seed + FX_RAND_COLOR];
        uint8_t color[4];
        for (int c = 0; c < 4; ++c)
        {
            const float value =
                mix((1.0f - rColor) * float(cur.base.color[c]) + rColor * float(cur.amplitude.color[c]),
                    (1.0f - rColor) * float(next.base.color[c]) + rColor * float(next.amplitude.color[c]));
            color[c] = !(value > 0.0f) ? 0 : value >= 255.0f ? 255 : uint8_t(int(value));
        }
        color[3] = uint8_t((color[3] * 255) >> 8); // no distance fade: 255 of 256

        const float initial = FX_FloatRangeAt(def.initialRotation, seed + FX_RAND_INITIAL_ROTATION);
        const float rr = fx_randomTable[seed + FX_RAND_ROTATION_DELTA];
        const float halfSquare = lerp * lerp / 2.0f;
        const float total =
            (cur.base.rotationTotal + rr * cur.amplitude.rotationTotal) +
            (cur.base.rotationDelta + rr * cur.amplitude.rotationDelta) * (lerp - halfSquare) +
            (next.base.rotationDelta + rr * next.amplitude.rotationDelta) * halfSquare;
        const float rotation = initial + total * life;
        const float cosRot = std::cos(rotation), sinRot = std::sin(rotation);

        // Width along the camera's right, height along its up.
        float a[3], b[3];
        for (int i = 0; i < 3; ++i)
        {
            const float right = -camera.axis[1][i], up = camera.axis[2][i];
            a[i] = (right * cosRot + up * sinRot) * size;
            b[i] = (right * sinRot - up * cosRot) * size;
        }
        const float signs[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
        const uint16_t st[4][2] = {{0, 256}, {0, 0}, {256, 0}, {256, 256}};
        uint8_t* out = reinterpret_cast<uint8_t*>(R_GetCodeMeshVerts(v));
        for (int corner = 0; corner < 4; ++corner, out += sizeof(GfxSpriteVertex))
        {
            for (int i = 0; i < 3; ++i)
            {
                const float x = p[i] + signs[corner][0] * a[i] + signs[corner][1] * b[i];
                uint32_t bits;
                memcpy(&bits, &x, 4);
                out[4 * i] = uint8_t(bits >> 24), out[4 * i + 1] = uint8_t(bits >> 16);
                out[4 * i + 2] = uint8_t(bits >> 8), out[4 * i + 3] = uint8_t(bits);
            }
            memcpy(out + 12, color, 4);
            out[16] = uint8_t(st[corner][0] >> 8), out[17] = uint8_t(st[corner][0]);
            out[18] = uint8_t(st[corner][1] >> 8), out[19] = uint8_t(st[corner][1]);
        }
        uint16_t* quad = reinterpret_cast<uint16_t*>(indices);
        quad[0] = v, quad[1] = uint16_t(v + 1), quad[2] = uint16_t(v + 2);
        quad[3] = uint16_t(v + 2), quad[4] = uint16_t(v + 3), quad[5] = v;
    }

    void Peer()
    {
        BeginQuads();
        for (int q = 0; q < QUADS; ++q)
            ReferenceQuad();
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

    static float Big32(const uint8_t* p)
    {
        const uint32_t bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }

    // Vertex by vertex: the colour and texture coordinates alike, the position within a thousandth of a
    // unit; then the indices alike. Null when they agree, else what differs.
    static const char* Compare(const Output& ours, const Output& ref, int* at)
    {
        *at = -1;
        if (ours.verts.size() != ref.verts.size() || ours.indices.size() != ref.indices.size())
            return "the two wrote different numbers of vertices or indices";
        for (size_t v = 0; v * sizeof(GfxSpriteVertex) < ours.verts.size(); ++v)
        {
            const uint8_t* a = ours.verts.data() + v * sizeof(GfxSpriteVertex);
            const uint8_t* b = ref.verts.data() + v * sizeof(GfxSpriteVertex);
            *at = int(v);
            if (memcmp(a + 12, b + 12, 8) != 0)
                return "a vertex's colour or texture coordinates differ";
            for (int i = 0; i < 3; ++i)
                if (!(std::fabs(Big32(a + 4 * i) - Big32(b + 4 * i)) <= 1e-3f))
                    return "a vertex's position differs";
        }
        *at = -1;
        if (ours.indices != ref.indices)
            return "the indices differ";
        return nullptr;
    }

    // 1: the reference's quads agree with the billboard's; 0: the generation wrote nothing; -1: they
    // disagree, or the reference does not cover the element.
    int Agrees()
    {
        if (!draw.effect)
            return 0;
        if (const char* why = ReferenceCannotDraw())
        {
            fprintf(stderr, "the reference billboard cannot draw the element: %s\n", why);
            return -1;
        }
        Level::BeginRenderFrame();
        R_BeginCodeMeshVerts();
        Ours();
        const Output ours = Read();
        if (ours.verts.empty())
            return 0;
        if (ours.verts.size() != QUADS * 4 * sizeof(GfxSpriteVertex) || ours.indices.size() != 6u * QUADS)
        {
            fprintf(stderr, "the billboard wrote %zu vertex bytes and %zu indices for %d quads\n",
                    ours.verts.size(), ours.indices.size(), QUADS);
            return -1;
        }
        Peer();
        const Output peer = Read();
        int at = -1;
        if (const char* why = Compare(ours, peer, &at))
        {
            fprintf(stderr, "the reference's quads differ from the billboard's: %s", why);
            if (at >= 0)
            {
                const uint8_t* a = ours.verts.data() + size_t(at) * sizeof(GfxSpriteVertex);
                const uint8_t* b = peer.verts.data() + size_t(at) * sizeof(GfxSpriteVertex);
                fprintf(stderr,
                        " (vertex %d: (%g, %g, %g) colour %02X%02X%02X%02X against (%g, %g, %g) colour "
                        "%02X%02X%02X%02X)",
                        at, Big32(a), Big32(a + 4), Big32(a + 8), a[12], a[13], a[14], a[15], Big32(b),
                        Big32(b + 4), Big32(b + 8), b[12], b[13], b[14], b[15]);
            }
            fprintf(stderr, "\n");
            return -1;
        }
        printf("%d quads: the reference billboard's vertices and indices agree with the billboard's\n",
               QUADS);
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
    benchmark::RegisterBenchmark("BM_ReferenceBillboard", RunQuadsPeer);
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
    reporter.PrintRatio("1,024 billboards / reference billboard", "BM_FxDrawBillboard",
                        "BM_ReferenceBillboard", "<= 1.0");
    benchmark::Shutdown();
    return 0;
}
