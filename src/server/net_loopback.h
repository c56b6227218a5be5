// The in-process transport: one packet queue per receiving side, and the queue of connectionless
// packets the server hands on to the client. Each queue has one writing and one reading thread.
#pragma once

#include "server/net_chan.h"

#include <atomic>

struct msg_t;

constexpr int MAX_LOOPBACK = 16; // packets a queue holds

struct loopmsg_t
{
    unsigned char data[MAX_PACKETLEN];
    int datalen;
    int port; // the sender's client number, stored into the receiver's source address
};

// get and send count packets taken and queued; slot = counter mod MAX_LOOPBACK. Only the reader moves
// get and only the writer send, and a slot is published by the store to send, so the queue holds at
// most MAX_LOOPBACK packets and neither side ever touches a slot the other is using.
struct loopback_t
{
    loopmsg_t msgs[MAX_LOOPBACK];
    std::atomic<int> get;
    std::atomic<int> send;
};

struct DeferredMsg
{
    netadr_t addr; // the packet's source
    unsigned char data[MAX_PACKETLEN];
    int datalen;
};

struct DeferredQueue
{
    DeferredMsg msgs[MAX_LOOPBACK];
    std::atomic<int> get;
    std::atomic<int> send;
};

// Indexed by the receiving side: 0 is read by the client, 1 by the server.
extern loopback_t loopbacks[2];
// Written by the server thread, read by the main thread.
extern DeferredQueue deferredQueue;

// Queues one packet from sock: from the client to the server's queue, from the server to the queue of
// client to.port. 1 when queued; 0, with a print, when the payload is over MAX_PACKETLEN - 1 bytes or
// the queue is full (its reader MAX_LOOPBACK packets behind).
int NET_SendLoopPacket(netsrc_t sock, int length, const void* data, netadr_t to);
// 1 when a packet of sock's queue was taken into net_message (cursize set) with its source in
// net_from; 0 when the queue is empty. A packet that net_message cannot hold is dropped with a print.
int NET_GetLoopPacket(netsrc_t sock, netadr_t* net_from, msg_t* net_message);
int NET_GetLoopPacket_Real(netsrc_t sock, netadr_t* net_from, msg_t* net_message);
// Keeps a copy of a received connectionless packet for the client's side; a packet over MAX_PACKETLEN
// bytes or a full queue is dropped with a print.
void NET_DeferPacketToClient(netadr_t* net_from, msg_t* net_message);
int NET_GetDeferredClientPacket(netadr_t* net_from, msg_t* net_message);
