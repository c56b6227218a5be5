// The player's client record from connection to spawn, its placement in the world and the map's player
// spawn points, with what the player's code asks of its think, spectating and HUD elements.
#pragma once

#include "game/g_follow.h" // StopFollowing
#include "game/g_local.h"

// Player box of the shared movement.
inline constexpr float playerMins[3] = {-15.0f, -15.0f, 0.0f};
inline constexpr float playerMaxs[3] = {15.0f, 15.0f, 70.0f};

// Copies a display name without colour codes, leading spaces or runs of more than three spaces;
// "UnnamedPlayer" when nothing is left.
void ClientCleanName(const char* in, char* out, int outSize);
// Lets go of what the player was holding the use buttons on.
void ClientClearFields(gclient_s* client);
// The same and the look-at entity: every handle the record holds, before the record is cleared whole.
void ClientReleaseRecord(gclient_s* client);

// Puts the player into the world at the origin with the view angles: a fresh record (the session kept),
// a solid body with full health, and one think so the first snapshot shows it.
void ClientSpawn(gentity_s* ent, const float* spawn_origin, const float* spawn_angles);

// Spawn points settle on the floor once the world's entities exist.
void G_SetupSpawnPoint(gentity_s* ent);
void G_FinishSetupSpawnPoint(gentity_s* ent);
// 1 when a player box at the spot would overlap a living player or actor.
int SpotWouldTelefrag(gentity_s* spot);
// The delta angles that make the client's command angles give the current view.
void InitClientDeltaAngles(gclient_s* client);
// The eye position, for aim and sight.
void G_GetPlayerViewOrigin(const playerState_s* ps, float* origin);
void G_GetPlayerViewDirection(const gentity_s* ent, float* forward, float* right, float* up);
// The player died: the level restarts from the last save after the death delay.
void respawn(gentity_s* ent);

// Built with the player's think: one movement step with the command; the player's contents.
void ClientThink_real(gentity_s* ent, usercmd_s* ucmd);
void G_SetClientContents(gentity_s* ent);
// Built with the HUD elements: frees the player's own.
void HudElem_ClientDisconnect(gentity_s* ent);
