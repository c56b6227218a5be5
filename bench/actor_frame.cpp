// One frame of the 32 actors of the pool thinking on a floor world (the clip-map builder's walkable level),
// each through its state table, against the same frame with the AI switched off (the think then only
// re-arms itself). Prints the time per frame of each, their ratio, and the heap allocations per frame of
// each, which must be none: a frame that allocates fails the benchmark (exit code 1), as does a frame in
// which not every actor perceived.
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

long long g_framesCounted[2];
long long g_allocationsCounted[2];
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

void Frames(benchmark::State& state, bool ai)
{
    Dvar_SetBoolByName("g_ai", ai);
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
    g_framesCounted[ai] += frames;
    g_allocationsCounted[ai] += g_allocations;
    if (ai && ActorsPerceived() != ACTORS)
    {
        std::printf("%d of the %d actors perceived in the last frame\n", ActorsPerceived(), ACTORS);
        std::exit(1);
    }
}

void BM_ActorFrame(benchmark::State& state)
{
    Frames(state, true);
}

void BM_ActorFrameAIOff(benchmark::State& state)
{
    Frames(state, false);
}

BENCHMARK(BM_ActorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActorFrameAIOff)->Unit(benchmark::kMicrosecond);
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
    std::printf("\ntime per frame of %d actors, thinking / with the AI off:\n", ACTORS);
    reporter.PrintRatio("actor frame, thinking / AI off", "BM_ActorFrame", "BM_ActorFrameAIOff");
    bool clean = true;
    for (int ai = 1; ai >= 0; --ai)
        clean = bench::ReportAllocationsPerFrame(ai ? "thinking" : "AI off", g_allocationsCounted[ai],
                                                 g_framesCounted[ai]) &&
                clean;
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("an actor frame allocated from the heap\n");
        return 1;
    }
    return 0;
}
