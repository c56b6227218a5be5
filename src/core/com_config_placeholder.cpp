// Configuration writing and the world record, with the least behaviour until they are built: nothing
// is written and no world is held.
#include "core/com_config.h"

#include "core/call_trace.h"

// Configs are written only by the commands and the profile code.
void Com_WriteConfiguration(int localClientNum) {}

void Com_WriteConfig_f() {}

void Com_WriteDefaults_f() {}

void Com_ShutdownWorld()
{
    COM_TRACE_CALL();
}
