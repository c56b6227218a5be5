// Cuts at the goal end before bad places and the read-only questions about a path.
#include "path_search_fixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Lays out a path by hand in the stored order: pts[0] is the goal and the last point is where the
// actor starts. It needs at least two nodes, because the current length is read from pts[n - 2].
// Lookahead fields and flags are left as they were, so a test that depends on them sets them
// itself.
void MakeNodePath(path_t* path, PathTestGraph& g, std::initializer_list<int> nodesFromGoal)
{
    int n = 0;
    for (int node : nodesFromGoal)
    {
        pathpoint_t* pt = &path->pts[n++];
        for (int k = 0; k < 3; ++k)
            pt->vOrigPoint[k] = g.N(node)->constant.vOrigin[k];
        pt->iNodeNum = node;
    }
    // Entry i describes the segment from pts[i + 1] to pts[i], so four points give three lengths
    // and the last point gets none.
    for (int i = 0; i + 1 < n; ++i)
        path->pts[i].fOrigLength =
            Path_GetPathDir(path->pts[i].fDir2D, path->pts[i + 1].vOrigPoint, path->pts[i].vOrigPoint);
    path->wPathLen = path->wOrigPathLen = static_cast<int16_t>(n);
    for (int k = 0; k < 3; ++k)
    {
        path->vCurrPoint[k] = path->pts[n - 1].vOrigPoint[k];
        path->vFinalGoal[k] = path->pts[0].vOrigPoint[k];
    }
    // The actor stands on the last point, so the whole first segment is still ahead:
    // pts[2].fOrigLength, 100 in the four-node path.
    path->fCurrLength = path->pts[n - 2].fOrigLength;
}

class PathTrimTest : public PathSearchTest
{
  protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        // Node 0 lies at x 300 and is the goal, node 3 at x 0 is the start. As pts[i] is then node
        // i, the tests can use either number for the same place.
        for (float x : {300.0f, 200.0f, 100.0f, 0.0f})
            g_.Add(x, 0.0f);
        g_.Chain({3, 2, 1, 0});
        g_.Install();
        MakeNodePath(&path_, g_, {0, 1, 2, 3});
    }
};

TEST_F(PathTrimTest, ABadPlaceLinkCutsThePathAtItsFarEndForAlliesAndNeutralsOnly)
{
    // The link 2 -> 1 (pts[2] to pts[1]) carries a bad place for every team.
    for (pathlink_s& l : g_.links[2])
        if (l.nodeNum == 1)
            for (int t = 0; t < 4; ++t)
                l.ubBadPlaceCount[t] = 1;
    struct Case
    {
        team_t team;
        // 4 means uncut; 3 means the goal point is gone.
        int pathLen;
    } cases[] = {{TEAM_FREE, 4}, {TEAM_AXIS, 4}, {TEAM_ALLIES, 3}, {TEAM_NEUTRAL, 3}, {TEAM_DEAD, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.team);
        // Trimming rewrites the path in place, so each row builds its own.
        path_t path;
        Path_Begin(&path);
        MakeNodePath(&path, g_, {0, 1, 2, 3});
        Path_TrimToBadPlaceLink(&path, c.team);
        EXPECT_EQ(c.pathLen, path.wPathLen);
        EXPECT_FLOAT_EQ(300.0f, path.vFinalGoal[0]) << "the final goal stays";
        if (c.pathLen == 3)
        {
            // The points move down by one: node 0 is dropped and node 1, the far end of the bad
            // link, becomes pts[0].
            EXPECT_EQ(1, path.pts[0].iNodeNum);
        }
    }
}

TEST_F(PathTrimTest, DistancesCountTheLookaheadThenTheSegmentsAhead)
{
    // 50 of lookahead and 50 more to pts[2] make the first 100.
    path_.fLookaheadDist = 50.0f;
    path_.fLookaheadDistToNextNode = 50.0f;
    path_.lookaheadNextNode = 2;
    // 100 to pts[2], then 100 and 100 to the goal.
    EXPECT_TRUE(Path_DistanceGreaterThan(&path_, 250.0f));
    // Both questions are strict at the exact length: 300 is neither greater than 300 nor within
    // 300.
    EXPECT_FALSE(Path_DistanceGreaterThan(&path_, 300.0f));
    EXPECT_TRUE(Path_WithinApproxDist(&path_, 301.0f));
    EXPECT_FALSE(Path_WithinApproxDist(&path_, 300.0f));
    // A negotiation from pts[1]: 128 more for the greater-than, and the approximate distance stops at it.
    path_.wNegotiationStartNode = 1;
    // 300 of path and 128 for the negotiation make 428.
    EXPECT_TRUE(Path_DistanceGreaterThan(&path_, 400.0f));
    // Only 50 + 50 + 100 up to pts[1] count here, which is 200.
    EXPECT_TRUE(Path_WithinApproxDist(&path_, 201.0f));
    path_.lookaheadNextNode = 1;
    EXPECT_TRUE(Path_WithinApproxDist(&path_, 101.0f)) << "a lookahead that ends at the negotiation start";
    path_.fLookaheadDistToNextNode = 0.0f;
    path_.fLookaheadDist = 10.0f;
    // The lookahead of 10 and the last segment of 100 make just 110, so passing 120 takes the
    // extra 128.
    EXPECT_TRUE(Path_DistanceGreaterThan(&path_, 120.0f)) << "counts 128 even past a short lookahead";
    // A path that has only been begun counts as within the distance.
    path_t empty;
    Path_Begin(&empty);
    EXPECT_TRUE(Path_WithinApproxDist(&empty, 1.0f));
}

TEST_F(PathTrimTest, EncroachingTestsTheLookaheadLineAndTheSegmentsAhead)
{
    const float start[3] = {0, 0, 0};
    path_.lookaheadDir[0] = 1.0f;
    // The lookahead line covers x 0 to 100, the next 100 lead to pts[1] at x 200, and the last
    // segment runs on to x 300.
    path_.fLookaheadDist = 100.0f;
    path_.lookaheadNextNode = 1;
    path_.fLookaheadDistToNextNode = 100.0f;
    const float besideMiddle[3] = {250, 10, 0};
    const float beyondGoal[3] = {330, 0, 0};
    const float besideLookahead[3] = {50, -5, 0};
    // The limit is a squared distance: the point is 10 beside the last segment, and 100 is below
    // 225.
    EXPECT_TRUE(Path_EncroachesPoint2D(&path_, start, besideMiddle, 15.0f * 15.0f));
    // Past the goal the distance is taken to the end point, not to the line drawn on: 30 squared
    // is 900, above 400.
    EXPECT_FALSE(Path_EncroachesPoint2D(&path_, start, beyondGoal, 20.0f * 20.0f));
    EXPECT_TRUE(Path_EncroachesPoint2D(&path_, start, besideLookahead, 36.0f));
    // The point is 5 away, and an equal 25 does not count as encroaching.
    EXPECT_FALSE(Path_EncroachesPoint2D(&path_, start, besideLookahead, 25.0f));
}

TEST_F(PathTrimTest, AllowedStancesSkipCoverNodesAndElseAskTheLastPassedPoint)
{
    g_.N(1)->constant.spawnflags = 4;     // no standing
    g_.N(3)->constant.spawnflags = 4 | 8; // prone only
    EXPECT_EQ(STANCE_PRONE, Path_AllowedStancesForPath(&path_)) << "at pts[3]: itself";
    // Having left pts[3], the actor is judged by the point ahead, whose node has no stance flags.
    path_.vCurrPoint[0] = 50.0f;
    EXPECT_EQ(STANCE_ANY, Path_AllowedStancesForPath(&path_)) << "off pts[3]: from pts[2]";
    g_.N(2)->constant.type = NODE_COVER_CROUCH;
    EXPECT_EQ(STANCE_CROUCH | STANCE_PRONE, Path_AllowedStancesForPath(&path_)) << "cover skipped: pts[1]";
    g_.N(1)->constant.type = NODE_GUARD;
    g_.N(0)->constant.type = NODE_TURRET;
    // Guard and turret nodes are skipped like cover, so nothing ahead answers and pts[3] with its
    // prone-only flags does.
    EXPECT_EQ(STANCE_PRONE, Path_AllowedStancesForPath(&path_)) << "only cover ahead: the last passed point";
    g_.N(3)->constant.type = NODE_CONCEALMENT_PRONE;
    // With the last passed point a cover node too, no node restricts the stance.
    EXPECT_EQ(STANCE_ANY, Path_AllowedStancesForPath(&path_));
}

TEST_F(PathTrimTest, IsTrimmedWhenPointsWerePassedOrTheActorLeftTheLastOne)
{
    EXPECT_FALSE(Path_IsTrimmed(&path_));
    // The length is still the original one; being 20 units off the last point is enough.
    path_.vCurrPoint[0] = 20.0f;
    EXPECT_TRUE(Path_IsTrimmed(&path_));
    path_.flags |= PATHFLAG_BACKTRACK_TOO_FAR;
    EXPECT_FALSE(Path_IsTrimmed(&path_));
    path_.flags = 0;
    path_.fLookaheadAmount = 0.001f;
    EXPECT_FALSE(Path_IsTrimmed(&path_)) << "a failed lookahead";
    path_.fLookaheadAmount = 100.0f;
    // The lookahead amount is back up, so the refusal comes from a last point that belongs to no
    // node.
    path_.pts[3].iNodeNum = -1;
    EXPECT_FALSE(Path_IsTrimmed(&path_));
}

TEST_F(PathTrimTest, MayFaceEnemyDependsOnAgeLookaheadAndTheEnemySide)
{
    path_.lookaheadDir[0] = 1.0f;
    // With no distance left to pts[0], the path ahead is as long as the lookahead alone.
    path_.lookaheadNextNode = 0;
    path_.fLookaheadDistToNextNode = 0.0f;
    const float behind[2] = {-1, 0};
    const float ahead[2] = {1, 0};
    struct Case
    {
        const char* what;
        int age;
        float lookahead;
        const float* enemyDir;
        bool expected;
    } cases[] = {
        {"a new path", 299, 10, behind, true},
        {"behind: a lookahead of 72 and an age below 1500", 1499, 300, behind, true},
        {"behind: too old", 1500, 300, behind, false},
        {"behind: too short a lookahead", 1000, 71, behind, true /* 71 <= 128: short path */},
        {"ahead: 24 units will do", 4999, 200, ahead, true},
        {"ahead: at 5000 ms", 5000, 200, ahead, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start time is counted back from the level time, so a row states an age whatever the
        // clock reads.
        path_.iPathTime = level.time - c.age;
        path_.fLookaheadDist = c.lookahead;
        EXPECT_EQ(c.expected, Path_MayFaceEnemy(&path_, c.enemyDir, nullptr));
    }
    path_.iPathTime = level.time - 1000;
    path_.fLookaheadDist = 71.0f;
    // 71 + 100 makes 171, above the 128 of a short path, so the 72 minimum now decides although
    // the age of 1000 would do.
    path_.fLookaheadDistToNextNode = 100.0f;
    EXPECT_FALSE(Path_MayFaceEnemy(&path_, behind, nullptr)) << "a long path behind needs 72 of lookahead";
}
} // namespace
