// What the map commands and the spawn need of the save loading and the console commands, with the
// least behaviour until those are built: no load is requested and no save can be read.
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
