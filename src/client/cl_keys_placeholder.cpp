// Least behaviour of the local client's key states until the key table is built: no key is held.
#include "client/client.h"

bool CL_IsKeyPressed(int localClientNum, const char* keyName)
{
    return false;
}
