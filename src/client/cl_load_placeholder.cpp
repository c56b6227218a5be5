// What map loading reaches of the client loop, the console and the client game services, with the
// least behaviour until they are built: the port map and activity follow the local-client table, the
// console has nothing to close, no connection request or packet is sent, the client game is only marked
// started, and no config string is set.
#include "client/client.h"

#include "core/call_trace.h"

bool CL_IsAllLegalMappings()
{
    return cl_PortToClientNumMap[0] == -1 || cl_PortToClientNumMap[0] != cl_PortToClientNumMap[1];
}

void CL_CheckForResend(int localClientNum)
{
    COM_TRACE_CALL();
}

void CL_InitCGame(int localClientNum)
{
    COM_TRACE_CALL();
    clientUIActives[0].cgameInitialized = true;
    cl_serverLoadingMap = false;
}

void CL_WritePacket(int localClientNum)
{
    COM_TRACE_CALL();
}

int cl_PortRestrictInput[CL_MAX_CONTROLLER_PORTS];
bool cl_serverLoadingMap;
bool cl_waitingOnServerToLoadMap[CL_MAX_LOCAL_CLIENTS];
bool g_waitingForServer;
int g_qport;
