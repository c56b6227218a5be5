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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char com_errorMessage[MAXPRINTMSG];
int com_errorEntered;
errorParm_t errorcode;
int com_fixedConsolePosition;
int com_errorPrintsCount;
#ifdef BRANDVELL_TEST_HOOKS
bool com_printsDroppedForTest;
#endif
char com_consoleBuffer[CONSOLE_BUFFER_LINES][CONSOLE_BUFFER_LINE_SIZE];
int com_consoleBufferCurLine;
int lastErrorTime;
int errorCount;

// Errors shown under "MENU_NOTICE" rather than "MENU_ERROR"; ended by an empty entry.
static const char* const noticeErrors[] = {
    "EXE_SERVER_DISCONNECTED", "EXE_DISCONNECTED",        "EXE_SERVERISFULL",
    "EXE_SIGNEDOUTOFSERVICE",  "EXE_CANNOTJOINSESSION",   "EXE_MULTIPLAYERNOTALLOWED",
    "EXE_MUSTLOGIN",           "MENU_RESETCUSTOMCLASSES", "",
};

// Clean-ups closer together than this count as one burst; a burst's fifth is fatal.
constexpr int ERROR_BURST_MSEC = 100;
constexpr int ERROR_BURST_LIMIT = 3;

// ---- printing --------------------------------------------------------------------------------------

// The smaller of two sizes, taken by value: std::min takes its operands by reference, and the address
// checker then keeps each operand in a guarded slot on the stack, marked and cleared on every print.
static size_t Com_Smaller(size_t a, size_t b)
{
    return a < b ? a : b;
}

// The history's next line, written by `write` (a terminated text of at most a line's size) under the
// console's lock. The history is read only as text: the rest of a line is not cleared. Always in line:
// called, it would take `write` by its address, and the address checker guards every such object on the
// stack with zones it marks and clears on each print.
template <typename Write> [[gnu::always_inline]] inline static void Com_WriteConsoleLine(Write write)
{
    Sys_EnterCriticalSection(CRITSECT_CONSOLE);
    write(com_consoleBuffer[com_consoleBufferCurLine]);
    com_consoleBufferCurLine = (com_consoleBufferCurLine + 1) % CONSOLE_BUFFER_LINES;
    Sys_LeaveCriticalSection(CRITSECT_CONSOLE);
}

// `length` bytes of `text` at `out`. Most are short (a listing's flag letters, the spaces and quotes
// between a line's pieces, names and values): those are copied in a few four-byte steps that overlap
// rather than pass the text's end, each checked in line by the address checker, where a library copy is
// checked twice over in a call of its own. (A four-byte check never refuses an access within the text;
// an eight-byte one can, on a text that ends inside its checked span.)
static void Com_CopyText(char* out, const char* text, size_t length)
{
    auto copyFour = [out, text](size_t at)
    {
        uint32_t four;
        memcpy(&four, text + at, sizeof(four));
        memcpy(out + at, &four, sizeof(four));
    };
    if (length >= 4 && length <= 16)
    {
        copyFour(0);
        if (length > 8)
        {
            copyFour(4);
            copyFour(length - 8);
        }
        copyFour(length - 4);
        return;
    }
    switch (length)
    {
    case 3:
        out[2] = text[2];
        [[fallthrough]];
    case 2:
        out[1] = text[1];
        [[fallthrough]];
    case 1:
        out[0] = text[0];
        [[fallthrough]];
    case 0:
        break;
    default:
        memcpy(out, text, length);
        break;
    }
}

// The history's next line: `length` bytes of `msg` (less than a line), ended.
static void Com_KeepConsoleLine(const char* msg, size_t length)
{
    Com_WriteConsoleLine(
        [&](char* line)
        {
            Com_CopyText(line, msg, length);
            line[length] = 0;
        });
}

// The same from a buffer of the print path's own that holds at least a line's size. It is copied in whole
// words up to the text's end: the bytes past the end are the buffer's own, and the history's rest is never
// read. Under the address checker a word's copy is checked in line, where a library copy is checked twice
// over in a call of its own.
static void Com_KeepConsoleLineFromBuffer(const char* buffer, size_t length)
{
    Com_WriteConsoleLine(
        [&](char* line)
        {
            for (size_t at = 0; at <= length; at += sizeof(uint64_t))
            {
                uint64_t word;
                memcpy(&word, buffer + at, sizeof(word));
                memcpy(line + at, &word, sizeof(word));
            }
            line[length] = 0;
        });
}

static size_t Com_LineLength(size_t length)
{
    return Com_Smaller(length, size_t(CONSOLE_BUFFER_LINE_SIZE - 1));
}

static bool Com_MessageIsSuppressed(int channel)
{
    return channel == CON_CHANNEL_SOUND && Dvar_GetBool("com_suppressSoundErrors");
}

// Where a message goes once the history has its line.
static void Com_PassMessageOn(int channel, const char* msg, int error)
{
    // Every printed line reads these two: their records are kept between lines. An unregistered
    // "dedicated" is not a listen client.
    static DvarKeptLookup dedicatedLookup{"dedicated"};
    static DvarKeptLookup filterLookup{"com_filter_output"};
    const dvar_s* dedicated =
        channel != CON_CHANNEL_LOGFILEONLY ? Dvar_FindVarKept(&dedicatedLookup) : nullptr;
    if (dedicated && Dvar_IntValue(dedicated) == 0)
        CL_ConsolePrint(0, channel, msg, 0, 0, error * 32);

    if (msg[0] == '^' && msg[1])
        msg += 2;
    if (channel == CON_CHANNEL_LOGFILEONLY)
        return;
    // An unregistered filter filters nothing. Its value is read only where it exists, so that a print
    // reaches no dvar reader and lights none of its counters where it does not.
    const dvar_s* filter = Dvar_FindVarKept(&filterLookup);
    if (filter && Dvar_BoolValue(filter) && !Con_IsChannelVisible(CON_DEST_CONSOLE, channel, 3))
        return;
    Sys_Print(msg);
}

// Com_PrintMessage of a text whose length the caller knows already.
static void Com_PrintMessageOfLength(int channel, const char* msg, size_t length, int error)
{
    if (Com_MessageIsSuppressed(channel))
        return;
    Com_KeepConsoleLine(msg, Com_LineLength(length));
    Com_PassMessageOn(channel, msg, error);
}

void Com_PrintMessage(int channel, const char* msg, int error)
{
    Com_PrintMessageOfLength(channel, msg, strnlen(msg, CONSOLE_BUFFER_LINE_SIZE - 1), error);
}

// Com_PrintMessage of a text of `length` in a buffer of the print path's own of at least a line's size.
static void Com_PrintMessageFromBuffer(int channel, const char* buffer, size_t length, int error)
{
    if (Com_MessageIsSuppressed(channel))
        return;
    Com_KeepConsoleLineFromBuffer(buffer, Com_LineLength(length));
    Com_PassMessageOn(channel, buffer, error);
}

// A print's text when it needs no formatting: a text made already (the "%s" of it) or a format with
// nothing to convert. Null when it must be formatted; `ap` is left as it was.
static const char* Com_TextMadeAlready(const char* fmt, va_list ap)
{
    if (fmt[0] == '%' && fmt[1] == 's' && !fmt[2])
    {
        va_list text_ap;
        va_copy(text_ap, ap);
        const char* text = va_arg(text_ap, const char*);
        va_end(text_ap);
        return text;
    }
    return strchr(fmt, '%') ? nullptr : fmt;
}

// Most printed lines are short. A short one is put together in a small buffer; only a longer one takes a
// message's 4 KB, whose stack shadow the address checker marks and clears again on every call.
constexpr size_t SHORT_PRINT_SIZE = 256;

// The prefix and the print's text in a buffer of `Size`, printed. With `mustFit` false nothing is
// printed, and false returned, when the text would be cut there; a message's buffer cuts it as before.
template <size_t Size>
static bool Com_PrintAfterPrefixIn(int channel, std::string_view prefix, int error, bool mustFit,
                                   const char* fmt, va_list ap)
{
    char msg[Size];
    memcpy(msg, prefix.data(), prefix.size());
    char* text = msg + prefix.size();
    size_t room = Size - prefix.size();
    size_t length;
    if (const char* made = Com_TextMadeAlready(fmt, ap))
    {
        length = strnlen(made, room - 1);
        if (!mustFit && made[length])
            return false;
        memcpy(text, made, length);
        text[length] = 0;
    }
    else
    {
        va_list format_ap;
        va_copy(format_ap, ap);
        int formatted = vsnprintf(text, room, fmt, format_ap);
        va_end(format_ap);
        if (!mustFit && (formatted < 0 || size_t(formatted) >= room))
            return false;
        msg[Size - 1] = 0;
        // A failed formatting says nothing of what it left.
        length = formatted < 0 ? strlen(text) : Com_Smaller(size_t(formatted), room - 1);
    }
    Com_PrintMessageFromBuffer(channel, msg, prefix.size() + length, error);
    return true;
}

[[gnu::noinline]] static void Com_PrintLongAfterPrefix(int channel, std::string_view prefix, int error,
                                                       const char* fmt, va_list ap)
{
    Com_PrintAfterPrefixIn<MAXPRINTMSG>(channel, prefix, error, true, fmt, ap);
}

static void Com_PrintAfterPrefix(int channel, std::string_view prefix, int error, const char* fmt, va_list ap)
{
    if (!Com_PrintAfterPrefixIn<SHORT_PRINT_SIZE>(channel, prefix, error, false, fmt, ap))
        Com_PrintLongAfterPrefix(channel, prefix, error, fmt, ap);
}

static size_t Com_JoinedLength(std::initializer_list<std::string_view> pieces)
{
    size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    return length;
}

// The prefix and the pieces joined in a buffer of `Size` (cut as Com_JoinText cuts them to `cut`
// bytes), printed.
template <size_t Size>
static void Com_PrintJoinedIn(int channel, std::string_view prefix, int error, size_t cut,
                              std::initializer_list<std::string_view> pieces)
{
    char msg[Size];
    memcpy(msg, prefix.data(), prefix.size());
    const char* end = Com_JoinText(msg + prefix.size(), Com_Smaller(cut, Size) - prefix.size(), pieces);
    Com_PrintMessageFromBuffer(channel, msg, size_t(end - msg), error);
}

[[gnu::noinline]] static void Com_PrintLongJoined(int channel, std::string_view prefix, int error, size_t cut,
                                                  std::initializer_list<std::string_view> pieces)
{
    Com_PrintJoinedIn<MAXPRINTMSG>(channel, prefix, error, cut, pieces);
}

static void Com_PrintJoinedAfterPrefix(int channel, std::string_view prefix, int error, size_t cut,
                                       std::initializer_list<std::string_view> pieces)
{
    if (prefix.size() + Com_JoinedLength(pieces) < SHORT_PRINT_SIZE)
        Com_PrintJoinedIn<SHORT_PRINT_SIZE>(channel, prefix, error, cut, pieces);
    else
        Com_PrintLongJoined(channel, prefix, error, cut, pieces);
}

void Com_Printf(int channel, const char* fmt, ...)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
        return;
#endif
    va_list ap;
    va_start(ap, fmt);
    // A text that fits a message is printed where it stands; a longer one is cut by the formatting.
    const char* text = Com_TextMadeAlready(fmt, ap);
    size_t length = text ? strnlen(text, MAXPRINTMSG) : 0;
    if (text && length < size_t(MAXPRINTMSG))
        Com_PrintMessageOfLength(channel, text, length, PRINT_MESSAGE_PLAIN);
    else
        Com_PrintAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, fmt, ap);
    va_end(ap);
}

void Com_PrintText(int channel, const char* text)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
        return;
#endif
    size_t length = strnlen(text, MAXPRINTMSG);
    if (length < size_t(MAXPRINTMSG))
        Com_PrintMessageOfLength(channel, text, length, PRINT_MESSAGE_PLAIN);
    else
        Com_Printf(channel, "%s", text);
}

void Com_PrintTextOfLength(int channel, const char* text, size_t length)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
        return;
#endif
    Com_PrintMessageOfLength(channel, text, length, PRINT_MESSAGE_PLAIN);
}

// A log-file line reaches only the console history, which keeps a line's size of it: it is formatted
// once, straight to that size (every dvar change writes one).
void Com_PrintLogFileOnly(const char* fmt, ...)
{
    char msg[CONSOLE_BUFFER_LINE_SIZE];
    va_list ap;
    va_start(ap, fmt);
    int formatted = vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    msg[sizeof(msg) - 1] = 0;
    Com_KeepConsoleLineFromBuffer(msg, formatted < 0 ? strlen(msg) : Com_LineLength(size_t(formatted)));
}

char* Com_JoinText(char* out, size_t size, std::initializer_list<std::string_view> pieces)
{
    const char* end = out + size - 1;
    for (std::string_view piece : pieces)
    {
        size_t n = Com_Smaller(piece.size(), size_t(end - out));
        Com_CopyText(out, piece.data(), n);
        out += n;
    }
    *out = 0;
    return out;
}

char* Com_IntText(char* out, int value)
{
    char digits[10];
    int count = 0;
    unsigned int rest = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    do
    {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (value < 0)
        *out++ = '-';
    while (count)
        *out++ = digits[--count];
    *out = 0;
    return out;
}

void Com_PrintLogFileOnlyJoined(std::initializer_list<std::string_view> pieces)
{
    Com_WriteConsoleLine([&](char* line) { Com_JoinText(line, CONSOLE_BUFFER_LINE_SIZE, pieces); });
}

// Whether a warning on the channel is printed at all.
static bool Com_WarningIsPrinted(int channel)
{
    if ((channel == CON_CHANNEL_SOUND || channel == CON_CHANNEL_FX) &&
        Dvar_GetBool("com_suppressSoundErrors"))
        return false;
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
        return false;
#endif
    return true;
}

// Whether an error print is dropped; a dropped one still counts.
static bool Com_ErrorPrintIsDropped()
{
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
    {
        ++com_errorPrintsCount;
        return true;
    }
#endif
    return false;
}

void Com_DPrintf(int channel, const char* fmt, ...)
{
    static DvarKeptLookup developerLookup{"developer"};
    if (!Dvar_IntValue(Dvar_FindVarKept(&developerLookup)))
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
    if (!Com_WarningIsPrinted(channel))
        return;
    va_list ap;
    va_start(ap, fmt);
    Com_PrintAfterPrefix(channel, "^3", PRINT_MESSAGE_WARNING, fmt, ap);
    va_end(ap);
}

void Com_PrintError(int channel, const char* fmt, ...)
{
    if (Com_ErrorPrintIsDropped())
        return;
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
#ifdef BRANDVELL_TEST_HOOKS
    if (com_printsDroppedForTest)
        return;
#endif
    Com_PrintJoinedAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, MAXPRINTMSG, pieces);
}

void Com_PrintMessageJoined(int channel, size_t cut, std::initializer_list<std::string_view> pieces)
{
    Com_PrintJoinedAfterPrefix(channel, "", PRINT_MESSAGE_PLAIN, cut, pieces);
}

void Com_PrintWarningJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    if (!Com_WarningIsPrinted(channel))
        return;
    Com_PrintJoinedAfterPrefix(channel, "^3", PRINT_MESSAGE_WARNING, MAXPRINTMSG, pieces);
}

static void Com_PrintErrorJoinedAfter(int channel, std::string_view prefix,
                                      std::initializer_list<std::string_view> pieces)
{
    if (Com_ErrorPrintIsDropped())
        return;
    ++com_errorPrintsCount;
    Com_PrintJoinedAfterPrefix(channel, prefix, PRINT_MESSAGE_ERROR, MAXPRINTMSG, pieces);
}

void Com_PrintErrorJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    Com_PrintErrorJoinedAfter(channel, "^1Error: ", pieces);
}

void Com_PrintErrorTitleJoined(int channel, std::initializer_list<std::string_view> pieces)
{
    Com_PrintErrorJoinedAfter(channel, "^1", pieces);
}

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
            if (n < static_cast<int>(sizeof(key)) - 1)
                key[n++] = *s;
            ++s;
        }
        key[n] = 0;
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
    if (auto* jb = static_cast<ComJumpBuffer*>(Sys_GetValue(THREAD_VALUE_COM_ERROR)))
        ++jb->armed;
}

ComErrorSite::~ComErrorSite()
{
    if (auto* jb = static_cast<ComJumpBuffer*>(Sys_GetValue(THREAD_VALUE_COM_ERROR)))
        --jb->armed;
}

// The message of `fmt` when it converts only texts, whole numbers and percent signs, as vsnprintf makes
// it; false for anything else. Under the address checker the formatter's checked reading of the format and
// of every text cost a refused input more than the text itself. Out of line, so that it stays out of the
// fuzzers' coverage as listed rather than being counted again inside `Com_Error`.
[[gnu::noinline]] static bool Com_FormatTextsAndNumbers(char* msg, size_t room, const char* fmt, va_list ap)
{
    char* out = msg;
    char* const end = msg + room - 1;
    auto put = [&](const char* text, size_t length)
    {
        size_t n = std::min(length, size_t(end - out));
        memmove(out, text, n);
        out += n;
    };
    for (const char* f = fmt;;)
    {
        const char* percent = strchr(f, '%');
        if (!percent)
        {
            put(f, strlen(f));
            break;
        }
        put(f, size_t(percent - f));
        switch (percent[1])
        {
        case 's':
            if (const char* text = va_arg(ap, const char*))
                put(text, strlen(text));
            else
                return false;
            break;
        case 'd':
        case 'i':
        {
            char digits[12];
            put(digits, size_t(Com_IntText(digits, va_arg(ap, int)) - digits));
            break;
        }
        case '%':
            put("%", 1);
            break;
        default:
            return false;
        }
        f = percent + 2;
    }
    *out = 0;
    return true;
}

static void Com_FormatErrorMessage(char* msg, size_t room, const char* fmt, va_list ap)
{
    va_list formatted;
    va_copy(formatted, ap);
    if (!Com_FormatTextsAndNumbers(msg, room, fmt, ap))
        vsnprintf(msg, room, fmt, formatted);
    va_end(formatted);
}

[[noreturn]] static void Com_UnwindToJumpBuffer()
{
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
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    if (com_errorEntered)
        Sys_Error("recursive error after: %s", com_errorMessage);
    com_errorEntered = 1;

    va_list ap;
    va_start(ap, fmt);
    Com_FormatErrorMessage(com_errorMessage, sizeof(com_errorMessage), fmt, ap);
    va_end(ap);
    com_errorMessage[sizeof(com_errorMessage) - 1] = 0;

    Blackbox_Alert(__FILE__, __LINE__, 4, com_errorMessage);

    switch (code)
    {
    case ERR_SCRIPT:
    case ERR_LOCALIZATION:
        Com_PinConsole();
        if (cls.uiStarted)
        {
            Com_SetErrorMessage(com_errorMessage);
            cls.scriptError = 1;
            com_errorEntered = 0;
            Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
            return;
        }
        code = ERR_DROP;
        break;
    case ERR_SCRIPT_DROP:
        com_fixedConsolePosition = 1;
        CL_ConsoleFixPosition();
        code = ERR_DROP;
        break;
    case ERR_MAPLOADERRORSUMMARY:
        Com_PinConsole();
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
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);

    SV_EndSaveGame();
    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n");
    Com_PrintJoined(CON_CHANNEL_SYSTEM, {"Com_ERROR: ", com_errorMessage});
    Com_Printf(CON_CHANNEL_SYSTEM, "\n====================================================\n\n");
    // Thrown here rather than through Com_UnwindToJumpBuffer: one frame fewer to unwind, and one
    // stack clean-up of the address checker fewer, for every refused input a reader reports.
    throw ComErrorUnwind{-1};
}

void Com_ClearTempMemory()
{
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
}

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
    I_strncpyz(unlocalized, com_errorMessage, sizeof(unlocalized));
    const dvar_s* errorMessageRef =
        Dvar_RegisterString("com_errorMessageRef", "", 0x40, "Most recent error message, unlocalized");
    Dvar_SetString(errorMessageRef, unlocalized);

    if (errorcode != ERR_DISCONNECT)
    {
        if (cls.uiStarted && errorcode != ERR_DROP)
            UI_SetActiveMenu(0, UI_GetMenuScreenForError());
        Com_SetErrorMessage(com_errorMessage);
    }
    else if (com_errorMessage[0])
    {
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
        Com_PrintError(CON_CHANNEL_SYSTEM, "********************\nERROR: %s\n********************\n",
                       com_errorMessage);
        if (cls.uiStarted && !com_fixedConsolePosition)
            CL_ConsoleFixPosition();
        Com_ShutdownInternal(unlocalized);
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
    com_errorEntered = 0;
}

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
    for (int i = 0; noticeErrors[i][0]; ++i)
    {
        if (!I_stricmp(errorMessage, noticeErrors[i]))
            return 1;
    }
    return 0;
}

void Com_SetErrorMessage(const char* errorMessage)
{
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
    I_strncpyz(com_errorMessage, text, sizeof(com_errorMessage));
}

// ---- commands --------------------------------------------------------------------------------------

void Com_Quit_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "quitting...\n");
    R_PopRemoteScreenUpdate();
    Com_SyncThreads();
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    GScr_Shutdown();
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
