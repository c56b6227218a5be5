// A checkpoint of the sample level saved and loaded, in one run: the level is started by the map command
// and runs a while; the save is the server's own handling of a save request (header, server body, client
// body, committed at once in the save memory, with no device write), the load is the server's own load
// of that save (the level restarted from it). Both are compared with one memcpy of the save's bytes,
// which is only a floor: the save also walks the live records, and the load also restarts the level. The
// load's wall time holds the restart's read of the level's entity text from the disc, which the
// streaming library's reader polls every 25 ms; its processor time is the work.
// Prints the save's size, the time of each, their ratios to the copy and the heap allocations of each;
// a level that does not come back as it was saved, or a save or load that allocates, fails the benchmark
// (exit code 1).
#include "alloc_count.h"
#include "level_boot.h"
#include "ratio_report.h"

#include "anim/dobj.h"
#include "core/com_dobj.h"
#include "core/common.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "game/g_local.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "server/sv_local.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int FRAME_MSEC = 50;
const char* const SAVE_NAME = "bench_checkpoint";

int g_saveBytes;
// The committed save's file name, as the load commands name it.
char g_saveFile[64];
std::vector<uint8_t> g_copySource;
std::vector<uint8_t> g_copyTarget;
long long g_allocationsCounted[2];
long long g_iterationsCounted[2];

// What a load must bring back: every entity in use with its state, its place and the parts its animated
// object hides.
std::vector<uint8_t> WorldState()
{
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse)
            continue;
        put(&i, sizeof(i));
        put(&ent.s, sizeof(ent.s));
        put(ent.r.currentOrigin, sizeof(ent.r.currentOrigin));
        put(ent.r.currentAngles, sizeof(ent.r.currentAngles));
        put(&ent.count, sizeof(ent.count));
        if (const DObj_s* obj = Com_GetServerDObj(i))
        {
            unsigned int hidden[4];
            DObjGetHidePartBits(obj, hidden);
            put(hidden, sizeof(hidden));
        }
    }
    return out;
}

void RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        svs.time += FRAME_MSEC;
        SV_RunFrame();
    }
}

// A save request handled as the server handles one at the end of its frame; the save's bytes.
int SaveCheckpoint()
{
    if (SV_AddPendingSave(SAVE_NAME, "a benchmark checkpoint", "", SAVE_TYPE_INTERNAL, 2, true) < 0 ||
        SV_ProcessPendingSaves() != 0)
    {
        std::printf("the save request was not carried out\n");
        std::exit(1);
    }
    const SaveGame* committed = SaveMemory_GetLastCommittedSave();
    if (!committed || !committed->header.filename[0])
    {
        std::printf("the save was not committed\n");
        std::exit(1);
    }
    I_strncpyz(g_saveFile, committed->header.filename, sizeof(g_saveFile));
    return committed->header.server_bodySize + committed->header.client_bodySize;
}

// The load of the committed save as the load commands ask for it, in the next main-loop frame.
void LoadCheckpoint()
{
    com_frameTime += 16;
    I_strncpyz(sv_save_filename, g_saveFile, sizeof(sv_save_filename));
    if (SV_CheckLoadGame() != 1)
    {
        std::printf("the load of the save was refused\n");
        std::exit(1);
    }
}

// Between iterations the save buffers go back, as in the program the end of the flash stores and the
// client's part of a load give them back in the frames that follow (this benchmark runs no client
// frames); the next save would otherwise find them taken.
void ReleaseSaveBuffers()
{
    MemFile_FreeSaveBuffer();
}

void Count(int which, long long iterations)
{
    g_allocationsCounted[which] += g_allocations;
    g_iterationsCounted[which] += iterations;
}

void BM_SaveLevel(benchmark::State& state)
{
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        benchmark::DoNotOptimize(SaveCheckpoint());
        g_counting = false;
        state.PauseTiming();
        ReleaseSaveBuffers();
        state.ResumeTiming();
    }
    Count(0, state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * g_saveBytes);
}

void BM_LoadLevel(benchmark::State& state)
{
    g_allocations = 0;
    for (auto _ : state)
    {
        g_counting = true;
        LoadCheckpoint();
        g_counting = false;
        state.PauseTiming();
        ReleaseSaveBuffers();
        state.ResumeTiming();
    }
    Count(1, state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * g_saveBytes);
}

void BM_CopyBytes(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::memcpy(g_copyTarget.data(), g_copySource.data(), size_t(g_saveBytes));
        benchmark::DoNotOptimize(g_copyTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_saveBytes);
}

BENCHMARK(BM_SaveLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    bench::SelectProfile(disc);
    bench::SpawnLevel("sample_level");
    // The level runs a while: its door has opened, its lift is on its way up and its script threads wait.
    RunFrames(70);

    // The level must come back as it was saved, or the times would measure something else.
    const std::vector<uint8_t> saved = WorldState();
    g_saveBytes = SaveCheckpoint();
    ReleaseSaveBuffers();
    RunFrames(130);
    if (WorldState() == saved)
    {
        std::printf("the level did not change after the save, so the load would prove nothing\n");
        return 1;
    }
    LoadCheckpoint();
    ReleaseSaveBuffers();
    if (WorldState() != saved)
    {
        std::printf("the loaded level differs from the saved one\n");
        return 1;
    }
    g_copySource.assign(size_t(g_saveBytes), 0x5A);
    g_copyTarget.assign(size_t(g_saveBytes), 0);

    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int inUse = 0;
    for (const gentity_s& ent : g_entities)
        inUse += ent.r.inuse ? 1 : 0;
    std::printf("\nthe sample level's save: %d bytes of server and client body (%d entities in use)\n",
                g_saveBytes, inUse);
    std::printf("time per save and per load (microseconds):\n");
    bench::PrintSpread("save, wall", reporter.Time("BM_SaveLevel"));
    bench::PrintSpread("save, processor", reporter.Time("BM_SaveLevel", true));
    bench::PrintSpread("load, wall", reporter.Time("BM_LoadLevel"));
    bench::PrintSpread("load, processor", reporter.Time("BM_LoadLevel", true));
    reporter.PrintRatio("save / memcpy of the same bytes", "BM_SaveLevel", "BM_CopyBytes");
    reporter.PrintRatio("load / memcpy of the same bytes", "BM_LoadLevel", "BM_CopyBytes");
    reporter.PrintRatio("load / save", "BM_LoadLevel", "BM_SaveLevel");
    reporter.PrintCpuRatio("load / save (processor)", "BM_LoadLevel", "BM_SaveLevel");
    const char* names[2] = {"save", "load"};
    bool clean = true;
    for (int i = 0; i < 2; ++i)
    {
        std::printf("  heap allocations per %s: %.1f (%lld in %lld)\n", names[i],
                    g_iterationsCounted[i] ? double(g_allocationsCounted[i]) / double(g_iterationsCounted[i])
                                           : 0.0,
                    g_allocationsCounted[i], g_iterationsCounted[i]);
        clean = clean && g_allocationsCounted[i] == 0;
    }
    benchmark::Shutdown();
    if (!clean)
    {
        std::printf("a checkpoint's save or load allocated from the heap\n");
        return 1;
    }
    return 0;
}
