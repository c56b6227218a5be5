// The connection: the handshake, the out-of-band answers and whom they count from, received packets,
// the reliable-command ring, the commands typed for the server and the time-outs.
#include "tests/client/cl_fixture.h"

#include "core/call_trace.h"
#include "core/info_string.h"

#include <algorithm>
#include <string>
#include <vector>

using ClientConnectTest = ClientTest;

TEST_F(ClientConnectTest, TheConnectRequestCarriesTheUserInfoAndLeavesAtOnceAfterAChallenge)
{
    clientUIActives[0].connectionState = CA_CONNECTING;
    clientConnections[0].serverAddress = ServerAdr();
    // Puts the last attempt 3000 ms in the past, so the first check sends at once.
    clientConnections[0].connectTime = -3000;
    CL_CheckForResend(0);
    EXPECT_EQ(ServerTexts(), (std::vector<std::string>{"getchallenge"}));

    ASSERT_TRUE(Oob("challengeResponse 4321"));
    EXPECT_EQ(clientUIActives[0].connectionState, CA_CHALLENGING);
    EXPECT_EQ(clientConnections[0].challenge, 4321);
    // A time this far back makes the resend interval count as over, so the connect request goes
    // out at the next check rather than 3 seconds later.
    EXPECT_EQ(clientConnections[0].connectTime, -99999);
    cls.realtime = 10;
    CL_CheckForResend(0);
    const std::vector<std::string> texts = ServerTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts[0];
    ASSERT_EQ(text.rfind("connect \"", 0), 0u) << text;
    ASSERT_EQ(text.back(), '"');
    // Drops the 9 characters of connect and its opening quote, and the closing quote: 10 in all.
    // What remains is a plain info string.
    const std::string info = text.substr(9, text.size() - 10);
    // The challenge received above has to come back in the request.
    EXPECT_STREQ(Info_ValueForKey(info.c_str(), "protocol"), "53");
    EXPECT_STREQ(Info_ValueForKey(info.c_str(), "challenge"), "4321");
    EXPECT_STREQ(Info_ValueForKey(info.c_str(), "name"), "Unknown Soldier");
    // The next request waits the resend interval.
    cls.realtime = 3009;
    // The request left at 10, so 3009 is 2999 ms later and still quiet, and 3010 is exactly 3000
    // and sends again.
    CL_CheckForResend(0);
    EXPECT_TRUE(ServerTexts().empty());
    cls.realtime = 3010;
    CL_CheckForResend(0);
    EXPECT_EQ(ServerTexts().size(), 1u);
}

// Each row: the state, the text, the sender; what the dispatch answers, the state after and the print.
TEST_F(ClientConnectTest, ConnectionAnswersCountOnlyInTheirStateAndFromTheServer)
{
    struct Case
    {
        connstate_t state;
        const char* text;
        bool foreign;
        bool taken;
        connstate_t after;
        const char* print;
    };
    // Taken means that the dispatch recognised the text, not that it acted on it: a foreign
    // "disconnect" is taken and changes nothing, while a foreign "error" is not taken at all.
    const Case cases[] = {
        {CA_CHALLENGING, "challengeResponse 5", false, false, CA_CHALLENGING,
         "Unwanted challenge response received.  Ignored.\n"},
        {CA_CONNECTING, "challengeResponse 5", true, false, CA_CONNECTING,
         "Unwanted challenge response received.  Ignored.\n"},
        {CA_CONNECTING, "challengeResponse 5", false, true, CA_CHALLENGING, ""},
        {CA_CONNECTED, "connectResponse", false, false, CA_CONNECTED, "Dup connect received.  Ignored.\n"},
        {CA_CONNECTING, "connectResponse", false, false, CA_CONNECTING,
         "connectResponse packet while not connecting.  Ignored.\n"},
        {CA_CHALLENGING, "connectResponse", true, false, CA_CHALLENGING,
         "connectResponse packet while not connecting.  Ignored.\n"},
        {CA_CHALLENGING, "connectResponse", false, true, CA_CONNECTED, ""},
        {CA_CHALLENGING, "v", false, true, CA_CHALLENGING,
         "Received voice packet, but voice communication is disabled\n"},
        {CA_CHALLENGING, "relay", false, true, CA_CHALLENGING, ""},
        {CA_CHALLENGING, "nosuchthing", false, false, CA_CHALLENGING, ""},
        {CA_CONNECTED, "disconnect", true, true, CA_CONNECTED, ""},
        {CA_DISCONNECTED, "error\nEXE_BAD", false, false, CA_DISCONNECTED, ""},
        {CA_CHALLENGING, "error\nEXE_BAD", true, false, CA_CHALLENGING, ""},
    };
    for (const Case& c : cases)
    {
        // Each row starts from a fresh handshake, then overrides just the state, so the server's
        // address is known and nothing carries over from the row before.
        Challenging();
        clientUIActives[0].connectionState = c.state;
        // Limits ConsoleText() to what this row prints.
        MarkConsole();
        EXPECT_EQ(Oob(c.text, c.foreign ? ForeignAdr() : ServerAdr()), c.taken)
            << c.text << " in " << c.state;
        EXPECT_EQ(clientUIActives[0].connectionState, c.after) << c.text << " in " << c.state;
        EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), c.print) << c.text << " in " << c.state;
    }
}

TEST_F(ClientConnectTest, ADisconnectOrErrorFromTheServerDropsTheLevel)
{
    // Connected again before each case, because the raised error ends the connection under test.
    Connected();
    EXPECT_COM_ERROR(ERR_DROP, "EXE_SERVER_DISCONNECTED", Oob("disconnect"));
    Connected();
    // With a reason attached the error code changes from ERR_DROP to ERR_SERVERDISCONNECT.
    CaughtComError caught = CatchComError([&] { Oob("disconnect EXE_KICKED"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_SERVERDISCONNECT);
    Connected();
    // Built by hand: four 0xFF bytes mark a packet as out of band, then come the word, a newline,
    // the reason and a terminating zero.
    std::vector<unsigned char> data(4, 0xFF);
    for (char ch : std::string("error\n"))
        data.push_back(static_cast<unsigned char>(ch));
    for (char ch : std::string("EXE_SERVER_QUIT"))
        data.push_back(static_cast<unsigned char>(ch));
    data.push_back(0);
    EXPECT_COM_ERROR(ERR_DROP, "EXE_SERVER_QUIT", Packet(data));
}

TEST_F(ClientConnectTest, PrintAndEchoCountOnlyFromTheServer)
{
    Connected();
    // True although the sender is foreign: the text was recognised and swallowed, and the empty
    // server message shows that it had no effect.
    EXPECT_TRUE(Oob("print\nhello there\n", ForeignAdr()));
    EXPECT_STREQ(clientConnections[0].serverMessage, "");
    EXPECT_TRUE(Oob("print\nhello there\n"));
    EXPECT_STREQ(clientConnections[0].serverMessage, "hello there\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "hello there\n");
    EXPECT_TRUE(Oob("echo ping", ForeignAdr()));
    // An echo request from elsewhere must not make the client send anything.
    EXPECT_TRUE(ServerTexts().empty());
}

TEST_F(ClientConnectTest, PacketsBeforeConnectingAndRuntPacketsAreNotParsed)
{
    Challenging();
    // The first four bytes are not all 0xFF, so this is a sequenced packet, which is refused while
    // there is no connection yet.
    EXPECT_FALSE(Packet({1, 0, 0, 0, 5, 0, 0, 0}));
    Connected();
    // Cleared after Connected(), so calls made during the set-up are not mistaken for parsing.
    Com_ClearCallTrace();
    // Three bytes cannot hold the four-byte sequence number. The packet is reported and still
    // counts as handled.
    EXPECT_TRUE(Packet({1, 2, 3}));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "loopback: Runt packet\n");
    // Nothing is parsed. The remote console's batch may go out with the print, once half a second has
    // passed since its last send by the process's clock: that call is the console's, not the packet's.
    std::vector<std::string> calls(com_callTrace,
                                   com_callTrace + std::min(com_callTraceCount, CALL_TRACE_MAX));
    std::erase(calls, "RConsSendText");
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(ClientConnectTest, AnAcknowledgementMoreThanARingBehindDropsThePacketAndKeepsTheCommands)
{
    Connected();
    clientConnection_t& clc = clientConnections[0];
    // 200 - 71 = 129 commands would be outstanding, one more than the ring holds, so their texts
    // are already overwritten. At 72 the difference is 128 and the packet is accepted.
    clc.reliableSequence = 200;
    clc.reliableAcknowledge = 71;
    EXPECT_FALSE(ServerMessage(71)); // 129 behind
    EXPECT_EQ(clc.reliableAcknowledge, 71);
    // The refused packet must leave no trace: neither the acknowledgement nor the message sequence
    // moves.
    EXPECT_EQ(clc.serverMessageSequence, 0);
    EXPECT_TRUE(ServerMessage(72)); // 128 behind
    EXPECT_EQ(clc.reliableAcknowledge, 72);
    EXPECT_EQ(clc.serverMessageSequence, 2);
}

TEST_F(ClientConnectTest, TheReliableRingHolds128)
{
    Connected();
    for (int i = 0; i < 128; ++i)
        CL_AddReliableCommand(0, "say hi");
    EXPECT_EQ(clientConnections[0].reliableSequence, 128);
    // The 129th command would land in slot 129 & 127 = 1, over the oldest one waiting. The check
    // of slot 1 below shows that it was refused before being written.
    EXPECT_COM_ERROR(ERR_DROP, "EXE_ERR_CLIENT_CMD_OVERFLOW", CL_AddReliableCommand(0, "say again"));
    EXPECT_STREQ(clientConnections[0].reliableCommands[1], "say hi");
    // Disconnecting with a full ring sends no "disconnect" instead of raising.
    TestLoop_DrainAll();
    // A disconnect normally queues a command of its own, which would overflow the full ring and
    // raise in the middle of the clean-up.
    CL_Disconnect(0);
    EXPECT_TRUE(ServerReceives().empty());
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
}

// What the player types is refused while the ring is full, where the client's own commands raise the
// overflow (which ends the level); the ring keeps the commands it holds.
TEST_F(ClientConnectTest, ACommandTypedWhileTheRingIsFullIsRefusedWithAWarning)
{
    Connected();
    clientUIActives[0].connectionState = CA_ACTIVE;
    // An unknown word is forwarded to the server, so each run takes one place in the ring.
    for (int i = 0; i < CL_MAX_RELIABLE_COMMANDS; ++i)
        Run("nosuch");
    ASSERT_EQ(clientConnections[0].reliableSequence, CL_MAX_RELIABLE_COMMANDS);
    // Discards what was printed so far, so the loop sees its own warnings alone.
    ConsoleText();
    const struct
    {
        const char* typed;
        // The warning quotes the command as the server would have received it, so the leading
        // "cmd" is missing in the last row.
        const char* refused;
    } typed[] = {
        {"nosuch one two", "nosuch one two"},
        {"nosuch", "nosuch"},
        {"cmd say hi", "say hi"},
    };
    for (const auto& t : typed)
    {
        SCOPED_TRACE(t.typed);
        EXPECT_FALSE(CatchComError([&] { Run(t.typed); }).raised);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT),
                  std::string("^3WARNING: 128 commands wait for the server: \"") + t.refused +
                      "\" refused\n");
    }
    // No refused command moved the sequence or replaced the oldest entry in slot 1.
    EXPECT_EQ(clientConnections[0].reliableSequence, CL_MAX_RELIABLE_COMMANDS);
    EXPECT_STREQ(clientConnections[0].reliableCommands[1], "nosuch");
}

TEST_F(ClientConnectTest, ForwardedCommands)
{
    Challenging();
    // Words with + or - are not forwarded. A + reports an unknown command, while its - is dropped
    // silently, so releasing a key does not print a second message.
    Run("+nosuch");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "Unknown command \"+nosuch\"\n");
    Run("-nosuch");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "");
    Connected();
    Run("nosuch one two");
    // The first command goes to slot 1, since the sequence is raised before the text is stored,
    // and it keeps its arguments.
    EXPECT_STREQ(clientConnections[0].reliableCommands[1], "nosuch one two");
    Run("+nosuch");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "Unknown command \"+nosuch\"\n");
    // "cmd" asks for more than a plain word does: in this state the word above was queued and
    // "cmd" is refused, whereas in CA_ACTIVE, as in the full-ring test, it is let through.
    Run("cmd say hi");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "Not connected to a server.\n");
}

TEST_F(ClientConnectTest, SixFramesPastTheTimeOutRaiseItAndAPauseOnBothSidesNeverDoes)
{
    Connected();
    clientUIActives[0].connectionState = CA_ACTIVE;
    clientConnections[0].lastPacketTime = 1;
    // The last packet is 10001 ms old, and the clock stays there for the whole test, so just the
    // number of checks changes.
    cls.realtime = 1 + 10001;
    for (int i = 0; i < 5; ++i)
        CL_CheckTimeout(0);
    // Five late checks are counted but tolerated; the sixth in a row raises.
    EXPECT_EQ(clients->timeoutcount, 5);
    Dvar_SetInt(cl_paused, 1);
    // The pause has to hold on both sides. It also resets the streak, so after it five more checks
    // pass before the sixth raises.
    Dvar_SetIntByName("sv_paused", 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(CatchComError([] { CL_CheckTimeout(0); }).raised);
    EXPECT_EQ(clients->timeoutcount, 0);
    Dvar_SetInt(cl_paused, 0);
    for (int i = 0; i < 5; ++i)
        CL_CheckTimeout(0);
    EXPECT_COM_ERROR(ERR_DROP, "EXE_ERR_SERVER_TIMEOUT", CL_CheckTimeout(0));
}

TEST_F(ClientConnectTest, AFreshPacketResetsTheTimeOutStreak)
{
    Connected();
    clientUIActives[0].connectionState = CA_ACTIVE;
    clientConnections[0].lastPacketTime = 1;
    cls.realtime = 20000;
    for (int i = 0; i < 5; ++i)
        CL_CheckTimeout(0);
    ASSERT_TRUE(ServerMessage(0));
    // This would have been the sixth late check. The message in between made the connection fresh,
    // so it resets the count instead of raising.
    CL_CheckTimeout(0);
    EXPECT_EQ(clients->timeoutcount, 0);
}

TEST_F(ClientConnectTest, DisconnectSendsItThreeTimesAndClearsTheConnection)
{
    Connected();
    CL_Disconnect(0);
    const auto packets = ServerReceives();
    // The same disconnect leaves three times, so a server that misses one or two of the packets
    // still hears of it.
    EXPECT_EQ(packets.size(), 3u);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
    EXPECT_EQ(clientConnections[0].reliableSequence, 0);
    EXPECT_FALSE(clientUIActives[0].active);
    // An open console may stay open across a disconnect, so its bit is masked out; every other key
    // catcher must be gone.
    EXPECT_EQ(clientUIActives[0].keyCatchers & ~KEYCATCH_CONSOLE, 0);
}
