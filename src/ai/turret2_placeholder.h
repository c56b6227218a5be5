// What the turrets ask of the actors' accuracy, threat, senses, goals, node claims, orientation, body
// movement, anim scripts and anim weights until those are built.
#pragma once

#include "ai/actor.h"
#include "ai/ai_senses.h"
#include "ai/path_claim.h"

#include "ai/actor_local.h"

struct DObj_s;
struct XAnimTree_s;
struct pathnode_t;
struct weaponParms;

// The unit direction from the shot's muzzle to a point within 8 units of the target (hit) or beside it
// (miss).
void Actor_HitTarget(const weaponParms* wp, const float* target, float* dir);
void Actor_MissTarget(const weaponParms* wp, const float* target, float* dir);
// attackTime = 0 for every sentient of the enemy team.
void Actor_CanAttackAll(actor_s* self);
bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer);
void Actor_ClearPileUp(actor_s* self);
void Actor_PreThink(actor_s* self);
bool Actor_KeepClaimedNode(actor_s* self);
void Actor_ClearKeepClaimedNode(actor_s* self);
void Actor_UpdateDesiredChainPos(actor_s* self);
void Actor_UpdateGoalPos(actor_s* self);
void Actor_DoMove(actor_s* self);
void Actor_SetDesiredAngles(ai_orient_t* pOrient, float pitch, float yaw);
void Actor_SetLookAngles(actor_s* self, float pitch, float yaw);
pathnode_t* Sentient_NearestNode(sentient_s* self);
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
void Path_ForceClaimNode(pathnode_t* node, sentient_s* claimer);
