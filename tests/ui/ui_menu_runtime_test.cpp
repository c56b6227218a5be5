// The menu runtime's stand-ins on the real context: the context's set-up, menu lists added to it, and menus
// shown, hidden, opened and closed by name on their flags and the open stack.
#include "ui/ui_cgame.h"
#include "ui/ui_menus.h"

#include "ui_model_fixture.h"

#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "database/database.h"
#include "database/xasset.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "ui/ui.h"

#include <string>
#include <vector>

namespace
{
// Fixture on the shared context of local client 0. Load gathers the tests' TestMenu definitions
// into one MenuList and adds it, and the tests then act on menus by name and read back the flags
// and the stack. The context holds pointers to menus that live on a test's own stack, so it is
// zeroed both before and after each test.
class UiMenuRuntimeTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        GfxDefaults_Load();
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        MarkConsole();
    }
    void TearDown() override
    {
        *dc_ = {};
        // Undone in the reverse order of SetUp: the context first, then the graphics defaults,
        // then the base fixture.
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // ptrs_ grows with each call and the list covers all of it, so a second call in one test would
    // add the earlier menus again.
    void Load(std::initializer_list<TestMenu*> menus)
    {
        for (TestMenu* m : menus)
            ptrs_.push_back(&m->def);
        // list_ borrows the buffer of ptrs_. A later push_back may move that buffer and leave the
        // list pointing at freed memory.
        list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
        UI_AddMenuList(dc_, &list_);
    }
    int Flags(const TestMenu& m) const { return m.def.window.dynamicFlags[0]; }
    std::vector<const menuDef_t*> Stack() const
    {
        // Copied from the bottom of the stack to the top, so the last element is the menu opened
        // or raised last, and one comparison checks order and count together.
        return std::vector<const menuDef_t*>(dc_->menuStack, dc_->menuStack + dc_->openMenuCount);
    }
    UiContext* dc_ = nullptr;
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
};

constexpr int kVisibleFocus = WINDOW_VISIBLE | WINDOW_HASFOCUS;

TEST_F(UiMenuRuntimeTest, SetUpEmptiesTheContextAndFetchesTheSubtitles)
{
    const char* cells[] = {"intro", "Hello"};
    StringTable subtitles = {"video/subtitles.csv", 2, 1, cells};
    FFZone zone;
    zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &subtitles}});
    FF_LoadZoneBytes(FF_WriteZone(zone), "subtitles");
    // One menu is loaded and opened first, so that both counts are above zero and the zeros after
    // Menu_Setup mean something.
    TestMenu a("a");
    Load({&a});
    ASSERT_TRUE(Menus_OpenByName(dc_, "a"));
    // Drops the calls recorded while loading and opening, as the trace must hold exactly one entry
    // after Menu_Setup.
    Com_ClearCallTrace();
    Menu_Setup(dc_);
    EXPECT_EQ(Menu_Count(dc_), 0);
    EXPECT_EQ(dc_->openMenuCount, 0);
    ASSERT_NE(dc_->cinematicSubtitles, nullptr);
    EXPECT_STREQ(dc_->cinematicSubtitles->name, "video/subtitles.csv");
    ASSERT_EQ(com_callTraceCount, 1);
    EXPECT_STREQ(com_callTrace[0], "Menu_Setup");
}

TEST_F(UiMenuRuntimeTest, MenuListsComeFromTheDatabaseOrItsFallback)
{
    TestMenu a("a"), b("b");
    menuDef_t* hudMenus[] = {&a.def};
    menuDef_t* fallbackMenus[] = {&a.def, &b.def};
    MenuList hud = {"ui/hud.txt", 1, hudMenus};
    MenuList fallback = {"ui/default.menu", 2, fallbackMenus};
    // A disc without menus has no fallback either: no list, and the load goes on.
    EXPECT_EQ(UI_LoadMenus("ui/hud.txt", 3), nullptr);
    DB_AddXAsset(ASSET_TYPE_MENULIST, {.menuList = &hud});
    MenuList* found = UI_LoadMenus("ui/hud.txt", 3);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "ui/hud.txt");
    ASSERT_EQ(found->menuCount, 1);
    EXPECT_EQ(found->menus[0], &a.def);
    // The fallback has two menus against the other list's one, so the count alone tells which list
    // came back.
    DB_AddXAsset(ASSET_TYPE_MENULIST, {.menuList = &fallback});
    MenuList* other = UI_LoadMenus("ui/other.txt", 3); // the fallback stands in
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->menuCount, 2);
    UI_AddMenuList(dc_, other);
    // Menu b is only in the fallback list, so finding it by name shows that the fallback's menus
    // reached the context.
    EXPECT_EQ(Menus_FindByName(dc_, "b"), &b.def);
}

TEST_F(UiMenuRuntimeTest, ListsAddTheirMenusUntilTheContextIsFull)
{
    std::vector<std::unique_ptr<TestMenu>> menus;
    std::vector<menuDef_t*> ptrs;
    // The <= makes one menu more than fits: 121 for a context of 120.
    for (int i = 0; i <= MAX_MENUS_IN_CONTEXT; ++i)
    {
        // Each menu has its own allocation, so the addresses in ptrs stay valid while the vector
        // grows.
        menus.push_back(std::make_unique<TestMenu>("m"));
        ptrs.push_back(&menus.back()->def);
    }
    MenuList first = {"first", 100, ptrs.data()};
    UI_AddMenuList(dc_, &first);
    // A null list adds nothing and raises no error: the count stays at 100.
    UI_AddMenuList(dc_, nullptr);
    EXPECT_EQ(Menu_Count(dc_), 100);
    EXPECT_EQ(dc_->Menus[99], ptrs[99]);
    // 21 menus for the 20 places left. The first 20 go in before the error, so a list that does
    // not fit is added in part, and the last place holds ptrs[119].
    MenuList rest = {"rest", 21, ptrs.data() + 100};
    // The literal is split after \x14 because a hex escape takes in every hex digit that follows,
    // and the E of EXE_ERR would become part of it.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15UI_AddMenu: \x14"
                     "EXE_ERR_OUT_OF_MEMORY",
                     UI_AddMenuList(dc_, &rest));
    EXPECT_EQ(Menu_Count(dc_), MAX_MENUS_IN_CONTEXT);
    EXPECT_EQ(dc_->Menus[MAX_MENUS_IN_CONTEXT - 1], ptrs[MAX_MENUS_IN_CONTEXT - 1]);
}

TEST_F(UiMenuRuntimeTest, ShowAndHideChangeOnlyTheVisibleFlag)
{
    TestMenu a("HeatInfo");
    Load({&a});
    // The look-up ignores case: lower case here and upper case below both find HeatInfo.
    Menus_ShowByName(dc_, "heatinfo");
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Menu_IsMenuOpenAndVisible(0, "heatinfo")); // shown, not open
    // Focus and hover are set by hand, so that hiding shows which flags it takes: visible and
    // focus go, hover stays.
    a.def.window.dynamicFlags[0] |= WINDOW_HASFOCUS | WINDOW_MOUSEOVER;
    Menus_HideByName(dc_, "HEATINFO");
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_MOUSEOVER)); // focus goes with visibility
    // Showing, hiding or closing an unknown name does nothing and prints nothing. Only opening one
    // reports it.
    Menus_ShowByName(dc_, "no_such_menu");
    Menus_HideByName(dc_, "no_such_menu");
    Menus_CloseByName(dc_, "no_such_menu");
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(UiMenuRuntimeTest, OpeningStacksMenusAndClosingGivesFocusBack)
{
    TestMenu a("a"), b("b"), c("c");
    Load({&a, &b, &c});
    EXPECT_TRUE(Menus_OpenByName(dc_, "a"));
    EXPECT_TRUE(Menus_OpenByName(dc_, "B"));
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&a.def, &b.def}));
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_VISIBLE)); // the menu below loses focus
    EXPECT_EQ(Flags(b), kVisibleFocus);
    EXPECT_TRUE(Menu_IsMenuOpenAndVisible(0, "a"));

    // The entry is moved and not added twice, so the stack still holds two menus.
    EXPECT_TRUE(Menus_OpenByName(dc_, "a")); // an open menu moves to the top
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&b.def, &a.def}));
    EXPECT_EQ(Flags(b), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(Flags(a), kVisibleFocus);

    Menus_CloseByName(dc_, "a"); // closing the focused menu gives focus to the top one left
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&b.def}));
    EXPECT_EQ(Flags(a), 0);
    EXPECT_EQ(Flags(b), kVisibleFocus);
    EXPECT_FALSE(Menu_IsMenuOpenAndVisible(0, "a"));

    EXPECT_TRUE(Menus_OpenByName(dc_, "c"));
    Menus_CloseByName(dc_, "b"); // closing one without focus gives none
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&c.def}));
    EXPECT_EQ(Flags(b), 0);
    EXPECT_EQ(Flags(c), kVisibleFocus);
    // Hiding leaves c on the stack, so the check below fails on the missing visible flag alone.
    Menus_HideByName(dc_, "c");
    EXPECT_FALSE(Menu_IsMenuOpenAndVisible(0, "c")); // open but hidden

    Menus_ShowByName(dc_, "a");
    Menus_CloseByName(dc_, "a"); // a shown menu off the stack only loses its flags
    EXPECT_EQ(Flags(a), 0);
    EXPECT_EQ(Stack().size(), 1u);

    // Checked empty first, so the warning below can only come from the failed open.
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_FALSE(Menus_OpenByName(dc_, "nope"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^3Could not find menu 'nope'\n");
}

TEST_F(UiMenuRuntimeTest, TheSeventeenthOpenMenuIsRefused)
{
    std::vector<std::unique_ptr<TestMenu>> menus;
    std::vector<menuDef_t*> ptrs;
    std::vector<std::string> names;
    for (int i = 0; i <= MAX_OPEN_MENUS; ++i)
        names.push_back("menu" + std::to_string(i));
    // All names are in place before a c_str is taken, since growing the vector moves the strings
    // and could leave an earlier pointer dangling.
    for (const std::string& name : names)
    {
        menus.push_back(std::make_unique<TestMenu>(name.c_str()));
        ptrs.push_back(&menus.back()->def);
    }
    list_ = {"ui/test.txt", static_cast<int>(ptrs.size()), ptrs.data()};
    UI_AddMenuList(dc_, &list_);
    for (int i = 0; i < MAX_OPEN_MENUS; ++i)
        ASSERT_TRUE(Menus_OpenByName(dc_, names[i].c_str()));
    EXPECT_TRUE(Menus_OpenByName(dc_, names[3].c_str())); // moving one up takes no room
    // Sixteen menus are open, menu0 to menu15, so menu16 is the first without a place.
    EXPECT_COM_ERROR(ERR_DROP, "\x15Too many menus opened", Menus_OpenByName(dc_, names[16].c_str()));
    EXPECT_EQ(dc_->openMenuCount, MAX_OPEN_MENUS);
    // menu3 was raised just before and is still on top, so the refused open left the stack as it
    // was.
    EXPECT_EQ(dc_->menuStack[MAX_OPEN_MENUS - 1], ptrs[3]);
}
} // namespace
