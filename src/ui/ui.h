// The menus' entry points that the engine core reaches.
#pragma once

enum uiMenuCommand_t
{
    UIMENU_NONE = 0,
    UIMENU_MAIN = 1,
    UIMENU_INGAME = 2,
    UIMENU_PREGAME = 3,
    UIMENU_POSTGAME = 4,
    UIMENU_WM_QUICKMESSAGE = 5,
    UIMENU_CLIPBOARD = 6,
    UIMENU_BRIEFING = 7,
    UIMENU_VICTORYSCREEN = 8,
    UIMENU_SAVEERROR = 9,
    UIMENU_SAVE_LOADING = 10,
    UIMENU_SAVE_SAVING = 11,
    UIMENU_SCRIPT_POPUP = 12,
    UIMENU_SPLITSCREENGAMESETUP = 13,
    UIMENU_SYSTEMLINKJOINGAME = 14,
    UIMENU_PARTY = 15,
    UIMENU_GAMELOBBY = 16,
    UIMENU_PRIVATELOBBY = 17,
    UIMENU_CONTROLLERREMOVED = 18,
    UIMENU_NUNCHUKREMOVED = 19,
    UIMENU_UNKNOWNCONTROLLER = 20,
};

// A key (or, with 1024 added, a typed character) and a pointer position for the active menu.
void UI_KeyEvent(int localClientNum, int key, int down);
void UI_MouseEvent(int localClientNum, int x, int y);
// A menu just consumed the fire button; the client's axis events clear the flag again.
extern bool uiKeyDebounceActive;
bool UI_KeyDebounceActive();
// Whether a menu opened.
int UI_SetActiveMenu(int localClientNum, int menu);
void UI_Init(int localClientNum);
void UI_Shutdown(int localClientNum);
void UI_Refresh(int localClientNum);
void UI_UpdateTime(int localClientNum, int realtime);
void UI_UpdateWiiFrameLock(int localClientNum);
void UI_DrawConnectScreen(int localClientNum);
void UI_CheckForLoadingControllerDisconnects();
float UI_GetBlurRadius(int localClientNum);
// Makes the menus' key handler watch for its special button sequence.
extern bool gSpecialInputEnabled;
int UI_GetMenuScreen();
int UI_GetMenuScreenForError();
const char* UI_GetTopActiveMenuName(int localClientNum);
int UI_IsFullscreen(int localClientNum);
void UI_SetMap(const char* mapname, const char* gametype);
// Ends the screens before a level: unpauses, fades in and closes the menus.
void UI_PlayerStart();
// Whether a level goes on past its loading screens by itself ("ui_autoContinue").
bool UI_AutoContinue();
// Whether the pointer goes to the game instead of the menus ("cl_bypassMouseInput").
bool UI_KeysBypassMenu(int localClientNum);
void UI_CloseAll(int localClientNum);
// The popup shown while the save device is read.
void UI_ShowReadingSaveDevicePopup(int localClientNum);
void UI_HideReadingSaveDevicePopup(int localClientNum);
struct ScreenPlacement;
struct Font_s;
// The font for a font style and a scale (styles 2, 3, 5 and 6 give one fixed font each).
Font_s* UI_GetFontHandle(const ScreenPlacement* scrPlace, int fontEnum, float scale);
// Adds the in-game menus of the local client once between two starts of the front end.
void UI_LoadIngameMenus(int localClientNum);

struct UiContext;
// Script menus and the named HUD panels the client game opens and shows.
bool UI_PopupScriptMenu(int localClientNum, const char* menuName, bool useMouse); // false: not now
void UI_ClosePopupScriptMenu(int localClientNum, bool allowResponse);
void UI_CloseInGameMenu(int localClientNum);
// The briefing's answer is whether it opened; any other name answers true.
bool UI_Popup(int localClientNum, const char* menu);
void Menus_ShowByName(const UiContext* dc, const char* name);
bool Load_ScriptMenu(int localClientNum, const char* name, int imageTrack);
