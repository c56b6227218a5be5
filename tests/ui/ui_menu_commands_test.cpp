// The front end's menu-script commands: each command by what it queues, runs at once, sets, calls and
// opens; the difficulty digit of a mission, the "update" settings, the profile list's sort, and map names
// from dvars that could smuggle further commands into the map command.
#include "ui/ui_frontend.h"
#include "ui/ui_menu_commands.h"

#include "ui_model_fixture.h"

#include "cgame/cg_dvar_services.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "support/test_support.h"
#include "ui/ui_assets.h"
#include "ui/ui_runtime.h"
#include "ui/ui_settings.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// The dvars a command may change, each checked for changes after every command.
const char* const kWatched[] = {
    "cl_paused",
    "cg_thirdPerson",
    "g_gametype",
    "ui_level",
    "ui_language",
    "name",
    "ui_Name",
    "m_pitch",
    "cl_maxpackets",
    "cl_packetdup",
    "com_errorMessage",
    "com_isNotice",
    "ui_playerProfileSelectedIndex",
};

// Three catchers at once show which ones a command touches: "Leave" drops only the message
// catcher, while "closeingame" drops only the menu's.
constexpr int kStartCatchers = KEYCATCH_CONSOLE | KEYCATCH_UI | KEYCATCH_MESSAGE;

std::string g_ran; // the commands run at once: "name localClient controller" lines

// Takes the place of "quit" and "disconnect", so that running them leaves a line in g_ran instead
// of ending anything. It writes the name as it was run, which is why the script word "QUIT" shows
// up as "quit 0 1": local client 0, controller 1.
void RecordCommand()
{
    g_ran += std::string(Cmd_Argv(0)) + " " + std::to_string(Cmd_LocalClientNum()) + " " +
             std::to_string(Cmd_LocalControllerIndex()) + "\n";
}

// Each check follows the same path: Reset sets a known state, Run hands one command to the front
// end, and the helpers then read the queue, the watched dvars, the traced calls and the open
// menus. SetUp ends with a Reset, so a test that runs a single command needs none of its own.
class UiMenuCommandsTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        Campaign_RegisterDvars();
        // Registered as their owners register them.
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        Dvar_RegisterInt("cg_thirdPerson", 0, 0, 2, DVAR_CHEAT, "");
        Dvar_RegisterString("g_gametype", "cmp", 0x24, "");
        Dvar_RegisterInt("rate", 20000, 1000, INT_MAX, 0x2, "");
        Dvar_RegisterInt("cl_maxpackets", 30, 15, 100, 0, "");
        Dvar_RegisterInt("cl_packetdup", 2, 0, 5, 0, "");
        Dvar_RegisterFloat("m_pitch", 0.022f, -1.0f, 1.0f, 0, "");
        Dvar_RegisterString("name", "Unknown Soldier", 0x2, "");
        Dvar_RegisterInt("loc_language", 2, 0, 15, DVAR_LATCH, "");
        Dvar_RegisterString("com_errorMessage", "", 0x40, "");
        Dvar_RegisterBool("com_isNotice", false, 0, "");
        // The record of each command is passed in by the caller, so both are members and last as
        // long as the fixture, not just as long as SetUp.
        Cmd_AddCommandInternal("quit", RecordCommand, &quitCmd_);
        Cmd_AddCommandInternal("disconnect", RecordCommand, &disconnectCmd_);
        info_ = UI_GetInfo(0);
        for (TestMenu* m : {&main_, &setup_, &profilePopup_, &ingame_})
            ptrs_.push_back(&m->def);
        list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
        // The port map is global. It is saved before the change below and restored in TearDown.
        savedPorts_[0] = cl_PortToClientNumMap[0];
        savedPorts_[1] = cl_PortToClientNumMap[1];
        // Local client 0 on the second port, so that the controller a command runs for shows.
        cl_PortToClientNumMap[0] = -1;
        cl_PortToClientNumMap[1] = 0;
        Reset();
    }
    void TearDown() override
    {
        // The context points to menus that are members of this fixture, so it is cleared before
        // they go.
        info_->uiDC = {};
        info_->playerProfileStatus = {};
        info_->testmapCount = 0;
        cl_PortToClientNumMap[0] = savedPorts_[0];
        cl_PortToClientNumMap[1] = savedPorts_[1];
        clientUIActives[0].keyCatchers = 0;
        playerKeys[0].anyKeyDown = 0;
        cmd_textArray[0].cmdsize = 0;
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // The state every command starts from.
    void Reset()
    {
        // The values are picked so that a command's effect shows as a change. "cl_paused" starts
        // at 2 because commands set both 0 and 1, and "cl_maxpackets" at 20 because the rate
        // setting picks 15 or 30. Each digit of "mis_difficulty" equals its own offset, and
        // "ui_level" holds a letter that no digit can match.
        const char* const values[][2] = {
            {"cl_paused", "2"},
            {"cg_thirdPerson", "1"},
            {"g_gametype", "cmp"},
            {"rate", "20000"},
            {"cl_maxpackets", "20"},
            {"cl_packetdup", "2"},
            {"m_pitch", "0.022"},
            {"name", "Soldier"},
            {"com_errorMessage", "boom"},
            {"com_isNotice", "1"},
            {"ui_gametype", "zom"},
            {"ui_mapname", "yard"},
            {"test_levels_selection", "range"},
            {"test_levels_choices", "1"},
            {"test_levels_names", "Range"},
            {"test_levels_bsps", "range"},
            {"mis_difficulty", "0123456789"},
            {"ui_level", "x"},
            {"ui_language", "9"},
            {"ui_Name", "Hero"},
            {"ui_mousePitch", "1"},
        };
        for (const auto& v : values)
            Dvar_SetFromStringByName(v[0], v[1]);
        Dvar_SetInt(ui_playerProfileSelectedIndex, 5);

        // Emptied before the list is added, so the menus are not added on top of those from the
        // last round and no menu opened by the last command stays on the stack.
        info_->uiDC = {};
        info_->playerProfileStatus = {};
        info_->testmapCount = 0;
        UI_AddMenuList(&info_->uiDC, &list_);
        // The list must be in place by now, since menus are opened by name. The order of these two
        // calls is the order in kStartMenus.
        Menus_OpenByName(&info_->uiDC, "ingame");
        Menus_OpenByName(&info_->uiDC, "profile_create_popmenu");
        // Set after the menus are opened, so that whatever opening them does to the catchers is
        // overwritten.
        clientUIActives[0].keyCatchers = kStartCatchers;
        playerKeys[0].anyKeyDown = 1;
        // The records of what happened are cleared last: otherwise the dvars and menus set up
        // above could show in the results of the command under test.
        cmd_textArray[0].cmdsize = 0;
        g_ran.clear();
        Com_ClearCallTrace();
        MarkConsole();
    }

    // Runs the words after an action statement's first word, as the action scripts hand them over.
    static void Run(const std::string& words)
    {
        // The cursor starts behind "uiScript", where the front end reads the command and its
        // arguments. The full statement goes along separately and appears in the report of an
        // unknown command.
        const std::string statement = "uiScript " + words;
        const char* cursor = words.c_str();
        UI_RunMenuScript(0, &cursor, statement.c_str());
    }
    // Values are compared as text, so one list can hold dvars of different types.
    static Strings Watched()
    {
        Strings values;
        for (const char* name : kWatched)
            values.push_back(std::string(name) + "=" + Dvar_GetVariantString(name));
        return values;
    }
    // The watched dvars whose values differ from before.
    static Strings Changed(const Strings& before)
    {
        // Both lists follow kWatched, so entries are compared by position and the result keeps
        // that order. Expected lists must be written in it too: "cg_thirdPerson=0" before
        // "g_gametype=zom". A dvar set to the value it already had does not show.
        Strings changed;
        const Strings after = Watched();
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
                changed.push_back(after[i]);
        return changed;
    }
    // The command text queued for local client 0, taken out of the buffer.
    static std::string TakeQueuedText() { return TakeQueuedCommandText(); }
    // The front end's own calls, with their arguments where they were traced with some.
    static Strings Calls()
    {
        Strings calls;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            // The trace also holds calls from other parts of the program; rfind with position 0
            // keeps just the names that begin with "UI_".
            const std::string name = com_callTrace[i];
            // The calls the commands make, not the command's own entry.
            if (name.rfind("UI_", 0) != 0 || name == "UI_RunMenuScript")
                continue;
            // A call traced with arguments gives "UI_LoadPlayerProfile 0", one without them just
            // its name.
            calls.push_back(com_callTraceArgs[i][0] ? name + " " + com_callTraceArgs[i] : name);
        }
        // Reading the calls uses them up, so a second read starts from an empty trace.
        Com_ClearCallTrace();
        return calls;
    }
    // Lists the menus from the bottom of the stack to the top.
    Strings OpenMenus() const
    {
        Strings names;
        for (int i = 0; i < info_->uiDC.openMenuCount; ++i)
            names.push_back(info_->uiDC.menuStack[i]->window.name);
        return names;
    }

    uiInfo_s* info_ = nullptr;
    TestMenu main_{"main"}, setup_{"setup_menu2"}, profilePopup_{"profile_create_popmenu"}, ingame_{"ingame"};
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
    cmd_function_s quitCmd_{}, disconnectCmd_{};
    int savedPorts_[2] = {};
};

// The menus Reset opens, and so the expected stack for any command that neither opens nor closes
// one.
const Strings kStartMenus = {"ingame", "profile_create_popmenu"};

// The defaults describe a command that does nothing, so a case names only what it changes and
// every field left out is still checked. The designated initialisers must follow the order of the
// fields.
struct CommandCase
{
    const char* words; // after the statement's first word
    std::string queued = {};
    std::string ran = {};
    Strings dvars = {}; // the watched dvars changed, "name=value"
    Strings calls = {};
    Strings open = kStartMenus;
    int catchers = kStartCatchers;
    bool keysCleared = false;
    int sortDir = 0;
    int testMaps = 0;
};

TEST_F(UiMenuCommandsTest, EachCommandDoesItsOwnWork)
{
    // A few pairs need a close look. "checkCoopQuit" runs "disconnect" at once, while "Leave" only
    // queues it. "openMenuOnDvar ui_level X main" opens its menu although the dvar holds a small
    // x, so the comparison ignores case. Commands that lack an argument, such as "update" or
    // "openMenuOnDvar ui_level x", do nothing and report nothing.
    const CommandCase cases[] = {
        {.words = "clearError", .dvars = {"com_errorMessage=", "com_isNotice=0"}},
        {.words = "loadMissionDifficultyOffset 3", .dvars = {"ui_level=3"}},
        {.words = "addPlayerProfiles", .calls = {"UI_AddPlayerProfiles"}},
        {.words = "sortPlayerProfiles", .sortDir = 1},
        {.words = "selectActivePlayerProfile", .calls = {"UI_SelectActivePlayerProfile"}},
        {.words = "createPlayerProfile", .calls = {"UI_CreatePlayerProfile"}},
        {.words = "deletePlayerProfile", .calls = {"UI_DeletePlayerProfile"}},
        {.words = "renamePlayerProfile", .calls = {"UI_RenamePlayerProfile"}},
        {.words = "loadPlayerProfile", .calls = {"UI_LoadPlayerProfile 0"}},
        {.words = "checkProfileNameLen", .calls = {"UI_CreatePlayerProfile"}, .open = {"ingame"}},
        {.words = "selectPlayerProfile 2", .dvars = {"ui_playerProfileSelectedIndex=2"}},
        {.words = "selectPlayerProfile"},
        // The level plays on: unpaused, faded in from black, every menu closed.
        {.words = "playerstart",
         .queued = "fade 0 0 0 0 3\n",
         .dvars = {"cl_paused=0"},
         .calls = {"UI_PlayerStart"},
         .open = {}},
        {.words = "QUIT", .ran = "quit 0 1\n"},
        {.words = "checkCoopQuit", .ran = "disconnect 0 1\n"},
        {.words = "Controls",
         .dvars = {"cl_paused=1"},
         .open = {"setup_menu2"},
         .catchers = KEYCATCH_CONSOLE | KEYCATCH_UI},
        {.words = "Leave",
         .queued = "disconnect\n",
         .open = {"main"},
         .catchers = KEYCATCH_CONSOLE | KEYCATCH_UI},
        {.words = "closeingame",
         .dvars = {"cl_paused=0"},
         .open = {},
         .catchers = KEYCATCH_CONSOLE | KEYCATCH_MESSAGE,
         .keysCleared = true},
        {.words = "update ui_setRate", .dvars = {"cl_maxpackets=30", "cl_packetdup=1"}},
        {.words = "update"},
        {.words = "startSingleplayer", .queued = "startSingleplayer\n"},
        {.words = "startMultiplayer", .queued = "startMultiplayer\n"},
        // The test's disc holds neither language 2 nor 9: the check that follows falls back to 0.
        {.words = "getLanguage", .dvars = {"ui_language=0"}, .calls = {"UI_VerifyLanguage"}},
        {.words = "verifyLanguage", .dvars = {"ui_language=0"}, .calls = {"UI_VerifyLanguage"}},
        {.words = "saveComplete", .calls = {"UI_SaveComplete 0"}},
        {.words = "saveRevert", .calls = {"UI_SaveRevert 0"}},
        {.words = "loadTestMapNames", .testMaps = 1},
        {.words = "runTestMap", .queued = "devmap range\n"},
        {.words = "StartServer",
         .queued = "wait ; wait ; map yard\n",
         .dvars = {"cg_thirdPerson=0", "g_gametype=zom"}},
        // The dvar tests: "ui_level" holds x.
        {.words = "openMenuOnDvar ui_level X main", .open = {"ingame", "profile_create_popmenu", "main"}},
        {.words = "openMenuOnDvar ui_level y main"},
        {.words = "openMenuOnDvarNot ui_level x main"},
        {.words = "openMenuOnDvarNot ui_level y main", .open = {"ingame", "profile_create_popmenu", "main"}},
        {.words = "closeMenuOnDvar ui_level x ingame", .open = {"profile_create_popmenu"}},
        {.words = "closeMenuOnDvarNot ui_level x ingame"},
        {.words = "closeMenuOnDvarNot ui_level y ingame", .open = {"profile_create_popmenu"}},
        {.words = "openMenuOnDvar ui_level x"},
        {.words = "clearLoadErrorsSummary", .open = {}},
        {.words = ""},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.words);
        Reset();
        // Read after Reset and before Run, so that the values Reset writes do not count as
        // changes.
        const Strings before = Watched();
        Run(c.words);
        EXPECT_EQ(TakeQueuedText(), c.queued);
        EXPECT_EQ(g_ran, c.ran);
        EXPECT_EQ(Changed(before), c.dvars);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(OpenMenus(), c.open);
        EXPECT_EQ(clientUIActives[0].keyCatchers, c.catchers);
        // Reset marks a key as down, so a 0 here means that the command released the keys.
        EXPECT_EQ(playerKeys[0].anyKeyDown == 0, c.keysCleared);
        EXPECT_EQ(info_->playerProfileStatus.sortDir, c.sortDir);
        EXPECT_EQ(info_->testmapCount, c.testMaps);
        // The first entry of the list is looked at only when the command is meant to have filled
        // it.
        if (c.testMaps)
        {
            EXPECT_STREQ(info_->testmapList[0].mapName, "Range");
        }
        // Catches a misspelt case: an unknown command also does nothing, and would pass every
        // check above if it expected no effect. The empty statement must stay silent as well.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_UI).find("unknown UI script"), std::string::npos);
    }
}

TEST_F(UiMenuCommandsTest, AnUnknownCommandIsReportedWithItsWholeStatement)
{
    const Strings before = Watched();
    Run("startCoop now");
    // The whole text is compared: the report names the first word alone and then repeats the
    // statement with its arguments.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "unknown UI script startCoop in block:\nuiScript startCoop now\n");
    EXPECT_EQ(TakeQueuedText(), "");
    EXPECT_EQ(Changed(before), Strings{});
    EXPECT_EQ(OpenMenus(), kStartMenus);
}

TEST_F(UiMenuCommandsTest, TheDifficultyDigitIsTakenAtTheMissionOffset)
{
    // "mis_difficulty" holds 0123456789; 128 bytes of it are looked at.
    const struct
    {
        const char* words;
        const char* level;
    } cases[] = {
        {"loadMissionDifficultyOffset 3", "3"},  {"loadMissionDifficultyOffset 0", "0"},
        {"loadMissionDifficultyOffset 9", "9"},  {"loadMissionDifficultyOffset 10", ""},
        {"loadMissionDifficultyOffset 127", ""}, {"loadMissionDifficultyOffset 128", ""},
        {"loadMissionDifficultyOffset -1", ""},  {"loadMissionDifficultyOffset 99999999", ""},
        {"loadMissionDifficultyOffset", "x"}, // no offset: nothing changes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words);
        // Put back to "x" for each case, so that a level set to empty can be told from one left
        // alone.
        Dvar_SetStringByName("ui_level", "x");
        Run(c.words);
        EXPECT_STREQ(Dvar_GetString("ui_level"), c.level);
    }
}

TEST_F(UiMenuCommandsTest, UpdateAppliesTheNamedSetting)
{
    // The rate falls into three ranges. Below 4000 it gives 15 packets and a packetdup of 1; from
    // 4000 to 4999 it gives 15 packets with packetdup at its starting 2, so only one change shows;
    // from 5000 it gives 30 and 1. With "ui_mousePitch" at 0 the pitch is the positive 0.022 it
    // already was, so nothing changes. The setting's name is matched without regard to case.
    const struct
    {
        const char* words;
        const char* setDvar;
        const char* setValue;
        Strings changed;
    } cases[] = {
        {"update ui_setRate", "rate", "3999", {"cl_maxpackets=15", "cl_packetdup=1"}},
        {"update ui_setRate", "rate", "4000", {"cl_maxpackets=15"}},
        {"update ui_setRate", "rate", "4999", {"cl_maxpackets=15"}},
        {"update UI_SETRATE", "rate", "5000", {"cl_maxpackets=30", "cl_packetdup=1"}},
        {"update ui_SetName", nullptr, nullptr, {"name=Hero"}},
        {"update ui_GetName", nullptr, nullptr, {"ui_Name=Soldier"}},
        {"update ui_mousePitch", "ui_mousePitch", "1", {"m_pitch=-0.022"}},
        {"update ui_mousePitch", "ui_mousePitch", "0", {}},
        {"update ui_other", nullptr, nullptr, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.words) + (c.setDvar ? std::string(" with ") + c.setValue : ""));
        Reset();
        // Set before the watched values are read, so that only the work of the command counts as a
        // change.
        if (c.setDvar)
            Dvar_SetFromStringByName(c.setDvar, c.setValue);
        const Strings before = Watched();
        Run(c.words);
        EXPECT_EQ(Changed(before), c.changed);
    }
}

TEST_F(UiMenuCommandsTest, SortingTwiceKeepsTheProfileListsDirection)
{
    // The first sort turns the direction from 0 to 1 and the second turns it back to 0.
    Run("sortPlayerProfiles");
    Run("sortPlayerProfiles");
    EXPECT_EQ(info_->playerProfileStatus.sortDir, 0);
    info_->playerProfileStatus.sortDir = 7; // any direction but 0 turns to 0
    Run("sortPlayerProfiles");
    EXPECT_EQ(info_->playerProfileStatus.sortDir, 0);
}

// A map name from a dvar becomes a word of a queued command: one that could end that command or start
// another is refused, and neither the command nor the settings that prepare it change anything.
TEST_F(UiMenuCommandsTest, AMapNameThatIsNoPlainFileNameQueuesNothing)
{
    // Made of plain letters only, so its length is the one thing that can get it refused.
    const std::string longName(1100, 'a');
    const char* const names[] = {"yard;quit", "yard\nquit", "yard\rquit", "yard\"quit",    "yard quit",
                                 "../yard",   "maps/yard",  "",           longName.c_str()};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        Dvar_SetStringByName("ui_mapname", name);
        // Read after the bad name is stored, so the comparison covers just what "StartServer"
        // does. A valid name would change "cg_thirdPerson" and "g_gametype" here.
        const Strings before = Watched();
        Run("StartServer");
        EXPECT_EQ(TakeQueuedText(), "");
        EXPECT_EQ(Changed(before), Strings{});
        EXPECT_NE(ConsoleText(CON_CHANNEL_UI).find("StartServer: bad map name '"), std::string::npos);

        // The same name goes through the other command that builds a map command from a dvar. The
        // two differ on an empty name: "StartServer" reports it as bad, "runTestMap" says nothing,
        // and neither queues anything.
        Dvar_SetStringByName("test_levels_selection", name);
        Run("runTestMap");
        EXPECT_EQ(TakeQueuedText(), "");
        // An empty selection is no request at all.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_UI).find("runTestMap: bad map name '") != std::string::npos,
                  name[0] != 0);
    }
}
} // namespace
