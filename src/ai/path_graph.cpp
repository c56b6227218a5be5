// The path-node graph: level start and end, node indices, iteration by type, the cylinder search over
// the node tree, the visibility bits, the nearest node with its sight traces, the floor drop, the node
// spawn and the save form of a node reference.
#include "ai/ai_path.h"

#include "ai/ai_badplace.h"
#include "ai/ai_level.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_spawn.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_trace.h"

#include <algorithm>
#include <cstring>

// Runs the path graph on top of the stored node arrays: spawning takes the stored records in
// order, and g_path.actualNodeCount, which counts those taken, bounds iteration, search results
// and saved references. Searches pass their parameters and results through the shared
// g_path.circle, so only one cylinder search can be under way at a time. The nearest-node lookup
// builds on that search: it gathers candidates, sorts them, then traces towards them until one is
// in clear sight. The level start resets the dynamic state before the link counts, since the reset
// clears them. The floor drop settles node origins and rebuilds the compact base records that the
// cylinder search reads.
pathlocal_t g_path;
path_t* debugPath;

// Indexed directly by constant.type, so the order of the names must follow the values of nodeType.
const char* const nodeStringTable[NODE_NUMTYPES] = {
    "BAD NODE",      "Path",           "Cover Stand",   "Cover Crouch",     "Cover Crouch Window",
    "Cover Prone",   "Cover Right",    "Cover Left",    "Cover Wide Right", "Cover Wide Left",
    "Conceal Stand", "Conceal Crouch", "Conceal Prone", "Reacquire",        "Balcony",
    "Scripted",      "Begin",          "End",           "Turret",           "Guard",
};

namespace
{
// Path-node entities refused past the node limit.
int g_pathnodesOverLimit;

// A box 30 units wide and 72 tall with its origin at the bottom. It serves both the test for
// standing on a node and the final fit test of the floor drop.
const float actorMins[3] = {-15.0f, -15.0f, 0.0f};
const float actorMaxs[3] = {15.0f, 15.0f, 72.0f};
// Raised 17 units so that steps do not block the sight of a node.
const float nearestTraceMins[3] = {-15.0f, -15.0f, 17.0f};
const float nearestTraceMaxs[3] = {15.0f, 15.0f, 72.0f};
// Only 30 units tall, so the downward sweep can pass under something low; the full height is
// tested afterwards where the node lands.
const float floorDropMaxs[3] = {15.0f, 15.0f, 30.0f};
constexpr int NODE_TRACE_MASK = 0x820011;
// Candidates deferred past this number are dropped and get no second try.
constexpr int PATH_DEFERRED_NODES = 256;

PathData& Path_Data()
{
    return gameWorldCurrent->path;
}

// Tests the node's type number as a bit of typeFlags: type 3 matches when typeFlags has 8 set. The
// unsigned remainder turns a type of -1 into 63, which the test below 32 rejects before the shift.
bool Path_NodeMatches(const pathnode_t* node, int typeFlags)
{
    const unsigned int type = (unsigned int)node->constant.type % 64u;
    return type < 32 && (typeFlags & (1 << type));
}

// Stops at the spawned count, not the stored one, and returns null when no node from index onwards
// matches.
pathnode_t* Path_ScanFrom(unsigned int index, int typeFlags)
{
    for (; index < g_path.actualNodeCount; ++index)
    {
        pathnode_t* node = &Path_Data().nodes[index];
        if (Path_NodeMatches(node, typeFlags))
            return node;
    }
    return nullptr;
}

// Walks down the tree, recursing only where the circle straddles a split. With a split at 100 and
// a radius of 150, an origin at 300 gives d = 200 and visits child[1] alone, while an origin at
// 200 gives d = 100 and visits both children. Hits are appended in tree order, so a full buffer
// holds the first ones met and not the nearest.
void Path_NodesInCylinder_r(const pathnode_tree_t* tree)
{
    pathlocal_circle_t& c = g_path.circle;
    while (tree->axis >= 0)
    {
        const float d = c.origin[tree->axis] - tree->dist;
        if (d > c.maxDist)
            tree = tree->u.child[1];
        else if (d < -c.maxDist)
            tree = tree->u.child[0];
        else
        {
            Path_NodesInCylinder_r(tree->u.child[0]);
            tree = tree->u.child[1];
        }
    }
    const PathData& path = Path_Data();
    for (int i = 0; i < tree->u.s.nodeCount; ++i)
    {
        const unsigned int nodeNum = tree->u.s.nodes[i];
        // Nodes of the stored graph past the spawned ones have no run-time state.
        if (nodeNum >= g_path.actualNodeCount)
            continue;
        const pathbasenode_t& base = path.basenodes[nodeNum];
        const float dx = base.vOrigin[0] - c.origin[0];
        const float dy = base.vOrigin[1] - c.origin[1];
        const float distSq = dx * dx + dy * dy;
        if (distSq > c.maxDistSq)
            continue;
        // base.type is a bit mask here, unlike constant.type, which is a number. Bit 0x100000 is
        // set from spawnflag 1 by G_DropPathnodesToFloor, and such nodes are found only when
        // typeFlags includes bit 0.
        if (!(base.type & (unsigned int)c.typeFlags) || ((base.type & 0x100000) && !(c.typeFlags & 1)))
            continue;
        const float dz = base.vOrigin[2] - c.origin[2];
        if (dz * dz > c.maxHeightSq)
            continue;
        // Returning ends this leaf only; the leaves still to visit stop the same way at their
        // first match.
        if (c.nodeCount >= c.maxNodes)
            return;
        c.nodes[c.nodeCount].node = &path.nodes[nodeNum];
        c.nodes[c.nodeCount].metric = distSq;
        ++c.nodeCount;
    }
}

// Bits are numbered from the lowest of each byte: bit 21 is bit 5 of byte 2. Callers must have
// checked that pathVis is not null.
bool Path_VisBit(int bit)
{
    const uint8_t* vis = Path_Data().pathVis;
    return (vis[bit >> 3] >> (bit & 7)) & 1;
}

bool Path_NodeSightClear(const float* origin, const pathnode_t* node)
{
    int hit = 0;
    SV_SightTrace(&hit, origin, nearestTraceMins, nearestTraceMaxs, node->constant.vOrigin, ENTITYNUM_NONE,
                  ENTITYNUM_NONE, NODE_TRACE_MASK);
    return !hit;
}

// Derives the flat facing direction from the node's yaw; it must be called again whenever fAngle
// changes.
void Path_SetForward(pathnode_t* node)
{
    float forward[3], right[3];
    YawVectors(node->constant.fAngle, forward, right);
    node->constant.forward[0] = forward[0];
    node->constant.forward[1] = forward[1];
}
} // namespace

// Clearing g_path also sets the spawned count to zero, so the first path-node entity takes record
// 0.
void Path_Init(int restart)
{
    std::memset(&g_path, 0, sizeof(g_path));
    debugPath = nullptr;
    g_pathnodesOverLimit = 0;
    Path_InitBadPlaces();
}

// The script side of each node is freed while the spawned count still says how many there are; the
// count is cleared only afterwards, and iteration then finds nothing.
void Path_Shutdown()
{
    Path_ShutdownBadPlaces();
    for (unsigned int i = 0; i < g_path.actualNodeCount; ++i)
        Scr_FreePathnode(&Path_Data().nodes[i]);
    g_path.actualNodeCount = 0;
    debugPath = nullptr;
}

void Path_PreSpawnInitPaths()
{
    // This must come first: it zeroes the dynamic part of each node, which holds the wLinkCount
    // that the next call fills in.
    Path_InitNodesDynamic();
    Path_InitLinkCounts();
}

// Covers every stored node, including those that no entity has spawned yet.
void Path_InitNodesDynamic()
{
    for (unsigned int i = 0; i < Path_Data().nodeCount; ++i)
        Path_InitNodeDynamic(&Path_Data().nodes[i]);
}

void Path_InitNodeDynamic(pathnode_t* node)
{
    std::memset(&node->dynamic, 0, sizeof(node->dynamic));
    std::memset(&node->transient, 0, sizeof(node->transient));
    Path_SetForward(node);
    // Zero is a usable entity number, so "no turret" needs a value of its own after the clear.
    node->dynamic.turretEntNumber = -1;
}

// Starts with all links connected and free of bad places. wLinkCount is the length of the
// connected run at the front of Links, which the load check guarantees by refusing links stored
// disconnected.
void Path_InitLinkCounts()
{
    for (unsigned int i = 0; i < Path_Data().nodeCount; ++i)
    {
        pathnode_t* node = &Path_Data().nodes[i];
        node->dynamic.wLinkCount = (int16_t)node->constant.totalLinkCount;
        for (int k = 0; k < node->constant.totalLinkCount; ++k)
            std::memset(node->constant.Links[k].ubBadPlaceCount, 0,
                        sizeof(node->constant.Links[k].ubBadPlaceCount));
    }
}

void Path_InitPaths()
{
    Path_InitLinkInfoArray();
}

void Path_Update()
{
    Path_UpdateBadPlaces();
}

// Plain pointer arithmetic: the node must be an element of the current nodes array and not null.
int Path_ConvertNodeToIndex(const pathnode_t* node)
{
    return (int)(node - Path_Data().nodes);
}

// Does no range check; Path_LoadNode checks numbers from a save before calling it.
pathnode_t* Path_ConvertIndexToNode(int index)
{
    return &Path_Data().nodes[index];
}

int Path_NodeCount()
{
    return (int)g_path.actualNodeCount;
}

pathnode_t* Path_FirstNode(int typeFlags)
{
    return Path_ScanFrom(0, typeFlags);
}

// Resumes one past prev, so a loop from Path_FirstNode visits matching nodes in index order. prev
// must not be null.
pathnode_t* Path_NextNode(pathnode_t* prev, int typeFlags)
{
    return Path_ScanFrom((unsigned int)Path_ConvertNodeToIndex(prev) + 1, typeFlags);
}

// Fills nodes, unsorted, with up to maxNodes matches and returns how many. Each metric is the
// squared horizontal distance; height only accepts or rejects, within maxHeight above or below the
// origin. Without a node tree the result is 0.
int Path_NodesInCylinder(const float* origin, float maxDist, float maxHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags)
{
    const PathData& path = Path_Data();
    if (!path.nodeTree || path.nodeTreeCount <= 0)
        return 0;
    pathlocal_circle_t& c = g_path.circle;
    c.origin[0] = origin[0];
    c.origin[1] = origin[1];
    c.origin[2] = origin[2];
    c.maxDist = maxDist;
    c.maxDistSq = maxDist * maxDist;
    c.maxHeightSq = maxHeight * maxHeight;
    c.typeFlags = typeFlags;
    c.nodes = nodes;
    c.maxNodes = maxNodes;
    c.nodeCount = 0;
    Path_NodesInCylinder_r(path.nodeTree);
    return c.nodeCount;
}

int Path_NodesInRadius(const float* origin, float maxDist, pathsort_t* nodes, int maxNodes, int typeFlags)
{
    return Path_NodesInCylinder(origin, maxDist, 1000000000.0f, nodes, maxNodes, typeFlags);
}

// Bit number for a pair with i < j. With 4 nodes, the pair (1, 3) is bit 3 + 1 * 4 = 7. Row i uses
// only the columns above i, which leaves the rest of the row for the expanded matrix.
int NodeVisCacheEntry(int i, int j)
{
    return j + i * (int)g_path.actualNodeCount;
}

// Bit number for a pair with i > j, stored in row i - 1 at columns up to i - 1, which
// NodeVisCacheEntry leaves free. With 4 nodes, the pair (3, 1) is bit 1 + 2 * 4 = 9, and both
// matrices together fill bits 0 to 11.
int ExpandedNodeVisCacheEntry(int i, int j)
{
    return j + (i - 1) * (int)g_path.actualNodeCount;
}

bool Path_NodesVisible(const pathnode_t* a, const pathnode_t* b)
{
    if (a == b)
        return true;
    if (!Path_Data().pathVis)
        return false;
    const int i = Path_ConvertNodeToIndex(a);
    const int j = Path_ConvertNodeToIndex(b);
    // The smaller index goes first, so the answer does not depend on argument order and the bit
    // falls in this matrix's half.
    return Path_VisBit(NodeVisCacheEntry(std::min(i, j), std::max(i, j)));
}

bool Path_ExpandedNodeVisible(const pathnode_t* a, const pathnode_t* b)
{
    if (a == b)
        return true;
    if (!Path_Data().pathVis)
        return false;
    const int i = Path_ConvertNodeToIndex(a);
    const int j = Path_ConvertNodeToIndex(b);
    // The larger index goes first here; swapping the two would read the other matrix.
    return Path_VisBit(ExpandedNodeVisCacheEntry(std::max(i, j), std::min(i, j)));
}

// Nodes with connected links sort ahead of those without, however near, and distance decides
// within each group.
bool Path_CompareNodesIncreasing(const pathsort_t& a, const pathsort_t& b)
{
    const bool aLinked = a.node->dynamic.wLinkCount != 0;
    const bool bLinked = b.node->dynamic.wLinkCount != 0;
    if (aLinked != bLinked)
        return aLinked;
    return a.metric < b.metric;
}

pathnode_t* Path_NearestNode(const float* origin, pathsort_t* nodes, int typeFlags, float radius,
                             int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck)
{
    return Path_NearestNodeNotCrossPlanes(origin, nodes, typeFlags, radius, nullptr, nullptr, 0, returnCount,
                                          maxNodes, heightCheck);
}

// Tries candidates in two passes: linked nodes on the allowed side of the planes first, then the
// deferred ones. Returns null when none is in clear sight. The sorted candidates stay in nodes and
// their number in returnCount, even if no node is returned.
pathnode_t* Path_NearestNodeNotCrossPlanes(const float* origin, pathsort_t* nodes, int typeFlags,
                                           float radius, const float (*normal)[2], const float* dist,
                                           int planeCount, int* returnCount, int maxNodes,
                                           nearestNodeHeightCheck heightCheck)
{
    int count;
    if (heightCheck == NEAREST_NODE_DO_HEIGHT_CHECK)
    {
        // Shifts the search downwards: from 304 units below the origin to 64 above it. For an
        // origin at height 200 the centre is 80 and nodes from -104 to 264 qualify.
        const float centre[3] = {origin[0], origin[1], origin[2] - 120.0f};
        count = Path_NodesInCylinder(centre, radius, 184.0f, nodes, maxNodes, typeFlags);
    }
    else
        count = Path_NodesInCylinder(origin, radius, 1000000000.0f, nodes, maxNodes, typeFlags);
    *returnCount = count;
    std::sort(nodes, nodes + count, Path_CompareNodesIncreasing);

    pathnode_t* deferred[PATH_DEFERRED_NODES];
    int deferredCount = 0;
    // Keeps the sorted order, so the second pass tries linked nodes beyond a plane before nodes
    // without links.
    auto defer = [&](pathnode_t* node)
    {
        if (deferredCount < PATH_DEFERRED_NODES)
            deferred[deferredCount++] = node;
    };
    for (int i = 0; i < count; ++i)
    {
        pathnode_t* node = nodes[i].node;
        if (!node->dynamic.wLinkCount)
        {
            defer(node);
            continue;
        }
        const float* o = node->constant.vOrigin;
        // An origin inside the node's own box, widened by one unit, takes the node without a sight
        // trace and before the planes are looked at.
        if (origin[0] > o[0] + actorMins[0] - 1.0f && origin[0] < o[0] + actorMaxs[0] + 1.0f &&
            origin[1] > o[1] + actorMins[1] - 1.0f && origin[1] < o[1] + actorMaxs[1] + 1.0f &&
            origin[2] > o[2] + actorMins[2] - 1.0f && origin[2] < o[2] + actorMaxs[2] + 1.0f)
            return node;
        // The planes are vertical, so only x and y count, and being beyond any one is enough. With
        // planeCount 0 the null arrays are not read.
        bool behind = false;
        for (int j = 0; j < planeCount && !behind; ++j)
            behind = o[0] * normal[j][0] + o[1] * normal[j][1] > dist[j];
        if (behind)
        {
            defer(node);
            continue;
        }
        if (Path_NodeSightClear(origin, node))
            return node;
    }
    for (int i = 0; i < deferredCount; ++i)
        if (Path_NodeSightClear(origin, deferred[i]))
            return deferred[i];
    return nullptr;
}

// Moves the node down to the floor, or turns it into NODE_BADNODE and leaves its origin alone when
// it starts in solid, finds no floor or does not fit at full height.
void node_droptofloor(pathnode_t* node)
{
    float* origin = node->constant.vOrigin;
    const float start[3] = {origin[0], origin[1], origin[2] + 1.0f};
    float end[3] = {origin[0], origin[1], origin[2] - 256.0f};
    trace_t trace;
    G_TraceCapsule(&trace, start, actorMins, floorDropMaxs, end, ENTITYNUM_NONE, NODE_TRACE_MASK, nullptr, 0);
    const char* name = nodeStringTable[node->constant.type];
    if (trace.startsolid || trace.allsolid)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) is in solid\n", name, origin[0],
                       origin[1], origin[2]);
        node->constant.type = NODE_BADNODE;
        return;
    }
    if (trace.fraction == 1.0f)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) is floating\n", name, origin[0],
                       origin[1], origin[2]);
        node->constant.type = NODE_BADNODE;
        return;
    }
    // Starts from the raised point: for a node at height 100 the sweep runs from 101 to -156, and
    // a fraction of 0.25 lands it at 36.75.
    for (int k = 0; k < 3; ++k)
        end[k] = start[k] + trace.fraction * (end[k] - start[k]);
    // Start and end are the same point, so this tests whether the full 72-unit box fits where the
    // shorter one came to rest.
    G_TraceCapsule(&trace, end, actorMins, actorMaxs, end, ENTITYNUM_NONE, NODE_TRACE_MASK, nullptr, 0);
    if (trace.startsolid || trace.allsolid)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) is in solid\n", name, origin[0],
                       origin[1], origin[2]);
        node->constant.type = NODE_BADNODE;
        return;
    }
    origin[0] = end[0];
    origin[1] = end[1];
    origin[2] = end[2];
}

// Drops every stored node with the dynamic blocking entities made non-solid, so nodes neither rest
// on them nor count as stuck in them. The saved contents are put back at the end.
void G_DropPathnodesToFloor()
{
    static int contents[MAX_GENTITIES];
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        contents[i] = ent->r.contents;
        if (Path_IsDynamicBlockingEntity(ent))
            ent->r.contents = 0;
    }
    PathData& path = Path_Data();
    for (unsigned int i = 0; i < path.nodeCount; ++i)
    {
        pathnode_t* node = &path.nodes[i];
        node_droptofloor(node);
        // The search reads this copy and not the node itself, so position and type must be
        // refreshed after the drop, which may have changed both.
        pathbasenode_t& base = path.basenodes[i];
        base.vOrigin[0] = node->constant.vOrigin[0];
        base.vOrigin[1] = node->constant.vOrigin[1];
        base.vOrigin[2] = node->constant.vOrigin[2];
        base.type = 1u << node->constant.type;
        if (node->constant.spawnflags & 1)
            base.type |= 0x100000;
    }
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse)
            g_entities[i].r.contents = contents[i];
}

// Entities are matched to stored records purely by spawn order: the third call that gets through
// takes record 2. With g_spawnai off the count stays put and no record is taken.
void G_SpawnPathnodeDynamic()
{
    if (!g_spawnai->current.enabled)
        return;
    // Each path-node entity takes the next stored record; one past the stored graph has none, and is
    // refused as one past the limit is.
    if (g_path.actualNodeCount >= (unsigned int)PATH_MAX_NODES ||
        g_path.actualNodeCount >= Path_Data().nodeCount)
    {
        ++g_pathnodesOverLimit;
        Com_Printf(CON_CHANNEL_AI, "PATH_MAX_NODES (%i) exceeded.  Nodecount: %d\n", PATH_MAX_NODES,
                   PATH_MAX_NODES + g_pathnodesOverLimit);
        return;
    }
    pathnode_t* node = &Path_Data().nodes[g_path.actualNodeCount++];
    G_ParsePathnodeScriptFields(node);
    Path_SetForward(node);
    if (node->constant.type == NODE_TURRET)
        node->dynamic.turretEntNumber = -1;
}

// Shifts indices up by one so that 0 can stand for null: node 0 is saved as 1.
int Path_SaveIndex(const pathnode_t* node)
{
    return node ? Path_ConvertNodeToIndex(node) + 1 : 0;
}

// Reverses Path_SaveIndex. With 10 spawned nodes, 1 to 10 give nodes 0 to 9, 0 gives null, and
// other numbers raise a drop error.
pathnode_t* Path_LoadNode(int index)
{
    if (!index)
        return nullptr;
    // A negative number is as far out of range as one past the count.
    if (index < 0 || (unsigned int)index > g_path.actualNodeCount)
        Com_Error(ERR_DROP, "\x15Path_LoadNode: node out of range (%i)", index);
    return Path_ConvertIndexToNode(index - 1);
}
