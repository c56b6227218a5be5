// Config strings with the least behaviour until the server is built: they are kept, and no client is
// connected to be told of a change.
#include "core/com_print.h"
#include "core/q_shared.h"
#include "server/server.h"

#include <string>

namespace
{
std::string g_configstrings[MAX_CONFIGSTRINGS];
}

void SV_GetConfigstring(int index, char* buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, "SV_GetConfigstring: bufferSize == %i", bufferSize);
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        Com_Error(ERR_DROP, "SV_GetConfigstring: bad index %i", index);
    I_strncpyz(buffer, g_configstrings[index].c_str(), bufferSize);
}

void SV_SetConfigstring(int index, const char* val)
{
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        Com_Error(ERR_DROP, "SV_SetConfigstring: bad index %i", index);
    g_configstrings[index] = val ? val : "";
}
