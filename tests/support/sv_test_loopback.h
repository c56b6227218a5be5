// The loopback queues as a test sees them between frames, while neither side reads or writes: what waits
// in a queue, and a lost or a late packet made from it.
#pragma once

#include "server/net_chan.h"

#include <vector>

// One packet waiting in a queue, as the receiver will take it (the side byte removed).
struct TestLoopPacket
{
    std::vector<unsigned char> payload;

    // The first long: the channel sequence with its fragment bits, or -1 for a connectionless packet.
    int Header() const;
    bool Connectionless() const { return Header() == -1; }
    bool Fragment() const; // a fragment of a message (not an acknowledgement)
    bool FragmentAck() const;
    int Sequence() const;      // the low 29 bits of the header for fragments and acknowledgements
    int FragmentIndex() const; // of a fragment or an acknowledgement
};

// Packets waiting in the queue read by side (NS_CLIENT1 or NS_SERVER), oldest first.
int TestLoop_Queued(netsrc_t side);
std::vector<TestLoopPacket> TestLoop_Packets(netsrc_t side);
// The position of the k-th channel packet waiting (connectionless ones passed over); -1 when there are
// fewer, and their count.
int TestLoop_ChannelPacket(netsrc_t side, int k);
int TestLoop_ChannelPackets(netsrc_t side);
// Every packet waiting for either side and every deferred connectionless packet is taken away unread.
void TestLoop_DrainAll();
// The packet at position index (0 the oldest) is lost: the later ones move up.
void TestLoop_Drop(netsrc_t side, int index);
// The packets at positions a and b change places: the later one arrives first.
void TestLoop_Swap(netsrc_t side, int a, int b);
