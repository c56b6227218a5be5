// The disc's front-end menu list ("ui/menus.txt" of ui.ff) on the front end's context, walked with the
// remote's pointer and its A button as a player would: every menu the code opens by name is there, the
// main menu asks for the save area only over an empty flash memory and leads to its screens and back, the
// soft keyboard types into the profile name, the level buttons queue the map of their level and the load
// menu offers the checkpoint only when the server found one.
#include "ui/ui_runtime.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/dvar_fixture.h"
#include "platform/gpad.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_localvars.h"
#include "ui/ui_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Drives the real front-end menus from the disc's zone without a renderer loop or a remote: the
// fixture loads the zone, fills in a pad state and registers the dvars the menus read. Tests open
// a menu by name, then Press moves the cursor onto an item and sends the A button. Results are
// read from the menu stack, the focused menu, item visibility, dvars or the queued command text. A
// zone file that cannot be opened comes back as an empty vector, which SetUp turns into a failure.
std::vector<uint8_t> ReadDiscZone(const char* name)
{
    const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name + ".ff";
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buf[4096];
        // Only the n bytes just read are appended, so a short last block adds no leftovers from
        // the one before.
        for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

class UiMainMenusTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        // Registered as their owners register them.
        Dvar_RegisterInt("wii_nandStatus", 0, -1, 4, 0, "");
        Dvar_RegisterBool("wii_nandProcessing", false, 0, "");
        Dvar_RegisterInt("cg_thirdPerson", 0, 0, 2, DVAR_CHEAT, "");
        Dvar_RegisterString("g_gametype", "cmp", 0x24, "");
        Dvar_RegisterBool("sv_saveGameAvailable", false, 0x44, "");
        GfxDefaults_Load();
        const std::vector<uint8_t> zone = ReadDiscZone("ui");
        ASSERT_FALSE(zone.empty());
        FF_LoadZoneBytes(zone, "ui");
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        UILocalVar_Init(&dc_->localVars);
        dc_->isCursorVisible = 1;
        // The port map and the pad state are globals shared with other tests, so they are saved
        // before being changed and put back in TearDown.
        savedPorts_[0] = cl_PortToClientNumMap[0];
        savedPorts_[1] = cl_PortToClientNumMap[1];
        savedPad_ = s_gamePads[0].kpads[0];
        CL_MapControllerIndexToLocalClient(0, 0);
        s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CORE;
        s_gamePads[0].kpads[0].dpd_valid_fg = 1;
        MenuList* list = UI_LoadMenus("ui/menus.txt", 3);
        ASSERT_TRUE(list);
        ASSERT_STREQ(list->name, "ui/menus.txt");
        UI_AddMenuList(dc_, list);
        // Drops whatever was queued during setup, so a test that compares the queued text sees
        // only what its own steps added.
        cmd_textArray[0].cmdsize = 0;
    }
    void TearDown() override
    {
        // The edit state lives outside the context, so clearing the context would not reset it,
        // and g_editItem could go on pointing at an item of this test's menus.
        g_editingField = false;
        g_editItem = nullptr;
        *dc_ = {};
        s_gamePads[0].kpads[0] = savedPad_;
        cl_PortToClientNumMap[0] = savedPorts_[0];
        cl_PortToClientNumMap[1] = savedPorts_[1];
        cmd_textArray[0].cmdsize = 0;
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The menu on top of the stack, whether or not it has the focus; Focused asks for the one with
    // the focus. Both give an empty string when there is none.
    std::string Top() const
    {
        return dc_->openMenuCount ? dc_->menuStack[dc_->openMenuCount - 1]->window.name : "";
    }
    std::string Focused()
    {
        const menuDef_t* menu = Menu_GetFocused(dc_);
        return menu ? menu->window.name : "";
    }
    // Points at the middle of the named item of the focused menu and presses and releases A there.
    void Press(const char* itemName)
    {
        // A failed assertion here leaves only Press, not the calling test, which goes on to its
        // next check.
        menuDef_t* menu = Menu_GetFocused(dc_);
        ASSERT_TRUE(menu) << itemName;
        itemDef_s* item = Menu_FindItemByName(menu, itemName);
        ASSERT_TRUE(item) << menu->window.name << " has no " << itemName;
        const rectDef_s& r = item->window.rect;
        dc_->cursor = {r.x + r.w / 2, r.y + r.h / 2};
        Display_MouseMove(dc_);
        // The cursor has to be moved first, so that the press meets the item under it. Both key
        // events go to the menu that was focused at the start, even if the press opened or closed
        // one.
        Menu_HandleKey(dc_, menu, K_BUTTON_A, 1);
        Menu_HandleKey(dc_, menu, K_BUTTON_A, 0);
    }
    static std::string TakeQueuedText() { return TakeQueuedCommandText(); }

    UiContext* dc_ = nullptr;
    int savedPorts_[2] = {};
    KPADStatus savedPad_{};
};

TEST_F(UiMainMenusTest, EveryMenuTheFrontEndOpensByNameIsInTheList)
{
    for (const char* name : {"main", "nand_creating", "player_profile", "profile_create_popmenu",
                             "profile_rename_popmenu", "profile_blank_popmenu", "profile_create_fail_popmenu",
                             "profile_rename_fail_popmenu", "profile_delete_fail_popmenu", "setup_menu2"})
        EXPECT_TRUE(Menus_FindByName(dc_, name)) << name;
}

TEST_F(UiMainMenusTest, TheMainMenuAsksForTheSaveAreaOnlyOverAnEmptyFlashMemory)
{
    struct Case
    {
        int nandStatus;
        const char* top;
        bool createShown;
    };
    // The row with status 1 has to stay last: it leaves the popup open for the "no" press after
    // the loop.
    const Case cases[] = {{0, "main", false}, {-1, "main", false}, {1, "nand_create_popmenu", true}};
    for (const Case& c : cases)
    {
        Menus_CloseAll(dc_);
        Dvar_SetIntByName("wii_nandStatus", c.nandStatus);
        ASSERT_TRUE(Menus_OpenByName(dc_, "main"));
        EXPECT_EQ(Top(), c.top) << c.nandStatus;
        menuDef_t* main = Menus_FindByName(dc_, "main");
        EXPECT_EQ(Item_IsVisible(0, Menu_FindItemByName(main, "nand_create")) != 0, c.createShown)
            << c.nandStatus;
    }
    // Declining the last one leaves the main menu in charge.
    Press("no");
    EXPECT_EQ(Focused(), "main");
}

TEST_F(UiMainMenusTest, TheMainMenuLeadsToEachScreenAndItsBackButtonReturns)
{
    struct Case
    {
        const char* button;
        const char* screen;
    };
    const Case cases[] = {{"profiles", "player_profile"},
                          {"play", "level_select"},
                          {"load", "load_menu"},
                          {"options", "setup_menu2"}};
    // Status 0 keeps the save area popup away, which would otherwise sit on top of the main menu.
    Dvar_SetIntByName("wii_nandStatus", 0);
    ASSERT_TRUE(Menus_OpenByName(dc_, "main"));
    for (const Case& c : cases)
    {
        Press(c.button);
        EXPECT_EQ(Focused(), c.screen) << c.button;
        Press("back");
        EXPECT_EQ(Focused(), "main") << c.button;
    }
}

TEST_F(UiMainMenusTest, TheSoftKeyboardTypesIntoTheProfileName)
{
    Dvar_SetStringByName("ui_playerProfileNameNew", "");
    ASSERT_TRUE(Menus_OpenByName(dc_, "profile_create_popmenu"));
    struct Step
    {
        const char* button;
        const char* name; // the profile name after the press
    };
    // "caps" types nothing and stays on until pressed again: "hi" becomes "hiJ" after it,
    // "key_back" removes the J, and the second "caps" makes the final z lower case.
    const Step steps[] = {{"key_h", "h"},     {"key_i", "hi"}, {"caps", "hi"},       {"key_j", "hiJ"},
                          {"key_back", "hi"}, {"caps", "hi"},  {"key_space", "hi "}, {"key_z", "hi z"}};
    for (const Step& s : steps)
    {
        Press(s.button);
        EXPECT_STREQ(Dvar_GetString("ui_playerProfileNameNew"), s.name) << s.button;
    }
    EXPECT_EQ(Focused(), "profile_create_popmenu");
}

TEST_F(UiMainMenusTest, DoneWithABlankNameAsksForOneAndCancelCloses)
{
    for (const char* keyboard : {"profile_create_popmenu", "profile_rename_popmenu"})
    {
        // Both keyboards edit this dvar, so it is blanked for each round. Nothing is opened
        // beneath the keyboard, which is why "cancel" must leave no menu open at all.
        Dvar_SetStringByName("ui_playerProfileNameNew", "");
        ASSERT_TRUE(Menus_OpenByName(dc_, keyboard));
        Press("done");
        EXPECT_EQ(Focused(), "profile_blank_popmenu") << keyboard;
        Press("ok");
        EXPECT_EQ(Focused(), keyboard);
        Press("cancel");
        EXPECT_EQ(dc_->openMenuCount, 0) << keyboard;
    }
}

TEST_F(UiMainMenusTest, ALevelButtonQueuesTheMapOfItsLevel)
{
    struct Case
    {
        const char* button;
        const char* queued;
    };
    const Case cases[] = {{"play_yard", "wait ; wait ; map sample_yard\n"},
                          {"play_level", "wait ; wait ; map sample_level\n"}};
    ASSERT_TRUE(Menus_OpenByName(dc_, "level_select"));
    // The second press works only if the first left level_select focused, and its comparison only
    // if taking the text also emptied the queue.
    for (const Case& c : cases)
    {
        Press(c.button);
        EXPECT_EQ(TakeQueuedText(), c.queued) << c.button;
    }
}
TEST_F(UiMainMenusTest, TheLoadMenuOffersTheCheckpointOnlyWhenTheServerFoundOne)
{
    ASSERT_TRUE(Menus_OpenByName(dc_, "load_menu"));
    // Opening asks the server to look at the save device.
    EXPECT_EQ(TakeQueuedText(), "select_save_device\n");
    menuDef_t* menu = Menus_FindByName(dc_, "load_menu");
    // The menu stays open while the dvar changes, so visibility must follow the current value.
    // Ending on true leaves "load_checkpoint" on offer for the press below.
    for (bool available : {false, true})
    {
        Dvar_SetBoolByName("sv_saveGameAvailable", available);
        EXPECT_EQ(Item_IsVisible(0, Menu_FindItemByName(menu, "load_checkpoint")) != 0, available);
        EXPECT_EQ(Item_IsVisible(0, Menu_FindItemByName(menu, "no_save")) != 0, !available);
    }
    Press("load_checkpoint");
    EXPECT_EQ(TakeQueuedText(), "loadgame_continue\n");
}
} // namespace
