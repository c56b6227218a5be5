// Records one frame of the sample yard for the rasteriser's benchmark (bench/gx_raster.cpp), to be a 3-D
// frame of one of its scenes: the level played as the program plays it from one of the disc's controller
// scripts (the engine started on a copy of the built sample disc, the level's orders continuing by
// themselves as in the checks that play these scripts, the virtual clock, the pipe read on its own thread,
// the display's retrace and the audio frames raised by their workers), then, at the play's moment, the
// pipe's log of the frame the GPU reads whole next: from the display copy that ends one frame to the
// display copy that ends the next. What the frame holds is printed (its draws and those in perspective,
// where the player stands); the benchmark refuses a frame without a draw in perspective.
// Its commands are re-encoded (tools/gx_frame_record.h) with the GPU memory its textures occupy, and the
// re-encoded bytes are read back through a pipe of their own before the file is written: every draw must
// find the recorded state and vertices there, or nothing is written and the program fails.
//
//   gx_yard_record --play=fight|tank|helicopter|pool --out=FILE
//
// The plays: the fight (the fight's controller script, the player through the door, aiming and firing),
// the tank (the drive's script, the player driving the tank north over the ramp), the helicopter (the
// ride's script, the helicopter flown north at the wall) and the pool (the swim's script, the player
// treading water in the pool after his dive). Exit code 0 when the file is written, 1 otherwise.
#include "client/cl_local.h"
#include "client/client.h"
#include "game/g_local.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "render/r_draw2d.h"

#include "bench/level_boot.h"
#include "tools/gx_frame_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Play
{
    const char* name;
    const char* what;
    const char* input;     // in the sample disc's source
    const char* before;    // console text before the map starts
    const char* afterLoad; // console text once the level plays, as the ride's run types it
    int atMs;              // the script's time of the recorded frame
};

constexpr Play PLAYS[] = {
    {"fight", "the yard's fight: the player through the door, aiming down the sight and firing",
     "yard_fight_input.txt", "", "", 9000},
    {"tank", "the tank driven north over the ramp into the squad", "yard_drive_input.txt", "", "", 18000},
    {"helicopter", "the helicopter flown north at the yard's wall", "yard_ride_input.txt",
     "set sample_yard_ride 1\n", "exec yard_ride.cfg\n", 27000},
    {"pool", "the player treading water in the pool after his dive", "swim_input.txt", "", "", 21000},
};

// The level loads and plays to the last play's moment well within this many main-loop frames.
constexpr int MAX_FRAMES = 20000;
// Frames played with the log on before the frame is taken: enough for two display copies after a draw.
constexpr int MAX_LOGGED_FRAMES = 30;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "gx_yard_record: %s\n", what.c_str());
    std::exit(1);
}

bool Playing()
{
    return clientUIActives[0].connectionState == CA_ACTIVE;
}

// The frame in the log: [begin, end) from the command after a display copy to the next display copy,
// with the last draw before it, from whose state its BP registers are followed.
struct Found
{
    size_t trackFrom;
    size_t begin;
    size_t end;
};

bool FindFrame(std::span<const GXHostCommand> log, Found* found)
{
    size_t lastDraw = SIZE_MAX;
    for (size_t i = 0; i < log.size(); ++i)
    {
        if (log[i].kind == GX_HOST_KIND_DRAW)
            lastDraw = i;
        if (lastDraw == SIZE_MAX || !gxrec::IsDisplayCopy(log[i]))
            continue;
        for (size_t j = i + 1; j < log.size(); ++j)
            if (gxrec::IsDisplayCopy(log[j]))
            {
                *found = {lastDraw, i + 1, j + 1};
                return true;
            }
        return false;
    }
    return false;
}

bool Perspective(const GXHostState& s)
{
    return s.xf[0x26] == 0;
}
} // namespace

int main(int argc, char** argv)
{
    const Play* play = nullptr;
    std::string out;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--play=", 7) == 0)
        {
            for (const Play& p : PLAYS)
                if (std::strcmp(argv[i] + 7, p.name) == 0)
                    play = &p;
            if (!play)
                Fail(std::string("no play named ") + (argv[i] + 7));
        }
        else if (std::strncmp(argv[i], "--out=", 6) == 0)
            out = argv[i] + 6;
        else
            Fail(std::string("unknown argument ") + argv[i]);
    }
    if (!play || out.empty())
        Fail("usage: gx_yard_record --play=fight|tank|helicopter|pool --out=FILE");

    // The host as the program sets it up for a scripted run, before the engine starts.
    OSInit();
    OSHostSetVirtualClock(true);
    if (OSGetTime() < OS_TIMER_CLOCK)
        OSHostAdvanceClock(OS_TIMER_CLOCK - OSGetTime());
    KPADHostResetScript();
    std::string error;
    if (!KPADHostLoadScriptFile((std::string(BRANDVELL_SAMPLE_DISC_SOURCE "/") + play->input).c_str(),
                                &error))
        Fail(error);
    R_KeepDrawLogInMemory(false);
    GXHostSetThreaded(true);
    VIHostSetRetraceWorker(true);
    AXHostSetAudioWorker(true);

    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    bench::SelectProfile(disc);
    // The level's orders continue by themselves, as in the checks that play these scripts.
    bench::ExecuteCommand("set ui_autoContinue 1\n");
    if (*play->before)
        bench::ExecuteCommand(play->before);
    bench::ExecuteCommand("devmap sample_yard\n");
    int frames = 0;
    bool loaded = false;
    while ((!Playing() || KPADHostNowMs() < play->atMs) && frames < MAX_FRAMES)
    {
        bench::MainLoopFrame();
        ++frames;
        if (!loaded && Playing())
        {
            loaded = true;
            if (*play->afterLoad)
                bench::ExecuteCommand(play->afterLoad);
        }
    }
    if (!Playing() || KPADHostNowMs() < play->atMs)
        Fail("the yard was not played to " + std::to_string(play->atMs) + " ms");

    // The log of the next frames, with the state at every draw and the vertices it fetched. The pipe's
    // worker reads only while the module's threads are idle, so the log stands still between frames.
    GXHostClearLog();
    GXHostSetRecording(GX_HOST_RECORD_ALL);
    Found found = {};
    for (int f = 0; f < MAX_LOGGED_FRAMES && !FindFrame(GXHostGetCommands(), &found); ++f)
        bench::MainLoopFrame();
    GXHostSetRecording(0);
    const std::span<const GXHostCommand> log = GXHostGetCommands();
    if (found.end == 0)
        Fail("no whole frame was read in " + std::to_string(MAX_LOGGED_FRAMES) + " main-loop frames");
    const GXHostState* base = GXHostGetDrawState(log[found.trackFrom]);
    if (!base)
        Fail("the log kept no state for a draw");
    const gxrec::LogRange range = {log, found.trackFrom, base, found.begin, found.end};

    gxrec::Frame frame;
    frame.name = play->name;
    frame.what = play->what;
    if (!gxrec::EncodeFrame(range, gxrec::Variant::AsRecorded, &frame.fifo, &error))
        Fail(error);
    for (const auto& span : gxrec::FrameMemory(range))
    {
        uint32_t toEnd = 0;
        const auto* host = static_cast<const uint8_t*>(GXHostHostSpan(span.first, &toEnd));
        frame.memory.push_back({span.first, std::vector<uint8_t>(host, host + (span.second - span.first))});
    }
    // What the frame's draws were given, kept for the check below (the pipe's reset forgets the log).
    std::vector<GXHostState> states;
    std::vector<std::vector<GXHostVertex>> vertices;
    size_t perspective = 0, vertexCount = 0;
    for (size_t i = found.begin; i < found.end; ++i)
        if (log[i].kind == GX_HOST_KIND_DRAW)
        {
            states.push_back(*GXHostGetDrawState(log[i]));
            const auto v = GXHostGetVertices(log[i]);
            vertices.emplace_back(v.begin(), v.end());
            perspective += Perspective(states.back()) ? 1 : 0;
            vertexCount += v.size();
        }

    // The bytes read back through a pipe of the host's own, the module's left behind: the state at each
    // draw and its vertices must be the recorded ones.
    GXHostResetForTest();
    const uint32_t fifoBytes = std::max<uint32_t>(1u << 20, uint32_t(frame.fifo.size()) + 4096);
    std::vector<uint8_t> ring(fifoBytes + 32);
    uint8_t* ringBase = ring.data() + (32 - reinterpret_cast<uintptr_t>(ring.data()) % 32) % 32;
    GXInit(ringBase, fifoBytes);
    GXHostSetRecording(GX_HOST_RECORD_ALL);
    GXHostWriteFifo(frame.fifo.data(), frame.fifo.size());
    GXFlush();
    if (GXHostIsFaulted() || !GXHostGetFaults().empty())
        Fail("the re-encoded frame faults: " +
             std::string(GXHostGetFaults().empty() ? "?" : GXHostGetFaults()[0].text));
    size_t draw = 0;
    for (const GXHostCommand& c : GXHostGetCommands())
    {
        if (c.kind != GX_HOST_KIND_DRAW)
            continue;
        if (draw == states.size())
            Fail("the re-encoded frame has more draws than the frame");
        std::string difference;
        if (!gxrec::SameDrawState(states[draw], *GXHostGetDrawState(c), &difference))
            Fail("draw " + std::to_string(draw) +
                 " of the re-encoded frame differs from the frame's: " + difference);
        const auto v = GXHostGetVertices(c);
        if (v.size() != vertices[draw].size())
            Fail("draw " + std::to_string(draw) + " of the re-encoded frame has other vertices");
        for (size_t k = 0; k < v.size(); ++k)
            if (!gxrec::SameVertex(v[k], vertices[draw][k]))
                Fail("vertex " + std::to_string(k) + " of draw " + std::to_string(draw) +
                     " of the re-encoded frame differs from the frame's");
        ++draw;
    }
    if (draw != states.size())
        Fail("the re-encoded frame has fewer draws than the frame");
    GXHostSetRecording(0);

    if (!gxrec::WriteFrame(out.c_str(), frame, &error))
        Fail(error);
    size_t memoryBytes = 0;
    for (const gxrec::MemorySpan& s : frame.memory)
        memoryBytes += s.bytes.size();
    const float* origin = g_entities[0].r.currentOrigin;
    std::printf("gx_yard_record: %s at %d ms of its script (level time %d ms, the player at %.0f %.0f %.0f): "
                "%zu draws (%zu in perspective), %zu vertices, %zu FIFO bytes, "
                "%zu bytes of textures in %zu spans\n",
                play->name, play->atMs, int(level.time), double(origin[0]), double(origin[1]),
                double(origin[2]), states.size(), perspective, vertexCount, frame.fifo.size(), memoryBytes,
                frame.memory.size());
    return 0;
}
