// What map loading reaches of the client loop, the console and the client game services, with the
// least behaviour until they are built: the port map and activity follow the local-client table, the
// console has nothing to close, no connection request or packet is sent, the client game is only marked
// started, and no config string is set.
#include "client/client.h"

#include "core/call_trace.h"

void CL_InitCGame(int localClientNum)
{
    COM_TRACE_CALL();
    clientUIActives[0].cgameInitialized = true;
    cl_serverLoadingMap = false;
}

