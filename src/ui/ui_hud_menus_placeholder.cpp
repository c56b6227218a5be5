// The HUD's menu list with the least behaviour until the menus are built: no list loads, nothing is
// added, no menu is found; each call is recorded.
#include "ui/ui_menus.h"

#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
menuDef_t* ui_foundMenu;
#endif

MenuList* UI_LoadMenus(const char* menuFile, int imageTrack)
{
    COM_TRACE_CALL_ARGS("%s %i", menuFile, imageTrack);
    return nullptr;
}

void UI_AddMenuList(UiContext* dc, MenuList* menuList)
{
    COM_TRACE_CALL();
}

menuDef_t* Menus_FindByName(UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
#ifdef BRANDVELL_TEST_HOOKS
    return ui_foundMenu;
#else
    return nullptr;
#endif
}
