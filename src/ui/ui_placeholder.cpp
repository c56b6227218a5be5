// The menus' entry points that the engine core reaches, with the least behaviour until the menus are
// built: no screen is forced or full screen, and opening one only remembers which.
#include "ui/ui.h"

#include "core/call_trace.h"
#include "core/q_shared.h"

static char s_mapName[64];

#ifdef BRANDVELL_TEST_HOOKS
int ui_lastActiveMenu = -1;
const char* ui_topActiveMenuName;
#endif

void UI_SetActiveMenu(int localClientNum, int menu)
{
#ifdef BRANDVELL_TEST_HOOKS
    ui_lastActiveMenu = menu;
#endif
}

int UI_GetMenuScreen()
{
    return UIMENU_MAIN;
}

int UI_GetMenuScreenForError()
{
    return UIMENU_NONE;
}

const char* UI_GetTopActiveMenuName(int localClientNum)
{
#ifdef BRANDVELL_TEST_HOOKS
    return ui_topActiveMenuName;
#else
    return nullptr;
#endif
}

int UI_IsFullscreen(int localClientNum)
{
    return 0;
}

void UI_SetMap(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
    I_strncpyz(s_mapName, mapname, sizeof(s_mapName));
}

// No menu opens on the client until the menus are built, so there is none to close.
void UI_CloseAll(int localClientNum)
{
    COM_TRACE_CALL();
}
