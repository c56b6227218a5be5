// The yard level played as the program plays it, for its memory: the engine started on a copy of the built
// sample disc, the level started by "devmap sample_yard", and the main loop's steps run frame after frame
// (the error screens, the engine's frame, the streaming file library), on the host's real clock. Once the
// level has run its first minute, the heap in use (the bytes the C library has handed out and not had back),
// the hunk's two ends, the zone's free pages and the entities in use are sampled; 10,000 main-loop frames
// later they are sampled again. Any growth fails the program (exit code 1). It also prints the heap
// allocations per frame of those 10,000 frames (bench/alloc_count.cpp counts them). This is a check of
// growth, not a timing: it has no peer to compare with.
// Arguments: --warmup-ms=N for the level time before the first sample (60,000 by default) and --frames=N
// for the frames between the samples (10,000 by default), which the test run of the ci build shortens;
// the Google Benchmark flags every benchmark's test passes mean nothing here and are ignored.
#include "core/com_print.h"
#include "core/common.h"
#include "core/hunk.h"
#include "game/g_local.h"
#include "host/loader/loader.h"
#include "platform/kes/kes.h"
#include "platform/wii_errors.h"

#include "alloc_count.h"
#include "level_boot.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
int g_frames = 10000;
int g_warmupMs = 60000;
// A main-loop frame on this host lasts a few milliseconds; a minute of the level is reached well within
// this many frames.
constexpr int MAX_FRAMES_TO_THE_MINUTE = 200000;

struct MemoryUse
{
    size_t heap;
    int hunkLow;
    int hunkHigh;
    int zonePagesFree;
    int entities;
};

MemoryUse Sample()
{
    MemoryUse use = {mallinfo2().uordblks, hunk_low.temp, hunk_high.temp, g_numPagesFree, 0};
    for (int i = 0; i < level.num_entities; ++i)
        use.entities += g_entities[i].r.inuse ? 1 : 0;
    return use;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--warmup-ms=", 12) == 0 && std::atoi(argv[i] + 12) > 0)
            g_warmupMs = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            g_frames = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    bench::ExecuteCommand("devmap sample_yard\n");

    int toTheMinute = 0;
    while (level.time < g_warmupMs && toTheMinute < MAX_FRAMES_TO_THE_MINUTE)
    {
        bench::MainLoopFrame();
        ++toTheMinute;
    }
    if (level.time < g_warmupMs)
    {
        std::printf("the yard level did not run a minute in %d frames (level time %d ms)\n", toTheMinute,
                    level.time + 0);
        return 1;
    }
    const int minuteTime = level.time;
    const MemoryUse minute = Sample();
    g_allocations = 0;
    g_counting = true;
    for (int frame = 0; frame < g_frames; ++frame)
        bench::MainLoopFrame();
    g_counting = false;
    const MemoryUse end = Sample();

    std::printf("the yard level as the program plays it: the first minute in %d main-loop frames, then %d "
                "frames to level time %d ms\n",
                toTheMinute, g_frames, level.time + 0);
    std::printf(
        "  at level time %d / %d: heap %zu / %zu bytes, hunk low %d / %d, hunk high %d / %d, zone pages "
        "free %d / %d, entities %d / %d\n",
        minuteTime, level.time + 0, minute.heap, end.heap, minute.hunkLow, end.hunkLow, minute.hunkHigh,
        end.hunkHigh, minute.zonePagesFree, end.zonePagesFree, minute.entities, end.entities);
    bench::ReportAllocationsPerFrame("main-loop frames after the first minute", g_allocations, g_frames);
    const bool flat = end.heap <= minute.heap && end.hunkLow == minute.hunkLow &&
                      end.hunkHigh == minute.hunkHigh && end.zonePagesFree == minute.zonePagesFree &&
                      end.entities == minute.entities;
    if (!flat)
    {
        std::printf("the yard level's memory grew after its first minute\n");
        return 1;
    }
    std::printf("  the memory stayed flat\n");
    return 0;
}
