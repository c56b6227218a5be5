// List boxes: how many rows fit, how far a list scrolls and where its thumb sits, what part of the list the
// pointer hovers, and the keys that move the cursor and the view, activate a row or reach the list's own
// key handlers. A list's rows come from its feeder (`special`). Main thread only.
#include "ui/ui_runtime.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "platform/gpad.h"
#include "ui/ui_expression_convert.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr float LB_SCROLLBAR_SIZE = 16.0f; // thickness of the bar and side of its arrows and thumb
constexpr float LB_FRAME = 2.0f;           // one unit of frame on each side of the rows
// The hover test reports at most one of these bits. The mask serves both to wipe the previous
// hover before storing a new one and to tell a press on the bar from a press on a row.
constexpr uint32_t LB_HOVER_FLAGS =
    WINDOW_LB_LEFTARROW | WINDOW_LB_RIGHTARROW | WINDOW_LB_THUMB | WINDOW_LB_PGUP | WINDOW_LB_PGDN;
constexpr int FEEDER_CONTROLLER_SELECT = 25; // told of the cursor before a row of it is activated

bool ListBox_IsHorizontal(const itemDef_s* item)
{
    return (item->window.staticFlags & WINDOW_HORIZONTAL) != 0;
}

// Rows and positions are ints that menus, scripts and the pointer move in steps; sums are made wide and
// brought back into an int, so a position at the edge of the range cannot wrap to the other end.
int ListBox_ClampToInt(int64_t v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The low bound is tested first, so hi must not be below lo; callers raise a negative upper bound
// to 0 before passing it.
int64_t ListBox_Clamp(int64_t v, int64_t lo, int64_t hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// An empty list gives 0 rather than -1, so cursor moves that clamp or wrap to the last row do not
// go negative.
int ListBox_Last(int count)
{
    return count > 1 ? count - 1 : 0;
}

bool ListBox_PointerValid(int localClientNum)
{
    // A local client without a controller has no pointer.
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    // The port is tested first, so the pad query does not get a negative index.
    return port >= 0 && GPad_IsDPDValid(port);
}

bool ListBox_ContainsPoint(int localClientNum, const itemDef_s* item, float x, float y, float w, float h,
                           float px, float py)
{
    // The part takes over the item's own alignment, so a sub-rectangle is placed on screen the
    // same way as the item it belongs to.
    const rectDef_s r = {x, y, w, h, item->window.rect.horzAlign, item->window.rect.vertAlign};
    return Rect_ContainsPoint(localClientNum, &r, px, py);
}

// K_BUTTON_A off the scroll bar: a press on the selected row activates it; with the pointer on another
// row the press selects that row first.
void Item_ListBox_ActivateRow(UiContext* dc, itemDef_s* item, listBoxDef_s* listBox, int count)
{
    const int lc = dc->localClientNum;
    if (item->special == static_cast<float>(FEEDER_CONTROLLER_SELECT))
    {
        UI_OverrideCursorPos(lc, item);
        UI_FeederSelection(lc, FEEDER_CONTROLLER_SELECT, item->cursorPos[lc]);
    }
    // A disabled row ends the press here, which also keeps the pointer's row from being selected
    // below.
    if (!UI_FeederItemEnabled(lc, item->special, item->cursorPos[lc]))
        return;
    // A nonzero result means the feeder has taken the press, so neither the script nor the
    // selection change follows.
    if (UI_FeederDoubleClick(lc, item->special, item->cursorPos[lc]))
        return;
    // Without a pointer the cursor's row is the only candidate. With one, the script runs when no
    // row is hovered (-1), or when the hovered row is the cursor's and lies within the view.
    if (Wii_MenuPointerDisabled())
        Item_RunScript(dc, item, listBox->doubleClick);
    else if (listBox->mousePos == -1 ||
             (listBox->mousePos == item->cursorPos[lc] && ListBox_HasValidCursorPos(lc, item)))
        Item_RunScript(dc, item, listBox->doubleClick);
    // With the cursor on 2 and the pointer on 5 of 8 rows, the script above is skipped and the
    // cursor moves to 5; the next press finds the two equal and can run it.
    if (listBox->mousePos >= 0 && listBox->mousePos != item->cursorPos[lc])
    {
        // The hover code caps mousePos at endPos, which is one past the last row in view, so the
        // row count is checked before a selected row is given up for it.
        if (item->cursorPos[lc] < 0 || listBox->mousePos < count)
            item->cursorPos[lc] = listBox->mousePos;
        UI_FeederSelection(lc, item->special, item->cursorPos[lc]);
    }
}

// K_BUTTON_A on the scroll bar moves the view; the thumb itself does nothing.
void Item_ListBox_ClickScrollBar(listBoxDef_s* listBox, int lc, int hover, int scrollmax, int viewmax)
{
    // The start is widened first, so adding or subtracting a whole page cannot overflow before the
    // clamp.
    const int64_t start = listBox->startPos[lc];
    // A vertical list uses the same flags, with the left arrow at its top and the right arrow at
    // its bottom. From start 4 with scrollmax 11 and viewmax 10, a page forward stops at 11 and a
    // page back stops at 0.
    if (hover & WINDOW_LB_LEFTARROW)
        listBox->startPos[lc] = ListBox_ClampToInt(start - 1 > 0 ? start - 1 : 0);
    else if (hover & WINDOW_LB_RIGHTARROW)
        listBox->startPos[lc] = ListBox_ClampToInt(start + 1 < scrollmax ? start + 1 : scrollmax);
    else if (hover & WINDOW_LB_PGUP)
        listBox->startPos[lc] = ListBox_ClampToInt(start - viewmax > 0 ? start - viewmax : 0);
    else if (hover & WINDOW_LB_PGDN)
        listBox->startPos[lc] = ListBox_ClampToInt(start + viewmax < scrollmax ? start + viewmax : scrollmax);
}

// The horizontal list's left and right keys; false for any other key.
bool Item_ListBox_HandleHorizontalKey(itemDef_s* item, listBoxDef_s* listBox, int lc, int key, int last,
                                      int scrollmax, int viewmax)
{
    const bool back = key == K_DPAD_LEFT || key == K_APAD_LEFT || key == K_LEFTARROW || key == K_KP_LEFTARROW;
    const bool forward =
        key == K_DPAD_RIGHT || key == K_APAD_RIGHT || key == K_RIGHTARROW || key == K_KP_RIGHTARROW;
    if (!back && !forward)
        return false;
    // Only the D-pad pages; the stick and the arrow keys still move one row when paging is on.
    const bool paged = listBox->usePaging && (key == K_DPAD_LEFT || key == K_DPAD_RIGHT);
    const int64_t step = paged ? viewmax : 1;
    if (!listBox->notselectable)
    {
        // The cursor stops at both ends here, while the vertical list's single steps wrap.
        // SetCursorPos then drags the view along and tells the feeder.
        const int64_t cursor = item->cursorPos[lc];
        const int64_t row =
            back ? (cursor - step > 0 ? cursor - step : 0) : (cursor + step < last ? cursor + step : last);
        Item_ListBox_SetCursorPos(lc, item, viewmax, ListBox_ClampToInt(row));
    }
    else
    {
        // With nothing to select, the same keys move the view instead, between 0 and scrollmax.
        const int64_t start = listBox->startPos[lc];
        const int64_t pos = back ? (start - step > 0 ? start - step : 0)
                                 : (start + step < scrollmax ? start + step : scrollmax);
        listBox->startPos[lc] = ListBox_ClampToInt(pos);
    }
    // The key counts as handled even when the list is already at its end, so an onKey handler for
    // a direction key is not reached in a horizontal list.
    return true;
}

// The vertical list's up and down keys; false for any other key.
bool Item_ListBox_HandleVerticalKey(UiContext* dc, itemDef_s* item, listBoxDef_s* listBox, int key, int last,
                                    int scrollmax, int viewmax)
{
    const int lc = dc->localClientNum;
    // This must come before the single-step test, which matches the same D-pad keys. A page move
    // returns without running onListboxSelectionChange.
    if (listBox->usePaging && (key == K_DPAD_UP || key == K_DPAD_DOWN))
    {
        Item_ListBox_Page(lc, item, last, scrollmax, viewmax, key == K_DPAD_UP ? -viewmax : viewmax);
        return true;
    }
    int delta;
    if (key == K_DPAD_UP || key == K_UPARROW || key == K_APAD_UP || key == K_KP_UPARROW)
        delta = -1;
    else if (key == K_DPAD_DOWN || key == K_DOWNARROW || key == K_APAD_DOWN || key == K_KP_DOWNARROW)
        delta = 1;
    else
        return false;
    Item_ListBox_Scroll(lc, item, last, scrollmax, viewmax, delta);
    // The script runs after the step, so it sees the new position. It also runs when nothing
    // moved, as when a list of one row wraps onto itself.
    if (item->onListboxSelectionChange)
        Item_RunScript(dc, item, item->onListboxSelectionChange);
    return true;
}
} // namespace

// Counts the rows that fit along the list's scrolling axis once the frame is taken off: a height
// of 202 with rows of 20 gives (202 - 2) / 20 = 10. An item that is not a list box gives 0, as do
// rows without a positive size.
int Item_ListBox_Viewmax(itemDef_s* item)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return 0;
    float size;
    float unit;
    if (ListBox_IsHorizontal(item))
    {
        size = item->window.rect.w - LB_FRAME;
        unit = listBox->elementWidth;
    }
    else
    {
        size = item->window.rect.h - LB_FRAME;
        unit = listBox->elementHeight;
    }
    // The negated comparison also catches NaN, which a plain size < 0 test would let through.
    if (!(size >= 0.0f))
        size = 0.0f;
    // Rows of no size, or of a negative one, fit no whole number of times.
    if (!(unit > 0.0f))
        return 0;
    return Expression_FloatToInt(size / unit);
}

// Gives the upper limit for the view's first row. With 10 rows fitting, a feeder of 20 gives 20 -
// 10 + 1 = 11, and a feeder of 5 gives -4, which is held at 0.
int Item_ListBox_MaxScroll(int localClientNum, itemDef_s* item)
{
    const int64_t count = UI_FeederCount(localClientNum, item->special);
    const int64_t scroll = count - Item_ListBox_Viewmax(item) + 1;
    return ListBox_ClampToInt(scroll > 0 ? scroll : 0);
}

// Maps startPos linearly onto the track between the two arrows and returns the thumb's leading
// edge. For a vertical list at y 0 with height 202 and a limit of 11, the track is 168 and the
// thumb travels 168 - 16 = 152, from 17 at start 0 to 169 at start 11. The thumb then ends at 185,
// just short of the lower arrow at 186.
float Item_ListBox_ThumbPosition(int localClientNum, itemDef_s* item)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return 0.0f;
    const int max = Item_ListBox_MaxScroll(localClientNum, item);
    const rectDef_s& r = item->window.rect;
    const bool horizontal = ListBox_IsHorizontal(item);
    const float track = (horizontal ? r.w : r.h) - 2.0f * LB_SCROLLBAR_SIZE - LB_FRAME;
    // A list that cannot scroll has a limit of 0; the zero step avoids the division and leaves the
    // thumb at the head of the track.
    const float step = max > 0 ? (track - LB_SCROLLBAR_SIZE) / static_cast<float>(max) : 0.0f;
    const float origin = horizontal ? r.x : r.y;
    return origin + 1.0f + LB_SCROLLBAR_SIZE + step * static_cast<float>(listBox->startPos[localClientNum]);
}

// Shares its calculation with the hover test, so a thumb drawn at this position is also the one
// the pointer hits.
float Item_ListBox_ThumbDrawPosition(UiContext* dc, itemDef_s* item)
{
    return Item_ListBox_ThumbPosition(dc->localClientNum, item);
}

// Splits the scroll bar into five rectangles and returns the flag of the one under the pointer, or
// 0 when it is off the bar or there is no usable pointer. Callers store the result straight into
// the item's dynamic flags.
int Item_ListBox_OverLB(int localClientNum, itemDef_s* item, float x, float y)
{
    if (!Item_GetListBoxDef(item))
        return 0;
    if (!ListBox_PointerValid(localClientNum) || Wii_MenuPointerDisabled())
        return 0;
    const rectDef_s& r = item->window.rect;
    const float s = LB_SCROLLBAR_SIZE;
    const float thumb = Item_ListBox_ThumbPosition(localClientNum, item);
    struct Part
    {
        float x, y, w, h;
        int flag;
    };
    Part parts[5];
    if (ListBox_IsHorizontal(item))
    {
        // A horizontal list has its bar along the bottom edge; a vertical one has it down the
        // right edge.
        const float barY = r.y + r.h - s;
        parts[0] = {r.x, barY, s, s, static_cast<int>(WINDOW_LB_LEFTARROW)};
        parts[1] = {r.x + r.w - s, barY, s, s, static_cast<int>(WINDOW_LB_RIGHTARROW)};
        parts[2] = {thumb, barY, s, s, static_cast<int>(WINDOW_LB_THUMB)};
        // The page areas are whatever the thumb leaves free between the arrows, so they grow and
        // shrink as it moves. At start 0 the one before the thumb is a single unit wide.
        parts[3] = {r.x + s, barY, thumb - (r.x + s), s, static_cast<int>(WINDOW_LB_PGUP)};
        parts[4] = {thumb + s, barY, (r.x + r.w - s) - (thumb + s), s, static_cast<int>(WINDOW_LB_PGDN)};
    }
    else
    {
        const float barX = r.x + r.w - s;
        parts[0] = {barX, r.y, s, s, static_cast<int>(WINDOW_LB_LEFTARROW)};
        parts[1] = {barX, r.y + r.h - s, s, s, static_cast<int>(WINDOW_LB_RIGHTARROW)};
        parts[2] = {barX, thumb, s, s, static_cast<int>(WINDOW_LB_THUMB)};
        parts[3] = {barX, r.y + s, s, thumb - (r.y + s), static_cast<int>(WINDOW_LB_PGUP)};
        parts[4] = {barX, thumb + s, s, (r.y + r.h - s) - (thumb + s), static_cast<int>(WINDOW_LB_PGDN)};
    }
    // The first hit wins, so where parts touch or overlap, the arrows and the thumb go before the
    // page areas.
    for (const Part& p : parts)
        if (ListBox_ContainsPoint(localClientNum, item, p.x, p.y, p.w, p.h, x, y))
            return p.flag;
    return 0;
}

// Refreshes the hover state that a later K_BUTTON_A reads: the flags for the scroll bar and
// mousePos for the rows. In a vertical list it also moves the cursor to the hovered row.
void Item_ListBox_MouseEnter(int localClientNum, itemDef_s* item, float x, float y)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    if (!ListBox_PointerValid(localClientNum) || Wii_MenuPointerDisabled())
    {
        // With -1, a press acts on the cursor's row instead of on a row the pointer last touched.
        listBox->mousePos = -1;
        return;
    }
    // The new part is OR-ed in, so without this clearing the flags of parts hovered earlier would
    // pile up.
    item->window.dynamicFlags[localClientNum] &= ~static_cast<int>(LB_HOVER_FLAGS);
    item->window.dynamicFlags[localClientNum] |= Item_ListBox_OverLB(localClientNum, item, x, y);
    // Over the bar the row state is left alone, so scrolling with the pointer does not change the
    // selection.
    if (item->window.dynamicFlags[localClientNum] & LB_HOVER_FLAGS)
        return;
    const rectDef_s& r = item->window.rect;
    const int start = listBox->startPos[localClientNum];
    const int end = listBox->endPos[localClientNum];
    if (ListBox_IsHorizontal(item))
    {
        // The cursor of a horizontal list does not follow the pointer; only image rows track it.
        if (listBox->elementStyle != 1)
            return;
        const float w = r.w - static_cast<float>(listBox->drawPadding);
        if (!ListBox_ContainsPoint(localClientNum, item, r.x, r.y, w, r.h - LB_SCROLLBAR_SIZE, x, y))
        {
            listBox->mousePos = -1;
            return;
        }
        // Columns are counted from the view's first row: 70 units into a list of 32-unit elements
        // is column 2, and with the view starting at 3 that is row 5.
        const int64_t row =
            static_cast<int64_t>(Expression_FloatToInt(floorf((x - r.x) / listBox->elementWidth))) + start;
        listBox->mousePos = ListBox_ClampToInt(row < end ? row : end);
        return;
    }
    const float h = r.h - static_cast<float>(listBox->drawPadding);
    if (!ListBox_ContainsPoint(localClientNum, item, r.x, r.y, r.w - LB_SCROLLBAR_SIZE, h, x, y))
    {
        listBox->mousePos = -1;
        return;
    }
    // The pointer and the list's top can have different vertical alignments, so both are converted
    // to placed coordinates before one is subtracted from the other.
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float py = ScrPlace_ApplyY(place, y, 4);
    const float ry = ScrPlace_ApplyY(place, r.y, r.vertAlign);
    // The floor matters near the top edge, where taking off 2 can leave a negative offset. That
    // gives the row just above the view, or -1 when the view starts at 0.
    const int64_t row =
        static_cast<int64_t>(Expression_FloatToInt(floorf((py - 2.0f - ry) / listBox->elementHeight))) + start;
    listBox->mousePos = ListBox_ClampToInt(row < end ? row : end);
    // A hovered -1 becomes cursor row 0. A row outside the view scrolls the list, because
    // SetCursorPos brings it in.
    if (!Wii_MenuPointerDisabled())
        Item_ListBox_SetCursorPos(localClientNum, item, Item_ListBox_Viewmax(item),
                                  listBox->mousePos > 0 ? listBox->mousePos : 0);
}

// Moves the cursor, shifts the view only as far as needed to show it, and tells the feeder. With
// viewmax 10 and the view at 3, row 2 pulls the start to 2, and row 15 pushes it to 6 so that rows
// 6 to 15 show. The row is stored without a range check, so callers must bound it first.
void Item_ListBox_SetCursorPos(int localClientNum, itemDef_s* item, int viewmax, int row)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    item->cursorPos[localClientNum] = row;
    int& start = listBox->startPos[localClientNum];
    if (start > row)
        start = row;
    // The row is the view's last when the view starts viewmax - 1 rows above it.
    if (static_cast<int64_t>(start) <= static_cast<int64_t>(row) - viewmax)
        start = ListBox_ClampToInt(static_cast<int64_t>(row) - viewmax + 1);
    // The feeder is told on each call, even when the row is the one already selected.
    UI_FeederSelection(localClientNum, item->special, row);
}

// Moves view and cursor by the same delta, so the cursor keeps its place on the page until an end
// is reached. With 20 rows, 10 fitting, the view at 0 and the cursor on 3, a page down gives 10
// and 13; the next gives 11 and 19, both clamped.
void Item_ListBox_Page(int localClientNum, itemDef_s* item, int last, int scrollmax, int viewmax, int delta)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    listBox->startPos[localClientNum] = ListBox_ClampToInt(ListBox_Clamp(
        static_cast<int64_t>(listBox->startPos[localClientNum]) + delta, 0, scrollmax > 0 ? scrollmax : 0));
    if (!listBox->notselectable)
    {
        const int64_t row = ListBox_Clamp(static_cast<int64_t>(item->cursorPos[localClientNum]) + delta, 0,
                                          last > 0 ? last : 0);
        // The cursor goes second, so SetCursorPos can correct the new view if clamping has left
        // the row outside it.
        Item_ListBox_SetCursorPos(localClientNum, item, viewmax, ListBox_ClampToInt(row));
    }
}

// Moves the cursor by delta and wraps at the ends, unlike paging, which clamps. Any overshoot
// lands exactly on the first or last row, however large delta is.
void Item_ListBox_Scroll(int localClientNum, itemDef_s* item, int last, int scrollmax, int viewmax, int delta)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    if (!listBox->notselectable)
    {
        // With a last row of 19, a step down from 19 goes to 0 and a step up from 0 goes to 19.
        // The sum is narrowed back to int only after both range tests.
        const int64_t row = static_cast<int64_t>(item->cursorPos[localClientNum]) + delta;
        if (row > last)
            Item_ListBox_SetCursorPos(localClientNum, item, viewmax, 0);
        else if (row < 0)
            Item_ListBox_SetCursorPos(localClientNum, item, viewmax, last);
        else
            Item_ListBox_SetCursorPos(localClientNum, item, viewmax, static_cast<int>(row));
        return;
    }
    // Without a selectable cursor the view itself moves; a step up from 0 lands on scrollmax.
    const int64_t start = static_cast<int64_t>(listBox->startPos[localClientNum]) + delta;
    if (start > last)
        listBox->startPos[localClientNum] = 0;
    else if (start < 0)
        listBox->startPos[localClientNum] = scrollmax;
    else
        listBox->startPos[localClientNum] = static_cast<int>(start);
}

// Returns 1 when the list has used the key and 0 when the caller may still act on it. Direction
// keys are tried first, then the fixed keys of the switch, and the item's own onKey handlers last.
int Item_ListBox_HandleKey(UiContext* dc, itemDef_s* item, int key, int down, int force)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return 0;
    // This one list leaves K_BUTTON_A to its caller, whether or not it has focus and even when
    // force is set.
    if (key == K_BUTTON_A && item->window.name && !strcmp(item->window.name, "onlineFriendList"))
        return 0;
    const int lc = dc->localClientNum;
    // force lets a caller drive a list that does not have the focus.
    if (!force && !(item->window.dynamicFlags[lc] & WINDOW_HASFOCUS))
        return 0;
    UI_OverrideCursorPos(lc, item);
    // The limits are computed once per key and handed down, so the helpers all work from the same
    // row count and view size.
    const int count = UI_FeederCount(lc, item->special);
    const int last = ListBox_Last(count);
    const int scrollmax = Item_ListBox_MaxScroll(lc, item);
    const int viewmax = Item_ListBox_Viewmax(item);
    // Only the directions along the list's own axis are taken here. Left and right in a vertical
    // list, or up and down in a horizontal one, fall through to the onKey handlers.
    if (ListBox_IsHorizontal(item))
    {
        if (Item_ListBox_HandleHorizontalKey(item, listBox, lc, key, last, scrollmax, viewmax))
            return 1;
    }
    else if (Item_ListBox_HandleVerticalKey(dc, item, listBox, key, last, scrollmax, viewmax))
        return 1;

    switch (key)
    {
    case K_BUTTON_A:
        // The hover flags come from the last pointer update. A press with any of them set goes to
        // the bar alone, so it cannot activate a row.
        if (const int hover = item->window.dynamicFlags[lc] & static_cast<int>(LB_HOVER_FLAGS))
            Item_ListBox_ClickScrollBar(listBox, lc, hover, scrollmax, viewmax);
        else
            Item_ListBox_ActivateRow(dc, item, listBox, count);
        return 1;
    case K_PGDN:
    case K_KP_PGDN:
        Item_ListBox_Page(lc, item, last, scrollmax, viewmax, viewmax);
        return 1;
    case K_PGUP:
    case K_KP_PGUP:
        Item_ListBox_Page(lc, item, last, scrollmax, viewmax, -viewmax);
        return 1;
    case K_HOME:
    case K_KP_HOME:
        // The script command is reused for the key; it takes no arguments, so null is passed.
        Script_FeederTop(dc, item, nullptr);
        return 1;
    case K_END:
    case K_KP_END:
        Script_FeederBottom(dc, item, nullptr);
        return 1;
    default:
        break;
    }
    // The first handler for the key wins; later ones for the same key are not run.
    for (const ItemKeyHandler* handler = item->onKey; handler; handler = handler->next)
    {
        if (handler->key == key)
        {
            Item_RunScript(dc, item, handler->action);
            return 1;
        }
    }
    return 0;
}

// endPos is exclusive: with a start of 5 and an end of 15, cursors 5 to 14 are in view. Row
// activation relies on this to avoid running the script for a selected row that has been scrolled
// away.
int ListBox_HasValidCursorPos(int localClientNum, itemDef_s* item)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return 0;
    const int cursor = item->cursorPos[localClientNum];
    return listBox->startPos[localClientNum] <= cursor && cursor < listBox->endPos[localClientNum];
}

// Selects a row in each item of the menu that uses the feeder. A given menu takes precedence over
// the name, and with neither the focused menu is used; if none is found, nothing changes.
void Menu_SetFeederSelection(UiContext* dc, menuDef_t* menu, int feeder, int index, const char* name)
{
    if (!menu)
        menu = name ? Menus_FindByName(dc, name) : Menu_GetFocused(dc);
    if (!menu)
        return;
    const int lc = dc->localClientNum;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        if (item->special != static_cast<float>(feeder))
            continue;
        // The index is stored as given, without a check against the feeder's count, and before the
        // feeder is told. Items on this feeder that are not list boxes get both steps too.
        item->cursorPos[lc] = index;
        UI_FeederSelection(lc, item->special, index);
        listBoxDef_s* listBox = Item_GetListBoxDef(item);
        if (!listBox)
            continue;
        // The view only moves up to reach the row here; unlike SetCursorPos, a row below the view
        // leaves the start where it is.
        if (index == 0)
        {
            // Written again after the feeder call, so the cursor and the view both end at 0
            // whatever that call did to the item.
            item->cursorPos[lc] = 0;
            listBox->startPos[lc] = 0;
        }
        else if (listBox->startPos[lc] > index)
            listBox->startPos[lc] = index;
    }
}

void Script_FeederTop(UiContext* dc, itemDef_s* item, const char** /*args*/)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    const int lc = dc->localClientNum;
    // The view is reset before the selectable test, so lists without a cursor also return to the
    // top.
    listBox->startPos[lc] = 0;
    if (listBox->notselectable)
        return;
    item->cursorPos[lc] = 0;
    UI_FeederSelection(lc, item->special, 0);
}

void Script_FeederBottom(UiContext* dc, itemDef_s* item, const char** /*args*/)
{
    listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
        return;
    const int lc = dc->localClientNum;
    if (listBox->notselectable)
    {
        // With no cursor to drag the view down, it is set straight to its scroll limit.
        listBox->startPos[lc] = Item_ListBox_MaxScroll(lc, item);
        return;
    }
    // Selecting the last row brings the view along: with 20 rows, 10 fitting and the view at 0,
    // the cursor goes to 19 and the start to 10. An empty list selects row 0.
    Item_ListBox_SetCursorPos(lc, item, Item_ListBox_Viewmax(item),
                              ListBox_Last(UI_FeederCount(lc, item->special)));
}
