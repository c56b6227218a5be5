// The client-to-server packet: its layout read back with the server's readers, its pacing, the cut to
// 32 commands, packet duplication and the no-delta switch.
#include "tests/client/cl_fixture.h"

#include "core/q_shared.h"

namespace
{
// What the server reads of one packet.
struct ReadPacket
{
    int serverId = 0;
    int messageAcknowledge = 0;
    int commandAcknowledge = 0;
    int state = 0;
    std::vector<std::pair<int, std::string>> commands;
    int moveOp = -1;
    std::vector<usercmd_s> cmds;
    float origin[3] = {};
    int predictedTime = 0;
    bool eof = false;
};
} // namespace

class ClientPacketTest : public ClientTest
{
  protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        Connected();
        clientActive_t& cl = *clients;
        clientConnection_t& clc = clientConnections[0];
        cl.serverId = 0x31;
        clc.serverMessageSequence = 5;
        clc.serverCommandSequence = 2;
        clc.checksumFeed = 0x2468ACE;
        I_strncpyz(clc.serverCommands[2], "cs 5 \"x\"", sizeof(clc.serverCommands[2]));
        clientUIActives[0].connectionState = CA_PRIMED;
    }

    void AddCmds(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clientActive_t& cl = *clients;
            ++cl.cmdNumber;
            usercmd_s& cmd = cl.cmds[cl.cmdNumber & CL_CMD_MASK];
            cmd = {};
            cmd.serverTime = 1000 + 50 * cl.cmdNumber;
            cmd.angles[1] = 0x4000;
        }
    }

    // The packet read as the server reads it: the header, then the stored body.
    ReadPacket Read(const std::vector<unsigned char>& bytes)
    {
        ReadPacket out;
        std::vector<unsigned char> copy = bytes;
        copy.resize(MAX_MSGLEN);
        msg_t msg;
        MSG_Init(&msg, copy.data(), static_cast<int>(copy.size()));
        msg.cursize = static_cast<int>(bytes.size());
        out.serverId = MSG_ReadByte(&msg);
        out.messageAcknowledge = MSG_ReadLong(&msg);
        const unsigned int word = static_cast<unsigned int>(MSG_ReadLong(&msg));
        out.commandAcknowledge = static_cast<int>(word & 0x0FFFFFFF);
        out.state = static_cast<int>(word >> 28);
        unsigned char body[MAX_MSGLEN];
        msg_t b;
        MSG_Init(&b, body, sizeof(body));
        b.cursize =
            MSG_ReadBitsCompress(copy.data() + 9, static_cast<int>(bytes.size()) - 9, body, sizeof(body));
        const clientConnection_t& clc = clientConnections[0];
        const int key = clc.checksumFeed ^ out.messageAcknowledge ^
                        Com_HashKey(clc.serverCommands[out.commandAcknowledge & 127], 32);
        usercmd_s base;
        MSG_SetDefaultUserCmd(&clients->snap.ps, &base);
        for (;;)
        {
            const int op = MSG_ReadBits(&b, 3);
            if (b.overflowed)
                break;
            if (op == clc_clientCommand)
            {
                const int seq = MSG_ReadLong(&b);
                char text[1024];
                MSG_ReadString(&b, text, sizeof(text));
                out.commands.emplace_back(seq, text);
            }
            else if (op == clc_move || op == clc_moveNoDelta)
            {
                out.moveOp = op;
                const int count = MSG_ReadByte(&b);
                const usercmd_s* from = &base;
                out.cmds.resize(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i)
                {
                    MSG_ReadDeltaUsercmdKey(&b, key, from, &out.cmds[static_cast<size_t>(i)]);
                    from = &out.cmds[static_cast<size_t>(i)];
                }
                for (float& f : out.origin)
                {
                    const int bits = MSG_ReadLong(&b);
                    memcpy(&f, &bits, sizeof(f));
                }
                out.predictedTime = MSG_ReadLong(&b);
            }
            else
            {
                out.eof = op == clc_EOF;
                break;
            }
        }
        return out;
    }

    std::vector<unsigned char> WriteOne()
    {
        CL_WritePacket(0);
        auto packets = ServerReceives();
        EXPECT_EQ(packets.size(), 1u);
        return packets.empty() ? std::vector<unsigned char>{} : packets[0];
    }
};

TEST_F(ClientPacketTest, TheLayoutForAFixedStateReadsBackOnTheServer)
{
    CL_AddReliableCommand(0, "say hi");
    AddCmds(2);
    clients->cgameOrigin[0] = 1.0f;
    clients->cgameOrigin[1] = -2.5f;
    clients->cgameOrigin[2] = 64.0f;
    clients->cgamePredictedDataServerTime = 1075;
    const std::vector<unsigned char> bytes = WriteOne();
    ASSERT_GE(bytes.size(), 10u);
    // serverId, the message acknowledge and the command acknowledge | CA_PRIMED << 28 big-endian, then
    // the stored method byte.
    const std::vector<unsigned char> header = {0x31, 0, 0, 0, 5, 0x90, 0, 0, 2, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10), header);
    const ReadPacket read = Read(bytes);
    EXPECT_EQ(read.serverId, 0x31);
    EXPECT_EQ(read.messageAcknowledge, 5);
    EXPECT_EQ(read.commandAcknowledge, 2);
    EXPECT_EQ(read.state, CA_PRIMED);
    ASSERT_EQ(read.commands.size(), 1u);
    EXPECT_EQ(read.commands[0], (std::pair<int, std::string>{1, "say hi"}));
    EXPECT_EQ(read.moveOp, clc_moveNoDelta); // no valid snapshot yet
    ASSERT_EQ(read.cmds.size(), 2u);
    EXPECT_EQ(read.cmds[0].serverTime, 1050);
    EXPECT_EQ(read.cmds[1].serverTime, 1100);
    EXPECT_EQ(read.cmds[1].angles[1], 0x4000);
    EXPECT_FLOAT_EQ(read.origin[1], -2.5f);
    EXPECT_EQ(read.predictedTime, 1075);
    EXPECT_TRUE(read.eof);
    const outPacket_t& record = clients->outPackets[1 & CL_PACKET_MASK];
    EXPECT_EQ(record.p_cmdNumber, 2);
    EXPECT_EQ(record.p_serverTime, 1100);
}

TEST_F(ClientPacketTest, TheStateFieldShowsActiveInTheTopBits)
{
    clientUIActives[0].connectionState = CA_ACTIVE;
    const std::vector<unsigned char> bytes = WriteOne();
    EXPECT_EQ(Read(bytes).state, CA_ACTIVE);
    EXPECT_EQ(bytes[5], 0xA0);
}

TEST_F(ClientPacketTest, WithNoNewCommandsOnlyTheReliableCommandsAndTheEndGo)
{
    const ReadPacket read = Read(WriteOne());
    EXPECT_EQ(read.moveOp, -1);
    EXPECT_TRUE(read.eof);
    EXPECT_EQ(clients->outPackets[1].p_cmdNumber, 0);
}

TEST_F(ClientPacketTest, PacketDupRepeatsEachCommandInTheNextPackets)
{
    Dvar_SetIntByName("cl_packetdup", 1);
    std::vector<std::vector<int>> sent;
    for (int i = 0; i < 3; ++i)
    {
        AddCmds(1);
        std::vector<int> times;
        for (const usercmd_s& cmd : Read(WriteOne()).cmds)
            times.push_back(cmd.serverTime);
        sent.push_back(times);
    }
    EXPECT_EQ(sent, (std::vector<std::vector<int>>{{1050}, {1050, 1100}, {1100, 1150}}));
}

TEST_F(ClientPacketTest, OnlyTheNewest32CommandsGoWithAPrint)
{
    AddCmds(100);
    const ReadPacket read = Read(WriteOne());
    ASSERT_EQ(read.cmds.size(), 32u);
    EXPECT_EQ(read.cmds.front().serverTime, 1000 + 50 * 69);
    EXPECT_EQ(read.cmds.back().serverTime, 1000 + 50 * 100);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "MAX_PACKET_USERCMDS\n");
}

TEST_F(ClientPacketTest, DeltaOnlyAgainstTheSnapshotOfTheLastMessageAndNeverWithNoDelta)
{
    clients->snap.valid = 1;
    clients->snap.messageNum = 5;
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_move);
    Dvar_SetBoolByName("cl_nodelta", true);
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_moveNoDelta);
    Dvar_SetBoolByName("cl_nodelta", false);
    clientConnections[0].serverMessageSequence = 6;
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_moveNoDelta);
}

TEST_F(ClientPacketTest, PacingWhileConnectingIsOnePerSecond)
{
    clientUIActives[0].connectionState = CA_CONNECTED;
    cls.realtime = 5000;
    clientConnections[0].lastPacketSentTime = 4001;
    EXPECT_FALSE(CL_ReadyToSendPacket(0));
    clientConnections[0].lastPacketSentTime = 4000;
    EXPECT_TRUE(CL_ReadyToSendPacket(0));
    clientUIActives[0].connectionState = CA_PRIMED;
    clientConnections[0].lastPacketSentTime = 4999;
    EXPECT_TRUE(CL_ReadyToSendPacket(0)); // loopback: every opportunity
    for (connstate_t state : {CA_CINEMATIC, CA_LOGO})
    {
        clientUIActives[0].connectionState = state;
        EXPECT_FALSE(CL_ReadyToSendPacket(0));
    }
}

TEST_F(ClientPacketTest, AMessageTooLongIsADropError)
{
    for (int i = 0; i < 5; ++i)
        CL_AddReliableCommand(0, std::string(500, 'a' + i).c_str());
    EXPECT_COM_ERROR(ERR_DROP, "Overflow compressed msg buf in CL_WritePacket()", CL_WritePacket(0));
    EXPECT_TRUE(ServerReceives().empty());
}
