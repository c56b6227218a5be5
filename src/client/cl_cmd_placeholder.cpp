// The client's side of command execution: forwarding unknown commands.
//
// Placeholder until the client loop is built: no client ever connects, so an unknown command is
// reported.
#include "core/com_print.h"

void CL_ForwardCommandToServer(int localClientNum, const char* string);

void CL_ForwardCommandToServer(int localClientNum, const char* string)
{
    char command[256];
    int len = 0;
    while (string[len] && string[len] != ' ' && len < static_cast<int>(sizeof(command)) - 1)
    {
        command[len] = string[len];
        ++len;
    }
    command[len] = 0;
    if (command[0] == '-')
        return;
    Com_Printf(CON_CHANNEL_CLIENT, "Unknown command \"%s\"\n", command);
}
