// A frame of the yard level as the program plays it, with its renderer and sound and the whole 3-D view
// drawn: the engine started on a copy of the built sample disc as the program starts it for a scripted run
// (the virtual clock, the sample disc's controller script, the graphics pipe reading on its own thread, the
// display's retrace and the audio DSP's 5 ms frames raised by their workers on that clock), the level
// started and played by the script past its first seconds, then the main loop's frames timed, the pipe's
// rasteriser drawing each of them as it draws for the program's --frames-png, no image written (it is
// switched on a frame before a stretch's first measured one). Inside each frame the server frame,
// the client's half of the frame, the physics step, the back end's frame, its flip and the sound update are
// timed by their marks; the pipe's reading, its decoder's and rasteriser's work slice by slice on its
// thread, by the pipe's read hook; and the audio frames the frame's time raised by the DSP's callback (the
// sound driver's, wrapped) and the end of their PCM: what the driver's callback takes and what the mixer
// takes after it.
//
// The program is built twice, for two plays. bench_yard_play_frame plays the yard's fight: the level
// started by "devmap sample_yard" with the fight's controller script. bench_yard_whole_frame
// (BRANDVELL_YARD_WHOLE) plays the whole yard as the program does from an empty flash folder, through the
// start menus, whose "Sample yard" runs sample_yard.cfg, with the whole controller script; its frames are
// measured from the level's 12th second, where the player drives the tank and fires at the car while the
// convoy's truck, plane and helicopter move, the dead fall as ragdolls and effects and sound play, and again
// from its 39.6th, where the player drives the jeep through the crates, sets the car alight and flies the
// helicopter and lands it. The stretches' repetitions follow one another in the play's order.
//
// It has no peer: no other code does this work. Printed are each one's share of a 33 ms frame, in percent,
// its mean over the measured frames of a repetition, as minimum / median / maximum over the repetitions,
// the whole frame's against the design target of under half the frame with everything drawn; and the
// virtual time a frame stood for, the audio frames it raised, its flips, and the display copies the
// rasteriser made and the draws it took. The shares are of the host's wall time, in which the engine's
// threads, the DSP's frames and the pipe's slices take turns on one processor, as the first two do on the
// console (whose pipe is hardware of its own). The back end's frame waits for room in the FIFO and its flip
// for the pipe to finish the frame, and the pipe's reading runs in those waits, so the back end's wall time
// holds most of the pipe's and the flip's processor time is printed beside its wall time. The repetitions
// are successive stretches of the play (the fight, the grenade, the walk into the north room whose
// geometry streams in), so their spread holds the play's changes as well as the machine's.
//
// A measured stretch of frames in which the server frame, the client frame, the physics step, the back
// end, the flip, the sound update, an audio frame or the pipe's reading never ran, in which the rasteriser
// made no display copy, or after which the level is no longer played, fails the benchmark (exit code 1).
// Arguments: --warmup-ms=N for the time before the first measured frame, the script's for the fight (8,000
// by default: the player has walked through the door and fires in the frames measured) and the level's for
// the whole yard (12,000 by default, the menus' time before it varying), and --frames=N for the frames of a
// repetition (120 by default for the fight, 110 for the whole yard, whose five repetitions reach to about
// the level's 30th second), which the test run of the ci build shortens.
#include "client/cl_local.h"
#include "client/client.h"
#include "core/frame_stretch.h"
#include "game/g_local.h"
#include "host/ax/ax.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_raster.h"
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
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr double FRAME_MS = 33.0;
constexpr double TICKS_PER_MS = OS_TIMER_CLOCK / 1000.0;
// The level loads and plays its first seconds well within this many main-loop frames, the menus before it
// included.
constexpr int MAX_WARMUP_FRAMES = 20000;

// A stretch of the play whose frames are measured, in repetitions one after the other from its start.
struct Stretch
{
    const char* benchmark;
    const char* what;
    int startMs;
    int frames;
};

struct YardPlay
{
    // The controller script, in the sample disc's source.
    const char* input;
    // From an empty flash folder through the start menus, which start the level; otherwise by the devmap
    // command, a profile selected.
    bool throughMenus;
    // The stretches' starts are the level's time; otherwise the script's.
    bool levelClock;
    int stretchCount;
    Stretch stretches[2];
};
#ifdef BRANDVELL_YARD_WHOLE
// The tank is boarded at the level's 11.6th second and left at its 23.4th, the convoy's show is over at its
// 32.6th; the jeep is boarded at its 39.5th second, and the player leaves the helicopter at its 63.4th.
constexpr YardPlay PLAY = {
    .input = "yard_input.txt",
    .throughMenus = true,
    .levelClock = true,
    .stretchCount = 2,
    .stretches = {{.benchmark = "BM_YardWholeTankAndConvoy",
                   .what = "the whole yard, the tank driven and firing at the car while the convoy's truck, "
                           "plane and helicopter move, the dead falling as ragdolls",
                   .startMs = 12000,
                   .frames = 110},
                  {.benchmark = "BM_YardWholeJeepAndHelicopter",
                   .what = "the whole yard, the jeep driven through the crates, the car set alight, the "
                           "helicopter flown and landed",
                   .startMs = 39600,
                   .frames = 140}}};
#else
constexpr YardPlay PLAY = {.input = "yard_fight_input.txt",
                           .throughMenus = false,
                           .levelClock = false,
                           .stretchCount = 1,
                           .stretches = {{.benchmark = "BM_YardPlayFrame",
                                          .what = "the yard's fight by devmap",
                                          .startMs = 8000,
                                          .frames = 120}}};
#endif
Stretch g_stretches[2] = {PLAY.stretches[0], PLAY.stretches[1]};

// What is timed: the marked stretches, the audio frame's slot holding its driver's callback, then the
// mixer after it.
enum Part
{
    PART_BACKEND_FRAME = COM_FRAME_STRETCH_BACKEND_FRAME,
    PART_FLIP = COM_FRAME_STRETCH_FLIP,
    PART_SOUND_UPDATE = COM_FRAME_STRETCH_SOUND_UPDATE,
    PART_AUDIO_CALLBACK = COM_FRAME_STRETCH_AUDIO_FRAME,
    PART_SERVER_FRAME = COM_FRAME_STRETCH_SERVER_FRAME,
    PART_CLIENT_FRAME = COM_FRAME_STRETCH_CLIENT_FRAME,
    PART_PHYSICS_STEP = COM_FRAME_STRETCH_PHYSICS_STEP,
    PART_MIXER = COM_FRAME_STRETCH_COUNT,
    // The graphics pipe's reading, its decoder's and rasteriser's work, on the thread that reads it.
    PART_PIPE,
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

// The pipe's reading is told on its worker's thread, slice by slice.
thread_local Entered t_pipeRead;

void OnPipeRead(bool enter)
{
    Entered& e = t_pipeRead;
    if (enter)
    {
        e = {g_timing.load(), NsOf(CLOCK_MONOTONIC), NsOf(CLOCK_THREAD_CPUTIME_ID)};
        return;
    }
    if (e.timed)
        Add(PART_PIPE, NsOf(CLOCK_MONOTONIC) - e.wallNs, NsOf(CLOCK_THREAD_CPUTIME_ID) - e.cpuNs);
    e.timed = false;
}

// The display copies the rasteriser has made and the draws it has taken, read while no slice of the
// pipe's runs.
struct Drawn
{
    uint32_t copies;
    uint32_t draws;
};

// The rasteriser switched on or off between two of the pipe's slices.
void SetDrawing(bool on)
{
    const BOOL level = OSDisableInterrupts();
    GXHostRasterEnable(on);
    OSRestoreInterrupts(level);
}

Drawn DrawnSoFar()
{
    const BOOL level = OSDisableInterrupts();
    const Drawn drawn = {GXHostRasterFrameCount(), GXHostRasterDrawCount()};
    OSRestoreInterrupts(level);
    return drawn;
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
    std::vector<double> displayCopies;
    std::vector<double> rasterDraws;
    // The level's time at the first measured frame and after the last.
    int firstLevelMs = -1;
    int lastLevelMs = -1;
};
Repetitions g_reps[2];
bool g_allRan = true;
// Every repetition's frames had the rasteriser make a display copy.
bool g_allDrawn = true;

double Share(int64_t ns, int64_t frames)
{
    return 100.0 * double(ns) / 1e6 / double(frames) / FRAME_MS;
}

bool Playing()
{
    return clientUIActives[0].connectionState == CA_ACTIVE;
}

// Plays on, untimed, until the level is played and the play's clock has reached the time.
void PlayTo(int ms)
{
    auto reached = [ms] { return (PLAY.levelClock ? int64_t(level.time) : KPADHostNowMs()) >= ms; };
    int frames = 0;
    while ((!Playing() || !reached()) && frames < MAX_WARMUP_FRAMES)
    {
        bench::MainLoopFrame();
        ++frames;
    }
    if (!Playing() || !reached())
    {
        std::printf("the yard level was not played to %d ms after %d main-loop frames\n", ms, frames);
        std::exit(1);
    }
}

void BM_YardPlayFrame(benchmark::State& state, int stretch)
{
    Repetitions& reps = g_reps[stretch];
    if (reps.firstLevelMs < 0)
    {
        // The play up to a stretch is not drawn, so that a test run reaches its stretches in seconds in a
        // sanitised build too; a frame is drawn untimed first, so that the first measured one finds the
        // pipe drawing whole frames.
        SetDrawing(false);
        PlayTo(g_stretches[stretch].startMs);
        SetDrawing(true);
        bench::MainLoopFrame();
    }
    for (int p = 0; p < PART_COUNT; ++p)
    {
        g_totals.wallNs[p] = 0;
        g_totals.cpuNs[p] = 0;
        g_totals.runs[p] = 0;
    }
    if (reps.firstLevelMs < 0)
        reps.firstLevelMs = level.time;
    const Drawn drawnStart = DrawnSoFar();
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
    const Drawn drawnEnd = DrawnSoFar();
    if (frames == 0)
        return;
    if (drawnEnd.copies == drawnStart.copies)
        g_allDrawn = false;
    for (int p = 0; p < PART_COUNT; ++p)
    {
        if (g_totals.runs[p] == 0)
            g_allRan = false;
        reps.wallShare[p].push_back(Share(g_totals.wallNs[p], frames));
        reps.cpuShare[p].push_back(Share(g_totals.cpuNs[p], frames));
    }
    reps.frameShare.push_back(Share(wallNs, frames));
    reps.virtualMs.push_back(double(OSGetTime() - virtualStart) / TICKS_PER_MS / double(frames));
    reps.audioFrames.push_back(double(g_totals.runs[PART_MIXER]) / double(frames));
    reps.flips.push_back(double(g_totals.runs[PART_FLIP]) / double(frames));
    reps.displayCopies.push_back(double(drawnEnd.copies - drawnStart.copies) / double(frames));
    reps.rasterDraws.push_back(double(drawnEnd.draws - drawnStart.draws) / double(frames));
    reps.lastLevelMs = level.time;
    if (!Playing())
    {
        std::printf("the yard level was no longer played after the measured frames\n");
        std::exit(1);
    }
}

bench::Spread SpreadOfPart(const Repetitions& reps, Part part, bool cpu = false)
{
    return bench::SpreadOf((cpu ? reps.cpuShare : reps.wallShare)[part]);
}

// A repetition's share of one part with those of others taken off or added, all by wall or all by
// processor time.
bench::Spread SpreadOfSum(const Repetitions& reps, Part part, std::initializer_list<Part> minus,
                          std::initializer_list<Part> plus, bool cpu = false)
{
    const std::vector<double>* of = cpu ? reps.cpuShare : reps.wallShare;
    std::vector<double> sum(of[part]);
    for (size_t i = 0; i < sum.size(); ++i)
    {
        for (Part p : minus)
            sum[i] -= of[p][i];
        for (Part p : plus)
            sum[i] += of[p][i];
    }
    return bench::SpreadOf(sum);
}

void PrintStretch(int i)
{
    const Repetitions& reps = g_reps[i];
    std::printf(
        "\nno peer: %s;\nthe main-loop frame from %d ms of the %s, %d frames a repetition, level time "
        "%d ms to %d ms;\neach part's mean over a repetition's frames as a share of a %.0f ms frame, in "
        "percent (the indented parts run within the one above them, the other threads' in its waits):\n",
        g_stretches[i].what, g_stretches[i].startMs, PLAY.levelClock ? "level" : "script",
        g_stretches[i].frames, reps.firstLevelMs, reps.lastLevelMs, FRAME_MS);
    bench::PrintSpread("the whole main-loop frame, everything drawn", bench::SpreadOf(reps.frameShare),
                       "under 50, the design target on one core");
    bench::PrintSpread("  server frame: its thread's steps", SpreadOfPart(reps, PART_SERVER_FRAME));
    bench::PrintSpread("  server frame, its processor time", SpreadOfPart(reps, PART_SERVER_FRAME, true));
    bench::PrintSpread("  client frame, its pacing wait apart", SpreadOfPart(reps, PART_CLIENT_FRAME));
    bench::PrintSpread("  client frame, its processor time", SpreadOfPart(reps, PART_CLIENT_FRAME, true));
    bench::PrintSpread("    physics step (Phys_RunToTime)", SpreadOfPart(reps, PART_PHYSICS_STEP));
    bench::PrintSpread("    physics step, its processor time", SpreadOfPart(reps, PART_PHYSICS_STEP, true));
    bench::PrintSpread("    rendering: back end's frame, flip in it", SpreadOfPart(reps, PART_BACKEND_FRAME));
    bench::PrintSpread("      back end's frame without its flip",
                       SpreadOfSum(reps, PART_BACKEND_FRAME, {PART_FLIP}, {}));
    bench::PrintSpread("      R_Flip", SpreadOfPart(reps, PART_FLIP));
    bench::PrintSpread("      R_Flip, its processor time", SpreadOfPart(reps, PART_FLIP, true));
    bench::PrintSpread("    SND_Update", SpreadOfPart(reps, PART_SOUND_UPDATE));
    bench::PrintSpread("    the rest, processor time: client game",
                       SpreadOfSum(reps, PART_CLIENT_FRAME,
                                   {PART_PHYSICS_STEP, PART_BACKEND_FRAME, PART_SOUND_UPDATE}, {}, true));
    bench::PrintSpread("  sound mixing: the audio frames",
                       SpreadOfSum(reps, PART_MIXER, {}, {PART_AUDIO_CALLBACK}));
    bench::PrintSpread("    the sound driver's callback", SpreadOfPart(reps, PART_AUDIO_CALLBACK));
    bench::PrintSpread("    the mixer", SpreadOfPart(reps, PART_MIXER));
    bench::PrintSpread("  graphics pipe: decoder and rasteriser", SpreadOfPart(reps, PART_PIPE));
    bench::PrintSpread("  graphics pipe, its processor time", SpreadOfPart(reps, PART_PIPE, true));
    std::printf("  a frame stood for:\n");
    bench::PrintSpread("  virtual time, ms", bench::SpreadOf(reps.virtualMs));
    bench::PrintSpread("  audio frames raised", bench::SpreadOf(reps.audioFrames));
    bench::PrintSpread("  flips", bench::SpreadOf(reps.flips));
    bench::PrintSpread("  display copies the rasteriser made", bench::SpreadOf(reps.displayCopies));
    bench::PrintSpread("  draws the rasteriser took", bench::SpreadOf(reps.rasterDraws));
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
        {
            for (Stretch& stretch : g_stretches)
                stretch.frames = std::atoi(argv[i] + 9);
        }
        else if (std::strncmp(argv[i], "--warmup-ms=", 12) == 0 && std::atoi(argv[i] + 12) > 0)
            g_stretches[0].startMs = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    // The play goes one way: a stretch's repetitions follow one another, the later stretch's after them.
    std::vector<char*> args(argv, argv + argc);
    std::string inOrder = "--benchmark_enable_random_interleaving=false";
    args.insert(args.begin() + 1, inOrder.data());
    int argCount = int(args.size());
    args.push_back(nullptr);
    bench::Initialize(&argCount, args.data());

    // The host as the program sets it up for a scripted run, before the engine starts.
    OSInit();
    OSHostSetVirtualClock(true);
    if (OSGetTime() < OS_TIMER_CLOCK)
        OSHostAdvanceClock(OS_TIMER_CLOCK - OSGetTime());
    KPADHostResetScript();
    std::string error;
    if (!KPADHostLoadScriptFile((std::string(BRANDVELL_SAMPLE_DISC_SOURCE "/") + PLAY.input).c_str(), &error))
    {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    R_KeepDrawLogInMemory(false);
    GXHostSetThreaded(true);
    VIHostSetRetraceWorker(true);
    AXHostSetAudioWorker(true);

    bench::LevelDisc disc;
    if (PLAY.throughMenus)
    {
        // As the program has it: a save's bodies are written to the flash's /tmp before they are copied.
        std::error_code ec;
        std::filesystem::create_directories(disc.FlashPath("tmp"), ec);
    }
    bench::StartEngine(disc, argv[0]);
    if (!PLAY.throughMenus)
    {
        // The level's checkpoint is saved into the chosen profile's folders.
        bench::SelectProfile(disc);
        bench::ExecuteCommand("devmap sample_yard\n");
    }
    PlayTo(g_stretches[0].startMs);

    com_frameStretchHook = OnStretch;
    GXHostSetReadHook(OnPipeRead);
    SetAudioFrameTiming(true);
    for (int i = 0; i < PLAY.stretchCount; ++i)
        benchmark::RegisterBenchmark(g_stretches[i].benchmark,
                                     [i](benchmark::State& state) { BM_YardPlayFrame(state, i); })
            ->Iterations(g_stretches[i].frames)
            ->Unit(benchmark::kMillisecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool kept = SetAudioFrameTiming(false);
    GXHostSetReadHook(nullptr);
    com_frameStretchHook = nullptr;

    for (int i = 0; i < PLAY.stretchCount; ++i)
        PrintStretch(i);
    benchmark::Shutdown();
    if (!kept)
    {
        std::printf("the audio DSP's callback was replaced while the frames were measured\n");
        return 1;
    }
    if (!g_allRan)
    {
        std::printf(
            "a repetition's frames ran no server frame, client frame, physics step, back end's frame, "
            "flip, sound update, audio frame or reading of the graphics pipe\n");
        return 1;
    }
    if (!g_allDrawn)
    {
        std::printf("a repetition's frames had the rasteriser make no display copy\n");
        return 1;
    }
    return 0;
}
