// The player's client record from connection to spawn, its placement in the world and the map's player
// spawn points; the player's server frame: the think that runs each new user command through the shared
// player move, the once-a-frame glue and end of frame, the touch passes, the reactions to the move's events
// and hazards, and the contacts that push the player and the head box that keeps a leaning player hittable.
#pragma once

#include "game/g_follow.h" // StopFollowing
#include "game/g_local.h"
#include "game/g_server.h" // ClientThink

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

// Built with the HUD elements: frees the player's own.
void HudElem_ClientDisconnect(gentity_s* ent);

struct pmove_t;

// The player's move record, one per client slot, indexed by the player state's clientNum. Its proximity
// cache of world primitives lives from move to move; only the level end empties it.
extern pmove_t g_pmove[MAX_GAME_CLIENTS];
// The move record of a player state: its own client's; a state left over from following another client of
// a game with more slots falls back to the first.
pmove_t* G_PlayerMoveRecord(const playerState_s* ps);

// ---- think and frame ----------------------------------------------------------------------------------

void ClientThink_real(gentity_s* ent, usercmd_s* ucmd);
void G_RunClient(gentity_s* ent);
void ClientEndFrame(gentity_s* ent);
void G_DoTouchTriggers(gentity_s* ent);
void G_TouchEnts(gentity_s* ent, int numtouch, const int* touchents);
void ClientImpacts(gentity_s* ent, const pmove_t* pm);
// The position trajectory extrapolates the velocity for at most 50 ms from time.
void G_PlayerStateToEntityStateExtrapolate(playerState_s* ps, entityState_s* s, int time, int snap);
void G_SetClientContents(gentity_s* ent);
void G_PlayerController(const gentity_s* self, int* partBits);
void P_DamageFeedback(gentity_s* player);
// 1 when a model or attachment name changed.
int G_UpdateClientInfo(gentity_s* ent);
void ClientVehicleInteraction(gentity_s* ent);
gentity_s* G_GetPlayer(int);
int G_IsClientPlaying(int clientNum);
int G_GetFirstConnectedLocalClient();
// Level end: empties the move record's proximity cache.
void G_ResetPlayerMoveProximity();

// ---- events and hazards -------------------------------------------------------------------------------

void ClientEvents(gentity_s* ent, int oldEventSequence);
void NotifyGrenadePullback(gentity_s* ent, unsigned int weapon);
int IsLiveGrenade(gentity_s* ent);
void AttemptLiveGrenadePickup(gentity_s* clientEnt);
void Player_WaterUpdate(gentity_s* ent, pmove_t* pm);
void G_AddPlayerMantleBlockage(const float* endPos, int duration, pmove_t* pm);
void CM_CheckForTraps(gentity_s* ent);

// ---- contacts and the head-hit box --------------------------------------------------------------------

void Client_Touch(gentity_s* pSelf, gentity_s* pOther, int bTouched);
// 1 when the touch counts as a push, whether or not it changed the velocity.
int Client_GetPushed(gentity_s* pSelf, gentity_s* pOther);
void G_UpdateHeadHitEnt(gentity_s* pSelf);
void G_RemoveHeadHitEnt(gentity_s* pSelf);
void HeadHitEnt_Pain(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                     const float* dir, hitLocation_t hitLoc, int weaponIdx);
void HeadHitEnt_Die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                    int weapon, const float* dir, hitLocation_t hitLoc);

struct scr_entref_t;
// The player's script method of that name, or null; on a match *pName points to the table's own name.
void (*Player_GetMethod(const char** pName))(scr_entref_t);
