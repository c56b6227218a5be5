// The local client's whole connection against the server's side: challenge, connect, the game state
// in reliable fragments, moves that reach the game's think, a user info change, a client packet in
// fragments and the disconnect.
#include "server/sv_client_fixture.h"

#include "core/cmd.h"
#include "core/common.h"
#include "game/g_local.h"
#include "support/sv_test_client.h"
#include "support/sv_test_loopback.h"

#include "client/cl_main.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
class SvConnectionTest : public SvClientTest
{
  protected:
    void SetUp() override
    {
        SvClientTest::SetUp();
        SetConfigstring(1, va("\\sv_serverid\\%i", LEVEL_ID));
        client = std::make_unique<SvTestClient>();
    }

    // The server's packet pass as the packet handler will run it: connectionless requests to the
    // connection code, and a sequenced packet through the slot's channel and its header to the body.
    void ServerPackets()
    {
        static unsigned char buf[MAX_MSGLEN];
        msg_t msg;
        MSG_Init(&msg, buf, sizeof(buf));
        netadr_t from;
        while (NET_GetLoopPacket(NS_SERVER, &from, &msg))
        {
            MSG_BeginReading(&msg);
            if (msg.cursize >= 4 && MSG_ReadLong(&msg) == -1)
            {
                char line[MSG_MAX_STRING_CHARS];
                MSG_ReadStringLine(&msg, line, sizeof(line));
                SV_Cmd_TokenizeString(line);
                if (!I_stricmp(SV_Cmd_Argv(0), "getchallenge"))
                    SV_GetChallenge(from);
                else if (!I_stricmp(SV_Cmd_Argv(0), "connect"))
                    SV_DirectConnect(from);
                SV_Cmd_EndTokenizedString();
                continue;
            }
            client_t* cl = &slots[0];
            if (cl->header.state == CS_FREE || !NET_CompareBaseAdr(from, cl->header.netchan.remoteAddress) ||
                !Netchan_Process(&cl->header.netchan, &msg))
                continue;
            cl->serverId = MSG_ReadByte(&msg);
            cl->messageAcknowledge = MSG_ReadLong(&msg);
            unsigned int word = static_cast<unsigned int>(MSG_ReadLong(&msg));
            cl->header.clientReportedState = static_cast<connstate_t>(word >> 28);
            cl->reliableAcknowledge = static_cast<int>(word & 0x0FFFFFFF);
            ASSERT_GE(cl->messageAcknowledge, 0);
            ASSERT_LT(cl->reliableSequence - cl->reliableAcknowledge, MAX_RELIABLE_COMMANDS);
            if (cl->header.state != CS_ZOMBIE)
                SV_ExecuteClientMessage(cl, &msg);
        }
    }

    // What the sender does for a client without snapshots: the next fragment of a message in progress,
    // else a message of the reliable acknowledge and the pending server commands.
    void ServerMessage()
    {
        client_t* cl = &slots[0];
        if (cl->header.netchan.unsentFragments)
        {
            SV_Netchan_TransmitNextFragment(cl, &cl->header.netchan);
            if (cl->header.netchan.unsentFragments)
                return;
        }
        static unsigned char buf[MAX_MSGLEN];
        msg_t msg;
        MSG_Init(&msg, buf, sizeof(buf));
        MSG_WriteLong(&msg, cl->lastClientCommand);
        SV_UpdateServerCommandsToClient(cl, &msg);
        MSG_WriteByte(&msg, svc_EOF);
        SV_SendMessageToClient(&msg, cl, false);
    }

    std::unique_ptr<SvTestClient> client;
};

// The real client's side of the same connection: its records, its console variables and commands.
class SvRealClientConnectionTest : public SvConnectionTest
{
  protected:
    void SetUp() override
    {
        SvConnectionTest::SetUp();
        cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 1, 0, "");
        active_ = std::make_unique<clientActive_t>();
        connection_ = std::make_unique<clientConnection_t>();
        clients = active_.get();
        clientConnections = connection_.get();
        cl_maxLocalClients = 1;
        clientUIActives[0] = {};
        cls = {};
        CL_InitOnceForAllClients();
        CL_Init(0);
    }

    void TearDown() override
    {
        clients = nullptr;
        clientConnections = nullptr;
        cl_maxLocalClients = 0;
        clientUIActives[0] = {};
        cls = {};
        cl_paused = nullptr;
        SvConnectionTest::TearDown();
    }

    // The client's packet pass: every packet waiting for it, as the engine's event loop hands them on.
    static void ClientPackets()
    {
        static unsigned char buf[MAX_MSGLEN];
        msg_t msg;
        MSG_Init(&msg, buf, sizeof(buf));
        netadr_t from;
        while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
            CL_PacketEvent(0, from, &msg, 0);
    }

    std::unique_ptr<clientActive_t> active_;
    std::unique_ptr<clientConnection_t> connection_;
};

TEST_F(SvConnectionTest, LocalClientConnectsLoadsTheLevelMovesAndLeaves)
{
    std::string big(3000, 'a');
    SetConfigstring(2, big.c_str());
    SetConfigstring(3, "three");
    SetConfigstring(332, "changed");

    client->userinfo = "\\name\\Tester\\rate\\25000";
    client->SendGetChallenge();
    ServerPackets();
    client->ReceiveAll();
    EXPECT_EQ(client->challenge, svs.challenges[0].challenge);
    client->SendConnect();
    ServerPackets();
    client->ReceiveAll();
    ASSERT_EQ(client->state, CA_CONNECTED);
    client_t* cl = &slots[0];
    ASSERT_EQ(cl->header.state, CS_CONNECTED);
    EXPECT_STREQ(cl->name, "Tester");
    // The game took the player in, named from its user info, spectating until it begins.
    const gclient_s* game = &g_clients[0];
    EXPECT_TRUE(g_entities[0].r.inuse);
    EXPECT_EQ(game->sess.connected, CON_CONNECTING);
    EXPECT_EQ(game->sess.sessionState, SESS_STATE_SPECTATOR);
    EXPECT_STREQ(game->sess.cs.name, "Tester");
    EXPECT_EQ(game->sess.localClient, 1);
    EXPECT_EQ(cl->rate, 25000);
    // A server command queued for the client (the queue's own code is not run here).
    cl->reliableSequence = 1;
    I_strncpyz(cl->reliableCommandInfo[1].cmd, "print \"hello\"", MAX_RELIABLE_COMMAND_CHARS);

    // The first packet asks for the game state; it comes in reliable fragments, one a frame.
    for (int frame = 0; frame < 20 && !client->gameStateParsed; ++frame)
    {
        ASSERT_TRUE(client->SendPacket());
        ServerPackets();
        ServerMessage();
        client->ReceiveAll();
        ASSERT_EQ(client->parseError, "");
    }
    ASSERT_TRUE(client->gameStateParsed);
    EXPECT_EQ(cl->header.state, CS_CLIENTLOADING);
    EXPECT_EQ(client->state, CA_PRIMED);
    EXPECT_EQ(client->configStrings[2], big);
    EXPECT_EQ(client->configStrings[3], "three");
    EXPECT_EQ(client->configStrings[332], "changed");
    EXPECT_EQ(client->configStrings[1438], "w_mp_skin_a_stg44_flash") << "a constant text, not sent";
    EXPECT_EQ(client->configStrings[4], "");
    EXPECT_EQ(client->clientNum, 0);
    EXPECT_EQ(client->checksumFeed, CHECKSUM_FEED);
    EXPECT_EQ(client->serverId, LEVEL_ID);
    EXPECT_EQ(client->serverCommandSequence, 1);
    EXPECT_EQ(client->serverCommands[1], "print \"hello\"");

    // Moves coded with the key of the acknowledged command's text enter the world and reach the think.
    usercmd_s cmds[2] = {};
    cmds[0].serverTime = 10010;
    cmds[0].forwardmove = 100;
    cmds[1].serverTime = 10020;
    cmds[1].forwardmove = 100;
    cmds[1].rightmove = -20;
    cmds[1].angles[1] = 0x4000;
    cmds[1].buttons = 0x801;
    client->predictedOrigin[2] = 64.0f;
    client->serverTime = 9990;
    ASSERT_TRUE(client->SendPacket(cmds, 2));
    ServerPackets();
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
    EXPECT_EQ(cl->header.clientReportedState, CA_PRIMED);
    EXPECT_EQ(cl->reliableAcknowledge, 1);
    EXPECT_EQ(TraceCount("ClientBegin"), 1);
    EXPECT_EQ(game->sess.connected, CON_CONNECTED);
    EXPECT_EQ(game->ps.pm_type, 4);
    EXPECT_EQ(TraceCount("ClientThink"), 1) << "the client enters the world with the first";
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10020);
    EXPECT_EQ(cl->lastUsercmd.rightmove, -20);
    EXPECT_EQ(cl->lastUsercmd.angles[1], 0x4000);
    EXPECT_EQ(cl->lastUsercmd.buttons, 0x801);
    EXPECT_EQ(cl->header.predictedOrigin[2], 64.0f);
    EXPECT_EQ(cl->header.predictedOriginServerTime, 9990);

    // A user info change, acknowledged in the server's next message.
    ASSERT_TRUE(client->AddUserinfoCommand("\\name\\Renamed\\rate\\9000"));
    cmds[0].serverTime = 10030;
    ASSERT_TRUE(client->SendPacket(cmds, 1));
    ServerPackets();
    EXPECT_STREQ(cl->name, "Renamed");
    EXPECT_STREQ(game->sess.cs.name, "Renamed");
    EXPECT_EQ(cl->rate, 9000);
    EXPECT_EQ(cl->lastClientCommand, 1);
    EXPECT_EQ(TraceCount("ClientThink"), 2);
    ServerMessage();
    EXPECT_EQ(client->ReceiveAll(), 1);
    EXPECT_EQ(client->reliableAcknowledge, 1);

    client->Disconnect();
    ServerPackets();
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    EXPECT_EQ(cl->lastClientCommand, 2);
}

// The real client keeps its packets below one fragment; a client that sends all its waiting commands at
// once, as this speaker of the protocol does, may send one in several, and the server reassembles it.
TEST_F(SvConnectionTest, AClientPacketOfSeveralFragmentsIsReassembled)
{
    client->userinfo = "\\name\\Tester\\rate\\25000";
    client->SendGetChallenge();
    ServerPackets();
    client->ReceiveAll();
    client->SendConnect();
    ServerPackets();
    client->ReceiveAll();
    for (int frame = 0; frame < 20 && !client->gameStateParsed; ++frame)
    {
        ASSERT_TRUE(client->SendPacket());
        ServerPackets();
        ServerMessage();
        client->ReceiveAll();
    }
    ASSERT_TRUE(client->gameStateParsed);
    usercmd_s cmd = {};
    cmd.serverTime = 10010;
    ASSERT_TRUE(client->SendPacket(&cmd, 1));
    ServerPackets();
    client_t* cl = &slots[0];
    ASSERT_EQ(cl->header.state, CS_ACTIVE);
    const int thinks = TraceCount("ClientThink");

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client->AddUserinfoCommand(
            ("\\name\\Name" + std::to_string(i) + "\\rate\\25000\\note\\" + std::string(440, 'a' + i))
                .c_str()));
    cmd.serverTime = 10020;
    cmd.rightmove = -20;
    ASSERT_TRUE(client->SendPacket(&cmd, 1));
    std::vector<int> fragments;
    for (const TestLoopPacket& p : TestLoop_Packets(NS_SERVER))
        if (p.Fragment())
            fragments.push_back(p.FragmentIndex());
    EXPECT_EQ(fragments, (std::vector<int>{0, 1}));
    ServerPackets();
    EXPECT_EQ(cl->lastClientCommand, 3);
    EXPECT_STREQ(cl->name, "Name2");
    EXPECT_EQ(TraceCount("ClientThink"), thinks + 1);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10020);
    EXPECT_EQ(cl->lastUsercmd.rightmove, -20);
    ServerMessage();
    client->ReceiveAll();
    EXPECT_EQ(client->reliableAcknowledge, 3);
}

TEST_F(SvConnectionTest, RefusalReachesTheClient)
{
    client->protocol = 52;
    client->SendConnect();
    ServerPackets();
    client->ReceiveAll();
    EXPECT_EQ(client->state, CA_CHALLENGING);
    EXPECT_EQ(client->errorText, std::string("EXE_SERVER_IS_DIFFERENT_VER\x15") + getBuildName() + "\n");
}

TEST_F(SvRealClientConnectionTest, TheClientChallengesConnectsAndLeaves)
{
    clientUIActives[0].connectionState = CA_CONNECTING;
    clientConnections[0].serverAddress = SvTest_LoopbackAdr();
    clientConnections[0].connectTime = -3000;
    CL_CheckForResend(0);
    ServerPackets();
    ClientPackets();
    ASSERT_EQ(clientUIActives[0].connectionState, CA_CHALLENGING);
    EXPECT_EQ(clientConnections[0].challenge, svs.challenges[0].challenge);
    // The connect request leaves on the next frame.
    CL_CheckForResend(0);
    ServerPackets();
    ClientPackets();
    ASSERT_EQ(clientUIActives[0].connectionState, CA_CONNECTED);
    client_t* cl = &slots[0];
    ASSERT_EQ(cl->header.state, CS_CONNECTED);
    EXPECT_STREQ(cl->name, "Unknown Soldier");
    EXPECT_EQ(cl->rate, 20000);

    // A packet while connected reports the client's state; the disconnect ends the slot. The level id
    // comes with the game state, which this test does not parse.
    clients->serverId = LEVEL_ID;
    cls.realtime = 5000;
    CL_SendCmd(0);
    ServerPackets();
    EXPECT_EQ(cl->header.clientReportedState, CA_CONNECTED);
    CL_Disconnect(0);
    ServerPackets();
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
}
} // namespace
