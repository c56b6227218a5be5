// The level's path data as the database loads it, and the check that keeps every reader of the graph
// inside its arrays: the data comes from a file, so each count, index, bit matrix and tree pointer is
// bounded once, when the level's zone loads, and the readers trust it from then on.
#include "ai/ai_path.h"

#include <unordered_set>
#include <vector>

GameWorldSp gameWorldSp;
GameWorldSp* gameWorldCurrent = &gameWorldSp;

namespace
{
// Deeper trees are refused: the cylinder search recurses down them on the server thread's stack. A
// balanced tree of PATH_MAX_NODES nodes is 13 levels deep.
constexpr int PATH_TREE_MAX_DEPTH = 64;

const char* Path_CheckNode(const PathData* path, const pathnode_t* node)
{
    const pathnode_constant_t& c = node->constant;
    if (c.type < NODE_BADNODE || c.type >= NODE_NUMTYPES)
        return "path node of an unknown type";
    if (c.totalLinkCount > PATH_MAX_NODES)
        return "path node with too many links";
    if (c.totalLinkCount && !c.Links)
        return "path node without its links";
    for (int i = 0; i < c.totalLinkCount; ++i)
    {
        const pathlink_s& link = c.Links[i];
        if (link.nodeNum >= path->nodeCount)
            return "path link to a node outside the graph";
        // The searches rely on lengths that never lower a cost: with them the parents form a tree.
        if (!(link.fDist >= 0.0f))
            return "path link of a negative or undefined length";
        // Disconnections are counted at run time only: the connected links come first.
        if (link.disconnectCount)
            return "path link stored disconnected";
    }
    for (int16_t overlap : c.wOverlapNode)
        if (overlap < -1 || overlap >= (int)path->nodeCount)
            return "path node overlapping a node outside the graph";
    if (c.wChainParent < -1 || c.wChainParent >= (int)path->nodeCount)
        return "path node with a chain parent outside the graph";
    return nullptr;
}

const char* Path_CheckChains(const PathData* path)
{
    const unsigned int n = path->nodeCount;
    if (path->chainNodeCount > n)
        return "more chain nodes than nodes";
    if (!n)
        return nullptr;
    if (!path->chainNodeForNode || !path->nodeForChainNode)
        return "path data without its chain order";
    for (unsigned int i = 0; i < n; ++i)
    {
        if (path->chainNodeForNode[i] >= n || path->nodeForChainNode[i] >= n)
            return "chain order outside the graph";
    }
    // The two arrays are one permutation and its inverse.
    for (unsigned int i = 0; i < n; ++i)
        if (path->nodeForChainNode[path->chainNodeForNode[i]] != i)
            return "chain order that is not a permutation";
    return nullptr;
}

const char* Path_CheckTree(const PathData* path)
{
    if (!path->nodeTree || path->nodeTreeCount <= 0)
        return nullptr;
    const pathnode_tree_t* first = path->nodeTree;
    const pathnode_tree_t* end = first + path->nodeTreeCount;
    // A child is a node of the tree's array or a node of its own, stored in place of the reference.
    std::vector<uint8_t> seen((size_t)path->nodeTreeCount, 0);
    std::unordered_set<const pathnode_tree_t*> seenApart;
    struct Pending
    {
        const pathnode_tree_t* tree;
        int depth;
    };
    std::vector<Pending> stack = {{first, 0}};
    while (!stack.empty())
    {
        const Pending p = stack.back();
        stack.pop_back();
        if (!p.tree)
            return "node tree split without its child";
        if (p.depth > PATH_TREE_MAX_DEPTH)
            return "node tree too deep";
        bool again;
        if (p.tree >= first && p.tree < end)
        {
            uint8_t& mark = seen[(size_t)(p.tree - first)];
            again = mark;
            mark = 1;
        }
        else
            again = !seenApart.insert(p.tree).second;
        if (again)
            return "node tree that is not a tree";
        if (p.tree->axis < 0)
        {
            const pathnode_tree_nodes_t& s = p.tree->u.s;
            if (s.nodeCount < 0 || s.nodeCount > PATH_MAX_NODES || (s.nodeCount && !s.nodes))
                return "node tree leaf out of range";
            for (int i = 0; i < s.nodeCount; ++i)
                if (s.nodes[i] >= path->nodeCount)
                    return "node tree leaf naming a node outside the graph";
            continue;
        }
        if (p.tree->axis > 1)
            return "node tree split on an unknown axis";
        for (const pathnode_tree_t* child : p.tree->u.child)
            stack.push_back({child, p.depth + 1});
    }
    return nullptr;
}
} // namespace

const char* Path_CheckPathData(const PathData* path)
{
    const unsigned int n = path->nodeCount;
    if (n > PATH_MAX_NODES)
        return "too many path nodes";
    if (n && (!path->nodes || !path->basenodes))
        return "path data without its nodes";
    for (unsigned int i = 0; i < n; ++i)
        if (const char* why = Path_CheckNode(path, &path->nodes[i]))
            return why;
    if (const char* why = Path_CheckChains(path))
        return why;
    if (path->pathVis)
    {
        // Both triangular matrices, of bit numbers below n x (n - 1).
        const long long bits = n > 1 ? (long long)n * (n - 1) : 0;
        if (path->visBytes < 0 || (long long)path->visBytes < (bits + 7) / 8)
            return "visibility bits shorter than the graph";
    }
    return Path_CheckTree(path);
}
