// What the connection and packet writing reach of server message parsing, the client's clock and map
// loading, with the least behaviour until those are built: a server message is passed over unread, the
// predicted origins are not kept, the clock stands still and a map change only prints.
#include "client/cl_main.h"

#include "core/call_trace.h"
#include "core/com_print.h"

void CL_ParseServerMessage(int localClientNum, msg_t* msg)
{
    COM_TRACE_CALL();
}

void CL_SavePredictedOriginForServerTime(clientActive_t* cl, int serverTime, const float* origin,
                                         const float* velocity, int bobCycle, int movementDir)
{
}

void CL_SetCGameTime(int localClientNum) {}

void CL_SetupForNewServerMap(const char* mapname, const char* gametype)
{
    Com_Printf(CON_CHANNEL_CLIENT, "Server changing map %s, gametype %s\n", mapname, gametype);
    cl_serverLoadingMap = true;
}
