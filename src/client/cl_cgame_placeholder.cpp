// The client's side of server commands and config strings with the least behaviour until the client
// loop keeps them: no config string is set and no command waits.
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"

#ifdef BRANDVELL_TEST_HOOKS
const char* (*cl_configStringHook)(int configStringIndex);
const char* (*cl_serverCommandHook)(int serverCommandNumber);
#endif

const char* CL_GetConfigString(int, int configStringIndex)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cl_configStringHook)
    {
        const char* str = cl_configStringHook(configStringIndex);
        return str ? str : "";
    }
#endif
    return "";
}

bool CL_CGameNeedsServerCommand(int, int serverCommandNumber)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cl_serverCommandHook)
    {
        const char* text = cl_serverCommandHook(serverCommandNumber);
        if (!text)
            return false;
        Cmd_TokenizeString(text);
        return true;
    }
#endif
    return false;
}

void CL_DumpReliableCommands(int)
{
    COM_TRACE_CALL();
}

void CL_ParseMapCenter(int)
{
    COM_TRACE_CALL();
}

void SCR_UpdateLoadScreen()
{
    COM_TRACE_CALL();
}
