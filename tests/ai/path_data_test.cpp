// The level's path data in the fast file: what the builder writes is what the loader gives back (nodes,
// links, visibility bits, the node tree with its children pointing into the tree or stored in place, the
// friendly chains and their order), and a graph whose counts, indices or tree leave their arrays is
// refused with the zone. The builder makes friendly chains from the map's node targets.
#include "support/fastfile_support.h"

#include "ai/ai_path.h"
#include "script/scr_stringlist.h"
#include "tools/path_builder.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace
{
class PathDataTest : public DatabaseTest
{
  protected:
    // A 4 x 4 grid with names, a cover node, a negotiation pair and a friendly chain (12 leads to 13 and
    // 14, 13 to 9), linked by distance alone.
    void Build()
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                PB_Node n;
                n.origin[0] = 120.0f * x;
                n.origin[1] = 120.0f * y;
                n.origin[2] = 4.0f * x;
                nodes_.push_back(n);
            }
        nodes_[3].type = NODE_COVER_STAND;
        nodes_[3].angle = 45;
        nodes_[3].spawnflags = 1 | 64;
        nodes_[5].targetname = "door_node";
        nodes_[6].noteworthy = "window";
        nodes_[10].type = NODE_NEGOTIATION_BEGIN;
        nodes_[10].target = "ledge";
        nodes_[15].type = NODE_NEGOTIATION_END;
        nodes_[15].targetname = "ledge";
        nodes_[15].origin[2] = 200;
        nodes_[12].target = "row";
        nodes_[13].targetname = "row";
        nodes_[14].targetname = "row";
        nodes_[13].target = "row_end";
        nodes_[9].targetname = "row_end";
        zone_.firstStringNull = true;
        zone_.scriptStrings = {""};
        auto clear = [](const float*, const float*) { return true; };
        auto sight = [](const float* a, const float* b) { return a[0] + b[0] < 500; };
        PB_Build(
            "maps/test.d3dbsp", nodes_, clear, sight,
            [&](const std::string& text) -> uint16_t
            {
                if (text.empty())
                    return 0;
                for (size_t i = 1; i < zone_.scriptStrings.size(); ++i)
                    if (zone_.scriptStrings[i] == text)
                        return (uint16_t)i;
                zone_.scriptStrings.push_back(text);
                return (uint16_t)(zone_.scriptStrings.size() - 1);
            },
            &graph_);
        zone_.assets = {{ASSET_TYPE_GAMEWORLD_SP, {.gameWorldSp = &graph_.world}}};
    }

    bool LoadGraph() { return DB_LoadZoneBytesForTest(File().data(), File().size(), "paths", 0); }
    std::vector<uint8_t> File() { return FF_WrapFile(FF_WriteInflated(zone_), "ZYffu100", 411, 0); }

    void TearDown() override
    {
        gameWorldSp = GameWorldSp();
        DatabaseTest::TearDown();
    }

    // The two trees are alike, node for node; a loaded node lies in the loaded array exactly when the
    // built one lies in the built array (the others were stored in place of their references).
    static void ExpectSameTree(const pathnode_tree_t* built, const pathnode_tree_t* loaded,
                               const PathData& builtPath, const PathData& path)
    {
        const bool builtInArray =
            built >= builtPath.nodeTree && built < builtPath.nodeTree + builtPath.nodeTreeCount;
        const bool loadedInArray = loaded >= path.nodeTree && loaded < path.nodeTree + path.nodeTreeCount;
        ASSERT_EQ(loadedInArray, builtInArray);
        if (builtInArray)
        {
            ASSERT_EQ(loaded - path.nodeTree, built - builtPath.nodeTree);
        }
        EXPECT_EQ(loaded->axis, built->axis);
        if (built->axis < 0)
        {
            ASSERT_EQ(loaded->u.s.nodeCount, built->u.s.nodeCount);
            for (int i = 0; i < built->u.s.nodeCount; ++i)
                EXPECT_EQ(loaded->u.s.nodes[i], built->u.s.nodes[i]);
            return;
        }
        EXPECT_EQ(loaded->dist, built->dist);
        for (int k = 0; k < 2; ++k)
            ExpectSameTree(built->u.child[k], loaded->u.child[k], builtPath, path);
    }

    // A copy of the built graph whose pointers lead into the copy's own arrays.
    PB_Graph Copy() const
    {
        PB_Graph copy = graph_;
        copy.world.path.nodes = copy.nodes.data();
        copy.world.path.basenodes = copy.basenodes.data();
        copy.world.path.chainNodeForNode = copy.chainNodeForNode.data();
        copy.world.path.nodeForChainNode = copy.nodeForChainNode.data();
        copy.world.path.pathVis = copy.vis.data();
        copy.world.path.nodeTree = copy.tree.data();
        for (size_t i = 0; i < copy.nodes.size(); ++i)
            copy.nodes[i].constant.Links = copy.links[i].empty() ? nullptr : copy.links[i].data();
        for (pathnode_tree_t& t : copy.tree)
        {
            if (t.axis >= 0)
                for (pathnode_tree_t*& child : t.u.child)
                    child = copy.tree.data() + (child - graph_.tree.data());
        }
        size_t leaf = 0;
        for (pathnode_tree_t& t : copy.tree)
            if (t.axis < 0)
                t.u.s.nodes = copy.leaves[leaf++].data();
        return copy;
    }

    std::vector<PB_Node> nodes_;
    PB_Graph graph_;
    FFZone zone_;
};

TEST_F(PathDataTest, TheLoaderGivesBackTheGraphTheBuilderWrote)
{
    Build();
    ASSERT_TRUE(LoadGraph()) << com_errorMessage;
    const PathData& built = graph_.world.path;
    const PathData& loaded = gameWorldSp.path;
    EXPECT_STREQ(gameWorldSp.name, "maps/test.d3dbsp");
    ASSERT_EQ(loaded.nodeCount, built.nodeCount);
    EXPECT_EQ(gameWorldCurrent, &gameWorldSp);
    for (unsigned int i = 0; i < built.nodeCount; ++i)
    {
        const pathnode_constant_t& b = built.nodes[i].constant;
        const pathnode_constant_t& l = loaded.nodes[i].constant;
        EXPECT_EQ(l.type, b.type);
        EXPECT_EQ(l.spawnflags, b.spawnflags);
        EXPECT_EQ(l.fAngle, b.fAngle);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(l.vOrigin[k], b.vOrigin[k]);
        EXPECT_EQ(l.wChainId, b.wChainId);
        EXPECT_EQ(l.wChainDepth, b.wChainDepth);
        EXPECT_EQ(l.wChainParent, b.wChainParent);
        ASSERT_EQ(l.totalLinkCount, b.totalLinkCount);
        for (int k = 0; k < b.totalLinkCount; ++k)
        {
            EXPECT_EQ(l.Links[k].nodeNum, b.Links[k].nodeNum);
            EXPECT_EQ(l.Links[k].fDist, b.Links[k].fDist);
            EXPECT_EQ(l.Links[k].negotiationLink, b.Links[k].negotiationLink);
        }
        EXPECT_EQ(loaded.basenodes[i].type, built.basenodes[i].type);
        EXPECT_EQ(loaded.nodeForChainNode[i], built.nodeForChainNode[i]);
        EXPECT_EQ(loaded.chainNodeForNode[i], built.chainNodeForNode[i]);
    }
    ASSERT_EQ(loaded.chainNodeCount, 4u);
    EXPECT_EQ(loaded.nodes[9].constant.wChainParent, 13);
    // Names are canonical strings of the zone's table; no name is no string.
    EXPECT_STREQ(SL_ConvertToString(loaded.nodes[5].constant.targetname, SCRIPTINSTANCE_SERVER), "door_node");
    EXPECT_STREQ(SL_ConvertToString(loaded.nodes[6].constant.script_noteworthy, SCRIPTINSTANCE_SERVER),
                 "window");
    EXPECT_EQ(loaded.nodes[0].constant.targetname, 0u);
    // The negotiation link leads from its begin node to its end node however far.
    bool negotiation = false;
    for (int k = 0; k < loaded.nodes[10].constant.totalLinkCount; ++k)
        negotiation |= loaded.nodes[10].constant.Links[k].nodeNum == 15 &&
                       loaded.nodes[10].constant.Links[k].negotiationLink;
    EXPECT_TRUE(negotiation);
    ASSERT_EQ(loaded.visBytes, built.visBytes);
    for (int i = 0; i < built.visBytes; ++i)
        EXPECT_EQ(loaded.pathVis[i], built.pathVis[i]) << i;
    ASSERT_EQ(loaded.nodeTreeCount, built.nodeTreeCount);
    ASSERT_GT(loaded.nodeTreeCount, 1);
    ExpectSameTree(built.nodeTree, loaded.nodeTree, built, loaded);
}

TEST_F(PathDataTest, AGraphThatLeavesItsArraysIsRefusedWithTheZone)
{
    Build();
    struct Case
    {
        const char* reason;
        std::function<void(PB_Graph&)> spoil;
    };
    const Case cases[] = {
        {"path link to a node outside the graph", [](PB_Graph& g) { g.links[2][0].nodeNum = 16; }},
        {"path link stored disconnected", [](PB_Graph& g) { g.links[2][1].disconnectCount = 1; }},
        {"path link of a negative or undefined length", [](PB_Graph& g) { g.links[2][1].fDist = -1.0f; }},
        {"path link of a negative or undefined length",
         [](PB_Graph& g) { g.links[3][0].fDist = std::nanf(""); }},
        {"path node of an unknown type",
         [](PB_Graph& g) { g.nodes[4].constant.type = (nodeType)NODE_NUMTYPES; }},
        {"path node with a chain parent outside the graph",
         [](PB_Graph& g) { g.nodes[1].constant.wChainParent = 16; }},
        {"path node overlapping a node outside the graph",
         [](PB_Graph& g) { g.nodes[1].constant.wOverlapNode[1] = -2; }},
        {"more chain nodes than nodes", [](PB_Graph& g) { g.world.path.chainNodeCount = 17; }},
        {"chain order outside the graph", [](PB_Graph& g) { g.chainNodeForNode[3] = 16; }},
        {"chain order that is not a permutation", [](PB_Graph& g) { g.chainNodeForNode[3] = 4; }},
        {"visibility bits shorter than the graph", [](PB_Graph& g) { g.world.path.visBytes -= 1; }},
        {"node tree leaf naming a node outside the graph",
         [](PB_Graph& g)
         {
             for (std::vector<uint16_t>& leaf : g.leaves)
                 leaf[0] = 16;
         }},
        {"node tree split on an unknown axis", [](PB_Graph& g) { g.tree[0].axis = 2; }},
        {"node tree that is not a tree", [](PB_Graph& g) { g.tree[0].u.child[1] = &g.tree[0]; }},
        {"node tree that is not a tree", [](PB_Graph& g) { g.tree[0].u.child[1] = g.tree[0].u.child[0]; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        PB_Graph spoilt = Copy();
        c.spoil(spoilt);
        zone_.assets = {{ASSET_TYPE_GAMEWORLD_SP, {.gameWorldSp = &spoilt.world}}};
        const std::vector<uint8_t> file = File();
        EXPECT_CORRUPT_ZONE("paths", c.reason, FF_LoadZoneBytes(file, "paths"));
        DB_ResetZonesForTest();
        DB_MemResetForTest();
        DB_ResetRegistryForTest();
    }
}

// A child may follow in place of its reference, as a node of its own outside the tree's array, and its
// own children may again be references into the array.
TEST_F(PathDataTest, ChildrenStoredInPlaceLoadAsNodesOfTheirOwn)
{
    Build();
    PB_Graph graph = Copy();
    ASSERT_GE(graph.tree[0].axis, 0);
    PB_StoreRootChildrenInPlace(&graph);
    ASSERT_EQ(graph.treeApart.size(), 2u);
    zone_.assets = {{ASSET_TYPE_GAMEWORLD_SP, {.gameWorldSp = &graph.world}}};
    ASSERT_TRUE(LoadGraph()) << com_errorMessage;
    const PathData& loaded = gameWorldSp.path;
    ASSERT_EQ(loaded.nodeTreeCount, graph.world.path.nodeTreeCount);
    ExpectSameTree(graph.world.path.nodeTree, loaded.nodeTree, graph.world.path, loaded);
}

// A node stored in place is checked as the array's nodes are: reached twice (its own child naming it),
// or a chain of them deeper than any tree, the zone is refused; a chain deeper than the loader nests
// records is refused before its walk takes the loader's stack.
TEST_F(PathDataTest, NodesStoredInPlaceThatAreNoTreeAreRefusedWithTheZone)
{
    Build();
    {
        PB_Graph graph = Copy();
        pathnode_tree_t apart = {0, 0.0f, {}};
        apart.u.child[0] = graph.tree[0].u.child[0];
        apart.u.child[1] = &apart;
        graph.tree[0].u.child[1] = &apart;
        zone_.assets = {{ASSET_TYPE_GAMEWORLD_SP, {.gameWorldSp = &graph.world}}};
        EXPECT_CORRUPT_ZONE("paths", "node tree that is not a tree", FF_LoadZoneBytes(File(), "paths"));
        DB_ResetDatabaseForTest();
    }
    struct Case
    {
        int depth; // nodes in place below the root
        const char* reason;
    };
    const Case cases[] = {{80, "node tree too deep"}, {100000, "records nest too deeply"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        // Built by hand: the writer itself would recurse down the chain. The root and each split below
        // it have both children following, the first the next split and the second a leaf; the splits
        // come first in the stream, then the leaves.
        std::vector<uint8_t> content;
        const uint32_t treeBytes = 16u * (uint32_t)(2 * c.depth + 3);
        // Block 4: the asset array, the name and the tree at the next multiple of 4.
        const uint32_t blocks[8] = {44, 0, 0, 0, 8 + 4 + treeBytes, 0, 0, 0};
        FF_PutXFile(content, blocks);
        FF_PutU32(content, 0);
        FF_PutU32(content, 0);
        FF_PutU32(content, 1);
        FF_PutU32(content, DB_PTR_INLINE);
        FF_PutU32(content, ASSET_TYPE_GAMEWORLD_SP);
        FF_PutU32(content, DB_PTR_INLINE);
        FF_PutU32(content, DB_PTR_INLINE); // name
        for (int i = 0; i < 8; ++i)
            FF_PutU32(content, 0); // no nodes, chains or visibility
        FF_PutU32(content, 1);
        FF_PutU32(content, DB_PTR_INLINE); // the array of the root alone
        FF_PutString(content, "w");
        for (int i = 0; i <= c.depth; ++i)
        {
            FF_PutU32(content, 0);
            FF_PutU32(content, 0);
            FF_PutU32(content, DB_PTR_INLINE);
            FF_PutU32(content, DB_PTR_INLINE);
        }
        for (int i = 0; i < c.depth + 2; ++i)
        {
            FF_PutU32(content, 0xFFFFFFFFu); // a leaf of no nodes
            for (int k = 0; k < 3; ++k)
                FF_PutU32(content, 0);
        }
        EXPECT_CORRUPT_ZONE("paths", c.reason, FF_LoadZoneBytes(FF_WrapFile(content), "paths"));
        DB_ResetDatabaseForTest();
    }
}

TEST_F(PathDataTest, TheSampleLevelsGraphCoversItsFloorWithLinkedNodes)
{
    // The builder's fuzz seed holds the sample level's path data as its fast file does.
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../fuzz/corpus/path_data/sample_level",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    const std::vector<uint8_t> file = FF_WrapFile(content, "ZYffu100", 411, 0);
    ASSERT_TRUE(DB_LoadZoneBytesForTest(file.data(), file.size(), "sample_paths", 0)) << com_errorMessage;
    const PathData& path = gameWorldSp.path;
    ASSERT_EQ(path.nodeCount, 45u);
    int linked = 0;
    for (unsigned int i = 0; i < path.nodeCount; ++i)
        linked += path.nodes[i].constant.totalLinkCount > 0;
    EXPECT_EQ(linked, 45);
    EXPECT_GT(path.nodeTreeCount, 10);
    EXPECT_NE(path.pathVis, nullptr);
}

TEST(PathBuilderTest, TheSampleLevelsMapPlacesItsPathNodesInSpawnOrder)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_level/sample_level.mapEnts",
                     std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<PB_Node> nodes;
    std::string error;
    ASSERT_TRUE(PB_NodesFromEntities(text.str(), &nodes, &error)) << error;
    EXPECT_EQ(nodes.size(), 45u);
    int cover = 0;
    for (const PB_Node& n : nodes)
        cover += n.type >= NODE_COVER_STAND && n.type <= NODE_COVER_WIDE_LEFT;
    EXPECT_EQ(cover, 4);
    EXPECT_FALSE(PB_NodesFromEntities("{\n\"classname\" \"node_nothing\"\n}\n", &nodes, &error));
    EXPECT_EQ(error, "unknown path node class 'node_nothing'");
}
// Nodes that target nodes are chains: a start, the nodes it targets a step deeper, and so on. The chain
// order holds each chain whole, by depth, so that a node's children follow it; the other nodes come after
// in node order. Traversal nodes, whose target is their end, are on no chain.
TEST(PathBuilderTest, NodeTargetsMakeFriendlyChainsInChainOrder)
{
    std::vector<PB_Node> nodes(9);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].origin[0] = 50.0f * static_cast<float>(i);
    nodes[1].targetname = "first";
    nodes[1].target = "second";
    nodes[3].targetname = "second";
    nodes[0].targetname = "second";
    nodes[0].target = "third";
    nodes[5].targetname = "third";
    nodes[6].target = "other"; // a second chain, started later in node order
    nodes[2].targetname = "other";
    nodes[4].type = NODE_NEGOTIATION_BEGIN;
    nodes[4].target = "down";
    nodes[7].type = NODE_NEGOTIATION_END;
    nodes[7].targetname = "down";
    nodes[8].target = "nowhere"; // a target that names no node makes no chain
    PB_Graph graph;
    auto clear = [](const float*, const float*) { return true; };
    PB_Build(
        "maps/chains.d3dbsp", nodes, clear, clear, [](const std::string&) { return uint16_t(0); }, &graph);
    const PathData& path = graph.world.path;
    ASSERT_EQ(path.chainNodeCount, 6u);
    const std::vector<uint16_t> order(path.nodeForChainNode, path.nodeForChainNode + nodes.size());
    EXPECT_EQ(order, (std::vector<uint16_t>{1, 0, 3, 5, 6, 2, 4, 7, 8}));
    for (size_t pos = 0; pos < nodes.size(); ++pos)
        EXPECT_EQ(path.chainNodeForNode[order[pos]], pos);
    struct Expected
    {
        int node, chain, depth, parent;
    };
    const Expected expected[] = {{1, 0, 0, -1}, {0, 0, 1, 1},   {3, 0, 1, 1},   {5, 0, 2, 0},  {6, 1, 0, -1},
                                 {2, 1, 1, 6},  {4, -1, 0, -1}, {7, -1, 0, -1}, {8, -1, 0, -1}};
    for (const Expected& e : expected)
    {
        const pathnode_constant_t& c = path.nodes[e.node].constant;
        EXPECT_EQ(c.wChainId, e.chain) << "node " << e.node;
        EXPECT_EQ(c.wChainDepth, e.depth) << "node " << e.node;
        EXPECT_EQ(c.wChainParent, e.parent) << "node " << e.node;
    }
}

TEST(PathBuilderTest, ChainsThatAreNotTreesAreRefusedWithTheirNode)
{
    auto node = [](const char* targetname, const char* target)
    {
        std::string text = "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"0 0 0\"\n";
        if (*targetname)
            text += std::string("\"targetname\" \"") + targetname + "\"\n";
        if (*target)
            text += std::string("\"target\" \"") + target + "\"\n";
        return text + "}\n";
    };
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {node("", "a") + node("", "a") + node("a", ""), "path node 'a' is targeted by two chain nodes"},
        {node("start", "b") + node("b", "c") + node("c", "b"),
         "path node 'b' is targeted by two chain nodes"},
        {node("d", "e") + node("e", "d"), "path node 'd' is on a ring of targets that no chain starts"},
    };
    for (const auto& c : cases)
    {
        std::vector<PB_Node> nodes;
        std::string error;
        EXPECT_FALSE(PB_NodesFromEntities(c.text, &nodes, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        auto clear = [](const float*, const float*) { return true; };
        PB_Graph graph;
        EXPECT_THROW(PB_Build(
                         "maps/bad.d3dbsp", nodes, clear, clear,
                         [](const std::string&) { return uint16_t(0); }, &graph),
                     std::invalid_argument);
    }
}
} // namespace
