// The path-data builder: a level's node graph (nodes, links with their lengths, visibility bits, the node
// tree, the friendly chains and their order) from the path-node entities of its map, as the single-player
// world asset the fast-file writer stores.
#pragma once

#include "ai/ai_path.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct PB_Node
{
    nodeType type = NODE_PATHNODE;
    float origin[3] = {};
    float angle = 0.0f;
    uint16_t spawnflags = 0;
    float radius = 0.0f;
    float minUseDistSq = 0.0f;
    std::string targetname, target, noteworthy, linkname, animscript;
};

// The path nodes of a map's entity text: every entity whose classname starts with "node_", in the order
// the game spawns them. False with a reason for text that is not a list of entities, an unknown class, or
// friendly chains that are not trees (below).
bool PB_NodesFromEntities(const std::string& text, std::vector<PB_Node>* nodes, std::string* error);

// Friendly chains: a path node whose "target" names other path nodes (all nodes of that targetname) is
// their parent on a chain; traversal nodes, whose target names their end, take no part. A chain starts at
// a node that targets nodes and is targeted by none, and numbers its nodes' depths from 0 there. A node
// that two nodes target, and a ring of targets that no chain start reaches, are not trees.
bool PB_CheckChains(const std::vector<PB_Node>& nodes, std::string* error);

// The built graph; world points into the other members.
struct PB_Graph
{
    std::vector<pathnode_t> nodes;
    std::deque<std::vector<pathlink_s>> links;
    std::vector<pathbasenode_t> basenodes;
    std::vector<uint16_t> chainNodeForNode, nodeForChainNode;
    std::vector<uint8_t> vis;
    std::vector<pathnode_tree_t> tree;
    std::deque<std::vector<uint16_t>> leaves;
    std::deque<pathnode_tree_t> treeApart; // nodes PB_StoreRootChildrenInPlace moved out of the array
    GameWorldSp world{};
};

// Moves the root's two children out of the tree's array, so that a file stores them in place of their
// references: the root points at copies kept in the graph, whose own children stay in the array. Nothing
// for a root that is a leaf.
void PB_StoreRootChildrenInPlace(PB_Graph* graph);

// Whether an actor passes from one point to the other (walk) or sees one from the other (sight).
using PB_Clear = std::function<bool(const float* from, const float* to)>;
// The zone's script-string index of a text, 0 for the empty text (no string).
using PB_StringIndex = std::function<uint16_t(const std::string&)>;

// Nodes link to the nodes within this distance (2D) and 64 units of height that an actor reaches.
constexpr float PB_LINK_DIST = 300.0f;
constexpr int PB_LEAF_NODES = 4;

// Nodes whose chains are not trees (PB_CheckChains) are a programming error of the caller and throw.
void PB_Build(const char* name, const std::vector<PB_Node>& nodes, const PB_Clear& walk,
              const PB_Clear& sight, const PB_StringIndex& strings, PB_Graph* out);
