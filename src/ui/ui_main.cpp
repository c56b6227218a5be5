// The front end over the menu runtime: the one UI state record, the menu lists loaded when the UI starts,
// the menu codes that the client, the engine core and the client game send turned into open menus, key
// catchers and pause, the frame that paints the menus and the pointer, and the routing of keys and the
// pointer into the focused menu. Main thread only.
#include "ui/ui.h"

#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "platform/gpad.h"
#include "render/render.h"
#include "sound/sound.h"
#include "ui/ui_assets.h"
#include "ui/ui_cgame.h"
#include "ui/ui_draw.h"
#include "ui/ui_expression.h"
#include "ui/ui_frontend.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"
#include "ui/ui_open_close.h"
#include "ui/ui_runtime.h"
#include "ui/ui_settings.h"
#include "vrx/vrx_fifo.h"

#include <cstdio>
#include <cstring>

// While this is false, UI_KeyEvent feeds no key to the sequences below. A half-entered sequence
// then keeps its offset and goes on from there once input is allowed again.
bool gSpecialInputEnabled;

namespace
{
// The one record behind every local client number. UI_Init clears it whole, so anything that has
// to outlast a UI restart is kept outside it, as g_mapname is.
uiInfo_s uiInfoArray;
// Empty until UI_SetMap names a level. UI_Init loads the front end's menu list only while it is
// empty, so the map has to be set before the UI starts for a level.
char g_mapname[64];

// The menus' pointer: its picture's size in virtual units, and the larger cross-hair of the light-gun
// calibration screens.
constexpr float CURSOR_WIDTH = 40.0f;
constexpr float CURSOR_HEIGHT = 55.0f;
constexpr float CALIB_CURSOR_SIZE = 64.0f;

// One entry of a table that AdvanceSpecialSequences walks until it meets an entry whose first key
// is -1. The offset is progress kept between key presses, and it always points at the next key
// expected.
struct SPECIAL_SEQUENCE
{
    int sequence[10]; // key codes; the used part ends with -1
    int offset;       // how many keys of the sequence have been matched
    void (*action)();
};

// The button sequence that unlocks every level, a setting of the build: up, up, down, down, left, right
// and A, pressed in that order while the client allows special input.
SPECIAL_SEQUENCE gSpecialInputSequence[] = {
    {{K_DPAD_UP, K_DPAD_UP, K_DPAD_DOWN, K_DPAD_DOWN, K_DPAD_LEFT, K_DPAD_RIGHT, K_BUTTON_A, -1},
     0,
     UnlockLevels},
    {{-1}, 0, nullptr},
};

void SetPaused(bool paused)
{
    Dvar_SetIntByName("cl_paused", paused ? 1 : 0);
}

// Any text at all in the console variable counts as an error still to be shown.
bool ErrorMessagePending()
{
    return Dvar_GetString("com_errorMessage")[0] != '\0';
}

void AddMenuList(UiContext* dc, const char* menuFile)
{
    UI_AddMenuList(dc, UI_LoadMenus(menuFile, 3));
}

// The paused menu over everything else, for the codes that stop play while a controller is missing.
void ShowControllerPopup(int localClientNum, const char* popup)
{
    UiContext* dc = UI_FrontEndContext(0);
    Menus_CloseAll(&UI_GetInfo(0)->uiDC);
    UI_RemoveCatcher(0);
    SetPaused(true);
    UI_SetCatcher(localClientNum);
    if (!Menu_GetFocused(dc))
        Menus_OpenByName(dc, "pausedmenu");
    Menus_OpenByName(dc, popup);
}

// Always reports success. An error popup is opened after "main" so that it lies over it. The
// controller commands are only queued as text here and run when the command buffer is executed.
bool ShowMainMenu(int localClientNum)
{
    UiContext* dc = UI_FrontEndContext(0);
    UI_SetCatcher(localClientNum);
    Menus_OpenByName(dc, "main");
    if (ErrorMessagePending())
    {
        // Only the flash error's exact reference gets its own popup, which leads into the flash handling.
        if (!std::strcmp(Dvar_GetString("com_errorMessageRef"), "PLATFORM_UI_NAND_07"))
        {
            Dvar_SetBoolByName("wii_nandHandlingError", true);
            Menus_OpenByName(dc, "error_popmenu_nand_07");
        }
        else
        {
            Menus_OpenByName(dc, "error_popmenu");
        }
    }
    CL_StopControllerRumbles();
    if (Dvar_GetBool("ui_skipMainLockout"))
    {
        // Large enough for any int: 14 characters of command and space, at most 11 for the number,
        // the newline and the terminator make 27.
        char text[40];
        std::snprintf(text, sizeof(text), "nosplitscreen %i\n", Dvar_GetInt("ui_startupActiveController"));
        Cbuf_AddText(localClientNum, text);
    }
    else if (!Dvar_GetBool("sv_running"))
    {
        Cbuf_AddText(localClientNum, "splitscreencontrols\n");
    }
    SND_FadeIn();
    return true;
}

bool ShowPauseMenu(int localClientNum)
{
    UiContext* dc = UI_FrontEndContext(0);
    // Checked before anything is closed, so a pause request that arrives while the options are
    // open leaves them and the key catcher as they were. The request is also refused when that
    // menu is not loaded.
    menuDef_t* options = Menus_FindByName(dc, "ingameoptions");
    if (!options || Menus_MenuIsInStack(dc, options))
        return false;
    Menus_CloseAll(&UI_GetInfo(0)->uiDC);
    UI_RemoveCatcher(0);
    // With two or more active clients the menu opens without pausing, so one player's menu does
    // not stop the others.
    if (CL_GetLocalClientActiveCount() <= 1)
        SetPaused(true);
    if (!Menus_OpenByName(dc, "pausedmenu"))
        return false;
    UI_SetCatcher(localClientNum);
    return true;
}

// Either starts play at once, with no menu, or pauses and waits in the pregame menu. Starting at
// once leaves the menu code at UIMENU_PREGAME, so UI_Refresh still makes its own switch to
// UIMENU_NONE when the loading movie has finished.
bool ShowPregame(int localClientNum)
{
    if (ui_autoContinue->current.enabled || std::strstr(g_mapname, "credits") ||
        Dvar_GetBool("showLevelBriefing"))
    {
        UI_PlayerStart();
        return true;
    }
    UiContext* dc = UI_FrontEndContext(0);
    SetPaused(true);
    UI_SetCatcher(localClientNum);
    // In split screen the first client catches keys too, whichever client the request came for.
    if (Dvar_GetBool("splitscreen"))
        UI_SetCatcher(0);
    Menus_CloseAll(dc);
    Menus_OpenByName(dc, ErrorMessagePending() ? "pregame_loaderror" : "pregame");
    return true;
}

void SetCursor(float x, float y)
{
    UI_FrontEndContext(0)->cursor.x = x;
    UI_FrontEndContext(0)->cursor.y = y;
}

// Decides both whether the pointing hardware is enabled and whether the picture is drawn, so
// UI_Refresh asks once per frame and uses the answer for both.
bool PointerWanted(int menuType)
{
    return menuType != UIMENU_NONE && menuType != UIMENU_PREGAME && menuType != UIMENU_BRIEFING &&
           menuType != UIMENU_SAVE_LOADING;
}

void DrawCursor(int localClientNum, bool pointerWanted)
{
    const UiContext* dc = UI_FrontEndContext(0);
    // Both guns must be ready, each either by its calibration or by its force setting. One that is
    // neither hides the pointer altogether.
    const bool gunsReady =
        (Dvar_GetBool("wii_zapper_calibrated") || Dvar_GetBool("wii_forceMenuPointer")) &&
        (Dvar_GetBool("wii_buddy_zapper_calibrated") || Dvar_GetBool("wii_forceBuddyPointer"));
    if (!gunsReady || !dc->isCursorVisible || UI_KeysBypassMenu(localClientNum) || !pointerWanted)
        return;
    // The cursor position is in full-screen virtual units, while the sizes are meant in the scale
    // of the real placement. The ratio converts them: with a real scale of 1.0 and a full scale of
    // 1.25, the width of 40 becomes 32 units, which cover 40 pixels again at the full scale.
    const float scaleX = scrPlaceFull.scaleVirtualToReal[0] / scrPlaceFull.scaleVirtualToFull[0];
    const float scaleY = scrPlaceFull.scaleVirtualToReal[1] / scrPlaceFull.scaleVirtualToFull[1];
    float w = CURSOR_WIDTH * scaleX;
    float h = CURSOR_HEIGHT * scaleY;
    Material* material = sharedUiInfo.assets.cursor;
    const char* top = UI_GetTopActiveMenuName(localClientNum);
    if (top && std::strstr(top, "calib"))
    {
        w = CALIB_CURSOR_SIZE * scaleX;
        h = CALIB_CURSOR_SIZE * scaleY;
        material = sharedUiInfo.assets.wii_calib_cursor;
    }
    // Half the size is taken off so that the middle of the picture, not its corner, lies on the
    // pointed position.
    UI_DrawHandlePic(&scrPlaceView[localClientNum], dc->cursor.x - w * 0.5f, dc->cursor.y - h * 0.5f, w, h,
                     SCRPLACE_FULLSCREEN, SCRPLACE_FULLSCREEN, nullptr, material);
}

// Every sequence sees every key on its own. Since a wrong key is not retried as a first key, up,
// up, up loses all progress at the third press, and the whole sequence has to be entered afresh
// from the next key.
void AdvanceSpecialSequences(int key)
{
    for (SPECIAL_SEQUENCE* seq = gSpecialInputSequence; seq->sequence[0] != -1; ++seq)
    {
        // A wrong key starts the sequence over without being taken as its first key.
        if (key != seq->sequence[seq->offset])
        {
            seq->offset = 0;
            continue;
        }
        // The offset moves on first, and the key it then points at tells whether the sequence is
        // complete. It is set back before the action runs, so the sequence can be entered again.
        if (seq->sequence[++seq->offset] == -1)
        {
            seq->offset = 0;
            seq->action();
        }
    }
}
} // namespace

// Returns the same record for every number. Code that loops over the clients, as UI_PlayerStart
// does, therefore works on one context repeatedly.
uiInfo_s* UI_GetInfo(int localClientNum)
{
    return &uiInfoArray;
}

UILocalVarContext* UI_GetLocalVarsContext(int localClientNum)
{
    return &uiInfoArray.uiDC.localVars;
}

void UI_Init(int localClientNum)
{
    COM_TRACE_CALL();
    uiInfo_s* info = &uiInfoArray;
    // This also empties the local variable table without releasing its strings. After an earlier
    // start, UI_Shutdown has to run first, or the references to those names and texts are lost.
    std::memset(info, 0, sizeof(*info));
    UiContext* dc = &info->uiDC;
    dc->localClientNum = localClientNum;
    g_ingameMenusLoaded[0] = false;
    DB_ResetZoneSize(0, 0);
    UI_RegisterDvars();
    info->allowScriptMenuResponse = true;
    String_Init();
    Menu_Setup(dc);
    CL_GetScreenDimensions(&dc->screenWidth, &dc->screenHeight, &dc->screenAspect);
    // A display wider than 4:3 centres the virtual screen.
    if (static_cast<float>(dc->screenWidth) * 480.0f > static_cast<float>(dc->screenHeight) * 640.0f)
        dc->bias =
            0.5f * (static_cast<float>(dc->screenWidth) - static_cast<float>(dc->screenHeight) * 1.3333334f);
    else
        dc->bias = 0.0f;
    AddMenuList(dc, "ui/code.txt");
    ui_saveTimeGlob = {};
    Dvar_SetBoolByName("ui_isSaving", false);
    // Before a level the front end's own menus come too; during one only the code menus are needed.
    if (!g_mapname[0])
        AddMenuList(dc, "ui/menus.txt");
    UI_AssetCache();
    Menus_CloseAll(dc);
    // The menus' setting mirrors only the sign of m_pitch: a negative pitch reads as true.
    Dvar_SetBoolByName("ui_mousePitch", Dvar_GetFloat("m_pitch") < 0.0f);
    Dvar_RegisterBool("ui_multiplayer", false, DVAR_ROM, "True if the game is multiplayer");
    uiscript_debug = Dvar_RegisterInt("uiscript_debug", 0, 0, 2, 0, "spam debug info for the ui script");
}

void UI_Shutdown(int localClientNum)
{
    COM_TRACE_CALL();
    Menus_CloseAll(UI_FrontEndContext(0));
    // The fills stop drawing until the next start caches the white material again.
    sharedUiInfo.assets.whiteMaterial = nullptr;
    UILocalVar_Shutdown(&uiInfoArray.uiDC.localVars);
    LAN_SaveServersToCache();
}

// Returns 1 when the code was acted on and 0 when it was refused, unknown, or no menus are loaded.
int UI_SetActiveMenu(int localClientNum, int menu)
{
    COM_TRACE_CALL_ARGS("%d", menu);
    uiInfo_s* info = &uiInfoArray;
    UiContext* dc = &info->uiDC;
    if (!Menu_Count(dc))
        return 0;
    // Stored before the code is handled, so UI_GetActiveMenu and the pointer's rule follow the
    // last code asked for, even if its menu was refused.
    info->currentMenuType = menu;
    switch (menu)
    {
    case UIMENU_NONE:
        UI_RemoveCatcher(localClientNum);
        Key_ClearStates(localClientNum);
        SetPaused(false);
        Menus_CloseAll(dc);
        return 1;
    case UIMENU_MAIN:
        return ShowMainMenu(localClientNum);
    case UIMENU_INGAME:
        return ShowPauseMenu(localClientNum);
    case UIMENU_PREGAME:
        return ShowPregame(localClientNum);
    case UIMENU_POSTGAME:
        UI_SetCatcher(localClientNum);
        Menus_CloseAll(dc);
        Menus_OpenByName(dc, "endofgame");
        return 1;
    case UIMENU_WM_QUICKMESSAGE:
        // The far bottom right corner of the 640 by 480 virtual screen.
        SetCursor(639.0f, 479.0f);
        UI_SetCatcher(localClientNum);
        CL_SetDisplayHUDWithKeycatchUI(dc->localClientNum, true);
        Menus_CloseAll(dc);
        Menus_OpenByName(dc, "quickmessage");
        return 1;
    case UIMENU_BRIEFING:
        // A value of -1 means no controller. Both are cleared so that a pull noted before this
        // briefing is not reported after it.
        Dvar_SetIntByName("ui_controllerPulled", -1);
        Dvar_SetIntByName("ui_pendingControllerPullEvent", -1);
        Menus_CloseAll(dc);
        Menus_OpenByName(dc, "briefing");
        return 1;
    case UIMENU_VICTORYSCREEN:
        SetCursor(320.0f, 448.0f);
        UI_SetCatcher(localClientNum);
        CG_ForceFullScreenView();
        Menus_OpenByName(dc, "victoryscreen");
        return 1;
    case UIMENU_SAVEERROR:
        SetCursor(320.0f, 448.0f);
        SetPaused(true);
        UI_SetCatcher(localClientNum);
        Menus_OpenByName(dc, "savegame_error");
        return 1;
    case UIMENU_SAVE_LOADING:
        Menus_OpenByName(dc, "savegameloading");
        return 1;
    case UIMENU_SAVE_SAVING:
        Menus_OpenByName(dc, "savegamesaving");
        UI_SetCatcher(localClientNum);
        return 1;
    case UIMENU_CONTROLLERREMOVED:
        ShowControllerPopup(localClientNum, "controllerremoved_popmenu");
        return 1;
    case UIMENU_NUNCHUKREMOVED:
        Menus_CloseAll(&UI_GetInfo(0)->uiDC);
        UI_RemoveCatcher(0);
        UI_SetCatcher(localClientNum);
        // Only a running level with no menu in focus is paused and given the paused menu.
        // Otherwise the popup comes alone.
        if (CL_IsCgameInitialized(localClientNum) && !Menu_GetFocused(dc))
        {
            Menus_OpenByName(dc, "pausedmenu");
            SetPaused(true);
        }
        Menus_OpenByName(dc, "nunchukremoved_popmenu");
        return 1;
    case UIMENU_UNKNOWNCONTROLLER:
        ShowControllerPopup(localClientNum, "unknowncontroller_popmenu");
        return 1;
    default:
        // The clipboard, the lobby codes and any code past the last show nothing.
        return 0;
    }
}

int UI_GetActiveMenu(int localClientNum)
{
    return uiInfoArray.currentMenuType;
}

// The first call after UI_Init measures from time 0, which can give a huge frame time in entry 0.
// The rate is first worked out on the fifth call, which has just overwritten that entry.
void UI_UpdateTime(int localClientNum, int realtime)
{
    uiInfo_s* info = &uiInfoArray;
    UiContext* dc = &info->uiDC;
    dc->frameTime = realtime - dc->realTime;
    dc->realTime = realtime;
    info->previousTimes[info->timeIndex % 4] = dc->frameTime;
    ++info->timeIndex;
    if (info->timeIndex <= 4)
        return;
    int total = 0;
    for (int time : info->previousTimes)
        total += time;
    // Four frames over their total in milliseconds, divided as integers: four frames of 16 ms give
    // 4000 / 64 = 62. A total of 0 is taken as 1.
    dc->FPS = static_cast<float>(4000 / (total ? total : 1));
}

void UI_Refresh(int localClientNum)
{
    uiInfo_s* info = &uiInfoArray;
    UiContext* dc = &info->uiDC;
    UI_UpdateSaveUI(localClientNum);
    // The end of the loading movie is what starts play. Setting UIMENU_NONE makes this branch run
    // once per load.
    if (info->currentMenuType == UIMENU_PREGAME && R_Cinematic_IsFinished())
    {
        UI_PlayerStart();
        UI_SetActiveMenu(localClientNum, UIMENU_NONE);
        // A controller pulled during the loading movie is reported once the level is on screen.
        const int pulled = Dvar_GetInt("ui_controllerPulled");
        if (pulled != -1)
        {
            Dvar_SetIntByName("ui_pendingControllerPullEvent", pulled);
            Dvar_SetIntByName("ui_controllerPulled", -1);
        }
    }
    if (!Menu_Count(dc))
    {
        Wii_EnableDPD(true);
    }
    else
    {
        Menu_PaintAll(dc);
        const bool pointerWanted = PointerWanted(info->currentMenuType);
        Wii_EnableDPD(pointerWanted);
        DrawCursor(localClientNum, pointerWanted);
    }
    // Menus can close without passing through UI_SetActiveMenu. Without this check the UI would go
    // on catching keys with no menu to receive them.
    if (!Menu_GetFocused(dc) && UI_CatcherIsSet(localClientNum))
        UI_RemoveCatcher(localClientNum);
}

void UI_KeyEvent(int localClientNum, int key, int down)
{
    COM_TRACE_CALL_ARGS("%d %d", key, down);
    // Runs before any menu sees the key and does not consume it, so the sequence's keys still move
    // through the open menu.
    if (down && gSpecialInputEnabled)
        AdvanceSpecialSequences(key);
    if (Dvar_GetBool("splitscreen") && clientUIActives[0].connectionState == CA_CHALLENGING)
        localClientNum = 0;
    UiContext* dc = UI_FrontEndContext(0);
    if (!Menu_Count(dc))
        return;
    if (menuDef_t* menu = Menu_GetFocused(dc))
    {
        // B leaves a menu that has no escape script of its own, unless a full-screen menu holds the screen.
        if (key == K_BUTTON_B && down && !Menus_AnyFullScreenVisible(dc) && !menu->onESC)
            Menus_CloseAll(dc);
        if (UI_CatcherIsSet(localClientNum))
            Menu_HandleKey(dc, menu, key, down);
    }
    // The key may have closed the last menu. That counts as a return to play: the catcher goes,
    // the key states are cleared and the pause ends.
    if (!Menu_GetFocused(dc) && UI_CatcherIsSet(localClientNum))
    {
        UI_RemoveCatcher(localClientNum);
        UI_SetActiveMenu(localClientNum, UIMENU_NONE);
        SetPaused(false);
    }
}

// Turns pixels into the 640 by 480 virtual space: at a full scale of 2, x = 640 becomes 320. The
// position is stored even when it is off screen, but the menus hear of the move only while the
// pointer is visible. The system cursor is shown exactly when the menu pointer is not.
void UI_MouseEvent(int localClientNum, int x, int y)
{
    COM_TRACE_CALL_ARGS("%d %d", x, y);
    UiContext* dc = UI_FrontEndContext(0);
    dc->cursor.x = static_cast<float>(x) / scrPlaceFull.scaleVirtualToFull[0];
    dc->cursor.y = static_cast<float>(y) / scrPlaceFull.scaleVirtualToFull[1];
    const bool onScreen =
        dc->cursor.x >= 0.0f && dc->cursor.x <= 640.0f && dc->cursor.y >= 0.0f && dc->cursor.y <= 480.0f;
    dc->isCursorVisible = onScreen && !Wii_MenuPointerDisabled();
    CL_ShowSystemCursor(!dc->isCursorVisible);
    if (dc->isCursorVisible && Menu_Count(dc))
        Display_MouseMove(dc);
}

int UI_IsFullscreen(int localClientNum)
{
    return Menus_AnyFullScreenVisible(UI_FrontEndContext(0));
}

bool UI_AnyMenuVisible(int localClientNum)
{
    return uiInfoArray.uiDC.openMenuCount != 0;
}

const char* UI_GetTopActiveMenuName(int localClientNum)
{
    const UiContext* dc = UI_FrontEndContext(0);
    // A count outside the loaded menus is treated like an empty stack, so callers must expect
    // null, as DrawCursor does.
    if (dc->openMenuCount <= 0 || dc->openMenuCount > dc->menuCount)
        return nullptr;
    return dc->menuStack[dc->openMenuCount - 1]->window.name;
}

float UI_GetBlurRadius(int localClientNum)
{
    return uiInfoArray.uiDC.blurRadiusOut;
}

bool UI_KeysBypassMenu(int localClientNum)
{
    return Dvar_GetBool("cl_bypassMouseInput");
}

void UI_SetMap(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
    // Names longer than 63 characters are cut to fit.
    I_strncpyz(g_mapname, mapname, sizeof(g_mapname));
}

// Reached from the pregame step and again from UI_Refresh when the movie ends, so it has to bear
// being called twice for one level.
void UI_PlayerStart()
{
    COM_TRACE_CALL();
    SetPaused(false);
    CL_SetSkipRendering(false);
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS_UI; ++localClientNum)
    {
        Cbuf_AddText(localClientNum, "fade 0 0 0 0 3\n");
        Menus_CloseAll(&UI_GetInfo(localClientNum)->uiDC);
    }
    // A movie that is queued and ready takes over from the current one. Otherwise playback stops.
    if (R_Cinematic_IsNextReady())
        R_Cinematic_StartNextPlayback();
    else
        R_Cinematic_StopPlayback();
}

bool UI_AutoContinue()
{
    return ui_autoContinue->current.enabled;
}

void UI_UpdateWiiFrameLock(int localClientNum)
{
    // Play runs at half the display's rate; the menus before a level at the full rate.
    const vrxFrameLockType lock = cgArray ? VRXFL_TWO : VRXFL_ONE;
    // The lock is set only when it changes, so this can be called repeatedly at no cost.
    if (vrxFrameLock != lock)
        vrxSetFrameLock(lock);
}

// Last step for a controller pulled during loading: UI_Refresh moves its number into this
// variable, and here it is handed to the client. Resetting to -1 makes each pull be reported once.
void UI_CheckForLoadingControllerDisconnects()
{
    const int pending = Dvar_GetInt("ui_pendingControllerPullEvent");
    if (pending == -1)
        return;
    CL_ControllerRemoved(pending);
    Dvar_SetIntByName("ui_pendingControllerPullEvent", -1);
}

void UI_DrawConnectScreen(int localClientNum) {}
