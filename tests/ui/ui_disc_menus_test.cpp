// The disc's own menus as the code meets them: the code's and the in-game lists from the common zone, the
// yard's script menu as its zone builds it, every name the code opens found in them, their buttons and
// settings driven by keys on the front end's context, and three screens painted against golden logs.
#include "ui/ui_frontend.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/dvar_fixture.h"
#include "core/q_shared.h"
#include "database/db_local.h"
#include "render/r_draw2d.h"
#include "sound/sound.h"
#include "support/cl_gamestate.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_menus.h"
#include "ui/ui_open_close.h"
#include "ui/ui_runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kServerId = 5;
constexpr int kYardOrdersIndex = 2; // the config string slot the yard's script gives its menu in this test

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for that where it matters. Binary mode keeps the bytes of a zone as they are.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DiscFile(const std::string& file)
{
    return std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + file;
}

// The fixture loads the disc's zones into the asset database and puts their menus on the front
// end's context. The tests then open menus by name and send them keys, and read the results from
// the menu stack, the variables, the queued command text or the draw log.
class UiDiscMenusTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        GfxDefaults_Load();
        // Both placements are fixed at 640 by 480, so the painted logs do not depend on the size
        // of a screen.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
        const std::string common = ReadFile(DiscFile("common.ff"));
        // Stopping here names the missing file as the cause, where going on would fail later on
        // menus that are not found.
        ASSERT_FALSE(common.empty());
        ASSERT_TRUE(DB_LoadZoneBytesForTest(common.data(), common.size(), "common", 1));
        // Both zones have to be in place before the menus are asked for, here and in the tests.
        LoadYardMenus();

        savedClients_ = clients;
        clients = client_.get();
        *client_ = {};
        TestCl_SetConfigString(clients[0].gameState, 2672 + kYardOrdersIndex, "yard_orders");
        Dvar_RegisterInt("sv_serverId", kServerId, 0, 255, 0, "");
        Dvar_RegisterInt("cl_paused", 1, 0, 2, 0, "");
        Dvar_RegisterString("mapname", "sample_yard", 0, "");
        Dvar_RegisterString("com_errorMessage", "", 0, "");
        Dvar_RegisterBool("com_isNotice", false, 0, "");
        Dvar_RegisterBool("wii_nandHandlingError", false, 0, "");
        Dvar_RegisterFloat("snd_volume", 0.5f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterBool("input_invertPitch", false, 0, "");
        // The null ends the list of names. The default 2 is "hold", the last of them, and the
        // table is static so that it remains valid after SetUp returns.
        static const char* methods[] = {"none", "point", "hold", nullptr};
        Dvar_RegisterEnum("wii_zapper_menu_select_method", methods, 2, 0, "");

        info_ = UI_GetInfo(0);
        dc_ = &info_->uiDC;
        *dc_ = {};
        UILocalVar_Init(&dc_->localVars);
        info_->currentMenuType = UIMENU_NONE;
        info_->allowScriptMenuResponse = true;
        // This global outlives the fixture, so it is put back to false before the in-game menus
        // are loaded into the emptied context.
        g_ingameMenusLoaded[0] = false;
        clientUIActives[0].keyCatchers = 0;
        UI_AddMenuList(dc_, UI_LoadMenus("ui/code.txt", 3));
        UI_LoadIngameMenus(0);
        Cbuf_Init();
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        UILocalVar_Shutdown(&dc_->localVars);
        *dc_ = {};
        info_->currentMenuType = UIMENU_NONE;
        g_ingameMenusLoaded[0] = false;
        clientUIActives[0].keyCatchers = 0;
        clients = savedClients_;
        R_ClearDrawLog();
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The yard's script menus as its zone's source names and builds them, loaded as a zone of their own.
    void LoadYardMenus()
    {
        std::istringstream zone(ReadFile(DiscFile("zones/sample_yard.zone")));
        std::string line;
        std::string source;
        std::string listName;
        while (std::getline(zone, line))
        {
            std::istringstream words(line);
            std::string type;
            std::string name;
            std::string file;
            // A line counts when it has at least three words and the first is menufile. The second
            // is then the list's name and the third its source file, relative to the zones
            // directory.
            if (words >> type >> name >> file && type == "menufile")
            {
                ASSERT_TRUE(source.empty()) << "one script menu in the yard's zone";
                listName = name;
                source = ReadFile(DiscFile("zones/" + file));
            }
        }
        // This also catches a zone without such a line, where the name is still empty.
        ASSERT_EQ(listName, "ui/scriptmenus/yard_orders.menu");
        yard_ = MenuSupport_Compile(source, listName.c_str(), &assets_);
        ASSERT_TRUE(yard_);
        // The compiled list is written out as a zone and read back, so the yard's menu comes from
        // the database like those of the common zone. A negative result fails the set-up.
        ASSERT_GE(FF_LoadZoneBytes(MenuSupport_WriteZone(*yard_, &assets_), "sample_yard", 2), 0);
    }

    menuDef_t* Menu(const char* name) const { return Menus_FindByName(dc_, name); }
    // The names of the open menus, bottom first.
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < dc_->openMenuCount; ++i)
            out.emplace_back(dc_->menuStack[i]->window.name);
        return out;
    }
    bool Shown(const char* menu, const char* item) const
    {
        // Gives false for a hidden item and also for a missing one, so a check for false passes
        // with a misspelt name too.
        itemDef_s* it = Menu_FindItemByName(Menu(menu), item);
        return it && Item_IsVisible(0, it);
    }
    // A key pressed on the focused menu with the pointer over one of its items, which has the focus, as
    // the pointer's move would give it.
    void Press(const char* item, int key)
    {
        // The menu is taken once, before the key. The press may open another menu or close this
        // one, and the release still goes to the menu that got the press.
        menuDef_t* menu = Menu_GetFocused(dc_);
        ASSERT_NE(menu, nullptr);
        itemDef_s* target = Menu_FindItemByName(menu, item);
        ASSERT_NE(target, nullptr) << item << " in " << menu->window.name;
        const rectDef_s& r = target->window.rect;
        // The pointer goes to the middle: an item at 10, 10 of 100 by 20 gets 60, 20. The focus is
        // set for the same point before the key is sent.
        dc_->cursor = {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
        Item_SetFocus(dc_, target, dc_->cursor.x, dc_->cursor.y);
        Menu_HandleKey(dc_, menu, key, 1);
        Menu_HandleKey(dc_, menu, key, 0);
    }
    // The command text queued for the local client since the last call.
    static std::string Queued() { return TakeQueuedCommandText(); }
    // The open menus painted, against tests/ui/golden/<name>.log; BRANDVELL_WRITE_GOLDEN=1 writes it.
    void ExpectGolden(const char* name)
    {
        // The log is cleared before painting, so that earlier drawing is not in it, and again
        // afterwards, so that the next screen starts empty.
        R_ClearDrawLog();
        Menu_PaintAll(dc_);
        const std::string log = R_DrawLog();
        R_ClearDrawLog();
        const std::string path = std::string(BRANDVELL_UI_GOLDEN_DIR) + "/" + name + ".log";
        // Only a value that begins with 1 writes. The function then returns without comparing, so
        // a run with the variable set proves nothing about the screens.
        if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
        {
            std::ofstream(path, std::ios::binary) << log;
            return;
        }
        EXPECT_EQ(log, ReadFile(path)) << name;
    }

    uiInfo_s* info_ = nullptr;
    UiContext* dc_ = nullptr;
    // Declared before yard_ and so destroyed after it: members go in reverse order, and the menus
    // compiled with these assets go first.
    MenuSupportAssets assets_;
    std::unique_ptr<MenuCompiled> yard_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
};

TEST_F(UiDiscMenusTest, EveryMenuTheCodeOpensIsInTheListLoadedWhereItIsOpened)
{
    // SetUp loads the yard's zone but does not put its menu on the context; this call does, and
    // the last row needs it there.
    ASSERT_TRUE(Load_ScriptMenu(0, "yard_orders", 7));
    struct Case
    {
        const char* list;
        const char* menu;
    };
    static const Case cases[] = {
        // The engine core and the client's error paths, in the front end and in a level alike.
        {"ui/code.txt", "error_popmenu"},
        {"ui/code.txt", "error_popmenu_nand_07"},
        // The platform's popups, over the pause menu.
        {"ui/code.txt", "controllerremoved_popmenu"},
        {"ui/code.txt", "nunchukremoved_popmenu"},
        {"ui/code.txt", "unknowncontroller_popmenu"},
        // The light gun's calibration, from corner to corner.
        {"ui/code.txt", "zapper_calibration_upperleft"},
        {"ui/code.txt", "zapper_calibration_lowerright"},
        {"ui/code.txt", "zapper_calibration_main"},
        {"ui/code.txt", "ingamecontrols_zapper_calibration_upperleft"},
        {"ui/code.txt", "ingamecontrols_zapper_calibration_lowerright"},
        {"ui/code.txt", "ingamecontrols_zapper_calibration_main"},
        {"ui/code.txt", "ingamecontrols_buddy_zapper_calibration_upperleft"},
        {"ui/code.txt", "ingamecontrols_buddy_zapper_calibration_lowerright"},
        {"ui/code.txt", "ingamecontrols_buddy_zapper_calibration"},
        // The save notices and the screens before play.
        {"ui/code.txt", "savegamesaving"},
        {"ui/code.txt", "savegameloading"},
        {"ui/code.txt", "savegame_error"},
        {"ui/code.txt", "pregame"},
        {"ui/code.txt", "pregame_loaderror"},
        {"ui/code.txt", "briefing"},
        // The pause code's two names, and what the pause menu opens.
        {"ui/ingame.txt", "pausedmenu"},
        {"ui/ingame.txt", "ingameoptions"},
        {"ui/ingame.txt", "ingamesave"},
        {"ui/ingame.txt", "ingameload"},
        {"ui/ingame.txt", "ingamequit"},
        // The yard's script precaches its menu by name.
        {"ui/scriptmenus/yard_orders.menu", "yard_orders"},
    };
    for (const Case& c : cases)
    {
        // Two things are checked: that the named list holds the menu, and that the context finds
        // it. The first alone would miss a list that was not added to the context, the second
        // alone a menu that comes from another list.
        MenuList* list = UI_LoadMenus(c.list, 3);
        ASSERT_NE(list, nullptr) << c.list;
        bool found = false;
        for (int i = 0; i < list->menuCount; ++i)
            found = found || !I_stricmp(list->menus[i]->window.name, c.menu);
        EXPECT_TRUE(found) << c.menu << " in " << c.list;
        EXPECT_NE(Menu(c.menu), nullptr) << c.menu << " on the context";
    }
    // The loading screen is painted while the client connects only when no full-screen menu is up.
    EXPECT_FALSE(Menu("briefing")->fullScreen);
}

TEST_F(UiDiscMenusTest, TheCommonZoneHoldsItsListsAsTheirSourcesCompile)
{
    for (const auto& [list, source] :
         {std::pair{"ui/code.txt", "ui/code.menu"}, {"ui/ingame.txt", "ui/ingame.menu"}})
    {
        auto compiled = MenuSupport_Compile(ReadFile(DiscFile(source)), list, &assets_);
        ASSERT_TRUE(compiled) << source;
        // The list from the zone must equal what the source gives now, so editing a source without
        // building the zone again fails here.
        MenuSupport_ExpectListsEqual(UI_LoadMenus(list, 3), compiled->list);
    }
}

TEST_F(UiDiscMenusTest, ThePauseMenusButtonsResumeOrOpenWhatTheyName)
{
    struct Case
    {
        const char* button;
        // The open menus expected after the press, bottom first; an empty list means that the game
        // was resumed.
        std::vector<std::string> stack;
    };
    const Case cases[] = {
        {"resume", {}},
        {"options", {"pausedmenu", "ingameoptions"}},
        {"save", {"pausedmenu", "ingamesave"}},
        {"load", {"pausedmenu", "ingameload"}},
        {"quit", {"pausedmenu", "ingamequit"}},
    };
    for (const Case& c : cases)
    {
        // An earlier row may have resumed the game, so the pause and the key catcher are set
        // again. That comes after Menus_CloseAll, so whatever closing does to them cannot reach
        // the row.
        Menus_CloseAll(dc_);
        Dvar_SetIntByName("cl_paused", 1);
        clientUIActives[0].keyCatchers = KEYCATCH_UI;
        ASSERT_TRUE(Menus_OpenByName(dc_, "pausedmenu"));
        Press(c.button, K_BUTTON_A);
        EXPECT_EQ(Stack(), c.stack) << c.button;
        // Resuming must also clear cl_paused and take the keys from the interface, while the other
        // buttons leave both as they were.
        const bool resumed = c.stack.empty();
        EXPECT_EQ(Dvar_GetInt("cl_paused"), resumed ? 0 : 1) << c.button;
        EXPECT_EQ(clientUIActives[0].keyCatchers, resumed ? 0 : KEYCATCH_UI) << c.button;
    }
    // Each of what it opens goes back to it.
    for (const char* menu : {"ingameoptions", "ingamesave", "ingameload", "ingamequit"})
    {
        Menus_CloseAll(dc_);
        ASSERT_TRUE(Menus_OpenByName(dc_, "pausedmenu"));
        ASSERT_TRUE(Menus_OpenByName(dc_, menu));
        Press("back", K_BUTTON_A);
        EXPECT_EQ(Stack(), (std::vector<std::string>{"pausedmenu"})) << menu;
        EXPECT_EQ(Menu_GetFocused(dc_), Menu("pausedmenu")) << menu;
    }
}

TEST_F(UiDiscMenusTest, TheOptionsItemsChangeTheirSettings)
{
    struct Case
    {
        const char* item;
        int key;
        const char* dvar;
        const char* after;
        const char* queued; // what the press leaves for the console
    };
    // Some keys change the variable at once, while K_BUTTON_A queues a toggle command. The queue
    // is not run here, so in those rows the variable keeps its old value. For the method, right
    // from "hold" at index 2 wraps to "none" at 0, and left gives "point" at 1. The volume moves
    // by 0.05 from 0.5.
    static const Case cases[] = {
        {"invert", K_ENTER, "input_invertPitch", "1", ""},
        {"invert", K_BUTTON_A, "input_invertPitch", "0", "toggle input_invertPitch\n"},
        {"select_method", K_RIGHTARROW, "wii_zapper_menu_select_method", "none", ""}, // wraps from the last
        {"select_method", K_LEFTARROW, "wii_zapper_menu_select_method", "point", ""},
        {"select_method", K_BUTTON_A, "wii_zapper_menu_select_method", "hold",
         "toggle wii_zapper_menu_select_method\n"},
        {"volume", K_DPAD_LEFT, "snd_volume", "0.45", ""},
        {"volume", K_DPAD_RIGHT, "snd_volume", "0.55", ""},
    };
    for (const Case& c : cases)
    {
        Dvar_SetBoolByName("input_invertPitch", false);
        Dvar_SetStringByName("wii_zapper_menu_select_method", "hold");
        Dvar_SetFloatByName("snd_volume", 0.5f);
        Menus_CloseAll(dc_);
        ASSERT_TRUE(Menus_OpenByName(dc_, "pausedmenu"));
        ASSERT_TRUE(Menus_OpenByName(dc_, "ingameoptions"));
        // Drops what opening the menus may have queued, so that only the press is compared.
        Queued();
        Press(c.item, c.key);
        EXPECT_EQ(std::string(Dvar_GetVariantString(c.dvar)), c.after) << c.item << " " << c.key;
        EXPECT_EQ(Queued(), c.queued) << c.item << " " << c.key;
        EXPECT_EQ(Stack(), (std::vector<std::string>{"pausedmenu", "ingameoptions"})) << c.item;
    }
}

TEST_F(UiDiscMenusTest, WithoutACheckpointTheSaveMenuOffersOnlyBack)
{
    ASSERT_TRUE(Menus_OpenByName(dc_, "pausedmenu"));
    ASSERT_TRUE(Menus_OpenByName(dc_, "ingamesave"));
    // No checkpoint is made in this test, so the item that would save is hidden and "save_none" is
    // shown instead.
    EXPECT_FALSE(Shown("ingamesave", "save_yes"));
    EXPECT_TRUE(Shown("ingamesave", "save_none"));
    itemDef_s* back = Menu_FindItemByName(Menu("ingamesave"), "back");
    EXPECT_TRUE(back->window.dynamicFlags[0] & WINDOW_HASFOCUS);
}

TEST_F(UiDiscMenusTest, TheErrorPopupsClearTheirErrorAndClose)
{
    for (const char* popup : {"error_popmenu", "error_popmenu_nand_07"})
    {
        // Both are set again for each popup: the first one clears the message, and the second must
        // have a raised flag to clear.
        Dvar_SetStringByName("com_errorMessage", "It went wrong");
        Dvar_SetBoolByName("wii_nandHandlingError", true);
        Menus_CloseAll(dc_);
        ASSERT_TRUE(Menus_OpenByName(dc_, popup));
        Press("ok", K_BUTTON_A);
        EXPECT_TRUE(Stack().empty()) << popup;
        EXPECT_STREQ(Dvar_GetString("com_errorMessage"), "") << popup;
        // Only the flash's popup tells the save code that its error has been shown.
        EXPECT_EQ(Dvar_GetBool("wii_nandHandlingError"), std::string(popup) == "error_popmenu") << popup;
    }
}

TEST_F(UiDiscMenusTest, ACalibrationCornerTakesTheTriggerWhereverThePointerIs)
{
    struct Case
    {
        const char* menu;
        const char* command;
    };
    static const Case cases[] = {
        {"zapper_calibration_upperleft", "zapper_calib_ul\n"},
        {"zapper_calibration_lowerright", "zapper_calib_lr\n"},
        {"ingamecontrols_zapper_calibration_upperleft", "zapper_calib_ul\n"},
        {"ingamecontrols_zapper_calibration_lowerright", "zapper_calib_lr\n"},
        {"ingamecontrols_buddy_zapper_calibration_upperleft", "buddy_zapper_calib_ul\n"},
        {"ingamecontrols_buddy_zapper_calibration_lowerright", "buddy_zapper_calib_lr\n"},
    };
    for (const Case& c : cases)
    {
        Menus_CloseAll(dc_);
        ASSERT_TRUE(Menus_OpenByName(dc_, c.menu));
        // Far from either corner's mark, as an uncalibrated gun may point.
        dc_->cursor = {320.0f, 240.0f};
        Queued();
        // The key goes straight to the menu, not through Press, which would move the pointer onto
        // an item and focus it. The command has to come whatever lies under the pointer.
        Menu_HandleKey(dc_, Menu(c.menu), K_BUTTON_A, 1);
        EXPECT_EQ(Queued(), c.command) << c.menu;
        // B leaves no calibration half done.
        Menu_HandleKey(dc_, Menu(c.menu), K_BUTTON_B, 1);
        // Neither key closes the menu: it is still the only one open after both.
        EXPECT_EQ(Stack(), (std::vector<std::string>{c.menu}));
    }
}

TEST_F(UiDiscMenusTest, TheYardsOrdersAnswerGoToTheLevelScript)
{
    ASSERT_TRUE(Load_ScriptMenu(0, "yard_orders", 7));
    // With server 5 and slot 2 this is "cmd mr 5 2 go" and a line break.
    const std::string answer =
        "cmd mr " + std::to_string(kServerId) + " " + std::to_string(kYardOrdersIndex) + " go\n";
    for (const int key : {K_BUTTON_A, K_BUTTON_B})
    {
        Menus_CloseAll(dc_);
        ASSERT_TRUE(UI_PopupScriptMenu(0, "yard_orders", true));
        ASSERT_EQ(Stack(), (std::vector<std::string>{"yard_orders"}));
        Queued();
        // Where the popup put the pointer: the button is under it.
        Menu_HandleKey(dc_, Menu_GetFocused(dc_), key, 1);
        // Only the beginning is compared, so more text may be queued after the answer without
        // failing the test.
        EXPECT_EQ(Queued().substr(0, answer.size()), answer) << key;
    }
}

TEST_F(UiDiscMenusTest, TheLoadingScreenThePauseMenuAndTheOrdersPaintAsRecorded)
{
    ASSERT_TRUE(Load_ScriptMenu(0, "yard_orders", 7));
    ASSERT_TRUE(Menus_OpenByName(dc_, "briefing"));
    ExpectGolden("disc_briefing");
    // Menu_PaintAll paints whatever is open, so one screen is closed before the next is opened and
    // each log holds a single screen.
    Menus_CloseAll(dc_);
    ASSERT_TRUE(Menus_OpenByName(dc_, "pausedmenu"));
    ExpectGolden("disc_pausedmenu");
    Menus_CloseAll(dc_);
    ASSERT_TRUE(UI_PopupScriptMenu(0, "yard_orders", true));
    ExpectGolden("disc_yard_orders");
}
} // namespace
