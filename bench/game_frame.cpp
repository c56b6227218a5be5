// One game frame of the sample level with 1,000 more script origins, in one run: with a script thread on
// every one of them that moves its entity through a field each frame, and with the same entities idle.
// Prints the time per frame of each, their ratio, and the heap allocations per frame of each, which must
// be none: a frame that allocates fails the benchmark (exit code 1), as does a level whose script did
// not move its entities.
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

#include "alloc_count.h"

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

namespace
{
constexpr int THINKERS = 1000;
constexpr int FRAME_MSEC = 50;

long long g_framesCounted[2];
long long g_allocationsCounted[2];

const char* const kThinkingScript = "main()\n"
                                    "{\n"
                                    "\tents = getentarray(\"thinker\", \"targetname\");\n"
                                    "\tfor (i = 0; i < ents.size; i++)\n"
                                    "\t\tents[i] thread think();\n"
                                    "}\n"
                                    "\n"
                                    "think()\n"
                                    "{\n"
                                    "\tfor (;;)\n"
                                    "\t{\n"
                                    "\t\tself.origin = self.origin + (0, 0, 1);\n"
                                    "\t\tself.count = self.count + 1;\n"
                                    "\t\twait 0.05;\n"
                                    "\t}\n"
                                    "}\n";
const char* const kIdleScript = "main()\n{\n}\n";

std::string g_entityText;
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

// The sample level's entity text with the thinkers appended, in a row across the floor.
void MakeEntityText()
{
    const std::vector<char> sample =
        ReadFile(std::string(BRANDVELL_BUILT_DISC) + "/sample_level/sample_level.mapEnts");
    g_entityText.assign(sample.begin(), sample.end());
    while (!g_entityText.empty() && g_entityText.back() == '\0')
        g_entityText.pop_back();
    char block[160];
    for (int i = 0; i < THINKERS; ++i)
    {
        std::snprintf(
            block, sizeof(block),
            "{\n\"classname\" \"script_origin\"\n\"targetname\" \"thinker\"\n\"origin\" \"%d %d 8\"\n}\n",
            -900 + (i % 40) * 45, -900 + (i / 40) * 45);
        g_entityText += block;
    }
}

void StartLevel(bool thinking)
{
    const char* map = thinking ? "bench_thinking" : "bench_idle";
    Dvar_SetStringByName("mapname", map);
    cm.mapEnts->entityString = g_entityText.data();
    cm.mapEnts->numEntityChars = static_cast<int>(g_entityText.size()) + 1;
    G_ResetEntityParsePoint();
    SaveGame* save = nullptr;
    G_InitGame(1, 0, 0, 1, 0, &save);
    // The level settles: its script starts the threads and the first frames run them once.
    for (int i = 0; i < 3; ++i)
        G_RunFrame(level.time + FRAME_MSEC);
}

int ThinkersMoved()
{
    int moved = 0;
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse && g_entities[i].count > 0)
            ++moved;
    return moved;
}

void Frames(benchmark::State& state, bool thinking)
{
    StartLevel(thinking);
    long long frames = 0;
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        G_RunFrame(level.time + FRAME_MSEC);
        g_counting = false;
        ++frames;
    }
    g_framesCounted[thinking] += frames;
    g_allocationsCounted[thinking] += g_allocations;
    if (thinking && ThinkersMoved() != THINKERS)
    {
        std::printf("the level script moved %d of its %d thinkers\n", ThinkersMoved(), THINKERS);
        std::exit(1);
    }
    G_ShutdownGame(1);
}

void BM_FrameThinking(benchmark::State& state)
{
    Frames(state, true);
}

void BM_FrameIdle(benchmark::State& state)
{
    Frames(state, false);
}

BENCHMARK(BM_FrameThinking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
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
    g_scripts[0] = {"maps/bench_idle.gsc", static_cast<int>(std::strlen(kIdleScript)), kIdleScript};
    g_scripts[1] = {"maps/bench_thinking.gsc", static_cast<int>(std::strlen(kThinkingScript)),
                    kThinkingScript};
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
    std::printf("\ntime per game frame, %d thinking script entities / the same entities idle:\n", THINKERS);
    reporter.PrintRatio("game frame, thinking / idle", "BM_FrameThinking", "BM_FrameIdle");
    bool clean = true;
    for (int thinking = 1; thinking >= 0; --thinking)
    {
        const double perFrame = g_framesCounted[thinking]
                                    ? static_cast<double>(g_allocationsCounted[thinking]) /
                                          static_cast<double>(g_framesCounted[thinking])
                                    : 0.0;
        std::printf("  heap allocations per frame, %s: %.3f (%lld in %lld frames)\n",
                    thinking ? "thinking" : "idle", perFrame, g_allocationsCounted[thinking],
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
