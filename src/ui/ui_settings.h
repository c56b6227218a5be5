// The UI's console variables, the campaign progress and its unlocks, and the developer menu's test maps.
#pragma once

struct dvar_s;

// The UI's settings, null before UI_RegisterDvars (the font scales are declared with the cached assets).
extern const dvar_s* ui_customModeName;
extern const dvar_s* ui_customModeEditName;
extern const dvar_s* ui_customClassName;
extern const dvar_s* ui_allowvote;
extern const dvar_s* ui_brass;
extern const dvar_s* ui_fxMarks;
constexpr int UI_SERVER_DISPLAY_COUNT = 16;
extern const dvar_s* ui_serverDisplay[UI_SERVER_DISPLAY_COUNT]; // "server1" to "server16"
extern const dvar_s* ui_netSource;
extern const dvar_s* ui_currentMap;
extern const dvar_s* ui_gametype;
extern const dvar_s* ui_mapname;
extern const dvar_s* ui_serverStatusTimeOut;
extern const dvar_s* ui_playerProfileSelected;
extern const dvar_s* ui_playerProfileSelectedIndex; // 5: no profile selected
extern const dvar_s* ui_playerProfileNameNew;
extern const dvar_s* ui_buildLocation;
extern const dvar_s* ui_buildSize;
extern const dvar_s* ui_showList;
extern const dvar_s* ui_showMenuOnly;
extern const dvar_s* ui_campaignDvar; // "ui_campaign" (the server game keeps its own ui_campaign handle)
extern const dvar_s* ui_nextMission;
extern const dvar_s* ui_savegame;
extern const dvar_s* ui_autoContinue;
extern const dvar_s* ui_isSaving;
extern const dvar_s* ui_saveMessageMinTime; // seconds
extern const dvar_s* ui_borderLowLightScale;
extern const dvar_s* ui_cinematicsTimestamp;
extern const dvar_s* ui_connectScreenTextGlowColor;
extern const dvar_s* ui_drawCrosshair;
extern const dvar_s* ui_shipping_cheats;
extern const dvar_s* ui_hud_hardcore;
extern const dvar_s* ui_uav_allies;
extern const dvar_s* ui_uav_axis;
extern const dvar_s* ui_uav_client;
extern const dvar_s* ui_allow_classchange;
extern const dvar_s* ui_allow_teamchange;
extern const dvar_s* test_levels_choices;
extern const dvar_s* test_levels_names;
extern const dvar_s* test_levels_bsps;
extern const dvar_s* test_levels_selection;
extern const dvar_s* ui_controllerPulled;           // -1: none
extern const dvar_s* ui_pendingControllerPullEvent; // -1: none
extern const dvar_s* ui_ethernetLinkActive;
extern const dvar_s* ui_onScreenKeyboardActive;
extern const dvar_s* wii_menuPointerDisabled;
extern const dvar_s* wii_forceMenuPointer;

// Campaign progress, null before Campaign_RegisterDvars (the client game's start).
extern const dvar_s* mis_01;         // the furthest mission reached
extern const dvar_s* mis_difficulty; // one digit per mission: the difficulty it was completed on, 0 none
extern const dvar_s* mis_cheat;
extern const dvar_s* mis_01_unlock;
extern const dvar_s* unlock_all_missions;

// The campaign cheat of the engine core's button sequence.
void Campaign_UnlockAll();
// The menus' special button sequence: every mission reachable, written to the profile when it changed.
void UnlockLevels();

// Fills the test-map list from "test_levels_choices", "test_levels_names" and "test_levels_bsps", each
// map marked by whether its fast file is on the disc.
void UI_LoadTestMapNames(int localClientNum);
