// One server frame of the sample level with 1,000 more script origins, in one run: with a script thread on
// every one of them that moves its entity through a field each frame, and with the same entities idle.
// Both levels are started by the map command on a copy of the sample disc whose entity text has the
// thinkers appended and whose level temp zone carries the benchmark's level script (a temp zone, loaded
// after the level's own, overrides its raw files); the dvar "bench_think" picks the case.
// Prints the processor and wall time per frame of each (a frame yields the processor once, so the wall
// time also holds what the engine's other threads do meanwhile), their ratios, and the heap allocations
// per frame of each, which must be none: a frame that allocates fails the benchmark (exit code 1), as
// does a level whose script did not move its thinkers, or moved them while idle.
#include "alloc_count.h"
#include "level_boot.h"
#include "ratio_report.h"

#include "database/xasset.h"
#include "game/g_local.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "tools/ff_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int THINKERS = 1000;
constexpr int FRAME_MSEC = 50;

long long g_framesCounted[2];
long long g_allocationsCounted[2];

// The level's script: with "bench_think" set, a thread on every thinker moves it each frame; otherwise
// nothing runs.
const char* const kLevelScript = "main()\n"
                                 "{\n"
                                 "\tif (getdvar(\"bench_think\") != \"1\")\n"
                                 "\t\treturn;\n"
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

// The sample level's entity text with the thinkers appended, in a row across the floor, ended by its 0
// as the map's entity file holds it.
std::string MakeEntityText()
{
    std::string text = bench::LevelDisc::ReadBuiltDiscFile("sample_level/sample_level.mapEnts");
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    char block[160];
    for (int i = 0; i < THINKERS; ++i)
    {
        std::snprintf(
            block, sizeof(block),
            "{\n\"classname\" \"script_origin\"\n\"targetname\" \"thinker\"\n\"origin\" \"%d %d 8\"\n}\n",
            -900 + (i % 40) * 45, -900 + (i / 40) * 45);
        text += block;
    }
    text += '\0';
    return text;
}

// The level's temp zone, holding the benchmark's level script under the level's script name.
std::vector<uint8_t> MakeTempZone()
{
    RawFile script{"maps/sample_level.gsc", static_cast<int>(std::strlen(kLevelScript)), kLevelScript};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &script}}};
    return FF_WriteZone(zone);
}

void StartLevel(bool thinking)
{
    bench::ExecuteCommand(thinking ? "set bench_think 1\n" : "set bench_think 0\n");
    bench::SpawnLevel("sample_level");
    // The level settles: its script has started the threads and the spawn's frames have run them; a few
    // more frames run them again.
    for (int i = 0; i < 3; ++i)
    {
        svs.time += FRAME_MSEC;
        SV_RunFrame();
    }
}

// The thinkers whose script thread has moved them.
int ThinkersMoved()
{
    const unsigned int thinker = SL_FindString("thinker", SCRIPTINSTANCE_SERVER);
    int moved = 0;
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse && g_entities[i].targetname == thinker && g_entities[i].count > 0)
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
        svs.time += FRAME_MSEC;
        g_counting = true;
        SV_RunFrame();
        g_counting = false;
        ++frames;
    }
    g_framesCounted[thinking] += frames;
    g_allocationsCounted[thinking] += g_allocations;
    const int expected = thinking ? THINKERS : 0;
    if (ThinkersMoved() != expected)
    {
        std::printf("the %s level's script moved %d of its %d thinkers\n", thinking ? "thinking" : "idle",
                    ThinkersMoved(), THINKERS);
        std::exit(1);
    }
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
    bench::LevelDisc disc;
    const std::string entities = MakeEntityText();
    disc.WriteDiscFile("sample_level/sample_level.mapEnts", entities.data(), entities.size());
    const std::vector<uint8_t> tempZone = MakeTempZone();
    disc.WriteDiscFile("sample_level_temp.ff", tempZone.data(), tempZone.size());
    bench::StartEngine(disc, argv[0]);

    if (!bench::AllocationCountSeesTheHeap())
        return 1;

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per server frame (microseconds), %d thinking script entities and the same idle:\n",
                THINKERS);
    bench::PrintSpread("thinking, processor", reporter.Time("BM_FrameThinking", true));
    bench::PrintSpread("thinking, wall", reporter.Time("BM_FrameThinking"));
    bench::PrintSpread("idle, processor", reporter.Time("BM_FrameIdle", true));
    bench::PrintSpread("idle, wall", reporter.Time("BM_FrameIdle"));
    reporter.PrintCpuRatio("server frame, thinking / idle (processor)", "BM_FrameThinking", "BM_FrameIdle");
    reporter.PrintRatio("server frame, thinking / idle (wall)", "BM_FrameThinking", "BM_FrameIdle");
    bool clean = true;
    for (int thinking = 1; thinking >= 0; --thinking)
        clean = bench::ReportAllocationsPerFrame(thinking ? "thinking" : "idle",
                                                 g_allocationsCounted[thinking], g_framesCounted[thinking]) &&
                clean;
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a server frame allocated from the heap\n");
        return 1;
    }
    return 0;
}
