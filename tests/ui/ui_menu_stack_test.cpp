// The stack of open menus on the front end's context: menu lists added from the database, opening and
// closing with the order of the focus scripts, showing and hiding by name, the cursor item, the items'
// enable and show rules, what hides a menu, and the pointer's hover and focus.
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "database/database.h"
#include "database/xasset.h"
#include "platform/gpad.h"
#include "sound/sound.h"
#include "support/fastfile_support.h"
#include "support/menu_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_cgame.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Scripts = std::vector<std::string>;
// Tests compare the whole flag word with this, so a stray hover flag fails them too.
constexpr int kVisibleFocus = WINDOW_VISIBLE | WINDOW_HASFOCUS;

// Fixture for the menu stack of local client 0. Load adds TestMenu definitions to the shared
// context, Script and Button hang scripts on menus and items that spell out their own names, and
// Ran reads from the call trace which of them ran and in what order. The port map, the pad record
// and the pointer flags are globals that outlive a test, so SetUp gives them known values and
// TearDown puts them back or clears them.
class UiMenuStackTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        // The zeroed context has the cursor hidden, and a hidden cursor makes Display_MouseMove do
        // nothing.
        dc_->isCursorVisible = 1;
        // Saved before the controller mapping and SetPointerValid below change them.
        savedPorts_[0] = cl_PortToClientNumMap[0];
        savedPorts_[1] = cl_PortToClientNumMap[1];
        savedPad_ = s_gamePads[0].kpads[0];
        CL_MapControllerIndexToLocalClient(0, 0);
        SetPointerValid(true);
        readyToDisablePointer = false;
        // Cleared after the set-up calls, so that the first Ran of a test reports only what the
        // test did.
        Com_ClearCallTrace();
        MarkConsole();
    }
    void TearDown() override
    {
        *dc_ = {};
        s_gamePads[0].kpads[0] = savedPad_;
        cl_PortToClientNumMap[0] = savedPorts_[0];
        cl_PortToClientNumMap[1] = savedPorts_[1];
        // Reset here and not only in the test that sets it, so that a test that stops early leaves
        // no key catcher behind.
        clientUIActives[0].keyCatchers = 0;
        readyToDisablePointer = false;
        // A test points this at a dvar it registered. It is cleared before the base teardown, so
        // that tracing does not carry over into the next test.
        uiscript_debug = nullptr;
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // Only a valid reading gives hover flags and hover scripts, so SetUp starts with a valid one
    // and a test turns it off to check the difference.
    static void SetPointerValid(bool valid)
    {
        s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CORE;
        s_gamePads[0].kpads[0].dpd_valid_fg = valid ? 1 : 0;
    }
    // Only the addresses are kept, so the menus must outlive their use in the context. A second
    // call adds everything in ptrs_ again unless the caller empties it first.
    void Load(std::initializer_list<TestMenu*> menus)
    {
        for (TestMenu* m : menus)
            ptrs_.push_back(&m->def);
        list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
        UI_AddMenuList(dc_, &list_);
    }
    // A menu whose scripts name themselves: "<name> open", "<name> focus", "<name> close".
    void Script(TestMenu& m, const std::string& name)
    {
        m.def.onOpen = Text(name + " open");
        m.def.onFocus = Text(name + " focus");
        m.def.onClose = Text(name + " close");
    }
    // A visible button at the rectangle whose focus scripts name it.
    itemDef_s* Button(TestMenu& m, const char* name, rectDef_s rect = {0, 0, 10, 10, 0, 0},
                      int type = ITEM_TYPE_BUTTON)
    {
        itemDef_s* item = m.Add(name, nullptr, type);
        item->window.rect = rect;
        // With the visible flag set and no static flags or rules, the item can take focus. Tests
        // that want it passed over remove this flag, mark it a decoration or give it a failing
        // rule.
        item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        item->onFocus = Text(std::string(name) + " onFocus");
        item->leaveFocus = Text(std::string(name) + " leaveFocus");
        item->mouseEnter = Text(std::string(name) + " enter");
        item->mouseExit = Text(std::string(name) + " exit");
        return item;
    }
    // Returns a pointer that stays good for the whole test: push_back on a deque never moves the
    // elements already there. In a vector, short strings stored inside the string object would
    // move with it.
    const char* Text(std::string text)
    {
        texts_.push_back(std::move(text));
        return texts_.back().c_str();
    }
    // The scripts Item_RunScript was given since the last call, missing and empty ones left out.
    static Scripts Ran()
    {
        Scripts out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "Item_RunScript" && com_callTraceArgs[i][0])
                out.push_back(com_callTraceArgs[i]);
        // Clearing the trace makes each call report only what is new. Tests also call Ran and
        // ignore the result, to drop the scripts of their set-up.
        Com_ClearCallTrace();
        return out;
    }
    int Flags(const TestMenu& m) const { return m.def.window.dynamicFlags[0]; }
    std::vector<const menuDef_t*> Stack() const
    {
        return std::vector<const menuDef_t*>(dc_->menuStack, dc_->menuStack + dc_->openMenuCount);
    }
    // Sets the cursor in the context's own coordinates and runs one pointer step, so no pad
    // position is converted on the way.
    void PointAt(float x, float y)
    {
        dc_->cursor = {x, y};
        Display_MouseMove(dc_);
    }

    UiContext* dc_ = nullptr;
    std::deque<std::string> texts_; // the scripts the menus point at
    std::vector<menuDef_t*> ptrs_;
    MenuList list_{};
    // The port map and pad record as they were before SetUp, for TearDown to restore.
    int savedPorts_[2] = {};
    KPADStatus savedPad_{};
};
} // namespace

TEST_F(UiMenuStackTest, SetUpEmptiesTheContextAndFetchesTheSubtitles)
{
    const char* cells[] = {"intro", "Hello"};
    StringTable subtitles = {"video/subtitles.csv", 2, 1, cells};
    FFZone zone;
    zone.assets.push_back({ASSET_TYPE_STRINGTABLE, {.stringTable = &subtitles}});
    FF_LoadZoneBytes(FF_WriteZone(zone), "subtitles");
    TestMenu a("a");
    Load({&a});
    // Leaves one menu loaded and one open, so the zero counts after Menu_Setup are a real change.
    ASSERT_TRUE(Menus_OpenByName(dc_, "a"));
    // Loading and opening also leave traces, and the test expects Menu_Setup's entry alone.
    Com_ClearCallTrace();
    Menu_Setup(dc_);
    EXPECT_EQ(Menu_Count(dc_), 0);
    EXPECT_EQ(dc_->openMenuCount, 0);
    ASSERT_NE(dc_->cinematicSubtitles, nullptr);
    EXPECT_STREQ(dc_->cinematicSubtitles->name, "video/subtitles.csv");
    ASSERT_EQ(com_callTraceCount, 1);
    EXPECT_STREQ(com_callTrace[0], "Menu_Setup");
}

TEST_F(UiMenuStackTest, MenuListsComeFromTheDatabaseOrItsFallback)
{
    TestMenu a("a"), b("b");
    menuDef_t* hudMenus[] = {&a.def};
    menuDef_t* fallbackMenus[] = {&a.def, &b.def};
    MenuList hud = {"ui/hud.txt", 1, hudMenus};
    MenuList fallback = {"ui/default.menu", 2, fallbackMenus};
    // A disc without menus has no fallback either: no list, and the load goes on.
    EXPECT_EQ(UI_LoadMenus("ui/hud.txt", 3), nullptr);
    // The same name that gave null a moment ago is now found, so a failed look-up does not stick.
    DB_AddXAsset(ASSET_TYPE_MENULIST, {.menuList = &hud});
    MenuList* found = UI_LoadMenus("ui/hud.txt", 3);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "ui/hud.txt");
    ASSERT_EQ(found->menuCount, 1);
    EXPECT_EQ(found->menus[0], &a.def);
    DB_AddXAsset(ASSET_TYPE_MENULIST, {.menuList = &fallback});
    // The singular loader falls back to the same list, told from the first by its two menus.
    MenuList* other = UI_LoadMenu("ui/other.txt", 3); // the fallback stands in
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->menuCount, 2);
    UI_AddMenuList(dc_, other);
    EXPECT_EQ(Menus_FindByName(dc_, "b"), &b.def);
}

TEST_F(UiMenuStackTest, TheHundredAndTwentyFirstMenuIsRefused)
{
    std::vector<std::unique_ptr<TestMenu>> menus;
    std::vector<menuDef_t*> ptrs;
    // One menu more than the context holds, 121 against 120, each allocated on its own so that its
    // address stays fixed.
    for (int i = 0; i <= MAX_MENUS_IN_CONTEXT; ++i)
    {
        menus.push_back(std::make_unique<TestMenu>("m"));
        ptrs.push_back(&menus.back()->def);
    }
    MenuList first = {"first", 100, ptrs.data()};
    UI_AddMenuList(dc_, &first);
    UI_AddMenuList(dc_, nullptr);
    EXPECT_EQ(Menu_Count(dc_), 100);
    EXPECT_EQ(dc_->Menus[99], ptrs[99]);
    // 20 places are left for 21 menus. The error comes at the last one, after the others have been
    // added, so the count ends at the limit and the last place holds ptrs[119].
    MenuList rest = {"rest", 21, ptrs.data() + 100};
    // \x14 stands in a literal of its own, because the E that follows is a hex digit and would be
    // read into the escape.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15UI_AddMenu: \x14"
                     "EXE_ERR_OUT_OF_MEMORY",
                     UI_AddMenuList(dc_, &rest));
    EXPECT_EQ(Menu_Count(dc_), MAX_MENUS_IN_CONTEXT);
    EXPECT_EQ(dc_->Menus[MAX_MENUS_IN_CONTEXT - 1], ptrs[MAX_MENUS_IN_CONTEXT - 1]);
}

TEST_F(UiMenuStackTest, TheSeventeenthOpenMenuIsRefused)
{
    std::vector<std::unique_ptr<TestMenu>> menus;
    std::vector<std::string> names;
    for (int i = 0; i <= MAX_OPEN_MENUS; ++i)
        names.push_back("menu" + std::to_string(i));
    // The names are complete before their c_str pointers are taken, as a growing vector would move
    // them.
    for (const std::string& name : names)
    {
        menus.push_back(std::make_unique<TestMenu>(name.c_str()));
        ptrs_.push_back(&menus.back()->def);
    }
    list_ = {"ui/test.txt", static_cast<int>(ptrs_.size()), ptrs_.data()};
    UI_AddMenuList(dc_, &list_);
    for (int i = 0; i < MAX_OPEN_MENUS; ++i)
        ASSERT_TRUE(Menus_OpenByName(dc_, names[i].c_str()));
    EXPECT_TRUE(Menus_OpenByName(dc_, names[3].c_str())); // moving one up takes no room
    // Places are full with menu0 to menu15. The refused menu16 leaves the count, the top entry and
    // its own absence from the stack as they were.
    EXPECT_COM_ERROR(ERR_DROP, "\x15Too many menus opened", Menus_OpenByName(dc_, names[16].c_str()));
    EXPECT_EQ(dc_->openMenuCount, MAX_OPEN_MENUS);
    EXPECT_EQ(dc_->menuStack[MAX_OPEN_MENUS - 1], ptrs_[3]);
    EXPECT_FALSE(Menus_MenuIsInStack(dc_, ptrs_[16]));
}

TEST_F(UiMenuStackTest, ShowAndHideChangeOnlyTheVisibleFlagAndShownMenusCount)
{
    TestMenu a("HeatInfo"), b("pause"), asset("asset");
    // Only a gets scripts, so that the empty result of Ran further down shows that showing and
    // hiding run none.
    Script(a, "a");
    asset.def.window.dynamicFlags[0] = WINDOW_SHOWN_ASSET; // counts as shown as it came
    Load({&a, &b, &asset});
    EXPECT_EQ(Display_VisibleMenuCount(dc_), 1);
    Menus_ShowByName(dc_, "heatinfo");
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Menu_IsMenuOpenAndVisible(0, "heatinfo")); // shown, not open
    EXPECT_EQ(Display_VisibleMenuCount(dc_), 2);            // shown menus off the stack count
    ASSERT_TRUE(Menus_OpenByName(dc_, "pause"));
    // The asset menu, the shown HeatInfo and the opened pause make three.
    EXPECT_EQ(Display_VisibleMenuCount(dc_), 3);
    EXPECT_TRUE(Menu_IsMenuOpenAndVisible(0, "PAUSE"));
    // Set by hand to see what hiding removes: visible and focus go, while the hover flag stays.
    a.def.window.dynamicFlags[0] |= WINDOW_HASFOCUS | WINDOW_MOUSEOVER;
    Menus_HideByName(dc_, "HEATINFO");
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_MOUSEOVER)); // focus goes with visibility
    Menus_ShowByName(dc_, "no_such_menu");
    Menus_HideByName(dc_, "no_such_menu");
    Menus_CloseByName(dc_, "no_such_menu");
    EXPECT_EQ(Ran(), Scripts{});
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_FALSE(Menus_OpenByName(dc_, "nope"));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^3Could not find menu 'nope'\n");
}

TEST_F(UiMenuStackTest, ClosingTheFocusedMenuGivesFocusBackWithItsScripts)
{
    TestMenu a("a"), b("b");
    Script(a, "a");
    Script(b, "b");
    // Two buttons are needed for an item to get focus on opening: the search from -1 tries item 1
    // first and does not come round to item 0.
    itemDef_s* a0 = Button(a, "a0");
    itemDef_s* a1 = Button(a, "a1");
    Button(b, "b0");
    Button(b, "b1");
    Load({&a, &b});

    // The cursor starting from -1 lands on item 1, and focus scripts run before the open script.
    ASSERT_TRUE(Menus_OpenByName(dc_, "a"));
    EXPECT_EQ(Ran(), (Scripts{"a focus", "a1 onFocus", "a open"}));
    EXPECT_EQ(a.def.cursorItem[0], 1);
    EXPECT_EQ(a1->window.dynamicFlags[0], kVisibleFocus);
    EXPECT_EQ(a0->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));

    ASSERT_TRUE(Menus_OpenByName(dc_, "b"));
    // The item that had focus in the old menu leaves first, then the new menu and its item take
    // focus, and the open script comes last.
    EXPECT_EQ(Ran(), (Scripts{"a1 leaveFocus", "b focus", "b1 onFocus", "b open"}));
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(a1->window.dynamicFlags[0], kVisibleFocus); // the item keeps its own focus
    EXPECT_EQ(Menu_GetFocused(dc_), &b.def);

    Menus_CloseByName(dc_, "B");
    // The close script runs before focus moves back. Menu a runs its focus script and that of its
    // item, but not its open script, and b1 runs no leaveFocus.
    EXPECT_EQ(Ran(), (Scripts{"b close", "a focus", "a1 onFocus"}));
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&a.def}));
    EXPECT_EQ(Flags(a), kVisibleFocus);
    EXPECT_EQ(Flags(b), 0);
    EXPECT_EQ(Menu_GetFocused(dc_), &a.def);
}

TEST_F(UiMenuStackTest, ClosingAnUnfocusedMenuRunsNoFocusScript)
{
    TestMenu a("a"), b("b"), c("c");
    for (auto [m, name] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}})
        Script(*m, name);
    Load({&a, &b, &c});
    Menus_OpenByName(dc_, "a");
    Menus_OpenByName(dc_, "b");
    Menus_OpenByName(dc_, "c");
    Ran();
    // b is in the middle of the stack and c has the focus, so b goes and the order of the other
    // two stays.
    Menus_CloseByName(dc_, "b");
    EXPECT_EQ(Ran(), (Scripts{"b close"}));
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&a.def, &c.def}));
    EXPECT_EQ(Flags(a), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(Flags(c), kVisibleFocus);

    // A hidden menu on the stack closes without its close script; focus goes to the top visible one.
    Menus_OpenByName(dc_, "b");
    // The stack is now a, c, b with b focused. Hiding c leaves it in place without its visible
    // flag.
    Menus_HideByName(dc_, "c");
    Ran();
    // Nothing runs here, as c is hidden and b keeps the focus. Closing b then hands the focus to
    // a.
    Menus_CloseByName(dc_, "c");
    Menus_CloseByName(dc_, "b");
    EXPECT_EQ(Ran(), (Scripts{"b close", "a focus"}));
    EXPECT_EQ(Flags(a), kVisibleFocus);

    // A shown menu off the stack only loses its flags.
    Menus_ShowByName(dc_, "c");
    // c has a close script, but it is not on the stack, so the script does not run even though the
    // menu was visible.
    Menus_CloseByName(dc_, "c");
    EXPECT_EQ(Flags(c), 0);
    EXPECT_EQ(Ran(), Scripts{});
}

TEST_F(UiMenuStackTest, ReopeningAnOpenMenuMovesItUpAndRunsItsScriptsAgain)
{
    TestMenu a("a"), b("b");
    Script(a, "a");
    Script(b, "b");
    // The first opening puts the cursor on a1, the second button. b has no items, so no leaveFocus
    // shows up when a comes back up.
    Button(a, "a0");
    Button(a, "a1");
    Load({&a, &b});
    Menus_OpenByName(dc_, "a");
    Menus_OpenByName(dc_, "b");
    Ran();
    Menus_OpenByName(dc_, "a");
    // The cursor already stands on an item: no cursor move, so only the focused item's focus script.
    EXPECT_EQ(Ran(), (Scripts{"a focus", "a1 onFocus", "a open"}));
    EXPECT_EQ(Stack(), (std::vector<const menuDef_t*>{&b.def, &a.def}));
    EXPECT_EQ(Flags(b), static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(Flags(a), kVisibleFocus);
}

// The menu's name selects this behaviour: the cursor ends on item 0 whatever it was before
// opening.
TEST_F(UiMenuStackTest, ATimeLimitMenuAlwaysOpensOnItsFirstItem)
{
    TestMenu menu("mp_time_limit_popup");
    Button(menu, "i0");
    Button(menu, "i1");
    Button(menu, "i2");
    Load({&menu});
    // Any item but the first will do here: it shows that the cursor is reset and not kept from the
    // last time.
    menu.def.cursorItem[0] = 2;
    Menus_OpenByName(dc_, "mp_time_limit_popup");
    EXPECT_EQ(menu.def.cursorItem[0], 0);
    EXPECT_EQ(Ran(), Scripts{}); // the cursor is not -1: nothing is focused on the way
    Menus_CloseByName(dc_, "mp_time_limit_popup");
    // An ordinary menu opened from -1 would end on item 1. This one still ends on item 0.
    menu.def.cursorItem[0] = -1;
    Menus_OpenByName(dc_, "mp_time_limit_popup");
    EXPECT_EQ(menu.def.cursorItem[0], 0);
}

TEST_F(UiMenuStackTest, CloseAllClosesEveryMenuAndShowsThePointerAgain)
{
    TestMenu a("a"), b("b"), shown("shown");
    Script(a, "a");
    Script(b, "b");
    Load({&a, &b, &shown});
    Menus_OpenByName(dc_, "a");
    Menus_OpenByName(dc_, "b");
    // This menu is visible but not on the stack, so the count of 0 below shows that closing all
    // goes through the loaded menus and not only the open ones.
    Menus_ShowByName(dc_, "shown");
    // Both pointer switches are turned on, so that the checks at the end can see each of them
    // turned off.
    Dvar_SetBoolByName("wii_menuPointerDisabled", true);
    readyToDisablePointer = true;
    Ran();
    Menus_CloseAll(dc_);
    // In load order: closing a gives no focus (b has it), closing b finds no visible menu left.
    EXPECT_EQ(Ran(), (Scripts{"a close", "b close"}));
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Display_VisibleMenuCount(dc_), 0);
    EXPECT_FALSE(Dvar_GetBool("wii_menuPointerDisabled"));
    EXPECT_FALSE(readyToDisablePointer);
}

namespace
{
// Which items of a four-item menu can take focus, where the cursor starts, and where it ends.
struct CursorCase
{
    // Label printed with a failing row.
    const char* what;
    // For example 0x9 has bits 0 and 3 set: items 0 and 3 can take focus, 1 and 2 cannot.
    unsigned focusable; // bit i: item i can take focus
    int start;
    bool forward;
    int picked; // -1: none
    // Equal to picked when an item is found, and equal to start when none is.
    int cursorAfter;
};

// Forward with 0x9 from 0 passes items 1 and 2 and stops at 3. With 0x4 from 2 it passes 3, 0 and
// 1 and comes back to 2, so the starting item is tried last. From -1 the search is not symmetric:
// forward begins at item 1, backward at item 2 of the four.
const CursorCase kCursorCases[] = {
    {"from -1 forward the first try is item 1", 0xF, -1, true, 1, 1},
    {"from -1 forward with only item 0 wraps to none", 0x1, -1, true, -1, -1},
    {"from -1 backward the first try is the next to last", 0xF, -1, false, 2, 2},
    {"forward from the last wraps to item 0", 0xF, 3, true, 0, 0},
    {"forward skips what cannot take focus", 0x9, 0, true, 3, 3},
    {"backward from 0 wraps to the last", 0xF, 0, false, 3, 3},
    {"forward with nothing focusable stays", 0x0, 2, true, -1, 2},
    {"backward with nothing focusable stays", 0x0, 1, false, -1, 1},
    {"forward from an item to itself after a wrap", 0x4, 2, true, 2, 2},
};
} // namespace

TEST_F(UiMenuStackTest, TheCursorItemMovesToTheNextItemThatTakesFocus)
{
    for (const CursorCase& c : kCursorCases)
    {
        SCOPED_TRACE(c.what);
        // A new menu for each row, as a pick changes the focus flags of its items.
        TestMenu menu("m");
        // The menu is never opened, so the flags an open menu on top would have are set by hand.
        menu.def.window.dynamicFlags[0] = kVisibleFocus;
        std::vector<itemDef_s*> items;
        for (int i = 0; i < 4; ++i)
        {
            items.push_back(Button(menu, "i"));
            // A decoration stays visible but cannot take focus, which is all the mask is meant to
            // control.
            if (!(c.focusable & (1u << i)))
                items.back()->window.staticFlags = WINDOW_DECORATION;
        }
        menu.def.cursorItem[0] = c.start;
        itemDef_s* picked =
            c.forward ? Menu_SetNextCursorItem(dc_, &menu.def) : Menu_SetPrevCursorItem(dc_, &menu.def);
        // All four items share one name, so the result is compared by address.
        EXPECT_EQ(picked, c.picked < 0 ? nullptr : items[c.picked]);
        EXPECT_EQ(menu.def.cursorItem[0], c.cursorAfter);
    }
}

// Covers the three ways an item is passed over: no visible flag, marked as decoration, and an
// enable rule that fails.
TEST_F(UiMenuStackTest, NoItemTakesFocusInAMenuWithoutFocusableItems)
{
    TestMenu menu("m");
    menu.def.window.dynamicFlags[0] = kVisibleFocus;
    itemDef_s* hidden = Button(menu, "hidden");
    hidden->window.dynamicFlags[0] = 0;
    Button(menu, "decoration")->window.staticFlags = WINDOW_DECORATION;
    itemDef_s* disabled = Button(menu, "disabled");
    disabled->dvarTest = "ui_test_mode";
    disabled->enableDvar = "dm";
    disabled->dvarFlags = ITEM_DVAR_ENABLE;
    // "sab" is not in the item's list, which holds only "dm", so the item starts out disabled.
    Dvar_RegisterString("ui_test_mode", "sab", 0, "");
    EXPECT_EQ(Menu_FocusFirstSelectableItem(dc_, &menu.def), nullptr);
    EXPECT_EQ(menu.def.cursorItem[0], 0);
    EXPECT_EQ(Menu_SetNextCursorItem(dc_, &menu.def), nullptr);
    EXPECT_EQ(menu.def.cursorItem[0], 0);
    EXPECT_EQ(Ran(), Scripts{});
    // The value matches without regard to case, so item 2 can now take focus and the cursor moves
    // to it.
    Dvar_SetStringByName("ui_test_mode", "DM");
    EXPECT_EQ(Menu_FocusFirstSelectableItem(dc_, &menu.def), disabled);
    EXPECT_EQ(menu.def.cursorItem[0], 2);

    // A menu without items (a time-limit menu opens with cursor 0) moves nowhere either way.
    TestMenu empty("empty");
    // With no items there is nothing to wrap to. Both directions must return null and leave the
    // cursor at 0.
    empty.def.cursorItem[0] = 0;
    EXPECT_EQ(Menu_SetPrevCursorItem(dc_, &empty.def), nullptr);
    EXPECT_EQ(Menu_SetNextCursorItem(dc_, &empty.def), nullptr);
    EXPECT_EQ(empty.def.cursorItem[0], 0);
}

TEST_F(UiMenuStackTest, ATextItemReachedWithTheDpadTakesFocusOnlyWithoutThePointer)
{
    TestMenu menu("m");
    Script(menu, "m");
    itemDef_s* button = Button(menu, "button", {0, 0, 100, 20, 0, 0});
    itemDef_s* text = Button(menu, "text", {0, 40, 100, 20, 0, 0}, ITEM_TYPE_TEXT);
    text->text = "Options";
    text->textRect[0] = {10, 60, 50, 15, 0, 0}; // baseline 60: the text spans 45 to 60
    Load({&menu});
    ASSERT_TRUE(Menus_OpenByName(dc_, "m"));
    // Opening left the cursor on item 1, the text. It is put back on the button, which then gets
    // focus as the first item that can take it.
    Menu_SetCursorItem(0, &menu.def, 0);
    Menu_FocusFirstSelectableItem(dc_, &menu.def);
    ASSERT_EQ(button->window.dynamicFlags[0], kVisibleFocus);
    Ran();

    // Pointer on and away from the text: focus goes back to the button, the cursor moves on.
    dc_->cursor = {300, 300};
    EXPECT_EQ(Menu_SetNextCursorItem(dc_, &menu.def), text);
    // The cursor and the focus part here: the cursor is on the text while the button keeps the
    // focus flag.
    EXPECT_EQ(menu.def.cursorItem[0], 1);
    EXPECT_EQ(text->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(button->window.dynamicFlags[0], kVisibleFocus);
    // The button is left before the text is tried, so it runs both its scripts although it ends
    // with the focus it had.
    EXPECT_EQ(Ran(), (Scripts{"button leaveFocus", "button onFocus"}));

    // Pointer on and over the text: the text item takes focus, without its focus script.
    Menu_SetCursorItem(0, &menu.def, 0);
    // (20, 50) is over the text, which spans 10 to 60 across and 45 to 60 down.
    dc_->cursor = {20, 50};
    EXPECT_EQ(Menu_SetNextCursorItem(dc_, &menu.def), text);
    EXPECT_EQ(text->window.dynamicFlags[0], kVisibleFocus);
    EXPECT_EQ(Ran(), (Scripts{"button leaveFocus"}));

    // Pointer off: the text item takes focus wherever the pointer was left.
    Window_RemoveDynamicFlags(0, &text->window, WINDOW_HASFOCUS);
    Window_AddDynamicFlags(0, &button->window, WINDOW_HASFOCUS);
    Menu_SetCursorItem(0, &menu.def, 0);
    Dvar_SetBoolByName("wii_menuPointerDisabled", true);
    // The same spot that kept the text from taking focus while the pointer was on.
    dc_->cursor = {300, 300};
    EXPECT_EQ(Menu_SetNextCursorItem(dc_, &menu.def), text);
    EXPECT_EQ(menu.def.cursorItem[0], 1);
    EXPECT_EQ(text->window.dynamicFlags[0], kVisibleFocus);
    EXPECT_EQ(button->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(Ran(), (Scripts{"button leaveFocus"}));
}

TEST_F(UiMenuStackTest, TheDpadMovesSidewaysOnlyAlongARow)
{
    // Three buttons in a row, one below them.
    TestMenu menu("m");
    menu.def.window.dynamicFlags[0] = kVisibleFocus;
    Button(menu, "left", {0, 0, 50, 20, 0, 0});
    Button(menu, "middle", {60, 0, 50, 20, 0, 0});
    Button(menu, "right", {120, 0, 50, 20, 0, 0});
    Button(menu, "below", {0, 40, 50, 20, 0, 0});
    // Each answer is 1 only if the neighbour in that direction lies in the same row. From 0,
    // previous wraps to the button below, so left is 0, and next is the middle one, so right is 1.
    // From 3, both neighbours are in the upper row, so both are 0. A cursor of -1 or 4 is on no
    // item and gives 0 for both.
    struct
    {
        int cursor;
        int prevLeft;
        int nextRight;
    } const rows[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 0}, {3, 0, 0}, {-1, 0, 0}, {4, 0, 0}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.cursor);
        menu.def.cursorItem[0] = r.cursor;
        EXPECT_EQ(Menu_IsPrevCursorItemLeft(0, &menu.def), r.prevLeft);
        EXPECT_EQ(Menu_IsNextCursorItemRight(0, &menu.def), r.nextRight);
    }
    // The neighbour is the nearest item that can take focus: with the middle one hidden, left and right
    // are neighbours.
    menu.items[1]->window.dynamicFlags[0] = 0;
    // From the right button at x 120 the search passes the hidden item 1 and finds item 0 at x 0,
    // in the same row and to the left.
    menu.def.cursorItem[0] = 2;
    EXPECT_EQ(Menu_IsPrevCursorItemLeft(0, &menu.def), 1);
}

namespace
{
// One value of the test variable against one rule. Enable and show pass on a listed value, disable
// and hide are the reverse: "dm" under disable gives 0, "war" under hide gives 1.
struct RuleCase
{
    const char* value;
    uint8_t dvarFlags;
    // The kind of rule asked about. Asking for enable also applies a disable rule, and asking for
    // show also applies a hide rule.
    int flag;
    int expected;
};

// The list "dm ; sab": the lone ';' is no value.
const RuleCase kRuleCases[] = {
    {"dm", ITEM_DVAR_ENABLE, ITEM_DVAR_ENABLE, 1},  {"SAB", ITEM_DVAR_ENABLE, ITEM_DVAR_ENABLE, 1},
    {"war", ITEM_DVAR_ENABLE, ITEM_DVAR_ENABLE, 0}, {";", ITEM_DVAR_ENABLE, ITEM_DVAR_ENABLE, 0},
    {"dm", ITEM_DVAR_DISABLE, ITEM_DVAR_ENABLE, 0}, {";", ITEM_DVAR_DISABLE, ITEM_DVAR_ENABLE, 1},
    {"sab", ITEM_DVAR_SHOW, ITEM_DVAR_SHOW, 1},     {"", ITEM_DVAR_SHOW, ITEM_DVAR_SHOW, 0},
    {"sab", ITEM_DVAR_HIDE, ITEM_DVAR_SHOW, 0},     {"war", ITEM_DVAR_HIDE, ITEM_DVAR_SHOW, 1},
};
} // namespace

TEST_F(UiMenuStackTest, EnableAndShowRulesPassOnlyOnAListedValue)
{
    Dvar_RegisterString("ui_test_mode", "", 0, "");
    itemDef_s item{};
    item.dvarTest = "ui_test_mode";
    // The spaces around the semicolon make it a word of its own, which is what the rows with the
    // value ";" check.
    item.enableDvar = "dm ; sab";
    for (const RuleCase& c : kRuleCases)
    {
        SCOPED_TRACE(std::string(c.value) + " flags " + std::to_string(c.dvarFlags));
        Dvar_SetStringByName("ui_test_mode", c.value);
        item.dvarFlags = c.dvarFlags;
        EXPECT_EQ(Item_EnableShowViaDvar(&item, c.flag), c.expected);
    }
    // Without a list or a test variable every rule passes.
    item.dvarFlags = ITEM_DVAR_ENABLE;
    // "war" failed this same rule in the table, so the passes below come from the missing list or
    // variable and not from the value.
    Dvar_SetStringByName("ui_test_mode", "war");
    item.enableDvar = "";
    EXPECT_EQ(Item_EnableShowViaDvar(&item, ITEM_DVAR_ENABLE), 1);
    item.enableDvar = "dm";
    item.dvarTest = nullptr;
    EXPECT_EQ(Item_EnableShowViaDvar(&item, ITEM_DVAR_ENABLE), 1);
}

TEST_F(UiMenuStackTest, AnItemIsVisibleByItsFlagItsShowRuleAndItsExpression)
{
    Dvar_RegisterString("ui_test_mode", "dm", 0, "");
    // Declared before the menu, so it is destroyed after the item that holds the compiled
    // expression.
    MenuCompiled compiled;
    TestMenu menu("m");
    itemDef_s* item = Button(menu, "status");
    EXPECT_EQ(Item_IsVisible(0, item), 1);
    EXPECT_EQ(Item_CanHaveFocus(0, item), 1);
    item->dvarTest = "ui_test_mode";
    item->enableDvar = "dm";
    // "dm" is both the current value and the listed one, so a hide rule applies at once.
    item->dvarFlags = ITEM_DVAR_HIDE;
    EXPECT_EQ(Item_IsVisible(0, item), 0);
    item->dvarFlags = ITEM_DVAR_DISABLE; // visible, but it cannot take focus
    EXPECT_EQ(Item_IsVisible(0, item), 1);
    EXPECT_EQ(Item_CanHaveFocus(0, item), 0);
    item->dvarFlags = 0;
    // The rule is gone by now, so the decoration flag alone keeps the focus away.
    item->window.staticFlags = WINDOW_DECORATION;
    EXPECT_EQ(Item_CanHaveFocus(0, item), 0);

    item->visibleExp = MenuSupport_Expression("0", &compiled);
    EXPECT_EQ(Item_IsVisible(0, item), 0);
    EXPECT_EQ(ConsoleText(), ""); // the reason prints only while tracing
    // The runtime reads tracing through this global pointer, so registering the dvar is not
    // enough: it must be assigned here too.
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 1, 0, 2, 0, "");
    EXPECT_EQ(Item_IsVisible(0, item), 0);
    // An item without a name must still be traced, and it is printed as "unnamed".
    item->window.name = nullptr;
    EXPECT_EQ(Item_IsVisible(0, item), 0);
    const std::string traced = ConsoleText(CON_CHANNEL_UI); // beside the expression's own trace
    // Both messages are searched for as one string, so they must follow each other directly, the
    // named item first.
    EXPECT_NE(traced.find("Item status is hidden because its 'visible when' expression is false\n"
                          "Item unnamed is hidden because its 'visible when' expression is false\n"),
              std::string::npos)
        << traced;
    item->window.dynamicFlags[0] = 0;
    // The failing expression is removed, so only the missing visible flag can hide the item now.
    item->visibleExp = {};
    EXPECT_EQ(Item_IsVisible(0, item), 0);
}

TEST_F(UiMenuStackTest, AMenuIsHiddenWhileTheUiCatchesKeysOrItsExpressionFails)
{
    MenuCompiled compiled;
    TestMenu menu("pause");
    Load({&menu});
    Menus_OpenByName(dc_, "pause");
    EXPECT_TRUE(Menu_IsVisible(dc_, &menu.def));
    clientUIActives[0].keyCatchers = KEYCATCH_UI;
    EXPECT_TRUE(Menu_IsVisible(dc_, &menu.def)); // only menus that ask are hidden
    // This flag ties the menu to the key catcher. The menu stays on the stack and keeps its
    // visible flag, and shows again as soon as the catcher is cleared.
    menu.def.window.staticFlags = WINDOW_HIDDEN_DURING_UI;
    EXPECT_FALSE(Menu_IsVisible(dc_, &menu.def));
    EXPECT_FALSE(Menu_IsMenuOpenAndVisible(0, "pause"));
    clientUIActives[0].keyCatchers = 0;
    EXPECT_TRUE(Menu_IsMenuOpenAndVisible(0, "pause"));
    // Blinded or scoped only count once the client game runs.
    menu.def.window.staticFlags = WINDOW_HIDDEN_DURING_FLASH | WINDOW_HIDDEN_DURING_SCOPE;
    EXPECT_TRUE(Menu_IsVisible(dc_, &menu.def));

    // The flash and scope flags are still set but did not hide the menu just above, so the false
    // result comes from the expression.
    menu.def.visibleExp = MenuSupport_Expression("1 == 2", &compiled);
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 1, 0, 2, 0, "");
    EXPECT_FALSE(Menu_IsVisible(dc_, &menu.def));
    const std::string traced = ConsoleText(CON_CHANNEL_UI); // beside the expression's own trace
    EXPECT_NE(traced.find("hiding the pause menu becuase the 'visible when' expression was false\n"),
              std::string::npos)
        << traced;
}

namespace
{
// The pointer counts as disabled when input is frozen, or when the disabling setting is on and
// nothing forces the pointer. Frozen input wins even with neither of the two settings registered.
struct PointerCase
{
    bool frozen;
    int disabled; // -1: not registered
    // A missing force setting does not count as off: with the disabling setting on, -1 gives 0
    // where a registered 0 gives 1.
    int force;    // -1: not registered
    // Has no -1 case, as every row registers this setting.
    bool forceBuddy;
    int expected;
};

const PointerCase kPointerCases[] = {
    {false, 0, 0, false, 0},  {false, 1, 0, false, 1},  {false, 1, 1, false, 0}, {false, 1, 0, true, 0},
    {false, 1, -1, false, 0}, {false, -1, 0, false, 0}, {true, 0, 0, false, 1},  {true, -1, -1, false, 1},
};
} // namespace

TEST_F(UiMenuStackTest, ThePointerIsDisabledByItsSettingUnlessForced)
{
    for (const PointerCase& c : kPointerCases)
    {
        SCOPED_TRACE(testing::Message() << c.frozen << c.disabled << c.force << c.forceBuddy);
        // The dvar system is restarted for each row, so that a setting marked -1 is really absent
        // and not left from SetUp or the row before.
        Dvar_Shutdown();
        Dvar_Init();
        if (c.disabled >= 0)
            Dvar_RegisterBool("wii_menuPointerDisabled", c.disabled, 0, "");
        if (c.force >= 0)
            Dvar_RegisterBool("wii_forceMenuPointer", c.force, 0, "");
        Dvar_RegisterBool("wii_forceBuddyPointer", c.forceBuddy, 0, "");
        // A global that TearDown does not reset, so it is set only around the check. The check is
        // an EXPECT, so the line that clears it runs even on a failure.
        freezeWiiInput = c.frozen;
        EXPECT_EQ(Wii_MenuPointerDisabled(), c.expected);
        freezeWiiInput = false;
    }
}

TEST_F(UiMenuStackTest, ThePointerHoversOnlyWhileItIsValidAndLeavesBeforeEntering)
{
    TestMenu menu("m");
    Script(menu, "m");
    itemDef_s* first = Button(menu, "first", {0, 0, 100, 20, 0, 0});
    itemDef_s* second = Button(menu, "second", {0, 40, 100, 20, 0, 0});
    Load({&menu});
    // Opening puts the focus on item 1, the second button, which is why the first move of the
    // pointer makes second leave.
    Menus_OpenByName(dc_, "m");
    Ran();

    PointAt(10, 10);
    // The hover script runs before the focus changes hands, and the old item leaves before the new
    // one gets focus.
    EXPECT_EQ(Ran(), (Scripts{"first enter", "second leaveFocus", "first onFocus"}));
    EXPECT_EQ(first->window.dynamicFlags[0],
              static_cast<int>(WINDOW_VISIBLE | WINDOW_HASFOCUS | WINDOW_MOUSEOVER));
    EXPECT_EQ(menu.def.cursorItem[0], 0);
    PointAt(12, 12); // still over it: nothing new
    EXPECT_EQ(Ran(), Scripts{});
    PointAt(10, 50);
    // The order over two items is exit, enter, leaveFocus, onFocus: hover is settled in full
    // before focus.
    EXPECT_EQ(Ran(), (Scripts{"first exit", "second enter", "first leaveFocus", "second onFocus"}));
    EXPECT_EQ(first->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));

    // An invalid pointer reading moves focus but runs no hover script and sets no hover flag.
    SetPointerValid(false);
    PointAt(10, 10);
    EXPECT_EQ(Ran(), (Scripts{"second leaveFocus", "first onFocus"}));
    EXPECT_EQ(first->window.dynamicFlags[0], kVisibleFocus);
    // The hover flag that second got from the last valid move is gone as well, though its exit
    // script did not run.
    EXPECT_EQ(second->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));

    // A disabled or hidden pointer moves nothing.
    SetPointerValid(true);
    Dvar_SetBoolByName("wii_menuPointerDisabled", true);
    // Points at second, which would take the focus from first if either of the two moves were let
    // through.
    PointAt(10, 50);
    // The setting is turned back off next, so the second move is stopped by the hidden cursor
    // alone.
    dc_->isCursorVisible = 0;
    Dvar_SetBoolByName("wii_menuPointerDisabled", false);
    PointAt(10, 50);
    EXPECT_EQ(Ran(), Scripts{});
    EXPECT_EQ(first->window.dynamicFlags[0], kVisibleFocus);
}

TEST_F(UiMenuStackTest, AFocusedMenuOverTheMenusBelowKeepsThePointerToItself)
{
    TestMenu below("below"), popup("popup", {200, 200, 200, 100, 0, 0});
    Script(below, "below");
    Button(below, "under", {200, 200, 100, 50, 0, 0});
    Button(below, "spare", {500, 0, 10, 10, 0, 0}); // where the cursor lands on opening
    Button(below, "beside", {0, 0, 100, 50, 0, 0});
    // Inside the popup's rectangle but away from (210, 210), so the popup has no item under the
    // pointer there.
    Button(popup, "far", {380, 280, 10, 10, 0, 0});
    Load({&below, &popup});
    Menus_OpenByName(dc_, "below");
    Menus_OpenByName(dc_, "popup");
    Ran();
    // Under the popup's rectangle the lower menu's item gets the hover but not the focus.
    PointAt(210, 210);
    EXPECT_EQ(Ran(), (Scripts{"under enter"}));
    // Each menu is asked on its own: the popup covering this point does not count, and the popup
    // itself has no item there.
    EXPECT_EQ(Menu_OverActiveItem(0, &below.def, 210, 210), 1);
    EXPECT_EQ(Menu_OverActiveItem(0, &popup.def, 210, 210), 0);
    // Outside it, the item takes focus; the popup flag keeps the pointer to the focused popup alone.
    PointAt(10, 10);
    // The lower menu keeps track of its own focused item, so spare leaves although the popup is
    // the focused menu.
    EXPECT_EQ(Ran(), (Scripts{"under exit", "beside enter", "spare leaveFocus", "beside onFocus"}));
    // With the flag set the menus below are not looked at, so not even the exit script of beside
    // runs as the pointer moves off it.
    popup.def.window.staticFlags = WINDOW_POPUP;
    PointAt(210, 210);
    EXPECT_EQ(Ran(), Scripts{});
}

TEST_F(UiMenuStackTest, AnOpeningMenuPlaysItsSoundAfterItsScriptsWithTheMastersFadeIn)
{
    // Longer than the 127 characters that reach the sound call, to check that the name is cut and
    // not refused.
    const std::string longName(200, 'x');
    const struct
    {
        const char* soundName;
        // The alias expected in the sound call: two names are replaced by mouse_over, the others
        // are passed on.
        std::string played;
    } cases[] = {{"mouse_click", "mouse_over"},
                 {"mouse_submenu_over", "mouse_over"},
                 {"menu_open", "menu_open"},
                 {longName.c_str(), std::string(127, 'x')}};
    // Only the database's default alias list: every name falls back to it and plays nothing.
    MenuSupportAssets assets;
    FFZone zone;
    zone.assets.push_back({ASSET_TYPE_SOUND, {.sound = assets.FindSound("null")}});
    FF_LoadZoneBytes(FF_WriteZone(zone), "sounds");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.soundName);
        TestMenu menu("m");
        menu.def.onOpen = "m open";
        menu.def.soundName = c.soundName;
        *dc_ = {};
        // The last row's menu is gone with its scope, so its pointer must leave ptrs_ before Load
        // lists everything in it again. The context is zeroed for the same reason.
        ptrs_.clear();
        Load({&menu});
        Com_ClearCallTrace();
        Menus_OpenByName(dc_, "m");
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            const std::string name = com_callTrace[i];
            // Keeps the three calls whose order matters and drops the rest, along with script
            // calls that had no script.
            if (name == "SND_FadeIn" || name == "SND_PlayLocalSoundAliasByName" ||
                (name == "Item_RunScript" && com_callTraceArgs[i][0]))
                calls.push_back(name + " " + com_callTraceArgs[i]);
        }
        // SND_FadeIn is traced without an argument, so its entry ends in the joining space.
        EXPECT_EQ(calls, (std::vector<std::string>{"Item_RunScript m open", "SND_FadeIn ",
                                                   "SND_PlayLocalSoundAliasByName 0 " + c.played + " 0"}));
    }
}

TEST_F(UiMenuStackTest, ATextItemIsActiveUnderThePointerOnlyOverItsText)
{
    TestMenu menu("m");
    Button(menu, "spare", {500, 0, 10, 10, 0, 0});
    // Item 1, so it has the focus after opening and the text item starts without it.
    Button(menu, "away", {500, 100, 10, 10, 0, 0});
    itemDef_s* text = Button(menu, "label", {0, 0, 200, 40, 0, 0}, ITEM_TYPE_TEXT);
    text->text = "Start";
    text->mouseEnterText = "label enterText";
    text->textRect[0] = {10, 30, 50, 20, 0, 0}; // the text spans 10..60 by 10..30
    Load({&menu});
    Menus_OpenByName(dc_, "m");
    Ran();
    PointAt(150, 35); // in the window, off the text
    // The window is hit but the text is not, so there is no hover and away keeps the focus.
    EXPECT_EQ(Ran(), Scripts{});
    EXPECT_EQ(Menu_OverActiveItem(0, &menu.def, 150, 35), 0);
    PointAt(20, 20);
    // The script for entering the text runs before the one for entering the item. The label takes
    // the focus without running its onFocus, as a text item reached with the D-pad does.
    EXPECT_EQ(Ran(), (Scripts{"label enterText", "label enter", "away leaveFocus"}));
    // Hover over the item and hover over its text are separate flags, and both are set here.
    EXPECT_EQ(text->window.dynamicFlags[0],
              static_cast<int>(kVisibleFocus | WINDOW_MOUSEOVER | WINDOW_MOUSEOVERTEXT));
    EXPECT_EQ(Menu_OverActiveItem(0, &menu.def, 20, 20), 1);
}
