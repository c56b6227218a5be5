// The path searches on small graphs: the node sequences they give, their ties, the cut at 32 points,
// negotiation costs, bad places, planes and the searches with a fallback.
#include "path_search_fixture.h"

#include <gtest/gtest.h>

namespace
{
using Seq = std::vector<int>;

TEST_F(PathSearchTest, FindPathFromToGivesTheCheapestChainFromTheGoalEnd)
{
    // 0 - 1 - 2 - 3 along x, and a detour 0 - 4 - 3 that is longer.
    for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
        g_.Add(x, 0.0f);
    g_.Add(150.0f, 200.0f);
    g_.Chain({0, 1, 2, 3});
    g_.Chain({0, 4, 3});
    g_.Install();

    struct Case
    {
        const char* what;
        float goal[3];
        Seq expected;
    } cases[] = {
        {"goal on the goal node", {300, 0, 0}, {3, 2, 1, 0}},
        {"goal above the goal node adds no point", {300, 0, 40}, {3, 2, 1, 0}},
        {"goal beside the goal node is its own point", {310, 5, 0}, {-1, 3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        path_t path;
        Path_Begin(&path);
        const float start[3] = {0, 0, 0};
        ASSERT_EQ(1, Path_FindPathFromTo(&path, TEAM_AXIS, g_.N(0), start, g_.N(3), c.goal, 1, 0));
        EXPECT_EQ(c.expected, PathNodes(path));
        EXPECT_EQ(path.wPathLen, path.wOrigPathLen);
        EXPECT_FLOAT_EQ(c.goal[0], path.vFinalGoal[0]);
        EXPECT_FLOAT_EQ(c.goal[1], path.vFinalGoal[1]);
        EXPECT_EQ(0, path.flags & PATHFLAG_INCOMPLETE);
        EXPECT_EQ(PATHFLAG_ALLOW_NEGOTIATION, path.flags & PATHFLAG_ALLOW_NEGOTIATION);
        // Each point's direction and length are those of the segment that ends at it.
        for (int i = 0; i + 1 < path.wPathLen; ++i)
        {
            float dir[2];
            const float len = Path_GetPathDir(dir, path.pts[i + 1].vOrigPoint, path.pts[i].vOrigPoint);
            EXPECT_FLOAT_EQ(len, path.pts[i].fOrigLength);
        }
        EXPECT_EQ(0.0f, path.pts[path.wPathLen - 1].fOrigLength);
        EXPECT_FLOAT_EQ(0.0f, path.vCurrPoint[0]);
    }
    EXPECT_FLOAT_EQ(0.0f, g_pathAttemptGoalPos[1] - 5.0f);
}

TEST_F(PathSearchTest, StartNodeEqualToGoalNodeIsAOnePointPath)
{
    g_.Add(0, 0);
    g_.Add(100, 0);
    g_.Chain({0, 1});
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float onNode[3] = {0, 0, 0};
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(0), onNode, 1, 0));
    EXPECT_EQ(Seq({0}), PathNodes(path_));
    const float beside[3] = {20, 0, 0};
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(0), beside, 1, 0));
    EXPECT_EQ(Seq({-1, 0}), PathNodes(path_));
    EXPECT_FLOAT_EQ(20.0f, path_.fCurrLength);
}

TEST_F(PathSearchTest, AmongEqualTotalsTheNewestEntryIsExpandedFirst)
{
    // Two mirror routes 0-1-3 and 0-2-3 of equal cost and estimate; 2 is reached after 1.
    g_.Add(0, 0);
    g_.Add(50, 50);
    g_.Add(50, -50);
    g_.Add(100, 0);
    g_.Link(0, 1);
    g_.Link(0, 2);
    g_.Link(1, 3);
    g_.Link(2, 3);
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float goal[3] = {100, 0, 0};
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(3), goal, 1, 0));
    EXPECT_EQ(Seq({3, 2, 0}), PathNodes(path_));
}

TEST_F(PathSearchTest, ANullRecordOnlyAnswersWhetherAPathExists)
{
    g_.Add(0, 0);
    g_.Add(100, 0);
    g_.Add(500, 0); // not linked
    g_.Chain({0, 1});
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float goal[3] = {100, 0, 0};
    const float far[3] = {500, 0, 0};
    EXPECT_EQ(1, Path_FindPathFromTo(nullptr, TEAM_AXIS, g_.N(0), start, g_.N(1), goal, 1, 0));
    EXPECT_EQ(0, Path_FindPathFromTo(nullptr, TEAM_AXIS, g_.N(0), start, g_.N(2), far, 1, 0));
    // A failed search leaves the record alone.
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(1), goal, 1, 0));
    EXPECT_EQ(0, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(2), far, 1, 0));
    EXPECT_EQ(Seq({1, 0}), PathNodes(path_));
    EXPECT_FLOAT_EQ(500.0f, g_pathAttemptGoalPos[0]);
}

// A chain of 40 nodes with a negotiation link from node 20 to node 21.
class PathSearchCutTest : public PathSearchTest
{
  protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        for (int i = 0; i < 40; ++i)
            g_.Add(i * 50.0f, (i % 2) * 10.0f, 0.0f,
                   i == 20   ? NODE_NEGOTIATION_BEGIN
                   : i == 21 ? NODE_NEGOTIATION_END
                             : NODE_PATHNODE);
        g_.N(20)->constant.target = 77;
        g_.N(21)->constant.targetname = 77;
        for (int i = 1; i < 40; ++i)
            g_.Link(i - 1, i);
        g_.InstallSearchable();
    }
};

TEST_F(PathSearchCutTest, APathOfFortyPointsIsCutToThirtyTwoWithTheNegotiationIndexLowered)
{
    const float start[3] = {0, 0, 0};
    const float* goal = g_.N(39)->constant.vOrigin;
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(39), goal, 1, 0));
    ASSERT_EQ(32, path_.wPathLen);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(31 - i, path_.pts[i].iNodeNum) << i;
    EXPECT_EQ(PATHFLAG_INCOMPLETE, path_.flags & PATHFLAG_INCOMPLETE);
    // The begin node's index in the whole 40 points is 19; 8 were cut.
    EXPECT_EQ(11, path_.wNegotiationStartNode);
    EXPECT_EQ(20, path_.pts[11].iNodeNum);
    EXPECT_EQ(1, g_.N(20)->dynamic.userCount);
    EXPECT_TRUE(Path_HasNegotiationNode(&path_));
    EXPECT_FLOAT_EQ(goal[0], path_.vFinalGoal[0]) << "the final goal is the searched one";

    // A new path releases the old negotiation node.
    const float* near = g_.N(5)->constant.vOrigin;
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(5), near, 1, 0));
    EXPECT_EQ(0, g_.N(20)->dynamic.userCount);
    EXPECT_EQ(0, path_.wNegotiationStartNode);
}

TEST_F(PathSearchCutTest, ANegotiationThatIsNotAllowedFailsTheGenerationAndClearsThePath)
{
    const float start[3] = {0, 0, 0};
    ASSERT_EQ(
        1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(3), g_.N(3)->constant.vOrigin, 0, 0));
    EXPECT_EQ(0, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(30), g_.N(30)->constant.vOrigin,
                                     0, 0));
    EXPECT_EQ(0, path_.wPathLen);
    // The existence question does not generate, so the negotiation does not refuse it.
    EXPECT_EQ(1, Path_FindPathFromTo(nullptr, TEAM_AXIS, g_.N(0), start, g_.N(30), g_.N(30)->constant.vOrigin,
                                     0, 0));
}

TEST_F(PathSearchCutTest, ACutPathIsSearchedAgainWhenEightOrFewerLivePointsRemain)
{
    g_.N(21)->constant.targetname = 78; // no negotiation on this chain
    const float start[3] = {0, 0, 0};
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(39), g_.N(39)->constant.vOrigin,
                                     1, 0));
    // The actor has walked to pts[7] (node 24) and is level with it.
    path_.wPathLen = 9;
    for (int k = 0; k < 3; ++k)
        path_.vCurrPoint[k] = path_.pts[8].vOrigPoint[k];
    path_.lookaheadDir[0] = 1.0f;
    path_.lookaheadDir[1] = 0.0f;
    const float actor[3] = {path_.vCurrPoint[0] + 5.0f, path_.vCurrPoint[1], 0.0f};
    Path_UpdateLookahead(&path_, actor, false, false, true);
    EXPECT_EQ(9, path_.wPathLen) << "nine live points: not yet";
    path_.wPathLen = 8;
    for (int k = 0; k < 3; ++k)
        path_.vCurrPoint[k] = path_.pts[7].vOrigPoint[k];
    const float later[3] = {path_.vCurrPoint[0] + 5.0f, path_.vCurrPoint[1], 0.0f};
    Path_UpdateLookahead(&path_, later, false, false, true);
    EXPECT_EQ(16, path_.wPathLen) << "from node 24 to node 39";
    EXPECT_EQ(39, path_.pts[0].iNodeNum);
    EXPECT_EQ(24, path_.pts[15].iNodeNum);
    EXPECT_EQ(0, path_.flags & PATHFLAG_INCOMPLETE);
}

// Two ways from 0 to 5: over a negotiation 1 -> 2 (length 200) or round by 3 and 4 (length 400).
class PathSearchNegotiationTest : public PathSearchTest
{
  protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        g_.Add(0, 0);                             // 0
        g_.Add(50, 0, 0, NODE_NEGOTIATION_BEGIN); // 1
        g_.Add(150, 0, 0, NODE_NEGOTIATION_END);  // 2
        g_.Add(0, 100);                           // 3
        g_.Add(200, 100);                         // 4
        g_.Add(200, 0);                           // 5
        g_.N(1)->constant.target = 9;
        g_.N(2)->constant.targetname = 9;
        g_.Chain({0, 1, 2, 5});
        g_.Chain({0, 3, 4, 5});
        g_.Install();
    }

    Seq Search()
    {
        const float start[3] = {0, 0, 0};
        path_t path;
        Path_Begin(&path);
        if (!Path_FindPathFromTo(&path, TEAM_AXIS, g_.N(0), start, g_.N(5), g_.N(5)->constant.vOrigin, 1, 0))
            return {};
        return PathNodes(path);
    }
};

TEST_F(PathSearchNegotiationTest, UsersAndOverlapsOfANegotiationSteerTheSearchAround)
{
    struct Case
    {
        const char* what;
        int beginUsers;
        int endOverlap;
        float minUseDistSq;
        float overlapCost;
        Seq expected;
    } cases[] = {
        {"free negotiation", 0, 0, 0, 300, {5, 2, 1, 0}},
        {"one user costs 300 more than the 200 detour", 1, 0, 0, 300, {5, 4, 3, 0}},
        {"one user at a cost of 100 is still cheaper", 1, 0, 0, 100, {5, 2, 1, 0}},
        {"an overlapped end is never crossed", 0, 1, 0, 0, {5, 4, 3, 0}},
        {"a start inside the begin node's minimum use distance", 0, 0, 100 * 100, 300, {5, 4, 3, 0}},
        {"a minimum use distance of 1 is not applied", 0, 0, 1, 300, {5, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_.N(1)->dynamic.userCount = static_cast<int16_t>(c.beginUsers);
        g_.N(2)->dynamic.wOverlapCount = static_cast<int16_t>(c.endOverlap);
        g_.N(1)->constant.minUseDistSq = c.minUseDistSq;
        Dvar_SetFloat(ai_pathNegotiationOverlapCost, c.overlapCost);
        EXPECT_EQ(c.expected, Search());
    }
}

TEST_F(PathSearchTest, BadPlaceLinksAreAvoidedUnlessIgnored)
{
    g_.Add(0, 0);
    g_.Add(100, 0);
    g_.Add(200, 0);
    g_.Add(100, 150);
    g_.Chain({0, 1, 2});
    g_.Chain({0, 3, 2});
    g_.links[1][1].ubBadPlaceCount[TEAM_ALLIES] = 1; // 1 -> 2
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float* goal = g_.N(2)->constant.vOrigin;
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(0), start, g_.N(2), goal, 1, 0));
    EXPECT_EQ(Seq({2, 1, 0}), PathNodes(path_)) << "the bad place is the allies'";
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_ALLIES, g_.N(0), start, g_.N(2), goal, 1, 0));
    EXPECT_EQ(Seq({2, 3, 0}), PathNodes(path_));
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_ALLIES, g_.N(0), start, g_.N(2), goal, 1, 1));
    EXPECT_EQ(Seq({2, 1, 0}), PathNodes(path_));
    // The dead have no link counters: nothing is avoided (and nothing read past them).
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_DEAD, g_.N(0), start, g_.N(2), goal, 1, 0));
    EXPECT_EQ(Seq({2, 1, 0}), PathNodes(path_));
}

TEST_F(PathSearchTest, PlanesAreNeverCrossed)
{
    g_.Add(0, 0);
    g_.Add(100, 100);
    g_.Add(200, 0);
    g_.Add(100, -150);
    g_.Chain({0, 1, 2});
    g_.Chain({0, 3, 2});
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float* goal = g_.N(2)->constant.vOrigin;
    struct Case
    {
        const char* what;
        float normal[2];
        float dist;
        Seq expected; // empty: no path
    } cases[] = {
        {"nothing across", {0, 1}, 500, {2, 1, 0}},
        {"node 1 across (y > 50)", {0, 1}, 50, {2, 3, 0}},
        {"the start node across (x > -50)", {1, 0}, -50, {}},
        {"the goal node across (x > 150)", {1, 0}, 150, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float normals[1][2] = {{c.normal[0], c.normal[1]}};
        float dists[1] = {c.dist};
        path_t path;
        Path_Begin(&path);
        const int found = Path_FindPathFromToNotCrossPlanes(&path, TEAM_AXIS, g_.N(0), start, g_.N(2), goal,
                                                            normals, dists, 1, 1, 0);
        EXPECT_EQ(c.expected.empty() ? 0 : 1, found);
        if (found)
        {
            EXPECT_EQ(c.expected, PathNodes(path));
        }
    }
}

TEST_F(PathSearchTest, FindPathAwayArrivesAtTheDistanceOrFallsBackToTheFarthestNode)
{
    for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
        g_.Add(x, 0.0f);
    g_.Chain({0, 1, 2, 3});
    g_.Install();
    const float start[3] = {100, 0, 0};
    const float away[3] = {0, 0, 0};
    ASSERT_EQ(1, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(1), start, away, 150, 1));
    EXPECT_EQ(Seq({2, 1}), PathNodes(path_));
    ASSERT_EQ(1, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(1), start, away, 1000, 1));
    EXPECT_EQ(Seq({3, 2, 1}), PathNodes(path_)) << "every node is within the distance: the farthest";
    EXPECT_EQ(0, g_pathAttemptGoalPos[0]);
    const float awayBeyond[3] = {-300, 0, 0};
    EXPECT_EQ(0, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(3), start, awayBeyond, 100000, 1))
        << "the start node itself is farthest";
    // With planes the fallback is refused when it sees the start node.
    g_.N(3)->dynamic.wLinkCount = 0;
    std::vector<uint8_t> vis(4, 0xFF);
    g_.Install(vis.data());
    float normals[1][2] = {{1, 0}};
    float dists[1] = {1000};
    EXPECT_EQ(0, Path_FindPathFromAwayNotCrossPlanes(&path_, TEAM_AXIS, g_.N(1), start, away, 1000, normals,
                                                     dists, 1, 1));
}

TEST_F(PathSearchTest, GetCloseAsPossibleEndsAtTheNodeClosestToAnUnreachableGoal)
{
    g_.Add(0, 0);
    g_.Add(100, 0);
    g_.Add(200, 50);
    g_.Add(300, 0); // the goal node, cut off
    g_.Chain({0, 1, 2});
    g_.Install();
    const float start[3] = {0, 0, 0};
    const float goal[3] = {300, 0, 0};
    ASSERT_EQ(1, Path_FindPathGetCloseAsPossible(&path_, TEAM_AXIS, g_.N(0), start, g_.N(3), goal, 1));
    EXPECT_EQ(Seq({2, 1, 0}), PathNodes(path_));
    EXPECT_FLOAT_EQ(200.0f, path_.vFinalGoal[0]);
    g_.Link(2, 3);
    g_.Install();
    ASSERT_EQ(1, Path_FindPathGetCloseAsPossible(&path_, TEAM_AXIS, g_.N(0), start, g_.N(3), goal, 1));
    EXPECT_EQ(Seq({3, 2, 1, 0}), PathNodes(path_));
}

TEST_F(PathSearchTest, FindCloseNodeNeverMovesFartherOrFarAboveTheGoal)
{
    g_.Add(0, 0);       // 0 start
    g_.Add(100, 0);     // 1 closer
    g_.Add(150, 0, 90); // 2 closer but 90 above
    g_.Add(-50, 0);     // 3 farther
    g_.Add(180, 0);     // 4 closest, behind 3
    g_.Add(190, 0);     // 5 reached through 2 only
    g_.Chain({0, 1});
    g_.Chain({0, 2, 5});
    g_.Chain({0, 3, 4});
    g_.Install();
    const float goal[3] = {200, 0, 0};
    EXPECT_EQ(g_.N(1), Path_FindCloseNode(TEAM_AXIS, g_.N(0), goal, 0));
    const float behind[3] = {-200, 0, 0};
    EXPECT_EQ(g_.N(3), Path_FindCloseNode(TEAM_AXIS, g_.N(0), behind, 0));
}

TEST_F(PathSearchTest, FindPathUsesTheNearestNodesOfStartAndGoal)
{
    for (float x : {0.0f, 100.0f, 200.0f})
        g_.Add(x, 0.0f);
    g_.Chain({0, 1, 2});
    g_.InstallSearchable();
    const float start[3] = {10, 5, 0};
    const float goal[3] = {190, 0, 0};
    ASSERT_EQ(1, Path_FindPath(&path_, TEAM_AXIS, start, goal, 1));
    EXPECT_EQ(Seq({-1, 2, 1, 0}), PathNodes(path_));
    const float nowhere[3] = {2000, 0, 0};
    EXPECT_EQ(0, Path_FindPath(&path_, TEAM_AXIS, start, nowhere, 1));
}

TEST_F(PathSearchTest, FacingNodeIsTheFirstNodeFromTheOtherThatSeesOwnNode)
{
    // Chain 0 - 1 - 2 - 3; own node 0 sees only node 2 (and itself).
    for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
        g_.Add(x, 0.0f);
    g_.Chain({0, 1, 2, 3});
    std::vector<uint8_t> vis(4, 0);
    const int bit = 2 + 0 * 4; // hi + lo * N for the pair (0, 2)
    vis[bit >> 3] |= 1 << (bit & 7);
    g_.InstallSearchable(vis.data());
    gentity_s selfEnt = {};
    gentity_s otherEnt = {};
    sentient_s self = {};
    sentient_s other = {};
    self.ent = &selfEnt;
    other.ent = &otherEnt;
    other.eTeam = TEAM_ALLIES;
    sentient_info_t info = {};
    info.pLastKnownNode = g_.N(3);
    EXPECT_EQ(g_.N(2), Path_FindFacingNode(&self, &other, &info));
    other.eTeam = TEAM_DEAD;
    g_.links[3][0].ubBadPlaceCount[TEAM_NEUTRAL] = 1; // 3 -> 2
    EXPECT_EQ(g_.N(2), Path_FindFacingNode(&self, &other, &info)) << "the dead avoid no bad places";
    other.eTeam = TEAM_ALLIES;
    info.pLastKnownNode = g_.N(2);
    EXPECT_EQ(g_.N(2), Path_FindFacingNode(&self, &other, &info)) << "the other's node sees own node";
    vis.assign(4, 0);
    info.pLastKnownNode = g_.N(3);
    EXPECT_EQ(g_.N(0), Path_FindFacingNode(&self, &other, &info)) << "only own node sees itself";
    g_.N(1)->dynamic.wLinkCount = 0;
    g_.N(2)->dynamic.wLinkCount = 0;
    EXPECT_EQ(nullptr, Path_FindFacingNode(&self, &other, &info));
}

} // namespace

namespace
{
// A chain 0 - 1 - 2 - 3 - 4 along x with a negotiation from 1 to 2, and a side node 5 off the start,
// reached cheaply, that is neither far from the start nor across the negotiation.
class PathSearchFallbackTest : public PathSearchTest
{
  protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        g_.Add(0, 0);                              // 0
        g_.Add(100, 0, 0, NODE_NEGOTIATION_BEGIN); // 1
        g_.Add(200, 0, 0, NODE_NEGOTIATION_END);   // 2
        g_.Add(300, 0);                            // 3
        g_.Add(400, 0);                            // 4
        g_.Add(390, 40);                           // 5
        g_.N(1)->constant.target = 9;
        g_.N(2)->constant.targetname = 9;
        g_.Chain({0, 1, 2, 3, 4});
        g_.Link(0, 5, 100.0f);
        g_.Install();
    }

    // Takes the side node out of the graph (the start's link to it is its second).
    void WithoutSideNode() { g_.N(0)->dynamic.wLinkCount = 1; }

    // The parents of the chain's nodes as the search left them.
    bool ChainParentsIntact()
    {
        for (int i = 1; i <= 4; ++i)
            if (g_.N(i)->transient.pParent != g_.N(i - 1))
                return false;
        return true;
    }
};

TEST_F(PathSearchFallbackTest, AwayFallbackAfterARefusedNegotiationWalksTheRestoredParents)
{
    const float start[3] = {0, 0, 0};
    const float away[3] = {0, 0, 0};
    // Node 4 (400 away) arrives, but its path crosses the refused negotiation. The fallback is the
    // farthest popped node: node 3, whose own path crosses it too, or the side node 5 when it is there.
    WithoutSideNode();
    EXPECT_EQ(0, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(0), start, away, 350, 0));
    EXPECT_EQ(0, path_.wPathLen);
    EXPECT_TRUE(ChainParentsIntact());
    ASSERT_EQ(1, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(0), start, away, 350, 1));
    EXPECT_EQ(Seq({4, 3, 2, 1, 0}), PathNodes(path_)) << "allowed, the negotiation is crossed";

    g_.N(0)->dynamic.wLinkCount = 2;
    ASSERT_EQ(1, Path_FindPathFromAway(&path_, TEAM_AXIS, g_.N(0), start, away, 400, 0));
    EXPECT_EQ(Seq({5, 0}), PathNodes(path_));
}

TEST_F(PathSearchFallbackTest, GetCloseFallsBackToTheClosestNodeWhenThePathToTheGoalNeedsARefusedNegotiation)
{
    const float start[3] = {0, 0, 0};
    const float* goal = g_.N(4)->constant.vOrigin;
    ASSERT_EQ(1, Path_FindPathGetCloseAsPossible(&path_, TEAM_AXIS, g_.N(0), start, g_.N(4), goal, 0));
    EXPECT_EQ(Seq({5, 0}), PathNodes(path_)) << "node 5 is the popped node closest to the goal node";
    EXPECT_FLOAT_EQ(390.0f, path_.vFinalGoal[0]);
    // Without it the closest is node 3, across the negotiation as well: no path, and no walk off the
    // reversed part of the chain.
    WithoutSideNode();
    EXPECT_EQ(0, Path_FindPathGetCloseAsPossible(&path_, TEAM_AXIS, g_.N(0), start, g_.N(4), goal, 0));
    EXPECT_EQ(0, path_.wPathLen);
    EXPECT_TRUE(ChainParentsIntact());
}

// A graph on which the estimate's user penalties make the search reopen a long chain once for every
// one of many ways into it. From the start s, 24 nodes x1..x24 (link cost 1) carry users that make
// their estimates grow with i, so they are expanded in that order; each links to node a at a cost
// falling with i, so every x lowers a's cost once more and a and the chain of 24 nodes c1..c24 behind
// it are expanded again each time. The goal node g hangs off c24 by a link of 1000, popped only after
// the last round: about 625 expansions on 51 nodes. Every node but g stands on a circle around the
// goal position, so the distance part of the estimate is the same for all but the c's, which come
// nearer the goal along the chain.
class PathSearchReopeningTest : public PathSearchTest
{
  protected:
    static constexpr int K = 24;

    void SetUp() override
    {
        PathSearchTest::SetUp();
        s_ = OnCircle(100.0f);
        for (int i = 1; i <= K; ++i)
        {
            const int x = OnCircle(100.0f);
            g_.N(x)->dynamic.userCount = static_cast<int16_t>(1000 + 10 * i);
            xs_.push_back(x);
        }
        a_ = OnCircle(100.0f);
        for (int j = 1; j <= K; ++j)
            cs_.push_back(OnCircle(100.0f - 2.0f * j));
        goal_ = g_.Add(0, 0);
        for (int i = 1; i <= K; ++i)
        {
            g_.LinkOneWay(s_, xs_[i - 1], 1.0f);
            g_.LinkOneWay(xs_[i - 1], a_, 1000.0f - 10.0f * i);
        }
        g_.LinkOneWay(a_, cs_[0], 1.0f);
        for (int j = 1; j < K; ++j)
            g_.LinkOneWay(cs_[j - 1], cs_[j], 1.0f);
        g_.LinkOneWay(cs_[K - 1], goal_, 1000.0f);
        g_.Install();
        Dvar_SetFloat(ai_pathNegotiationOverlapCost, 1.0f);
    }

    int OnCircle(float radius)
    {
        const float angle = 0.1f * static_cast<float>(g_.nodes.size());
        return g_.Add(radius * cosf(angle), radius * sinf(angle));
    }

    int s_ = 0, a_ = 0, goal_ = 0;
    std::vector<int> xs_, cs_;
};

TEST_F(PathSearchReopeningTest, ASearchStopsAtEightExpansionsPerNode)
{
    const float start[3] = {g_.N(s_)->constant.vOrigin[0], g_.N(s_)->constant.vOrigin[1], 0};
    const float goal[3] = {0, 0, 0};
    // Without the penalties each node is expanded about once and the goal is found.
    Dvar_SetFloat(ai_pathNegotiationOverlapCost, 0.0f);
    ASSERT_EQ(1, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(s_), start, g_.N(goal_), goal, 1, 0));
    EXPECT_EQ(goal_, path_.pts[0].iNodeNum);
    EXPECT_EQ(K + 4, path_.wPathLen) << "g, the c's, a, the cheapest x, s";
    const Seq found = PathNodes(path_);

    // With them the search gives up at the bound: the search towards the goal fails and leaves the
    // record alone, the get-close search takes the node closest to the goal node popped so far.
    Dvar_SetFloat(ai_pathNegotiationOverlapCost, 1.0f);
    EXPECT_EQ(0, Path_FindPathFromTo(&path_, TEAM_AXIS, g_.N(s_), start, g_.N(goal_), goal, 1, 0));
    EXPECT_EQ(found, PathNodes(path_));
    ASSERT_EQ(1, Path_FindPathGetCloseAsPossible(&path_, TEAM_AXIS, g_.N(s_), start, g_.N(goal_), goal, 1));
    EXPECT_EQ(cs_[K - 1], path_.pts[0].iNodeNum);
    EXPECT_EQ(s_, path_.pts[path_.wPathLen - 1].iNodeNum);
}
} // namespace
