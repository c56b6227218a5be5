// A frame of the yard level as the program plays it, with its renderer and sound: the engine started on a
// copy of the built sample disc as the program starts it for a scripted run (the virtual clock, the sample
// disc's controller script, the graphics pipe reading on its own thread, the display's retrace and the
// audio DSP's 5 ms frames raised by their workers on that clock), the level started by "devmap sample_yard"
// and played by the script past its first seconds, then the main loop's frames timed. Inside each frame
// the back end's frame, its flip and the sound update are timed by their marks, and the audio frames the
// frame's time raised by the DSP's callback (the sound driver's, wrapped) and the end of their PCM: what
// the driver's callback takes and what the mixer takes after it.
//
// It has no peer: no other code does this work. Printed are each one's share of a 33 ms frame, in percent,
// its mean over the measured frames of a repetition, as minimum / median / maximum over the repetitions;
// and the virtual time a frame stood for, the audio frames it raised and its flips. The shares are of the
// host's wall time, in which the engine's threads and the DSP's frames take turns on one processor as on the
// console; the flip's wall time holds its waits for the pipe to finish the frame, so its processor time is
// printed beside it. The repetitions are successive stretches of the play (the fight, the grenade, the walk
// into the north room whose geometry streams in), so their spread holds the play's changes as well as the
// machine's.
//
// A measured stretch of frames in which the back end, the flip, the sound update or an audio frame never
// ran, or after which the level is no longer played, fails the benchmark (exit code 1).
// Arguments: --warmup-ms=N for the script's time before the first measured frame (8,000 by default: the
// player has walked through the door and fires in the frames measured) and --frames=N for the frames of a
// repetition (120 by default), which the test run of the ci build shortens.
#include "client/cl_local.h"
#include "client/client.h"
#include "core/frame_stretch.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx_control.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "ratio_report.h"
#include "render/r_draw2d.h"

#include "level_boot.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr double FRAME_MS = 33.0;
constexpr double TICKS_PER_MS = OS_TIMER_CLOCK / 1000.0;
// The level loads and plays its first seconds well within this many main-loop frames.
constexpr int MAX_WARMUP_FRAMES = 20000;
int g_frames = 120;
int g_warmupMs = 8000;

// What is timed: the marked stretches, then the audio frame's two parts.
enum Part
{
    PART_BACKEND_FRAME = COM_FRAME_STRETCH_BACKEND_FRAME,
    PART_FLIP = COM_FRAME_STRETCH_FLIP,
    PART_SOUND_UPDATE = COM_FRAME_STRETCH_SOUND_UPDATE,
    PART_AUDIO_CALLBACK,
    PART_MIXER,
    PART_COUNT
};

struct Totals
{
    std::atomic<int64_t> wallNs[PART_COUNT];
    std::atomic<int64_t> cpuNs[PART_COUNT];
    std::atomic<int64_t> runs[PART_COUNT];
};
Totals g_totals;
std::atomic<bool> g_timing;

int64_t NsOf(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Add(Part part, int64_t wallNs, int64_t cpuNs)
{
    g_totals.wallNs[part] += wallNs;
    g_totals.cpuNs[part] += cpuNs;
    ++g_totals.runs[part];
}

// A stretch is counted when timing was on as it began; each thread has its own, since the render thread
// runs the back end's frames while the level loads.
struct Entered
{
    bool timed = false;
    int64_t wallNs = 0;
    int64_t cpuNs = 0;
};
thread_local Entered t_entered[COM_FRAME_STRETCH_COUNT];

void OnStretch(ComFrameStretch stretch, bool enter)
{
    // The audio frame is timed by the callback's wrapper below, which also bounds the mixer after it.
    if (stretch == COM_FRAME_STRETCH_AUDIO_FRAME)
        return;
    Entered& e = t_entered[stretch];
    if (enter)
    {
        e = {g_timing.load(), NsOf(CLOCK_MONOTONIC), NsOf(CLOCK_THREAD_CPUTIME_ID)};
        return;
    }
    if (e.timed)
        Add(Part(stretch), NsOf(CLOCK_MONOTONIC) - e.wallNs, NsOf(CLOCK_THREAD_CPUTIME_ID) - e.cpuNs);
    e.timed = false;
}

// The audio frame runs the DSP's callback, then mixes its voices and hands its PCM to the sink, all as one
// interrupt on the audio worker: the callback's start, its end and the sink's call bound the two parts.
AXUserCallback g_driverCallback;
Entered g_audioFrame;
Entered g_mixStart;

void TimedAudioCallback()
{
    g_audioFrame = {g_timing.load(), NsOf(CLOCK_MONOTONIC), NsOf(CLOCK_THREAD_CPUTIME_ID)};
    if (g_driverCallback)
        g_driverCallback();
    g_mixStart = {g_audioFrame.timed, NsOf(CLOCK_MONOTONIC), NsOf(CLOCK_THREAD_CPUTIME_ID)};
}

void AudioFrameMixed(const int16_t*, int)
{
    if (!g_mixStart.timed)
        return;
    const int64_t wall = NsOf(CLOCK_MONOTONIC);
    const int64_t cpu = NsOf(CLOCK_THREAD_CPUTIME_ID);
    Add(PART_AUDIO_CALLBACK, g_mixStart.wallNs - g_audioFrame.wallNs, g_mixStart.cpuNs - g_audioFrame.cpuNs);
    Add(PART_MIXER, wall - g_mixStart.wallNs, cpu - g_mixStart.cpuNs);
    g_mixStart.timed = false;
}

// The driver's callback wrapped and the sink set, or both given back; the audio worker's frame sees both
// changed at once. Giving back tells whether the wrapper was still the callback.
bool SetAudioFrameTiming(bool on)
{
    const BOOL level = OSDisableInterrupts();
    bool kept = true;
    if (on)
        g_driverCallback = AXRegisterCallback(TimedAudioCallback);
    else
        kept = AXRegisterCallback(g_driverCallback) == TimedAudioCallback;
    AXHostSetPcmSink(on ? AudioFrameMixed : nullptr);
    OSRestoreInterrupts(level);
    return kept;
}

// Per repetition: each part's mean per measured frame as a share of FRAME_MS in percent, by wall and by
// processor time; the whole frame's wall time as the same share; and per frame the virtual time it stood
// for, the audio frames it raised and its flips.
struct Repetitions
{
    std::vector<double> wallShare[PART_COUNT];
    std::vector<double> cpuShare[PART_COUNT];
    std::vector<double> frameShare;
    std::vector<double> virtualMs;
    std::vector<double> audioFrames;
    std::vector<double> flips;
};
Repetitions g_reps;
bool g_allRan = true;

double Share(int64_t ns, int64_t frames)
{
    return 100.0 * double(ns) / 1e6 / double(frames) / FRAME_MS;
}

bool Playing()
{
    return clientUIActives[0].connectionState == CA_ACTIVE;
}

void BM_YardPlayFrame(benchmark::State& state)
{
    for (int p = 0; p < PART_COUNT; ++p)
    {
        g_totals.wallNs[p] = 0;
        g_totals.cpuNs[p] = 0;
        g_totals.runs[p] = 0;
    }
    const OSTime virtualStart = OSGetTime();
    const int64_t wallStart = NsOf(CLOCK_MONOTONIC);
    int64_t frames = 0;
    g_timing = true;
    for (auto _ : state)
    {
        bench::MainLoopFrame();
        ++frames;
    }
    g_timing = false;
    const int64_t wallNs = NsOf(CLOCK_MONOTONIC) - wallStart;
    if (frames == 0)
        return;
    for (int p = 0; p < PART_COUNT; ++p)
    {
        if (g_totals.runs[p] == 0)
            g_allRan = false;
        g_reps.wallShare[p].push_back(Share(g_totals.wallNs[p], frames));
        g_reps.cpuShare[p].push_back(Share(g_totals.cpuNs[p], frames));
    }
    g_reps.frameShare.push_back(Share(wallNs, frames));
    g_reps.virtualMs.push_back(double(OSGetTime() - virtualStart) / TICKS_PER_MS / double(frames));
    g_reps.audioFrames.push_back(double(g_totals.runs[PART_MIXER]) / double(frames));
    g_reps.flips.push_back(double(g_totals.runs[PART_FLIP]) / double(frames));
    if (!Playing())
    {
        std::printf("the yard level was no longer played after the measured frames\n");
        std::exit(1);
    }
}

// The back end's frame holds its flip: printed apart, the frame's share is without it.
bench::Spread SpreadOfPart(Part part, bool cpu)
{
    const std::vector<double>* of = cpu ? g_reps.cpuShare : g_reps.wallShare;
    if (part != PART_BACKEND_FRAME)
        return bench::SpreadOf(of[part]);
    std::vector<double> without(of[part].size());
    for (size_t i = 0; i < without.size(); ++i)
        without[i] = of[PART_BACKEND_FRAME][i] - of[PART_FLIP][i];
    return bench::SpreadOf(without);
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            g_frames = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--warmup-ms=", 12) == 0 && std::atoi(argv[i] + 12) > 0)
            g_warmupMs = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    bench::Initialize(&argc, argv);

    // The host as the program sets it up for a scripted run, before the engine starts.
    OSInit();
    OSHostSetVirtualClock(true);
    if (OSGetTime() < OS_TIMER_CLOCK)
        OSHostAdvanceClock(OS_TIMER_CLOCK - OSGetTime());
    KPADHostResetScript();
    std::string error;
    if (!KPADHostLoadScriptFile(BRANDVELL_SAMPLE_DISC_SOURCE "/yard_fight_input.txt", &error))
    {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    R_KeepDrawLogInMemory(false);
    GXHostSetThreaded(true);
    VIHostSetRetraceWorker(true);
    AXHostSetAudioWorker(true);

    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    // The level's checkpoint is saved into the chosen profile's folders.
    bench::SelectProfile(disc);
    bench::ExecuteCommand("devmap sample_yard\n");
    int warmup = 0;
    while ((KPADHostNowMs() < g_warmupMs || !Playing()) && warmup < MAX_WARMUP_FRAMES)
    {
        bench::MainLoopFrame();
        ++warmup;
    }
    if (!Playing())
    {
        std::printf("the yard level was not played after %d main-loop frames\n", warmup);
        return 1;
    }

    com_frameStretchHook = OnStretch;
    SetAudioFrameTiming(true);
    benchmark::RegisterBenchmark("BM_YardPlayFrame", BM_YardPlayFrame)
        ->Iterations(g_frames)
        ->Unit(benchmark::kMillisecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool kept = SetAudioFrameTiming(false);
    com_frameStretchHook = nullptr;

    std::printf("\nno peer: the yard level's main-loop frame from %d ms of its script (%d frames to get "
                "there), %d frames a repetition;\neach part's mean over a repetition's frames as a share "
                "of a %.0f ms frame, in percent:\n",
                g_warmupMs, warmup, g_frames, FRAME_MS);
    bench::PrintSpread("back end's frame, without its flip", SpreadOfPart(PART_BACKEND_FRAME, false));
    bench::PrintSpread("R_Flip", SpreadOfPart(PART_FLIP, false));
    bench::PrintSpread("R_Flip, its processor time", SpreadOfPart(PART_FLIP, true));
    bench::PrintSpread("SND_Update", SpreadOfPart(PART_SOUND_UPDATE, false));
    bench::PrintSpread("audio frames: the sound driver's callback", SpreadOfPart(PART_AUDIO_CALLBACK, false));
    bench::PrintSpread("audio frames: the mixer", SpreadOfPart(PART_MIXER, false));
    bench::PrintSpread("the whole main-loop frame", bench::SpreadOf(g_reps.frameShare));
    std::printf("a frame stood for:\n");
    bench::PrintSpread("virtual time, ms", bench::SpreadOf(g_reps.virtualMs));
    bench::PrintSpread("audio frames raised", bench::SpreadOf(g_reps.audioFrames));
    bench::PrintSpread("flips", bench::SpreadOf(g_reps.flips));
    benchmark::Shutdown();
    if (!kept)
    {
        std::printf("the audio DSP's callback was replaced while the frames were measured\n");
        return 1;
    }
    if (!g_allRan)
    {
        std::printf("a repetition's frames ran no back end's frame, flip, sound update or audio frame\n");
        return 1;
    }
    return 0;
}
