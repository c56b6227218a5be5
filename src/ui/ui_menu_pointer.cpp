// The remote's pointer over the open menus: whether it is shown at all, and how its movement moves hover
// state and focus between items.
#include "ui/ui_runtime.h"

#include "client/client.h"
#include "core/dvar.h"
#include "platform/gpad.h"

namespace
{
// Turns the cursor position into hover and focus. Display_MouseMove chooses which open menus see
// the pointer, and Menu_HandleMouseMove runs their items' leave and enter steps and gives one item
// focus. Each window's dynamic flags, kept per local client, remember what the pointer is over, so
// a resting pointer does not run the enter scripts again. Menu_OverActiveItem only answers a
// question and changes nothing.
DvarKeptLookup s_pointerDisabledLookup{"wii_menuPointerDisabled"};
DvarKeptLookup s_forcePointerLookup{"wii_forceMenuPointer"};
DvarKeptLookup s_forceBuddyPointerLookup{"wii_forceBuddyPointer"};

bool Window_CountsAsShown(const windowDef_t* w, int localClientNum)
{
    return (w->dynamicFlags[localClientNum] & (WINDOW_VISIBLE | WINDOW_SHOWN_ASSET)) != 0;
}

bool UI_PointerValid(int localClientNum)
{
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    return port >= 0 && GPad_IsDPDValid(port);
}

bool Item_PassesRule(const itemDef_s* item, int rules, int flag)
{
    // An item with none of these rule bits passes; otherwise its variable decides.
    return !(item->dvarFlags & rules) || Item_EnableShowViaDvar(item, flag);
}

// A text item with text is active only over its text; any other item over its whole window.
bool Item_ActiveAreaContains(int localClientNum, itemDef_s* item, float x, float y)
{
    if (item->type != ITEM_TYPE_TEXT || !item->text)
        return true;
    const rectDef_s textArea = *Item_CorrectedTextRect(localClientNum, item);
    return Rect_ContainsPoint(localClientNum, &textArea, x, y);
}
} // namespace

int Wii_MenuPointerDisabled()
{
    // Frozen input disables the pointer whatever the variables say, even the forcing ones.
    if (Wii_IsInputFrozen())
        return 1;
    const dvar_s* disabled = Dvar_FindVarKept(&s_pointerDisabledLookup);
    const dvar_s* force = Dvar_FindVarKept(&s_forcePointerLookup);
    // The pointer stays enabled when either variable does not exist or the buddy pointer is
    // forced.
    if (!disabled || !force || Dvar_BoolValue(Dvar_FindVarKept(&s_forceBuddyPointerLookup)))
        return 0;
    // Forcing beats disabling: with both variables set the answer is 0.
    return Dvar_BoolValue(disabled) && !Dvar_BoolValue(force);
}

int Display_MouseMove(UiContext* dc)
{
    menuDef_t* focused = Menu_GetFocused(dc);
    // A focused popup takes the pointer alone, so hover in the menus beneath it stays as it was.
    if (focused && (focused->window.staticFlags & WINDOW_POPUP))
    {
        Menu_HandleMouseMove(dc, focused);
        return 1;
    }
    // Scripts the pointer runs may close menus: the walk re-reads the count at each step.
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        // If a script at index 4 leaves only two menus open, indices 3 and 2 are skipped and the
        // walk resumes at 1.
        if (i >= dc->openMenuCount)
            continue;
        menuDef_t* menu = dc->menuStack[i];
        // Stops at the first menu where an item took focus, or at a full-screen menu, so lower
        // menus do not react as well.
        if (Menu_HandleMouseMove(dc, menu) || menu->fullScreen)
            break;
    }
    return 1;
}

int Menu_HandleMouseMove(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    // Returns before any flag changes, so an item that was hovered stays marked until the pointer
    // is handled again.
    if (Wii_MenuPointerDisabled() || !dc->isCursorVisible || !menu ||
        !Window_CountsAsShown(&menu->window, lc) || Display_KeyBindPending())
        return 0;
    const float x = dc->cursor.x;
    const float y = dc->cursor.y;
    bool focusSet = false;
    // Leaving happens in the first pass, entering only in the second: every item the pointer left has
    // run its exit script before any item runs its enter script.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Goes from the last item to the first, so where items overlap the later one is offered
        // focus first.
        for (int i = menu->itemCount - 1; i >= 0; --i)
        {
            itemDef_s* item = menu->items[i];
            if (!Window_CountsAsShown(&item->window, lc) ||
                !Item_PassesRule(item, ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE, ITEM_DVAR_ENABLE) ||
                !Item_PassesRule(item, ITEM_DVAR_SHOW | ITEM_DVAR_HIDE, ITEM_DVAR_SHOW) ||
                !Item_IsVisible(lc, item))
                continue;
            if (Rect_ContainsPoint(lc, &item->window.rect, x, y))
            {
                if (pass == 1 && Item_ActiveAreaContains(lc, item, x, y) &&
                    IsVisible(item->window.dynamicFlags[lc]))
                {
                    Item_MouseEnter(dc, item, x, y);
                    // Once an item accepts focus no other is asked, though further items under the
                    // pointer still get their enter step.
                    if (!focusSet)
                        focusSet = Item_SetFocus(dc, item, x, y) != 0;
                }
            }
            else if (item->window.dynamicFlags[lc] & WINDOW_MOUSEOVER)
            {
                // The leave step runs while the hover flag is still set. Clearing the flag
                // afterwards keeps the second pass from running the exit script again.
                Item_MouseLeave(dc, item);
                Item_SetMouseOver(dc, item, 0);
            }
        }
    }
    return focusSet;
}

void Item_MouseEnter(UiContext* dc, itemDef_s* item, float x, float y)
{
    const int lc = dc->localClientNum;
    if (!UI_PointerValid(lc) || Wii_MenuPointerDisabled() || !item)
        return;
    if (!Item_PassesRule(item, ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE, ITEM_DVAR_ENABLE) ||
        !Item_IsVisible(lc, item))
        return;
    windowDef_t* w = &item->window;
    const rectDef_s textArea = *Item_CorrectedTextRect(lc, item);
    if (Rect_ContainsPoint(lc, &textArea, x, y))
    {
        // Each enter script runs only while its flag is clear, and the flag is then set. Arriving
        // straight over the text runs the text script first and then the window's.
        if (!(w->dynamicFlags[lc] & WINDOW_MOUSEOVERTEXT))
        {
            Item_RunScript(dc, item, item->mouseEnterText);
            Window_AddDynamicFlags(lc, w, WINDOW_MOUSEOVERTEXT);
        }
        if (!(w->dynamicFlags[lc] & WINDOW_MOUSEOVER))
        {
            Item_RunScript(dc, item, item->mouseEnter);
            Window_AddDynamicFlags(lc, w, WINDOW_MOUSEOVER);
        }
        return;
    }
    // The pointer has left the text but not the window, so only the text's exit script runs and
    // the item stays hovered.
    if (w->dynamicFlags[lc] & WINDOW_MOUSEOVERTEXT)
    {
        Item_RunScript(dc, item, item->mouseExitText);
        Window_RemoveDynamicFlags(lc, w, WINDOW_MOUSEOVERTEXT);
    }
    if (!(w->dynamicFlags[lc] & WINDOW_MOUSEOVER))
    {
        Item_RunScript(dc, item, item->mouseEnter);
        Window_AddDynamicFlags(lc, w, WINDOW_MOUSEOVER);
    }
    // Runs on each move outside the text area, not just on entry, because the list box needs the
    // current position.
    if (item->type == ITEM_TYPE_LISTBOX)
        Item_ListBox_MouseEnter(lc, item, x, y);
}

void Item_MouseLeave(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    if (!UI_PointerValid(lc) || Wii_MenuPointerDisabled() || !item)
        return;
    // The text's exit script runs before the window's, and only if the pointer was over the text.
    if (item->window.dynamicFlags[lc] & WINDOW_MOUSEOVERTEXT)
    {
        Item_RunScript(dc, item, item->mouseExitText);
        Window_RemoveDynamicFlags(lc, &item->window, WINDOW_MOUSEOVERTEXT);
    }
    // Not guarded by WINDOW_MOUSEOVER here: the caller tests that flag first and clears it
    // afterwards through Item_SetMouseOver.
    Item_RunScript(dc, item, item->mouseExit);
    Window_RemoveDynamicFlags(lc, &item->window, WINDOW_LB_LEFTARROW | WINDOW_LB_RIGHTARROW);
}

void Item_SetMouseOver(const UiContext* dc, itemDef_s* item, int focus)
{
    if (Wii_MenuPointerDisabled() || !item)
        return;
    if (focus)
        Window_AddDynamicFlags(dc->localClientNum, &item->window, WINDOW_MOUSEOVER);
    else
        Window_RemoveDynamicFlags(dc->localClientNum, &item->window, WINDOW_MOUSEOVER);
}

int Menu_OverActiveItem(int localClientNum, menuDef_t* menu, float x, float y)
{
    if (!menu || !Window_CountsAsShown(&menu->window, localClientNum) ||
        !Rect_ContainsPoint(localClientNum, &menu->window.rect, x, y))
        return 0;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        // Decorations never count as active, so a click over one alone does not make this menu the
        // target of an outside click.
        if (!Window_CountsAsShown(&item->window, localClientNum) ||
            (item->window.staticFlags & WINDOW_DECORATION) ||
            !Rect_ContainsPoint(localClientNum, &item->window.rect, x, y))
            continue;
        // Over a text item's window but beside its text, the search goes on, since another item
        // may lie there.
        if (Item_ActiveAreaContains(localClientNum, item, x, y))
            return 1;
    }
    return 0;
}
