// The client's spine: one-time registration of its console variables and commands, the start of a local
// client, the two per-frame entry points, the renderer and hunk users, shutdown, and the command that
// hands the console back to the resident loader.
#include "client/cl_bindings.h"
#include "client/cl_main.h"

#include "cgame/cg_dvars.h"
#include "client/cl_console.h"
#include "client/cl_parse.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "effects/effects.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_client_start.h"
#include "host/loader/loader.h"
#include "platform/input.h"
#include "platform/net_startup.h"
#include "platform/sys_main.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "platform/wii_zapper.h"
#include "render/r_backend_data.h"
#include "render/r_font.h"
#include "render/r_init.h"
#include "render/render.h"
#include "render_back/render_back.h"
#include "script/scr_main.h"
#include "server/msg_delta.h" // cl_shownet
#include "sound/sound.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstdio>
#include <iterator>

// These pointers are null until CL_InitOnceForAllClients runs its two registration passes;
// CL_Shutdown does not clear them. cl_ingame and cl_nodelta are filled by the second pass, the
// other named ones by the first, so code that runs during start-up can still meet a null pointer,
// which is what the test in CL_UpdateInGameState covers.
const dvar_s* cl_timeout;
const dvar_s* cl_shownet;
const dvar_s* cl_connectTimeout;
const dvar_s* cl_connectionAttempts;
const dvar_s* cl_maxpackets;
const dvar_s* cl_packetdup;
const dvar_s* cl_nodelta;
const dvar_s* cl_showSend;
const dvar_s* cl_ingame;
const dvar_s* splitscreen;
// Filled by CL_RegisterMissionGlobals so that entry i is the variable named "mg" followed by i.
// Scripts address these by index, so the order may not change.
const dvar_s* missionGlobals[MISSION_GLOBAL_MAX_DVARS];
// Milliseconds of engine time between the last two client frames, kept within 1 to 200 by
// CL_RunOncePerClientFrame. It is 0 until that has run once, so a divisor taken from it is valid
// only after the first frame.
int frame_msec;

namespace
{
// The largest finite float and, below it, the largest signed 32-bit integer. They serve as range
// limits that leave a variable unbounded on that side.
constexpr float FLOAT_ANY = 3.402823466e+38f;
constexpr int INT_ANY = 2147483647;
constexpr int ARCADE_SCORE_COUNT = 19;
// Room for a built name with its terminator. The longest arcade name, "s18", takes 4 bytes, and
// snprintf would cut a longer name instead of running into the next row.
constexpr int BUILT_NAME_CHARS = 32;
// The ceiling for frame_msec: a long stall, such as a level load, counts as at most a fifth of a
// second for whatever steps by it.
constexpr int FRAME_MSEC_MAX = 200;
constexpr int CLIENT_RENDERER_MAX_VIEWS = 1;

// Engine time at the end of the previous CL_RunOncePerClientFrame. It starts at 0, so a first
// frame at engine time 5000 measures 5000 and is cut to 200.
int old_com_frameTime;
// False only until the first client frame, which skips Live_Frame and sets it. Nothing here sets
// it back, so a later CL_Shutdown and CL_Init do not bring the skip back.
bool g_doLiveFrameHack;
// True while CL_Shutdown is working, so that a call arriving from inside its own teardown returns
// at once instead of releasing things twice.
bool cl_shutdownUnderWay;

// A registered dvar keeps its name pointer, so built names live here.
char cl_arcadeScoreNames[ARCADE_SCORE_COUNT][BUILT_NAME_CHARS];
// One row for each mission global, static for the same reason as the arcade names: the registered
// variable points into it for the rest of the run.
char cl_missionGlobalNames[MISSION_GLOBAL_MAX_DVARS][BUILT_NAME_CHARS];

// Commands bound to an empty body are still registered, so the console knows their names and
// running them does nothing.
void CL_Connect_f() {}
void CL_ShowIP_f() {}
void CL_startSingleplayer_f() {}
void CL_ResetStats_f() {}
void CL_CheckIfAllMapsRejected_f() {}
void CL_SendInvite_f() {}
void CL_AcceptInvite_f() {}
void CL_DeclineInvite_f() {}
void CL_WII_RegisterDvars() {}

// One console command: a server-text command hands what is typed to the server's command buffer and
// also registers a server command of the same name with the client's handler.
struct ClientCommand
{
    // Also the key by which CL_Shutdown removes the command, so a name changed here must change in
    // cl_shutdownCommands too if it is listed there.
    const char* name;
    void (*handler)();
    bool serverText;
};

// The position of a row matters: row i owns cl_commandRecords[i] and, for a server-text row,
// cl_serverCommandRecords[i]. Only "disconnect", "connect" and "reconnect" take the server-text
// route.
const ClientCommand cl_commands[] = {
    {"cmd", CL_ForwardToServer_f, false},
    {"configstrings", CL_Configstrings_f, false},
    {"clientinfo", CL_Clientinfo_f, false},
    {"disconnect", CL_Disconnect_f, true},
    {"cinematic", CL_PlayCinematic_f, false},
    {"unskippablecinematic", CL_PlayUnskippableCinematic_f, false},
    {"ui_cinematic", CL_PlayUICinematic_f, false},
    {"logo", CL_PlayLogo_f, false},
    {"connect", CL_Connect_f, true},
    {"reconnect", CL_Reconnect_f, true},
    {"localservers", CL_LocalServers_f, false},
    {"pause", CL_Pause_f, false},
    {"setenv", CL_Setenv_f, false},
    {"showip", CL_ShowIP_f, false},
    {"toggleMenu", CL_ToggleMenu_f, false},
    {"startMultiplayer", CL_startMultiplayer_f, false},
    {"startSingleplayer", CL_startSingleplayer_f, false},
    {"openmenu", UI_OpenMenu_f, false},
    {"closemenu", UI_CloseMenu_f, false},
    {"fullscreenview", CL_Viewport_FullScreen_f, false},
    {"splitscreenview", CL_Viewport_SplitScreen_f, false},
    {"selectStringTableEntryInDvar", CL_SelectStringTableEntryInDvar_f, false},
    {"resetStats", CL_ResetStats_f, false},
    {"nosplitscreen", CL_WII_DisableSplitscreenControls, false},
    {"splitscreencontrols", CL_WII_EnableSplitscreenControls, false},
    {"updategamerprofile", CL_UpdateGamerProfile, false},
    {"updatedvarsfromprofile", CL_UpdateDvarsFromProfile, false},
    {"checkifallmapsrejected", CL_CheckIfAllMapsRejected_f, false},
    {"sendInvite", CL_SendInvite_f, false},
    {"acceptInvite", CL_AcceptInvite_f, false},
    {"declineInvite", CL_DeclineInvite_f, false},
    {"zapper_calib_ul", Wii_CalibrateZapperUpperLeft, false},
    {"zapper_calib_lr", Wii_CalibrateZapperLowerRight, false},
    {"buddy_zapper_calib_ul", Wii_CalibrateBuddyZapperUpperLeft, false},
    {"buddy_zapper_calib_lr", Wii_CalibrateBuddyZapperLowerRight, false},
    {"stopControllerRumble", CL_StopControllerRumbles, false},
    {"AcceptInputFromActiveControl", CL_AcceptInputFromActiveControl, false},
    {"AcceptInputFromAllControls", CL_AcceptInputFromAllControls, false},
    {"RestoreActiveClients", CL_RestoreLocalClients, false},
    {"EnableSpecialInput", CL_EnableSpecialInput, false},
    {"DisableSpecialInput", CL_DisableSpecialInput, false},
};
// Sizes both record arrays below. Adding or removing a row without changing this number stops the
// build at the assertion, rather than letting the registration loop miss a row or run past the
// records.
constexpr int CL_COMMAND_COUNT = 41;
static_assert(std::size(cl_commands) == CL_COMMAND_COUNT);
// Storage handed to the command system by address, one record per command. It has to be static and
// must not be shared between rows, because a registered command goes on using its record after
// CL_RegisterCommands returns.
cmd_function_s cl_commandRecords[CL_COMMAND_COUNT];
// Parallel to the array above, but used only at the indices of server-text rows: 3, 8 and 9. A
// command of that kind is registered twice and so needs two separate records.
cmd_function_s cl_serverCommandRecords[CL_COMMAND_COUNT];

// The commands CL_Shutdown takes away again.
const char* const cl_shutdownCommands[] = {
    "cmd",
    "configstrings",
    "clientinfo",
    "disconnect",
    "cinematic",
    "logo",
    "connect",
    "reconnect",
    "localservers",
    "setenv",
    "showip",
    "startMultiplayer",
    "openmenu",
    "closemenu",
    "fullscreenview",
    "splitscreenview",
    "zapper_calib_ul",
    "zapper_calib_lr",
    "buddy_zapper_calib_ul",
    "buddy_zapper_calib_lr",
};
// Guards the list against accidental edits. Each name in it also appears in cl_commands, but the
// list is a subset: 20 of the 41 commands.
static_assert(std::size(cl_shutdownCommands) == 20);

// The first half of the variable table. It is split so that Wii_ZapperRegisterDvars can run
// between the halves, which fixes the order in which all of them are registered. Pointers are kept
// just for the variables this code exports; the others are reached by name.
void CL_RegisterDvarsBeforeZapper()
{
    Dvar_RegisterBool("cl_noprint", false, 0, "Print nothing to the console");
    Dvar_RegisterBool("onlinegameandhost", false, 0,
                      "true only if an online game is being hosted by this console");
    Dvar_RegisterBool("onlineunrankedgameandhost", false, 0,
                      "true only if an unranked online game is being hosted by this console");
    Dvar_RegisterBool("systemlink", false, 0, "Current game is a system link game");
    splitscreen = Dvar_RegisterBool("splitscreen", false, 0, "Current game is a splitscreen game");
    // For numeric variables the values after the name are the default, the minimum, the maximum
    // and the flags: this one starts at 0 and accepts 0 to 2.
    Dvar_RegisterInt("splitscreen_playerCount", 0, 0, 2, 0, "The number of players in a splitscreen game");
    Dvar_RegisterBool("createpublicserver", false, 0,
                      "true only if a public server should be created regardless if one exists");
    Dvar_RegisterBool("arcademode", false, 0x8, "Current game is an arcade mode game");
    Dvar_RegisterBool("onlinegame", false, 0,
                      "Current game is an online game with stats, custom classes, unlocks");
    Dvar_RegisterBool("resumelevel", false, 0, "This level is loaded from 'resume game' option");
    Dvar_RegisterBool("showLevelBriefing", false, 0, "Show the level briefing image");
    Dvar_RegisterBool("cl_hudDrawsBehindUI", true, 0, "Should the HUD draw when the UI is up?");
    cl_timeout = Dvar_RegisterFloat("cl_timeout", 10.0f, 0.0f, 3600.0f, 0,
                                    "Seconds with no received packets until a timeout occurs");
    cl_connectTimeout = Dvar_RegisterFloat("cl_connectTimeout", 40.0f, 0.0f, 3600.0f, 0,
                                           "Timeout time in seconds while connecting to a server");
    cl_connectionAttempts = Dvar_RegisterInt("cl_connectionAttempts", 20, 0, INT_ANY, 0,
                                             "Maximum number of connection attempts before aborting");
    cl_shownet = Dvar_RegisterInt("cl_shownet", 0, -2, 4, 0, "Display network debugging information");
    Dvar_RegisterBool("cl_shownuments", false, 0, "Show the number of entities");
    Dvar_RegisterBool("cl_showServerCommands", false, 0, "Enable debugging information for server commands");
    cl_showSend =
        Dvar_RegisterBool("cl_showSend", false, 0, "Enable debugging information for sent commands");
    Dvar_RegisterBool("cl_showTimeDelta", false, 0, "Enable debugging information for time delta");
    Dvar_RegisterBool("cl_freezeDemo", false, 0,
                      "cl_freezeDemo is used to lock a demo in place for single frame advances");
    Dvar_RegisterString("activeAction", "", 0, "Action to execute in first frame");
    Dvar_RegisterInt("cl_avidemo", 0, 0, INT_ANY, 0, "AVI demo frames per second");
    Dvar_RegisterBool("cl_forceavidemo", false, 0, "Record AVI demo even if client is not active");
    Dvar_RegisterFloat("cl_yawspeed", 140.0f, -FLOAT_ANY, FLOAT_ANY, 0,
                       "Max yaw speed in degrees for game pad and keyboard");
    Dvar_RegisterFloat("cl_pitchspeed", 140.0f, -FLOAT_ANY, FLOAT_ANY, 0,
                       "Max pitch speed in degrees for game pad");
    Dvar_RegisterFloat("cl_anglespeedkey", 1.5f, 0.0f, FLOAT_ANY, 0,
                       "Multiplier for max angle speed for game pad and keyboard");
    cl_maxpackets =
        Dvar_RegisterInt("cl_maxpackets", 30, 15, 100, 0, "Maximum number of packets sent per frame");
    cl_packetdup = Dvar_RegisterInt("cl_packetdup", 2, 0, 5, 0, "Enable packet duplication");
    Dvar_RegisterFloat("sensitivity", 5.0f, 0.01f, 100.0f, 0, "Mouse sensitivity");
    Dvar_RegisterFloat("cl_mouseAccel", 0.0f, 0.0f, 100.0f, 0, "Mouse acceleration");
    Dvar_RegisterBool("cl_freelook", true, 0, "Enable looking with mouse");
    Dvar_RegisterBool("cl_showmouserate", false, 0, "Print mouse rate debugging information to the console");
    Dvar_RegisterBool("r_inGameVideo", true, 0, "Allow in game cinematics");
    Dvar_RegisterInt("cl_serverStatusResendTime", 750, 0, 3600, 0,
                     "Time in milliseconds to resend a server status message");
    Dvar_RegisterBool("cl_bypassMouseInput", false, 0, "Bypass UI mouse input and send directly to the game");
    Dvar_RegisterFloat("m_pitch", 0.022f, -1.0f, 1.0f, 0, "Default pitch");
    Dvar_RegisterFloat("m_yaw", 0.022f, -1.0f, 1.0f, 0, "Default yaw");
    Dvar_RegisterFloat("m_forward", 0.25f, -1.0f, 1.0f, 0, "Forward speed in units per second");
    Dvar_RegisterFloat("m_side", 0.25f, -1.0f, 1.0f, 0, "Sideways motion in units per second");
    Dvar_RegisterBool("m_filter", false, 0, "Allow mouse movement smoothing");
    // The default equals the minimum, so -1 can stand for a count that was never set, while 0
    // means that no warnings are left.
    Dvar_RegisterInt(
        "takeCoverWarnings", -1, -1, 50, 0x4000,
        "Number of times remaining to show the take cover warning (negative value indicates it has "
        "yet to be initialized)");
    Dvar_RegisterInt("cheat_points", 0, 0, INT_ANY, 0x4001, "Used by script for keeping track of cheats");
    Dvar_RegisterInt("cheat_items_set1", 0, 0, INT_ANY, 0x4001, "Used by script for keeping track of cheats");
    Dvar_RegisterInt("cheat_items_set2", 0, 0, INT_ANY, 0x4001, "Used by script for keeping track of cheats");
    // Makes "s0" to "s18". Each name is written into its own static row before registration, since
    // a single local buffer would leave every variable pointing at the same, soon dead, text.
    for (int i = 0; i < ARCADE_SCORE_COUNT; ++i)
    {
        snprintf(cl_arcadeScoreNames[i], BUILT_NAME_CHARS, "s%d", i);
        Dvar_RegisterInt(cl_arcadeScoreNames[i], 0, 0, INT_ANY, 0x4001,
                         "Used by script for keeping track of arcade scores");
    }
    CL_RegisterMissionGlobals();
    Dvar_RegisterBool("input_invertPitch", false, 0x800, "Invert gamepad pitch");
    Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.0001f, 5.0f, 0x800, "View Sensitivity");
    Dvar_RegisterBool("input_autoAim", true, 0x800, "Turn on auto aim for consoles");
}

// The second half of the table, run after the Zapper's variables. It also looks up a localized
// string, so the string tables have to be usable by the time it runs.
void CL_RegisterDvarsAfterZapper()
{
    Dvar_RegisterInt("input_wiiDeadzonePreset", 2, 0, 3, 0x800, "Deadzone size presets.");
    Dvar_RegisterInt("input_wiiCameraSpeedPreset", 1, 0, 3, 0x800, "Camera speed presets.");
    Dvar_RegisterInt("input_wiiDeadzonePresetAds", 2, 0, 3, 0x800, "ADS Deadzone size presets.");
    Dvar_RegisterInt("input_wiiCameraSpeedPresetAds", 1, 0, 3, 0x800, "ADS Camera speed presets.");
    Dvar_RegisterInt("input_wiiGestureSensitivityPreset", 1, 0, 2, 0x800, "Gesture sensitivity presets.");
    Dvar_RegisterBool("anim_disableWeaponSway", false, 0, "Disables weapon sway for aim debugging");
    Dvar_RegisterBool("team_indicator", false, 0x800, "Abbreviated team indicator toggle.");
    Dvar_RegisterString("cl_motdString", "", 0x40, "Message of the day");
    cl_ingame = Dvar_RegisterBool("cl_ingame", false, 0x40, "True if the game is active");
    Dvar_RegisterInt("cl_maxPing", 800, 20, 2000, 0, "Maximum ping for the client");
    Dvar_RegisterString("name", "Unknown Soldier", 0x2, "Player name");
    Dvar_RegisterInt("rate", 20000, 1000, INT_ANY, 0x2, "Player's preferred baud rate");
    Dvar_RegisterInt("snaps", 20, 1, 30, 0x2, "Snapshot rate");
    Dvar_RegisterString("password", "", 0x2, "password");
    Dvar_RegisterString("nextdemo", "", 0, "The next demo to play");
    Dvar_RegisterBool("cg_blood", true, 0, "Show blood");
    Dvar_RegisterBool("cg_mature", true, 0x800, "Show Mature Content");
    Dvar_RegisterFloat("cl_viewport_lerptime", 0.15f, 0.0f, 100.0f, 0,
                       "viewport expansion/contract lerp time");
    Dvar_RegisterBool("wii_dynamicAim", true, 0, "Turn on dynamic aim using Wii Remote");
    Dvar_RegisterBool("wii_dynamicAimADS", true, 0, "Turn on dynamic aim using Wii Remote when in ADS");
    Dvar_RegisterFloat("wii_dynamicAimADSScale", 0.5f, 0.0f, 10.0f, 0,
                       "Scale factor for dynamic aim when in ADS");
    Dvar_RegisterFloat("wii_aimPitchScale", 1.25f, 0.0f, 10.0f, 0, "Scale factor for vertical dynamic aim");
    Dvar_RegisterFloat("wii_aimPitchLimit", 25.0f, 0.0f, 180.0f, 0, "Limit for vertical dynamic aim");
    Dvar_RegisterFloat("wii_aimYawScale", 1.0f, 0.0f, 10.0f, 0, "Scale factor for horizontal dynamic aim");
    Dvar_RegisterFloat("wii_aimYawLimit", 30.0f, 0.0f, 180.0f, 0, "Limit for horizontal dynamic aim");
    Dvar_RegisterFloat("wii_ADSScale", 0.75f, 0.0f, 10.0f, 0,
                       "Overall scale factor for camera movement when in ADS");
    Dvar_RegisterFloat("wii_viewmodelTrackFactorX", 0.9f, 0.0f, 1.0f, 0,
                       "Degree to which the gun viewmodel yaw follows the reticle");
    Dvar_RegisterFloat("wii_viewmodelTrackFactorY", 0.3f, 0.0f, 1.0f, 0,
                       "Degree to which the gun viewmodel pitch follows the reticle");
    Dvar_RegisterFloat("wii_viewmodelTrackFactorX_ADS", 0.35f, 0.0f, 1.0f, 0,
                       "Degree to which the gun viewmodel yaw follows the reticle in ADS");
    Dvar_RegisterFloat("wii_viewmodelTrackFactorY_ADS", 0.25f, 0.0f, 1.0f, 0,
                       "Degree to which the gun viewmodel pitch follows the reticle in ADS");
    Dvar_RegisterFloat("wii_viewmodelTrackOffsetX", 0.0f, -30.0f, 30.0f, 0,
                       "Flat angular offset for gun viewmodel yaw");
    Dvar_RegisterFloat("wii_viewmodelTrackOffsetY", 0.0f, -30.0f, 30.0f, 0,
                       "Flat angular offset for gun viewmodel pitch");
    Dvar_RegisterBool("wii_buddyActive", true, 0, "True if buddy mode is turned on and active.");
    Dvar_RegisterBool("wii_buddyModeAllowed", true, 0x1000, "Buddy mode allowed/disallowed at the moment.");
    Dvar_RegisterBool("wii_buddyModeSuspended", false, 0x1000, "Buddy mode is temporarily suspended.");
    // Translated once, at registration, so a later change of language does not reach this default.
    // A missing translation gives null, which is replaced by an empty string before it is passed
    // on.
    const char* motd = SEH_SafeTranslateString("PLATFORM_NOMOTD");
    Dvar_RegisterString("motd", motd ? motd : "", 0, "Message of the day");
    // Packet writing reads it; it is registered after the table so that the table keeps its order.
    cl_nodelta = Dvar_RegisterBool("cl_nodelta", false, 0, "Disable delta compression of snapshots");
}

// Registers the whole table. For "disconnect", for instance, typing the name queues the text for
// the server's command buffer, and the server command of the same name then runs CL_Disconnect_f.
// An ordinary row such as "pause" calls its handler directly.
void CL_RegisterCommands()
{
    for (int i = 0; i < CL_COMMAND_COUNT; ++i)
    {
        const ClientCommand& command = cl_commands[i];
        if (command.serverText)
        {
            Cmd_AddCommandInternal(command.name, Cbuf_AddServerText_f, &cl_commandRecords[i]);
            Cmd_AddServerCommandInternal(command.name, command.handler, &cl_serverCommandRecords[i]);
        }
        else
        {
            Cmd_AddCommandInternal(command.name, command.handler, &cl_commandRecords[i]);
        }
    }
    CL_WII_RegisterDvars();
}
} // namespace

// ---- start-up ---------------------------------------------------------------------------------------

// The persistent profile values that the scripts' "setpersistentprofilevar" and
// "getpersistentprofilevar" reach by index are these variables.
void CL_RegisterMissionGlobals()
{
    // The name, the array slot and the script index all come from i: index 3 is "mg3" in
    // missionGlobals[3]. Each value starts at 0 and cannot go negative.
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        snprintf(cl_missionGlobalNames[i], BUILT_NAME_CHARS, "mg%d", i);
        missionGlobals[i] = Dvar_RegisterInt(cl_missionGlobalNames[i], 0, 0, INT_ANY, 0x4001,
                                             "Used by script for keeping track of mission globals");
    }
}

// One-time start-up, to be run before any CL_Init or CL_Frame. Variables and commands come before
// the subsystems that may read them. The row storage for names and command records is reused on
// every call, so this is not meant to be repeated for each client.
void CL_InitOnceForAllClients()
{
    // Cosmetic draws only: the seed comes from the raw clock, which scripted runs take from the host's
    // virtual clock.
    Q_srand(static_cast<unsigned int>(Sys_MillisecondsRaw()));
    Con_Init();
    CL_InitInput();
    CL_RegisterDvarsBeforeZapper();
    Wii_ZapperRegisterDvars();
    CL_RegisterDvarsAfterZapper();
    CL_RegisterCommands();
    CL_InitRef();
    SCR_Init();
    CG_RegisterDvars();
    Flame_Init();
    Phys_Init();
    Ragdoll_Register();
    // The client's script instance gets its variable storage first, and Scr_Init then builds on
    // it; the two calls cannot be swapped.
    Scr_InitVariables(SCRIPTINSTANCE_CLIENT);
    Scr_Init(SCRIPTINSTANCE_CLIENT);
    CL_AcceptInputFromAllControls();
}

// Only configures the renderer. Fonts, materials and screen placement wait for CL_InitRenderer,
// which needs the real display size.
void CL_InitRef()
{
    Com_Printf(CON_CHANNEL_CLIENT, "----- Initializing Renderer ----\n");
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    // Clears a leftover pause. While it is set, together with sv_paused and a running server,
    // CL_RunOncePerClientFrame holds cls.realtime still.
    Dvar_SetInt(cl_paused, 0);
}

// Brings the local client to a disconnected, running state. The argument selects the state to
// clear and the controller, while the interface state is always entry 0.
void CL_Init(int localClientNum)
{
    Com_Printf(CON_CHANNEL_CLIENT, "----- Client Initialization -----\n");
    CL_ClearState(localClientNum);
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    CL_ResetLastGamePadEventTime();
    cls.realtime = 0;
    cl_serverLoadingMap = false;
    cl_waitingOnServerToLoadMap[0] = false;
    // Runs the commands already queued while the client counts as disconnected and not yet
    // running, so they see the freshly reset state.
    Cbuf_Execute(localClientNum, CL_ControllerIndexFromLocalClient(localClientNum));
    // Set last: CL_Frame returns early for a client that is not running, so no frame can work on a
    // half-initialized one.
    clientUIActives[0].isRunning = true;
    Com_Printf(CON_CHANNEL_CLIENT, "----- Client Initialization Complete -----\n");
}

// ---- frame ------------------------------------------------------------------------------------------

void CL_RunOncePerClientFrame(int localClientNum, int msec)
{
    if (g_doLiveFrameHack)
        Live_Frame(CL_ControllerIndexFromLocalClient(localClientNum), msec);
    else
        g_doLiveFrameHack = true;
    IN_Frame();
    cls.realFrametime = msec;
    cls.frametime = msec;
    // All conditions must hold for game time to stop: both pause variables set and a local server
    // running. A client of a remote server therefore keeps its clock going even with cl_paused
    // set.
    if (Dvar_GetInt("sv_paused") && cl_paused && cl_paused->current.integer && com_sv_running &&
        com_sv_running->current.enabled)
    {
        // realtimepause advances on both branches and realtime only on the other, so their
        // difference grows by exactly the time spent paused. Anything that must keep animating in
        // a pause menu needs realtimepause.
        cls.realtimepause += msec;
    }
    else
    {
        cls.realtime += cls.frametime;
        cls.realtimepause += cls.frametime;
    }
    // Equal engine times give 1; a jump past the limit, or a clock going back, gives the limit.
    unsigned int elapsed =
        static_cast<unsigned int>(com_frameTime) - static_cast<unsigned int>(old_com_frameTime);
    if (!elapsed)
        elapsed = 1;
    // The subtraction is unsigned, so one test covers both extremes. From 1000 to 1016 gives 16;
    // from 1016 back to 1000 wraps to 4294967280 and is cut to 200.
    if (elapsed > FRAME_MSEC_MAX)
        elapsed = FRAME_MSEC_MAX;
    frame_msec = static_cast<int>(elapsed);
    old_com_frameTime = com_frameTime;
}

// Mirrors the connection state into cl_ingame. It writes only when the value differs, so the
// variable is not set again on every frame.
void CL_UpdateInGameState(int localClientNum)
{
    const bool inGame = clientUIActives[0].connectionState == CA_ACTIVE;
    if (cl_ingame && cl_ingame->current.enabled != inGame)
        Dvar_SetBool(cl_ingame, inGame);
}

// The work of one local client for one frame. The error popup and the key catcher are handled
// before the early returns, so they also work for a client that is not running or has no records
// yet.
void CL_Frame(int localClientNum, int msec)
{
    clientUIActive_t& ui = clientUIActives[0];
    // Taken before the checks below, which may change the connection. The packet test at the end
    // uses this copy, so a client that becomes CA_ACTIVE during this frame still sends its packet
    // here once.
    const connstate_t state = ui.connectionState;
    if (CL_AllLocalClientsInactive() || CL_IsLocalClientActive(localClientNum))
    {
        const int scriptError = cls.scriptError;
        // Cleared whether or not the menu opens, so one script error gives at most one popup. An
        // empty message or a lone ";" opens none.
        cls.scriptError = 0;
        if (scriptError && com_errorMessage[0] && I_stricmp(com_errorMessage, ";"))
            Menus_OpenByName(&UI_GetInfo(localClientNum)->uiDC, "error_popmenu");
    }
    // The menus take the keys whenever no game is connected.
    if (CL_AllLocalClientsDisconnected() && localClientNum == 0 && !(ui.keyCatchers & KEYCATCH_UI))
        ui.keyCatchers |= KEYCATCH_UI;
    if (!ui.isRunning)
        return;
    // An inactive client is skipped only while some client is connected. With everyone
    // disconnected it goes on, as the menus still need their frame.
    if (!ui.active && !CL_AllLocalClientsDisconnected())
        return;
    // The records exist from the first level spawn on.
    if (!clients || !clientConnections)
        return;
    // Outgoing changes and resends come first, then the timeout. CL_UpdateInGameState follows and
    // reads the state afresh, so cl_ingame already reflects a connection that these checks have
    // ended.
    CL_CheckUserinfo(localClientNum);
    CL_CheckForResend(localClientNum);
    CL_CheckTimeout(localClientNum);
    CL_UpdateInGameState(localClientNum);
    if (ui.keyCatchers & KEYCATCH_UI)
        CL_GamepadRepeatScrollingButtons(localClientNum, CL_ControllerIndexFromLocalClient(localClientNum));
    // The client's game time is settled before commands are created, and the commands exist before
    // CL_SendCmd runs, so a packet sent below carries this frame's input.
    CL_SetCGameTime(localClientNum);
    CL_CreateCmdsDuringConnection(localClientNum);
    // In CA_ACTIVE the client game's frame sends the packet.
    if (state >= CA_CONNECTED && state <= CA_PRIMED)
        CL_SendCmd(localClientNum);
}

// ---- renderer and hunk users ------------------------------------------------------------------------

void CL_InitRenderer()
{
    cls.rendererStarted = 1;
    R_BeginRegistration(&cls.vidConfig);
    const int width = static_cast<int>(cls.vidConfig.displayWidth);
    const int height = static_cast<int>(cls.vidConfig.displayHeight);
    const float aspect = cls.vidConfig.aspectRatioWindow;
    ScrPlace_SetupUnsafeViewport(&scrPlaceFullUnsafe, 0, 0, width, height, aspect);
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, width, height, aspect);
    // The single local client sees the whole display, so its view gets the same placement as
    // scrPlaceFull.
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, width, height, aspect);
    cls.whiteMaterial = Material_RegisterHandle("white", 3);
    cls.consoleMaterial = Material_RegisterHandle("console", 3);
    cls.consoleFont = R_RegisterFont("fonts/consoleFont", 3);
    // Leaves 40 pixels of the display width free beside the console's input line: a 640 pixel
    // display gives a field of 600.
    g_consoleField.widthInPixels = width - 40;
    g_consoleField.charHeight = 18.0f;
    g_consoleField.fixedSize = 1;
    StatMon_Reset();
    Con_InitClientAssets();
}

// The counterpart of CL_InitRenderer. The handles are dropped because they belong to the
// registration that ends here; CL_InitRenderer must fetch new ones before anything draws with
// them. CL_ShutdownRef passes 1 and CL_ShutdownAll passes 0.
void CL_ShutdownRenderer(int destroyWindow)
{
    cls.rendererStarted = 0;
    R_Shutdown(destroyWindow);
    cls.whiteMaterial = nullptr;
    cls.consoleMaterial = nullptr;
    cls.consoleFont = nullptr;
}

void CL_ShutdownRef()
{
    // Waits for the render thread first, so that it is not still drawing with resources that the
    // next call releases.
    R_SyncRenderThread();
    CL_ShutdownRenderer(1);
    StatMon_Reset();
}

// Does nothing while no local client is running, and starts the interface only if it is not up, so
// repeated calls are harmless. The client game is not started here, though CL_ShutdownHunkUsers
// does take it down.
void CL_StartHunkUsers()
{
    if (!CL_AnyLocalClientsRunning())
        return;
    if (!cls.uiStarted)
    {
        CL_InitUI();
        Sys_LoadingKeepAlive();
    }
    cls.hunkUsersStarted = 1;
}

void CL_ShutdownHunkUsers()
{
    // Runs even when there is nothing to stop, so callers can rely on the threads being
    // synchronized on return.
    Com_SyncThreads();
    if (!cls.hunkUsersStarted)
        return;
    // The client game goes first because it uses both physics and the interface. The flag is
    // cleared last, and a second call then returns above.
    CL_ShutdownCGame(0);
    Phys_Shutdown();
    CL_ShutdownUI();
    cls.hunkUsersStarted = 0;
}

// Stops the hunk users before the renderer, since they hold its assets. The rendererStarted test
// makes this usable when the renderer never came up.
void CL_ShutdownAll()
{
    R_SyncRenderThread();
    CL_ShutdownHunkUsers();
    if (cls.rendererStarted)
        CL_ShutdownRenderer(0);
}

// ---- shutdown ---------------------------------------------------------------------------------------

void CL_Shutdown(int localClientNum)
{
    Com_SyncThreads();
    Com_Printf(CON_CHANNEL_CLIENT, "----- CL_Shutdown -----\n");
    if (cl_shutdownUnderWay)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "recursive shutdown\n");
        return;
    }
    cl_shutdownUnderWay = true;
    CL_Disconnect(localClientNum);
    // The shared parts, such as sound, input and the commands, are released only when no client is
    // left connected. Otherwise only this client is disconnected and marked as not running.
    if (CL_AllLocalClientsDisconnected())
    {
        CL_ShutdownHunkUsers();
        SND_Shutdown();
        CL_ShutdownInput();
        for (const char* name : cl_shutdownCommands)
            Cmd_RemoveCommand(name);
        // Wipes the clocks, the started flags and the asset handles in one go. It must stay after
        // the calls above, because CL_ShutdownHunkUsers decides by cls.hunkUsersStarted whether
        // there is anything to stop.
        cls = {};
    }
    clientUIActives[0].isRunning = false;
    // Lowered only on the path that raised it. The recursive return above leaves it set, so the
    // outer call stays protected until it has finished.
    cl_shutdownUnderWay = false;
    Com_Printf(CON_CHANNEL_CLIENT, "-----------------------\n");
}

// ---- back to the loader -----------------------------------------------------------------------------

void CL_startMultiplayer_f()
{
    // Without relocatable modules there is no resident loader to return to, so the command does
    // nothing.
    if (!IsUsingRelModules())
        return;
    // From here on there is no way back to the game. Sound and movies stop while the other threads
    // still exist, and those threads are cancelled before the renderer goes. The short sleeps
    // between steps let other threads run.
    SND_Shutdown();
    Sys_Sleep(1);
    Com_SyncThreads();
    Sys_Sleep(1);
    SCR_StopCinematic(0);
    Sys_Sleep(1);
    // Gives the movie player one more update after the stop request, while its helper threads can
    // still respond.
    R_Cinematic_UpdateFrame();
    Sys_Sleep(1);
    Sys_CancelOtherThreads();
    Sys_Sleep(1);
    // Saved before the renderer and the network are taken down, and well before QuitGame, after
    // which this program's memory can no longer be counted on.
    WiiSavePersistentState();
    Sys_Sleep(1);
    R_ShutdownWii();
    Sys_Sleep(1);
    // The loader's own small renderer takes over the display once the game's is shut down. The
    // progress texts below need it, so they cannot be set earlier.
    StartLoadingRenderer();
    Sys_Sleep(1);
    SetLoadingProgressText("SafeSOFinish");
    Sys_Sleep(1);
    SafeSOFinish();
    Sys_Sleep(1);
    SetLoadingProgressText("QuitGame");
    Sys_Sleep(1);
    QuitGame();
}
