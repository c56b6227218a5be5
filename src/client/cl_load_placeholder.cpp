// What map loading reaches of the client loop, the console and the client game services, with the
// least behaviour until they are built: the port map and activity follow the local-client table, the
// console has nothing to close, no connection request or packet is sent, the client game is only marked
// started, and no config string is set.
#include "client/client.h"

#include "core/call_trace.h"

void CL_ResetClientPortMap()
{
    cl_PortToClientNumMap[0] = cl_PortToClientNumMap[1] = -1;
    cl_PortRestrictInput[0] = cl_PortRestrictInput[1] = 0;
}

bool CL_IsAllLegalMappings()
{
    return cl_PortToClientNumMap[0] == -1 || cl_PortToClientNumMap[0] != cl_PortToClientNumMap[1];
}

void CL_SetLocalClientActive(int localClientNum, bool active)
{
    COM_TRACE_CALL();
    clientUIActives[0].active = active;
}

void Con_Close(int localClientNum)
{
    clientUIActives[0].keyCatchers &= ~1;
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

const char* CL_GetConfigString(int localClientNum, int index)
{
    const gameState_t& gs = clients[localClientNum].gameState;
    return &gs.stringData[gs.stringOffsets[index]];
}

int cl_PortRestrictInput[CL_MAX_CONTROLLER_PORTS];
bool cl_serverLoadingMap;
bool cl_waitingOnServerToLoadMap[CL_MAX_LOCAL_CLIENTS];
bool g_waitingForServer;
int g_qport;
