// The loopback queues as a test sees them between frames.
#include "support/sv_test_loopback.h"

#include "server/net_loopback.h"
#include "server/server.h" // msg_t, MSG_Init

#include <cassert>
#include <utility>

namespace
{
// The bytes join high byte first, as unsigned values, so a top byte of 128 or more reaches the
// sign bit without signed overflow. With fewer than four bytes left the result is 0, so a cut-off
// packet counts as a channel packet.
int ReadLong(const std::vector<unsigned char>& bytes, size_t at)
{
    if (bytes.size() < at + 4)
        return 0;
    return static_cast<int>(static_cast<unsigned int>(bytes[at]) << 24 |
                            static_cast<unsigned int>(bytes[at + 1]) << 16 |
                            static_cast<unsigned int>(bytes[at + 2]) << 8 | bytes[at + 3]);
}

loopmsg_t& Slot(netsrc_t side, int index)
{
    // index is added to get before the modulo, so a queue that crosses the end of the array goes
    // on at slot 0. The caller keeps index below the queued count.
    loopback_t& queue = loopbacks[side];
    return queue.msgs[static_cast<unsigned int>(queue.get.load() + index) % MAX_LOOPBACK];
}
} // namespace

int TestLoopPacket::Header() const
{
    return ReadLong(payload, 0);
}

bool TestLoopPacket::Fragment() const
{
    const unsigned int header = static_cast<unsigned int>(Header());
    return !Connectionless() && (header & FRAGMENT_BIT) && !(header & FRAGMENT_ACK_BIT);
}

bool TestLoopPacket::FragmentAck() const
{
    const unsigned int header = static_cast<unsigned int>(Header());
    // A connectionless header of -1 has every bit set and would pass for an acknowledgement
    // without the first test.
    return !Connectionless() && (header & FRAGMENT_BIT) && (header & FRAGMENT_ACK_BIT);
}

int TestLoopPacket::Sequence() const
{
    return Fragment() || FragmentAck() ? Header() & FRAGMENT_SEQUENCE_MASK : Header();
}

int TestLoopPacket::FragmentIndex() const
{
    return payload.size() > 4 ? payload[4] : -1;
}

int TestLoop_Queued(netsrc_t side)
{
    const loopback_t& queue = loopbacks[side];
    return queue.send.load() - queue.get.load();
}

std::vector<TestLoopPacket> TestLoop_Packets(netsrc_t side)
{
    std::vector<TestLoopPacket> packets;
    for (int i = 0; i < TestLoop_Queued(side); ++i)
    {
        const loopmsg_t& slot = Slot(side, i);
        // datalen counts the side byte at data[0], so five stored bytes give a payload of four.
        packets.push_back({std::vector<unsigned char>(slot.data + 1, slot.data + slot.datalen)});
    }
    return packets;
}

int TestLoop_ChannelPacket(netsrc_t side, int k)
{
    std::vector<TestLoopPacket> packets = TestLoop_Packets(side);
    // k falls only on channel packets, but the result counts every packet, as TestLoop_Drop and
    // TestLoop_Swap expect: with one connectionless packet ahead of two channel packets, k = 1
    // gives 2.
    for (size_t i = 0; i < packets.size(); ++i)
        if (!packets[i].Connectionless() && k-- == 0)
            return static_cast<int>(i);
    return -1;
}

int TestLoop_ChannelPackets(netsrc_t side)
{
    int count = 0;
    for (const TestLoopPacket& p : TestLoop_Packets(side))
        if (!p.Connectionless())
            ++count;
    return count;
}

void TestLoop_DrainAll()
{
    static unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    netadr_t from;
    for (netsrc_t sock : {NS_CLIENT1, NS_SERVER})
    {
        MSG_Init(&msg, buf, sizeof(buf));
        while (NET_GetLoopPacket(sock, &from, &msg))
        {
        }
    }
    MSG_Init(&msg, buf, sizeof(buf));
    while (NET_GetDeferredClientPacket(&from, &msg))
    {
    }
}

void TestLoop_Drop(netsrc_t side, int index)
{
    const int queued = TestLoop_Queued(side);
    assert(index >= 0 && index < queued);
    // Whole slots are copied down and send steps back while get stays: dropping 0 of three moves 1
    // to 0 and 2 to 1.
    for (int i = index; i + 1 < queued; ++i)
        Slot(side, i) = Slot(side, i + 1);
    loopbacks[side].send.fetch_sub(1);
}

void TestLoop_Swap(netsrc_t side, int a, int b)
{
    assert(a >= 0 && a < TestLoop_Queued(side) && b >= 0 && b < TestLoop_Queued(side));
    std::swap(Slot(side, a), Slot(side, b));
}
