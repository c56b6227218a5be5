// Flash-memory save storage, with the least behaviour until it is built: there is never a stored
// player profile, so the start-up configs run with none.
#include "platform/nand_save.h"

#include "core/call_trace.h"
#include "core/common.h"

void WiiCheckNAND()
{
    COM_TRACE_CALL();
    Com_ExecStartupConfigs(0, nullptr);
}
