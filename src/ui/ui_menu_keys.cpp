// Keys in the menus: who of a menu consumes a key press, in a fixed order (a pending binding, the field
// being edited, the menu's allowed console binding, a click outside the menu, the focused item, the key
// handlers, then the menu's own navigation and select and back keys), and the key handlers and value
// lookups of the yes/no, multi, enumeration, slider and owner-draw items. Main thread only.
#include "ui/ui_menu_keys.h"

#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "platform/gpad.h"
#include "ui/ui.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_frontend.h"
#include "ui/ui_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes one key event through a menu: Menu_HandleKey offers it to one stage after another, and a
// stage that consumes it ends the walk. Item handlers read their variable as text, work out the
// next value and write it back as text; a nonzero answer makes Menu_HandleKey run the item's
// action. Editing and binding state lives in globals that outlast the call, so one press can open
// a mode that catches the next. An outside click re-enters Menu_HandleKey for a lower menu, and
// inHandleKey keeps that to one level.
bool uiKeyDebounceActive;

namespace
{
constexpr int K_F11 = 177;
constexpr int K_F12 = 178;

constexpr float SLIDER_WIDTH = 96.0f;        // the bar, as painted
constexpr float SLIDER_THUMB_START = 6.0f;   // the thumb's centre at the bar's minimum, from its left end
// At half the range the centre is 6 + 42 = 48 from the left end, the middle of the 96-wide bar; at
// the maximum it is 90, leaving the same 6 at the right.
constexpr float SLIDER_THUMB_TRAVEL = 84.0f; // how far the centre moves from minimum to maximum
constexpr float SLIDER_STEP = 0.05f;         // of the range, per key
constexpr int YESNO_TEXT_CHARS = 24;         // of the variable's text that decide yes or no
constexpr int CMD_TEXT_CHARS = 4096;         // a command the buffer runs is at most 4,095 characters

// Set while Menus_HandleOOBClick runs: the key it hands to another menu starts no second outside click.
bool inHandleKey;

DvarKeptLookup s_zapperLookup{"wii_zapper_enabled"};
DvarKeptLookup s_allowOutOfBoundsLookup{"wii_allowOutOfBoundsClicking"};
DvarKeptLookup s_pointerDisabledLookup{"wii_menuPointerDisabled"};
DvarKeptLookup s_onScreenKeyboardLookup{"ui_onScreenKeyboardActive"};
DvarKeptLookup s_developerLookup{"developer"};

bool UI_LightGunMode()
{
    return Dvar_BoolValue(Dvar_FindVarKept(&s_zapperLookup));
}

bool UI_PointerValid(int localClientNum)
{
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    // The sign test comes first so that a client without a controller never reaches the pad query
    // with a negative port.
    return port >= 0 && GPad_IsDPDValid(port);
}

void UI_SetPointerDisabled(bool disabled)
{
    Dvar_SetBoolByName("wii_menuPointerDisabled", disabled);
}

// A d-pad or stick press hides the pointer once the front end allows it.
void UI_HidePointerIfReady()
{
    if (readyToDisablePointer)
        UI_SetPointerDisabled(true);
}

bool Menu_NameContains(const menuDef_t* menu, const char* part)
{
    // A menu without a name never matches. The test is case-sensitive and accepts the part
    // anywhere in the name.
    return menu->window.name && std::strstr(menu->window.name, part);
}

bool Key_IsDirection(int key)
{
    // Relies on each group of four direction codes being contiguous, with up the lowest and right
    // the highest; renumbering the keys would break it.
    return (key >= K_DPAD_UP && key <= K_DPAD_RIGHT) || (key >= K_APAD_UP && key <= K_APAD_RIGHT);
}

const char* Item_DvarText(const itemDef_s* item)
{
    // An item without a variable yields a literal instead of null, so callers can parse or compare
    // the result without a test.
    return item->dvar ? Dvar_GetVariantString(item->dvar) : "";
}

// The item must have a variable: the key handlers check item->dvar before they come here.
void Item_SetDvarInt(const itemDef_s* item, int value)
{
    char text[EXPRESSION_INT_TEXT_SIZE];
    Expression_FormatInt(text, value);
    Dvar_SetFromStringByName(item->dvar, text);
}

void Item_SetDvarFloat(const itemDef_s* item, float value)
{
    char text[32];
    // "%g" keeps six significant digits, so 0.1234567 is stored as 0.123457 and a million as
    // 1e+06.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    Dvar_SetFromStringByName(item->dvar, text);
}

// The last item that is shown and holds focus, or null.
itemDef_s* Menu_FindFocusItem(int localClientNum, menuDef_t* menu)
{
    itemDef_s* focus = nullptr;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        const int flags = item->window.dynamicFlags[localClientNum];
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS) && Item_IsVisible(localClientNum, item))
            focus = item;
    }
    return focus;
}

// Walks the linked list and returns the first entry for the key, so a later duplicate is never
// reached. An empty list gives null.
const ItemKeyHandler* KeyHandler_Find(const ItemKeyHandler* handler, int key)
{
    for (; handler; handler = handler->next)
        if (handler->key == key)
            return handler;
    return nullptr;
}

// The entry whose value is the variable's, or -1.
int Item_Multi_FindIndex(itemDef_s* item)
{
    const multiDef_s* multi = Item_GetMultiDef(item);
    if (!multi)
        return -1;
    const char* text = Item_DvarText(item);
    // Values are floats in the asset and are written back through "%g": they are compared as floats.
    const float value = Expression_TextToFloat(text);
    // The first match wins, so of two entries with the same value only the lower index is ever
    // reported.
    for (int i = 0; i < multi->count; ++i)
    {
        if (multi->strDef)
        {
            // String lists compare text without regard to case, and entries with a null string are
            // passed over.
            if (multi->dvarStr[i] && !I_stricmp(multi->dvarStr[i], text))
                return i;
        }
        else if (multi->dvarValue[i] == value)
            return i;
    }
    return -1;
}

// The enumeration the item offers, or null.
const dvar_s* Item_DvarEnum_Find(const itemDef_s* item)
{
    if (!item->typeData.enumDvarName)
        return nullptr;
    const dvar_s* dvar = Dvar_FindVar(item->typeData.enumDvarName);
    // Other variable types are turned away here, so callers may read domain.enumeration without
    // checking the type again.
    return dvar && dvar->type == DVAR_TYPE_ENUM ? dvar : nullptr;
}

// Whether the text starts as a decimal integer would (blanks, a sign, then a digit), so that its atoi
// stands for an index; a name such as "high" gives atoi 0 without meaning entry 0.
bool Text_ReadsAsInteger(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    // One sign at most is skipped: "-3" reads as an integer, "+-3" does not.
    if (*text == '+' || *text == '-')
        ++text;
    // Only the first digit is checked, so "3abc" passes, and an empty text fails because its
    // terminator is no digit.
    return *text >= '0' && *text <= '9';
}

void Menu_Select(UiContext* dc, menuDef_t* menu, itemDef_s* focus)
{
    if (!focus)
        return;
    const int lc = dc->localClientNum;
    // Normally the cursor must be over the focused item for a select to count. The variable lifts
    // that for every item, and the name "sp" lifts it for that item alone.
    const bool anywhere = Dvar_BoolValue(Dvar_FindVarKept(&s_allowOutOfBoundsLookup)) ||
                          (focus->window.name && !std::strcmp(focus->window.name, "sp"));
    if (!anywhere && !Rect_ContainsPoint(lc, &focus->window.rect, dc->cursor.x, dc->cursor.y))
        return;
    if (Item_IsTextField(focus))
    {
        // Selecting a text field starts editing instead of running its action. From the next press
        // on, Menu_HandleKey gives keys to g_editItem before any other item sees them.
        focus->cursorPos[lc] = 0;
        g_editItem = focus;
        g_editingField = true;
        Key_SetOverstrikeMode(lc, 1);
        return;
    }
    // Reached only when the item's own key handler declined the press; otherwise Menu_HandleKey
    // has already run the action and returned, so one press does not run it twice.
    Item_Action(dc, focus);
}

void Menu_Back(UiContext* dc, menuDef_t* menu)
{
    // A menu without an onESC script ignores the back keys. They are also ignored while a binding
    // waits for its key.
    if (Menu_NameContains(menu, "calib") || g_waitingForKey || !menu->onESC)
        return;
    Menu_RunScratchItemScript(dc, menu, menu->onESC);
    // The press that closed the menu must not fire once play resumes.
    uiKeyDebounceActive = true;
}

// The menu's own keys, after every handler passed on the press.
void Menu_HandleOwnKey(UiContext* dc, menuDef_t* menu, itemDef_s* focus, int key, bool lightGun)
{
    const int lc = dc->localClientNum;
    switch (key)
    {
    case K_F11:
        // Both developer keys are consumed even when the developer variable is zero; they just do
        // nothing then.
        if (Dvar_IntValue(Dvar_FindVarKept(&s_developerLookup)))
            g_debugMode = !g_debugMode;
        return;
    case K_F12:
        if (Dvar_IntValue(Dvar_FindVarKept(&s_developerLookup)))
            Cbuf_AddText(lc, "screenshot\n");
        return;
    // Keyboard arrows step through the items in order with no row test, unlike the pad. Left and
    // right get here only if the focused item did not use them to change its value.
    case K_UPARROW:
    case K_LEFTARROW:
    case K_KP_UPARROW:
        Menu_SetPrevCursorItem(dc, menu);
        return;
    case K_TAB:
    case K_DOWNARROW:
    case K_RIGHTARROW:
    case K_KP_DOWNARROW:
        Menu_SetNextCursorItem(dc, menu);
        return;
    // The pad moves up and down only off the row, and sideways only along it.
    case K_DPAD_UP:
    case K_APAD_UP:
        UI_HidePointerIfReady();
        if (!Menu_IsPrevCursorItemLeft(lc, menu))
            Menu_SetPrevCursorItem(dc, menu);
        return;
    case K_DPAD_DOWN:
    case K_APAD_DOWN:
        UI_HidePointerIfReady();
        if (!Menu_IsNextCursorItemRight(lc, menu))
            Menu_SetNextCursorItem(dc, menu);
        return;
    // A focused slider takes sideways presses in its own handler, so these cases serve items that
    // leave them alone.
    case K_DPAD_LEFT:
    case K_APAD_LEFT:
        UI_HidePointerIfReady();
        if (Menu_IsPrevCursorItemLeft(lc, menu))
            Menu_SetPrevCursorItem(dc, menu);
        return;
    case K_DPAD_RIGHT:
    case K_APAD_RIGHT:
        UI_HidePointerIfReady();
        if (Menu_IsNextCursorItemRight(lc, menu))
            Menu_SetNextCursorItem(dc, menu);
        return;
    // Enter reaches this point for a yes/no item only if its handler refused it, since that
    // handler toggles on Enter.
    case K_BUTTON_A:
    case K_ENTER:
    case K_KP_ENTER:
        Menu_Select(dc, menu, focus);
        return;
    case K_BUTTON_RTRIG:
        // In light-gun mode the trigger arrives here already as K_BUTTON_A.
        if (!lightGun)
            Menu_Back(dc, menu);
        return;
    // The left trigger is not remapped, so it still goes back in light-gun mode, as do B, Back and
    // Escape.
    case K_BUTTON_B:
    case K_BUTTON_BACK:
    case K_BUTTON_LTRIG:
    case K_ESCAPE:
        Menu_Back(dc, menu);
        return;
    default:
        return;
    }
}
} // namespace

// ---- the menu ---------------------------------------------------------------------------------------------

void Menu_HandleKey(UiContext* dc, menuDef_t* menu, int key, int down)
{
    COM_TRACE_CALL_ARGS("%s %d %d", menu && menu->window.name ? menu->window.name : "", key, down);
    const int lc = dc->localClientNum;
    // Dropped before every other stage, so this key cannot be captured by a pending binding
    // either.
    if (key == K_KP_HOME)
        return;
    if (key == K_BUTTON_START && menu && Menu_NameContains(menu, "calib"))
        return;
    const bool lightGun = UI_LightGunMode();
    // The rewrite must come before all the stages below: from here on, K_BUTTON_RTRIG can only
    // mean a trigger pulled outside light-gun mode.
    if (lightGun && key == K_BUTTON_RTRIG)
        key = K_BUTTON_A;
    // A cursor of -1 means no item has been chosen yet, so one is picked before the key is looked
    // at.
    if (menu && menu->cursorItem[lc] == -1)
        Menu_SetNextCursorItem(dc, menu);

    // Works from g_bindItem and not from the menu, so the press is captured even when menu is
    // null. Releases are not captured.
    if (down && g_waitingForKey)
    {
        Item_Bind_HandleKey(dc, g_bindItem, key, down);
        return;
    }
    if (down && g_editingField && g_editItem)
    {
        // A zero answer from the field ends editing, and the press is spent: it does not go on to
        // the menu.
        if (!Item_TextField_HandleKey(dc, g_editItem, key))
        {
            g_editItem = nullptr;
            g_editingField = false;
            return;
        }
        // Other keys belong to the field alone, and editing continues.
        if (key != K_BUTTON_A && key != K_BUTTON_RTRIG && !(key & K_CHAR_FLAG))
            return;
        // Without a valid pointer there is no place to act on, so the field stays in edit mode.
        // The plain right trigger also stops here.
        if (!UI_PointerValid(lc) || (key == K_BUTTON_RTRIG && !lightGun))
            return;
        // A select press or a typed key with the pointer on screen ends editing and acts where it points.
        g_editItem = nullptr;
        g_editingField = false;
        // Refreshes hover and focus at the cursor, so that the focus lookup further down can find
        // the item now pointed at instead of the field just left.
        Display_MouseMove(dc);
    }
    // Tested only now because the binding and editing stages above can work without a menu.
    if (!menu)
        return;
    // While a cheat code is being entered, menus whose names begin with "levels" take no keys, so
    // the code's keys do not also drive the menu.
    if (isEnteringCheatCode && menu->window.name && !std::strncmp(menu->window.name, "levels", 6))
        return;

    // Typed characters are excluded: bindings are looked up by key, not by character.
    if (down && !(key & K_CHAR_FLAG) && menu->allowedBinding)
    {
        // The whole binding text must equal the allowed command, ignoring case. A key bound to
        // anything else goes on as an ordinary menu key.
        if (const char* binding = Key_GetBinding(lc, key, 0, false);
            binding && !I_stricmp(binding, menu->allowedBinding))
        {
            // The command may rebind the key, which would free the binding's text while it runs.
            char command[CMD_TEXT_CHARS];
            I_strncpyz(command, binding, sizeof(command));
            Cbuf_ExecuteBuffer(lc, CL_ControllerIndexFromLocalClient(lc), command);
            return;
        }
    }

    // Popups and full-screen menus never treat a press as an outside click; for them it goes on to
    // the focused item wherever the cursor is. A hidden or invalid pointer has the same effect.
    if (down && !(menu->window.staticFlags & WINDOW_POPUP) && !menu->fullScreen && !inHandleKey &&
        (key == K_BUTTON_A || key == K_BUTTON_RTRIG) &&
        !Rect_ContainsPoint(lc, &menu->window.rect, dc->cursor.x, dc->cursor.y) && UI_PointerValid(lc) &&
        !Wii_MenuPointerDisabled())
    {
        // The right trigger outside the menu is swallowed: it neither closes this menu nor reaches
        // one below.
        if (key == K_BUTTON_RTRIG)
            return;
        // While the on-screen keyboard is active, A pressed outside the menu is handled as if it
        // were inside.
        if (!(key == K_BUTTON_A && Dvar_BoolValue(Dvar_FindVarKept(&s_onScreenKeyboardLookup))))
        {
            // The destructor clears the flag on every way out of this block, so no exit can leave
            // outside clicks blocked for good.
            struct GuardReset
            {
                ~GuardReset() { inHandleKey = false; }
            } guardReset;
            inHandleKey = true;
            Menus_HandleOOBClick(dc, menu, key, down);
            return;
        }
    }

    itemDef_s* focus = Menu_FindFocusItem(lc, menu);
    if (!focus)
    {
        // With nothing focused, the cursor moves to an item and the lookup is repeated. It may
        // still find none, which is why focus is tested again before use.
        Menu_SetNextCursorItem(dc, menu);
        focus = Menu_FindFocusItem(lc, menu);
    }
    // Start brings the pointer back and a direction key hides it. Neither consumes the press, and
    // both happen before the item sees it.
    if (down && key == K_BUTTON_START && Dvar_BoolValue(Dvar_FindVarKept(&s_pointerDisabledLookup)))
        UI_SetPointerDisabled(false);
    if (down && Key_IsDirection(key))
        UI_HidePointerIfReady();
    // The handler has already written the new value when the action runs, so the action's script
    // sees the changed variable.
    if (focus && Item_HandleKey(dc, focus, key, down))
    {
        Item_Action(dc, focus);
        return;
    }
    // Releases end here. Key scripts, navigation, select and back respond to presses only.
    if (!down)
        return;
    // Key scripts come before the menu's built-in keys and can replace them: a handler for 177
    // takes F11 before the debug toggle sees it. Codes outside 1 to 255 skip this lookup.
    if (key >= 1 && key <= 255 && Menu_CheckOnKey(dc, menu, key))
        return;
    Menu_HandleOwnKey(dc, menu, focus, key, lightGun);
}

int Menu_CheckOnKey(UiContext* dc, menuDef_t* menu, int key)
{
    // The menu's own list takes precedence over its items' lists, and only the first handler found
    // runs.
    if (const ItemKeyHandler* handler = KeyHandler_Find(menu->onKey, key))
    {
        Menu_RunScratchItemScript(dc, menu, handler->action);
        return 1;
    }
    const int lc = dc->localClientNum;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        const int flags = item->window.dynamicFlags[lc];
        // An ordinary item must hold focus for its key script to count; a decoration needs only to
        // be shown.
        if (!(flags & WINDOW_VISIBLE) ||
            (!(flags & WINDOW_HASFOCUS) && !(item->window.staticFlags & WINDOW_DECORATION)) ||
            !Item_IsVisible(lc, item))
            continue;
        // An item with an enable or disable rule is skipped when its variable fails that rule.
        // Items without such a rule are not tested.
        if ((item->dvarFlags & (ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE)) &&
            !Item_EnableShowViaDvar(item, ITEM_DVAR_ENABLE))
            continue;
        if (const ItemKeyHandler* handler = KeyHandler_Find(item->onKey, key))
        {
            Menu_RunScratchItemScript(dc, menu, handler->action);
            return 1;
        }
    }
    return 0;
}

void Menus_HandleOOBClick(UiContext* dc, menuDef_t* menu, int key, int down)
{
    if (!menu)
        return;
    const int lc = dc->localClientNum;
    // Only a menu that asks for outside clicks is closed by one. Its close script runs while the
    // window flags are still set, then the menu is hidden.
    if (down && (menu->window.staticFlags & WINDOW_OUTOFBOUNDSCLICK))
    {
        Menu_RunCloseScript(dc, menu);
        Window_RemoveDynamicFlags(lc, &menu->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
    }
    // Searches from the top of the stack down, and the first menu with an active item under the
    // cursor gets the click.
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        menuDef_t* under = dc->menuStack[i];
        if (!Menu_OverActiveItem(lc, under, dc->cursor.x, dc->cursor.y))
            continue;
        // Focus is taken from every open menu first, so that the one about to receive the click is
        // the only holder.
        for (int j = 0; j < dc->openMenuCount; ++j)
            Window_RemoveDynamicFlags(lc, &dc->menuStack[j]->window, WINDOW_HASFOCUS);
        Window_AddDynamicFlags(lc, &under->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
        // Hover and focus are brought up to date at the cursor before the key is replayed, so that
        // the press can act on the item there.
        Display_MouseMove(dc);
        Menu_HandleMouseMove(dc, under);
        // When the click came through Menu_HandleKey, inHandleKey is still set, so this nested
        // call cannot start another outside click.
        Menu_HandleKey(dc, under, key, down);
        break;
    }
    // Checked whether or not another menu took the click: once no menu is visible, the pause is
    // lifted.
    if (!Display_VisibleMenuCount(dc))
        UI_Pause(lc, false);
}

bool UI_KeyDebounceActive()
{
    return uiKeyDebounceActive;
}

// ---- items ------------------------------------------------------------------------------------------------

int Item_ShouldHandleKey(UiContext* dc, itemDef_s* item, int key)
{
    const int lc = dc->localClientNum;
    // Decides from the item's state alone; the key is not examined, so each caller's own switch
    // must sort out the keys it accepts.
    return item && (item->window.dynamicFlags[lc] & WINDOW_HASFOCUS) && Item_IsVisible(lc, item);
}

int Item_HandleKey(UiContext* dc, itemDef_s* item, int key, int down)
{
    // No item reacts to a release, so a press and its release change a value once.
    if (!down || !item)
        return 0;
    switch (item->type)
    {
    case ITEM_TYPE_LISTBOX:
        return Item_ListBox_HandleKey(dc, item, key, down, 0);
    case ITEM_TYPE_OWNERDRAW:
        return Item_OwnerDraw_HandleKey(item, key);
    case ITEM_TYPE_SLIDER:
        return Item_Slider_HandleKey(dc, item, key, down);
    case ITEM_TYPE_YESNO:
        return Item_YesNo_HandleKey(dc, item, key);
    case ITEM_TYPE_MULTI:
        return Item_Multi_HandleKey(dc, item, key);
    case ITEM_TYPE_DVARENUM:
        return Item_DvarEnum_HandleKey(dc, item, key);
    case ITEM_TYPE_BIND:
    case ITEM_TYPE_BIND2:
        return Item_Bind_HandleKey(dc, item, key, down);
    case ITEM_TYPE_EXTERNAL_UI:
        return Item_ExternalUi_HandleKey(item, key);
    default:
        // Text fields take their keys while being edited, before any item does.
        return 0;
    }
}

int Item_YesNo_HandleKey(UiContext* dc, itemDef_s* item, int key)
{
    if (!item->dvar || !Item_ShouldHandleKey(dc, item, key))
        return 0;
    switch (key)
    {
    case K_ENTER:
    case K_LEFTARROW:
    case K_RIGHTARROW:
    case K_PGDN:
    case K_PGUP:
    {
        char text[YESNO_TEXT_CHARS + 1];
        I_strncpyz(text, Dvar_GetVariantString(item->dvar), sizeof(text));
        // Every accepted key toggles, whichever its direction: 0 becomes 1, and 1 or any other
        // nonzero number becomes 0.
        Item_SetDvarInt(item, Expression_TextToInt(text) == 0 ? 1 : 0);
        return 1;
    }
    default:
        return 0;
    }
}

int Item_List_NextEntryForKey(int key, int current, int count)
{
    // Guards the remainders below against division by zero.
    if (count <= 0)
        return 0;
    switch (key)
    {
    case K_ENTER:
    case K_RIGHTARROW:
    case K_PGDN:
        // Wraps past the end: from entry 2 of 3, (2 + 1) % 3 gives 0.
        return (current + 1) % count;
    case K_LEFTARROW:
    case K_PGUP:
        // Adding count first keeps the operand from going negative: from entry 0 of 3, (0 + 3 - 1)
        // % 3 gives 2.
        return (current + count - 1) % count;
    default:
        // An unchanged index tells callers that the key was not used.
        return current;
    }
}

int Item_Multi_CountSettings(itemDef_s* item)
{
    const multiDef_s* multi = Item_GetMultiDef(item);
    return multi ? multi->count : 0;
}

int Item_Multi_FindDvarByValue(itemDef_s* item)
{
    const int index = Item_Multi_FindIndex(item);
    // A value that matches no entry counts as entry 0, so a forward key moves it to entry 1 and a
    // backward key to the last entry.
    return index < 0 ? 0 : index;
}

const char* Item_Multi_Setting(itemDef_s* item)
{
    const multiDef_s* multi = Item_GetMultiDef(item);
    if (!multi)
        return "<dvarStrList or dvarFloatList not set>";
    // Uses the raw index, not Item_Multi_FindDvarByValue, so that an unlisted value is not shown
    // under the first entry's label.
    const int index = Item_Multi_FindIndex(item);
    if (index < 0 || !multi->dvarList[index])
        return "";
    return multi->dvarList[index];
}

int Item_Multi_HandleKey(UiContext* dc, itemDef_s* item, int key)
{
    const multiDef_s* multi = Item_GetMultiDef(item);
    // Without a variable there is nothing to change.
    if (!multi || !item->dvar || !Item_ShouldHandleKey(dc, item, key))
        return 0;
    const int current = Item_Multi_FindDvarByValue(item);
    const int next = Item_List_NextEntryForKey(key, current, Item_Multi_CountSettings(item));
    // Covers keys that do not move a list and lists with a single entry. Answering 0 leaves the
    // press for the menu, where Enter can still select the item.
    if (next == current)
        return 0;
    // String entries are written as they stand, number entries through "%g". Item_Multi_FindIndex
    // reads the result back by the same strDef choice.
    if (multi->strDef)
        Dvar_SetFromStringByName(item->dvar, multi->dvarStr[next] ? multi->dvarStr[next] : "");
    else
        Item_SetDvarFloat(item, multi->dvarValue[next]);
    return 1;
}

int Item_DvarEnum_CountSettings(itemDef_s* item)
{
    const dvar_s* dvar = Item_DvarEnum_Find(item);
    return dvar ? dvar->domain.enumeration.stringCount : 0;
}

int Item_DvarEnum_EnumIndex(itemDef_s* item)
{
    const dvar_s* dvar = Item_DvarEnum_Find(item);
    if (!dvar)
        return 0;
    const int count = dvar->domain.enumeration.stringCount;
    const char* text = Item_DvarText(item);
    // A number is tried as an index first. With 3 entries "2" gives entry 2, while "7" is out of
    // range and goes on to the search by name.
    if (Text_ReadsAsInteger(text))
    {
        const int index = Expression_TextToInt(text);
        if (index >= 0 && index < count)
            return index;
    }
    for (int i = 0; i < count; ++i)
        if (!I_stricmp(dvar->domain.enumeration.strings[i], text))
            return i;
    return 0;
}

const char* Item_DvarEnum_Setting(itemDef_s* item)
{
    if (!item->typeData.enumDvarName)
        return "<dvarEnumList not set>";
    const dvar_s* dvar = Item_DvarEnum_Find(item);
    if (!dvar)
        return "<not an enum dvar>";
    // The index lookup answers 0 for an empty enumeration as well, so without this test strings[0]
    // would be read from an empty list.
    if (!dvar->domain.enumeration.stringCount)
        return "";
    return dvar->domain.enumeration.strings[Item_DvarEnum_EnumIndex(item)];
}

int Item_DvarEnum_HandleKey(UiContext* dc, itemDef_s* item, int key)
{
    // Without a variable there is nothing to change.
    if (!item->dvar || !Item_ShouldHandleKey(dc, item, key))
        return 0;
    const int current = Item_DvarEnum_EnumIndex(item);
    const int next = Item_List_NextEntryForKey(key, current, Item_DvarEnum_CountSettings(item));
    if (next == current)
        return 0;
    // Stores the entry's index, not its name; Item_DvarEnum_EnumIndex accepts both forms when it
    // reads the variable back.
    Item_SetDvarInt(item, next);
    return 1;
}

int Item_Slider_HandleKey(UiContext* dc, itemDef_s* item, int key, int down)
{
    if (!item->dvar || !Item_ShouldHandleKey(dc, item, key))
        return 0;
    const editFieldDef_s* editDef = Item_GetEditFieldDef(item);
    if (!editDef)
        return 0;
    // With limits 0.5 and 4.5 the step is 0.05 * 4 = 0.2.
    const float step = SLIDER_STEP * (editDef->maxVal - editDef->minVal);
    const float value = Expression_TextToFloat(Dvar_GetVariantString(item->dvar));
    switch (key)
    {
    case K_DPAD_LEFT:
    case K_APAD_LEFT:
    case K_LEFTARROW:
    case K_PGUP:
    {
        const float lower = value - step;
        // Stops at the minimum: with those limits, 0.6 less 0.2 would be 0.4, so 0.5 is written.
        // The key counts as used even at the limit, so it does not move the menu's cursor.
        Item_SetDvarFloat(item, lower > editDef->minVal ? lower : editDef->minVal);
        return 1;
    }
    case K_DPAD_RIGHT:
    case K_APAD_RIGHT:
    case K_RIGHTARROW:
    case K_PGDN:
    {
        const float higher = value + step;
        // Stops at the maximum in the same way: 4.4 plus 0.2 becomes 4.5.
        Item_SetDvarFloat(item, higher < editDef->maxVal ? higher : editDef->maxVal);
        return 1;
    }
    default:
        return 0;
    }
}

float Item_Slider_ThumbPosition(int localClientNum, itemDef_s* item)
{
    const editFieldDef_s* editDef = Item_GetEditFieldDef(item);
    if (!editDef)
        return 0.0f;
    const rectDef_s& rect = item->window.rect;
    float x = rect.x + item->textalignx;
    // The low two bits give the horizontal alignment: 0 left, 1 centre, 2 and 3 right. In a
    // 200-wide window the bar moves by 0, 52 or 104.
    switch (item->textAlignMode & 3)
    {
    case 1:
        x += (rect.w - SLIDER_WIDTH) / 2.0f;
        break;
    case 2:
    case 3:
        x += rect.w - SLIDER_WIDTH;
        break;
    default:
        break;
    }
    // Without a variable the value is 0, which is then clamped like any other, so the thumb stays
    // on the bar.
    float value = item->dvar ? Expression_TextToFloat(Dvar_GetVariantString(item->dvar)) : 0.0f;
    if (value < editDef->minVal)
        value = editDef->minVal;
    if (value > editDef->maxVal)
        value = editDef->maxVal;
    // A slider of no range (the menu gives equal ends) sits at its start instead of at no number.
    const float range = editDef->maxVal - editDef->minVal;
    const float fraction = range > 0.0f ? (value - editDef->minVal) / range : 0.0f;
    // With the bar at x = 100, limits 0 and 10 and a value of 5, the centre is at 100 + 6 + 42 =
    // 148.
    return x + SLIDER_THUMB_START + SLIDER_THUMB_TRAVEL * fraction;
}

int Item_OwnerDraw_HandleKey(itemDef_s* item, int key)
{
    // The item's special field goes by address, so the owner-draw handler can change it in place.
    return UI_OwnerDrawHandleKey(item->window.ownerDraw, item->window.ownerDrawFlags, &item->special, key);
}

int Item_ExternalUi_HandleKey(itemDef_s* item, int key)
{
    // Never consumes the key, so Menu_HandleKey goes on to the key scripts and the menu's own
    // keys.
    return 0;
}
