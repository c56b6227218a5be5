// Menu services with the least behaviour until the menus are built: no menu asset is loaded, so a menu
// opened by name is reported missing and none is ever open.
#include "ui/ui_menus.h"

#include "core/com_print.h"
#include "ui/ui.h"

namespace
{
uiInfo_s s_uiInfo;
}

#ifdef BRANDVELL_TEST_HOOKS
int ui_activeMenu = UIMENU_NONE;
#endif

uiInfo_s* UI_GetInfo(int localClientNum)
{
    return &s_uiInfo;
}

bool Menus_OpenByName(UiContext* dc, const char* name)
{
    Com_PrintWarning(CON_CHANNEL_UI, "Could not find menu '%s'\n", name);
    return false;
}

void Menus_CloseByName(UiContext* dc, const char* name) {}

int UI_GetActiveMenu(int localClientNum)
{
#ifdef BRANDVELL_TEST_HOOKS
    return ui_activeMenu;
#else
    return UIMENU_NONE;
#endif
}

bool UI_AnyMenuVisible(int localClientNum)
{
    return s_uiInfo.uiDC.openMenuCount != 0;
}
