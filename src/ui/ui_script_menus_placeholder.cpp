// The menus the client game opens, with the least behaviour until menus are built: no menu opens or
// shows, the calls are recorded.
#include "core/call_trace.h"
#include "ui/ui.h"

#ifdef BRANDVELL_TEST_HOOKS
bool ui_popupScriptMenuOpens = true;
bool ui_loadScriptMenuLoads = true;
#endif

bool UI_PopupScriptMenu(int, const char* menuName, bool useMouse)
{
    COM_TRACE_CALL_ARGS("%s %i", menuName, useMouse ? 1 : 0);
#ifdef BRANDVELL_TEST_HOOKS
    return ui_popupScriptMenuOpens;
#else
    return true;
#endif
}

void UI_ClosePopupScriptMenu(int, bool allowResponse)
{
    COM_TRACE_CALL_ARGS("%i", allowResponse ? 1 : 0);
}

void UI_CloseInGameMenu(int)
{
    COM_TRACE_CALL();
}

void UI_Popup(int, const char* menu)
{
    COM_TRACE_CALL_ARGS("%s", menu);
}

bool Load_ScriptMenu(int, const char* name, int)
{
    COM_TRACE_CALL_ARGS("%s", name);
#ifdef BRANDVELL_TEST_HOOKS
    return ui_loadScriptMenuLoads;
#else
    return true;
#endif
}
