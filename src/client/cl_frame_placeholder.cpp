// The client's side of the server's map spawns, with the least behaviour until map loading is built: a
// spawn joins local client 0, when a controller drives it, to the in-process server (or keeps its
// connection for a restart on it),
// the load steps leave their call in the call trace, and no cinematic plays.
#include "client/cl_main.h"

#include "core/call_trace.h"
#include "core/q_shared.h"

#include <cstring>

void CL_InitLoad(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
}

void CL_MapLoading(const char* mapname, bool restart)
{
    COM_TRACE_CALL();
    if (!clientConnections)
        return;
    clientUIActive_t& ui = clientUIActives[0];
    cl_serverLoadingMap = true;
    if (ui.connectionState >= CA_CONNECTED && !I_stricmp(cls.servername, "localhost"))
    {
        if (ui.active)
        {
            ui.connectionState = CA_CONNECTED;
            clientConnections[0].serverMessage[0] = 0;
            memset(&clients[0].gameState, 0, sizeof(clients[0].gameState));
            clientConnections[0].lastPacketSentTime = -9999;
        }
        return;
    }
    I_strncpyz(cls.servername, "localhost", sizeof(cls.servername));
    // Only a local client that a controller drives joins.
    if (!ui.active || CL_ControllerIndexFromLocalClient(0) == -1)
        return;
    CL_Disconnect(0);
    CL_MapControllerIndexToLocalClient(0, 0);
    CL_SetLocalClientActive(0, true);
    ui.connectionState = CA_CHALLENGING;
    ui.invited = true;
    clientConnection_t& clc = clientConnections[0];
    clc.serverAddress = {};
    clc.serverAddress.type = NA_LOOPBACK;
    clc.connectTime = -3000;
    clc.qport = g_qport;
    CL_CheckForResend(0);
}

void CL_StartLoading(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
}

void SCR_StopCinematic(int localClientNum)
{
    COM_TRACE_CALL();
}
