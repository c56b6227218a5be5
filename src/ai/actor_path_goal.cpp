// Which path search an actor runs toward its goal, when a path is kept, the retry wait after a failure,
// when an actor stops to fight instead of walking on, and what it does at its path's end.
#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_goal.h"
#include "ai/actor_senses.h"
#include "ai/actor_team_move.h"
#include "ai/ai_badplace.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const float* Origin(const actor_s* self)
{
    return self->ent->r.currentOrigin;
}

bool SamePos(const float* a, const float* b)
{
    // Exact comparison without a tolerance: the smallest move of the goal counts as a change.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Only an awareness of exactly zero lets a search pass through bad places.
int IgnoreBadPlaces(const actor_s* self)
{
    return self->badPlaceAwareness == 0.0f;
}

// Keeps the existing path when it still leads to the goal and needs no re-evaluation; else clears it.
bool KeepPath(actor_s* self, const float* goalPos)
{
    if (!Actor_HasPath(self))
        return false;
    // The old path survives only if both tests pass. After a false result the actor has no path,
    // so the caller searches from an empty one.
    if (!Path_NeedsReevaluation(&self->Path) && Actor_PointAt(self->Path.vFinalGoal, goalPos))
        return true;
    Actor_ClearPath(self);
    return false;
}

void ClearPathBlocked(actor_s* self)
{
    // Reports a blocked team move only if there was a path to lose, so repeated calls on an actor
    // without one do nothing.
    if (Actor_HasPath(self))
    {
        Actor_ClearPath(self);
        Actor_TeamMoveBlocked(self);
    }
}

// Squared and in the ground plane; height differences are ignored.
float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}
} // namespace

// ---- path finding to goals -----------------------------------------------------------------------------

bool Actor_HasPath(actor_s* self)
{
    return Path_Exists(&self->Path);
}

void Actor_InitPath(actor_s* self)
{
    Path_Begin(&self->Path);
    self->iTeamMoveDodgeTime = 0;
}

void Actor_ClearPath(actor_s* self)
{
    // Without a path nothing is touched, not even iTeamMoveDodgeTime.
    if (!self->Path.wPathLen)
        return;
    // Must come before Path_Clear, since the trimmed amount is worked out from the path that is
    // about to go.
    Path_AddTrimmedAmount(&self->Path, Origin(self));
    Path_Clear(&self->Path);
    self->iTeamMoveDodgeTime = 0;
}

// True does not promise a path: an attached actor, or one already at the goal, also gets true
// while having none. Callers that need to tell these apart ask Actor_HasPath afterwards.
bool Actor_FindPath(actor_s* self, const float* vGoalPos, int bAllowNegotiationLinks, int ignoreSuppression)
{
    if (self->ent->tagInfo)
    {
        Actor_ClearPath(self);
        return true;
    }
    if (KeepPath(self, vGoalPos))
        return true;
    // KeepPath has failed by now, so the actor has no path, and standing at the goal it needs
    // none.
    if (Actor_PointAt(Origin(self), vGoalPos))
        return true;
    float normals[MAX_SUPPRESSANTS][2];
    float dists[MAX_SUPPRESSANTS];
    // The planes bound the areas where the actor is suppressed. A count of zero selects the plain
    // search further down.
    const int planeCount = ignoreSuppression ? 0 : Actor_GetSuppressionPlanes(self, normals, dists);
    // Forces the start node to be looked up again for the actor's present position.
    Sentient_InvalidateNearestNode(self->sentient);
    const team_t team = self->sentient->eTeam;
    if (planeCount)
    {
        pathnode_t* start = Sentient_NearestNodeSuppressed(self->sentient, normals, dists, planeCount);
        // If suppression leaves no usable start node the search fails; it does not fall back to
        // ignoring the planes.
        if (!start)
            return false;
        return Path_FindPathFromNotCrossPlanes(&self->Path, team, start, Origin(self), vGoalPos, normals,
                                               dists, planeCount, bAllowNegotiationLinks,
                                               IgnoreBadPlaces(self));
    }
    pathnode_t* start = Sentient_NearestNode(self->sentient);
    if (!start)
        return false;
    return Path_FindPathFrom(&self->Path, team, start, Origin(self), vGoalPos, bAllowNegotiationLinks,
                             IgnoreBadPlaces(self));
}

bool Actor_FindPathToNode(actor_s* self, pathnode_t* pGoalNode, int bSuppressable)
{
    // The short form derives the bad place choice from the actor's awareness; the long form lets
    // the caller decide.
    return Actor_FindPathToNode(self, pGoalNode, bSuppressable, IgnoreBadPlaces(self));
}

bool Actor_FindPathToNode(actor_s* self, pathnode_t* pGoalNode, int bSuppressable, int bIgnoreBadplaces)
{
    if (self->ent->tagInfo)
    {
        Actor_ClearPath(self);
        return true;
    }
    if (KeepPath(self, pGoalNode->constant.vOrigin))
        return true;
    if (Actor_PointAt(Origin(self), pGoalNode->constant.vOrigin))
        return true;
    float normals[MAX_SUPPRESSANTS][2];
    float dists[MAX_SUPPRESSANTS];
    const int planeCount = bSuppressable ? Actor_GetSuppressionPlanes(self, normals, dists) : 0;
    Sentient_InvalidateNearestNode(self->sentient);
    pathnode_t* start = planeCount
                            ? Sentient_NearestNodeSuppressed(self->sentient, normals, dists, planeCount)
                            : Sentient_NearestNode(self->sentient);
    if (!start)
        return false;
    pathnode_t* goal = pGoalNode;
    // A goal node with this flag bit set does not serve as the end of the search. The nearest node
    // found around it takes its place, and the path then ends at that node's origin.
    if (goal->constant.spawnflags & 1)
    {
        pathsort_t candidates[64];
        int count = 0;
        goal = Path_NearestNode(pGoalNode->constant.vOrigin, candidates, -2, 192.0f, &count, 64,
                                NEAREST_NODE_DO_HEIGHT_CHECK);
        if (!goal)
            return false;
    }
    const team_t team = self->sentient->eTeam;
    if (planeCount)
        return Path_FindPathFromToNotCrossPlanes(&self->Path, team, start, Origin(self), goal,
                                                 goal->constant.vOrigin, normals, dists, planeCount, 1,
                                                 bIgnoreBadplaces);
    return Path_FindPathFromTo(&self->Path, team, start, Origin(self), goal, goal->constant.vOrigin, 1,
                               bIgnoreBadplaces);
}

// Unlike the node version, this one has no shortcut for an attached actor or for one already at
// the goal.
bool Actor_FindPathToSentient(actor_s* self, sentient_s* pGoalSentient, int bSuppressable)
{
    float goalPos[3];
    Sentient_GetOrigin(pGoalSentient, goalPos);
    if (KeepPath(self, goalPos))
        return true;
    const team_t team = self->sentient->eTeam;
    if (bSuppressable)
    {
        float normals[MAX_SUPPRESSANTS][2];
        float dists[MAX_SUPPRESSANTS];
        const int planeCount = Actor_GetSuppressionPlanes(self, normals, dists);
        pathnode_t* start = Sentient_NearestNodeSuppressed(self->sentient, normals, dists, planeCount);
        // Both ends must have a node that respects the planes, otherwise the search fails. The
        // path still ends at the sentient's own position, not at its node.
        pathnode_t* goal = Sentient_NearestNodeSuppressed(pGoalSentient, normals, dists, planeCount);
        if (!start || !goal)
            return false;
        return Path_FindPathFromToNotCrossPlanes(&self->Path, team, start, Origin(self), goal, goalPos,
                                                 normals, dists, planeCount, 1, IgnoreBadPlaces(self));
    }
    pathnode_t* start = Sentient_NearestNode(self->sentient);
    pathnode_t* goal = Sentient_NearestNode(pGoalSentient);
    if (!start || !goal)
        return false;
    return Path_FindPathFromTo(&self->Path, team, start, Origin(self), goal, goalPos, 1,
                               IgnoreBadPlaces(self));
}

// Searches again for the same final goal with the same negotiation setting, but without
// suppression planes. If it fails the actor is left without a path, and no retry wait is set.
void Actor_RecalcPath(actor_s* self)
{
    if (!Actor_HasPath(self))
        return;
    const int allowNegotiation = Path_AllowsObstacleNegotiation(&self->Path);
    // Copied out because clearing the path comes before the new search.
    float goal[3] = {self->Path.vFinalGoal[0], self->Path.vFinalGoal[1], self->Path.vFinalGoal[2]};
    Actor_ClearPath(self);
    // Set before the search so it holds while the search runs, and again afterwards so it holds
    // whatever the search did to the flags.
    self->Path.flags |= PATHFLAG_RECALC;
    Sentient_InvalidateNearestNode(self->sentient);
    if (pathnode_t* start = Sentient_NearestNode(self->sentient))
        Path_FindPathFrom(&self->Path, self->sentient->eTeam, start, Origin(self), goal, allowNegotiation,
                          IgnoreBadPlaces(self));
    self->Path.flags |= PATHFLAG_RECALC;
}

bool Actor_FindPathToGoalDirectInternal(actor_s* self)
{
    actor_goal_s& goal = self->codeGoal;
    if (Actor_HasPath(self))
    {
        // A path ending anywhere inside the goal area is kept, so a small shift of the goal's
        // centre does not cause a new search.
        if (!Path_NeedsReevaluation(&self->Path) && Actor_PointAtGoal(self->Path.vFinalGoal, &goal))
            return true;
        Actor_ClearPath(self);
    }
    // An actor with a melee attack distance goes on searching even when it already stands inside
    // the goal.
    if (self->meleeAttackDist == 0.0f && Actor_PointAtGoal(Origin(self), &goal))
        return true;
    // The sideways shift is capped 15 units inside the goal radius. A sideMove of -100 with radius
    // 80 gives 65. No sideMove, or a radius of 15 or less, gives zero or below and leads to the
    // plain search for the centre.
    const float side = std::min(std::fabs(self->sideMove), goal.radius - 15.0f);
    if (side <= 0.0f)
        return Actor_FindPath(self, goal.pos, 1, 0);

    float normals[MAX_SUPPRESSANTS][2];
    float dists[MAX_SUPPRESSANTS];
    const int planeCount = Actor_GetSuppressionPlanes(self, normals, dists);
    Sentient_InvalidateNearestNode(self->sentient);
    pathnode_t* start = planeCount
                            ? Sentient_NearestNodeSuppressed(self->sentient, normals, dists, planeCount)
                            : Sentient_NearestNode(self->sentient);
    if (!start)
        return false;
    pathsort_t candidates[64];
    int count = 0;
    pathnode_t* goalNode =
        planeCount
            ? Path_NearestNodeNotCrossPlanes(goal.pos, candidates, -2, 192.0f, normals, dists, planeCount,
                                             &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK)
            : Path_NearestNode(goal.pos, candidates, -2, 192.0f, &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK);
    if (!goalNode)
        return false;
    // Gives the capped length its direction back, so the -100 above becomes -65.
    const float s = self->sideMove < 0.0f ? -side : side;
    // Moves the goal at right angles to the lookahead direction, to the right for positive values.
    // With direction (1, 0) and s = 40, the point lies 40 lower in y.
    const float shifted[3] = {goal.pos[0] + s * self->Path.lookaheadDir[1],
                              goal.pos[1] - s * self->Path.lookaheadDir[0], goal.pos[2]};
    const team_t team = self->sentient->eTeam;
    // The unshifted goal and its node remain the target unless one of the tests below finds a
    // better end.
    pathnode_t* target = goalNode;
    const float* targetPos = goal.pos;
    float endPos[3];
    if (pathnode_t* candidate = Path_FindCloseNode(team, goalNode, shifted, 1))
    {
        // Traces from the node toward the shifted point; endPos is where that movement gets to, so
        // an obstacle shortens the shift.
        Path_PredictionTrace(candidate->constant.vOrigin, shifted, self->ent->s.number, 0x820011, endPos,
                             self->Physics.prone ? 10.0f : 18.0f, 0);
        // First choice is the traced end, second the candidate node itself, each only if it lies
        // inside the goal. Otherwise the sideways shift is given up.
        if (Actor_PointAtGoal(endPos, &goal))
        {
            target = candidate;
            targetPos = endPos;
        }
        else if (Actor_PointAtGoal(candidate->constant.vOrigin, &goal))
        {
            target = candidate;
            targetPos = candidate->constant.vOrigin;
        }
    }
    if (planeCount)
        return Path_FindPathFromToNotCrossPlanes(&self->Path, team, start, Origin(self), target, targetPos,
                                                 normals, dists, planeCount, 1, IgnoreBadPlaces(self));
    return Path_FindPathFromTo(&self->Path, team, start, Origin(self), target, targetPos, 1,
                               IgnoreBadPlaces(self));
}

bool Actor_FindPathToGoalDirect(actor_s* self)
{
    // The wait after a failure holds back only an actor without a path; one that has a path is
    // still checked and can be given a new one.
    if (!Actor_HasPath(self) && level.time < self->pathWaitTime)
    {
        Actor_ClearPileUp(self);
        return false;
    }
    const bool found = Actor_FindPathToGoalDirectInternal(self);
    // Tested apart from the result, because a successful search can also leave the actor without a
    // path.
    if (!Actor_HasPath(self))
        Actor_ClearPileUp(self);
    if (!found)
        Actor_HandleInvalidPath(self);
    return found;
}

void Actor_HandleInvalidPath(actor_s* self)
{
    // Searches for the goal start again after 500: a failure at 2000 blocks them until 2500.
    self->pathWaitTime = level.time + 500;
    // An actor heading for a melee attack spot only waits; its team move is not reported as
    // blocked and scripts get no bad_path.
    if (self->useMeleeAttackSpot)
        return;
    Actor_TeamMoveBlocked(self);
    const float* o = Origin(self);
    // Suppression can itself be the reason for the failure, so that case is printed only when the
    // dvar asks for it.
    if (!Actor_IsSuppressedInAnyway(self))
        Com_Printf(CON_CHANNEL_AI, "%sAI (entity %d, origin %.1f %.1f %.1f) couldn't find path to goal.\n",
                   "^1", self->ent->s.number, o[0], o[1], o[2]);
    else if (ai_badPathSpam->current.enabled)
        Com_Printf(CON_CHANNEL_AI,
                   "AI (entity %d, origin %.1f %.1f %.1f) couldn't find path to goal. Maybe suppressed.\n",
                   self->ent->s.number, o[0], o[1], o[2]);
    // The argument is pushed before the notify, whose count of 1 tells it to take one value.
    Scr_AddVector(g_pathAttemptGoalPos, SCRIPTINSTANCE_SERVER);
    Scr_Notify(self->ent, scr_const.bad_path, 1);
}

bool Actor_FindPathInGoalWithLOS(actor_s* self, const float* vGoalPos, float fWithinDistSqrd,
                                 bool ignoreSuppression)
{
    // The old path is dropped without a check, so a failed search leaves the actor with none.
    Actor_ClearPath(self);
    float normals[MAX_SUPPRESSANTS][2];
    float dists[MAX_SUPPRESSANTS];
    const int planeCount = ignoreSuppression ? 0 : Actor_GetSuppressionPlanes(self, normals, dists);
    const team_t team = self->sentient->eTeam;
    if (planeCount)
        return Path_FindPathInCylinderWithLOSNotCrossPlanes(&self->Path, team, Origin(self), vGoalPos,
                                                            &self->codeGoal, fWithinDistSqrd, normals, dists,
                                                            planeCount, 1);
    return Path_FindPathInCylinderWithLOS(&self->Path, team, Origin(self), vGoalPos, &self->codeGoal,
                                          fWithinDistSqrd, 1);
}

bool Actor_FindPathAway(actor_s* self, const float* vBadPos, float fMinSafeDist, int bAllowNegotiationLinks)
{
    Actor_ClearPath(self);
    return Path_FindPathAway(&self->Path, self->sentient->eTeam, Origin(self), vBadPos, fMinSafeDist,
                             bAllowNegotiationLinks);
}

bool Actor_FindPathAwayNotCrossPlanes(actor_s* self, const float* vBadPos, float fMinSafeDist,
                                      const float* vNormal, float fDist, int bSuppressable,
                                      int bAllowNegotiationLinks)
{
    // As in Actor_FindPathAway, the old path is never kept, not even when no way out is found.
    Actor_ClearPath(self);
    // One element larger than elsewhere, to leave room for the caller's plane on top of a full set
    // of suppression planes.
    float normals[MAX_SUPPRESSANTS + 1][2];
    float dists[MAX_SUPPRESSANTS + 1];
    int planeCount = bSuppressable ? Actor_GetSuppressionPlanes(self, normals, dists) : 0;
    // A distance of zero means the caller has no plane to add. Otherwise it goes behind the
    // suppression planes: with two of them it takes index 2 and the count becomes 3.
    if (fDist != 0.0f)
    {
        normals[planeCount][0] = vNormal[0];
        normals[planeCount][1] = vNormal[1];
        dists[planeCount] = fDist;
        ++planeCount;
    }
    return Path_FindPathAwayNotCrossPlanes(&self->Path, self->sentient->eTeam, Origin(self), vBadPos,
                                           fMinSafeDist, normals, dists, planeCount, bAllowNegotiationLinks);
}

void Actor_TryPathToArrivalPos(actor_s* self)
{
    // Needed because Actor_FindPath clears a path that leads elsewhere before it knows whether the
    // new search will succeed.
    Path_Backup(&self->Path);
    if (Actor_FindPath(self, self->arrivalInfo.animscriptOverrideRunToPos, 1, 0))
        return;
    Actor_ClearPath(self);
    Path_Restore(&self->Path);
    // The position cannot be reached, so the override is withdrawn and the next goal search takes
    // the usual branches instead of trying it again.
    self->arrivalInfo.animscriptOverrideRunTo = 0;
    self->arrivalInfo.arrivalNotifyRequested = 0;
}

void Actor_BadPlacesChanged()
{
    // Goes through the whole actor array, so unused slots, actors without a sentient and dead ones
    // must be filtered out here.
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        actor_s* actor = &g_actors[i];
        if (actor->inuse && actor->sentient && Actor_HasPath(actor) && actor->sentient->eTeam != TEAM_DEAD)
            Path_TrimToBadPlaceLink(&actor->Path, actor->sentient->eTeam);
    }
}

void Actor_ClipPathToGoal(actor_s* self)
{
    // If the path cannot be clipped to the goal, the whole path is dropped.
    if (!Path_ClipToGoal(&self->Path, &self->codeGoal))
        Actor_ClearPath(self);
}

void Actor_BeginTrimPath(actor_s* self)
{
    // Prepares TrimInfo, which Actor_TrimPathToAttack and Actor_MayReacquireMove then rely on.
    Path_BeginTrim(&self->Path, &self->TrimInfo);
}

// Gives 0 without a target; otherwise the result comes from trimming the path to where the target
// can be seen.
int Actor_TrimPathToAttack(actor_s* self)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return 0;
    float lookPos[3];
    Actor_GetTargetLookPosition(self, lookPos);
    return Path_TrimToSeePoint(&self->Path, &self->TrimInfo, self, self->fMaxSightDistSqrd, target->s.number,
                               lookPos);
}

bool Actor_MayReacquireMove(actor_s* self)
{
    // An actor without a path may move at once; one with a path only if its trim info holds a
    // nonzero iDelta.
    return !Actor_HasPath(self) || self->TrimInfo.iDelta != 0;
}

// Updates the goal, picks one of four ways to reach it, lets Actor_CheckStop veto the walk and
// only then claims the node. The early returns leave the claim to the functions they called or as
// it was.
void Actor_FindPathToGoal(actor_s* self)
{
    if (self->ent->tagInfo)
    {
        Actor_ClearPath(self);
        return;
    }
    // Taken before the steps below can clear the path; Actor_KnowAboutEnemy and Actor_CheckStop
    // need to know how the actor entered this call.
    const bool hadPath = Actor_HasPath(self);
    if (!hadPath && level.time < self->iTeamMoveWaitTime)
        return;
    Actor_UpdateDesiredChainPos(self);
    // An actor that minds bad places does not walk to a goal inside one; it gives up its path and
    // leaves goal and claim alone.
    if (self->badPlaceAwareness > 0.0f && Actor_BadPlace_IsPointInAnyBadPlace(self->codeGoal.pos))
    {
        ClearPathBlocked(self);
        return;
    }
    // A fixed node replaces all the goal and enemy handling below.
    if (self->fixedNode)
    {
        Actor_FindPathToFixedNode(self);
        return;
    }
    const bool canUseEnemyGoal = Actor_KnowAboutEnemy(self, hadPath);
    // Must be settled before Actor_UpdateGoalPos, so that the goal is not placed by an enemy the
    // actor may no longer use.
    if (!canUseEnemyGoal)
        self->useEnemyGoal = false;
    // Actor_UpdateGoalPos writes into codeGoal, so the old position has to be copied to detect a
    // change.
    float previous[3] = {self->codeGoal.pos[0], self->codeGoal.pos[1], self->codeGoal.pos[2]};
    Actor_UpdateGoalPos(self);
    self->goalPosChanged = !SamePos(previous, self->codeGoal.pos);
    if (self->goalPosChanged)
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
    if (Actor_KeepClaimedNode(self))
    {
        ClearPathBlocked(self);
        return;
    }
    // Stays null for species other than human, which therefore never head for a claimed node here.
    pathnode_t* node = nullptr;
    if (self->species == AI_SPECIES_HUMAN)
    {
        if (Actor_IsReactingToEnemyDuringReacquireMove(self) && !self->arrivalInfo.animscriptOverrideRunTo)
            return;
        if (Actor_IsDoingCover(self))
            self->Path.flags |= PATHFLAG_FROM_COVER;
        node = Actor_FindClaimedNode(self);
    }
    // Kept to find out at the end whether this call gave the actor a different node.
    pathnode_t* const claimedBefore = self->sentient->pClaimedNode;
    // A run-to position from the anim script wins over a claimed node, and that wins over the
    // plain goal.
    if (self->arrivalInfo.animscriptOverrideRunTo)
    {
        Actor_TryPathToArrivalPos(self);
    }
    else if (node)
    {
        if (!Actor_FindPathToClaimNode(self, node))
        {
            // While the actor is suppressed the planes may be what stopped the search, so the node
            // is not held to blame.
            if (!Actor_IsSuppressedInAnyway(self))
                Path_MarkNodeInvalid(node, self->sentient->eTeam);
            Actor_TeamMoveBlocked(self);
            // From here on the actor counts as having no node, both for Actor_CheckStop and for
            // the claim.
            node = nullptr;
        }
        else if (!Actor_HasPath(self) && self->useEnemyGoal)
        {
            if (!(Actor_IsAtGoal(self) && Actor_PointNearNode(Origin(self), node)))
            {
                self->useEnemyGoal = false;
                Actor_UpdateGoalPos(self);
            }
            Actor_TeamMoveBlocked(self);
        }
    }
    else if (!self->useEnemyGoal)
    {
        Actor_FindPathToGoalDirect(self);
    }
    else
    {
        // The goal followed the enemy but offered no node. The actor goes back to its own goal and
        // has no path after this call; a later call can then search directly.
        self->useEnemyGoal = false;
        Actor_UpdateGoalPos(self);
        ClearPathBlocked(self);
    }
    // Comes after the search because it judges the path just found, and before the claim so that a
    // vetoed walk does not take the node.
    if (Actor_CheckStop(self, canUseEnemyGoal, node, hadPath))
    {
        ClearPathBlocked(self);
        return;
    }
    // With a path but no node this gives up the old claim. With neither, the old claim stays.
    if (node || Actor_HasPath(self))
        Sentient_ClaimNode(self->sentient, node);
    pathnode_t* claimedNow = self->sentient->pClaimedNode;
    // A newly claimed node also counts as a changed goal. The first test keeps scripts from
    // getting goal_changed twice in one call.
    if (!self->goalPosChanged && claimedNow && claimedNow != claimedBefore)
    {
        self->goalPosChanged = true;
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
    }
}

// ---- path ends and stopping to fight -------------------------------------------------------------------

bool Actor_IsCloseToSegment(const float* point, const float* segmentEnd, float length, const float* dir,
                            float maxDistSq)
{
    // The segment is given by its end and a unit direction, so t is how far before the end the
    // point lies. For end (100, 0), direction (1, 0), length 100 and point (40, 30), t is 60 and
    // the squared distance 900.
    const float d[2] = {segmentEnd[0] - point[0], segmentEnd[1] - point[1]};
    const float t = d[0] * dir[0] + d[1] * dir[1];
    // The point lies behind the segment's start; it is rejected however near it is, since walking
    // on leads away from it.
    if (t >= length)
        return false;
    float distSq;
    // Past the end, the nearest spot is the end itself.
    if (t <= 0.0f)
    {
        distSq = d[0] * d[0] + d[1] * d[1];
    }
    else
    {
        const float cross = d[0] * dir[1] - d[1] * dir[0];
        distSq = cross * cross;
    }
    return distSq < maxDistSq;
}

bool Actor_IsAlongPath(actor_s* self, const float* enemyPos, const float* lookaheadPoint, bool hadPath)
{
    float r = self->pathEnemyLookahead;
    // Starting a new walk takes more room than going on with one, so the enemy is noticed from
    // farther away.
    if (!hadPath)
        r += 256.0f;
    const float rSq = r * r;
    // Tests the surroundings of the actor first, then the path piece by piece in walking order.
    if (Dist2DSq(enemyPos, Origin(self)) < rSq)
        return true;
    path_t& path = self->Path;
    if (Actor_IsCloseToSegment(enemyPos, lookaheadPoint, path.fLookaheadDist, path.lookaheadDir, rSq))
        return true;
    int index = path.lookaheadNextNode;
    // No path point follows the lookahead point, so there is nothing more to test.
    if (index < 0 || index >= path.wPathLen)
        return false;
    const pathpoint_t* pt = &path.pts[index];
    if (Actor_IsCloseToSegment(enemyPos, pt->vOrigPoint, path.fLookaheadDistToNextNode, pt->fDir2D, rSq))
        return true;
    // Counts from the lookahead point on. With 100 covered, a fight distance of 300 and segments
    // of 150, 120 and 80, the sum goes to 250 and 370, and the third is no longer tested.
    float covered = path.fLookaheadDistToNextNode;
    // Toward the goal: the segment ending at point i runs from point i + 1 to point i.
    for (--index; index >= 0 && covered < self->pathEnemyFightDist; --index)
    {
        pt = &path.pts[index];
        if (Actor_IsCloseToSegment(enemyPos, pt->vOrigPoint, pt->fOrigLength, pt->fDir2D, rSq))
            return true;
        covered += pt->fOrigLength;
    }
    return false;
}

// True means the actor should give up its path and fight where it is. It can also switch the goal
// to the enemy on the way, so a call changes state even when the answer is false.
bool Actor_CheckStop(actor_s* self, bool canUseEnemyGoal, pathnode_t* node, bool hadPath)
{
    sentient_s* enemy = Actor_GetTargetSentient(self);
    if (!enemy || !Actor_HasPath(self) || !Actor_EnemyInPathFightDist(self, enemy))
        return false;
    // So close to its node, the actor finishes the walk instead of stopping just short. The run-to
    // position below gets the same treatment.
    if (node && Actor_PointNearNode(Origin(self), node))
        return false;
    if (self->arrivalInfo.animscriptOverrideRunTo &&
        Actor_PointNear(Origin(self), self->arrivalInfo.animscriptOverrideRunToPos))
        return false;
    if (!Actor_CanSeeEnemy(self))
        return false;
    path_t& path = self->Path;
    const float* origin = Origin(self);
    const float lookahead[3] = {origin[0] + path.fLookaheadDist * path.lookaheadDir[0],
                                origin[1] + path.fLookaheadDist * path.lookaheadDir[1], origin[2]};
    const float* enemyPos = enemy->ent->r.currentOrigin;
    // Positive when the lookahead point lies beyond the enemy in the walking direction.
    const float past = (lookahead[0] - enemyPos[0]) * path.lookaheadDir[0] +
                       (lookahead[1] - enemyPos[1]) * path.lookaheadDir[1];
    // The distance limit sorts out enemies behind the actor. With a lookahead of 200 along x, an
    // enemy at (150, 20) is 50 before its end and stops the walk; one at (-10, 0) is 210 away from
    // it and does not.
    if (past > 0.0f && Dist2DSq(lookahead, enemyPos) <= path.fLookaheadDist * path.fLookaheadDist)
    {
        if (canUseEnemyGoal && !self->useEnemyGoal)
        {
            self->useEnemyGoal = true;
            Actor_UpdateGoalPos(self);
        }
        return true;
    }
    if (Actor_IsAtGoal(self))
    {
        if (!node)
            return true;
        // Already inside the goal, the actor walks on to its node only if the way there is no
        // longer than the enemy's straight distance to that node.
        const float enemyDist = std::sqrt(Dist2DSq(enemyPos, node->constant.vOrigin));
        if (Path_DistanceGreaterThan(&path, enemyDist))
            return true;
    }
    // What follows can only switch the goal to the enemy, which is pointless if that is not
    // allowed, has already happened or the actor is at its goal.
    if (!canUseEnemyGoal || self->useEnemyGoal || Actor_IsAtGoal(self))
        return false;
    if (!Actor_IsAlongPath(self, enemyPos, lookahead, hadPath))
        return false;
    self->useEnemyGoal = true;
    // Codegoal must be moved first, because both tests below ask what lies inside the new goal.
    Actor_UpdateGoalPos(self);
    pathnode_t* claimed = self->sentient->pClaimedNode;
    // The claimed node still suits the new goal: stop, unless it is the very node the actor is
    // walking to.
    if (claimed && Actor_PointAtGoal(claimed->constant.vOrigin, &self->codeGoal))
        return claimed != node;
    // Otherwise walk on only if the chosen node lies inside the new goal.
    return !(node && Actor_PointAtGoal(node->constant.vOrigin, &self->codeGoal));
}

bool Actor_IsDoingCover(const actor_s* self)
{
    const scr_animscript_t* script = self->pAnimScriptFunc;
    const AnimScriptList& list = g_scr_data.anim;
    // Compares the script pointer with six cover scripts; other scripts, or none at all, give
    // false.
    return script && (script == &list.cover_crouch || script == &list.cover_left ||
                      script == &list.cover_right || script == &list.cover_stand ||
                      script == &list.cover_wide_left || script == &list.cover_wide_right);
}

bool Actor_IsReactingToEnemyDuringReacquireMove(actor_s* self)
{
    // The start and the duration come from saves and from script: their sum is taken in 64 bits, so
    // a window far off in either direction cannot overflow into one that holds now.
    return self->eState[self->stateLevel] == AIS_EXPOSED &&
           self->eSubState[self->stateLevel] == STATE_EXPOSED_COMBAT &&
           static_cast<int64_t>(self->exposedStartTime) + self->exposedDuration > level.time;
}

bool Actor_IsMovingToMeleeAttack(actor_s* self)
{
    // All three must hold; a melee distance alone does not make the actor head for an attack spot.
    return self->meleeAttackDist != 0.0f && self->useEnemyGoal && self->useMeleeAttackSpot;
}

// True keeps Actor_PathEndActions from slowing the actor to a stop. The function also starts
// obstacle negotiation, so it must be called even when its answer no longer matters.
bool Actor_SkipPathEndActions(actor_s* self)
{
    path_t& path = self->Path;
    // The final approach has begun and has to run to its end.
    if (path.iPathEndTime)
        return false;
    if (!self->Physics.bHasGroundPlane && self->Physics.groundEntNum == 1023)
        return true;
    if (Path_AttemptedCompleteLookahead(&path))
    {
        if (Path_UsesObstacleNegotiation(&path))
        {
            const float* point = path.pts[path.wNegotiationStartNode].vOrigPoint;
            const float* v = self->Physics.vVelocity;
            const float speedSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            // The allowed distance grows with speed: at 200 the squared limit is about 200, so
            // roughly 14 units. The push is tried only once the actor is that close.
            if (Dist2DSq(point, Origin(self)) <= 0.000001f + 0.005f * speedSq &&
                Actor_PushState(self, AIS_NEGOTIATION))
            {
                Path_GetObstacleNegotiationScript(&path, &self->AnimScriptSpecific);
                // Asks for a move of exactly the remaining offset, so that the negotiation starts
                // from its proper point.
                for (int i = 0; i < 3; ++i)
                    self->Physics.vWishDelta[i] = point[i] - Origin(self)[i];
            }
        }
        else if (!path.pathEndAnimNotified && !self->arrivalInfo.animscriptOverrideRunTo)
        {
            // The approach to a stop is allowed here, except for an actor running to a melee
            // attack spot, which should not slow down.
            return Actor_IsMovingToMeleeAttack(self);
        }
    }
    return true;
}

void Actor_PathEndActions(actor_s* self)
{
    path_t& path = self->Path;
    // A positive distance means scripts are told about the stop, and the easing at the end of this
    // function is not used.
    if (path.pathEndAnimDistSq > 0.0f)
    {
        const float dSq = Dist2DSq(path.vFinalGoal, Origin(self));
        if (path.pathEndAnimNotified)
        {
            // The goal has moved away again after stop_soon. Scripts hear run, and clearing the
            // mark lets stop_soon be sent once more.
            if (dSq > path.pathEndAnimDistSq)
            {
                Scr_Notify(self->ent, scr_const.run, 0);
                path.pathEndAnimNotified = 0;
            }
        }
        else if (dSq < path.pathEndAnimDistSq && Path_CompleteLookahead(&path) &&
                 !Actor_IsMovingToMeleeAttack(self))
        {
            // The script receives the plain distance, not the squared one, pushed before the
            // notify that takes it.
            Scr_AddFloat(std::sqrt(dSq), SCRIPTINSTANCE_SERVER);
            Scr_Notify(self->ent, scr_const.stop_soon, 1);
            path.pathEndAnimNotified = 1;
        }
    }
    // The call stands first on purpose: it can push the negotiation state, which would be lost for
    // paths with a stop distance if the order were reversed.
    if (Actor_SkipPathEndActions(self) || path.pathEndAnimDistSq > 0.0f)
        return;
    const float* point = path.pts[path.wNegotiationStartNode].vOrigPoint;
    const float delta[3] = {point[0] - Origin(self)[0], point[1] - Origin(self)[1],
                            point[2] - Origin(self)[2]};
    if (!path.iPathEndTime)
    {
        const float sSq = delta[0] * delta[0] + delta[1] * delta[1];
        const float* v = self->Physics.vVelocity;
        // Until the lookahead reaches the end of the path, the approach begins only if the actor
        // stands exactly on the point.
        if (sSq != 0.0f && !Path_CompleteLookahead(&path))
            return;
        // Begins once the distance is at most a quarter of the horizontal speed, since 0.0625 is
        // 0.25 squared: at a speed of 200, from 50 units on.
        if (sSq > 0.0625f * (v[0] * v[0] + v[1] * v[1]))
            return;
        path.iPathEndTime = level.time + 500;
    }
    const int remaining = path.iPathEndTime - level.time;
    if (remaining <= 0)
    {
        // The offset was worked out above and so outlives the path. The last step covers all that
        // is left of it.
        Actor_ClearPath(self);
        path.iPathEndTime = 0;
        for (int i = 0; i < 3; ++i)
            self->Physics.vWishDelta[i] = delta[i];
        return;
    }
    // The share of the remaining offset covered in this step is t * (2 - t). With 500 remaining it
    // is 0.1 * 1.9 = 0.19, with 100 it is 0.75 and with 50 it is the whole offset.
    const float t = 50.0f / static_cast<float>(remaining);
    // Lengthens the step on sloping ground: a groundplaneSlope of 0.8 gives a factor of 1.25.
    // Without a ground plane the step stays as it is.
    const float slope = self->Physics.bHasGroundPlane ? 1.0f / self->Physics.groundplaneSlope : 1.0f;
    for (int i = 0; i < 3; ++i)
        self->Physics.vWishDelta[i] = slope * t * (2.0f - t) * delta[i];
}
