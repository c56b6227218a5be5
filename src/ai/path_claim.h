// Who holds a path node (claims, steals, revokes, invalid marks, allowed stances) and the friendly chains
// along which friendlies follow a leader.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_path.h"

constexpr int PATH_NODE_HELD = 0x7FFFFFFF; // iFreeTime while a node is held
constexpr int PATH_SPAWNFLAG_PRIORITY = 64;

sentient_s* Path_GetNodeOwner(const pathnode_t* node);
bool Path_CanStealPriorityNode(const pathnode_t* node, sentient_s* claimer);
bool Path_CanStealNode(const pathnode_t* node, sentient_s* claimer);
// May release the current holder when the claimer is allowed to steal the node.
bool Path_CanClaimNode(const pathnode_t* node, sentient_s* claimer);
void Path_ClaimNodeInternal(pathnode_t* node, sentient_s* sentient);
// Callers check Path_CanClaimNode first.
void Path_ClaimNode(pathnode_t* node, sentient_s* sentient);
void Path_RevokeClaim(pathnode_t* node, sentient_s* claimer);
void Path_ForceClaimNode(pathnode_t* node, sentient_s* sentient);
void Path_RelinquishNode(sentient_s* sentient, int delay);
void Path_RelinquishNodeNow(sentient_s* sentient);
void Path_RelinquishNodeSoon(sentient_s* sentient);
void Path_MarkNodeInvalid(pathnode_t* node, team_t team);
ai_stance_e Path_AllowedStancesForNode(const pathnode_t* node);
bool NodeTypeCanHavePriority(nodeType type);

struct PriorityAllowedNode
{
    nodeType type;
    const char* name;
};
extern const PriorityAllowedNode priorityAllowedNodes[9];

pathnode_t* Path_FindChainPos(const float* vOrigin, pathnode_t* current);
void Path_UpdateBestChainNode(pathnode_t* candidate, pathnode_t** best, int* count);
bool Path_CanSetDesiredChainPos(actor_s* self, pathnode_t* node);
pathnode_t* Path_ChooseSubsequentChainNode_r(int depthMin, int depthMax, pathnode_t* node, actor_s* self);
pathnode_t* Path_ChooseAnyChainNodeIfDeadEnd(int depthMin, int depthMax, pathnode_t* node, actor_s* self);
pathnode_t* Path_ChoosePreviousChainNode(int depthMin, int depthMax, pathnode_t* node, actor_s* self);
pathnode_t* Path_ChooseDesperationChainNode(int depthMin, int depthMax, pathnode_t* root, actor_s* self);
pathnode_t* Path_ChooseDesperationNewChainNode(int depthMin, int depthMax, pathnode_t* root, actor_s* self);
pathnode_t* Path_ChooseChainPos(pathnode_t* ref, int iFollowMin, int iFollowMax, actor_s* self,
                                int chainFallback);
