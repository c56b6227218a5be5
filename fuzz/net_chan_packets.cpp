// Reads arbitrary bytes as the packets that reach the server side of the loopback: each goes through
// the queue as the server's packet loop takes it, connectionless ones (first long -1) on through the
// deferred queue to the client's side, the others into the server's channel with its 2,048-byte
// reassembly buffer, which may be sending a reliable fragmented message of its own whose
// acknowledgements they are. A whole message the channel delivers is read to its end.
//
// Input: byte 0 picks the channel's start (bit 0: a reliable message is going out); then packets, each a
// big-endian 16-bit length followed by that many bytes.
#include "core/com_print.h"
#include "fuzz_engine.h"
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/net_loopback.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned char s_packetBuf[MAX_MSGLEN]; // the server's receiving buffer, as the packet loop's
unsigned char s_clientBuf[MAX_MSGLEN]; // the client's, for what reaches its side
char s_outgoing[MAX_MSGLEN];           // the client record's unsent-fragment buffer
char s_incoming[2048];                 // and its reassembly buffer
unsigned char s_message[MAX_MSGLEN];   // the server's own reliable message

void NetChanFuzz_DrainClientSide()
{
    msg_t msg;
    netadr_t from;
    MSG_Init(&msg, s_clientBuf, sizeof(s_clientBuf));
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
    }
    while (NET_GetDeferredClientPacket(&from, &msg))
    {
    }
}

void NetChanFuzz_Receive(netchan_t* chan)
{
    msg_t msg;
    netadr_t from;
    MSG_Init(&msg, s_packetBuf, sizeof(s_packetBuf));
    while (NET_GetLoopPacket(NS_SERVER, &from, &msg))
    {
        MSG_BeginReading(&msg);
        if (msg.cursize >= 4 && MSG_ReadLong(&msg) == -1)
        {
            NET_DeferPacketToClient(&from, &msg);
            continue;
        }
        if (Netchan_Process(chan, &msg))
        {
            while (MSG_ReadByte(&msg) != -1)
            {
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        for (int i = 0; i < MAX_MSGLEN; ++i)
            s_message[i] = static_cast<unsigned char>(i);
        started = true;
    }
    if (size < 1)
        return 0;
    netadr_t peer{};
    peer.type = NA_LOOPBACK;
    netchan_t chan;
    Netchan_Setup(NS_SERVER, &chan, peer, 0, s_outgoing, sizeof(s_outgoing), s_incoming, sizeof(s_incoming));
    if (data[0] & 1)
        Netchan_Transmit(&chan, 5000, s_message, true);
    NetChanFuzz_DrainClientSide();
    size_t pos = 1;
    while (pos + 2 <= size)
    {
        size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (length > size - pos)
            length = size - pos;
        // What the client's side can put in a packet; longer payloads are refused by the transport.
        NET_SendLoopPacket(NS_CLIENT1, static_cast<int>(length), data + pos, peer);
        pos += length;
        NetChanFuzz_Receive(&chan);
        if (chan.unsentFragments)
            Netchan_TransmitNextFragment(&chan);
        NetChanFuzz_DrainClientSide();
    }
    return 0;
}
