// An actor's goals and the decisions about moving to them: the goal tests, the path finding to the goal,
// the claimed and fixed nodes, the friendly chain it follows and what happens at its path's end.
#pragma once

#include "ai/actor_local.h"

// ---- goal tests ----------------------------------------------------------------------------------------
bool Actor_PointNear(const float* point, const float* goalPos);
bool Actor_PointNearNode(const float* point, const pathnode_t* node);
bool Actor_PointNearPoint(const float* point, const float* goalPos, float buffer);
bool Actor_PointAt(const float* point, const float* goalPos);
bool Actor_PointAtGoal(const float* point, const actor_goal_s* goal);
bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer);
void Actor_SetGoalRadius(actor_goal_s* goal, float radius);
void Actor_SetGoalHeight(actor_goal_s* goal, float height);
bool Actor_IsAtGoal(actor_s* self);
bool Actor_IsAtScriptGoal(actor_s* self);
bool Actor_IsNearClaimedNode(actor_s* self);
bool Actor_AtClaimNode(actor_s* self);
bool Actor_NearClaimNode(actor_s* self, float dist);
void Actor_UpdateGoalPos(actor_s* self);

// ---- path finding to goals -----------------------------------------------------------------------------
bool Actor_HasPath(actor_s* self);
void Actor_InitPath(actor_s* self);
void Actor_ClearPath(actor_s* self);
void Actor_FindPathToGoal(actor_s* self);
bool Actor_FindPathToGoalDirect(actor_s* self);
bool Actor_FindPathToGoalDirectInternal(actor_s* self);
void Actor_HandleInvalidPath(actor_s* self);
bool Actor_FindPath(actor_s* self, const float* vGoalPos, int bAllowNegotiationLinks, int ignoreSuppression);
void Actor_RecalcPath(actor_s* self);
bool Actor_FindPathToNode(actor_s* self, pathnode_t* pGoalNode, int bSuppressable);
bool Actor_FindPathToNode(actor_s* self, pathnode_t* pGoalNode, int bSuppressable, int bIgnoreBadplaces);
bool Actor_FindPathToSentient(actor_s* self, sentient_s* pGoalSentient, int bSuppressable);
bool Actor_FindPathInGoalWithLOS(actor_s* self, const float* vGoalPos, float fWithinDistSqrd,
                                 bool ignoreSuppression);
bool Actor_FindPathAway(actor_s* self, const float* vBadPos, float fMinSafeDist, int bAllowNegotiationLinks);
bool Actor_FindPathAwayNotCrossPlanes(actor_s* self, const float* vBadPos, float fMinSafeDist,
                                      const float* vNormal, float fDist, int bSuppressable,
                                      int bAllowNegotiationLinks);
void Actor_TryPathToArrivalPos(actor_s* self);
void Actor_BadPlacesChanged();
void Actor_ClipPathToGoal(actor_s* self);
void Actor_BeginTrimPath(actor_s* self);
int Actor_TrimPathToAttack(actor_s* self);
bool Actor_MayReacquireMove(actor_s* self);

// ---- node claims and fixed nodes -----------------------------------------------------------------------
bool Actor_KeepClaimedNode(actor_s* self);
void Actor_ClearKeepClaimedNode(actor_s* self);
void Actor_ClearArrivalPos(actor_s* self);
void Actor_NodeClaimRevoked(actor_s* self, int delay);
void Actor_CheckClearNodeClaimCloseEnt(actor_s* self);
void Actor_CheckNodeClaim(actor_s* self);
pathnode_t* Actor_FindClaimedNode(actor_s* self);
bool Actor_FindPathToClaimNode(actor_s* self, pathnode_t* node);
bool Actor_IsFixedNodeUseable(actor_s* self);
bool Actor_InFixedNodeExposedCombat(actor_s* self);
void Actor_FindPathToFixedNode(actor_s* self);

// ---- path ends and stopping to fight -------------------------------------------------------------------
bool Actor_CheckStop(actor_s* self, bool canUseEnemyGoal, pathnode_t* node, bool hadPath);
bool Actor_IsAlongPath(actor_s* self, const float* enemyPos, const float* lookaheadPoint, bool hadPath);
bool Actor_IsCloseToSegment(const float* point, const float* segmentEnd, float length, const float* dir,
                            float maxDistSq);
bool Actor_IsDoingCover(const actor_s* self);
bool Actor_IsReactingToEnemyDuringReacquireMove(actor_s* self);
bool Actor_IsMovingToMeleeAttack(actor_s* self);
bool Actor_SkipPathEndActions(actor_s* self);
void Actor_PathEndActions(actor_s* self);

// ---- friendly chains -----------------------------------------------------------------------------------
void Actor_UpdateDesiredChainPos(actor_s* self);
void Actor_UpdateDesiredChainPosInternal(actor_s* self, int iFollowMin, int iFollowMax,
                                         sentient_s* pGoalSentient);
// An actor's goals, the paths to them and what happens at a path's end.
#pragma once

struct actor_s;
struct pathnode_t;
// Actor goals, node claims and cover picks as the rest of the actor code calls them.
#pragma once

struct actor_s;
struct actor_goal_s;
struct pathnode_t;
struct scr_animscript_t;

void Actor_SetGoalRadius(actor_goal_s* goal, float radius);
void Actor_SetGoalHeight(actor_goal_s* goal, float height);
bool Actor_IsAtScriptGoal(actor_s* self);
// Within 80 units in height and 2 horizontally.
bool Actor_PointAt(const float* vPoint, const float* vGoalPos);
// Within 80 units in height and dist horizontally.
bool Actor_PointNearPoint(const float* vPoint, const float* vGoalPos, float dist);
bool Actor_IsNearClaimedNode(actor_s* self);
void Actor_CheckNodeClaim(actor_s* self);
void Actor_CheckClearNodeClaimCloseEnt(actor_s* self);
void Actor_NodeClaimRevoked(actor_s* self, int invalidTime);
void Actor_ClearKeepClaimedNode(actor_s* self);
// False when the node has no attack script; otherwise the script when the node suits the enemy, else null.
bool Actor_Cover_PickAttackScript(actor_s* self, const pathnode_t* node, bool checkEnemyRange,
                                  scr_animscript_t** pAttackScriptFunc);
