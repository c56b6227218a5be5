// Goal tests and the code goal; the path decision toward the goal (kept paths, side moves, goal nodes,
// the wait after a failure); stopping to fight an enemy on the way; and the ease onto the path's end.
#include "goals_fixture.h"

#include "ai/actor_goal.h"
#include "ai/path_claim.h"

#include <cmath>

namespace
{
class GoalsGoalTest : public GoalsTest
{
};

// All three tests share one height limit of 80 units, up or down and inclusive, so a point
// straight above by 80.01 fails each of them however close it is on the floor. They differ in the
// horizontal limit alone.
TEST_F(GoalsGoalTest, PointTestsCompareHeightAndHorizontalDistanceApart)
{
    const float ref[3] = {100, 100, 50};
    struct Case
    {
        float dx, dy, dz;
        bool near, at, nearPoint20;
    };
    // Rows come in pairs around a limit: 30 is still near and 30.01 is not, 2 is still at and 2.01
    // is not. The last row passes near (20 of 30) and the 20-unit test exactly at its edge, but is
    // too far to be at the point.
    const Case cases[] = {
        {0, 0, 80, true, true, true},     {0, 0, 80.01f, false, false, false}, {0, 0, -80, true, true, true},
        {30, 0, 0, true, false, false},   {30.01f, 0, 0, false, false, false}, {2, 0, 0, true, true, true},
        {0, 2.01f, 0, true, false, true}, {20, 0, 79, true, false, true},
    };
    for (const Case& c : cases)
    {
        const float p[3] = {ref[0] + c.dx, ref[1] + c.dy, ref[2] + c.dz};
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
        EXPECT_EQ(Actor_PointNear(p, ref), c.near);
        EXPECT_EQ(Actor_PointAt(p, ref), c.at);
        EXPECT_EQ(Actor_PointNearPoint(p, ref, 20), c.nearPoint20);
    }
    // For a node the near limit is 15 units, half of what a plain point gets: 115 is in and 115.1
    // is out.
    pathnode_t* node = Node(NODE_PATHNODE, 100, 100, 50);
    const float on15[3] = {115, 100, 50}, off15[3] = {115.1f, 100, 50};
    EXPECT_TRUE(Actor_PointNearNode(on15, node));
    EXPECT_FALSE(Actor_PointNearNode(off15, node));

    actor_goal_s goal{};
    goal.pos[0] = 100;
    goal.pos[1] = 100;
    goal.pos[2] = 50;
    // The setters raise values that are too small, radius 0 to 4 and height 10 to 80, so a goal
    // set through them keeps a reachable size.
    Actor_SetGoalRadius(&goal, 0);
    Actor_SetGoalHeight(&goal, 10);
    EXPECT_EQ(goal.radius, 4.0f);
    EXPECT_EQ(goal.height, 80.0f);
    // The first point sits on both limits at once, 4 units across and 80 up (130 - 50). The second
    // is 4.1 across, so it misses the goal but passes once 1 unit of slack widens the radius to 5.
    const float at4[3] = {104, 100, 130}, past4[3] = {104.1f, 100, 50};
    EXPECT_TRUE(Actor_PointAtGoal(at4, &goal));
    EXPECT_FALSE(Actor_PointAtGoal(past4, &goal));
    EXPECT_TRUE(Actor_PointNearGoal(past4, &goal, 1));
}

TEST_F(GoalsGoalTest, TheCodeGoalComesFromTheScriptGoalItsEntityOrTheEnemy)
{
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    // SetGoal writes the fields directly, so radius 0 and height 10 really reach the script goal;
    // the 4 and 80 read back below come from the update of the code goal.
    SetGoal(self, 10, 20, 30, 0, 10);
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->codeGoalSrc, AI_GOAL_SRC_SCRIPT_GOAL);
    EXPECT_EQ(self->codeGoal.pos[1], 20.0f);
    EXPECT_EQ(self->codeGoal.radius, 4.0f);
    EXPECT_EQ(self->codeGoal.height, 80.0f);

    SetGoal(self, 10, 20, 30, 512);
    self->sentient->bInMeleeCharge = true;
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->codeGoal.radius, 64.0f) << "a melee charge keeps the goal tight";
    self->sentient->bInMeleeCharge = false;

    actor_s* enemy = Actor(TEAM_ALLIES, 300, 0);
    SetEnemy(self, enemy->sentient);
    // A fight distance of 2 gives a goal radius of 4, the same floor that radius 0 met above.
    self->pathEnemyFightDist = 2;
    self->useEnemyGoal = true;
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->codeGoalSrc, AI_GOAL_SRC_ENEMY);
    EXPECT_EQ(self->codeGoal.pos[0], 300.0f);
    EXPECT_EQ(self->codeGoal.radius, 4.0f);
    self->useEnemyGoal = false;

    // A goal entity of the enemy team is walked to even with a valid follow range.
    self->scriptGoalEnt.setEnt(enemy->ent);
    // The chain node stands at (500, 500), away from the enemy at (300, 0), so the x of 300
    // checked below shows that the entity and not the chain gave the position.
    self->pDesiredChainPos = Node(NODE_PATHNODE, 500, 500);
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->codeGoalSrc, AI_GOAL_SRC_SCRIPT_ENTITY_GOAL);
    EXPECT_EQ(self->codeGoal.pos[0], 300.0f);
    // The script goal still has the radius of 512 set earlier; with the melee charge over it is no
    // longer cut to 64.
    EXPECT_EQ(self->codeGoal.radius, 512.0f);

    // A friendly goal entity without a chain node: the actor stays where it is.
    actor_s* friendly = Actor(TEAM_AXIS, 700, 0);
    self->scriptGoalEnt.setEnt(friendly->ent);
    self->pDesiredChainPos = nullptr;
    // The place (5, 6) differs from the script goal at (10, 20) and the friend at (700, 0), so the
    // position read back can only be the actor's own.
    Place(self->ent, 5, 6, 0);
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->codeGoalSrc, AI_GOAL_SRC_FRIENDLY_CHAIN);
    EXPECT_EQ(self->codeGoal.pos[0], 5.0f);
    EXPECT_EQ(self->codeGoal.pos[1], 6.0f);
}

TEST_F(GoalsGoalTest, AChangedCodeGoalDropsTheRunToOverride)
{
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    SetGoal(self, 10, 0, 0, 4);
    // This first update moves the code goal from the zeroed record to x = 10, which is itself a
    // change. It has to come before the override is set, or it would drop it.
    Actor_UpdateGoalPos(self);
    self->arrivalInfo.animscriptOverrideRunTo = 1;
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->arrivalInfo.animscriptOverrideRunTo, 1);
    // One unit of movement, 10 to 11, is enough to count as a new goal.
    SetGoal(self, 11, 0, 0, 4);
    Actor_UpdateGoalPos(self);
    EXPECT_EQ(self->arrivalInfo.animscriptOverrideRunTo, 0);
}

TEST_F(GoalsGoalTest, AtGoalNeedsTheClaimedNodeUnlessItIsKept)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 10, 0);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    // The goal point stays at the origin. With radius 64 the actor is inside it in every step
    // here, so what changes the answer is the claimed node.
    self->codeGoal.radius = 64;
    EXPECT_TRUE(Actor_IsAtGoal(self));
    Path_ClaimNode(node, self->sentient);
    EXPECT_TRUE(Actor_IsAtGoal(self)) << "near the claimed node (within 15)";
    // Now 10 units from the goal but 20 from the node at x = 10, past the 15 allowed. Keeping the
    // claimed node lifts the node condition, and the same spot counts as at the goal again.
    Place(self->ent, -10, 0);
    EXPECT_FALSE(Actor_IsAtGoal(self));
    self->keepClaimedNode = 1;
    EXPECT_TRUE(Actor_IsAtGoal(self));
    EXPECT_TRUE(Actor_AtClaimNode(self) == false);
    // The distance given is inclusive: the node is exactly 20 away, so 20 passes and 19 fails.
    EXPECT_TRUE(Actor_NearClaimNode(self, 20));
    EXPECT_FALSE(Actor_NearClaimNode(self, 19));
}

// ---- path finding ------------------------------------------------------------------------------------

TEST_F(GoalsGoalTest, AnActorAtItsGoalNeedsNoPathUnlessApproachingAMeleeSpot)
{
    Node(NODE_PATHNODE, 0, 0);
    actor_s* self = Actor(TEAM_AXIS, 10, 0);
    self->codeGoal.radius = 50;
    // The result is true both when no path is needed and when one is found, so a caller must ask
    // Actor_HasPath to tell the two apart.
    EXPECT_TRUE(Actor_FindPathToGoalDirectInternal(self));
    EXPECT_FALSE(Actor_HasPath(self));
    self->meleeAttackDist = 64;
    EXPECT_TRUE(Actor_FindPathToGoalDirectInternal(self));
    EXPECT_TRUE(Actor_HasPath(self));
}

TEST_F(GoalsGoalTest, ASideMoveShiftsTheGoalWithinTheRadiusLessFifteen)
{
    struct Case
    {
        float radius, sideMove, expectedY;
    };
    const Case cases[] = {
        {100, 200, -85}, // clamped to 100 - 15, to the right of the lookahead
        {100, -30, 30},  // the left
        {15, 200, 0},    // no room for a side move
        {100, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sideMove);
        // Restarts the graph in the same slots, so each case sees the same two nodes instead of
        // adding copies. The actor is a new one each time and brings no path from the case before.
        nodeCount_ = 0;
        Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 1000, 0)});
        actor_s* self = Actor(TEAM_AXIS, 0, 0);
        self->codeGoal.pos[0] = 1000;
        self->codeGoal.radius = c.radius;
        self->sideMove = c.sideMove;
        // The actor has no path yet, so the direction that the side move is measured from is set
        // by hand. Facing +x, right is -y, which is why a positive side move gives a negative y.
        self->Path.lookaheadDir[0] = 1;
        ASSERT_TRUE(Actor_FindPathToGoalDirectInternal(self));
        EXPECT_FLOAT_EQ(self->Path.vFinalGoal[0], 1000.0f);
        EXPECT_FLOAT_EQ(self->Path.vFinalGoal[1], c.expectedY);
    }
}

TEST_F(GoalsGoalTest, AnExistingPathToTheGoalIsKept)
{
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 300, 0)});
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    const float goal[3] = {300, 0, 0};
    ASSERT_TRUE(Actor_FindPath(self, goal, 1, 0));
    // The mark survives when the path is reused: a goal 1 unit from the path's end keeps it, while
    // one 40 units to the side leads to a new search that moves the final goal.
    self->Path.iPathTime = 1234; // a mark a new search would not leave
    const float nearGoal[3] = {301, 0, 0};
    EXPECT_TRUE(Actor_FindPath(self, nearGoal, 1, 0));
    EXPECT_EQ(self->Path.iPathTime, 1234);
    const float other[3] = {300, 40, 0};
    EXPECT_TRUE(Actor_FindPath(self, other, 1, 0));
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[1], 40.0f);
}

TEST_F(GoalsGoalTest, AGoalNodeLeftOutOfSearchesIsReplacedByANearbyNode)
{
    pathnode_t* start = Node(NODE_PATHNODE, 0, 0);
    // Spawnflag 1 becomes the 0x100000 bit of the base node's type in Install. The only other node
    // is 1000 units away, so there is nothing to stand in for this one until a node is added 100
    // units from it.
    pathnode_t* hidden = Node(NODE_COVER_STAND, 1000, 0, 0, 0, 1);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    EXPECT_FALSE(Actor_FindPathToNode(self, hidden, 0)) << "no other node within 192 units";
    pathnode_t* nearby = Node(NODE_PATHNODE, 1100, 0);
    // The sole route to the substitute runs through the hidden node, so the flag bars it as a goal
    // but not as a step on the way.
    Connect({start, hidden, nearby});
    EXPECT_TRUE(Actor_FindPathToNode(self, hidden, 0));
    // Points are stored from the goal back to the start, so index 0 is the far end of the path.
    EXPECT_EQ(self->Path.pts[0].iNodeNum, Index(nearby));
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[0], 1100.0f);
}

TEST_F(GoalsGoalTest, AFailedSearchWaitsHalfASecondBeforeTheNext)
{
    actor_s* self = Actor(TEAM_AXIS, 0, 0); // no node anywhere: every search fails
    self->codeGoal.pos[0] = 1000;
    EXPECT_FALSE(Actor_FindPathToGoalDirect(self));
    EXPECT_EQ(self->pathWaitTime, level.time + 500);
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 1000, 0)});
    // The actor does not move; Place is called because it also marks the nearest node as stale,
    // and the earlier lookup was made when the graph was empty.
    Place(self->ent, 0, 0);
    // The wait ends at 1000 + 500 = 1500. At 1499 the search is still refused although a route now
    // exists, and at 1500 it runs.
    level.time += 499;
    EXPECT_FALSE(Actor_FindPathToGoalDirect(self));
    EXPECT_FALSE(Actor_HasPath(self));
    level.time += 1;
    EXPECT_TRUE(Actor_FindPathToGoalDirect(self));
    EXPECT_TRUE(Actor_HasPath(self));
}

TEST_F(GoalsGoalTest, ThePathDecisionWalksToTheGoalAndClaimsItsCoverNode)
{
    pathnode_t* cover = Node(NODE_COVER_STAND, 600, 0, 0, 0);
    Link(Node(NODE_PATHNODE, 0, 0), cover);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    SetGoal(self, 600, 0, 0, 64);
    self->scriptGoal.node = cover;
    Actor_FindPathToGoal(self);
    EXPECT_TRUE(self->goalPosChanged);
    ASSERT_TRUE(Actor_HasPath(self));
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[0], 600.0f);
    EXPECT_EQ(self->sentient->pClaimedNode, cover);
    // A second decision with the same input must leave the change flag clear, since the claim made
    // by the first one would otherwise look like a new goal on each call.
    Actor_FindPathToGoal(self);
    EXPECT_FALSE(self->goalPosChanged) << "the goal and the node are unchanged";
}

// ---- stopping to fight -------------------------------------------------------------------------------

TEST_F(GoalsGoalTest, SegmentClosenessMeasuresBeyondTheEndOrAcross)
{
    const float end[3] = {100, 0, 0};
    const float dir[2] = {1, 0};
    struct Case
    {
        float x, y;
        bool close;
    };
    // The segment runs from (0, 0) to the end at (100, 0); the maximum distance is 10.
    const Case cases[] = {{50, 9, true},   {50, 10, false}, {105, 5, true},
                          {108, 8, false}, {0, 0, false},   {-5, 0, false}};
    for (const Case& c : cases)
    {
        const float p[3] = {c.x, c.y, 0};
        EXPECT_EQ(Actor_IsCloseToSegment(p, end, 100, dir, 100), c.close) << c.x << " " << c.y;
    }
}

// Each test starts with an actor on a straight path of 1000 units and an opponent on the other
// team, who is no enemy until SetEnemy is called.
class GoalsStopTest : public GoalsTest
{
  protected:
    void SetUp() override
    {
        GoalsTest::SetUp();
        Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 1000, 0)});
        self = Actor(TEAM_AXIS, 0, 0);
        enemy = Actor(TEAM_ALLIES, 0, 0);
        self->pathEnemyFightDist = 2000;
        self->pathEnemyLookahead = 50;
        self->codeGoal.pos[0] = 1000;
        self->codeGoal.radius = 16;
        const float goal[3] = {1000, 0, 0};
        Actor_FindPath(self, goal, 1, 0);
        // The lookahead of a straight path reaches its end; here it stands 200 units on, as a bend ahead
        // would leave it, 800 short of the goal point.
        self->Path.fLookaheadDist = 200;
        self->Path.lookaheadNextNode = 0;
        self->Path.fLookaheadDistToNextNode = 800;
    }

    actor_s* self;
    actor_s* enemy;
};

TEST_F(GoalsStopTest, AnEnemySeenWithinTheLookaheadStopsTheActor)
{
    Place(enemy->ent, 150, 0);
    SetEnemy(self, enemy->sentient);
    // The second argument decides whether stopping also switches the actor to its enemy goal: with
    // false the answer is the same but useEnemyGoal stays clear.
    EXPECT_TRUE(Actor_CheckStop(self, false, nullptr, true));
    EXPECT_FALSE(self->useEnemyGoal);
    EXPECT_TRUE(Actor_CheckStop(self, true, nullptr, true));
    EXPECT_TRUE(self->useEnemyGoal) << "the actor switches to its enemy goal";
    // Only the cached visibility changes here; the last time of sight still holds the current time
    // from the first call. A recent sighting is therefore not enough to stop the actor.
    SetEnemy(self, enemy->sentient, false);
    self->useEnemyGoal = false;
    EXPECT_FALSE(Actor_CheckStop(self, true, nullptr, true)) << "an unseen enemy does not stop it";
}

TEST_F(GoalsStopTest, WithoutAPathBeforeTheEnemyMayBeFartherFromThePath)
{
    // 250 units beside the path's far part: beyond the lookahead, within 50 + 256 of the path.
    Place(enemy->ent, 600, 250);
    SetEnemy(self, enemy->sentient);
    // The same point as the path's lookahead, 200 units on. The enemy is 250 from the stretch
    // between 200 and 1000, which fails the limit of 50 and passes the one of 306.
    const float lookahead[3] = {200, 0, 0};
    EXPECT_FALSE(Actor_IsAlongPath(self, enemy->ent->r.currentOrigin, lookahead, true));
    EXPECT_TRUE(Actor_IsAlongPath(self, enemy->ent->r.currentOrigin, lookahead, false));
    EXPECT_TRUE(Actor_CheckStop(self, true, nullptr, false));
    EXPECT_TRUE(self->useEnemyGoal);
    EXPECT_EQ(self->codeGoalSrc, AI_GOAL_SRC_ENEMY);
}

// ---- path ends ---------------------------------------------------------------------------------------

TEST_F(GoalsStopTest, TheEndEaseStartsAQuarterSecondAwayAndLandsAfterHalfASecond)
{
    for (const float distance : {50.0f, 51.0f})
    {
        SCOPED_TRACE(distance);
        // The pass at 50 units ends with the clock at 1500, so it is set back for the next one.
        level.time = 1000;
        Place(self->ent, 1000 - distance, 0);
        const float goal[3] = {1000, 0, 0};
        // Without this the path from SetUp, which has the same goal, would be kept along with its
        // altered lookahead.
        Actor_ClearPath(self);
        ASSERT_TRUE(Actor_FindPath(self, goal, 1, 0));
        self->Path.iPathEndTime = 0;
        self->Physics.vVelocity[0] = 200; // a quarter second covers 50 units
        Actor_PathEndActions(self);
        if (distance > 50)
        {
            EXPECT_EQ(self->Path.iPathEndTime, 0);
            continue;
        }
        // The ease lasts 500 ms from the current 1000. Its first step covers 0.1 x 1.9 = 0.19 of
        // the way, 9.5 of the 50 units.
        ASSERT_EQ(self->Path.iPathEndTime, 1500);
        EXPECT_FLOAT_EQ(self->Physics.vWishDelta[0], 0.19f * distance); // t = 0.1: t (2 - t)
        // At the end time the whole remaining distance is asked for in one step and the path is
        // cleared. It is still the full 50 because nothing in the test moves the actor by its wish
        // delta.
        level.time = 1500;
        Actor_PathEndActions(self);
        EXPECT_FALSE(Actor_HasPath(self));
        EXPECT_EQ(self->Path.iPathEndTime, 0);
        EXPECT_FLOAT_EQ(self->Physics.vWishDelta[0], distance);
    }
}

TEST_F(GoalsStopTest, AnActorInTheAirStartsNoEase)
{
    Place(self->ent, 990, 0);
    // Undoes both signs of standing that the fixture gives an actor, the ground plane and ground
    // entity 1022.
    self->Physics.bHasGroundPlane = 0;
    self->Physics.groundEntNum = 1023;
    EXPECT_TRUE(Actor_SkipPathEndActions(self));
    Actor_PathEndActions(self);
    EXPECT_EQ(self->Path.iPathEndTime, 0);
}

TEST_F(GoalsStopTest, StopSoonOncePerApproachAndRunOnceWhenLeaving)
{
    // The distance is stored squared, so the limit is 100 units from the end at x = 1000. 950, 960
    // and 910 are inside and keep the mark set, 880 is 120 away and clears it, and 920 sets it
    // again.
    self->Path.pathEndAnimDistSq = 100 * 100;
    const struct
    {
        float x;
        int notified;
    } steps[] = {{850, 0}, {950, 1}, {960, 1}, {910, 1}, {880, 0}, {870, 0}, {920, 1}};
    for (const auto& s : steps)
    {
        Place(self->ent, s.x, 0);
        Actor_PathEndActions(self);
        EXPECT_EQ(self->Path.pathEndAnimNotified, s.notified) << s.x;
        EXPECT_EQ(self->Path.iPathEndTime, 0) << "the anim scripts end the path themselves";
    }
}
} // namespace

namespace
{
TEST_F(GoalsGoalTest, AGoalWithAVolumeIsReachedOnlyInsideIt)
{
    gentity_s* volume = Spawn("info_volume");
    volume->r.svFlags |= 0x20; // touched inside a cylinder of its maxs
    volume->r.maxs[0] = volume->r.maxs[1] = 50;
    volume->r.maxs[2] = 100;
    Place(volume, 100, 0);
    actor_goal_s goal{};
    goal.radius = 200;
    goal.height = 80;
    // The volume reaches 50 units around x = 100. The point at 30 is within the goal's radius of
    // 200 but 70 from the volume's centre; the one at 90 is 10 from the centre and 10 up, inside
    // both.
    const float inRadiusOnly[3] = {30, 0, 0}, inBoth[3] = {90, 0, 10};
    EXPECT_TRUE(Actor_PointAtGoal(inRadiusOnly, &goal));
    goal.volume = volume;
    EXPECT_FALSE(Actor_PointAtGoal(inRadiusOnly, &goal));
    EXPECT_TRUE(Actor_PointAtGoal(inBoth, &goal));
}
} // namespace

namespace
{
TEST_F(GoalsGoalTest, ARunToThatFindsNoPathRestoresTheOldPathAndDropsTheOverride)
{
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 300, 0)});
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    const float goal[3] = {300, 0, 0};
    ASSERT_TRUE(Actor_FindPath(self, goal, 1, 0));
    self->arrivalInfo.animscriptOverrideRunTo = 1;
    self->arrivalInfo.arrivalNotifyRequested = 1;
    // The run-to place lies short of the path's goal at 300, so a final goal of 200 shows which
    // path the actor holds, now and after the failed attempt.
    self->arrivalInfo.animscriptOverrideRunToPos[0] = 200;
    Actor_TryPathToArrivalPos(self);
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[0], 200.0f);
    EXPECT_EQ(self->arrivalInfo.animscriptOverrideRunTo, 1);

    // No node lies near a run-to place far off the graph, so no path leads there.
    self->arrivalInfo.animscriptOverrideRunToPos[0] = 5000;
    Actor_TryPathToArrivalPos(self);
    ASSERT_TRUE(Actor_HasPath(self));
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[0], 200.0f) << "the path before the attempt";
    EXPECT_EQ(self->arrivalInfo.animscriptOverrideRunTo, 0);
    EXPECT_EQ(self->arrivalInfo.arrivalNotifyRequested, 0);
}

TEST_F(GoalsGoalTest, ARecalculatedPathKeepsItsGoalAndIsMarked)
{
    pathnode_t* middle = Node(NODE_PATHNODE, 100, 0);
    Connect({Node(NODE_PATHNODE, 0, 0), middle, Node(NODE_PATHNODE, 300, 0)});
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    // The goal is 20 units beside its node and so takes a point of its own: goal, node at 300,
    // middle and start make four. From x = 100 the start node drops out and three remain.
    const float goal[3] = {300, 20, 0};
    ASSERT_TRUE(Actor_FindPath(self, goal, 0, 0));
    ASSERT_EQ(self->Path.wPathLen, 4);
    Place(self->ent, 100, 0);
    Actor_RecalcPath(self);
    ASSERT_TRUE(Actor_HasPath(self));
    EXPECT_FLOAT_EQ(self->Path.vFinalGoal[1], 20.0f);
    ASSERT_EQ(self->Path.wPathLen, 3) << "the goal, its node and the node where the actor stands now";
    EXPECT_EQ(self->Path.pts[2].iNodeNum, Index(middle));
    EXPECT_TRUE(self->Path.flags & PATHFLAG_RECALC);
    EXPECT_FALSE(self->Path.flags & PATHFLAG_ALLOW_NEGOTIATION);
    EXPECT_FALSE(Actor_MayReacquireMove(self)) << "a path with no trim";
    // The path itself is untouched; a trim that is not zero is all that changes the answer.
    self->TrimInfo.iDelta = 1;
    EXPECT_TRUE(Actor_MayReacquireMove(self));
}
} // namespace
