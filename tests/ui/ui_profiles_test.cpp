// The front end's player profiles over the engine core's list in flash memory (listing, selection reaching
// the visible profile lists, create, rename and delete with the selection moving on), the saving notice's
// minimum time, the follow-up text of a save kept until the save succeeds, the language check, and the
// selected save's picture and text.
#include "ui/ui_frontend.h"
#include "ui/ui_ownerdraw.h"

#include "ui_model_fixture.h"

#include "client/cl_scrplace.h"
#include "core/flash_fixture.h"
#include "core/hunk.h"
#include "core/localization.h"
#include "core/memfile.h"
#include "game/g_save_memory.h"
#include "host/nand/nand.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "render/r_draw2d.h"
#include "render/r_material.h"
#include "support/gfx_defaults.h"
#include "ui/ui_assets.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

class UiProfilesTest : public FlashTest
{
  protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        Com_InitHunkMemory();
        String_Init();
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        UI_RegisterDvars();
        info_ = UI_GetInfo(0);
        ResetInfo();
        ui_saveTimeGlob = {};
        GfxDefaults_Load();
        MarkConsole();
    }
    void TearDown() override
    {
        ResetInfo();
        ui_saveTimeGlob = {};
        GfxDefaults_Unload();
        // A save committed by a test is no checkpoint of the suites after it.
        SaveMemory_ShutdownSaveSystem();
        MemFile_FreeSaveBuffer();
        String_Init();
        FlashTest::TearDown();
    }
    void ResetInfo()
    {
        info_->uiDC = {};
        for (const char*& name : info_->playerProfileName)
            name = nullptr;
        info_->savegameCount = 0;
        info_->savegameName[0] = '\0';
        info_->savegameInfo[0] = '\0';
        info_->sshotImage = nullptr;
        info_->sshotImageName[0] = '\0';
    }

    // The menus the profile code opens and closes, loaded, and of them the named ones opened; each holds
    // a list fed by the profiles.
    void LoadMenus(std::initializer_list<const char*> open)
    {
        for (const char* name : {"player_profile", "profile_create_popmenu", "profile_rename_popmenu",
                                 "profile_blank_popmenu", "savegamesaving"})
        {
            menus_.push_back(std::make_unique<TestMenu>(name));
            menus_.back()->Add("profiles")->special = 24.0f;
            ptrs_.push_back(&menus_.back()->def);
        }
        list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
        UI_AddMenuList(&info_->uiDC, &list_);
        for (const char* name : open)
            Menus_OpenByName(&info_->uiDC, name);
    }
    Names OpenMenus() const
    {
        Names names;
        for (int i = 0; i < info_->uiDC.openMenuCount; ++i)
            names.push_back(info_->uiDC.menuStack[i]->window.name);
        return names;
    }
    // The row the named menu's profile list has selected.
    int ListRow(const char* menu) const
    {
        return Menus_FindByName(&info_->uiDC, menu)->items[0]->cursorPos[0];
    }
    // Flash profiles in the given slots, listed by the front end.
    void ListProfiles(std::initializer_list<std::pair<int, const char*>> profiles)
    {
        for (auto [slot, name] : profiles)
            ASSERT_TRUE(Com_NewPlayerProfile(std::to_string(slot).c_str(), name));
        UI_AddPlayerProfiles();
    }
    Names Listed() const
    {
        Names names;
        for (const char* name : info_->playerProfileName)
            names.push_back(name ? name : "(null)");
        return names;
    }
    static int Selected() { return Dvar_GetInt("ui_playerProfileSelectedIndex"); }
    static std::string SelectedName() { return Dvar_GetString("ui_playerProfileSelected"); }
    static std::string Queued()
    {
        return std::string(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize);
    }

    // A save written to flash memory through the save device: whole, or failing at its first flash write.
    void WriteSave(bool fail, SaveType type = SAVE_TYPE_CONSOLE)
    {
        Dvar_SetIntByName("com_playerProfileSlot", 1);
        for (const char* dir : {"1", "tmp/save0", "tmp/save1"})
            std::filesystem::create_directories(folders_.FlashPath(dir));
        SaveMemory_InitializeSaveSystem();
        if (!saveBufferGlob)
        {
            ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        }
        char path[64];
        ASSERT_TRUE(BuildCleanSavePath(path, sizeof(path), "ui", type));
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        const uint8_t body[16] = {1, 2, 3};
        SaveMemory_SaveWrite(body, sizeof(body), save, true);
        SaveMemory_StartSegment(save, -1, true);
        SaveMemory_CreateHeader(path, "a description", nullptr, 7, false, true, SAVE_TYPE_CONSOLE,
                                SaveMemory_GenerateSaveId(), save);
        SaveMemory_SaveWrite(body, sizeof(body), save, false);
        MemFile_StartSegment(&save->client_memFile, -1);
        save->header.client_bodySize = MemFile_CopySegments(&save->client_memFile, 0, nullptr);
        save->isClientDoneSaving = true;
        SaveMemory_FinalizeSave(save);
        NANDHostDrain();
        ASSERT_TRUE(SaveMemory_CommitSave(save));
        if (fail)
            NANDHostFailCall("NANDWrite", 0, NAND_RESULT_ECC_CRIT);
        const int error = SaveMemory_WriteSaveToDevice(save);
        NANDHostFailCall(nullptr, 0, 0);
        NANDHostDrain();
        ASSERT_EQ(error != 0, fail);
        ASSERT_EQ(SaveDevice_IsSaveSuccessful(), !fail);
    }

    uiInfo_s* info_ = nullptr;
    std::vector<std::unique_ptr<TestMenu>> menus_;
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
};

TEST_F(UiProfilesTest, ListingAndSelectionReachTheVisibleProfileLists)
{
    LoadMenus({"player_profile", "profile_create_popmenu"});
    Menus_HideByName(&info_->uiDC, "profile_create_popmenu");
    ListProfiles({{1, "Ann"}, {4, "Ulf"}});
    EXPECT_EQ(Listed(), (Names{"(null)", "Ann", "(null)", "(null)", "Ulf"}));

    UI_SelectPlayerProfileIndex(4);
    // Only the open, visible menu's list moves; the feeder takes the slot it shows.
    EXPECT_EQ(ListRow("player_profile"), 4);
    EXPECT_EQ(ListRow("profile_create_popmenu"), 0);
    EXPECT_EQ(ListRow("profile_rename_popmenu"), 0);
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(SelectedName(), "Ulf");

    // An empty slot is selected without a name; slots outside the five change nothing.
    UI_SelectPlayerProfile(2);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(SelectedName(), "Ulf");
    for (int slot : {5, -1, 0x7FFFFFFF})
    {
        UI_SelectPlayerProfile(slot);
        EXPECT_EQ(Selected(), 2) << slot;
    }

    // The active profile is shown selected only when it is listed.
    Dvar_SetIntByName("com_playerProfileSlot", 1);
    UI_SelectActivePlayerProfile();
    EXPECT_EQ(ListRow("player_profile"), 1);
    Dvar_SetIntByName("com_playerProfileSlot", 3);
    UI_SelectActivePlayerProfile();
    EXPECT_EQ(ListRow("player_profile"), 1);
    EXPECT_TRUE(UI_CheckNewPlayerProfileNameLen());
}

TEST_F(UiProfilesTest, DeletingMovesTheSelectionToTheNextListedSlot)
{
    struct Case
    {
        std::initializer_list<std::pair<int, const char*>> profiles;
        int deleted;
        int selected;
        const char* selectedName;
    };
    const Case cases[] = {
        {{{1, "Ann"}, {3, "Bo"}}, 3, 1, "Ann"},           // 4 and 0 are empty
        {{{0, "Cy"}, {4, "Di"}}, 4, 0, "Cy"},             // wraps past the last slot
        {{{0, "Cy"}, {2, "Gus"}, {4, "Di"}}, 2, 4, "Di"}, // upwards first
        {{{2, "Ed"}}, 2, 2, "Ed"},                        // nothing else listed: the selection stays
    };
    for (const Case& c : cases)
    {
        for (int slot = 0; slot < MAX_PLAYER_PROFILES; ++slot)
            Com_DeletePlayerProfile(std::to_string(slot).c_str());
        ListProfiles(c.profiles);
        UI_SelectPlayerProfile(c.deleted);
        UI_DeletePlayerProfile();
        EXPECT_EQ(info_->playerProfileName[c.deleted], nullptr) << c.deleted;
        EXPECT_STREQ(Com_GetPlayerProfile(0, c.deleted), "") << c.deleted;
        EXPECT_EQ(Selected(), c.selected) << c.deleted;
        EXPECT_EQ(SelectedName(), c.selectedName) << c.deleted;
    }
    // No profile selected: nothing is deleted.
    ListProfiles({{0, "Fay"}});
    Dvar_SetIntByName("ui_playerProfileSelectedIndex", 5);
    UI_DeletePlayerProfile();
    EXPECT_STREQ(Com_GetPlayerProfile(0, 0), "Fay");
}

TEST_F(UiProfilesTest, CreateAndRenameStoreTheNameLoadTheProfileAndSwapTheMenus)
{
    LoadMenus({"player_profile", "profile_create_popmenu"});
    ListProfiles({});
    const std::string typed(40, 'k'), stored(31, 'k');
    Dvar_SetStringByName("ui_playerProfileNameNew", typed.c_str());
    UI_SelectPlayerProfile(2);
    UI_CreatePlayerProfile();
    EXPECT_STREQ(Com_GetPlayerProfile(0, 2), stored.c_str());
    EXPECT_EQ(Listed()[2], stored);
    EXPECT_EQ(Dvar_GetString("ui_playerProfileNameNew"), std::string());
    EXPECT_EQ(SelectedName(), stored);
    EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 2); // loaded
    EXPECT_EQ(OpenMenus(), Names{});

    Menus_OpenByName(&info_->uiDC, "profile_rename_popmenu");
    Dvar_SetStringByName("ui_playerProfileNameNew", "Greta");
    UI_RenamePlayerProfile();
    EXPECT_STREQ(Com_GetPlayerProfile(0, 2), "Greta");
    EXPECT_EQ(Listed()[2], "Greta");
    EXPECT_EQ(Dvar_GetString("com_playerProfile"), std::string("Greta"));
    EXPECT_EQ(OpenMenus(), Names{"player_profile"});

    // A blank name only brings up its popup.
    for (void (*op)() : {UI_CreatePlayerProfile, UI_RenamePlayerProfile})
    {
        Menus_CloseAll(&info_->uiDC);
        UI_SelectPlayerProfile(3);
        op();
        EXPECT_EQ(OpenMenus(), Names{"profile_blank_popmenu"});
        EXPECT_STREQ(Com_GetPlayerProfile(0, 3), "");
        EXPECT_EQ(Dvar_GetInt("com_playerProfileSlot"), 2);
    }
    // With no slot selected the typed name is used up and nothing is stored.
    Dvar_SetIntByName("ui_playerProfileSelectedIndex", 5);
    Dvar_SetStringByName("ui_playerProfileNameNew", "Hal");
    UI_CreatePlayerProfile();
    EXPECT_EQ(Dvar_GetString("ui_playerProfileNameNew"), std::string());
    EXPECT_EQ(Listed(), (Names{"(null)", "(null)", "Greta", "(null)", "(null)"}));
}

TEST_F(UiProfilesTest, TheSavingNoticeStaysMoreThanItsMinimumTime)
{
    OSHostSetVirtualClock(true);
    LoadMenus({"savegamesaving"});
    Dvar_SetFloatByName("ui_saveMessageMinTime", 1.0f);
    Dvar_SetBoolByName("ui_isSaving", true);
    const int start = Sys_Milliseconds();
    ui_saveTimeGlob.isSaving = true;
    ui_saveTimeGlob.saveTime = start;
    ui_saveTimeGlob.saveMenuName = "savegamesaving";
    ui_saveTimeGlob.callWrite = true;

    // The first frame queues the commit once.
    UI_UpdateSaveUI(0);
    UI_UpdateSaveUI(0);
    EXPECT_EQ(Queued(), "savegame_lastcommit\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "Save Message First Frame Shown: " + std::to_string(start) + "\n");

    OSHostAdvanceClock(OSMillisecondsToTicks(1000));
    UI_UpdateSaveUI(0);
    EXPECT_TRUE(ui_saveTimeGlob.isSaving);
    EXPECT_EQ(OpenMenus(), Names{"savegamesaving"});

    OSHostAdvanceClock(OSMillisecondsToTicks(1));
    UI_UpdateSaveUI(0);
    EXPECT_FALSE(ui_saveTimeGlob.isSaving);
    EXPECT_EQ(ui_saveTimeGlob.saveTime, 0);
    EXPECT_FALSE(Dvar_GetBool("ui_isSaving"));
    EXPECT_EQ(OpenMenus(), Names{});
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "Save Message Last Frame Shown: " + std::to_string(start + 1001) + "\n");
    OSHostSetVirtualClock(false);
}

TEST_F(UiProfilesTest, TheFollowUpTextRunsOnlyAfterASuccessfulSave)
{
    std::strcpy(ui_saveTimeGlob.execOnSuccess, "set mis_01 2");
    ui_saveTimeGlob.hasExecOnSuccess = true;
    WriteSave(true);
    Cbuf_Init();
    UI_SaveComplete(0);
    EXPECT_EQ(Queued(), "");
    EXPECT_STREQ(ui_saveTimeGlob.execOnSuccess, "set mis_01 2");

    WriteSave(false);
    Cbuf_Init();
    UI_SaveComplete(0);
    EXPECT_EQ(Queued(), "set mis_01 2\n");
    EXPECT_STREQ(ui_saveTimeGlob.execOnSuccess, "");
    EXPECT_FALSE(ui_saveTimeGlob.hasExecOnSuccess);
    UI_SaveComplete(0); // nothing left to run
    EXPECT_EQ(Queued(), "set mis_01 2\n");

    // A revert drops the text whatever the save did.
    std::strcpy(ui_saveTimeGlob.execOnSuccess, "set mis_01 3");
    ui_saveTimeGlob.hasExecOnSuccess = true;
    UI_SaveRevert(0);
    EXPECT_STREQ(ui_saveTimeGlob.execOnSuccess, "");
    EXPECT_FALSE(ui_saveTimeGlob.hasExecOnSuccess);
}

// The menus' save items look for the console's save where the save device writes it: in the chosen
// profile's folder.
TEST_F(UiProfilesTest, TheSaveItemsFindTheProfilesCheckpoint)
{
    TestMenu menu("load_menu");
    itemDef_s* load = menu.Add("load");
    itemDef_s* none = menu.Add("none");
    load->parent = none->parent = &menu.def;
    const auto shown = [](const itemDef_s* item) { return (item->window.dynamicFlags[0] & WINDOW_VISIBLE) != 0; };
    Item_RunScript(&info_->uiDC, load, "savegameshow load ; savegamehide none");
    EXPECT_FALSE(shown(load));
    EXPECT_TRUE(shown(none));

    WriteSave(false, SAVE_TYPE_AUTOSAVE);
    Item_RunScript(&info_->uiDC, load, "savegameshow load ; savegamehide none");
    EXPECT_TRUE(shown(load));
    EXPECT_FALSE(shown(none));
}

TEST_F(UiProfilesTest, TheChosenLanguageIsCheckedAgainstThoseOnTheDisc)
{
    struct Case
    {
        int present; // -1: none on the disc
        int chosen;
        int answered;
    };
    const Case cases[] = {{-1, 3, 0}, {-1, 0, 0}, {3, 3, 3}, {3, 4, 3}};
    ASSERT_EQ(Dvar_GetInt("loc_language"), 0);
    for (const Case& c : cases)
    {
        if (c.present >= 0)
            g_languages[c.present].bPresent = 1;
        Dvar_SetIntByName("ui_language", c.chosen);
        UI_VerifyLanguage();
        EXPECT_EQ(Dvar_GetInt("ui_language"), c.answered) << c.chosen;
        // Against "loc_language" 0, before the check.
        EXPECT_EQ(Dvar_GetBool("ui_languagechanged"), c.chosen != 0) << c.chosen;
        if (c.present >= 0)
            g_languages[c.present].bPresent = 0;
    }
}

TEST_F(UiProfilesTest, TheSelectedSaveShowsItsPictureAndText)
{
    static const float white[4] = {1, 1, 1, 1};
    ScreenPlacement savedFull = scrPlaceFull;
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 1280, 960, 4.0f / 3.0f);
    // The picture's material and corner, in the full-screen placement.
    auto draw = [&](const char* selected)
    {
        I_strncpyz(info_->savegameName, selected, sizeof(info_->savegameName));
        R_ClearDrawLog();
        const rectDef_s rect = {10, 20, 100, 50, 0, 0};
        UI_DrawSaveGameShot(0, &rect, 0.5f, white);
        static const std::regex pic(R"re(^pic (\S+) (\S+) .* material=(\S+)\n$)re");
        std::smatch m;
        const std::string log = R_DrawLog();
        return std::regex_match(log, m, pic) ? m[3].str() + "@" + m[1].str() + "," + m[2].str() : log;
    };
    // Nothing listed.
    EXPECT_EQ(draw("cp1.svg"), "unknownsave@20,40");
    EXPECT_EQ(UI_SavegameIndexFromFilename(0, "cp1.svg"), -1);
    EXPECT_EQ(UI_SavegameIndexFromFilename2(0, "cp1.svg"), -1);

    info_->savegameList[7] = {"Cp1.svg", "one", "shot_one", "yard", "", "", ""};
    info_->savegameList[2] = {"cp2.svg", "two", nullptr, "yard", "", "", ""};
    info_->savegameStatus.displaySavegames[0] = 2;
    info_->savegameStatus.displaySavegames[1] = 7;
    info_->savegameCount = 2;
    EXPECT_EQ(UI_SavegameIndexFromFilename(0, "cp1.SVG"), 1);
    EXPECT_EQ(UI_SavegameIndexFromFilename2(0, "cp1.SVG"), 7);
    // A count past the display order's 256 positions, and positions naming no listed save, are not
    // followed out of their tables.
    info_->savegameCount = MAX_SAVEGAMES;
    for (int i = 2; i < MAX_DISPLAY_SAVEGAMES; ++i)
        info_->savegameStatus.displaySavegames[i] = i % 2 ? -1 : MAX_SAVEGAMES;
    EXPECT_EQ(UI_SavegameIndexFromFilename(0, "none.svg"), -1);
    EXPECT_EQ(UI_SavegameIndexFromFilename2(0, "cp1.svg"), 7);
    info_->savegameCount = 2;
    // The picture kept for an image of the same name (without case) is drawn as it is.
    info_->sshotImage = Material_RegisterHandle("kept_shot", 3);
    I_strncpyz(info_->sshotImageName, "SHOT_ONE", sizeof(info_->sshotImageName));
    EXPECT_EQ(draw("cp1.svg"), "kept_shot@20,40");
    // Another image is registered anew (raw images give no picture in this build: the unknown one
    // stands in) and kept under its name.
    I_strncpyz(info_->sshotImageName, "shot_two", sizeof(info_->sshotImageName));
    EXPECT_EQ(draw("cp1.svg"), "unknownsave@20,40");
    EXPECT_STREQ(info_->sshotImageName, "shot_one");
    EXPECT_STREQ(Material_GetName(info_->sshotImage), "unknownsave");
    // A save with no image shows the unknown picture and keeps an empty name.
    EXPECT_EQ(draw("cp2.svg"), "unknownsave@20,40");
    EXPECT_STREQ(info_->sshotImageName, "");

    EXPECT_STREQ(UI_GetSavegameInfo(0), "");
    I_strncpyz(info_->savegameInfo,
               "\x15"
               "Checkpoint: the yard",
               sizeof(info_->savegameInfo));
    EXPECT_STREQ(UI_GetSavegameInfo(0), "Checkpoint: the yard");
    scrPlaceFull = savedFull;
}
} // namespace
