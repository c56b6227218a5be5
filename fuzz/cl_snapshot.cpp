// Reads arbitrary bytes as the client reads server messages carrying snapshots: two messages in a row
// behind a kept all-zero base, each through the client's own reader; every state a snapshot the client
// hands out names is read from the server's store.
#include "fuzz/fuzz_engine.h"

#include "client/cl_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "server/msg.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int FUZZ_MESSAGE_NUM = 10;

unsigned char g_message[MAX_MSGLEN];
volatile int g_sink;

// The server's record of each message: lists at the slots the inputs are likeliest to name.
void SetUpServer(client_t* server)
{
    for (int i = 0; i < NUM_SNAPSHOT_ENTITIES; ++i)
        svs.snapshotEntities[0][i].number = i & 1023;
    for (int i = 0; i < NUM_SNAPSHOT_CLIENTS; ++i)
        svs.snapshotClients[0][i].clientIndex = i;
    for (int i = 0; i < NUM_SNAPSHOT_ACTORS; ++i)
        svs.snapshotActors[0][i].actorIndex = i & 31;
    for (int m = 0; m < PACKET_BACKUP; ++m)
    {
        clientSnapshot_t& frame = server->frames[m];
        frame.first_entity = NUM_SNAPSHOT_ENTITIES + m * 512;
        frame.num_entities = m;
        frame.first_client = m;
        frame.num_clients = 1;
        frame.first_actor = 0;
        frame.num_actors = m;
    }
    svs.nextSnapshotEntities[0] = NUM_SNAPSHOT_ENTITIES + 4 * 512;
    svs.nextSnapshotClients[0] = 4;
    svs.nextSnapshotActors[0] = 4;
}

void TouchStates()
{
    snapshot_s snap;
    if (!CL_GetSnapshot(0, clients->snap.messageNum, &snap))
        return;
    int sum = 0;
    for (int i = 0; i < snap.numEntities; ++i)
        sum += CL_GetSnapshotEntity(&snap, i)->number;
    for (int i = 0; i < snap.numClients; ++i)
        sum += CL_GetSnapshotClient(&snap, i)->clientIndex;
    for (int i = 0; i < snap.numActors; ++i)
        sum += CL_GetSnapshotActor(&snap, i)->actorIndex;
    g_sink = sum;
}

void ParseOne(msg_t* msg, int messageNum, client_t* server)
{
    clientConnections->serverMessageSequence = messageNum;
    server->header.netchan.outgoingSequence = messageNum + 1;
    const int before = clients->snap.messageNum;
    CL_ParseServerMessage(0, msg);
    if (clients->snap.messageNum != before)
        TouchStates();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<clientActive_t> cl;
    static std::unique_ptr<clientConnection_t> clc;
    static std::unique_ptr<client_t> server;
    if (!cl)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
        cl.reset(new clientActive_t{});
        clc.reset(new clientConnection_t{});
        server.reset(new client_t{});
        clients = cl.get();
        clientConnections = clc.get();
        svs.clients = server.get();
        SetUpServer(server.get());
    }
    if (size > sizeof(g_message))
        return 0;
    memcpy(g_message, data, size);
    memset(static_cast<void*>(cl.get()), 0, sizeof(*cl));
    memset(static_cast<void*>(clc.get()), 0, sizeof(*clc));
    cl->gameState.dataCount = 1;

    // The client keeps the snapshot of the message before, an all-zero player state.
    clSnapshot_t& base = cl->snapshots[(FUZZ_MESSAGE_NUM - 1) & CL_SNAPSHOT_MASK];
    base.valid = 1;
    base.messageNum = FUZZ_MESSAGE_NUM - 1;
    base.deltaNum = -1;
    base.ps.viewlocked_entNum = 1023;
    cl->snap = base;

    // The input is two messages: a 16-bit length, the first, then the second.
    if (size < 2)
        return 0;
    const int first = std::min<int>(static_cast<int>(size) - 2, g_message[0] | g_message[1] << 8);
    try
    {
        ComErrorSite site;
        msg_t msg;
        MSG_Init(&msg, g_message + 2, first);
        msg.cursize = first;
        ParseOne(&msg, FUZZ_MESSAGE_NUM, server.get());
        MSG_Init(&msg, g_message + 2 + first, static_cast<int>(size) - 2 - first);
        msg.cursize = static_cast<int>(size) - 2 - first;
        ParseOne(&msg, FUZZ_MESSAGE_NUM + 1, server.get());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
