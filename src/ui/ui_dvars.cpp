// The UI's console variables: menus read and write them by name, so their names, types, defaults and
// limits are part of what the menu assets rely on.
#include "core/dvar.h"
#include "ui/ui_assets.h"
#include "ui/ui_settings.h"

#include <climits>
#include <iterator>

// Holds the pointers through which the UI reads its settings, and a table that ties each pointer
// to a registered name, a type, a default, limits and flags. UI_RegisterDvars hands the whole
// table to the dvar system in one call. Before that call the pointers are null, as they have
// static storage and no initialiser, so earlier readers need a fallback. A new setting needs a
// pointer, a row in the table and a higher count in the assertion below the table.
const dvar_s* ui_customModeName;
const dvar_s* ui_customModeEditName;
const dvar_s* ui_customClassName;
// Registered as "g_allowvote"; this pointer and the next two carry a ui_ name in code but a
// different one in the console, so search for the string in the table when tracing them.
const dvar_s* ui_allowvote;
const dvar_s* ui_brass;
const dvar_s* ui_fxMarks;
// Slot 0 is "server1" and slot 15 is "server16": the console names count from 1, the slots from 0.
// The rows are written out one by one, so a larger UI_SERVER_DISPLAY_COUNT needs more rows too, or
// the added slots stay null.
const dvar_s* ui_serverDisplay[UI_SERVER_DISPLAY_COUNT];
// Limited to 0 through 2, one value for each source in its description. A fourth source needs the
// upper limit raised as well.
const dvar_s* ui_netSource;
// This and the next two are the size thresholds of UI_GetFontHandle, compared after the
// split-screen and high definition factors. Each is limited to 0 through 1 on its own; nothing
// ties their order, and the small threshold is tested first if they cross.
const dvar_s* ui_smallFont;
const dvar_s* ui_bigFont;
const dvar_s* ui_extraBigFont;
// The limits rule out a negative index but not one past the last map, so a reader still checks it
// against its own map count.
const dvar_s* ui_currentMap;
const dvar_s* ui_gametype;
const dvar_s* ui_mapname;
// In milliseconds: the default of 7000 is seven seconds. The save message time further down is in
// seconds instead.
const dvar_s* ui_serverStatusTimeOut;
// Carries DVAR_ROM, as do the selected index, ui_isSaving and ui_shipping_cheats: a value for code
// to set and the console to show, not one for the player to type.
const dvar_s* ui_playerProfileSelected;
// Limited to 0 through 5, so at most six profiles can be told apart by it.
const dvar_s* ui_playerProfileSelectedIndex;
const dvar_s* ui_playerProfileNameNew;
// A pair of numbers sharing one range, -10000 to 10000, for both components; the default is -34,
// 45.
const dvar_s* ui_buildLocation;
const dvar_s* ui_buildSize;
const dvar_s* ui_showList;
const dvar_s* ui_showMenuOnly;
// Registered as "ui_campaign", without the suffix of the pointer's name. It and ui_nextMission are
// the only rows with DVAR_SAVED.
const dvar_s* ui_campaignDvar;
// Limited to 0 through 3, so four missions at most can be named.
const dvar_s* ui_nextMission;
const dvar_s* ui_savegame;
const dvar_s* ui_autoContinue;
const dvar_s* ui_isSaving;
// In seconds, from 0 to 3, with a default of 1.
const dvar_s* ui_saveMessageMinTime;
// A factor from 0 to 1, so it can only darken or keep a colour: at the default of 0.6 a channel of
// 0.5 becomes 0.3.
const dvar_s* ui_borderLowLightScale;
const dvar_s* ui_cinematicsTimestamp;
// Four channels, each limited to 0 through 1; the default of 0, 0, 0, 1 is opaque black.
const dvar_s* ui_connectScreenTextGlowColor;
const dvar_s* ui_drawCrosshair;
const dvar_s* ui_shipping_cheats;
// This and the five flags after it are DVAR_CHEAT and start false, so class and team changes, for
// example, read as not allowed until something sets them.
const dvar_s* ui_hud_hardcore;
const dvar_s* ui_uav_allies;
const dvar_s* ui_uav_axis;
const dvar_s* ui_uav_client;
const dvar_s* ui_allow_classchange;
const dvar_s* ui_allow_teamchange;
// A count that cannot go negative; the three settings after it are plain texts that start empty.
const dvar_s* test_levels_choices;
const dvar_s* test_levels_names;
const dvar_s* test_levels_bsps;
const dvar_s* test_levels_selection;
// Starts at -1, which is no valid index and so stands for no controller. The pending event below
// has the same default and limits.
const dvar_s* ui_controllerPulled;
const dvar_s* ui_pendingControllerPullEvent;
// Starts true, so the link counts as up until something reports otherwise.
const dvar_s* ui_ethernetLinkActive;
const dvar_s* ui_onScreenKeyboardActive;
// Separate from wii_forceMenuPointer: the two are registered as independent flags, and setting one
// does not change the other.
const dvar_s* wii_menuPointerDisabled;
const dvar_s* wii_forceMenuPointer;

namespace
{
// Shared by two rows, so both show the same text in the listing.
constexpr const char* CONTROLLER_PULLED_DESCRIPTION =
    "the index of a controller that pulled (during loading movie)";

// In registration order: the order shows in the dvar listing.
constexpr DvarTableRow s_uiDvars[] = {
    Dvar_StringRow(&ui_customModeName, "ui_customModeName", "", 0, "Custom game mode name"),
    Dvar_StringRow(&ui_customModeEditName, "ui_customModeEditName", "", 0,
                   "Name to give the currently edited custom game mode when editing is complete"),
    Dvar_StringRow(&ui_customClassName, "ui_customClassName", "", 0, "Custom Class name"),
    Dvar_BoolRow(&ui_allowvote, "g_allowvote", true, 0, nullptr),
    Dvar_BoolRow(&ui_brass, "cg_brass", true, 0, nullptr),
    // The effects register "fx_marks" again later; the first registration's default and flags hold.
    Dvar_BoolRow(&ui_fxMarks, "fx_marks", true, 0, nullptr),
    Dvar_StringRow(&ui_serverDisplay[0], "server1", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[1], "server2", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[2], "server3", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[3], "server4", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[4], "server5", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[5], "server6", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[6], "server7", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[7], "server8", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[8], "server9", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[9], "server10", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[10], "server11", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[11], "server12", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[12], "server13", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[13], "server14", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[14], "server15", "", 0, "Server display"),
    Dvar_StringRow(&ui_serverDisplay[15], "server16", "", 0, "Server display"),
    Dvar_IntRow(&ui_netSource, "ui_netSource", 0, 0, 2, 0,
                "The network source where:\n  0:Local\n  1:Internet\n  2:Favourites"),
    Dvar_FloatRow(&ui_smallFont, "ui_smallFont", 0.25f, 0.0f, 1.0f, 0, "Small font scale"),
    Dvar_FloatRow(&ui_bigFont, "ui_bigFont", 0.4f, 0.0f, 1.0f, 0, "Big font scale"),
    Dvar_FloatRow(&ui_extraBigFont, "ui_extraBigFont", 0.55f, 0.0f, 1.0f, 0, "Extra big font scale"),
    Dvar_IntRow(&ui_currentMap, "ui_currentMap", 0, 0, INT_MAX, 0, "Current map index"),
    Dvar_StringRow(&ui_gametype, "ui_gametype", "", 0, "Current game type"),
    Dvar_StringRow(&ui_mapname, "ui_mapname", "", 0, "Current map name"),
    Dvar_IntRow(&ui_serverStatusTimeOut, "ui_serverStatusTimeOut", 7000, 0, INT_MAX, 0,
                "Time in milliseconds before a server status request times out"),
    Dvar_StringRow(&ui_playerProfileSelected, "ui_playerProfileSelected", "", DVAR_ROM,
                   "Selected player profile name"),
    Dvar_IntRow(&ui_playerProfileSelectedIndex, "ui_playerProfileSelectedIndex", 0, 0, 5, DVAR_ROM,
                "Selected player profile index"),
    Dvar_StringRow(&ui_playerProfileNameNew, "ui_playerProfileNameNew", "", 0, "New player profile name"),
    Dvar_Vec2Row(&ui_buildLocation, "ui_buildLocation", -34.0f, 45.0f, -10000.0f, 10000.0f, 0,
                 "Where to draw the build number"),
    Dvar_FloatRow(&ui_buildSize, "ui_buildSize", 0.2f, 0.0f, 1.0f, 0,
                  "Font size to use for the build number"),
    Dvar_BoolRow(&ui_showList, "ui_showList", false, DVAR_CHEAT,
                 "Show onscreen list of currently visible menus"),
    Dvar_StringRow(&ui_showMenuOnly, "ui_showMenuOnly", "", 0,
                   "If set, only menus using this name will draw."),
    Dvar_StringRow(&ui_campaignDvar, "ui_campaign", "american", DVAR_SAVED, "Current campaign"),
    Dvar_IntRow(&ui_nextMission, "ui_nextMission", 0, 0, 3, DVAR_SAVED, "Next mission"),
    Dvar_StringRow(&ui_savegame, "ui_savegame", "", 0, "Save game name"),
    Dvar_BoolRow(&ui_autoContinue, "ui_autoContinue", false, 0,
                 "Automatically 'click to continue' after loading a level"),
    Dvar_BoolRow(&ui_isSaving, "ui_isSaving", false, DVAR_ROM, "True if the game is currently saving"),
    Dvar_FloatRow(&ui_saveMessageMinTime, "ui_saveMessageMinTime", 1.0f, 0.0f, 3.0f, 0,
                  "Minumum time for the save message to be on screen in seconds"),
    Dvar_FloatRow(&ui_borderLowLightScale, "ui_borderLowLightScale", 0.6f, 0.0f, 1.0f, 0,
                  "Scales the border color for the lowlight color on certain UI borders"),
    Dvar_BoolRow(&ui_cinematicsTimestamp, "ui_cinematicsTimestamp", false, 0,
                 "Shows cinematics timestamp on subtitle UI elements."),
    Dvar_Vec4Row(&ui_connectScreenTextGlowColor, "ui_connectScreenTextGlowColor", 0.0f, 0.0f, 0.0f, 1.0f,
                 0.0f, 1.0f, 0, "Glow color applied to the mode and map name strings on the connect screen."),
    Dvar_BoolRow(&ui_drawCrosshair, "ui_drawCrosshair", true, 0, "Whether to draw crosshairs."),
    Dvar_BoolRow(&ui_shipping_cheats, "ui_shipping_cheats", false, DVAR_ROM,
                 "True if the exe is the shipping cheats build."),
    Dvar_BoolRow(&ui_hud_hardcore, "ui_hud_hardcore", false, DVAR_CHEAT,
                 "Whether the HUD should be suppressed for hardcore mode"),
    Dvar_BoolRow(&ui_uav_allies, "ui_uav_allies", false, DVAR_CHEAT,
                 "Whether the UI should show UAV to allies"),
    Dvar_BoolRow(&ui_uav_axis, "ui_uav_axis", false, DVAR_CHEAT, "Whether the UI should show UAV to axis"),
    Dvar_BoolRow(&ui_uav_client, "ui_uav_client", false, DVAR_CHEAT,
                 "Whether the UI should show UAV to this client"),
    Dvar_BoolRow(&ui_allow_classchange, "ui_allow_classchange", false, DVAR_CHEAT,
                 "Whether the UI should allow changing class"),
    Dvar_BoolRow(&ui_allow_teamchange, "ui_allow_teamchange", false, DVAR_CHEAT,
                 "Whether the UI should allow changing team"),
    Dvar_IntRow(&test_levels_choices, "test_levels_choices", 0, 0, INT_MAX, 0, "Number of Levels"),
    Dvar_StringRow(&test_levels_names, "test_levels_names", "", 0, "Test Level Names"),
    Dvar_StringRow(&test_levels_bsps, "test_levels_bsps", "", 0, "Test Level Bsps"),
    Dvar_StringRow(&test_levels_selection, "test_levels_selection", "", 0, "Current Selection"),
    Dvar_IntRow(&ui_controllerPulled, "ui_controllerPulled", -1, -1, 0, 0, CONTROLLER_PULLED_DESCRIPTION),
    Dvar_IntRow(&ui_pendingControllerPullEvent, "ui_pendingControllerPullEvent", -1, -1, 0, 0,
                CONTROLLER_PULLED_DESCRIPTION),
    Dvar_BoolRow(&ui_ethernetLinkActive, "ui_ethernetLinkActive", true, 0,
                 "true if a network connection is available(and active)"),
    Dvar_BoolRow(&ui_onScreenKeyboardActive, "ui_onScreenKeyboardActive", false, 0,
                 "On Screen Keyboard is up"),
    Dvar_BoolRow(&wii_menuPointerDisabled, "wii_menuPointerDisabled", false, 0, "wii menu pointer hidden"),
    Dvar_BoolRow(&wii_forceMenuPointer, "wii_forceMenuPointer", false, 0,
                 "true if you need to show a cursor no matter what"),
};
// Catches a row lost or added by accident. The count is 6 rows ahead of the servers, 16 servers
// and 42 after them.
static_assert(std::size(s_uiDvars) == 64);
} // namespace

// Run this before code that reads the pointers without a null check, and before the effects
// register "fx_marks", or their default and flags would be the ones that hold.
void UI_RegisterDvars()
{
    Dvar_RegisterTable(s_uiDvars);
}
