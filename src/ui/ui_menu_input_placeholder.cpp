// What the menus' key handling, action scripts and save notices give the runtime, with the least
// behaviour until they are built: a script line or a key handed to a menu is recorded and does nothing, a
// slider's thumb sits at its bar's left end, multi and enumeration items show no setting, and the save
// information and picture are empty.
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime.h"

#include "core/call_trace.h"

void Item_RunScript(UiContext* dc, itemDef_s* item, const char* script)
{
    COM_TRACE_CALL_ARGS("%s", script ? script : "");
}

int Menu_HandleKey(UiContext* dc, menuDef_t* menu, int key, int down)
{
    COM_TRACE_CALL_ARGS("%s %d %d", menu && menu->window.name ? menu->window.name : "", key, down);
    return 0;
}

float Item_Slider_ThumbPosition(int localClientNum, itemDef_s* item)
{
    return item ? item->window.rect.x + item->textalignx + 6.0f : 0.0f;
}

const char* Item_Multi_Setting(itemDef_s* item)
{
    return "";
}

const char* Item_DvarEnum_Setting(itemDef_s* item)
{
    return "";
}

const char* UI_GetSavegameInfo(int localClientNum)
{
    return "";
}

void UI_DrawSaveGameShot(int, const rectDef_s*, float, const float*)
{
    COM_TRACE_CALL();
}
