// Opening and closing the front end's menus: by name, all at once, the focused one, the pause menus, the
// briefing and victory popups, the script menus that level scripts open and answer, menu lists loaded
// during play, and menus opened or closed by a dvar's value. Main thread only.
#include "ui/ui_open_close.h"

#include "client/cl_input.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "ui/ui.h"
#include "ui/ui_frontend.h"
#include "ui/ui_runtime.h"

#include <cstdio>

bool g_ingameMenusLoaded[MAX_LOCAL_CLIENTS_UI];

namespace
{
constexpr int MAX_MENU_NAME_ARG = 64;     // "openmenu" and "closemenu" keep 63 characters
constexpr int MAX_SCRIPT_MENU_PATH = 256; // "ui/scriptmenus/<name>.menu"


// The menu list some zone holds, or null. A list missing from every zone leaves the menus as they are: the
// lookup would wait for the database, report the list missing and answer with its fallback list.
MenuList* UI_LoadZoneMenuList(const char* menuFile, int imageTrack)
{
    if (DB_IsXAssetDefault(ASSET_TYPE_MENULIST, menuFile))
        return nullptr;
    return UI_LoadMenu(menuFile, imageTrack);
}
} // namespace

void UI_SetCatcher(int localClientNum)
{
    Key_SetCatcher(localClientNum, KEYCATCH_UI);
}

void UI_RemoveCatcher(int localClientNum)
{
    Key_RemoveCatcher(localClientNum, ~KEYCATCH_UI);
}

bool UI_CatcherIsSet(int localClientNum)
{
    return Key_IsCatcherActive(localClientNum, KEYCATCH_UI);
}

UiContext* UI_FrontEndContext(int localClientNum)
{
    return &UI_GetInfo(localClientNum)->uiDC;
}

void UI_Pause(int localClientNum, bool pause)
{
    COM_TRACE_CALL_ARGS("%d", pause ? 1 : 0);
    if (pause)
    {
        Dvar_SetIntByName("cl_paused", 1);
        UI_SetCatcher(localClientNum);
        return;
    }
    UI_RemoveCatcher(localClientNum);
    Key_ClearStates(localClientNum);
    Dvar_SetIntByName("cl_paused", 0);
}

void UI_OpenMenu(int localClientNum, const char* menuName)
{
    Menus_OpenByName(UI_FrontEndContext(localClientNum), menuName);
}

void UI_CloseMenu(int localClientNum, const char* menuName)
{
    Menus_CloseByName(UI_FrontEndContext(localClientNum), menuName);
}

void UI_CloseAll(int localClientNum)
{
    // Closing everything gives the pointer back (Menus_CloseAll drops any request to hide it).
    Menus_CloseAll(UI_FrontEndContext(localClientNum));
}

void UI_CloseAllMenus(int localClientNum)
{
    COM_TRACE_CALL();
    UI_CloseAll(localClientNum);
}

void UI_CloseFocusedMenu(int localClientNum)
{
    UiContext* dc = UI_FrontEndContext(localClientNum);
    if (!Menu_Count(dc))
        return;
    if (Menu_GetFocused(dc))
    {
        if (!Menus_AnyFullScreenVisible(dc))
            Menus_CloseAll(dc);
        return;
    }
    if (UI_CatcherIsSet(localClientNum))
        UI_RemoveCatcher(localClientNum);
}

void UI_CloseInGameMenu(int localClientNum)
{
    COM_TRACE_CALL();
    uiInfo_s* info = UI_GetInfo(localClientNum);
    if (!Menus_AnyFullScreenVisible(&info->uiDC) && info->currentMenuType == UIMENU_INGAME)
        UI_CloseFocusedMenu(localClientNum);
}

bool UI_Popup(int localClientNum, const char* menu)
{
    COM_TRACE_CALL_ARGS("%s", menu);
    if (!I_stricmp(menu, "briefing"))
        return UI_SetActiveMenu(localClientNum, UIMENU_BRIEFING) != 0;
    if (CL_IsLocalClientInGame(localClientNum) && !I_stricmp(menu, "victoryscreen"))
        UI_SetActiveMenu(localClientNum, UIMENU_VICTORYSCREEN);
    return true;
}

// ---- script menus ---------------------------------------------------------------------------------------

bool UI_PopupScriptMenu(int localClientNum, const char* menuName, bool useMouse)
{
    COM_TRACE_CALL_ARGS("%s %i", menuName, useMouse ? 1 : 0);
    uiInfo_s* info = UI_GetInfo(localClientNum);
    UiContext* dc = &info->uiDC;
    if (const menuDef_t* focused = Menu_GetFocused(dc))
    {
        // Another front-end menu keeps the screen; the client game asks again once it has gone.
        if (info->currentMenuType != UIMENU_SCRIPT_POPUP)
            return false;
        if (focused->window.name && !I_stricmp(focused->window.name, menuName))
            return true;
    }
    info->currentMenuType = UIMENU_SCRIPT_POPUP;
    dc->cursor = useMouse ? UiCursor{320.0f, 240.0f} : UiCursor{639.0f, 479.0f};
    UI_SetCatcher(localClientNum);
    Menus_CloseAll(dc);
    Menus_OpenByName(dc, menuName);
    return true;
}

void UI_ClosePopupScriptMenu(int localClientNum, bool allowResponse)
{
    COM_TRACE_CALL_ARGS("%i", allowResponse ? 1 : 0);
    uiInfo_s* info = UI_GetInfo(localClientNum);
    if (info->currentMenuType != UIMENU_SCRIPT_POPUP)
        return;
    // A close script that raises must not leave every later popup unable to answer.
    struct AllowAgain
    {
        uiInfo_s* info;
        ~AllowAgain() { info->allowScriptMenuResponse = true; }
    } allowAgain{info};
    info->allowScriptMenuResponse = allowResponse;
    UI_CloseFocusedMenu(localClientNum);
}

bool UI_AllowScriptMenuResponse(int localClientNum)
{
    return UI_GetInfo(localClientNum)->allowScriptMenuResponse;
}

bool Load_ScriptMenu(int localClientNum, const char* name, int imageTrack)
{
    COM_TRACE_CALL_ARGS("%s", name);
    char menuFile[MAX_SCRIPT_MENU_PATH];
    const int length = std::snprintf(menuFile, sizeof(menuFile), "ui/scriptmenus/%s.menu", name);
    // A name cut to the buffer would name some other list.
    if (length < 0 || length >= MAX_SCRIPT_MENU_PATH)
        return false;
    MenuList* list = UI_LoadZoneMenuList(menuFile, imageTrack);
    if (!list)
        return false;
    UI_AddMenuList(UI_FrontEndContext(localClientNum), list);
    return true;
}

void UI_LoadIngameMenus(int localClientNum)
{
    COM_TRACE_CALL();
    if (g_ingameMenusLoaded[0])
        return;
    g_ingameMenusLoaded[0] = true;
    UI_AddMenuList(UI_FrontEndContext(localClientNum), UI_LoadZoneMenuList("ui/ingame.txt", 3));
}

// ---- console commands -------------------------------------------------------------------------------------

void UI_OpenMenu_f()
{
    char menuName[MAX_MENU_NAME_ARG];
    Cmd_ArgsBuffer(1, menuName, sizeof(menuName));
    UI_OpenMenu(0, menuName);
}

void UI_CloseMenu_f()
{
    char menuName[MAX_MENU_NAME_ARG];
    Cmd_ArgsBuffer(1, menuName, sizeof(menuName));
    UI_CloseMenu(0, menuName);
}

// ---- menus opened or closed by a dvar's value ----------------------------------------------------------

bool UI_GetOpenOrCloseMenuOnDvarArgs(const char** args, const char* cmd, char* dvarName, int dvarNameLen,
                                     char* testValue, int testValueLen, char* menuName, int menuNameLen)
{
    if (!String_Parse(args, dvarName, dvarNameLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid dvar name.\n", cmd);
        return false;
    }
    if (!String_Parse(args, testValue, testValueLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid test value.\n", cmd);
        return false;
    }
    if (!String_Parse(args, menuName, menuNameLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid menu name.\n", cmd);
        return false;
    }
    return true;
}

bool UI_DvarValueTest(const char* cmd, const char* dvarName, const char* testValue, bool wantMatch)
{
    if (!Dvar_FindVar(dvarName))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: cannot find dvar %s\n", cmd, dvarName);
        return false;
    }
    const bool matches = !I_stricmp(testValue, Dvar_GetVariantString(dvarName));
    return matches == wantMatch;
}

void UI_OpenMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                       const char* testValue)
{
    if (UI_DvarValueTest(cmd, dvarName, testValue, !I_stricmp(cmd, "openMenuOnDvar")))
        Menus_OpenByName(&info->uiDC, menuName);
}

void UI_CloseMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                        const char* testValue)
{
    if (UI_DvarValueTest(cmd, dvarName, testValue, !I_stricmp(cmd, "closeMenuOnDvar")))
        Menus_CloseByName(&info->uiDC, menuName);
}
