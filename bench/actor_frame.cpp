// One game frame of the sample level with the 32 actors of the pool placed on its floor, thinking through
// their state tables, against the same level without them. Prints the time per frame of each, their
// ratio, the CPU time the actors add to a frame, and the heap allocations per frame of each, which must
// be none: a frame that allocates fails the benchmark (exit code 1), as does a level whose actors did not
// all spawn and think.
#include "ai/actor_local.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <benchmark/benchmark.h>

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every heap allocation of the program while counting is on: the C library's allocator is taken over here,
// so that operator new and the C functions alike are counted.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

namespace
{
std::atomic<bool> g_counting;
std::atomic<long long> g_allocations;

void CountAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}

namespace
{
constexpr int ACTORS = MAX_GAME_ACTORS;
constexpr int FRAME_MSEC = 50;

long long g_framesCounted[2];
long long g_allocationsCounted[2];

const char* const kLevelScript = "main()\n{\n}\n";

std::string g_entityText[2];
RawFile g_scripts[2];

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::printf("cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void LoadZone(const char* name)
{
    const std::vector<char> bytes = ReadFile(std::string(BRANDVELL_BUILT_DISC) + "/" + name + ".ff");
    if (!DB_LoadZoneBytesForTest(bytes.data(), bytes.size(), name, 1))
    {
        std::printf("cannot load zone %s\n", name);
        std::exit(1);
    }
}

// The sample level's entity text without its own soldiers, and with the actors in a grid on the floor.
void MakeEntityText()
{
    const std::vector<char> sample =
        ReadFile(std::string(BRANDVELL_BUILT_DISC) + "/sample_level/sample_level.mapEnts");
    std::string text(sample.begin(), sample.end());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The sample's own soldier and spawner blocks go: the pool holds exactly the benchmark's actors.
    std::string plain;
    for (size_t at = 0; at < text.size();)
    {
        const size_t open = text.find('{', at);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('}', open);
        const std::string block = text.substr(open, close - open + 2);
        if (block.find("actor_") == std::string::npos)
            plain += block;
        at = close + 1;
    }
    g_entityText[0] = plain;
    g_entityText[1] = plain;
    char block[200];
    for (int i = 0; i < ACTORS; ++i)
    {
        std::snprintf(
            block, sizeof(block),
            "{\n\"classname\" \"actor_sample_soldier\"\n\"origin\" \"%d %d 8\"\n\"angles\" \"0 %d 0\"\n}\n",
            -700 + (i % 8) * 90, 300 + (i / 8) * 90, (i * 45) % 360);
        g_entityText[1] += block;
    }
}

int ActorsThinking()
{
    int thinking = 0;
    for (const actor_s& actor : g_actors)
        if (actor.inuse && actor.preThinkTime == level.time)
            ++thinking;
    return thinking;
}

void StartLevel(bool actors)
{
    Dvar_SetStringByName("mapname", actors ? "bench_actors" : "bench_no_actors");
    cm.mapEnts->entityString = g_entityText[actors].data();
    cm.mapEnts->numEntityChars = static_cast<int>(g_entityText[actors].size()) + 1;
    G_ResetEntityParsePoint();
    SaveGame* save = nullptr;
    G_InitGame(1, 0, 0, 1, 0, &save);
    for (int i = 0; i < 3; ++i)
        G_RunFrame(level.time + FRAME_MSEC);
}

void Frames(benchmark::State& state, bool actors)
{
    StartLevel(actors);
    long long frames = 0;
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        G_RunFrame(level.time + FRAME_MSEC);
        g_counting = false;
        ++frames;
    }
    g_framesCounted[actors] += frames;
    g_allocationsCounted[actors] += g_allocations;
    if (actors && ActorsThinking() != ACTORS)
    {
        std::printf("%d of the level's %d actors thought in the last frame\n", ActorsThinking(), ACTORS);
        std::exit(1);
    }
    G_ShutdownGame(1);
}

void BM_FrameActors(benchmark::State& state)
{
    Frames(state, true);
}

void BM_FrameNoActors(benchmark::State& state)
{
    Frames(state, false);
}

BENCHMARK(BM_FrameActors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameNoActors)->Unit(benchmark::kMicrosecond);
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
    // The server with no client connected.
    static client_t slots[MAX_CLIENTS];
    svs.clients = slots;
    DB_ResetDatabaseForTest();
    LoadZone("code_post_gfx");
    LoadZone("common");
    LoadZone("sample_level");
    g_scripts[0] = {"maps/bench_no_actors.gsc", static_cast<int>(std::strlen(kLevelScript)), kLevelScript};
    g_scripts[1] = {"maps/bench_actors.gsc", static_cast<int>(std::strlen(kLevelScript)), kLevelScript};
    for (RawFile& raw : g_scripts)
        DB_AddXAsset(ASSET_TYPE_RAWFILE, {.rawfile = &raw});
    // What start-up reads before any level: the player's animation types.
    BG_LoadPlayerAnimTypes();
    int checksum = 0;
    CM_LoadMap("maps/sample_level.d3dbsp", &checksum);
    Com_LoadWorld("maps/sample_level.d3dbsp");
    MakeEntityText();

    // The count must see an allocation, or a frame's zero would prove nothing.
    g_allocations = 0;
    g_counting = true;
    int* volatile probe = new int(1);
    delete probe;
    g_counting = false;
    if (g_allocations != 1)
    {
        std::printf("the allocation count does not see the heap (%lld for one allocation)\n",
                    g_allocations.load());
        return 1;
    }

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per game frame, %d thinking actors / the same level without them:\n", ACTORS);
    reporter.PrintRatio("game frame, actors / no actors", "BM_FrameActors", "BM_FrameNoActors");
    bool clean = true;
    for (int thinking = 1; thinking >= 0; --thinking)
    {
        const double perFrame = g_framesCounted[thinking]
                                    ? static_cast<double>(g_allocationsCounted[thinking]) /
                                          static_cast<double>(g_framesCounted[thinking])
                                    : 0.0;
        std::printf("  heap allocations per frame, %s: %.3f (%lld in %lld frames)\n",
                    thinking ? "actors" : "no actors", perFrame, g_allocationsCounted[thinking],
                    g_framesCounted[thinking]);
        clean = clean && g_allocationsCounted[thinking] == 0;
    }
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a game frame allocated from the heap\n");
        return 1;
    }
    return 0;
}
