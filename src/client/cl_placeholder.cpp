// The console, key and screen entry points that the engine core reaches, with the least behaviour until
// the console, its bindings and the screen update are built: console text goes to the host's standard
// output when the host asks for it, every channel is visible and the screen update only flips the frame.
#include "client/client.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/q_shared.h"
#include "host/vi/vi.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/rcons.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "platform/wii_zapper.h"
#include "server/server.h"

#include <cstdio>
#include <cstring>
#include <iterator>

int updateScreenCalled;
bool cl_echoConsoleToStdout;

#ifdef BRANDVELL_TEST_HOOKS
ClConsoleRecord cl_consoleRecords[CL_CONSOLE_RECORD_COUNT];
int cl_consoleRecordCount;
int cl_consoleFixCount;
#endif
// Milliseconds of the last gamepad event; 0 before any.
int cl_lastGamePadEventTime;

static const char* const s_channelNames[] = {
    "dontfilter",   "error",        "gamenotify",   "boldgame",   "subtitle", "obituary", "logfile_only",
    "console_only", "gfx",          "sound",        "files",      "devgui",   "profile",  "ui",
    "client",       "server",       "system",       "playerweap", "ai",       "anim",     "physics",
    "fx",           "leaderboards", "parserscript", "script",
};
static_assert(std::size(s_channelNames) == 25);

void CL_ConsolePrint(int localClientNum, int channel, const char* txt, int duration, int pixelWidth,
                     int flags)
{
#ifdef BRANDVELL_TEST_HOOKS
    ClConsoleRecord& rec = cl_consoleRecords[cl_consoleRecordCount % CL_CONSOLE_RECORD_COUNT];
    rec.channel = channel;
    rec.flags = flags;
    // Read back only as text: the rest of the record is not cleared.
    size_t length = strnlen(txt, sizeof(rec.text) - 1);
    memcpy(rec.text, txt, length);
    rec.text[length] = 0;
    ++cl_consoleRecordCount;
#endif
    RConsWriteTextToRemote(txt);
    if (cl_echoConsoleToStdout && txt[0])
    {
        // Each line is led by its channel; a print that continues a line is not.
        static bool s_atLineStart = true;
        const char* name = channel >= 0 && channel < 25 ? s_channelNames[channel] : "channel";
        if (s_atLineStart)
            fprintf(stdout, "[%s] ", name);
        fputs(txt, stdout);
        fflush(stdout);
        s_atLineStart = txt[strlen(txt) - 1] == '\n';
    }
}

void CL_ConsoleFixPosition()
{
#ifdef BRANDVELL_TEST_HOOKS
    ++cl_consoleFixCount;
#endif
}

int Con_IsChannelVisible(print_msg_dest_t dest, int channel, int errorflags)
{
    return 1;
}

int Con_IsActive(int localClientNum)
{
    return 0;
}

void Con_Shutdown() {}

void Key_Shutdown() {}

void CL_InitKeyCommands()
{
    COM_TRACE_CALL();
}

void CL_InitGamepadCommands()
{
    COM_TRACE_CALL();
}

void CL_InitGamepadAxisBindings()
{
    COM_TRACE_CALL();
}

void CL_CharEvent(int localClientNum, int key)
{
    COM_TRACE_CALL();
}

int CL_GetLastGamePadEventTime()
{
    return cl_lastGamePadEventTime;
}

void CL_ResetLastGamePadEventTime()
{
    cl_lastGamePadEventTime = Sys_Milliseconds();
}

void CIN_PlayAttractModeMovie()
{
    COM_TRACE_CALL();
}

void SCR_UpdateScreen()
{
    COM_TRACE_CALL();
    HBM_DrawUnavailable();
    // Until the renderer draws, a frame is only its flip.
    VIFlush();
}

void SCR_UpdateRumble()
{
    GPad_UpdateRumbles(0);
}

void ScrPlace_Init()
{
    COM_TRACE_CALL();
}

void Key_ClearStates(int localClientNum) {}
