// The loopback queues between the client and the server sides, and the queue of connectionless packets
// the server defers to the client. A queue never overwrites a packet its reader has not taken: a full
// queue refuses the packet and says so, since a channel that loses packets silently cannot tell a peer
// that stopped reading from one that has nothing to say.
#include "server/net_loopback.h"

#include "core/com_print.h"
#include "server/msg.h"

#include <cstring>

loopback_t loopbacks[2];
DeferredQueue deferredQueue;

namespace
{
// Packets queued and not yet taken; the counters wrap together, so their difference stays right.
template <class Queue> int NET_QueuedCount(const Queue& q)
{
    return static_cast<int>(static_cast<unsigned int>(q.send.load(std::memory_order_acquire)) -
                            static_cast<unsigned int>(q.get.load(std::memory_order_acquire)));
}

// The slot the writer fills next, or null when the queue is full.
template <class Queue> auto* NET_NextFreeSlot(Queue& q)
{
    if (NET_QueuedCount(q) >= MAX_LOOPBACK)
        return static_cast<decltype(&q.msgs[0])>(nullptr);
    unsigned int send = static_cast<unsigned int>(q.send.load(std::memory_order_relaxed));
    return &q.msgs[send % MAX_LOOPBACK];
}

template <class Queue> void NET_Publish(Queue& q)
{
    q.send.fetch_add(1, std::memory_order_release);
}

template <class Queue> auto* NET_OldestSlot(Queue& q)
{
    if (NET_QueuedCount(q) <= 0)
        return static_cast<decltype(&q.msgs[0])>(nullptr);
    unsigned int get = static_cast<unsigned int>(q.get.load(std::memory_order_relaxed));
    return &q.msgs[get % MAX_LOOPBACK];
}

template <class Queue> void NET_Release(Queue& q)
{
    q.get.fetch_add(1, std::memory_order_release);
}
} // namespace

int NET_SendLoopPacket(netsrc_t sock, int length, const void* data, netadr_t to)
{
    unsigned char buf[MAX_PACKETLEN];
    msg_t packet;
    MSG_Init(&packet, buf, sizeof(buf));
    MSG_WriteByte(&packet, sock);
    MSG_WriteData(&packet, data, length);
    if (packet.overflowed)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_SendLoopPacket: %i byte payload does not fit a packet\n", length);
        return 0;
    }
    // The server's packets go to the queue of the client numbered by the address.
    int receiver = sock == NS_CLIENT1 ? int(NS_SERVER) : int(to.port);
    if (sock != NS_CLIENT1 && to.port >= NS_MAXCLIENTS)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_SendLoopPacket: no local client %i\n", receiver);
        return 0;
    }
    loopback_t& queue = loopbacks[receiver];
    loopmsg_t* slot = NET_NextFreeSlot(queue);
    if (!slot)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_SendLoopPacket: %s queue is full\n", netsrcString[receiver]);
        return 0;
    }
    memcpy(slot->data, packet.data, static_cast<size_t>(packet.cursize));
    slot->datalen = packet.cursize;
    slot->port = 0;
    NET_Publish(queue);
    return 1;
}

int NET_GetLoopPacket(netsrc_t sock, netadr_t* net_from, msg_t* net_message)
{
    return NET_GetLoopPacket_Real(sock, net_from, net_message);
}

int NET_GetLoopPacket_Real(netsrc_t sock, netadr_t* net_from, msg_t* net_message)
{
    loopback_t& queue = loopbacks[sock];
    for (const loopmsg_t* slot; (slot = NET_OldestSlot(queue)) != nullptr; NET_Release(queue))
    {
        if (slot->datalen > net_message->maxsize)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "NET_GetLoopPacket: %i byte packet dropped, the buffer holds %i\n",
                       slot->datalen, net_message->maxsize);
            continue;
        }
        // The side byte in front of the payload is not needed: the queue tells the side.
        int length = slot->datalen - 1;
        memcpy(net_message->data, slot->data + 1, static_cast<size_t>(length));
        net_message->cursize = length;
        memset(net_from, 0, sizeof(*net_from));
        net_from->type = NA_LOOPBACK;
        net_from->port = static_cast<unsigned short>(slot->port);
        NET_Release(queue);
        return 1;
    }
    return 0;
}

void NET_DeferPacketToClient(netadr_t* net_from, msg_t* net_message)
{
    if (net_message->cursize < 0 || net_message->cursize > MAX_PACKETLEN)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_DeferPacketToClient: %i byte packet is too large to defer\n",
                   net_message->cursize);
        return;
    }
    DeferredMsg* slot = NET_NextFreeSlot(deferredQueue);
    if (!slot)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_DeferPacketToClient: queue is full, packet dropped\n");
        return;
    }
    slot->addr = *net_from;
    memcpy(slot->data, net_message->data, static_cast<size_t>(net_message->cursize));
    slot->datalen = net_message->cursize;
    NET_Publish(deferredQueue);
}

int NET_GetDeferredClientPacket(netadr_t* net_from, msg_t* net_message)
{
    for (const DeferredMsg* slot; (slot = NET_OldestSlot(deferredQueue)) != nullptr;
         NET_Release(deferredQueue))
    {
        if (slot->datalen > net_message->maxsize)
        {
            Com_Printf(CON_CHANNEL_SYSTEM,
                       "NET_GetDeferredClientPacket: %i byte packet dropped, the buffer holds %i\n",
                       slot->datalen, net_message->maxsize);
            continue;
        }
        memcpy(net_message->data, slot->data, static_cast<size_t>(slot->datalen));
        net_message->cursize = slot->datalen;
        *net_from = slot->addr;
        NET_Release(deferredQueue);
        return 1;
    }
    return 0;
}
