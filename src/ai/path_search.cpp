// A* over the path-node graph, written once and specialised by a small variant record: where the search
// starts, what counts as arriving, the estimate and which neighbours it may enter. Its state lives in
// the nodes (valid while their search number is the level's current one), so nothing is allocated and
// no node data is cleared between searches; one search must end before the next begins.
#include "ai/path_search.h"

#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "core/dvar.h"
#include "game/g_dvars.h"

#include <cassert>
#include <cfloat>
#include <cmath>

// Goal of the latest attempt. The path entry points write it before they look up nodes, so it is
// set even when no start or goal node is found. The searches away from a point have no goal
// position and set it to zero, and Path_FindFacingNode writes it only once it really has to
// search.
float g_pathAttemptGoalPos[3];

namespace
{
constexpr float NEAREST_NODE_RADIUS = 192.0f;
// Both the size of the candidate arrays on the stack and the limit passed along with them, so the
// lookup cannot be told of more room than there is.
constexpr int NEAREST_NODE_CANDIDATES = 64;
constexpr int NEAREST_NODE_TYPES = -2;
// Compared with a squared height difference: 80 units (6400) still passes, 81 units (6561) does
// not.
constexpr float CLOSE_NODE_MAX_HEIGHT_SQ = 6400.0f;
constexpr float DEFAULT_OVERLAP_COST = 300.0f;
// Expansions a search may make per node of the level (see Path_AStarSearch).
constexpr int EXPANSIONS_PER_NODE = 8;

bool g_pathSearchRunning;

// Holds the one search that may run at a time.
struct SearchGuard
{
    // Claims the single search slot. A search begun inside another would overwrite the costs,
    // parents and list links the outer one still needs.
    SearchGuard()
    {
        assert(!g_pathSearchRunning && "a path search started inside another");
        g_pathSearchRunning = true;
    }
    // Releases the slot on every way out of Path_AStarSearch, its early returns included.
    ~SearchGuard() { g_pathSearchRunning = false; }
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;
};

float Dist2D(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

float DistSq2D(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

float DistSq3D(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// A null goal records the position (0, 0, 0).
void SetGoalPos(const float* goal)
{
    g_pathAttemptGoalPos[0] = goal ? goal[0] : 0.0f;
    g_pathAttemptGoalPos[1] = goal ? goal[1] : 0.0f;
    g_pathAttemptGoalPos[2] = goal ? goal[2] : 0.0f;
}

// Uses the constant as long as the dvar pointer is null.
float OverlapCost()
{
    return ai_pathNegotiationOverlapCost ? ai_pathNegotiationOverlapCost->current.value
                                         : DEFAULT_OVERLAP_COST;
}

// True when the point lies strictly beyond at least one plane, judged in x and y only. With normal
// (1, 0) and dist 100, x = 100 passes and x = 101 crosses. A planeCount of 0 never reads the
// arrays, which is why callers without planes may pass null for both.
bool CrossesPlanes(const float* origin, const float (*normals)[2], const float* dists, int planeCount)
{
    for (int k = 0; k < planeCount; ++k)
        if (origin[0] * normals[k][0] + origin[1] * normals[k][1] > dists[k])
            return true;
    return false;
}

// Direction matters: a link from the end node back to the begin node does not count.
bool IsNegotiationLink(const pathnode_t* from, const pathnode_t* to)
{
    return from->constant.type == NODE_NEGOTIATION_BEGIN && to->constant.type == NODE_NEGOTIATION_END;
}

pathnode_t* NearestNode(const float* pos)
{
    pathsort_t nodes[NEAREST_NODE_CANDIDATES];
    int count = 0;
    return Path_NearestNode(pos, nodes, NEAREST_NODE_TYPES, NEAREST_NODE_RADIUS, &count,
                            NEAREST_NODE_CANDIDATES, NEAREST_NODE_DO_HEIGHT_CHECK);
}

pathnode_t* NearestNodeNotCrossPlanes(const float* pos, float (*normals)[2], float* dists, int planeCount)
{
    pathsort_t nodes[NEAREST_NODE_CANDIDATES];
    int count = 0;
    return Path_NearestNodeNotCrossPlanes(pos, nodes, NEAREST_NODE_TYPES, NEAREST_NODE_RADIUS, normals, dists,
                                          planeCount, &count, NEAREST_NODE_CANDIDATES,
                                          NEAREST_NODE_DO_HEIGHT_CHECK);
}

// The estimate of the searches towards a goal position.
struct GoalEstimate
{
    const float* start;
    const float* goal;
    float overlapCost;

    float Heuristic(const pathnode_t* node) const
    {
        // Each user of a node makes it look farther away. With an overlap cost of 300, a node 500
        // units from the goal with two users is estimated at 500 + 600 = 1100.
        float h = Dist2D(node->constant.vOrigin, goal) + node->dynamic.userCount * overlapCost;
        // A minUseDistSq of 1 or less means no minimum. The distance is taken from the position
        // where the path starts: at 50 units (2500) against a minimum of 4096 the penalty applies,
        // at 70 units (4900) it does not.
        if (node->constant.minUseDistSq > 1.0f &&
            DistSq3D(start, node->constant.vOrigin) < node->constant.minUseDistSq)
            h += overlapCost;
        return h;
    }
};

// Hooks every variant supplies: Heuristic, Arrived, Enter (neighbour filter), Popped (bookkeeping of a
// node that did not arrive).
struct FindPathToGoal : GoalEstimate
{
    const pathnode_t* goalNode;

    bool Arrived(const pathnode_t* node) const { return node == goalNode; }
    bool Enter(pathnode_t*) const { return true; }
    void Popped(pathnode_t*) {}
};

// Path_AStarSearch is instantiated with this exact type, so this Enter hides the inherited one
// without being virtual. The start node never passes through Enter, which is why
// Path_FindPathFromToNotCrossPlanes tests it beforehand.
struct FindPathToGoalNotCrossPlanes : FindPathToGoal
{
    const float (*normals)[2];
    const float* dists;
    int planeCount;

    bool Enter(pathnode_t* n) const
    {
        return !CrossesPlanes(n->constant.vOrigin, normals, dists, planeCount);
    }
};

// Arrives at the first node that is near enough to the goal and sees the goal node, so the path
// may end short of goalNode. Neighbours outside goalVolume are not entered.
struct FindPathInCylinder : GoalEstimate
{
    const pathnode_t* goalNode;
    const actor_goal_s* goalVolume;
    float withinDistSq;

    bool Arrived(const pathnode_t* node) const
    {
        // The distance test comes first and spares the visibility query for nodes out of range.
        // The limit itself is excluded.
        return DistSq3D(node->constant.vOrigin, goal) < withinDistSq && Path_NodesVisible(node, goalNode);
    }
    bool Enter(pathnode_t* n) const { return Actor_PointAtGoal(n->constant.vOrigin, goalVolume); }
    void Popped(pathnode_t*) {}
};

struct FindPathInCylinderNotCrossPlanes : FindPathInCylinder
{
    const float (*normals)[2];
    const float* dists;
    int planeCount;

    bool Enter(pathnode_t* n) const
    {
        // The explicit base call keeps the goal volume test, which this Enter would otherwise
        // hide.
        return !CrossesPlanes(n->constant.vOrigin, normals, dists, planeCount) &&
               FindPathInCylinder::Enter(n);
    }
};

// Heads for the goal node and remembers the expanded node closest to it, which serves as the
// destination when no path to the goal can be had.
struct FindPathGetClose
{
    const float* goal;
    float overlapCost;
    const pathnode_t* goalNode;
    pathnode_t* bestNode;
    float bestDistSq;

    float Heuristic(const pathnode_t* node) const
    {
        return Dist2D(node->constant.vOrigin, goal) + node->dynamic.userCount * overlapCost;
    }
    bool Arrived(const pathnode_t* node) const { return node == goalNode; }
    bool Enter(pathnode_t*) const { return true; }
    void Popped(pathnode_t* node)
    {
        // Closeness is the straight-line distance to the goal node with height included, while the
        // estimate above leaves height out. Among equally close nodes the first one expanded is
        // kept.
        const float d = DistSq3D(node->constant.vOrigin, goalNode->constant.vOrigin);
        if (d < bestDistSq)
        {
            bestDistSq = d;
            bestNode = node;
        }
    }
};

// Arrives at a node at least awayDist from awayFrom and, for want of one, remembers the farthest
// node it expanded.
struct FindPathAway
{
    const float* awayFrom;
    float awayDist;
    float awayDistSq;
    float bestScore;
    pathnode_t* bestNode;
    const float (*normals)[2];
    const float* dists;
    int planeCount;

    float Heuristic(const pathnode_t* node) const
    {
        // The distance still to be gained: with awayDist 500, a node 200 units away is estimated
        // at 300, and one at 500 units gives 0 and counts as arrived.
        return awayDist - std::sqrt(DistSq3D(node->constant.vOrigin, awayFrom));
    }
    bool Arrived(const pathnode_t* node) const
    {
        return DistSq3D(node->constant.vOrigin, awayFrom) >= awayDistSq;
    }
    bool Enter(pathnode_t* n) const
    {
        return !CrossesPlanes(n->constant.vOrigin, normals, dists, planeCount);
    }
    void Popped(pathnode_t* node)
    {
        const float d = DistSq3D(node->constant.vOrigin, awayFrom);
        // bestScore starts at -1, below any squared distance, so the first expanded node, which is
        // the start node, is recorded at once.
        if (d > bestScore)
        {
            bestScore = d;
            bestNode = node;
        }
    }
};

// Works its way closer to the goal without ever arriving. The search ends when no neighbour
// improves on the best, and the answer is bestNode rather than the search's return value.
struct FindCloseNode
{
    const float* goal;
    pathnode_t* bestNode;
    float bestDistSq;

    float Heuristic(const pathnode_t* node) const { return Dist2D(node->constant.vOrigin, goal); }
    bool Arrived(const pathnode_t*) const { return false; }
    // A filter with memory: each admitted node tightens the limit for all later ones. With a best
    // of 10000, a neighbour at 8100 enters, and another at 9025 seen after it is refused although
    // it beats the old value.
    bool Enter(pathnode_t* n)
    {
        const float d = DistSq2D(n->constant.vOrigin, goal);
        const float dz = n->constant.vOrigin[2] - goal[2];
        if (d >= bestDistSq || dz * dz > CLOSE_NODE_MAX_HEIGHT_SQ)
            return false;
        bestDistSq = d;
        bestNode = n;
        return true;
    }
    void Popped(pathnode_t*) {}
};

// With a zero estimate the open list is ordered by path cost alone, so nodes come up by their link
// distance from the start and the first one that sees ownNode is the answer.
struct FindFacingNode
{
    const pathnode_t* ownNode;

    float Heuristic(const pathnode_t*) const { return 0.0f; }
    bool Arrived(const pathnode_t* node) const { return Path_NodesVisible(node, ownNode); }
    bool Enter(pathnode_t*) const { return true; }
    void Popped(pathnode_t*) {}
};

// The open list hangs behind a head record whose pNextOpen is the first entry and whose pPrevOpen is
// the last (the head itself when the list is empty).
//
// Inserts the node before the first entry whose total is at least its own: among equal totals the
// newest comes first. That place is also just after the last entry whose total is below, so the list is
// walked from both ends at once and the nearer end finds it.
void OpenInsert(pathnode_t* head, pathnode_t* node)
{
    const float total = node->transient.fCost + node->transient.fHeuristic;
    pathnode_t* front = head->transient.pNextOpen;
    pathnode_t* back = head->transient.pPrevOpen;
    pathnode_t* prev;
    for (;;)
    {
        // A null front occurs only when the list is empty, where back is the head itself. If there
        // are entries and all have lower totals, the test on back stops the walk in its first
        // round. Inserting 200 into 100, 200, 300 stops at the old 200 and lands right after 100.
        if (!front || !(front->transient.fCost + front->transient.fHeuristic < total))
        {
            prev = front ? front->transient.pPrevOpen : back;
            break;
        }
        // back cannot be the head here, whose costs are never set: the first entry was already
        // found to be below total, so the backward walk stops there at the latest.
        if (back->transient.fCost + back->transient.fHeuristic < total)
        {
            prev = back;
            break;
        }
        front = front->transient.pNextOpen;
        back = back->transient.pPrevOpen;
    }
    pathnode_t* next = prev->transient.pNextOpen;
    node->transient.pPrevOpen = prev;
    node->transient.pNextOpen = next;
    prev->transient.pNextOpen = node;
    if (next)
        next->transient.pPrevOpen = node;
    else
        head->transient.pPrevOpen = node;
}

// The node's own links stay as they were. The search then either inserts the node again or sets
// its pPrevOpen to null to mark it closed.
void OpenRemove(pathnode_t* head, pathnode_t* node)
{
    pathnode_t* prev = node->transient.pPrevOpen;
    pathnode_t* next = node->transient.pNextOpen;
    prev->transient.pNextOpen = next;
    if (next)
        next->transient.pPrevOpen = prev;
    else
        head->transient.pPrevOpen = prev;
}

// The search itself: the node that arrived, or null when the open list ran out.
template <class Variant>
pathnode_t* Path_AStarSearch(Variant& v, team_t team, pathnode_t* startNode, bool ignoreBadPlaces)
{
    SearchGuard guard;
    pathnode_t* const nodes = Path_ConvertIndexToNode(0);
    // Teams past the link counters (the dead) have no bad places to avoid.
    const bool honourBadPlaces = !ignoreBadPlaces && team >= TEAM_FREE && team <= TEAM_NEUTRAL;
    const int searchFrame = ++level.iSearchFrame;

    // Only the transient links of this record are used. As it stands in front of the first entry,
    // every open node has a non-null pPrevOpen.
    pathnode_t head;
    head.transient.pNextOpen = nullptr;
    head.transient.pPrevOpen = &head;

    // The users and minimum use distances of nodes add penalties to the estimate that keep it from being
    // consistent, so a closed node is reopened whenever a cheaper path to it turns up, and the work would
    // be bounded only by the number of such paths. A search that has expanded eight times as many nodes
    // as the level holds ends as if its open list had run out: the searches towards a goal fail (the path
    // record is left as it was), and those with a fallback (away, get close, close node) answer with the
    // best node they popped so far.
    const long maxExpansions = static_cast<long>(Path_NodeCount()) * EXPANSIONS_PER_NODE;
    // In a level of 100 nodes the limit is 800: the 801st node that does not count as arrived ends
    // the search before Popped sees it.
    long expansions = 0;

    startNode->transient.iSearchFrame = searchFrame;
    // Merely a placeholder that ceases to exist with this call. Path_GeneratePath stops at the
    // start node and does not look into its parent.
    startNode->transient.pParent = &head;
    startNode->transient.fCost = 0.0f;
    startNode->transient.fHeuristic = v.Heuristic(startNode);
    OpenInsert(&head, startNode);

    while (pathnode_t* node = head.transient.pNextOpen)
    {
        // Arrival is tested when a node comes up as the cheapest entry, not when it is first
        // reached, so a cheaper way found in between still counts.
        if (v.Arrived(node))
            return node;
        if (++expansions > maxExpansions)
            return nullptr;
        v.Popped(node);
        OpenRemove(&head, node);

        const int linkCount = node->dynamic.wLinkCount;
        const pathlink_s* links = node->constant.Links;
        for (int k = 0; k < linkCount; ++k)
        {
            const pathlink_s* link = &links[k];
            // The count is kept per link and team, so a link closed to one team can stay open to
            // another.
            if (honourBadPlaces && link->ubBadPlaceCount[team])
                continue;
            pathnode_t* n = &nodes[link->nodeNum];
            if (!v.Enter(n))
                continue;
            // A negotiation link can be taken only while wOverlapCount is zero on both its nodes.
            // Other links do not look at that count.
            if (IsNegotiationLink(node, n) && (node->dynamic.wOverlapCount || n->dynamic.wOverlapCount))
                continue;
            const float cost = node->transient.fCost + link->fDist;
            if (n->transient.iSearchFrame == searchFrame)
            {
                // On equal cost the earlier parent stays: a node held at 250 and reached again at
                // 250 is skipped, while a way at 200 gives it a new parent and puts it back on the
                // list.
                if (n->transient.fCost <= cost)
                    continue;
                // An open node must leave the list before its cost changes, since its place
                // depends on it. A closed node has a null pPrevOpen and is in no list to be
                // removed from.
                if (n->transient.pPrevOpen)
                    OpenRemove(&head, n);
            }
            else
            {
                n->transient.iSearchFrame = searchFrame;
                // Computed once per search and kept when the node is reopened, since no variant's
                // estimate depends on the route taken to the node.
                n->transient.fHeuristic = v.Heuristic(n);
            }
            n->transient.pParent = node;
            n->transient.fCost = cost;
            OpenInsert(&head, n);
        }
        // Null marks the node as closed, which the test before OpenRemove above relies on.
        node->transient.pPrevOpen = nullptr;
    }
    return nullptr;
}

// Undoes a partial reversal of a parent chain: node's parent was parent, and each node from node to the
// goal end now points at the node after it, the goal node at null.
void RestoreParents(pathnode_t* node, pathnode_t* parent)
{
    // Example: the parents ran G to B to A, and the reversal stopped at B, leaving B pointing at G
    // and G at null. Called with B and A, the loop sets B's parent to A, then G's to B, and ends
    // at the null.
    while (node)
    {
        pathnode_t* next = node->transient.pParent;
        node->transient.pParent = parent;
        parent = node;
        node = next;
    }
}

// The answer of an arrived search: the path generated to the node, or 1 when only asked whether one
// exists.
int Arrive(path_t* path, team_t team, const float* start, const float* goal, pathnode_t* from, pathnode_t* to,
           int includeGoal, int allowNegotiation)
{
    // An existence query does not look at allowNegotiation; a path that needs a negotiation is
    // refused only in Path_GeneratePath.
    if (!path)
        return 1;
    return Path_GeneratePath(path, team, start, goal, from, to, includeGoal, allowNegotiation);
}

// Expects both end nodes to have been tested against the planes already. The path runs on to the
// goal position itself, hence includeGoal of 1.
int FindPathFromToWithPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                             pathnode_t* goalNode, const float* goal, float (*normals)[2], float* dists,
                             int planeCount, int allowNegotiation, int ignoreBadPlaces)
{
    FindPathToGoalNotCrossPlanes v;
    v.start = start;
    v.goal = goal;
    v.overlapCost = OverlapCost();
    v.goalNode = goalNode;
    v.normals = normals;
    v.dists = dists;
    v.planeCount = planeCount;
    pathnode_t* arrived = Path_AStarSearch(v, team, startNode, ignoreBadPlaces != 0);
    if (!arrived)
        return 0;
    return Arrive(path, team, start, goal, startNode, arrived, 1, allowNegotiation);
}

// Tries for a node at least dist away and otherwise settles for the farthest node expanded. A null
// path asks only whether a destination exists.
int FindPathAwayFrom(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                     const float* awayFrom, float dist, float (*normals)[2], float* dists, int planeCount,
                     int allowNegotiation, bool refuseVisibleFallback)
{
    FindPathAway v;
    v.awayFrom = awayFrom;
    v.awayDist = dist;
    v.awayDistSq = dist * dist;
    v.bestScore = -1.0f;
    v.bestNode = nullptr;
    v.normals = normals;
    v.dists = dists;
    v.planeCount = planeCount;
    pathnode_t* arrived = Path_AStarSearch(v, team, startNode, false);
    if (arrived)
    {
        if (!path)
            return 1;
        // A refusal here is not final. The arrived node was never handed to Popped, so bestNode is
        // a different node and its own chain is tried next.
        if (Path_GeneratePath(path, team, start, arrived->constant.vOrigin, startNode, arrived, 0,
                              allowNegotiation))
            return 1;
    }
    pathnode_t* best = v.bestNode;
    // The start node as best means that no expanded node was farther away, so there is nowhere
    // better to go.
    if (!best || best == startNode)
        return 0;
    // Only the search with planes sets this flag; it rejects a fallback node that the start node
    // can see.
    if (refuseVisibleFallback && Path_NodesVisible(best, startNode))
        return 0;
    return Arrive(path, team, start, best->constant.vOrigin, startNode, best, 0, allowNegotiation);
}

int FindPathInCylinderFrom(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                           const float* goal, pathnode_t* goalNode, const actor_goal_s* goalVolume,
                           float withinDistSq, float (*normals)[2], float* dists, int planeCount,
                           int allowNegotiation)
{
    FindPathInCylinderNotCrossPlanes v;
    v.start = start;
    v.goal = goal;
    v.overlapCost = OverlapCost();
    v.goalNode = goalNode;
    v.goalVolume = goalVolume;
    v.withinDistSq = withinDistSq;
    v.normals = normals;
    v.dists = dists;
    v.planeCount = planeCount;
    pathnode_t* arrived = Path_AStarSearch(v, team, startNode, false);
    if (!arrived)
        return 0;
    // The path ends at the arrived node, not at goal, which served only for the estimate and the
    // distance test.
    return Arrive(path, team, start, arrived->constant.vOrigin, startNode, arrived, 0, allowNegotiation);
}
} // namespace

// Path_FindPath and Path_FindPathFrom end up here once they have their nodes. startNode is used
// without a null test, so callers must have one.
int Path_FindPathFromTo(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                        pathnode_t* goalNode, const float* goal, int allowNegotiation, int ignoreBadPlaces)
{
    SetGoalPos(goal);
    FindPathToGoal v;
    v.start = start;
    v.goal = goal;
    v.overlapCost = OverlapCost();
    v.goalNode = goalNode;
    pathnode_t* arrived = Path_AStarSearch(v, team, startNode, ignoreBadPlaces != 0);
    if (!arrived)
        return 0;
    return Arrive(path, team, start, goal, startNode, arrived, 1, allowNegotiation);
}

// Returns 0 when either position has no nearest node. The final 0 in the call below keeps bad
// places in force.
int Path_FindPath(path_t* path, team_t team, const float* start, const float* goal, int allowNegotiation)
{
    SetGoalPos(goal);
    pathnode_t* startNode = NearestNode(start);
    if (!startNode)
        return 0;
    pathnode_t* goalNode = NearestNode(goal);
    if (!goalNode)
        return 0;
    return Path_FindPathFromTo(path, team, startNode, start, goalNode, goal, allowNegotiation, 0);
}

int Path_FindPathFrom(path_t* path, team_t team, pathnode_t* startNode, const float* start, const float* goal,
                      int allowNegotiation, int ignoreBadPlaces)
{
    SetGoalPos(goal);
    pathnode_t* goalNode = NearestNode(goal);
    if (!goalNode)
        return 0;
    return Path_FindPathFromTo(path, team, startNode, start, goalNode, goal, allowNegotiation,
                               ignoreBadPlaces);
}

int Path_FindPathFromNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                    const float* goal, float (*normals)[2], float* dists, int planeCount,
                                    int allowNegotiation, int ignoreBadPlaces)
{
    SetGoalPos(goal);
    // The goal node is picked with the planes in mind, while the given startNode is tested in the
    // function called below.
    pathnode_t* goalNode = NearestNodeNotCrossPlanes(goal, normals, dists, planeCount);
    if (!goalNode)
        return 0;
    return Path_FindPathFromToNotCrossPlanes(path, team, startNode, start, goalNode, goal, normals, dists,
                                             planeCount, allowNegotiation, ignoreBadPlaces);
}

int Path_FindPathFromToNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                      pathnode_t* goalNode, const float* goal, float (*normals)[2],
                                      float* dists, int planeCount, int allowNegotiation, int ignoreBadPlaces)
{
    SetGoalPos(goal);
    // Both ends are tested before any search: Enter would never admit a goal node beyond a plane,
    // and the start node does not pass through Enter at all.
    if (CrossesPlanes(startNode->constant.vOrigin, normals, dists, planeCount) ||
        CrossesPlanes(goalNode->constant.vOrigin, normals, dists, planeCount))
        return 0;
    return FindPathFromToWithPlanes(path, team, startNode, start, goalNode, goal, normals, dists, planeCount,
                                    allowNegotiation, ignoreBadPlaces);
}

int Path_FindPathAway(path_t* path, team_t team, const float* start, const float* awayFrom, float dist,
                      int allowNegotiation)
{
    SetGoalPos(nullptr);
    pathnode_t* startNode = NearestNode(start);
    if (!startNode)
        return 0;
    return Path_FindPathFromAway(path, team, startNode, start, awayFrom, dist, allowNegotiation);
}

int Path_FindPathFromAway(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                          const float* awayFrom, float dist, int allowNegotiation)
{
    SetGoalPos(nullptr);
    // With a plane count of 0 the null arrays are never read, so one implementation serves both
    // forms. The false lets a visible fallback node stand.
    return FindPathAwayFrom(path, team, startNode, start, awayFrom, dist, nullptr, nullptr, 0,
                            allowNegotiation, false);
}

int Path_FindPathAwayNotCrossPlanes(path_t* path, team_t team, const float* start, const float* awayFrom,
                                    float dist, float (*normals)[2], float* dists, int planeCount,
                                    int allowNegotiation)
{
    SetGoalPos(nullptr);
    pathnode_t* startNode = NearestNodeNotCrossPlanes(start, normals, dists, planeCount);
    if (!startNode)
        return 0;
    return Path_FindPathFromAwayNotCrossPlanes(path, team, startNode, start, awayFrom, dist, normals, dists,
                                               planeCount, allowNegotiation);
}

int Path_FindPathFromAwayNotCrossPlanes(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                        const float* awayFrom, float dist, float (*normals)[2], float* dists,
                                        int planeCount, int allowNegotiation)
{
    SetGoalPos(nullptr);
    // Needed for callers that supply their own start node, since the search filters only
    // neighbours.
    if (CrossesPlanes(startNode->constant.vOrigin, normals, dists, planeCount))
        return 0;
    return FindPathAwayFrom(path, team, startNode, start, awayFrom, dist, normals, dists, planeCount,
                            allowNegotiation, true);
}

int Path_FindPathInCylinderWithLOS(path_t* path, team_t team, const float* start, const float* goal,
                                   const actor_goal_s* goalVolume, float withinDistSq, int allowNegotiation)
{
    SetGoalPos(goal);
    pathnode_t* startNode = NearestNode(start);
    if (!startNode)
        return 0;
    pathnode_t* goalNode = NearestNode(goal);
    if (!goalNode)
        return 0;
    // Passing no planes leaves the goal volume as the only filter on neighbours.
    return FindPathInCylinderFrom(path, team, startNode, start, goal, goalNode, goalVolume, withinDistSq,
                                  nullptr, nullptr, 0, allowNegotiation);
}

int Path_FindPathInCylinderWithLOSNotCrossPlanes(path_t* path, team_t team, const float* start,
                                                 const float* goal, const actor_goal_s* goalVolume,
                                                 float withinDistSq, float (*normals)[2], float* dists,
                                                 int planeCount, int allowNegotiation)
{
    SetGoalPos(goal);
    pathnode_t* startNode = NearestNodeNotCrossPlanes(start, normals, dists, planeCount);
    if (!startNode)
        return 0;
    // The goal node is looked up without regard to the planes: it serves only the visibility test,
    // and the nodes entered on the way are still filtered by Enter.
    pathnode_t* goalNode = NearestNode(goal);
    if (!goalNode)
        return 0;
    return FindPathInCylinderFrom(path, team, startNode, start, goal, goalNode, goalVolume, withinDistSq,
                                  normals, dists, planeCount, allowNegotiation);
}

int Path_FindPathGetCloseAsPossible(path_t* path, team_t team, pathnode_t* startNode, const float* start,
                                    pathnode_t* goalNode, const float* goal, int allowNegotiation)
{
    SetGoalPos(goal);
    FindPathGetClose v;
    v.goal = goal;
    v.overlapCost = OverlapCost();
    v.goalNode = goalNode;
    v.bestNode = nullptr;
    // Makes the first expanded node the best so far, whatever its distance.
    v.bestDistSq = FLT_MAX;
    pathnode_t* arrived = Path_AStarSearch(v, team, startNode, false);
    if (arrived)
    {
        if (!path)
            return 1;
        // A path to the goal that needs a refused negotiation falls back to the closest node.
        if (Path_GeneratePath(path, team, start, goal, startNode, arrived, 1, allowNegotiation))
            return 1;
    }
    // Without a record there is nothing to generate into: the answer is whether a closest node exists.
    if (!v.bestNode)
        return 0;
    // The goal passed is the node's own position, so even with includeGoal of 1 Path_GeneratePath
    // recognises the node and adds no extra point.
    return Arrive(path, team, start, v.bestNode->constant.vOrigin, startNode, v.bestNode, 1,
                  allowNegotiation);
}

pathnode_t* Path_FindCloseNode(team_t team, pathnode_t* startNode, const float* goal, int unused)
{
    (void)unused;
    SetGoalPos(goal);
    FindCloseNode v;
    v.goal = goal;
    // Starting from the start node's own distance means the result is never null for a valid start
    // node and nodes no nearer than it are refused.
    v.bestNode = startNode;
    v.bestDistSq = DistSq2D(startNode->constant.vOrigin, goal);
    Path_AStarSearch(v, team, startNode, false);
    return v.bestNode;
}

pathnode_t* Path_FindFacingNode(sentient_s* self, sentient_s* other, sentient_info_t* info)
{
    pathnode_t* ownNode = Sentient_NearestNode(self);
    if (!ownNode)
        return nullptr;
    // A last known node in info takes precedence over the node nearest to where other is now.
    pathnode_t* otherNode = info && info->pLastKnownNode ? info->pLastKnownNode : Sentient_NearestNode(other);
    if (!otherNode)
        return nullptr;
    if (Path_NodesVisible(otherNode, ownNode))
        return otherNode;
    SetGoalPos(self->ent->r.currentOrigin);
    FindFacingNode v;
    v.ownNode = ownNode;
    // The search spreads from other's node, so the bad places of other's team apply. Null means
    // that no node reached could see ownNode.
    return Path_AStarSearch(v, other->eTeam, otherNode, false);
}

// Turns the parent chain left by the last search into the record's point list, which is stored
// backwards: pts[0] is the goal and the highest index the start node. It must run before another
// search changes the parents. A return of 0 comes after pts[0], flags and vFinalGoal were
// rewritten, so the previous path does not survive a refusal.
int Path_GeneratePath(path_t* path, team_t team, const float* start, const float* goal, pathnode_t* from,
                      pathnode_t* to, int includeGoal, int allowNegotiation)
{
    // Runs before pts[0] is overwritten below, while the record still holds the previous path.
    Path_AddTrimmedAmount(path, start);
    int extra = 0;
    pathpoint_t* goalPt = &path->pts[0];
    if (includeGoal)
    {
        goalPt->vOrigPoint[0] = goal[0];
        goalPt->vOrigPoint[1] = goal[1];
        goalPt->vOrigPoint[2] = goal[2];
        // A goal at the node's x and y takes the node's number and needs one point, though it
        // keeps its own height. Any other goal becomes a point of its own with number -1, counted
        // in extra.
        if (goal[0] == to->constant.vOrigin[0] && goal[1] == to->constant.vOrigin[1])
        {
            goalPt->iNodeNum = Path_ConvertNodeToIndex(to);
        }
        else
        {
            goalPt->iNodeNum = -1;
            extra = 1;
        }
    }
    else
    {
        goalPt->vOrigPoint[0] = to->constant.vOrigin[0];
        goalPt->vOrigPoint[1] = to->constant.vOrigin[1];
        goalPt->vOrigPoint[2] = to->constant.vOrigin[2];
        goalPt->iNodeNum = Path_ConvertNodeToIndex(to);
    }

    // Kept because the choice of lookahead at the end depends on the flags the record came in
    // with.
    const int oldFlags = path->flags;
    path->flags = 0;
    if (!(path->wPathLen > 0 && goalPt->vOrigPoint[0] == path->vFinalGoal[0] &&
          goalPt->vOrigPoint[1] == path->vFinalGoal[1] && goalPt->vOrigPoint[2] == path->vFinalGoal[2]))
    {
        // iPathEndTime is reset only by a sideways move of the goal: going from (100, 50, 0) to
        // (100, 50, 16) updates vFinalGoal and keeps the time.
        if (goalPt->vOrigPoint[0] != path->vFinalGoal[0] || goalPt->vOrigPoint[1] != path->vFinalGoal[1])
            path->iPathEndTime = 0;
        path->vFinalGoal[0] = goalPt->vOrigPoint[0];
        path->vFinalGoal[1] = goalPt->vOrigPoint[1];
        path->vFinalGoal[2] = goalPt->vOrigPoint[2];
    }
    Path_Clear(path);
    path->wDodgeCount = 0;

    // Reverse the parent chain so it runs from the start node to the goal node; a chain is never longer
    // than the graph. A refused chain gets its parents back, so that a fallback node of the same search
    // can still be walked to the start.
    int count = extra;
    int negotiationStart = 0;
    pathnode_t* child = nullptr;
    pathnode_t* node = to;
    const int maxNodes = Path_NodeCount();
    for (;;)
    {
        ++count;
        pathnode_t* parent = node->transient.pParent;
        node->transient.pParent = child;
        if (node == from)
            break;
        // Only nodes are compared with the limit, so the extra goal point is subtracted. The start
        // node has left the loop before this test.
        if (count - extra >= maxNodes)
        {
            RestoreParents(node, parent);
            return 0;
        }
        if (parent->constant.type == NODE_NEGOTIATION_BEGIN && node->constant.type == NODE_NEGOTIATION_END &&
            parent->constant.target == node->constant.targetname)
        {
            if (!allowNegotiation)
            {
                RestoreParents(node, parent);
                return 0;
            }
            // count is at this moment the index the parent will have in pts. For goal, G, E, B, S
            // with E and B as end and begin, E makes count 3 and B lands in pts[3]. With several
            // negotiations the one nearest the start remains.
            negotiationStart = count;
        }
        child = node;
        node = parent;
    }

    // A path that is too long keeps its start and loses points at the goal end, so indices shift
    // down by the excess. With 3 points too many, a negotiation at 5 moves to 2, and one at 3 or
    // below becomes 0, the value for none.
    if (count > PATH_MAX_POINTS)
    {
        const int excess = count - PATH_MAX_POINTS;
        count = PATH_MAX_POINTS;
        path->flags |= PATHFLAG_INCOMPLETE;
        negotiationStart -= excess;
        if (negotiationStart < 0)
            negotiationStart = 0;
    }

    node = from;
    // Since the reversal, pParent leads towards the goal, so the walk starts at from and fills the
    // list downwards. pts[0] was already written above.
    for (int i = count - 1; i >= 1; --i)
    {
        pathpoint_t* pt = &path->pts[i];
        pt->vOrigPoint[0] = node->constant.vOrigin[0];
        pt->vOrigPoint[1] = node->constant.vOrigin[1];
        pt->vOrigPoint[2] = node->constant.vOrigin[2];
        pt->iNodeNum = Path_ConvertNodeToIndex(node);
        node = node->transient.pParent;
    }
    // The goal point was cut off, so pts[0] takes the next node of the chain, which exists because
    // at least one point was dropped. vFinalGoal still holds the goal asked for.
    if (path->flags & PATHFLAG_INCOMPLETE)
    {
        goalPt->vOrigPoint[0] = node->constant.vOrigin[0];
        goalPt->vOrigPoint[1] = node->constant.vOrigin[1];
        goalPt->vOrigPoint[2] = node->constant.vOrigin[2];
        goalPt->iNodeNum = Path_ConvertNodeToIndex(node);
    }

    path->wNegotiationStartNode = static_cast<int16_t>(negotiationStart);
    // Called only for a path with a negotiation left in it, once the points and
    // wNegotiationStartNode are filled in.
    if (negotiationStart > 0)
        Path_IncrementNodeUserCount(path);

    // The start node has no segment before it, hence zero direction and length. The current point
    // begins at this node, not at the start position passed in.
    pathpoint_t* last = &path->pts[count - 1];
    last->fDir2D[0] = 0.0f;
    last->fDir2D[1] = 0.0f;
    last->fOrigLength = 0.0f;
    path->vCurrPoint[0] = last->vOrigPoint[0];
    path->vCurrPoint[1] = last->vOrigPoint[1];
    path->vCurrPoint[2] = last->vOrigPoint[2];
    // Entry i describes the segment between pts[i + 1] and pts[i]. A single point gives no
    // segments, and fCurrLength below becomes 0.
    for (int i = 0; i <= count - 2; ++i)
        path->pts[i].fOrigLength =
            Path_GetPathDir(path->pts[i].fDir2D, path->pts[i + 1].vOrigPoint, path->pts[i].vOrigPoint);
    path->fCurrLength = count >= 2 ? path->pts[count - 2].fOrigLength : 0.0f;
    path->wPathLen = static_cast<int16_t>(count);
    path->wOrigPathLen = static_cast<int16_t>(count);

    if (allowNegotiation)
        path->flags |= PATHFLAG_ALLOW_NEGOTIATION;
    path->eTeam = team;
    path->iPathTime = level.time;

    // A zero lookahead amount leaves nothing to carry over, so the lookahead fields stay as they
    // are.
    if (path->fLookaheadAmount == 0.0f)
        return 1;
    // Tests the saved flags, as path->flags was cleared above. When both bits are set,
    // PATHFLAG_RECALC decides the values.
    if (oldFlags & (PATHFLAG_RECALC | PATHFLAG_FROM_COVER))
    {
        if (oldFlags & PATHFLAG_RECALC)
        {
            path->fLookaheadAmount = 32768.0f;
            path->minLookAheadNodes = 0;
        }
        else
        {
            path->fLookaheadAmount = 4096.0f;
            path->minLookAheadNodes = 2;
        }
        path->lookaheadDir[0] = 0.0f;
        path->lookaheadDir[1] = 0.0f;
        path->lookaheadDir[2] = 0.0f;
        Path_UpdateLookahead(path, start, false, false, true);
        // The minimum of 2 chosen for PATHFLAG_FROM_COVER holds for this one update only.
        path->minLookAheadNodes = 0;
    }
    else
    {
        Path_TransferLookahead(path, start);
    }
    return 1;
}
