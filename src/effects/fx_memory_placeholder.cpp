// The effects system's per-local-client memory, with the least behaviour until effects are built: no
// effect runs, so nothing is taken or released. The calls are recorded for the client's tests.
#include "effects/fx_memory.h"

#include "core/call_trace.h"

void FX_AllocateClientMemory(int maxLocalClients)
{
    COM_TRACE_CALL();
}

void FX_FreeClientMemory()
{
    COM_TRACE_CALL();
}
