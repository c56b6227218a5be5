// The node graph's queries: the cylinder search over the node tree, the nearest node with its sight
// traces and ordering, the visibility bits, the floor drop, the node spawn and the save form of a node.
#include "path_graph_fixture.h"

#include "ai/ai_level.h"
#include "ai/ai_spawn.h"
#include "core/dvar.h"

#include <algorithm>
#include <set>

namespace
{
// A 10 x 10 grid of nodes 50 apart from (0, 0), heights rising by 10 a row.
std::vector<PB_Node> Grid()
{
    // Nodes are stored row by row, so the node at column x and row y has index 10 * y + x, and the
    // top row lies at height 90.
    std::vector<PB_Node> nodes;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            nodes.push_back(PathGraphTest::Node(50.0f * x, 50.0f * y, 10.0f * y));
    return nodes;
}

// Reduces a search result to node indices without their order, which follows the node tree and is
// no part of what these tests compare.
std::set<int> Found(const pathsort_t* found, int count)
{
    std::set<int> s;
    for (int i = 0; i < count; ++i)
        s.insert(Path_ConvertNodeToIndex(found[i].node));
    return s;
}

TEST_F(PathGraphTest, CylinderSearchFindsExactlyTheNodesInsideTheCylinder)
{
    // The graph ignores the clip world, as only positions matter here. The expected set comes from
    // a plain pass over all the nodes, with both limits inclusive.
    UseGraph(Grid(), false);
    struct Case
    {
        float origin[3];
        float radius, halfHeight;
    };
    // The last case sits on the limits: a half height of 0 leaves only the row at height 20, and a
    // radius of 50 takes in the neighbours exactly 50 away, giving nodes 21, 22 and 23.
    const Case cases[] = {
        {{225, 225, 45}, 120, 1000}, {{0, 0, 0}, 75, 15},       {{460, 10, 0}, 60, 5},
        {{225, 225, 45}, 1000, 25},  {{-500, 0, 0}, 100, 1000}, {{100, 100, 20}, 50, 0},
    };
    for (const Case& c : cases)
    {
        pathsort_t found[128];
        const int count = Path_NodesInCylinder(c.origin, c.radius, c.halfHeight, found, 128, -2);
        std::set<int> expected;
        for (int i = 0; i < (int)nodes_.size(); ++i)
        {
            const float* o = nodes_[i].origin;
            const float dx = o[0] - c.origin[0], dy = o[1] - c.origin[1], dz = o[2] - c.origin[2];
            if (dx * dx + dy * dy <= c.radius * c.radius && dz * dz <= c.halfHeight * c.halfHeight)
                expected.insert(i);
        }
        EXPECT_EQ(Found(found, count), expected) << c.origin[0] << " " << c.origin[1] << " r " << c.radius;
        for (int i = 0; i < count; ++i)
        {
            // The metric is the squared horizontal distance; height decides whether a node is
            // found but adds nothing to it.
            const float dx = found[i].node->constant.vOrigin[0] - c.origin[0];
            const float dy = found[i].node->constant.vOrigin[1] - c.origin[1];
            EXPECT_FLOAT_EQ(found[i].metric, dx * dx + dy * dy);
        }
    }
}

TEST_F(PathGraphTest, AFullSearchReturnsExactlyItsCapacityInTreeOrder)
{
    UseGraph(Grid(), false);
    const float origin[3] = {225, 225, 0};
    // Seven slots are filled with the first seven nodes the tree walk meets, not the nearest
    // seven, so a caller that wants the nearest needs room for all the candidates.
    pathsort_t all[128], some[7];
    const int count = Path_NodesInRadius(origin, 2000, all, 128, -1);
    ASSERT_EQ(count, 100);
    ASSERT_EQ(Path_NodesInRadius(origin, 2000, some, 7, -1), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(some[i].node, all[i].node);
}

TEST_F(PathGraphTest, TypeMasksAndSpawnFlagOneSelectNodes)
{
    UseGraph({Node(0, 0), Node(10, 0, 0, NODE_PATHNODE, 1), Node(20, 0, 0, NODE_COVER_STAND), Node(30, 0)},
             false);
    // The type is held twice, as a number in the node and as a bit in its base node, so both have
    // to change together.
    N(3)->constant.type = NODE_BADNODE;
    gameWorldSp.path.basenodes[3].type = 1u << NODE_BADNODE;
    const float origin[3] = {15, 0, 0};
    pathsort_t found[8];
    struct Case
    {
        int mask;
        std::set<int> nodes;
    };
    // Bit 0 of the mask admits two kinds of node: bad ones, whose type bit it is, and those with
    // spawn flag 1. Hence -2, every bit but that one, drops nodes 1 and 3, while adding 1 to the
    // path node bit brings both in.
    const Case cases[] = {
        {-1, {0, 1, 2, 3}},
        {-2, {0, 2}},
        {1 << NODE_COVER_STAND, {2}},
        {(1 << NODE_PATHNODE) | 1, {0, 1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(found, Path_NodesInRadius(origin, 100, found, 8, c.mask)), c.nodes) << c.mask;
    EXPECT_EQ(Path_FirstNode(1 << NODE_COVER_STAND), N(2));
    // Iteration goes by type alone.
    EXPECT_EQ(Path_NextNode(N(0), -2), N(1));
    // Node 3 is the only one left after node 2, and its bad type is outside the mask, so the
    // iteration ends.
    EXPECT_EQ(Path_NextNode(N(2), -2), nullptr);
}

TEST_F(PathGraphTest, WithoutATreeOrVisibilityBitsSearchesFindNothingAndOnlyANodeSeesItself)
{
    UseGraph({Node(0, 0), Node(50, 0)}, false);
    // The pair is visible while the bits are there, so the refusals further down come from the
    // missing bits alone.
    EXPECT_TRUE(Path_NodesVisible(N(0), N(1)));
    gameWorldSp.path.nodeTree = nullptr;
    gameWorldSp.path.pathVis = nullptr;
    const float origin[3] = {0, 0, 0};
    pathsort_t found[4];
    EXPECT_EQ(Path_NodesInRadius(origin, 100, found, 4, -1), 0);
    // A node sees itself without any bit being looked up, in both the plain and the expanded
    // query.
    EXPECT_TRUE(Path_NodesVisible(N(0), N(0)));
    EXPECT_TRUE(Path_ExpandedNodeVisible(N(1), N(1)));
    EXPECT_FALSE(Path_NodesVisible(N(0), N(1)));
    EXPECT_FALSE(Path_ExpandedNodeVisible(N(0), N(1)));
}

TEST_F(PathGraphTest, SearchesLeaveOutStoredNodesNoEntitySpawned)
{
    // Three stored records, two path-node entities: the third has no place in the spawned graph's
    // visibility bits, so no search may hand it out.
    UseGraph({Node(0, 0), Node(50, 0), Node(100, 0)}, false);
    // Set after UseGraph, which counts every stored record as spawned.
    g_path.actualNodeCount = 2;
    const float origin[3] = {100, 0, 0};
    pathsort_t found[8];
    EXPECT_EQ(Found(found, Path_NodesInRadius(origin, 500, found, 8, -1)), (std::set<int>{0, 1}));
    int count = 0;
    // The origin lies exactly on node 2, yet the answer is node 1, 50 away.
    EXPECT_EQ(Path_NearestNode(origin, found, -2, 192, &count, 8, NEAREST_NODE_DO_HEIGHT_CHECK), N(1));
}

TEST_F(PathGraphTest, VisibilityIsTheSymmetricBitOfThePairAndWallsBlockIt)
{
    // A wall between node 0 and node 2; node 1 beside it sees both.
    LoadWorld({{95, -200, 0, 105, 10, 300}});
    // The wall has to be loaded before the graph is built, because the builder traces its links
    // and sight through the clip world. The line from node 0 to node 2 runs along y 0 into the
    // wall, which ends at y 10; the lines to node 1 pass x 95 and 105 at y 190.
    UseGraph({Node(0, 0), Node(100, 200), Node(200, 0)});
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            EXPECT_EQ(Path_NodesVisible(N(a), N(b)), Path_NodesVisible(N(b), N(a)));
            EXPECT_EQ(Path_ExpandedNodeVisible(N(a), N(b)), Path_ExpandedNodeVisible(N(b), N(a)));
        }
    EXPECT_FALSE(Path_NodesVisible(N(0), N(2)));
    EXPECT_TRUE(Path_NodesVisible(N(0), N(1)));
    EXPECT_TRUE(Path_NodesVisible(N(1), N(2)));
    // Node 2 is seen from node 0's neighbour.
    EXPECT_TRUE(Path_ExpandedNodeVisible(N(0), N(2)));
    // The bit numbers of the two matrices.
    EXPECT_EQ(NodeVisCacheEntry(0, 2), 2);
    EXPECT_EQ(ExpandedNodeVisCacheEntry(2, 0), 3);
}

TEST_F(PathGraphTest, NearestNodeHeightWindowReachesFarBelowAndLittleAbove)
{
    UseGraph({Node(0, 0, 0), Node(400, 0, 0)}, false);
    pathsort_t found[64];
    // Starts at -1 so that the 0 further down can only have been written by the search: the count
    // is set even when no node is found.
    int count = -1;
    // The range of 192 is horizontal, so a node 300 below the origin is still in reach, while node
    // 1, 400 to the side, is not.
    const float above[3] = {0, 0, 300};
    EXPECT_EQ(Path_NearestNode(above, found, -2, 192, &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK), N(0));
    EXPECT_EQ(count, 1);
    const float below[3] = {0, 0, -70};
    EXPECT_EQ(Path_NearestNode(below, found, -2, 192, &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK), nullptr);
    EXPECT_EQ(count, 0);
    // Only the count is checked: it covers the candidates in reach whether or not they can be
    // seen, and here the floor lies between the origin and the node.
    Path_NearestNode(below, found, -2, 192, &count, 64, NEAREST_NODE_DONT_DO_HEIGHT_CHECK);
    EXPECT_EQ(count, 1);
}

TEST_F(PathGraphTest, NearestNodeTakesTheClosestNodeItSeesDeferringUnlinkedAndPlaneCrossingNodes)
{
    // A wall between the origin and node 0 (the closest); node 1 in the open; node 2 farther; node 3
    // out of reach.
    LoadWorld({{30, -40, 0, 40, 40, 300}});
    // Distances from the origin are 60, 100, 150 and 260, so a range of 192 leaves three
    // candidates. Node 0 is still among them although the wall hides it, since sight is traced
    // only after the list is made.
    UseGraph({Node(60, 0), Node(-100, 0), Node(0, 150), Node(0, 260)}, false);
    const float origin[3] = {0, 0, 0};
    pathsort_t found[64];
    int count = 0;
    EXPECT_EQ(Path_NearestNode(origin, found, -2, 192, &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK), N(1));
    EXPECT_EQ(count, 3);
    // Node 2, moved closest, without connected links sorts last.
    N(2)->dynamic.wLinkCount = 0;
    // The position is held in both the node and its base node, and the two must agree. At 50 node
    // 2 would sort before node 0 at 60 if it had connected links.
    N(2)->constant.vOrigin[1] = gameWorldSp.path.basenodes[2].vOrigin[1] = 50.0f;
    Path_NearestNode(origin, found, -2, 192, &count, 64, NEAREST_NODE_DO_HEIGHT_CHECK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(found[0].node, N(0));
    EXPECT_EQ(found[1].node, N(1));
    EXPECT_EQ(found[2].node, N(2));

    // Node 1 behind a plane (x < -50) and node 2 unlinked are both deferred, in the order met: node 1
    // is traced first and taken.
    float normal[1][2] = {{-1, 0}};
    float dist[1] = {50};
    EXPECT_EQ(Path_NearestNodeNotCrossPlanes(origin, found, -2, 192, normal, dist, 1, &count, 64,
                                             NEAREST_NODE_DO_HEIGHT_CHECK),
              N(1));
    // With node 1 out of sight too, the unlinked node 2 is the last resort.
    LoadWorld({{30, -40, 0, 40, 40, 300}, {-60, -40, 0, -50, 40, 300}});
    EXPECT_EQ(Path_NearestNodeNotCrossPlanes(origin, found, -2, 192, normal, dist, 1, &count, 64,
                                             NEAREST_NODE_DO_HEIGHT_CHECK),
              N(2));
    // A node whose box holds the origin is taken at once, even behind a plane and a wall.
    const float inBox[3] = {60, 10, 30};
    float far[1][2] = {{1, 0}};
    float farDist[1] = {0};
    EXPECT_EQ(Path_NearestNodeNotCrossPlanes(inBox, found, -2, 192, far, farDist, 1, &count, 64,
                                             NEAREST_NODE_DO_HEIGHT_CHECK),
              N(0));
}

TEST_F(PathGraphTest, MoreCandidatesToDeferThanTheDeferredListHoldsAreTracedUpToItsSize)
{
    // 300 nodes without connected links within reach of the origin: every one is deferred, and the
    // list keeps the first 256, the nearest, in sorted order.
    std::vector<PB_Node> grid;
    // The grid spans x -114 to 114 and y -84 to 84. Its farthest corner is about 148 from the
    // origin, so all 300 nodes lie within the range of 192.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j)
            grid.push_back(Node(-114.0f + 12.0f * i, -84.0f + 12.0f * j));
    UseGraph(grid, false);
    // UseGraph leaves every link connected, so the counts can be cleared only after it.
    for (int i = 0; i < Path_NodeCount(); ++i)
        N(i)->dynamic.wLinkCount = 0;
    const float origin[3] = {7, 1, 0};
    std::vector<pathsort_t> found(300);
    int count = 0;
    pathnode_t* nearest =
        Path_NearestNode(origin, found.data(), -2, 192, &count, 300, NEAREST_NODE_DO_HEIGHT_CHECK);
    // The limit of 256 applies to the deferred nodes alone; the candidates are still counted in
    // full.
    EXPECT_EQ(count, 300);
    ASSERT_NE(nearest, nullptr);
    // The node at i 10, j 7 is at (6, 0), about 1.4 from the origin (7, 1). Finding it shows that
    // the list was sorted before it was cut.
    EXPECT_FLOAT_EQ(nearest->constant.vOrigin[0], 6.0f);
    EXPECT_FLOAT_EQ(nearest->constant.vOrigin[1], 0.0f);
}

TEST_F(PathGraphTest, FloorDropLandsNodesAndMarksSolidAndFloatingOnesBad)
{
    LoadWorld({{200, -50, 0, 300, 50, 100}});
    // One node for each outcome: node 0 drops 40 to the floor, node 1 starts inside the box, node
    // 2 at 300 is too high to reach the floor, and node 3 at 100 is not.
    UseGraph({Node(0, 0, 40), Node(250, 0, 40), Node(-300, 0, 300), Node(-500, 0, 100, NODE_COVER_STAND, 1)},
             false);
    ClearPrintHistory();
    G_DropPathnodesToFloor();
    EXPECT_EQ(N(0)->constant.type, NODE_PATHNODE);
    EXPECT_NEAR(N(0)->constant.vOrigin[2], 0.0f, 0.2f);
    EXPECT_EQ(N(1)->constant.type, NODE_BADNODE);
    // A node marked bad keeps the origin it was placed at, which is also the one its message
    // prints.
    EXPECT_FLOAT_EQ(N(1)->constant.vOrigin[2], 40.0f);
    EXPECT_EQ(N(2)->constant.type, NODE_BADNODE);
    EXPECT_FLOAT_EQ(N(2)->constant.vOrigin[2], 300.0f);
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("ERROR: Pathnode (Path) at (250 0 40) is in solid"), std::string::npos) << printed;
    EXPECT_NE(printed.find("ERROR: Pathnode (Path) at (-300 0 300) is floating"), std::string::npos)
        << printed;
    // The base nodes follow: origin and type mask, with spawn flag 1 as bit 20.
    const pathbasenode_t* base = gameWorldSp.path.basenodes;
    EXPECT_EQ(base[0].vOrigin[2], N(0)->constant.vOrigin[2]);
    // The mask is 1 shifted by the type, and the bad type is 0, so a bad node's mask is 1.
    EXPECT_EQ(base[1].type, 1u);
    EXPECT_EQ(base[3].type, (1u << NODE_COVER_STAND) | 0x100000u);
}

TEST_F(PathGraphTest, NodeSpawnTakesTheStoredRecordsInOrderAndRefusesThePastTheLimit)
{
    UseGraph({Node(0, 0), Node(50, 0)}, false);
    // Two records are stored but none counts as spawned yet. Each spawn takes the record at the
    // current count and raises it, so entities must come in the order the records were stored.
    g_path.actualNodeCount = 0;
    level.spawnVar = {};
    // With the dvar off a spawn takes no record, so the first one after it is turned on still gets
    // record 0.
    Dvar_SetBool(g_spawnai, false);
    G_SpawnPathnodeDynamic();
    EXPECT_EQ(Path_NodeCount(), 0);
    Dvar_SetBool(g_spawnai, true);
    // Changed after the build, so the forward vector checked below must come from the spawn: the
    // cosine of 90 degrees is 0 and its sine 1.
    N(1)->constant.fAngle = 90.0f;
    G_SpawnPathnodeDynamic();
    G_SpawnPathnodeDynamic();
    EXPECT_EQ(Path_NodeCount(), 2);
    EXPECT_NEAR(N(1)->constant.forward[0], 0.0f, 1e-6f);
    EXPECT_NEAR(N(1)->constant.forward[1], 1.0f, 1e-6f);
    ClearPrintHistory();
    // Both stored records are taken, so these spawns are refused and the node count stays at 2.
    // The number in the message climbs from 8192 with each refusal, whatever the graph's real
    // size.
    G_SpawnPathnodeDynamic();
    G_SpawnPathnodeDynamic();
    EXPECT_EQ(Path_NodeCount(), 2);
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("PATH_MAX_NODES (8192) exceeded.  Nodecount: 8193\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("PATH_MAX_NODES (8192) exceeded.  Nodecount: 8194\n"), std::string::npos)
        << printed;
}

TEST_F(PathGraphTest, SaveIndexRoundTripsAndRefusesNumbersPastTheNodes)
{
    UseGraph({Node(0, 0), Node(50, 0), Node(100, 0)}, false);
    // Zero stands for no node, so the three nodes save as 1 to 3 and 4 is the first number past
    // them. A number out of range drops with an error and does not come back as a null node.
    EXPECT_EQ(Path_SaveIndex(nullptr), 0);
    EXPECT_EQ(Path_LoadNode(0), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Path_LoadNode(Path_SaveIndex(N(i))), N(i));
    EXPECT_COM_ERROR(ERR_DROP, "\x15Path_LoadNode: node out of range (4)", Path_LoadNode(4));
    EXPECT_COM_ERROR(ERR_DROP, "\x15Path_LoadNode: node out of range (-1)", Path_LoadNode(-1));
}

TEST_F(PathGraphTest, LevelStartResetsTheRunTimeState)
{
    UseGraph({Node(0, 0), Node(50, 0)}, false);
    // Dirties one field or more in each part of a node: its run-time state, a link's bad place
    // counts and the search state. The reset has to reach all of them, or a new level would start
    // with the last one's leftovers.
    N(0)->dynamic.iFreeTime = 77;
    N(0)->dynamic.wLinkCount = 0;
    N(0)->constant.Links[0].ubBadPlaceCount[2] = 9;
    N(1)->transient.iSearchFrame = 5;
    Path_PreSpawnInitPaths();
    EXPECT_EQ(N(0)->dynamic.iFreeTime, 0);
    // Every link counts as connected again, so the count returns to the stored total and not to 0.
    EXPECT_EQ(N(0)->dynamic.wLinkCount, N(0)->constant.totalLinkCount);
    // The empty value is -1, because 0 is itself an index into the entity table.
    EXPECT_EQ(N(0)->dynamic.turretEntNumber, -1);
    EXPECT_EQ(N(0)->constant.Links[0].ubBadPlaceCount[2], 0);
    EXPECT_EQ(N(1)->transient.iSearchFrame, 0);
}
} // namespace
