// Feeds arbitrary bytes to the client's packet entry as the text of a connectionless packet (the four
// 0xFF bytes, then the input whole), once from the server the client connects to and once from another
// address, in each connection state the client answers in. Every run starts from the same client: the
// connection record and the state are set afresh, so that what one input changed (a challenge taken, a
// channel set up) does not reach the next; what the client sends back is taken from the loopback queue.
#include "client/cl_main.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "fuzz_engine.h"
#include "render/r_dvars.h"
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/net_loopback.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int OOB_MARK_SIZE = 4;

clientActive_t s_client;
clientConnection_t s_connection;
unsigned char s_packet[MAX_MSGLEN];
unsigned char s_drain[MAX_MSGLEN];

void ClFuzz_Start()
{
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Fuzz_ResetRegistry(
        []
        {
            Netchan_Init(0);
            cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 1, 0, "");
            Dvar_RegisterInt("sv_paused", 0, 0, 2, 0, "");
            CL_InitOnceForAllClients();
            // The client's start-up registers the renderer next; a new map's answer draws a frame, which
            // reads the renderer's settings.
            R_RegisterDvars();
        });
    clients = &s_client;
    clientConnections = &s_connection;
    cl_maxLocalClients = 1;
    CL_Init(0);
}

netadr_t ClFuzz_Server()
{
    netadr_t adr{};
    adr.type = NA_LOOPBACK;
    return adr;
}

void ClFuzz_Reset(connstate_t state)
{
    memset(static_cast<void*>(&s_client), 0, sizeof(s_client));
    memset(static_cast<void*>(&s_connection), 0, sizeof(s_connection));
    clientUIActives[0].active = true;
    clientUIActives[0].isRunning = true;
    clientUIActives[0].connectionState = state;
    s_connection.serverAddress = ClFuzz_Server();
    if (state >= CA_CONNECTED)
        Netchan_Setup(NS_CLIENT1, &s_connection.netchan, ClFuzz_Server(), 0,
                      reinterpret_cast<char*>(s_connection.netchanOutgoingBuffer),
                      sizeof(s_connection.netchanOutgoingBuffer),
                      reinterpret_cast<char*>(s_connection.netchanIncomingBuffer),
                      sizeof(s_connection.netchanIncomingBuffer));
}

void ClFuzz_Drain()
{
    msg_t msg;
    netadr_t from;
    MSG_Init(&msg, s_drain, sizeof(s_drain));
    while (NET_GetLoopPacket(NS_SERVER, &from, &msg))
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        ClFuzz_Start();
        started = true;
    }
    const size_t length = size < MAX_MSGLEN - OOB_MARK_SIZE ? size : MAX_MSGLEN - OOB_MARK_SIZE;
    netadr_t foreign{};
    foreign.type = NA_IP;
    foreign.ip[0] = 10;
    foreign.addrHandleIndex = 3;
    for (connstate_t state : {CA_DISCONNECTED, CA_CONNECTING, CA_CHALLENGING, CA_CONNECTED, CA_ACTIVE})
    {
        for (netadr_t from : {ClFuzz_Server(), foreign})
        {
            ClFuzz_Reset(state);
            memset(s_packet, 0xFF, OOB_MARK_SIZE);
            if (length)
                memcpy(s_packet + OOB_MARK_SIZE, data, length);
            msg_t msg;
            MSG_Init(&msg, s_packet, sizeof(s_packet));
            msg.cursize = static_cast<int>(OOB_MARK_SIZE + length);
            // An answer that ends the level (an error or a disconnect from the server) is an answer, not
            // a fault.
            try
            {
                ComErrorSite site;
                CL_PacketEvent(0, from, &msg, 0);
            }
            catch (const ComErrorUnwind&)
            {
                com_errorEntered = 0;
            }
            ClFuzz_Drain();
        }
    }
    return 0;
}
