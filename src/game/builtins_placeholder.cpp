// The player's and the HUD elements' script methods, with the least behaviour until they are built:
// their tables hold no rows.
#include "game/g_client.h"
#include "game/g_hudelem.h"

void (*Player_GetMethod(const char** pName))(scr_entref_t)
{
    return nullptr;
}

void (*HudElem_GetMethod(const char** pName))(scr_entref_t)
{
    return nullptr;
}
