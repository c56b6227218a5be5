// The resident loader's part on this host: reads the host options, sets up the disc, the flash memory
// and the video interface, and starts the module with the rest of the command line.
#include "client/cl_run_summary.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "host/ax/ax_control.h"
#include "host/dvd/dvd_control.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_fifo_log.h"
#include "host/gx/gx_png.h"
#include "host/kpad/kpad_control.h"
#include "host/loader/loader.h"
#include "host/loader/loader_control.h"
#include "host/nand/nand_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "host/telemetry/telemetry_control.h"
#include "host/vi/vi_control.h"
#include "platform/sys_services.h"
#include "render/r_draw2d.h"
#include "render/r_init.h"
#include "script/scr_memorytree.h"
#include "sound/snd_overlay.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef BRANDVELL_SAMPLE_DISC
#define BRANDVELL_SAMPLE_DISC "data/sample"
#endif

namespace
{
bool s_framesPng;
bool s_fifoLog;

// A run that reaches its end (its frames done, or the game's own way back to the menu) sums up what the
// client saw; a fatal stop says why instead. A stop ends the process without its exit handlers, so the
// sound's WAV file is completed here, its header given the length of what was mixed.
void AtStop(OSHostStop stop, const char*)
{
    if (stop == OS_HOST_STOP_RETURN_TO_MENU || stop == OS_HOST_STOP_SHUTDOWN)
    {
        // The last frame flipped may not have reached the display yet: the pipe reads on to its copy, so
        // that the images are as many as the frames the summary counts flipped.
        if (s_framesPng)
        {
            uint32_t frames = 0;
            GXHostSettleFrames(&frames);
        }
        CL_PrintRunSummary();
    }
    AXHostCloseWav();
    GXHostCloseFifoLog();
    AXHostCloseStartLog();
}

// The record of voice starts names each voice by the alias its channel plays.
void NameVoiceStart(const AXVPB* voice, AXHostStart* start)
{
    const char* alias = nullptr;
    if (!SND_DescribeVoice(int(voice->index), &alias, &start->samples, &start->rate) || !alias)
        return;
    snprintf(start->name, sizeof(start->name), "%s", alias);
}

// The room heard, marked in the same record at the audio frame that first plays it.
char s_roomHeard[AX_HOST_START_NAME_CHARS];

void WatchRoom()
{
    const char* room = Snd_GetCurrentReverb();
    if (!strncmp(room, s_roomHeard, sizeof(s_roomHeard) - 1))
        return;
    snprintf(s_roomHeard, sizeof(s_roomHeard), "%s", room);
    AXHostRecordMark("room", s_roomHeard);
}

// The lines typed in at the console, each reaching the module as a console event after its flip; the
// event points into the text, which lives as long as the run.
std::vector<LoaderConsoleLine> s_consoleLines;

// The flips after which the memory counts are printed.
std::vector<uint32_t> s_memoryFlips;

// The process's resident set in KB (VmRSS), 0 where the system does not say.
long ResidentKB()
{
    long kb = 0;
    if (FILE* status = fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (fgets(line, sizeof(line), status))
        {
            if (sscanf(line, "VmRSS: %ld", &kb) == 1)
                break;
        }
        fclose(status);
    }
    return kb;
}

// The free nodes of a script instance's memory tree (its strings and other script memory take the rest).
int ScriptNodesFree(scriptInstance_t inst)
{
    if (!gScrMemTreeGlob)
        return 0;
    int free = 0;
    for (int size = 0; size <= MT_NodeBits(inst); ++size)
        free += MT_GetSubTreeSize(inst, gScrMemTreeGlob[inst].head[size]) << size;
    return free;
}

// What the module holds at a flip, from the allocators' own counters (a level's load and unload must
// leave each as the level before left it), and the pages the process has in use.
void PrintMemory(uint32_t flips)
{
    const size_t heap = OSHostHeapBytesInUse();
    printf("memory at flip %u: hunk low %d/%d high %d/%d, zone pages %d, bank 1 %u, bank 2 %u, "
           "script nodes free %d/%d, dvars %d, heap %zu, resident %ld KB\n",
           flips, hunk_low.permanent, hunk_low.temp, hunk_high.permanent, hunk_high.temp,
           ZMEM_PAGE_COUNT - g_numPagesFree, PMem_PhysUsed(&g_mem), PMem_PhysUsed(&g_mem2),
           ScriptNodesFree(SCRIPTINSTANCE_SERVER), ScriptNodesFree(SCRIPTINSTANCE_CLIENT), Dvar_GetCount(),
           heap, ResidentKB());
    fflush(stdout);
}

void AtFlip(uint32_t flips)
{
    if (s_fifoLog)
        GXHostLogFifoAtFlip(flips, VIGetRetraceCount(), R_IsInRemoteScreenUpdate() != 0);
    for (uint32_t flip : s_memoryFlips)
    {
        if (flip == flips)
            PrintMemory(flips);
    }
    for (LoaderConsoleLine& line : s_consoleLines)
    {
        if (line.flip == flips)
            Sys_QueEvent(0, SE_CONSOLE, 0, 0, 0, static_cast<int>(line.text.size()) + 1, line.text.data());
    }
}
} // namespace

int main(int argc, char** argv)
{
    LoaderOptions options;
    std::string error;
    int first = Loader_ParseOptions(argc, argv, &options, &error);
    if (first < 0)
    {
        fprintf(stderr, "brandvell: %s\n", error.c_str());
        fprintf(stderr,
                "usage: brandvell [--disc DIR] [--flash DIR] [--input FILE] [--frames N] [--fault FAULT]... "
                "[--telemetry FILE] [--draw-log FILE] [--sound-wav FILE] [--sound-starts FILE] "
                "[--frames-png DIR] [--fifo-log FILE] [--console FLIP:TEXT]... [--memory FLIP]... [--] "
                "+set ...\n");
        return 2;
    }
    if (options.discDir.empty())
        options.discDir = BRANDVELL_SAMPLE_DISC;
    if (options.flashDir.empty())
        options.flashDir = "flash";
    std::error_code ec;
    // The console's flash always holds the system's /tmp, where a save's bodies are written before they
    // are copied into the save file.
    std::filesystem::create_directories(options.flashDir + "/tmp", ec);

    OSInit();
    // A scripted run keeps the virtual clock from a fixed reading: its frames, the controller's states and
    // the level's random numbers fall alike in every run, and it runs as fast as the machine can.
    if (!options.inputFile.empty())
    {
        OSHostSetVirtualClock(true);
        const OSTime start = OS_TIMER_CLOCK;
        const OSTime now = OSGetTime();
        if (now < start)
            OSHostAdvanceClock(start - now);
    }
    if (!DVDHostSetDiscFolder(options.discDir.c_str()))
    {
        fprintf(stderr, "brandvell: cannot use '%s' as the disc\n", options.discDir.c_str());
        return 2;
    }
    if (!NANDHostSetFlashFolder(options.flashDir.c_str()))
    {
        fprintf(stderr, "brandvell: cannot use '%s' as the flash memory\n", options.flashDir.c_str());
        return 2;
    }
    Loader_PowerOn();
    Loader_ApplyFaults(options.faults);
    KPADHostResetScript();
    if (!options.inputFile.empty() && !KPADHostLoadScriptFile(options.inputFile.c_str(), &error))
    {
        fprintf(stderr, "brandvell: %s\n", error.c_str());
        return 2;
    }
    if (!options.telemetryFile.empty())
    {
        // Refused here like the other output files, not at the first message, whose failure no one sees.
        FILE* sink = fopen(options.telemetryFile.c_str(), "ab");
        if (!sink)
        {
            fprintf(stderr, "brandvell: cannot write the telemetry '%s'\n", options.telemetryFile.c_str());
            return 2;
        }
        fclose(sink);
        BB_HostSetSink(options.telemetryFile.c_str());
    }
    // Nothing in the program reads the draw log back from memory: only its file, when one is named.
    R_KeepDrawLogInMemory(false);
    if (!options.drawLogFile.empty() && !R_SetDrawLogFile(options.drawLogFile.c_str()))
    {
        fprintf(stderr, "brandvell: cannot write the draw log '%s'\n", options.drawLogFile.c_str());
        return 2;
    }
    if (!options.framesPngDir.empty() && !GXHostSetFramesPngFolder(options.framesPngDir.c_str()))
    {
        fprintf(stderr, "brandvell: cannot write the frames to '%s'\n", options.framesPngDir.c_str());
        return 2;
    }
    if (!options.fifoLogFile.empty() && !GXHostOpenFifoLog(options.fifoLogFile.c_str()))
    {
        fprintf(stderr, "brandvell: cannot write the FIFO log '%s'\n", options.fifoLogFile.c_str());
        return 2;
    }
    if (options.frames > 0)
        VIHostSetFlipLimit(options.frames);
    s_consoleLines = options.consoleLines;
    s_memoryFlips = options.memoryFlips;
    s_framesPng = !options.framesPngDir.empty();
    s_fifoLog = !options.fifoLogFile.empty();
    if (!s_consoleLines.empty() || !s_memoryFlips.empty() || s_fifoLog)
        VIHostSetFlipCallback(AtFlip);
    cl_echoConsoleToStdout = true;
    OSHostSetStopHandler(AtStop);
    // The run's graphics pipe reads on beside the module, and the display's retrace comes at its own
    // times (the virtual clock's, with scripted input), as the console's do.
    GXHostSetThreaded(true);
    VIHostSetRetraceWorker(true);
    // The audio DSP's frames come every 5 ms of the same clock, so a scripted run's PCM repeats.
    if (!options.soundWavFile.empty() && !AXHostOpenWav(options.soundWavFile.c_str()))
    {
        fprintf(stderr, "brandvell: cannot write the sound '%s'\n", options.soundWavFile.c_str());
        return 2;
    }
    if (!options.soundStartsFile.empty())
    {
        if (!AXHostOpenStartLog(options.soundStartsFile.c_str()))
        {
            fprintf(stderr, "brandvell: cannot write the sound starts '%s'\n",
                    options.soundStartsFile.c_str());
            return 2;
        }
        AXHostSetStartNamer(NameVoiceStart);
        AXHostSetFrameWatcher(WatchRoom);
    }
    AXHostSetAudioWorker(true);

    std::vector<char*> moduleArgs;
    moduleArgs.push_back(argv[0]);
    for (int i = first; i < argc; ++i)
        moduleArgs.push_back(argv[i]);
    moduleArgs.push_back(nullptr);
    _prolog(static_cast<int>(moduleArgs.size()) - 1, moduleArgs.data());

    // The module handed control back: the console returns to its menu.
    OSReturnToMenu();
}
