// What the sentients, threats, senses and suppression ask of the node graph, node claims, the actor, its
// states, events, accuracy and turrets, with the least behaviour until those are built:
// - node queries scan the level's node array in order (no node tree): the nearest node takes the
//   candidates within the radius and height window, sorts them (nodes with connected links first, then
//   by 2D distance) and returns the first inside its box or reached by the sight trace, deferring nodes
//   without links or beyond a plane; a node sees only itself;
// - a claim makes the claimer the node's owner and holder (a forced claim revokes nobody), giving the
//   node up frees it now, marking it invalid stamps the team's valid time 5000 ms ahead, and there is
//   no friendly chain;
// - an actor has no pile-up, goal or path to recompute, forgets a sentient by clearing its knowledge
//   record and suppression, moves while code moves it with a non-zero move mode, is in pain or dying by
//   its current state, stands near points by the 80-unit height and given 2D distance, and tells its
//   team of events as point events at its origin;
// - nobody is dangerous to anybody (scariness 0) and turrets aim at nothing.
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_events.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/ai_suppression.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "collision/sv_world.h"
#include "game/g_model.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int NODE_HELD = 0x7FFFFFFF;
constexpr int MAX_DEFERRED_NODES = 256;

bool NodeMatches(const pathnode_t* node, int typeFlags)
{
    if (!((1 << node->constant.type) & typeFlags))
        return false;
    return !(node->constant.spawnflags & 1) || (typeFlags & 1);
}

bool NodeReached(const float* origin, const pathnode_t* node)
{
    static const float mins[3] = {-15.0f, -15.0f, 17.0f};
    static const float maxs[3] = {15.0f, 15.0f, 72.0f};
    int hit = 0;
    SV_SightTrace(&hit, origin, mins, maxs, node->constant.vOrigin, ENTITYNUM_NONE, ENTITYNUM_NONE, 0x820011);
    return !hit;
}
} // namespace

int Path_NodesInCylinder(const float* origin, float maxDist, float maxHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags)
{
    int count = 0;
    for (int i = 0; i < Path_NodeCount() && count < maxNodes; ++i)
    {
        pathnode_t* node = Path_ConvertIndexToNode(i);
        const float dx = node->constant.vOrigin[0] - origin[0];
        const float dy = node->constant.vOrigin[1] - origin[1];
        const float dz = node->constant.vOrigin[2] - origin[2];
        const float distSq = dx * dx + dy * dy;
        if (distSq > maxDist * maxDist || !NodeMatches(node, typeFlags) || dz * dz > maxHeight * maxHeight)
            continue;
        nodes[count++] = {node, distSq, 0.0f};
    }
    return count;
}

pathnode_t* Path_NearestNodeNotCrossPlanes(const float* origin, pathsort_t* nodes, int typeFlags,
                                           float maxDist, const float (*normals)[2], const float* dists,
                                           int planeCount, int* returnCount, int maxNodes,
                                           nearestNodeHeightCheck heightCheck)
{
    float center[3] = {origin[0], origin[1], origin[2]};
    float halfHeight = 1000000000.0f;
    if (heightCheck == NEAREST_NODE_DO_HEIGHT_CHECK)
    {
        center[2] -= 120.0f;
        halfHeight = 184.0f;
    }
    const int count = Path_NodesInCylinder(center, maxDist, halfHeight, nodes, maxNodes, typeFlags);
    *returnCount = count;
    std::sort(nodes, nodes + count,
              [](const pathsort_t& a, const pathsort_t& b)
              {
                  const bool aLinked = a.node->dynamic.wLinkCount != 0;
                  const bool bLinked = b.node->dynamic.wLinkCount != 0;
                  if (aLinked != bLinked)
                      return aLinked;
                  return a.metric < b.metric;
              });
    pathnode_t* deferred[MAX_DEFERRED_NODES];
    int deferredCount = 0;
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = nodes[i].node;
        const float* p = node->constant.vOrigin;
        bool defer = !node->dynamic.wLinkCount;
        if (!defer && origin[0] - p[0] > -16.0f && origin[0] - p[0] < 16.0f && origin[1] - p[1] > -16.0f &&
            origin[1] - p[1] < 16.0f && origin[2] > p[2] - 1.0f && origin[2] < p[2] + 73.0f)
            return node;
        for (int j = 0; !defer && j < planeCount; ++j)
            defer = p[0] * normals[j][0] + p[1] * normals[j][1] > dists[j];
        if (defer)
        {
            if (deferredCount < MAX_DEFERRED_NODES)
                deferred[deferredCount++] = node;
            continue;
        }
        if (NodeReached(origin, node))
            return node;
    }
    for (int i = 0; i < deferredCount; ++i)
    {
        if (NodeReached(origin, deferred[i]))
            return deferred[i];
    }
    return nullptr;
}

bool Path_NodesVisible(const pathnode_t* a, const pathnode_t* b)
{
    return a == b;
}

bool Path_ExpandedNodeVisible(const pathnode_t* a, const pathnode_t* b)
{
    return a == b;
}

void Path_ClaimNode(pathnode_t* node, sentient_s* claimer)
{
    node->dynamic.pOwner.setSentient(claimer);
    node->dynamic.iFreeTime = NODE_HELD;
    claimer->pClaimedNode = node;
}

void Path_ForceClaimNode(pathnode_t* node, sentient_s* claimer)
{
    if (claimer->pClaimedNode && claimer->pClaimedNode != node)
        Path_RelinquishNodeNow(claimer);
    Path_ClaimNode(node, claimer);
}

void Path_RelinquishNodeNow(sentient_s* claimer)
{
    pathnode_t* node = claimer->pClaimedNode;
    if (!node)
        return;
    node->dynamic.pOwner.setSentient(nullptr);
    node->dynamic.iFreeTime = level.time;
    claimer->pClaimedNode = nullptr;
}

void Path_MarkNodeInvalid(pathnode_t* node, team_t team)
{
    if (team >= TEAM_AXIS && team <= TEAM_NEUTRAL)
        node->dynamic.iValidTime[team - 1] = level.time + 5000;
}

pathnode_t* Path_FindChainPos(const float* pos, pathnode_t* current)
{
    return nullptr;
}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

void SentientInfo_Clear(sentient_info_t* info)
{
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
}

void Actor_DissociateSentient(actor_s* self, sentient_s* other, team_t team)
{
    SentientInfo_Clear(&self->sentientInfo[other - g_sentients]);
    Actor_DissociateSuppressor(self, other);
}

void Actor_BroadcastTeamEvent(sentient_s* sentient, ai_event_t event)
{
    Actor_BroadcastPointEvent(sentient->ent, event, 1 << sentient->eTeam, sentient->ent->r.currentOrigin,
                              0.0f);
}

void Actor_UpdateGoalPos(actor_s* self) {}

void Actor_NodeClaimRevoked(actor_s* self, int delay)
{
    if (pathnode_t* node = self->sentient->pClaimedNode)
        Path_MarkNodeInvalid(node, self->sentient->eTeam);
}

bool Actor_IsMoving(const actor_s* self)
{
    return self->eAnimMode == AI_ANIM_MOVE_CODE && self->moveMode != 0;
}

bool Actor_InPain(const actor_s* self)
{
    return self->eState[self->stateLevel] == AIS_PAIN;
}

bool Actor_IsDying(const actor_s* self)
{
    return self->eState[self->stateLevel] == AIS_DEATH;
}

bool Actor_PointNearPoint(const float* point, const float* target, float dist)
{
    const float dz = point[2] - target[2];
    if (dz > 80.0f || dz < -80.0f)
        return false;
    const float dx = point[0] - target[0];
    const float dy = point[1] - target[1];
    return dx * dx + dy * dy <= dist * dist;
}

bool Actor_IsNearClaimedNode(const actor_s* self)
{
    const pathnode_t* node = self->sentient->pClaimedNode;
    if (self->keepClaimedNode)
        return true;
    return node && Actor_PointNearPoint(self->ent->r.currentOrigin, node->constant.vOrigin, 15.0f);
}

bool Actor_NearClaimNode(const actor_s* self, float dist)
{
    const pathnode_t* node = self->sentient->pClaimedNode;
    return node && Actor_PointNearPoint(self->ent->r.currentOrigin, node->constant.vOrigin, dist);
}

bool Actor_HasPath(const actor_s* self)
{
    return self->Path.wPathLen > 0;
}

void Actor_SetSubState(actor_s* self, ai_substate_t state)
{
    self->eSubState[self->stateLevel] = state;
}

gentity_s* Actor_GetTargetEntity(const actor_s* self)
{
    return self->sentient->targetEnt.ent();
}

sentient_s* Actor_GetTargetSentient(const actor_s* self)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    return target ? target->sentient : nullptr;
}

void Actor_GetTargetLookPosition(actor_s* self, float* pos)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (target->sentient)
        Sentient_GetEyePosition(target->sentient, pos);
    else
        G_EntityCentroid(target, pos);
}

float Sentient_GetScarinessForDistance(sentient_s* self, sentient_s* other, float dist)
{
    return 0.0f;
}

bool Actor_IsUsingTurret(const actor_s* self)
{
    return self->pTurret && self->pTurret->r.ownerNum.ent() == self->ent;
}

bool turret_CanTargetPoint(gentity_s* turret, const float* point, float* muzzle, float* localAngles)
{
    return false;
}

bool turret_CanTargetSentient(gentity_s* turret, sentient_s* sentient, float* target, float* muzzle,
                              float* localAngles)
{
    return false;
}
