// The client loop's per-level memory and cinematics, with the least behaviour until the client loop is
// built: the per-level blocks are the client's two records and the server's client slots, and no
// cinematic plays.
#include "client/client.h"

#include "core/call_trace.h"
#include "server/sv_local.h"

#include <cstring>

int gInitialSaveState;

// The per-level client blocks are held while the server's client slots are.
void CL_AllocatePerLocalClientMemory()
{
    COM_TRACE_CALL();
    static clientActive_t s_clients[CL_MAX_LOCAL_CLIENTS];
    static clientConnection_t s_clientConnections[CL_MAX_LOCAL_CLIENTS];
    if (!svs.clients)
        SV_AllocateClientMemory();
    if (!clients)
    {
        clients = s_clients;
        clientConnections = s_clientConnections;
        std::memset(static_cast<void*>(clients), 0, sizeof(s_clients));
        std::memset(static_cast<void*>(clientConnections), 0, sizeof(s_clientConnections));
    }
}

void CL_FreePerLocalClientMemory()
{
    COM_TRACE_CALL();
    clients = nullptr;
    clientConnections = nullptr;
    SV_FreeClientMemory();
}

