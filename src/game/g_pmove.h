// The server game's side of the player move: the server's callback set of the move.
#pragma once

#include "bgame/bg_public.h"
#include "game/g_trace.h"

int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum);
// Applies the recoil of the player's fired weapons (EV_FIRE_WEAPON, EV_FIRE_WEAPON_LASTSHOT,
// EV_FIRE_WEAPON_MG42); other events do nothing here.
void G_PlayerEvent(int entityNum, int event);
