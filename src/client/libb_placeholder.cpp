// Least behaviour of the local client's key bindings until the binding table is built: no key is bound
// to any command, so every command reads as unbound and every key as bound to nothing.
#include "client/client.h"

#include <cstring>

int CL_GetKeyBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum)
{
    keyNames[1][0] = '\0';
    std::strcpy(keyNames[0], "KEY_UNBOUND");
    return 0;
}

const char* CL_GetCommandFromKey(int localClientNum, const char* keyName)
{
    return nullptr;
}
