// The client loop's side of the server's map spawns and shutdowns, with the least behaviour until the
// client loop is built: the per-level blocks are the server's client slots, the load steps leave their
// call in the call trace, and no cinematic plays.
#include "client/client.h"

#include "core/call_trace.h"
#include "server/sv_local.h"

int gInitialSaveState;

namespace
{
bool s_perLocalClientMemory;
} // namespace

void CL_AllocatePerLocalClientMemory()
{
    COM_TRACE_CALL();
    if (s_perLocalClientMemory)
        return;
    SV_AllocateClientMemory();
    s_perLocalClientMemory = true;
}

void CL_FreePerLocalClientMemory()
{
    COM_TRACE_CALL();
    if (!s_perLocalClientMemory)
        return;
    SV_FreeClientMemory();
    s_perLocalClientMemory = false;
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

void SCR_StopCinematic(int localClientNum)
{
    COM_TRACE_CALL();
}
