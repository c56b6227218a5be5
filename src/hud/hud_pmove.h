// What the player move asks of the weapon view: the weapon the client shows for a player.
#pragma once

struct playerState_s;

int CG_GetPlayerWeapon(const playerState_s* ps, int localClientNum);
