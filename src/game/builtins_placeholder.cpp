// The player's script methods, with the least behaviour until their table is built: only the damage and
// revive methods are there.
#include "game/g_client.h"
#include "game/g_combat.h"

void (*Player_GetMethod(const char** pName))(scr_entref_t)
{
    return Player_GetDamageMethod(pName);
}
