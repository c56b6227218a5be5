// Start-up and the frame: the command line, early settings, the order in which start-up reaches the
// subsystems, frame-time rules under the virtual clock, the event loop and recovery from a drop.
#include "core/common.h"

#include "anim/anim.h"
#include "client/client.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/dvar_cmds.h"
#include "core/hunk.h"
#include "core/telemetry.h"
#include "database/database.h"
#include "host/dvd/dvd_control.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"
#include "render/render.h"
#include "server/server.h"
#include "vrx/vrx_fifo.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
class CommonTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Start-up loads its zones from the sample disc (a test before may have mounted its own).
        DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
        // Start-up takes physical memory and hunk pages: each test begins where the static
        // initialisers left memory.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        // The network and telemetry start as in a new process: brought up by a start-up before, they would
        // not be started again.
        Net_ResetForTest();
        Blackbox_ResetForTest();
        // The frame pacing starts as in a new process.
        com_lastFrameIndex = 0;
        std::memset(com_lastFrameTime, 0, sizeof(com_lastFrameTime));
        growthMsec = 0.0f;
        // The commands too start as in a new process: a developer start-up before added its test commands.
        Cmd_Shutdown();
        Dvar_Shutdown();
        Dvar_Init();
        // The renderer's start reaches the screen placement's settings even on a dedicated start, which
        // registers none: handles kept from an earlier test would point at freed records.
        ScrPlace_Init();
        Cbuf_Init();
        Cmd_Init();
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        // Start-up kept pointers into the test's command line, which is gone with the test.
        com_numConsoleLines = 0;
        // The model system's start holds a string of the server's table, which a later test may start
        // afresh: held on, the next restart would release it from a table that no longer has it.
        DObjShutdown();
        EngineTest::TearDown();
    }

    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }

    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < com_numConsoleLines; ++i)
            lines.emplace_back(com_consoleLines[i]);
        return lines;
    }
};

TEST_F(CommonTest, CommandLineSplitsAtPlusAndLineFeeds)
{
    char text[] = "+set developer 1+map test\nwait";
    Com_ParseCommandLine(text);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "set developer 1", "map test", "wait"}));
}

TEST_F(CommonTest, The32ndLineKeepsTheRest)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "+c" + std::to_string(i);
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    Com_ParseCommandLine(buf.data());
    ASSERT_EQ(com_numConsoleLines, 32);
    EXPECT_STREQ(com_consoleLines[1], "c0");
    EXPECT_EQ(std::string(com_consoleLines[31]).rfind("c30+c31+", 0), 0u);
}

TEST_F(CommonTest, StartupVariablesApplySetAndSetaLines)
{
    char text[] = "+set developer 1+seta com_maxfps 30+map test";
    Com_ParseCommandLine(text);
    Com_StartupVariable("com_maxfps");
    EXPECT_EQ(Dvar_FindVar("developer"), nullptr);
    EXPECT_STREQ(Dvar_GetString("com_maxfps"), "30");
    Com_StartupVariable(nullptr);
    EXPECT_EQ(Dvar_GetInt("developer"), 1);
    Com_InitDvars();
    EXPECT_EQ(Dvar_GetInt("developer"), 1);
    EXPECT_EQ(Dvar_GetInt("com_maxfps"), 30);
}

TEST_F(CommonTest, SafeModeLineIsConsumedOnce)
{
    char text[] = "+safe+map test";
    Com_ParseCommandLine(text);
    EXPECT_EQ(Com_SafeMode(), 1);
    EXPECT_STREQ(com_consoleLines[1], "");
    EXPECT_EQ(Com_SafeMode(), 0);
}

TEST_F(CommonTest, DedicatedFromTheCommandLineBecomesReadOnly)
{
    char text[] = "+set dedicated 1";
    Com_ParseCommandLine(text);
    Com_StartupVariable(nullptr);
    Com_InitDvars();
    EXPECT_EQ(com_dedicated->current.integer, 1);
    EXPECT_TRUE(com_dedicated->flags & 0x40);
}

TEST_F(CommonTest, BuildTextsShareOneBuffer)
{
    const char* versionText = getBuildVersion();
    EXPECT_STREQ(versionText, "1.0.27 CL(228011) host Sun Sep 28 10:26:48 2008");
    const char* number = getBuildNumber();
    EXPECT_EQ(number, versionText);
    EXPECT_STREQ(number, "27 host Sun Sep 28 10:26:48 2008 CL(228011)");
}

TEST_F(CommonTest, ComInitReachesTheSubsystemsInOrder)
{
    char text[] = "";
    Com_Init(text);
    std::vector<std::string> expected = {
        "IK_InitSystem", "Blackbox_Init", "zqInit", "DB_InitThread", "DB_LoadXAssets",
        "CL_InitGestureCommands", "Con_InitChannels", "Com_InitPlayerProfiles", "Live_Init", "IN_Init",
        "Netchan_Init", "Scr_InitVariables", "Scr_Init", "Scr_Settings", "Scr_Settings", "XAnimInit",
        "DObjInit", "SV_Init", "NET_Init", "ScrPlace_Init",
        // The client's once-only start: the client game's variables,
        // physics, ragdolls and the client script instance.
        "DynEntCl_RegisterDvars", "Flame_Init_DVars", "Phys_Init", "Ragdoll_Register", "Scr_InitVariables",
        "Scr_Init", "R_InitThreads",
        // The renderer's registration sets up the pipe's FIFO.
        "R_InitDrawMethod", "vrxSetBufferSize", "Com_ExecPlatformSpecificDefaultConfigs",
        // The sound's start: its pause settings, then its whizby, automatic-fire and water resets.
        "SND_ResetPauseSettingsToDefaults", "Snd_WhizbyReset", "Snd_AutoSimReset", "Snd_WaterInit",
        "WII_InitSigninState", "SV_InitServerThread",
        // The hunk users start the menus: the code menus, then, with no level yet, the front end's own.
        "UI_Init", "Menu_Setup", "UI_LoadMenus", "UI_AddMenuList", "UI_LoadMenus", "UI_AddMenuList"};
    // The remote console's batch goes out from a print once half a second has passed since its last
    // send, and its start counts from clock zero: how many sends start-up makes depends on how long
    // the process has run, not on the order of the subsystems.
    std::vector<std::string> trace = Trace();
    std::erase(trace, "RConsSendText");
    // The render thread keeps the screen alive while the hunk users start: how many frames it draws
    // depends on how long they take, not on the order of the subsystems.
    std::erase(trace, "SCR_UpdateScreen");
    std::erase(trace, "R_Cinematic_UpdateFrame");
    EXPECT_EQ(trace, expected);
    // The ammo counter's and the offhand HUD's variables came with the client game's.
    EXPECT_NE(Dvar_FindVar("lowAmmoWarningColor1"), nullptr);
    EXPECT_NE(Dvar_FindVar("hud_flash_time_offhand"), nullptr);
    EXPECT_NE(Dvar_FindVar("waypointIconWidth"), nullptr);
    // The campaign's progress came with them, and the UI's settings with the menus' start.
    EXPECT_NE(Dvar_FindVar("mis_difficulty"), nullptr);
    EXPECT_NE(Dvar_FindVar("ui_smallFont"), nullptr);
    EXPECT_NE(Dvar_FindVar("uiscript_debug"), nullptr);
    // The client started, with its renderer and hunk users.
    EXPECT_TRUE(clientUIActives[0].isRunning);
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
    EXPECT_TRUE(Cmd_FindCommand("quit"));
    // The key, gamepad and axis binding commands are there.
    for (const char* name : {"bind", "bind2", "twistbind", "unbind", "unbind2", "unbindall", "bindlist",
                             "bindaxis", "unbindallaxis"})
        EXPECT_TRUE(Cmd_FindCommand(name)) << name;
    EXPECT_FALSE(Cmd_FindCommand("error")); // only with "developer" on at start-up
    EXPECT_STREQ(Dvar_GetString("version"),
                 "Brandvell BRV_Ulv_Ship build 1.0.27 CL(228011) host Sun Sep 28 10:26:48 2008 wii");
}

TEST_F(CommonTest, DeveloperFromTheCommandLineAddsTheTestCommandsAndLevelLinesRunLast)
{
    char text[] = "+set developer 1+set ranLast 1";
    Com_Init(text);
    EXPECT_TRUE(Cmd_FindCommand("error"));
    EXPECT_TRUE(Cmd_FindCommand("freeze"));
    EXPECT_EQ(Dvar_GetInt("ranLast"), 1);
}

TEST_F(CommonTest, DedicatedStartsNoClientRendererOrSound)
{
    char text[] = "+set dedicated 2";
    Com_Init(text);
    for (const std::string& call : Trace())
    {
        EXPECT_NE(call, "CL_Init");
        EXPECT_NE(call, "R_InitThreads");
    }
    // Sound registers its settings whenever it starts.
    EXPECT_EQ(Dvar_FindVar("snd_volume"), nullptr);
}

struct ModifyCase
{
    const char* name;
    const char* setup; // config text run before the frame
    int msec;
    int expected;
};

TEST_F(CommonTest, FrameTimeRules)
{
    const ModifyCase cases[] = {
        {"plain", "", 16, 16},
        {"fixedtime", "fixedtime 10", 33, 10},
        {"timescale half", "timescale 0.5", 16, 8},
        {"timescale rounds up to one", "timescale 0.5", 1, 1},
        {"no server clamps at 5000", "", 6000, 5000},
        {"server clamps at com_maxFrameTime", "sv_running 1; com_maxFrameTime 100", 400, 100},
    };
    for (const ModifyCase& c : cases)
    {
        Dvar_Shutdown();
        Dvar_Init();
        Com_InitDvars();
        com_codeTimeScale = 1.0f;
        Cbuf_ExecuteBuffer(0, 0, c.setup);
        if (strstr(c.setup, "sv_running"))
            Dvar_SetBoolByName("sv_running", true);
        EXPECT_EQ(Com_ModifyMsec(c.msec), c.expected) << c.name;
    }
}

TEST_F(CommonTest, FixedTimeSetsTheTimescaleValue)
{
    Com_InitDvars();
    Cbuf_ExecuteBuffer(0, 0, "fixedtime 10");
    Com_ModifyMsec(40);
    EXPECT_FLOAT_EQ(com_timescaleValue, 0.25f);
}

TEST_F(CommonTest, DedicatedHitchWarning)
{
    char text[] = "+set dedicated 1";
    Com_ParseCommandLine(text);
    Com_StartupVariable(nullptr);
    Com_InitDvars();
    EXPECT_EQ(Com_ModifyMsec(600), 600);
    EXPECT_STREQ(
        com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES],
        "^3Hitch warning: 600 msec frame time\n");
}

// The renderer's start-up has the frames wait for the vertical blank, and each frame's flip waits for the
// frame lock's blanks: before a level the menus lock one blank a frame, so a 60 Hz display shows a frame
// every 16 or 17 ms, at least the 15 ms step at which the input reads the pads.
TEST_F(CommonTest, FramesWaitForTheVerticalBlankOnceTheRendererHasStarted)
{
    OSHostSetVirtualClock(true);
    char text[] = "";
    Com_Init(text);
    ASSERT_NE(r_vsync, nullptr);
    EXPECT_TRUE(r_vsync->current.enabled);
    for (int i = 0; i < 3; ++i)
        Com_Frame();
    EXPECT_EQ(vrxFrameLock.load(), VRXFL_ONE);
    int total = 0;
    for (int i = 0; i < 6; ++i)
    {
        Com_Frame();
        EXPECT_GE(sv_lastFrameMsec, 16) << "frame " << i;
        total += sv_lastFrameMsec;
    }
    EXPECT_EQ(total, 100);
}

TEST_F(CommonTest, ThreeFramesShareTheirSpan)
{
    OSHostSetVirtualClock(true);
    char text[] = "";
    Com_Init(text);
    // One blank per flip: the loop's own wait sets the span.
    const vrxFrameLockType lock = vrxSetFrameLock(VRXFL_ONE);
    Dvar_SetIntByName("com_maxfps", 0);
    const dvar_s* vsync = Dvar_RegisterBool("r_vsync", true, 0, "test vsync");
    r_vsync = vsync;
    vidConfig.displayFrequency = 60.0f;
    // Bring every slot up to now first.
    for (int i = 0; i < 3; ++i)
        Com_Frame();
    std::vector<int> msecs;
    for (int i = 0; i < 6; ++i)
    {
        Com_Frame();
        msecs.push_back(sv_lastFrameMsec);
    }
    r_vsync = nullptr;
    vrxSetFrameLock(lock);
    EXPECT_EQ(msecs[0] + msecs[1] + msecs[2], 50);
    EXPECT_EQ(msecs[3] + msecs[4] + msecs[5], 50);
}

TEST_F(CommonTest, MaxFpsSetsTheShortestThreeFrameSpan)
{
    OSHostSetVirtualClock(true);
    char text[] = "";
    Com_Init(text);
    // A cap of 10 frames a second is slower than the menus' one blank a frame: the cap alone sets the span.
    Dvar_SetIntByName("com_maxfps", 10);
    Dvar_SetBoolByName("r_vsync", false);
    for (int i = 0; i < 3; ++i)
        Com_Frame();
    std::vector<int> msecs;
    for (int i = 0; i < 6; ++i)
    {
        Com_Frame();
        msecs.push_back(sv_lastFrameMsec);
    }
    // 1000 / 10 = 100 ms for every three frames, reached by the end-of-frame wait; the flip's wait for
    // the pipe to finish the frame before may add a millisecond to a frame.
    EXPECT_GE(msecs[0] + msecs[1] + msecs[2], 100);
    EXPECT_LE(msecs[0] + msecs[1] + msecs[2], 102);
    EXPECT_GE(msecs[3] + msecs[4] + msecs[5], 100);
    EXPECT_LE(msecs[3] + msecs[4] + msecs[5], 102);
}

TEST_F(CommonTest, EventLoopRoutesConsoleTextAndRefusesUnknownTypes)
{
    char text[] = "";
    Com_Init(text);
    static char line[] = "set fromConsole 5";
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 0, 0, line);
    Sys_QueEvent(0, SE_GESTURE, 3, 1, 0, 0, nullptr);
    Com_ClearCallTrace();
    Com_EventLoop();
    // The remote console sends its batch of prints at a print half a second of the clock after its last
    // batch, whichever print that is: how long the program has run, not the routing.
    std::vector<std::string> trace = Trace();
    std::erase(trace, "RConsSendText");
    EXPECT_EQ(trace, (std::vector<std::string>{"CL_GestureEvent"}));
    Cbuf_Execute(0, 0);
    EXPECT_EQ(Dvar_GetInt("fromConsole"), 5);

    Sys_QueEvent(0, static_cast<sysEventType_t>(7), 0, 0, 0, 0, nullptr);
    EXPECT_COM_ERROR(ERR_FATAL,
                     "\x15"
                     "Com_EventLoop: bad event type 7",
                     Com_EventLoop());
}

TEST_F(CommonTest, DropDuringAFrameIsCleanedUpAndTheFrameLoopGoesOn)
{
    OSHostSetVirtualClock(true);
    char text[] = "+set developer 1";
    Com_Init(text);
    Com_Frame();
    int frames = com_frameNumber;
    Cbuf_AddText(0, "error drop\n");
    Com_ClearCallTrace();
    cls.rendererStarted = 0; // only the restart after the drop may start them
    cls.hunkUsersStarted = 0;
    Com_Frame();
    EXPECT_EQ(com_frameNumber, frames);
    EXPECT_EQ(com_errorEntered, 0);
    std::vector<std::string> trace = Trace();
    auto shutdown = std::find(trace.begin(), trace.end(), "Com_ShutdownInternal");
    EXPECT_NE(shutdown, trace.end());
    // The renderer and the hunk users were started again after the shutdown.
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
    Com_Frame();
    EXPECT_EQ(com_frameNumber, frames + 1);
}

TEST_F(CommonTest, UiZoneLoadedMeansNothingIsLoaded)
{
    char text[] = "";
    Com_Init(text);
    DB_SyncXAssets();
    ASSERT_TRUE(DB_IsZoneLoaded("ui"));
    Com_ClearCallTrace();
    Com_LoadUiFastFile();
    EXPECT_TRUE(Trace().empty());
}
} // namespace
