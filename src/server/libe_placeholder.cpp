// Least behaviour until saved games load: no save memory is ever recently loaded.
#include "server/sv_local.h"

bool SV_SaveMemory_IsRecentlyLoaded()
{
    return false;
}
