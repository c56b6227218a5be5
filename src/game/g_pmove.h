// The server game's side of the player move: the server's callback set of the move.
#pragma once

#include "bgame/bg_public.h"
#include "game/g_trace.h"

// The weapon the player fires: the vehicle seat's or the turret's while he uses one, else his view
// model's. The local client number is not used on the server.
int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum);
// The weapon of the turret the player mans, or 0.
int G_PlayerTurretWeaponIdx(const playerState_s* ps);
// The weapon of the player's vehicle seat (the vehicle's own for the driver), or 0.
int G_GetPlayerVehicleWeapon(const playerState_s* ps);
// Applies the recoil of the player's fired weapons (EV_FIRE_WEAPON, EV_FIRE_WEAPON_LASTSHOT,
// EV_FIRE_WEAPON_MG42); other events do nothing here.
void G_PlayerEvent(int entityNum, int event);
