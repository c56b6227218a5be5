// List boxes on the real context: rows that fit and how far a list scrolls, the pointer's hover over the
// scroll bar and the rows by orientation, the keys that move the cursor and the view, row activation by a
// second press, and a feeder's selection set in every list of a menu. The profile feeder (24) counts 5
// rows and keeps the selected row in "ui_playerProfileSelectedIndex"; the test-map feeder (44) counts the
// UI's test maps.
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/gpad.h"
#include "ui/ui_assets.h"
#include "ui/ui_settings.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr float FEEDER_PROFILES = 24.0f;
constexpr float FEEDER_TESTMAPS = 44.0f;

struct ListSpec
{
    rectDef_s rect = {100.0f, 100.0f, 200.0f, 102.0f, 0, 0};
    float feeder = FEEDER_PROFILES;
    bool horizontal = false;
    float elementWidth = 20.0f;
    float elementHeight = 20.0f;
    int elementStyle = 0;
};

class UiListBoxTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        UI_RegisterDvars();
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        info_ = UI_GetInfo(0);
        info_->uiDC = {};
        info_->testmapCount = 0;
        dc_ = &info_->uiDC;
        CL_MapControllerIndexToLocalClient(0, 0);
        OSHostSetVirtualClock(true);
        PointerValid(true);
        Com_ClearCallTrace();
        MarkConsole();
    }
    void TearDown() override
    {
        info_->uiDC = {};
        info_->testmapCount = 0;
        cl_PortToClientNumMap[0] = -1;
        GPad_ResetForTest();
        OSHostSetVirtualClock(false);
        DvarTest::TearDown();
    }

    // The remote on port 0 reads a pointer that is valid (the stand-in remote's state) or one it lost.
    static void PointerValid(bool valid)
    {
        KPADHostResetScript();
        GPad_ResetForTest();
        if (!valid)
            return;
        GPad_InitAll();
        OSHostAdvanceClock(OSMillisecondsToTicks(20)); // the remote's samples come every 5 ms
        GPad_Read();
        ASSERT_TRUE(GPad_IsDPDValid(0));
    }

    itemDef_s* AddList(const ListSpec& spec = {})
    {
        boxes_.push_back(std::make_unique<listBoxDef_s>());
        listBoxDef_s* lb = boxes_.back().get();
        lb->elementWidth = spec.elementWidth;
        lb->elementHeight = spec.elementHeight;
        lb->elementStyle = spec.elementStyle;
        lb->endPos[0] = 5; // what painting leaves: the rows on screen end before row 5
        lb->mousePos = -1;
        itemDef_s* item = menu_.Add("list", nullptr, ITEM_TYPE_LISTBOX);
        item->typeData.listBox = lb;
        item->window.rect = spec.rect;
        item->window.rectClient = spec.rect;
        item->window.staticFlags = spec.horizontal ? static_cast<int>(WINDOW_HORIZONTAL) : 0;
        item->window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
        item->special = spec.feeder;
        item->onListboxSelectionChange = "selectionChanged";
        return item;
    }
    static listBoxDef_s* Box(itemDef_s* item) { return item->typeData.listBox; }
    static int Start(itemDef_s* item) { return item->typeData.listBox->startPos[0]; }
    static int SelectedProfile() { return Dvar_GetInt("ui_playerProfileSelectedIndex"); }

    // The scripts handed to the action scripts since the trace was cleared, in order.
    static std::vector<std::string> ScriptsRun()
    {
        std::vector<std::string> scripts;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "Item_RunScript")
                scripts.emplace_back(com_callTraceArgs[i]);
        return scripts;
    }

    uiInfo_s* info_ = nullptr;
    UiContext* dc_ = nullptr;
    TestMenu menu_{"menu"};
    std::vector<std::unique_ptr<listBoxDef_s>> boxes_;
};

TEST_F(UiListBoxTest, RowsThatFitHowFarTheListScrollsAndWhereTheThumbSits)
{
    struct Case
    {
        const char* what;
        ListSpec spec;
        int testMaps;
        int startPos;
        int viewmax;
        int maxScroll;
        float thumb;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        // 100 units inside the frame hold 5 rows of 20; 12 rows scroll until row 8 is first.
        {"vertical", {.feeder = FEEDER_TESTMAPS}, 12, 2, 5, 8, 100.0f + 17.0f + 6.5f * 2.0f},
        {"horizontal",
         {.rect = {10.0f, 20.0f, 102.0f, 40.0f, 0, 0}, .feeder = FEEDER_TESTMAPS, .horizontal = true},
         12,
         1,
         5,
         8,
         10.0f + 17.0f + (102.0f - 34.0f - 16.0f) / 8.0f},
        {"empty feeder", {.feeder = 99.0f}, 0, 0, 5, 0, 117.0f},
        {"frame larger than the list", {.rect = {0.0f, 0.0f, 50.0f, 1.0f, 0, 0}}, 0, 0, 0, 6, 17.0f},
        // Rows of no size, a negative size or no number fit none; rows too small to count fit as many as
        // an int holds.
        {"rows of no height", {.elementHeight = 0.0f}, 0, 0, 0, 6, 100.0f + 17.0f},
        {"rows of negative height", {.elementHeight = -20.0f}, 0, 0, 0, 6, 100.0f + 17.0f},
        {"rows of no number", {.elementHeight = nan}, 0, 0, 0, 6, 100.0f + 17.0f},
        {"rows too small to count", {.elementHeight = 1e-30f}, 0, 0, INT_MAX, 0, 100.0f + 17.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        info_->testmapCount = c.testMaps;
        itemDef_s* item = AddList(c.spec);
        Box(item)->startPos[0] = c.startPos;
        EXPECT_EQ(Item_ListBox_Viewmax(item), c.viewmax);
        EXPECT_EQ(Item_ListBox_MaxScroll(0, item), c.maxScroll);
        EXPECT_FLOAT_EQ(Item_ListBox_ThumbPosition(0, item), c.thumb);
        EXPECT_FLOAT_EQ(Item_ListBox_ThumbDrawPosition(dc_, item), c.thumb);
    }
}

TEST_F(UiListBoxTest, KeysMoveTheCursorAndTheView)
{
    // Five profile rows, three on screen (60 of 62 units): scrolling stops when row 3 is first.
    struct Case
    {
        const char* what;
        int key;
        bool horizontal, usePaging, notSelectable;
        int cursor, start;
        int wantCursor, wantStart;
        bool wantScript;
    };
    const Case cases[] = {
        {"down on the last row wraps to the first", K_DOWNARROW, false, false, false, 4, 2, 0, 0, true},
        {"up on the first row wraps to the last", K_UPARROW, false, false, false, 0, 0, 4, 2, true},
        {"the pad's down without paging", K_DPAD_DOWN, false, false, false, 1, 0, 2, 0, true},
        {"the pad's down pages by the rows on screen", K_DPAD_DOWN, false, true, false, 0, 0, 3, 3, false},
        {"the pad's up pages back", K_DPAD_UP, false, true, false, 4, 3, 1, 0, false},
        {"page down stops at the last row", K_PGDN, false, false, false, 3, 1, 4, 3, false},
        {"home", K_HOME, false, false, false, 3, 2, 0, 0, false},
        {"end", K_KP_END, false, false, false, 0, 0, 4, 2, false},
        {"a list of no selection scrolls its view", K_DOWNARROW, false, false, true, 1, 2, 1, 3, true},
        {"its view wraps past the last row", K_DOWNARROW, false, false, true, 1, 4, 1, 0, true},
        {"and from the first to the furthest scroll", K_UPARROW, false, false, true, 1, 0, 1, 3, true},
        {"its end shows the furthest scroll", K_END, false, false, true, 1, 0, 1, 3, false},
        {"right", K_RIGHTARROW, true, false, false, 1, 0, 2, 0, false},
        {"right stops at the last row", K_KP_RIGHTARROW, true, false, false, 4, 2, 4, 2, false},
        {"the pad's right pages", K_DPAD_RIGHT, true, true, false, 0, 0, 3, 1, false},
        {"the pad's left pages back to the first", K_DPAD_LEFT, true, true, false, 2, 0, 0, 0, false},
        {"left moves a view of no selection", K_APAD_LEFT, true, false, true, 1, 2, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ListSpec spec;
        spec.rect = {100.0f, 100.0f, 62.0f, 62.0f, 0, 0};
        spec.horizontal = c.horizontal;
        itemDef_s* item = AddList(spec);
        Box(item)->usePaging = c.usePaging;
        Box(item)->notselectable = c.notSelectable;
        item->cursorPos[0] = c.cursor;
        Box(item)->startPos[0] = c.start;
        Com_ClearCallTrace();
        EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, c.key, 1, 0), 1);
        EXPECT_EQ(item->cursorPos[0], c.wantCursor);
        EXPECT_EQ(Start(item), c.wantStart);
        if (!c.notSelectable && c.wantCursor != c.cursor)
        {
            EXPECT_EQ(SelectedProfile(), c.wantCursor);
        }
        EXPECT_EQ(ScriptsRun(),
                  c.wantScript ? std::vector<std::string>{"selectionChanged"} : std::vector<std::string>{});
    }
}

TEST_F(UiListBoxTest, KeysReachAFocusedListOrAForcedOneAndOtherKeysItsHandlers)
{
    itemDef_s* item = AddList();
    ItemKeyHandler second = {'x', "pressedX", nullptr};
    ItemKeyHandler first = {'y', "pressedY", &second};
    item->onKey = &first;
    item->window.dynamicFlags[0] = WINDOW_VISIBLE;
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_DOWNARROW, 1, 0), 0);
    EXPECT_EQ(item->cursorPos[0], 0);
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_DOWNARROW, 1, 1), 1);
    EXPECT_EQ(item->cursorPos[0], 1);
    item->window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    Com_ClearCallTrace();
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, 'x', 1, 0), 1);
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, 'z', 1, 0), 0);
    EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"pressedX"});
    // The online friends list takes no select press.
    item->window.name = "onlineFriendList";
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_BUTTON_A, 1, 0), 0);
    // Another item's list record is not there to read.
    itemDef_s* text = menu_.Add("text");
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, text, K_DOWNARROW, 1, 1), 0);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^1Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n");
}

TEST_F(UiListBoxTest, ThePressOnTheScrollBarMovesTheViewAndLeavesTheCursor)
{
    // Twelve rows, five on screen; the thumb of row 1 sits at 100 + 17 + 6.5.
    struct Case
    {
        const char* what;
        float y;
        int flag;
        int wantStart;
    };
    const Case cases[] = {
        {"first arrow", 108.0f, WINDOW_LB_LEFTARROW, 0}, {"second arrow", 195.0f, WINDOW_LB_RIGHTARROW, 2},
        {"thumb", 130.0f, WINDOW_LB_THUMB, 1},           {"page back", 120.0f, WINDOW_LB_PGUP, 0},
        {"page forward", 160.0f, WINDOW_LB_PGDN, 6},
    };
    info_->testmapCount = 12;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        itemDef_s* item = AddList({.feeder = FEEDER_TESTMAPS});
        Box(item)->startPos[0] = 1;
        item->cursorPos[0] = 3;
        const float x = 100.0f + 200.0f - 8.0f;
        EXPECT_EQ(Item_ListBox_OverLB(0, item, x, c.y), c.flag);
        Item_ListBox_MouseEnter(0, item, x, c.y);
        EXPECT_EQ(item->window.dynamicFlags[0] & 0x1F00, c.flag);
        Com_ClearCallTrace();
        EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_BUTTON_A, 1, 0), 1);
        EXPECT_EQ(Start(item), c.wantStart);
        EXPECT_EQ(item->cursorPos[0], 3);
        EXPECT_TRUE(ScriptsRun().empty());
    }
    // A horizontal list's bar runs along its bottom edge.
    itemDef_s* wide = AddList({.rect = {100.0f, 100.0f, 200.0f, 60.0f, 0, 0}, .horizontal = true});
    EXPECT_EQ(Item_ListBox_OverLB(0, wide, 108.0f, 152.0f), static_cast<int>(WINDOW_LB_LEFTARROW));
    EXPECT_EQ(Item_ListBox_OverLB(0, wide, 292.0f, 152.0f), static_cast<int>(WINDOW_LB_RIGHTARROW));
    EXPECT_EQ(Item_ListBox_OverLB(0, wide, 108.0f, 120.0f), 0);
}

TEST_F(UiListBoxTest, HoverSelectsTheRowOfAVerticalListOnly)
{
    // Rows start 2 units below the top: y 147 is 45 units into the rows, on row 2.
    itemDef_s* tall = AddList();
    Item_ListBox_MouseEnter(0, tall, 150.0f, 147.0f);
    EXPECT_EQ(Box(tall)->mousePos, 2);
    EXPECT_EQ(tall->cursorPos[0], 2);
    EXPECT_EQ(SelectedProfile(), 2);
    // Below the rows on screen the pointer is on the last of them.
    Item_ListBox_MouseEnter(0, tall, 150.0f, 199.0f);
    EXPECT_EQ(Box(tall)->mousePos, 4);
    // Off the rows (the bar's column lies right of them) no row is hovered.
    Item_ListBox_MouseEnter(0, tall, 90.0f, 147.0f);
    EXPECT_EQ(Box(tall)->mousePos, -1);
    EXPECT_EQ(tall->cursorPos[0], 4);

    const ListSpec wideSpec = {
        .rect = {100.0f, 100.0f, 200.0f, 60.0f, 0, 0}, .horizontal = true, .elementWidth = 40.0f};
    itemDef_s* text = AddList(wideSpec);
    Item_ListBox_MouseEnter(0, text, 190.0f, 120.0f);
    EXPECT_EQ(Box(text)->mousePos, -1);
    EXPECT_EQ(text->cursorPos[0], 0);
    ListSpec imageSpec = wideSpec;
    imageSpec.elementStyle = 1;
    itemDef_s* images = AddList(imageSpec);
    Item_ListBox_MouseEnter(0, images, 190.0f, 120.0f);
    EXPECT_EQ(Box(images)->mousePos, 2);
    EXPECT_EQ(images->cursorPos[0], 0);

    // Without a valid pointer, or with the pointer disabled, nothing is hovered.
    for (const bool lost : {true, false})
    {
        SCOPED_TRACE(lost ? "pointer lost" : "pointer disabled");
        if (lost)
            PointerValid(false);
        else
            Dvar_SetBoolByName("wii_menuPointerDisabled", true);
        Box(tall)->mousePos = 3;
        tall->window.dynamicFlags[0] |= WINDOW_LB_THUMB;
        Item_ListBox_MouseEnter(0, tall, 150.0f, 147.0f);
        EXPECT_EQ(Box(tall)->mousePos, -1);
        EXPECT_EQ(tall->cursorPos[0], 4);
        EXPECT_EQ(Item_ListBox_OverLB(0, tall, 292.0f, 108.0f), 0);
        PointerValid(true);
        Dvar_SetBoolByName("wii_menuPointerDisabled", false);
    }
}

TEST_F(UiListBoxTest, ASecondPressOnTheSelectedRowActivatesIt)
{
    // A vertical list's cursor follows the pointer, so the first press on a row activates it.
    itemDef_s* tall = AddList();
    Box(tall)->doubleClick = "openProfile";
    Item_ListBox_MouseEnter(0, tall, 150.0f, 147.0f);
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, tall, K_BUTTON_A, 1, 0), 1);
    EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"openProfile"});

    // A horizontal image list's first press on another row selects it; the next activates it.
    itemDef_s* images = AddList({.rect = {100.0f, 100.0f, 200.0f, 60.0f, 0, 0},
                                 .horizontal = true,
                                 .elementWidth = 40.0f,
                                 .elementStyle = 1});
    Box(images)->doubleClick = "openImage";
    Item_ListBox_MouseEnter(0, images, 190.0f, 120.0f);
    Com_ClearCallTrace();
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, images, K_BUTTON_A, 1, 0), 1);
    EXPECT_TRUE(ScriptsRun().empty());
    EXPECT_EQ(images->cursorPos[0], 2);
    EXPECT_EQ(SelectedProfile(), 2);
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, images, K_BUTTON_A, 1, 0), 1);
    EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"openImage"});

    // A selected row scrolled off screen is not activated by a press on it; a press with the pointer
    // on no row, or with the pointer disabled, activates the selected row.
    Box(images)->startPos[0] = 3;
    Com_ClearCallTrace();
    Item_ListBox_HandleKey(dc_, images, K_BUTTON_A, 1, 0);
    EXPECT_TRUE(ScriptsRun().empty());
    Box(images)->mousePos = -1;
    Item_ListBox_HandleKey(dc_, images, K_BUTTON_A, 1, 0);
    Box(images)->mousePos = 1;
    Dvar_SetBoolByName("wii_menuPointerDisabled", true);
    Item_ListBox_HandleKey(dc_, images, K_BUTTON_A, 1, 0);
    EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{"openImage", "openImage"}));
    EXPECT_EQ(images->cursorPos[0], 1);
}

TEST_F(UiListBoxTest, AFeederSelectionReachesEveryListOfTheMenuFedByIt)
{
    itemDef_s* profiles = AddList();
    itemDef_s* maps = AddList({.feeder = FEEDER_TESTMAPS});
    itemDef_s* label = menu_.Add("label");
    label->special = FEEDER_PROFILES;
    TestMenu other("other");
    boxes_.push_back(std::make_unique<listBoxDef_s>());
    itemDef_s* elsewhere = other.Add("list", nullptr, ITEM_TYPE_LISTBOX);
    elsewhere->typeData.listBox = boxes_.back().get();
    elsewhere->special = FEEDER_PROFILES;
    menuDef_t* menus[] = {&other.def, &menu_.def};
    for (menuDef_t* m : menus)
        dc_->Menus[dc_->menuCount++] = m;

    auto reset = [&]
    {
        for (itemDef_s* item : {profiles, maps, elsewhere})
        {
            item->cursorPos[0] = 4;
            Box(item)->startPos[0] = 3;
        }
    };
    // The given menu: the view comes down to the row when it started below it.
    reset();
    Menu_SetFeederSelection(dc_, &menu_.def, 24, 2, nullptr);
    EXPECT_EQ(profiles->cursorPos[0], 2);
    EXPECT_EQ(Start(profiles), 2);
    EXPECT_EQ(SelectedProfile(), 2);
    EXPECT_EQ(maps->cursorPos[0], 4);
    EXPECT_EQ(Start(maps), 3);
    EXPECT_EQ(elsewhere->cursorPos[0], 4);
    EXPECT_EQ(label->cursorPos[0], 2);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^1Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n");
    // Row 0 shows the list from its top; a row below the view's start leaves the view.
    Menu_SetFeederSelection(dc_, &menu_.def, 24, 0, nullptr);
    EXPECT_EQ(Start(profiles), 0);
    reset();
    Menu_SetFeederSelection(dc_, &menu_.def, 24, 4, nullptr);
    EXPECT_EQ(Start(profiles), 3);

    // By name, and with neither menu nor name the focused menu.
    reset();
    Menu_SetFeederSelection(dc_, nullptr, 24, 1, "OTHER");
    EXPECT_EQ(elsewhere->cursorPos[0], 1);
    EXPECT_EQ(profiles->cursorPos[0], 4);
    Menu_SetFeederSelection(dc_, nullptr, 24, 1, "missing");
    EXPECT_EQ(profiles->cursorPos[0], 4);
    Menu_SetFeederSelection(dc_, nullptr, 24, 1, nullptr); // nothing open
    EXPECT_EQ(profiles->cursorPos[0], 4);
    dc_->menuStack[dc_->openMenuCount++] = &menu_.def;
    dc_->menuStack[dc_->openMenuCount++] = &other.def;
    menu_.def.window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    other.def.window.dynamicFlags[0] = WINDOW_VISIBLE;
    Menu_SetFeederSelection(dc_, nullptr, 24, 3, nullptr);
    EXPECT_EQ(profiles->cursorPos[0], 3);
    EXPECT_EQ(elsewhere->cursorPos[0], 1);
}

TEST_F(UiListBoxTest, PositionsAtTheEdgeOfTheRangeStopAtTheListsEnds)
{
    // A script or a menu may leave any position; moving from the edge of an int's range must not wrap.
    itemDef_s* item = AddList();
    Box(item)->startPos[0] = INT_MAX;
    item->cursorPos[0] = INT_MAX;
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_PGDN, 1, 0), 1);
    EXPECT_EQ(Start(item), 1);
    EXPECT_EQ(item->cursorPos[0], 4);
    Box(item)->notselectable = 1;
    Box(item)->startPos[0] = INT_MIN;
    EXPECT_EQ(Item_ListBox_HandleKey(dc_, item, K_PGUP, 1, 0), 1);
    EXPECT_EQ(Start(item), 0);
    Box(item)->startPos[0] = 0;
    Item_ListBox_SetCursorPos(0, item, 0, INT_MAX);
    EXPECT_EQ(Start(item), INT_MAX);
}
} // namespace
