// Server start-up, the map spawn and the shutdown: registration and the server thread at start-up, the
// spawn's steps in their order, the start-of-level save decision, the base zones, the server id, the
// clients carried over to a new level, and the shutdown.
#include "server_fixture.h"

#include "ai/actor_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "database/database.h"
#include "game/g_entity.h"
#include "game/g_server.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/nand_save.h"
#include "render/r_backend_data.h"
#include "render/r_cinematic.h"
#include "render/render.h"
#include "script/scr_variable.h"
#include "server/sv_game.h"
#include "server/sv_world_data.h"
#include "support/sv_test_client.h"
#include "support/sv_test_loopback.h"
#include "support/sv_test_snapshot.h"
#include "support/test_support.h"
#include "ui/ui.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class SvInitTest : public ServerTest
{
};

// Whether the listen client's console received the text: a level start also writes log-only lines
// (every latched game setting it registers again), which the console history keeps but the client's
// console does not.
bool ClientConsoleHolds(const std::string& text)
{
    for (const ClConsoleRecord& record : cl_consoleRecords)
        if (std::string(record.text).find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(SvInitTest, StartUpRegistersTheServerAndStartsItsThreadWithNoServerRunning)
{
    EXPECT_EQ(Dvar_GetInt("sv_fps"), 15);
    EXPECT_EQ(Dvar_GetInt("sv_network_fps"), 100);
    EXPECT_TRUE(Dvar_GetBool("sv_smp"));
    EXPECT_NE(wii_nandStatus, nullptr); // the flash-save state is set up first
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_EQ(sv.state, SS_DEAD);
    ASSERT_NE(threadId[THREAD_CONTEXT_SERVER], nullptr);
    LetServerRun();
    // Between its iterations the thread reports itself completed and outside a packet pass.
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&serverCompletedEvent, 0), 1);
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&serverNetworkCompletedEvent, 0), 1);
}

// The stand-ins and engine steps a spawn reaches, in the order the spawn takes them.
const std::vector<std::string> kSpawnSteps = {
    "SCR_StopCinematic",
    "CL_InitLoad",
    "CL_MapLoading",
    "G_ShutdownGame",
    "Com_Restart",
    "CL_StartLoading",
    "DB_LoadXAssets",
    "UI_LoadIngameMenus",
    "SaveMemory_InitializeSaveSystem",
    "G_LoadMapEntity",
    "G_ResetEntityParsePoint",
    "G_InitGame",
    "G_FreeMapEntity",
    "G_CheckLoadGame",
    "G_RunFrame",
    "ClientConnect",
};

TEST_F(SvInitTest, FirstSpawnStartsTheServerAndRunsTheStepsInOrder)
{
    Spawn("sample_level");
    EXPECT_EQ(
        TraceOf(kSpawnSteps),
        // The client joining the local server disconnects from where it was, which stops its movie.
        (std::vector<std::string>{"SCR_StopCinematic", "CL_InitLoad", "CL_MapLoading", "SCR_StopCinematic",
                                  "Com_Restart", "CL_StartLoading", "DB_LoadXAssets", "UI_LoadIngameMenus",
                                  "SaveMemory_InitializeSaveSystem", "G_LoadMapEntity",
                                  "G_ResetEntityParsePoint", "G_InitGame", "SaveMemory_InitializeSaveSystem",
                                  // the script load and set phases, the spawn and the structs each read the
                                  // entity text once
                                  "G_ResetEntityParsePoint", "G_ResetEntityParsePoint",
                                  "G_ResetEntityParsePoint", "G_ResetEntityParsePoint", "G_FreeMapEntity",
                                  "G_CheckLoadGame", "G_RunFrame", "G_RunFrame", "G_RunFrame"}));
    // The spawn ends with a heartbeat request.
    EXPECT_EQ(svs.nextHeartbeatTime, INT_MIN);
    EXPECT_TRUE(Dvar_GetBool("sv_running"));
    EXPECT_EQ(svs.initialized, 1);
    EXPECT_EQ(svs.numSnapshotEntities, 2048);
    EXPECT_EQ(sv.state, SS_GAME);
    EXPECT_STREQ(Dvar_GetString("mapname"), "sample_level");
    EXPECT_STREQ(Dvar_GetString("nextmap"), "map_restart");
    EXPECT_STREQ(sv.gametype, "cmp");
    EXPECT_EQ(Dvar_GetInt("mapcrc"), (int)cm.checksum);
    // Three settling frames of 132 ms, and a residual one millisecond short of a frame.
    EXPECT_EQ(svs.time.load(), 396);
    EXPECT_EQ(level.time, 396);
    EXPECT_EQ(sv.timeResidual.load(), 65);
    EXPECT_EQ(svs.snapFlagServerBit, 4);
    EXPECT_NE(sv.emptyConfigString, 0);
    EXPECT_EQ(sv.configstrings[3055], sv.emptyConfigString);
    EXPECT_TRUE(ClientConsoleHolds("Server: sample_level"));
}

TEST_F(SvInitTest, TheSpawnStartsTheGameWithItsTablesAndPutsTheStoreInUse)
{
    Spawn("sample_level");
    EXPECT_EQ(gameInitialized, 1);
    // The server finds the game's player state where the game keeps it.
    EXPECT_EQ(SV_GameClientNum(0), G_GetPlayerState(0));
    // The player's entity holds its client record from the level start, before any connection.
    EXPECT_TRUE(SV_GEntityHasClient(0));
    // Every config string is in use, so a change is stored; one nothing of the spawn fills is empty.
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
        ASSERT_NE(sv.configstrings[i], 0) << i;
    EXPECT_EQ(sv.configstrings[332], sv.emptyConfigString);
    SV_SetConfigstring(332, "changed");
    char text[16];
    SV_GetConfigstring(332, text, sizeof(text));
    EXPECT_STREQ(text, "changed");

    // A later spawn starts the snapshot rings over and marks its snapshots as those of a new level; the
    // player connected again is the game's client with its sentient.
    svs.nextSnapshotEntities[0] = 5000;
    svs.nextSnapshotClients[0] = 20;
    svs.nextSnapshotActors[0] = 300;
    const int serverBit = svs.snapFlagServerBit;
    SetUpClient(CS_CONNECTED);
    Spawn("sample_level");
    EXPECT_EQ(svs.nextSnapshotEntities[0], 0);
    EXPECT_EQ(svs.nextSnapshotClients[0], 0);
    EXPECT_EQ(svs.nextSnapshotActors[0], 0);
    EXPECT_EQ(svs.snapFlagServerBit, serverBit ^ 4);
    EXPECT_EQ(sv.configstrings[332], sv.emptyConfigString);
    EXPECT_TRUE(SV_GEntityHasClient(0));
    EXPECT_TRUE(SV_GEntityHasSentient(0));
    EXPECT_FALSE(SV_GEntityHasClient(1));
    EXPECT_EQ(gameInitialized, 1);

    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(gameInitialized, 0);
}

TEST_F(SvInitTest, TheFinalMessageIsASnapshotOfTheServerAsItShutsDown)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    cl->gentity = reinterpret_cast<gentity_s*>(sv.gentities);
    SvTestClient client;
    NET_OutOfBandPrint(NS_SERVER, cl->header.netchan.remoteAddress, "connectResponse");
    client.ReceiveAll();
    ASSERT_EQ(client.state, CA_CONNECTED);
    svs.time += 1234;
    const int time = svs.time;
    const int serverBit = svs.snapFlagServerBit;

    SV_Shutdown("EXE_SERVERQUIT");
    // Two passes, a snapshot each, of the server's time at the shutdown.
    TestClSnapshots snaps;
    TestCl_ResetSnapshots(&snaps, 0);
    for (int pass = 0; pass < 2; ++pass)
    {
        ASSERT_TRUE(client.ReceiveMessage()) << pass;
        ASSERT_NE(client.SnapshotMessage(), nullptr) << client.parseError;
        ASSERT_TRUE(TestCl_ParseSnapshot(client.SnapshotMessage(), client.serverMessageSequence, &snaps));
        EXPECT_EQ(snaps.snap.serverTime, time) << pass;
        EXPECT_EQ(snaps.snap.snapFlags, serverBit) << pass;
    }
    EXPECT_FALSE(client.ReceiveMessage());
}

// A message still going out in fragments at the shutdown reaches the client whole, before the final
// snapshots: a new message would take the channel over after its first fragment.
TEST_F(SvInitTest, TheFinalMessageGoesOutAfterAFragmentedMessageInProgress)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    cl->gentity = reinterpret_cast<gentity_s*>(sv.gentities);
    DrainPackets();
    const int sequence = cl->header.netchan.outgoingSequence;
    static unsigned char big[3000];
    SV_Netchan_Transmit(cl, big, sizeof(big), false);
    ASSERT_TRUE(cl->header.netchan.unsentFragments);

    SV_Shutdown("EXE_SERVERQUIT");
    std::vector<int> sequences;
    for (const TestLoopPacket& packet : TestLoop_Packets(NS_CLIENT1))
        sequences.push_back(packet.Header());
    // All three fragments of the message, then a snapshot of each pass.
    const int fragment = static_cast<int>(FRAGMENT_BIT) | sequence;
    EXPECT_EQ(sequences, (std::vector<int>{fragment, fragment, fragment, sequence + 1, sequence + 2}));
}

TEST_F(SvInitTest, SpawnOverARunningServerStopsTheGameAndCarriesTheClientOver)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    cl->scriptId = static_cast<uint16_t>(Scr_AllocArray(SCRIPTINSTANCE_SERVER));
    DrainPackets();
    Com_ClearCallTrace();
    Spawn("sample_level");

    // The game stops before the level data is released; the local player is told a new map loads and
    // is connected again to the new level, where it must ask for the game state.
    std::vector<std::string> steps = TraceOf(kSpawnSteps);
    ASSERT_GE(steps.size(), 5u);
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(steps.begin() + 2, steps.begin() + 6),
        (std::vector<std::string>{"CL_MapLoading", "SCR_StopCinematic", "G_ShutdownGame", "Com_Restart"}));
    EXPECT_EQ(TraceCount("ClientConnect"), 1);
    EXPECT_EQ(cl->header.state, CS_CONNECTED);
    EXPECT_EQ(cl->header.clientReportedState, CA_DISCONNECTED);
    // Without a request to keep it, the level's end gave the client fresh persistent script data.
    EXPECT_NE(cl->scriptId, 0);
    EXPECT_EQ(svs.time.load(), 792);

    ASSERT_EQ(QueuedPackets(0), 1);
    unsigned char data[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    netadr_t from;
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT1, &from, &msg));
    ASSERT_GT(msg.cursize, 4);
    EXPECT_EQ(std::string((const char*)data + 4, msg.cursize - 4), "loadingnewmap\nsample_level\ncmp");
}

TEST_F(SvInitTest, AClientTheNewLevelRefusesIsNotConnectedToIt)
{
    Spawn("sample_level");
    // A remote client without the server's password.
    client_t* cl = SetUpClient(CS_ACTIVE, NA_IP);
    Dvar_SetStringByName("g_password", "secret");
    Spawn("sample_level");
    EXPECT_EQ(TraceCount("ClientConnect"), 1);
    // Dropped with the game's text instead of being put back to ask for the game state.
    EXPECT_NE(cl->header.state, CS_CONNECTED);
    EXPECT_EQ(sv.state, SS_GAME);
}

struct InitialSaveCase
{
    const char* map;
    int savegame;
    int nandStatus;
    int expected;                  // gInitialSaveState after the spawn
    const char* refusal = nullptr; // the error the spawn ends in, if any
};

TEST_F(SvInitTest, StartOfLevelSaveIsWantedExceptForSavesCreditsIntroAndNoFlash)
{
    const InitialSaveCase cases[] = {
        {"sample_level", 0, NAND_STATUS_OK, 0},
        {"credits", 0, NAND_STATUS_OK, 4},
        {"intro_pac", 0, NAND_STATUS_OK, 4},
        {"sample_level", 0, NAND_STATUS_NO_SAVING, 4},
        {"pel2a", 0, NAND_STATUS_MISSING, 0},
        // No save file to load: the spawn is refused, (last: the test runs no recovery from a refused spawn).
        {"sample_level", 1, NAND_STATUS_OK, 4, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE"},
    };
    for (const InitialSaveCase& c : cases)
    {
        Dvar_SetInt(wii_nandStatus, c.nandStatus);
        gInitialSaveState = -1;
        ProvideWorld(c.map);
        CaughtComError caught = CatchComError([&] { SV_SpawnServer(c.map, c.savegame, false); });
        EXPECT_EQ(caught.raised, c.refusal != nullptr) << c.map << ": " << caught.message;
        if (c.refusal)
        {
            EXPECT_EQ(caught.message, c.refusal);
        }
        EXPECT_EQ(gInitialSaveState, c.expected) << c.map << " savegame " << c.savegame;
    }
}

// A map asked for while the menus' zone still loads (the command line's map at start-up): the load holds
// its read ring on top of the high physical stack, which the client's per-local-client records take from
// too. The spawn waits for the load before it takes them, so the ring is freed from the top.
std::atomic<bool> s_recordsTakenDuringTheLoad;

void ReleaseTheReadsWhenTheMainThreadWaitsForTheDatabase()
{
    // The main thread's waits for the render thread go by; a wait for the database keeps the screen alive
    // through the render thread, and a spawn that took the records first has already gone wrong.
    if (!Sys_IsMainThread() || (!r_glob.remoteScreenUpdateNesting.load() && cl_maxLocalClients == 0))
        return;
    OSHostSetSleepHook(nullptr);
    s_recordsTakenDuringTheLoad = cl_maxLocalClients > 0;
    DVDHostHoldReads(false);
}

TEST_F(SvInitTest, TheSpawnTakesThePerClientRecordsOnlyOnceTheDatabasesLoadIsDone)
{
    ProvideWorld("sample_level");
    // Start-up's queued commands (a config read from the zones) run before the load begins.
    Execute("\n");
    // A read held in flight stands the virtual clock: the spawn's waits for the render thread run on the
    // real one.
    OSHostSetVirtualClock(false);
    CL_FreePerLocalClientMemory();
    // The start-up's movie reads the disc for the render thread, which holds the screen until its open
    // ends: it is closed first, so that the held reads hold the database alone.
    R_Cinematic_StopPlayback();
    for (int i = 0; i < 200 && (R_Cinematic_IsStarted() ||
                                g_cinematicThreadState.load() == CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK);
         ++i)
    {
        R_Cinematic_UpdateFrame();
        Sys_Sleep(5);
    }
    DVDHostHoldReads(true);
    XZoneInfo ui = {"ui", 2, 2};
    DB_LoadXAssets(&ui, 1, 0);
    // The database thread takes its ring and starts the zone's first read, which stays in flight.
    auto ringTaken = []
    {
        const char* name = PMem_GetAllocName(PHYS_ALLOC_HIGH);
        return name && strcmp(name, "FileBuf") == 0;
    };
    for (int i = 0; i < 100 && !ringTaken(); ++i)
        OSYieldThread();
    ASSERT_TRUE(ringTaken());
    s_recordsTakenDuringTheLoad = false;
    OSHostSetSleepHook(ReleaseTheReadsWhenTheMainThreadWaitsForTheDatabase);
    CaughtComError caught = CatchComError([] { SV_SpawnServer("sample_level", 0, false); });
    OSHostSetSleepHook(nullptr);
    DVDHostHoldReads(false);
    OSHostSetVirtualClock(true);
    EXPECT_FALSE(caught.raised) << caught.message;
    EXPECT_FALSE(s_recordsTakenDuringTheLoad.load());
    EXPECT_EQ(sv.state, SS_GAME);
}

TEST_F(SvInitTest, PbyFlyFreesTheBaseZonesAndTheNextLevelLoadsCommonAgain)
{
    Spawn("sample_level");
    ASSERT_TRUE(DB_IsZoneLoaded("common"));
    Spawn("pby_fly");
    EXPECT_FALSE(DB_IsZoneLoaded("common"));
    EXPECT_FALSE(DB_IsZoneLoaded("ui"));
    EXPECT_TRUE(DB_IsZoneLoaded("pby_fly"));
    EXPECT_TRUE(DB_IsZoneLoaded("code_post_gfx"));
    Spawn("sample_level");
    EXPECT_TRUE(DB_IsZoneLoaded("common"));
    EXPECT_FALSE(DB_IsZoneLoaded("pby_fly"));
}

TEST_F(SvInitTest, LoadZoneAndBriefingForPel2bOrAResumedLevel)
{
    Spawn("pel2b");
    EXPECT_TRUE(ClientConsoleHolds("Loading fastfile pel2b_load"));
    EXPECT_TRUE(Dvar_GetBool("showLevelBriefing"));
    Spawn("sample_level");
    EXPECT_FALSE(ClientConsoleHolds("Loading fastfile sample_level_load"));
    EXPECT_FALSE(Dvar_GetBool("showLevelBriefing"));
    Dvar_SetBoolByName("resumelevel", true);
    ProvideWorld("sample_level");
    // The zone and the briefing come before the save is looked for; with none on the device the load
    // ends there.
    CaughtComError caught = CatchComError([] { SV_SpawnServer("sample_level", 1, false); });
    EXPECT_EQ(caught.message, "PLATFORM_UNABLE_TO_READ_FROM_DEVICE");
    EXPECT_TRUE(ClientConsoleHolds("Loading fastfile sample_level_load"));
    EXPECT_TRUE(Dvar_GetBool("showLevelBriefing"));
}

TEST_F(SvInitTest, TheBriefingOpensForANewMapButNotForARestart)
{
    clientUIActives[0].active = true;
    Com_ClearCallTrace();
    Spawn("sample_level");
    const auto briefings = [] { return std::ranges::count(TracedCallArgs("UI_SetActiveMenu"), "7"); };
    EXPECT_GT(briefings(), 0);
    Com_ClearCallTrace();
    com_frameTime += 16;
    SV_MapRestart(0, 1, 0);
    EXPECT_EQ(sv.state, SS_GAME);
    EXPECT_EQ(briefings(), 0);
    clientUIActives[0].active = false;
}

TEST_F(SvInitTest, ServerIdRunsThroughItsHighNibbleSkippingZero)
{
    std::vector<int> ids;
    for (int i = 0; i < 16; ++i)
    {
        Spawn("sample_level");
        ids.push_back(Dvar_GetInt("sv_serverid"));
    }
    std::vector<int> expected;
    for (int i = 1; i <= 15; ++i)
        expected.push_back(16 * i);
    expected.push_back(16);
    EXPECT_EQ(ids, expected);
}

TEST_F(SvInitTest, ShutdownEndsTheServerOnceAndASecondDoesNothing)
{
    Spawn("sample_level");
    SetUpClient(CS_ACTIVE);
    Com_ClearCallTrace();
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(TraceOf({"G_ShutdownGame", "G_FreeMapEntity"}),
              (std::vector<std::string>{"G_ShutdownGame", "G_FreeMapEntity"}));
    EXPECT_EQ(clients, nullptr); // the client's per-level records are freed with the server's
    EXPECT_TRUE(ServerConsoleHolds("----- Server Shutdown -----"));
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_EQ(sv.state, SS_DEAD);
    EXPECT_EQ(svs.clients, nullptr);
    EXPECT_EQ(svs.time.load(), 0);
    EXPECT_EQ(svs.initialized, 0);
    EXPECT_EQ(Dvar_GetInt("all_players_are_connected"), 0);

    Com_ClearCallTrace();
    const int line = com_consoleBufferCurLine;
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(Trace(), std::vector<std::string>{"SV_Shutdown"});
    EXPECT_EQ(com_consoleBufferCurLine, line);

    // The next spawn starts afresh, with zero-filled client slots.
    Spawn("sample_level");
    ASSERT_NE(svs.clients, nullptr);
    EXPECT_EQ(svs.clients[0].header.state, CS_FREE);
    EXPECT_EQ(svs.initialized, 1);
}
} // namespace
