// Which item of a menu holds focus and where the cursor item moves, and what counts as visible: the
// items' enable and show rules over a test variable, their visible-when expressions, and the conditions
// that hide a whole menu.
#include "ui/ui_runtime.h"

#include "client/cl_input.h"
#include "client/cl_main.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_weapon_list.h"

#include <cstring>

namespace
{
// The item that last lost focus to Item_SetFocus; a text item the pointer is not over hands focus back
// to it.
itemDef_s* oldFocus;

// Tokens of enableDvar; the test variable's value is compared with each.
constexpr int MAX_ENABLE_TOKEN = 1024;

// Either flag means the item has a rule; which of the two decides how a match in the token list is
// read.
bool Item_HasEnableRule(const itemDef_s* item)
{
    return (item->dvarFlags & (ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE)) != 0;
}

// Asking with the enable flag covers both kinds of rule: on an item that only has the disable
// flag, Item_EnableShowViaDvar turns the answer round.
bool Item_PassesEnableRule(const itemDef_s* item)
{
    return !Item_HasEnableRule(item) || Item_EnableShowViaDvar(item, ITEM_DVAR_ENABLE);
}

// Finds the item by pointer; -1 means the menu does not hold it.
int Menu_ItemIndex(const menuDef_t* menu, const itemDef_s* item)
{
    for (int i = 0; i < menu->itemCount; ++i)
        if (menu->items[i] == item)
            return i;
    return -1;
}

// The cursor's neighbour that can take focus, searching from the cursor by step (-1 or 1); null when
// the cursor is not an item or no neighbour qualifies.
itemDef_s* Menu_CursorNeighbour(int localClientNum, menuDef_t* menu, int step, itemDef_s** cursor)
{
    const int c = menu->cursorItem[localClientNum];
    if (c < 0 || c >= menu->itemCount)
        return nullptr;
    *cursor = menu->items[c];
    // Stops at either end of the list without wrapping, unlike Menu_SetNextCursorItem and
    // Menu_SetPrevCursorItem, and only asks about focus without moving it.
    for (int i = c + step; i >= 0 && i < menu->itemCount; i += step)
        if (Item_CanHaveFocus(localClientNum, menu->items[i]))
            return menu->items[i];
    return nullptr;
}

// Whether p lies on c's row: c's vertical middle strictly inside p.
bool Item_OnSameRow(const itemDef_s* p, const itemDef_s* c)
{
    // For c at y 100 with height 20 the middle is 110: p from 95 to 115 is on the row, while p
    // starting at exactly 110 is not. The test is not symmetric, as only p's full height counts.
    const float middle = c->window.rect.y + 0.5f * c->window.rect.h;
    return p->window.rect.y < middle && middle < p->window.rect.y + p->window.rect.h;
}

// Tries the item under the cursor. The cursor may stand on no item: a menu without items wraps to -1,
// and a time-limit menu opens on item 0 whether it has one or not.
itemDef_s* Menu_TryCursorItem(UiContext* dc, menuDef_t* menu, int cursor)
{
    if (cursor < 0 || cursor >= menu->itemCount)
        return nullptr;
    itemDef_s* item = menu->items[cursor];
    // The pointer position goes along because Item_SetFocus uses it for overlapping menus and text
    // items.
    return Item_SetFocus(dc, item, dc->cursor.x, dc->cursor.y) ? item : nullptr;
}
} // namespace

// ---- focus --------------------------------------------------------------------------------------------

itemDef_s* Menu_ClearFocus(UiContext* dc, menuDef_t* menu)
{
    if (!menu)
        return nullptr;
    const int lc = dc->localClientNum;
    // Takes focus from the first visible item that has it and returns that item, so the caller can
    // give focus back. The flag is removed before the leave script runs. A hidden item that still
    // carries the flag is passed over.
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        const int flags = item->window.dynamicFlags[lc];
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
        {
            Window_RemoveDynamicFlags(lc, &item->window, WINDOW_HASFOCUS);
            Item_RunScript(dc, item, item->leaveFocus);
            return item;
        }
    }
    return nullptr;
}

// Tries to move focus to the item and returns 1 if it was accepted. All refusals come before the
// old focus is cleared, so a refused item leaves the menu's focus as it was.
int Item_SetFocus(UiContext* dc, itemDef_s* item, float x, float y)
{
    const int lc = dc->localClientNum;
    if (!item || !item->parent || (item->window.staticFlags & WINDOW_DECORATION) ||
        !(item->window.dynamicFlags[lc] & WINDOW_VISIBLE))
        return 0;
    // An item already in focus is accepted at once, so its focus script does not run again.
    if ((item->window.dynamicFlags[lc] & WINDOW_HASFOCUS) && Item_IsVisible(lc, item))
        return 1;
    menuDef_t* menu = item->parent;
    const int menuFlags = menu->window.dynamicFlags[lc];
    if (!(menuFlags & WINDOW_VISIBLE) || !(menuFlags & WINDOW_HASFOCUS))
    {
        // A pointer over an overlapping focused menu gives no focus to the menus below it.
        const menuDef_t* focused = Menu_GetFocused(dc);
        // Refused only when the pointer is inside both menus. With the pointer outside the focused
        // menu, an item of another menu can still take focus.
        if (focused && Rect_ContainsPoint(lc, &focused->window.rect, x, y) &&
            Rect_ContainsPoint(lc, &menu->window.rect, x, y))
            return 0;
    }
    if (!Item_PassesEnableRule(item) || !Item_IsVisible(lc, item))
        return 0;
    // Also becomes null when nothing had focus, so an item from an earlier call is never restored
    // by mistake.
    oldFocus = Menu_ClearFocus(dc, menu);
    if (item->type != ITEM_TYPE_TEXT)
    {
        Window_AddDynamicFlags(lc, &item->window, WINDOW_HASFOCUS);
        Item_RunScript(dc, item, item->onFocus);
    }
    else
    {
        const rectDef_s textArea = *Item_CorrectedTextRect(lc, item);
        const bool pointerDisabled = Wii_MenuPointerDisabled();
        // A text item takes focus only with the pointer on its text, or when the menu pointer is
        // disabled and position means nothing. Its onFocus script is not run here.
        if (pointerDisabled || Rect_ContainsPoint(lc, &textArea, x, y))
            Window_AddDynamicFlags(lc, &item->window, WINDOW_HASFOCUS);
        else if (oldFocus)
        {
            Window_AddDynamicFlags(lc, &oldFocus->window, WINDOW_HASFOCUS);
            // The leave script already ran in Menu_ClearFocus, so the focus script has to run
            // again to match.
            Item_RunScript(dc, oldFocus, oldFocus->onFocus);
        }
    }
    // The cursor moves to the requested item even when focus went back to the previous one, and
    // the call still returns 1.
    if (const int index = Menu_ItemIndex(menu, item); index >= 0)
        Menu_SetCursorItem(lc, menu, index);
    return 1;
}

// Tries the items in order from 0 and returns the first that accepts focus.
itemDef_s* Menu_FocusFirstSelectableItem(UiContext* dc, menuDef_t* menu)
{
    if (!menu)
        return nullptr;
    const int lc = dc->localClientNum;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        Menu_SetCursorItem(lc, menu, i);
        if (Item_SetFocus(dc, menu->items[i], dc->cursor.x, dc->cursor.y))
            return menu->items[i];
    }
    // With no taker the cursor rests on 0, even in a menu without items, so readers of the cursor
    // must check it against the item count.
    Menu_SetCursorItem(lc, menu, 0);
    return nullptr;
}

// Steps forward until an item accepts focus, wrapping past the end once. From item 2 of 4 the
// tries are 3, 0, 1, 2, 3. The starting item is among them, so a menu with a single focusable item
// returns that one again.
itemDef_s* Menu_SetNextCursorItem(UiContext* dc, menuDef_t* menu)
{
    if (!menu)
        return nullptr;
    const int lc = dc->localClientNum;
    const int oldCursor = menu->cursorItem[lc];
    int cursor = oldCursor;
    bool wrapped = false;
    if (cursor == -1)
    {
        cursor = 0;
        wrapped = true;
    }
    // The cursor moves before the first try, so a start from -1 tries item 1 first.
    while (cursor < menu->itemCount)
    {
        ++cursor;
        if (cursor == menu->itemCount)
        {
            // A second arrival at the end means that the whole list has been tried; without this a
            // menu with no focusable item would loop forever.
            if (wrapped)
                break;
            wrapped = true;
            cursor = 0;
        }
        Menu_SetCursorItem(lc, menu, cursor);
        if (itemDef_s* item = Menu_TryCursorItem(dc, menu, cursor))
            return item;
    }
    // The tries moved the cursor, so a failed search puts it back.
    Menu_SetCursorItem(lc, menu, oldCursor);
    return nullptr;
}

// The backward counterpart: from item 1 of 3 the tries are 0, 2, 1, 0. As the step comes before
// the try, a start from -1 in a menu of 3 tries item 1 first.
itemDef_s* Menu_SetPrevCursorItem(UiContext* dc, menuDef_t* menu)
{
    if (!menu)
        return nullptr;
    const int lc = dc->localClientNum;
    const int oldCursor = menu->cursorItem[lc];
    int cursor = oldCursor;
    bool wrapped = false;
    if (cursor < 0)
    {
        cursor = menu->itemCount - 1;
        wrapped = true;
    }
    while (cursor > -1)
    {
        --cursor;
        if (cursor < 0)
        {
            if (wrapped)
                break;
            wrapped = true;
            cursor = menu->itemCount - 1;
        }
        Menu_SetCursorItem(lc, menu, cursor);
        if (itemDef_s* item = Menu_TryCursorItem(dc, menu, cursor))
            return item;
    }
    Menu_SetCursorItem(lc, menu, oldCursor);
    return nullptr;
}

int Menu_IsPrevCursorItemLeft(int localClientNum, menuDef_t* menu)
{
    itemDef_s* cursor = nullptr;
    const itemDef_s* p = Menu_CursorNeighbour(localClientNum, menu, -1, &cursor);
    // The null test must come first: without a neighbour, cursor may still be null. A neighbour on
    // the same row but not further left gives 0.
    return p && Item_OnSameRow(p, cursor) && p->window.rect.x < cursor->window.rect.x;
}

int Menu_IsNextCursorItemRight(int localClientNum, menuDef_t* menu)
{
    itemDef_s* cursor = nullptr;
    const itemDef_s* p = Menu_CursorNeighbour(localClientNum, menu, 1, &cursor);
    return p && Item_OnSameRow(p, cursor) && p->window.rect.x > cursor->window.rect.x;
}

// ---- visibility ---------------------------------------------------------------------------------------

int Item_EnableShowViaDvar(const itemDef_s* item, int flag)
{
    // Without a token list or a test variable there is no rule to apply, and the item passes.
    if (!item->enableDvar || !item->enableDvar[0] || !item->dvarTest || !item->dvarTest[0])
        return 1;
    char value[MAX_ENABLE_TOKEN];
    I_strncpyz(value, Dvar_GetVariantString(item->dvarTest), sizeof(value));
    // The answer for a value that is in the list; a value not in it gets the opposite. With tokens
    // "1" and "2" and a value of "2", an enable rule gives 1 and a disable rule gives 0; with a
    // value of "3" the results swap.
    const bool listed = (item->dvarFlags & flag) != 0;
    const char* p = item->enableDvar;
    char token[MAX_ENABLE_TOKEN];
    while (String_Parse(&p, token, sizeof(token)))
    {
        // Separators between the tokens are skipped, so that they are never compared with the
        // value.
        if (!std::strcmp(token, ";"))
            continue;
        if (!I_stricmp(token, value))
            return listed;
    }
    return !listed;
}

// Three tests in turn: the visible flag, the show or hide rule, then the expression. Enable rules
// play no part, so a disabled item can still be visible.
int Item_IsVisible(int localClientNum, itemDef_s* item)
{
    if (!item || !(item->window.dynamicFlags[localClientNum] & WINDOW_VISIBLE))
        return 0;
    if ((item->dvarFlags & (ITEM_DVAR_SHOW | ITEM_DVAR_HIDE)) &&
        !Item_EnableShowViaDvar(item, ITEM_DVAR_SHOW))
        return 0;
    // An item without an expression counts as visible.
    if (!item->visibleExp.numEntries || IsExpressionTrue(localClientNum, &item->visibleExp))
        return 1;
    if (UI_ScriptDebugLevel())
        Com_Printf(CON_CHANNEL_UI, "Item %s is hidden because its 'visible when' expression is false\n",
                   item->window.name ? item->window.name : "unnamed");
    return 0;
}

// Answers whether the item could take focus without changing anything. Unlike Item_SetFocus it
// considers neither the pointer nor overlapping menus.
int Item_CanHaveFocus(int localClientNum, itemDef_s* item)
{
    if (!item || (item->window.staticFlags & WINDOW_DECORATION) ||
        !(item->window.dynamicFlags[localClientNum] & WINDOW_VISIBLE))
        return 0;
    if (!Item_PassesEnableRule(item))
        return 0;
    return Item_IsVisible(localClientNum, item);
}

// Each condition can only hide the menu, and the first that applies decides; the expression is
// evaluated last, once the flags have let the menu through.
int Menu_IsVisible(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    if (!menu || !(menu->window.dynamicFlags[lc] & WINDOW_VISIBLE))
        return 0;
    if (menu->window.ownerDrawFlags && !UI_OwnerDrawVisible(menu->window.ownerDrawFlags))
        return 0;
    const uint32_t staticFlags = static_cast<uint32_t>(menu->window.staticFlags);
    // The client game is asked about the scope only once it is initialized, so the order of these
    // tests must stay; the flash test below follows the same rule.
    if ((staticFlags & WINDOW_HIDDEN_DURING_SCOPE) && CL_IsCgameInitialized(lc) && CG_ScopeIsOverlayed(lc))
        return 0;
    if ((staticFlags & WINDOW_HIDDEN_DURING_FLASH) && CL_IsCgameInitialized(lc) && CG_Flashbanged(lc))
        return 0;
    if ((staticFlags & WINDOW_HIDDEN_DURING_UI) && CL_IsUIActive(0))
        return 0;
    if (!menu->visibleExp.numEntries || IsExpressionTrue(lc, &menu->visibleExp))
        return 1;
    if (UI_ScriptDebugLevel())
        Com_Printf(CON_CHANNEL_UI, "hiding the %s menu becuase the 'visible when' expression was false\n",
                   menu->window.name ? menu->window.name : "unnamed");
    return 0;
}
