// Opening and closing the front end's menus: script popups and their answers, closing the focused and the
// pause menus, the briefing and victory popups, menu lists added during play, the console's "openmenu" and
// "closemenu", and menus opened or closed by a dvar's value.
#include "ui/ui_open_close.h"

#include "ui_model_fixture.h"

#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "database/database.h"
#include "database/db_local.h"
#include "support/fastfile_support.h"
#include "support/menu_support.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"
#include "ui/ui_runtime.h"

#include <string>
#include <vector>

namespace
{
// Drives the menu opening and closing calls for client 0 and compares the stack of open menus, the
// key catchers, the dvars and the console text with what is expected. A test registers its menus
// first, either built in memory through Load or compiled into a zone through LoadZone, because the
// calls under test find menus by name. Stack then reads back the context those calls changed. The
// context, the menu code, the catchers and the loaded flag are globals shared between tests, so
// SetUp and TearDown both reset them.
class UiOpenCloseTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        info_ = UI_GetInfo(0);
        info_->uiDC = {};
        info_->currentMenuType = UIMENU_NONE;
        info_->allowScriptMenuResponse = true;
        g_ingameMenusLoaded[0] = false;
        clientUIActives[0].keyCatchers = 0;
        clientUIActives[0].connectionState = CA_DISCONNECTED;
    }
    void TearDown() override
    {
        // A test's TestMenu objects are locals of its body and are already destroyed here, so the
        // context's pointers to them are dropped before the base fixture tears anything down.
        info_->uiDC = {};
        info_->currentMenuType = UIMENU_NONE;
        g_ingameMenusLoaded[0] = false;
        clientUIActives[0].keyCatchers = 0;
        clientUIActives[0].connectionState = CA_DISCONNECTED;
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // The list points at the callers' definitions, so the TestMenu objects must live as long as
    // the test uses the context. Names are appended to ptrs_, which is not emptied here: a second
    // call in one test lists the earlier menus again unless ptrs_ is cleared first.
    void Load(std::initializer_list<TestMenu*> menus)
    {
        for (TestMenu* m : menus)
            ptrs_.push_back(&m->def);
        list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
        UI_AddMenuList(&info_->uiDC, &list_);
    }
    // The names of the open menus, bottom first.
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        // Index 0 is the bottom of the stack, and the menu opened last sits at openMenuCount - 1.
        for (int i = 0; i < info_->uiDC.openMenuCount; ++i)
            out.push_back(info_->uiDC.menuStack[i]->window.name);
        return out;
    }
    static int Catchers() { return clientUIActives[0].keyCatchers; }
    // A zone of compiled menu sources, each "menu { name <name> }", in a list of listName.
    static void LoadZone(const char* zoneName, const char* listName, std::initializer_list<const char*> names)
    {
        std::string source;
        for (const char* name : names)
            source += std::string("menu { name \"") + name + "\" }\n";
        // The assertion below needs a function returning void, and when it fails it leaves only
        // this helper. The calling test goes on, without the zone.
        auto compiled = MenuSupport_Compile(source, listName);
        ASSERT_TRUE(compiled);
        FF_LoadZoneBytes(MenuSupport_WriteZone(*compiled), zoneName);
    }

    uiInfo_s* info_ = nullptr;
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
};

// The steps build on each other: refused under the pause menu, opened on an empty stack, asked for
// again, then replaced by a second popup. Each step relies on the stack and the cursor the one
// before it left.
TEST_F(UiOpenCloseTest, AScriptPopupWaitsForTheFrontEndsMenuAndReplacesOnlyAnotherPopup)
{
    TestMenu paused("pausedmenu"), a("menu_a"), b("menu_b");
    Load({&paused, &a, &b});
    ASSERT_TRUE(Menus_OpenByName(&info_->uiDC, "pausedmenu"));
    info_->currentMenuType = UIMENU_INGAME;
    // The position (1, 2) differs from both places a popup puts the cursor, so a refused popup
    // that still moved it would show.
    info_->uiDC.cursor = {1.0f, 2.0f};
    clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE | KEYCATCH_MESSAGE;

    // The pause menu keeps the screen.
    EXPECT_FALSE(UI_PopupScriptMenu(0, "menu_a", true));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"pausedmenu"}));
    EXPECT_EQ(info_->currentMenuType, UIMENU_INGAME);
    EXPECT_EQ(info_->uiDC.cursor.x, 1.0f);
    EXPECT_EQ(Catchers(), KEYCATCH_CONSOLE | KEYCATCH_MESSAGE);

    // With nothing focused the popup replaces every menu and takes the keys.
    Menus_CloseAll(&info_->uiDC);
    // The last argument chooses the cursor's place: true gives the middle of the 640 by 480 screen
    // (320, 240), false its last point (639, 479). Of the catchers set above, the console's bit
    // survives and the message bit gives way to the UI's.
    EXPECT_TRUE(UI_PopupScriptMenu(0, "menu_a", true));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"menu_a"}));
    EXPECT_EQ(info_->currentMenuType, UIMENU_SCRIPT_POPUP);
    EXPECT_EQ(info_->uiDC.cursor.x, 320.0f);
    EXPECT_EQ(info_->uiDC.cursor.y, 240.0f);
    EXPECT_EQ(Catchers(), KEYCATCH_CONSOLE | KEYCATCH_UI);

    // Its own name again, in any case, leaves it as it is: no cursor move, no catcher set.
    clientUIActives[0].keyCatchers = 0;
    // Passing false would move the cursor to 639 if the popup were opened anew, and the catchers
    // were just zeroed, so the unchanged 320 and 0 show that the call returned early with success.
    EXPECT_TRUE(UI_PopupScriptMenu(0, "MENU_A", false));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"menu_a"}));
    EXPECT_EQ(info_->uiDC.cursor.x, 320.0f);
    EXPECT_EQ(Catchers(), 0);

    // Another popup takes its place, the cursor parked at the screen's corner.
    EXPECT_TRUE(UI_PopupScriptMenu(0, "menu_b", false));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"menu_b"}));
    EXPECT_EQ(info_->uiDC.cursor.x, 639.0f);
    EXPECT_EQ(info_->uiDC.cursor.y, 479.0f);
    EXPECT_EQ(Catchers(), KEYCATCH_UI);
}

TEST_F(UiOpenCloseTest, ClosingAScriptPopupLeavesOtherMenusAndAlwaysAllowsTheNextAnswer)
{
    TestMenu paused("pausedmenu"), a("menu_a");
    Load({&paused, &a});
    ASSERT_TRUE(Menus_OpenByName(&info_->uiDC, "pausedmenu"));
    info_->currentMenuType = UIMENU_INGAME;
    // The menu code is the pause menu's, not a popup's, so the call must leave the stack alone
    // even though a menu is open.
    UI_ClosePopupScriptMenu(0, false);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"pausedmenu"}));
    EXPECT_TRUE(UI_AllowScriptMenuResponse(0));

    // The argument makes no difference to the outcome: with false as with true, the popup is gone
    // and an answer is allowed afterwards.
    for (const bool allow : {false, true})
    {
        // The first round still finds the pause menu open from above, and under it the popup would
        // be refused.
        Menus_CloseAll(&info_->uiDC);
        ASSERT_TRUE(UI_PopupScriptMenu(0, "menu_a", true));
        UI_ClosePopupScriptMenu(0, allow);
        EXPECT_EQ(Stack(), (std::vector<std::string>{})) << allow;
        EXPECT_TRUE(UI_AllowScriptMenuResponse(0)) << allow;
    }
}

TEST_F(UiOpenCloseTest, TheFocusedMenuClosesUnlessAFullScreenMenuShows)
{
    TestMenu full("main"), pause("pausedmenu"), over("popup");
    // This one flag makes "main" hold the others open in the rows where it lies at the bottom of
    // the stack.
    full.def.fullScreen = 1;
    Load({&full, &pause, &over});
    // Each row opens its menus in order, so the last named has the focus. The two pause-menu rows
    // without "main" differ in the menu code: UIMENU_INGAME lets UI_CloseInGameMenu empty the
    // stack, while UIMENU_SCRIPT_POPUP makes it leave the very same menu open.
    const struct
    {
        const char* name;
        std::vector<const char*> open; // bottom first
        int menuType;
        bool inGameCall; // UI_CloseInGameMenu, else UI_CloseFocusedMenu
        std::vector<std::string> left;
    } cases[] = {
        {"a focused menu closes all", {"pausedmenu", "popup"}, UIMENU_INGAME, false, {}},
        {"a full-screen menu keeps them", {"main", "popup"}, UIMENU_MAIN, false, {"main", "popup"}},
        {"the pause menu closes", {"pausedmenu", "popup"}, UIMENU_INGAME, true, {}},
        {"only the pause menus' code closes", {"pausedmenu"}, UIMENU_SCRIPT_POPUP, true, {"pausedmenu"}},
        {"not under a full-screen menu", {"main", "pausedmenu"}, UIMENU_INGAME, true, {"main", "pausedmenu"}},
    };
    for (const auto& c : cases)
    {
        Menus_CloseAll(&info_->uiDC);
        for (const char* name : c.open)
        {
            ASSERT_TRUE(Menus_OpenByName(&info_->uiDC, name));
        }
        // The code and the catcher are set after the menus are opened, so nothing but the call
        // under test runs between setting and checking them.
        info_->currentMenuType = c.menuType;
        clientUIActives[0].keyCatchers = KEYCATCH_UI;
        if (c.inGameCall)
            UI_CloseInGameMenu(0);
        else
            UI_CloseFocusedMenu(0);
        EXPECT_EQ(Stack(), c.left) << c.name;
        EXPECT_EQ(Catchers(), KEYCATCH_UI) << c.name; // the frame drops it once nothing has focus
    }

    // With nothing focused, the catcher goes at once.
    Menus_CloseAll(&info_->uiDC);
    // The console's bit is set as well, to show that only the UI's bit is taken away.
    clientUIActives[0].keyCatchers = KEYCATCH_UI | KEYCATCH_CONSOLE;
    UI_CloseFocusedMenu(0);
    EXPECT_EQ(Catchers(), KEYCATCH_CONSOLE);
    // With no menus loaded nothing is touched.
    info_->uiDC = {};
    // Unlike the step before, where menus were loaded but none was open, the context here is
    // empty, and the call returns without dropping the catcher.
    clientUIActives[0].keyCatchers = KEYCATCH_UI;
    UI_CloseFocusedMenu(0);
    EXPECT_EQ(Catchers(), KEYCATCH_UI);
}

// Pausing and resuming treat the other catchers differently: pausing keeps the console's bit and
// drops the message bit, while resuming clears the UI's bit and keeps the rest.
TEST_F(UiOpenCloseTest, PausingTakesTheKeysAndResumingReleasesThem)
{
    clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE | KEYCATCH_MESSAGE;
    UI_Pause(0, true);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 1);
    EXPECT_EQ(Catchers(), KEYCATCH_CONSOLE | KEYCATCH_UI);
    // A key held while the menu is up must not still count as held once the game runs again, so
    // resuming has to clear the key states.
    playerKeys[0].keys[40].down = 1;
    // Pausing removed this bit, so it is put back to show that resuming leaves it alone.
    clientUIActives[0].keyCatchers |= KEYCATCH_MESSAGE;
    UI_Pause(0, false);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 0);
    EXPECT_EQ(Catchers(), KEYCATCH_CONSOLE | KEYCATCH_MESSAGE);
    EXPECT_EQ(playerKeys[0].keys[40].down, 0);
}

TEST_F(UiOpenCloseTest, TheBriefingAnswersWhetherItOpenedAndTheVictoryScreenNeedsTheGame)
{
    // The two names report differently. With no menus loaded, "Briefing" asks for its code and
    // passes on the failure, while "victoryscreen" asks for its code and answers true anyway. A
    // name that shows nothing also answers true.
    const struct
    {
        const char* name;
        bool inGame;
        int opens; // whether menus are loaded, so that showing a code answers true
        bool result;
        int shown; // the code asked for, -1 for none
    } cases[] = {
        {"briefing", false, 1, true, UIMENU_BRIEFING},
        {"BRIEFING", false, 1, true, UIMENU_BRIEFING},          // any case
        {"Briefing", true, 0, false, UIMENU_BRIEFING},          // its answer is the code's
        {"victoryscreen", false, 1, true, -1},                  // only in the game
        {"victoryscreen", true, 0, true, UIMENU_VICTORYSCREEN}, // whatever it answers
        {"endofgame", true, 1, true, -1},
    };
    TestMenu briefing("briefing");
    TestMenu victory("victoryscreen");
    for (const auto& c : cases)
    {
        info_->uiDC = {};
        // Load appends, so without this the second round would list both menus twice.
        ptrs_.clear();
        if (c.opens)
            Load({&briefing, &victory});
        // The trace gathers calls across rounds, so it is emptied to leave just this round's
        // request for a menu code.
        Com_ClearCallTrace();
        clientUIActives[0].connectionState = c.inGame ? CA_ACTIVE : CA_LOADING;
        EXPECT_EQ(UI_Popup(0, c.name), c.result) << c.name << " " << c.inGame;
        // One entry per call with its argument as text, so an empty vector means no code was asked
        // for, and a repeated request would fail the comparison too.
        const std::vector<std::string> shown = TracedCallArgs("UI_SetActiveMenu");
        EXPECT_EQ(shown, c.shown < 0 ? std::vector<std::string>{}
                                     : std::vector<std::string>{std::to_string(c.shown)})
            << c.name << " " << c.inGame;
        // The stack is looked at only where menus are loaded; without them the request leaves
        // nothing to find.
        if (c.opens && c.shown == UIMENU_BRIEFING)
        {
            EXPECT_EQ(Stack(), std::vector<std::string>{"briefing"}) << c.name;
        }
    }
}

// The first attempt sets the loaded flag even when it finds no list, so the order of the zones
// matters: the real list arrives after the failed attempt and is not picked up until the flag is
// cleared.
TEST_F(UiOpenCloseTest, TheInGameListIsAddedOncePerStart)
{
    // No list on the disc: not even the fallback list stands in, and there is no second try.
    LoadZone("fallback", g_defaultAssetName[ASSET_TYPE_MENULIST], {"default_menu"});
    UI_LoadIngameMenus(0);
    EXPECT_EQ(Menu_Count(&info_->uiDC), 0);
    LoadZone("ingame", "ui/ingame.txt", {"pausedmenu", "ingameoptions"});
    UI_LoadIngameMenus(0);
    EXPECT_EQ(Menu_Count(&info_->uiDC), 0);

    g_ingameMenusLoaded[0] = false; // as the front end's start leaves it
    UI_LoadIngameMenus(0);
    // The repeated call must add nothing: the count stays at the two menus of the list.
    UI_LoadIngameMenus(0);
    ASSERT_EQ(Menu_Count(&info_->uiDC), 2);
    EXPECT_STREQ(info_->uiDC.Menus[0]->window.name, "pausedmenu");
    EXPECT_STREQ(info_->uiDC.Menus[1]->window.name, "ingameoptions");
}

TEST_F(UiOpenCloseTest, AScriptMenuLoadsOnlyFromAListSomeZoneHolds)
{
    // The database's fallback list must not stand in for a missing one.
    LoadZone("fallback", g_defaultAssetName[ASSET_TYPE_MENULIST], {"default_menu"});
    LoadZone("level", "ui/scriptmenus/objectives.menu", {"objectives", "objectives_more"});
    // "ui/scriptmenus/" has 15 characters, so with 240 more the zone's list name is 255 long. The
    // name of 250 letters tried below needs 15 + 250 + 5 = 270 with ".menu", and its first 255
    // characters are exactly this list's name. A lookup by the cut name would wrongly add "cut".
    const std::string longName(240, 'a');
    LoadZone("long", ("ui/scriptmenus/" + longName).c_str(), {"cut"});

    // The short name becomes "ui/scriptmenus/objectives.menu", and the whole list is added, not
    // just the menu of that name.
    EXPECT_TRUE(Load_ScriptMenu(0, "objectives", 7));
    ASSERT_EQ(Menu_Count(&info_->uiDC), 2);
    EXPECT_STREQ(info_->uiDC.Menus[1]->window.name, "objectives_more");

    // A name no zone holds, and one whose list name would be cut to that of another list.
    for (const std::string& name : {std::string("missing"), longName + std::string(10, 'a')})
    {
        EXPECT_FALSE(Load_ScriptMenu(0, name.c_str(), 7)) << name;
        EXPECT_EQ(Menu_Count(&info_->uiDC), 2) << name;
    }
}

TEST_F(UiOpenCloseTest, TheConsoleCommandsNameTheMenuByAllTheirWords)
{
    const std::string longName(63, 'm');
    TestMenu twoWords("pause menu"), cut(longName.c_str());
    Load({&twoWords, &cut});
    // The records are static so that they outlive the test body, which does not remove the two
    // commands again.
    static cmd_function_s openCmd, closeCmd;
    Cmd_AddCommandInternal("openmenu", UI_OpenMenu_f, &openCmd);
    Cmd_AddCommandInternal("closemenu", UI_CloseMenu_f, &closeCmd);
    // The words are joined with single spaces, so the three typed spaces still name "pause menu".
    Run("openmenu pause   menu\n");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"pause menu"}));
    // The typed name has 66 characters; cut to 63 it equals the loaded menu's name.
    Run(("openmenu " + longName + "mmm\n").c_str()); // 63 characters are kept
    EXPECT_EQ(Stack(), (std::vector<std::string>{"pause menu", longName}));
    // The named menu lies below the top one and is closed without disturbing it.
    Run("closemenu pause menu\n");
    EXPECT_EQ(Stack(), (std::vector<std::string>{longName}));
}

TEST_F(UiOpenCloseTest, MenusOpenAndCloseOnADvarsValue)
{
    TestMenu target("target");
    Load({&target});
    Dvar_RegisterString("ui_mode", "Easy", 0, "");
    Dvar_RegisterInt("ui_count", 3, 0, 9, 0, "");
    const struct
    {
        const char* cmd;
        const char* dvar;
        const char* value;
        bool startOpen;
        bool endOpen;
    } cases[] = {
        {"openMenuOnDvar", "ui_mode", "easy", false, true}, // matched ignoring case
        {"openMenuOnDvar", "ui_mode", "hard", false, false},
        {"openmenuondvar", "ui_count", "3", false, true}, // any type, as its text
        {"openMenuOnDvarNot", "ui_mode", "hard", false, true},
        {"openMenuOnDvarNot", "ui_mode", "EASY", false, false},
        {"closeMenuOnDvar", "ui_count", "3", true, false},
        {"closeMenuOnDvar", "ui_count", "4", true, true},
        {"closeMenuOnDvarNot", "ui_count", "4", true, false},
        {"closeMenuOnDvarNot", "ui_mode", "Easy", true, true},
    };
    for (const auto& c : cases)
    {
        Menus_CloseAll(&info_->uiDC);
        if (c.startOpen)
        {
            ASSERT_TRUE(Menus_OpenByName(&info_->uiDC, "target"));
        }
        // The first letter picks the function, in either spelling of the command. The name is
        // passed on as well, since its "Not" ending turns the comparison round.
        if (c.cmd[0] == 'o')
            UI_OpenMenuOnDvar(info_, c.cmd, "target", c.dvar, c.value);
        else
            UI_CloseMenuOnDvar(info_, c.cmd, "target", c.dvar, c.value);
        // "target" is the one menu loaded, so the stack's size alone tells whether it is open.
        EXPECT_EQ(Stack().size(), c.endOpen ? 1u : 0u) << c.cmd << " " << c.dvar << " " << c.value;
    }

    // A dvar that does not exist fails the test either way, with a print.
    ConsoleText();
    EXPECT_FALSE(UI_DvarValueTest("openMenuOnDvarNot", "ui_none", "x", false));
    // A missing dvar must not count as one whose value differs, or the "Not" commands would act on
    // a misspelt name.
    EXPECT_FALSE(UI_DvarValueTest("openMenuOnDvarNot", "ui_none", "x", true));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "openMenuOnDvarNot: cannot find dvar ui_none\nopenMenuOnDvarNot: cannot find dvar ui_none\n");
}

TEST_F(UiOpenCloseTest, TheDvarCommandsReadThreeArgumentsAndNameTheOneMissing)
{
    // Each row supplies one token more than the last, and the message names the first one missing.
    // The last row has further text after its third token, which must not disturb the read.
    const struct
    {
        const char* args;
        const char* printed;
    } cases[] = {
        {"", "closeMenuOnDvar: invalid dvar name.\n"},
        {"ui_mode", "closeMenuOnDvar: invalid test value.\n"},
        {"ui_mode \"a b\"", "closeMenuOnDvar: invalid menu name.\n"},
        {"ui_mode \"a b\" target ; close x", ""},
    };
    for (const auto& c : cases)
    {
        // "ui_mode" with its terminator fills its 8 bytes exactly, while "target" is too long for
        // 4 and is kept as "tar".
        char dvar[8] = "", value[8] = "", menu[4] = "";
        // The reader takes the address of its position, so it gets a copy and c.args stays whole
        // for the failure messages.
        const char* cursor = c.args;
        ConsoleText();
        const bool read = UI_GetOpenOrCloseMenuOnDvarArgs(&cursor, "closeMenuOnDvar", dvar, sizeof(dvar),
                                                          value, sizeof(value), menu, sizeof(menu));
        // The read succeeds exactly in the rows that expect no message.
        EXPECT_EQ(read, !c.printed[0]) << c.args;
        EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), c.printed) << c.args;
        if (read)
        {
            // Each token cut to its buffer.
            EXPECT_STREQ(dvar, "ui_mode");
            EXPECT_STREQ(value, "a b");
            EXPECT_STREQ(menu, "tar");
        }
    }
}
} // namespace
