// What the player move asks of the weapon view: the weapon the client shows for a player.
#pragma once

struct playerState_s;

int CG_GetPlayerWeapon(const playerState_s* ps, int localClientNum);

// The level's undertow volumes, filled when the client game spawns the level's entities and read by
// the swim move of both callers.
constexpr int MAX_UNDERTOW_VOLUMES = 32;
extern int num_undertow_volumes;
extern unsigned int undertow_volumes[MAX_UNDERTOW_VOLUMES]; // brush model of each
extern float undertow_origins[MAX_UNDERTOW_VOLUMES][3];
