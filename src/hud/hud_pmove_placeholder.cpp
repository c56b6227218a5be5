// The weapon the client shows for a player, with the least behaviour until vehicles and turrets carry
// weapons: the view model's weapon.
#include "hud/hud_pmove.h"

#include "bgame/bg_player.h"

int CG_GetPlayerWeapon(const playerState_s* ps, int localClientNum)
{
    return BG_GetViewmodelWeaponIndex(ps);
}

int num_undertow_volumes;
unsigned int undertow_volumes[MAX_UNDERTOW_VOLUMES];
float undertow_origins[MAX_UNDERTOW_VOLUMES][3];
