// The whole yard as the program plays it, for its heap and its memory: the engine started on a copy of the
// built sample disc as the program starts it for a scripted run (the virtual clock, the graphics pipe read
// on its own thread, the display's retrace and the audio DSP's frames raised by their workers), an empty
// flash memory, and the sample disc's controller for the start menus and the whole yard, which the main
// menu's choice plays (the fight, the first checkpoint, then the tank driven and fired while the convoy
// runs, the jeep through the crates). The main loop's steps run frame after frame (the error screens, the
// engine's frame with the server's and the client's, the streaming file library).
//
// From the level time the vehicles start to move (12 s, the tank boarded and the convoy set off), every
// heap allocation of the next 1,000 main-loop frames is counted, on every thread (the server frame with
// the vehicles' thinks and the destructibles, the physics step, the client frame with its ragdolls, the
// effects, the sound and its audio frames, the renderer's front and back ends): one fails the program, and
// the stacks of the first few are printed. The memory (the heap in use, the hunk's two ends, the zone's
// free pages, both banks and the entities in use) is sampled at the same start and again 10,000 main-loop
// frames later: any growth fails the program too. The allocations of those frames are counted and printed
// as well.
//
// The level ends by itself once the helicopter has been flown and the second checkpoint written, which the
// 10,000 frames would outlast: the controller is stopped before the player boards the helicopter, where
// the level waits for him to do so, its vehicles and the burning car going on, so the level stays in.
//
// This is a check of allocations and growth, not a timing: it has no peer to compare with (exit code 1 on
// a failure).
// Arguments: --warmup-ms=N for the level time the counts start at (12,000 by default), --counted=N for the
// frames whose allocations fail the program (1,000), --frames=N for the frames between the memory's
// samples (10,000) and --controller-stop-ms=N for the controller's time its lines stop at (58,000; past
// 77,000 the helicopter is flown and the second checkpoint written, and the level ends 8 s later, at
// about 1,800 frames from 12 s); the Google Benchmark flags every benchmark's test passes mean nothing
// here and are ignored.
#include "bgame/bg_public.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/frame_stretch.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "game/g_local.h"
#include "game_physics/ragdoll.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx_control.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "render/r_draw2d.h"

#include "alloc_count.h"
#include "level_boot.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
int g_frames = 10000;
int g_counted = 1000;
int g_warmupMs = 12000;
// The start menus and the yard's first twelve seconds take a few thousand main-loop frames.
constexpr int MAX_WARMUP_FRAMES = 20000;
// By default the controller's time (ms from the program's start) at which the player, put beside the
// helicopter, presses to board it: the controller's lines from here on are left out.
long g_controllerStopMs = 58000;
// How many of the counted allocations have their stacks printed.
constexpr int STACKS_PRINTED = 5;

struct MemoryUse
{
    size_t heap;
    int hunkLow;
    int hunkHigh;
    int zonePagesFree;
    uint32_t bank1;
    uint32_t bank2;
    int entities;
};

MemoryUse Sample()
{
    MemoryUse use = {OSHostHeapBytesInUse(),
                     hunk_low.temp,
                     hunk_high.temp,
                     g_numPagesFree,
                     PMem_PhysUsed(&g_mem),
                     PMem_PhysUsed(&g_mem2),
                     0};
    for (int i = 0; i < level.num_entities; ++i)
        use.entities += g_entities[i].r.inuse ? 1 : 0;
    return use;
}

// What the counted frames were: a zero proves nothing of a part that never ran in them. The marked
// stretches are counted as they are entered, on whichever thread runs them.
std::atomic<int> g_stretchEntries[COM_FRAME_STRETCH_COUNT];

void CountStretch(ComFrameStretch stretch, bool enter)
{
    if (enter && g_counting.load(std::memory_order_relaxed))
        ++g_stretchEntries[stretch];
}

const char* const STRETCH_NAMES[COM_FRAME_STRETCH_COUNT] = {"the back end's frame", "the flip",
                                                            "the sound update", "the audio frame"};

struct Seen
{
    int ragdollFrames = 0; // frames after which a ragdoll was being simulated
    int vehicleFrames = 0; // frames in which a vehicle moved
    float vehicleOrigins[MAX_GENTITIES][3] = {};
};
Seen g_seen;

void Watch(bool first)
{
    if (Ragdoll_CountPhysicsBodies() > 0)
        ++g_seen.ragdollFrames;
    bool moved = false;
    for (int i = 0; i < level.num_entities; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse || ent.s.eType != ET_VEHICLE)
            continue;
        moved = moved || std::memcmp(g_seen.vehicleOrigins[i], ent.r.currentOrigin, sizeof(float[3])) != 0;
        std::memcpy(g_seen.vehicleOrigins[i], ent.r.currentOrigin, sizeof(float[3]));
    }
    if (moved && !first)
        ++g_seen.vehicleFrames;
}

bool Playing()
{
    return clientUIActives[0].connectionState == CA_ACTIVE && Dvar_GetBool("sv_running");
}

// The sample disc's controller for the whole yard, without its lines from g_controllerStopMs on.
bool LoadController()
{
    std::ifstream in(BRANDVELL_SAMPLE_DISC_SOURCE "/yard_input.txt");
    if (!in)
    {
        std::printf("cannot read " BRANDVELL_SAMPLE_DISC_SOURCE "/yard_input.txt\n");
        return false;
    }
    std::string kept;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] >= '0' && line[0] <= '9' &&
            std::strtol(line.c_str(), nullptr, 10) >= g_controllerStopMs)
            break;
        kept += line + "\n";
    }
    std::string error;
    if (!KPADHostLoadScriptText(kept.data(), kept.size(), &error))
    {
        std::printf("%s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--warmup-ms=", 12) == 0 && std::atoi(argv[i] + 12) > 0)
            g_warmupMs = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--counted=", 10) == 0 && std::atoi(argv[i] + 10) > 0)
            g_counted = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--controller-stop-ms=", 21) == 0 && std::atoi(argv[i] + 21) > 0)
            g_controllerStopMs = std::atoi(argv[i] + 21);
        else if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            g_frames = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    if (g_counted > g_frames)
        g_counted = g_frames;

    // The host as the program sets it up for a scripted run, before the engine starts.
    OSInit();
    OSHostSetVirtualClock(true);
    if (OSGetTime() < OS_TIMER_CLOCK)
        OSHostAdvanceClock(OS_TIMER_CLOCK - OSGetTime());
    KPADHostResetScript();
    if (!LoadController())
        return 1;
    R_KeepDrawLogInMemory(false);
    GXHostSetThreaded(true);
    VIHostSetRetraceWorker(true);
    AXHostSetAudioWorker(true);

    bench::LevelDisc disc;
    // The console's flash always holds the system's /tmp, where a save's bodies are written before they
    // are copied into the save file, as the program makes it.
    std::filesystem::create_directories(disc.FlashPath("tmp"));
    bench::StartEngine(disc, argv[0]);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;

    int warmup = 0;
    while (!(Playing() && level.time >= g_warmupMs) && warmup < MAX_WARMUP_FRAMES)
    {
        bench::MainLoopFrame();
        ++warmup;
    }
    if (!Playing() || level.time < g_warmupMs)
    {
        std::printf("the yard was not played to level time %d ms in %d main-loop frames\n", g_warmupMs,
                    warmup);
        return 1;
    }
    if (!Dvar_GetBool("sample_yard_full"))
    {
        std::printf("the start menu's yard did not play the whole level (sample_yard_full is not set)\n");
        return 1;
    }

    // Its first stack walk loads the unwinder, from the heap: before the first sample.
    bench::KeepAllocationStacks(STACKS_PRINTED);
    com_frameStretchHook = CountStretch;
    const int startTime = level.time;
    const MemoryUse start = Sample();
    Watch(true);
    g_allocations = 0;
    g_counting = true;
    for (int frame = 0; frame < g_counted; ++frame)
    {
        bench::MainLoopFrame();
        Watch(false);
    }
    g_counting = false;
    const long long countedAllocations = g_allocations;
    int stretchesRun[COM_FRAME_STRETCH_COUNT];
    for (int stretch = 0; stretch < COM_FRAME_STRETCH_COUNT; ++stretch)
        stretchesRun[stretch] = g_stretchEntries[stretch];
    const int countedEndTime = level.time;
    const MemoryUse counted = Sample();
    bench::PrintAllocationStacks();

    g_allocations = 0;
    g_counting = true;
    for (int frame = g_counted; frame < g_frames; ++frame)
        bench::MainLoopFrame();
    g_counting = false;
    com_frameStretchHook = nullptr;
    const long long laterAllocations = g_allocations;
    const MemoryUse end = Sample();

    std::printf("the whole yard as the program plays it: from the start menus to level time %d ms in %d "
                "main-loop frames, %d counted frames to %d ms, then %d more to %d ms\n",
                startTime, warmup, g_counted, countedEndTime, g_frames - g_counted, level.time + 0);
    std::printf("  at level time %d / %d / %d: heap %zu / %zu / %zu bytes, hunk low %d / %d / %d, hunk high "
                "%d / %d / %d, zone pages free %d / %d / %d, bank 1 %u / %u / %u, bank 2 %u / %u / %u, "
                "entities %d / %d / %d\n",
                startTime, countedEndTime, level.time + 0, start.heap, counted.heap, end.heap, start.hunkLow,
                counted.hunkLow, end.hunkLow, start.hunkHigh, counted.hunkHigh, end.hunkHigh,
                start.zonePagesFree, counted.zonePagesFree, end.zonePagesFree, start.bank1, counted.bank1,
                end.bank1, start.bank2, counted.bank2, end.bank2, start.entities, counted.entities,
                end.entities);
    std::printf("  in the counted frames: a vehicle moved in %d, a ragdoll was simulated after %d;",
                g_seen.vehicleFrames, g_seen.ragdollFrames);
    for (int stretch = 0; stretch < COM_FRAME_STRETCH_COUNT; ++stretch)
        std::printf("%s %s %d times", stretch ? "," : "", STRETCH_NAMES[stretch], stretchesRun[stretch]);
    std::printf("\n");
    const bool none = bench::ReportAllocationsPerFrame("the counted frames", countedAllocations, g_counted);
    bench::ReportAllocationsPerFrame("the frames after them", laterAllocations, g_frames - g_counted);
    bool failed = false;
    if (!none)
    {
        std::printf("the yard's main-loop frames allocated from the heap\n");
        failed = true;
    }
    if (!Playing())
    {
        std::printf("the yard was no longer played after the frames\n");
        failed = true;
    }
    // The counted frames are the ones the vehicles move and the dead fall in, with every part of the frame
    // running, or their zero says nothing of them.
    if (g_seen.vehicleFrames == 0 || g_seen.ragdollFrames == 0)
    {
        std::printf("the counted frames had no vehicle moving or no ragdoll falling\n");
        failed = true;
    }
    for (int stretch = 0; stretch < COM_FRAME_STRETCH_COUNT; ++stretch)
    {
        if (stretchesRun[stretch] == 0)
        {
            std::printf("%s never ran in the counted frames\n", STRETCH_NAMES[stretch]);
            failed = true;
        }
    }
    const bool flat = end.heap <= start.heap && end.hunkLow == start.hunkLow &&
                      end.hunkHigh == start.hunkHigh && end.zonePagesFree == start.zonePagesFree &&
                      end.bank1 == start.bank1 && end.bank2 == start.bank2;
    if (!flat)
    {
        std::printf("the yard's memory grew over the frames\n");
        failed = true;
    }
    // The level spawns its helicopters and throws its grenades while the vehicles move; once the player
    // stands beside the last helicopter nothing comes or goes.
    if (end.entities != counted.entities)
    {
        std::printf("the entities in use changed while the level waited\n");
        failed = true;
    }
    if (failed)
        return 1;
    std::printf("  no allocation, and the memory stayed flat\n");
    return 0;
}
