// The client's entry points that the engine core reaches, with the least behaviour until the client,
// its console and its bindings are built: console text goes to the host's standard output when the
// host asks for it, every channel is visible, and there is nothing to start or end.
#include "client/client.h"

#include "core/q_shared.h"

#include <cstdio>

clientStatic_t cls;
int updateScreenCalled;

#ifdef BRANDVELL_TEST_HOOKS
ClConsoleRecord cl_consoleRecords[CL_CONSOLE_RECORD_COUNT];
int cl_consoleRecordCount;
int cl_consoleFixCount;
#endif

// Set by the loader for a headless run; tests leave it off.
bool cl_echoConsoleToStdout;

void CL_ConsolePrint(int localClientNum, int channel, const char* txt, int duration, int pixelWidth, int flags)
{
#ifdef BRANDVELL_TEST_HOOKS
    ClConsoleRecord& rec = cl_consoleRecords[cl_consoleRecordCount % CL_CONSOLE_RECORD_COUNT];
    rec.channel = channel;
    rec.flags = flags;
    I_strncpyz(rec.text, txt, sizeof(rec.text));
    ++cl_consoleRecordCount;
#endif
    if (cl_echoConsoleToStdout)
    {
        fputs(txt, stdout);
        fflush(stdout);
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

void Con_Shutdown()
{
}

void Con_ShutdownChannels()
{
}

void Key_Shutdown()
{
}

void CL_Shutdown(int localClientNum)
{
}

void CL_ShutdownRef()
{
}
