// The front end's menu-script commands: the words after an action statement that the action commands do
// not know, which reach profiles, the level's start and quitting, pausing and leaving, language, save
// confirmation, the developer's test maps and menus opened or closed on a dvar's value.
#include "ui/ui_menu_commands.h"

#include "client/cl_draw.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "ui/ui.h"
#include "ui/ui_frontend.h"
#include "ui/ui_menus.h"
#include "ui/ui_settings.h"

#include <iterator>

namespace
{
// Bounds the script words read here and the dvar text held by UI_CopyDvarString; longer text does
// not fit.
constexpr int MENU_SCRIPT_TOKEN_SIZE = 1024;
constexpr int DIFFICULTY_TEXT_SIZE = 128;
constexpr int DVAR_TEST_NAME_SIZE = 128;
constexpr int DVAR_TEST_VALUE_SIZE = 256;
constexpr int DVAR_TEST_MENU_SIZE = 128;
// A map command's whole line; a name too long for it is refused rather than cut, since a cut line would
// lose its line break and run into the next command queued.
constexpr int MAP_COMMAND_SIZE = 1024;


// The map names come from dvars that a menu or the console may set to any text: only a plain file name
// becomes a word of the map command, so that no ';', line break or quote in it can run another command.
// A refused name is reported and gives no line.
bool UI_FormatMapCommand(char (&text)[MAP_COMMAND_SIZE], const char* cmd, const char* prefix,
                         const char* mapName)
{
    // The name is checked before anything is formatted, so an unsafe one never reaches the text. A
    // result equal to the buffer size already counts as too long, since the terminator needs a
    // byte: with the prefix "devmap " (7 characters) and the line break, the buffer has room for a
    // name of at most 1015 characters. After a false return the text may be unset or cut, so
    // callers must not queue it.
    if (!Com_IsSafeName(mapName, COM_NAME_PLAIN) ||
        Com_sprintf(text, sizeof(text), "%s%s\n", prefix, mapName) >= static_cast<int>(sizeof(text)))
    {
        Com_PrintWarning(CON_CHANNEL_UI, "%s: bad map name '%s'\n", cmd, mapName);
        return false;
    }
    return true;
}

// Copies a dvar's text before another dvar is set from it: a value that is not a string is formatted
// into a shared buffer that the set may reuse.
void UI_CopyDvarString(const char* toName, const char* fromName)
{
    char value[MENU_SCRIPT_TOKEN_SIZE];
    // The copy holds at most 1023 characters; the rest of a longer value is dropped before the
    // set.
    I_strncpyz(value, Dvar_GetString(fromName), sizeof(value));
    Dvar_SetStringByName(toName, value);
}

// ---- the commands -------------------------------------------------------------------------------------

// cmd: the command's name as the script wrote it; args: the cursor after it.
using MenuScriptCommand = void (*)(int localClientNum, const char** args, const char* cmd);

void Script_ClearError(int localClientNum, const char**, const char*)
{
    UI_ClearErrors(localClientNum);
}

// Reads an offset from the script and puts the single character found there in mis_difficulty into
// ui_level. With mis_difficulty "0213" and offset 2, ui_level becomes "1". Without a readable
// offset ui_level keeps its value.
void Script_LoadMissionDifficultyOffset(int, const char** args, const char*)
{
    int offset = 0;
    if (!Int_Parse(args, &offset))
        return;
    // Zeroed in full, so an offset beyond the end of the dvar's text but inside the array reads a
    // terminator and gives an empty ui_level.
    char difficulty[DIFFICULTY_TEXT_SIZE] = {};
    I_strncpyz(difficulty, Dvar_GetString("mis_difficulty"), sizeof(difficulty));
    // One character and its terminator. It stays empty when the offset is negative or 128 and
    // above, and the dvar is still set, which clears the previous level.
    char level[2] = {};
    if (offset >= 0 && offset < DIFFICULTY_TEXT_SIZE)
        level[0] = difficulty[offset];
    Dvar_SetStringByName("ui_level", level);
}

void Script_AddPlayerProfiles(int, const char**, const char*)
{
    UI_AddPlayerProfiles();
}

// Flips the direction between 0 and 1; a value other than 0 goes back to 0. Only the stored
// direction changes here, the list itself is not reordered.
void Script_SortPlayerProfiles(int localClientNum, const char**, const char*)
{
    int& sortDir = UI_GetInfo(localClientNum)->playerProfileStatus.sortDir;
    sortDir = sortDir == 0 ? 1 : 0;
}

void Script_SelectActivePlayerProfile(int, const char**, const char*)
{
    UI_SelectActivePlayerProfile();
}

void Script_CreatePlayerProfile(int, const char**, const char*)
{
    UI_CreatePlayerProfile();
}

void Script_DeletePlayerProfile(int, const char**, const char*)
{
    UI_DeletePlayerProfile();
}

void Script_RenamePlayerProfile(int, const char**, const char*)
{
    UI_RenamePlayerProfile();
}

void Script_LoadPlayerProfile(int localClientNum, const char**, const char*)
{
    UI_LoadPlayerProfile(localClientNum);
}

// Creates the profile only when the typed name passes the length check. On failure nothing is
// created and the popup is not closed.
void Script_CheckProfileNameLen(int localClientNum, const char**, const char*)
{
    if (!UI_CheckNewPlayerProfileNameLen())
        return;
    UI_CreatePlayerProfile();
    // Closed whatever came of the creation, as no result is looked at.
    Menus_CloseByName(UI_FrontEndContext(localClientNum), "profile_create_popmenu");
}

void Script_SelectPlayerProfile(int, const char** args, const char*)
{
    int slot = 0;
    if (Int_Parse(args, &slot))
        UI_SelectPlayerProfile(slot);
}

void Script_PlayerStart(int, const char**, const char*)
{
    UI_PlayerStart();
}

void Script_Quit(int localClientNum, const char**, const char*)
{
    Cmd_ExecuteSingleCommand(localClientNum, CL_ControllerIndexFromLocalClient(localClientNum), "quit");
}

// Leaves the game in one of three ways: a lone player disconnects, a guest in split screen drops
// out alone, and the host removes the other local players before disconnecting.
void Script_CheckCoopQuit(int localClientNum, const char**, const char*)
{
    const int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    if (CL_GetLocalClientActiveCount() <= 1)
    {
        // Executed at once through the buffer call, unlike Script_Leave, which queues its
        // disconnect.
        Cbuf_ExecuteBuffer(localClientNum, controller, "disconnect\n");
        return;
    }
    if (!CL_IsClientHosting(localClientNum))
    {
        // A guest ends only its own client game and gives up its slot; no disconnect is issued, so
        // the host's session goes on.
        CL_ShutdownCGame(localClientNum);
        CL_SetLocalClientActive(localClientNum, false);
        CL_SetupScreenPlacements();
        return;
    }
    // Goes through all local slots without asking whether they are active, and passes over the
    // hosting one, whose end comes from the disconnect below.
    for (int other = 0; other < CL_MAX_LOCAL_CLIENTS; ++other)
    {
        if (CL_IsClientHosting(other))
            continue;
        CL_ShutdownCGame(other);
        CL_SetLocalClientActive(other, false);
    }
    // Placements are set up after the slots were made inactive, so that the layout can follow the
    // clients that remain.
    CL_SetupScreenPlacements();
    Cbuf_ExecuteBuffer(localClientNum, controller, "disconnect\n");
}

// Pauses the game and switches to the setup menu. Script_CloseInGame undoes the pause and the
// input catcher.
void Script_Controls(int localClientNum, const char**, const char*)
{
    Dvar_SetIntByName("cl_paused", 1);
    UI_SetCatcher(localClientNum);
    UiContext* dc = UI_FrontEndContext(localClientNum);
    // All menus are closed before the new one is opened; the other way round, the new menu would
    // be closed with them.
    Menus_CloseAll(dc);
    Menus_OpenByName(dc, "setup_menu2");
}

void Script_Leave(int localClientNum, const char**, const char*)
{
    // Only queued here, so the switch to the main menu below is made before the disconnect runs.
    Cbuf_AddText(localClientNum, "disconnect\n");
    UI_SetCatcher(localClientNum);
    UiContext* dc = UI_FrontEndContext(localClientNum);
    Menus_CloseAll(dc);
    Menus_OpenByName(dc, "main");
}

// Returns from the in-game menus to play: input goes back first, then key states are cleared so
// that a key held in the menu does not carry over, the pause is lifted and the menus close.
void Script_CloseInGame(int localClientNum, const char**, const char*)
{
    UI_RemoveCatcher(localClientNum);
    Key_ClearStates(localClientNum);
    Dvar_SetIntByName("cl_paused", 0);
    Menus_CloseAll(UI_FrontEndContext(localClientNum));
}

// The word after "update" names the setting and goes to UI_Update; with no word nothing happens.
void Script_Update(int, const char** args, const char*)
{
    char name[MENU_SCRIPT_TOKEN_SIZE];
    if (String_Parse(args, name, sizeof(name)))
        UI_Update(name);
}

void Script_StartSingleplayer(int localClientNum, const char**, const char*)
{
    Cbuf_AddText(localClientNum, "startSingleplayer\n");
}

void Script_StartMultiplayer(int localClientNum, const char**, const char*)
{
    Cbuf_AddText(localClientNum, "startMultiplayer\n");
}

// Starts the menu's choice from the language in loc_language, then verifies it; the verification
// must follow the copy to see the new value.
void Script_GetLanguage(int, const char**, const char*)
{
    UI_CopyDvarString("ui_language", "loc_language");
    UI_VerifyLanguage();
}

void Script_VerifyLanguage(int, const char**, const char*)
{
    UI_VerifyLanguage();
}

void Script_SaveComplete(int localClientNum, const char**, const char*)
{
    UI_SaveComplete(localClientNum);
}

void Script_SaveRevert(int localClientNum, const char**, const char*)
{
    UI_SaveRevert(localClientNum);
}

void Script_LoadTestMapNames(int localClientNum, const char**, const char*)
{
    UI_LoadTestMapNames(localClientNum);
}

// The developer's test maps always start on the first local client.
void Script_RunTestMap(int, const char**, const char* cmd)
{
    const char* selection = Dvar_GetString("test_levels_selection");
    char text[MAP_COMMAND_SIZE];
    // An empty selection ends the test first, so having nothing selected gives no bad-name
    // warning. A selection "test1" queues "devmap test1" and a line break.
    if (selection[0] && UI_FormatMapCommand(text, cmd, "devmap ", selection))
        Cbuf_AddText(0, text);
}

// A refused map name leaves the settings as they were too: they would only prepare a start that does
// not come.
void Script_StartServer(int localClientNum, const char**, const char* cmd)
{
    char text[MAP_COMMAND_SIZE];
    // The prefix brings its own separators, and only the map name goes through the name check. The
    // two waits put off the map command within the queued text.
    if (!UI_FormatMapCommand(text, cmd, "wait ; wait ; map ", Dvar_GetString("ui_mapname")))
        return;
    Dvar_SetIntByName("cg_thirdPerson", 0);
    // Set before the map command is queued, so the new game type is in place when the map starts.
    UI_CopyDvarString("g_gametype", "ui_gametype");
    Cbuf_AddText(localClientNum, text);
}

// Serves both openMenuOnDvar and openMenuOnDvarNot. The command name is passed along because it is
// all that tells the two apart. Nothing is opened when the arguments cannot be read.
void Script_OpenMenuOnDvar(int localClientNum, const char** args, const char* cmd)
{
    char dvarName[DVAR_TEST_NAME_SIZE];
    char testValue[DVAR_TEST_VALUE_SIZE];
    char menuName[DVAR_TEST_MENU_SIZE];
    if (UI_GetOpenOrCloseMenuOnDvarArgs(args, cmd, dvarName, sizeof(dvarName), testValue, sizeof(testValue),
                                        menuName, sizeof(menuName)))
        UI_OpenMenuOnDvar(UI_GetInfo(localClientNum), cmd, menuName, dvarName, testValue);
}

// The closing counterpart, shared in the same way by closeMenuOnDvar and closeMenuOnDvarNot.
void Script_CloseMenuOnDvar(int localClientNum, const char** args, const char* cmd)
{
    char dvarName[DVAR_TEST_NAME_SIZE];
    char testValue[DVAR_TEST_VALUE_SIZE];
    char menuName[DVAR_TEST_MENU_SIZE];
    if (UI_GetOpenOrCloseMenuOnDvarArgs(args, cmd, dvarName, sizeof(dvarName), testValue, sizeof(testValue),
                                        menuName, sizeof(menuName)))
        UI_CloseMenuOnDvar(UI_GetInfo(localClientNum), cmd, menuName, dvarName, testValue);
}

void Script_ClearLoadErrorsSummary(int localClientNum, const char**, const char*)
{
    Menus_CloseAll(UI_FrontEndContext(localClientNum));
}

// One table row: the word a script writes and the function it runs. Rows may share a function, as
// the dvar commands do.
struct MenuScriptCommandDef
{
    const char* name;
    MenuScriptCommand run;
};

// Must be changed together with the table: the assertion below it stops the build when a row is
// added or removed without adjusting this count.
constexpr int MENU_SCRIPT_COMMAND_COUNT = 32;

// Searched in this order, without case; the first match runs.
const MenuScriptCommandDef s_menuScriptCommands[] = {
    {"clearError", Script_ClearError},
    {"loadMissionDifficultyOffset", Script_LoadMissionDifficultyOffset},
    {"addPlayerProfiles", Script_AddPlayerProfiles},
    {"sortPlayerProfiles", Script_SortPlayerProfiles},
    {"selectActivePlayerProfile", Script_SelectActivePlayerProfile},
    {"createPlayerProfile", Script_CreatePlayerProfile},
    {"deletePlayerProfile", Script_DeletePlayerProfile},
    {"renamePlayerProfile", Script_RenamePlayerProfile},
    {"loadPlayerProfile", Script_LoadPlayerProfile},
    {"checkProfileNameLen", Script_CheckProfileNameLen},
    {"selectPlayerProfile", Script_SelectPlayerProfile},
    {"playerstart", Script_PlayerStart},
    {"Quit", Script_Quit},
    {"checkCoopQuit", Script_CheckCoopQuit},
    {"Controls", Script_Controls},
    {"Leave", Script_Leave},
    {"closeingame", Script_CloseInGame},
    {"update", Script_Update},
    {"startSingleplayer", Script_StartSingleplayer},
    {"startMultiplayer", Script_StartMultiplayer},
    {"getLanguage", Script_GetLanguage},
    {"verifyLanguage", Script_VerifyLanguage},
    {"saveComplete", Script_SaveComplete},
    {"saveRevert", Script_SaveRevert},
    {"loadTestMapNames", Script_LoadTestMapNames},
    {"runTestMap", Script_RunTestMap},
    {"StartServer", Script_StartServer},
    {"openMenuOnDvar", Script_OpenMenuOnDvar},
    {"openMenuOnDvarNot", Script_OpenMenuOnDvar},
    {"closeMenuOnDvar", Script_CloseMenuOnDvar},
    {"closeMenuOnDvarNot", Script_CloseMenuOnDvar},
    {"clearLoadErrorsSummary", Script_ClearLoadErrorsSummary},
};
static_assert(std::size(s_menuScriptCommands) == MENU_SCRIPT_COMMAND_COUNT);
} // namespace

// Takes one word from the cursor as the command name and hands the cursor, now past that word, to
// the matching function, which reads its own arguments from it. A command without arguments leaves
// the cursor right after its name.
void UI_RunMenuScript(int localClientNum, const char** args, const char* actualScript)
{
    COM_TRACE_CALL_ARGS("%s|%s", args && *args ? *args : "", actualScript ? actualScript : "");
    char name[MENU_SCRIPT_TOKEN_SIZE];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    for (const MenuScriptCommandDef& command : s_menuScriptCommands)
    {
        if (!I_stricmp(name, command.name))
        {
            // Passes the name as the script spelled it, not the table's spelling, so handlers that
            // use it must compare without case.
            command.run(localClientNum, args, name);
            return;
        }
    }
    // The whole script block is printed along with the word, to help find the menu it came from.
    Com_Printf(CON_CHANNEL_UI, "unknown UI script %s in block:\n%s\n", name, actualScript);
}

// Applies one named setting by copying or deriving dvars. ui_SetName and ui_GetName are a pair
// that copy the player name in opposite directions between the menu's dvar and the real one.
void UI_Update(const char* name)
{
    if (!I_stricmp(name, "ui_SetName"))
    {
        UI_CopyDvarString("name", "ui_Name");
    }
    else if (!I_stricmp(name, "ui_GetName"))
    {
        UI_CopyDvarString("ui_Name", "name");
    }
    else if (!I_stricmp(name, "ui_setRate"))
    {
        // Chooses packet settings from the connection rate, highest threshold first. A rate of
        // 5000 gives 30 packets and duplication 1, 4500 gives 15 and 2, and 3999 gives 15 and 1.
        // The order matters: with the 4000 test first, the top case would never be reached.
        const int rate = Dvar_GetInt("rate");
        if (rate >= 5000)
        {
            Dvar_SetIntByName("cl_maxpackets", 30);
            Dvar_SetIntByName("cl_packetdup", 1);
        }
        else if (rate >= 4000)
        {
            Dvar_SetIntByName("cl_maxpackets", 15);
            Dvar_SetIntByName("cl_packetdup", 2);
        }
        else
        {
            Dvar_SetIntByName("cl_maxpackets", 15);
            Dvar_SetIntByName("cl_packetdup", 1);
        }
    }
    else if (!I_stricmp(name, "ui_mousePitch"))
    {
        // The dvar has the same name as the setting. Only the sign of m_pitch changes, so vertical
        // movement is inverted at the same speed; a custom pitch value is replaced.
        Dvar_SetFloatByName("m_pitch", Dvar_GetBool("ui_mousePitch") ? -0.022f : 0.022f);
    }
}
