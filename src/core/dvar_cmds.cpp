// Dvar console commands, the console's query-or-set rule for a dvar name, the dump and the config text.
// Command output goes to channel 0 unless stated otherwise.
#include "core/dvar_cmds.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"

#include <cstdlib>
#include <cstring>

constexpr int DVAR_COMBINED_SIZE = 4096;
static const char* const EXTERNAL_DVAR_DESCRIPTION = "External Dvar";

// Longest text the words make together: a word that would reach it is left out with all after it.
constexpr size_t DVAR_COMBINED_LIMIT = DVAR_COMBINED_SIZE - 3;

void Dvar_GetCombinedString(char* combined, int first)
{
    combined[0] = 0;
    int len = 0;
    int argc = Cmd_Argc();
    for (int i = first; i < argc; ++i)
    {
        const char* word = Cmd_Argv(i);
        int wordLen = static_cast<int>(strlen(word));
        if (len + wordLen + 1 >= DVAR_COMBINED_SIZE - 2)
            break;
        // Appended at the known end: a bounded copy per word would fill the rest of the buffer each time.
        memcpy(combined + len, word, static_cast<size_t>(wordLen));
        len += wordLen;
        if (i != argc - 1)
            combined[len++] = ' ';
        combined[len] = 0;
    }
}

namespace
{
// The words from `first` on where the tokenizer left them. They mostly lie one after the other in its
// text pool, each ended by its NUL, so that their combined text is that stretch of the pool with each
// word's NUL made a space: one copy, where a long set's hundreds of words would each be measured twice
// and copied on their own.
struct DvarWordRun
{
    const char* start; // the first word
    size_t length;     // up to the last word's end
    bool ordered;      // each word starts after the one before it
};
} // namespace

static DvarWordRun Dvar_WordRun(int first)
{
    int argc = Cmd_Argc();
    const char* const* argv = cmd_args.currentArgv;
    const auto at = [argv](int i) { return reinterpret_cast<uintptr_t>(argv[i]); };
    uintptr_t start = at(first);
    uintptr_t last = at(argc - 1);
    // Accumulated without a branch per word: one test for the whole line.
    uintptr_t unordered = (last - start) >> (sizeof(uintptr_t) * 8 - 1);
    for (int i = first + 1; i < argc; ++i)
        unordered |= (at(i) - at(i - 1) - 1) >> (sizeof(uintptr_t) * 8 - 1);
    if (unordered)
        return {argv[first], 0, false};
    return {argv[first], static_cast<size_t>(last - start) + strlen(argv[argc - 1]), true};
}

// The combined text of an ordered run shorter than the limit, into `combined` (length + 1 bytes); false,
// with `combined` to be made word by word, when the words do not lie exactly so.
static bool Dvar_CombineWordRun(const DvarWordRun& run, int first, char* combined)
{
    if (!run.ordered || run.length >= DVAR_COMBINED_LIMIT)
        return false;
    memcpy(combined, run.start, run.length);
    combined[run.length] = 0;
    int argc = Cmd_Argc();
    const char* const* argv = cmd_args.currentArgv;
    unsigned char ends = 0; // the bytes before each later word: its NULs when the words are a run
    for (int i = first + 1; i < argc; ++i)
    {
        char* end = combined + (argv[i] - run.start) - 1;
        ends |= static_cast<unsigned char>(*end);
        *end = ' ';
    }
    // And no word ends early.
    return !ends && strlen(combined) == run.length;
}

// Passes `use` the words from `first` on put together. Most lines are short: only a longer one takes the
// whole buffer, whose stack shadow the address checker marks and clears again on every call.
template <size_t Size, typename Use>
static auto Dvar_WithCombinedStringIn(int first, const DvarWordRun& run, Use use)
{
    char combined[Size];
    if (!Dvar_CombineWordRun(run, first, combined))
        Dvar_GetCombinedString(combined, first);
    return use(static_cast<const char*>(combined));
}

template <typename Use>
[[gnu::noinline]] static auto Dvar_WithLongCombinedString(int first, const DvarWordRun& run, Use use)
{
    return Dvar_WithCombinedStringIn<DVAR_COMBINED_SIZE>(first, run, use);
}

template <typename Use> static auto Dvar_WithCombinedString(int first, Use use)
{
    constexpr size_t SHORT_COMBINED_SIZE = 256;
    int argc = Cmd_Argc();
    if (first >= argc)
        return Dvar_WithCombinedStringIn<SHORT_COMBINED_SIZE>(first, DvarWordRun{nullptr, 0, false}, use);
    DvarWordRun run = Dvar_WordRun(first);
    // One word that the buffer holds whole is the combined text itself; it stays put while the command
    // runs.
    if (argc == first + 1 && run.length < DVAR_COMBINED_LIMIT)
        return use(Cmd_Argv(first));
    if (!run.ordered || run.length >= SHORT_COMBINED_SIZE)
        return Dvar_WithLongCombinedString(first, run, use);
    return Dvar_WithCombinedStringIn<SHORT_COMBINED_SIZE>(first, run, use);
}

bool Dvar_Command()
{
    const dvar_s* dvar = Dvar_FindVar(Cmd_Argv(0));
    if (!dvar)
        return false;
    if (Cmd_Argc() == 1)
    {
        const char* value = Dvar_DisplayableValue(dvar);
        const char* reset = Dvar_DisplayableResetValue(dvar);
        Com_PrintJoined(CON_CHANNEL_DONT_FILTER,
                        {"\"", dvar->name, "\" is: \"", value, "^7\" default: \"", reset, "^7\"\n"});
        if (Dvar_HasLatchedValue(dvar))
            Com_PrintJoined(CON_CHANNEL_DONT_FILTER,
                            {"latched: \"", Dvar_DisplayableLatchedValue(dvar), "\"\n"});
        Dvar_PrintDomain(dvar->type, dvar->domain);
        return true;
    }
    Dvar_WithCombinedString(1, [&](const char* combined) { Dvar_SetCommandOfVar(dvar, combined); });
    return true;
}

// ---- toggling --------------------------------------------------------------------------------------

// A domain that holds 0 and 1 toggles between them; any other toggles between its two ends.
template <typename T> static T Dvar_ToggledValue(T current, T min, T max)
{
    if (min <= T(0) && max >= T(1))
        return current == T(0) ? T(1) : T(0);
    return current == min ? max : min;
}

static bool Dvar_ToggleSimple(const dvar_s* dvar)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        Dvar_SetBoolFromSource(dvar, !dvar->current.enabled, DVAR_SOURCE_EXTERNAL);
        return true;
    case DVAR_TYPE_INT:
        Dvar_SetIntFromSource(
            dvar,
            Dvar_ToggledValue(dvar->current.integer, dvar->domain.integer.min, dvar->domain.integer.max),
            DVAR_SOURCE_EXTERNAL);
        return true;
    case DVAR_TYPE_FLOAT:
        Dvar_SetFloatFromSource(
            dvar, Dvar_ToggledValue(dvar->current.value, dvar->domain.value.min, dvar->domain.value.max),
            DVAR_SOURCE_EXTERNAL);
        return true;
    case DVAR_TYPE_ENUM:
        if (dvar->domain.enumeration.stringCount)
            Dvar_SetIntFromSource(dvar, (dvar->current.integer + 1) % dvar->domain.enumeration.stringCount,
                                  DVAR_SOURCE_EXTERNAL);
        return true;
    default:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'toggle' with no arguments makes no sense for dvar '%s'\n",
                   dvar->name);
        return false;
    }
}

// A cycle word; for an enumeration a valid decimal index stands for its name.
static const char* Dvar_CycleWord(const dvar_s* dvar, int argIndex)
{
    const char* word = Cmd_Argv(argIndex);
    if (dvar->type == DVAR_TYPE_ENUM)
    {
        const char* name = Dvar_IndexStringToEnumString(dvar, word);
        if (*name)
            return name;
    }
    return word;
}

// Passes `use` a copy of `text` (at most DVAR_COMBINED_SIZE - 1 characters of it), which stays put while
// dvars are set: a value's text may be a formatting buffer or a string that a set releases. Most texts
// are short: only a longer one takes the whole buffer, whose stack shadow the address checker marks and
// clears again on every call.
template <size_t Size, typename Use> static auto Dvar_WithTextCopyIn(const char* text, size_t length, Use use)
{
    char copy[Size];
    memcpy(copy, text, length);
    copy[length] = 0;
    return use(static_cast<const char*>(copy));
}

template <typename Use>
[[gnu::noinline]] static auto Dvar_WithLongTextCopy(const char* text, size_t length, Use use)
{
    return Dvar_WithTextCopyIn<DVAR_COMBINED_SIZE>(text, length, use);
}

template <typename Use> static auto Dvar_WithTextCopy(const char* text, Use use)
{
    constexpr size_t SHORT_COPY_SIZE = 256;
    size_t length = strnlen(text, DVAR_COMBINED_SIZE - 1);
    if (length >= SHORT_COPY_SIZE)
        return Dvar_WithLongTextCopy(text, length, use);
    return Dvar_WithTextCopyIn<SHORT_COPY_SIZE>(text, length, use);
}

// The cycle of "toggle <dvar> <value>...": the value after the current one, else the first.
// A set by its name would find this same record: nothing here registers a dvar.
[[gnu::noinline]] static void Dvar_ToggleCycle(const dvar_s* dvar, int argc)
{
    Dvar_WithTextCopy(Dvar_DisplayableValue(dvar),
                      [&](const char* current)
                      {
                          for (int i = 2; i + 1 < argc; ++i)
                          {
                              if (!I_stricmp(current, Dvar_CycleWord(dvar, i)))
                              {
                                  Dvar_SetCommandOfVar(dvar, Cmd_Argv(i + 1));
                                  return;
                              }
                          }
                          Dvar_SetCommandOfVar(dvar, Dvar_CycleWord(dvar, 2));
                      });
}

// The dvar toggled, or null when nothing was.
static const dvar_s* Dvar_ToggleInternal()
{
    int argc = Cmd_Argc();
    if (argc < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <variable> <optional value sequence>\n", Cmd_Argv(0));
        return nullptr;
    }
    const char* dvarName = Cmd_Argv(1);
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (!dvar)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "toggle failed: dvar '%s' not found.\n", dvarName);
        return nullptr;
    }
    if (argc == 2)
        return Dvar_ToggleSimple(dvar) ? dvar : nullptr;
    Dvar_ToggleCycle(dvar, argc);
    return dvar;
}

static void Dvar_Toggle_f()
{
    Dvar_ToggleInternal();
}

static void Dvar_TogglePrint_f()
{
    const dvar_s* dvar = Dvar_ToggleInternal();
    if (!dvar)
        return;
    Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {dvar->name, " toggled to ", Dvar_DisplayableValue(dvar), "\n"});
}

// ---- setting ---------------------------------------------------------------------------------------

// The variable a set-style command names: null, with the usage or the bad name printed, when the line
// has fewer than `minArgs` words or the name is not a valid dvar name.
static const char* Dvar_SetCommandName(int minArgs, const char* usage)
{
    if (Cmd_Argc() < minArgs)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return nullptr;
    }
    const char* dvarName = Cmd_Argv(1);
    if (!Dvar_IsValidName(dvarName))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "invalid variable name: %s\n", dvarName);
        return nullptr;
    }
    return dvarName;
}

// "set"; the record set, or null with `named` false when the line names no valid variable.
static const dvar_s* Dvar_SetFromLine(bool* named)
{
    const char* dvarName = Dvar_SetCommandName(3, "USAGE: set <variable> <value>\n");
    *named = dvarName != nullptr;
    if (!dvarName)
        return nullptr;
    return Dvar_WithCombinedString(2,
                                   [&](const char* combined) { return Dvar_SetCommand(dvarName, combined); });
}

void Dvar_Set_f()
{
    bool named;
    Dvar_SetFromLine(&named);
}

// "set" that then marks the dvar with a flag: the one set, or one of the refused name.
static void Dvar_SetFlagged(const char* usage, uint16_t flag)
{
    if (Cmd_Argc() < 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    bool named;
    const dvar_s* dvar = Dvar_SetFromLine(&named);
    if (!named)
        dvar = Dvar_FindVar(Cmd_Argv(1));
    if (dvar && flag)
        Dvar_AddFlags(dvar, flag);
}

static void Dvar_SetU_f()
{
    Dvar_SetFlagged("USAGE: setu <variable> <value>\n", DVAR_USERINFO);
}

static void Dvar_SetS_f()
{
    Dvar_SetFlagged("USAGE: sets <variable> <value>\n", DVAR_SERVERINFO);
}

void Dvar_SetA_f()
{
    Dvar_SetFlagged("USAGE: seta <variable> <value>\n", 0);
}

static void Dvar_SetW_f()
{
    Dvar_SetFlagged("USAGE: setw <variable> <value>\n", DVAR_ARCHIVE);
}

static void Dvar_SetWC_f()
{
    Dvar_SetFlagged("USAGE: setwc <variable> <value>\n", DVAR_COMMON_ARCHIVE);
}

static void Dvar_SetFromDvar_f()
{
    if (Cmd_Argc() != 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: setfromdvar <dest_dvar> <source_dvar>\n");
        return;
    }
    const dvar_s* source = Dvar_FindVar(Cmd_Argv(2));
    if (!source)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' doesn't exist\n", Cmd_Argv(2));
        return;
    }
    Dvar_WithTextCopy(Dvar_DisplayableValue(source),
                      [](const char* value) { Dvar_SetCommand(Cmd_Argv(1), value); });
}

static void Dvar_SetFromLocalizedStr_f()
{
    const char* dvarName = Dvar_SetCommandName(3, "USAGE: setFromLocalizedString <variable> <string>\n");
    if (!dvarName)
        return;
    char combined[DVAR_COMBINED_SIZE];
    Dvar_GetCombinedString(combined, 2);
    if (combined[0] == '@')
    {
        const char* localized = SEH_LocalizeTextMessage(combined + 1, "dvar string", LOCMSG_NOERR);
        if (localized && *localized)
        {
            char copy[DVAR_COMBINED_SIZE];
            I_strncpyz(copy, localized, sizeof(copy));
            I_strncpyz(combined, copy, sizeof(combined));
        }
    }
    Dvar_SetCommand(dvarName, combined);
}

static void Dvar_SetToTime_f()
{
    const char* dvarName = Dvar_SetCommandName(2, "USAGE: set <variable>\n");
    if (!dvarName)
        return;
    char text[32];
    Com_sprintf(text, sizeof(text), "%i", Sys_Milliseconds());
    Dvar_SetCommand(dvarName, text);
}

static void Dvar_Reset_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: reset <variable>\n");
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(Cmd_Argv(1));
    if (dvar)
        Dvar_Reset(dvar, DVAR_SOURCE_EXTERNAL);
}

// ---- registering from the console ------------------------------------------------------------------

static bool Dvar_IsExternalString(const dvar_s* dvar)
{
    return (dvar->flags & DVAR_EXTERNAL) && dvar->type == DVAR_TYPE_STRING;
}

static void Dvar_RegisterBool_f()
{
    if (Cmd_Argc() != 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default>\n", Cmd_Argv(0));
        return;
    }
    const char* dvarName = Cmd_Argv(1);
    bool value = atoi(Cmd_Argv(2)) != 0;
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (dvar && !Dvar_IsExternalString(dvar))
    {
        if (dvar->type != DVAR_TYPE_BOOL)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a boolean dvar\n", dvar->name);
        return;
    }
    Dvar_RegisterBool(dvarName, value, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
}

static void Dvar_RegisterInt_f()
{
    if (Cmd_Argc() != 5)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char* dvarName = Cmd_Argv(1);
    int value = atoi(Cmd_Argv(2));
    int min = atoi(Cmd_Argv(3));
    int max = atoi(Cmd_Argv(4));
    if (min > max)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %i should not be greater than max %i\n", dvarName,
                   min, max);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (dvar && !Dvar_IsExternalString(dvar))
    {
        if (dvar->type != DVAR_TYPE_INT && dvar->type != DVAR_TYPE_ENUM)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not an integer dvar\n", dvar->name);
        return;
    }
    Dvar_RegisterInt(dvarName, value, min, max, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
}

static void Dvar_RegisterFloat_f()
{
    if (Cmd_Argc() != 5)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char* dvarName = Cmd_Argv(1);
    auto value = static_cast<float>(atof(Cmd_Argv(2)));
    auto min = static_cast<float>(atof(Cmd_Argv(3)));
    auto max = static_cast<float>(atof(Cmd_Argv(4)));
    if (min > max)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %g should not be greater than max %g\n", dvarName,
                   min, max);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (dvar && !Dvar_IsExternalString(dvar))
    {
        if (dvar->type != DVAR_TYPE_FLOAT)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a float dvar\n", dvar->name);
        return;
    }
    Dvar_RegisterFloat(dvarName, value, min, max, DVAR_EXTERNAL, EXTERNAL_DVAR_DESCRIPTION);
}

// ---- listing and dumping ---------------------------------------------------------------------------

static void Dvar_ListSingle(const dvar_s* dvar, void* userData)
{
    const char* match = static_cast<const char*>(userData);
    if (match && !Com_Filter(match, dvar->name, 0))
        return;
    // Each flag is a print of its own, as each is a console line of its own. The letter or the space is
    // picked by the flag's bit rather than by a test: every listed dvar shows all of them.
    unsigned int flags = dvar->flags;
    auto bit = [flags](uint16_t flag) { return (flags / flag) & 1u; };
    static const char* const server[2] = {" ", "S"};
    static const char* const user[2] = {" ", "U"};
    static const char* const readOnly[2] = {" ", "R"};
    static const char* const init[2] = {" ", "I"};
    static const char* const latch[2] = {" ", "L"};
    static const char* const cheat[2] = {" ", "C"};
    auto letter = [](const char* text) { Com_PrintTextOfLength(CON_CHANNEL_DONT_FILTER, text, 1); };
    letter(server[bit(DVAR_SERVERINFO) | bit(DVAR_SCRIPTINFO)]);
    letter(user[bit(DVAR_USERINFO)]);
    letter(readOnly[bit(DVAR_ROM)]);
    letter(init[bit(DVAR_INIT)]);
    letter(" ");
    letter(latch[bit(DVAR_LATCH)]);
    letter(cheat[bit(DVAR_CHEAT)]);
    Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {" ", dvar->name, " \"", Dvar_DisplayableValue(dvar), "\"\n"});
}

// "\n<count> total <kind>dvars\n", the listing's last line.
static void Dvar_PrintListTotal(int count, std::string_view kind)
{
    char digits[12];
    Com_IntText(digits, count);
    Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {"\n", digits, " total ", kind, "dvars\n"});
}

static void Dvar_List_f()
{
    const char* match = Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr;
    Dvar_ForEach(Dvar_ListSingle, const_cast<char*>(match));
    Dvar_PrintListTotal(Dvar_GetCount(), "");
}

static void SavedDvar_ListSingle(const dvar_s* dvar, void* userData)
{
    if (!(dvar->flags & DVAR_SAVED))
        return;
    Com_PrintJoined(CON_CHANNEL_DONT_FILTER, {" ", dvar->name, " \"", Dvar_DisplayableValue(dvar), "\"\n"});
    ++*static_cast<int*>(userData);
}

static void SavedDvar_List_f()
{
    int count = 0;
    Dvar_ForEach(SavedDvar_ListSingle, &count);
    Dvar_PrintListTotal(count, "SAVED ");
}

namespace
{
struct DvarDumpInfo
{
    int count;
    int channel;
    const char* match;
};
} // namespace

static void Dvar_DumpSingle(const dvar_s* dvar, void* userData)
{
    auto* info = static_cast<DvarDumpInfo*>(userData);
    ++info->count;
    if (info->match && !Com_Filter(info->match, dvar->name, 0))
        return;
    // A dump line is cut to 2,047 characters. The current value's text is read first: the two values'
    // texts are in different formatting buffers.
    constexpr size_t DUMP_LINE_SIZE = 2048;
    const char* current = Dvar_DisplayableValue(dvar);
    if (Dvar_HasLatchedValue(dvar))
        Com_PrintMessageJoined(info->channel, DUMP_LINE_SIZE,
                               {"      ", dvar->name, " \"", current, "\" -- latched \"",
                                Dvar_DisplayableLatchedValue(dvar), "\"\n"});
    else
        Com_PrintMessageJoined(info->channel, DUMP_LINE_SIZE, {"      ", dvar->name, " \"", current, "\"\n"});
}

// In line in the command, as it always was: the command's channel is fixed, so its dump takes no test of
// the log-file channel and lights no counters of its own.
[[gnu::always_inline]] inline static void Dvar_DumpOnChannel(int channel, const char* match)
{
    if (channel == CON_CHANNEL_LOGFILEONLY && !Dvar_GetInt("com_logfile"))
        return;
    // The rulers are plain texts of known length; the counts line is a message, printed even where the
    // prints are dropped.
    static constexpr std::string_view top =
        "=============================== DVAR DUMP ========================================\n";
    static constexpr std::string_view bottom =
        "=============================== END DVAR DUMP =====================================\n";
    Com_PrintTextOfLength(channel, top.data(), top.size());
    DvarDumpInfo info{0, channel, match};
    Dvar_ForEach(Dvar_DumpSingle, &info);
    char total[12];
    char indexes[12];
    Com_IntText(total, info.count);
    Com_IntText(indexes, Dvar_GetCount());
    Com_PrintMessageJoined(channel, MAXPRINTMSG, {"\n", total, " total dvars\n", indexes, " dvar indexes\n"});
    Com_PrintTextOfLength(channel, bottom.data(), bottom.size());
}

void Com_DvarDump(int channel, const char* match)
{
    Dvar_DumpOnChannel(channel, match);
}

static void Dvar_Dump_f()
{
    Dvar_DumpOnChannel(CON_CHANNEL_DONT_FILTER, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
}

// ---- config text -----------------------------------------------------------------------------------

namespace
{
// What a config text holds, settled once for the walk rather than for each dvar it passes.
struct DvarConfigWalk
{
    void (*emit)(const char* line, void* userData);
    void* userData;
    uint16_t flagsTested; // of these flags, a dvar of the text has exactly `flagsHeld`
    uint16_t flagsHeld;
    std::string_view command;
    DvarValue dvar_s::*value; // the latched or the reset value
};
} // namespace

// A line is put together in a buffer of `Size`, cut as a message is. Most lines are short: only a long
// one takes a message's buffer, whose stack shadow the address checker marks and clears on every call.
constexpr size_t DVAR_SHORT_LINE_SIZE = 256;

template <size_t Size>
static void Dvar_EmitConfigLine(const DvarConfigWalk* walk, std::initializer_list<std::string_view> pieces)
{
    char line[Size];
    Com_JoinText(line, Size, pieces);
    walk->emit(line, walk->userData);
}

[[gnu::noinline]] static void Dvar_EmitLongConfigLine(const DvarConfigWalk* walk,
                                                      std::initializer_list<std::string_view> pieces)
{
    Dvar_EmitConfigLine<MAXPRINTMSG>(walk, pieces);
}

static void Dvar_ConfigLineSingle(const dvar_s* dvar, void* userData)
{
    auto* walk = static_cast<DvarConfigWalk*>(userData);
    if ((dvar->flags & walk->flagsTested) != walk->flagsHeld)
        return;
    const char* value = Dvar_ValueToString(dvar, dvar->*walk->value);
    std::initializer_list<std::string_view> pieces = {walk->command, dvar->name, " \"", value, "\"\n"};
    size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    if (length < DVAR_SHORT_LINE_SIZE)
        Dvar_EmitConfigLine<DVAR_SHORT_LINE_SIZE>(walk, pieces);
    else
        Dvar_EmitLongConfigLine(walk, pieces);
}

void Dvar_ForEachConfigLine(DvarConfigText which, void (*emit)(const char* line, void* userData),
                            void* userData)
{
    // The profile's texts hold its archived dvars; the common ones the dvars archived in common only.
    bool profile = which == DVAR_CONFIG_PROFILE || which == DVAR_CONFIG_PROFILE_DEFAULTS;
    bool defaults = which == DVAR_CONFIG_PROFILE_DEFAULTS || which == DVAR_CONFIG_COMMON_DEFAULTS;
    DvarConfigWalk walk{emit,
                        userData,
                        uint16_t(profile ? DVAR_ARCHIVE : DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE),
                        uint16_t(profile ? DVAR_ARCHIVE : DVAR_COMMON_ARCHIVE),
                        profile ? "setw " : "setwc ",
                        defaults ? &dvar_s::reset : &dvar_s::latched};
    Dvar_ForEach(Dvar_ConfigLineSingle, &walk);
}

static void Dvar_WriteConfigLine(const char* line, void* userData)
{
    FS_Printf(*static_cast<const fileHandle_t*>(userData), "%s", line);
}

static void Dvar_WriteConfigText(DvarConfigText which, fileHandle_t file)
{
    Dvar_ForEachConfigLine(which, Dvar_WriteConfigLine, &file);
}

void Dvar_WriteWiiVariables(fileHandle_t file)
{
    Dvar_WriteConfigText(DVAR_CONFIG_PROFILE, file);
}

void Dvar_WriteWiiCommonVariables(fileHandle_t file)
{
    Dvar_WriteConfigText(DVAR_CONFIG_COMMON, file);
}

void Dvar_WriteWiiDefaults(fileHandle_t file)
{
    Dvar_WriteConfigText(DVAR_CONFIG_PROFILE_DEFAULTS, file);
}

void Dvar_WriteWiiCommonDefaults(fileHandle_t file)
{
    Dvar_WriteConfigText(DVAR_CONFIG_COMMON_DEFAULTS, file);
}

// ---- registration of the commands ------------------------------------------------------------------

static cmd_function_s Dvar_Toggle_f_VAR;
static cmd_function_s Dvar_TogglePrint_f_VAR;
static cmd_function_s Dvar_Set_f_VAR;
static cmd_function_s Dvar_SetS_f_VAR;
static cmd_function_s Dvar_SetA_f_VAR;
static cmd_function_s Dvar_SetFromDvar_f_VAR;
static cmd_function_s Dvar_SetFromLocalizedStr_f_VAR;
static cmd_function_s Dvar_SetToTime_f_VAR;
static cmd_function_s Dvar_Reset_f_VAR;
static cmd_function_s Dvar_List_f_VAR;
static cmd_function_s Dvar_Dump_f_VAR;
static cmd_function_s Dvar_RegisterBool_f_VAR;
static cmd_function_s Dvar_RegisterInt_f_VAR;
static cmd_function_s Dvar_RegisterFloat_f_VAR;
static cmd_function_s Dvar_SetU_f_VAR;
static cmd_function_s Dvar_SetW_f_VAR;
static cmd_function_s Dvar_SetWC_f_VAR;
static cmd_function_s SavedDvar_List_f_VAR;

void Dvar_AddCommands()
{
    Cmd_AddCommandInternal("toggle", Dvar_Toggle_f, &Dvar_Toggle_f_VAR);
    Cmd_AddCommandInternal("togglep", Dvar_TogglePrint_f, &Dvar_TogglePrint_f_VAR);
    Cmd_AddCommandInternal("set", Dvar_Set_f, &Dvar_Set_f_VAR);
    Cmd_AddCommandInternal("sets", Dvar_SetS_f, &Dvar_SetS_f_VAR);
    Cmd_AddCommandInternal("seta", Dvar_SetA_f, &Dvar_SetA_f_VAR);
    Cmd_AddCommandInternal("setfromdvar", Dvar_SetFromDvar_f, &Dvar_SetFromDvar_f_VAR);
    Cmd_AddCommandInternal("setfromlocString", Dvar_SetFromLocalizedStr_f, &Dvar_SetFromLocalizedStr_f_VAR);
    Cmd_AddCommandInternal("setdvartotime", Dvar_SetToTime_f, &Dvar_SetToTime_f_VAR);
    Cmd_AddCommandInternal("reset", Dvar_Reset_f, &Dvar_Reset_f_VAR);
    Cmd_AddCommandInternal("dvarlist", Dvar_List_f, &Dvar_List_f_VAR);
    Cmd_AddCommandInternal("dvardump", Dvar_Dump_f, &Dvar_Dump_f_VAR);
    Cmd_AddCommandInternal("dvar_bool", Dvar_RegisterBool_f, &Dvar_RegisterBool_f_VAR);
    Cmd_AddCommandInternal("dvar_int", Dvar_RegisterInt_f, &Dvar_RegisterInt_f_VAR);
    Cmd_AddCommandInternal("dvar_float", Dvar_RegisterFloat_f, &Dvar_RegisterFloat_f_VAR);
    Cmd_AddCommandInternal("setu", Dvar_SetU_f, &Dvar_SetU_f_VAR);
    Cmd_AddCommandInternal("setw", Dvar_SetW_f, &Dvar_SetW_f_VAR);
    Cmd_AddCommandInternal("setwc", Dvar_SetWC_f, &Dvar_SetWC_f_VAR);
    Cmd_AddCommandInternal("dvarlist_saved", SavedDvar_List_f, &SavedDvar_List_f_VAR);
}
