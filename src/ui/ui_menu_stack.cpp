// The loaded menus and the stack of open ones: menu lists added to a context, opening and closing with the
// order in which focus moves and the focus scripts run, showing and hiding by name, the menu screens the
// engine asks for, and the menus' local sounds.
#include "ui/ui_runtime.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "database/db_local.h"
#include "platform/input.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cstring>

bool readyToDisablePointer;

namespace
{
constexpr int MAX_SOUND_ALIAS_NAME = 128;

bool UI_AssetPresent(XAssetType type, const char* name)
{
    DB_TakeReadLock();
    const bool found = DB_FindXAssetEntry(type, name) != nullptr;
    DB_ReleaseReadLock();
    return found;
}

bool Menu_NameContains(const menuDef_t* menu, const char* part)
{
    return menu->window.name && std::strstr(menu->window.name, part);
}

bool Window_HasFlags(const windowDef_t* w, int localClientNum, uint32_t flags)
{
    return (static_cast<uint32_t>(w->dynamicFlags[localClientNum]) & flags) == flags;
}

// The first item (item order) that is visible and holds focus; it keeps its own focus flag.
itemDef_s* Menu_FocusedItem(int localClientNum, menuDef_t* menu)
{
    for (int i = 0; i < menu->itemCount; ++i)
    {
        itemDef_s* item = menu->items[i];
        if (item && Window_HasFlags(&item->window, localClientNum, WINDOW_VISIBLE | WINDOW_HASFOCUS))
            return item;
    }
    return nullptr;
}

void Menu_LoseFocusDueToOpen(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    if (!Window_HasFlags(&menu->window, lc, WINDOW_VISIBLE | WINDOW_HASFOCUS))
        return;
    Window_RemoveDynamicFlags(lc, &menu->window, WINDOW_HASFOCUS);
    if (itemDef_s* item = Menu_FocusedItem(lc, menu))
        Item_RunScript(dc, item, item->leaveFocus);
}

// The menu's own onFocus, then its focused item's: the same on opening and on regaining focus.
void Menu_CallOnFocus(UiContext* dc, menuDef_t* menu)
{
    Menu_RunFocusScript(dc, menu);
    if (itemDef_s* item = Menu_FocusedItem(dc->localClientNum, menu))
        Item_RunScript(dc, item, item->onFocus);
}

void Menu_GainFocusDueToClose(UiContext* dc, menuDef_t* menu)
{
    Window_AddDynamicFlags(dc->localClientNum, &menu->window, WINDOW_HASFOCUS);
    Menu_CallOnFocus(dc, menu);
}
} // namespace

// ---- loading ------------------------------------------------------------------------------------------

MenuList* UI_LoadMenus(const char* menuFile, int imageTrack)
{
    COM_TRACE_CALL_ARGS("%s %i", menuFile, imageTrack);
    // A missing list falls back to the database's default list; a disc that has neither would end the
    // level's load in the lookup, so it gets no menus instead.
    if (!UI_AssetPresent(ASSET_TYPE_MENULIST, menuFile) &&
        !UI_AssetPresent(ASSET_TYPE_MENULIST, g_defaultAssetName[ASSET_TYPE_MENULIST]))
    {
        Com_DPrintf(CON_CHANNEL_UI, "No menu list '%s' and no default list\n", menuFile);
        return nullptr;
    }
    return DB_FindXAssetHeader(ASSET_TYPE_MENULIST, menuFile, true, -1).menuList;
}

MenuList* UI_LoadMenu(const char* menuFile, int imageTrack)
{
    return UI_LoadMenus(menuFile, imageTrack);
}

void UI_AddMenuList(UiContext* dc, MenuList* menuList)
{
    COM_TRACE_CALL();
    if (!menuList)
        return;
    for (int i = 0; i < menuList->menuCount; ++i)
        UI_AddMenu(dc, menuList->menus[i]);
}

void UI_AddMenu(UiContext* dc, menuDef_t* menu)
{
    if (dc->menuCount >= MAX_MENUS_IN_CONTEXT)
        Com_Error(ERR_DROP, "\x15UI_AddMenu: \x14"
                            "EXE_ERR_OUT_OF_MEMORY");
    // The lookup only marks the menu's asset in use. A menu record that no zone registered (an unnamed one,
    // or one built in memory) has nothing to mark, and looking it up would make a default entry under its
    // name.
    if (menu->window.name && UI_AssetPresent(ASSET_TYPE_MENU, menu->window.name))
        DB_FindXAssetHeader(ASSET_TYPE_MENU, menu->window.name, true, -1);
    dc->Menus[dc->menuCount++] = menu;
}

// ---- the stack ----------------------------------------------------------------------------------------

void Menus_AddToStack(UiContext* dc, menuDef_t* menu)
{
    Menus_RemoveFromStack(dc, menu);
    if (dc->openMenuCount >= MAX_OPEN_MENUS)
        Com_Error(ERR_DROP, "\x15Too many menus opened");
    dc->menuStack[dc->openMenuCount++] = menu;
}

int Menus_RemoveFromStack(UiContext* dc, menuDef_t* menu)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        if (dc->menuStack[i] != menu)
            continue;
        for (int j = i; j < dc->openMenuCount - 1; ++j)
            dc->menuStack[j] = dc->menuStack[j + 1];
        --dc->openMenuCount;
        dc->menuStack[dc->openMenuCount] = nullptr;
        return 1;
    }
    return 0;
}

int Menus_MenuIsInStack(UiContext* dc, menuDef_t* menu)
{
    for (int i = 0; i < dc->openMenuCount; ++i)
        if (dc->menuStack[i] == menu)
            return 1;
    return 0;
}

void Menus_Open(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    // A script run here may close menus: the walk re-reads the count at each step.
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
        if (i < dc->openMenuCount)
            Menu_LoseFocusDueToOpen(dc, dc->menuStack[i]);
    Menus_AddToStack(dc, menu);
    Window_AddDynamicFlags(lc, &menu->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
    Menu_CallOnFocus(dc, menu);
    if (Menu_NameContains(menu, "time_limit"))
        Menu_SetCursorItem(lc, menu, 0);
    if (menu->cursorItem[lc] == -1)
        Menu_SetNextCursorItem(dc, menu);
    Menu_RunScratchItemScript(dc, menu, menu->onOpen);
    if (menu->soundName && menu->soundName[0])
        UI_PlayLocalSoundAliasByName(lc, menu->soundName);
    // An error popup takes the buttons that were held when it came up.
    if (Menu_NameContains(menu, "error"))
        Wii_ReleaseAllKeys();
}

bool Menus_OpenByName(UiContext* dc, const char* name)
{
    menuDef_t* menu = Menus_FindByName(dc, name);
    if (!menu)
    {
        Com_PrintWarning(CON_CHANNEL_UI, "Could not find menu '%s'\n", name);
        return false;
    }
    Menus_Open(dc, menu);
    return true;
}

void Menus_Close(UiContext* dc, menuDef_t* menu)
{
    const int lc = dc->localClientNum;
    if (Menus_MenuIsInStack(dc, menu))
    {
        Menu_RunCloseScript(dc, menu);
        const int flags = menu->window.dynamicFlags[lc];
        Menus_RemoveFromStack(dc, menu);
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
        {
            for (int i = dc->openMenuCount - 1; i >= 0; --i)
            {
                menuDef_t* below = dc->menuStack[i];
                if (below->window.dynamicFlags[lc] & WINDOW_VISIBLE)
                {
                    Menu_GainFocusDueToClose(dc, below);
                    break;
                }
            }
        }
    }
    Window_RemoveDynamicFlags(lc, &menu->window, WINDOW_VISIBLE | WINDOW_HASFOCUS);
}

void Menus_CloseByName(UiContext* dc, const char* name)
{
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Menus_Close(dc, menu);
}

void Menus_CloseAll(UiContext* dc)
{
    if (Dvar_FindVar("wii_menuPointerDisabled"))
        Dvar_SetBoolByName("wii_menuPointerDisabled", false);
    readyToDisablePointer = false;
    for (int i = 0; i < dc->menuCount; ++i)
        Menus_Close(dc, dc->Menus[i]);
}

void Menus_ShowByName(const UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Window_AddDynamicFlags(dc->localClientNum, &menu->window, WINDOW_VISIBLE);
}

void Menus_HideByName(const UiContext* dc, const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name);
    if (menuDef_t* menu = Menus_FindByName(dc, name))
        Window_RemoveDynamicFlags(dc->localClientNum, &menu->window, WINDOW_VISIBLE);
}

menuDef_t* Menu_GetFocused(UiContext* dc)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        menuDef_t* menu = dc->menuStack[i];
        if (Window_HasFlags(&menu->window, dc->localClientNum, WINDOW_VISIBLE | WINDOW_HASFOCUS))
            return menu;
    }
    return nullptr;
}

int Menus_AnyFullScreenVisible(UiContext* dc)
{
    for (int i = 0; i < dc->openMenuCount; ++i)
    {
        const menuDef_t* menu = dc->menuStack[i];
        if ((menu->window.dynamicFlags[dc->localClientNum] & WINDOW_VISIBLE) && menu->fullScreen)
            return 1;
    }
    return 0;
}

int Display_VisibleMenuCount(UiContext* dc)
{
    int count = 0;
    for (int i = 0; i < dc->menuCount; ++i)
        if (dc->Menus[i]->window.dynamicFlags[dc->localClientNum] & (WINDOW_VISIBLE | WINDOW_SHOWN_ASSET))
            ++count;
    return count;
}

int Menu_IsMenuOpenAndVisible(int localClientNum, const char* menuName)
{
    UiContext* dc = &UI_GetInfo(localClientNum)->uiDC;
    menuDef_t* menu = Menus_FindByName(dc, menuName);
    return menu && Menus_MenuIsInStack(dc, menu) && Menu_IsVisible(dc, menu);
}

// ---- menu scripts -------------------------------------------------------------------------------------

void Menu_RunScratchItemScript(UiContext* dc, menuDef_t* menu, const char* script)
{
    itemDef_s scratch{};
    scratch.parent = menu;
    Item_RunScript(dc, &scratch, script);
}

void Menu_RunFocusScript(UiContext* dc, menuDef_t* menu)
{
    Menu_RunScratchItemScript(dc, menu, menu->onFocus);
}

void Menu_RunCloseScript(UiContext* dc, menuDef_t* menu)
{
    if (menu->window.dynamicFlags[dc->localClientNum] & WINDOW_VISIBLE)
        Menu_RunScratchItemScript(dc, menu, menu->onClose);
}

// ---- menu screens, sounds and errors ------------------------------------------------------------------

int UI_GetForcedMenuScreen()
{
    return -1;
}

int UI_GetMenuScreen()
{
    const int forced = UI_GetForcedMenuScreen();
    return forced != -1 ? forced : UIMENU_MAIN;
}

int UI_GetMenuScreenForError()
{
    const int forced = UI_GetForcedMenuScreen();
    return forced != -1 ? forced : UIMENU_NONE;
}

void UI_PlayLocalSoundAliasByName(int localClientNum, const char* aliasName)
{
    SND_FadeIn();
    char alias[MAX_SOUND_ALIAS_NAME];
    if (!std::strcmp(aliasName, "mouse_click") || !std::strcmp(aliasName, "mouse_submenu_over"))
        I_strncpyz(alias, "mouse_over", sizeof(alias));
    else
        I_strncpyz(alias, aliasName, sizeof(alias));
    SND_PlayLocalSoundAliasByName(localClientNum, alias, SASYS_UI);
}

void UI_ClearErrors(int localClientNum)
{
    Dvar_SetStringByName("com_errorMessage", "");
    Dvar_SetBoolByName("com_isNotice", false);
}
