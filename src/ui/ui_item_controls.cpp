// The painters of the items that are more than a line of text: sliders, list boxes with their scroll bars,
// rows and highlights, owner-drawn items and the console's game message windows. Each only queues 2-D
// render commands in the local client's view placement.
#include "ui/ui_runtime.h"

#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/com_print.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_ownerdraw.h"

#include <cmath>

namespace
{
// Turns menu items into pictures, filled rectangles and text, taking positions from the item's
// rectangle and art from sharedUiInfo.assets. Item_ListBox_Paint asks the feeder for a row count,
// settles the cursor, draws the scroll bar and passes the rows to a painter by orientation and
// element style. The row painters also write endPos and drawPadding back to the list box, so
// painting updates scroll state as well as drawing. Item_OwnerDraw_Paint likewise stores the
// frame's fade in the item before it calls UI_OwnerDraw. Start, end, cursor and dynamic flags are
// kept per local client.
constexpr float SCROLLBAR_SIZE = 16.0f; // arrows and thumb, square
constexpr float SLIDER_WIDTH = 96.0f;
constexpr float SLIDER_HEIGHT = 16.0f;
constexpr float SLIDER_THUMB_WIDTH = 10.0f;
constexpr float SLIDER_THUMB_HEIGHT = 20.0f;
// Passed as the character limit for a list without columns, whose single cell shows its whole
// text.
constexpr int NO_CHAR_LIMIT = 0x7FFFFFFF;
// Feeders whose lists paint the highlight of their focused selected row over its text as well.
constexpr float FEEDER_HIGHLIGHT_OVER_TEXT_A = 50.0f;
// Compared exactly with the item's special, a float that holds the feeder's number; small whole
// numbers are exact in a float.
constexpr float FEEDER_HIGHLIGHT_OVER_TEXT_B = 52.0f;

bool Item_HasVisibleFocus(int localClientNum, const itemDef_s* item)
{
    const int flags = item->window.dynamicFlags[localClientNum];
    // Focus alone is not enough: a hidden item may still carry the focus flag and must not pulse.
    return IsVisible(flags) && (flags & WINDOW_HASFOCUS);
}

void Item_FocusPulseColor(const UiContext* dc, const itemDef_s* item, float* color)
{
    float focus[4];
    // The focus colour belongs to the parent menu, so the items of one menu pulse alike.
    UI_ColorFromBytes(item->parent->focusColor, focus);
    UI_PulseColor(dc, focus, color);
}

const ScreenPlacement* UI_ViewPlacement(int localClientNum)
{
    return &scrPlaceView[localClientNum];
}

// A picture placed with the item rectangle's alignment bytes; no colour draws it untinted.
void Item_DrawPic(int localClientNum, const itemDef_s* item, float x, float y, float w, float h,
                  const float* color, Material* material)
{
    const rectDef_s& r = item->window.rect;
    UI_DrawHandlePic(UI_ViewPlacement(localClientNum), x, y, w, h, r.horzAlign, r.vertAlign, color, material);
}

// The row's picture and, for the selected row, its frame in the window's border colour.
void Item_ListBox_PaintImageRow(int localClientNum, itemDef_s* item, const listBoxDef_s* listPtr, float x,
                                float y, int row)
{
    // The picture sits one unit inside the cell on each side, hence two units off its width and
    // height. A row without a picture can still get its selection frame.
    if (Material* image = UI_FeederItemImage(item->special, row))
        Item_DrawPic(localClientNum, item, x + 1.0f, y + 1.0f, listPtr->elementWidth - 2.0f,
                     listPtr->elementHeight - 2.0f, nullptr, image);
    // Focus is not asked for here, so the selected picture stays framed while another item has the
    // focus.
    if (row == item->cursorPos[localClientNum])
    {
        float borderColor[4];
        UI_ColorFromBytes(item->window.borderColor, borderColor);
        const rectDef_s& r = item->window.rect;
        UI_DrawRect(UI_ViewPlacement(localClientNum), x, y, listPtr->elementWidth - 1.0f,
                    listPtr->elementHeight - 1.0f, r.horzAlign, r.vertAlign, item->window.borderSize,
                    borderColor);
    }
}

void Item_ListBox_PaintHorizontal(UiContext* dc, itemDef_s* item, listBoxDef_s* listPtr, int count)
{
    const int lc = dc->localClientNum;
    const CachedAssets_t& assets = sharedUiInfo.assets;
    const rectDef_s& r = item->window.rect;

    // The scroll bar along the bottom edge.
    const float barY = r.y + r.h - 17.0f;
    // The bar is built from left to right with small overlaps, so no gap shows between the pieces.
    // With r.x 0 and r.w 200 the left arrow starts at 1, the track covers 16 to 185 and the right
    // arrow starts at 183.
    float x = r.x + 1.0f;
    Item_DrawPic(lc, item, x, barY, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarArrowLeft);
    x += 15.0f;
    const float track = r.w - 32.0f;
    Item_DrawPic(lc, item, x, barY, track + 1.0f, SCROLLBAR_SIZE, nullptr, assets.scrollBar);
    x += track - 1.0f;
    Item_DrawPic(lc, item, x, barY, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarArrowRight);
    float thumb = Item_ListBox_ThumbDrawPosition(dc, item);
    // Keeps the thumb one unit clear of the right arrow: with the arrow at 183 the thumb starts at
    // 166 at most and ends at 182.
    if (thumb > x - 17.0f)
        thumb = x - 17.0f;
    Item_DrawPic(lc, item, thumb, barY, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarThumb);

    // Image rows side by side; a horizontal list has no text rows.
    listPtr->endPos[lc] = listPtr->startPos[lc];
    x = r.x + 1.0f;
    const float y = r.y + 1.0f;
    float remaining = r.w - 2.0f;
    // The width is tested after a row is drawn, so the first row appears even when it is wider
    // than the list.
    for (int row = listPtr->startPos[lc]; row < count; ++row)
    {
        Item_ListBox_PaintImageRow(lc, item, listPtr, x, y, row);
        remaining -= listPtr->elementWidth;
        // With 200 units and elements 50 wide, four rows are drawn from row 0. The fourth leaves 0
        // and breaks before the increment, so endPos is 3, the last row drawn. If the rows run out
        // first, endPos is one past the last.
        if (remaining < listPtr->elementWidth)
        {
            // The padding here is the unused width itself, while the vertical lists store how much
            // of the next row is lacking. It is written when the extent cuts the list and
            // otherwise keeps its earlier value.
            listPtr->drawPadding = Expression_FloatToInt(remaining);
            break;
        }
        x += listPtr->elementWidth;
        ++listPtr->endPos[lc];
    }
}

void Item_ListBox_PaintVerticalScrollBar(UiContext* dc, itemDef_s* item, listBoxDef_s* listPtr)
{
    const int lc = dc->localClientNum;
    const CachedAssets_t& assets = sharedUiInfo.assets;
    const rectDef_s& r = item->window.rect;
    // Sixteen units of bar and one of margin. PaintBackground and PaintHighlight size their rows
    // to end at this same x.
    const float x = r.x + r.w - 17.0f;
    // The same overlapping build as the horizontal bar, from top to bottom. With r.y 0 and r.h 120
    // the up arrow starts at 1, the track covers 16 to 105 and the down arrow starts at 103.
    float y = r.y + 1.0f;
    Item_DrawPic(lc, item, x, y, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarArrowUp);
    y += 15.0f;
    // The row painters set this again, so a list with noScrollBars, which skips this method, still
    // starts its count afresh.
    listPtr->endPos[lc] = listPtr->startPos[lc];
    const float track = r.h - 32.0f;
    Item_DrawPic(lc, item, x, y, SCROLLBAR_SIZE, track + 1.0f, nullptr, assets.scrollBar);
    y += track - 1.0f;
    Item_DrawPic(lc, item, x, y, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarArrowDown);
    float thumb = Item_ListBox_ThumbDrawPosition(dc, item);
    // With the down arrow at 103 the thumb starts at 86 at most, one unit clear of it.
    if (thumb > y - 17.0f)
        thumb = y - 17.0f;
    Item_DrawPic(lc, item, x, thumb, SCROLLBAR_SIZE, SCROLLBAR_SIZE, nullptr, assets.scrollBarThumb);
}

// Rows one above the other, each a picture; endPos ends one past the last row drawn.
void Item_ListBox_PaintImageRows(int lc, itemDef_s* item, listBoxDef_s* listPtr, int count)
{
    const rectDef_s& r = item->window.rect;
    const float x = r.x + 1.0f;
    float y = r.y + 1.0f;
    float remaining = r.h - 2.0f;
    listPtr->endPos[lc] = listPtr->startPos[lc];
    for (int row = listPtr->startPos[lc]; row < count; ++row)
    {
        Item_ListBox_PaintImageRow(lc, item, listPtr, x, y, row);
        // Counted before the cut is tested, unlike in the text rows: 100 units with rows 30 high
        // draw rows 0, 1 and 2 and leave endPos at 3.
        ++listPtr->endPos[lc];
        remaining -= listPtr->elementHeight;
        if (remaining < listPtr->elementHeight)
        {
            // How much the next row lacks: 100 units less three rows of 30 leave 10, so the
            // padding is 20.
            listPtr->drawPadding = Expression_FloatToInt(listPtr->elementHeight - remaining);
            break;
        }
        y += listPtr->elementHeight;
    }
}

// Rows one above the other, each its background, the highlight when selected and focused, and its cells;
// endPos ends at the last row drawn when the extent cuts the list.
void Item_ListBox_PaintTextRows(int lc, itemDef_s* item, listBoxDef_s* listPtr, int count)
{
    const rectDef_s& r = item->window.rect;
    const float x = r.x + 1.0f;
    float y = r.y + 1.0f;
    float remaining = r.h - 2.0f;
    // Tests the focus flag without the visible one, unlike the colour of sliders and owner draws.
    const bool focused = (item->window.dynamicFlags[lc] & WINDOW_HASFOCUS) != 0;
    const bool highlightOverText =
        item->special == FEEDER_HIGHLIGHT_OVER_TEXT_A || item->special == FEEDER_HIGHLIGHT_OVER_TEXT_B;
    listPtr->endPos[lc] = listPtr->startPos[lc];
    for (int row = listPtr->startPos[lc]; row < count; ++row)
    {
        const bool selected = row == item->cursorPos[lc];
        // Order matters within a row: background, highlight, then cells, since each is drawn over
        // what came before.
        Item_ListBox_PaintBackground(lc, item, x, y, row);
        if (selected && focused)
            Item_ListBox_PaintHighlight(lc, item, x, y);
        if (listPtr->numColumns > 0)
        {
            for (int col = 0; col < listPtr->numColumns; ++col)
            {
                const columnInfo_s& column = listPtr->columnInfo[col];
                // A column's position counts from the row's left edge, and its index is what the
                // feeder is asked for, so the columns must be in the feeder's order.
                Item_ListBox_PaintTextElem(
                    lc, item, row, col, column.maxChars, column.alignment, x + static_cast<float>(column.pos),
                    y, static_cast<float>(column.width), listPtr->elementHeight, selected);
            }
        }
        else
        {
            Item_ListBox_PaintTextElem(lc, item, row, 0, NO_CHAR_LIMIT, 0, x, y, listPtr->elementWidth,
                                       listPtr->elementHeight, selected);
        }
        // The second pass lies over the text and repeats the whole highlight, so a translucent
        // colour shows stronger in these lists.
        if (highlightOverText && selected && focused)
            Item_ListBox_PaintHighlight(lc, item, x, y);
        remaining -= listPtr->elementHeight;
        // The break comes before the increment: 100 units with rows 30 high draw rows 0, 1 and 2
        // but leave endPos at 2.
        if (remaining < listPtr->elementHeight)
        {
            listPtr->drawPadding = Expression_FloatToInt(listPtr->elementHeight - remaining);
            break;
        }
        ++listPtr->endPos[lc];
        y += listPtr->elementHeight;
    }
}
} // namespace

void Item_Slider_Paint(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    float color[4];
    if (Item_HasVisibleFocus(lc, item))
        Item_FocusPulseColor(dc, item, color);
    else
        UI_ColorFromBytes(item->window.foreColor, color);

    const rectDef_s& r = item->window.rect;
    float x = r.x + item->textalignx;
    // The low two bits place the bar across the item and the next two place it down the item. In a
    // rectangle 200 wide a centred bar starts 52 units in, (200 - 96) / 2.
    switch (item->textAlignMode & 3)
    {
    case 1:
        x += (r.w - SLIDER_WIDTH) / 2.0f;
        break;
    case 2:
    case 3:
        x += r.w - SLIDER_WIDTH;
        break;
    default:
        break;
    }
    float y = r.y + item->textaligny;
    switch (item->textAlignMode & 0xC)
    {
    case 12:
        y += r.h - SLIDER_HEIGHT;
        break;
    case 8:
        y += (r.h - SLIDER_HEIGHT) / 2.0f;
        break;
    default:
        break;
    }
    const CachedAssets_t& assets = sharedUiInfo.assets;
    Item_DrawPic(lc, item, x, y, SLIDER_WIDTH, SLIDER_HEIGHT, color, assets.sliderBar);
    // The thumb's centre is worked out from the item, not from the x found above, so a change to
    // the bar's alignment here must be matched in Item_Slider_ThumbPosition.
    const float thumb = Item_Slider_ThumbPosition(lc, item);
    // Half the thumb's width turns its centre into a left edge, and 2 units up centres a thumb 20
    // high on a bar 16 high.
    Item_DrawPic(lc, item, thumb - SLIDER_THUMB_WIDTH / 2.0f, y - 2.0f, SLIDER_THUMB_WIDTH,
                 SLIDER_THUMB_HEIGHT, color, assets.sliderThumb);
}

void Item_ListBox_Paint(UiContext* dc, itemDef_s* item)
{
    listBoxDef_s* listPtr = Item_GetListBoxDef(item);
    if (!listPtr)
        return;
    const int lc = dc->localClientNum;
    // Read once and used for the whole paint, so the row loops work to one fixed count.
    const int count = UI_FeederCount(lc, item->special);
    // This path leaves before the cursor override and the noScrollBars test, so neither applies to
    // a horizontal list.
    if (item->window.staticFlags & WINDOW_HORIZONTAL)
    {
        Item_ListBox_PaintHorizontal(dc, item, listPtr, count);
        return;
    }
    // Must precede the rows, which compare their index with cursorPos to find the selected one.
    UI_OverrideCursorPos(lc, item);
    if (!listPtr->noScrollBars)
        Item_ListBox_PaintVerticalScrollBar(dc, item, listPtr);
    if (listPtr->elementStyle == 1)
        Item_ListBox_PaintImageRows(lc, item, listPtr, count);
    else
        Item_ListBox_PaintTextRows(lc, item, listPtr, count);
}

void Item_ListBox_PaintBackground(int localClientNum, itemDef_s* item, float x, float y, int row)
{
    // A window with a style of its own gets no row backgrounds.
    if (item->window.style != 0)
        return;
    // Read without a check: the caller has already made sure through Item_GetListBoxDef that the
    // item is a list box.
    const listBoxDef_s* listPtr = item->typeData.listBox;
    float color[4];
    UI_FeederBackColor(localClientNum, item, item->special, row, &color);
    // Rows start at r.x + 1 and the background 2 further in, so it ends at r.x + r.w - 17, where
    // the vertical scroll bar begins. The room is left even when the bar is not drawn.
    const float w = item->window.rect.w - 20.0f;
    const float rowHeight = listPtr->elementHeight;
    if (listPtr->backgroundItemListbox)
    {
        Item_DrawPic(localClientNum, item, x + 2.0f, y + rowHeight / 7.0f, w, rowHeight - 2.0f, color,
                     listPtr->backgroundItemListbox);
    }
    else
    {
        const rectDef_s& r = item->window.rect;
        UI_FillRect(UI_ViewPlacement(localClientNum), x + 2.0f, y + 2.0f, w, rowHeight, r.horzAlign,
                    r.vertAlign, color);
    }
}

void Item_ListBox_PaintHighlight(int localClientNum, itemDef_s* item, float x, float y)
{
    const listBoxDef_s* listPtr = item->typeData.listBox;
    const rectDef_s& r = item->window.rect;
    const ScreenPlacement* place = UI_ViewPlacement(localClientNum);
    const float rowWidth = listPtr->elementWidth;
    const float rowHeight = listPtr->elementHeight;
    float outline[4];
    UI_ColorFromBytes(item->window.outlineColor, outline);
    // The outline colour tints the texture or, without one, fills the row.
    if (listPtr->highlightTexture)
    {
        Item_DrawPic(localClientNum, item, x + 2.0f, y + rowHeight / 7.0f, r.w - 20.0f, rowHeight - 2.0f,
                     outline, listPtr->highlightTexture);
    }
    else
    {
        float border[4];
        UI_ColorFromBytes(listPtr->selectBorder, border);
        UI_FillRect(place, x + 2.0f, y + 2.0f, r.w - 20.0f, rowHeight, r.horzAlign, r.vertAlign, outline);
        // The frame starts one unit left of and above the fill and shares its right and bottom
        // edges: with r.w 200 both end at x + 182.
        UI_DrawRect(place, x + 1.0f, y + 1.0f, r.w - 19.0f, rowHeight + 1.0f, r.horzAlign, r.vertAlign, 1.0f,
                    border);
    }
    // notselectable suppresses the icon alone; the highlight above is drawn either way.
    if (listPtr->selectIcon && !listPtr->notselectable)
    {
        const float side = rowHeight - 4.0f;
        // The icon hangs out to the left of the row. For a row 180 by 20 it is 16 square, starts
        // 20 units left of x and 4 down, and so ends level with the row's bottom.
        Item_DrawPic(localClientNum, item, x - rowWidth / 9.0f, y + rowHeight / 5.0f, side, side, nullptr,
                     listPtr->selectIcon);
    }
}

void Item_ListBox_PaintTextElem(int localClientNum, itemDef_s* item, int row, int col, int maxChars,
                                int alignment, float x, float y, float w, float h, bool onFocus)
{
    // Must start as null: the feeder answers with a picture by setting it, and a picture takes
    // precedence over the text returned.
    Material* image = nullptr;
    float angle = 0.0f;
    const char* text = UI_FeederItemText(localClientNum, item, item->special, row, col, &image, &angle);
    float color[4];
    // The row painter passes whether the row is selected as onFocus, whether or not the list
    // itself has the focus.
    UI_FeederItemColor(localClientNum, item, item->special, row, col, &color, onFocus);
    const rectDef_s& r = item->window.rect;
    const ScreenPlacement* place = UI_ViewPlacement(localClientNum);
    if (image)
    {
        // Only the alpha of the feeder's colour reaches a picture; its red, green and blue are
        // left out so the picture keeps its own.
        const float white[4] = {1.0f, 1.0f, 1.0f, color[3]};
        UI_DrawHandlePicRotated(place, x, y + 2.0f, w - 1.0f, h - 2.0f, r.horzAlign, r.vertAlign, white,
                                angle, image);
    }
    else if (text && text[0])
    {
        Font_s* font = UI_GetFontHandle(place, item->fontEnum, item->textscale);
        // Measured with the same character limit as it is drawn with, or a cut text would be
        // aligned by its full width.
        const float textWidth = static_cast<float>(UI_TextWidth(text, maxChars, font, item->textscale));
        const float offset = Item_GetTextAlignAdj(alignment, w, textWidth);
        // On the row's bottom line.
        UI_DrawText(place, text, maxChars, font, x + offset + item->textalignx, y + h + item->textaligny,
                    r.horzAlign, r.vertAlign, item->textscale, color, item->textStyle);
    }
}

void Item_OwnerDraw_Paint(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    menuDef_t* parent = item->parent;
    windowDef_t& w = item->window;

    float fore[4];
    UI_ColorFromBytes(w.foreColor, fore);
    int flags = w.dynamicFlags[lc];
    // Fade may change both the alpha and the flags; both are written back below, so the next frame
    // goes on from here instead of starting over.
    Fade(&flags, &fore[3], parent->fadeClamp, &w.nextTime, parent->fadeCycle, 1, parent->fadeAmount,
         parent->fadeInAmount, dc);
    UI_ColorToBytes(fore, w.foreColor);
    Window_SetDynamicFlags(lc, &w, flags);

    float color[4];
    // Focus comes before blinking, and blinking before the plain colour. During a blink's off
    // phase the item falls back to its stored colour and is still drawn.
    if (Item_HasVisibleFocus(lc, item))
        Item_FocusPulseColor(dc, item, color);
    else if (item->textStyle == 1 && UI_BlinkIsOn(dc))
        UI_PulseColor(dc, fore, color);
    else
        UI_ColorFromBytes(w.foreColor, color);
    // Tested last, so a disabled item shows the disabled colour even while it has the focus.
    if ((item->dvarFlags & (ITEM_DVAR_ENABLE | ITEM_DVAR_DISABLE)) &&
        !Item_EnableShowViaDvar(item, ITEM_DVAR_ENABLE))
        UI_ColorFromBytes(parent->disableColor, color);

    Font_s* font = UI_GetFontHandle(UI_ViewPlacement(lc), item->fontEnum, item->textscale);
    const rectDef_s& r = w.rect;
    if (item->text)
    {
        // Has to run before textRect is read, since it is what measures and places the label.
        Item_Text_Paint(dc, item);
        // The owner draw follows its label.
        const rectDef_s& textRect = item->textRect[lc];
        // A label at 100 that is 40 wide puts the owner draw at 148. The text's x offset is passed
        // as 0 because the label's rectangle already contains it.
        const float x = textRect.x + textRect.w + (item->text[0] ? 8.0f : 0.0f);
        UI_OwnerDraw(lc, x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, 0.0f, item->textaligny, w.ownerDraw,
                     w.ownerDrawFlags, item->alignment, item->special, font, item->textscale, color,
                     w.background, item->textStyle, parent->window.rect, item->textAlignMode);
    }
    else
    {
        UI_OwnerDraw(lc, r.x, r.y, r.w, r.h, r.horzAlign, r.vertAlign, item->textalignx, item->textaligny,
                     w.ownerDraw, w.ownerDrawFlags, item->alignment, item->special, font, item->textscale,
                     color, w.background, item->textStyle, parent->window.rect, item->textAlignMode);
    }
}

void Item_GameMsgWindow_Paint(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    // Without the client game nothing is drawn and the checks below do not run, so a bad index in
    // the menu data is reported once it is up.
    if (!CL_IsCgameInitialized(lc))
        return;
    const int index = item->gameMsgWindowIndex;
    const int mode = item->gameMsgWindowMode;
    if (index >= GAMEMSG_WINDOW_COUNT)
        Com_Error(ERR_DROP, "\x15Game message window index %d is not valid. Must be in [0, %d).", index,
                  GAMEMSG_WINDOW_COUNT);
    // Tested as an int, before the cast to msgwnd_mode_t at the call.
    if (mode > MWM_TOPDOWN_ALIGN_BOTTOM)
        Com_Error(ERR_DROP, "\x15Game message window mode %d is not valid.", mode);
    const rectDef_s& r = item->window.rect;
    Font_s* font = UI_GetFontHandle(UI_ViewPlacement(lc), item->fontEnum, item->textscale);
    float color[4];
    UI_ColorFromBytes(item->window.foreColor, color);
    Con_DrawGameMessageWindow(lc, index, Expression_FloatToInt(r.x), Expression_FloatToInt(r.y), r.horzAlign, r.vertAlign,
                              font, item->textscale, color, item->textStyle, item->textAlignMode,
                              static_cast<msgwnd_mode_t>(mode));
}

void Item_ExternalUi_Paint(UiContext* dc, itemDef_s* item) {}
