// Feeds arbitrary bytes to the server's packet entry as the text of a connectionless packet (the four
// 0xFF bytes, then the input whole), with a local player in the game so that status queries list it and
// the system-link info query is answered. Every run starts from the same server: the player's slot and
// the connection challenges are set up afresh, so that what one input changed (a challenge issued, a
// slot taken) does not reach the next. What the server answers, and what it hands on to the client side,
// is taken from the loopback queues after each run.
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz_engine.h"
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int OOB_MARK_SIZE = 4;

client_t s_client;
unsigned char s_packet[MAX_MSGLEN];
unsigned char s_drain[MAX_MSGLEN];

void SvFuzz_Start()
{
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Fuzz_ResetRegistry(
        []
        {
            Netchan_Init(0);
            SV_RegisterDvars();
            Dvar_RegisterBool("onlinegame", true, 0, "");
            Dvar_RegisterBool("systemlink", true, 0, "");
            Dvar_RegisterBool("splitscreen", false, 0, "");
        });
    svs.clients = &s_client;
}

// The local player in the game, and no challenge issued yet.
void SvFuzz_ResetServer()
{
    memset(static_cast<void*>(&s_client), 0, sizeof(s_client));
    netadr_t local{};
    local.type = NA_LOOPBACK;
    s_client.header.state = CS_ACTIVE;
    Netchan_Setup(
        NS_SERVER, &s_client.header.netchan, local, 0,
        reinterpret_cast<char*>(s_client.netchanOutgoingBuffer), sizeof(s_client.netchanOutgoingBuffer),
        reinterpret_cast<char*>(s_client.netchanIncomingBuffer), sizeof(s_client.netchanIncomingBuffer));
    strcpy(s_client.name, "player");
    s_client.ping = 50;
    memset(static_cast<void*>(svs.challenges), 0, sizeof(svs.challenges));
}

// The answers and the packets handed on are read by the client side; here they are only let go.
void SvFuzz_DrainClientSide()
{
    msg_t msg;
    netadr_t from;
    MSG_Init(&msg, s_drain, sizeof(s_drain));
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
    }
    while (NET_GetDeferredClientPacket(&from, &msg))
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        SvFuzz_Start();
        started = true;
    }
    SvFuzz_ResetServer();
    const size_t length = size < MAX_MSGLEN - OOB_MARK_SIZE ? size : MAX_MSGLEN - OOB_MARK_SIZE;
    memset(s_packet, 0xFF, OOB_MARK_SIZE);
    if (length)
        memcpy(s_packet + OOB_MARK_SIZE, data, length);
    msg_t msg;
    MSG_Init(&msg, s_packet, sizeof(s_packet));
    msg.cursize = static_cast<int>(OOB_MARK_SIZE + length);
    netadr_t from{};
    from.type = NA_LOOPBACK;
    // A request the connection code refuses may end the level: that is an answer, not a fault.
    try
    {
        ComErrorSite site;
        SV_PacketEvent(from, &msg);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    SvFuzz_DrainClientSide();
    return 0;
}
