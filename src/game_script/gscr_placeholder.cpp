// The game script library's entry points, with the least behaviour until it is built: a level holds
// no script strings to release and tracks no spawns.
#include "game_script/game_script.h"

void GScr_Shutdown() {}

void Reset_SpawnTrackBuffer() {}

// No builtin tables until the game script library is built: every name is a script function.
void (*Scr_GetFunction(const char** pName, int* type))()
{
    *type = 0;
    return nullptr;
}

void (*Scr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    *type = 0;
    return nullptr;
}
