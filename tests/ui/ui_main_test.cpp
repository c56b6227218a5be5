// The front end's state: every menu code by the menus it opens, the catchers and the pause it leaves, the
// frame's timing, the display's bias, the pointer's visible area, the keys that close a menu and the
// special button sequence.
#include "ui/ui.h"

#include "ui_model_fixture.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/dvar_fixture.h"
#include "support/disc_front_end.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/test_support.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"
#include "ui/ui_settings.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Every menu a code opens, by the names the front end asks for.
const char* const kCodeMenus[] = {
    "main",
    "error_popmenu",
    "error_popmenu_nand_07",
    "ingameoptions",
    "pausedmenu",
    "pregame",
    "pregame_loaderror",
    "endofgame",
    "quickmessage",
    "briefing",
    "victoryscreen",
    "savegame_error",
    "savegameloading",
    "savegamesaving",
    "controllerremoved_popmenu",
    "nunchukremoved_popmenu",
    "unknowncontroller_popmenu",
};

// UI_GetInfo hands out one global record that outlives each test, so SetUp and TearDown both put
// back the parts the tests touch. SetUp builds a menu for every name in kCodeMenus but loads none
// of them. A test that needs menus calls Load first, and one that leaves it out sees the front end
// with no menus at all.
class UiMainTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        Dvar_RegisterString("com_errorMessage", "", 0, "");
        Dvar_RegisterString("com_errorMessageRef", "", 0, "");
        Dvar_RegisterBool("wii_nandHandlingError", false, 0, "");
        Dvar_RegisterBool("sv_running", false, 0, "");
        info_ = UI_GetInfo(0);
        // These resets come before any test body runs. Time index 0 matters to the frame test,
        // which counts its first four frames from there.
        info_->uiDC = {};
        info_->currentMenuType = UIMENU_NONE;
        info_->timeIndex = 0;
        std::fill(std::begin(info_->previousTimes), std::end(info_->previousTimes), 0);
        clientUIActives[0].keyCatchers = 0;
        cmd_textArray[0].cmdsize = 0;
        for (const char* name : kCodeMenus)
        {
            // Each menu sits in its own allocation, so the pointer to its def stays valid while
            // menus_ grows.
            menus_.push_back(std::make_unique<TestMenu>(name));
            ptrs_.push_back(&menus_.back()->def);
        }
        // Taken only after the loop, because a push_back may move the storage that ptrs_.data()
        // points to.
        list_ = {"ui/code.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
    }
    void TearDown() override
    {
        // The open-menu stack holds pointers to menus owned by this fixture, so it is emptied
        // before menus_ is destroyed.
        info_->uiDC = {};
        info_->currentMenuType = UIMENU_NONE;
        clientUIActives[0].keyCatchers = 0;
        cmd_textArray[0].cmdsize = 0;
        DvarTestOn<DatabaseTest>::TearDown();
    }
    void Load() { UI_AddMenuList(&info_->uiDC, &list_); }
    // Names the open menus from the bottom of the stack up, so a popup comes after the menu it
    // covers, as in "main", "error_popmenu".
    Strings Stack() const
    {
        Strings out;
        for (int i = 0; i < info_->uiDC.openMenuCount; ++i)
            out.emplace_back(info_->uiDC.menuStack[i]->window.name);
        return out;
    }
    static std::string TakeQueuedText() { return TakeQueuedCommandText(); }

    uiInfo_s* info_ = nullptr;
    std::vector<std::unique_ptr<TestMenu>> menus_;
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
};

TEST_F(UiMainTest, EveryRecordIsTheOne)
{
    // The index of the local client makes no difference: client 1 gets the record, and the local
    // variables, of client 0.
    EXPECT_EQ(UI_GetInfo(1), UI_GetInfo(0));
    EXPECT_EQ(UI_GetLocalVarsContext(1), &UI_GetInfo(0)->uiDC.localVars);
}

TEST_F(UiMainTest, EachCodeShowsItsMenus)
{
    struct Case
    {
        int code;
        Strings before; // open before the code is shown
        int result;
        Strings after;
        int catchers;
        // The value of "cl_paused" afterwards. Each case starts from 0, so a 1 here means that the
        // code itself paused the game.
        int paused;
        std::string queued = {};
        // For example, "3 errors|" gives the message "3 errors" with an empty reference, and ""
        // leaves both dvars empty.
        const char* error = ""; // "com_errorMessage", with its reference after a '|'
    };
    const Case cases[] = {
        {UIMENU_NONE, {"pausedmenu"}, 1, {}, 0, 0},
        {UIMENU_MAIN, {}, 1, {"main"}, KEYCATCH_UI, 0, "splitscreencontrols\n"},
        // Only the exact reference of the flash error gets its popup.
        {UIMENU_MAIN,
         {},
         1,
         {"main", "error_popmenu_nand_07"},
         KEYCATCH_UI,
         0,
         "splitscreencontrols\n",
         "no flash|PLATFORM_UI_NAND_07"},
        {UIMENU_MAIN,
         {},
         1,
         {"main", "error_popmenu"},
         KEYCATCH_UI,
         0,
         "splitscreencontrols\n",
         "no flash|platform_ui_nand_07"},
        {UIMENU_INGAME, {"briefing"}, 1, {"pausedmenu"}, KEYCATCH_UI, 1},
        // The pause menu's options are up already: nothing changes but the code.
        {UIMENU_INGAME, {"ingameoptions"}, 0, {"ingameoptions"}, 0, 0},
        {UIMENU_PREGAME, {"main"}, 1, {"pregame"}, KEYCATCH_UI, 1},
        {UIMENU_PREGAME, {"main"}, 1, {"pregame_loaderror"}, KEYCATCH_UI, 1, "", "3 errors|"},
        {UIMENU_POSTGAME, {"main"}, 1, {"endofgame"}, KEYCATCH_UI, 0},
        {UIMENU_WM_QUICKMESSAGE, {"main"}, 1, {"quickmessage"}, KEYCATCH_UI, 0},
        {UIMENU_CLIPBOARD, {"main"}, 0, {"main"}, 0, 0},
        // The briefing is the loading screen: the keys stay with the game.
        {UIMENU_BRIEFING, {"main"}, 1, {"briefing"}, 0, 0},
        {UIMENU_SAVEERROR, {}, 1, {"savegame_error"}, KEYCATCH_UI, 1},
        {UIMENU_SAVE_LOADING, {}, 1, {"savegameloading"}, 0, 0},
        {UIMENU_SAVE_SAVING, {}, 1, {"savegamesaving"}, KEYCATCH_UI, 0},
        {UIMENU_SCRIPT_POPUP, {"main"}, 0, {"main"}, 0, 0},
        {UIMENU_PRIVATELOBBY, {"main"}, 0, {"main"}, 0, 0},
        {UIMENU_CONTROLLERREMOVED,
         {"briefing"},
         1,
         {"pausedmenu", "controllerremoved_popmenu"},
         KEYCATCH_UI,
         1},
        // Without a client game there is no pause menu under the nunchuk's popup.
        {UIMENU_NUNCHUKREMOVED, {"briefing"}, 1, {"nunchukremoved_popmenu"}, KEYCATCH_UI, 0},
        {UIMENU_UNKNOWNCONTROLLER, {}, 1, {"pausedmenu", "unknowncontroller_popmenu"}, KEYCATCH_UI, 1},
        // A code past the last is kept as the current one and shows nothing.
        {25, {"main"}, 0, {"main"}, 0, 0},
    };
    // Loaded once for all the cases; after that only the open menus and the state around them are
    // reset.
    Load();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.error);
        Menus_CloseAll(&info_->uiDC);
        for (const std::string& name : c.before)
            Menus_OpenByName(&info_->uiDC, name.c_str());
        // The catchers and the pause are reset after the menus above were closed and opened, so
        // the checks see just what UI_SetActiveMenu leaves behind.
        clientUIActives[0].keyCatchers = 0;
        Dvar_SetIntByName("cl_paused", 0);
        const std::string error = c.error;
        // Without a '|', find gives npos and substr takes the whole text, which keeps the empty
        // default valid.
        Dvar_SetStringByName("com_errorMessage", error.substr(0, error.find('|')).c_str());
        Dvar_SetStringByName("com_errorMessageRef", error.find('|') == std::string::npos
                                                        ? ""
                                                        : error.substr(error.find('|') + 1).c_str());
        // The flash error raises this flag and the next case must not inherit it: the lower-case
        // reference right after it expects false.
        Dvar_SetBoolByName("wii_nandHandlingError", false);
        EXPECT_EQ(UI_SetActiveMenu(0, c.code), c.result);
        // The code becomes the current one even where the result is 0, as with UIMENU_CLIPBOARD,
        // which leaves "main" open and the keys alone.
        EXPECT_EQ(UI_GetActiveMenu(0), c.code);
        EXPECT_EQ(Stack(), c.after);
        EXPECT_EQ(clientUIActives[0].keyCatchers, c.catchers);
        EXPECT_EQ(Dvar_GetInt("cl_paused"), c.paused);
        EXPECT_EQ(TakeQueuedText(), c.queued);
        // ends_with minds the case, so "platform_ui_nand_07" expects the flag to stay down, in
        // step with the plain "error_popmenu" it gets.
        EXPECT_EQ(Dvar_GetBool("wii_nandHandlingError"), error.ends_with("PLATFORM_UI_NAND_07"));
    }
}

TEST_F(UiMainTest, WithoutMenusNoCodeIsTaken)
{
    // A current code other than UIMENU_NONE shows that the refused call keeps the old code instead
    // of clearing it.
    info_->currentMenuType = UIMENU_BRIEFING;
    EXPECT_EQ(UI_SetActiveMenu(0, UIMENU_MAIN), 0);
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_BRIEFING);
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
    // The frame gives the keys back to the game.
    clientUIActives[0].keyCatchers = KEYCATCH_UI;
    UI_Refresh(0);
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
}

TEST_F(UiMainTest, AutoContinueEndsThePregameAtOnce)
{
    Load();
    // An open menu and a pause of 1 are set up first, so that the empty stack and the 0 below can
    // only come from the call.
    Menus_OpenByName(&info_->uiDC, "main");
    Dvar_SetBoolByName("ui_autoContinue", true);
    Dvar_SetIntByName("cl_paused", 1);
    EXPECT_EQ(UI_SetActiveMenu(0, UIMENU_PREGAME), 1);
    EXPECT_EQ(Stack(), Strings{});
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 0);
    EXPECT_EQ(TakeQueuedText(), "fade 0 0 0 0 3\n");
}

TEST_F(UiMainTest, FramesCountFourBeforeTheRate)
{
    // The rate is 4000 divided by the sum of the last four frame times, in whole numbers. The
    // fifth frame has a sum of 0, which counts as 1 and gives 4000. At 16 the sum is 16, giving
    // 250; at 33 it is 16 + 17 = 33, giving 121 and not 121.2. The first four frames leave the
    // rate at 0.
    struct
    {
        int realtime;
        float fps;
    } frames[] = {{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 4000.0f}, {16, 250.0f}, {33, 121.0f}};
    for (const auto& f : frames)
    {
        UI_UpdateTime(0, f.realtime);
        EXPECT_EQ(info_->uiDC.FPS, f.fps) << f.realtime;
    }
    // The last step went from 16 to 33.
    EXPECT_EQ(info_->uiDC.frameTime, 17);
    EXPECT_EQ(info_->uiDC.realTime, 33);
}

TEST_F(UiMainTest, TheBiasCentresTheVirtualScreenOnWideDisplays)
{
    // The virtual screen is 640 by 480. At 1280x720 its height scales by 1.5, so it covers 640 *
    // 1.5 = 960 pixels of the width, and half of the remaining 320 is the bias of 160. 640x528 is
    // narrower than 4:3, so there is nothing to share out and the bias stays 0.
    const struct
    {
        unsigned int width, height;
        float bias;
    } cases[] = {{1280, 720, 160.0f}, {640, 480, 0.0f}, {640, 528, 0.0f}};
    GfxDefaults_Load();
    for (const auto& c : cases)
    {
        cls.vidConfig.displayWidth = c.width;
        cls.vidConfig.displayHeight = c.height;
        // Built inside the loop, after the display's size is set, so that each pass starts the
        // front end on its own size. It is gone again before the next pass changes that size.
        DiscFrontEnd frontEnd;
        EXPECT_EQ(info_->uiDC.screenWidth, static_cast<int>(c.width));
        EXPECT_FLOAT_EQ(info_->uiDC.bias, c.bias) << c.width << "x" << c.height;
        EXPECT_TRUE(info_->allowScriptMenuResponse);
        // Before a level the front end's own menus come with the code menus.
        EXPECT_NE(Menus_FindByName(&info_->uiDC, "main"), nullptr);
    }
    GfxDefaults_Unload();
}

TEST_F(UiMainTest, ThePointerIsVisibleOnTheVirtualScreenEdgesIncluded)
{
    Load();
    // The placement is a global, so it is saved here and put back after the loop.
    const ScreenPlacement saved = scrPlaceFull;
    scrPlaceFull.scaleVirtualToFull[0] = 2.0f;
    scrPlaceFull.scaleVirtualToFull[1] = 1.5f;
    // With scales of 2 and 1.5, the pixel 1280,720 lands on 640,480, the last visible point. One
    // pixel more gives 640.5 across or 480.67 down, and -1 gives -0.5, all of them outside.
    const struct
    {
        int x, y;
        bool visible;
    } cases[] = {{1280, 720, true}, {1281, 0, false}, {0, 0, true}, {-1, 10, false}, {10, 721, false}};
    for (const auto& c : cases)
    {
        UI_MouseEvent(0, c.x, c.y);
        EXPECT_FLOAT_EQ(info_->uiDC.cursor.x, static_cast<float>(c.x) / 2.0f);
        EXPECT_FLOAT_EQ(info_->uiDC.cursor.y, static_cast<float>(c.y) / 1.5f);
        EXPECT_EQ(info_->uiDC.isCursorVisible != 0, c.visible) << c.x << "," << c.y;
    }
    scrPlaceFull = saved;
}

TEST_F(UiMainTest, BLeavesAMenuWithoutItsOwnEscape)
{
    Load();
    Dvar_SetIntByName("cl_paused", 1);
    UI_SetActiveMenu(0, UIMENU_SAVEERROR);
    ASSERT_EQ(Stack(), Strings{"savegame_error"});
    // With no onESC script the key closes the menu and undoes what the code set up: the current
    // code, the catcher and the pause.
    UI_KeyEvent(0, K_BUTTON_B, 1);
    EXPECT_EQ(Stack(), Strings{});
    EXPECT_EQ(UI_GetActiveMenu(0), UIMENU_NONE);
    EXPECT_EQ(clientUIActives[0].keyCatchers, 0);
    EXPECT_EQ(Dvar_GetInt("cl_paused"), 0);

    // A menu with an escape script of its own gets B for that script.
    Dvar_RegisterBool("ui_escaped", false, 0, "");
    Menus_FindByName(&info_->uiDC, "savegame_error")->onESC = "setdvar ui_escaped 1";
    UI_SetActiveMenu(0, UIMENU_SAVEERROR);
    UI_KeyEvent(0, K_BUTTON_B, 1);
    // The script only sets a dvar, so the menu is still open: B does not close a menu as well as
    // running its script.
    EXPECT_EQ(Stack(), Strings{"savegame_error"});
    EXPECT_TRUE(Dvar_GetBool("ui_escaped"));
}

TEST_F(UiMainTest, AWrongKeyStartsTheSpecialSequenceOver)
{
    // The full sequence changes this dvar, so starting it at 0 lets any other value stand for
    // success.
    Dvar_RegisterInt("mis_01", 0, 0, 100, 0, "");
    const int sequence[] = {K_DPAD_UP,   K_DPAD_UP,    K_DPAD_DOWN, K_DPAD_DOWN,
                            K_DPAD_LEFT, K_DPAD_RIGHT, K_BUTTON_A};
    // The keys count towards the sequence only while this global is set, and it is cleared at the
    // end for the tests that follow.
    gSpecialInputEnabled = true;
    // Up, up, then up again: the third up breaks the sequence and does not count as its first key, so
    // the rest that follows does not complete it.
    for (int key : {K_DPAD_UP, K_DPAD_UP, K_DPAD_UP})
        UI_KeyEvent(0, key, 1);
    // Starts at 1 to leave out the first up. If the third up above had counted as a first key,
    // these six would complete the seven and "mis_01" would change.
    for (int i = 1; i < 7; ++i)
        UI_KeyEvent(0, sequence[i], 1);
    EXPECT_EQ(Dvar_GetInt("mis_01"), 0);
    // The broken attempt ends on keys that match no start, so the full sequence is counted from
    // its first key here.
    for (int key : sequence)
        UI_KeyEvent(0, key, 1);
    EXPECT_NE(Dvar_GetInt("mis_01"), 0); // every level unlocked
    gSpecialInputEnabled = false;
}
} // namespace
