// The server's callback of the player move not built yet, with the least behaviour until the server
// game's weapons are built: a player shows the weapon of his view model.
#include "game/g_pmove.h"

#include "bgame/bg_player.h"

int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum)
{
    return BG_GetViewmodelWeaponIndex(ps);
}
