// Local clients and client start-up: the order of registration, the frame clock, the port map and
// activity queries, the per-local-client memory and the skeleton stamp.
#include "tests/client/cl_fixture.h"

#include "cgame/cg_local.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/pmem.h"
#include "platform/sys_main.h"
#include "render_back/render_back.h"

#include <algorithm>
#include <memory>

namespace
{
// Shared by the callback and the function that sorts its records, as Collect makes no use of its
// context argument.
std::vector<const dvar_s*> g_seen;

void Collect(const dvar_s* dvar, void*)
{
    g_seen.push_back(dvar);
}

// Registered dvars in registration order (records are taken from the pool in order).
std::vector<std::string> DvarsInRegistrationOrder()
{
    // The list is global, so names from an earlier call would be counted twice without this.
    g_seen.clear();
    Dvar_ForEach(Collect, nullptr);
    // Sorts the pointers, not the names: a record taken later from the pool has a higher address,
    // so address order is registration order whatever order Dvar_ForEach visits them in.
    std::sort(g_seen.begin(), g_seen.end());
    std::vector<std::string> names;
    for (const dvar_s* dvar : g_seen)
        names.emplace_back(dvar->name);
    return names;
}

// Returns up to count neighbouring names starting at first. A missing first is reported and gives
// an empty list; near the end the list is cut short. Either way the caller's comparison with its
// expected names fails instead of reading past the end.
std::vector<std::string> Slice(const std::vector<std::string>& names, const std::string& first, size_t count)
{
    auto at = std::find(names.begin(), names.end(), first);
    EXPECT_NE(at, names.end()) << first;
    if (at == names.end())
        return {};
    return std::vector<std::string>(
        at, at + static_cast<long>(std::min(count, static_cast<size_t>(names.end() - at))));
}
} // namespace

using ClientStartTest = ClientTest;

// The expected lists are compared as unbroken runs, so a dvar added, removed or moved inside one
// of them fails the test. A new registration has to be entered here at its place. The long
// numbered series are checked at their ends only: the head stops at s0, and the next runs pick up
// at s18 and mg29.
TEST_F(ClientStartTest, DvarsRegisterInTheirOrderWithTheLightGunsInside)
{
    const std::vector<std::string> names = DvarsInRegistrationOrder();
    const std::vector<std::string> head = {"cl_noprint",
                                           "onlinegameandhost",
                                           "onlineunrankedgameandhost",
                                           "systemlink",
                                           "splitscreen",
                                           "splitscreen_playerCount",
                                           "createpublicserver",
                                           "arcademode",
                                           "onlinegame",
                                           "resumelevel",
                                           "showLevelBriefing",
                                           "cl_hudDrawsBehindUI",
                                           "cl_timeout",
                                           "cl_connectTimeout",
                                           "cl_connectionAttempts",
                                           "cl_shownet",
                                           "cl_shownuments",
                                           "cl_showServerCommands",
                                           "cl_showSend",
                                           "cl_showTimeDelta",
                                           "cl_freezeDemo",
                                           "activeAction",
                                           "cl_avidemo",
                                           "cl_forceavidemo",
                                           "cl_yawspeed",
                                           "cl_pitchspeed",
                                           "cl_anglespeedkey",
                                           "cl_maxpackets",
                                           "cl_packetdup",
                                           "sensitivity",
                                           "cl_mouseAccel",
                                           "cl_freelook",
                                           "cl_showmouserate",
                                           "r_inGameVideo",
                                           "cl_serverStatusResendTime",
                                           "cl_bypassMouseInput",
                                           "m_pitch",
                                           "m_yaw",
                                           "m_forward",
                                           "m_side",
                                           "m_filter",
                                           "takeCoverWarnings",
                                           "cheat_points",
                                           "cheat_items_set1",
                                           "cheat_items_set2",
                                           "s0"};
    EXPECT_EQ(Slice(names, "cl_noprint", head.size()), head);
    EXPECT_EQ(Slice(names, "s18", 4), (std::vector<std::string>{"s18", "mg0", "mg1", "mg2"}));
    EXPECT_EQ(Slice(names, "mg29", 4), (std::vector<std::string>{"mg29", "input_invertPitch",
                                                                 "input_viewSensitivity", "input_autoAim"}));
    // The light gun's variables come between auto aim and the dead-zone preset.
    auto autoAim = std::find(names.begin(), names.end(), "input_autoAim");
    auto deadzone = std::find(names.begin(), names.end(), "input_wiiDeadzonePreset");
    // An ASSERT, because the lines below step from this position: it rules out that input_autoAim
    // is missing and so guarantees that autoAim[1] is an element.
    ASSERT_LT(autoAim, deadzone);
    // A distance of 1 would mean that the two are neighbours with nothing registered between them.
    EXPECT_GT(deadzone - autoAim, 1);
    EXPECT_EQ(std::string(autoAim[1]).rfind("wii_zapper", 0), 0u) << autoAim[1];
    const std::vector<std::string> tail = {"input_wiiDeadzonePreset",
                                           "input_wiiCameraSpeedPreset",
                                           "input_wiiDeadzonePresetAds",
                                           "input_wiiCameraSpeedPresetAds",
                                           "input_wiiGestureSensitivityPreset",
                                           "anim_disableWeaponSway",
                                           "team_indicator",
                                           "cl_motdString",
                                           "cl_ingame",
                                           "cl_maxPing",
                                           "name",
                                           "rate",
                                           "snaps",
                                           "password",
                                           "nextdemo",
                                           "cg_blood",
                                           "cg_mature",
                                           "cl_viewport_lerptime",
                                           "wii_dynamicAim",
                                           "wii_dynamicAimADS",
                                           "wii_dynamicAimADSScale",
                                           "wii_aimPitchScale",
                                           "wii_aimPitchLimit",
                                           "wii_aimYawScale",
                                           "wii_aimYawLimit",
                                           "wii_ADSScale",
                                           "wii_viewmodelTrackFactorX",
                                           "wii_viewmodelTrackFactorY",
                                           "wii_viewmodelTrackFactorX_ADS",
                                           "wii_viewmodelTrackFactorY_ADS",
                                           "wii_viewmodelTrackOffsetX",
                                           "wii_viewmodelTrackOffsetY",
                                           "wii_buddyActive",
                                           "wii_buddyModeAllowed",
                                           "wii_buddyModeSuspended",
                                           "motd"};
    EXPECT_EQ(Slice(names, "input_wiiDeadzonePreset", tail.size()), tail);
    // The input's variables come first (cl_nodelta among them, so start-up's own registration adds none).
    const std::vector<std::string> input = {
        "cl_analog_attack_threshold", "cl_stanceHoldTime", "cl_nodelta", "cl_freemove",
        "cl_freemoveScale",           "wii_gestureDebug"};
    EXPECT_EQ(Slice(names, "cl_analog_attack_threshold", input.size()), input);
    // Checks the order of the two groups without tying down what may be registered between them.
    EXPECT_LT(std::find(names.begin(), names.end(), "wii_gestureDebug"),
              std::find(names.begin(), names.end(), "cl_noprint"));
}

// A sample of each kind of property: default, limit and flags. Most flag checks mask the one bit
// of interest, so other bits may change; mg7 is compared whole and may carry no more than 0x4001.
TEST_F(ClientStartTest, DvarsCarryTheirDefaultsLimitsAndFlags)
{
    const dvar_s* rate = Dvar_FindVar("rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->current.integer, 20000);
    EXPECT_EQ(rate->domain.integer.min, 1000);
    EXPECT_EQ(rate->flags & 0x2, 0x2);
    EXPECT_STREQ(Dvar_GetString("name"), "Unknown Soldier");
    EXPECT_EQ(Dvar_FindVar("mg7")->flags, 0x4001);
    EXPECT_EQ(Dvar_FindVar("arcademode")->flags & 0x8, 0x8);
    EXPECT_EQ(Dvar_FindVar("cl_maxpackets")->domain.integer.max, 100);
    EXPECT_FLOAT_EQ(Dvar_FindVar("cl_timeout")->current.value, 10.0f);
    EXPECT_TRUE(Dvar_GetBool("wii_buddyActive"));
}

TEST_F(ClientStartTest, CommandsRegisterInTheirOrderAndServerTextAlsoAsServerCommands)
{
    // The list is newest first: walk back from the last one.
    std::vector<std::string> order;
    // Starts at the command registered last and follows next towards older ones, inserting each at
    // the front, so order ends up oldest first. The limit of 41 is the length of the expected
    // list; a new command means changing both. If the last command isn't found, the loop doesn't
    // run and the comparison fails with an empty list.
    for (cmd_function_s* cmd = Cmd_FindCommand("DisableSpecialInput"); cmd && order.size() < 41;
         cmd = cmd->next)
        order.insert(order.begin(), cmd->name);
    const std::vector<std::string> expected = {"cmd",
                                               "configstrings",
                                               "clientinfo",
                                               "disconnect",
                                               "cinematic",
                                               "unskippablecinematic",
                                               "ui_cinematic",
                                               "logo",
                                               "connect",
                                               "reconnect",
                                               "localservers",
                                               "pause",
                                               "setenv",
                                               "showip",
                                               "toggleMenu",
                                               "startMultiplayer",
                                               "startSingleplayer",
                                               "openmenu",
                                               "closemenu",
                                               "fullscreenview",
                                               "splitscreenview",
                                               "selectStringTableEntryInDvar",
                                               "resetStats",
                                               "nosplitscreen",
                                               "splitscreencontrols",
                                               "updategamerprofile",
                                               "updatedvarsfromprofile",
                                               "checkifallmapsrejected",
                                               "sendInvite",
                                               "acceptInvite",
                                               "declineInvite",
                                               "zapper_calib_ul",
                                               "zapper_calib_lr",
                                               "buddy_zapper_calib_ul",
                                               "buddy_zapper_calib_lr",
                                               "stopControllerRumble",
                                               "AcceptInputFromActiveControl",
                                               "AcceptInputFromAllControls",
                                               "RestoreActiveClients",
                                               "EnableSpecialInput",
                                               "DisableSpecialInput"};
    EXPECT_EQ(order, expected);
    // For these three the registered function is the one that forwards the text to the server
    // buffer, so the lookup finds the forwarder and not the client's own handler. "cmd" below is
    // the counterexample from the same list.
    for (const char* name : {"disconnect", "connect", "reconnect"})
        EXPECT_EQ(Cmd_FindCommand(name)->function, Cbuf_AddServerText_f) << name;
    EXPECT_NE(Cmd_FindCommand("cmd")->function, Cbuf_AddServerText_f);
}

// The state that the fixture's start-up leaves and that the other tests build on: one client,
// driven by either port.
TEST_F(ClientStartTest, StartUpLeavesClientZeroDisconnectedRunningAndActiveOnBothPorts)
{
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    EXPECT_TRUE(clientUIActives[0].isRunning);
    EXPECT_TRUE(clientUIActives[0].active);
    EXPECT_EQ(cl_PortToClientNumMap[0], 0);
    EXPECT_EQ(cl_PortToClientNumMap[1], 0);
    // The name is no guide to the answer: it is false with both ports on client 0, and
    // PortMapAnswers gets true straight after the map is reset.
    EXPECT_FALSE(CL_IsAllLegalMappings());
    EXPECT_EQ(Dvar_GetInt("splitscreen_playerCount"), 1);
}

TEST_F(ClientStartTest, ShutdownPrintsItsLinesAndRemovesItsCommands)
{
    CL_Shutdown(0);
    // The whole text of the channel is compared, so any further line printed to it during the
    // shutdown fails the test.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "----- CL_Shutdown -----\n-----------------------\n");
    EXPECT_EQ(Cmd_FindCommand("cmd"), nullptr);
    EXPECT_EQ(Cmd_FindCommand("startMultiplayer"), nullptr);
    // Not every command goes: pause is registered by the same start-up but stays after the
    // shutdown.
    EXPECT_NE(Cmd_FindCommand("pause"), nullptr);
    EXPECT_FALSE(clientUIActives[0].isRunning);
}

// ---- the frame clock ----------------------------------------------------------------------------------

TEST_F(ClientStartTest, FrameTimeIsTheEngineTimeStepClamped)
{
    struct Case
    {
        int from, to, frameMsec;
    };
    // The step is kept between 1 and 200 ms. No progress counts as 1, and 201 is cut to 200. A
    // clock that runs backwards gives 200 rather than 1, as the step of -5000 is a huge number
    // when taken as unsigned. The last case wraps past the largest int: from 0x7FFFFFF0 to
    // 0x80000010 is 0x20, or 32 ms.
    const Case cases[] = {
        {1000, 1016, 16},
        {1000, 1000, 1},
        {1000, 1200, 200},
        {1000, 1201, 200},
        {1000, 6000, 200},
        {6000, 1000, 200},
        {0x7FFFFFF0, -0x7FFFFFF0, 32},
    };
    for (const Case& c : cases)
    {
        // The first call only makes c.from the previous time; the second one measures the step.
        // The 16 passed to both isn't what frame_msec reports, or the other steps in the table
        // would fail.
        com_frameTime = c.from;
        CL_RunOncePerClientFrame(0, 16);
        com_frameTime = c.to;
        CL_RunOncePerClientFrame(0, 16);
        EXPECT_EQ(frame_msec, c.frameMsec) << c.from << " to " << c.to;
    }
}

TEST_F(ClientStartTest, APauseOnTheLocalServerFreezesOnlyRealtime)
{
    CL_RunOncePerClientFrame(0, 25);
    EXPECT_EQ(cls.realtime, 25);
    EXPECT_EQ(cls.realtimepause, 25);
    // The clock stops only when both sides are paused, so both dvars are set.
    Dvar_SetInt(cl_paused, 1);
    Dvar_SetIntByName("sv_paused", 1);
    CL_RunOncePerClientFrame(0, 30);
    EXPECT_EQ(cls.realtime, 25);
    // The second clock runs on through the pause: 25 + 30 = 55, while realtime stays at 25. The
    // frame time is still the full 30.
    EXPECT_EQ(cls.realtimepause, 55);
    EXPECT_EQ(cls.frametime, 30);
    // Paused only on the client's side: the clock runs.
    Dvar_SetIntByName("sv_paused", 0);
    // With the server side running again both clocks advance by 5, to 30 and 60. The 30 ms of the
    // pause are not made up, so the two stay that far apart.
    CL_RunOncePerClientFrame(0, 5);
    EXPECT_EQ(cls.realtime, 30);
    EXPECT_EQ(cls.realtimepause, 60);
}

TEST_F(ClientStartTest, WithNoGameConnectedTheMenusTakeTheKeysEveryFrame)
{
    clientUIActives[0].keyCatchers = 0;
    CL_Frame(0, 16);
    EXPECT_EQ(clientUIActives[0].keyCatchers & KEYCATCH_UI, KEYCATCH_UI);
    // Cleared a second time to show that the catcher is set on every such frame, and not just once
    // when the menus first open.
    clientUIActives[0].keyCatchers = 0;
    CL_Frame(0, 16);
    EXPECT_EQ(clientUIActives[0].keyCatchers & KEYCATCH_UI, KEYCATCH_UI);
}

TEST_F(ClientStartTest, StartMultiplayerRunsTheLoaderSequenceToTheHostsExit)
{
    // The trace is global and would still hold calls recorded during start-up.
    Com_ClearCallTrace();
    bool quit = false;
    // The host's exit reaches the test as an exception, which lets the process live on. Were it to
    // return normally, quit would stay false and the test would fail.
    try
    {
        CL_startMultiplayer_f();
    }
    catch (const QuitGameUnwind&)
    {
        quit = true;
    }
    EXPECT_TRUE(quit);
    // Copies the recorded names into a vector, so that a mismatch in their number or order shows
    // up in a single comparison.
    std::vector<std::string> trace(com_callTrace, com_callTrace + com_callTraceCount);
    // The graphics are shut down by lending the pipe to plain GX use (the video tests' case), which
    // records nothing.
    EXPECT_EQ(trace, (std::vector<std::string>{"SCR_StopCinematic"}));
    // The next test's frames have the pipe back, had an earlier one started it.
    Wii_SwitchFromGX();
}

// ---- local clients --------------------------------------------------------------------------------------

TEST_F(ClientStartTest, PortMapAnswers)
{
    CL_ResetClientPortMap();
    // With the map reset no port drives client 0, and -1 says so; a caller must not use the answer
    // as an index before checking it.
    EXPECT_EQ(CL_ControllerIndexFromLocalClient(0), -1);
    EXPECT_TRUE(CL_IsAllLegalMappings());
    Dvar_SetBoolByName("wii_buddyActive", false);
    EXPECT_FALSE(CL_IsPortMappedToAnyClient(1));
    Dvar_SetBoolByName("wii_buddyActive", true);
    EXPECT_TRUE(CL_IsPortMappedToAnyClient(1)); // buddy mode: every port counts as mapped
    // Port 1 is mapped first and port 0 after it. The lookup answers 1 and then 0, so with both
    // ports on one client the lower port wins, not the earlier mapping.
    CL_MapControllerIndexToLocalClient(1, 0);
    EXPECT_EQ(CL_ControllerIndexFromLocalClient(0), 1);
    CL_MapControllerIndexToLocalClient(0, 0);
    EXPECT_EQ(CL_ControllerIndexFromLocalClient(0), 0);
    EXPECT_FALSE(CL_IsAllLegalMappings());
    // Mapping port 0 didn't take port 1 away from the client; several ports may drive the same
    // one.
    EXPECT_EQ(CL_LocalClientNumFromControllerIndex(1), 0);
}

// Both commands start the port map over and take local client 0 through a deactivation, which drops its
// connection, and back; then it takes the last active port, or both.
TEST_F(ClientStartTest, AcceptInputCommandsMapThePortsAfreshToAReactivatedClient)
{
    struct Case
    {
        const char* command;
        int lastActivePort;
        int port0; // the local client port 0 drives afterwards, -1 none
        int port1;
    };
    // With all controls accepted both ports drive client 0, whichever was used last. With the
    // active one, last port 1 gives -1 and 0, and last port 0 gives 0 and -1.
    const Case cases[] = {
        {"AcceptInputFromAllControls", 1, 0, 0},
        {"AcceptInputFromActiveControl", 1, -1, 0},
        {"AcceptInputFromActiveControl", 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " with last active port " + std::to_string(c.lastActivePort));
        // 5 is neither a result expected below nor the unmapped value, so a port that the command
        // leaves alone is noticed. The restrictions are set for the same reason: both must be
        // lifted, also on the port that ends up unmapped.
        cl_PortToClientNumMap[0] = 5;
        cl_PortToClientNumMap[1] = 5;
        cl_PortRestrictInput[0] = 1;
        cl_PortRestrictInput[1] = 1;
        cl_lastActiveControllerPort = c.lastActivePort;
        clientUIActives[0].active = true;
        // The client is active before and after, so the active flag alone couldn't show the
        // deactivation. The connection can: it starts as connected and must end as disconnected.
        clientUIActives[0].connectionState = CA_CONNECTED;
        Cmd_ExecuteSingleCommand(0, 0, c.command);
        EXPECT_EQ(cl_PortToClientNumMap[0], c.port0);
        EXPECT_EQ(cl_PortToClientNumMap[1], c.port1);
        EXPECT_EQ(cl_PortRestrictInput[0], 0);
        EXPECT_EQ(cl_PortRestrictInput[1], 0);
        EXPECT_TRUE(clientUIActives[0].active);
        EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    }
}

// Only local client 0 hosts, and only while its client game says the server runs in this process.
TEST_F(ClientStartTest, HostingIsTheClientGamesLocalServerForClientZero)
{
    // The global is pointed at a local record for the length of the test and has to be put back at
    // the end, because that record is freed when the test returns.
    cgs_t* const saved = cgsArray;
    // make_unique value-initialises the record, so the fields that the test doesn't set are zero.
    auto cgs = std::make_unique<cgs_t>();
    struct Case
    {
        bool clientGame;
        int localServer;
        int localClientNum;
        bool hosting;
    };
    // One condition changes per row: no client game at all, a client game without a local server,
    // the one hosting case, and the same server asked about for client 1.
    const Case cases[] = {
        {false, 0, 0, false}, {true, 0, 0, false}, {true, 1, 0, true}, {true, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        cgs->localServer = c.localServer;
        // A null array stands for a client game that isn't loaded; the query must answer false
        // without reading through it.
        cgsArray = c.clientGame ? cgs.get() : nullptr;
        EXPECT_EQ(CL_IsClientHosting(c.localClientNum), c.hosting)
            << c.clientGame << " " << c.localServer << " " << c.localClientNum;
    }
    cgsArray = saved;
}

// The scripts' persistent profile values are the start-up's "mg" variables.
TEST_F(ClientStartTest, TheMissionGlobalsAreTheMissionGlobalVariables)
{
    // Runs over the whole array, so each index i has to match the variable named "mg" followed by
    // i.
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        const std::string name = "mg" + std::to_string(i);
        // An ASSERT because the flags are read through this pointer below. It also keeps a null
        // entry from matching a failed lookup, which would compare equal.
        ASSERT_NE(missionGlobals[i], nullptr) << name;
        // The pointers are compared, not the values: the array refers to the registered record
        // itself, so a value set through one is seen through the other.
        EXPECT_EQ(missionGlobals[i], Dvar_FindVar(name.c_str())) << name;
        EXPECT_EQ(missionGlobals[i]->flags & 0x4001, 0x4001) << name;
    }
}

TEST_F(ClientStartTest, OnlyLocalClientZeroBecomesActiveAndSplitScreenNeverRenders)
{
    CL_SetLocalClientActive(1, true); // there is no record for it: ignored
    EXPECT_EQ(CL_GetLocalClientActiveCount(), 1);
    // Even in the active state the split-screen query stays false, while the query for any active
    // client becomes true.
    clientUIActives[0].connectionState = CA_ACTIVE;
    EXPECT_FALSE(CL_IsRenderingSplitScreen());
    EXPECT_TRUE(CL_AnyLocalClientStateActive());
    // Deactivating a client that has no record must not fall on client 0, which stays active and
    // remains the first one found.
    CL_SetLocalClientActive(1, false);
    EXPECT_TRUE(clientUIActives[0].active);
    EXPECT_EQ(CL_GetFirstActiveLocalClient(), 0);
}

// While bCmdForceValues is set, CL_ClearState leaves the record as it is and the 42 survives. With
// the flag cleared the same call wipes it to 0, so the flag has to be dropped before a clear can
// take effect.
TEST_F(ClientStartTest, ClearStateKeepsTheRecordWhileForcedValuesArePending)
{
    clients->cmdNumber = 42;
    clients->bCmdForceValues = 1;
    CL_ClearState(0);
    EXPECT_EQ(clients->cmdNumber, 42);
    clients->bCmdForceValues = 0;
    CL_ClearState(0);
    EXPECT_EQ(clients->cmdNumber, 0);
}

TEST_F(ClientStartTest, TheSkeletonStampSkipsZeroWhenItWraps)
{
    // Two steps before zero. The resets take the stamp from -2 to -1, then past 0 to 1, then to 2.
    // Code that compares stamps can therefore rely on a reset not producing 0.
    clients->skelTimeStamp = -2; // 0xFFFFFFFE
    clients->skelMemPos = 300;
    CL_ResetSkeletonCache(0);
    EXPECT_EQ(clients->skelTimeStamp, -1);
    // The position reached before the reset is kept as the high mark, here 300, and the position
    // itself goes back to 0.
    EXPECT_EQ(clients->maxSkelMemPos, 300);
    EXPECT_EQ(clients->skelMemPos, 0);
    // The start is rounded to a 16-byte boundary inside skelMemory, so it may lie a little after
    // the array's first byte but not before it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clients->skelMemoryStart) % 16, 0u);
    EXPECT_GE(clients->skelMemoryStart, clients->skelMemory);
    CL_ResetSkeletonCache(0);
    EXPECT_EQ(clients->skelTimeStamp, 1);
    CL_ResetSkeletonCache(0);
    EXPECT_EQ(clients->skelTimeStamp, 2);
}

TEST_F(ClientStartTest, PerLocalClientMemoryPersistsUntilFreed)
{
    // Brings about the state before any allocation. The fixture's start-up has already allocated,
    // and with its pointers still set the call below would keep that memory instead of taking new.
    StaticPools_ResetPhysicalMemory();
    clients = nullptr;
    clientConnections = nullptr;
    cl_maxLocalClients = 0;
    CL_AllocatePerLocalClientMemory();
    ASSERT_NE(clients, nullptr);
    ASSERT_NE(clientConnections, nullptr);
    EXPECT_EQ(cl_maxLocalClients, 1);
    // The same call also provides the server's client records, and the free below clears that
    // pointer along with the client's own.
    EXPECT_NE(svs.clients, nullptr);
    clients->cmdNumber = 9;
    // A second allocation without a free must return the same block with its contents, here the 9,
    // so calling it again in mid-session loses nothing.
    clientActive_t* kept = clients;
    CL_AllocatePerLocalClientMemory();
    EXPECT_EQ(clients, kept);
    EXPECT_EQ(clients->cmdNumber, 9);
    CL_FreePerLocalClientMemory();
    EXPECT_EQ(clients, nullptr);
    EXPECT_EQ(clientConnections, nullptr);
    EXPECT_EQ(cl_maxLocalClients, 0);
    EXPECT_EQ(svs.clients, nullptr);
    // After a free the memory comes back zeroed: the 9 written before is gone.
    CL_AllocatePerLocalClientMemory();
    EXPECT_EQ(clients->cmdNumber, 0);
    CL_FreePerLocalClientMemory();
    // The pools are emptied once more, so that nothing this test took from them is left for the
    // next.
    StaticPools_ResetPhysicalMemory();
}
