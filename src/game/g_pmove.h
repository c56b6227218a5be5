// The server game's side of the player move: the server's callback set of the move.
#pragma once

#include "bgame/bg_public.h"
#include "game/g_trace.h"

int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum);
void G_PlayerEvent(int entityNum, int event);
