// The server's frame in lock-step with the main thread, on the virtual clock with the real server
// thread: the residual and the frames of a wake, parking and the packet gate, the catch-up stall, the
// main loop's time, pause, counter overflow, shutdown requests, pings, errors on the server thread, the
// database's hold and the mode without sv_smp.
#include "server_fixture.h"

#include "ai/actor_local.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_server.h"
#include "platform/gamer_profile.h"
#include "platform/sys_services.h"
#include "server/net_loopback.h"
#include "server/server.h"
#include "support/sv_real_client.h"

#include <cstring>
#include <string>

namespace
{
constexpr int FRAME = 66; // 1000 / sv_fps at the default 15

class SvFrameTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        Spawn("sample_level");
        // The local client's connect request from the spawn is not these tests' traffic.
        DrainPackets();
        Com_ClearCallTrace();
        start_ = svs.time;
    }
    void TearDown() override
    {
        g_databaseStopServer = 0;
        ServerTest::TearDown();
    }

    static int Frames() { return TraceCount("G_RunFrame"); }
    static int Residual() { return sv.timeResidual.load(); }
    static std::string CommandText()
    {
        return std::string((const char*)cmd_textArray[0].data, cmd_textArray[0].cmdsize);
    }
    // A packet from the local client into the server's loopback queue.
    static void QueueClientPacket()
    {
        const unsigned char payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        netadr_t to = {};
        to.type = NA_LOOPBACK;
        ASSERT_EQ(NET_SendLoopPacket(NS_CLIENT1, sizeof(payload), payload, to), 1);
    }

    int start_ = 0;
};

TEST_F(SvFrameTest, OneFrameLengthRunsOneFrameWhileTheMainThreadGoesOn)
{
    sv.timeResidual = 0;
    EXPECT_EQ(SV_Frame(FRAME), FRAME);
    // The main thread hands the time over and wakes the server; it does not wait for the frame.
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(com_inServerFrame.load(), 1);
    EXPECT_TRUE(sv.allowNetPackets);
    LetServerRun();
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Residual(), 0);
    EXPECT_EQ(svs.time.load(), start_ + FRAME);
    EXPECT_EQ(level.time, start_ + FRAME);
}

TEST_F(SvFrameTest, AWakeRunsAtMostThreeFramesAndTheThreadWakesItselfForMore)
{
    sv.timeResidual = 100;
    SV_Frame(230); // five frame lengths
    // Held between iterations, the thread takes the main thread's wake but does not wake itself.
    sv.clientWait = 1;
    LetServerRun();
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(Residual(), 2 * FRAME);
    // Its next iteration, at most one packet interval away, wakes it for more.
    sv.clientWait = 0;
    Sys_Sleep(11);
    EXPECT_EQ(Frames(), 4);
    EXPECT_EQ(Residual(), FRAME);
    // One frame length left waits for the main thread's next wake.
    Sys_Sleep(11);
    EXPECT_EQ(Frames(), 4);
    SV_Frame(1);
    LetServerRun();
    EXPECT_EQ(Frames(), 5);
    EXPECT_EQ(Residual(), 1);
    EXPECT_EQ(svs.time.load(), start_ + 5 * FRAME);
}

TEST_F(SvFrameTest, AWakeBelowOneFrameLengthStillRunsOneFrame)
{
    sv.timeResidual = 10;
    SV_WakeServer();
    LetServerRun();
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Residual(), 10 - FRAME);
}

struct FpsCase
{
    int fps;
    int frameMsec;
};

TEST_F(SvFrameTest, TheFrameLengthIsAThousandOverSvFps)
{
    const FpsCase cases[] = {{15, 66}, {10, 100}, {30, 33}, {1000, 1}};
    for (const FpsCase& c : cases)
    {
        Dvar_SetIntByName("sv_fps", c.fps);
        sv.timeResidual = 0;
        const int t0 = svs.time;
        Com_ClearCallTrace();
        SV_Frame(c.frameMsec - 1);
        LetServerRun();
        EXPECT_EQ(Frames(), 0) << c.fps;
        SV_Frame(1);
        LetServerRun();
        EXPECT_EQ(Frames(), 1) << c.fps;
        EXPECT_EQ(svs.time - t0, c.frameMsec) << c.fps;
        EXPECT_EQ(Residual(), 0) << c.fps;
    }
}

TEST_F(SvFrameTest, MainLoopTimeIsNeverDropped)
{
    Dvar_SetIntByName("com_maxfps", 60);
    const int residual0 = Residual();
    int handed = 0;
    for (int i = 0; i < 60; ++i)
    {
        Com_Frame();
        handed += sv_lastFrameMsec;
        // Every millisecond handed over is either simulated or still owed.
        ASSERT_EQ(svs.time - start_ + Residual() - residual0, handed) << "frame " << i;
    }
    // The server keeps up: it owes less than two frames.
    EXPECT_GT(handed, 5 * FRAME);
    EXPECT_LT(Residual(), 2 * FRAME);
}

TEST_F(SvFrameTest, ParkingCancelsAWakeNotYetTakenAndStopsThePackets)
{
    sv.timeResidual = 0;
    SV_Frame(FRAME);
    SV_WaitServer();
    EXPECT_EQ(com_inServerFrame.load(), 0);
    EXPECT_EQ(sv.clientWait.load(), 1);
    EXPECT_FALSE(sv.allowNetPackets);
    QueueClientPacket();
    // The parked thread still runs its timed packet passes, which read nothing.
    Sys_Sleep(25);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(QueuedPackets(1), 1);
    EXPECT_EQ(Residual(), FRAME);
    // The next wake lets both the frame and the packets through.
    SV_Frame(1);
    LetServerRun();
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(QueuedPackets(1), 0);
}

struct StallCase
{
    const char* name;
    int requestSaveGame;
    int savingGame;
    int framesBeforeReturn;
};

TEST_F(SvFrameTest, AServerFarBehindStallsTheMainThreadExceptAroundASave)
{
    const StallCase cases[] = {
        {"behind", 0, 0, 6},
        {"save requested", 1, 0, 0},
        {"saving", 0, 1, 0},
    };
    for (const StallCase& c : cases)
    {
        SV_WaitServer();
        sv.timeResidual = 400;
        sv.requestSaveGame = c.requestSaveGame;
        sv.savingGame = c.savingGame;
        Com_ClearCallTrace();
        const int t0 = Sys_Milliseconds();
        SV_Frame(16);
        EXPECT_EQ(Frames(), c.framesBeforeReturn) << c.name;
        EXPECT_LT(Sys_Milliseconds() - t0, 300) << c.name;
        sv.requestSaveGame = 0;
        sv.savingGame = 0;
    }
}

TEST_F(SvFrameTest, APurelyLocalGamePausesAndAccruesNoTime)
{
    Dvar_SetIntByName("cl_paused", 1);
    SetUpClient(CS_ACTIVE, NA_LOOPBACK);
    const int residual0 = Residual();
    for (int i = 0; i < 3; ++i)
    {
        SV_Frame(FRAME);
        LetServerRun();
    }
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(Residual(), residual0);
    EXPECT_EQ(Dvar_GetInt("sv_paused"), 1);
    EXPECT_EQ(com_inServerFrame.load(), 0);

    // A client from elsewhere keeps the game going.
    SetUpClient(CS_CONNECTED, NA_BOT);
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Dvar_GetInt("sv_paused"), 0);

    // Without a pause request the server's pause setting is left alone.
    Dvar_SetIntByName("cl_paused", 0);
    Dvar_SetIntByName("sv_paused", 2);
    SV_Frame(FRAME);
    EXPECT_EQ(Dvar_GetInt("sv_paused"), 2);
}

struct OverflowCase
{
    const char* name;
    int time;
    int nextEntities;
    int nextClients;
    int nextActors;
    const char* message; // null: the game runs on
};

TEST_F(SvFrameTest, CountersNearTheirLimitsRestartTheMapThroughTheCommandBuffer)
{
    const OverflowCase cases[] = {
        {"time at the limit", 0x70000000, 0, 0, 0, nullptr},
        {"time past it", 0x70000001, 0, 0, 0, "EXE_SERVERRESTARTTIMEWRAP"},
        {"entities below", 0, 0x7FFFFFFE - 2048 - 1, 0, 0, nullptr},
        {"entities", 0, 0x7FFFFFFE - 2048, 0, 0, "EXE_SERVERRESTARTMISC\x15numSnapshotEntities"},
        {"clients", 0, 0, 0x7FFFFFFE - 4, 0, "EXE_SERVERRESTARTMISC\x15numSnapshotClients"},
        {"actors", 0, 0, 0, 0x7FFFFFFE - 128, "EXE_SERVERRESTARTMISC\x15numSnapshotActors"},
    };
    for (const OverflowCase& c : cases)
    {
        Spawn("sample_level");
        Cbuf_Init();
        sv_lastShutdownMessage[0] = 0;
        if (c.time)
            svs.time = c.time;
        svs.nextSnapshotEntities[0] = c.nextEntities;
        svs.nextSnapshotClients[0] = c.nextClients;
        svs.nextSnapshotActors[0] = c.nextActors;
        sv.timeResidual = 0;
        Com_ClearCallTrace();
        SV_Frame(FRAME);
        LetServerRun();
        if (!c.message)
        {
            EXPECT_TRUE(Dvar_GetBool("sv_running")) << c.name;
            EXPECT_EQ(Frames(), 1) << c.name;
            EXPECT_EQ(CommandText(), "") << c.name;
            continue;
        }
        EXPECT_FALSE(Dvar_GetBool("sv_running")) << c.name;
        EXPECT_EQ(Frames(), 0) << c.name;
        EXPECT_STREQ(sv_lastShutdownMessage, c.message) << c.name;
        EXPECT_EQ(CommandText(), "map sample_level\n") << c.name;
    }
    // The queued command brings the same map back.
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(Dvar_GetBool("sv_running"));
    EXPECT_STREQ(Dvar_GetString("mapname"), "sample_level");
    EXPECT_EQ(svs.time.load(), 396);
}

struct KillCase
{
    const char* name;
    void (*request)();
    const char* message;
};

TEST_F(SvFrameTest, ShutdownRequestsTakeEffectAtTheNextFrame)
{
    const KillCase cases[] = {
        {"kill", SV_KillLocalServer, "EXE_SERVERKILLED"},
        {"empty reason",
         []
         {
             sv.killServer = true;
             sv.killReason = "";
         },
         "EXE_SERVERKILLED"},
        {"match end", SV_MatchEnd, "EXE_SERVERQUIT"},
    };
    for (const KillCase& c : cases)
    {
        Spawn("sample_level");
        c.request();
        EXPECT_TRUE(Dvar_GetBool("sv_running")) << c.name;
        SV_Frame(16);
        EXPECT_FALSE(Dvar_GetBool("sv_running")) << c.name;
        EXPECT_STREQ(sv_lastShutdownMessage, c.message) << c.name;
        EXPECT_FALSE(sv.killServer) << c.name;
        EXPECT_EQ(sv.killReason, nullptr) << c.name;
    }
    // Without a server there is nothing to kill.
    SV_KillLocalServer();
    EXPECT_FALSE(sv.killServer);
}

TEST_F(SvFrameTest, OnlinePlayWithTheOnlyPlayerWhenAllAreConnectedEndsTheLevel)
{
    Dvar_RegisterBool("onlinegame", true, 0, "online game");
    Dvar_SetBoolByName("onlinegame", true); // the client registers it first, off
    SetUpClient(CS_CONNECTED);
    Dvar_SetIntByName("all_players_are_connected", 0);
    CaughtComError none = CatchComError([] { SV_Frame(16); });
    EXPECT_FALSE(none.raised);
    Dvar_SetIntByName("all_players_are_connected", 1);
    EXPECT_COM_ERROR(ERR_DROP, "EXE_TOOFEWPLAYERS", SV_Frame(16));
}

struct PingCase
{
    const char* name;
    int state;
    bool gentity;
    int sent[2];
    int acked[2];
    int ping;
    const char* print; // null: none
};

TEST_F(SvFrameTest, PingsAverageTheAcknowledgedFrames)
{
    Dvar_SetIntByName("developer", 1);
    Dvar_SetIntByName("sv_showPingSpam", 1);
    const PingCase cases[] = {
        {"connected", CS_CONNECTED, true, {100, 200}, {150, 230}, 999, nullptr},
        {"no entity",
         CS_ACTIVE,
         false,
         {100, 200},
         {150, 230},
         999,
         "Giving player a 999 ping - not a gentity"},
        {"nothing acknowledged",
         CS_ACTIVE,
         true,
         {100, 200},
         {-1, 0},
         999,
         "Giving player a 999 ping - !count:"},
        {"average", CS_ACTIVE, true, {100, 200}, {150, 230}, 40, nullptr},
        {"over 999",
         CS_ACTIVE,
         true,
         {100, 0},
         {1300, 0},
         999,
         "Giving player a 999 ping - >999 calculated ping: 1200"},
    };
    for (const PingCase& c : cases)
    {
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        client_t* cl = SetUpClient(c.state);
        cl->gentity = c.gentity ? reinterpret_cast<gentity_s*>(sv.gentities) : nullptr;
        for (clientSnapshot_t& frame : cl->frames)
            frame = {};
        for (int i = 0; i < 2; ++i)
        {
            cl->frames[i].messageSent = c.sent[i];
            cl->frames[i].messageAcked = c.acked[i];
        }
        cl->ping = 0;
        sv.timeResidual = 0;
        SV_Frame(FRAME);
        LetServerRun();
        EXPECT_EQ(cl->ping, c.ping) << c.name;
        if (c.print)
            EXPECT_TRUE(ServerConsoleHolds(c.print)) << c.name;
        else
            EXPECT_FALSE(ServerConsoleHolds("Giving player")) << c.name;
    }
}

TEST_F(SvFrameTest, APingIsTheTimeFromASnapshotsSendToItsFirstAcknowledge)
{
    // The local player in the game, its side of the channel a client's.
    client_t* cl = SetUpClient(CS_ACTIVE);
    cl->gentity = reinterpret_cast<gentity_s*>(sv.gentities);
    // The real client, told it is connected, in the game on this level.
    SvRealClient client;
    SvRealClient::Forget();
    clientUIActives[0].connectionState = CA_CHALLENGING;
    SvRealClient::Connection().serverAddress = cl->header.netchan.remoteAddress;
    NET_OutOfBandPrint(NS_SERVER, cl->header.netchan.remoteAddress, "connectResponse");
    client.ReceiveAll();
    ASSERT_EQ(SvRealClient::State(), CA_CONNECTED);
    clientUIActives[0].connectionState = CA_ACTIVE;
    SvRealClient::Active().serverId = sv_serverId_value;
    SvRealClient::Connection().checksumFeed = sv.checksumFeed;

    // A wake sends a snapshot, stamped when it goes out.
    sv.timeResidual = 0;
    SV_Frame(FRAME);
    LetServerRun();
    ASSERT_EQ(client.ReceiveAll(), 1);
    ASSERT_EQ(client.snapshotsRead, 1);
    const clientSnapshot_t& frame =
        cl->frames[SvRealClient::Connection().serverMessageSequence % PACKET_BACKUP];
    const int sent = frame.messageSent;
    EXPECT_EQ(cl->ping, 999) << "nothing acknowledged yet";

    // The client acknowledges it in a move 40 ms later; the next wake reads the move, then counts.
    Sys_Sleep(40);
    usercmd_s cmd{};
    cmd.serverTime = svs.time;
    client.SendPacket(&cmd, 1);
    const int acknowledged = Sys_Milliseconds();
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(frame.messageAcked, acknowledged);
    EXPECT_GE(acknowledged - sent, 40);
    EXPECT_EQ(cl->ping, acknowledged - sent);

    // A second acknowledge of the same snapshot keeps the first one's time.
    client.ReceiveAll();
    Sys_Sleep(30);
    SvRealClient::Connection().serverMessageSequence -= 1;
    client.SendPacket(&cmd, 1);
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(frame.messageAcked, acknowledged);
}

TEST_F(SvFrameTest, TheStartOfLevelSaveWaitsForTheClientsFirstActiveFrame)
{
    UseProfile(); // the save is written into the profile's folder
    Dvar_SetBool(sv_saveOnStartMap, true);
    Dvar_SetFloatByName("snd_volume", 0.8f);
    GamerProfile_GetProfileSettings(0)->snd_volume = 0.5f;
    gInitialSaveState = 0;
    client_t* cl = SetUpClient(CS_ACTIVE);
    g_entities[0].health = 100; // a save is only possible while the player lives
    // Not before the one player is in the game.
    sv.timeResidual = 0;
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(gInitialSaveState, 0);
    cl->header.clientReportedState = CA_ACTIVE;
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(gInitialSaveState, 1);
    EXPECT_EQ(Dvar_GetFloat("snd_volume"), 0.0f);
    // The client has drawn its first active frame: the save is made and the sound comes back.
    gInitialSaveState = 3;
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(gInitialSaveState, 4);
    EXPECT_EQ(Dvar_GetFloat("snd_volume"), 0.5f);
    // Without the setting no such save is made.
    Dvar_SetBool(sv_saveOnStartMap, false);
    gInitialSaveState = 0;
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(gInitialSaveState, 4);
}

TEST_F(SvFrameTest, AnErrorOnTheServerThreadIsRaisedByTheMainLoopAndNotRepeated)
{
    FailGameFrames();
    // Enough time for several frames: the thread must not retry them while the error waits.
    sv.timeResidual = 100;
    SV_Frame(100);
    LetServerRun();
    Sys_Sleep(25);
    EXPECT_EQ(com_errorEntered, 1);
    EXPECT_EQ(Frames(), 1);
    // Back at its start the thread is between iterations again.
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&serverCompletedEvent, 0), 1);

    Com_Frame();
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_STREQ(Dvar_GetString("com_errorMessageRef"), PLAIN_TEXT "NULL ent think");

    // The same thread serves the next level.
    Spawn("sample_level");
    Com_ClearCallTrace();
    sv.timeResidual = 0;
    SV_Frame(FRAME);
    LetServerRun();
    EXPECT_EQ(Frames(), 1);
}

TEST_F(SvFrameTest, TheDatabaseHoldKeepsTheServerOutOfItsFramesWithoutStarvingTheMainThread)
{
    g_databaseStopServer = 1;
    sv.timeResidual = 0;
    SV_Frame(FRAME);
    const int t0 = Sys_Milliseconds();
    Sys_Sleep(25);
    EXPECT_EQ(Sys_Milliseconds() - t0, 25);
    EXPECT_EQ(Frames(), 0);
    g_databaseStopServer = 0;
    // The wake still set is taken once the thread looks again, within one packet interval.
    Sys_Sleep(11);
    EXPECT_EQ(Frames(), 1);
}

TEST_F(SvFrameTest, WithoutSmpTheMainThreadRunsTheStepItself)
{
    Dvar_SetBool(sv_smp, false);
    Spawn("sample_level");
    ASSERT_FALSE(sv.smp);
    Com_ClearCallTrace();
    sv.timeResidual = 0;
    QueueClientPacket();
    SV_Frame(FRAME);
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Residual(), 0);
    EXPECT_EQ(QueuedPackets(1), 0);
    EXPECT_EQ(com_inServerFrame.load(), 0);
    // The server thread never runs frames of its own.
    sv.timeResidual = 2 * FRAME;
    Sys_Sleep(25);
    EXPECT_EQ(Frames(), 1);
    // An error is raised where the frame runs.
    FailGameFrames();
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "NULL ent think", SV_Frame(1));
}
} // namespace
