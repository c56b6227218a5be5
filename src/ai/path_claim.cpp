// Node claims and friendly chains. A node is held by one sentient at a time; a held node also holds
// its overlap nodes. Friendly chains are trees of nodes in the chain order of the level's path data.
#include "ai/path_claim.h"
#include "ai/ai_sentient.h"

#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "ai/ai_friendly.h"
#include "ai/path_graph.h"
#include "ai/sentient.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_random.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <climits>
#include <iterator>

// NodeTypeCanHavePriority searches this table by type. Keep the row count equal to the declared
// size: missing rows would be zero-filled, and the node type with value 0 would then pass as
// allowed.
const PriorityAllowedNode priorityAllowedNodes[9] = {
    {NODE_TURRET, "Turret"},
    {NODE_COVER_STAND, "Cover Stand"},
    {NODE_COVER_CROUCH, "Cover Crouch"},
    {NODE_COVER_PRONE, "Cover Prone"},
    {NODE_CONCEALMENT_STAND, "Conceal Stand"},
    {NODE_CONCEALMENT_CROUCH, "Conceal Crouch"},
    {NODE_CONCEALMENT_PRONE, "Conceal Prone"},
    {NODE_COVER_RIGHT, "Cover Right"},
    {NODE_COVER_LEFT, "Cover Left"},
};

namespace
{
// Looks the path data up through the current world on each call, so nothing is cached over a world
// change. The world must be set before anything here runs.
PathData& Data()
{
    return gameWorldCurrent->path;
}

// Negative indices mean "no node", as in wOverlapNode and wChainParent. The sign is tested before
// the unsigned cast, and an index past the end also gives null, so callers check the pointer.
pathnode_t* NodeAt(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= Data().nodeCount)
        return nullptr;
    return &Data().nodes[index];
}

// The chain order's node at a position.
pathnode_t* ChainNodeAt(unsigned int pos)
{
    // The position itself is not range checked; callers keep it below chainNodeCount. Only the
    // node index read from the table goes through NodeAt's check.
    return NodeAt(Data().nodeForChainNode[pos]);
}

// Inverse of ChainNodeAt's lookup: from a node to its place in the chain order, from which the
// forward scans below start.
unsigned int ChainPos(const pathnode_t* node)
{
    return Data().chainNodeForNode[Path_ConvertNodeToIndex(node)];
}

pathnode_t* ChainParent(const pathnode_t* node)
{
    return NodeAt(node->constant.wChainParent);
}

// Height is ignored, and the result is squared, so compare it with squared limits.
float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// Teams index iValidTime by team - 1; a team outside axis, allies and neutral has no entry.
bool HasValidTimeEntry(team_t team)
{
    return team >= TEAM_AXIS && team <= TEAM_NEUTRAL;
}

// Not a pure test: Path_CanClaimNode may release another sentient's claim while answering, even if
// the second condition then rejects the node.
bool IsSuitableChainNode(pathnode_t* node, actor_s* self)
{
    return Path_CanClaimNode(node, self->sentient) && Path_CanSetDesiredChainPos(self, node);
}

void SetOwner(pathnode_t* node, sentient_s* owner)
{
    node->dynamic.pOwner.setSentient(owner);
}
} // namespace

// The node's own owner comes first, then the owner of an overlap node. An owner can stay recorded
// after a delayed relinquish, so a non-null result doesn't prove that the node is still claimed.
sentient_s* Path_GetNodeOwner(const pathnode_t* node)
{
    if (node->dynamic.pOwner.isDefined())
        return node->dynamic.pOwner.sentient();
    for (int i = 0; i < 2; ++i)
    {
        const pathnode_t* overlap = NodeAt(node->constant.wOverlapNode[i]);
        if (overlap && overlap->dynamic.pOwner.isDefined())
            return overlap->dynamic.pOwner.sentient();
    }
    return nullptr;
}

// Lets a teammate take a priority node from an actor that is dying, or that is farther from it
// than the claimer by a margin. Path_CanClaimNode asks this for nodes with the priority spawnflag.
bool Path_CanStealPriorityNode(const pathnode_t* node, sentient_s* claimer)
{
    sentient_s* owner = Path_GetNodeOwner(node);
    if (!owner)
        return true;
    // With more than one holder among the overlap nodes, displacing the single owner found above
    // would not free this node.
    if (node->dynamic.wOverlapCount > 1)
        return false;
    // An owner without an actor, such as a player, can't be displaced.
    actor_s* ownerActor = owner->ent->actor;
    if (!ownerActor)
        return false;
    if (owner == claimer)
        return true;
    if (owner->eTeam != claimer->eTeam)
        return false;
    if (ownerActor->eState[ownerActor->stateLevel] == AIS_DEATH)
        return true;
    // 225 is 15 squared: an owner within 15 units has as good as arrived and keeps the node.
    const float ownerDistSq = Dist2DSq(owner->ent->r.currentOrigin, node->constant.vOrigin);
    if (ownerDistSq < 225.0f)
        return false;
    // The margin is added to the squares, not the distances. With the owner 30 units away (900),
    // the claimer's squared distance must be below 675, so it must be closer than about 26 units.
    return Dist2DSq(claimer->ent->r.currentOrigin, node->constant.vOrigin) + 225.0f < ownerDistSq;
}

// Lets an idle actor with no claim take the node it stands near when the owner is not near it.
// Teams are not compared, unlike in Path_CanStealPriorityNode.
bool Path_CanStealNode(const pathnode_t* node, sentient_s* claimer)
{
    sentient_s* owner = Path_GetNodeOwner(node);
    if (!owner)
        return true;
    if (node->dynamic.wOverlapCount > 1 || !owner->ent->actor)
        return false;
    if (owner == claimer)
        return true;
    actor_s* claimerActor = claimer->ent->actor;
    if (!claimerActor || claimer->pClaimedNode || Actor_IsMoving(claimerActor))
        return false;
    if (!Actor_PointNearNode(claimer->ent->r.currentOrigin, node))
        return false;
    return !Actor_PointNearNode(owner->ent->r.currentOrigin, node);
}

// The order of tests matters. The recorded owner passes before the team ban and the free time are
// looked at, so it can reclaim a node during its own relinquish delay. The other claimers must
// pass both, or qualify to steal.
bool Path_CanClaimNode(const pathnode_t* node, sentient_s* claimer)
{
    if (node->dynamic.pOwner.isDefined() && node->dynamic.pOwner.sentient() == claimer)
        return true;
    // The bound is inclusive: a ban that ends at 17000 still refuses at 17000 and lifts at 17001.
    if (HasValidTimeEntry(claimer->eTeam) && level.time <= node->dynamic.iValidTime[claimer->eTeam - 1])
        return false;
    if (level.time > node->dynamic.iFreeTime)
        return true;
    // Here the steal is carried out at once: the old owner is released before true is returned. A
    // held node with no owner gives null, which Path_RelinquishNode ignores.
    if (node->dynamic.iFreeTime == PATH_NODE_HELD && Path_CanStealNode(node, claimer))
    {
        Path_RelinquishNodeNow(Path_GetNodeOwner(node));
        return true;
    }
    // Unlike the branch above, this leaves the present claim in place. Path_ForceClaimNode is what
    // revokes the holder before claiming.
    return (node->constant.spawnflags & PATH_SPAWNFLAG_PRIORITY) && Path_CanStealPriorityNode(node, claimer);
}

// Writes just the sentient's half of a claim. Path_ClaimNode fills in the node's half first, and
// both must agree for a later relinquish to undo the claim.
void Path_ClaimNodeInternal(pathnode_t* node, sentient_s* sentient)
{
    sentient->pClaimedNode = node;
    sentient->banNodeTime = 0;
    Sentient_BanNearNodes(sentient);
}

// Does no checks and doesn't release a node the sentient already holds; Path_ForceClaimNode does
// both before it comes here.
void Path_ClaimNode(pathnode_t* node, sentient_s* sentient)
{
    SetOwner(node, sentient);
    node->dynamic.iFreeTime = PATH_NODE_HELD;
    for (int i = 0; i < 2; ++i)
    {
        pathnode_t* overlap = NodeAt(node->constant.wOverlapNode[i]);
        // The first negative slot ends the list, so a valid index must not follow an empty one.
        // The other overlap loops in this file stop the same way.
        if (node->constant.wOverlapNode[i] < 0)
            break;
        if (!overlap)
            continue;
        // An overlap node is held without an owner of its own; Path_GetNodeOwner finds the holder
        // through the neighbour. The count records how many neighbours hold it, so that one
        // release doesn't free it too early.
        SetOwner(overlap, nullptr);
        overlap->dynamic.iFreeTime = PATH_NODE_HELD;
        ++overlap->dynamic.wOverlapCount;
    }
    Path_ClaimNodeInternal(node, sentient);
}

// Reports a revocation to an actor that really holds the node. Ownerless nodes, owners without an
// actor, the claimer itself and nodes merely in their relinquish delay are passed over.
void Path_RevokeClaim(pathnode_t* node, sentient_s* claimer)
{
    sentient_s* owner = node->dynamic.pOwner.sentient();
    if (!owner || !owner->ent->actor || owner == claimer || node->dynamic.iFreeTime != PATH_NODE_HELD)
        return;
    Sentient_NodeClaimRevoked(owner, node);
}

void Path_ForceClaimNode(pathnode_t* node, sentient_s* sentient)
{
    // Releasing the old node first matters when the two overlap: if that was the last hold on this
    // node, the sentient becomes its recorded owner and the branch below claims it directly.
    if (sentient->pClaimedNode && sentient->pClaimedNode != node)
        Path_RelinquishNodeSoon(sentient);
    if (node->dynamic.pOwner.isDefined() && node->dynamic.pOwner.sentient() == sentient)
    {
        // Being the recorded owner without holding the claim means the relinquish delay is
        // running, so the claim is made anew. If the claim already stands, repeating it would
        // count the overlaps twice.
        if (sentient->pClaimedNode != node)
            Path_ClaimNode(node, sentient);
        return;
    }
    Path_RevokeClaim(node, sentient);
    for (int i = 0; i < 2 && node->constant.wOverlapNode[i] >= 0; ++i)
        if (pathnode_t* overlap = NodeAt(node->constant.wOverlapNode[i]))
            Path_RevokeClaim(overlap, sentient);
    // A revocation may leave the node held, for instance when the holder has no actor. The call
    // then ends without a claim, so callers can't assume success.
    if (node->dynamic.iFreeTime == PATH_NODE_HELD)
        return;
    Path_ClaimNode(node, sentient);
}

// Undoes Path_ClaimNode on the node and its overlaps. With a positive delay the sentient stays
// recorded as owner until the time runs out, so it can return while others wait; otherwise the
// node is free at once.
void Path_RelinquishNode(sentient_s* sentient, int delay)
{
    if (!sentient || !sentient->pClaimedNode)
        return;
    pathnode_t* node = sentient->pClaimedNode;
    // Cleared before the notify, so that a nested relinquish for this sentient stops at the guard
    // above and can't lower the overlap counts twice.
    sentient->pClaimedNode = nullptr;
    Scr_Notify(sentient->ent, scr_const.node_relinquished, 0);
    sentient->bNearestNodeValid = 0;
    if (sentient->ent->actor)
        sentient->ent->actor->arrivalInfo.animscriptOverrideRunTo = 0;
    sentient_s* owner = delay > 0 ? sentient : nullptr;
    // At level time 12000 a delay of 5000 gives 17000, and Path_CanClaimNode admits others from
    // 17001. A value of 0 is already past once the level clock is above 0.
    const int freeTime = delay > 0 ? level.time + delay : 0;
    node->dynamic.iFreeTime = freeTime;
    SetOwner(node, owner);
    for (int i = 0; i < 2 && node->constant.wOverlapNode[i] >= 0; ++i)
    {
        pathnode_t* overlap = NodeAt(node->constant.wOverlapNode[i]);
        if (!overlap)
            continue;
        // Only the last holder's release frees an overlap node. A count going from 2 to 1 leaves
        // it held for the other neighbour.
        if (--overlap->dynamic.wOverlapCount == 0)
        {
            SetOwner(overlap, owner);
            overlap->dynamic.iFreeTime = freeTime;
        }
    }
}

void Path_RelinquishNodeNow(sentient_s* sentient)
{
    Path_RelinquishNode(sentient, 0);
}

void Path_RelinquishNodeSoon(sentient_s* sentient)
{
    Path_RelinquishNode(sentient, 5000);
}

// Bans the node for one team for 5000 ms, drops that team's ownership and resets the free times so
// the relinquish delay doesn't linger.
void Path_MarkNodeInvalid(pathnode_t* node, team_t team)
{
    sentient_s* owner = node->dynamic.pOwner.sentient();
    if (owner && owner->eTeam == team)
    {
        if (owner->pClaimedNode)
            Path_RelinquishNodeSoon(owner);
        // The relinquish above leaves the owner recorded for its delay. It has to be cleared
        // afterwards, because Path_CanClaimNode lets a recorded owner in before it looks at the
        // team ban.
        SetOwner(node, nullptr);
    }
    if (HasValidTimeEntry(team))
        node->dynamic.iValidTime[team - 1] = level.time + 5000;
    // A neighbour's claim still holds this node, so its free time must stay as it is.
    if (node->dynamic.wOverlapCount != 0)
        return;
    node->dynamic.iFreeTime = 0;
    for (int i = 0; i < 2 && node->constant.wOverlapNode[i] >= 0; ++i)
    {
        pathnode_t* overlap = NodeAt(node->constant.wOverlapNode[i]);
        // Overlaps that are held, directly or through a neighbour, keep their state; the rest lose
        // their remaining delay.
        if (!overlap || overlap->dynamic.wOverlapCount != 0 || overlap->dynamic.iFreeTime >= PATH_NODE_HELD)
            continue;
        sentient_s* overlapOwner = overlap->dynamic.pOwner.sentient();
        if (overlapOwner && overlapOwner->eTeam == team)
            SetOwner(overlap, nullptr);
        overlap->dynamic.iFreeTime = 0;
    }
}

// The spawnflags forbid stances rather than grant them. A value of 20 (4 + 16) removes standing
// and prone and leaves crouching.
ai_stance_e Path_AllowedStancesForNode(const pathnode_t* node)
{
    int stances = STANCE_ANY;
    if (node->constant.spawnflags & 4)
        stances &= ~STANCE_STAND;
    if (node->constant.spawnflags & 8)
        stances &= ~STANCE_CROUCH;
    if (node->constant.spawnflags & 16)
        stances &= ~STANCE_PRONE;
    return static_cast<ai_stance_e>(stances);
}

bool NodeTypeCanHavePriority(nodeType type)
{
    return std::any_of(std::begin(priorityAllowedNodes), std::end(priorityAllowedNodes),
                       [type](const PriorityAllowedNode& row) { return row.type == type; });
}

// ---- friendly chains -------------------------------------------------------------------------------------

pathnode_t* Path_FindChainPos(const float* vOrigin, pathnode_t* current)
{
    // Without a current node the search covers chain 0. The result is null if no node carries the
    // chain id.
    const int chainId = current ? current->constant.wChainId : 0;
    pathnode_t* best = nullptr;
    float bestDistSq = 0.0f;
    for (unsigned int pos = 0; pos < Data().chainNodeCount; ++pos)
    {
        pathnode_t* node = ChainNodeAt(pos);
        if (!node || node->constant.wChainId != chainId)
            continue;
        const float dx = node->constant.vOrigin[0] - vOrigin[0];
        const float dy = node->constant.vOrigin[1] - vOrigin[1];
        const float dz = node->constant.vOrigin[2] - vOrigin[2];
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (!best || distSq < bestDistSq)
        {
            best = node;
            bestDistSq = distSq;
        }
    }
    return best;
}

// Keeps the deepest candidate and picks at random among equals in one pass, without storing them.
// best and count belong together: start with null and 0 and pass the same pair throughout a
// search.
void Path_UpdateBestChainNode(pathnode_t* candidate, pathnode_t** best, int* count)
{
    if (!*best || candidate->constant.wChainDepth > (*best)->constant.wChainDepth)
    {
        *best = candidate;
        *count = 1;
        return;
    }
    if (candidate->constant.wChainDepth == (*best)->constant.wChainDepth)
    {
        ++*count;
        // Later ties win less often: the second replaces the best for a draw up to 16383, the
        // third up to 10922. With draws spread evenly over 0 to 32767, equal candidates get about
        // the same chance.
        if (*count * G_rand() <= 32767)
            *best = candidate;
    }
}

// Refuses a node that another non-enemy actor already wants, so that followers spread out. This
// concerns wishes, not claims; Path_CanClaimNode covers those.
bool Path_CanSetDesiredChainPos(actor_s* self, pathnode_t* node)
{
    const team_t enemy = Sentient_EnemyTeam(self->sentient->eTeam);
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        actor_s* other = &g_actors[i];
        if (!other->inuse || other == self || !other->sentient || other->sentient->eTeam == enemy)
            continue;
        if (other->pDesiredChainPos == node)
            return false;
    }
    return true;
}

// Searches the node's descendants for the deepest suitable one in the depth range. It relies on
// the chain order sorting a chain by depth, parents before children; the scan starts after the
// node, so the recursion moves forward and ends.
pathnode_t* Path_ChooseSubsequentChainNode_r(int depthMin, int depthMax, pathnode_t* node, actor_s* self)
{
    const int limit = std::min(node->constant.wChainDepth + 1, depthMax);
    const int index = Path_ConvertNodeToIndex(node);
    pathnode_t* best = nullptr;
    int count = 0;
    for (unsigned int pos = ChainPos(node) + 1; pos < Data().chainNodeCount; ++pos)
    {
        pathnode_t* child = ChainNodeAt(pos);
        // Once a node is deeper than the children's level, no further child can follow in depth
        // order. If the node is itself at depthMax, its children exceed the limit and the result
        // is null.
        if (!child || child->constant.wChainId != node->constant.wChainId ||
            child->constant.wChainDepth > limit)
            break;
        if (child->constant.wChainParent != index)
            continue;
        if (child->constant.wChainDepth < depthMax)
            if (pathnode_t* below = Path_ChooseSubsequentChainNode_r(depthMin, depthMax, child, self))
                Path_UpdateBestChainNode(below, &best, &count);
        // A child at depthMax competes for the random choice. A shallower one within the range is
        // a stopgap, taken only while nothing has been found, and a deeper find from a later
        // branch replaces it.
        if (child->constant.wChainDepth == depthMax || (!best && child->constant.wChainDepth >= depthMin))
            if (IsSuitableChainNode(child, self))
                Path_UpdateBestChainNode(child, &best, &count);
    }
    return best;
}

pathnode_t* Path_ChooseAnyChainNodeIfDeadEnd(int depthMin, int depthMax, pathnode_t* node, actor_s* self)
{
    const int index = Path_ConvertNodeToIndex(node);
    pathnode_t* best = nullptr;
    int count = 0;
    for (unsigned int pos = ChainPos(node) + 1; pos < Data().chainNodeCount; ++pos)
    {
        pathnode_t* other = ChainNodeAt(pos);
        if (!other || other->constant.wChainId != node->constant.wChainId ||
            other->constant.wChainDepth > depthMax)
            break;
        // A single child within the range proves that the node is no dead end, and candidates
        // gathered so far are dropped. Otherwise nodes on other branches, at the same depth or
        // deeper, are eligible.
        if (other->constant.wChainParent == index)
            return nullptr;
        if (other->constant.wChainDepth >= depthMin && IsSuitableChainNode(other, self))
            Path_UpdateBestChainNode(other, &best, &count);
    }
    return best;
}

pathnode_t* Path_ChoosePreviousChainNode(int depthMin, int depthMax, pathnode_t* node, actor_s* self)
{
    // A parent loop in a bad chain would climb forever: no climb is longer than the node count.
    unsigned int steps = 0;
    // Skips ancestors deeper than the range. The step counter is shared with the next loop, so the
    // two climbs have one common bound.
    while (node && node->constant.wChainDepth > depthMax && steps++ <= Data().nodeCount)
        node = ChainParent(node);
    while (node && node->constant.wChainDepth >= depthMin && steps++ <= Data().nodeCount)
    {
        // The starting node is itself a candidate if its depth is in range, and the nearest
        // suitable ancestor wins.
        if (IsSuitableChainNode(node, self))
            return node;
        node = ChainParent(node);
    }
    return nullptr;
}

namespace
{
pathnode_t* ChooseDesperation(int depthMin, int depthMax, pathnode_t* root, actor_s* self, bool onlyTaken)
{
    pathnode_t* best = nullptr;
    int bestDist = INT_MAX;
    for (unsigned int pos = ChainPos(root); pos < Data().chainNodeCount; ++pos)
    {
        pathnode_t* node = ChainNodeAt(pos);
        if (!node || node->constant.wChainId != root->constant.wChainId)
            break;
        const int depth = node->constant.wChainDepth;
        int dist;
        if (onlyTaken)
        {
            // A free time in the past marks a free node, so this mode looks at nodes that are held
            // or still in their delay. Nodes inside the range count as distance 0 here, while the
            // other mode skips them.
            if (node->dynamic.iFreeTime < level.time)
                continue;
            dist = depth < depthMin ? depthMin - depth : std::max(0, depth - depthMax);
        }
        else
        {
            if (depth >= depthMin && depth <= depthMax)
                continue;
            dist = depth < depthMin ? depthMin - depth : depth - depthMax;
        }
        // Ties go to the later, deeper node. For a range of 3 to 5, a suitable node at depth 1 has
        // distance 2, and one at depth 7, also at distance 2, replaces it.
        if (dist <= bestDist && IsSuitableChainNode(node, self))
        {
            best = node;
            bestDist = dist;
            // In depth order, further nodes lie at least as far beyond the range, so the first
            // suitable one past depthMax ends the search.
            if (depth > depthMax)
                break;
        }
    }
    return best;
}
} // namespace

pathnode_t* Path_ChooseDesperationChainNode(int depthMin, int depthMax, pathnode_t* root, actor_s* self)
{
    return ChooseDesperation(depthMin, depthMax, root, self, false);
}

pathnode_t* Path_ChooseDesperationNewChainNode(int depthMin, int depthMax, pathnode_t* root, actor_s* self)
{
    return ChooseDesperation(depthMin, depthMax, root, self, true);
}

// Tries candidates from best to worst: ahead of the previous position, around ref, from the
// chain's root, then outside the range. ref must not be null; the result may be.
pathnode_t* Path_ChooseChainPos(pathnode_t* ref, int iFollowMin, int iFollowMax, actor_s* self,
                                int chainFallback)
{
    pathnode_t* prev = self->pDesiredChainPos;
    // The range is relative to ref's depth. With ref at depth 10 and follow values of -3 and -1,
    // positions at depths 7 to 9 are wanted.
    const int depthMin = ref->constant.wChainDepth + iFollowMin;
    const int depthMax = ref->constant.wChainDepth + iFollowMax;
    const bool prevOnChain = prev && prev->constant.wChainId == ref->constant.wChainId;
    pathnode_t* found = nullptr;
    if (prevOnChain)
    {
        const int prevDepth = prev->constant.wChainDepth;
        if (prevDepth == depthMax)
            return prev;
        if (prevDepth < depthMax)
        {
            if ((found = Path_ChooseSubsequentChainNode_r(depthMin, depthMax, prev, self)))
                return found;
            if ((found = Path_ChooseAnyChainNodeIfDeadEnd(depthMin, depthMax, prev, self)))
                return found;
            if (prevDepth >= depthMin)
                return prev;
        }
        // Reached with a previous position outside the range and nothing better ahead. Without the
        // fallback the actor stays there.
        if (!chainFallback)
            return prev;
        // Positions inside the range have already returned, so this depth lies beyond depthMax and
        // the climb goes back towards the range.
        if (prevDepth >= depthMin && (found = Path_ChoosePreviousChainNode(depthMin, depthMax, prev, self)))
            return found;
    }
    // Descendants are deeper than ref, so they can fit only if the range reaches past it. The
    // climb below likewise needs a range that includes ref's depth or less.
    if (iFollowMax > 0 && (found = Path_ChooseSubsequentChainNode_r(depthMin, depthMax, ref, self)))
        return found;
    if (iFollowMin <= 0 && (found = Path_ChoosePreviousChainNode(depthMin, depthMax, ref, self)))
        return found;
    pathnode_t* root = ref;
    for (unsigned int steps = 0; ChainParent(root) && steps <= Data().nodeCount; ++steps)
        root = ChainParent(root);
    if (root->constant.wChainDepth < depthMax &&
        (found = Path_ChooseSubsequentChainNode_r(depthMin, depthMax, root, self)))
        return found;
    // An old position on this chain, even outside the range, is preferred to the searches outside
    // the range that follow.
    if (prevOnChain)
        return prev;
    if ((found = Path_ChooseDesperationChainNode(depthMin, depthMax, root, self)))
        return found;
    // An actor coming from another chain gets null here; taken nodes are considered only for one
    // with no previous position.
    if (prev)
        return nullptr;
    return Path_ChooseDesperationNewChainNode(depthMin, depthMax, root, self);
}

// Sets the sentient's actual chain position to the first node in chain order with this targetname;
// later nodes of the same name are ignored. Does nothing while g_spawnai is off or if the name
// already matches.
void Path_AttachSentientToChainNode(sentient_s* sentient, unsigned short targetname)
{
    if (!g_spawnai->current.enabled)
        return;
    if (sentient->pActualChainPos && sentient->pActualChainPos->constant.targetname == targetname)
        return;
    for (unsigned int pos = 0; pos < Data().chainNodeCount; ++pos)
    {
        pathnode_t* node = ChainNodeAt(pos);
        if (!node || node->constant.targetname != targetname)
            continue;
        sentient->pActualChainPos = node;
        // When the sentient belongs to a client, the position is shared with the sentients of the
        // active local clients, so that they stay on the same chain node.
        if (sentient->ent->client)
        {
            for (int i = 0; i < static_cast<int>(std::size(clientUIActives)); ++i)
            {
                if (!CL_IsLocalClientActive(i) || clientUIActives[i].connectionState != CA_ACTIVE)
                    continue;
                gentity_s* player = G_GetPlayer(i);
                if (player && player->sentient)
                    player->sentient->pActualChainPos = node;
            }
        }
        return;
    }
    // The chain search has failed; this second pass over the whole node list just picks the error,
    // telling a node outside the chains from a name that doesn't exist.
    for (unsigned int i = 0; i < Data().nodeCount; ++i)
    {
        if (Data().nodes[i].constant.targetname == targetname)
            Com_Error(ERR_DROP, "\x15Node '%s' is not part of a friendly chain\n",
                      SL_ConvertToString(targetname, SCRIPTINSTANCE_SERVER));
    }
    Com_Error(ERR_DROP,
              "\x15"
              "Friendly chain node '%s' does not exist\n",
              SL_ConvertToString(targetname, SCRIPTINSTANCE_SERVER));
}
