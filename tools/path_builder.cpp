// The path-data builder.
#include "tools/path_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace
{
struct NodeClass
{
    const char* classname;
    nodeType type;
};
// Matched without regard to case; a class that starts with "node_" but is not listed here makes
// the whole parse fail.
const NodeClass s_classes[] = {
    {"node_pathnode", NODE_PATHNODE},
    {"node_cover_stand", NODE_COVER_STAND},
    {"node_cover_crouch", NODE_COVER_CROUCH},
    {"node_cover_crouch_window", NODE_COVER_CROUCH_WINDOW},
    {"node_cover_prone", NODE_COVER_PRONE},
    {"node_cover_right", NODE_COVER_RIGHT},
    {"node_cover_left", NODE_COVER_LEFT},
    {"node_cover_wide_right", NODE_COVER_WIDE_RIGHT},
    {"node_cover_wide_left", NODE_COVER_WIDE_LEFT},
    {"node_concealment_stand", NODE_CONCEALMENT_STAND},
    {"node_concealment_crouch", NODE_CONCEALMENT_CROUCH},
    {"node_concealment_prone", NODE_CONCEALMENT_PRONE},
    {"node_reacquire", NODE_REACQUIRE},
    {"node_balcony", NODE_BALCONY},
    {"node_scripted", NODE_SCRIPTED},
    {"node_negotiation_begin", NODE_NEGOTIATION_BEGIN},
    {"node_negotiation_end", NODE_NEGOTIATION_END},
    {"node_turret", NODE_TURRET},
    {"node_guard", NODE_GUARD},
};

// The next quoted token or brace of entity text; false at its end.
bool NextToken(const std::string& text, size_t* at, std::string* token)
{
    while (*at < text.size() && isspace((unsigned char)text[*at]))
        ++*at;
    // The text may end with its terminating 0.
    if (*at < text.size() && !text[*at] && *at + 1 == text.size())
        ++*at;
    if (*at >= text.size())
        return false;
    if (text[*at] == '{' || text[*at] == '}')
    {
        *token = text.substr((*at)++, 1);
        return true;
    }
    // Here, and at a quote that is not closed, *at stays short of the text's end, which is how the
    // caller tells malformed text from a finished list.
    if (text[*at] != '"')
    {
        *token = "";
        return false;
    }
    const size_t end = text.find('"', *at + 1);
    if (end == std::string::npos)
        return false;
    *token = text.substr(*at + 1, end - *at - 1);
    *at = end + 1;
    return true;
}

// Children are kept as indices while the tree grows, because adding a record may move the earlier
// ones. PB_Build turns them into pointers once the tree has its final size.
struct TreeBuild
{
    const std::vector<PB_Node>* nodes;
    PB_Graph* out;
    std::vector<int> childIndex; // two per tree record, -1 for a leaf
};

// Adds the record for list, then those of its two halves, and returns the record's index. The
// record is added before its children, so the root is index 0. The list is taken by value because
// it is sorted here.
int BuildTree(TreeBuild* b, std::vector<uint16_t> list, int depth)
{
    const int index = (int)b->out->tree.size();
    b->out->tree.emplace_back();
    b->childIndex.push_back(-1);
    b->childIndex.push_back(-1);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (uint16_t n : list)
        for (int k = 0; k < 2; ++k)
        {
            lo[k] = std::min(lo[k], (*b->nodes)[n].origin[k]);
            hi[k] = std::max(hi[k], (*b->nodes)[n].origin[k]);
        }
    // Splits across the wider extent, x on a tie; height plays no part.
    const int axis = hi[0] - lo[0] >= hi[1] - lo[1] ? 0 : 1;
    // A leaf is made when the nodes are few enough, when they all share one x and y so that no
    // split could part them, or at depth 32, where a leaf may hold more than PB_LEAF_NODES.
    if ((int)list.size() <= PB_LEAF_NODES || hi[axis] <= lo[axis] || depth >= 32)
    {
        b->out->leaves.push_back(list);
        // The leaf points at the copy kept in out->leaves, since list itself ends with this call.
        // An axis of -1 is what marks a record as a leaf.
        pathnode_tree_t& leaf = b->out->tree[index];
        leaf.axis = -1;
        leaf.dist = 0.0f;
        leaf.u.s.nodeCount = (int)list.size();
        leaf.u.s.nodes = b->out->leaves.back().data();
        return index;
    }
    std::sort(list.begin(), list.end(),
              [&](uint16_t x, uint16_t y)
              { return (*b->nodes)[x].origin[axis] < (*b->nodes)[y].origin[axis]; });
    // The split lies halfway between the middle pair of the sorted list: neighbours at 10 and 20
    // give 15.
    const size_t half = list.size() / 2;
    float dist = 0.5f * ((*b->nodes)[list[half - 1]].origin[axis] + (*b->nodes)[list[half]].origin[axis]);
    // Nodes on the split go above it.
    std::vector<uint16_t> below, above;
    for (uint16_t n : list)
        ((*b->nodes)[n].origin[axis] < dist ? below : above).push_back(n);
    if (below.empty() || above.empty())
    {
        dist = (*b->nodes)[list[half]].origin[axis];
        below.clear();
        above.clear();
        for (uint16_t n : list)
            ((*b->nodes)[n].origin[axis] < dist ? below : above).push_back(n);
    }
    b->out->tree[index].axis = axis;
    b->out->tree[index].dist = dist;
    // Both calls add to the tree and to childIndex, so no reference into either may be held across
    // them; the results are stored by index afterwards. Child 0 is the side below dist, child 1
    // the side at or above it.
    const int c0 = BuildTree(b, below, depth + 1);
    const int c1 = BuildTree(b, above, depth + 1);
    b->childIndex[2 * index] = c0;
    b->childIndex[2 * index + 1] = c1;
    return index;
}

// Bits count from the lowest of byte 0, so bit 10 is the value 4 in byte 1. The caller has to have
// sized vis to hold the bit.
void SetVisBit(std::vector<uint8_t>* vis, int bit)
{
    (*vis)[bit >> 3] |= (uint8_t)(1 << (bit & 7));
}

// A negotiation begin uses its target to name its end, which PB_Build turns into a link; leaving
// both types out here keeps that pair from also forming a chain.
bool TakesPartInChains(const PB_Node& node)
{
    return node.type != NODE_NEGOTIATION_BEGIN && node.type != NODE_NEGOTIATION_END;
}

// The chain children of each node: the nodes its target names. A node's parent is the node that targets it,
// -1 for none, -2 for more than one.
struct ChainLinks
{
    std::vector<std::vector<int>> children;
    std::vector<int> parent;
};

// Compares each node's target with the other nodes' targetnames. One target may name several
// nodes, and all of them become children; a node that names itself is not its own child.
ChainLinks ChainLinksOf(const std::vector<PB_Node>& nodes)
{
    const int n = (int)nodes.size();
    ChainLinks links{std::vector<std::vector<int>>((size_t)n), std::vector<int>((size_t)n, -1)};
    for (int i = 0; i < n; ++i)
    {
        // Without the test for an empty target, a node with no target would match every node with
        // no targetname.
        if (nodes[i].target.empty() || !TakesPartInChains(nodes[i]))
            continue;
        for (int j = 0; j < n; ++j)
            if (j != i && TakesPartInChains(nodes[j]) && nodes[j].targetname == nodes[i].target)
            {
                links.children[i].push_back(j);
                // The first targeting node is stored, a second turns the entry into -2, and
                // further ones leave it there.
                links.parent[j] = links.parent[j] == -1 ? i : -2;
            }
    }
    return links;
}

// The chains in their order: each chain (by its start's node order) whole, by increasing depth, so that
// a node's children follow it. Every chain node gets its chain, depth and parent.
std::vector<int> ChainOrder(const std::vector<PB_Node>& nodes, std::vector<pathnode_t>* out)
{
    const ChainLinks links = ChainLinksOf(nodes);
    std::vector<int> order;
    int16_t chain = 0;
    for (int root = 0; root < (int)nodes.size(); ++root)
    {
        // A chain starts at a node that has children but no parent. A node with neither keeps the
        // chain id of -1 that PB_Build gave it.
        if (links.parent[root] != -1 || links.children[root].empty())
            continue;
        const size_t first = order.size();
        order.push_back(root);
        (*out)[root].constant.wChainDepth = 0;
        // The order doubles as the queue of a breadth-first walk, so the loop reads entries it is
        // still adding. If A targets B and C, and B targets D, the order is A, B, C, D with depths
        // 0, 1, 1, 2. It ends, with each node listed once, because PB_CheckChains has already
        // refused nodes with two parents.
        for (size_t k = first; k < order.size(); ++k)
        {
            const int node = order[k];
            (*out)[node].constant.wChainId = chain;
            for (const int child : links.children[node])
            {
                (*out)[child].constant.wChainParent = (int16_t)node;
                (*out)[child].constant.wChainDepth = (int16_t)((*out)[node].constant.wChainDepth + 1);
                order.push_back(child);
            }
        }
        ++chain;
    }
    return order;
}
} // namespace

// Accepts the nodes when each chain is a tree hanging from one start. It marks all that can be
// reached from the starts, then looks for a node with two parents or one that has a parent but was
// not reached. On failure, error names the first such node in node order.
bool PB_CheckChains(const std::vector<PB_Node>& nodes, std::string* error)
{
    const ChainLinks links = ChainLinksOf(nodes);
    std::vector<char> reached(nodes.size(), 0);
    for (size_t root = 0; root < nodes.size(); ++root)
    {
        if (links.parent[root] != -1 || links.children[root].empty())
            continue;
        std::vector<int> open = {(int)root};
        reached[root] = 1;
        while (!open.empty())
        {
            const int node = open.back();
            open.pop_back();
            // The mark is set before a node is pushed, so none is pushed twice and the walk ends
            // even where targets form a ring.
            for (const int child : links.children[node])
                if (!reached[child])
                {
                    reached[child] = 1;
                    open.push_back(child);
                }
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (links.parent[i] == -2)
        {
            *error = "path node '" + nodes[i].targetname + "' is targeted by two chain nodes";
            return false;
        }
        // If A targets B and B targets A, both have a parent, so neither is a start and neither is
        // reached.
        if (links.parent[i] >= 0 && !reached[i])
        {
            *error = "path node '" + nodes[i].targetname + "' is on a ring of targets that no chain starts";
            return false;
        }
    }
    return true;
}

// Appends a node for each entity whose class starts with "node_" and skips the rest. The first
// fault returns false with its message, and the nodes added before it stay in the list. The chain
// check at the end covers the whole list, including nodes that were there before the call.
bool PB_NodesFromEntities(const std::string& text, std::vector<PB_Node>* nodes, std::string* error)
{
    size_t at = 0;
    std::string token;
    while (NextToken(text, &at, &token))
    {
        if (token != "{")
        {
            *error = "an entity must start with '{'";
            return false;
        }
        // The pairs are collected first because classname may come after the keys whose use
        // depends on it.
        std::vector<std::pair<std::string, std::string>> pairs;
        for (;;)
        {
            std::string key, value;
            if (!NextToken(text, &at, &key))
            {
                *error = "an entity without its '}'";
                return false;
            }
            if (key == "}")
                break;
            if (!NextToken(text, &at, &value))
            {
                *error = "a key without its value";
                return false;
            }
            pairs.emplace_back(key, value);
        }
        // The last classname wins if there are several; with none, the text stays empty and the
        // entity is skipped.
        std::string classname;
        for (auto& [k, v] : pairs)
            if (!strcasecmp(k.c_str(), "classname"))
                classname = v;
        if (strncasecmp(classname.c_str(), "node_", 5) != 0)
            continue;
        PB_Node node;
        bool known = false;
        for (const NodeClass& c : s_classes)
            if (!strcasecmp(classname.c_str(), c.classname))
            {
                node.type = c.type;
                known = true;
            }
        if (!known)
        {
            *error = "unknown path node class '" + classname + "'";
            return false;
        }
        // Keys match without regard to case, a repeated key takes its last value, and unknown keys
        // are ignored.
        for (auto& [k, v] : pairs)
        {
            const char* key = k.c_str();
            if (!strcasecmp(key, "origin"))
                std::sscanf(v.c_str(), "%f %f %f", &node.origin[0], &node.origin[1], &node.origin[2]);
            else if (!strcasecmp(key, "angles"))
            {
                // Just the middle angle, the yaw, is kept: "0 90 0" gives 90.
                float pitch = 0, roll = 0;
                std::sscanf(v.c_str(), "%f %f %f", &pitch, &node.angle, &roll);
            }
            else if (!strcasecmp(key, "spawnflags"))
                node.spawnflags = (uint16_t)std::atoi(v.c_str());
            else if (!strcasecmp(key, "radius"))
                node.radius = (float)std::atof(v.c_str());
            else if (!strcasecmp(key, "minusedistsq"))
                node.minUseDistSq = (float)std::atof(v.c_str());
            else if (!strcasecmp(key, "targetname"))
                node.targetname = v;
            else if (!strcasecmp(key, "target"))
                node.target = v;
            else if (!strcasecmp(key, "script_noteworthy"))
                node.noteworthy = v;
            else if (!strcasecmp(key, "script_linkname"))
                node.linkname = v;
            else if (!strcasecmp(key, "animscript"))
                node.animscript = v;
        }
        nodes->push_back(node);
    }
    // NextToken also returns false at text it cannot read, and then at has not come to the end.
    if (at < text.size())
    {
        *error = "text that is not a list of entities";
        return false;
    }
    return PB_CheckChains(*nodes, error);
}

// Fills out from the nodes in passes that build on each other: links, sight, chain order, then the
// tree. The world's pointers lead into out's own arrays, so out must outlive their use and its
// arrays must not be resized afterwards. Chain parents are stored as signed 16-bit node numbers,
// so there may be at most 32768 nodes.
void PB_Build(const char* name, const std::vector<PB_Node>& in, const PB_Clear& walk, const PB_Clear& sight,
              const PB_StringIndex& strings, PB_Graph* out)
{
    // Checked before out is touched; ChainOrder relies on it to end.
    if (std::string error; !PB_CheckChains(in, &error))
        throw std::invalid_argument(error);
    const int n = (int)in.size();
    out->nodes.assign((size_t)n, pathnode_t{});
    out->basenodes.assign((size_t)n, pathbasenode_t{});
    out->links.clear();
    for (int i = 0; i < n; ++i)
    {
        const PB_Node& src = in[i];
        pathnode_constant_t& c = out->nodes[i].constant;
        c.type = src.type;
        c.spawnflags = src.spawnflags;
        c.targetname = strings(src.targetname);
        c.target = strings(src.target);
        c.script_noteworthy = strings(src.noteworthy);
        c.script_linkName = strings(src.linkname);
        c.animscript = strings(src.animscript);
        std::memcpy(c.vOrigin, src.origin, sizeof(c.vOrigin));
        c.fAngle = src.angle;
        // The yaw is in degrees: 0 faces along x, 90 along y.
        const float yaw = src.angle * 3.14159265358979f / 180.0f;
        c.forward[0] = cosf(yaw);
        c.forward[1] = sinf(yaw);
        c.fRadius = src.radius;
        c.minUseDistSq = src.minUseDistSq;
        c.wOverlapNode[0] = c.wOverlapNode[1] = -1;
        // The value -1 means no chain. ChainOrder replaces it for chain nodes, and the ordering
        // further down finds the other nodes by it.
        c.wChainId = -1;
        c.wChainDepth = 0;
        c.wChainParent = -1;
        std::memcpy(out->basenodes[i].vOrigin, src.origin, sizeof(src.origin));
        // The type becomes a single bit, type 3 giving 8, so one mask can test for several types.
        // The lowest spawnflag is carried along as a bit of its own.
        out->basenodes[i].type = 1u << src.type | ((src.spawnflags & 1) ? 0x100000u : 0u);

        std::vector<pathlink_s> links;
        // Links run one way. The same pair comes up again with the ends swapped, where walk may
        // answer differently.
        for (int j = 0; j < n; ++j)
        {
            if (j == i)
                continue;
            const float* a = src.origin;
            const float* b = in[j].origin;
            const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
            // A negotiation link joins a begin to the end it targets, whatever the distance, the
            // height or the answer of walk.
            const bool negotiation = src.type == NODE_NEGOTIATION_BEGIN &&
                                     in[j].type == NODE_NEGOTIATION_END && !src.target.empty() &&
                                     src.target == in[j].targetname;
            // The distance limit applies to the flat distance and is compared squared, with height
            // limited separately. The order of the tests means walk is asked just about pairs that
            // are near enough.
            if (!negotiation &&
                (dx * dx + dy * dy > PB_LINK_DIST * PB_LINK_DIST || std::fabs(dz) > 64.0f || !walk(a, b)))
                continue;
            pathlink_s link{};
            // Unlike the limit above, the stored distance includes height: offsets of 3, 4 and 12
            // give 13, where the flat distance is 5.
            link.fDist = sqrtf(dx * dx + dy * dy + dz * dz);
            link.nodeNum = (uint16_t)j;
            link.negotiationLink = negotiation ? 1 : 0;
            links.push_back(link);
        }
        out->links.push_back(std::move(links));
        c.totalLinkCount = (uint16_t)out->links.back().size();
        // This points into the list just stored in out->links, so that list must not grow later.
        c.Links = out->links.back().empty() ? nullptr : out->links.back().data();
    }

    // Sight from eye to eye; the expanded relation adds what a node's neighbours see.
    std::vector<uint8_t> sees((size_t)n * n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            // The eye is 60 units above the origin. Sight is asked once per pair and the answer is
            // stored for both directions; a node's entry for itself stays 0.
            const float a[3] = {in[i].origin[0], in[i].origin[1], in[i].origin[2] + 60.0f};
            const float b[3] = {in[j].origin[0], in[j].origin[1], in[j].origin[2] + 60.0f};
            sees[(size_t)i * n + j] = sees[(size_t)j * n + i] = sight(a, b) ? 1 : 0;
        }
    // Two relations over n(n-1)/2 pairs take n(n-1) bits: 4 nodes need 12 bits, so 2 bytes. The
    // product is widened first so that it cannot overflow an int.
    const long long bits = n > 1 ? (long long)n * (n - 1) : 0;
    out->vis.assign((size_t)((bits + 7) / 8), 0);
    for (int hi = 1; hi < n; ++hi)
        for (int lo = 0; lo < hi; ++lo)
        {
            // Both relations share one grid of n columns and n-1 rows. With 4 nodes, direct sight
            // uses bits 1, 2, 3, 6, 7 and 11, and the expanded relation uses 0, 4, 5, 8, 9 and 10,
            // so they fill the grid without meeting. Code that reads these bits has to use the
            // same two formulas.
            if (sees[(size_t)lo * n + hi])
                SetVisBit(&out->vis, hi + lo * n);
            bool expanded = sees[(size_t)lo * n + hi];
            // Links run one way, so the neighbours of both ends are tried. The separate test for a
            // link straight to the other node is needed because sees holds 0 for a node and
            // itself.
            for (const int from : {lo, hi})
            {
                const int to = from == lo ? hi : lo;
                for (const pathlink_s& l : out->links[from])
                    expanded = expanded || sees[(size_t)l.nodeNum * n + to] || l.nodeNum == to;
            }
            if (expanded)
                SetVisBit(&out->vis, lo + (hi - 1) * n);
        }

    // The chain nodes first, in chain order; the other nodes after them in node order.
    std::vector<int> order = ChainOrder(in, &out->nodes);
    // Taken before the other nodes are added, so positions below this count are the chain nodes.
    const size_t chainNodeCount = order.size();
    for (int i = 0; i < n; ++i)
        if (out->nodes[i].constant.wChainId < 0)
            order.push_back(i);
    out->chainNodeForNode.resize((size_t)n);
    out->nodeForChainNode.resize((size_t)n);
    // The two arrays are inverses: an order of 2, 0, 1 is stored as it is in nodeForChainNode and
    // gives 1, 2, 0 in chainNodeForNode.
    for (int pos = 0; pos < n; ++pos)
    {
        out->nodeForChainNode[pos] = (uint16_t)order[pos];
        out->chainNodeForNode[order[pos]] = (uint16_t)pos;
    }

    out->tree.clear();
    out->leaves.clear();
    if (n)
    {
        TreeBuild b{&in, out, {}};
        std::vector<uint16_t> all((size_t)n);
        for (int i = 0; i < n; ++i)
            all[i] = (uint16_t)i;
        BuildTree(&b, all, 0);
        // Pointers into the tree can be set now that it has stopped growing. Leaves are skipped,
        // as their u holds the node list.
        for (size_t t = 0; t < out->tree.size(); ++t)
            if (out->tree[t].axis >= 0)
                for (int k = 0; k < 2; ++k)
                    out->tree[t].u.child[k] = &out->tree[(size_t)b.childIndex[2 * t + k]];
    }

    // An empty array is handed over as a null pointer with a count of 0.
    PathData& path = out->world.path;
    out->world.name = name;
    path.nodeCount = (unsigned int)n;
    path.nodes = n ? out->nodes.data() : nullptr;
    path.basenodes = n ? out->basenodes.data() : nullptr;
    path.chainNodeCount = (unsigned int)chainNodeCount;
    path.chainNodeForNode = n ? out->chainNodeForNode.data() : nullptr;
    path.nodeForChainNode = n ? out->nodeForChainNode.data() : nullptr;
    path.visBytes = (int)out->vis.size();
    path.pathVis = out->vis.empty() ? nullptr : out->vis.data();
    path.nodeTreeCount = (int)out->tree.size();
    path.nodeTree = out->tree.empty() ? nullptr : out->tree.data();
}

// Copies the root's two children into treeApart and points the root at the copies. The copies
// still point at their own children or node lists, and the records in the tree stay where they
// were. It needs the child pointers that PB_Build sets, so it has to run after it.
void PB_StoreRootChildrenInPlace(PB_Graph* graph)
{
    // An empty tree or a root that is a leaf has no children to copy.
    if (graph->tree.empty() || graph->tree[0].axis < 0)
        return;
    pathnode_tree_t& root = graph->tree[0];
    for (pathnode_tree_t*& child : root.u.child)
    {
        // The address of the first copy is kept while the second is added, so treeApart has to
        // hold its elements in place as it grows.
        graph->treeApart.push_back(*child);
        child = &graph->treeApart.back();
    }
}
