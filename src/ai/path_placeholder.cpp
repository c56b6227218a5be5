// Least behaviour of what paths, path searches, dodges and team moves call outside themselves, until
// their owners build them. The node graph is a plain array set by the level (or a test): indices are
// positions in it, the nearest node is the nearest candidate (connected nodes first) within the radius and
// height window with no sight trace, nodes see only themselves unless visibility bits are given, bad-place
// links read the link counters, and stances follow the spawn flags 4, 8 and 16. The actor services do
// nothing: no goal contains a point, no actor moves, animates or is at its goal, and the nearest node of a
// sentient is the plain nearest node of its origin.
#include "ai/path_placeholder.h"

#include "ai/ai_path.h"
#include "ai/path_graph.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"

#include <cmath>

// The graph lives in the level's path data, as the graph code keeps it.
#define g_placeholderNodes (gameWorldCurrent->path.nodes)
#define g_placeholderNodeCount (static_cast<int>(gameWorldCurrent->path.nodeCount))
#define g_placeholderVis (gameWorldCurrent->path.pathVis)

void Path_PlaceholderSetGraph(pathnode_t* nodes, int nodeCount, const uint8_t* visBits)
{
    gameWorldCurrent->path.nodes = nodes;
    gameWorldCurrent->path.nodeCount = static_cast<unsigned int>(nodeCount);
    gameWorldCurrent->path.pathVis = const_cast<uint8_t*>(visBits);
}

int Path_NodeCount()
{
    return g_placeholderNodeCount;
}

pathnode_t* Path_ConvertIndexToNode(int index)
{
    return g_placeholderNodes ? &g_placeholderNodes[index] : nullptr;
}

int Path_ConvertNodeToIndex(const pathnode_t* node)
{
    return static_cast<int>(node - g_placeholderNodes);
}

pathnode_t* Path_NearestNodeNotCrossPlanes(const float* origin, pathsort_t* nodes, int typeFlags,
                                           float radius, const float (*normal)[2], const float* dist, int planeCount,
                                           int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck)
{
    pathnode_t* best = nullptr;
    float bestMetric = 0.0f;
    bool bestLinked = false;
    int count = 0;
    for (int i = 0; i < g_placeholderNodeCount; ++i)
    {
        pathnode_t* node = &g_placeholderNodes[i];
        const int type = node->constant.type;
        if (!(typeFlags & (1 << type)) || ((node->constant.spawnflags & 1) && !(typeFlags & 1)))
            continue;
        const float dx = node->constant.vOrigin[0] - origin[0];
        const float dy = node->constant.vOrigin[1] - origin[1];
        const float dz = node->constant.vOrigin[2] - origin[2];
        const float metric = dx * dx + dy * dy;
        if (metric > radius * radius)
            continue;
        if (heightCheck == NEAREST_NODE_DO_HEIGHT_CHECK && (dz < -304.0f || dz > 64.0f))
            continue;
        bool crosses = false;
        for (int j = 0; j < planeCount; ++j)
            if (node->constant.vOrigin[0] * normal[j][0] + node->constant.vOrigin[1] * normal[j][1] > dist[j])
                crosses = true;
        if (count < maxNodes)
        {
            nodes[count].node = node;
            nodes[count].metric = metric;
            ++count;
        }
        if (crosses)
            continue;
        const bool linked = node->dynamic.wLinkCount != 0;
        if (!best || (linked && !bestLinked) || (linked == bestLinked && metric < bestMetric))
        {
            best = node;
            bestMetric = metric;
            bestLinked = linked;
        }
    }
    *returnCount = count;
    return best;
}

pathnode_t* Path_NearestNode(const float* origin, pathsort_t* nodes, int typeFlags, float radius,
                             int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck)
{
    return Path_NearestNodeNotCrossPlanes(origin, nodes, typeFlags, radius, nullptr, nullptr, 0, returnCount,
                                          maxNodes, heightCheck);
}

int Path_NodesVisible(const pathnode_t* a, const pathnode_t* b)
{
    if (a == b)
        return 1;
    if (!g_placeholderVis)
        return 0;
    const int ia = Path_ConvertNodeToIndex(a);
    const int ib = Path_ConvertNodeToIndex(b);
    const int lo = ia < ib ? ia : ib;
    const int hi = ia < ib ? ib : ia;
    const int bit = hi + lo * g_placeholderNodeCount;
    return (g_placeholderVis[bit >> 3] >> (bit & 7)) & 1;
}

bool Path_IsBadPlaceLink(int nodeNumFrom, int nodeNumTo, team_t team)
{
    const pathnode_t* from = &g_placeholderNodes[nodeNumFrom];
    for (int k = 0; k < from->constant.totalLinkCount; ++k)
        if (from->constant.Links[k].nodeNum == nodeNumTo)
            return from->constant.Links[k].ubBadPlaceCount[team] != 0;
    return false;
}

