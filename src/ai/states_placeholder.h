// What the exposed, pain, death, dog and grenade-response states ask of perception, goals, paths, cover,
// movement, orientation, animation and the sentients until those are built.
#pragma once

#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_goal.h"
#include "ai/ai_senses.h"
#include "ai/ai_suppression.h"
#include "ai/ai_threat.h"
#include "ai/path.h"
#include "ai/path_claim.h"

#include "ai/actor_local.h"

// Declares the operations the actor states are written against, without bodies or state of its
// own: each call works on the actor, sentient, goal or path it is handed. Results come back as
// return values or through caller-supplied pointers, such as the float arrays for positions. The
// node types are only named here, as pointers to them are all these declarations need.
struct pathnode_t;
struct pathsort_t;

// ---- per-frame helpers ---------------------------------------------------------------------------------
void Actor_PreThink(actor_s* self);
void Actor_PostThink(actor_s* self);

// ---- targets and sight ---------------------------------------------------------------------------------
gentity_s* Actor_GetTargetEntity(actor_s* self);
void Actor_GetTargetPosition(actor_s* self, float* out);
void Actor_GetTargetLookPosition(actor_s* self, float* out);
bool Actor_CanSeeEnemy(actor_s* self);
bool Actor_CanShootEnemy(actor_s* self);
bool Actor_CanSeePointFrom(actor_s* self, const float* from, const float* to, float maxDistSq,
                           int ignoreEntNum);

// ---- goals ---------------------------------------------------------------------------------------------
bool Actor_PointAtGoal(const float* point, const actor_goal_s* goal);
bool Actor_PointAt(const float* a, const float* b);
bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer);
bool Actor_PointNearPoint(const float* point, const float* target, float dist);
bool Actor_IsAtGoal(actor_s* self);
bool Actor_KeepClaimedNode(actor_s* self);
void Actor_ClearKeepClaimedNode(actor_s* self);
// Sentient_SetEnemy calls this after clearing useEnemyGoal, so that the goal no longer follows the
// enemy that was replaced.
void Actor_UpdateGoalPos(actor_s* self);
void Actor_SetGoalRadius(actor_goal_s* goal, float radius);

// ---- paths ---------------------------------------------------------------------------------------------
bool Actor_HasPath(actor_s* self);
void Actor_FindPathToGoal(actor_s* self);
bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bAllowNegotiationLinks);
void Actor_ClipPathToGoal(actor_s* self);
void Actor_BeginTrimPath(actor_s* self);
bool Actor_FindPathAway(actor_s* self, const float* badPos, float minSafeDist, int bAllowNegotiationLinks);
int Path_FindPathGetCloseAsPossible(path_t* path, team_t eTeam, pathnode_t* startNode, const float* start,
                                    pathnode_t* goalNode, const float* goalPos, int bAllowNegotiationLinks);

// This and the next three repeat functions defined in sentient.cpp. The parameter types must stay
// identical, since a differing list would declare a separate overload that has no definition.
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
// May return null, and may return a node that is merely the closest candidate; bNearestNodeBad in
// the record tells which.
pathnode_t* Sentient_NearestNode(sentient_s* self);
// Leaves the sentient on TEAM_DEAD with its slot still in use; Sentient_Free is what gives the
// slot back.
void Sentient_Dissociate(sentient_s* self);
// A null enemy clears the current one. With bNotify 0 the change is neither broadcast to the team
// nor notified to scripts, but the attacker counts are still kept.
void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify);

int Actor_Cover_FindBestCoverList(actor_s* self, pathnode_t** nodes, int maxNodes);
pathnode_t* Actor_Cover_FindCoverFromPoint(actor_s* self, const float* point, float minSafeDist);

// ---- movement and orientation --------------------------------------------------------------------------
void Actor_MoveAlongPathWithTeam(actor_s* self, bool bRun, bool bUseInterval, bool bAllowGoalPileUp);
void Actor_TeamMoveBlockedClear(actor_s* self);
void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eMode);
void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw);
void Actor_OrientPitchToGround(gentity_s* ent, int bLerp);
// Sentient_Free calls this for each actor whose pPileUpEnt is the entity being released, so no
// actor keeps a pointer to it.
void Actor_ClearPileUp(actor_s* self);

bool Actor_IsAnimScriptAlive(actor_s* self);
void Actor_UpdateOriginAndAngles(actor_s* self);
void Actor_AnimCombat(actor_s* self);
scr_animscript_t* Actor_GetStopAnim(actor_s* self);
void Actor_AnimStop(actor_s* self, scr_animscript_t* func);
void Actor_AnimPain(actor_s* self);
void Actor_AnimDeath(actor_s* self);
void Actor_AnimSpecific(actor_s* self, scr_animscript_t* func, ai_animmode_t animMode, bool bUseGoalWeight);
