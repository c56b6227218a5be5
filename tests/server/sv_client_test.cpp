// A client's life on the server: challenges, the connect request and its refusals, user info, the game
// state's layout and its constant config strings, client commands, user-command packets and drops.
#include "server/sv_client_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/q_math.h"
#include "server/sv_world_data.h"

#include <climits>

namespace
{
using ::testing::HasSubstr;

// Adds to the shared client fixture what a connect needs: the developer variable registered at 1,
// and a way to run the connect command. Each test reads the outcome from the slots, the texts sent
// to the client and the console.
class SvConnectTest : public SvClientTest
{
  protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base has to be called by name, and first,
        // before anything is registered on top of it.
        SvClientTest::SetUp();
        Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
    }

    // The connectionless command as the server's packet handler tokenizes it.
    void Connect(netadr_t from, const char* userinfo)
    {
        // The quotes keep the whole info string one argument, even with blanks in it.
        // SV_DirectConnect takes its arguments from the tokenizer, so it must run between the
        // tokenize call and the matching end call.
        SV_Cmd_TokenizeString(va("connect \"%s\"", userinfo));
        SV_DirectConnect(from);
        SV_Cmd_EndTokenizedString();
    }
};

// Addresses made here share the IP bytes and port 0 and differ only in the handle, so a check on
// the handle tells which peer a slot or challenge belongs to.
netadr_t IpAdr(int handle)
{
    netadr_t adr{};
    adr.type = NA_IP;
    adr.ip[0] = 10;
    adr.addrHandleIndex = handle;
    return adr;
}

TEST_F(SvConnectTest, ChallengeIsRepeatedForItsAddressAndTheOldestSlotIsReused)
{
    // The expected number is rebuilt from the same seed: two random draws, the second shifted up
    // 16 bits, mixed with the server time of 10000.
    Q_srand(77);
    // Two statements fix the order of the draws. Both calls inside one expression could be
    // evaluated either way round and swap the halves.
    int low = Q_rand();
    int high = Q_rand();
    int expected = low ^ (high << 16) ^ 10000;
    // Seeding again rewinds the generator, so SV_GetChallenge draws the same two numbers that went
    // into the expected value.
    Q_srand(77);

    SV_GetChallenge(SvTest_LoopbackAdr());
    // The time moves on 500 ms between the two requests. The second finds the slot of the same
    // address: number and firstTime stay, and pingTime alone shows the later request.
    svs.time = 10500;
    SV_GetChallenge(SvTest_LoopbackAdr());
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{va("challengeResponse %i", expected),
                                                                  va("challengeResponse %i", expected)}));
    EXPECT_EQ(svs.challenges[0].challenge, expected);
    EXPECT_EQ(svs.challenges[0].firstTime, 10000);
    EXPECT_EQ(svs.challenges[0].pingTime, 10500);

    // A challenge whose client is in the game is not handed out again: the oldest slot after it is.
    svs.challenges[0].connected = 1;
    // Slot 0 still holds this address but is marked connected, so the request fills slot 1 with a
    // new number. That number is read back from the slot below, as it comes from later random
    // draws.
    SV_GetChallenge(SvTest_LoopbackAdr());
    EXPECT_EQ(svs.challenges[1].adr.type, NA_LOOPBACK);
    EXPECT_EQ(svs.challenges[1].time, 10500);
    EXPECT_EQ(SvTest_TakeClientTexts(),
              (std::vector<std::string>{va("challengeResponse %i", svs.challenges[1].challenge)}));
}

TEST_F(SvConnectTest, ConnectFillsTheFreeSlotAndAnswers)
{
    // A marker value: the INT_MIN checked below can then only have been written by the connect,
    // which makes the next heartbeat due at once.
    svs.nextHeartbeatTime = 5;
    // The clan tag has six letters and only four are kept. Challenge 7 was never issued, which a
    // loopback peer gets away with.
    Connect(SvTest_LoopbackAdr(), "\\name\\Bob\\clanAbbrev\\ABCDEF\\rate\\25000\\protocol\\53\\challenge\\7");

    const client_t& cl = slots[0];
    EXPECT_EQ(cl.header.state, CS_CONNECTED);
    EXPECT_STREQ(cl.name, "Bob");
    EXPECT_STREQ(cl.clanAbbrev, "ABCD");
    EXPECT_EQ(cl.rate, 25000);
    EXPECT_EQ(cl.snapshotMsec, 50);
    EXPECT_EQ(cl.challenge, 7);
    EXPECT_EQ(cl.gamestateMessageNum, -1);
    EXPECT_EQ(cl.lastConnectTime, 10000);
    EXPECT_EQ(cl.nextSnapshotTime, 10000);
    EXPECT_NE(cl.scriptId, 0);
    // Slot n belongs to entity n, so slot 0 gets the start of the entity array.
    EXPECT_EQ(cl.gentity, reinterpret_cast<gentity_s*>(sv.gentities));
    EXPECT_EQ(cl.header.netchan.sock, NS_SERVER);
    EXPECT_EQ(cl.header.netchan.outgoingSequence, 1);
    // The channel works in a buffer that belongs to the client slot, so the two must stay together
    // for as long as the channel is in use.
    EXPECT_EQ(cl.header.netchan.unsentBuffer, cl.netchanOutgoingBuffer);
    EXPECT_EQ(cl.header.netchan.fragmentBufferSize, 2048);
    EXPECT_EQ(TraceCount("ClientConnect"), 1);
    EXPECT_EQ(svs.nextHeartbeatTime, INT_MIN);
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"connectResponse"}));
    // The name in this line is blank although the slot ends up as Bob: the state changes, and is
    // printed, before the name is taken from the user info.
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER),
                HasSubstr("Going from CS_FREE to CS_CONNECTED for  (num 0 guid 0)\n"));
}

TEST_F(SvConnectTest, RefusedConnectsTakeNoSlot)
{
    // The version is compared before a slot is taken: 52 against 53 gives an error text that
    // carries the server's build name, and slot 0 stays free.
    Connect(SvTest_LoopbackAdr(), "\\name\\Bob\\protocol\\52");
    EXPECT_EQ(SvTest_TakeClientTexts(),
              (std::vector<std::string>{std::string("error\nEXE_SERVER_IS_DIFFERENT_VER\x15") +
                                        getBuildName() + "\n"}));
    EXPECT_THAT(ConsoleText(), HasSubstr("    rejected connect from protocol version 52 (should be 53)\n"));
    EXPECT_EQ(slots[0].header.state, CS_FREE);

    // A peer that is not local needs the challenge it was issued.
    Connect(IpAdr(3), "\\name\\Bob\\protocol\\53\\challenge\\99");
    EXPECT_EQ(slots[0].header.state, CS_FREE);
    EXPECT_TRUE(SvTest_TakeClientTexts().empty());
    // The challenge is put in slot 4 rather than 0, so the connect has to search the table by
    // address and number. The request below is the same one that was refused above.
    svs.challenges[4].adr = IpAdr(3);
    svs.challenges[4].challenge = 99;
    Connect(IpAdr(3), "\\name\\Bob\\protocol\\53\\challenge\\99");
    EXPECT_EQ(slots[0].header.state, CS_CONNECTED);
    // The mark that keeps SV_GetChallenge from handing this slot out again while its client is on
    // the server.
    EXPECT_EQ(svs.challenges[4].connected, 1);
    EXPECT_EQ(slots[0].header.netchan.remoteAddress.addrHandleIndex, 3);
}

TEST_F(SvConnectTest, ReconnectWaitsForTheLimitAndAFullServerSaysSo)
{
    // The limit is in seconds while svs.time is in milliseconds: a client that connected at 10000
    // may try again from 13000 on.
    Dvar_SetInt(sv_reconnectlimit, 3);
    Connect(SvTest_LoopbackAdr(), "\\name\\Bob\\protocol\\53");
    // Taking the texts and the console output also empties them, so the checks below see only what
    // the second connect produces.
    SvTest_TakeClientTexts();
    ConsoleText();

    // 2000 ms after the first connect, one second short of the limit.
    svs.time = 12000;
    Connect(SvTest_LoopbackAdr(), "\\name\\Ann\\protocol\\53");
    EXPECT_TRUE(SvTest_TakeClientTexts().empty());
    EXPECT_THAT(ConsoleText(), HasSubstr("loopback:reconnect rejected : too soon\n"));

    // Exactly 3000 ms is no longer too soon. The request now gets as far as looking for a slot,
    // finds none free, and Bob keeps his.
    svs.time = 13000;
    Connect(SvTest_LoopbackAdr(), "\\name\\Ann\\protocol\\53");
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"error\nEXE_SERVERISFULL"}));
    EXPECT_THAT(ConsoleText(), HasSubstr("Rejected a connection.\n"));
    EXPECT_STREQ(slots[0].name, "Bob");
}

TEST_F(SvConnectTest, UserinfoGivesTheRateItsBounds)
{
    struct Case
    {
        const char* rate;
        int expected;
    };
    // No rate gives the default of 5000; 500 is raised to 1000 and 100000 lowered to 90000, while
    // 25000 lies between the bounds and stays as it is.
    for (const Case& c : {Case{"", 5000}, Case{"500", 1000}, Case{"100000", 90000}, Case{"25000", 25000}})
    {
        client_t* cl = Slot(CS_CONNECTED);
        // An empty rate stands for a wholly empty info string, so that case has no name either,
        // and its expected name length is 0.
        I_strncpyz(cl->userinfo,
                   c.rate[0] ? va("\\name\\%s\\rate\\%s", "0123456789012345678901234567890123", c.rate) : "",
                   sizeof(cl->userinfo));
        SV_UserinfoChanged(cl);
        EXPECT_EQ(cl->rate, c.expected) << c.rate;
        // The name put in has 34 characters; 31 are kept.
        EXPECT_EQ(strlen(cl->name), c.rate[0] ? 31u : 0u);
    }
    // With onlinegame set, the time between snapshots becomes 100 ms instead of the 50 seen after
    // a plain connect.
    Dvar_RegisterBool("onlinegame", true, 0, "");
    client_t* cl = Slot(CS_CONNECTED);
    SV_UserinfoChanged(cl);
    EXPECT_EQ(cl->snapshotMsec, 100);
}

// ---- the game state ---------------------------------------------------------------------------------

// The body of the one packet the server sent, behind the sequence, the acknowledge and the method byte.
struct SentMessage
{
    // Owns the bytes that msg reads. A copy of this struct would have its msg still pointing into
    // the first one's vector.
    std::vector<unsigned char> body;
    // Stays 0 when no whole packet was waiting. Server messages count from 1, so tests take 0 to
    // mean that nothing was sent.
    int sequence = 0;
    int acknowledge = 0;
    msg_t msg{};

    // Takes one packet off the client's loopback queue, so each object made sees the next packet,
    // not the same one again.
    explicit SentMessage()
    {
        static unsigned char buf[MAX_MSGLEN];
        msg_t packet;
        MSG_Init(&packet, buf, sizeof(buf));
        netadr_t from;
        // Nine bytes are the two longs and the method byte. Anything shorter has no body, and the
        // fields keep their zeros.
        if (!NET_GetLoopPacket(NS_CLIENT1, &from, &packet) || packet.cursize < 9)
            return;
        MSG_BeginReading(&packet);
        sequence = MSG_ReadLong(&packet);
        acknowledge = MSG_ReadLong(&packet);
        EXPECT_EQ(buf[8], 0) << "stored, not compressed";
        // The receive buffer is static and the next SentMessage overwrites it, so the body is
        // copied out.
        body.assign(buf + 9, buf + packet.cursize);
        MSG_Init(&msg, body.data(), static_cast<int>(body.size()));
        // MSG_Init sets up an empty message for writing. Without the size set afterwards, the
        // first read would already be past the end.
        msg.cursize = static_cast<int>(body.size());
    }
};

TEST_F(SvClientTest, GameStateCarriesTheCommandsConfigStringsAndBlocks)
{
    client_t* cl = Slot(CS_CONNECTED);
    cl->lastClientCommand = 12;
    // Two commands are queued and none is acknowledged, so both must go out ahead of the game
    // state. Command n lies at index n, which leaves entry 0 unused here.
    cl->reliableSequence = 2;
    I_strncpyz(cl->reliableCommandInfo[1].cmd, "c one", MAX_RELIABLE_COMMAND_CHARS);
    I_strncpyz(cl->reliableCommandInfo[2].cmd, "c two", MAX_RELIABLE_COMMAND_CHARS);
    // Numbers 5 and 6 are neighbours and 9 stands apart, which brings out both ways a config
    // string's number is written.
    SetConfigstring(5, "five");
    SetConfigstring(6, "six");
    SetConfigstring(9, "nine");

    SV_SendClientGameState(cl);
    EXPECT_EQ(cl->header.state, CS_CLIENTLOADING);
    // The number of the message that carried the game state. A later client message is compared
    // with it to tell whether the client has got past it.
    EXPECT_EQ(cl->gamestateMessageNum, 1);
    EXPECT_EQ(cl->reliableSent, 2);

    SentMessage sent;
    EXPECT_EQ(sent.sequence, 1);
    // The server acknowledges the last client command it has run, the 12 set above.
    EXPECT_EQ(sent.acknowledge, 12);
    msg_t* m = &sent.msg;
    char text[64];
    for (int i = 1; i <= 2; ++i)
    {
        EXPECT_EQ(MSG_ReadByte(m), svc_serverCommand);
        EXPECT_EQ(MSG_ReadLong(m), i);
        EXPECT_STREQ(MSG_ReadString(m, text, sizeof(text)), i == 1 ? "c one" : "c two");
    }
    EXPECT_EQ(MSG_ReadByte(m), svc_gamestate);
    EXPECT_EQ(MSG_ReadLong(m), 2);
    EXPECT_EQ(MSG_ReadByte(m), svc_configstring);
    EXPECT_EQ(MSG_ReadShort(m), 3);
    // A 0 bit means that the number follows in 12 bits; a 1 bit means the number after the last
    // one. So 5 is written out, 6 costs one bit, and 9 is written out again.
    EXPECT_EQ(MSG_ReadBit(m), 0);
    EXPECT_EQ(MSG_ReadBits(m, 12), 5);
    EXPECT_STREQ(MSG_ReadBigString(m), "five");
    EXPECT_EQ(MSG_ReadBit(m), 1);
    EXPECT_STREQ(MSG_ReadBigString(m), "six");
    EXPECT_EQ(MSG_ReadBit(m), 0);
    EXPECT_EQ(MSG_ReadBits(m, 12), 9);
    EXPECT_STREQ(MSG_ReadBigString(m), "nine");
    EXPECT_EQ(MSG_ReadByte(m), svc_EOF);
    EXPECT_EQ(MSG_ReadLong(m), 0);
    EXPECT_EQ(MSG_ReadLong(m), CHECKSUM_FEED);
    EXPECT_EQ(MSG_ReadByte(m), svc_dynentstate);
    EXPECT_EQ(MSG_ReadShort(m), -1); // no prop has moved
    EXPECT_EQ(MSG_ReadByte(m), svc_destructiblestate);
    EXPECT_EQ(MSG_ReadShort(m), 1023); // no destructible is damaged
    EXPECT_EQ(MSG_ReadByte(m), svc_EOF);
    // Nothing may be left over: a block written but not read above would leave readcount short of
    // cursize.
    EXPECT_EQ(m->readcount, m->cursize);
    EXPECT_FALSE(m->overflowed);
}

TEST_F(SvClientTest, GameStateLeavesOutConstantConfigStringsThatKeepTheirText)
{
    client_t* cl = Slot(CS_CONNECTED);
    SetConfigstring(332, "platform_hold_to_drop");    // compared exactly below 1,395: sent
    SetConfigstring(333, "");                         // emptied: sent empty, with its number
    SetConfigstring(1438, "W_MP_SKIN_A_STG44_FLASH"); // compared without case from 1,395: kept
    SV_SendClientGameState(cl);

    SentMessage sent;
    msg_t* m = &sent.msg;
    EXPECT_EQ(MSG_ReadByte(m), svc_gamestate);
    MSG_ReadLong(m);
    EXPECT_EQ(MSG_ReadByte(m), svc_configstring);
    // Three strings were set but two are counted: 1438 differs from its constant text only in
    // case, so the client keeps the one it has.
    EXPECT_EQ(MSG_ReadShort(m), 2);
    EXPECT_EQ(MSG_ReadBit(m), 0);
    EXPECT_EQ(MSG_ReadBits(m, 12), 332);
    EXPECT_STREQ(MSG_ReadBigString(m), "platform_hold_to_drop");
    // 333 directly follows 332, yet it does not get the one-bit form: an emptied string is always
    // written with its full number.
    EXPECT_EQ(MSG_ReadBit(m), 0);
    EXPECT_EQ(MSG_ReadBits(m, 12), 333);
    EXPECT_STREQ(MSG_ReadBigString(m), "");
    EXPECT_EQ(MSG_ReadByte(m), svc_EOF);
}

TEST_F(SvClientTest, GameStateThatDoesNotFitEndsTheLevel)
{
    client_t* cl = Slot(CS_CONNECTED);
    // Five strings of 8,000 make 40,000 characters, more than one message can hold.
    std::string big(8000, 'x');
    for (int num = 0; num < 5; ++num)
        SetConfigstring(num, big.c_str());
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "SV_SendClientGameState: game state of player does not fit a message",
                     SV_SendClientGameState(cl));
    EXPECT_TRUE(SvTest_TakeClientTexts().empty());
}

// A reliable fragmented message can only finish with acknowledgements, which the server cannot take
// while it sends a game state: it ends its pass over the fragments and gives the message up.
TEST_F(SvClientTest, GameStateGivesUpAReliableMessageStillInProgress)
{
    client_t* cl = Slot(CS_CONNECTED);
    static unsigned char big[3000];
    // 3,000 bytes are too many for one packet, so the message goes out in fragments and is still
    // unfinished when the game state is asked for.
    SV_Netchan_Transmit(cl, big, sizeof(big), true);
    ASSERT_TRUE(cl->header.netchan.unsentFragments);

    SV_SendClientGameState(cl);
    EXPECT_FALSE(cl->header.netchan.unsentFragments);
    // The abandoned message used up sequence 1 and the game state took 2, so the next message will
    // be 3.
    EXPECT_EQ(cl->header.netchan.outgoingSequence, 3);
    EXPECT_EQ(cl->gamestateMessageNum, 2);

    static unsigned char buf[MAX_MSGLEN];
    msg_t received;
    MSG_Init(&received, buf, sizeof(buf));
    netadr_t from;
    std::vector<int> sequences;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &received))
    {
        MSG_BeginReading(&received);
        sequences.push_back(MSG_ReadLong(&received));
    }
    // The three fragments of the message of sequence 1, then the game state in one packet.
    int fragment = static_cast<int>(FRAGMENT_BIT | FRAGMENT_ACK_REQUEST_BIT) | 1;
    EXPECT_EQ(sequences, (std::vector<int>{fragment, fragment, fragment, 2}));
}

// ---- client messages --------------------------------------------------------------------------------

TEST_F(SvClientTest, StaleLevelIdResendsTheGameStateOrEntersTheWorld)
{
    // Another level: the game state again, once the client has seen a message after the last one.
    client_t* cl = Slot(CS_CLIENTLOADING);
    // The high four bits name the level and the low four its restarts. 0x21 differs from the
    // server's id in the high ones, so this client is still on another level.
    cl->serverId = 0x21;
    // An acknowledge equal to the game state's number is not enough. At 4 against 4 nothing is
    // sent; at 5 against 4, further down, the game state goes out again.
    cl->gamestateMessageNum = 4;
    cl->messageAcknowledge = 4;
    SvTestBody body;
    body.Command(1, "userinfo \"\\name\\Eve\"");
    body.Eof();
    Execute(cl, body);
    EXPECT_EQ(cl->header.state, CS_CLIENTLOADING);
    EXPECT_EQ(cl->lastClientCommand, 0) << "the body is ignored";
    EXPECT_TRUE(SvTest_TakeClientTexts().empty());
    EXPECT_EQ(SentMessage().sequence, 0);

    cl->messageAcknowledge = 5;
    Execute(cl, body);
    EXPECT_EQ(SentMessage().sequence, 1);
    // The 4 set by hand is replaced by the number the resent game state really had, the first on
    // this channel.
    EXPECT_EQ(cl->gamestateMessageNum, 1);

    // The same level restarted (same high four bits): the loading client enters with its last command.
    cl = Slot(CS_CLIENTLOADING);
    cl->serverId = 0x35;
    // An odd time that no packet here carries, so finding it after the client has entered proves
    // that the stored command was used.
    cl->lastUsercmd.serverTime = 777;
    Execute(cl, body);
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 777);
    EXPECT_EQ(TraceCount("ClientBegin"), 1);
    EXPECT_EQ(cl->lastClientCommand, 0);
}

TEST_F(SvClientTest, ClientCommandsRunOnceInSequence)
{
    client_t* cl = Slot(CS_CONNECTED);
    SvTestBody body;
    // Number 1 comes twice. The second is not above the last one run and is skipped, so the name
    // stays Eve and never becomes Old.
    body.Command(1, "userinfo \"\\name\\Eve\\rate\\9000\"");
    body.Command(1, "userinfo \"\\name\\Old\"");
    body.Command(2, "score 1");
    body.Eof();
    Execute(cl, body);
    EXPECT_EQ(cl->lastClientCommand, 2);
    EXPECT_STREQ(cl->lastClientCommandString, "score 1");
    EXPECT_STREQ(cl->name, "Eve");
    EXPECT_EQ(cl->rate, 9000);
    EXPECT_STREQ(cl->userinfo, "\\name\\Eve\\rate\\9000");

    // A lost command drops the client, and nothing behind it is read.
    SvTestBody lost;
    // After command 2 the next must be 3. Getting 4 means 4 - 2 - 1 = 1 command is missing, the
    // count in the printed line. Number 3 behind it would fit but is no longer read.
    lost.Command(4, "userinfo \"\\name\\Lost\"");
    lost.Command(3, "userinfo \"\\name\\Ann\"");
    lost.Eof();
    Execute(cl, lost);
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    EXPECT_EQ(cl->lastClientCommand, 2);
    EXPECT_STREQ(cl->lastClientCommandString, "score 1");
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("Client Eve lost 1 clientCommands\n"));
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"disconnect EXE_LOSTRELIABLECOMMANDS"}));
}

TEST_F(SvClientTest, FloodProtectionLimitsARemoteClientsGameCommands)
{
    Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
    client_t* cl = Slot(CS_ACTIVE);
    // An address that is not local, since the limit does not apply to a loopback client.
    cl->header.netchan.remoteAddress = {NA_IP, {10, 0, 0, 1}, 0, 1};
    SvTestBody body;
    // The first command passes and closes the gate until 10800. All four arrive at time 10000: the
    // team command passes all the same, while the second say and the userinfo are reported as
    // ignored.
    body.Command(1, "say hi");
    body.Command(2, "team axis");
    body.Command(3, "say again");
    body.Command(4, "userinfo \"\\name\\Ann\"");
    body.Eof();
    Execute(cl, body);
    std::string text = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_THAT(text, ::testing::Not(HasSubstr("client text ignored for player: say hi")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("team axis")));
    EXPECT_THAT(text, HasSubstr("client text ignored for player: say again\n"));
    EXPECT_THAT(text, HasSubstr("client text ignored for player: userinfo"));
    EXPECT_STREQ(cl->name, "Ann") << "the server's own commands run even when flooded";
    EXPECT_EQ(cl->nextReliableTime, 10800);
    // Ignored commands still count as received. Otherwise the client's next command would look as
    // if some had been lost.
    EXPECT_EQ(cl->lastClientCommand, 4);

    // The local client is never limited.
    cl = Slot(CS_ACTIVE);
    // Slot hands out a record with its counters reset, so the same body with commands 1 to 4 is
    // new to it.
    Execute(cl, body);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), ::testing::Not(HasSubstr("ignored")));
}

TEST_F(SvClientTest, DisconnectCommandDropsTheClient)
{
    client_t* cl = Slot(CS_CONNECTED);
    SvTestBody body;
    body.Command(1, "disconnect");
    body.Command(2, "userinfo \"\\name\\Ann\"");
    body.Eof();
    Execute(cl, body);
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    // The drop ends the reading of the packet, so the command numbered 2 is not run.
    EXPECT_EQ(cl->lastClientCommand, 1);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("0:player EXE_DISCONNECTED\n"));
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"disconnect EXE_DISCONNECTED"}));
}

TEST_F(SvClientTest, MoveRunsEachNewCommandOnce)
{
    client_t* cl = Slot(CS_ACTIVE);
    cl->messageAcknowledge = 6;
    cl->lastUsercmd.serverTime = 10000;
    // The frames form a ring indexed by message number. -1 marks a frame as not yet acknowledged,
    // so any other value afterwards was written by the move.
    cl->frames[6 & PACKET_MASK].messageAcked = -1;
    usercmd_s cmds[3] = {Cmd(10010), Cmd(10020), Cmd(10030)};
    // The commands differ in some fields and share others, so the values checked after the run
    // depend on each being decoded against the one before it.
    cmds[1].forwardmove = 127;
    cmds[2].forwardmove = 127;
    cmds[2].buttons = 0x1;

    SvTestBody body;
    body.Move(MoveKey(cl), DefaultCmd(), cmds, 3);
    Execute(cl, body);
    EXPECT_EQ(TraceCount("ClientThink"), 3);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10030);
    EXPECT_EQ(cl->lastUsercmd.buttons, 0x1);
    EXPECT_EQ(cl->lastUsercmd.forwardmove, 127);
    EXPECT_EQ(cl->header.deltaMessage, 6);
    EXPECT_FLOAT_EQ(cl->header.predictedOrigin[0], 1.0f);
    EXPECT_EQ(cl->header.predictedOriginServerTime, 4321);
    EXPECT_NE(cl->frames[6 & PACKET_MASK].messageAcked, -1) << "the ping is measured from here";

    // The same commands again run nothing; a packet after a lost one runs what is new, in order.
    usercmd_s again[3] = {cmds[1], cmds[2], Cmd(10040)};
    SvTestBody repeat;
    // Commands 10020 and 10030 are not later than the last one run, so neither runs. The false
    // asks for no delta, which turns deltaMessage from 6 to -1.
    repeat.Move(MoveKey(cl), DefaultCmd(), cmds + 1, 2, false);
    repeat.Eof();
    Execute(cl, repeat);
    EXPECT_EQ(TraceCount("ClientThink"), 3);
    EXPECT_EQ(cl->header.deltaMessage, -1);
    SvTestBody next;
    // Of 10020, 10030 and 10040 only the last is newer than 10030, so the think count goes from 3
    // to 4.
    next.Move(MoveKey(cl), DefaultCmd(), again, 3);
    Execute(cl, next);
    EXPECT_EQ(TraceCount("ClientThink"), 4);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10040);
}

TEST_F(SvClientTest, MoveCountsAndUnacknowledgedCommandsBoundAPacket)
{
    // count is how many commands are written and wireCount the number the packet claims; unacked
    // is how many server commands wait for an acknowledgement. A null print leaves the console
    // unchecked.
    struct Case
    {
        int count;
        int wireCount;
        int unacked;
        int thinks;
        const char* print;
    };
    // Both sides of each limit: 32 commands run and 33 do not, 0 is too few, and 127 waiting
    // server commands are allowed where 128 stop the packet.
    const Case cases[] = {
        {32, 32, 0, 32, nullptr},       {33, 33, 0, 0, "cmdCount > MAX_PACKET_USERCMDS\n"},
        {0, 0, 0, 0, "cmdCount < 1\n"}, {3, 3, 128, 0, nullptr},
        {3, 3, 127, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new record for each case. The first case ends at time 10032, and with that kept, the
        // 10001 to 10003 of the last case would be old and not run.
        client_t* cl = Slot(CS_ACTIVE);
        cl->reliableSequence = c.unacked;
        std::vector<usercmd_s> cmds;
        for (int i = 0; i < c.count; ++i)
            cmds.push_back(Cmd(10001 + i));
        SvTestBody body;
        body.Move(MoveKey(cl), DefaultCmd(), cmds.data(), c.count, true, c.wireCount);
        // TraceCount adds up over the whole trace, so it is cleared to count this case alone.
        Com_ClearCallTrace();
        Execute(cl, body);
        EXPECT_EQ(TraceCount("ClientThink"), c.thinks) << c.count << " " << c.unacked;
        std::string text = ConsoleText(CON_CHANNEL_SERVER);
        if (c.print)
        {
            EXPECT_THAT(text, HasSubstr(c.print));
        }
    }
}

TEST_F(SvClientTest, FirstMoveEntersTheWorld)
{
    client_t* cl = Slot(CS_CLIENTLOADING);
    // Cleared so that the pointer found afterwards must have been set on entering the world.
    cl->gentity = nullptr;
    cl->messageAcknowledge = 3;
    usercmd_s cmds[2] = {Cmd(10010), Cmd(10020)};
    SvTestBody body;
    body.Move(MoveKey(cl), DefaultCmd(), cmds, 2);
    Execute(cl, body);
    EXPECT_EQ(cl->header.state, CS_ACTIVE);
    EXPECT_EQ(cl->gentity, reinterpret_cast<gentity_s*>(sv.gentities));
    EXPECT_EQ(cl->header.deltaMessage, -1) << "the first snapshot goes without delta";
    // Equal to the current server time, so the first snapshot is due at once.
    EXPECT_EQ(cl->nextSnapshotTime, 10000);
    EXPECT_EQ(TraceCount("ClientBegin"), 1);
    EXPECT_EQ(TraceCount("ClientThink"), 1) << "the first command is the one the client enters with";
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10020);
}

TEST_F(SvClientTest, MoveGivesCommandsThePlayersWeaponsWhereTheirsAreNotHeld)
{
    unsigned int savedWeapons = bg_lastParsedWeaponIndex;
    // A global that outlives the test, so it is saved above and put back at the end. 10 makes room
    // for the weapon indices used here, up to 9.
    bg_lastParsedWeaponIndex = 10;
    playerState_s* ps = G_GetPlayerState(0);
    ps->weapon = 3;
    ps->offHandIndex = 4;
    // One bit per weapon: 3, 4 and 6 are held.
    ps->weapons[0] = (1u << 3) | (1u << 4) | (1u << 6);

    client_t* cl = Slot(CS_ACTIVE);
    usercmd_s cmds[3] = {Cmd(10010), Cmd(10020), Cmd(10030)};
    cmds[0].weapon = 6;
    cmds[1].weapon = 5;       // not held
    cmds[1].offHandIndex = 9; // not held
    cmds[2].weapon = 6;
    cmds[2].offHandIndex = 6;
    SvTestBody body;
    // Only the first two commands go in this packet. The second asks for weapon 5 and off-hand 9,
    // and both are replaced by the player's own 3 and 4.
    body.Move(MoveKey(cl), DefaultCmd(), cmds, 2);
    Execute(cl, body);
    EXPECT_EQ(cl->lastUsercmd.weapon, 3);
    EXPECT_EQ(cl->lastUsercmd.offHandIndex, 4);

    SvTestBody held;
    // Weapon 6 is held, so the third command keeps it in both fields, though the player state
    // still says 3 and 4.
    held.Move(MoveKey(cl), DefaultCmd(), cmds + 2, 1);
    Execute(cl, held);
    EXPECT_EQ(cl->lastUsercmd.weapon, 6);
    EXPECT_EQ(cl->lastUsercmd.offHandIndex, 6);

    *ps = {};
    bg_lastParsedWeaponIndex = savedWeapons;
}

TEST_F(SvClientTest, MoveIsReadAgainstThePlayerStateTheGameRegistered)
{
    unsigned int savedWeapons = bg_lastParsedWeaponIndex;
    bg_lastParsedWeaponIndex = 10;
    // The game keeps its player states in a table of its own.
    static playerState_s players[MAX_CLIENTS];
    players[0] = {};
    players[0].weapon = 3;
    players[0].offHandIndex = 4;
    players[0].weapons[0] = (1u << 3) | (1u << 4);
    // Only the player table and its stride change; the entities and actors are passed back as they
    // were.
    SV_LocateGameData(sv.gentities, sv.num_entities, sv.gentitySize, players, sizeof(playerState_s),
                      sv.gameActors, sv.gameActorSize);

    client_t* cl = Slot(CS_ACTIVE);
    usercmd_s base;
    // Sender and server must start from the same base command, or fields that are left out as
    // unchanged would decode to other values. Here that base comes from the registered player.
    MSG_SetDefaultUserCmd(&players[0], &base);
    usercmd_s cmd = base;
    cmd.serverTime = 10010;
    cmd.weapon = 5; // not held
    SvTestBody body;
    body.Move(MoveKey(cl), base, &cmd, 1);
    Execute(cl, body);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10010);
    EXPECT_EQ(cl->lastUsercmd.weapon, 3);
    EXPECT_EQ(cl->lastUsercmd.offHandIndex, 4);
    bg_lastParsedWeaponIndex = savedWeapons;
}

TEST_F(SvClientTest, CommandsTooFarAheadAreRefusedOneByOne)
{
    client_t* cl = Slot(CS_ACTIVE);
    // The server time is 10000 and the limit 20,000 ms ahead, so 30000 is the last time taken and
    // 30001 the first refused. A refused command does not become the last command.
    usercmd_s cmds[3] = {Cmd(10005), Cmd(30001), Cmd(30002)};
    SvTestBody body;
    body.Move(MoveKey(cl), DefaultCmd(), cmds, 3);
    Execute(cl, body);
    EXPECT_EQ(TraceCount("ClientThink"), 1);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 10005);
    std::string text = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_THAT(text,
                HasSubstr("Invalid command time 30001 from client player, current server time is 10000"));
    EXPECT_THAT(text,
                HasSubstr("Invalid command time 30002 from client player, current server time is 10000"));

    // 20,000 ms ahead is still taken; a time so far back that the difference wraps is refused.
    usercmd_s edge = Cmd(30000);
    SV_ClientThink(cl, &edge);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 30000);
    // INT_MIN less 10000 wraps in 32 bits to 2,147,473,648, far more than 20,000, so the command
    // counts as too far ahead.
    usercmd_s wrapped = Cmd(INT_MIN);
    SV_ClientThink(cl, &wrapped);
    EXPECT_EQ(cl->lastUsercmd.serverTime, 30000);
}

TEST_F(SvClientTest, BadOperationEndsThePacketWithAWarning)
{
    client_t* cl = Slot(CS_ACTIVE);
    SvTestBody body; // ends without clc_EOF
    // With no operation left to read, reading a byte gives -1, the number shown in the warning.
    Execute(cl, body);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("WARNING: bad command byte -1 for client 0\n"));
}

// ---- leaving ----------------------------------------------------------------------------------------

TEST_F(SvClientTest, DropTellsTheClientOnceAndFreesItsChallenge)
{
    client_t* cl = Slot(CS_CONNECTED);
    cl->gentity = nullptr;
    // The challenge is found by the client's address, so it is put in slot 2, which does not match
    // the client's own slot number.
    svs.challenges[2].adr = SvTest_LoopbackAdr();
    svs.challenges[2].connected = 1;
    // A drop already waiting with another reason. Dropping now must clear it, and the client is
    // told only the reason given to this call.
    cl->dropReason = "EXE_LATER";
    svs.nextHeartbeatTime = 5;

    SV_DropClient(cl, "EXE_PLAYERKICKED", true);
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    EXPECT_EQ(cl->dropReason, nullptr);
    EXPECT_EQ(svs.challenges[2].connected, 0);
    EXPECT_EQ(svs.nextHeartbeatTime, INT_MIN);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER), HasSubstr("0:player EXE_PLAYERKICKED\n"));
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"disconnect EXE_PLAYERKICKED"}));

    // The client is already a zombie, so a second drop does nothing and sends no second text.
    SV_DropClient(cl, "EXE_AGAIN", true);
    EXPECT_TRUE(SvTest_TakeClientTexts().empty());
    SV_DelayDropClient(cl, "EXE_LATER");
    EXPECT_EQ(cl->dropReason, nullptr) << "a zombie is not marked";

    cl = Slot(CS_ACTIVE);
    SV_DelayDropClient(cl, "EXE_FIRST");
    // The first reason stands; a later one does not replace it.
    SV_DelayDropClient(cl, "EXE_SECOND");
    EXPECT_STREQ(cl->dropReason, "EXE_FIRST");
}
} // namespace
