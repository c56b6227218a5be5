// Keys in the menus: who of a menu takes a press (a pending binding, the field being edited, the allowed
// console binding, a click outside the menu, the focused item, the key handlers, the menu's own keys), how
// the pad moves along a row of buttons, and the values the yes/no, slider, enumeration and multi items
// step through and show. The scripts that run are those the script runner is handed.
#include "ui/ui_menu_keys.h"

#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "platform/gpad.h"
#include "support/menu_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_frontend.h"
#include "ui/ui_runtime.h"
#include "ui/ui_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Scripts = std::vector<std::string>;

// "lower" lies under "front"; front holds a row of three buttons with one below them, an item named "sp",
// a text field, one item of each stepping type, a binding item and a decoration. Items sit at their menu's
// position plus their rect.
const char* const MENUS = R"(
menu { name lower
    rect 0 0 640 480
    dynamicFlags visible
    itemDef { name under type 1 action "under action"
        rect 20 400 100 40
        dynamicFlags visible }
}
menu { name front
    rect 200 100 240 200
    dynamicFlags visible
    onClose "front close"
    onESC "front esc"
    allowedBinding "set ui_keys_bound 1"
    onKey 3 "front onKey x"
    onKey 120 "front onKey 'x'"
    onKey 182 "front onKey home"
    itemDef { name left type 1 action "left action" onKey 121 "left onKey 'y'"
        rect 0 0 60 20
        dynamicFlags visible }
    itemDef { name middle type 1 action "middle action"
        rect 80 0 60 20
        dynamicFlags visible }
    itemDef { name right type 1 action "right action"
        rect 160 0 60 20
        dynamicFlags visible }
    itemDef { name below type 1 action "below action"
        rect 0 40 60 20
        dynamicFlags visible }
    itemDef { name sp type 1 action "sp action"
        rect 0 60 60 10
        dynamicFlags visible }
    itemDef { name field type 4 dvar "ui_keys_text"
        rect 0 80 100 10
        dynamicFlags visible }
    itemDef { name yesno type 11 dvar "ui_keys_yesno" action "yesno action"
        rect 0 100 100 10
        dynamicFlags visible }
    itemDef { name slider type 10 dvar "ui_keys_slider" action "slider action"
        editField { minVal 0 maxVal 10 }
        rect 0 120 100 10
        dynamicFlags visible }
    itemDef { name enum type 13 dvar "ui_keys_enum" enumDvarName "ui_keys_enumList" action "enum action"
        rect 0 140 100 10
        dynamicFlags visible }
    itemDef { name multi type 12 dvar "ui_keys_multi" multi { "Low" "lo" "High" "hi" }
        rect 0 160 100 10
        dynamicFlags visible }
    itemDef { name bind type 14 dvar "+gostand"
        rect 0 180 100 10
        dynamicFlags visible }
    itemDef { name label onKey 122 "label onKey 'z'"
        staticFlags decoration
        rect 0 190 100 10
        dynamicFlags visible }
}
)";

// The null pointer ends the list, which leaves three names with the indexes 0 to 2. The array
// stands outside the fixture, so it outlives each registration of the variable that uses it.
const char* ENUM_NAMES[] = {"low", "mid", "high", nullptr};

// The key code works on state shared by the whole program: the UI context, variables, bindings,
// the pad status and the editing globals. The fixture saves the port map and the pad, and Reset
// brings the rest to a known start, so tests and table rows do not depend on the order they run
// in.
class UiMenuKeysTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        // The variables have to be registered before the Reset at the end, which sets them by name
        // and opens menus that read them.
        UI_RegisterDvars();
        Dvar_RegisterBool("wii_zapper_enabled", false, 0, "");
        Dvar_RegisterBool("wii_allowOutOfBoundsClicking", false, 0, "");
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
        Dvar_RegisterEnum("ui_keys_enumList", ENUM_NAMES, 0, 0, "");
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        // This is the UI's own context for client 0, not a copy, so what the tests set in it is
        // what the key code sees.
        dc_ = &UI_GetInfo(0)->uiDC;
        // Saved before the mapping call below, which may change these entries; afterwards the old
        // values would be lost.
        savedPorts_[0] = cl_PortToClientNumMap[0];
        savedPorts_[1] = cl_PortToClientNumMap[1];
        savedPad_ = s_gamePads[0].kpads[0];
        CL_MapControllerIndexToLocalClient(0, 0);
        Reset();
    }
    void TearDown() override
    {
        // Reset ends the editing and closes whatever a test left open. The context is cleared
        // after it because Reset fills it with pointers to menus that are destroyed together with
        // the fixture.
        Reset();
        *dc_ = {};
        for (int key : {K_BUTTON_B, K_BUTTON_X})
            Key_SetBinding(0, key, "", 0, false);
        s_gamePads[0].kpads[0] = savedPad_;
        cl_PortToClientNumMap[0] = savedPorts_[0];
        cl_PortToClientNumMap[1] = savedPorts_[1];
        DvarTest::TearDown();
    }

    // Fresh menus, "lower" then "front" opened, "left" focused and the pointer on it, and every value the
    // keys reach back at its start.
    void Reset()
    {
        *dc_ = {};
        // The clear above also emptied the menu list and the stack, so the cursor flag and the
        // menus have to be set after it.
        dc_->isCursorVisible = 1;
        // Tests change names, flags and rules directly in the menu records, so each Reset compiles
        // them afresh. The assignment destroys the previous set: an item pointer taken before a
        // Reset must not be used after it, and has to be looked up again through Item.
        menus_ = MenuSupport_Compile(MENUS);
        ASSERT_TRUE(menus_);
        for (menuDef_t* m : menus_->menus)
        {
            // Positions the items before anything reads their rectangles. "left" at 0 0 in a menu
            // at 200 100 then has its rect at 200, 100, which PointAt needs.
            Menu_UpdatePosition(0, m);
            dc_->Menus[dc_->menuCount++] = m;
        }
        lower_ = menus_->FindMenu("lower");
        front_ = menus_->FindMenu("front");
        // The editing and binding globals live outside the context, so clearing that does not
        // reach them. g_editItem and g_bindItem would otherwise still point into the menus just
        // destroyed.
        g_editItem = nullptr;
        g_editingField = false;
        g_waitingForKey = 0;
        g_bindItem = nullptr;
        g_debugMode = 0;
        uiKeyDebounceActive = false;
        isEnteringCheatCode = false;
        readyToDisablePointer = false;
        Key_SetOverstrikeMode(0, 0);
        // These two buttons are the ones the tests bind. A binding left from an earlier row could
        // match the allowed binding of "front" and take the press.
        for (int key : {K_BUTTON_B, K_BUTTON_X})
            Key_SetBinding(0, key, "", 0, false);
        for (const char* name :
             {"wii_zapper_enabled", "wii_allowOutOfBoundsClicking", "wii_menuPointerDisabled",
              "ui_onScreenKeyboardActive", "developer", "ui_keys_bound"})
            Dvar_SetFromStringByName(name, "0");
        Dvar_SetFromStringByName("ui_keys_text", "");
        Dvar_SetFromStringByName("ui_keys_yesno", "0");
        Dvar_SetFromStringByName("ui_keys_slider", "0");
        Dvar_SetFromStringByName("ui_keys_enum", "0");
        // Starts on the first entry of the multi item, so one step forward gives "hi".
        Dvar_SetFromStringByName("ui_keys_multi", "lo");
        SetPointerValid(true);
        // The order of opening sets the stack: "lower" first, so that "front" lies on top of it.
        Menus_Open(dc_, lower_);
        Menus_Open(dc_, front_);
        Focus("left");
        // The pointer rests on the focused item because a select press counts only there. Tests
        // that move the focus and then select move the pointer as well.
        PointAt("left");
        Com_ClearCallTrace();
    }

    // Writes the pad status the input code reads, so no device is needed. TearDown puts the saved
    // status back.
    static void SetPointerValid(bool valid)
    {
        s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CORE;
        s_gamePads[0].kpads[0].dpd_valid_fg = valid ? 1 : 0;
    }
    // Searches "front" before "lower"; the names in MENUS are unique, so the order does not matter
    // so far. An unknown name records a failure and returns null, which Focus and PointAt do not
    // check for.
    itemDef_s* Item(const char* name) const
    {
        for (menuDef_t* m : {front_, lower_})
            if (itemDef_s* item = Menu_FindItemByName(m, name))
                return item;
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
    // Gives the focus directly, without a key or a click. The focus does not depend on where the
    // pointer is: Reset calls this while the cursor is still at 0, 0.
    void Focus(const char* name)
    {
        ASSERT_TRUE(Item_SetFocus(dc_, Item(name), dc_->cursor.x, dc_->cursor.y));
    }
    // The pointer at the middle of the item.
    void PointAt(const char* name)
    {
        const rectDef_s& r = Item(name)->window.rect;
        // For "below", whose rect is 200, 140 with 60 by 20, this gives 230, 150.
        dc_->cursor = {r.x + r.w / 2.0f, r.y + r.h / 2.0f};
    }
    // The names of the menu's items that hold focus.
    static std::vector<std::string> Focused(const menuDef_t* menu)
    {
        // Collects every focused item rather than the first, so a move that leaves the old item
        // focused as well shows up as two names.
        std::vector<std::string> names;
        for (int i = 0; i < menu->itemCount; ++i)
            if (menu->items[i]->window.dynamicFlags[0] & WINDOW_HASFOCUS)
                names.emplace_back(menu->items[i]->window.name);
        return names;
    }
    // Tells whether the menu is drawn, not whether it is open: a closed menu can stay on the stack
    // with this bit cleared.
    static bool Shown(const menuDef_t* menu) { return menu->window.dynamicFlags[0] & WINDOW_VISIBLE; }
    // The scripts the script runner was handed since the trace was cleared, empty ones left out, and the
    // pauses asked for.
    static Scripts Ran()
    {
        Scripts scripts;
        // Names and arguments of the trace are parallel arrays. The scripts come out in the order
        // they ran, so comparing with an expected list checks the order too.
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            const std::string name = com_callTrace[i];
            if ((name == "Item_RunScript" && com_callTraceArgs[i][0]))
                scripts.emplace_back(com_callTraceArgs[i]);
            else if (name == "UI_Pause")
                scripts.push_back("pause " + std::string(com_callTraceArgs[i]));
        }
        return scripts;
    }
    // A press and its release to the top menu.
    void Press(int key)
    {
        // Both calls go to "front" even when the press has just closed it. A handler that acted on
        // the release as well would show its script twice in Ran.
        Menu_HandleKey(dc_, front_, key, 1);
        Menu_HandleKey(dc_, front_, key, 0);
    }

    UiContext* dc_ = nullptr;
    // Owns the menus. lower_, front_ and the lists in dc_ point into it and are replaced at each
    // Reset.
    std::unique_ptr<MenuCompiled> menus_;
    menuDef_t* lower_ = nullptr;
    menuDef_t* front_ = nullptr;
    int savedPorts_[2] = {};
    KPADStatus savedPad_ = {};
};

// A row passes only if exactly the expected scripts ran, in that order, and its state check holds.
// An empty list is a real expectation: it shows that the press was consumed or ignored before it
// reached a handler that would have run.
TEST_F(UiMenuKeysTest, EachPressGoesToTheFirstThatTakesItInTheMenusOrder)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* what;
        // Runs after Reset and before the press; null leaves the state as Reset made it.
        std::function<void()> setup;
        int key;
        Scripts ran;
        // Looks at the state the scripts do not show; null when the scripts say enough.
        std::function<void()> check;
    };
    // The item is looked up when the lambda runs, not when the table is built. Each row starts
    // with a Reset that destroys the earlier menus, so a pointer captured up front would be stale.
    const auto editing = [&]
    {
        g_editItem = Item("field");
        g_editingField = true;
    };
    // The binding rows show that the command is compared with allowedBinding ignoring case: "SET
    // ui_keys_bound 1" is run and takes the press, while the same command with a 2 lets it through
    // to the handler of key 3.
    const Case cases[] = {
        {"a pending binding takes the back key as the button to bind",
         [&]
         {
             // Both are needed: the flag says that a key is awaited, the item says which command
             // gets it. B would otherwise be a back key and run "front esc".
             g_waitingForKey = 1;
             g_bindItem = Item("bind");
         },
         K_BUTTON_B,
         {},
         [&]
         {
             EXPECT_EQ(g_waitingForKey, 0);
             EXPECT_STREQ(Key_GetBinding(0, K_BUTTON_B, 0, false), "+gostand");
         }},
        {"escape ends the editing and goes no further",
         editing,
         K_ESCAPE,
         {},
         [&]
         {
             // The debounce flag stays off, which shows that the press did not reach the back key
             // handling; that sets it, as the trigger row below checks.
             EXPECT_FALSE(g_editingField);
             EXPECT_EQ(g_editItem, nullptr);
             EXPECT_FALSE(uiKeyDebounceActive);
         }},
        {"a select press without the pointer stays with the field",
         [&]
         {
             // Without a valid pointer the press is no click, although the cursor still has a
             // position.
             editing();
             SetPointerValid(false);
         },
         K_BUTTON_A,
         {},
         [&] { EXPECT_EQ(g_editItem, Item("field")); }},
        {"a select press with the pointer on screen ends editing and clicks where it points",
         [&]
         {
             // The pointer is on neither the field nor the focused item, so running "below action"
             // shows that the click was resolved by position after the editing ended.
             editing();
             PointAt("below");
         },
         K_BUTTON_A,
         {"below action"},
         [&]
         {
             EXPECT_FALSE(g_editingField);
             EXPECT_EQ(Focused(front_), Names{"below"});
         }},
        {"the trigger outside light-gun mode stays with the field",
         editing,
         K_BUTTON_RTRIG,
         {},
         [&] { EXPECT_TRUE(g_editingField); }},
        {"the allowed binding runs while an item holds focus, before the menu's handler of the key",
         [&] { Key_SetBinding(0, K_BUTTON_X, "SET ui_keys_bound 1", 0, false); },
         K_BUTTON_X,
         {},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_bound"), "1"); }},
        {"a key bound to another command reaches the menu's handler",
         [&] { Key_SetBinding(0, K_BUTTON_X, "set ui_keys_bound 2", 0, false); },
         K_BUTTON_X,
         {"front onKey x"},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_bound"), "0"); }},
        {"keypad home is swallowed first", nullptr, K_KP_HOME, {}, nullptr},
        {"a click outside a menu of static bit 25 closes it and clicks the item under the pointer below",
         [&]
         {
             // "front" covers 200 to 440 across and 100 to 300 down. The middle of "under" is 70,
             // 420, which is outside it but inside "lower".
             front_->window.staticFlags |= static_cast<int>(WINDOW_OUTOFBOUNDSCLICK);
             PointAt("under");
         },
         K_BUTTON_A,
         {"front close", "under action"},
         [&]
         {
             // Closing hides the menu but leaves it on the stack, so code that walks the stack has
             // to check the visible bit. The same press then focuses and runs the item below.
             EXPECT_FALSE(Shown(front_));
             EXPECT_TRUE(dc_->menuStack[0] == lower_ && dc_->menuStack[1] == front_) << "front stays stacked";
             EXPECT_EQ(Focused(lower_), Names{"under"});
             EXPECT_EQ(Menu_GetFocused(dc_), lower_);
         }},
        {"without the bit the menu clicked away from stays shown",
         [&] { PointAt("under"); },
         K_BUTTON_A,
         {"under action"},
         [&]
         {
             // Only the focus moves to "lower"; "front" is still drawn.
             EXPECT_TRUE(Shown(front_));
             EXPECT_EQ(Menu_GetFocused(dc_), lower_);
         }},
        {"a click on nothing that leaves no menu shown unpauses",
         [&]
         {
             // "lower" is closed first, so once the click closes "front" no menu is shown and the
             // game is asked to go on, which Ran reports as "pause 0".
             front_->window.staticFlags |= static_cast<int>(WINDOW_OUTOFBOUNDSCLICK);
             Menus_Close(dc_, lower_);
             Com_ClearCallTrace();
             dc_->cursor = {10.0f, 10.0f};
         },
         K_BUTTON_A,
         {"front close", "pause 0"},
         nullptr},
        {"a click outside a popup goes to its focused item, which the pointer misses",
         [&]
         {
             // The popup keeps the press, so "under" does not run. "left" does not run either,
             // because the pointer is not on it.
             front_->window.staticFlags |= static_cast<int>(WINDOW_POPUP);
             PointAt("under");
         },
         K_BUTTON_A,
         {},
         [&] { EXPECT_EQ(Menu_GetFocused(dc_), front_); }},
        {"a click outside while the soft keyboard is up stays with the menu",
         [&]
         {
             // Clicking out of bounds is allowed here so that the press shows. Without it "left"
             // would ignore a pointer outside itself, and the row could not be told from a lost
             // press.
             Dvar_SetBoolByName("ui_onScreenKeyboardActive", true);
             Dvar_SetBoolByName("wii_allowOutOfBoundsClicking", true);
             PointAt("under");
         },
         K_BUTTON_A,
         {"left action"},
         nullptr},
        {"the trigger outside the menu does nothing outside light-gun mode",
         [&] { PointAt("under"); },
         K_BUTTON_RTRIG,
         {},
         [&] { EXPECT_FALSE(uiKeyDebounceActive); }},
        {"in light-gun mode the trigger selects",
         [&] { Dvar_SetBoolByName("wii_zapper_enabled", true); },
         K_BUTTON_RTRIG,
         {"left action"},
         nullptr},
        {"without it the trigger is a back key",
         nullptr,
         K_BUTTON_RTRIG,
         {"front esc"},
         [&] { EXPECT_TRUE(uiKeyDebounceActive); }},
        {"select with the pointer outside the focused item does nothing",
         [&] { PointAt("below"); },
         K_BUTTON_A,
         {},
         nullptr},
        {"unless out-of-bounds clicking is allowed",
         [&]
         {
             // The same press and pointer as in the row before, so the variable alone makes the
             // difference.
             Dvar_SetBoolByName("wii_allowOutOfBoundsClicking", true);
             PointAt("below");
         },
         K_BUTTON_A,
         {"left action"},
         nullptr},
        {"or the item is named sp",
         [&]
         {
             // "sp" ends at 170 down and starts at 160, while the pointer is at 150, so it lies
             // outside the item. The exception goes by the item's name.
             Focus("sp");
             PointAt("below");
         },
         K_BUTTON_A,
         {"sp action"},
         nullptr},
        {"selecting a text field starts editing it in overstrike mode",
         [&]
         {
             // The caret position starts at 4 so that its return to 0 can be seen.
             Focus("field");
             PointAt("field");
             Item("field")->cursorPos[0] = 4;
         },
         K_ENTER,
         {},
         [&]
         {
             EXPECT_TRUE(g_editingField);
             EXPECT_EQ(g_editItem, Item("field"));
             EXPECT_EQ(Item("field")->cursorPos[0], 0);
             EXPECT_EQ(Key_GetOverstrikeMode(0), 1);
         }},
        {"the focused item's key handler runs with its menu's", nullptr, 'y', {"left onKey 'y'"}, nullptr},
        {"the menu's key handler comes first", nullptr, 'x', {"front onKey 'x'"}, nullptr},
        {"a typed character reaches no key handler", nullptr, 'x' | K_CHAR_FLAG, {}, nullptr},
        {"a decoration's key handler runs without focus", nullptr, 'z', {"label onKey 'z'"}, nullptr},
        {"but not while its enable rule fails",
         [&]
         {
             // The item is enabled only while ui_keys_bound holds 1, and Reset has set it to 0.
             // The changes vanish with the next Reset, which compiles the menus again.
             itemDef_s* label = Item("label");
             label->dvarTest = "ui_keys_bound";
             label->enableDvar = "1";
             label->dvarFlags = ITEM_DVAR_ENABLE;
         },
         'z',
         {},
         nullptr},
        {"a levels menu ignores keys while a cheat code is entered",
         [&]
         {
             // The menu is recognised by its name. Without the flag this key would run "front
             // onKey 'x'", as an earlier row shows.
             isEnteringCheatCode = true;
             front_->window.name = "levels_select";
         },
         'x',
         {},
         nullptr},
        {"a calibration menu has no back key",
         [&] { front_->window.name = "wii_calibrate"; },
         K_BUTTON_B,
         {},
         [&] { EXPECT_FALSE(uiKeyDebounceActive); }},
        {"yes/no over 'abc' becomes yes and runs its action",
         [&]
         {
             // "abc" reads as the number 0 and so counts as no; the step turns it into 1.
             Focus("yesno");
             Dvar_SetFromStringByName("ui_keys_yesno", "abc");
         },
         K_ENTER,
         {"yesno action"},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_yesno"), "1"); }},
        {"a slider at 0 of 0..10 steps to 0.5",
         [&] { Focus("slider"); },
         K_RIGHTARROW,
         {"slider action"},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_slider"), "0.5"); }},
        {"and stays at its bottom",
         [&] { Focus("slider"); },
         K_LEFTARROW,
         {"slider action"},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_slider"), "0"); }},
        {"an enumeration at its last of three wraps to the first",
         [&]
         {
             // The variable holds the index, and 2 is the last of the three names, so the next one
             // is 0 again.
             Focus("enum");
             Dvar_SetFromStringByName("ui_keys_enum", "2");
         },
         K_RIGHTARROW,
         {"enum action"},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_enum"), "0"); }},
        {"a multi item steps to its next text value",
         [&] { Focus("multi"); },
         K_PGDN,
         {},
         [&] { EXPECT_STREQ(Dvar_GetString("ui_keys_multi"), "hi"); }},
        {"F11 toggles the debug drawing in developer mode",
         [&] { Dvar_SetIntByName("developer", 1); },
         177,
         {},
         [&] { EXPECT_EQ(g_debugMode, 1); }},
        {"and not otherwise", nullptr, 177, {}, [&] { EXPECT_EQ(g_debugMode, 0); }},
        {"a pad press hides the pointer once that is allowed",
         [&]
         {
             // Reset leaves this flag off, so pad presses in the other rows leave the pointer
             // alone.
             readyToDisablePointer = true;
             Focus("below");
         },
         K_DPAD_UP,
         {},
         [&] { EXPECT_TRUE(Dvar_GetBool("wii_menuPointerDisabled")); }},
        {"start shows it again",
         [&] { Dvar_SetBoolByName("wii_menuPointerDisabled", true); },
         K_BUTTON_START,
         {},
         [&] { EXPECT_FALSE(Dvar_GetBool("wii_menuPointerDisabled")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: Reset gives the row fresh menus, the setup changes them, and the
        // trace is cleared after it so that scripts run by the setup, such as those of a closing
        // menu, are not counted.
        Reset();
        if (c.setup)
            c.setup();
        Com_ClearCallTrace();
        Press(c.key);
        EXPECT_EQ(Ran(), c.ran);
        if (c.check)
            c.check();
    }
}

// The arrow keys walk the items in source order, so down from "left" gives "middle". The pad looks
// at the rows: down stays put while the next item is on the same row, and right stays put when the
// next item is on another one. From "right" down reaches "below", and up from there leads back to
// "right", the item before it, not to "left" above it.
TEST_F(UiMenuKeysTest, ThePadMovesDownOffARowAndSidewaysAlongIt)
{
    const struct
    {
        const char* from;
        int key;
        const char* to;
    } cases[] = {
        {"left", K_DPAD_DOWN, "left"},    {"middle", K_DPAD_DOWN, "middle"},
        {"left", K_DPAD_RIGHT, "middle"}, {"middle", K_APAD_RIGHT, "right"},
        {"right", K_DPAD_RIGHT, "right"}, {"right", K_DPAD_DOWN, "below"},
        {"below", K_DPAD_UP, "right"},    {"right", K_DPAD_LEFT, "middle"},
        {"left", K_DPAD_LEFT, "left"},    {"right", K_DPAD_UP, "right"},
        {"left", K_DOWNARROW, "middle"},  {"below", K_UPARROW, "right"},
    };
    for (const auto& c : cases)
    {
        Reset();
        Focus(c.from);
        Press(c.key);
        // Compares the whole list of focused items, so the old item has to lose the focus as well.
        EXPECT_EQ(Focused(front_), std::vector<std::string>{c.to}) << c.from << " " << c.key;
    }
}

TEST_F(UiMenuKeysTest, AHiddenFocusedItemHandsTheFocusOnWhenPainted)
{
    Dvar_RegisterString("ui_keys_show", "0", 0, "");
    // Both items are shown only while ui_keys_show is 1, and it is 0. Hiding "middle" too makes
    // "right" the next item that can take the focus.
    for (const char* name : {"left", "middle"})
    {
        itemDef_s* item = Item(name);
        item->dvarTest = "ui_keys_show";
        item->enableDvar = "1";
        item->dvarFlags = ITEM_DVAR_SHOW;
    }
    // The menu finds no focused item it shows and focuses the next it does ("right"); the down arrow the
    // painter sent then moves on from there.
    Item_Paint(dc_, Item("left"));
    EXPECT_EQ(Focused(front_), std::vector<std::string>{"below"});
    Item_Paint(dc_, Item("left"));
    EXPECT_EQ(Focused(front_), std::vector<std::string>{"below"}) << "an item without focus sends nothing";
}

// An item without a matching entry still counts as being on the first, so the next step has a
// place to start from. The two items differ in what they show then: the multi item shows nothing,
// the enumeration its first name.
TEST_F(UiMenuKeysTest, SteppedItemsShowTheEntryTheirVariableHolds)
{
    itemDef_s* multi = Item("multi");
    itemDef_s* enumItem = Item("enum");
    const struct
    {
        const char* multiValue;
        const char* multiShown;
        int multiIndex;
        const char* enumValue;
        const char* enumShown;
    } cases[] = {
        {"lo", "Low", 0, "1", "mid"},
        {"HI", "High", 1, "HIGH", "high"}, // texts match in any case, an enumeration by name too
        {"medium", "", 0, "7", "low"},     // no match: shown empty, counted as the first
        {"", "", 0, "-1", "low"},
    };
    for (const auto& c : cases)
    {
        // The two variables have nothing to do with each other; a row merely pairs one value for
        // each item.
        Dvar_SetFromStringByName("ui_keys_multi", c.multiValue);
        Dvar_SetFromStringByName("ui_keys_enum", c.enumValue);
        EXPECT_STREQ(Item_Multi_Setting(multi), c.multiShown) << c.multiValue;
        EXPECT_EQ(Item_Multi_FindDvarByValue(multi), c.multiIndex) << c.multiValue;
        EXPECT_STREQ(Item_DvarEnum_Setting(enumItem), c.enumShown) << c.enumValue;
    }
    EXPECT_EQ(Item_Multi_CountSettings(multi), 2);
    EXPECT_EQ(Item_DvarEnum_CountSettings(enumItem), 3);

    // Number values match as the floats they are written back as.
    multiDef_s numbers = {};
    numbers.dvarList[0] = "Slow";
    numbers.dvarList[1] = "Fast";
    numbers.dvarValue[0] = 0.1f;
    numbers.dvarValue[1] = 0.3f;
    numbers.count = 2;
    // The item now points at a local record. It is set to null further down, before the record
    // goes out of scope.
    multi->typeData.multi = &numbers;
    // 0.1 as a double differs from 0.1f, so the match works only when both sides are compared as
    // floats.
    Dvar_SetFromStringByName("ui_keys_multi", "0.1");
    EXPECT_STREQ(Item_Multi_Setting(multi), "Slow");
    Focus("multi");
    EXPECT_EQ(Item_Multi_HandleKey(dc_, multi, K_RIGHTARROW), 1);
    // The number is written back in short form, "0.3", not with the extra digits of the nearest
    // float.
    EXPECT_STREQ(Dvar_GetString("ui_keys_multi"), "0.3");
    EXPECT_STREQ(Item_Multi_Setting(multi), "Fast");
    EXPECT_EQ(Item_Multi_HandleKey(dc_, multi, 'q'), 0) << "a key that moves nowhere changes nothing";

    multi->typeData.multi = nullptr;
    // A missing record gives a text that can be shown instead of a null pointer, so the caller can
    // draw it without a check.
    EXPECT_STREQ(Item_Multi_Setting(multi), "<dvarStrList or dvarFloatList not set>");
    enumItem->typeData.enumDvarName = nullptr;
    EXPECT_STREQ(Item_DvarEnum_Setting(enumItem), "<dvarEnumList not set>");
    enumItem->typeData.enumDvarName = "ui_keys_text";
    // This variable exists but holds plain text. It has no names to list, so its count is 0.
    EXPECT_STREQ(Item_DvarEnum_Setting(enumItem), "<not an enum dvar>");
    EXPECT_EQ(Item_DvarEnum_CountSettings(enumItem), 0);
}

TEST_F(UiMenuKeysTest, ListKeysStepForwardAndBackRound)
{
    const struct
    {
        // Forward keys give (current + 1) wrapped by count, so 2 of 3 becomes 0; back keys wrap
        // the other way, so 0 becomes 2. Any other key, like the up arrow here, returns the
        // current entry. A count of 0 returns 0 and must not be divided by.
        int key, current, count, next;
    } cases[] = {
        {K_ENTER, 0, 3, 1}, {K_RIGHTARROW, 2, 3, 0}, {K_PGDN, 1, 3, 2},  {K_LEFTARROW, 0, 3, 2},
        {K_PGUP, 2, 3, 1},  {K_UPARROW, 1, 3, 1},    {K_ENTER, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Item_List_NextEntryForKey(c.key, c.current, c.count), c.next) << c.key << " " << c.current;
}

TEST_F(UiMenuKeysTest, TheSliderThumbFollowsTheValueAlongTheBar)
{
    itemDef_s* slider = Item("slider");
    // An offset other than 0 shows that the bar starts at the text position, not at the edge of
    // the item.
    slider->textalignx = 4.0f;
    const float left = slider->window.rect.x + 4.0f; // 204
    // The bar is 96 wide. The thumb's position starts 6 in and travels 84, so 5 of 0 to 10 gives 6
    // + 42. Right alignment shifts the bar by 100 - 96 = 4, and mode 3 gives the same. With equal
    // limits there is no range to divide by, and the thumb stays at the start.
    const struct
    {
        int align;
        const char* value;
        float minVal, maxVal;
        float thumb;
    } cases[] = {
        {0, "0", 0, 10, left + 6},
        {0, "5", 0, 10, left + 6 + 42},
        {0, "25", 0, 10, left + 6 + 84},
        {0, "-3", 0, 10, left + 6},          // held to the range
        {1, "10", 0, 10, left + 2 + 6 + 84}, // centred: (100 - 96) / 2 in
        {2, "0", 0, 10, left + 4 + 6},
        {3, "0", 0, 10, left + 4 + 6},
        {0, "3", 3, 3, left + 6}, // no range: at the start
    };
    // The compiled record is changed in place for each row, so every row has to set both limits.
    editFieldDef_s* editDef = slider->typeData.editField;
    for (const auto& c : cases)
    {
        slider->textAlignMode = static_cast<uint8_t>(c.align);
        editDef->minVal = c.minVal;
        editDef->maxVal = c.maxVal;
        Dvar_SetFromStringByName("ui_keys_slider", c.value);
        EXPECT_FLOAT_EQ(Item_Slider_ThumbPosition(0, slider), c.thumb) << c.align << " " << c.value;
    }
    EXPECT_FLOAT_EQ(Item_Slider_ThumbPosition(0, Item("left")), 0.0f) << "a button has no edit record";
}
} // namespace
