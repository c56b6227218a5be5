// Cover nodes: the region from which a node faces an enemy, the attack script a node uses, cover
// validity and scoring, the best-cover lists handed to the scripts, and the approach to and exit from
// a cover node.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_path.h"

constexpr int COVER_NODE_TYPE_MASK = 0x41FFC; // the cover and concealment types and turret nodes

struct pathnodeRange_t
{
    float minSqDist;
    float fAngleMin; // degrees counter-clockwise from the node's yaw; min > max wraps through 0
    float fAngleMax;
};

void Actor_Cover_InitRange(pathnodeRange_t* rangeOut, const pathnode_t* node);
bool Actor_Cover_IsWithinNodeAngle(const float* pos, const pathnode_t* node, const pathnodeRange_t* range);
bool Actor_Cover_NodeRangeValid(const float* pos, const pathnode_t* node, pathnodeRange_t* range);
bool Actor_Cover_GetAttackScript(actor_s* self, const pathnode_t* node, scr_animscript_t** pAttackScriptFunc);
bool Actor_Cover_CheckWithEnemy(actor_s* self, const pathnode_t* node, bool checkEnemyRange);
bool Actor_Cover_PickAttackScript(actor_s* self, const pathnode_t* node, bool checkEnemyRange,
                                  scr_animscript_t** pAttackScriptFunc);
float Actor_Cover_ScoreOnDistance(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnEngagement(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnVisibility(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnCoverType(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnNodeAngle(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnTargetDir(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnPlayerLOS(actor_s* self, const pathnode_t* node);
float Actor_Cover_ScoreOnPriority(actor_s* self, const pathnode_t* node);
float Actor_Cover_GetNodeDistMetric(actor_s* self, const pathnode_t* node);
float Actor_Cover_GetNodeMetric(actor_s* self, const pathnode_t* node);
float Actor_Cover_FromPoint_GetNodeMetric(actor_s* self, const pathnode_t* node);
bool Actor_Cover_IsValidCoverDir(actor_s* self, const pathnode_t* node);
bool Actor_Cover_IsValidCover(actor_s* self, const pathnode_t* node);
float Actor_Cover_MinHeightAtCover(pathnode_t* node);
pathnode_t* Actor_Cover_FindCoverFromPoint(actor_s* self, const float* vPoint, float fMinSafeDist);
bool isNodeInRegion(pathnode_t* node, gentity_s* volume);
int Actor_Cover_FindBestCoverListInList(actor_s* self, pathsort_t* nodes, int iNodeCount, gentity_s* volume);
int Actor_Cover_FindBestCoverList(actor_s* self, pathnode_t** bestNodes, int bestNodesInList);
int compare_node_sort(const void* pe0, const void* pe1);
pathnode_t* Actor_Cover_FindBestCover(actor_s* self);
void Actor_Cover_FindCoverNode(actor_s* self);
pathnode_t* Actor_Cover_GetCoverNode(actor_s* self);
bool Actor_Cover_UseCoverNode(actor_s* self, pathnode_t* node);

bool Actor_CheckCoverApproach(actor_s* self);
void Actor_CoverApproachNotify(actor_s* self);
bool Actor_CheckCoverLeave(actor_s* self, const float* exitPos);

// The cover arrival state: the species' cover_arrival script moves the actor onto its node.
bool Actor_CoverArrival_Start(actor_s* self, ai_state_t ePrevState);
bool Actor_CoverArrival_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_CoverArrival_Think(actor_s* self);
