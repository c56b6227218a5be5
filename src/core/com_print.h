// Print channels and errors: the single print sink, the error levels, Com_Error and its clean-up.
#pragma once

#include "core/q_shared.h"

#include <initializer_list>
#include <string>
#include <string_view>

// Built-in console channels, in the order the console opens them.
enum conChannel_t
{
    CON_CHANNEL_DONT_FILTER = 0,
    CON_CHANNEL_ERROR = 1,
    CON_CHANNEL_GAMENOTIFY = 2,
    CON_CHANNEL_BOLDGAME = 3,
    CON_CHANNEL_SUBTITLE = 4,
    CON_CHANNEL_OBITUARY = 5,
    CON_CHANNEL_LOGFILEONLY = 6,
    CON_CHANNEL_CONSOLEONLY = 7,
    CON_CHANNEL_GFX = 8,
    CON_CHANNEL_SOUND = 9,
    CON_CHANNEL_FILES = 10,
    CON_CHANNEL_DEVGUI = 11,
    CON_CHANNEL_PROFILE = 12,
    CON_CHANNEL_UI = 13,
    CON_CHANNEL_CLIENT = 14,
    CON_CHANNEL_SERVER = 15,
    CON_CHANNEL_SYSTEM = 16,
    CON_CHANNEL_PLAYERWEAP = 17,
    CON_CHANNEL_AI = 18,
    CON_CHANNEL_ANIM = 19,
    CON_CHANNEL_PHYS = 20,
    CON_CHANNEL_FX = 21,
    CON_CHANNEL_LEADERBOARDS = 22,
    CON_CHANNEL_PARSERSCRIPT = 23,
    CON_CHANNEL_SCRIPT = 24,
    CON_BUILTIN_CHANNEL_COUNT = 25,
};

enum errorParm_t
{
    ERR_FATAL = 0,
    ERR_DROP = 1,
    ERR_SERVERDISCONNECT = 2,
    ERR_DISCONNECT = 3,
    ERR_SCRIPT = 4,
    ERR_SCRIPT_DROP = 5,
    ERR_LOCALIZATION = 6,
    ERR_MAPLOADERRORSUMMARY = 7,
};

// Print levels of Com_PrintMessage.
constexpr int PRINT_MESSAGE_PLAIN = 0;
constexpr int PRINT_MESSAGE_WARNING = 2;
constexpr int PRINT_MESSAGE_ERROR = 3;

constexpr int MAXPRINTMSG = 4096;
constexpr int CONSOLE_BUFFER_LINES = 100;
constexpr int CONSOLE_BUFFER_LINE_SIZE = 256;

// Plain-text marker: a text led by this byte is never looked up as a localization reference.
#define PLAIN_TEXT "\x15"

// The error jump buffer of a thread (per-thread value slot 2). Com_Error unwinds to the innermost site
// that armed it by throwing ComErrorUnwind; sites are try blocks that catch it. It is never thrown
// across a C library's frames.
struct ComJumpBuffer
{
    int armed; // nesting depth of the try sites on this thread
};

struct ComErrorUnwind
{
    int value; // -1, as the jump's value
};

// Arms the calling thread's jump buffer for the lifetime of the object (one try site).
struct ComErrorSite
{
    ComErrorSite();
    ~ComErrorSite();
    ComErrorSite(const ComErrorSite&) = delete;
    ComErrorSite& operator=(const ComErrorSite&) = delete;
};

extern char com_errorMessage[MAXPRINTMSG];
extern int com_errorEntered;
extern errorParm_t errorcode;
extern int com_fixedConsolePosition;
extern int com_errorPrintsCount;
extern char com_consoleBuffer[CONSOLE_BUFFER_LINES][CONSOLE_BUFFER_LINE_SIZE];
extern int com_consoleBufferCurLine;
extern int lastErrorTime;
extern int errorCount;

#ifdef BRANDVELL_TEST_HOOKS
// While set, Com_Printf, Com_PrintWarning and Com_PrintError return before formatting (the error count
// still counts), for a caller whose prints no one reads, such as a thread that does not own the
// console. Com_Error still formats its message.
extern bool com_printsDroppedForTest;
// While set, every message printed is also appended here whole, for a test reading more than the console
// buffer's lines hold.
extern std::string* com_printCaptureForTest;
#endif

void Com_PrintMessage(int channel, const char* msg, int error);
void Com_Printf(int channel, const char* fmt, ...) PRINTF_LIKE(2, 3);
// Com_Printf on CON_CHANNEL_LOGFILEONLY.
void Com_PrintLogFileOnly(const char* fmt, ...) PRINTF_LIKE(1, 2);
// Puts the texts together in `out`, for a print of plain texts that need no formatting: cut, and ended,
// as formatting them into `out` would cut them. Returns the end.
char* Com_JoinText(char* out, size_t size, std::initializer_list<std::string_view> pieces);
void Com_DPrintf(int channel, const char* fmt, ...) PRINTF_LIKE(2, 3);
void Com_PrintWarning(int channel, const char* fmt, ...) PRINTF_LIKE(2, 3);
void Com_PrintError(int channel, const char* fmt, ...) PRINTF_LIKE(2, 3);
// Com_Printf, Com_PrintWarning and Com_PrintError of the texts put together ("%s" of their Com_JoinText),
// joined straight after the prefix; and a log-file line of them, joined straight into the console history.
void Com_PrintJoined(int channel, std::initializer_list<std::string_view> pieces);
void Com_PrintWarningJoined(int channel, std::initializer_list<std::string_view> pieces);
void Com_PrintErrorJoined(int channel, std::initializer_list<std::string_view> pieces);
// An error print of pieces that say "error" themselves: "^1" alone before them, as Com_PrintError gives
// a format that says it.
void Com_PrintErrorTitleJoined(int channel, std::initializer_list<std::string_view> pieces);
void Com_PrintLogFileOnlyJoined(std::initializer_list<std::string_view> pieces);
// Com_Printf(channel, "%s", text).
void Com_PrintText(int channel, const char* text);
// The same of a text whose length the caller knows: `text` ends at `length`, under a message's size.
void Com_PrintTextOfLength(int channel, const char* text, size_t length);
// Com_PrintMessage of a plain line: the pieces joined as Com_JoinText joins them into `cut` bytes (at most
// a message's size).
void Com_PrintMessageJoined(int channel, size_t cut, std::initializer_list<std::string_view> pieces);
void Info_Print(const char* s);

// Returns only for notices; otherwise unwinds the calling thread.
void Com_Error(errorParm_t code, const char* fmt, ...) PRINTF_LIKE(2, 3);
void Com_ErrorCleanup();
void Com_CheckError();
[[noreturn]] void Com_ErrorAbort();
int Com_ErrorIsNotice(const char* errorMessage);
void Com_SetErrorMessage(const char* errorMessage);
void Com_SetLocalizedErrorMessage(const char* localizedErrorMessage, const char* titleToken);
void Com_ClearTempMemory();

void Com_Quit_f();
void Com_Error_f();
void Com_Freeze_f();
void Com_Crash_f();
void Com_Assert_f();
