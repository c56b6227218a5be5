// The lookahead engine: amounts, completion, traces that keep or move the lookahead, trimming passed
// points, backtracking, moves the code did not drive and cuts at the goal end.
#include "path_search_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
// Points from the goal end to the last passed one, the actor's point on the last of them.
void MakePath(path_t* path, std::initializer_list<std::array<float, 3>> points)
{
    int n = 0;
    // pts[0] is the goal and pts[n - 1] the oldest point, so walking the path means moving toward
    // lower indices.
    for (const auto& p : points)
    {
        pathpoint_t* pt = &path->pts[n++];
        pt->vOrigPoint[0] = p[0];
        pt->vOrigPoint[1] = p[1];
        pt->vOrigPoint[2] = p[2];
        // -1 ties the point to no node. The negotiation tests below overwrite it with a real node
        // number.
        pt->iNodeNum = -1;
    }
    // Each point stores the direction and length of the segment that joins it to the next older
    // point, so pts[i] describes the way from pts[i + 1].
    for (int i = 0; i + 1 < n; ++i)
        path->pts[i].fOrigLength =
            Path_GetPathDir(path->pts[i].fDir2D, path->pts[i + 1].vOrigPoint, path->pts[i].vOrigPoint);
    // The oldest point has no segment behind it. The list must hold at least one point, or this
    // index would be -1.
    path->pts[n - 1].fOrigLength = 0.0f;
    path->pts[n - 1].fDir2D[0] = path->pts[n - 1].fDir2D[1] = 0.0f;
    // Equal lengths mean that no point has been completed. Tests that need completed points lower
    // wPathLen afterwards and leave wOrigPathLen alone.
    path->wPathLen = path->wOrigPathLen = static_cast<int16_t>(n);
    for (int k = 0; k < 3; ++k)
    {
        path->vCurrPoint[k] = path->pts[n - 1].vOrigPoint[k];
        path->vFinalGoal[k] = path->pts[0].vOrigPoint[k];
    }
    // fCurrLength is what remains from vCurrPoint to pts[wPathLen - 2]. The actor stands on the
    // last point, so that is the whole segment; a single point has none.
    path->fCurrLength = n >= 2 ? path->pts[n - 2].fOrigLength : 0.0f;
}

using PathLookaheadTest = PathSearchTest;

TEST_F(PathLookaheadTest, AFreshRecordStartsAtTheInitialAmountWithNoDodgeEntity)
{
    path_t path;
    // The junk fill makes a field that Path_Begin leaves unset show up. In a zeroed record the two
    // checks for 0 would pass without it.
    std::memset(&path, 0x5A, sizeof(path));
    Path_Begin(&path);
    EXPECT_EQ(32768.0f, path.fLookaheadAmount);
    EXPECT_EQ(1023, path.wDodgeEntity);
    EXPECT_EQ(0, path.wPathLen);
    EXPECT_EQ(0, path.flags);
}

TEST_F(PathLookaheadTest, IncreasesAndReductionsFollowTheirFactors)
{
    path_.fLookaheadAmount = 32768.0f;
    Path_IncreaseLookaheadAmount(&path_);
    EXPECT_EQ(32768.0f * 1.1764705f + 6.4f, path_.fLookaheadAmount);
    EXPECT_NEAR(38556.98f, path_.fLookaheadAmount, 0.01f);
    EXPECT_EQ(PATHFLAG_LOOKAHEAD_INCREASED, path_.flags);
    Path_IncreaseLookaheadAmount(&path_);
    EXPECT_EQ(PATHFLAG_LOOKAHEAD_INCREASED | PATHFLAG_LOOKAHEAD_INCREASED_TWICE, path_.flags);
    // The amounts run 38557, 45368, 53380, 62806, and the next step would give about 73896, so the
    // cap of 65536 is reached on the third pass and the later ones must hold it.
    for (int i = 0; i < 10; ++i)
        Path_IncreaseLookaheadAmount(&path_);
    EXPECT_EQ(65536.0f, path_.fLookaheadAmount);

    path_.flags |= PATHFLAG_COMPLETE_LOOKAHEAD;
    // The reduction works from the base passed in, not from the stored 65536: 1000 * 0.75 = 750.
    // It also clears the flags, which changes the factor for the next call.
    Path_ReduceLookaheadAmount(&path_, 1000.0f);
    EXPECT_EQ(750.0f, path_.fLookaheadAmount) << "a proven lookahead shrinks by 0.75";
    EXPECT_EQ(0, path_.flags);
    // With the flags clear the factor is 0.5625 (0.75 squared), again from the base of 1000 and
    // not from the 750 just stored.
    Path_ReduceLookaheadAmount(&path_, 1000.0f);
    EXPECT_EQ(562.5f, path_.fLookaheadAmount);
    EXPECT_FALSE(Path_FailedLookahead(&path_));
    // 0.0001 * 0.5625 lies below the floor, so the amount stops at 0.001, and that floor is what
    // Path_FailedLookahead reports as failure.
    Path_ReduceLookaheadAmount(&path_, 0.0001f);
    EXPECT_EQ(0.001f, path_.fLookaheadAmount);
    EXPECT_TRUE(Path_FailedLookahead(&path_));
}

TEST_F(PathLookaheadTest, AStraightPathCompletesItsLookaheadAndLimitsTheAmount)
{
    MakePath(&path_, {{{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
    path_.fLookaheadAmount = 60000.0f;
    const float start[3] = {0, 0, 0};
    Path_SetLookaheadToStart(&path_, start, false);
    EXPECT_EQ(PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD |
                  PATHFLAG_LOOKAHEAD_INCREASED,
              path_.flags);
    EXPECT_EQ(0, path_.lookaheadNextNode);
    // Points on one line enclose no area with the start, so the amount is never used up and the
    // lookahead runs on to pts[0], 300 away.
    EXPECT_FLOAT_EQ(300.0f, path_.fLookaheadDist);
    EXPECT_FLOAT_EQ(1.0f, path_.lookaheadDir[0]);
    EXPECT_EQ(32768.0f, path_.fLookaheadAmount) << "min(increased amount, max(area 0, 32768))";
    EXPECT_TRUE(Path_CompleteLookahead(&path_));
}

TEST_F(PathLookaheadTest, OneLivePointPutsTheLookaheadAtTheCurrentPoint)
{
    MakePath(&path_, {{{50, 20, 0}}});
    const float start[3] = {0, 0, 0};
    Path_UpdateLookahead(&path_, start, false, false, true);
    // Only the two completion flags are compared, so the test does not depend on whether the
    // amount was also increased.
    EXPECT_EQ(PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD,
              path_.flags & (PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD));
    EXPECT_EQ(0, path_.lookaheadNextNode);
    EXPECT_FLOAT_EQ(std::sqrt(50.0f * 50.0f + 20.0f * 20.0f), path_.fLookaheadDist);
}

TEST_F(PathLookaheadTest, TheLookaheadStopsWhereTheAreaReachesTheAmount)
{
    // An L: 200 along x, then 200 up y. From the start on the x leg the first leg has no area; the
    // second leg has height 200 from the start's line, so an amount of 4000 is reached 20 units in.
    MakePath(&path_, {{{200, 200, 0}}, {{200, 0, 0}}, {{0, 0, 0}}});
    path_.fLookaheadAmount = 4000.0f;
    const float start[3] = {0, 0, 0};
    Path_CalcLookahead(&path_, start, true);
    EXPECT_EQ(0, path_.lookaheadNextNode);
    // The lookahead rests at (200, 20), which leaves 180 of the second leg. The amount is measured
    // against twice the triangle's area: 200 * 20 = 4000, while the triangle itself covers 2000.
    EXPECT_FLOAT_EQ(180.0f, path_.fLookaheadDistToNextNode);
    EXPECT_FLOAT_EQ(std::sqrt(200.0f * 200.0f + 20.0f * 20.0f), path_.fLookaheadDist);
    EXPECT_EQ(0, path_.flags & PATHFLAG_COMPLETE_LOOKAHEAD);
    EXPECT_EQ(4000.0f * 0.5625f, path_.fLookaheadAmount) << "a reduction from the base";
}

TEST_F(PathLookaheadTest, AFailedTraceKeepsAProvenLookaheadThatStillLiesOnItsSegment)
{
    MakePath(&path_, {{{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
    const float start[3] = {0, 0, 0};
    const float reachable[3] = {150, 0, 0};
    path_.fLookaheadAmount = 1000.0f;
    // The point at x = 150 lies on the segment that ends at pts[1] (x = 200), hence 50 left to
    // next node 1. The last argument is the base that a reduction would start from.
    Path_UpdateLookaheadAmount(&path_, start, reachable, false, 50.0f, 1, 1000.0f);
    ASSERT_EQ(PATHFLAG_LOOKAHEAD_INCREASED, path_.flags);
    EXPECT_FLOAT_EQ(150.0f, path_.fLookaheadDist);
    // Far above the floor: the walk arrives more than 72 units below it.
    const float unreachable[3] = {250, 0, 500};
    Path_UpdateLookaheadAmount(&path_, start, unreachable, false, 50.0f, 0, 2000.0f);
    EXPECT_EQ(1500.0f, path_.fLookaheadAmount) << "the base times 0.75";
    // Clearing the flags limits the protection to one failure: the same call repeated below no
    // longer finds a proven lookahead to keep.
    EXPECT_EQ(0, path_.flags);
    EXPECT_FLOAT_EQ(150.0f, path_.fLookaheadDist) << "kept";
    EXPECT_EQ(1, path_.lookaheadNextNode);
    // Not proven any more: the next failure commits the new point.
    Path_UpdateLookaheadAmount(&path_, start, unreachable, false, 50.0f, 0, 2000.0f);
    // 2000 * 0.5625, the stronger factor used once the flags are clear.
    EXPECT_EQ(1125.0f, path_.fLookaheadAmount);
    EXPECT_EQ(0, path_.lookaheadNextNode);
    // The distance is flat: the point's height of 500 does not count.
    EXPECT_FLOAT_EQ(250.0f, path_.fLookaheadDist);
}

TEST_F(PathLookaheadTest, WalkingPastPointsTrimsThemAndProjectsTheActor)
{
    MakePath(&path_, {{{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
    const float start[3] = {0, 0, 0};
    // The update below needs a lookahead to continue from, so one is set from the start of the
    // path first.
    Path_SetLookaheadToStart(&path_, start, false);
    const float walked[3] = {150, 10, 0};
    Path_UpdateLookahead(&path_, walked, false, false, true);
    // The last live entry is a point already passed. pts[3] drops out and pts[2] takes over that
    // role, so the count falls from 4 to 3.
    EXPECT_EQ(3, path_.wPathLen) << "pts[2] at x = 100 is passed";
    EXPECT_EQ(4, path_.wOrigPathLen) << "kept for backtracking";
    // The actor is 10 beside the path; its point is the projection onto the segment, and 200 - 150
    // = 50 remains to pts[1].
    EXPECT_NEAR(150.0f, path_.vCurrPoint[0], 0.01f);
    EXPECT_NEAR(50.0f, path_.fCurrLength, 0.01f);
}

TEST_F(PathLookaheadTest, BacktrackingReturnsOntoCompletedPoints)
{
    struct Case
    {
        const char* what;
        float actorX;
        float currX;
        int pathLen;
    } cases[] = {
        {"between the two oldest points", 50, 50, 5},
        {"behind the oldest point", -50, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        path_t path;
        Path_Begin(&path);
        MakePath(&path, {{{400, 0, 0}}, {{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
        // The actor is at x = 250, between pts[2] and pts[1]. pts[3] and pts[4] are completed but
        // still stored, because wOrigPathLen stays 5.
        path.wPathLen = 3;
        path.vCurrPoint[0] = 250.0f;
        path.fCurrLength = 50.0f;
        path.lookaheadDir[0] = 1.0f;
        const float start[3] = {c.actorX, 0, 0};
        Path_BacktrackCompletedPath(&path, start);
        // Both cases bring back all five points. An actor at -50 projects to before the oldest
        // point, so its path point is held at x = 0.
        EXPECT_EQ(c.pathLen, path.wPathLen);
        EXPECT_FLOAT_EQ(c.currX, path.vCurrPoint[0]);
        EXPECT_EQ(0, path.flags & PATHFLAG_BACKTRACK_TOO_FAR);
    }
    path_t far;
    Path_Begin(&far);
    MakePath(&far, {{{900, 0, 0}}, {{800, 0, 0}}, {{0, 0, 0}}});
    far.wPathLen = 2;
    far.lookaheadDir[0] = 1.0f;
    const float start[3] = {300, 0, 0};
    Path_BacktrackCompletedPath(&far, start);
    // The cases above leave this flag clear with the actor 150 and 250 from the last live point,
    // pts[2].
    EXPECT_EQ(PATHFLAG_BACKTRACK_TOO_FAR, far.flags & PATHFLAG_BACKTRACK_TOO_FAR) << "pts[1] is 500 away";
}

TEST_F(PathLookaheadTest, ANonCodeMovePastTwoPointsRemovesOnlyTheFirst)
{
    MakePath(&path_, {{{400, 0, 0}}, {{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
    path_.fLookaheadAmount = 10.0f;
    const float before[3] = {0, 0, 0};
    const float after[3] = {250, 0, 0};
    Path_UpdateLookahead_NonCodeMove(&path_, before, after);
    // The move passes x = 100 and x = 200, yet only pts[4] goes. The path point then sits on
    // pts[3] at x = 100 and is not projected to 250.
    EXPECT_EQ(4, path_.wPathLen);
    EXPECT_FLOAT_EQ(100.0f, path_.vCurrPoint[0]);
    // An amount as small as 10 is raised to at least 1024 after such a move.
    EXPECT_GE(path_.fLookaheadAmount, 1024.0f);
}

TEST_F(PathLookaheadTest, TrimLastNodesCutsAtTheGoalEnd)
{
    struct Case
    {
        const char* what;
        int count;
        bool keepGoal;
        int pathLen;
        float goalX;
        float finalGoalX;
    } cases[] = {
        {"two points", 2, false, 3, 200, 200},
        {"two points keeping the goal", 2, true, 3, 200, 400},
        {"all but the current point", 4, false, 1, 0, 0},
        {"more than the path", 9, false, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        path_t path;
        Path_Begin(&path);
        MakePath(&path, {{{400, 0, 0}}, {{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
        // These fields get values that the trim must change, except wDodgeCount, whose -1 has to
        // survive.
        path.flags = PATHFLAG_INCOMPLETE;
        path.iPathEndTime = 5;
        path.lookaheadNextNode = 1;
        path.wDodgeCount = -1;
        Path_TrimLastNodes(&path, c.count, c.keepGoal);
        // Removing two points shifts the rest down, so the old pts[2] at x = 200 becomes pts[0]. A
        // count of 9 is limited to 4, since the current point has to remain.
        EXPECT_EQ(c.pathLen, path.wPathLen);
        EXPECT_EQ(c.pathLen, path.wOrigPathLen);
        EXPECT_FLOAT_EQ(c.goalX, path.pts[0].vOrigPoint[0]);
        // With keepGoal the path ends at 200 while vFinalGoal still names 400, so the two may
        // differ after a trim.
        EXPECT_FLOAT_EQ(c.finalGoalX, path.vFinalGoal[0]);
        // The index was 1 and two or more points went, so a plain subtraction would make it
        // negative.
        EXPECT_EQ(0, path.lookaheadNextNode);
        EXPECT_EQ(-1, path.wDodgeCount) << "a follow mark stays";
        EXPECT_EQ(0, path.flags);
        EXPECT_EQ(0, path.iPathEndTime);
    }
    // A count below 1 removes nothing.
    for (int count : {0, -3})
    {
        path_t path;
        Path_Begin(&path);
        MakePath(&path, {{{400, 0, 0}}, {{300, 0, 0}}, {{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
        path.flags = PATHFLAG_INCOMPLETE;
        // Nothing is touched here, not even PATHFLAG_INCOMPLETE, which a real trim clears.
        Path_TrimLastNodes(&path, count, false);
        EXPECT_EQ(5, path.wPathLen) << count;
        EXPECT_EQ(5, path.wOrigPathLen) << count;
        EXPECT_FLOAT_EQ(400.0f, path.pts[0].vOrigPoint[0]) << count;
        EXPECT_EQ(PATHFLAG_INCOMPLETE, path.flags) << count;
    }
}

TEST_F(PathLookaheadTest, TrimmingAwayTheNegotiationStartReleasesItsNodeOnce)
{
    g_.Add(0, 0);
    g_.Add(100, 0, 0, NODE_NEGOTIATION_BEGIN);
    g_.Install();
    MakePath(&path_, {{{200, 0, 0}}, {{100, 0, 0}}, {{50, 0, 0}}, {{0, 0, 0}}});
    // iNodeNum is a node number, while wNegotiationStartNode is an index into pts; both just
    // happen to be 1 here.
    path_.pts[1].iNodeNum = 1;
    path_.wNegotiationStartNode = 1;
    // A path with a negotiation start counts as one user of that node. MakePath does not take that
    // use, so it is set by hand.
    g_.N(1)->dynamic.userCount = 1;
    Path_TrimLastNodes(&path_, 1, false);
    EXPECT_EQ(0, g_.N(1)->dynamic.userCount) << "the start fell to index 0";
    EXPECT_EQ(0, path_.wNegotiationStartNode);
    // The index is now 0, which means no negotiation start. Neither this trim nor the clear below
    // may release the node again, or the count would drop to -1.
    Path_TrimLastNodes(&path_, 1, false);
    EXPECT_EQ(0, g_.N(1)->dynamic.userCount);
    Path_Clear(&path_);
    EXPECT_EQ(0, g_.N(1)->dynamic.userCount);
}

TEST_F(PathLookaheadTest, BackupAndRestoreRetakeTheNegotiationNode)
{
    g_.Add(0, 0);
    g_.Add(100, 0, 0, NODE_NEGOTIATION_BEGIN);
    g_.Install();
    MakePath(&path_, {{{200, 0, 0}}, {{100, 0, 0}}, {{0, 0, 0}}});
    path_.pts[1].iNodeNum = 1;
    path_.wNegotiationStartNode = 1;
    g_.N(1)->dynamic.userCount = 1;
    // The backup has to come before the clear. It holds no use of the node itself, as the count of
    // 0 after the clear shows.
    Path_Backup(&path_);
    Path_Clear(&path_);
    EXPECT_EQ(0, g_.N(1)->dynamic.userCount);
    Path_Restore(&path_);
    EXPECT_EQ(3, path_.wPathLen);
    // Restoring takes the use again, so that a later clear has one to give back.
    EXPECT_EQ(1, g_.N(1)->dynamic.userCount);
}

TEST_F(PathLookaheadTest, AGeneratedPathRestartsTheLookaheadAfterARecalculation)
{
    for (float x : {0.0f, 100.0f, 200.0f})
        g_.Add(x, 0.0f);
    g_.Chain({0, 1, 2});
    g_.Install();
    const float start[3] = {0, 0, 0};
    struct Case
    {
        int flags;
        float amountBeforeTrace;
    } cases[] = {{PATHFLAG_RECALC, 32768.0f}, {PATHFLAG_FROM_COVER, 4096.0f}};
    for (const Case& c : cases)
    {
        path_t path;
        Path_Begin(&path);
        // A leftover amount that must not survive: both flags make the new path start from a fixed
        // amount instead.
        path.fLookaheadAmount = 7.0f;
        path.flags = c.flags;
        ASSERT_EQ(1, Path_FindPathFromTo(&path, TEAM_AXIS, g_.N(0), start, g_.N(2), g_.N(2)->constant.vOrigin,
                                         1, 0));
        EXPECT_EQ(0, path.minLookAheadNodes);
        EXPECT_EQ(0, path.flags & c.flags);
        // From 32768 the increase gives 38557 and is limited to 32768; from 4096 it gives about
        // 4825.2, which stays under the limit.
        EXPECT_EQ(std::fmin(c.amountBeforeTrace * 1.1764705f + 6.4f, 32768.0f), path.fLookaheadAmount);
    }
    // A record Path_Begin never saw gets no lookahead at all.
    path_t raw = {};
    ASSERT_EQ(1,
              Path_FindPathFromTo(&raw, TEAM_AXIS, g_.N(0), start, g_.N(2), g_.N(2)->constant.vOrigin, 1, 0));
    EXPECT_EQ(0.0f, raw.fLookaheadDist);
    // The search does not depend on the lookahead: the path is still built with its three points.
    EXPECT_EQ(3, raw.wPathLen);
}
} // namespace
