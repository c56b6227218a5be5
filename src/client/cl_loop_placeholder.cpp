// What the screen update and the client's commands call of the client loop, the packet writer and the
// key bindings, with the least behaviour until those are built: the connection rules of the local
// client records, no packet is written, and keys have no bindings to name them by.
#include "client/cl_services.h"

#include "client/cl_viewport.h"

#include "client/cl_input.h"
#include "client/client.h"
#include "core/threads.h"
#include "render/r_draw2d.h"
#include "ui/ui.h"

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
