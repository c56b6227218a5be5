// What the action scripts call of the front end's other pieces, with the least behaviour until they are
// built: a menu-script command or a text field's start of editing is recorded and does nothing, a script
// popup may answer while the UI's state allows it, and the save notice starts cleared.
#include "ui/ui_frontend.h"

#include "core/call_trace.h"

SaveTimeGlob ui_saveTimeGlob;

void UI_RunMenuScript(int localClientNum, const char** args, const char* actualScript)
{
    COM_TRACE_CALL_ARGS("%s|%s", args && *args ? *args : "", actualScript ? actualScript : "");
    // The command consumes the rest of the line.
    if (args)
        *args = nullptr;
}

void Item_TextField_BeginEdit(int localClientNum, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", item && item->window.name ? item->window.name : "");
}

bool UI_AllowScriptMenuResponse(int localClientNum)
{
    return UI_GetInfo(localClientNum)->allowScriptMenuResponse;
}
