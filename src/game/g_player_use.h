// The player's use candidates, use button and cursor hints, and the look-at entity's overlay.
#pragma once

#include "collision/cm_types.h" // trace_t
#include "game/g_local.h"

// One use candidate; a lower score ranks first.
struct useList_t
{
    gentity_s* ent;
    float score;
};

constexpr int MAX_USE_LIST = 1024;

// Fills useList (room for MAX_USE_LIST) in rank order and returns the number of usable entries at its
// front; prevHintEntIndex had the cursor hint last frame (1023 = none).
int Player_GetUseList(gentity_s* ent, useList_t* useList, int prevHintEntIndex);
int compare_use(const void* a, const void* b);

int Player_ActivateCmd(gentity_s* ent);
int Player_ActivateCmd_Buddy(gentity_s* ent);
void Player_ActivateHoldCmd(gentity_s* ent);
void Player_ActivateHoldCmd_Buddy(gentity_s* ent);
void Player_UseEntity(gentity_s* playerEnt, gentity_s* useEnt);
void Player_UseEntity_Buddy(gentity_s* playerEnt, gentity_s* useEnt);

int Player_GetItemCursorHint(const gclient_s* client, const gentity_s* item);
void Player_SetTurretDropHint(gentity_s* ent);
int Player_UsableAllowed(const playerState_s* ps, const gentity_s* ent);

// Writes the look-at entity's name lines into the client's two configuration strings.
void G_UpdateFriendlyOverlay(gentity_s* ent);

// The entity the look-at trace hits, or null for the world, nothing, or one hidden behind thick smoke.
gentity_s* Player_UpdateLookAtEntityTrace(trace_t* trace, float* start, float* end, int passEntNum,
                                          int contentMask, unsigned char* priorityMap, float* forward);

// The player's line of sight for friendly AI.
int Player_CheckAlmostStationary(gentity_s* ent, const float* forward);
void Player_BanNodesInFront(gentity_s* ent, float dist, const float* start, const float* forward);
void Player_BlockFriendliesInADS(gentity_s* ent, float dist, const float* start, const float* forward);
void Player_GrenadeThrowBlockFriendlies(gentity_s* ent, float dist, const float* start, const float* forward);
