// What the screen update calls of the key handling, with the least behaviour until it is built: catcher
// bits are cleared as asked, keys have no bindings to name them by, and the home button is never down.
#include "client/cl_services.h"

#include "client/client.h"

#include <cstdio>

void Key_RemoveCatcher(int localClientNum, int andMask)
{
    clientUIActives[0].keyCatchers &= andMask;
}

const char* Key_KeynumToString(int keynum, int translate)
{
    static char name[16];
    if (keynum > 32 && keynum < 127)
        std::snprintf(name, sizeof(name), "%c", keynum);
    else
        std::snprintf(name, sizeof(name), "0x%02x", keynum & 0xFF);
    return name;
}

bool Wii_IsHomeButtonPressed()
{
    return false;
}
