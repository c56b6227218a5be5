// What the menus' key handling, action scripts, text editing and save notices give the runtime, with the
// least behaviour until they are built: a script line or a key handed to a menu is recorded and does
// nothing, a slider's thumb sits at its bar's left end, multi and enumeration items show no setting, no
// field is being edited, and the save information and picture are empty.
#include "ui/ui_ownerdraw.h"
#include "ui/ui_runtime.h"

#include "core/call_trace.h"

itemDef_s* g_editItem;
bool g_editingField;

void Item_RunScript(UiContext* dc, itemDef_s* item, const char* script)
{
    COM_TRACE_CALL_ARGS("%s", script ? script : "");
}

const char* UI_GetSavegameInfo(int localClientNum)
{
    return "";
}

void UI_DrawSaveGameShot(int, const rectDef_s*, float, const float*)
{
    COM_TRACE_CALL();
}
