// Menu painting and list-box selection with the least behaviour until they are built, on the real
// context: painting a shown menu hands its owner-draw items to the owner-draw entry in item order, and a
// list box's selection stays where it is. Painting records its call.
#include "ui/ui_menus.h"
#include "ui/ui_ownerdraw.h"

#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "ui/ui.h"

#ifdef BRANDVELL_TEST_HOOKS
void (*ui_ownerDrawHook)(int, float, float, float, float, int, int, float, float, int, int, int, float,
                         Font_s*, float, float*, Material*, int, rectDef_s, int);
#endif

namespace
{
// Index of the menu on the stack, searching from the top; -1 when it is not open.
int Menus_StackIndex(const UiContext* dc, const menuDef_t* menu)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
        if (dc->menuStack[i] == menu)
            return i;
    return -1;
}

void Item_OwnerDrawHandOver(UiContext* dc, menuDef_t* menu, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    const windowDef_t& w = item->window;
    float color[4];
    for (int i = 0; i < 4; ++i)
        color[i] = static_cast<float>(w.foreColor[i]) / 255.0f;
    Font_s* font = UI_GetFontHandle(&scrPlaceView[lc], item->fontEnum, item->textscale);
    auto* ownerDraw = &UI_OwnerDraw;
#ifdef BRANDVELL_TEST_HOOKS
    if (ui_ownerDrawHook)
        ownerDraw = ui_ownerDrawHook;
#endif
    ownerDraw(lc, w.rect.x, w.rect.y, w.rect.w, w.rect.h, w.rect.horzAlign, w.rect.vertAlign,
              item->textalignx, item->textaligny, w.ownerDraw, w.ownerDrawFlags, item->alignment,
              item->special, font, item->textscale, color, w.background, item->textStyle, menu->window.rect,
              item->textAlignMode);
}

void Menu_PaintLeast(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    if (!(menu->window.dynamicFlags[lc] & WINDOW_VISIBLE))
        return;
    Menu_UpdatePosition(lc, menu);
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        if (item && item->type == ITEM_TYPE_OWNERDRAW && IsVisible(item->window.dynamicFlags[lc]))
            Item_OwnerDrawHandOver(dc, menu, item);
    }
}
} // namespace

void Menu_PaintAll(UiContext* dc)
{
    COM_TRACE_CALL();
    // Menus that show themselves without being open come first, then the open ones from the topmost
    // full-screen menu up.
    for (int i = 0; i < Menu_Count(dc); ++i)
        if (Menus_StackIndex(dc, dc->Menus[i]) < 0)
            Menu_PaintLeast(dc, dc->Menus[i]);
    int start = 0;
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        if (dc->menuStack[i]->fullScreen)
        {
            start = i;
            break;
        }
    }
    for (int i = start; i < dc->openMenuCount; ++i)
        Menu_PaintLeast(dc, dc->menuStack[i]);
}

// A list box's selection stays where it is until list boxes are built.
void Menu_SetFeederSelection(UiContext* dc, menuDef_t* menu, int feeder, int index, const char* name) {}
