// The network channel over the loopback queues: packets, fragments, acknowledgements, lost and
// out-of-order packets, malformed fragments, out-of-band packets, addresses and the profile switch.
#include "core/dvar_fixture.h"
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/net_loopback.h"
#include "support/static_pools.h"
#include "support/sv_test_loopback.h"

#include <cstring>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

netadr_t LoopbackAdr(unsigned short port = 0)
{
    netadr_t adr{};
    adr.type = NA_LOOPBACK;
    adr.port = port;
    return adr;
}

Bytes Pattern(int length, int seed = 0)
{
    Bytes bytes(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
    return bytes;
}

int BigEndianLong(const unsigned char* p)
{
    return static_cast<int>((unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]);
}

int BigEndianShort(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

// A received packet, as the packet loop hands it to the channel.
struct Packet
{
    netadr_t from{};
    Bytes bytes;
};

// Every packet waiting in the queue that sock reads.
std::vector<Packet> Take(netsrc_t sock)
{
    std::vector<Packet> packets;
    unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    Packet packet;
    while (NET_GetLoopPacket(sock, &packet.from, &msg))
    {
        packet.bytes.assign(buf, buf + msg.cursize);
        packets.push_back(packet);
    }
    return packets;
}

// Hands one packet to a channel in a message buffer of maxsize bytes; the whole message it delivers
// (payload behind the sequence), if any.
bool Process(netchan_t* chan, const Bytes& packet, Bytes* delivered = nullptr, int maxsize = MAX_MSGLEN)
{
    std::vector<unsigned char> buf(static_cast<size_t>(maxsize) + 8);
    msg_t msg;
    MSG_Init(&msg, buf.data(), maxsize);
    memcpy(buf.data(), packet.data(), packet.size());
    msg.cursize = static_cast<int>(packet.size());
    if (!Netchan_Process(chan, &msg))
        return false;
    EXPECT_EQ(msg.readcount, 4);
    if (delivered)
        delivered->assign(buf.data() + msg.readcount, buf.data() + msg.cursize);
    return true;
}

class NetChanTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        StaticPools_Init();
        Netchan_Init(0);
        net_iProfilingOn = 0;
        TestLoop_DrainAll();
        Netchan_Setup(NS_CLIENT1, &client, LoopbackAdr(), 0, clientOut, sizeof(clientOut), clientIn,
                      sizeof(clientIn));
        // The server's reassembly buffer is the client record's 2,048 bytes.
        Netchan_Setup(NS_SERVER, &server, LoopbackAdr(), 0, serverOut, sizeof(serverOut), serverIn,
                      sizeof(serverIn));
        MarkConsole();
    }

    void TearDown() override
    {
        TestLoop_DrainAll();
        DvarTestOn<>::TearDown();
    }

    netchan_t client{};
    netchan_t server{};
    char clientOut[MAX_MSGLEN];
    char clientIn[MAX_MSGLEN];
    char serverOut[MAX_MSGLEN];
    char serverIn[2048];
};

// The fields of a fragment packet's header.
struct FragmentHeader
{
    int sequence;
    int index;
    int lastIndex;
    int size;
    int length;
};

FragmentHeader ReadFragmentHeader(const Bytes& p)
{
    EXPECT_GE(p.size(), 10u);
    return {BigEndianLong(&p[0]), p[4], p[5], BigEndianShort(&p[6]), BigEndianShort(&p[8])};
}

Bytes FragmentPacket(int sequenceWord, int index, int lastIndex, int size, int length, const Bytes& payload)
{
    Bytes p{static_cast<unsigned char>(sequenceWord >> 24),
            static_cast<unsigned char>(sequenceWord >> 16),
            static_cast<unsigned char>(sequenceWord >> 8),
            static_cast<unsigned char>(sequenceWord),
            static_cast<unsigned char>(index),
            static_cast<unsigned char>(lastIndex),
            static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(size),
            static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

TEST_F(NetChanTest, LoopbackCarriesPacketsBetweenTheSidesWithoutTheSideByte)
{
    Bytes up = Pattern(40, 1), down = Pattern(1263, 2);
    EXPECT_EQ(NET_SendLoopPacket(NS_CLIENT1, 40, up.data(), LoopbackAdr()), 1);
    EXPECT_EQ(NET_SendLoopPacket(NS_SERVER, 1263, down.data(), LoopbackAdr()), 1);
    std::vector<Packet> atServer = Take(NS_SERVER), atClient = Take(NS_CLIENT1);
    ASSERT_EQ(atServer.size(), 1u);
    ASSERT_EQ(atClient.size(), 1u);
    EXPECT_EQ(atServer[0].bytes, up);
    EXPECT_EQ(atClient[0].bytes, down);
    EXPECT_EQ(atServer[0].from.type, NA_LOOPBACK);
    EXPECT_EQ(atServer[0].from.port, 0);
}

// A payload over 1,263 bytes or a queue 16 packets ahead of its reader is refused and reported: the
// queue keeps what it holds and the sender learns of the loss.
TEST_F(NetChanTest, LoopbackRefusesWhatItCannotHoldAndSaysSo)
{
    Bytes big = Pattern(1264);
    EXPECT_EQ(NET_SendLoopPacket(NS_CLIENT1, 1264, big.data(), LoopbackAdr()), 0);
    EXPECT_NE(ConsoleText().find("NET_SendLoopPacket: 1264 byte payload does not fit a packet"),
              std::string::npos);
    EXPECT_TRUE(Take(NS_SERVER).empty());

    for (int i = 0; i < MAX_LOOPBACK; ++i)
    {
        unsigned char b = static_cast<unsigned char>(i);
        EXPECT_EQ(NET_SendLoopPacket(NS_SERVER, 1, &b, LoopbackAdr()), 1);
    }
    unsigned char seventeenth = 16;
    EXPECT_EQ(NET_SendLoopPacket(NS_SERVER, 1, &seventeenth, LoopbackAdr()), 0);
    EXPECT_NE(ConsoleText().find("NET_SendLoopPacket: client1 queue is full"), std::string::npos);
    std::vector<Packet> got = Take(NS_CLIENT1);
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < MAX_LOOPBACK; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)].bytes, Bytes{static_cast<unsigned char>(i)});
    // Room again once the reader has caught up.
    EXPECT_EQ(NET_SendLoopPacket(NS_SERVER, 1, &seventeenth, LoopbackAdr()), 1);
    // The server's packets go to the local client's queue only.
    EXPECT_EQ(NET_SendLoopPacket(NS_SERVER, 1, &seventeenth, LoopbackAdr(1)), 0);
}

TEST_F(NetChanTest, LoopbackDropsAPacketTheReceivingBufferCannotHold)
{
    Bytes payload = Pattern(100);
    NET_SendLoopPacket(NS_CLIENT1, 100, payload.data(), LoopbackAdr());
    NET_SendLoopPacket(NS_CLIENT1, 10, payload.data(), LoopbackAdr());
    unsigned char buf[64];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    ASSERT_EQ(NET_GetLoopPacket(NS_SERVER, &from, &msg), 1);
    EXPECT_EQ(msg.cursize, 10);
    EXPECT_NE(ConsoleText().find("101 byte packet dropped"), std::string::npos);
}

TEST_F(NetChanTest, DeferredPacketsKeepTheirBytesAndSourceAndRefuseWhenFull)
{
    unsigned char buf[MAX_PACKETLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from{};
    from.type = NA_IP;
    from.addrHandleIndex = 7;
    for (int i = 0; i <= MAX_LOOPBACK; ++i)
    {
        msg.cursize = 3;
        buf[0] = 0xFF;
        buf[1] = static_cast<unsigned char>(i);
        buf[2] = 'x';
        NET_DeferPacketToClient(&from, &msg);
    }
    EXPECT_NE(ConsoleText().find("NET_DeferPacketToClient: queue is full"), std::string::npos);
    netadr_t got;
    for (int i = 0; i < MAX_LOOPBACK; ++i)
    {
        MSG_Init(&msg, buf, sizeof(buf));
        ASSERT_EQ(NET_GetDeferredClientPacket(&got, &msg), 1);
        EXPECT_EQ(msg.cursize, 3);
        EXPECT_EQ(buf[1], i);
        EXPECT_EQ(got.type, NA_IP);
        EXPECT_EQ(got.addrHandleIndex, 7);
    }
    EXPECT_EQ(NET_GetDeferredClientPacket(&got, &msg), 0);
}

TEST_F(NetChanTest, AShortMessageGoesOutAsOnePacketAndArrivesOnce)
{
    Bytes message = Pattern(1229);
    EXPECT_TRUE(Netchan_Transmit(&client, 1229, message.data(), false));
    EXPECT_EQ(client.outgoingSequence, 2);
    EXPECT_FALSE(client.unsentFragments);
    std::vector<Packet> packets = Take(NS_SERVER);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(BigEndianLong(packets[0].bytes.data()), 1);
    Bytes delivered;
    ASSERT_TRUE(Process(&server, packets[0].bytes, &delivered));
    EXPECT_EQ(delivered, message);
    EXPECT_EQ(server.incomingSequence, 1);
    // The same packet again, or an older one, is out of order.
    Dvar_SetBoolByName("showdrop", true);
    EXPECT_FALSE(Process(&server, packets[0].bytes));
    EXPECT_NE(ConsoleText().find("[server] loopback: Out of order packet 1 at 1"), std::string::npos);
}

TEST_F(NetChanTest, TooLongAMessageEndsTheLevel)
{
    Bytes message = Pattern(MAX_MSGLEN + 1);
    EXPECT_COM_ERROR(ERR_DROP, "\x15Netchan_Transmit: length = 32769",
                     Netchan_Transmit(&client, MAX_MSGLEN + 1, message.data(), false));
    // A fragmented message must fit the channel's own buffer.
    netchan_t small;
    char out[2000], in[2000];
    Netchan_Setup(NS_CLIENT1, &small, LoopbackAdr(), 0, out, sizeof(out), in, sizeof(in));
    EXPECT_COM_ERROR(ERR_DROP, "\x15Netchan_Transmit: length = 2001",
                     Netchan_Transmit(&small, 2001, message.data(), false));
}

// Message length, number of fragments, length of the last.
struct FragmentCase
{
    int length;
    int fragments;
    int lastLength;
};

TEST_F(NetChanTest, UnreliableFragmentsGoOneACallAndTheLastAdvancesTheSequence)
{
    for (FragmentCase c :
         {FragmentCase{1230, 1, 1230}, FragmentCase{2000, 2, 770}, FragmentCase{MAX_MSGLEN, 27, 788}})
    {
        SCOPED_TRACE(c.length);
        netchan_t sender, receiver;
        std::vector<char> in(MAX_MSGLEN);
        Netchan_Setup(NS_CLIENT1, &sender, LoopbackAdr(), 0, clientOut, sizeof(clientOut), clientIn,
                      sizeof(clientIn));
        Netchan_Setup(NS_SERVER, &receiver, LoopbackAdr(), 0, serverOut, sizeof(serverOut), in.data(),
                      MAX_MSGLEN);
        Bytes message = Pattern(c.length, c.length);
        EXPECT_TRUE(Netchan_Transmit(&sender, c.length, message.data(), false));
        // The caller's buffer may be reused at once.
        Bytes sentMessage = message;
        message.assign(message.size(), 0);
        Bytes delivered;
        for (int i = 0; i < c.fragments; ++i)
        {
            if (i > 0)
            {
                EXPECT_TRUE(Netchan_TransmitNextFragment(&sender));
            }
            EXPECT_EQ(sender.outgoingSequence, i + 1 == c.fragments ? 2 : 1);
            EXPECT_EQ(sender.unsentFragments != 0, i + 1 < c.fragments);
            std::vector<Packet> packets = Take(NS_SERVER);
            ASSERT_EQ(packets.size(), 1u);
            FragmentHeader h = ReadFragmentHeader(packets[0].bytes);
            EXPECT_EQ(h.sequence, static_cast<int>(0x80000001u));
            EXPECT_EQ(h.index, i);
            EXPECT_EQ(h.lastIndex, c.fragments - 1);
            EXPECT_EQ(h.size, 1230);
            EXPECT_EQ(h.length, i + 1 == c.fragments ? c.lastLength : 1230);
            EXPECT_EQ(Process(&receiver, packets[0].bytes, &delivered, MAX_MSGLEN + 4), i + 1 == c.fragments);
        }
        EXPECT_EQ(delivered, sentMessage);
        EXPECT_EQ(receiver.incomingSequence, 1);
        EXPECT_EQ(receiver.fragmentLength, 0);
    }
}

TEST_F(NetChanTest, AMessageWithALostFragmentIsDroppedForTheNextOne)
{
    Bytes first = Pattern(2000, 1), second = Pattern(1500, 2);
    Netchan_Transmit(&client, 2000, first.data(), false);
    Take(NS_SERVER); // fragment 0 is lost
    Netchan_TransmitNextFragment(&client);
    std::vector<Packet> lastOfFirst = Take(NS_SERVER);
    ASSERT_EQ(lastOfFirst.size(), 1u);
    EXPECT_FALSE(Process(&server, lastOfFirst[0].bytes));
    EXPECT_EQ(server.fragmentLength, 770);

    Netchan_Transmit(&client, 1500, second.data(), false);
    Netchan_TransmitNextFragment(&client);
    std::vector<Packet> packets = Take(NS_SERVER);
    ASSERT_EQ(packets.size(), 2u);
    Bytes delivered;
    EXPECT_FALSE(Process(&server, packets[0].bytes));
    EXPECT_EQ(server.fragmentSequence, 2);
    EXPECT_EQ(server.fragmentLength, 1230);
    ASSERT_TRUE(Process(&server, packets[1].bytes, &delivered));
    EXPECT_EQ(delivered, second);
    EXPECT_EQ(server.incomingSequence, 2);
    // The late fragment of the abandoned message is now out of order.
    EXPECT_FALSE(Process(&server, lastOfFirst[0].bytes));
}

TEST_F(NetChanTest, AReassembledMessageTooLargeForTheBufferIsNotDelivered)
{
    Bytes message = Pattern(2000);
    Netchan_Transmit(&client, 2000, message.data(), false);
    Netchan_TransmitNextFragment(&client);
    std::vector<Packet> packets = Take(NS_SERVER);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_FALSE(Process(&server, packets[0].bytes, nullptr, 2003));
    EXPECT_FALSE(Process(&server, packets[1].bytes, nullptr, 2003));
    EXPECT_EQ(server.fragmentLength, 2000);
    EXPECT_EQ(server.incomingSequence, 0);
}

// Sends reliably from the server to the client and returns the fragment indexes each call put out (-1
// for a call that sent nothing).
std::vector<int> SendCalls(netchan_t* chan, int calls)
{
    std::vector<int> sent;
    for (int i = 0; i < calls && chan->unsentFragments; ++i)
    {
        Netchan_TransmitNextFragment(chan);
        std::vector<Packet> packets = Take(NS_CLIENT1);
        EXPECT_LE(packets.size(), 1u);
        sent.push_back(packets.empty() ? -1 : ReadFragmentHeader(packets[0].bytes).index);
    }
    return sent;
}

// The packets the client's channel answers with, handed back to the server's channel.
void ReturnAcks(netchan_t* server)
{
    for (const Packet& ack : Take(NS_SERVER))
        EXPECT_FALSE(Process(server, ack.bytes));
}

TEST_F(NetChanTest, ReliableFragmentsAreResentPassByPassUntilAllAreAcknowledged)
{
    Bytes message = Pattern(4000, 3); // fragments of 1230, 1230, 1230 and 310 bytes
    ASSERT_TRUE(Netchan_Transmit(&server, 4000, message.data(), true));
    std::vector<Packet> first = Take(NS_CLIENT1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ReadFragmentHeader(first[0].bytes).sequence, static_cast<int>(0xC0000001u));
    // Fragment 0 is lost; 1 and 3 arrive and are acknowledged.
    std::vector<Packet> sent;
    for (int i = 0; i < 3; ++i)
    {
        Netchan_TransmitNextFragment(&server);
        std::vector<Packet> p = Take(NS_CLIENT1);
        ASSERT_EQ(p.size(), 1u);
        sent.push_back(p[0]);
    }
    EXPECT_FALSE(Process(&client, sent[0].bytes));
    EXPECT_FALSE(Process(&client, sent[2].bytes));
    std::vector<Packet> acks = Take(NS_SERVER);
    ASSERT_EQ(acks.size(), 2u);
    // An acknowledgement: the receiver's fragment sequence with bits 31 and 29, the acknowledged
    // fragment's header, then the set of fragments that have arrived.
    EXPECT_EQ(BigEndianLong(&acks[1].bytes[0]), static_cast<int>(0xA0000001u));
    EXPECT_EQ(acks[1].bytes[4], 3);
    EXPECT_EQ(BigEndianLong(&acks[1].bytes[10]), 0xA);
    for (const Packet& ack : acks)
        EXPECT_FALSE(Process(&server, ack.bytes));
    EXPECT_EQ(server.fragment_ack[0], 0xAu);

    // Second pass: a call that ends the first pass sends nothing, then 0 and 2 go again.
    EXPECT_EQ(SendCalls(&server, 3), (std::vector<int>{-1, 0, 2}));
    EXPECT_EQ(server.outgoingSequence, 1);
    // The retransmissions are lost too; the third pass sends them once more.
    EXPECT_EQ(SendCalls(&server, 3), (std::vector<int>{-1, 0, 2}));
    Take(NS_CLIENT1);

    Netchan_TransmitNextFragment(&server);
    Netchan_TransmitNextFragment(&server);
    Netchan_TransmitNextFragment(&server);
    std::vector<Packet> third = Take(NS_CLIENT1);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_FALSE(Process(&client, third[0].bytes));
    Bytes delivered;
    ASSERT_TRUE(Process(&client, third[1].bytes, &delivered));
    EXPECT_EQ(delivered, message);
    ReturnAcks(&server);
    // Everything is acknowledged: the next call advances the sequence and sends nothing.
    EXPECT_TRUE(server.unsentFragments);
    EXPECT_TRUE(Netchan_TransmitNextFragment(&server));
    EXPECT_FALSE(server.unsentFragments);
    EXPECT_EQ(server.outgoingSequence, 2);
    EXPECT_TRUE(Take(NS_CLIENT1).empty());

    // A repeat of the delivered message is answered with a full set and not delivered again.
    EXPECT_FALSE(Process(&client, first[0].bytes));
    std::vector<Packet> full = Take(NS_SERVER);
    ASSERT_EQ(full.size(), 1u);
    ASSERT_EQ(full[0].bytes.size(), 26u);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(BigEndianLong(&full[0].bytes[static_cast<size_t>(10 + 4 * w)]), -1);
    EXPECT_EQ(client.incomingSequence, 1);
}

// The send counts are single bytes; past 255 passes every missing fragment must still go once a pass.
TEST_F(NetChanTest, AReliableMessageResentForHundredsOfPassesKeepsItsOrder)
{
    Bytes message = Pattern(3000);
    Netchan_Transmit(&server, 3000, message.data(), true);
    std::vector<Packet> first = Take(NS_CLIENT1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(Process(&client, first[0].bytes));
    ReturnAcks(&server);
    EXPECT_EQ(SendCalls(&server, 2), (std::vector<int>{1, 2}));
    for (int pass = 1; pass < 300; ++pass)
    {
        std::vector<int> calls = SendCalls(&server, 3);
        ASSERT_EQ(calls, (std::vector<int>{-1, 1, 2})) << "pass " << pass;
    }
}

TEST_F(NetChanTest, AFragmentAcknowledgementWithAnOddSizeIsStillApplied)
{
    Bytes message = Pattern(2000);
    Netchan_Transmit(&server, 2000, message.data(), true);
    Take(NS_CLIENT1);
    Bytes ack = FragmentPacket(static_cast<int>(0xA0000001u), 0, 1, 1000, 1230, Bytes(16, 0xFF));
    EXPECT_FALSE(Process(&server, ack));
    EXPECT_NE(ConsoleText().find("] Warning: Invalid fragment size 1000"), std::string::npos);
    EXPECT_TRUE(Netchan_TransmitNextFragment(&server));
    EXPECT_FALSE(server.unsentFragments);
    EXPECT_TRUE(Take(NS_CLIENT1).empty());
}

// A cut-off acknowledgement would read its missing words as all bits set.
TEST_F(NetChanTest, ATruncatedOrStrayAcknowledgementAcknowledgesNothing)
{
    Bytes message = Pattern(2000);
    Netchan_Transmit(&server, 2000, message.data(), true);
    Take(NS_CLIENT1);
    EXPECT_FALSE(Process(&server, FragmentPacket(static_cast<int>(0xA0000001u), 0, 1, 1230, 1230, {})));
    EXPECT_FALSE(
        Process(&server, FragmentPacket(static_cast<int>(0xA0000002u), 0, 1, 1230, 1230, Bytes(16, 0xFF))));
    EXPECT_EQ(server.fragment_ack[0], 0u);
    EXPECT_EQ(SendCalls(&server, 1), (std::vector<int>{1}));
    // A channel that is not sending fragments takes no acknowledgement into its reassembly set.
    EXPECT_FALSE(
        Process(&client, FragmentPacket(static_cast<int>(0xA0000001u), 0, 0, 1230, 1230, Bytes(16, 0xFF))));
    EXPECT_EQ(client.fragment_ack[0], 0u);
}

// A fragment packet's header fields and how many payload bytes follow it.
struct BadFragment
{
    const char* what;
    int index;
    int lastIndex;
    int size;
    int length;
    int payload;
};

TEST_F(NetChanTest, AFragmentOutsideTheSetOrTheBufferIsDroppedWithoutAChange)
{
    const BadFragment cases[] = {
        {"index above 127", 200, 200, 1230, 10, 10},
        {"last index above 127", 0, 130, 1230, 10, 10},
        {"past the 2,048-byte buffer", 1, 1, 1230, 1000, 1000},
        {"longer than the packet", 0, 1, 1230, 50, 10},
        {"negative size", 1, 1, -1230, 10, 10},
        {"negative length", 0, 0, 1230, -1, 0},
        {"header cut off", -1, -1, 0, 0, 0},
    };
    for (const BadFragment& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes packet = c.index < 0 ? Bytes{0x80, 0, 0, 1, 0, 1}
                                   : FragmentPacket(static_cast<int>(0x80000001u), c.index, c.lastIndex,
                                                    c.size, c.length, Pattern(c.payload));
        EXPECT_FALSE(Process(&server, packet));
        EXPECT_EQ(server.fragmentSequence, 0);
        EXPECT_EQ(server.fragmentLength, 0);
        EXPECT_EQ(server.fragment_ack[0] | server.fragment_ack[1] | server.fragment_ack[2] |
                      server.fragment_ack[3],
                  0u);
    }
    // Fragments that each fit but together pass the buffer: the second is refused, and nothing of
    // either is read back from outside the buffer.
    EXPECT_FALSE(
        Process(&server, FragmentPacket(static_cast<int>(0x80000001u), 0, 1, 0, 1100, Pattern(1100))));
    EXPECT_EQ(server.fragmentLength, 1100);
    EXPECT_FALSE(
        Process(&server, FragmentPacket(static_cast<int>(0x80000001u), 1, 1, 0, 1100, Pattern(1100))));
    EXPECT_EQ(server.fragmentLength, 1100);
    EXPECT_EQ(server.incomingSequence, 0);
}

TEST_F(NetChanTest, OutOfBandPacketsStartWithFourFFBytes)
{
    ASSERT_TRUE(NET_OutOfBandPrint(NS_SERVER, LoopbackAdr(), "infoResponse\n"));
    Bytes data{1, 2, 3};
    ASSERT_TRUE(NET_OutOfBandData(NS_CLIENT1, LoopbackAdr(), data.data(), 3));
    std::vector<Packet> atClient = Take(NS_CLIENT1), atServer = Take(NS_SERVER);
    ASSERT_EQ(atClient.size(), 1u);
    ASSERT_EQ(atServer.size(), 1u);
    std::string text = "\xFF\xFF\xFF\xFFinfoResponse\n"; // the terminating zero is not sent
    EXPECT_EQ(atClient[0].bytes, Bytes(text.begin(), text.end()));
    EXPECT_EQ(atServer[0].bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}));

    std::string tooLong(32764, 'a');
    EXPECT_FALSE(NET_OutOfBandPrint(NS_SERVER, LoopbackAdr(), tooLong.c_str()));
    // Longer than a loopback packet: the transport's refusal is the result.
    std::string overPacket(1260, 'a');
    EXPECT_FALSE(NET_OutOfBandPrint(NS_SERVER, LoopbackAdr(), overPacket.c_str()));
    EXPECT_TRUE(Take(NS_CLIENT1).empty());
}

TEST_F(NetChanTest, AddressesCompareByTypeThenPortOrHandle)
{
    netadr_t loop0 = LoopbackAdr(0), loop1 = LoopbackAdr(1), ipA{}, ipB{}, bad{};
    ipA.type = ipB.type = NA_IP;
    ipA.addrHandleIndex = 3;
    ipB.addrHandleIndex = 5;
    ipB.port = 99;
    bad.type = NA_BAD;
    EXPECT_TRUE(NET_CompareAdr(loop0, loop1));
    EXPECT_FALSE(NET_CompareBaseAdr(loop0, loop1));
    EXPECT_EQ(NET_CompareBaseAdrSigned(&loop0, &loop1), -1);
    EXPECT_EQ(NET_CompareAdrSigned(&ipA, &ipB), -2);
    EXPECT_EQ(NET_CompareBaseAdrSigned(&ipB, &ipA), 2);
    EXPECT_EQ(NET_CompareAdrSigned(&ipA, &loop0), NA_IP - NA_LOOPBACK);
    EXPECT_TRUE(NET_CompareAdr(bad, bad));
    EXPECT_NE(ConsoleText().find("NET_CompareAdrSigned: bad address type"), std::string::npos);
    EXPECT_TRUE(NET_CompareBaseAdr(bad, bad));
    EXPECT_NE(ConsoleText().find("NET_CompareBaseAdrSigned: bad address type"), std::string::npos);

    netadr_t bot{};
    bot.type = NA_BOT;
    netadr_t ip{
        NA_IP, {192, 168, 1, 2}, static_cast<unsigned short>((28960 >> 8) | ((28960 & 0xFF) << 8)), 0};
    EXPECT_STREQ(NET_AdrToString(loop1), "loopback");
    EXPECT_STREQ(NET_AdrToString(bot), "unknown");
    EXPECT_STREQ(NET_AdrToString(ip), "192.168.1.2:28960");
    EXPECT_TRUE(NET_IsLocalAddress(loop0));
    EXPECT_TRUE(NET_IsLocalAddress(bot));
    EXPECT_FALSE(NET_IsLocalAddress(ip));
}

TEST_F(NetChanTest, ShowPacketsPrintsLoopbackPeersOnlyAtTwo)
{
    Bytes message = Pattern(10);
    Dvar_SetIntByName("showpackets", 1);
    Dvar_SetBoolByName("packetDebug", true);
    Netchan_Transmit(&client, 10, message.data(), false);
    std::string text = ConsoleText(CON_CHANNEL_SYSTEM);
    EXPECT_EQ(text, "Adding 10 byte payload to packet\nSending 14 byte packet\n");
    Dvar_SetIntByName("showpackets", 2);
    Dvar_SetBoolByName("packetDebug", false);
    Netchan_Transmit(&client, 10, message.data(), false);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "[client1] send->0.0.0.0 (  14 bytes) : s=2 ack=0\n");
    Bytes big = Pattern(1300);
    Netchan_Transmit(&client, 1300, big.data(), false);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "[client1] send 1240 : s=3 fragment=0,1230\n");
    Take(NS_SERVER);
}

TEST_F(NetChanTest, ProfilingFollowsNetProfileAtTheNextChannelOperation)
{
    Run("net_dumpprofile\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_DONT_FILTER),
              "Network profiling is not on. Set net_profile to turn on network profiling\n");
    Dvar_SetIntByName("net_profile", 1);
    Dvar_SetIntByName("net_showprofile", 2);
    Bytes message = Pattern(10);
    Netchan_Transmit(&client, 10, message.data(), false);
    // No server runs here, so the client's channel is the one profiled.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "Net Profiling turned on: client1\n[client1] send: 14\n");
    EXPECT_EQ(net_iProfilingOn, 1);
    EXPECT_EQ(client.prof.send.iCurrPacket, 1);
    EXPECT_EQ(client.prof.send.packets[1].iSize, 14);
    Run("net_dumpprofile\n");
    EXPECT_EQ(ConsoleText(), "");
    Dvar_SetIntByName("net_profile", 0);
    Netchan_Transmit(&client, 10, message.data(), false);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "Net Profiling turned off\n");
    EXPECT_EQ(client.prof.send.iCurrPacket, 0);
    Take(NS_SERVER);
}
// The client's side writes from its thread while the server's side reads from its own: every packet
// arrives once, in order, and a full queue only makes the writer try again.
TEST_F(NetChanTest, OneWriterThreadAndOneReaderThreadShareAQueue)
{
    constexpr int COUNT = 5000;
    // The refusals of a full queue print from the writer's thread; the console is not shared here.
    com_printsDroppedForTest = true;
    std::thread writer(
        []
        {
            for (int i = 0; i < COUNT; ++i)
            {
                unsigned char b[4] = {static_cast<unsigned char>(i >> 24),
                                      static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                                      static_cast<unsigned char>(i)};
                while (!NET_SendLoopPacket(NS_CLIENT1, 4, b, LoopbackAdr()))
                    std::this_thread::yield();
            }
        });
    unsigned char buf[MAX_PACKETLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    int next = 0;
    bool inOrder = true;
    while (next < COUNT)
    {
        if (!NET_GetLoopPacket(NS_SERVER, &from, &msg))
        {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && msg.cursize == 4 && BigEndianLong(buf) == next;
        ++next;
    }
    writer.join();
    com_printsDroppedForTest = false;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(NET_GetLoopPacket(NS_SERVER, &from, &msg), 0);
}
} // namespace
