// What the painter calls of the stack's visibility rules, the front end's owner draws and the item
// painters, with the least behaviour until they are built: a menu or item is visible by its visible flag,
// a show or hide rule compares the test variable with the whole listed value, every owner-draw flag shows,
// a menu's sound plays nothing, owner-draw items are handed to the owner-draw entry with their place and
// style, and every other painter records its call with the item's name.
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime.h"

#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "ui/ui.h"

namespace
{
const char* Item_TracedName(const itemDef_s* item)
{
    return item && item->window.name ? item->window.name : "";
}
} // namespace

int Menus_MenuIsInStack(UiContext* dc, menuDef_t* menu)
{
    for (int i = 0; i < dc->openMenuCount; ++i)
        if (dc->menuStack[i] == menu)
            return 1;
    return 0;
}

int Menu_IsVisible(UiContext* dc, menuDef_t* menu)
{
    return (menu->window.dynamicFlags[dc->localClientNum] & WINDOW_VISIBLE) != 0;
}

int Item_IsVisible(int localClientNum, itemDef_s* item)
{
    return (item->window.dynamicFlags[localClientNum] & WINDOW_VISIBLE) != 0;
}

int Item_EnableShowViaDvar(const itemDef_s* item, int flag)
{
    if (!item->enableDvar || !item->enableDvar[0] || !item->dvarTest || !item->dvarTest[0])
        return 1;
    const bool listed = !I_stricmp(Dvar_GetVariantString(item->dvarTest), item->enableDvar);
    const bool rule = (item->dvarFlags & flag) != 0;
    return listed ? rule : !rule;
}

bool UI_OwnerDrawVisible(int flags)
{
    return true;
}

void UI_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName) {}

void Item_OwnerDraw_Paint(UiContext* dc, itemDef_s* item)
{
    const int lc = dc->localClientNum;
    const windowDef_t& w = item->window;
    float color[4];
    for (int i = 0; i < 4; ++i)
        color[i] = static_cast<float>(w.foreColor[i]) / 255.0f;
    Font_s* font = UI_GetFontHandle(&scrPlaceView[lc], item->fontEnum, item->textscale);
    UI_OwnerDraw(lc, w.rect.x, w.rect.y, w.rect.w, w.rect.h, w.rect.horzAlign, w.rect.vertAlign,
                 item->textalignx, item->textaligny, w.ownerDraw, w.ownerDrawFlags, item->alignment,
                 item->special, font, item->textscale, color, w.background, item->textStyle,
                 item->parent->window.rect, item->textAlignMode);
}

void Item_Text_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_TextField_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_YesNo_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_Multi_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_DvarEnum_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_Slider_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_Bind_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_ListBox_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_GameMsgWindow_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}

void Item_ExternalUi_Paint(UiContext* dc, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", Item_TracedName(item));
}
