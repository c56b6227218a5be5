// The server's flame physics step with its queue full (1,000 items: 200 chunks of four streams, each
// queued five times, interleaved) around 500 brushes, every item swept: the sort, the gathering per
// stream run, the sweeps and the responses, against the 33.3 ms of a frame (the design target is 1 ms at
// most); and against its peer, a plain reference step of the same queue: the items taken stream by stream
// in queue order, each swept straight over all 500 brushes with the same sphere sweep, and answered as
// the step answers a sweep (a free item moves to its new place; one that hit takes the game's next random
// number and either is marked for deletion or bounces, its velocity clipped and scaled, and raises the
// freeze id). What the ratio shows is what the step's gathering of geometry, entities and dynamic
// entities per run, and its impact handling, cost over sweeping everything.
//
// Every repetition starts from the same items: their records, the game's generator and the freeze id are
// put back before each step, so each step sweeps the same segments. Before timing, the step must gather
// and sweep against every brush (some items hit, some pass) and leave the queue empty, and the step and
// the reference, from the same start, must leave every chunk's record, the freeze id and the generator
// the same, or the benchmark fails (exit code 1). Neither side may allocate: a step that does fails the
// run.
#include "alloc_count.h"
#include "ratio_report.h"

#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "effects/effects.h"
#include "effects/flame_local.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_random.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int STREAMS = 4;
constexpr int CHUNKS = FLAME_CHUNK_COUNT;
constexpr int QUEUED = FLAME_QUEUE_SIZE;
constexpr int BRUSHES = 500;
constexpr int GRID_X = 25; // brushes along the streams
constexpr int GRID_Y = BRUSHES / GRID_X;
constexpr float CELL = 32.0f;    // between brushes
constexpr float HALF_BOX = 4.0f; // of a brush
constexpr int STEP_MSEC = 33;

// The map: a grid of small boxes at the streams' height, nothing else.
struct Map
{
    std::unique_ptr<CMB_Map> map;

    Map()
    {
        OSInit();
        Sys_RunStaticInitialisers();
        Sys_InitMainThread();
        com_printsDroppedForTest = true;
        Com_InitHunkMemory();
        Cmd_Init();
        Dvar_Init();
        G_RegisterDvars();
        CMB_Description d;
        for (int i = 0; i < GRID_X; ++i)
            for (int j = 0; j < GRID_Y; ++j)
            {
                const float c[3] = {CELL * (float)i, CELL * ((float)j - GRID_Y / 2), 40.0f};
                const float mins[3] = {c[0] - HALF_BOX, c[1] - HALF_BOX, c[2] - HALF_BOX};
                const float maxs[3] = {c[0] + HALF_BOX, c[1] + HALF_BOX, c[2] + HALF_BOX};
                CMB_AddBox(&d, mins, maxs);
            }
        map = CMB_Build(d);
        CMB_Install(map.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        G_InitGameRecords();
        CM_ClearWorld();
        Flame_Init();
    }
};

// Four server streams of one table and the whole chunk pool spread over the grid: each chunk crosses a
// row of boxes or the gap beside one, moving along the streams and a little down.
struct Step
{
    flameTable table{};
    flameStream_s* streams[STREAMS] = {};
    flameChunk_s* chunks[CHUNKS] = {};
    std::vector<flameChunk_s> saved;
    std::vector<col_prim_t> prims;
    int time = 1000;

    Step()
    {
        table.flameVar_streamChunkGravityStart = 50.0f;
        table.flameVar_streamChunkGravityEnd = 100.0f;
        table.flameVar_streamChunkDecel = 0.5f;
        table.flameVar_streamChunkSizeSpeedScale = 0.2f;
        table.flameVar_streamChunkSizeAgeScale = 0.5f;
        table.flameVar_collisionSpeedScale = 0.5f;
        table.flameVar_collisionVolumeScale = 1.0f;
        table.name = "bench_flames";
        for (int s = 0; s < STREAMS; ++s)
        {
            streams[s] = &g_flameServer.streams.items[s];
            streams[s]->g.type = FLAME_TYPE_STREAM;
            streams[s]->g.stream = streams[s];
            streams[s]->flameVars = &table;
            streams[s]->entityNum = 0;
        }
        for (int c = 0; c < CHUNKS; ++c)
        {
            // Records of the pool taken as they are: the step reads only the queue and the items.
            flameChunk_s* chunk = &g_flameServer.chunks.items[c];
            chunks[c] = chunk;
            flameGeneric_s& g = chunk->g;
            g.type = FLAME_TYPE_CHUNK;
            g.id = (uint32_t)c + 1;
            g.stream = streams[c % STREAMS];
            // Half the chunks on a row of boxes, half between rows.
            const int row = c % GRID_Y;
            g.phys.origin[0] = CELL * (float)(c / GRID_Y % GRID_X) - 20.0f;
            g.phys.origin[1] = CELL * ((float)row - GRID_Y / 2) + (c / 2 % 2 ? 0.0f : CELL / 2);
            g.phys.origin[2] = 40.0f;
            g.phys.velocity[0] = 900.0f;
            g.phys.velocity[2] = -30.0f;
            g.phys.invStartSpeed = 1.0f / 900.0f;
            g.size.current = 8.0f;
            g.age.startTime = 0;
            g.age.endTime = 100000;
            g.age.invTimeScale = Flame_CalcTimeScale(0, 100000);
            for (int k = 0; k < 3; ++k)
                g.phys.newPos[k] = g.phys.origin[k] + g.phys.velocity[k] * (float)STEP_MSEC * 0.001f;
        }
        saved.resize(CHUNKS);
        for (int c = 0; c < CHUNKS; ++c)
            saved[(size_t)c] = *chunks[c];
        for (int b = 0; b < cm.numBrushes; ++b)
        {
            col_prim_t p{};
            p.type = 1;
            p.brush = &cm.brushes[b];
            prims.push_back(p);
        }
    }

    bool Ready() const { return chunks[CHUNKS - 1] != nullptr && (int)prims.size() == BRUSHES; }

    // The items as they were, the generator and the freeze id at their start, the queue full: chunk c
    // at entries c, c + 200, ..., so that each stream's items lie spread over the queue.
    void Reset()
    {
        for (int c = 0; c < CHUNKS; ++c)
            *chunks[c] = saved[(size_t)c];
        G_srand(0);
        flame_freeze_id = 0;
        flameQueue_t& queue = g_flameServer.queue;
        queue.m_alloc_count = 0;
        for (int i = 0; i < QUEUED; ++i)
            Flame_QueuePush(queue, &chunks[i % CHUNKS]->g);
    }

    void Ours()
    {
        Reset();
        Flame_Phys_Update_Items(true);
    }

    // The reference step: the queue's items stream by stream, in queue order within each, each swept
    // straight over every brush and answered as the step answers a sweep. The sweeps that hit.
    int Peer()
    {
        Reset();
        flameQueue_t& queue = g_flameServer.queue;
        int hits = 0;
        for (int s = 0; s < STREAMS; ++s)
            for (int i = 0; i < queue.m_alloc_count; ++i)
            {
                flameGeneric_s& g = *queue.m_slot_array[i];
                if (g.stream != streams[s])
                    continue;
                trace_t trace{};
                trace_sphere(&trace, g.phys.origin, g.phys.newPos, FLAME_SWEEP_RADIUS, prims.data(),
                             (int)prims.size());
                hits += trace.fraction < 1.0f;
                Respond(g, trace);
            }
        queue.m_alloc_count = 0;
        return hits;
    }

    // A free item moves to its new place. One that hit: started inside, it is pushed back the way it came
    // (unless it did not move); it raises the freeze id to its own, then seven times in ten it is marked
    // for deletion, else it bounces off, its velocity clipped against the plane and scaled by its table's
    // collision speed, moved to the hit and a little off the plane.
    static void Respond(flameGeneric_s& g, trace_t& trace)
    {
        flamePhysics_t& p = g.phys;
        if (trace.fraction == 1.0f)
        {
            std::memcpy(p.origin, p.newPos, sizeof(p.origin));
            return;
        }
        const float d[3] = {p.newPos[0] - p.origin[0], p.newPos[1] - p.origin[1], p.newPos[2] - p.origin[2]};
        if (trace.fraction == 0.0f)
        {
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len <= 0.0001f)
                return;
            for (int i = 0; i < 3; ++i)
                trace.normal[i] = -d[i] / len;
        }
        if (g.id > flame_freeze_id)
            flame_freeze_id = g.id;
        if (G_random() < 0.7f)
        {
            g.delete_chunk = 1;
            return;
        }
        const float scale =
            g.stream && g.stream->flameVars ? g.stream->flameVars->flameVar_collisionSpeedScale : 0.0f;
        const float* n = trace.normal.xyz();
        const float dot = p.velocity[0] * n[0] + p.velocity[1] * n[1] + p.velocity[2] * n[2];
        const float back = dot - FLAME_OVERCLIP * std::fabs(dot);
        for (int i = 0; i < 3; ++i)
        {
            p.velocity[i] = (p.velocity[i] - back * n[i]) * scale;
            p.origin[i] = p.origin[i] + trace.fraction * d[i] + FLAME_OVERCLIP * n[i];
        }
    }

    // What a run leaves: every chunk's record, the freeze id, and the generator's next number (taken, then
    // put back by the next reset).
    struct Outcome
    {
        std::vector<flameChunk_s> chunks;
        uint32_t freezeId = 0;
        float nextRandom = 0.0f;
    };
    Outcome Take() const
    {
        Outcome o;
        for (int c = 0; c < CHUNKS; ++c)
            o.chunks.push_back(*chunks[c]);
        o.freezeId = flame_freeze_id;
        o.nextRandom = G_random();
        return o;
    }

    // The first chunk whose record differs between the two outcomes; -1 for none.
    static int FirstDifference(const Outcome& a, const Outcome& b)
    {
        for (int c = 0; c < CHUNKS; ++c)
            if (std::memcmp(&a.chunks[(size_t)c], &b.chunks[(size_t)c], sizeof(flameChunk_s)) != 0)
                return c;
        return -1;
    }

    // Whether the step did its work: the queue emptied, some chunks stopped or bounced and some moved
    // freely; and whether the reference, from the same start, left the same chunks, freeze id and generator.
    bool Agrees()
    {
        const int peerHits = Peer();
        const Outcome reference = Take();
        Ours();
        const int left = g_flameServer.queue.m_alloc_count;
        const Outcome step = Take();
        int moved = 0, stopped = 0;
        for (int c = 0; c < CHUNKS; ++c)
        {
            const flameGeneric_s& g = chunks[c]->g;
            const bool free =
                std::memcmp(g.phys.origin, saved[(size_t)c].g.phys.newPos, sizeof(g.phys.origin)) == 0;
            moved += free;
            stopped += !free;
        }
        printf("step: %d of %d chunks moved freely, %d stopped or bounced; reference: %d of %d sweeps hit\n",
               moved, CHUNKS, stopped, peerHits, QUEUED);
        if (left != 0)
        {
            fprintf(stderr, "the step left %d items queued\n", left);
            return false;
        }
        if (!moved || !stopped || !peerHits || peerHits == QUEUED)
        {
            fprintf(stderr, "the step or its reference swept nothing the brushes stop, or everything\n");
            return false;
        }
        const int c = FirstDifference(step, reference);
        if (c >= 0)
        {
            const flameGeneric_s& a = step.chunks[(size_t)c].g;
            const flameGeneric_s& b = reference.chunks[(size_t)c].g;
            fprintf(
                stderr,
                "chunk %d: the step left it at (%g, %g, %g) moving (%g, %g, %g)%s, the reference at (%g, %g, "
                "%g) moving (%g, %g, %g)%s\n",
                c, a.phys.origin[0], a.phys.origin[1], a.phys.origin[2], a.phys.velocity[0],
                a.phys.velocity[1], a.phys.velocity[2], a.delete_chunk ? " to be deleted" : "",
                b.phys.origin[0], b.phys.origin[1], b.phys.origin[2], b.phys.velocity[0], b.phys.velocity[1],
                b.phys.velocity[2], b.delete_chunk ? " to be deleted" : "");
            return false;
        }
        if (step.freezeId != reference.freezeId || step.nextRandom != reference.nextRandom)
        {
            fprintf(stderr,
                    "the freeze id (%u, %u) or the generator (%g, %g) differ between the step and its "
                    "reference\n",
                    step.freezeId, reference.freezeId, step.nextRandom, reference.nextRandom);
            return false;
        }
        printf("the step and its reference agree on all %d chunks, the freeze id and the generator\n",
               CHUNKS);
        return true;
    }
};

Step& TheStep()
{
    static Map map;
    static Step step;
    return step;
}

void RunStep(benchmark::State& state)
{
    Step& step = TheStep();
    for (auto _ : state)
    {
        step.Ours();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QUEUED);
}

void RunPeer(benchmark::State& state)
{
    Step& step = TheStep();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(step.Peer());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QUEUED);
}

bool NothingAllocates()
{
    if (!bench::AllocationCountSeesTheHeap())
        return false;
    constexpr int STEPS = 64;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < STEPS; ++i)
        TheStep().Ours();
    g_counting = false;
    bool clean = bench::ReportAllocationsPerFrame("flame steps", g_allocations, STEPS);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < STEPS; ++i)
        TheStep().Peer();
    g_counting = false;
    clean = bench::ReportAllocationsPerFrame("reference steps", g_allocations, STEPS) && clean;
    return clean;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    Step& step = TheStep();
    if (!step.Ready())
    {
        fprintf(stderr, "the pools or the map came out short: %zu brushes\n", step.prims.size());
        return 1;
    }
    if (!step.Agrees() || !NothingAllocates())
        return 1;
    benchmark::RegisterBenchmark("BM_FlameStepFullQueue", RunStep)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ReferenceStep", RunPeer)->Unit(benchmark::kMicrosecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    bench::Spread frame = reporter.Time("BM_FlameStepFullQueue");
    for (double* v : {&frame.min, &frame.median, &frame.max})
        *v /= 1000.0;
    bench::PrintSpread("full-queue step (ms)", frame, "at most 1");
    bench::Spread share = frame;
    for (double* v : {&share.min, &share.median, &share.max})
        *v *= 100.0 / FRAME_BUDGET_MS;
    bench::PrintSpread("full-queue step, percent of 33.3 ms", share, "at most 3");
    printf("ratio to the peer over paired repetitions:\n");
    reporter.PrintRatio("step / reference step (sweeps run straight)", "BM_FlameStepFullQueue",
                        "BM_ReferenceStep", "<= 1.0");
    benchmark::Shutdown();
    return 0;
}
