// The front end's owner draws as the 2-D commands they queue (reserved slots, player names, game type on
// map, difficulty text and icon, key-binding status and its width, the flash-save popups closing), and the
// list feeders: rows, texts, selections and colours.
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "cgame/cg_dvar_services.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "database/xasset.h"
#include "hud/cg_ownerdraw.h"
#include "platform/gpad.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_cgame.h"
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs the front end's owner draws and list feeders and compares their results with exact expected
// values. For the draws, UI_OwnerDraw queues render commands and Draw turns the render log into
// short strings with text and position. The strings and tables loaded in SetUp supply the words
// those draws show, while the tests set the dvars that choose among them. The feeder tests reuse
// that fixture, put known profiles and maps into client 0's UI data and restore the data
// afterwards.
float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The placements are globals, so they are saved before being replaced and put back in TearDown.
// TearDown releases the graphics defaults before the base fixture goes, the reverse of the order
// in SetUp.
class UiOwnerDrawTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        GfxDefaults_Load();
        savedView_ = scrPlaceView[0];
        savedFull_ = scrPlaceFull;
        // The view one to one with the virtual screen, the full screen twice its size, so that a text
        // shows which placement it went through.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 1280, 960, 4.0f / 3.0f);
        vidConfig.isHiDef = false;
        cg_hudSplitscreenScale = 1.0f;
        clientUIActives[0] = {};
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        UI_RegisterDvars();
        Campaign_RegisterDvars();

        // "MAP_OKI" appears in the map table below but has no entry here, which gives the tests a
        // map whose name cannot be translated.
        static LocalizeEntry entries[] = {
            {"Press a key", "EXE_KEYWAIT"},
            {"Change binding", "EXE_KEYCHANGE"},
            {"Highest difficulty", "MENU_HIGHEST_DIFFICULTY"},
            {"&&1 on &&2", "MPUI_GAMETYPE_ON_MAP"},
            {"Signed in as &&1", "MENU_SIGNED_IN_AS"},
            {"Not signed in", "MENU_NOT_SIGNED_IN"},
            {"Makin", "MAP_MAKIN"},
            {"Holdout", "GAMETYPE_HOLDOUT"},
        };
        // Each row has four cells: the first is the name looked up and the fourth the key of the
        // text to show, so "mak" leads to MAP_MAKIN and from there to "Makin".
        static const char* mapCells[] = {"mak", "1", "x", "MAP_MAKIN", "oki", "2", "x", "MAP_OKI"};
        static StringTable maps = {"maps/mapsTable.csv", 4, 2, mapCells};
        static const char* typeCells[] = {"holdout", "1", "x", "GAMETYPE_HOLDOUT"};
        static StringTable types = {"maps/gametypesTable.csv", 4, 1, typeCells};
        static const char* defaultCells[] = {""};
        static StringTable defaultTable = {"mp/defaultStringTable.csv", 1, 1, defaultCells};
        FFZone zone;
        for (LocalizeEntry& e : entries)
            zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &defaultTable}});
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &maps}});
        zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &types}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "ownerdraw");
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        // The key-binding test leaves this set, and a later test would otherwise draw the waiting
        // text.
        g_waitingForKey = 0;
        clientUIActives[0] = {};
        scrPlaceView[0] = savedView_;
        scrPlaceFull = savedFull_;
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The texts and pictures one owner draw of the item at (100, 100, 50, 20), its text 3 right of and 5
    // below its corner, queues: "text@x,y" and "pic@x,y,w,h material".
    static std::vector<std::string> Draw(int id)
    {
        R_ClearDrawLog();
        UI_OwnerDraw(0, 100, 100, 50, 20, 0, 0, 3, 5, id, 0, 0, 0, sharedUiInfo.assets.textFont, 0.3f, kWhite,
                     nullptr, 0, rectDef_s{0, 0, 640, 480, 0, 0}, 0);
        std::vector<std::string> drawn;
        std::istringstream lines(R_DrawLog());
        // Captures the quoted text and the two numbers after the font, so a log line for "3" at
        // 155 105 becomes "3@155,105". The picture pattern below takes four numbers and the
        // material at the line's end.
        static const std::regex text(R"re(^text "(.*)" font=\S+ (\S+) (\S+) .*)re");
        static const std::regex pic(R"re(^pic (\S+) (\S+) (\S+) (\S+) .* material=(\S+)$)re");
        std::smatch m;
        // A line that fits neither pattern is kept whole, so an unexpected command fails the
        // comparison and does not vanish from it.
        for (std::string line; std::getline(lines, line);)
        {
            if (std::regex_match(line, m, text))
                drawn.push_back(m[1].str() + "@" + m[2].str() + "," + m[3].str());
            else if (std::regex_match(line, m, pic))
                drawn.push_back("pic@" + m[1].str() + "," + m[2].str() + "," + m[3].str() + "," + m[4].str() +
                                " " + m[5].str());
            else
                drawn.push_back(line);
        }
        R_ClearDrawLog();
        return drawn;
    }
    // Where a text at the item's text corner lands in the full-screen placement.
    static std::string FullAt(float x, float y)
    {
        std::ostringstream at;
        at << ScrPlace_ApplyX(&scrPlaceFull, x, 0) << "," << ScrPlace_ApplyY(&scrPlaceFull, y, 0);
        return at.str();
    }

  private:
    ScreenPlacement savedView_ = {};
    ScreenPlacement savedFull_ = {};
};

using Drawn = std::vector<std::string>;
} // namespace

// The x of 155 is the text corner 103 plus the item's width 50 plus the gap of 2.
TEST_F(UiOwnerDrawTest, ReservedSlotsDrawOneFewerThanThePrivateSlotsRightOfTheItem)
{
    // The item's text corner is (103, 105): the number goes 2 past its right edge.
    EXPECT_EQ(Draw(UI_RESERVEDSLOTS), Drawn{"-1@155,105"}); // no such setting reads as 0
    Dvar_RegisterInt("sv_privateClients", 0, 0, 64, 0, "");
    // An existing setting of 0 must draw the same as a missing one: 0 - 1 gives -1, without being
    // held at 0.
    EXPECT_EQ(Draw(UI_RESERVEDSLOTS), Drawn{"-1@155,105"});
    Dvar_SetIntByName("sv_privateClients", 4);
    // Four private slots give 4 - 1 = 3.
    EXPECT_EQ(Draw(UI_RESERVEDSLOTS), Drawn{"3@155,105"});
}

// The load index selects one character of the difficulty string, and that digit decides both
// draws. With index 2 and "004" it is 4, the veteran icon; with index 1 and "02" it is 2, the
// regular one. A digit of 0 draws nothing.
TEST_F(UiOwnerDrawTest, DifficultyTextAndIconFollowTheLoadedMissionsDigit)
{
    struct Case
    {
        const char* loadIndex; // null: the setting does not exist
        const char* difficulties;
        const char* icon; // null: neither the text nor the icon draws
    };
    const Case cases[] = {
        {nullptr, "4", nullptr}, // first, before any case creates the setting
        {"2", "004", "playlist_sp_vet"},
        {"2", "000", nullptr},
        {"0", "1", "playlist_sp_recr"},
        {"1", "02", "playlist_sp_reg"},
        {"0", "3", "playlist_sp_hard"},
        {"0", "9", "playlist_sp_vet"}, // four and above
        {"0", "x", nullptr},           // no digit: no difficulty
        {"3", "004", nullptr},         // past the end of the digits
        {"-1", "4", nullptr},
    };
    for (const Case& c : cases)
    {
        // The row with a null index must not touch the dvar, since setting it by name would create
        // it and the missing setting would go untested.
        if (c.loadIndex)
            Dvar_SetStringByName("ui_load_index", c.loadIndex);
        Dvar_SetStringByName("mis_difficulty", c.difficulties);
        const std::string name = std::string(c.loadIndex ? c.loadIndex : "none") + " " + c.difficulties;
        const Drawn text = c.icon ? Drawn{"Highest difficulty@103,105"} : Drawn{};
        // The icon starts at the text corner, not at the item's own corner, but takes the item's
        // full size of 50 by 20.
        const Drawn icon = c.icon ? Drawn{std::string("pic@103,105,50,20 ") + c.icon} : Drawn{};
        EXPECT_EQ(Draw(UI_DIFFICULTY_INFO), text) << name;
        // Text and icon are drawn from the same settings and must agree: either both appear or
        // neither does.
        EXPECT_EQ(Draw(UI_DIFFICULTY_ICON), icon) << name;
    }
}

// These two ids go through the full-screen placement, while the other owner draws tested here land
// at the view's own 103,105.
TEST_F(UiOwnerDrawTest, PlayerNamesDrawOnTheFullScreenWithTheNoticeWhenNoneIsSignedIn)
{
    const std::string at = FullAt(103, 105);
    EXPECT_EQ(Draw(UI_LOGGEDINUSER), Drawn{"Not signed in@" + at}); // before any profile setting exists
    Dvar_RegisterString("com_playerProfile", "", 0, "");
    // A profile setting that exists but is empty counts as nobody signed in, just like a missing
    // one.
    EXPECT_EQ(Draw(UI_LOGGEDINUSERNAME), Drawn{"Not signed in@" + at});
    Dvar_SetStringByName("com_playerProfile", "Ann");
    // This id puts the name into the "Signed in as &&1" template; the other one draws the bare
    // name.
    EXPECT_EQ(Draw(UI_LOGGEDINUSER), Drawn{"Signed in as Ann@" + at});
    EXPECT_EQ(Draw(UI_LOGGEDINUSERNAME), Drawn{"Ann@" + at});
}

TEST_F(UiOwnerDrawTest, GameTypeOnMapFillsTheTemplateGameTypeFirst)
{
    // The upper-case "OKI" has to find the row "oki". Its key MAP_OKI has no translation, so the
    // key itself is drawn.
    Dvar_SetStringByName("ui_mapname", "OKI");
    Dvar_SetStringByName("ui_gametype", "holdout");
    // A row without a translation shows its key; the lookup ignores case.
    EXPECT_EQ(Draw(UI_GAMETYPE_MAPNAME), Drawn{"Holdout on MAP_OKI@103,105"});
    Dvar_SetStringByName("ui_mapname", "mak");
    EXPECT_EQ(Draw(UI_GAMETYPE_MAPNAME), Drawn{"Holdout on Makin@103,105"});
    // With no row for the game type, the first part of "&&1 on &&2" is filled with nothing, which
    // leaves the leading space in the drawn text.
    Dvar_SetStringByName("ui_gametype", "none");
    EXPECT_EQ(Draw(UI_GAMETYPE_MAPNAME), Drawn{" on Makin@103,105"}); // no row: an empty name
}

TEST_F(UiOwnerDrawTest, KeyBindingStatusAndItsWidthFollowThePendingBinding)
{
    Font_s* font = sharedUiInfo.assets.textFont;
    EXPECT_EQ(Draw(UI_KEYBINDSTATUS), Drawn{"Change binding@103,105"});
    const int changeWidth = UI_OwnerDrawWidth(UI_KEYBINDSTATUS, font, 0.3f);
    // The expected width is measured with the same font and scale, so the test does not depend on
    // the font's actual sizes.
    EXPECT_EQ(changeWidth, UI_TextWidth("Change binding", 0, font, 0.3f));
    g_waitingForKey = 1;
    EXPECT_EQ(Draw(UI_KEYBINDSTATUS), Drawn{"Press a key@103,105"});
    const int waitWidth = UI_OwnerDrawWidth(UI_KEYBINDSTATUS, font, 0.3f);
    EXPECT_EQ(waitWidth, UI_TextWidth("Press a key", 0, font, 0.3f));
    // Without this, a width that ignored the state could pass if both texts happened to measure
    // the same.
    EXPECT_NE(waitWidth, changeWidth);

    // The server-refresh date of the network source, and nothing for the other ids.
    Dvar_SetIntByName("ui_netSource", 2);
    Dvar_SetStringByName("ui_lastServerRefresh_2", "12/30 14:00");
    EXPECT_EQ(UI_OwnerDrawWidth(247, font, 0.3f), UI_TextWidth("12/30 14:00", 0, font, 0.3f));
    // The equality above would also hold with zero on both sides, so the width must be positive as
    // well.
    EXPECT_GT(UI_OwnerDrawWidth(247, font, 0.3f), 0);
    // UI_RESERVEDSLOTS is among them although it does draw a number: it still reports no width.
    for (int id : {0, 246, 251, int(UI_RESERVEDSLOTS), 65535})
        EXPECT_EQ(UI_OwnerDrawWidth(id, font, 0.3f), 0) << id;
    EXPECT_FALSE(UI_OwnerDrawHandleKey(UI_KEYBINDSTATUS, 0, nullptr, 13));
}

TEST_F(UiOwnerDrawTest, IdsTheFrontEndDoesNotOwnDrawNothingBeforeTheClientGameRuns)
{
    // Draw keeps lines it cannot parse, so an empty result means that nothing at all was queued.
    for (int id : {0, 5, 249, 251, 257, 271, 274, 275, 282, 290, 297, 300, 65535})
        EXPECT_EQ(Draw(id), Drawn{}) << id;
}

TEST_F(UiOwnerDrawTest, TheFlashSavePopupsCloseOnceTheSaveDeviceIsIdle)
{
    UiContext* dc = &UI_GetInfo(0)->uiDC;
    TestMenu creating("nand_creating");
    TestMenu deleting("nand_deleting");
    menuDef_t* menus[] = {&creating.def, &deleting.def};
    MenuList list = {"ui/nand.txt", 2, menus};
    Menu_Setup(dc);
    UI_AddMenuList(dc, &list);
    // Looks for the menu's pointer among the open entries of the stack; entries beyond
    // openMenuCount are not counted.
    const auto open = [dc](const menuDef_t* menu)
    {
        return std::find(dc->menuStack, dc->menuStack + dc->openMenuCount, menu) !=
               dc->menuStack + dc->openMenuCount;
    };
    Dvar_RegisterBool("wii_nandProcessing", true, 0, "");
    struct Case
    {
        bool processing;
        int flags;
        bool creatingOpen, deletingOpen; // afterwards
    };
    // The flags 0x6000 are 0x4000 and 0x2000 together. Alone, 0x2000 closes the deleting popup;
    // with 0x4000 added, only the creating popup closes and the other stays open.
    const Case cases[] = {
        {true, 0x6000, true, true},   // busy: both stay
        {false, 0x2000, true, false}, // the deleting popup's flag
        {false, 0x6000, false, true}, // the creating popup's flag wins
        {false, 0x0000, true, true},
    };
    for (const Case& c : cases)
    {
        // Both popups are opened again each round, because the round before may have closed one of
        // them.
        Menus_OpenByName(dc, "nand_creating");
        Menus_OpenByName(dc, "nand_deleting");
        Dvar_SetBoolByName("wii_nandProcessing", c.processing);
        // The closing is a side effect of asking for visibility, so this call has to come before
        // the two checks. The answer itself is true in each row, whether or not a popup closes.
        EXPECT_TRUE(UI_OwnerDrawVisible(c.flags));
        EXPECT_EQ(open(&creating.def), c.creatingOpen) << c.processing << " " << c.flags;
        EXPECT_EQ(open(&deleting.def), c.deletingOpen) << c.processing << " " << c.flags;
    }
    // The menus are locals of this test, so the context is set up afresh before they go out of
    // scope.
    Menu_Setup(dc);
}

// Feeder tests change client 0's UI data freely: the whole structure is copied before the first
// change and written back in TearDown, before the fixture below it is taken down.
class UiFeederTest : public UiOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        UiOwnerDrawTest::SetUp();
        uiInfo_s* info = UI_GetInfo(0);
        saved_ = *info;
        // The loop variable is a reference to the pointer, so the assignment clears the array's
        // own slots.
        for (const char*& name : info->playerProfileName)
            name = nullptr;
        info->playerProfileName[1] = "Ann";
        info->playerProfileName[3] = ""; // listed as empty
        info->testmapCount = 2;
        // The leading flag says whether the map is on the disc; the two names are the one shown in
        // the list and the one stored when the map is chosen.
        info->testmapList[0] = {true, "Alpha", "mapa"};
        info->testmapList[1] = {false, "Beta", "mapb"};
    }
    void TearDown() override
    {
        *UI_GetInfo(0) = saved_;
        // The player count test switches controllers on, and later tests must not find them
        // enabled.
        GPad_ResetForTest();
        UiOwnerDrawTest::TearDown();
    }

    static const char* Text(float feeder, int index)
    {
        // The material starts out non-null, so the check after the call shows that the feeder
        // clears it and does not merely leave it alone.
        Material* material = sharedUiInfo.assets.whiteMaterial;
        float angle = 0.0f;
        const char* text = UI_FeederItemText(0, nullptr, feeder, index, 0, &material, &angle);
        EXPECT_EQ(material, nullptr) << feeder << " " << index;
        return text;
    }

  private:
    uiInfo_s saved_;
};

TEST_F(UiFeederTest, ProfileSlotsCountFiveAndEmptySlotsHaveNoText)
{
    EXPECT_EQ(UI_FeederCount(0, 24), 5);
    // Slot 3 holds an empty string but must read as null, like the slots never filled. Null
    // therefore marks a slot without a profile, while an index outside the list gives "".
    // EXPECT_STREQ tells the two apart.
    const char* const texts[5] = {nullptr, "Ann", nullptr, nullptr, nullptr};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(Text(24, i), texts[i]) << i;
    EXPECT_STREQ(Text(24, 5), "");
    EXPECT_STREQ(Text(24, -1), "");

    // Choosing a slot takes its index; only a listed name is taken with it.
    UI_FeederSelection(0, 24, 1);
    EXPECT_STREQ(Dvar_GetString("ui_playerProfileSelected"), "Ann");
    EXPECT_EQ(Dvar_GetInt("ui_playerProfileSelectedIndex"), 1);
    // Slot 3 has no name to take, so the index moves to 3 while "Ann" stays as the selected name.
    UI_FeederSelection(0, 24, 3);
    EXPECT_STREQ(Dvar_GetString("ui_playerProfileSelected"), "Ann");
    EXPECT_EQ(Dvar_GetInt("ui_playerProfileSelectedIndex"), 3);
    // Index 5 is one past the last slot and must change nothing, so the index stays at 3.
    UI_FeederSelection(0, 24, 5);
    EXPECT_EQ(Dvar_GetInt("ui_playerProfileSelectedIndex"), 3);
}

TEST_F(UiFeederTest, TestMapsListTheirNamesAndOnlyAMapOnTheDiscIsSelected)
{
    EXPECT_EQ(UI_FeederCount(0, 44), 2);
    EXPECT_STREQ(Text(44, 0), "Alpha");
    EXPECT_STREQ(Text(44, 1), "Beta");
    EXPECT_STREQ(Text(44, 2), "");
    EXPECT_STREQ(Text(44, -1), "");

    UI_FeederSelection(0, 44, 0);
    EXPECT_STREQ(Dvar_GetString("test_levels_selection"), "mapa");
    // Choosing a map that is missing from the disc empties the selection; it does not keep the
    // previous one.
    UI_FeederSelection(0, 44, 1); // off the disc
    EXPECT_STREQ(Dvar_GetString("test_levels_selection"), "");
    // A valid choice is made again so that the indices outside the list have a value to leave
    // untouched.
    UI_FeederSelection(0, 44, 0);
    for (int outside : {2, -1, 256})
        UI_FeederSelection(0, 44, outside);
    EXPECT_STREQ(Dvar_GetString("test_levels_selection"), "mapa");
}

TEST_F(UiFeederTest, OtherFeedersAreEmpty)
{
    // 24.5 is here because feeder numbers are floats: cut to a whole number it would be 24 and
    // report five profile slots.
    for (float feeder : {39.0f, 60.0f, 61.0f, 62.0f, 0.0f, 24.5f, 100.0f})
    {
        EXPECT_EQ(UI_FeederCount(0, feeder), 0) << feeder;
        EXPECT_STREQ(Text(feeder, 0), "") << feeder;
        EXPECT_EQ(UI_FeederItemImage(feeder, 0), nullptr);
        EXPECT_TRUE(UI_FeederItemEnabled(0, feeder, 0));
        EXPECT_EQ(UI_FeederDoubleClick(0, feeder, 0), 0);
    }
}

TEST_F(UiFeederTest, PlayerCountAddsAPlayerAboutToJoinOnAnotherController)
{
    // Ties client 0 to controller 0, which makes controller 1 the other one in the steps below.
    CL_MapControllerIndexToLocalClient(0, 0);
    GPad_ResetForTest();
    EXPECT_EQ(UI_FeederCount(0, 22), 0);
    s_gamePads[0].enabled = true; // the client's own controller
    EXPECT_EQ(UI_FeederCount(0, 22), 0);
    s_gamePads[1].enabled = true;
    EXPECT_EQ(UI_FeederCount(0, 22), 1);
    // The client becoming active does not raise the count above 1 while the second controller
    // stays enabled.
    clientUIActives[0].active = true;
    EXPECT_EQ(UI_FeederCount(0, 22), 1);
}

// The row's colour depends on three things: whether the list has the focus, whether this row is
// the focused one, and the feeder. In a list without the focus, the focused row takes the focus
// colour on feeder 30 but the disable colour on feeder 24.
TEST_F(UiFeederTest, RowColoursComeFromTheListsFocusAndTheFocusedRowsFeeder)
{
    TestMenu menu("lists");
    itemDef_s* item = menu.Add("list", nullptr, ITEM_TYPE_LISTBOX);
    listBoxDef_s listBox{};
    item->typeData.listBox = &listBox;
    // Colours are stored as bytes and returned as fractions of 255, so 51 comes back as 0.2 and
    // 102 as 0.4.
    const uint8_t fore[4] = {255, 0, 0, 255}, back[4] = {0, 0, 255, 51};
    const uint8_t focus[4] = {0, 255, 0, 255}, disable[4] = {102, 102, 102, 255};
    memcpy(item->window.foreColor, fore, 4);
    memcpy(item->window.backColor, back, 4);
    memcpy(listBox.focusColor, focus, 4);
    memcpy(listBox.disableColor, disable, 4);
    struct Case
    {
        bool listFocused;
        bool onFocus;
        float feeder;
        const uint8_t* expected;
    };
    const Case cases[] = {
        {true, false, 24, fore}, // a focused list's other rows: the item's colour, not the list's
        {true, true, 24, focus},    {false, true, 30, focus},
        {false, true, 24, disable}, {false, false, 30, disable},
    };
    for (const Case& c : cases)
    {
        item->window.dynamicFlags[0] = c.listFocused ? WINDOW_HASFOCUS | WINDOW_VISIBLE : WINDOW_VISIBLE;
        // The item carries the same feeder number as the one passed in, as it would for a list
        // showing that feeder.
        item->special = c.feeder;
        // No colour channel can be -1, so one the call failed to write would show in the
        // comparison.
        float color[4] = {-1, -1, -1, -1};
        UI_FeederItemColor(0, item, c.feeder, 0, 0, &color, c.onFocus);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.expected[i] / 255.0f) << c.listFocused << c.onFocus << c.feeder;
        // The background is checked in each round with the same expected value, since neither the
        // focus nor the feeder may change it.
        UI_FeederBackColor(0, item, c.feeder, 3, &color);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], back[i] / 255.0f);
    }
}
