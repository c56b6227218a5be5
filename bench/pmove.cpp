// Player move slices per second on the movement level, with the proximity cache of nearby collision
// primitives and with it forced off (every trace then walks the whole world), paired in one run.
// Prints the ratio of the two and how often the cache was rebuilt per slice. The cache must not change
// the move: before timing, the walk runs once each way and the player's final origin, velocity, ground
// and flags must be the same, bit for bit, or the benchmark fails (exit code 1).
#include "bgame/bg_local.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_stringlist.h"
#include "server/sv_world_data.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int COMMANDS = 400;
constexpr int COMMAND_MSEC = 50; // one slice each

std::vector<usercmd_s> g_commands;
double g_rebuildsPerSlice;

// A walk across the level: runs with turns, strafes, jumps and sprints, from a fixed seed.
void MakeCommands()
{
    unsigned seed = 2024;
    auto next = [&seed]
    {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>(seed >> 17);
    };
    int yaw = 0;
    for (int i = 0; i < COMMANDS; ++i)
    {
        usercmd_s cmd{};
        cmd.serverTime = 1000 + (i + 1) * COMMAND_MSEC;
        if (i % 20 == 0)
            yaw = next() & 0xFFFF;
        cmd.angles[1] = yaw;
        cmd.forwardmove = 127;
        cmd.rightmove = static_cast<int8_t>(next() % 3 == 0 ? (next() % 255) - 127 : 0);
        cmd.buttons = (next() % 10 == 0 ? BUTTON_JUMP : 0) | (next() % 4 == 0 ? BUTTON_SPRINT : 0);
        g_commands.push_back(cmd);
    }
}

void RunStream(pmove_t* pm, playerState_s* ps)
{
    *ps = playerState_s{};
    ps->origin[0] = -600.0f;
    ps->origin[1] = -600.0f;
    ps->gravity = 800;
    ps->speed = 190;
    ps->moveSpeedScaleMultiplier = 1.0f;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->commandTime = 1000;
    usercmd_s last{};
    for (const usercmd_s& cmd : g_commands)
    {
        PM_ClearMoveRequest(pm);
        pm->ps = ps;
        pm->handler = PMOVE_HANDLER_SERVER;
        pm->localClientNum = -1;
        pm->tracemask = MASK_PLAYERSOLID_CLIENT;
        pm->cmd = cmd;
        pm->oldcmd = last;
        Pmove(pm);
        last = cmd;
    }
}

// Whether the walk ends in the same place and state with the cache on and forced off.
bool SameAnswers()
{
    auto pm = std::make_unique<pmove_t>();
    playerState_s end[2];
    for (int off = 0; off < 2; ++off)
    {
        pm_proximityCacheOff = off != 0;
        RunStream(pm.get(), &end[off]);
    }
    pm_proximityCacheOff = false;
    bool same = end[0].groundEntityNum == end[1].groundEntityNum && end[0].pm_flags == end[1].pm_flags;
    for (int i = 0; i < 3; ++i)
        same = same && end[0].origin[i] == end[1].origin[i] && end[0].velocity[i] == end[1].velocity[i];
    if (!same)
        printf("cached: origin (%.9g, %.9g, %.9g) velocity (%.9g, %.9g, %.9g); whole world: origin (%.9g, "
               "%.9g, %.9g) velocity (%.9g, %.9g, %.9g)\n",
               end[0].origin[0], end[0].origin[1], end[0].origin[2], end[0].velocity[0], end[0].velocity[1],
               end[0].velocity[2], end[1].origin[0], end[1].origin[1], end[1].origin[2], end[1].velocity[0],
               end[1].velocity[1], end[1].velocity[2]);
    else
        printf("the walk ends at (%.1f, %.1f, %.1f) with the cache on and off alike\n", end[0].origin[0],
               end[0].origin[1], end[0].origin[2]);
    return same;
}

void Slices(benchmark::State& state, bool cacheOff)
{
    auto pm = std::make_unique<pmove_t>();
    auto ps = std::make_unique<playerState_s>();
    pm_proximityCacheOff = cacheOff;
    pm_proximityRebuilds = 0;
    long long slices = 0;
    for (auto _ : state)
    {
        RunStream(pm.get(), ps.get());
        slices += COMMANDS;
        benchmark::DoNotOptimize(ps->origin[0]);
    }
    if (!cacheOff && slices)
        g_rebuildsPerSlice = static_cast<double>(pm_proximityRebuilds) / static_cast<double>(slices);
    pm_proximityCacheOff = false;
    state.counters["slices/s"] = benchmark::Counter(static_cast<double>(slices), benchmark::Counter::kIsRate);
}

void BM_PmoveCached(benchmark::State& state)
{
    Slices(state, false);
}

void BM_PmoveWholeWorld(benchmark::State& state)
{
    Slices(state, true);
}

BENCHMARK(BM_PmoveCached);
BENCHMARK(BM_PmoveWholeWorld);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cmd_Init();
    Dvar_Init();
    BG_RegisterDvars();
    std::unique_ptr<CMB_Map> map = CMB_Build(CMB_MovementDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    cm.isInUse = 1;
    // The server's traces read the pass entity's owner from the game's entity table: an empty one.
    SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), nullptr, 0, nullptr, 0);
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
    static TraceThreadInfo info;
    static cbrush_t boxBrush = *cm.box_brush;
    static cmodel_t boxModel = cm.box_model;
    static PhysGeomList* geoms;
    static std::vector<int> partitionMarks(static_cast<size_t>(cm.partitionCount) + 1, 0);
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
    MakeCommands();

    if (!SameAnswers())
    {
        printf("the cache changes the move: no ratio is printed\n");
        return 1;
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\ntime per slice, cache on / cache forced off, over paired repetitions:\n");
    reporter.PrintRatio("Pmove slices, cached / whole world", "BM_PmoveCached", "BM_PmoveWholeWorld");
    printf("  proximity cache rebuilds per slice: %.4f\n", g_rebuildsPerSlice);
    benchmark::Shutdown();
    return 0;
}
