// The server's callbacks of the player move not built yet, with the least behaviour until the server
// game's weapons and player events are built: a player shows the weapon of his view model and his
// move's events go nowhere.
#include "game/g_pmove.h"

#include "bgame/bg_player.h"

int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum)
{
    return BG_GetViewmodelWeaponIndex(ps);
}

void G_PlayerEvent(int entityNum, int event) {}
