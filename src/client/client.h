// The client's entry points that the engine core reaches: console printing and pinning, console
// channels, key bindings and client start and end.
#pragma once

enum print_msg_dest_t
{
    CON_DEST_CONSOLE = 0,
    CON_DEST_MINICON = 1,
    CON_DEST_ERROR = 2,
    CON_DEST_GAME_FIRST = 3,
};

struct clientStatic_t
{
    int rendererStarted;
    int soundStarted;
    int uiStarted;
    int scriptError;
};

extern clientStatic_t cls;
extern int updateScreenCalled;

void CL_ConsolePrint(int localClientNum, int channel, const char* txt, int duration, int pixelWidth, int flags);
void CL_ConsoleFixPosition();
int Con_IsChannelVisible(print_msg_dest_t dest, int channel, int errorflags);
void Con_Shutdown();
void Con_ShutdownChannels();
void Key_Shutdown();
void CL_Shutdown(int localClientNum);
void CL_ShutdownRef();

#ifdef BRANDVELL_TEST_HOOKS
// Until the console is built, tests read what reached it here.
struct ClConsoleRecord
{
    int channel;
    int flags;
    char text[256];
};
constexpr int CL_CONSOLE_RECORD_COUNT = 64;
extern ClConsoleRecord cl_consoleRecords[CL_CONSOLE_RECORD_COUNT];
extern int cl_consoleRecordCount;
extern int cl_consoleFixCount;
#endif
