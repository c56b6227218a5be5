// The menus' entry points that the engine core reaches, with the least behaviour until the menus are
// built: no menu is full screen, opening one only remembers which, and drawing the menus or
// the connect screen queues one line of text naming what would be shown. Starting the UI registers its
// settings, caches its assets, clears the UI's record (the in-game menu list with it) and lets script
// popups answer.
#include "ui/ui.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "ui/ui_assets.h"
#include "ui/ui_expression.h"
#include "ui/ui_frontend.h"
#include "ui/ui_open_close.h"

#include <cstdio>
#include <cstring>

static char s_mapName[64];
static int s_activeMenu;

bool gSpecialInputEnabled;

#ifdef BRANDVELL_TEST_HOOKS
int ui_lastActiveMenu = -1;
const char* ui_topActiveMenuName;
int ui_isFullscreen;
int ui_setActiveMenuResult;
#endif

int UI_SetActiveMenu(int localClientNum, int menu)
{
    s_activeMenu = menu;
#ifdef BRANDVELL_TEST_HOOKS
    ui_lastActiveMenu = menu;
    return ui_setActiveMenuResult;
#else
    // No menu asset exists to open.
    return 0;
#endif
}

void UI_Init(int localClientNum)
{
    COM_TRACE_CALL();
    // The in-game list is added again after a start, so the menus of the last one go with the record.
    uiInfo_s* info = UI_GetInfo(localClientNum);
    std::memset(info, 0, sizeof(*info));
    info->uiDC.localClientNum = localClientNum;
    g_ingameMenusLoaded[0] = false;
    UI_RegisterDvars();
    info->allowScriptMenuResponse = true;
    UI_AssetCache();
    Dvar_RegisterBool("ui_multiplayer", false, DVAR_ROM, "True if the game is multiplayer");
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "spam debug info for the ui script");
}

void UI_Shutdown(int localClientNum)
{
    COM_TRACE_CALL();
    // The fills stop drawing until the next start caches the white material again.
    sharedUiInfo.assets.whiteMaterial = nullptr;
}

static void UI_DrawStandInLine(const char* text)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddCmdDrawText(text, 0x7FFFFFFF, R_RegisterFont("fonts/normalFont", 0), 0.0f, 16.0f, 1.0f, 1.0f, 0.0f,
                     white, 0);
}

void UI_Refresh(int localClientNum)
{
    char line[32];
    std::snprintf(line, sizeof(line), "menu %d", s_activeMenu);
    UI_DrawStandInLine(line);
}

void UI_UpdateTime(int localClientNum, int realtime) {}

void UI_UpdateWiiFrameLock(int localClientNum) {}

void UI_DrawConnectScreen(int localClientNum)
{
    char line[96];
    std::snprintf(line, sizeof(line), "connect %s", s_mapName);
    UI_DrawStandInLine(line);
}

void UI_CheckForLoadingControllerDisconnects() {}

float UI_GetBlurRadius(int localClientNum)
{
    return 0.0f;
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
#ifdef BRANDVELL_TEST_HOOKS
    return ui_isFullscreen;
#else
    return 0;
#endif
}

void UI_SetMap(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
    I_strncpyz(s_mapName, mapname, sizeof(s_mapName));
}

// The pre-level screens end with the level's start once the front end is built.
void UI_PlayerStart()
{
    COM_TRACE_CALL();
}
