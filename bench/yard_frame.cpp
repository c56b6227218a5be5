// One server frame of the yard level with its two squads fighting across the yard (the door open, each
// soldier shooting at the enemy he sees), against the same level with the squads told to ignore every
// enemy. The soldiers are made too tough to die, so that the fight goes on for every frame measured.
// Prints the time per frame of each, their ratio, the share of a server frame's time (1000 / sv_fps ms)
// that a fighting frame takes, and the heap allocations per frame of each, which must be none: a frame
// that allocates fails the benchmark (exit code 1), as does a fight in which nobody shot.
#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entry.h"
#include "game/g_server.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include "alloc_count.h"
#include "level_boot.h"

#include <benchmark/benchmark.h>

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
long long g_framesCounted[2];
long long g_allocationsCounted[2];
int g_frameMsec = 50;

gentity_s* Named(const char* targetname)
{
    return G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString(targetname, SCRIPTINSTANCE_SERVER));
}

// The shots the soldiers have fired so far.
int Shots()
{
    int shots = 0;
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        if (g_actors[i].inuse)
            shots += g_actors[i].hitCount + g_actors[i].missCount;
    return shots;
}

// The level started by the map command as the program starts it, the door opened and the squad sent to
// its cover outside as the player's reaching the door's trigger and then the checkpoint's does, the
// enemy at its cover and on the gun, all too tough to die; with fighting false they ignore every enemy.
// The game frames then run here, on the main thread, while the server thread waits for a wake.
void StartLevel(bool fighting)
{
    bench::SpawnLevel("sample_yard");
    SV_WaitServer();
    gentity_s* trigger = Named("door_trigger");
    gentity_s* checkpoint = Named("checkpoint_trigger");
    if (!trigger || !checkpoint)
    {
        std::printf("the yard level did not start\n");
        std::exit(1);
    }
    int soldiers = 0;
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        if (!g_actors[i].inuse)
            continue;
        ++soldiers;
        g_actors[i].ent->health = 1 << 28;
        g_actors[i].sentient->bIgnoreAll = fighting ? 0 : 1;
    }
    if (soldiers != 7)
    {
        std::printf("the yard level spawned %d soldiers, not 7\n", soldiers);
        std::exit(1);
    }
    const auto touched = static_cast<unsigned short>(SL_FindString("trigger", SCRIPTINSTANCE_SERVER));
    Scr_Notify(trigger, touched, 0);
    for (int i = 0; i < 2000 / g_frameMsec; ++i)
        G_RunFrame(level.time + g_frameMsec);
    // The squad runs from the south room to its cover outside; the gunner climbs to the gun.
    Scr_Notify(checkpoint, touched, 0);
    for (int i = 0; i < 6000 / g_frameMsec; ++i)
        G_RunFrame(level.time + g_frameMsec);
    // The fight settles into its rhythm before the frames are timed.
    for (int i = 0; i < 40; ++i)
        G_RunFrame(level.time + g_frameMsec);
}

void Frames(benchmark::State& state, bool fighting)
{
    try
    {
        ComErrorSite site;
        StartLevel(fighting);
    }
    catch (const ComErrorUnwind&)
    {
        std::printf("the yard level did not start: %s\n", com_errorMessage);
        std::exit(1);
    }
    const int shotsBefore = Shots();
    long long frames = 0;
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        G_RunFrame(level.time + g_frameMsec);
        g_counting = false;
        ++frames;
    }
    g_framesCounted[fighting] += frames;
    g_allocationsCounted[fighting] += g_allocations;
    if (fighting && frames > 10 && Shots() == shotsBefore)
    {
        std::printf("nobody shot in %lld frames of the fight\n", frames);
        std::exit(1);
    }
}

void BM_YardFrameFighting(benchmark::State& state)
{
    Frames(state, true);
}

void BM_YardFrameHoldingFire(benchmark::State& state)
{
    Frames(state, false);
}

BENCHMARK(BM_YardFrameFighting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YardFrameHoldingFire)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    // The program's start-up on a copy of the built sample disc, with a flash memory of its own and no
    // profile.
    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    g_frameMsec = 1000 / Dvar_GetInt("sv_fps");

    if (!bench::AllocationCountSeesTheHeap())
        return 1;

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per server frame of the yard level, squads fighting / squads holding fire:\n");
    reporter.PrintRatio("yard frame, fighting / holding fire", "BM_YardFrameFighting",
                        "BM_YardFrameHoldingFire");
    bool clean = true;
    for (int fighting = 1; fighting >= 0; --fighting)
        clean = bench::ReportAllocationsPerFrame(fighting ? "fighting" : "holding fire",
                                                 g_allocationsCounted[fighting], g_framesCounted[fighting]) &&
                clean;
    std::printf(
        "  a server frame lasts %d ms (sv_fps %d); the budget of a frame is a twentieth of it, %.2f ms\n",
        g_frameMsec, Dvar_GetInt("sv_fps"), g_frameMsec / 20.0);
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a yard frame allocated from the heap\n");
        return 1;
    }
    return 0;
}
