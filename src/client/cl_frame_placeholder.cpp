// The client loop's side of the server's map spawns and shutdowns, with the least behaviour until the
// client loop is built: the per-level blocks are the server's client slots, the load steps leave their
// call in the call trace.
#include "client/client.h"

#include "core/call_trace.h"
#include "server/sv_local.h"

int gInitialSaveState;

// The per-level client blocks are held while the server's client slots are.
void CL_AllocatePerLocalClientMemory()
{
    COM_TRACE_CALL();
    if (!svs.clients)
        SV_AllocateClientMemory();
}

void CL_FreePerLocalClientMemory()
{
    COM_TRACE_CALL();
    SV_FreeClientMemory();
}

void CL_InitLoad(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
}

void CL_MapLoading(const char* mapname, bool restart)
{
    COM_TRACE_CALL();
}

void CL_StartLoading(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
}
