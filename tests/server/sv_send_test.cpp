// Finished messages to a client: the acknowledge sent as it is before the wrapped rest, the snapshot
// frame stamped and the next one made ready, delayed drops, pacing by rate, and the pending server
// commands written into a message.
#include "server/sv_client_fixture.h"

#include <climits>

namespace
{
using ::testing::HasSubstr;

netadr_t RemoteAdr()
{
    netadr_t adr{};
    adr.type = NA_IP;
    adr.addrHandleIndex = 1;
    return adr;
}

class SvSendTest : public SvClientTest
{
  protected:
    // A message of the reliable acknowledge and size - 4 pattern bytes.
    msg_t Message(int size, int acknowledge = 0x01020304)
    {
        MSG_Init(&msg, data, sizeof(data));
        MSG_WriteLong(&msg, acknowledge);
        for (int i = 4; i < size; ++i)
            MSG_WriteByte(&msg, i & 0xFF);
        return msg;
    }

    unsigned char data[MAX_MSGLEN];
    msg_t msg;
};

TEST_F(SvSendTest, MessageGoesOutWrappedBehindTheAcknowledge)
{
    client_t* cl = Slot(CS_ACTIVE);
    svs.nextSnapshotEntities[0] = 512;
    svs.nextSnapshotClients[0] = 3;
    cl->frames[2].num_entities = 9;
    msg_t m = Message(20);
    SV_SendMessageToClient(&m, cl, false);

    static unsigned char buf[MAX_MSGLEN];
    msg_t packet;
    MSG_Init(&packet, buf, sizeof(buf));
    netadr_t from;
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT1, &from, &packet));
    ASSERT_EQ(packet.cursize, 4 + 4 + 1 + 16);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 9),
              (std::vector<unsigned char>{0, 0, 0, 1, 1, 2, 3, 4, 0}));
    for (int i = 4; i < 20; ++i)
        EXPECT_EQ(buf[5 + i], i);

    const clientSnapshot_t& sent = cl->frames[1];
    EXPECT_EQ(sent.messageSize, 21);
    EXPECT_EQ(sent.messageAcked, -1);
    // The frame of the next sequence is made ready for the next snapshot.
    const clientSnapshot_t& next = cl->frames[2];
    EXPECT_EQ(next.num_entities, 0);
    EXPECT_EQ(next.first_entity, 512);
    EXPECT_EQ(next.first_client, 3);
    EXPECT_EQ(cl->nextSnapshotTime, 9999) << "a loopback client is due at every send";
    EXPECT_EQ(sv.bpsTotalBytes, 0);
}

TEST_F(SvSendTest, DelayedDropHappensWithTheMessage)
{
    client_t* cl = Slot(CS_CONNECTED);
    SV_DelayDropClient(cl, "EXE_SERVERCOMMANDOVERFLOW");
    msg_t m = Message(8);
    SV_SendMessageToClient(&m, cl, false);
    EXPECT_EQ(cl->header.state, CS_ZOMBIE);
    EXPECT_EQ(cl->dropReason, nullptr);
    EXPECT_EQ(SvTest_TakeClientTexts(), (std::vector<std::string>{"disconnect EXE_SERVERCOMMANDOVERFLOW"}));
    EXPECT_EQ(cl->header.netchan.outgoingSequence, 2) << "the message still went out";
}

TEST_F(SvSendTest, RemoteClientIsPacedByItsRate)
{
    struct Case
    {
        int state;
        int size; // of the message before its envelope byte
        int rate;
        int next; // nextSnapshotTime - svs.time
        int delayed;
    };
    // (1,000 + 48) x 1,000 / 5,000 = 209; a small message waits snapshotMsec; a client not yet active
    // waits a second.
    const Case cases[] = {
        {CS_ACTIVE, 999, 5000, 209, 1},
        {CS_ACTIVE, 99, 5000, 50, 0},
        {CS_ACTIVE, 1999, 5000, 309, 1}, // counted as 1,500 bytes
        {CS_CONNECTED, 99, 5000, 1000, 0},
    };
    for (const Case& c : cases)
    {
        client_t* cl = Slot(c.state);
        cl->header.netchan.remoteAddress = RemoteAdr();
        cl->rate = c.rate;
        sv.bpsTotalBytes = 0;
        msg_t m = Message(c.size);
        SV_SendMessageToClient(&m, cl, false);
        EXPECT_EQ(cl->nextSnapshotTime - svs.time, c.next) << c.size;
        EXPECT_EQ(cl->header.rateDelayed, c.delayed) << c.size;
        EXPECT_EQ(sv.bpsTotalBytes, c.size + 1);
        while (cl->header.netchan.unsentFragments)
            SV_Netchan_TransmitNextFragment(cl, &cl->header.netchan);
        TestLoop_DrainAll();
    }
}

TEST_F(SvSendTest, RateIsLimitedByTheServersMaximum)
{
    client_t* cl = Slot(CS_ACTIVE);
    cl->rate = 25000;
    Dvar_SetInt(sv_maxRate, 500);
    EXPECT_EQ(SV_RateMsec(cl, 952), 1000);
    EXPECT_EQ(sv_maxRate->current.integer, 1000);
    Dvar_SetInt(sv_maxRate, 0);
    EXPECT_EQ(SV_RateMsec(cl, 952), 40);
    Dvar_SetBool(sv_debugRate, true);
    SV_RateMsec(cl, 100);
    EXPECT_THAT(ConsoleText(CON_CHANNEL_SERVER),
                HasSubstr("It would take 5ms to send 100 bytes to client player (rate 25000)\n"));
    // A slot that never connected has no rate: it is paced as the slowest connect, not divided by zero.
    Dvar_SetBool(sv_debugRate, false);
    cl->rate = 0;
    EXPECT_EQ(SV_RateMsec(cl, 952), 1000);
}

// The envelope adds a byte, so a message that fills its whole buffer cannot go out.
TEST_F(SvSendTest, MessageFillingTheBufferEndsTheLevel)
{
    client_t* cl = Slot(CS_ACTIVE);
    msg_t m = Message(MAX_MSGLEN);
    ASSERT_FALSE(m.overflowed);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "SV_SendMessageToClient: message of 32768 bytes does not fit",
                     SV_SendMessageToClient(&m, cl, false));
    msg_t fits = Message(MAX_MSGLEN - 1);
    SV_SendMessageToClient(&fits, cl, false);
    EXPECT_TRUE(cl->header.netchan.unsentFragments);
}

TEST_F(SvSendTest, PendingServerCommandsAreWrittenUntilTheMessageWouldFill)
{
    client_t* cl = Slot(CS_ACTIVE);
    cl->reliableAcknowledge = 126;
    cl->reliableSequence = 130;
    for (int i = 127; i <= 130; ++i)
    {
        I_strncpyz(cl->reliableCommandInfo[i & 127].cmd, va("cmd %d", i), MAX_RELIABLE_COMMAND_CHARS);
        cl->reliableCommandInfo[i & 127].time = i * 10;
    }

    MSG_Init(&msg, data, sizeof(data));
    SV_UpdateServerCommandsToClient(cl, &msg);
    EXPECT_EQ(cl->reliableSent, 130);
    msg_t r = msg;
    char text[64];
    for (int i = 127; i <= 130; ++i)
    {
        EXPECT_EQ(MSG_ReadByte(&r), svc_serverCommand);
        EXPECT_EQ(MSG_ReadLong(&r), i);
        EXPECT_STREQ(MSG_ReadString(&r, text, sizeof(text)), va("cmd %d", i));
    }
    EXPECT_EQ(r.readcount, msg.cursize);

    // Each entry is its text and 6 bytes; it is written only while the total stays below the limit.
    cl->reliableSent = 126;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteLong(&msg, 0);
    SV_UpdateServerCommandsToClient_PreventOverflow(cl, &msg, 4 + 2 * 13 + 1);
    EXPECT_EQ(msg.cursize, 4 + 2 * 13);
    EXPECT_EQ(cl->reliableSent, 128);

    SV_PrintServerCommandsForClient(cl);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "-- Unacknowledged Server Commands for client 0:player --\n"
                                               "cmd   127:     1270: cmd 127\n"
                                               "cmd   128:     1280: cmd 128\n"
                                               "cmd   129:     1290: cmd 129\n"
                                               "cmd   130:     1300: cmd 130\n"
                                               "----------");
}
} // namespace
