// An actor's movement: the per-frame move step, dodging, pile-ups, path steering with momentum and move
// history, and moving out of the way of the player and of other bodies.
#pragma once

#include "ai/actor_local.h"

// Entity flag bits of the last sideways dodge.
constexpr int FL_DODGE_LEFT = 0x8;
constexpr int FL_DODGE_RIGHT = 0x10;

// ---- the move step -----------------------------------------------------------------------------------
void Actor_InitMove(actor_s* self);
void Actor_UpdateOriginAndAngles(actor_s* self);
void Actor_UpdateAnglesAndDelta(actor_s* self);
void Actor_DoMove(actor_s* self);
bool Actor_PhysicsAndDodge(actor_s* self);
bool Actor_IsDodgeEntity(actor_s* self, int entnum);
// This frame's root motion: rotation (two components) and translation.
void Actor_GetAnimDeltas(actor_s* self, float* rotation, float* translation);
void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck);
void Actor_PredictOriginAndAngles(actor_s* self);
void Actor_PredictAnim(actor_s* self);
void Actor_CheckCollisions(actor_s* self);
void Actor_UpdatePileUp(actor_s* self);
void Actor_ClearPileUp(actor_s* self);
bool Actor_IsMoving(actor_s* self);
// How far a stuck body at bodyZ is moved up (positive) or down toward a node at nodeZ.
float Actor_UnstickHeightChange(float bodyZ, float nodeZ);

// ---- path steering -----------------------------------------------------------------------------------
void Path_UpdateMovementDelta(actor_s* self, float fMoveDist);
float Path_UpdateMomentum(actor_s* self, float* vWishDir, float fMoveDist);
void Path_UpdateLeanAmount(actor_s* self, const float* vWishDir);
void Actor_ClearMoveHistory(actor_s* self);
void Actor_UpdateMoveHistory(actor_s* self);
void Actor_AddStationaryMoveHistory(actor_s* self);
// The sum of the history's samples, height 0 (a direction, not divided).
void Actor_GetMoveHistoryAverage(actor_s* self, float* vDir);

// ---- the player and close bodies ---------------------------------------------------------------------
void Actor_UpdateCloseEnt(actor_s* self);
void Actor_UpdatePlayerPush(actor_s* self, gentity_s* player);
bool Actor_ShouldMoveAwayFromCloseEnt(actor_s* self);
// False only when the body physics itself failed.
bool Actor_PhysicsMoveAway(actor_s* self);
// The push distance; dir gets a horizontal unit direction.
float Actor_CalcultatePlayerPushDelta(const actor_s* self, const gentity_s* player, float* pushDir);
bool Actor_PhysicsCheckMoveAwayNoWorse(actor_s* self, gentity_s* other, int flags, float distanceSqrd,
                                       float lengthSqrd);
bool Actor_MoveAwayNoWorse(actor_s* self);
// The dodge flag (FL_DODGE_RIGHT or FL_DODGE_LEFT) of a sideways push of length around the hit normal.
int Actor_Physics_GetLeftOrRightDodge(actor_s* self, bool dodgeRight, float length);
