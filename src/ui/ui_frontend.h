// The front end over the menu runtime: action scripts, menu and item keys, text fields, the front end's
// menu-script commands, player profiles and save notices, and opening and closing menus by name, popups
// and script menus. Main thread only. (The entry points the client and the engine core reach are in
// ui.h; the runtime's in ui_runtime.h.)
#pragma once

#include "ui/ui_runtime.h"

// ---- action scripts ---------------------------------------------------------------------------------

// The item's action script; nothing for a missing item.
void Item_Action(UiContext* dc, itemDef_s* item);

// ---- menu and item keys -----------------------------------------------------------------------------

int Menu_CheckOnKey(UiContext* dc, menuDef_t* menu, int key);
void Menus_HandleOOBClick(UiContext* dc, menuDef_t* menu, int key, int down);
// The item's type handler; 1 when the key changed the item (the caller then runs its action).
int Item_HandleKey(UiContext* dc, itemDef_s* item, int key, int down);
int Item_ShouldHandleKey(UiContext* dc, itemDef_s* item, int key);

// ---- text fields ------------------------------------------------------------------------------------

void Item_TextField_BeginEdit(int localClientNum, itemDef_s* item);
// 1 while editing goes on, 0 when it ends.
int Item_TextField_HandleKey(UiContext* dc, itemDef_s* item, int key);
int Item_GetCursorPosOffset(int localClientNum, const itemDef_s* item, const char* text, int delta);
void Item_TextField_EnsureCursorVisible(int localClientNum, itemDef_s* item, const char* text);

// ---- the front end's menu-script commands -------------------------------------------------------------

// args: the cursor after the statement's first word; actualScript: the whole line, for the message of an
// unknown command.
void UI_RunMenuScript(int localClientNum, const char** args, const char* actualScript);

// ---- player profiles, save notices and language ----------------------------------------------------

// The save notice shared with the action commands that start a save; UI_Init clears it.
struct SaveTimeGlob
{
    bool isSaving;
    bool callWrite;
    int saveTime;
    bool hasfirstFrameShown;
    const char* saveMenuName;
    char execOnSuccess[256];
    bool hasExecOnSuccess;
};
extern SaveTimeGlob ui_saveTimeGlob;

void UI_AddPlayerProfiles();
void UI_SelectPlayerProfileIndex(int slot);
void UI_SelectPlayerProfile(int slot);
void UI_SelectActivePlayerProfile();
bool UI_CheckNewPlayerProfileNameLen();
void UI_CreatePlayerProfile();
void UI_RenamePlayerProfile();
void UI_DeletePlayerProfile();
void UI_LoadPlayerProfile(int localClientNum);
void UI_UpdateSaveUI(int localClientNum);
void UI_SaveComplete(int localClientNum);
void UI_SaveRevert(int localClientNum);
void UI_VerifyLanguage();
int UI_SavegameIndexFromFilename(int localClientNum, const char* fileName);
int UI_SavegameIndexFromFilename2(int localClientNum, const char* fileName);

// ---- opening and closing menus, popups and script menus -------------------------------------------

void UI_Pause(int localClientNum, bool pause);
// The client's key catchers become exactly the UI's (the console's stays); removing drops only the UI's.
void UI_SetCatcher(int localClientNum);
void UI_RemoveCatcher(int localClientNum);
bool UI_CatcherIsSet(int localClientNum);
// The menu context of the UI's one record.
UiContext* UI_FrontEndContext(int localClientNum);
void UI_OpenMenu(int localClientNum, const char* menuName);
void UI_CloseMenu(int localClientNum, const char* menuName);
void UI_CloseAllMenus(int localClientNum);
void UI_CloseFocusedMenu(int localClientNum);
bool UI_AllowScriptMenuResponse(int localClientNum);
void UI_OpenMenu_f();
void UI_CloseMenu_f();
void UI_OpenMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                       const char* testValue);
void UI_CloseMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                        const char* testValue);
bool UI_GetOpenOrCloseMenuOnDvarArgs(const char** args, const char* cmd, char* dvarName, int dvarNameLen,
                                     char* testValue, int testValueLen, char* menuName, int menuNameLen);
bool UI_DvarValueTest(const char* cmd, const char* dvarName, const char* testValue, bool wantMatch);
