// Least behaviour of what the actor goal code calls from the node graph, the path search, the senses,
// the actor targets and the bad places, until those are built:
// - the node queries scan the level's node array plainly (no node tree, no traces); nodes see only
//   themselves unless the path data carries visibility bits; a turret node covers 305..55 degrees;
// - a path search writes a straight two-point path from the start position to the goal and succeeds
//   whenever it has its end nodes; the lookahead covers the whole path; nothing needs re-evaluation,
//   trims or clips; the suppression planes are none;
// - a sentient's nearest node is its cached one, else the nearest linked node within 192 units; a claim
//   gives up the old node at once and takes the new one (forced for a taken priority node); a revoked
//   claim goes to the sentient's actor; no nodes are banned;
// - an actor sees its enemy as its visibility cache says, sees no other entity, ignores nobody, knows its
//   enemy well enough for an enemy goal while it sees it, has the potential threat its record holds, and
//   knows no enemy in any region; its target is its sentient's target entity; state changes write the
//   current stack level; no point lies in a bad place;
// - an orientation or anim script request is stored in the actor record only (no thread starts), the
//   stop script is the human one, and the pre-think and the movement step do nothing.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_senses.h"
#include "ai/ai_badplace.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "game_script/scr_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
GameWorldSp s_world;
path_t s_pathBackup;

float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

bool NodeMatches(const pathnode_t& node, int typeFlags)
{
    const unsigned int type = static_cast<unsigned int>(node.constant.type) % 64u;
    if (type >= 32 || !(typeFlags & (1 << type)))
        return false;
    return !(node.constant.spawnflags & 1) || (typeFlags & 1);
}

bool BehindPlanes(const pathnode_t& node, float (*vNormal)[2], const float* fDist, int iPlaneCount)
{
    for (int j = 0; j < iPlaneCount; ++j)
        if (node.constant.vOrigin[0] * vNormal[j][0] + node.constant.vOrigin[1] * vNormal[j][1] > fDist[j])
            return true;
    return false;
}

bool WritePath(path_t* path, team_t eTeam, pathnode_t* from, const float* vStartPos, pathnode_t* to,
               const float* vGoalPos, int bAllowNegotiationLinks)
{
    std::copy(vGoalPos, vGoalPos + 3, g_pathAttemptGoalPos);
    if (!from)
        return false;
    path->wPathLen = 2;
    path->wOrigPathLen = 2;
    path->wNegotiationStartNode = 0;
    pathpoint_t& goal = path->pts[0];
    pathpoint_t& start = path->pts[1];
    std::copy(vGoalPos, vGoalPos + 3, goal.vOrigPoint);
    std::copy(vStartPos, vStartPos + 3, start.vOrigPoint);
    goal.iNodeNum = to ? Path_ConvertNodeToIndex(to) : -1;
    start.iNodeNum = Path_ConvertNodeToIndex(from);
    float dir[2] = {vGoalPos[0] - vStartPos[0], vGoalPos[1] - vStartPos[1]};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    if (length > 0.0f)
    {
        dir[0] /= length;
        dir[1] /= length;
    }
    goal.fDir2D[0] = dir[0];
    goal.fDir2D[1] = dir[1];
    goal.fOrigLength = length;
    start.fDir2D[0] = start.fDir2D[1] = 0.0f;
    start.fOrigLength = 0.0f;
    std::copy(vGoalPos, vGoalPos + 3, path->vFinalGoal);
    path->lookaheadDir[0] = dir[0];
    path->lookaheadDir[1] = dir[1];
    path->lookaheadDir[2] = 0.0f;
    path->fLookaheadDist = length;
    path->fLookaheadDistToNextNode = length;
    path->lookaheadNextNode = 0;
    path->flags = bAllowNegotiationLinks ? PATHFLAG_ALLOW_NEGOTIATION : 0;
    path->flags |= PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD;
    path->eTeam = eTeam;
    return true;
}
} // namespace

GameWorldSp* gameWorldCurrent = &s_world;
float g_pathAttemptGoalPos[3];

// ---- the node graph ------------------------------------------------------------------------------------

int Path_ConvertNodeToIndex(const pathnode_t* node)
{
    return static_cast<int>(node - gameWorldCurrent->path.nodes);
}

int Path_NodesInCylinder(const float* origin, float radius, float halfHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags)
{
    const PathData& data = gameWorldCurrent->path;
    int count = 0;
    for (unsigned int i = 0; i < data.nodeCount && count < maxNodes; ++i)
    {
        pathnode_t& node = data.nodes[i];
        const float distSq = Dist2DSq(node.constant.vOrigin, origin);
        const float dz = node.constant.vOrigin[2] - origin[2];
        if (distSq > radius * radius || !NodeMatches(node, typeFlags) || dz * dz > halfHeight * halfHeight)
            continue;
        nodes[count].node = &node;
        nodes[count].metric = distSq;
        nodes[count].distMetric = 0.0f;
        ++count;
    }
    return count;
}

pathnode_t* Path_NearestNodeNotCrossPlanes(const float* vOrigin, pathsort_t* nodes, int typeFlags,
                                           float fMaxDist, float (*vNormal)[2], float* fDist, int iPlaneCount,
                                           int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck)
{
    int count;
    if (heightCheck == NEAREST_NODE_DO_HEIGHT_CHECK)
    {
        const float centre[3] = {vOrigin[0], vOrigin[1], vOrigin[2] - 120.0f};
        count = Path_NodesInCylinder(centre, fMaxDist, 184.0f, nodes, maxNodes, typeFlags);
    }
    else
    {
        count = Path_NodesInCylinder(vOrigin, fMaxDist, 1000000000.0f, nodes, maxNodes, typeFlags);
    }
    *returnCount = count;
    pathnode_t* best = nullptr;
    float bestMetric = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = nodes[i].node;
        if (!node->dynamic.wLinkCount || BehindPlanes(*node, vNormal, fDist, iPlaneCount))
            continue;
        if (!best || nodes[i].metric < bestMetric)
        {
            best = node;
            bestMetric = nodes[i].metric;
        }
    }
    return best;
}

pathnode_t* Path_NearestNode(const float* vOrigin, pathsort_t* nodes, int typeFlags, float fMaxDist,
                             int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck)
{
    return Path_NearestNodeNotCrossPlanes(vOrigin, nodes, typeFlags, fMaxDist, nullptr, nullptr, 0,
                                          returnCount, maxNodes, heightCheck);
}

bool Path_NodesVisible(const pathnode_t* node0, const pathnode_t* node1)
{
    if (node0 == node1)
        return true;
    const PathData& data = gameWorldCurrent->path;
    if (!data.pathVis)
        return false;
    const unsigned int a = Path_ConvertNodeToIndex(node0);
    const unsigned int b = Path_ConvertNodeToIndex(node1);
    const unsigned int bit = std::max(a, b) + std::min(a, b) * data.nodeCount;
    if (static_cast<int>(bit >> 3) >= data.visBytes)
        return false;
    return (data.pathVis[bit >> 3] >> (bit & 7)) & 1;
}

void TurretNode_GetAngles(const pathnode_t* node, float* angleMin, float* angleMax)
{
    *angleMin = 305.0f;
    *angleMax = 55.0f;
}

// ---- paths and searches --------------------------------------------------------------------------------

bool Path_Exists(const path_t* path)
{
    return path->wPathLen > 0;
}

void Path_Begin(path_t* path)
{
    std::memset(path, 0, sizeof(*path));
    path->fLookaheadAmount = 32768.0f;
    path->wDodgeEntity = 1023;
}

void Path_Clear(path_t* path)
{
    path->wPathLen = 0;
    path->wOrigPathLen = 0;
}

void Path_AddTrimmedAmount(path_t* path, const float* currentPos) {}

bool Path_NeedsReevaluation(const path_t* path)
{
    return false;
}

void Path_Backup(const path_t* path)
{
    s_pathBackup = *path;
}

void Path_Restore(path_t* path)
{
    *path = s_pathBackup;
}

bool Path_AllowsObstacleNegotiation(const path_t* path)
{
    return path->flags & PATHFLAG_ALLOW_NEGOTIATION;
}

bool Path_AttemptedCompleteLookahead(const path_t* path)
{
    return path->flags & PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD;
}

bool Path_CompleteLookahead(const path_t* path)
{
    return path->flags & PATHFLAG_COMPLETE_LOOKAHEAD;
}

bool Path_DistanceGreaterThan(path_t* path, float fDist)
{
    float length = 0.0f;
    for (int i = 0; i + 1 < path->wPathLen; ++i)
        length += path->pts[i].fOrigLength;
    return length > fDist;
}

bool Path_HasNegotiationNode(const path_t* path)
{
    return Path_Exists(path) && path->wNegotiationStartNode > 0;
}

bool Path_UsesObstacleNegotiation(const path_t* path)
{
    return path->wNegotiationStartNode > 0;
}

pathnode_t* Path_GetNegotiationNode(const path_t* path)
{
    const int index = path->pts[path->wNegotiationStartNode].iNodeNum;
    if (index < 0 || static_cast<unsigned int>(index) >= gameWorldCurrent->path.nodeCount)
        return nullptr;
    return &gameWorldCurrent->path.nodes[index];
}

scr_animscript_t* Path_GetObstacleNegotiationScript(path_t* path)
{
    return nullptr;
}

void Path_TrimToBadPlaceLink(path_t* path, team_t eTeam) {}

bool Path_ClipToGoal(path_t* path, const actor_goal_s* goal)
{
    return true;
}

void Path_BeginTrim(path_t* path, path_trim_t* trim)
{
    trim->iIndex = -1;
    trim->iDelta = 0;
}

int Path_TrimToSeePoint(path_t* path, path_trim_t* trim, actor_s* actor, int entIgnore, const float* point,
                        float fMaxSightDistSqrd)
{
    return 0;
}

bool Path_FindPathFrom(path_t* path, team_t eTeam, pathnode_t* pNodeFrom, const float* vStartPos,
                       const float* vGoalPos, int bAllowNegotiationLinks, int bIgnoreBadplaces)
{
    return WritePath(path, eTeam, pNodeFrom, vStartPos, nullptr, vGoalPos, bAllowNegotiationLinks);
}

bool Path_FindPathFromTo(path_t* path, team_t eTeam, pathnode_t* pNodeFrom, const float* vStartPos,
                         pathnode_t* pNodeTo, const float* vGoalPos, int bAllowNegotiationLinks,
                         int bIgnoreBadplaces)
{
    return pNodeTo && WritePath(path, eTeam, pNodeFrom, vStartPos, pNodeTo, vGoalPos, bAllowNegotiationLinks);
}

bool Path_FindPathFromNotCrossPlanes(path_t* path, team_t eTeam, pathnode_t* pNodeFrom,
                                     const float* vStartPos, const float* vGoalPos, float (*vNormal)[2],
                                     float* fDist, int iPlaneCount, int bAllowNegotiationLinks,
                                     int bIgnoreBadplaces)
{
    return WritePath(path, eTeam, pNodeFrom, vStartPos, nullptr, vGoalPos, bAllowNegotiationLinks);
}

bool Path_FindPathFromToNotCrossPlanes(path_t* path, team_t eTeam, pathnode_t* pNodeFrom,
                                       const float* vStartPos, pathnode_t* pNodeTo, const float* vGoalPos,
                                       float (*vNormal)[2], float* fDist, int iPlaneCount,
                                       int bAllowNegotiationLinks, int bIgnoreBadplaces)
{
    return pNodeTo && WritePath(path, eTeam, pNodeFrom, vStartPos, pNodeTo, vGoalPos, bAllowNegotiationLinks);
}

bool Path_FindPathInCylinderWithLOS(path_t* path, team_t eTeam, const float* vStartPos, const float* vGoalPos,
                                    const actor_goal_s* goal, float fWithinDistSqrd,
                                    int bAllowNegotiationLinks, int bIgnoreBadplaces)
{
    std::copy(vGoalPos, vGoalPos + 3, g_pathAttemptGoalPos);
    return false;
}

bool Path_FindPathInCylinderWithLOSNotCrossPlanes(path_t* path, team_t eTeam, const float* vStartPos,
                                                  const float* vGoalPos, const actor_goal_s* goal,
                                                  float fWithinDistSqrd, float (*vNormal)[2], float* fDist,
                                                  int iPlaneCount, int bAllowNegotiationLinks,
                                                  int bIgnoreBadplaces)
{
    std::copy(vGoalPos, vGoalPos + 3, g_pathAttemptGoalPos);
    return false;
}

bool Path_FindPathAway(path_t* path, team_t eTeam, const float* vStartPos, const float* vBadPos,
                       float fMinSafeDist, int bAllowNegotiationLinks, int bIgnoreBadplaces)
{
    return false;
}

bool Path_FindPathAwayNotCrossPlanes(path_t* path, team_t eTeam, const float* vStartPos, const float* vBadPos,
                                     float fMinSafeDist, float (*vNormal)[2], float* fDist, int iPlaneCount,
                                     int bAllowNegotiationLinks, int bIgnoreBadplaces)
{
    return false;
}

pathnode_t* Path_FindCloseNode(team_t eTeam, pathnode_t* pNodeFrom, const float* vGoalPos, int unused)
{
    return pNodeFrom;
}

bool Path_PredictionTrace(const float* vStartPos, const float* vEndPos, int entityIgnore, int mask,
                          float* vTraceEndPos, float stepheight, int allowStartSolid)
{
    std::copy(vEndPos, vEndPos + 3, vTraceEndPos);
    return true;
}

void Actor_TeamMoveBlocked(actor_s* self) {}

int Actor_GetSuppressionPlanes(actor_s* self, float (*normals)[2], float* dists)
{
    return 0;
}

bool Actor_IsSuppressedInAnyway(actor_s* self)
{
    return false;
}

// ---- sentients -----------------------------------------------------------------------------------------

pathnode_t* Sentient_NearestNode(sentient_s* self)
{
    if (self->bNearestNodeValid)
        return self->pNearestNode;
    pathsort_t nodes[64];
    int count = 0;
    self->pNearestNode = Path_NearestNode(self->ent->r.currentOrigin, nodes, -2, 192.0f, &count, 64,
                                          NEAREST_NODE_DO_HEIGHT_CHECK);
    self->bNearestNodeValid = 1;
    return self->pNearestNode;
}

pathnode_t* Sentient_NearestNodeSuppressed(sentient_s* self, float (*normals)[2], float* dists, int count)
{
    return Sentient_NearestNode(self);
}

void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    if (self->pClaimedNode == node)
        return;
    self->pPrevClaimedNode = self->pClaimedNode;
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    if (!node)
        return;
    if ((node->constant.spawnflags & PATH_SPAWNFLAG_PRIORITY) && node->dynamic.iFreeTime >= level.time)
        Path_ForceClaimNode(node, self);
    else
        Path_ClaimNode(node, self);
}

void Sentient_BanNearNodes(sentient_s* self) {}

void Sentient_NodeClaimRevoked(sentient_s* self, pathnode_t* node)
{
    if (self->ent->actor)
        Actor_NodeClaimRevoked(self->ent->actor, 5000);
}

// ---- senses --------------------------------------------------------------------------------------------

bool Actor_CanSeeEnemy(actor_s* self)
{
    sentient_s* enemy = Actor_GetTargetSentient(self);
    return enemy && self->sentientInfo[enemy - g_sentients].VisCache.bVisible;
}

bool Actor_CanSeeEntity(actor_s* self, const gentity_s* ent)
{
    return false;
}

bool Actor_CheckIgnore(sentient_s* self, sentient_s* other)
{
    return false;
}

void Actor_GetPerfectInfo(actor_s* self, sentient_s* other) {}

bool Actor_GetPotentialThreat(potential_threat_t* threat, float* dir)
{
    if (!threat->isEnabled)
        return false;
    dir[0] = threat->direction[0];
    dir[1] = threat->direction[1];
    return true;
}

bool Actor_KnowAboutEnemy(actor_s* self, int hadPath)
{
    return Actor_CanSeeEnemy(self);
}

// ---- actor targets, moves and states -------------------------------------------------------------------

gentity_s* Actor_GetTargetEntity(actor_s* self)
{
    return self->sentient->targetEnt.ent();
}

void Actor_GetTargetLookPosition(actor_s* self, float* position)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (target->sentient)
    {
        Sentient_GetEyePosition(target->sentient, position);
        return;
    }
    for (int i = 0; i < 3; ++i)
        position[i] = 0.5f * (target->r.absmin[i] + target->r.absmax[i]);
}

sentient_s* Actor_GetTargetSentient(actor_s* self)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    return target ? target->sentient : nullptr;
}

bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy)
{
    const float* a = self->ent->r.currentOrigin;
    const float* b = enemy->ent->r.currentOrigin;
    return Dist2DSq(a, b) < self->pathEnemyFightDist * self->pathEnemyFightDist &&
           std::fabs(a[2] - b[2]) <= self->codeGoal.height;
}

gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius)
{
    return nullptr;
}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

bool Actor_IsMoving(actor_s* self)
{
    return self->eAnimMode == AI_ANIM_MOVE_CODE && self->moveMode != 0;
}

void Actor_SetState(actor_s* self, ai_state_t state)
{
    self->eState[self->stateLevel] = state;
}

void Actor_SetSubState(actor_s* self, ai_substate_t substate)
{
    self->eSubState[self->stateLevel] = substate;
}

void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eOrientMode)
{
    self->CodeOrient.eMode = eOrientMode;
}

void Actor_SetAnimScript(actor_s* self, scr_animscript_t* pAnimScriptFunc, unsigned char moveMode,
                         ai_animmode_t animMode, scriptAnimAIFunctionTypes_t functionType)
{
    self->pAnimScriptFunc = pAnimScriptFunc;
    self->moveMode = moveMode;
    self->eAnimMode = animMode;
}

scr_animscript_t* Actor_GetStopAnim(actor_s* self)
{
    return &g_scr_data.anim.stop;
}

void Actor_PreThink(actor_s* self) {}

void Actor_UpdateOriginAndAngles(actor_s* self) {}

// ---- bad places ----------------------------------------------------------------------------------------

bool Actor_BadPlace_IsPointInAnyBadPlace(float* point)
{
    return false;
}
