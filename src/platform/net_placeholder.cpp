// Network start-up glue, the online-service stubs and the remote debug console, with the least
// behaviour until they are built: no socket library is started and the online service is never
// shown.
#include "platform/net_startup.h"

#include "core/call_trace.h"

void zqInit()
{
    COM_TRACE_CALL();
}

void Live_Init()
{
    COM_TRACE_CALL();
}

void Content_Init() {}

void WII_InitSigninState()
{
    COM_TRACE_CALL();
}

bool Live_IsSystemUiActive()
{
    return false;
}
