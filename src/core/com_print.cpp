// Print channels and errors: the single print sink with its 100-line history, Com_Error with its levels
// and unwinding, the clean-up that the frame loop runs after an unwind, and the error console commands.
#include "core/com_print.h"

#include "anim/anim.h"
#include "bgame/bgame.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_parse.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/fatal_exception.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "database/database.h"
#include "game/game.h"
#include "game_script/game_script.h"
#include "platform/sys_services.h"
#include "render/render.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Formatted and joined messages meet in Com_PrintMessage, which stores them in a ring of recent
// lines and passes them to the client console and the system print. Com_Error formats its text
// into com_errorMessage, then either shows it and returns, or records the level in errorcode and
// throws ComErrorUnwind. After the catch, Com_ErrorCleanup resets the subsystems, decides whether
// the error ends the program and shuts the session down. com_errorEntered stays set from the throw
// to the end of that clean-up, and another Com_Error in between ends in Sys_Error.
char com_errorMessage[MAXPRINTMSG];
// Besides catching recursion, it makes Com_CheckError unwind its caller and makes Com_Quit_f skip
// the orderly shutdown.
int com_errorEntered;
// Written under the error lock when Com_Error is going to unwind. Com_ErrorCleanup may still raise
// it to ERR_FATAL.
errorParm_t errorcode;
// Nonzero once the console has been placed for the current error, so that it is not placed a
// second time.
int com_fixedConsolePosition;
// Counts calls, not lines shown: an error print that is later suppressed or dropped still adds
// one.
int com_errorPrintsCount;
#ifdef BRANDVELL_TEST_HOOKS
bool com_printsDroppedForTest;
std::string* com_printCaptureForTest;
#endif
// A ring: com_consoleBufferCurLine is the line written next, which is also the oldest once the
// ring has filled.
char com_consoleBuffer[CONSOLE_BUFFER_LINES][CONSOLE_BUFFER_LINE_SIZE];
int com_consoleBufferCurLine;
int lastErrorTime;
// Clean-ups in the current burst after its first one.
int errorCount;

// Errors shown under "MENU_NOTICE" rather than "MENU_ERROR"; ended by an empty entry.
static const char* const noticeErrors[] = {
    "EXE_SERVER_DISCONNECTED", "EXE_DISCONNECTED",        "EXE_SERVERISFULL",
    "EXE_SIGNEDOUTOFSERVICE",  "EXE_CANNOTJOINSESSION",   "EXE_MULTIPLAYERNOTALLOWED",
    "EXE_MUSTLOGIN",           "MENU_RESETCUSTOMCLASSES", "",
};

// Clean-ups closer together than this count as one burst; a burst's fifth is fatal.
constexpr int ERROR_BURST_MSEC = 100;
// The burst's first clean-up sets the count to 0 and the next four make it 1, 2, 3 and 4; only 4
// exceeds this limit.
constexpr int ERROR_BURST_LIMIT = 3;

// ---- printing --------------------------------------------------------------------------------------

void Com_PrintMessage(int channel, const char* msg, int error)
{
    // A suppressed sound message does not reach the history either.
    if (channel == CON_CHANNEL_SOUND && Dvar_GetBool("com_suppressSoundErrors"))
        return;

    // Only the text is written: the history is read as text, so the rest of a line is never cleared.
    size_t length = strnlen(msg, CONSOLE_BUFFER_LINE_SIZE - 1);
    // The lock covers the line and the index together, so two threads cannot write the same line.
    // The history keeps at most 255 bytes of a message; the outputs below get all of it.
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    char* line = com_consoleBuffer[com_consoleBufferCurLine];
    memcpy(line, msg, length);
    line[length] = 0;
    com_consoleBufferCurLine = (com_consoleBufferCurLine + 1) % CONSOLE_BUFFER_LINES;
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printCaptureForTest)
        com_printCaptureForTest->append(msg);
#endif
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);

    if (channel != CON_CHANNEL_LOGFILEONLY)
    {
        // An unregistered "dedicated" is not a listen client.
        const dvar_s* dedicated = Dvar_FindVar("dedicated");
        // The client console gets the text with its colour code, and the level times 32: 0 for
        // plain, 64 for a warning, 96 for an error.
        if (dedicated && Dvar_IntValue(dedicated) == 0)
            CL_ConsolePrint(0, channel, msg, 0, 0, error * 32);
    }
    // The system print gets the text without its leading colour code: "^1Error: x" becomes "Error:
    // x". Codes further in stay. A lone "^" is kept, since skipping two bytes would pass the
    // terminating zero.
    if (msg[0] == '^' && msg[1])
        msg += 2;
    if (channel == CON_CHANNEL_LOGFILEONLY)
        return;
    if (Dvar_GetBool("com_filter_output") && !Con_IsChannelVisible(CON_DEST_CONSOLE, channel, 3))
        return;
    Sys_Print(msg);
}

static bool Com_PrintsAreDropped()
{
#ifdef BRANDVELL_TEST_HOOKS
    return com_printsDroppedForTest;
#else
    return false;
#endif
}

// The prefix and the formatted text in one message's buffer, printed.
static void Com_PrintAfterPrefix(int channel, const char* prefix, int error, const char* fmt, va_list ap)
{
    if (Com_PrintsAreDropped())
        return;
    // The prefix shares the message's 4096 bytes: after the nine of "^1Error: " the text has 4087,
    // its terminating zero included.
    char msg[MAXPRINTMSG];
    size_t length = strlen(prefix);
    memcpy(msg, prefix, length);
    vsnprintf(msg + length, sizeof(msg) - length, fmt, ap);
    msg[sizeof(msg) - 1] = 0;
    Com_PrintMessage(channel, msg, error);
}

// The prefix and the pieces joined in `cut` bytes (at most a message's size), printed.
static void Com_PrintJoinedAfterPrefix(int channel, const char* prefix, int error, size_t cut,
                                       std::initializer_list<std::string_view> pieces)
{
    char msg[MAXPRINTMSG];
    size_t length = strlen(prefix);
    memcpy(msg, prefix, length);
    // The sizes are unsigned, so cut must be larger than the prefix length; a smaller one would
    // wrap to a huge size.
    Com_JoinText(msg + length, cut - length, pieces);
    Com_PrintMessage(channel, msg, error);
}

void Com_Printf(int channel, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Com_PrintAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, fmt, ap);
    va_end(ap);
}

void Com_PrintText(int channel, const char* text)
{
    // Passing the text as an argument keeps its percent signs literal.
    Com_Printf(channel, "%s", text);
}

void Com_PrintTextOfLength(int channel, const char* text, size_t length)
{
    // The precision bounds the read, so the text needs no terminating zero at its length.
    Com_Printf(channel, "%.*s", static_cast<int>(length), text);
}

// A log-file line reaches only the console history, which keeps a line's size of it.
void Com_PrintLogFileOnly(const char* fmt, ...)
{
    char msg[CONSOLE_BUFFER_LINE_SIZE];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    Com_PrintMessage(CON_CHANNEL_LOGFILEONLY, msg, PRINT_MESSAGE_PLAIN);
}

// Needs a size of at least 1, as the last byte is kept for the terminating zero. The pieces must
// not overlap the output, because memcpy moves them.
char* Com_JoinText(char* out, size_t size, std::initializer_list<std::string_view> pieces)
{
    const char* end = out + size - 1;
    for (std::string_view piece : pieces)
    {
        // With size 8, "abcde" and "fgh" give 5 bytes and then min(3, 2) = 2: "abcdefg". Once the
        // buffer is full, later pieces add nothing.
        size_t n = std::min(piece.size(), size_t(end - out));
        memcpy(out, piece.data(), n);
        out += n;
    }
    *out = 0;
    // This is the position of the terminating zero, so a caller can go on writing there.
    return out;
}

void Com_PrintLogFileOnlyJoined(std::initializer_list<std::string_view> pieces)
{
    char msg[CONSOLE_BUFFER_LINE_SIZE];
    Com_JoinText(msg, sizeof(msg), pieces);
    Com_PrintMessage(CON_CHANNEL_LOGFILEONLY, msg, PRINT_MESSAGE_PLAIN);
}

// Com_PrintMessage itself holds back only the sound channel; without this test effects warnings
// would still appear while sound errors are suppressed.
static bool Com_WarningIsSuppressed(int channel)
{
    return (channel == CON_CHANNEL_SOUND || channel == CON_CHANNEL_FX) &&
           Dvar_GetBool("com_suppressSoundErrors");
}

void Com_DPrintf(int channel, const char* fmt, ...)
{
    // Tested before formatting, so a debug print costs only the dvar lookup when developer is 0.
    if (!Dvar_GetInt("developer"))
        return;
    char msg[MAXPRINTMSG];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    msg[sizeof(msg) - 1] = 0;
    Com_Printf(channel, "%s", msg);
}

void Com_PrintWarning(int channel, const char* fmt, ...)
{
    if (Com_WarningIsSuppressed(channel))
        return;
    va_list ap;
    va_start(ap, fmt);
    Com_PrintAfterPrefix(channel, "^3", PRINT_MESSAGE_WARNING, fmt, ap);
    va_end(ap);
}

// Only the format is searched, not the finished text: with "%s" and an argument that says "error",
// the "Error: " prefix is still added.
void Com_PrintError(int channel, const char* fmt, ...)
{
    // A format that already says "error" is not given a second one.
    const char* prefix = I_stristr(fmt, "error") ? "^1" : "^1Error: ";
    ++com_errorPrintsCount;
    va_list ap;
    va_start(ap, fmt);
    Com_PrintAfterPrefix(channel, prefix, PRINT_MESSAGE_ERROR, fmt, ap);
    va_end(ap);
}

void Com_PrintJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    if (!Com_PrintsAreDropped())
        Com_PrintJoinedAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, MAXPRINTMSG, pieces);
}

void Com_PrintMessageJoined(int channel, size_t cut, std::initializer_list<std::string_view> pieces)
{
    Com_PrintJoinedAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, cut, pieces);
}

void Com_PrintWarningJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    if (!Com_WarningIsSuppressed(channel) && !Com_PrintsAreDropped())
        Com_PrintJoinedAfterPrefix(channel, "^3", PRINT_MESSAGE_WARNING, MAXPRINTMSG, pieces);
}

// Unlike Com_PrintError, nothing is searched here and "Error: " is always put in front; pieces
// that carry the word themselves go through Com_PrintErrorTitleJoined.
void Com_PrintErrorJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    ++com_errorPrintsCount;
    if (!Com_PrintsAreDropped())
        Com_PrintJoinedAfterPrefix(channel, "^1Error: ", PRINT_MESSAGE_ERROR, MAXPRINTMSG, pieces);
}

void Com_PrintErrorTitleJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    ++com_errorPrintsCount;
    if (!Com_PrintsAreDropped())
        Com_PrintJoinedAfterPrefix(channel, "^1", PRINT_MESSAGE_ERROR, MAXPRINTMSG, pieces);
}

// Splits on backslashes into pairs: "\name\bob\rate\5" prints name with bob, then rate with 5. The
// leading backslash is optional.
void Info_Print(const char* s)
{
    char key[512];
    char value[512];
    if (*s == '\\')
        ++s;
    while (*s)
    {
        int n = 0;
        while (*s && *s != '\\')
        {
            // An overlong key is cut at 511 characters but scanned to its end, so keys and values
            // stay in step.
            if (n < static_cast<int>(sizeof(key)) - 1)
                key[n++] = *s;
            ++s;
        }
        key[n] = 0;
        // The text ended inside a key: "\a\1\b" prints a with 1 and then reports the missing
        // value. "\a\" is not such a case, since a separator follows the key, and it prints an
        // empty value.
        if (!*s)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "MISSING VALUE\n");
            return;
        }
        ++s;
        n = 0;
        while (*s && *s != '\\')
        {
            if (n < static_cast<int>(sizeof(value)) - 1)
                value[n++] = *s;
            ++s;
        }
        value[n] = 0;
        if (*s)
            ++s;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%-20s%s\n", key, value);
    }
}

// ---- errors ----------------------------------------------------------------------------------------

ComErrorSite::ComErrorSite()
{
    // A thread without a jump buffer has null in this slot and nothing is counted. The destructor
    // also runs while an error unwinds, so the depth comes back down on that path too.
    if (auto* jb = static_cast<ComJumpBuffer*>(Sys_GetValue(THREAD_VALUE_COM_ERROR)))
        ++jb->armed;
}

ComErrorSite::~ComErrorSite()
{
    if (auto* jb = static_cast<ComJumpBuffer*>(Sys_GetValue(THREAD_VALUE_COM_ERROR)))
        --jb->armed;
}

[[noreturn]] static void Com_UnwindToJumpBuffer()
{
    // The armed depth is not consulted: the throw goes to the nearest try block that catches it,
    // and without one the language ends the program through std::terminate.
    throw ComErrorUnwind{-1};
}

static void Com_PinConsole()
{
    if (!com_fixedConsolePosition)
    {
        com_fixedConsolePosition = 1;
        CL_ConsoleFixPosition();
    }
}

void Com_Error(errorParm_t code, const char* fmt, ...)
{
    // Serialises errors from different threads, as they share one message buffer and one entered
    // flag.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    // Still set when an earlier error has not been cleaned up yet, whichever thread raised it. The
    // older message is the one reported, because the new one has not been formatted.
    if (com_errorEntered)
        Sys_Error("recursive error after: %s", com_errorMessage);
    com_errorEntered = 1;

    va_list ap;
    va_start(ap, fmt);
    vsnprintf(com_errorMessage, sizeof(com_errorMessage), fmt, ap);
    va_end(ap);
    com_errorMessage[sizeof(com_errorMessage) - 1] = 0;

    Blackbox_Alert(__FILE__, __LINE__, 4, com_errorMessage);

    switch (code)
    {
    // With the UI running, these two levels show the message and return, so the code after the
    // call goes on. Without it they become a drop and unwind.
    case ERR_SCRIPT:
    case ERR_LOCALIZATION:
        Com_PinConsole();
        if (cls.uiStarted)
        {
            Com_SetErrorMessage(com_errorMessage);
            cls.scriptError = 1;
            // Cleared on the returning path because no clean-up follows; left set, the next error
            // would count as recursive.
            com_errorEntered = 0;
            Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
            return;
        }
        code = ERR_DROP;
        break;
    // Places the console without looking at the flag, then goes on as a drop. The flag keeps
    // Com_ErrorCleanup from placing it again.
    case ERR_SCRIPT_DROP:
        com_fixedConsolePosition = 1;
        CL_ConsoleFixPosition();
        code = ERR_DROP;
        break;
    case ERR_MAPLOADERRORSUMMARY:
        Com_PinConsole();
        // Off the main thread, or without the UI, the level stays as it is and unwinds;
        // Com_ErrorCleanup does not list it among the survivable ones, so it ends in Sys_Error.
        if (cls.uiStarted && Sys_IsMainThread())
        {
            Com_SetErrorMessage(com_errorMessage);
            UI_SetActiveMenu(0, UIMENU_PREGAME);
            com_errorEntered = 0;
            Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
            return;
        }
        break;
    default:
        com_fixedConsolePosition = 0;
        break;
    }

    errorcode = code;
    // Released before the throw, which would otherwise leave the lock held. com_errorEntered
    // remains 1, so a Com_Error raised by the calls below ends in Sys_Error.
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);

    SV_EndSaveGame();
    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "Com_ERROR: %s", com_errorMessage);
    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n\n");
    Com_UnwindToJumpBuffer();
}

void Com_ClearTempMemory()
{
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
}

// Expects the stack to be unwound already, with com_errorMessage and errorcode as Com_Error left
// them.
void Com_ErrorCleanup()
{
    LargeLocalReset();
    R_PopRemoteScreenUpdate();
    Com_SyncThreads();
    R_ComErrorCleanup();
    Cmd_ComErrorCleanup();
    G_FlushCommandNotifies();
    Dvar_SetInAutoExec(false);
    DB_Cleanup();
    Com_ClearTempMemory();
    BG_ShutdownFire();
    Dvar_SetIntByName("cl_paused", 0);
    WriteSaveToDeviceCleanup();

    char unlocalized[MAXPRINTMSG];
    // Copied before Com_SetErrorMessage puts the translated text into com_errorMessage; the dvar
    // and the shutdown calls below need the untranslated one.
    I_strncpyz(unlocalized, com_errorMessage, sizeof(unlocalized));
    const dvar_s* errorMessageRef =
        Dvar_RegisterString("com_errorMessageRef", "", 0x40, "Most recent error message, unlocalized");
    Dvar_SetString(errorMessageRef, unlocalized);

    if (errorcode != ERR_DISCONNECT)
    {
        // A drop does not open the error menu here, but its message is still set below.
        if (cls.uiStarted && errorcode != ERR_DROP)
            UI_SetActiveMenu(0, UI_GetMenuScreenForError());
        Com_SetErrorMessage(com_errorMessage);
    }
    else if (com_errorMessage[0])
    {
        // A disconnect only has its text translated in place, without setting the error message
        // and title dvars. Where no translation comes back, the text stays as it is.
        if (const char* translated = SEH_LocalizeTextMessage(com_errorMessage, "error message", LOCMSG_NOERR))
            I_strncpyz(com_errorMessage, translated, sizeof(com_errorMessage));
    }

    SND_ErrorCleanup();
    Com_ResetParseSessions();
    WriteSaveToDeviceCleanup();
    FS_ResetFiles();

    if (errorcode == ERR_DROP)
        Cbuf_Init();

    int now = Sys_Milliseconds();
    // The gap is measured from the previous clean-up, not from the burst's start. Clean-ups at
    // 1000, 1050, 1120, 1180 and 1260 ms are 50 to 80 ms apart, so the last brings the count to 4
    // and turns fatal.
    if (now - lastErrorTime < ERROR_BURST_MSEC)
    {
        if (++errorCount > ERROR_BURST_LIMIT)
            errorcode = ERR_FATAL;
    }
    else
    {
        errorCount = 0;
    }
    lastErrorTime = now;

    // Script and localization errors were turned into drops before the throw, so what stops here
    // is a fatal error, a map load summary or a burst.
    if (errorcode != ERR_DROP && errorcode != ERR_SERVERDISCONNECT && errorcode != ERR_DISCONNECT)
        Sys_Error("%s", com_errorMessage);

    updateScreenCalled = 0;

    switch (errorcode)
    {
    case ERR_SERVERDISCONNECT:
        if (com_errorMessage[0])
            Com_ShutdownInternal(va("EXE_DISCONNECTEDFROMOWNLISTENSERVER %s", com_errorMessage));
        else
            Com_ShutdownInternal("EXE_DISCONNECTEDFROMOWNLISTENSERVER");
        break;
    case ERR_DROP:
        // com_errorMessage holds the text to show by now, while the shutdown below gets the
        // untranslated copy.
        Com_PrintError(CON_CHANNEL_SYSTEM, "********************\nERROR: %s\n********************\n",
                       com_errorMessage);
        // A plain drop arrives with the flag at 0 and places the console here; a script error has
        // already placed it.
        if (cls.uiStarted && !com_fixedConsolePosition)
            CL_ConsoleFixPosition();
        Com_ShutdownInternal(unlocalized);
        // com_errorEntered is still 1 at this point, so Com_Quit_f leaves out its client, server
        // and renderer shutdown.
        if (QuitOnError())
            Com_Quit_f();
        break;
    case ERR_DISCONNECT:
        Com_Printf(CON_CHANNEL_SYSTEM, "********************\nDisconnecting: %s\n********************\n",
                   com_errorMessage);
        Com_ShutdownInternal(unlocalized);
        break;
    default:
        break;
    }

    SaveMemory_CleanupSaveMemory();
    SaveMemory_ShutdownSaveSystem();
    bgs = nullptr;
    com_fixedConsolePosition = 0;
    // Cleared last, so an error raised during the clean-up itself is treated as recursive instead
    // of starting another one.
    com_errorEntered = 0;
}

// Unwinds the caller for an error already pending, leaving its message and level untouched. It
// does nothing when none is.
void Com_CheckError()
{
    if (com_errorEntered)
        Com_UnwindToJumpBuffer();
}

void Com_ErrorAbort()
{
    Sys_Error("%s", com_errorMessage);
}

int Com_ErrorIsNotice(const char* errorMessage)
{
    // The whole text has to match, so a listed reference followed by more words is not a notice.
    // An empty message is not one either: the loop stops at the empty entry before comparing it.
    for (int i = 0; noticeErrors[i][0]; ++i)
    {
        if (!I_stricmp(errorMessage, noticeErrors[i]))
            return 1;
    }
    return 0;
}

void Com_SetErrorMessage(const char* errorMessage)
{
    // Chosen from the untranslated message, since the notice table holds references. A server
    // disconnect is a notice whatever its text.
    const char* title =
        (errorcode == ERR_SERVERDISCONNECT || Com_ErrorIsNotice(errorMessage)) ? "MENU_NOTICE" : "MENU_ERROR";
    const char* text = SEH_LocalizeTextMessage(errorMessage, "error message", LOCMSG_NOERR);
    Com_SetLocalizedErrorMessage(text ? text : errorMessage, title);
}

void Com_SetLocalizedErrorMessage(const char* localizedErrorMessage, const char* titleToken)
{
    // The text may be com_errorMessage itself: keep a copy before anything is registered or set.
    char text[MAXPRINTMSG];
    I_strncpyz(text, localizedErrorMessage, sizeof(text));
    const dvar_s* errorMessageDvar =
        Dvar_RegisterString("com_errorMessage", "", 0x40, "Most recent error message");
    const dvar_s* errorTitleDvar =
        Dvar_RegisterString("com_errorTitle", "", 0x40, "Title of the most recent error message");
    const char* title = SEH_LocalizeTextMessage(titleToken, "error message", LOCMSG_NOERR);
    Dvar_SetString(errorTitleDvar, title ? title : "");
    Dvar_SetString(errorMessageDvar, text);
    // Written back so that the prints in Com_ErrorCleanup show the same text as the dvar.
    I_strncpyz(com_errorMessage, text, sizeof(com_errorMessage));
}

// ---- commands --------------------------------------------------------------------------------------

void Com_Quit_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "quitting...\n");
    R_PopRemoteScreenUpdate();
    Com_SyncThreads();
    // Taken and not released here, so an error raised on another thread waits at Com_Error's entry
    // during the shutdown.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    GScr_Shutdown();
    // With an error pending, the subsystems may have been left halfway through their work by the
    // unwind, so only the script shutdown and Sys_Quit run.
    if (!com_errorEntered)
    {
        Com_ClearTempMemory();
        CL_Shutdown(0);
        SV_Shutdown("EXE_SERVERQUIT");
        CL_ShutdownRef();
        R_Shutdown(1);
        SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1);
        Com_Close();
        IK_Shutdown();
    }
    Sys_Quit();
}

void Com_Error_f()
{
    // Any argument selects the drop; without one the error is fatal and ends the program in
    // Com_ErrorCleanup.
    if (Cmd_Argc() > 1)
        Com_Error(ERR_DROP, PLAIN_TEXT "Testing drop error");
    else
        Com_Error(ERR_FATAL, PLAIN_TEXT "Testing fatal error");
}

void Com_Freeze_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "freeze <seconds>\n");
        return;
    }
    // Text that is not a number gives 0, and the loop then ends as soon as the clock moves on. A
    // negative value does not enter it.
    float seconds = static_cast<float>(atof(Cmd_Argv(1)));
    int start = Sys_Milliseconds();
    // A busy wait: no sleep and no event handling, so the freeze is felt everywhere.
    while (static_cast<float>(Sys_Milliseconds() - start) * 0.001f <= seconds)
    {
    }
}

void Com_Crash_f()
{
    Sys_FatalException("Com_Crash_f");
}

void Com_Assert_f() {}
