// Cover nodes: ranges, attack scripts, validity, the weighted score terms, the best-cover lists and the
// approach and exit checks of a cover node.
#include "ai/actor_cover.h"

#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/actor_senses.h"
#include "ai/actor_team_move.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_animscripted.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Picks cover by filtering nodes for validity, scoring the rest with dvar weights and handing out
// the best. A search stores its candidates in the actor with the best one last; fetching takes
// them from the end, and using one checks it again before pathing to it, claiming it and entering
// exposed combat. Validity and the angle score share the same per-type range of angles around the
// node's facing. Separate checks decide from the path when an approach or exit animation fits, and
// the arrival state runs its script before handing back to the exposed state.
const float* Origin(const actor_s* self)
{
    return self->ent->r.currentOrigin;
}

float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

float Weight(const dvar_s* dvar)
{
    return dvar->current.value;
}

ai_state_t CurrentState(const actor_s* self)
{
    return self->eState[self->stateLevel];
}

// The range is rebuilt from the node type on each call, so nothing has to be kept in step with the
// node.
bool NodeRangeValidFor(const float* pos, const pathnode_t* node)
{
    pathnodeRange_t range;
    Actor_Cover_InitRange(&range, node);
    return Actor_Cover_NodeRangeValid(pos, node, &range);
}
} // namespace

// Angles are in degrees relative to the node's facing, within 0 to 360. A minimum above the
// maximum means the range runs through 0: 315 to 45 is 45 degrees to either side.
void Actor_Cover_InitRange(pathnodeRange_t* rangeOut, const pathnode_t* node)
{
    // 81225 is 285 squared, the closest an enemy may be for most cover types. Cases below that do
    // not set minSqDist keep it.
    float angleMin = 305.0f, angleMax = 55.0f, minSqDist = 81225.0f;
    switch (node->constant.type)
    {
    case NODE_COVER_STAND:
    case NODE_COVER_CROUCH:
    case NODE_CONCEALMENT_STAND:
    case NODE_CONCEALMENT_CROUCH:
        angleMin = 315.0f;
        angleMax = 45.0f;
        break;
    case NODE_COVER_CROUCH_WINDOW:
        angleMin = 350.0f;
        angleMax = 10.0f;
        break;
    case NODE_COVER_PRONE:
        angleMin = 330.0f;
        angleMax = 30.0f;
        // 800 squared: prone cover is meant for far targets, while prone concealment keeps the 285
        // default.
        minSqDist = 640000.0f;
        break;
    // Right-hand cover opens 60 degrees clockwise and 14 the other way. The left-hand case opens
    // 60 degrees counterclockwise but 12 the other way, so the two are not exact mirrors.
    case NODE_COVER_RIGHT:
    case NODE_COVER_WIDE_RIGHT:
        angleMin = 300.0f;
        angleMax = 14.0f;
        break;
    case NODE_COVER_LEFT:
    case NODE_COVER_WIDE_LEFT:
        angleMin = 348.0f;
        angleMax = 60.0f;
        break;
    case NODE_CONCEALMENT_PRONE:
        angleMin = 330.0f;
        angleMax = 30.0f;
        break;
    case NODE_TURRET:
        TurretNode_GetAngles(node, &angleMin, &angleMax);
        break;
    default:
        // Other node types have no minimum distance and keep the default 55 degrees to either
        // side.
        minSqDist = 0.0f;
        break;
    }
    rangeOut->fAngleMin = angleMin;
    rangeOut->fAngleMax = angleMax;
    rangeOut->minSqDist = minSqDist;
}

bool Actor_Cover_IsWithinNodeAngle(const float* pos, const pathnode_t* node, const pathnodeRange_t* range)
{
    // For a node facing 90 with the position at bearing 80, the relative angle is -10, normalized
    // to 350. That passes 315 to 45, while bearing 0 gives 270 and fails.
    const float* o = node->constant.vOrigin;
    const float a = AngleNormalize360(
        atan2f(pos[1] - o[1], pos[0] - o[0]) * (180.0f / static_cast<float>(M_PI)) - node->constant.fAngle);
    // A range through 0 is made of two pieces, so either bound is enough; an ordinary range needs
    // both.
    if (range->fAngleMin > range->fAngleMax)
        return a >= range->fAngleMin || a <= range->fAngleMax;
    return a >= range->fAngleMin && a <= range->fAngleMax;
}

// The distance ignores height, and a position exactly at the minimum distance still passes.
bool Actor_Cover_NodeRangeValid(const float* pos, const pathnode_t* node, pathnodeRange_t* range)
{
    if (Dist2DSq(node->constant.vOrigin, pos) < range->minSqDist)
        return false;
    return Actor_Cover_IsWithinNodeAngle(pos, node, range);
}

// The return value and the script are separate answers. False means the node type has no attack
// script and leaves the output untouched; true with a null script means the type is recognised but
// offers none.
bool Actor_Cover_GetAttackScript(actor_s* self, const pathnode_t* node, scr_animscript_t** pAttackScriptFunc)
{
    AnimScriptList& list = g_scr_data.anim;
    scr_animscript_t* script = nullptr;
    switch (node->constant.type)
    {
    case NODE_COVER_STAND:
        script = &list.cover_stand;
        break;
    case NODE_COVER_CROUCH:
    case NODE_COVER_CROUCH_WINDOW:
    case NODE_TURRET:
        script = &list.cover_crouch;
        break;
    case NODE_COVER_PRONE:
        script = &list.cover_prone;
        break;
    case NODE_COVER_RIGHT:
        script = &list.cover_right;
        break;
    case NODE_COVER_LEFT:
        script = &list.cover_left;
        break;
    case NODE_COVER_WIDE_RIGHT:
        script = &list.cover_wide_right;
        break;
    case NODE_COVER_WIDE_LEFT:
        script = &list.cover_wide_left;
        break;
    case NODE_CONCEALMENT_STAND:
        script = &list.concealment_stand;
        break;
    case NODE_CONCEALMENT_CROUCH:
        script = &list.concealment_crouch;
        break;
    case NODE_CONCEALMENT_PRONE:
        script = &list.concealment_prone;
        break;
    case NODE_GUARD:
        // A guard node with flag 0x80 uses the stop script until there is a target and a
        // threatening enemy; without the flag it goes straight to combat.
        script = ((node->constant.spawnflags & 0x80) &&
                  (!Actor_GetTargetEntity(self) || !self->hasThreateningEnemy))
                     ? &list.stop
                     : &list.combat;
        break;
    default:
        // Flag 0x8000 makes an otherwise unsupported type return true with a null script, which
        // Actor_Cover_IsValidCover treats as unusable when no enemy is set.
        if (!(node->constant.spawnflags & 0x8000))
            return false;
        break;
    }
    *pAttackScriptFunc = script;
    return true;
}

// Answers whether the node suits the present threat. Where nothing is known about the target's
// place the answer is true, so missing knowledge does not rule a node out.
bool Actor_Cover_CheckWithEnemy(actor_s* self, const pathnode_t* node, bool checkEnemyRange)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (target && !target->sentient)
    {
        if (!checkEnemyRange && !Actor_CanSeeEntity(self, target))
            return true;
        return NodeRangeValidFor(target->r.currentOrigin, node);
    }
    if (target)
    {
        sentient_s* enemy = target->sentient;
        // sentientInfo is indexed by the enemy's position in g_sentients, so the pointer
        // difference is its index.
        const sentient_info_t& info = self->sentientInfo[enemy - g_sentients];
        if ((target->flags & 0x4) || Actor_CheckIgnore(self->sentient, enemy) || info.lastKnownPosTime <= 0 ||
            (!checkEnemyRange && !Actor_CanSeeEnemy(self)))
            return true;
        // Covering either the real position or the last known one is enough.
        return NodeRangeValidFor(target->r.currentOrigin, node) ||
               NodeRangeValidFor(info.vLastKnownPos, node);
    }
    // Without a target, a grenade still counts: the node has to face the point where it is
    // predicted to land.
    gentity_s* grenade = self->pGrenade.ent();
    if (!checkEnemyRange || !grenade)
        return true;
    return NodeRangeValidFor(grenade->missile.predictLandPos, node);
}

// False means the node type has no script. True with a null script means it has one, but the node
// does not suit the current enemy or the type itself offers none.
bool Actor_Cover_PickAttackScript(actor_s* self, const pathnode_t* node, bool checkEnemyRange,
                                  scr_animscript_t** pAttackScriptFunc)
{
    scr_animscript_t* script = nullptr;
    if (!Actor_Cover_GetAttackScript(self, node, &script))
        return false;
    *pAttackScriptFunc = Actor_Cover_CheckWithEnemy(self, node, checkEnemyRange) ? script : nullptr;
    return true;
}

bool Actor_Cover_IsValidCoverDir(actor_s* self, const pathnode_t* node)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return true;
    const float* t = target->r.currentOrigin;
    const float* o = node->constant.vOrigin;
    // The target must be in the half plane the node faces. A dot product of 0, exactly to the
    // side, still passes, and height is ignored.
    return (t[0] - o[0]) * node->constant.forward[0] + (t[1] - o[1]) * node->constant.forward[1] >= 0.0f;
}

bool Actor_Cover_IsValidCover(actor_s* self, const pathnode_t* node)
{
    if (!Path_CanClaimNode(node, self->sentient))
        return false;
    scr_animscript_t* script = nullptr;
    bool found;
    if (sentient_s* enemy = Actor_GetTargetSentient(self))
    {
        // The return value is not used here; pNearestNode of the enemy is what
        // Actor_Cover_ScoreOnVisibility reads when the node is scored afterwards.
        Sentient_NearestNode(enemy);
        if (!Actor_Cover_IsValidCoverDir(self, node))
            return false;
        found = Actor_Cover_PickAttackScript(self, node, true, &script);
    }
    else
    {
        // With no sentient enemy neither direction nor range is tested, just whether the type
        // offers a script.
        found = Actor_Cover_GetAttackScript(self, node, &script);
    }
    // A type without any attack script stays valid. A recognised type whose script came back null
    // is rejected.
    return !found || script;
}

// Gives the height used for the damage test in Actor_Cover_FindCoverFromPoint: 20 for prone nodes
// and those with flag 0x8, 36 for the rest.
float Actor_Cover_MinHeightAtCover(pathnode_t* node)
{
    const nodeType type = node->constant.type;
    if (type == NODE_COVER_PRONE || type == NODE_CONCEALMENT_PRONE || (node->constant.spawnflags & 0x8))
        return 20.0f;
    return 36.0f;
}

// ---- score terms ---------------------------------------------------------------------------------------

float Actor_Cover_ScoreOnDistance(actor_s* self, const pathnode_t* node)
{
    const float* a = Origin(self);
    const float* b = node->constant.vOrigin;
    const float dz = a[2] - b[2];
    // 1440000 is 1200 squared. The falloff is quadratic: 600 units away scores 1 - 0.25 = 0.75,
    // and 1200 or more scores 0.
    const float dSq = std::clamp(Dist2DSq(a, b) + dz * dz, 0.0f, 1440000.0f);
    return 1.0f - dSq / 1440000.0f;
}

float Actor_Cover_ScoreOnEngagement(actor_s* self, const pathnode_t* node)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return 0.0f;
    const float* a = target->r.currentOrigin;
    const float* b = node->constant.vOrigin;
    const float dz = a[2] - b[2];
    const float d = std::sqrt(Dist2DSq(a, b) + dz * dz);
    // The score is a plateau with sloping sides. With falloff 100, minimum 200, maximum 500 and
    // outer falloff 1000, a distance of 150 scores 0.5, 300 scores 1 and 750 scores 0.5.
    if (d < self->engageMinFalloffDist || d > self->engageMaxFalloffDist)
        return 0.0f;
    // Reaching either division means the distance lies between its two limits, so they differ and
    // the divisor is above zero.
    if (d < self->engageMinDist)
        return 1.0f - (self->engageMinDist - d) / (self->engageMinDist - self->engageMinFalloffDist);
    if (d <= self->engageMaxDist)
        return 1.0f;
    return (self->engageMaxFalloffDist - d) / (self->engageMaxFalloffDist - self->engageMaxDist);
}

// Starts from full score; it drops to 0 just when the enemy has a nearest node and that node
// cannot be seen from this one.
float Actor_Cover_ScoreOnVisibility(actor_s* self, const pathnode_t* node)
{
    sentient_s* enemy = Actor_GetTargetSentient(self);
    if (enemy && enemy->pNearestNode && !Path_NodesVisible(node, enemy->pNearestNode))
        return 0.0f;
    return 1.0f;
}

float Actor_Cover_ScoreOnCoverType(actor_s* self, const pathnode_t* node)
{
    const nodeType type = node->constant.type;
    return (type == NODE_CONCEALMENT_STAND || type == NODE_CONCEALMENT_CROUCH ||
            type == NODE_CONCEALMENT_PRONE)
               ? 0.0f
               : 1.0f;
}

float Actor_Cover_ScoreOnNodeAngle(actor_s* self, const pathnode_t* node)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return 0.0f;
    pathnodeRange_t range;
    Actor_Cover_InitRange(&range, node);
    float dir[2];
    const bool hasThreat = Actor_GetPotentialThreat(&self->potentialThreat, dir);
    // A visible enemy is judged by its real position. When it is out of sight and a threat
    // direction is known, that direction is used instead.
    if (Actor_CanSeeEnemy(self) || !hasThreat)
        return Actor_Cover_IsWithinNodeAngle(target->r.currentOrigin, node, &range) ? 1.0f : 0.0f;
    // A point offset from the node along the threat direction. The test looks at the bearing
    // alone, so its height does not matter.
    const float point[3] = {node->constant.vOrigin[0] + dir[0], node->constant.vOrigin[1] + dir[1], 0.0f};
    return Actor_Cover_IsWithinNodeAngle(point, node, &range) ? 1.0f : 0.0f;
}

float Actor_Cover_ScoreOnTargetDir(actor_s* self, const pathnode_t* node)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return 0.0f;
    // An actor already at the node has no travel direction to compare, so it gets the full score.
    if (Actor_PointNearNode(Origin(self), node))
        return 1.0f;
    float u[2] = {target->r.currentOrigin[0] - node->constant.vOrigin[0],
                  target->r.currentOrigin[1] - node->constant.vOrigin[1]};
    float v[2] = {node->constant.vOrigin[0] - Origin(self)[0], node->constant.vOrigin[1] - Origin(self)[1]};
    Vec2Normalize(u);
    Vec2Normalize(v);
    // Maps the cosine between the way to the node and the way on to the target onto 0 to 1:
    // straight on gives 1, a right angle 0.5, and a node that must be reached by moving away from
    // the target 0.
    return 0.5f * (1.0f + u[0] * v[0] + u[1] * v[1]);
}

float Actor_Cover_ScoreOnPlayerLOS(actor_s* self, const pathnode_t* node)
{
    // Just allies are marked down, while the node's player line-of-sight time has not yet passed.
    if (node->dynamic.inPlayerLOSTime >= level.time && self->sentient->eTeam == TEAM_ALLIES)
        return 0.0f;
    return 1.0f;
}

float Actor_Cover_ScoreOnPriority(actor_s* self, const pathnode_t* node)
{
    return (node->constant.spawnflags & 0x40) ? 1.0f : 0.0f;
}

// Kept apart from the full metric so that Actor_Cover_FindBestCoverList can take the distance
// share out and add it back.
float Actor_Cover_GetNodeDistMetric(actor_s* self, const pathnode_t* node)
{
    return Weight(ai_coverScore_distance) * Actor_Cover_ScoreOnDistance(self, node);
}

// A plain weighted sum that is not normalized, so raising one weight dvar changes its influence
// relative to all the others.
float Actor_Cover_GetNodeMetric(actor_s* self, const pathnode_t* node)
{
    float metric = Actor_Cover_GetNodeDistMetric(self, node);
    metric += Weight(ai_coverScore_engagement) * Actor_Cover_ScoreOnEngagement(self, node);
    metric += Weight(ai_coverScore_visibility) * Actor_Cover_ScoreOnVisibility(self, node);
    metric += Weight(ai_coverScore_coverType) * Actor_Cover_ScoreOnCoverType(self, node);
    metric += Weight(ai_coverScore_nodeAngle) * Actor_Cover_ScoreOnNodeAngle(self, node);
    metric += Weight(ai_coverScore_targetDir) * Actor_Cover_ScoreOnTargetDir(self, node);
    metric += Weight(ai_coverScore_playerLos) * Actor_Cover_ScoreOnPlayerLOS(self, node);
    metric += Weight(ai_coverScore_priority) * Actor_Cover_ScoreOnPriority(self, node);
    return metric;
}

// Leaves out engagement distance, target direction and player line of sight, as the aim here is to
// get away from a point.
float Actor_Cover_FromPoint_GetNodeMetric(actor_s* self, const pathnode_t* node)
{
    float metric = Actor_Cover_GetNodeDistMetric(self, node);
    metric += Weight(ai_coverScore_visibility) * Actor_Cover_ScoreOnVisibility(self, node);
    metric += Weight(ai_coverScore_coverType) * Actor_Cover_ScoreOnCoverType(self, node);
    metric += Weight(ai_coverScore_nodeAngle) * Actor_Cover_ScoreOnNodeAngle(self, node);
    metric += Weight(ai_coverScore_priority) * Actor_Cover_ScoreOnPriority(self, node);
    return metric;
}

// ---- lists ---------------------------------------------------------------------------------------------

bool isNodeInRegion(pathnode_t* node, gentity_s* volume)
{
    // Passing the node origin as both corners tests a box of zero size, that is, the point itself.
    return SV_EntityContact(node->constant.vOrigin, node->constant.vOrigin, volume);
}

// Filters and scores in place and returns the new count; entries beyond it are leftovers and must
// not be read.
int Actor_Cover_FindBestCoverListInList(actor_s* self, pathsort_t* nodes, int iNodeCount, gentity_s* volume)
{
    int i = 0;
    while (i < iNodeCount)
    {
        pathnode_t* node = nodes[i].node;
        if (Actor_Cover_IsValidCover(self, node) && (!volume || isNodeInRegion(node, volume)))
        {
            nodes[i].distMetric = Actor_Cover_GetNodeDistMetric(self, node);
            nodes[i].metric = Actor_Cover_GetNodeMetric(self, node);
            ++i;
            continue;
        }
        // The last entry replaces the rejected one and i stays put, so the moved entry is tested
        // next. With A, B, C and A rejected, the list becomes C, B. The order is lost, which the
        // later sort makes up for.
        nodes[i] = nodes[--iNodeCount];
    }
    return iNodeCount;
}

// Sorts ascending, so the best node ends up last.
int compare_node_sort(const void* pe0, const void* pe1)
{
    const float a = static_cast<const pathsort_t*>(pe0)->metric;
    const float b = static_cast<const pathsort_t*>(pe1)->metric;
    return (a > b) - (a < b);
}

int Actor_Cover_FindBestCoverList(actor_s* self, pathnode_t** bestNodes, int bestNodesInList)
{
    pathsort_t nodes[256];
    actor_goal_s& goal = self->codeGoal;
    int count = Path_NodesInCylinder(goal.pos, goal.radius, goal.height, nodes, 256, COVER_NODE_TYPE_MASK);
    count = Actor_Cover_FindBestCoverListInList(self, nodes, count, goal.volume);
    self->numCoverNodesInGoal = count;
    if (!count)
        return 0;
    // The first sort ranks nodes without their distance share, to see whether the claimed node is
    // best on the other terms.
    for (int i = 0; i < count; ++i)
        nodes[i].metric -= nodes[i].distMetric;
    std::qsort(nodes, count, sizeof(pathsort_t), compare_node_sort);
    pathnode_t* claimed = self->sentient->pClaimedNode;
    for (int i = 0; i < count; ++i)
        if (nodes[i].node != claimed || i == count - 1)
            nodes[i].metric += nodes[i].distMetric;
    std::qsort(nodes, count, sizeof(pathsort_t), compare_node_sort);
    const int copied = std::min(bestNodesInList, count);
    // Copies the top of the ascending list, keeping the order. With 5 nodes and 3 wanted, entries
    // 2, 3 and 4 are copied and the best is last.
    for (int i = 0; i < copied; ++i)
        bestNodes[i] = nodes[count - copied + i].node;
    return copied;
}

pathnode_t* Actor_Cover_FindBestCover(actor_s* self)
{
    pathnode_t* best = nullptr;
    return Actor_Cover_FindBestCoverList(self, &best, 1) ? best : nullptr;
}

// Refills the candidate list for an exposed actor with a target and empties it for others, so old
// candidates do not outlive the situation they were scored for.
void Actor_Cover_FindCoverNode(actor_s* self)
{
    if (Actor_GetTargetEntity(self) && CurrentState(self) == AIS_EXPOSED)
        self->iPotentialCoverNodeCount =
            Actor_Cover_FindBestCoverList(self, self->pPotentialCoverNode, MAX_POTENTIAL_COVER_NODES);
    else
        self->iPotentialCoverNodeCount = 0;
}

pathnode_t* Actor_Cover_GetCoverNode(actor_s* self)
{
    if (!Actor_GetTargetEntity(self) || CurrentState(self) != AIS_EXPOSED)
    {
        self->iPotentialCoverNodeCount = 0;
        return nullptr;
    }
    if (self->iPotentialCoverNodeCount <= 0)
        return nullptr;
    // While the actor has no path and is still waiting to try again, the whole list is dropped
    // instead of spending a candidate.
    if (!Actor_HasPath(self) && level.time < self->pathWaitTime)
    {
        self->iPotentialCoverNodeCount = 0;
        return nullptr;
    }
    // Takes from the end, so repeated calls go from the best candidate to the worst.
    return self->pPotentialCoverNode[--self->iPotentialCoverNodeCount];
}

bool Actor_Cover_UseCoverNode(actor_s* self, pathnode_t* node)
{
    const ai_state_t state = CurrentState(self);
    // Validity is checked again because the candidate was scored earlier and may since have been
    // claimed or lost its angle on the enemy.
    if ((state != AIS_EXPOSED && state != AIS_TURRET) || !Actor_Cover_IsValidCover(self, node))
        return false;
    // An actor linked to another entity skips the path search. For the others the node is claimed
    // after a path has been found, so a failure here does not reach the claim.
    if (!self->ent->tagInfo && !Actor_FindPathToClaimNode(self, node))
    {
        Actor_TeamMoveBlocked(self);
        return false;
    }
    Sentient_ClaimNode(self->sentient, node);
    self->iPotentialCoverNodeCount = 0;
    if (state != AIS_EXPOSED)
        Actor_SetState(self, AIS_EXPOSED);
    Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
    return true;
}

pathnode_t* Actor_Cover_FindCoverFromPoint(actor_s* self, const float* vPoint, float fMinSafeDist)
{
    pathsort_t nodes[256];
    // The search is centred on the actor, not on the point it wants cover from.
    const int count = Path_NodesInCylinder(Origin(self), 512.0f, 80.0f, nodes, 256, COVER_NODE_TYPE_MASK);
    pathnode_t* best = nullptr;
    float bestMetric = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = nodes[i].node;
        // A node is dropped if it lies within the safe distance and damage from the point can
        // reach it. A near node shielded from the point stays, as does one farther away in the
        // open.
        if (Dist2DSq(node->constant.vOrigin, vPoint) <= fMinSafeDist * fMinSafeDist &&
            G_CanRadiusDamageFromPos(self->ent, node->constant.vOrigin, nullptr, vPoint, fMinSafeDist, 1.0f,
                                     nullptr, Actor_Cover_MinHeightAtCover(node), false, 0x802013))
            continue;
        if (!Actor_Cover_IsValidCover(self, node))
            continue;
        const float metric = Actor_Cover_FromPoint_GetNodeMetric(self, node);
        // The best score starts at 0, so a node must score above 0 to be chosen, and the first of
        // equal nodes wins. Null means none did.
        if (metric > bestMetric)
        {
            best = node;
            bestMetric = metric;
        }
    }
    return best;
}

// ---- approach and exit ---------------------------------------------------------------------------------

bool Actor_CheckCoverApproach(actor_s* self)
{
    if (self->arrivalInfo.animscriptOverrideRunTo)
        return false;
    // An upcoming negotiation counts as an approach by itself, whatever node is claimed.
    if (Path_HasNegotiationNode(&self->Path))
        return true;
    pathnode_t* claimed = self->sentient->pClaimedNode;
    if (!claimed || !((1 << claimed->constant.type) & COVER_NODE_TYPE_MASK))
        return false;
    if (!Actor_HasPath(self))
        return false;
    const float* goal = self->Path.vFinalGoal;
    const float* o = claimed->constant.vOrigin;
    // The comparison is exact: the path must end on the node's own origin, so one that stops
    // beside it does not count.
    return goal[0] == o[0] && goal[1] == o[1] && goal[2] == o[2];
}

void Actor_CoverApproachNotify(actor_s* self)
{
    path_t& path = self->Path;
    pathnode_t* node;
    float end[3];
    if (Path_HasNegotiationNode(&path))
    {
        node = Path_GetNegotiationNode(&path);
        if (!node)
            return;
        for (int i = 0; i < 3; ++i)
            end[i] = node->constant.vOrigin[i];
    }
    else
    {
        node = self->sentient->pClaimedNode;
        if (!node)
            return;
        for (int i = 0; i < 3; ++i)
            end[i] = path.vFinalGoal[i];
    }
    end[2] += 18.0f;
    // Walks the path back from the goal side, looking for the farthest point that still has a
    // straight clear line to the end.
    const int first = path.wNegotiationStartNode + 1;
    int index = first;
    for (; index < path.wPathLen; ++index)
    {
        const float* p = path.pts[index].vOrigPoint;
        const float d[2] = {end[0] - p[0], end[1] - p[1]};
        // 250000 is 500 squared. The first point is exempt, so a single long last leg can still be
        // announced.
        if (index > first && d[0] * d[0] + d[1] * d[1] > 250000.0f)
            break;
        // Here the move to the end would run against the node's facing; the point is passed over
        // without a trace, and the walk goes on.
        if (node->constant.forward[0] * d[0] + node->constant.forward[1] * d[1] < 0.0f)
            continue;
        const float start[3] = {p[0], p[1], p[2] + 18.0f};
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        trace_t trace;
        G_TraceCapsule(&trace, start, zero, zero, end, self->ent->s.number, self->Physics.iTraceMask, nullptr,
                       0);
        if (trace.allsolid || trace.fraction < 1.0f)
            break;
    }
    // The first point was already blocked, or there was none, so there is no direction to
    // announce.
    if (index == first)
        return;
    const float* p = path.pts[index - 1].vOrigPoint;
    float dir[3] = {end[0] - p[0], end[1] - p[1], 0.0f};
    Vec2Normalize(dir);
    // The flat unit direction of the final leg is pushed first, as the one argument the notify
    // then takes.
    Scr_AddVector(dir, SCRIPTINSTANCE_SERVER);
    Scr_Notify(self->ent, scr_const.corner_approach, 1);
}

bool Actor_CheckCoverLeave(actor_s* self, const float* exitPos)
{
    if (!Actor_HasPath(self))
        return false;
    path_t& path = self->Path;
    const float* o = Origin(self);
    // At least 128 squared, or the exit distance if that is larger. Path points beyond it settle
    // the question.
    const float limit = std::max(16384.0f, Dist2DSq(o, exitPos));
    const float e[2] = {exitPos[0] - o[0], exitPos[1] - o[1]};
    // At most the next two path points are looked at, and none before the negotiation start. With
    // 10 points and a start of 0 these are indices 8 and 7.
    const int last = std::max(path.wPathLen - 3, static_cast<int>(path.wNegotiationStartNode));
    int wrongWay = 0;
    for (int index = path.wPathLen - 2; index >= last && index >= 0; --index)
    {
        const float* p = path.pts[index].vOrigPoint;
        const float v[2] = {p[0] - o[0], p[1] - o[1]};
        const bool wrong = v[0] * e[0] + v[1] * e[1] < 0.0f;
        // One point lying opposite to the exit direction is tolerated, two are not.
        if (wrong && ++wrongWay > 1)
            return false;
        // If the nearest point is already beyond the limit, it alone decides. If the second one
        // is, the exit is accepted, since two wrong points have returned above.
        if (v[0] * v[0] + v[1] * v[1] > limit)
            return index == path.wPathLen - 2 ? !wrong : true;
    }
    return true;
}

// ---- the cover arrival state ---------------------------------------------------------------------------

bool Actor_CoverArrival_Start(actor_s* self, ai_state_t ePrevState)
{
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    // The arrival think passes this mode on to the animation script each time, so it has to be set
    // before the first think.
    self->eAnimMode = AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS;
    self->bUseGoalWeight = true;
    return true;
}

bool Actor_CoverArrival_Resume(actor_s* self, ai_state_t ePrevState)
{
    return false;
}

actor_think_result_t Actor_CoverArrival_Think(actor_s* self)
{
    // Only the human species has a cover arrival.
    Actor_SetAnimScript(self, &g_scr_data.anim.cover_arrival, 0, self->eAnimMode,
                        static_cast<scriptAnimAIFunctionTypes_t>(0));
    self->pushable = false;
    // Without a running script the arrival is over: the actor goes to the exposed state with its
    // stop animation and no path, and asks for another think so the new state can act.
    if (!self->AnimScriptHandle)
    {
        Actor_SetState(self, AIS_EXPOSED);
        Actor_SetAnimScript(self, Actor_GetStopAnim(self), 0, AI_ANIM_MOVE_CODE,
                            static_cast<scriptAnimAIFunctionTypes_t>(0));
        Actor_ClearPath(self);
        return ACTOR_THINK_REPEAT;
    }
    self->pszDebugInfo = "cover_arrival";
    Actor_PreThink(self);
    // The position error left from the arrival is worked on before the origin update, so both end
    // up in the same think.
    G_ReduceOriginError(self->ent->r.currentOrigin, self->arrivalInfo.animscriptOverrideOriginError, 0.25f);
    Actor_UpdateOriginAndAngles(self);
    return ACTOR_THINK_DONE;
}
