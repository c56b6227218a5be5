// What the player's server frame asks of the rest of the server game: spectating, intermission and the
// inactivity timer, spawning and respawning, the eye position, the use code, and the weapon code that the
// move's events fire.
#pragma once

#include "game/g_client.h"        // ClientSpawn, respawn, G_GetPlayerViewOrigin
#include "game/g_cmds_services.h" // player_die
#include "game/g_local.h"
#include "game/g_observer.h" // spectators, intermission, the inactivity timer

// The use code, for the host and for the buddy.
void Player_UpdateActivate(gentity_s* ent);
void Player_UpdateActivate_Buddy(gentity_s* ent);
void Update_BuddyServerAngles(gentity_s* ent);
void Player_UpdateLookAtEntity(gentity_s* ent);
void Player_UpdateLookAtEntity_Buddy(gentity_s* ent);
void Player_UpdateCursorHints(gentity_s* ent);
void Player_UpdateCursorHints_Buddy(gentity_s* ent);

// The weapon code.
void FireWeapon(gentity_s* ent, int time);
void FireWeapon_Buddy(gentity_s* ent, int time);
void FireWeaponMelee(gentity_s* ent, int time);
void DeployWeapon(gentity_s* ent, int time, float angle);
void BreakDownWeapon(gentity_s* ent, int time);
void G_UseOffHand(gentity_s* ent);
// dir is the launch velocity; time the fuse in ms from now.
gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time);
