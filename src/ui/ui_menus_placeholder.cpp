// Menu services with the least behaviour until the menus are built: no menu is active or open.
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

int UI_GetActiveMenu(int localClientNum)
{
#ifdef BRANDVELL_TEST_HOOKS
    return ui_activeMenu;
#else
    return UIMENU_NONE;
#endif
}

UILocalVarContext* UI_GetLocalVarsContext(int localClientNum)
{
    return &s_uiInfo.uiDC.localVars;
}

bool UI_AnyMenuVisible(int localClientNum)
{
    return s_uiInfo.uiDC.openMenuCount != 0;
}
