// What the menus' action scripts and text editing give the runtime, with the least behaviour until they
// are built: a script line handed to an item is recorded and does nothing, and no field is being edited.
#include "ui/ui_runtime.h"

#include "core/call_trace.h"

itemDef_s* g_editItem;
bool g_editingField;

void Item_RunScript(UiContext* dc, itemDef_s* item, const char* script)
{
    COM_TRACE_CALL_ARGS("%s", script ? script : "");
}
