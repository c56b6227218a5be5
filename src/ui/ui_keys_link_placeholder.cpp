// What the menu keys call of the action scripts, text editing and pausing, with the least behaviour until
// those are built: an item's action is handed to the script runner, a field being edited keeps every key
// but the ones that end editing, and pausing records its call.
#include "ui/ui_frontend.h"

#include "client/cl_input.h"
#include "core/call_trace.h"

void Item_Action(UiContext* dc, itemDef_s* item)
{
    if (item)
        Item_RunScript(dc, item, item->action);
}

int Item_TextField_HandleKey(UiContext* dc, itemDef_s* item, int key)
{
    COM_TRACE_CALL_ARGS("%d", key);
    return key != K_ENTER && key != K_KP_ENTER && key != K_ESCAPE;
}

void UI_Pause(int localClientNum, bool pause)
{
    COM_TRACE_CALL_ARGS("%d", pause ? 1 : 0);
}
