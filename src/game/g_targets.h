// Script targets: up to 32 entities the player's guided weapons lock on to and the HUD marks, each
// mirrored into a configuration string that the client's HUD and a save game read.
#pragma once

#include "game/g_local.h"

constexpr int MAX_TARGETS = 32;
constexpr int TARGET_TOP_ATTACK = 0x1;
constexpr int TARGET_JAVELIN_ONLY = 0x2;

struct target_t
{
    gentity_s* ent;             // null: a free slot
    float offset[3];            // added to the entity's origin to give the aim point
    int materialIndex;          // the on-screen marker; -1 none
    int offscreenMaterialIndex; // the off-screen arrow; -1 none
    int flags;                  // TARGET_ bits
};

struct targGlob_t
{
    target_t targets[MAX_TARGETS];
    int targetCount; // used slots
};

extern targGlob_t targGlob;

// G_InitTargets is declared with the level start's services.
// Rebuilds the list from the configuration strings a save game restored.
void G_LoadTargets();
// The entity's slot; MAX_TARGETS when it is no target (GetTargetIdx also for null).
int TargetIndex(gentity_s* ent);
int GetTargetIdx(const gentity_s* ent);
// The target's aim offset and true; a zero vector and false for a non-target.
bool G_TargetGetOffset(const gentity_s* ent, float* result);
// 1 for a target attacked from the top, else 0.
int G_TargetAttackProfileTop(const gentity_s* ent);
// Frees the entity's slot and empties its configuration string; false when it was no target.
bool Targ_Remove(gentity_s* ent);
void Targ_RemoveAll();
// Where the direction from the player's eye lies on a 640 x 480 screen around its centre, x to the right
// and y downwards; false for a point behind the player.
bool G_WorldDirToScreenPos(const gentity_s* player, float fov, const float* dir, float* screenPos);
// The screen position of target parameter 0 for player parameter 1 with fov parameter 2.
bool ScrGetTargetScreenPos(float* screenPos);

// Script builtins.
void Scr_Target_Set();
void Scr_Target_Remove();
void Scr_Target_SetShader();
void Scr_Target_SetOffscreenShader();
void Scr_Target_GetArray();
void Scr_Target_IsTarget();
void Scr_Target_IsInRect();
void Scr_Target_IsInCircle();
void Scr_Target_StartLockOn();
void Scr_Target_ClearLockOn();
void Scr_Target_SetAttackMode();
void Scr_Target_SetJavelinOnly();
void Scr_Player_SetOffscreenMaterial();
void Scr_Player_SetOffscreenDownMaterial();
