// The client-to-server packet: its layout read back with the server's readers, its pacing, the cut to
// 32 commands, packet duplication, the no-delta switch and the waiting reliable commands a packet takes.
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
    // Stays -1 when the packet holds no move operation, which tells a packet without user commands
    // from one whose move counts zero of them.
    int moveOp = -1;
    std::vector<usercmd_s> cmds;
    float origin[3] = {};
    int predictedTime = 0;
    // True only when reading stopped at clc_EOF. A body that runs out first, or an operation Read
    // does not know, leaves it false.
    bool eof = false;
};
} // namespace

// Pairs one WriteOne with one Read: the client writes a packet, the server's end hands over its
// bytes, and Read decodes them with the key built from the live client connection. Read a packet
// before changing the checksum feed or the server command it acknowledges, or the user commands
// decode with the wrong key.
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
        // This number goes out as the command acknowledge and also picks the server command whose
        // text is hashed into the user command key, so slot 2 is filled to match.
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
            // The number goes up before the slot is filled, so the first command is number 1 with
            // server time 1050. Numbers and times run on over later calls, which lets tests work
            // out a time from cmdNumber.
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
        // The buffer is widened to a full message, while cursize keeps the received length as the
        // end of the data.
        std::vector<unsigned char> copy = bytes;
        copy.resize(MAX_MSGLEN);
        msg_t msg;
        MSG_Init(&msg, copy.data(), static_cast<int>(copy.size()));
        msg.cursize = static_cast<int>(bytes.size());
        out.serverId = MSG_ReadByte(&msg);
        out.messageAcknowledge = MSG_ReadLong(&msg);
        // Unsigned, so that the shift for the state brings in zeros: 0x90000002 gives state 9 and
        // acknowledge 2, where a signed value would carry its top bit down.
        const unsigned int word = static_cast<unsigned int>(MSG_ReadLong(&msg));
        out.commandAcknowledge = static_cast<int>(word & 0x0FFFFFFF);
        out.state = static_cast<int>(word >> 28);
        unsigned char body[MAX_MSGLEN];
        msg_t b;
        MSG_Init(&b, body, sizeof(body));
        // The header takes 9 bytes, one for the server id and four for each long, and stays
        // outside the coded body. The body therefore starts at offset 9 and is read through a
        // message of its own.
        b.cursize =
            MSG_ReadBitsCompress(copy.data() + 9, static_cast<int>(bytes.size()) - 9, body, sizeof(body));
        const clientConnection_t& clc = clientConnections[0];
        // Has to equal the key the client wrote with. The acknowledge is taken from the packet,
        // the feed and the command text from the client's own records; the text sits in a ring of
        // 128, hence the mask.
        const int key = clc.checksumFeed ^ out.messageAcknowledge ^
                        Com_HashKey(clc.serverCommands[out.commandAcknowledge & 127], 32);
        usercmd_s base;
        MSG_SetDefaultUserCmd(&clients->snap.ps, &base);
        for (;;)
        {
            const int op = MSG_ReadBits(&b, 3);
            // Tested before op is used, since a read past the end yields no real operation. The
            // loop then ends with eof still false.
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
                // Sized before the loop because from points into this vector; growing it while
                // reading would leave that pointer dangling.
                out.cmds.resize(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i)
                {
                    MSG_ReadDeltaUsercmdKey(&b, key, from, &out.cmds[static_cast<size_t>(i)]);
                    // Each command is coded as a change from the one before it and only the first
                    // from the default command, so they can be read in no other order.
                    from = &out.cmds[static_cast<size_t>(i)];
                }
                for (float& f : out.origin)
                {
                    // The floats travel as their raw 32 bits; memcpy restores them without a
                    // numeric conversion.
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
        // An EXPECT, as gtest's ASSERT macros need a function that returns void. With no packet
        // the caller gets an empty vector.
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
    // Fatal, because the comparison below takes ten bytes from the start of the vector.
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
    // The first packet's record is in slot 1. It keeps the number and time of the newest user
    // command sent, here command 2 at 1100.
    const outPacket_t& record = clients->outPackets[1 & CL_PACKET_MASK];
    EXPECT_EQ(record.p_cmdNumber, 2);
    EXPECT_EQ(record.p_serverTime, 1100);
}

TEST_F(ClientPacketTest, TheStateFieldShowsActiveInTheTopBits)
{
    clientUIActives[0].connectionState = CA_ACTIVE;
    const std::vector<unsigned char> bytes = WriteOne();
    EXPECT_EQ(Read(bytes).state, CA_ACTIVE);
    // Byte 5 is the top byte of the second long, after one byte of server id and four of message
    // acknowledge; state 10 in its upper four bits makes 0xA0.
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
    // With a duplication of 1 a packet starts after the newest command of the packet two back: the
    // third follows command 1 and so carries commands 2 and 3, at 1100 and 1150.
    EXPECT_EQ(sent, (std::vector<std::vector<int>>{{1050}, {1050, 1100}, {1100, 1150}}));
}

TEST_F(ClientPacketTest, OnlyTheNewest32CommandsGoWithAPrint)
{
    AddCmds(100);
    const ReadPacket read = Read(WriteOne());
    ASSERT_EQ(read.cmds.size(), 32u);
    // Of commands 1 to 100 the newest 32 are 69 to 100, so the first time is 4450 and the last
    // 6000.
    EXPECT_EQ(read.cmds.front().serverTime, 1000 + 50 * 69);
    EXPECT_EQ(read.cmds.back().serverTime, 1000 + 50 * 100);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT), "MAX_PACKET_USERCMDS\n");
}

TEST_F(ClientPacketTest, DeltaOnlyAgainstTheSnapshotOfTheLastMessageAndNeverWithNoDelta)
{
    clients->snap.valid = 1;
    // Equal to the serverMessageSequence from SetUp; a valid snapshot alone does not allow a
    // delta.
    clients->snap.messageNum = 5;
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_move);
    Dvar_SetBoolByName("cl_nodelta", true);
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_moveNoDelta);
    // Switched back off first, so that the mismatch of snapshot 5 with message 6 is the only thing
    // left to forbid the delta.
    Dvar_SetBoolByName("cl_nodelta", false);
    clientConnections[0].serverMessageSequence = 6;
    AddCmds(1);
    EXPECT_EQ(Read(WriteOne()).moveOp, clc_moveNoDelta);
}

TEST_F(ClientPacketTest, PacingWhileConnectingIsOnePerSecond)
{
    clientUIActives[0].connectionState = CA_CONNECTED;
    cls.realtime = 5000;
    // 999 ms have passed here and 1000 ms in the next case, which puts the limit at exactly one
    // second.
    clientConnections[0].lastPacketSentTime = 4001;
    EXPECT_FALSE(CL_ReadyToSendPacket(0));
    clientConnections[0].lastPacketSentTime = 4000;
    EXPECT_TRUE(CL_ReadyToSendPacket(0));
    clientUIActives[0].connectionState = CA_PRIMED;
    clientConnections[0].lastPacketSentTime = 4999;
    EXPECT_TRUE(CL_ReadyToSendPacket(0)); // loopback: every opportunity
    for (connstate_t state : {CA_CINEMATIC, CA_LOGO})
    {
        // The last send time is still the one that let CA_PRIMED send, so the refusal comes from
        // the state and not from pacing.
        clientUIActives[0].connectionState = state;
        EXPECT_FALSE(CL_ReadyToSendPacket(0));
    }
}

// Each packet is read as the server reads it, and the server's next message acknowledges the newest
// command it carried.
TEST_F(ClientPacketTest, WaitingCommandsGoOldestFirstAsManyAsKeepThePacketBelowOneFragment)
{
    const struct
    {
        const char* name;
        int count;
        int length;
        int packets; // how many one fragment's worth of packets the burst needs
    } bursts[] = {
        {"eight of 300", 8, 300, 3},
        {"five of 500", 5, 500, 3},
        {"three of 600, each cut to 511", 3, 600, 2},
        {"a full ring of the longest", CL_MAX_RELIABLE_COMMANDS, 511, CL_MAX_RELIABLE_COMMANDS / 2},
    };
    for (const auto& burst : bursts)
    {
        SCOPED_TRACE(burst.name);
        clientConnection_t& clc = clientConnections[0];
        // The bursts share one connection, so sequence numbers carry on from the burst before,
        // whose commands have all been acknowledged by then.
        const int first = clc.reliableSequence + 1;
        for (int i = 0; i < burst.count; ++i)
            CL_AddReliableCommand(0, std::string(static_cast<size_t>(burst.length), 'a' + i % 26).c_str());
        std::vector<std::pair<int, std::string>> arrived;
        int packets = 0;
        // The count bounds the loop: if acknowledges stopped moving, it would end after
        // burst.count + 1 packets and fail the packet check below.
        while (clc.reliableAcknowledge < clc.reliableSequence && packets <= burst.count)
        {
            AddCmds(1);
            const std::vector<unsigned char> bytes = WriteOne();
            ++packets;
            EXPECT_LT(bytes.size(), static_cast<size_t>(FRAGMENT_SIZE));
            const ReadPacket read = Read(bytes);
            ASSERT_FALSE(read.commands.empty());
            // Compared before ServerMessage moves reliableAcknowledge; the oldest waiting command
            // is the one right after it.
            EXPECT_EQ(read.commands.front().first, clc.reliableAcknowledge + 1);
            ASSERT_FALSE(read.cmds.empty());
            EXPECT_EQ(read.cmds.back().serverTime, 1000 + 50 * clients->cmdNumber);
            EXPECT_TRUE(read.eof);
            arrived.insert(arrived.end(), read.commands.begin(), read.commands.end());
            ASSERT_TRUE(ServerMessage(read.commands.back().first));
        }
        EXPECT_EQ(packets, burst.packets);
        std::vector<std::pair<int, std::string>> sent;
        for (int i = 0; i < burst.count; ++i)
            sent.emplace_back(first + i,
                              std::string(static_cast<size_t>(std::min(burst.length, 511)), 'a' + i % 26));
        // Comparing numbers and texts together shows that no command was lost, repeated or put out
        // of order, and that the 600-character ones arrived cut to 511.
        EXPECT_EQ(arrived, sent);
    }
}

// The most user commands a packet carries, each changing every field it codes.
TEST_F(ClientPacketTest, TheOldestWaitingCommandGoesWhateverTheUserCommandsTake)
{
    clientActive_t& cl = *clients;
    for (int i = 1; i <= CL_MAX_PACKET_USERCMDS; ++i)
    {
        usercmd_s& cmd = cl.cmds[++cl.cmdNumber & CL_CMD_MASK];
        // Odd and even commands take different values, so each differs from its predecessor in
        // every field set here and the delta cannot leave one out.
        const bool odd = i & 1;
        cmd = {};
        cmd.serverTime = 1000 + 300 * i;
        // The two patterns are opposite in bits 1 to 29, except that 0x4 and 0x10000 are held set
        // in both.
        cmd.buttons = (odd ? 0x2AAAAAAA : 0x15555554) | 0x4 | 0x10000;
        for (int& angle : cmd.angles)
            angle = odd ? 0x1234 : 0x6543;
        cmd.weapon = cmd.offHandIndex = cmd.weapon_buddy = static_cast<uint8_t>(odd ? 3 : 100);
        cmd.forwardmove = cmd.rightmove = cmd.pitchmove = cmd.yawmove = static_cast<int8_t>(odd ? 100 : -100);
        cmd.wiimoteGunPitch = cmd.wiimoteGunYaw = static_cast<int16_t>(odd ? 3000 : -3000);
        cmd.selectedLocation[0] = cmd.selectedLocation[1] = static_cast<int8_t>(odd ? 50 : -50);
        cmd.meleeChargeYaw = odd ? 45.0f : -90.0f;
        cmd.meleeChargeDist = static_cast<uint8_t>(odd ? 10 : 200);
    }
    CL_AddReliableCommand(0, std::string(511, 'z').c_str());
    CL_AddReliableCommand(0, "say after");
    const std::vector<unsigned char> bytes = WriteOne();
    // With these user commands the oldest command alone takes the packet past one fragment.
    EXPECT_GE(bytes.size(), static_cast<size_t>(FRAGMENT_SIZE));
    const ReadPacket read = Read(bytes);
    // "say after" stays waiting: only the oldest command may go past the fragment limit, and all
    // the user commands still go with it.
    ASSERT_EQ(read.commands.size(), 1u);
    EXPECT_EQ(read.commands[0], (std::pair<int, std::string>{1, std::string(511, 'z')}));
    EXPECT_EQ(read.cmds.size(), static_cast<size_t>(CL_MAX_PACKET_USERCMDS));
    EXPECT_EQ(read.cmds.back().serverTime, 1000 + 300 * CL_MAX_PACKET_USERCMDS);
    EXPECT_TRUE(read.eof);
}

// Disconnecting is what the engine's error handling does: a packet it could not write was an error inside
// the error, which ended the program.
TEST_F(ClientPacketTest, DisconnectingBehindABurstOfLongCommandsSendsTheOldestOfThem)
{
    for (int i = 0; i < 8; ++i)
        CL_AddReliableCommand(0, std::string(300, 'a' + i).c_str());
    EXPECT_FALSE(CatchComError([] { CL_Disconnect(0); }).raised);
    const auto packets = ServerReceives();
    ASSERT_EQ(packets.size(), 3u);
    for (const std::vector<unsigned char>& bytes : packets)
    {
        EXPECT_LT(bytes.size(), static_cast<size_t>(FRAGMENT_SIZE));
        const ReadPacket read = Read(bytes);
        ASSERT_FALSE(read.commands.empty());
        // No server message arrives between the three packets, so nothing is acknowledged and each
        // starts again at command 1.
        EXPECT_EQ(read.commands.front(), (std::pair<int, std::string>{1, std::string(300, 'a')}));
    }
    EXPECT_EQ(clientUIActives[0].connectionState, CA_DISCONNECTED);
}
