// One frame of the 32 actors of the pool thinking on a floor world (the clip-map builder's walkable level),
// each through its state table. No other code does this work, so it has no peer, and no budget is stated
// for it: its time per frame is printed, and its share of the 50 ms server frame against the frame itself.
// (The same frame with the AI switched off is no baseline: its think only re-arms itself, some 0.05 us for
// all 32, so a ratio to it measured nothing but the thinking's own time.) The heap allocations per frame
// must be none: a frame that allocates fails the benchmark (exit code 1), as does a frame in which not
// every actor perceived.
#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/ai_level.h"
#include "ai/ai_spawn.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game_script/game_script.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "tools/cm_builder.h"

#include "alloc_count.h"

#include <benchmark/benchmark.h>

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int ACTORS = MAX_GAME_ACTORS;
constexpr int FRAME_MSEC = 50;

long long g_framesCounted;
long long g_allocationsCounted;
gentity_s* g_actorEnts[ACTORS];
XModel g_body{};

void SpawnActors()
{
    G_InitActors();
    for (int i = 0; i < ACTORS; ++i)
    {
        gentity_s* ent = G_Spawn();
        const float origin[3] = {static_cast<float>(-700 + (i % 8) * 90),
                                 static_cast<float>(300 + (i / 8) * 90), 8.0f};
        G_SetOrigin(ent, origin);
        const float angles[3] = {0.0f, static_cast<float>((i * 45) % 360), 0.0f};
        G_SetAngle(ent, angles);
        if (!SP_actor(ent))
        {
            std::printf("actor %d did not spawn\n", i);
            std::exit(1);
        }
        ent->actor->sentient->eTeam = i % 2 ? TEAM_AXIS : TEAM_ALLIES;
        DObjModel_s body{&g_body, 0, false};
        Com_ServerDObjCreate(&body, 1, nullptr, ent->s.number);
        g_actorEnts[i] = ent;
    }
}

// What the game frame does for the actors: the sight budget starts afresh, and each actor thinks.
void Frame()
{
    level.previousTime = level.time;
    level.time += FRAME_MSEC;
    ++level.framenum;
    level.visibilityChecksThisFrame = 0;
    for (gentity_s* ent : g_actorEnts)
    {
        level.currentEntityThink = ent->s.number;
        Actor_Think(ent);
    }
    level.currentEntityThink = -1;
}

int ActorsPerceived()
{
    int perceived = 0;
    for (const actor_s& actor : g_actors)
        if (actor.inuse && actor.preThinkTime == level.time)
            ++perceived;
    return perceived;
}

void BM_ActorFrame(benchmark::State& state)
{
    Dvar_SetBoolByName("g_ai", true);
    for (int i = 0; i < 3; ++i)
        Frame();
    long long frames = 0;
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        Frame();
        g_counting = false;
        ++frames;
    }
    g_framesCounted += frames;
    g_allocationsCounted += g_allocations;
    if (ActorsPerceived() != ACTORS)
    {
        std::printf("%d of the %d actors perceived in the last frame\n", ActorsPerceived(), ACTORS);
        std::exit(1);
    }
}

BENCHMARK(BM_ActorFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    Com_InitHunkMemory();
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    SV_RegisterDvars();
    G_RegisterDvars();
    GScr_LoadConsts();
    std::unique_ptr<CMB_Map> map = CMB_Build(CMB_WalkableLevelDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    G_ResetLevel();
    G_InitGameRecords();
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    level.time = 1000;
    level.currentEntityThink = -1;
    SpawnActors();

    if (!bench::AllocationCountSeesTheHeap())
        return 1;

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bench::Spread frame = reporter.Time("BM_ActorFrame");
    std::printf(
        "\nno peer: a frame of %d actors thinking, in microseconds and as a share of the %d ms server "
        "frame:\n",
        ACTORS, FRAME_MSEC);
    bench::PrintSpread("actor frame (us)", frame, "at most 50000");
    const double frameUs = FRAME_MSEC * 1000.0;
    bench::PrintSpread("actor frame, percent of the server frame",
                       bench::Spread{100.0 * frame.min / frameUs, 100.0 * frame.median / frameUs,
                                     100.0 * frame.max / frameUs, frame.count},
                       "at most 100");
    const bool clean = bench::ReportAllocationsPerFrame("thinking", g_allocationsCounted, g_framesCounted);
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("an actor frame allocated from the heap\n");
        return 1;
    }
    return 0;
}
