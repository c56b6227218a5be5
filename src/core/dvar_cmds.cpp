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

// Turns tokenised console lines into dvar queries, sets, toggles, registrations and listings, and
// writes the config text that later replays the sets. Handlers read their words from the current
// command line through Cmd_Argc and Cmd_Argv. Values given as text end in Dvar_SetCommand, usually
// after Dvar_GetCombinedString has joined the words; a toggle without a value list and a reset
// call the registry with the external source instead. Listings, dumps and config texts hand
// Dvar_ForEach a callback and a void pointer that carries their state. Dvar_AddCommands ties the
// command names to the handlers, while Dvar_Command serves lines that begin with a dvar's own
// name.
constexpr int DVAR_COMBINED_SIZE = 4096;
static const char* const EXTERNAL_DVAR_DESCRIPTION = "External Dvar";

// Joins the words from `first` to the end of the line with single spaces, so "set name a b" with
// first 2 gives "a b". The buffer's size is not passed in: callers must supply DVAR_COMBINED_SIZE
// bytes. With no words from `first` on, the result is an empty string.
void Dvar_GetCombinedString(char* combined, int first)
{
    combined[0] = 0;
    int len = 0;
    int argc = Cmd_Argc();
    for (int i = first; i < argc; ++i)
    {
        const char* word = Cmd_Argv(i);
        int wordLen = static_cast<int>(strlen(word));
        // Words go in whole or not at all, and the first that does not fit ends the text, even if
        // a later one is shorter. The longest text is 4092 characters: a space may then take index
        // 4092 and the terminator 4093, still inside the 4096 bytes.
        if (len + wordLen + 1 >= DVAR_COMBINED_SIZE - 2)
            break;
        // Appended at the known end: a bounded copy per word would fill the rest of the buffer each time.
        memcpy(combined + len, word, static_cast<size_t>(wordLen));
        len += wordLen;
        // The last word gets no space, so a value does not gain a trailing blank.
        if (i != argc - 1)
            combined[len++] = ' ';
        // Terminated after each word, so the text is complete whenever the loop breaks off.
        combined[len] = 0;
    }
}

bool Dvar_Command()
{
    const dvar_s* dvar = Dvar_FindVar(Cmd_Argv(0));
    if (!dvar)
        return false;
    // The name alone is a query and changes nothing; further words make the line a set.
    if (Cmd_Argc() == 1)
    {
        // The two texts are in different formatting buffers.
        const char* value = Dvar_DisplayableValue(dvar);
        const char* reset = Dvar_DisplayableResetValue(dvar);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is: \"%s^7\" default: \"%s^7\"\n", dvar->name, value,
                   reset);
        if (Dvar_HasLatchedValue(dvar))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "latched: \"%s\"\n", Dvar_DisplayableLatchedValue(dvar));
        Dvar_PrintDomain(dvar->type, dvar->domain);
        return true;
    }
    char combined[DVAR_COMBINED_SIZE];
    // Joined from word 1, as the dvar's name is word 0 here; the "set" commands have it one place
    // later and join from word 2.
    Dvar_GetCombinedString(combined, 1);
    Dvar_SetCommand(dvar->name, combined);
    return true;
}

// ---- toggling --------------------------------------------------------------------------------------

// A domain that holds 0 and 1 toggles between them; any other toggles between its two ends.
template <typename T> static T Dvar_ToggledValue(T current, T min, T max)
{
    // Values other than 0 go to 0 first: with limits -5 to 5, a current 3 gives 0, then 1, then 0
    // again.
    if (min <= T(0) && max >= T(1))
        return current == T(0) ? T(1) : T(0);
    // A value between the ends goes to the lower one first: with limits 2 to 8, a current 5 gives
    // 2, then 8, then 2.
    return current == min ? max : min;
}

// Toggle without a value list. The result tells whether the type can be toggled this way, not
// whether the value changed: the sets go in as external ones, so the dvar's flags still have their
// say. Vectors, strings and colors have no natural next value and give false.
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
        // An enumeration steps through its names and wraps: with three names, index 2 gives (2 +
        // 1) % 3 = 0. The test keeps an empty name list from causing a division by zero.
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
        // An empty result means the word is no valid index, and it is then used as typed. Turning
        // indexes into names lets "toggle x 0 1" match a current value that is shown by name.
        const char* name = Dvar_IndexStringToEnumString(dvar, word);
        if (*name)
            return name;
    }
    return word;
}

// The cycle of "toggle <dvar> <value>...": the value after the current one, else the first. The current
// text is copied: it may be a formatting buffer or a string that the set releases.
static void Dvar_ToggleCycle(const dvar_s* dvar, int argc)
{
    char current[DVAR_COMBINED_SIZE];
    I_strncpyz(current, Dvar_DisplayableValue(dvar), sizeof(current));
    // Words 0 and 1 are the command and the dvar, so the values start at 2. The last value is
    // never compared, since nothing follows it: for "toggle x a b c" a current b gives c, while a
    // current c leaves the loop and gives a. With a single value the loop does not run and that
    // value is set.
    for (int i = 2; i + 1 < argc; ++i)
    {
        // The comparison ignores case, and the first match wins. A value listed twice therefore
        // continues from its first place: in "a b a c" a current a always gives b.
        if (!I_stricmp(current, Dvar_CycleWord(dvar, i)))
        {
            Dvar_SetCommand(dvar->name, Cmd_Argv(i + 1));
            return;
        }
    }
    Dvar_SetCommand(dvar->name, Dvar_CycleWord(dvar, 2));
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
    // Two words mean no value list, so the dvar's type and limits decide the next value.
    if (argc == 2)
        return Dvar_ToggleSimple(dvar) ? dvar : nullptr;
    // The cycle reports no outcome, so the dvar is returned even if its set was refused.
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
    // The value is read back after the toggle, so the line shows what the dvar now holds; a set
    // that was refused or is waiting for a restart still shows the old value.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s toggled to %s\n", dvar->name, Dvar_DisplayableValue(dvar));
}

// ---- setting ---------------------------------------------------------------------------------------

// The variable a set-style command names: null, with the usage or the bad name printed, when the line
// has fewer than `minArgs` words or the name is not a valid dvar name.
static const char* Dvar_SetCommandName(int minArgs, const char* usage)
{
    // `minArgs` counts the command word too: 3 stands for command, name and at least one value
    // word.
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
    char combined[DVAR_COMBINED_SIZE];
    // All the words after the name belong to the value, so a value with spaces needs no quotes.
    Dvar_GetCombinedString(combined, 2);
    return Dvar_SetCommand(dvarName, combined);
}

void Dvar_Set_f()
{
    // Plain "set" adds no flag, so it has no use for the answer.
    bool named;
    Dvar_SetFromLine(&named);
}

// "set" that then marks the dvar with a flag: the one set, or one of the refused name.
static void Dvar_SetFlagged(const char* usage, uint16_t flag)
{
    // Checked ahead of Dvar_SetFromLine so that the caller's usage is printed, not the one of
    // "set". Past this point `named` can be false only for an invalid name.
    if (Cmd_Argc() < 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    bool named;
    const dvar_s* dvar = Dvar_SetFromLine(&named);
    // A name that fails the validity test may still belong to a registered dvar, which then gets
    // the flag though its value was not touched.
    if (!named)
        dvar = Dvar_FindVar(Cmd_Argv(1));
    // The flag comes after the set because the set may be what creates the dvar. It is added
    // without asking whether the value was accepted.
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
    // With flag 0 nothing is marked, so "seta" sets just as "set" does and differs only in its
    // usage text.
    Dvar_SetFlagged("USAGE: seta <variable> <value>\n", 0);
}

static void Dvar_SetW_f()
{
    // The archive flag puts the dvar into the profile text, whose lines are "setw" commands
    // themselves: executing a written config marks its dvars again, and they stay in the next one
    // written.
    Dvar_SetFlagged("USAGE: setw <variable> <value>\n", DVAR_ARCHIVE);
}

static void Dvar_SetWC_f()
{
    // Marks the dvar for the common text; one that also has DVAR_ARCHIVE is written to the profile
    // text only.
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
    // Copied: the text may be a formatting buffer or a string that the set releases.
    char value[DVAR_COMBINED_SIZE];
    // The value travels as text, so the two dvars may differ in type; the set reads it by the
    // rules of the destination. The source's current value is taken, not a latched one.
    I_strncpyz(value, Dvar_DisplayableValue(source), sizeof(value));
    Dvar_SetCommand(Cmd_Argv(1), value);
}

static void Dvar_SetFromLocalizedStr_f()
{
    const char* dvarName = Dvar_SetCommandName(3, "USAGE: setFromLocalizedString <variable> <string>\n");
    if (!dvarName)
        return;
    char combined[DVAR_COMBINED_SIZE];
    Dvar_GetCombinedString(combined, 2);
    // A leading '@' marks the rest of the text, spaces included, as a reference to localize.
    // Without it the command works like "set".
    if (combined[0] == '@')
    {
        const char* localized = SEH_LocalizeTextMessage(combined + 1, "dvar string", LOCMSG_NOERR);
        // With no translation the text stays as typed, '@' included, and is set in that form.
        if (localized && *localized)
        {
            // The translation passes through a second buffer because it may lie inside `combined`,
            // whose text was the argument; copying it straight there could overlap.
            char copy[DVAR_COMBINED_SIZE];
            I_strncpyz(copy, localized, sizeof(copy));
            I_strncpyz(combined, copy, sizeof(combined));
        }
    }
    Dvar_SetCommand(dvarName, combined);
}

static void Dvar_SetToTime_f()
{
    // Two words are enough, as the value comes from the clock.
    const char* dvarName = Dvar_SetCommandName(2, "USAGE: set <variable>\n");
    if (!dvarName)
        return;
    // Ample for a 32-bit integer, which takes at most 11 characters and the terminator.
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
    // An unknown name is passed over without a message. The reset counts as external, like a set
    // typed at the console.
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
    // Only numbers count: "2" gives true, but "true" has no leading digits, reads as 0 and gives
    // false.
    bool value = atoi(Cmd_Argv(2)) != 0;
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    // A dvar that already has a real type keeps its value and flags. The message appears only on a
    // type mismatch, so repeating the command for a boolean dvar does nothing and says nothing.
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
    // Refused before the registry is touched. Equal limits pass and allow a single value.
    if (min > max)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %i should not be greater than max %i\n", dvarName,
                   min, max);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(dvarName);
    if (dvar && !Dvar_IsExternalString(dvar))
    {
        // An enumeration raises no message because its value is an integer index too; like an
        // existing integer dvar, it is left unchanged.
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
        // Unlike dvar_int, which also accepts enumerations, only the exact type passes silently
        // here; an integer dvar gets the message.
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
    // A null filter lists every dvar.
    if (match && !Com_Filter(match, dvar->name, 0))
        return;
    // Each flag column is a print of its own.
    const uint16_t flags = dvar->flags;
    // The columns are S, U, R, I, a blank, L and C, so a server info dvar with the cheat flag
    // starts with "S", five spaces and "C". S also covers server info made by script.
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & (DVAR_SERVERINFO | DVAR_SCRIPTINFO)) ? "S" : " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & DVAR_USERINFO) ? "U" : " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & DVAR_ROM) ? "R" : " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & DVAR_INIT) ? "I" : " ");
    // Stands for no flag; it only keeps L and C in their places.
    Com_Printf(CON_CHANNEL_DONT_FILTER, " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & DVAR_LATCH) ? "L" : " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, (flags & DVAR_CHEAT) ? "C" : " ");
    Com_Printf(CON_CHANNEL_DONT_FILTER, " %s \"%s\"\n", dvar->name, Dvar_DisplayableValue(dvar));
}

static void Dvar_List_f()
{
    const char* match = Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr;
    // The cast only fits the pointer through the void* parameter; the callback turns it back to
    // const and never writes through it.
    Dvar_ForEach(Dvar_ListSingle, const_cast<char*>(match));
    // The total is the size of the registry, whatever the filter let through.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n%i total dvars\n", Dvar_GetCount());
}

static void SavedDvar_ListSingle(const dvar_s* dvar, void* userData)
{
    if (!(dvar->flags & DVAR_SAVED))
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, " %s \"%s\"\n", dvar->name, Dvar_DisplayableValue(dvar));
    // Counted after the flag test, so the total equals the number of lines printed, unlike that of
    // "dvarlist".
    ++*static_cast<int*>(userData);
}

static void SavedDvar_List_f()
{
    int count = 0;
    Dvar_ForEach(SavedDvar_ListSingle, &count);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n%i total SAVED dvars\n", count);
}

namespace
{
struct DvarDumpInfo
{
    // Dvars visited, including those the filter leaves out of the dump.
    int count;
    int channel;
    const char* match;
};
} // namespace

static void Dvar_DumpSingle(const dvar_s* dvar, void* userData)
{
    auto* info = static_cast<DvarDumpInfo*>(userData);
    // Counted before the filter, so the total covers the whole registry even when `match` narrows
    // the lines.
    ++info->count;
    if (info->match && !Com_Filter(info->match, dvar->name, 0))
        return;
    // The two values' texts are in different formatting buffers.
    char line[2048];
    const char* current = Dvar_DisplayableValue(dvar);
    if (Dvar_HasLatchedValue(dvar))
        Com_sprintf(line, sizeof(line), "      %s \"%s\" -- latched \"%s\"\n", dvar->name, current,
                    Dvar_DisplayableLatchedValue(dvar));
    else
        Com_sprintf(line, sizeof(line), "      %s \"%s\"\n", dvar->name, current);
    Com_PrintMessage(info->channel, line, PRINT_MESSAGE_PLAIN);
}

void Com_DvarDump(int channel, const char* match)
{
    // With file logging off, a dump meant for the log file alone would have no reader, so the walk
    // is skipped.
    if (channel == CON_CHANNEL_LOGFILEONLY && !Dvar_GetInt("com_logfile"))
        return;
    Com_Printf(channel,
               "=============================== DVAR DUMP ========================================\n");
    DvarDumpInfo info{0, channel, match};
    Dvar_ForEach(Dvar_DumpSingle, &info);
    char totals[128];
    // The first number was counted during the walk, the second is the registry's own.
    Com_sprintf(totals, sizeof(totals), "\n%i total dvars\n%i dvar indexes\n", info.count, Dvar_GetCount());
    Com_PrintMessage(channel, totals, PRINT_MESSAGE_PLAIN);
    Com_Printf(channel,
               "=============================== END DVAR DUMP =====================================\n");
}

static void Dvar_Dump_f()
{
    Com_DvarDump(CON_CHANNEL_DONT_FILTER, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
}

// ---- config text -----------------------------------------------------------------------------------

namespace
{
// What a config text holds.
struct DvarConfigWalk
{
    // The line is in a buffer on the walk's stack and holds only until the call returns; a
    // receiver that keeps it must copy it.
    void (*emit)(const char* line, void* userData);
    void* userData;
    uint16_t flagsTested; // of these flags, a dvar of the text has exactly `flagsHeld`
    uint16_t flagsHeld;
    // The word that starts each line, which is also the console command that reads it back.
    const char* command;
    // A pointer to member, so one callback can write either value. The latched one carries a
    // change still waiting for a restart into the config, where the current one would lose it.
    DvarValue dvar_s::*value; // the latched or the reset value
};
} // namespace

static void Dvar_ConfigLineSingle(const dvar_s* dvar, void* userData)
{
    auto* walk = static_cast<DvarConfigWalk*>(userData);
    // Comparing under a mask can demand that a flag be absent. The common text tests 0x0801 and
    // wants 0x0800, so a dvar with both archive flags gives 0x0801 and is left out; the profile
    // text tests 0x0001 alone and takes it.
    if ((dvar->flags & walk->flagsTested) != walk->flagsHeld)
        return;
    // A config's line marks the dvar it names even where its set is refused; a read-only or
    // write-protected dvar so marked is left out, as the text's next exec could only refuse it again.
    if (dvar->flags & (DVAR_ROM | DVAR_INIT))
        return;
    char line[MAXPRINTMSG];
    // The quotes keep a value with spaces, or an empty one, together as one word when the config
    // is executed.
    Com_sprintf(line, sizeof(line), "%s %s \"%s\"\n", walk->command, dvar->name,
                Dvar_ValueToString(dvar, dvar->*walk->value));
    walk->emit(line, walk->userData);
}

void Dvar_ForEachConfigLine(DvarConfigText which, void (*emit)(const char* line, void* userData),
                            void* userData)
{
    // The profile's texts hold its archived dvars; the common ones the dvars archived in common only.
    bool profile = which == DVAR_CONFIG_PROFILE || which == DVAR_CONFIG_PROFILE_DEFAULTS;
    // Chooses the value written, independently of `profile`, which chooses the dvars and the
    // command; the two together give the four texts.
    bool defaults = which == DVAR_CONFIG_PROFILE_DEFAULTS || which == DVAR_CONFIG_COMMON_DEFAULTS;
    DvarConfigWalk walk{emit,
                        userData,
                        uint16_t(profile ? DVAR_ARCHIVE : DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE),
                        uint16_t(profile ? DVAR_ARCHIVE : DVAR_COMMON_ARCHIVE),
                        profile ? "setw" : "setwc",
                        defaults ? &dvar_s::reset : &dvar_s::latched};
    Dvar_ForEach(Dvar_ConfigLineSingle, &walk);
}

static void Dvar_WriteConfigLine(const char* line, void* userData)
{
    // The line goes through "%s" because a dvar's value may contain percent signs, which would be
    // read as conversions if the line were the format.
    FS_Printf(*static_cast<const fileHandle_t*>(userData), "%s", line);
}

static void Dvar_WriteConfigText(DvarConfigText which, fileHandle_t file)
{
    // The address of the parameter is enough: the walk ends before this function returns.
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

// Each command brings a record of its own with static storage, so its address stays valid after
// this function returns. A new command needs its own record as well; sharing one would make two
// commands use the same storage.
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
