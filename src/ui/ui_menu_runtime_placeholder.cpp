// The menu runtime with the least behaviour until the stack and focus are built, on the real context: menu
// lists come from the asset database, and menus are shown, hidden, opened and closed by name on their flags
// and the open stack without running their scripts. Each entry point the HUD reaches records its call.
#include "ui/ui_menus.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "ui/ui.h"

namespace
{
// Index of the menu on the stack, searching from the top; -1 when it is not open.
int Menus_StackIndex(const UiContext* dc, const menuDef_t* menu)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
        if (dc->menuStack[i] == menu)
            return i;
    return -1;
}

void Menus_RemoveFromStackAt(UiContext* dc, int index)
{
    for (int i = index; i < dc->openMenuCount - 1; ++i)
        dc->menuStack[i] = dc->menuStack[i + 1];
    --dc->openMenuCount;
    dc->menuStack[dc->openMenuCount] = nullptr;
}

void Menus_PushOnStack(UiContext* dc, menuDef_t* menu)
{
    if (const int at = Menus_StackIndex(dc, menu); at >= 0)
        Menus_RemoveFromStackAt(dc, at);
    if (dc->openMenuCount >= MAX_OPEN_MENUS)
        Com_Error(ERR_DROP, "\x15Too many menus opened");
    dc->menuStack[dc->openMenuCount++] = menu;
}

void Menus_OpenLeast(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        windowDef_t& w = dc->menuStack[i]->window;
        if ((w.dynamicFlags[lc] & WINDOW_VISIBLE) && (w.dynamicFlags[lc] & WINDOW_HASFOCUS))
            Window_RemoveDynamicFlags(lc, &w, WINDOW_HASFOCUS);
    }
    Menus_PushOnStack(dc, menu);
    Window_AddDynamicFlags(lc, &menu->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
}

void Menus_CloseLeast(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    if (const int at = Menus_StackIndex(dc, menu); at >= 0)
    {
        const int flags = menu->window.dynamicFlags[lc];
        Menus_RemoveFromStackAt(dc, at);
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
        {
            // The topmost visible menu left takes the focus back.
            for (int i = dc->openMenuCount - 1; i >= 0; --i)
            {
                windowDef_t& w = dc->menuStack[i]->window;
                if (w.dynamicFlags[lc] & WINDOW_VISIBLE)
                {
                    Window_AddDynamicFlags(lc, &w, WINDOW_HASFOCUS);
                    break;
                }
            }
        }
    }
    Window_RemoveDynamicFlags(lc, &menu->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
}

bool UI_MenuListAvailable(const char* name)
{
    DB_TakeReadLock();
    const bool found = DB_FindXAssetEntry(ASSET_TYPE_MENULIST, name) ||
                       DB_FindXAssetEntry(ASSET_TYPE_MENULIST, g_defaultAssetName[ASSET_TYPE_MENULIST]);
    DB_ReleaseReadLock();
    return found;
}
} // namespace

MenuList* UI_LoadMenus(const char* menuFile, int imageTrack)
{
    COM_TRACE_CALL_ARGS("%s %i", menuFile, imageTrack);
    // A disc without menus has neither the list nor the database's fallback list: the HUD then has no
    // menus, where the lookup would end the level's load for want of the fallback.
    if (!UI_MenuListAvailable(menuFile))
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_MENULIST, menuFile, true, -1).menuList;
}

void UI_AddMenuList(UiContext* dc, MenuList* menuList)
{
    COM_TRACE_CALL();
    if (!menuList)
        return;
    for (int i = 0; i < menuList->menuCount; ++i)
    {
        if (dc->menuCount >= MAX_MENUS_IN_CONTEXT)
            Com_Error(ERR_DROP, "\x15UI_AddMenu: \x14"
                                "EXE_ERR_OUT_OF_MEMORY");
        dc->Menus[dc->menuCount++] = menuList->menus[i];
    }
}

void Menus_ShowByName(const UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Window_AddDynamicFlags(dc->localClientNum, &menu->window, WINDOW_VISIBLE);
}

void Menus_HideByName(UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Window_RemoveDynamicFlags(dc->localClientNum, &menu->window, WINDOW_VISIBLE);
}

bool Menus_OpenByName(UiContext* dc, const char* name)
{
    menuDef_t* menu = Menus_FindByName(dc, name);
    if (!menu)
    {
        Com_PrintWarning(CON_CHANNEL_UI, "Could not find menu '%s'\n", name);
        return false;
    }
    Menus_OpenLeast(dc, menu);
    return true;
}

void Menus_CloseByName(UiContext* dc, const char* name)
{
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Menus_CloseLeast(dc, menu);
}

int Menu_IsMenuOpenAndVisible(int localClientNum, const char* menuName)
{
    const UiContext* dc = &UI_GetInfo(localClientNum)->uiDC;
    const menuDef_t* menu = Menus_FindByName(dc, menuName);
    return menu && Menus_StackIndex(dc, menu) >= 0 &&
           (menu->window.dynamicFlags[localClientNum] & WINDOW_VISIBLE);
}

