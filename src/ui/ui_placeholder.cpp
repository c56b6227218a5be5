// The menus' entry points that the engine core reaches, with the least behaviour until the menus are
// built: no screen is forced, and opening one only remembers which.
#include "ui/ui.h"

#ifdef BRANDVELL_TEST_HOOKS
int ui_lastActiveMenu = -1;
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
