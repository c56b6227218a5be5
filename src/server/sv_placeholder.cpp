// The server loop's entry points, with the least behaviour until the server is built: it runs no
// game, its frame hands the client the milliseconds it was given, and it ignores every packet.
#include "server/server.h"

#include "core/call_trace.h"
#include "core/q_shared.h"
#include "platform/nand_save.h"
#include "platform/net_startup.h"

#include <cstring>

void SV_Init()
{
    COM_TRACE_CALL();
    Memcard_InitializeSystem();
}

void SV_InitServerThread()
{
    COM_TRACE_CALL();
}

#ifdef BRANDVELL_TEST_HOOKS
int sv_lastFrameMsec;
#endif

int SV_Frame(int msec)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    sv_lastFrameMsec = msec;
#endif
    return msec;
}

void SV_AllowPackets(bool allow) {}

#ifdef BRANDVELL_TEST_HOOKS
char sv_lastShutdownMessage[1024];
#endif

void SV_Shutdown(const char* finalmsg)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    I_strncpyz(sv_lastShutdownMessage, finalmsg, sizeof(sv_lastShutdownMessage));
#endif
}

// The engine's network start is only the remote debug console's.
void NET_Init()
{
    COM_TRACE_CALL();
    NET_InitDebug();
}
