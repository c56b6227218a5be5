// The menu context's set-up, the lookups of menus and items by name and group, and the accessors, type
// tests and geometry over the compiled menu records.
#include "ui/ui_cgame.h"
#include "ui/ui_menus.h"

#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/string_table.h"

#include <cstring>

namespace
{
// Whether the item's name or group matches: a prefix of prefixLen characters when wildcard, else the
// whole of name; both ignore case. A missing name or group never matches on that field.
bool Item_MatchesGroup(const itemDef_s* item, const char* name, bool wildcard, int prefixLen)
{
    const char* fields[] = {item->window.name, item->window.group};
    for (const char* field : fields)
    {
        if (!field)
            continue;
        // Both comparisons return 0 on a match, hence the negation. One hit on either field is
        // enough, so an item whose name and group both match still counts once.
        if (wildcard ? !I_strnicmp(field, name, prefixLen) : !I_stricmp(field, name))
            return true;
    }
    return false;
}
} // namespace

void Menu_Setup(UiContext* dc)
{
    COM_TRACE_CALL();
    // Only the counts are reset, not the entries of Menus: the lookups stop at menuCount, so old
    // pointers beyond it are not reached.
    dc->menuCount = 0;
    dc->openMenuCount = 0;
    StringTable_GetAsset("video/subtitles.csv", &dc->cinematicSubtitles);
    UILocalVar_Init(&dc->localVars);
}

int Menu_Count(UiContext* dc)
{
    return dc->menuCount;
}

// Walks the menus in list order, ignoring case, so of two menus with the same name the earlier one
// is returned. Null when nothing matches.
menuDef_t* Menus_FindByName(const UiContext* dc, const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < dc->menuCount; ++i)
    {
        menuDef_t* menu = dc->Menus[i];
        if (menu->window.name && !I_stricmp(menu->window.name, name))
            return menu;
    }
    return nullptr;
}

// Matches the whole name only: unlike the group lookups below, it ignores the item's group and
// gives '*' no special meaning.
itemDef_s* Menu_FindItemByName(menuDef_t* menu, const char* name)
{
    if (!menu || !name)
        return nullptr;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        if (item->window.name && !I_stricmp(item->window.name, name))
            return item;
    }
    return nullptr;
}

int Menu_ItemsMatchingGroup(menuDef_t* menu, const char* name)
{
    if (!menu || !name)
        return 0;
    // The first '*' ends the pattern, and whatever follows it is ignored: "btn_*" and "btn_*x"
    // both give a prefixLen of 4 and match "BTN_ok".
    const char* star = strchr(name, '*');
    const int prefixLen = star ? static_cast<int>(star - name) : 0;
    int count = 0;
    for (int i = 0; i < menu->itemCount; ++i)
        if (Item_MatchesGroup(menu->items[i], name, star != nullptr, prefixLen))
            ++count;
    return count;
}

// The index counts matching items from 0, not positions in the menu: if items 2, 5 and 7 match,
// index 1 returns item 5. The matching is that of Menu_ItemsMatchingGroup, so valid indices run
// from 0 to its result minus 1; others, negative ones included, give null.
itemDef_s* Menu_GetMatchingItemByNumber(menuDef_t* menu, int index, const char* name)
{
    if (!menu || !name)
        return nullptr;
    const char* star = strchr(name, '*');
    const int prefixLen = star ? static_cast<int>(star - name) : 0;
    int count = 0;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        if (!Item_MatchesGroup(item, name, star != nullptr, prefixLen))
            continue;
        if (count == index)
            return item;
        ++count;
    }
    return nullptr;
}

// ---- accessors -----------------------------------------------------------------------------------

void Window_SetDynamicFlags(int localClientNum, windowDef_t* w, int flags)
{
    // Replaces the client's whole set of flags; the add and remove functions below leave the other
    // bits as they are.
    w->dynamicFlags[localClientNum] = flags;
}

void Window_AddDynamicFlags(int localClientNum, windowDef_t* w, int flags)
{
    w->dynamicFlags[localClientNum] |= flags;
}

void Window_RemoveDynamicFlags(int localClientNum, windowDef_t* w, int flags)
{
    // A window that is not visible cannot hold focus.
    if (flags & WINDOW_VISIBLE)
        flags |= WINDOW_HASFOCUS;
    w->dynamicFlags[localClientNum] &= ~flags;
}

bool IsVisible(int flags)
{
    // A window that is fading out still has its visible bit set, but already counts as not visible
    // here.
    return (flags & WINDOW_VISIBLE) && !(flags & WINDOW_FADINGOUT);
}

void Menu_SetCursorItem(int localClientNum, menuDef_t* menu, int index)
{
    menu->cursorItem[localClientNum] = index;
}

void Item_SetTextRect(int localClientNum, itemDef_s* item, const rectDef_s* rect)
{
    item->textRect[localClientNum] = *rect;
}

rectDef_s* Item_CorrectedTextRect(int localClientNum, itemDef_s* item)
{
    // Shared by every caller: the next call overwrites it.
    static rectDef_s corrected;
    // Cleared first, so that a null item gives an empty rectangle and not the previous caller's
    // result.
    corrected = {};
    if (!item)
        return &corrected;
    // Works on a copy, so the item's own y stays the baseline: a stored y of 100 with a height of
    // 12 is returned as 88. A width of 0 marks text not measured yet, as Item_SetScreenCoords
    // leaves it, and y is then not shifted.
    corrected = item->textRect[localClientNum];
    // textRect's y is the baseline once measured; the text's top is a height above it.
    if (corrected.w != 0.0f)
        corrected.y -= corrected.h;
    return &corrected;
}

// Computes rect afresh from rectClient, which is relative to the given origin, so repeated calls
// do not add up. With x 100, a border of size 2 and a rectClient.x of 10, rect.x becomes 112.
void Item_SetScreenCoords(int localClientNum, itemDef_s* item, float x, float y, int horzAlign, int vertAlign)
{
    if (!item)
        return;
    windowDef_t& w = item->window;
    if (w.border)
    {
        x += w.borderSize;
        y += w.borderSize;
    }
    w.rect.x = w.rectClient.x + x;
    w.rect.y = w.rectClient.y + y;
    w.rect.w = w.rectClient.w;
    w.rect.h = w.rectClient.h;
    // The caller's alignment is inherited only when both of the item's codes are 0. If just one is
    // set, both come from the item, the 0 included.
    if (w.rectClient.horzAlign == 0 && w.rectClient.vertAlign == 0)
    {
        w.rect.horzAlign = static_cast<uint8_t>(horzAlign);
        w.rect.vertAlign = static_cast<uint8_t>(vertAlign);
    }
    else
    {
        w.rect.horzAlign = w.rectClient.horzAlign;
        w.rect.vertAlign = w.rectClient.vertAlign;
    }
    // Painting measures the text again.
    item->textRect[localClientNum].w = 0.0f;
    item->textRect[localClientNum].h = 0.0f;
}

// Places the items again from the menu's current rect, so it has to run after that rect changes.
// The menu's border shifts the origin here, and an item's own border is added on top in
// Item_SetScreenCoords.
void Menu_UpdatePosition(int localClientNum, menuDef_t* menu)
{
    if (!menu)
        return;
    const windowDef_t& w = menu->window;
    float x = w.rect.x;
    float y = w.rect.y;
    if (w.border)
    {
        x += w.borderSize;
        y += w.borderSize;
    }
    for (int i = 0; i < menu->itemCount; ++i)
        Item_SetScreenCoords(localClientNum, menu->items[i], x, y, w.rect.horzAlign, w.rect.vertAlign);
}

// ---- type tests and type data --------------------------------------------------------------------

bool Item_IsEditFieldDef(itemDef_s* item)
{
    // Tests dataType, whereas Item_IsTextField tests type and accepts only the fields that take
    // typed text.
    return Item_DataTypeHasEditField(item->dataType);
}

bool Item_IsTextField(const itemDef_s* item)
{
    switch (item->type)
    {
    case ITEM_TYPE_EDITFIELD:
    case ITEM_TYPE_NUMERICFIELD:
    case ITEM_TYPE_VALIDFILEFIELD:
    case ITEM_TYPE_DECIMALFIELD:
    case ITEM_TYPE_UPREDITFIELD:
        return true;
    default:
        return false;
    }
}

listBoxDef_s* Item_GetListBoxDef(itemDef_s* item)
{
    // A mismatch is reported and gives null, so callers must check the result.
    if (item->dataType == ITEM_TYPE_LISTBOX)
        return item->typeData.listBox;
    Com_PrintError(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n");
    return nullptr;
}

editFieldDef_s* Item_GetEditFieldDef(itemDef_s* item)
{
    if (Item_IsEditFieldDef(item))
        return item->typeData.editField;
    Com_PrintError(CON_CHANNEL_UI,
                   "Menu Error: Expecting type: ITEM_TYPE_EDITFIELD, ITEM_TYPE_NUMERICFIELD, "
                   "ITEM_TYPE_DECIMALFIELD, ITEM_TYPE_VALIDFILEFIELD, ITEM_TYPE_UPREDITFIELD, "
                   "ITEM_TYPE_YESNO, ITEM_TYPE_BIND, ITEM_TYPE_SLIDER, or ITEM_TYPE_TEXT\n");
    return nullptr;
}

multiDef_s* Item_GetMultiDef(itemDef_s* item)
{
    // Unlike the two accessors above, this does not look at dataType: the caller must already know
    // that the item holds a multi.
    return item->typeData.multi;
}

// ---- geometry and colour -------------------------------------------------------------------------

bool Rect_ContainsPoint(int localClientNum, const rectDef_s* rect, float x, float y)
{
    if (!rect)
        return false;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    // The point is in virtual units of the whole screen; the rectangle is placed by its own codes.
    const float px = ScrPlace_ApplyX(place, x, 4);
    const float py = ScrPlace_ApplyY(place, y, 4);
    float left = rect->x;
    float top = rect->y;
    float w = rect->w;
    float h = rect->h;
    // Adjusts the local copies in place, so the caller's rectangle keeps its virtual units.
    ScrPlace_ApplyRect(place, &left, &top, &w, &h, rect->horzAlign, rect->vertAlign);
    // All four edges are inclusive: a point on the border shared by two adjacent rectangles is in
    // both.
    return px >= left && px <= left + w && py >= top && py <= top + h;
}

void LerpColor(const float* a, const float* b, float* out, float t)
{
    for (int i = 0; i < 4; ++i)
    {
        // t itself is not limited, only the result: from 0.2 to 0.8, a t of 0.5 gives 0.5, while a
        // t of 2 gives 1.4, cut to 1.
        float c = a[i] + t * (b[i] - a[i]);
        if (c < 0.0f)
            c = 0.0f;
        else if (c > 1.0f)
            c = 1.0f;
        // Written only after both inputs of this component are read, so out may be the same array
        // as a or b.
        out[i] = c;
    }
}
