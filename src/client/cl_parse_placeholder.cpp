// What the server-message reader takes of the connection and the level load, with the least behaviour
// until they are built: clearing the active state zeroes it, a finished game state starts nothing, and
// the server's disconnection ends the level with its reason.
#include "client/cl_parse.h"

#include "core/com_print.h"

#include <cstring>

void CL_ClearState(int localClientNum)
{
    memset(&clients[localClientNum], 0, sizeof(clients[localClientNum]));
}

void CL_DisconnectError(int localClientNum, const char* reason)
{
    Com_Error(ERR_SERVERDISCONNECT, PLAIN_TEXT "%s", reason);
}
