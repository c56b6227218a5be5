// A save of the sample level written and read back, in one run: the whole server body (segments 1 to
// 5: weapons, config strings, the level state, the world's records, the script variables) into the save
// memory, and the level's main state loaded from it, against writing the same number of bytes with one
// memcpy. Prints the body's size, the time of each and their ratios to the copy; a level that does not
// come back as it was saved fails the benchmark (exit code 1).
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "game/g_save_state.h"
#include "game/g_server.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_main.h"
#include "script/scr_saverestore.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <benchmark/benchmark.h>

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
constexpr int FRAME_MSEC = 50;

// The level's script: the lift goes up and down for ever, a second thread counts the seconds; both
// wait most of the time, as a level's threads do.
const char* const kLevelScript = "main()\n"
                                 "{\n"
                                 "\tlevel thread lift(getent(\"lift\", \"targetname\"));\n"
                                 "\tlevel thread clock();\n"
                                 "}\n"
                                 "\n"
                                 "lift(lift)\n"
                                 "{\n"
                                 "\tfor (;;)\n"
                                 "\t{\n"
                                 "\t\tlift moveto(lift.origin + (0, 0, 128), 2, 0.5, 0.5);\n"
                                 "\t\tlift waittill(\"movedone\");\n"
                                 "\t\tlift moveto(lift.origin - (0, 0, 128), 2);\n"
                                 "\t\tlift waittill(\"movedone\");\n"
                                 "\t}\n"
                                 "}\n"
                                 "\n"
                                 "clock()\n"
                                 "{\n"
                                 "\tlevel.seconds = 0;\n"
                                 "\tfor (;;)\n"
                                 "\t{\n"
                                 "\t\twait 1;\n"
                                 "\t\tlevel.seconds++;\n"
                                 "\t}\n"
                                 "}\n";
RawFile g_script;
RawFile g_animTree;
std::vector<char> g_animTreeText;

int g_bodyBytes;
std::vector<uint8_t> g_copySource;
std::vector<uint8_t> g_copyTarget;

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

SaveGame* Save()
{
    return SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
}

// Writes the whole server body of a save of the running level; its size in bytes as stored.
int WriteBody()
{
    SaveGame* save = Save();
    SaveMemory_InitializeGameSave(save);
    Scr_SaveSource(SaveMemory_GetServerMemoryFile(save), SCRIPTINSTANCE_SERVER);
    G_SaveState(true, save);
    SaveMemory_StartSegment(save, -1, true);
    if (!SaveMemory_IsSuccessful(save))
    {
        std::printf("the save body overflowed\n");
        std::exit(1);
    }
    return MemFile_CopySegments(SaveMemory_GetServerMemoryFile(save), 0, nullptr);
}

// Reads the level's main state back from the body written last.
void ReadBody()
{
    SaveGame* save = Save();
    MemFile_InitForReading(SaveMemory_GetServerMemoryFile(save), false, false);
    G_LoadMainState(save);
}

// What a save must bring back: every entity in use with its state and place.
std::vector<uint8_t> EntityStates()
{
    std::vector<uint8_t> out;
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse)
            continue;
        const auto* s = reinterpret_cast<const uint8_t*>(&ent.s);
        out.insert(out.end(), s, s + sizeof(ent.s));
        const auto* o = reinterpret_cast<const uint8_t*>(ent.r.currentOrigin);
        out.insert(out.end(), o, o + sizeof(ent.r.currentOrigin));
    }
    return out;
}

void BM_SaveLevel(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteBody());
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bodyBytes);
}

void BM_LoadLevel(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        WriteBody();
        state.ResumeTiming();
        ReadBody();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bodyBytes);
}

void BM_CopyBytes(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::memcpy(g_copyTarget.data(), g_copySource.data(), size_t(g_bodyBytes));
        benchmark::DoNotOptimize(g_copyTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bodyBytes);
}

BENCHMARK(BM_SaveLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMicrosecond);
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
    static client_t slots[MAX_CLIENTS];
    svs.clients = slots;
    DB_ResetDatabaseForTest();
    LoadZone("code_post_gfx");
    LoadZone("common");
    LoadZone("sample_level");
    BG_LoadPlayerAnimTypes();
    int checksum = 0;
    CM_LoadMap("maps/sample_level.d3dbsp", &checksum);
    Com_LoadWorld("maps/sample_level.d3dbsp");
    SaveMemory_InitializeSaveSystem();
    if (!MemFile_AllocSaveBuffer(true))
    {
        std::printf("no save buffer\n");
        return 1;
    }

    // The sample level runs a while with a script of its own: its lift moves, its script threads wait.
    const std::vector<char> entities =
        ReadFile(std::string(BRANDVELL_BUILT_DISC) + "/sample_level/sample_level.mapEnts");
    static std::string entityText(entities.begin(), entities.end());
    while (!entityText.empty() && entityText.back() == '\0')
        entityText.pop_back();
    g_script = {"maps/bench_save.gsc", static_cast<int>(std::strlen(kLevelScript)), kLevelScript};
    DB_AddXAsset(ASSET_TYPE_RAWFILE, {.rawfile = &g_script});
    // The actors' animation tree, which the animation scripts name, as the disc's raw file.
    g_animTreeText = ReadFile(std::string(BRANDVELL_SOURCE_DIR) + "/data/sample/raw/generic_human.atr");
    g_animTreeText.push_back('\0');
    g_animTree = {"animtrees/generic_human.atr", static_cast<int>(g_animTreeText.size()) - 1, g_animTreeText.data()};
    DB_AddXAsset(ASSET_TYPE_RAWFILE, {.rawfile = &g_animTree});
    Dvar_SetStringByName("mapname", "bench_save");
    cm.mapEnts->entityString = entityText.data();
    cm.mapEnts->numEntityChars = static_cast<int>(entityText.size()) + 1;
    G_ResetEntityParsePoint();
    SaveGame* none = nullptr;
    G_InitGame(1, 0, 0, 1, 0, &none);
    for (int i = 0; i < 70; ++i)
        G_RunFrame(level.time + FRAME_MSEC);

    // The level must come back as it was saved, or the times would measure something else.
    const std::vector<uint8_t> before = EntityStates();
    g_bodyBytes = WriteBody();
    ReadBody();
    if (EntityStates() != before)
    {
        std::printf("the loaded level differs from the saved one\n");
        return 1;
    }
    g_copySource.assign(size_t(g_bodyBytes), 0x5A);
    g_copyTarget.assign(size_t(g_bodyBytes), 0);

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nthe sample level's save body: %d bytes (%d entities in use)\n", g_bodyBytes,
                []
                {
                    int n = 0;
                    for (const gentity_s& ent : g_entities)
                        n += ent.r.inuse ? 1 : 0;
                    return n;
                }());
    reporter.PrintRatio("save / memcpy of the same bytes", "BM_SaveLevel", "BM_CopyBytes");
    reporter.PrintRatio("load / memcpy of the same bytes", "BM_LoadLevel", "BM_CopyBytes");
    reporter.PrintRatio("load / save", "BM_LoadLevel", "BM_SaveLevel");
    benchmark::Shutdown();
    return 0;
}
