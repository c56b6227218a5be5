// Start-up sequence, frame loop, event loop and the engine's shut-down steps: Com_Init brings every
// subsystem up in its fixed order, Com_Frame runs one paced frame and recovers from an error raised
// inside it.
#include "core/common.h"

#include "anim/anim.h"
#include "bgame/bgame.h"
#include "client/client.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/dvar_cmds.h"
#include "core/files.h"
#include "core/frame_stretch.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/profiles.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "database/database.h"
#include "effects/effects.h"
#include "game_physics/game_physics.h"
#include "host/loader/loader.h"
#include "platform/gestures.h"
#include "platform/input.h"
#include "platform/kes/kes.h"
#include "platform/net_startup.h"
#include "platform/rcons.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/render.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cmath>
#include <cstring>

// Drives the engine from launch to shut-down. Com_Init cuts the command line into lines, applies
// the "set" ones at three points of start-up, loads the base zones, starts the subsystems and
// finally runs the lines as commands. Each Com_Frame then pumps events while it waits on a
// three-slot clock, scales the elapsed time and passes it through the server and on to the client.
// Errors arrive as ComErrorUnwind: most of start-up treats them as fatal, while a frame is
// abandoned and the renderer and menus are started again. Packet reading needs the buffers from
// Com_InitStaticBuffers.
char* com_consoleLines[MAX_CONSOLE_LINES];
int com_numConsoleLines;
int com_frameTime;
int com_frameNumber;
int com_lastFrameIndex;
// Three interleaved frame clocks. Frame n uses slot n % 3, so the time since a slot's last use
// covers three frames and evens out jitter.
int com_lastFrameTime[3];
// Fraction of a millisecond left over from the vsync pacing, carried into the next frame.
float growthMsec;
// Ratio of scaled to measured time in the last frame, written by Com_ModifyMsec. The vsync pacing
// applies only while it is exactly 1.
float com_timescaleValue = 1.0f;
// Scale set from code through Com_SetTimeScale. It multiplies with the two timescale settings and
// has no setting of its own.
float com_codeTimeScale = 1.0f;
unsigned char* clientCommonMsgBuf;
unsigned char* serverCommonMsgBuf;

const dvar_s* com_dedicated;
const dvar_s* com_maxfps;
const dvar_s* com_developer;
const dvar_s* com_timescale;
const dvar_s* dev_timescale;
const dvar_s* com_fixedtime;
const dvar_s* com_maxFrameTime;
const dvar_s* com_sv_running;
const dvar_s* com_attractmode;
const dvar_s* com_attractmodeduration;
static const dvar_s* com_useConfig;
static const dvar_s* com_suppressSoundErrors;
static const dvar_s* com_developer_script;
static const dvar_s* com_logfile;
static const dvar_s* com_statmon;
static const dvar_s* sv_paused;
const dvar_s* cl_paused;
static const dvar_s* cl_useMapPreloading;
static const dvar_s* sv_useMapPreloading;
static const dvar_s* com_filter_output;
static const dvar_s* com_introPlayed;
static const dvar_s* com_animCheck;
static const dvar_s* com_hiDef;
static const dvar_s* com_wideScreen;
static const dvar_s* com_WiiConsoleAddress;
static const dvar_s* com_WiiProfilerMemory;
static const dvar_s* useWiiSettings;
static const dvar_s* version;
static const dvar_s* shortversion;
static const dvar_s* ui_skipMainLockout;
static const dvar_s* ui_startupActiveController;

// The clean-up stops the program when an error arrives during start-up.
static const char* const INIT_ERROR_FORMAT = "Error during initialization:\n%s\n";

// ---- build identity --------------------------------------------------------------------------------

#ifndef BRANDVELL_BUILD_MACHINE
#define BRANDVELL_BUILD_MACHINE "host"
#endif

static const char* const BUILD_DATE = "Sun Sep 28 10:26:48 2008";
static const char* const COMPILE_DATE = "Sep 28 2008";
// Shared by getBuildNumber and getBuildVersion: a call to either overwrites the text the other
// returned, so use or copy it first.
static char s_buildText[256];

const char* getChangelistNumber()
{
    return "228011";
}

int getBuildNumberAsInt()
{
    return 27;
}

const char* getBuildMachine()
{
    return BRANDVELL_BUILD_MACHINE;
}

const char* getBuildDisplayName()
{
    return "Brandvell";
}

const char* getBuildName()
{
    return "BRV_Ulv_Ship";
}

const char* getBuildNumber()
{
    if (getChangelistNumber()[0])
        Com_sprintf(s_buildText, sizeof(s_buildText), "%d %s %s CL(%s)", getBuildNumberAsInt(),
                    getBuildMachine(), BUILD_DATE, getChangelistNumber());
    else
        Com_sprintf(s_buildText, sizeof(s_buildText), "%d %s %s", getBuildNumberAsInt(), getBuildMachine(),
                    BUILD_DATE);
    return s_buildText;
}

// With no machine name defined the text begins "1.0.27 CL(228011) host" and ends with the build
// date. An empty changelist number drops the CL part.
const char* getBuildVersion()
{
    if (getChangelistNumber()[0])
        Com_sprintf(s_buildText, sizeof(s_buildText), "%s.%s.%d CL(%s) %s %s", "1", "0",
                    getBuildNumberAsInt(), getChangelistNumber(), getBuildMachine(), BUILD_DATE);
    else
        Com_sprintf(s_buildText, sizeof(s_buildText), "%s.%s.%d %s %s", "1", "0", getBuildNumberAsInt(),
                    getBuildMachine(), BUILD_DATE);
    return s_buildText;
}

// ---- start-up --------------------------------------------------------------------------------------

void Com_InitStaticBuffers()
{
    clientCommonMsgBuf = static_cast<unsigned char*>(
        PMem_AllocNamed(COMMON_MSG_BUF_SIZE, 32, 0, 1, "clientCommonMsgBuf", TRACK_MISC));
    serverCommonMsgBuf = static_cast<unsigned char*>(
        PMem_AllocNamed(COMMON_MSG_BUF_SIZE, 32, 0, 1, "serverCommonMsgBuf", TRACK_MISC));
}

// Cuts the text in place and stores pointers into it, so the caller's buffer must be writable and
// outlive every use of the lines. "game +set developer 1 +quit" becomes "game ", "set developer 1
// " and "quit". Quotes are not honoured: a '+' inside a value starts a new line too.
void Com_ParseCommandLine(char* commandLine)
{
    com_consoleLines[0] = commandLine;
    com_numConsoleLines = 1;
    for (char* p = commandLine; *p; ++p)
    {
        if (*p != '+' && *p != '\n')
            continue;
        // Once the table is full, the remaining text stays in the last line with its separators.
        if (com_numConsoleLines == MAX_CONSOLE_LINES)
            break;
        com_consoleLines[com_numConsoleLines++] = p + 1;
        *p = 0;
    }
}

// A null match applies every set and seta line, otherwise only those naming that setting. The
// command word ignores case, but the setting's name must match exactly.
void Com_StartupVariable(const char* match)
{
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        // Whether a line applies is read from its first two words: the rest of it is split only for a
        // line that is applied ("set" or "seta"). Start-up asks this of every line twice.
        Cmd_TokenizeStringWithLimit(com_consoleLines[i], 3);
        bool set = !I_stricmp(Cmd_Argv(0), "set");
        bool setA = !set && !I_stricmp(Cmd_Argv(0), "seta");
        bool applies = (set || setA) && (!match || !strcmp(Cmd_Argv(1), match));
        // Each tokenize call is paired with an end call, so this one has to come before the
        // continue.
        Cmd_EndTokenizedString();
        if (!applies)
            continue;
        Cmd_TokenizeString(com_consoleLines[i]);
        if (set)
            Dvar_Set_f();
        else
            Dvar_SetA_f();
        Cmd_EndTokenizedString();
    }
}

// Runs every line that is not empty, including the set lines applied earlier, as commands of local
// client 0.
void Com_AddStartupCommands()
{
    char buffer[1025];
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        // Skips the empty first line of a command line that begins with '+', and a line blanked by
        // Com_SafeMode.
        if (!com_consoleLines[i] || !com_consoleLines[i][0])
            continue;
        Com_sprintf(buffer, sizeof(buffer), "%s\n", com_consoleLines[i]);
        Cbuf_ExecuteBuffer(0, CL_ControllerIndexFromLocalClient(0), buffer);
    }
}

// Finds the first "safe" or "dvar_restart" line and blanks it, so that neither a later call nor
// Com_AddStartupCommands acts on it again.
int Com_SafeMode()
{
    for (int i = 0; i < com_numConsoleLines; ++i)
    {
        Cmd_TokenizeString(com_consoleLines[i]);
        if (!I_stricmp(Cmd_Argv(0), "safe") || !I_stricmp(Cmd_Argv(0), "dvar_restart"))
        {
            Cmd_EndTokenizedString();
            com_consoleLines[i][0] = 0;
            return 1;
        }
        Cmd_EndTokenizedString();
    }
    return 0;
}

static const char* s_dedicatedNames[] = {"listen server", "dedicated LAN server", "dedicated internet server",
                                         nullptr};

// Each row names the handle to fill, then the setting's name, default, range where it has one,
// flags and description. The two rows with a null handle can be reached only by name.
static constexpr DvarTableRow s_comDvars[] = {
    Dvar_IntRow(&com_maxfps, "com_maxfps", 85, 0, 1000, 0, "Cap frames per second"),
    Dvar_BoolRow(&com_useConfig, "com_useConfig", true, 0, "Use configuration files"),
    Dvar_StringRow(nullptr, "consoleGame", "true", 0x40, "True if running on a console"),
    Dvar_StringRow(nullptr, "wiiGame", "true", 0x40, "True if running on Wii"),
    Dvar_BoolRow(&com_suppressSoundErrors, "com_suppressSoundErrors", true, 0x80,
                 "Stops sound errors from spamming the console."),
    Dvar_IntRow(&com_developer, "developer", 0, 0, 2, 0, "Enable development options"),
    Dvar_BoolRow(&com_developer_script, "developer_script", false, 0, "Enable developer script comments"),
    Dvar_IntRow(&com_logfile, "logfile", 0, 0, 2, 0,
                "Write to log file - 0 = disabled, 1 = async file write, 2 = Sync every write"),
    Dvar_BoolRow(&com_statmon, "com_statmon", false, 0, "Draw stats monitor"),
    Dvar_FloatRow(&com_timescale, "com_timescale", 1.0f, 0.001f, 1000.0f, 0x10c8, "Scale time of each frame"),
    Dvar_FloatRow(&dev_timescale, "timescale", 1.0f, 0.001f, 1000.0f, 0x88, "Scale time of each frame"),
    Dvar_IntRow(&com_fixedtime, "fixedtime", 0, 0, 1000, 0x80, "Use a fixed time rate for each frame"),
    Dvar_IntRow(&com_maxFrameTime, "com_maxFrameTime", 100, 50, 5000, 0,
                "Time slows down if a frame takes longer than this many milliseconds"),
    Dvar_IntRow(&sv_paused, "sv_paused", 0, 0, 2, 0x40, "Pause the server"),
    Dvar_IntRow(&cl_paused, "cl_paused", 0, 0, 2, 0x40, "Pause the client"),
    Dvar_BoolRow(&cl_useMapPreloading, "useMapPreloading", true, 0,
                 "Whether to start loading the map before connecting to server"),
    Dvar_BoolRow(&sv_useMapPreloading, "useSvMapPreloading", true, 0,
                 "Whether to start loading the map before starting the server"),
    Dvar_BoolRow(&com_sv_running, "sv_running", false, 0x40, "Server is running"),
    Dvar_BoolRow(&com_filter_output, "com_filter_output", false, 0,
                 "Use console filters for filtering output."),
    Dvar_BoolRow(&com_introPlayed, "com_introPlayed", false, 0, "Intro movie has been played"),
    Dvar_BoolRow(&com_animCheck, "com_animCheck", false, 0, "Check anim tree"),
    Dvar_BoolRow(&com_hiDef, "hiDef", true, 0x40, "True if the game video is running in high-def."),
    Dvar_BoolRow(&com_wideScreen, "wideScreen", true, 0x40,
                 "True if the game video is running in 16x9 aspect, false if 4x3."),
    Dvar_StringRow(&com_WiiConsoleAddress, "wiiConsoleAddress", "", 0x10, "IP address of remote Wii Console"),
    Dvar_IntRow(&com_WiiProfilerMemory, "wiiProfilerMemory", 0, 0, 32, 0x10,
                "Set Wii Profiler Memory in MB (0 == disabled)"),
};

// "dedicated" stays out of the table because its second registration, with flag 0x40 in place of
// 0x20, depends on the value read back after the first.
void Com_InitDvars()
{
    com_dedicated =
        Dvar_RegisterEnum("dedicated", s_dedicatedNames, 0, 0x20, "True if this is a dedicated server");
    if (com_dedicated->current.integer)
        com_dedicated =
            Dvar_RegisterEnum("dedicated", s_dedicatedNames, 0, 0x40, "True if this is a dedicated server");
    Dvar_RegisterTable(s_comDvars);
}

void Com_RunAutoExec(int localClientNum, int controllerIndex)
{
    if (localClientNum >= 0)
    {
        Dvar_SetInAutoExec(true);
        Dvar_SetInAutoExec(false);
    }
}

// The order of the files is their precedence: a later file overrides an earlier one. They are
// executed before Com_SafeMode is asked, so safemode.cfg, run by the second execute, has the last
// word. configFile may be null.
void Com_ExecStartupConfigs(int localClientNum, const char* configFile)
{
    COM_TRACE_CALL();
    Cbuf_AddText(localClientNum, "exec default.cfg\n");
    Cbuf_AddText(localClientNum, "exec language.cfg\n");
    if (configFile)
        Cbuf_AddText(localClientNum, va("exec %s\n", configFile));
    int controller = CL_ControllerIndexFromLocalClient(localClientNum);
    Cbuf_Execute(localClientNum, controller);
    Com_RunAutoExec(localClientNum, controller);
    if (Com_SafeMode())
        Cbuf_AddText(localClientNum, "exec safemode.cfg\n");
    Cbuf_Execute(localClientNum, controller);
}

// Asks the renderer for its video mode, so it must run after the renderer is up. The chosen config
// is only queued and takes effect at the next execution of the command buffer.
void Com_ExecPlatformSpecificDefaultConfigs()
{
    COM_TRACE_CALL();
    if (R_IsHiDef())
    {
        Dvar_SetBoolByName("hiDef", true);
        Cbuf_AddText(0, "exec default_720p.cfg\n");
    }
    else
    {
        Dvar_SetBoolByName("hiDef", false);
        Cbuf_AddText(0, "exec default_480p.cfg\n");
    }
    Dvar_SetBoolByName("wideScreen", R_IsWideScreen() != 0);
}

void Com_StartupConfigs(int localClientNum)
{
    Com_InitPlayerProfiles(localClientNum);
}

// Starts the database thread and requests the three base zones. The caller then polls
// g_doneLoadInit before it goes on.
void Com_InitXAssets()
{
    static XZoneInfo zoneInfo[3] = {{"code_post_gfx", 0, 0}, {"common", 1, 0}, {"ui", 2, 0}};
    DB_InitThread();
    DB_LoadXAssets(zoneInfo, 3, 0);
}

// Gives both script instances the same settings. The first argument is 1 if either developer or
// logfile is non-zero: developer 0 with logfile 2 passes 1, 0 or 1 for developer_script, and 0.
void Com_SetScriptSettings()
{
    int developer = Dvar_GetInt("developer");
    int a = (developer || Dvar_GetInt("logfile")) ? 1 : 0;
    int b = Dvar_GetBool("developer_script") ? 1 : 0;
    Scr_Settings(a, b, developer, SCRIPTINSTANCE_SERVER);
    Scr_Settings(a, b, developer, SCRIPTINSTANCE_CLIENT);
}

// Sets ui_skipMainLockout by name, so start-up calls it after registering that setting.
void Com_SetStartupController()
{
    if (HasIntroPlayed())
        Dvar_SetBoolByName("ui_skipMainLockout", true);
}

// The intro is marked as played before attract mode is checked. With com_attractmode off no movie
// is queued, yet the intro still counts as played.
void COM_PlayIntroMovies()
{
    if (Dvar_GetInt("dedicated") || Dvar_GetBool("com_introPlayed") || HasIntroPlayed())
        return;
    SetIntroPlayed();
    if (Dvar_GetBool("com_attractmode"))
        Cbuf_AddText(0, "cinematic halvane\n");
}

// Static storage keeps the records passed to Cmd_AddCommandInternal valid for the whole run.
static cmd_function_s Com_Error_f_VAR;
static cmd_function_s Com_Crash_f_VAR;
static cmd_function_s Com_Freeze_f_VAR;
static cmd_function_s Com_Assert_f_VAR;
static cmd_function_s Com_Quit_f_VAR;
static cmd_function_s Com_WriteConfig_f_VAR;
static cmd_function_s Com_WriteDefaults_f_VAR;

// The order of these steps matters, since later ones use what earlier ones set up. An error raised
// anywhere in here reaches Com_Init, which stops the program.
static void Com_Init_Try_Block_Function(char* commandLine)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "%s %s build %s %s\n", getBuildVersion(), getBuildName(), "wii",
               COMPILE_DATE);
    Com_ParseCommandLine(commandLine);
    Com_InitRealTime();

    PMem_BeginAlloc("Globals", 1, TRACK_MISC);
    SL_Init(SCRIPTINSTANCE_SERVER);
    SL_Init(SCRIPTINSTANCE_CLIENT);
    PMem_EndAlloc("Globals", 1);

    Swap_Init();
    Cbuf_Init();
    Cmd_Init();
    // The command line is applied before Com_InitDvars registers the settings, so its values are
    // given before dedicated is first read.
    Com_StartupVariable(nullptr);

    Com_InitDvars();
    IK_InitSystem();
    Blackbox_Init();
    Com_InitXAssets();

    DB_SetInitializing(true);
    // Start-up stops here until the base zones are in, sleeping a millisecond between looks.
    while (!g_doneLoadInit)
        Sys_Sleep(1);

    Com_Printf(CON_CHANNEL_CONSOLEONLY, "begin $init\n");
    int start = Sys_Milliseconds();
    PMem_BeginAlloc("$init", 1, TRACK_MISC);

    CL_InitKeyCommands();
    CL_InitGamepadCommands();
    CL_InitGamepadAxisBindings();
    CL_InitGestureCommands();
    Con_InitChannels();
    // The mapping must exist before the steps below ask for local client 0's controller.
    CL_MapControllerIndexToLocalClient(0, 0);

    Com_StartupConfigs(0);
    Cbuf_Execute(0, CL_ControllerIndexFromLocalClient(0));

    FS_InitFilesystem();
    // The configs run above may have changed the same settings, so the command line is applied
    // again to win over them.
    Com_StartupVariable(nullptr);
    Com_InitHunkMemory();

    // Drops the change marks that start-up itself may have raised, so that only later changes show
    // in these bits.
    dvar_modifiedFlags &= ~0x801;
    com_codeTimeScale = 1.0f;

    useWiiSettings = Dvar_RegisterBool("useWiiSettings", false, 0,
                                       "usingwii() will return true in script, regardless of platform.");
    com_attractmode = Dvar_RegisterBool("com_attractmode", true, 0, "Run attract mode");
    com_attractmodeduration =
        Dvar_RegisterInt("com_attractmodeduration", 90, 0, 120, 0,
                         "Time when controller is unused before attract mode is enabled");
    Live_Init();
    Content_Init();

    // The test commands are added only if developer is already non-zero here. Raising it later
    // does not add them.
    if (Dvar_GetInt("developer"))
    {
        Cmd_AddCommandInternal("error", Com_Error_f, &Com_Error_f_VAR);
        Cmd_AddCommandInternal("crash", Com_Crash_f, &Com_Crash_f_VAR);
        Cmd_AddCommandInternal("freeze", Com_Freeze_f, &Com_Freeze_f_VAR);
        Cmd_AddCommandInternal("assert", Com_Assert_f, &Com_Assert_f_VAR);
    }
    Cmd_AddCommandInternal("quit", Com_Quit_f, &Com_Quit_f_VAR);
    Cmd_AddCommandInternal("writeconfig", Com_WriteConfig_f, &Com_WriteConfig_f_VAR);
    Cmd_AddCommandInternal("writedefaults", Com_WriteDefaults_f, &Com_WriteDefaults_f_VAR);

    version = Dvar_RegisterString("version", "", 0x40, "Game version");
    char versionText[256];
    Com_sprintf(versionText, sizeof(versionText), "%s %s build %s %s", getBuildDisplayName(), getBuildName(),
                getBuildVersion(), "wii");
    Dvar_SetString(version, versionText);
    shortversion = Dvar_RegisterString("shortversion", "1", 0x44, "Short game version");

    Sys_Init();
    Netchan_Init(0);
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    Com_SetScriptSettings();
    XAnimInit();
    DObjInit();
    SV_Init();
    BG_LoadPlayerAnimsAtStartup();
    NET_Init();
    cCurveManager::Init();
    // The registration and the early assignments should not look like a change of mode to later
    // checks.
    Dvar_ClearModified(com_dedicated);

    if (!Dvar_GetInt("dedicated"))
    {
        ScrPlace_Init();
        CL_InitOnceForAllClients();
        CL_Init(0);
    }

    // Gives the frame time a valid start before the first Com_Frame sets it.
    com_frameTime = Sys_Milliseconds();
    Com_StartupVariable(nullptr);

    // The platform configs ask the renderer for its mode, so they come after CL_InitRenderer.
    if (!Dvar_GetInt("dedicated"))
    {
        R_InitThreads();
        R_InitOnce();
        CL_InitRenderer();
        Com_ExecPlatformSpecificDefaultConfigs();
        cls.soundStarted = 1;
        SND_Init();
    }

    Sys_LoadingKeepAlive();
    WII_InitSigninState();
    SV_InitServerThread();

    ui_skipMainLockout =
        Dvar_RegisterBool("ui_skipMainLockout", false, 0,
                          "True if the page that restricts player control to a single controller is skipped");
    ui_startupActiveController =
        Dvar_RegisterInt("ui_startupActiveController", 0, 0, 2, 0, "default active game pad on start up");
    Com_SetStartupController();
    COM_PlayIntroMovies();

    PMem_EndAlloc("$init", 1);
    DB_SetInitializing(false);
    Com_Printf(CON_CHANNEL_SYSTEM, "end $init %d ms\n", Sys_Milliseconds() - start);
    Com_Printf(CON_CHANNEL_SYSTEM, "--- Common Initialization Complete ---\n");
}

// Runs three stages with different rules for errors. One in the main start-up or in the opening of
// the menus stops the program, while one in a command-line command is cleaned up and start-up goes
// on. Each ComErrorSite lives inside its try block, so it is destroyed before the handler runs.
void Com_Init(char* commandLine)
{
    try
    {
        ComErrorSite site;
        Com_Init_Try_Block_Function(commandLine);
    }
    catch (const ComErrorUnwind&)
    {
        Sys_Error(INIT_ERROR_FORMAT, com_errorMessage);
    }

    try
    {
        ComErrorSite site;
        Com_AddStartupCommands();
    }
    catch (const ComErrorUnwind&)
    {
        // A failed command-line command is cleaned up below; start-up goes on.
    }

    if (com_errorEntered)
        Com_ErrorCleanup();

    // A command-line command may already have started a server, and then the menus are not opened
    // over it.
    if (!Dvar_GetBool("sv_running"))
    {
        try
        {
            ComErrorSite site;
            if (!cls.rendererStarted)
                CL_InitRenderer();
            R_BeginRemoteScreenUpdate();
            CL_StartHunkUsers();
            R_EndRemoteScreenUpdate();
        }
        catch (const ComErrorUnwind&)
        {
            Sys_Error(INIT_ERROR_FORMAT, com_errorMessage);
        }
    }
}

// Com_RecoverFromError uses this to bring the menus back. An error raised here stops the program
// rather than starting another recovery.
void Com_StartHunkUsers()
{
    try
    {
        ComErrorSite site;
        Com_AssetLoadUI();
        UI_SetActiveMenu(0, UI_GetMenuScreen());
        IN_Frame();
        Com_EventLoop();
    }
    catch (const ComErrorUnwind&)
    {
        Sys_Error(INIT_ERROR_FORMAT, com_errorMessage);
    }
}

// Disconnects the client and shuts off packets before the server goes down, then lets Com_Restart
// empty the memory. The renderer and menus stay down; Com_Shutdown adds the steps that bring them
// back.
void Com_ShutdownInternal(const char* finalmsg)
{
    COM_TRACE_CALL();
    CL_Disconnect(0);
    SV_AllowPackets(false);
    CL_ShutdownAll();
    SV_Shutdown(finalmsg);
    Com_Restart();
}

void Com_Shutdown(const char* finalmsg)
{
    Com_ShutdownInternal(finalmsg);
    CL_InitRenderer();
    Com_AssetLoadUI();
    HBM_ResumeAfterMapLoad();
}

// Everything that may keep data in the hunk is shut down before Hunk_Clear, because its pointers
// would dangle afterwards. The animation, object and flame systems are then started again on the
// empty memory.
void Com_Restart()
{
    COM_TRACE_CALL();
    CL_ShutdownHunkUsers();
    SV_ShutdownGameProgs();
    Com_ShutdownDObj();
    DObjShutdown();
    XAnimShutdown();
    IK_Shutdown();
    // Com_UnloadWorld stops the program while the world is marked as in use, so the mark is
    // cleared before the assets are released.
    Com_ShutdownWorld();
    CM_Shutdown();
    Hunk_Clear();
    Hunk_ResetDebugMem();
    cCurveManager::Init();
    DB_ReleaseXAssets();
    Com_SetScriptSettings();
    com_fixedConsolePosition = 0;
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    Flame_Init();
}

// Tears down much as Com_Restart does but starts nothing again: the asset database is shut down
// rather than released, and both script instances end.
void Com_Close()
{
    COM_TRACE_CALL();
    CL_FreePerLocalClientMemory();
    Com_ShutdownDObj();
    DObjShutdown();
    XAnimShutdown();
    Com_ShutdownWorld();
    CM_Shutdown();
    Hunk_Clear();
    DB_ShutdownXAssets();
    Scr_Shutdown(SCRIPTINSTANCE_SERVER);
    Scr_Shutdown(SCRIPTINSTANCE_CLIENT);
    Blackbox_Shutdown();
    Hunk_ShutdownDebugMemory();
}

// Takes effect at the next Com_ModifyMsec.
void Com_SetTimeScale(float timescale)
{
    com_codeTimeScale = timescale;
}

// Needs a running server as well as the map name prefix, which is compared without regard to case.
int Com_IsRunningMenuLevel()
{
    return Dvar_GetBool("sv_running") && !I_strnicmp(Dvar_GetString("sv_mapname"), "menu_", 5);
}

// ---- frame -----------------------------------------------------------------------------------------

// The frame reads its settings through the handles registered at start-up rather than by name. They
// read exactly as the lookup by name does: an unregistered setting (a step driven before start-up has
// run) reads as zero, one of another type through its displayed value.
static bool FrameBool(const dvar_s* dvar)
{
    return Dvar_BoolValue(dvar);
}

static int FrameInt(const dvar_s* dvar)
{
    return Dvar_IntValue(dvar);
}

static float FrameFloat(const dvar_s* dvar)
{
    if (!dvar)
        return 0.0f;
    if (dvar->type == DVAR_TYPE_FLOAT)
        return dvar->current.value;
    return Dvar_StringToFloat(Dvar_DisplayableValue(dvar));
}

// The longest frame a game reports without a server running, and the hitch warning's range.
constexpr int MAX_FRAME_MSEC = 5000;
constexpr int HITCH_WARNING_MSEC = 500;
constexpr int HITCH_WARNING_LIMIT = 500000;
// Bounds the pacing wait: with a sleep of 1 ms a pass, the frame goes ahead after roughly 50 ms
// even if the clock has not moved.
constexpr int PACING_WAIT_TRIES = 50;

// Turns measured milliseconds into game milliseconds and records the ratio. A 33 ms frame at
// timescale 0.5 gives 16.5, which rounds to 17, and com_timescaleValue becomes 17 / 33, about
// 0.52.
int Com_ModifyMsec(int msec)
{
    int clampTime;
    int unscaled = msec;
    bool scaled;
    float timescale = FrameFloat(com_timescale);
    float devTimescale = FrameFloat(dev_timescale);
    // A fixed time replaces the measured one and ignores all three scales.
    if (FrameInt(com_fixedtime))
    {
        msec = FrameInt(com_fixedtime);
        scaled = true;
    }
    else if (timescale == 1.0f && com_codeTimeScale == 1.0f && devTimescale == 1.0f)
    {
        scaled = false;
    }
    else
    {
        float value = static_cast<float>(msec) * timescale;
        value = value * com_codeTimeScale;
        value = value * devTimescale;
        msec = static_cast<int>(floorf(value + 0.5f));
        scaled = true;
    }
    // Game time must advance in every frame: 16 ms at a scale of 0.001 rounds to 0 and is raised
    // to 1.
    if (msec < 1)
        msec = 1;
    if (FrameInt(com_dedicated))
    {
        if (msec > HITCH_WARNING_MSEC && msec < HITCH_WARNING_LIMIT)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Hitch warning: %i msec frame time\n", msec);
        clampTime = MAX_FRAME_MSEC;
    }
    else
    {
        // With a server running, a long frame is cut to com_maxFrameTime. At the default of 100, a
        // stall of 250 ms advances the game by 100, so it slows down instead of jumping.
        clampTime = FrameBool(com_sv_running) ? FrameInt(com_maxFrameTime) : MAX_FRAME_MSEC;
    }
    if (msec > clampTime)
        msec = clampTime;
    // The ratio is taken after the clamp. A frame that was not scaled reports 1 even if it was
    // clamped, and the test of unscaled avoids dividing by zero.
    com_timescaleValue =
        (scaled && unscaled) ? static_cast<float>(msec) / static_cast<float>(unscaled) : 1.0f;
    return msec;
}

float Com_GetTimescaleForSnd()
{
    if (FrameInt(com_fixedtime))
        return static_cast<float>(FrameInt(com_fixedtime));
    return FrameFloat(com_timescale) * FrameFloat(dev_timescale);
}

// Com_Frame calls this inside its try block, so an error from the database work is recovered like
// any other frame error.
void Com_CheckSyncFrame()
{
    SV_WaitSaveGame();
    DB_Update();
}

// Packets to the server stay shut off on return; nothing here allows them again.
void Com_SyncThreads()
{
    R_SyncRenderThread();
    if (FrameBool(com_sv_running))
    {
        SV_WaitServer();
        SV_AllowPackets(false);
    }
    R_WaitWorkerCmds();
}

int Com_GetLocalClientNumForEventOnPort(int port)
{
    return CL_LocalClientNumFromControllerIndex(port);
}

// Handles events until the queue reports SE_NONE, then reads the client's packets once and
// returns. That is the only normal way out of the loop.
void Com_EventLoop()
{
    for (;;)
    {
        sysEvent_t ev = Sys_GetEvent();
        switch (ev.evType)
        {
        case SE_NONE:
            Com_ClientPacketEvent();
            return;
        case SE_CHAR:
            CL_CharEvent(Com_GetLocalClientNumForEventOnPort(ev.evPortIndex), ev.evValue);
            break;
        case SE_CONSOLE:
            Cbuf_AddText(0, static_cast<const char*>(ev.evPtr));
            // The newline ends the command, so that text queued next does not run into it.
            Cbuf_AddText(0, "\n");
            break;
        case SE_GESTURE:
        {
            int localClient = Com_GetLocalClientNumForEventOnPort(ev.evPortIndex);
            // A port with no local client maps to -1, and its gesture is dropped.
            if (localClient != -1)
                CL_GestureEvent(localClient, ev.evValue, ev.evValue2, ev.evTime);
            break;
        }
        default:
            Com_Error(ERR_FATAL, PLAIN_TEXT "Com_EventLoop: bad event type %i", ev.evType);
        }
    }
}

void Com_PacketEventLoop(int client, msg_t* netmsg)
{
    netadr_t adr;
    while (NET_GetLoopPacket(static_cast<netsrc_t>(client), &adr, netmsg))
    {
        // Without client connections the packet is still taken off the queue and then discarded.
        if (clientConnections)
            CL_PacketEvent(client, adr, netmsg, Sys_Milliseconds());
    }
}

void Com_DispatchClientPacketEvent(netadr_t adr, msg_t* netmsg)
{
    // A packet is dropped only if client 0 is inactive while some other local client is active.
    if (CL_AllLocalClientsInactive() || CL_IsLocalClientActive(0))
        CL_PacketEvent(0, adr, netmsg, Sys_Milliseconds());
}

// All packets share one buffer, so each must be fully handled before the next is read.
void Com_ClientPacketEvent()
{
    msg_t netmsg;
    netadr_t adr;
    MSG_Init(&netmsg, clientCommonMsgBuf, COMMON_MSG_BUF_SIZE);
    if (CL_IsLocalClientActive(0))
        Com_PacketEventLoop(0, &netmsg);
    while (NET_GetDeferredClientPacket(&adr, &netmsg))
        Com_DispatchClientPacketEvent(adr, &netmsg);
}

void Com_ServerPacketEvent()
{
    msg_t netmsg;
    netadr_t adr;
    MSG_Init(&netmsg, serverCommonMsgBuf, COMMON_MSG_BUF_SIZE);
    // The queue is emptied even with no server running, so stale packets do not wait for the next
    // one.
    while (NET_GetLoopPacket(NS_SERVER, &adr, &netmsg))
    {
        if (FrameBool(com_sv_running))
            SV_PacketEvent(adr, &netmsg);
    }
}

// Starts the attract movie after a spell without pad input, and only from one of the three main
// menu screens with neither the console nor the system's own screens open.
void Com_AttractMode(int localClientNum)
{
    if (Live_IsSystemUiActive() || !FrameBool(com_attractmode) || Con_IsActive(localClientNum))
        return;
    const char* menu = UI_GetTopActiveMenuName(localClientNum);
    if (!menu || (I_stricmp(menu, "main") && I_stricmp(menu, "main_lockout") && I_stricmp(menu, "main_text")))
        return;
    int last = CL_GetLastGamePadEventTime();
    // A time of 0 means there is no input to measure from. A time not before this frame's gives no
    // idle span.
    if (last <= 0 || last >= com_frameTime)
        return;
    if (com_frameTime - last > FrameInt(com_attractmodeduration) * 1000)
    {
        // Without the reset the same idle span would still be over the limit in the next frame.
        CL_ResetLastGamePadEventTime();
        CIN_PlayAttractModeMovie();
    }
}

// Puts the menu back whenever the client is disconnected or in a menu cinematic and nothing covers
// the full screen.
void Com_UpdateMenu()
{
    connstate_t state = clientUIActives[0].connectionState;
    if (!UI_IsFullscreen(0) && (state == CA_DISCONNECTED || state == CA_UICINEMATIC))
        UI_SetActiveMenu(0, UI_GetMenuScreen());
}

// One warning icon: the Sys_Milliseconds time at which it expires, and its material, which is null
// until first registered.
struct statmonitor_s
{
    int endtime;
    Material* material;
};

static statmonitor_s stats[MAX_STATMON_TYPES];
// One more than the highest type used so far, not the number of warnings showing.
static int statCount;

void Com_Statmon()
{
    if (FrameBool(com_statmon) && com_fileAccessed)
    {
        StatMon_Warning(1, 3000, "code_warning_file");
        // Clearing the flag makes each file access count once. While com_statmon is off the flag
        // is kept.
        com_fileAccessed = 0;
    }
}

// Restarts the type's display time and ignores types outside the table. The critical section keeps
// the entry and statCount consistent between threads.
void StatMon_Warning(int type, int duration, const char* materialName)
{
    if (!FrameBool(com_statmon) || type < 0 || type >= MAX_STATMON_TYPES)
        return;
    Sys_EnterCriticalSection(CRITSECT_STATMON);
    stats[type].endtime = Sys_Milliseconds() + duration;
    // A warning raised before the renderer is up has no material yet; a later one of the same type
    // registers it.
    if (!stats[type].material && cls.rendererStarted)
        stats[type].material = Material_RegisterHandle(materialName, 1);
    if (type >= statCount)
        statCount = type + 1;
    Sys_LeaveCriticalSection(CRITSECT_STATMON);
}

// Also forgets the material handles, so the next warning of each type registers its own again.
void StatMon_Reset()
{
    memset(stats, 0, sizeof(stats));
    statCount = 0;
}

// Lists "common" ahead of "ui" if it is missing. The list is used only when "ui" itself is not
// loaded, so with "ui" present nothing is loaded at all.
void Com_LoadUiFastFile()
{
    XZoneInfo zoneInfo[2];
    unsigned int count = 0;
    if (!DB_IsZoneLoaded("common"))
        zoneInfo[count++] = {"common", 1, 0x8e};
    zoneInfo[count++] = {"ui", 2, 0x8e};
    if (!DB_IsZoneLoaded("ui"))
        DB_LoadXAssets(zoneInfo, count, 0);
}

// The UI zone is requested before CL_StartHunkUsers, which starts the client's side of the menus.
void Com_AssetLoadUI()
{
    R_Cinematic_AllocateMemory();
    Blackbox_LevelStart("shell");
    Com_LoadUiFastFile();
    UI_SetMap("", "");
    R_BeginRemoteScreenUpdate();
    CL_StartHunkUsers();
    R_EndRemoteScreenUpdate();
}

void PIXSetMarker(int color, const char* fmt, ...) {}

void Com_UpdateAllGamePadCheats(int localClientNum) {}

// Event data is never owned by the queue in this build.
void Com_FreeEvent(void* ptr) {}

void Com_ShutdownEvents() {}

static void Com_AdvanceProfileTimers()
{
    for (cdl_proftimer& timer : phys_proftimers)
        cdl_proftimer_frame(&timer);
    cdl_proftimer_frame(&sv_flame_proftimer);
    cdl_proftimer_frame(&cl_flame_proftimer);
}

// Runs one frame: pacing, commands, server, client, then the wait for the frame's end. The time
// SV_Frame returns, not the value passed to it, drives the client half.
static void Com_Frame_Try_Block_Function()
{
    Com_WriteConfiguration(0);
    SetAnimCheck(FrameBool(com_animCheck), SCRIPTINSTANCE_SERVER);

    int minMsec = 1;
    int maxfps = FrameInt(com_maxfps);
    if (maxfps > 0 && !FrameInt(com_dedicated))
    {
        // A com_maxfps of 85 gives 1000 / 85 = 11 ms. Zero sets no limit, and a dedicated server
        // ignores the setting.
        minMsec = 1000 / maxfps;
        if (!minMsec)
            minMsec = 1;
    }
    if (r_vsync && r_vsync->current.enabled && com_timescaleValue == 1.0f)
    {
        // The span measured below covers three frames, hence three refreshes. At 70 Hz that is
        // 42.857 ms, and carrying the fraction makes the whole parts run 42, 43, 43.
        growthMsec += 3000.0f / vidConfig.displayFrequency;
        float whole = floorf(growthMsec);
        growthMsec -= whole;
        if (static_cast<int>(whole) > minMsec)
            minMsec = static_cast<int>(whole);
    }

    int slot = com_lastFrameIndex % 3;
    ++com_lastFrameIndex;
    for (int i = 0; i < PACING_WAIT_TRIES; ++i)
    {
        Com_EventLoop();
        com_frameTime = Sys_Milliseconds();
        // The slot may lie ahead of the clock, because a short span is rounded up below. Pulling
        // it back to the present keeps the span from going negative.
        if (com_frameTime < com_lastFrameTime[slot])
            com_lastFrameTime[slot] = com_frameTime;
        if (com_frameTime > com_lastFrameTime[slot])
            break;
        Sys_Sleep(1);
    }
    int span = com_frameTime - com_lastFrameTime[slot];
    if (span < minMsec)
        span = minMsec;
    // With a span raised to the minimum, the slot now lies in the future. That is the end time the
    // client half hands to R_SetEndTime.
    com_lastFrameTime[slot] += span;
    // Adding the slot number spreads the remainder over the three frames: a span of 50 gives 16,
    // 17 and 17, which add up to 50 again.
    int frameMsec = (span + slot) / 3;
    if (frameMsec < 1)
        frameMsec = 1;

    // Commands run before the time is scaled, so a timescale changed by one applies to this same
    // frame.
    Cbuf_Execute(0, CL_ControllerIndexFromLocalClient(0));
    int msec = Com_ModifyMsec(frameMsec);
    msec = SV_Frame(msec);

    if (!FrameInt(com_dedicated))
    {
        // The client's half of the frame, its pacing wait apart.
        {
            COM_FRAME_STRETCH(COM_FRAME_STRETCH_CLIENT_FRAME);
            R_SetEndTime(com_lastFrameTime[slot]);
            CL_RunOncePerClientFrame(0, msec);
            // Input that arrived during the server's part is picked up here, in time for this
            // client frame.
            Com_EventLoop();
            Cbuf_Execute(0, CL_ControllerIndexFromLocalClient(0));
            Com_AttractMode(0);
            Com_UpdateAllGamePadCheats(0);
            CL_Frame(0, msec);
            kesUpdate();
            dvar_modifiedFlags &= ~0x2;
            Com_UpdateMenu();
            CG_UpdateDestructibles(msec);
            CG_UpdateClouds(msec);
            Ragdoll_Update(msec);
            XDoll_Update(msec);
            // Destructibles, clouds and ragdolls have been advanced by now, so the picture shows
            // this frame's state.
            SCR_UpdateScreen();
            SCR_UpdateRumble();
            Blackbox_FrameProcessing(false);
            Com_Statmon();
        }
        R_WaitEndTime();
    }
    RConsSendText();
}

// An error abandons the rest of the frame, so com_frameNumber counts completed frames only.
// Recovery runs after the try statement, once the exception is finished with, and does nothing in
// a normal frame.
void Com_Frame()
{
    Com_AdvanceProfileTimers();
    try
    {
        ComErrorSite site;
        Com_CheckSyncFrame();
        Com_Frame_Try_Block_Function();
        ++com_frameNumber;
    }
    catch (const ComErrorUnwind&)
    {
        // The frame is abandoned; the clean-up below restarts what the error ended.
    }
    Com_RecoverFromError();
}

void Com_RecoverFromError()
{
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    if (com_errorEntered)
    {
        Com_ErrorCleanup();
        // The section is left once the clean-up is done, so it is not held while the renderer and
        // menus start again.
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
        CL_InitRenderer();
        Com_StartHunkUsers();
    }
    else
    {
        Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
    }
}
