// Fleeing bad places: the announcement sets the actor's bad-place status, the flee state picks a safe node
// (first ahead on its own path, then nearby nodes outside every bad place, cover preferred) and runs there.
#include "ai/actor_badplace_flee.h"

#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/sentient_local.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "game_script/scr_data.h"

namespace
{
// Moves actors out of bad places. A ping sets aiBadPlace, and the flee state runs for as long as
// that status is set. Its start and its think call Actor_BadPlace_AttemptEscape, which looks for a
// safe node, paths to it and claims it. Actor_BadPlace_UpdateFleeingActors or a failed escape
// resets the status, and the next think then switches to the exposed state.
constexpr int COVER_TYPE_MASK = 0x41FFC;
constexpr int ALL_NODE_TYPES_BUT_BAD = ((1 << NODE_NUMTYPES) - 1) & ~(1 << NODE_BADNODE);
constexpr float FLEE_SEARCH_HALF_HEIGHT = 80.0f;
constexpr float FLEE_EXTRA_DIST = 100.0f;
constexpr float COVER_METRIC_SCALE = 0.9f;
constexpr float CLAIMED_NODE_NEAR_DIST = 32.0f;

bool IsCoverType(const pathnode_t* node)
{
    // Tests the type as a bit number: the mask holds types 2 to 12 and 18.
    return (COVER_TYPE_MASK & (1 << node->constant.type)) != 0;
}

void TakeNode(actor_s* self, pathnode_t* node)
{
    // The keep mark is dropped before the new claim, so it can't hold the actor to its old node.
    Actor_ClearKeepClaimedNode(self);
    Sentient_ClaimNode(self->sentient, node);
}
} // namespace

void Actor_Badplace_Ping(actor_s* self, float awareness, int type)
{
    if (self->flashBanged)
        return;
    // Awareness scales the limit for the roll: 0.5 accepts rolls up to 16383. A ping that passes
    // overwrites the old status, even with a milder one.
    if (static_cast<float>(G_rand()) <= 32767.0f * awareness)
        self->aiBadPlace = static_cast<ai_badplace_t>(type);
}

void Actor_BadPlace_UpdateFleeingActors()
{
    for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
    {
        // Only actors whose current state is fleeing are reset. Others keep their status, even
        // when they stand outside every bad place.
        if (actor->eState[actor->stateLevel] == AIS_BADPLACE_FLEE && !Actor_IsInAnyBadPlace(actor))
            actor->aiBadPlace = AI_BADPLACE_NONE;
    }
}

bool Actor_BadPlace_HasPotentialNodeDuplicates(pathsort_t* list, int count, pathnode_t* node)
{
    for (int i = 0; i < count; ++i)
        if (list[i].node == node)
            return true;
    return false;
}

// Fills potentialNodes, which must have room for MAX_BADPLACE_FLEE_NODES entries, with claimable
// nodes sorted best first, and returns their number.
int Actor_BadPlace_FindSafeNodeOutsideBadPlace(actor_s* self, pathsort_t* potentialNodes, float radius)
{
    pathsort_t found[MAX_BADPLACE_FLEE_NODES];
    const float* origin = self->ent->r.currentOrigin;
    const int foundCount = Path_NodesInCylinder(origin, radius, FLEE_SEARCH_HALF_HEIGHT, found,
                                                MAX_BADPLACE_FLEE_NODES, ALL_NODE_TYPES_BUT_BAD);
    int count = 0;
    for (int i = 0; i < foundCount && count < MAX_BADPLACE_FLEE_NODES; ++i)
    {
        pathnode_t* node = found[i].node;
        if (Actor_BadPlace_IsNodeInAnyBadPlace(node) || !Path_CanClaimNode(node, self->sentient))
            continue;
        const bool cover = IsCoverType(node);
        // A cover node that fails the check is dropped altogether, not kept as a plain node.
        if (cover && !Actor_Cover_IsValidCover(self, node))
            continue;
        if (Actor_BadPlace_HasPotentialNodeDuplicates(potentialNodes, count, node))
            continue;
        const float dx = node->constant.vOrigin[0] - origin[0];
        const float dy = node->constant.vOrigin[1] - origin[1];
        const float dz = node->constant.vOrigin[2] - origin[2];
        float metric = dx * dx + dy * dy + dz * dz;
        // The metric is a squared distance, so 0.9 favours cover only slightly. Cover at 100 units
        // scores 9000 and beats a plain node at 96 (9216), but loses to one at 94 (8836).
        if (cover)
            metric *= COVER_METRIC_SCALE;
        potentialNodes[count] = {node, metric, 0.0f};
        ++count;
    }
    // An insertion sort: no allocation inside the frame, and equal candidates keep the order found.
    for (int i = 1; i < count; ++i)
    {
        const pathsort_t entry = potentialNodes[i];
        int j = i;
        for (; j > 0 && Path_CompareNodesIncreasing(entry, potentialNodes[j - 1]); --j)
            potentialNodes[j] = potentialNodes[j - 1];
        potentialNodes[j] = entry;
    }
    return count;
}

pathnode_t* Actor_BadPlace_FindSafeNodeAlongPath(actor_s* self)
{
    if (!Actor_HasPath(self))
        return nullptr;
    const path_t& path = self->Path;
    // The point just behind the look-ahead is the first one ahead of the actor; the bound keeps the walk
    // inside the points the path holds.
    int first = path.lookaheadNextNode + 1;
    // With 5 points and a look-ahead index of 2 the walk starts at 3; an index of 4 would give 5
    // and is cut to 4.
    if (first > path.wPathLen - 1)
        first = path.wPathLen - 1;
    // The points ahead have the lower indices, so counting down returns the first safe node the
    // actor would reach.
    for (int i = first; i >= 0; --i)
    {
        const int nodeNum = path.pts[i].iNodeNum;
        if (nodeNum <= 0)
            continue;
        pathnode_t* node = Path_ConvertIndexToNode(nodeNum);
        if (node && !Actor_BadPlace_IsNodeInAnyBadPlace(node) && Path_CanClaimNode(node, self->sentient))
            return node;
    }
    return nullptr;
}

bool Actor_BadPlace_AttemptEscape(actor_s* self)
{
    const float radius = Actor_BadPlace_GetMaximumFleeRadius();
    // A negative radius ends the attempt before any search.
    if (radius < 0.0f)
        return false;
    // A largest radius of 300 searches 400 units around the actor, and 800 in the last pass.
    const float fleeDist = radius + FLEE_EXTRA_DIST;

    if (pathnode_t* node = Actor_BadPlace_FindSafeNodeAlongPath(self))
    {
        // The node is claimed only once a path to it exists, so a failed attempt leaves the
        // actor's claim alone.
        if (Actor_FindPathToNode(self, node, 1))
        {
            TakeNode(self, node);
            return true;
        }
    }

    pathsort_t candidates[MAX_BADPLACE_FLEE_NODES];
    int count = Actor_BadPlace_FindSafeNodeOutsideBadPlace(self, candidates, fleeDist);
    // The list is sorted, so the first node with a path is also the best one that can be reached.
    for (int i = 0; i < count; ++i)
    {
        if (Actor_FindPathToNode(self, candidates[i].node, 1))
        {
            TakeNode(self, candidates[i].node);
            return true;
        }
    }

    // Only the worst status earns the wider search, which also asks for its paths with different
    // arguments.
    if (self->aiBadPlace != AI_BADPLACE_REALLYBAD)
        return false;
    count = Actor_BadPlace_FindSafeNodeOutsideBadPlace(self, candidates, 2.0f * fleeDist);
    for (int i = 0; i < count; ++i)
    {
        if (Actor_FindPathToNode(self, candidates[i].node, 0, 1))
        {
            TakeNode(self, candidates[i].node);
            return true;
        }
    }
    return false;
}

bool Actor_BadPlace_Flee_Start(actor_s* self, ai_state_t ePrevState)
{
    (void)ePrevState;
    // The state starts even without an escape. The cleared status makes the first think leave it
    // again.
    if (!Actor_BadPlace_AttemptEscape(self))
        self->aiBadPlace = AI_BADPLACE_NONE;
    return true;
}

void Actor_BadPlace_Flee_Finish(actor_s* self, ai_state_t eNextState)
{
    (void)self;
    (void)eNextState;
}

actor_think_result_t Actor_BadPlace_Flee_Think(actor_s* self)
{
    // Tested before any movement, so an actor whose status has been reset doesn't take another
    // step of its flight.
    if (self->aiBadPlace == AI_BADPLACE_NONE)
    {
        Actor_SetState(self, AIS_EXPOSED);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    self->pszDebugInfo = "badplace_flee";
    if (Actor_HasPath(self))
    {
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
        Actor_TeamMoveBlockedClear(self);
        Actor_MoveAlongPathWithTeam(self, true, false, false);
        // Something in the way drops the path. The next think then finds none and either searches
        // again or ends the flight.
        if (self->pCloseEnt.isDefined() || self->pPileUpActor)
            Actor_ClearPath(self);
    }
    else
    {
        const bool inside = Actor_IsInAnyBadPlace(self);
        // The actor has reached its node and still stands in a bad place. The node is marked
        // invalid for the team before the new search below.
        if (inside && Actor_NearClaimNode(self, CLAIMED_NODE_NEAR_DIST))
            Path_MarkNodeInvalid(self->sentient->pClaimedNode, self->sentient->eTeam);
        // Outside every bad place no search runs and the flight is over. Inside, a found escape
        // keeps the state; the stop script plays this frame and the next think follows the new
        // path.
        if (!inside || !Actor_BadPlace_AttemptEscape(self))
        {
            self->aiBadPlace = AI_BADPLACE_NONE;
            Actor_SetState(self, AIS_EXPOSED);
            return ACTOR_THINK_REPEAT;
        }
        Actor_AnimStop(self, &g_animScriptTable[self->species]->stop);
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
