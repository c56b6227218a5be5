// The player's script methods, with the least behaviour until they are built: their table holds no
// rows.
#include "game/g_client.h"

void (*Player_GetMethod(const char** pName))(scr_entref_t)
{
    return nullptr;
}
