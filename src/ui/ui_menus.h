// The menu services that the controller layer and the HUD reach: the UI context, opening and closing
// menus by name, which menu is active, and the menu records the HUD reads.
#pragma once

#include <cstdint>

// The menu pointer in virtual units; during play, its offset from the screen centre.
struct UiCursor
{
    float x;
    float y;
};

struct UiContext
{
    int localClientNum;
    int openMenuCount;
    UiCursor cursor;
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

// ---- the menu records the HUD reads -------------------------------------------------------------------
// Their leading fields, in order; the menus fill in the rest when they are built.

struct rectDef_s
{
    float x;
    float y;
    float w;
    float h;
    uint8_t horzAlign;
    uint8_t vertAlign;
};

struct windowDef_t
{
    const char* name; // may be null
    rectDef_s rect;
    rectDef_s rectClient;
    const char* group;
};

struct menuDef_t
{
    windowDef_t window;
};

struct MenuList
{
    const char* name;
    int menuCount;
    menuDef_t** menus;
};

// The menu list asset of the name, waited for.
MenuList* UI_LoadMenus(const char* menuFile, int imageTrack);
// Adds every menu of the list to the context.
void UI_AddMenuList(UiContext* dc, MenuList* menuList);
// The loaded menu of the context with the name, ignoring case, or null.
menuDef_t* Menus_FindByName(UiContext* dc, const char* name);
#ifdef BRANDVELL_TEST_HOOKS
extern menuDef_t* ui_foundMenu; // what Menus_FindByName answers until menus are built
#endif
