// Client services of the client game with the least behaviour until the client loop provides them; each
// records its call.
#include "client/client.h"

#include "core/call_trace.h"

bool CL_IsClientHosting(int localClientNum)
{
    COM_TRACE_CALL();
    return localClientNum == 0;
}

void CL_CM_LoadMap(const char* mapname)
{
    COM_TRACE_CALL();
}

void CL_FinishLoadingModels()
{
    COM_TRACE_CALL();
}
