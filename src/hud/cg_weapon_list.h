// The client's weapon list, registered in the server's order from its config string, and the queries of
// which weapon the player really fires, whether a scope overlay is up and how fast the view may turn.
#pragma once

#include "cgame/cg_view.h" // CG_PlayerTurretWeaponIdx, CG_PlayerUsingScopedTurret
#include "hud/hud_cgame.h" // CG_SetupWeaponDef, CG_ApplyWeaponTurnRateCap, CG_DisplayViewmodelAnim
#include "hud/hud_pmove.h" // CG_GetPlayerWeapon

struct playerState_s;

constexpr int CG_WEAPON_LIST_CHARS = 8192;
constexpr int CG_WEAPON_LIST_NAMES = 127;

// Registers each name in order; the i-th must become weapon i + 1, else the level ends.
void ParseWeaponDefFiles(const char** names, int count);
// The weapon of the player's vehicle seat, 0 outside a vehicle or in a passenger seat.
int CG_GetPlayerVehicleWeapon(const playerState_s* ps, int localClientNum);
bool CG_ScopeIsOverlayed(int localClientNum);
