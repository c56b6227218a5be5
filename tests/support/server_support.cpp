// The server's config-string store in use for a test.
#include "support/server_support.h"

#include "script/scr_stringlist.h"
#include "server/sv_local.h"

#include <cstring>

ServerConfigstringsInUse::ServerConfigstringsInUse()
{
    // Ids a string table of an earlier test left behind are forgotten, not released.
    memset(sv.configstrings, 0, sizeof(sv.configstrings));
    sv.emptyConfigString = 0;
    SV_ClearServer();
    sv.emptyConfigString = static_cast<uint16_t>(SL_GetString("", 0, SCRIPTINSTANCE_SERVER));
    for (uint16_t& id : sv.configstrings)
        id = static_cast<uint16_t>(SL_GetString("", 0, SCRIPTINSTANCE_SERVER));
}

ServerConfigstringsInUse::~ServerConfigstringsInUse()
{
    SV_ClearServer();
}
