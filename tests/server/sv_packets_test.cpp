// The server's packet entry: the header of a client's sequenced message, the acknowledgements it
// carries and their bounds, unknown senders; connectionless requests and their answers.
#include "core/dvar_fixture.h"
#include "sv_fixture.h"

#include "core/info_string.h"

#include <string>
#include <vector>

namespace
{
using Texts = std::vector<std::string>;

// Both ends of the connection run in one process. The fixture keeps the client's half of a
// channel, and a header sent on it goes through the loopback queue until Receive drains it into
// the server. Connectionless text skips the queue and goes straight to SV_PacketEvent. Both ways
// use the same packet buffer, so its contents last only until the next send.
class PacketTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        server.SetUp();
        server.Connect(0, CS_ACTIVE);
        netadr_t adr{};
        adr.type = NA_LOOPBACK;
        Netchan_Setup(NS_CLIENT1, &chan, adr, 0, chanOut, sizeof(chanOut), chanIn, sizeof(chanIn));
        // Text printed during the setup stays out of what ConsoleText later returns.
        MarkConsole();
    }
    void TearDown() override
    {
        server.TearDown();
        DvarTest::TearDown();
    }
    client_t& cl() { return server.Client(); }

    // The client sends a message whose header holds these words; the server's packet pass takes it.
    void SendHeader(int serverId, int messageAcknowledge, unsigned int stateAndAck, bool whole = true)
    {
        // The longest header is one byte and two longs, nine bytes in all.
        unsigned char payload[64];
        msg_t out;
        MSG_Init(&out, payload, sizeof(payload));
        MSG_WriteByte(&out, serverId);
        if (whole)
        {
            MSG_WriteLong(&out, messageAcknowledge);
            // The top four bits carry the state the client reports and the low 28 the reliable
            // acknowledgement. State 10 has to be shifted as unsigned, since 10 << 28 is beyond
            // the range of a signed int.
            MSG_WriteLong(&out, static_cast<int>(stateAndAck));
        }
        // A failed ASSERT leaves only this helper; the calling test runs on, with nothing
        // received.
        ASSERT_TRUE(Netchan_Transmit(&chan, out.cursize, payload, false));
        Receive();
    }
    void Receive()
    {
        msg_t msg;
        MSG_Init(&msg, packet, sizeof(packet));
        netadr_t from;
        // Draining the queue until it is empty keeps a leftover packet from being taken for part
        // of a later send.
        while (NET_GetLoopPacket(NS_SERVER, &from, &msg))
            SV_PacketEvent(from, &msg);
    }
    // A connectionless packet from the local client.
    void SendText(const std::string& text)
    {
        // Four 0xff bytes where a sequence number would stand mark the packet as connectionless.
        // The text must fit in the packet buffer together with them.
        std::string bytes = "\xff\xff\xff\xff" + text;
        memcpy(packet, bytes.data(), bytes.size());
        msg_t msg;
        MSG_Init(&msg, packet, sizeof(packet));
        // The bytes were copied in rather than written through MSG calls, so the length has to be
        // set by hand.
        msg.cursize = static_cast<int>(bytes.size());
        netadr_t from{};
        from.type = NA_LOOPBACK;
        SV_PacketEvent(from, &msg);
    }

    ServerRecords server;
    netchan_t chan{};
    // The channel is given these two buffers at setup, so they have to live as long as it does.
    char chanOut[MAX_MSGLEN];
    char chanIn[MAX_MSGLEN];
    unsigned char packet[MAX_MSGLEN];
};

TEST_F(PacketTest, TheHeaderTakesTheAcknowledgementsAndTheReportedState)
{
    cl().reliableSequence = 60;
    cl().reliableAcknowledge = 3;
    svs.time = 4321;
    sv.skelTimeStamp = 8;
    Dvar_SetInt(sv_serverid, 0x17); // the level the client has loaded
    SendHeader(0x17, 99, (10u << 28) | 57);
    EXPECT_EQ(cl().serverId, 0x17);
    EXPECT_EQ(cl().messageAcknowledge, 99);
    EXPECT_EQ(cl().header.clientReportedState, CA_ACTIVE);
    EXPECT_EQ(cl().reliableAcknowledge, 57);
    EXPECT_EQ(cl().lastPacketTime, 4321);
    EXPECT_EQ(sv.skelTimeStamp, 9); // skeletons of the last step are not reused
    // A new reported state is told to every client.
    EXPECT_EQ(SvTest_TakeClientPackets(), (Texts{"newClientState 0 10"}));
    // The state is still 10 and only the acknowledgement moves on, so no second announcement goes
    // out.
    SendHeader(0x17, 100, (10u << 28) | 58);
    EXPECT_TRUE(SvTest_TakeClientPackets().empty());
    // A header alone has no end operation behind it: the body's reader says so, once a message.
    EXPECT_EQ(ConsoleText(), "^3WARNING: bad command byte -1 for client 0\n"
                             "^3WARNING: bad command byte -1 for client 0\n");
}

TEST_F(PacketTest, BadAcknowledgementsDropThePacketOrResetTheRing)
{
    struct Case
    {
        const char* what;
        int sequence;
        int messageAcknowledge;
        unsigned int word;
        bool whole;
        int acknowledgeAfter;
        // Whether the message got past the header checks, seen by lastPacketTime taking the
        // server's time.
        bool handedOn;
        const char* printed;
    };
    // The distance from the sequence to the acknowledgement decides: 200 - 72 = 128 is refused,
    // while 200 - 73 = 127 is taken. An out of range value moves the acknowledgement up to the
    // sequence itself, 200 or 20 here. An invalid message leaves it at 3, even though 50 would
    // have been in range of 60.
    const Case cases[] = {
        {"a negative message acknowledgement", 60, -1, 50, true, 3, false,
         "Invalid reliableAcknowledge message from player - reliableAcknowledge is 3\n"},
        {"a message cut after its first byte", 60, 0, 0, false, 3, false,
         "Invalid reliableAcknowledge message from player - reliableAcknowledge is 3\n"},
        {"128 commands behind", 200, 5, 72, true, 200, false,
         "Out of range reliableAcknowledge message from player - cl->reliableSequence is 200, "
         "reliableAcknowledge "
         "is 72\n"},
        {"127 commands behind", 200, 5, 73, true, 73, true, ""},
        {"commands that were never sent", 20, 5, 30, true, 20, false,
         "Out of range reliableAcknowledge message from player - cl->reliableSequence is 20, "
         "reliableAcknowledge "
         "is 30\n"},
    };
    for (const Case& c : cases)
    {
        // The cases share one client, so what the previous case changed is put back first. The
        // channel is not reset and simply carries on.
        cl().reliableSequence = c.sequence;
        cl().reliableAcknowledge = 3;
        cl().lastPacketTime = 0;
        MarkConsole();
        SendHeader(1, c.messageAcknowledge, c.word, c.whole);
        EXPECT_EQ(cl().reliableAcknowledge, c.acknowledgeAfter) << c.what;
        EXPECT_EQ(cl().lastPacketTime, c.handedOn ? svs.time.load() : 0) << c.what;
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), c.printed) << c.what;
    }
}

TEST_F(PacketTest, UnknownSendersAreToldToDisconnectAndZombiesAreNotHeard)
{
    cl().header.state = CS_FREE;
    SendHeader(1, 1, 1);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "Disconnecting unknown client\n");
    EXPECT_EQ(SvTest_TakeClientPackets(), (Texts{"disconnect"}));

    // A dropped client's acknowledgements still count; its messages are not read.
    cl().header.state = CS_ZOMBIE;
    cl().reliableSequence = 10;
    SendHeader(1, 1, 9);
    EXPECT_EQ(cl().reliableAcknowledge, 9);
    // The time was never set, which shows that the message stopped after its header.
    EXPECT_EQ(cl().lastPacketTime, 0);
}

TEST_F(PacketTest, StatusQueriesAreAnsweredWithTheServerInfoAndThePlayers)
{
    cl().ping = 48;
    strcpy(cl().name, "Soldier");
    char info[MAX_INFO_STRING];
    // Info_SetValueForKey edits its string in place, so the test works on a copy of its own.
    I_strncpyz(info, Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO), sizeof(info));
    Info_SetValueForKey(info, "challenge", "1234");
    const std::string expected = std::string("statusResponse\n") + info + "\n0 48 \"Soldier\"\n";
    // The second query shows that the command's case does not matter and that text after the first
    // line is not read.
    for (const char* query : {"getstatus 1234", "GETSTATUS 1234\nignored"})
    {
        SendText(query);
        EXPECT_EQ(SvTest_TakeClientPackets(), (Texts{expected})) << query;
    }
    // Only slots that are connected are listed.
    cl().header.state = CS_ZOMBIE;
    SendText("getstatus");
    // The buffer still holds 1234 from the earlier queries, while this one carried no challenge.
    Info_SetValueForKey(info, "challenge", "");
    EXPECT_EQ(SvTest_TakeClientPackets(), (Texts{std::string("statusResponse\n") + info + "\n"}));
}

// An answer needs onlinegame and systemlink on and splitscreen off. The steps break one condition
// at a time.
TEST_F(PacketTest, InfoQueriesAreAnsweredOnlyInSystemLinkPlay)
{
    const dvar_s* online = Dvar_RegisterBool("onlinegame", true, 0, "");
    const dvar_s* systemlink = Dvar_RegisterBool("systemlink", false, 0, "");
    const dvar_s* splitscreen = Dvar_RegisterBool("splitscreen", false, 0, "");
    Dvar_SetString(sv_mapname, "testmap");
    SendText("getinfo abc");
    EXPECT_TRUE(SvTest_TakeClientPackets().empty()) << "outside system-link play";
    Dvar_SetBool(systemlink, true);
    SendText("getinfo abc");
    EXPECT_EQ(
        SvTest_TakeClientPackets(),
        (Texts{
            "infoResponse\n\\challenge\\abc\\protocol\\53\\hostname\\BrvUlvHost\\mapname\\testmap\\clients\\1"
            "\\sv_maxclients\\1\\gametype\\cmp\\hw\\11"}));
    Dvar_SetBool(splitscreen, true);
    SendText("getinfo abc");
    EXPECT_TRUE(SvTest_TakeClientPackets().empty()) << "in split screen";
    // Split screen goes off again so that the last silence can come only from onlinegame.
    Dvar_SetBool(splitscreen, false);
    Dvar_SetBool(online, false);
    SendText("getinfo abc");
    EXPECT_TRUE(SvTest_TakeClientPackets().empty()) << "outside an online game";
}

TEST_F(PacketTest, OtherRequestsArePrintedIgnoredOrHandedToTheClientSide)
{
    SendText("v 1 2 3");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER),
              "Received voice packet, but voice communication is disabled\n");
    SendText("disconnect");
    SendText("getchallenge");
    SendText("connect \"\\name\\x\"");
    // The server deals with these three itself, so none is passed on.
    EXPECT_TRUE(SvTest_TakeDeferredPackets().empty());
    SendText("statusResponse\nfor the client");
    SendText("");
    // Unrecognised and empty requests are passed on whole, with their four marker bytes.
    EXPECT_EQ(SvTest_TakeDeferredPackets(),
              (Texts{"\xff\xff\xff\xffstatusResponse\nfor the client", "\xff\xff\xff\xff"}));
    // The connection requests reach the connection code, which answers them.
    const Texts answers = SvTest_TakeClientPackets();
    // Only two of the three requests are answered; disconnect gets no reply. The size is asserted
    // because the next lines index the list.
    ASSERT_EQ(answers.size(), 2u);
    // rfind from position 0 is a prefix test, which leaves the rest of the reply open.
    EXPECT_EQ(answers[0].rfind("challengeResponse ", 0), 0u);
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \x15 escape.
    EXPECT_EQ(answers[1], "error\nEXE_SERVER_IS_DIFFERENT_VER\x15"
                          "BRV_Ulv_Ship\n"); // the request named no protocol

    // With packet info on, each request is named; with profiling on, it is counted.
    Dvar_SetBool(sv_packet_info, true);
    Dvar_SetIntByName("net_profile", 2);
    MarkConsole();
    SendText("disconnect");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "SV packet loopback : disconnect\n");
    const netProfileStream_t& sent = svs.OOBProf.send;
    // The size covers the marker as well: 4 bytes and the 10 letters of "disconnect" make 14.
    EXPECT_EQ(sent.packets[sent.iCurrPacket].iSize, 14);
}
} // namespace
