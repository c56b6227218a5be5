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
