// What the map commands and the spawn need of the save loading and the console commands, with the
// least behaviour until those are built: no load is requested, no save can be read, and the heartbeat
// only leaves its call in the call trace.
#include "server/sv_local.h"

#include "core/call_trace.h"

char sv_save_filename[64];
int sv_map_restart;
int sv_loadScripts;

bool ExtractMapStringFromSaveGame(const char* filename, char* mapName)
{
    COM_TRACE_CALL();
    return false;
}

void SV_Heartbeat_f()
{
    COM_TRACE_CALL();
}
