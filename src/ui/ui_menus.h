// The menu services that the controller layer reaches: the UI context, opening and closing menus by
// name, and which menu is active.
#pragma once

struct UiContext
{
    int localClientNum;
    int openMenuCount;
};

struct uiInfo_s
{
    UiContext uiDC;
};

uiInfo_s* UI_GetInfo(int localClientNum);
bool Menus_OpenByName(UiContext* dc, const char* name);
void Menus_CloseByName(UiContext* dc, const char* name);
int UI_GetActiveMenu(int localClientNum);
bool UI_AnyMenuVisible(int localClientNum);

#ifdef BRANDVELL_TEST_HOOKS
extern int ui_activeMenu; // what UI_GetActiveMenu answers
#endif
