// An actor's goals: the point tests, the code goal derived from the script goal, its entity or the
// enemy; the claimed and fixed nodes; and the friendly-chain node a follower walks to.
#include "ai/actor_goal.h"

#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_senses.h"
#include "ai/actor_team_move.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/sentient.h"

#include "core/com_print.h"
#include "game/g_client.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <algorithm>
#include <cmath>

namespace
{
// Checks height first, then compares squared flat distance, so no square root is taken. Both
// limits are inclusive: with height 80 and dist 30, an offset of (18, 24, 80) gives 324 + 576 =
// 900 and passes, while a height difference of 81 fails whatever the flat distance.
bool PointWithin(const float* point, const float* goalPos, float height, float dist)
{
    if (std::fabs(point[2] - goalPos[2]) > height)
        return false;
    const float dx = point[0] - goalPos[0];
    const float dy = point[1] - goalPos[1];
    return dx * dx + dy * dy <= dist * dist;
}

const float* Origin(const actor_s* self)
{
    return self->ent->r.currentOrigin;
}

// Exact float comparison, meant for spotting that a copied position was changed. Arrival tests go
// through PointWithin, which has a tolerance.
bool SamePos(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void CopyPos(float* out, const float* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}
} // namespace

// ---- goal tests ----------------------------------------------------------------------------------------

bool Actor_PointNear(const float* point, const float* goalPos)
{
    return PointWithin(point, goalPos, 80.0f, 30.0f);
}

bool Actor_PointNearNode(const float* point, const pathnode_t* node)
{
    return PointWithin(point, node->constant.vOrigin, 80.0f, 15.0f);
}

bool Actor_PointNearPoint(const float* point, const float* goalPos, float buffer)
{
    return PointWithin(point, goalPos, 80.0f, buffer);
}

// The tightest of the fixed tests: 2 units flat against 15 for a node and 30 for Actor_PointNear,
// all with the same 80 units of height.
bool Actor_PointAt(const float* point, const float* goalPos)
{
    return PointWithin(point, goalPos, 80.0f, 2.0f);
}

bool Actor_PointAtGoal(const float* point, const actor_goal_s* goal)
{
    if (!PointWithin(point, goal->pos, goal->height, goal->radius))
        return false;
    // A goal volume narrows the goal further: the point must pass the radius and height test and
    // also touch the volume. The same point is given for both corners, so the box tested has no
    // size.
    return !goal->volume || SV_EntityContact(point, point, goal->volume);
}

// The buffer widens the radius only, and goal->volume is not consulted. A point can therefore pass
// here with a buffer of 0 and still fail Actor_PointAtGoal.
bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer)
{
    return PointWithin(point, goal->pos, goal->height, goal->radius + buffer);
}

void Actor_SetGoalRadius(actor_goal_s* goal, float radius)
{
    // Keeps the radius at 4 or more, so a script radius of 0 still leaves an area the actor can
    // stand in.
    goal->radius = std::max(radius, 4.0f);
}

void Actor_SetGoalHeight(actor_goal_s* goal, float height)
{
    goal->height = std::max(height, 80.0f);
}

bool Actor_IsAtGoal(actor_s* self)
{
    if (!Actor_PointAtGoal(Origin(self), &self->codeGoal))
        return false;
    pathnode_t* claimed = self->sentient->pClaimedNode;
    if (Actor_HasPath(self))
    {
        // Standing inside the goal is not enough while a path leads out of it; the actor then
        // counts as leaving.
        if (!Actor_PointAtGoal(self->Path.vFinalGoal, &self->codeGoal))
            return false;
        // On the move, a claim that is not being kept must be reached to within 2 units. Without a
        // path the looser 15 units of Actor_IsNearClaimedNode are enough.
        if (claimed && !Actor_KeepClaimedNode(self))
            return Actor_PointAt(Origin(self), claimed->constant.vOrigin);
        return true;
    }
    if (claimed)
        return Actor_IsNearClaimedNode(self);
    return true;
}

bool Actor_IsAtScriptGoal(actor_s* self)
{
    if (!Actor_PointAtGoal(Origin(self), &self->scriptGoal))
        return false;
    return !Actor_HasPath(self) || Actor_PointAtGoal(self->Path.vFinalGoal, &self->scriptGoal);
}

bool Actor_IsNearClaimedNode(actor_s* self)
{
    pathnode_t* claimed = self->sentient->pClaimedNode;
    // Tested before the keep flags, because Actor_KeepClaimedNode can return true when no node is
    // claimed.
    if (!claimed)
        return false;
    return Actor_KeepClaimedNode(self) || Actor_PointNearNode(Origin(self), claimed);
}

// The keep flags do not count here, unlike in Actor_IsNearClaimedNode: the actor has to be within
// 15 units of the node itself.
bool Actor_AtClaimNode(actor_s* self)
{
    pathnode_t* claimed = self->sentient->pClaimedNode;
    return claimed && Actor_PointNearNode(Origin(self), claimed);
}

bool Actor_NearClaimNode(actor_s* self, float dist)
{
    pathnode_t* claimed = self->sentient->pClaimedNode;
    return claimed && Actor_PointNearPoint(Origin(self), claimed->constant.vOrigin, dist);
}

// Rebuilds codeGoal from one source, in the order enemy, script goal entity, script goal position.
// Only the sources that leave fromScript set take the script's radius and height at the end.
void Actor_UpdateGoalPos(actor_s* self)
{
    float previous[3];
    CopyPos(previous, self->codeGoal.pos);
    actor_goal_s& goal = self->codeGoal;
    bool fromScript = true;
    if (self->useEnemyGoal)
    {
        // Callers set the enemy goal only while there is an enemy; without one the goal stays.
        if (sentient_s* enemy = Actor_GetTargetSentient(self))
        {
            // Uses the position this actor last knew, indexed by the enemy's slot in g_sentients,
            // so the goal can lag behind where the enemy really is.
            CopyPos(goal.pos, self->sentientInfo[enemy - g_sentients].vLastKnownPos);
            self->codeGoalSrc = AI_GOAL_SRC_ENEMY;
            goal.node = nullptr;
            goal.volume = nullptr;
            Actor_SetGoalRadius(&goal, self->pathEnemyFightDist);
        }
        // Cleared even when there was no enemy, so that the script's radius and height do not
        // overwrite the goal left in place.
        fromScript = false;
    }
    else if (gentity_s* goalEnt = self->scriptGoalEnt.ent())
    {
        // A node or volume from an earlier script goal must not survive here: a stale volume would
        // still restrict Actor_PointAtGoal around the new position.
        goal.node = nullptr;
        goal.volume = nullptr;
        // Chain following needs a sentient outside the enemy team and a follow range that is not
        // empty. With iFollowMin above iFollowMax the entity is treated as a plain goal position
        // instead.
        if (goalEnt->sentient && goalEnt->sentient->eTeam != Sentient_EnemyTeam(self->sentient->eTeam) &&
            self->iFollowMin <= self->iFollowMax)
        {
            self->codeGoalSrc = AI_GOAL_SRC_FRIENDLY_CHAIN;
            if (pathnode_t* chainNode = self->pDesiredChainPos)
            {
                CopyPos(goal.pos, chainNode->constant.vOrigin);
                // A node radius of 0 means the node sets none, and the goal keeps the radius it
                // already had.
                if (chainNode->constant.fRadius != 0.0f)
                    Actor_SetGoalRadius(&goal, chainNode->constant.fRadius);
                Actor_SetGoalHeight(&goal, self->scriptGoal.height);
                goal.node = chainNode;
            }
            else
            {
                // With no chain node chosen, the actor's own position becomes the goal, so it
                // holds its place instead of running to the one it follows.
                CopyPos(goal.pos, Origin(self));
            }
            fromScript = false;
        }
        else
        {
            CopyPos(goal.pos, goalEnt->r.currentOrigin);
            self->codeGoalSrc = AI_GOAL_SRC_SCRIPT_ENTITY_GOAL;
        }
    }
    else
    {
        CopyPos(goal.pos, self->scriptGoal.pos);
        CopyPos(goal.ang, self->scriptGoal.ang);
        self->codeGoalSrc = AI_GOAL_SRC_SCRIPT_GOAL;
        goal.node = self->scriptGoal.node;
        goal.volume = self->scriptGoal.volume;
    }
    if (fromScript)
    {
        float radius = self->scriptGoal.radius;
        // A melee charge caps the radius at 64: a script radius of 512 becomes 64, while 40 stays
        // 40.
        if (self->sentient->bInMeleeCharge)
            radius = std::min(radius, 64.0f);
        Actor_SetGoalRadius(&goal, radius);
        Actor_SetGoalHeight(&goal, self->scriptGoal.height);
    }
    // An arrival override belongs to the goal it was set for, so any change of position drops it.
    // This has to come after every branch above has written goal.pos.
    if (self->arrivalInfo.animscriptOverrideRunTo && !SamePos(previous, goal.pos))
        self->arrivalInfo.animscriptOverrideRunTo = 0;
}

// ---- node claims and fixed nodes -----------------------------------------------------------------------

bool Actor_KeepClaimedNode(actor_s* self)
{
    // This flag holds unconditionally; neither a claimed node nor the goal is looked at.
    if (self->keepClaimedNode)
        return true;
    if (!self->keepClaimedNodeInGoal)
        return false;
    pathnode_t* claimed = self->sentient->pClaimedNode;
    if (claimed && Actor_PointAtGoal(claimed->constant.vOrigin, &self->codeGoal))
        return true;
    // The test has a side effect: once the claimed node is missing or outside the goal, the flag
    // is cleared for good. Moving the goal back over the node does not restore it.
    self->keepClaimedNodeInGoal = 0;
    return false;
}

void Actor_ClearArrivalPos(actor_s* self)
{
    self->arrivalInfo.animscriptOverrideRunTo = 0;
    self->arrivalInfo.arrivalNotifyRequested = 0;
}

void Actor_ClearKeepClaimedNode(actor_s* self)
{
    self->keepClaimedNode = 0;
    self->keepClaimedNodeInGoal = 0;
    Actor_ClearArrivalPos(self);
}

void Actor_NodeClaimRevoked(actor_s* self, int delay)
{
    // How long the node stays invalid is the invalid mark's own rule; the delay is not used.
    (void)delay;
    pathnode_t* claimed = self->sentient->pClaimedNode;
    if (!claimed)
        return;
    // Only a path ending within 2 units of the node is dropped; a path to somewhere else
    // continues.
    if (Actor_HasPath(self) && Actor_PointAt(self->Path.vFinalGoal, claimed->constant.vOrigin))
        Actor_ClearPath(self);
    Path_MarkNodeInvalid(claimed, self->sentient->eTeam);
}

void Actor_CheckClearNodeClaimCloseEnt(actor_s* self)
{
    pathnode_t* claimed = self->sentient->pClaimedNode;
    gentity_s* closeEnt = self->pCloseEnt.ent();
    if (claimed && closeEnt && Actor_PointNearNode(closeEnt->r.currentOrigin, claimed))
        Actor_NodeClaimRevoked(self, 1000);
}

namespace
{
bool IsClaimableNode(const pathnode_t* node)
{
    const nodeType type = node->constant.type;
    // The range test depends on the order of nodeType. A type inserted between these two
    // enumerators would become claimable without any change here.
    const bool coverType =
        (type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET;
    return coverType && (node->constant.spawnflags & 0x8000);
}
} // namespace

void Actor_CheckNodeClaim(actor_s* self)
{
    if (!self->Physics.bIsAlive || self->fixedNode || self->arrivalInfo.animscriptOverrideRunTo ||
        Actor_KeepClaimedNode(self))
        return;
    // With a path, the node is judged from where the actor will end up, not from where it is now.
    const float* pos = Actor_HasPath(self) ? self->Path.vFinalGoal : Origin(self);
    sentient_s* sentient = self->sentient;
    if (sentient->pClaimedNode)
    {
        // A claim near that position is kept. A distant one is also kept until iTeamMoveWaitTime
        // has passed.
        if (Actor_PointNearNode(pos, sentient->pClaimedNode) || level.time < self->iTeamMoveWaitTime)
            return;
        // The old claim goes before a new node is sought, so the actor can leave this function
        // with no claim at all.
        Sentient_ClaimNode(sentient, nullptr);
    }
    pathnode_t* nearest = Sentient_NearestNode(sentient);
    if (!nearest || !IsClaimableNode(nearest) || !Actor_PointNearNode(pos, nearest))
        return;
    if (Path_CanClaimNode(nearest, sentient))
        Sentient_ClaimNode(sentient, nearest);
    else
        sentient->bNearestNodeValid = 0;
}

pathnode_t* Actor_FindClaimedNode(actor_s* self)
{
    pathnode_t* claimed = self->sentient->pClaimedNode;
    const bool claimedAtGoal = claimed && Actor_PointAtGoal(claimed->constant.vOrigin, &self->codeGoal);
    if (claimedAtGoal && Actor_Cover_IsValidCover(self, claimed))
        return claimed;
    if (!Actor_GetTargetEntity(self))
    {
        pathnode_t* goalNode = self->codeGoal.node;
        if (goalNode && Actor_Cover_IsValidCover(self, goalNode) &&
            Actor_PointAtGoal(goalNode->constant.vOrigin, &self->codeGoal))
            return goalNode;
        // Without a target no cover search is made; only the claimed node or the goal's own node
        // can be the answer.
        return nullptr;
    }
    if (pathnode_t* best = Actor_Cover_FindBestCover(self))
        return best;
    // Last resort: a claimed node inside the goal is returned even though it failed the cover test
    // above.
    return claimedAtGoal ? claimed : nullptr;
}

// A true result does not promise a path: it is also returned when the actor already stands close
// enough and the new path was dropped. Callers must check Actor_HasPath themselves.
bool Actor_FindPathToClaimNode(actor_s* self, pathnode_t* node)
{
    const bool hadPath = Actor_HasPath(self);
    // The wait time holds back only the start of a new path; an actor already on one may path
    // again at once.
    if (!hadPath && level.time < self->pathWaitTime)
    {
        Actor_ClearPileUp(self);
        return false;
    }
    const bool found = Actor_FindPath(self, node->constant.vOrigin, 1, 0);
    if (Actor_HasPath(self))
    {
        const nodeType type = node->constant.type;
        const bool corner = type == NODE_COVER_RIGHT || type == NODE_COVER_LEFT ||
                            type == NODE_COVER_WIDE_RIGHT || type == NODE_COVER_WIDE_LEFT;
        // A fresh path is pointless when the actor is within 15 units of the node and inside the
        // goal. Corner cover is excepted, so there the actor still walks the last few units.
        if (!hadPath && !corner && Actor_PointNearNode(Origin(self), node) &&
            Actor_PointAtGoal(Origin(self), &self->codeGoal))
        {
            Actor_ClearPath(self);
            Actor_ClearPileUp(self);
        }
        return true;
    }
    Actor_ClearPileUp(self);
    if (!found)
        Actor_HandleInvalidPath(self);
    return found;
}

// More than a query: it can clear commitToFixedNode and send script notifies. Being at the goal,
// or already on a path to it, returns true before the owner and enemy checks are made.
bool Actor_IsFixedNodeUseable(actor_s* self)
{
    if (Actor_HasPath(self))
    {
        const bool toGoal =
            Actor_PointNear(self->Path.vFinalGoal, self->codeGoal.pos) ||
            (self->arrivalInfo.animscriptOverrideRunTo &&
             Actor_PointNear(self->Path.vFinalGoal, self->arrivalInfo.animscriptOverrideRunToPos));
        if (toGoal)
            return true;
    }
    else if (Actor_PointNear(Origin(self), self->codeGoal.pos))
    {
        self->commitToFixedNode = false;
        return true;
    }
    pathnode_t* node = self->codeGoal.node;
    if (node && !Path_CanClaimNode(node, self->sentient))
    {
        if (sentient_s* owner = Path_GetNodeOwner(node))
        {
            // The entity is pushed first because the notify takes it as its single parameter.
            Scr_AddEntity(owner->ent);
            Scr_Notify(self->ent, scr_const.node_taken, 1);
        }
        return false;
    }
    if (gentity_s* enemy = Actor_IsKnownEnemyInRegion(self, self->fixedNodeSafeVolume.ent(),
                                                      self->codeGoal.pos, self->fixedNodeSafeRadius))
    {
        Scr_AddEntity(enemy);
        Scr_Notify(self->ent, scr_const.node_not_safe, 1);
        return false;
    }
    return true;
}

bool Actor_InFixedNodeExposedCombat(actor_s* self)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return false;
    // Knowledge of a sentient target goes stale after 10 seconds: at time 25000, a position
    // learned at 14999 is 10001 ms old and fails. A target that is not a sentient skips this test.
    if (target->sentient &&
        level.time - self->sentientInfo[target->sentient - g_sentients].lastKnownPosTime > 10000)
        return false;
    if (self->pAnimScriptFunc != &g_scr_data.anim.combat)
        return false;
    return Actor_PointNearPoint(Origin(self), self->codeGoal.pos, std::min(self->codeGoal.radius, 64.0f));
}

// Refreshes the goal, stops early for exposed combat or a kept claim, then checks the node, finds
// a path and finally settles the claim. Pathing comes before claiming because its outcome decides
// whether the node is still wanted.
void Actor_FindPathToFixedNode(actor_s* self)
{
    // Must be cleared before Actor_UpdateGoalPos, which would otherwise take the goal from the
    // enemy.
    self->useEnemyGoal = false;
    float previous[3];
    CopyPos(previous, self->codeGoal.pos);
    Actor_UpdateGoalPos(self);
    const bool goalChanged = !SamePos(previous, self->codeGoal.pos);
    if (goalChanged)
    {
        self->goalPosChanged = true;
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
        // A commitment applies to one goal position; after a move the node must pass the usability
        // test again.
        self->commitToFixedNode = false;
    }
    if (Actor_InFixedNodeExposedCombat(self))
        return;
    if (Actor_KeepClaimedNode(self))
    {
        if (Actor_HasPath(self))
        {
            Actor_ClearPath(self);
            Actor_TeamMoveBlocked(self);
        }
        return;
    }
    if (Actor_IsDoingCover(self))
        self->Path.flags |= PATHFLAG_FROM_COVER;
    // The usability test stands first so that its notifies are sent even when the actor is
    // committed. Once committed, an unusable node no longer stops the move.
    if (!Actor_IsFixedNodeUseable(self) && !self->commitToFixedNode)
    {
        if (Actor_HasPath(self))
        {
            Actor_ClearPath(self);
            Actor_TeamMoveBlocked(self);
        }
        return;
    }
    pathnode_t* const claimedBefore = self->sentient->pClaimedNode;
    pathnode_t* node = self->codeGoal.node;
    if (self->arrivalInfo.animscriptOverrideRunTo)
    {
        Actor_TryPathToArrivalPos(self);
    }
    else if (node)
    {
        if (Actor_FindPathToClaimNode(self, node))
        {
            // The commitment flag also limits start_move to one notify per commitment, however
            // often the path is refreshed.
            if (Actor_HasPath(self) && !self->commitToFixedNode)
            {
                self->commitToFixedNode = true;
                Scr_Notify(self->ent, scr_const.start_move, 0);
            }
        }
        else
        {
            Actor_TeamMoveBlocked(self);
            // Clearing node keeps the block below from claiming a node that the actor could not
            // path to.
            node = nullptr;
        }
    }
    else
    {
        Actor_FindPathToGoalDirect(self);
        if (Actor_HasPath(self) && !self->commitToFixedNode)
        {
            self->commitToFixedNode = true;
            Scr_Notify(self->ent, scr_const.start_move, 0);
        }
    }
    // An arrival override leaves node set, so the goal's node is claimed even while the path leads
    // to the arrival position.
    if (node)
    {
        if (Path_CanClaimNode(node, self->sentient))
            Sentient_ClaimNode(self->sentient, node);
    }
    else if (Actor_HasPath(self))
    {
        // Walking to a goal without a node, so the old claim is released for others.
        Sentient_ClaimNode(self->sentient, nullptr);
    }
    pathnode_t* claimedNow = self->sentient->pClaimedNode;
    // A newly claimed node counts as a goal change too. The goalChanged test prevents a second
    // goal_changed notify in the same call, and losing a claim does not count.
    if (!goalChanged && claimedNow && claimedNow != claimedBefore)
    {
        self->goalPosChanged = true;
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
        self->commitToFixedNode = false;
    }
}

// ---- friendly chains -----------------------------------------------------------------------------------

void Actor_UpdateDesiredChainPos(actor_s* self)
{
    gentity_s* goalEnt = self->scriptGoalEnt.ent();
    if (!goalEnt || !goalEnt->sentient)
    {
        self->pDesiredChainPos = nullptr;
        return;
    }
    sentient_s* followed = goalEnt->sentient;
    // An enemy is pursued rather than followed: the actor gets perfect information about it and no
    // chain node.
    if (followed->eTeam == Sentient_EnemyTeam(self->sentient->eTeam))
    {
        Actor_GetPerfectInfo(self, followed);
        self->pDesiredChainPos = nullptr;
        return;
    }
    if (goalEnt->client && followed->pActualChainPos)
    {
        // When a player is followed, the playing client deepest on the same chain takes over the
        // lead. With depths 3 and 7 the one at 7 is followed; on equal depth the current one
        // stays.
        const int chainId = followed->pActualChainPos->constant.wChainId;
        for (int i = 0; i < level.maxclients; ++i)
        {
            if (!G_IsClientPlaying(i))
                continue;
            sentient_s* other = g_entities[i].sentient;
            if (!other || !other->pActualChainPos || other->pActualChainPos->constant.wChainId != chainId)
                continue;
            if (other->pActualChainPos->constant.wChainDepth >
                followed->pActualChainPos->constant.wChainDepth)
                followed = other;
        }
    }
    // An empty range switches chain following off, matching the test in Actor_UpdateGoalPos.
    if (self->iFollowMin > self->iFollowMax)
    {
        self->pDesiredChainPos = nullptr;
        return;
    }
    Actor_UpdateDesiredChainPosInternal(self, self->iFollowMin, self->iFollowMax, followed);
    pathnode_t* desired = self->pDesiredChainPos;
    sentient_s* sentient = self->sentient;
    // Claims the chain node only when the actor holds no other claim, so an existing one is never
    // replaced here.
    if (desired && !sentient->pClaimedNode && Path_CanClaimNode(desired, sentient) &&
        !Actor_KeepClaimedNode(self))
        Sentient_ClaimNode(sentient, desired);
}

void Actor_UpdateDesiredChainPosInternal(actor_s* self, int iFollowMin, int iFollowMax,
                                         sentient_s* pGoalSentient)
{
    sentient_s* sentient = self->sentient;
    // A wanted node that can no longer be claimed is forgotten first, so the early return below
    // cannot keep it.
    if (!sentient->pClaimedNode && self->pDesiredChainPos &&
        !Path_CanClaimNode(self->pDesiredChainPos, sentient))
        self->pDesiredChainPos = nullptr;
    // Has to run before pActualChainPos is read, so that the depth comparison uses the refreshed
    // position.
    Sentient_UpdateActualChainPos(pGoalSentient);
    pathnode_t* ref = pGoalSentient->pActualChainPos;
    // The code below reads ref without another test, so it relies on this error not returning.
    if (!ref)
    {
        const float* own = Origin(self);
        const float* other = pGoalSentient->ent->r.currentOrigin;
        Com_Error(
            ERR_DROP,
            "\x15Sentient %s at (%.0f %.0f %.0f) is following the sentient %s at (%.0f %.0f %.0f) that is "
            "not on a friendly chain",
            SL_ConvertToString(self->ent->classname, SCRIPTINSTANCE_SERVER), own[0], own[1], own[2],
            SL_ConvertToString(pGoalSentient->ent->classname, SCRIPTINSTANCE_SERVER), other[0], other[1],
            other[2]);
    }
    pathnode_t* desired = self->pDesiredChainPos;
    if (desired && desired->constant.wChainId == ref->constant.wChainId)
    {
        const int delta = desired->constant.wChainDepth - ref->constant.wChainDepth;
        const float* o = Origin(self);
        const float* n = desired->constant.vOrigin;
        const float dx = o[0] - n[0], dy = o[1] - n[1], dz = o[2] - n[2];
        // The present node stays while its depth is in range and the actor is within 64 units,
        // measured in three dimensions. With a range of -2 to 1 and the leader at depth 5, a node
        // at depth 4 gives -1 and stays; one at depth 2 gives -3 and is chosen anew.
        if (delta >= iFollowMin && delta <= iFollowMax && dx * dx + dy * dy + dz * dz <= 64.0f * 64.0f)
            return;
    }
    self->pDesiredChainPos = Path_ChooseChainPos(ref, iFollowMin, iFollowMax, self, self->chainFallback);
}
