// Cover nodes: the region a node faces an enemy from, attack scripts by node type, validity, the best
// cover list and its hand-out order, cover away from a danger point, and the exit and approach checks.
#include "goals_fixture.h"

#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_goal.h"
#include "ai/path_claim.h"

#include "game_script/scr_data.h"

#include <cmath>

namespace
{
// Follows the choice of cover from its parts to the whole: the yaw and distance region of a node,
// its attack script and validity, the single score terms, and then the list built from them.
// Actor_Cover_FindCoverNode stores the candidates in the actor and Actor_Cover_GetCoverNode takes
// them out one at a time, so the first must run before the second. The answers depend on the
// actor's state, enemy, goal radius and claims, which the tests change step by step. The last
// tests check leaving a node, approaching one and the arrival state that follows a path to its
// end.
class GoalsCoverTest : public GoalsTest
{
  protected:
    // A point at the distance from the node, at the yaw offset from the node's facing.
    static void AtYaw(const pathnode_t* node, float yawOffset, float dist, float* out)
    {
        // Angles are in degrees and converted here. Facing 0 points along x, and a positive offset
        // turns toward y.
        const float yaw = (node->constant.fAngle + yawOffset) * static_cast<float>(M_PI) / 180.0f;
        out[0] = node->constant.vOrigin[0] + dist * cosf(yaw);
        out[1] = node->constant.vOrigin[1] + dist * sinf(yaw);
        out[2] = node->constant.vOrigin[2];
    }
};

TEST_F(GoalsCoverTest, NodeRangesByType)
{
    struct Case
    {
        nodeType type;
        float yawOffset, dist;
        bool inRange;
    };
    // The rows come mostly in pairs that bracket a limit: 285 is inside and 284 outside, 44
    // degrees inside and 46 outside. The corner types are lopsided: left reaches from about -12 to
    // 60 degrees, right from about -60 to 14. Prone needs about 800 units, while a plain node
    // accepts a target 1 unit away.
    const Case cases[] = {
        {NODE_COVER_STAND, 0, 285, true},
        {NODE_COVER_STAND, 0, 284, false},
        {NODE_COVER_STAND, 44, 400, true},
        {NODE_COVER_STAND, 46, 400, false},
        {NODE_COVER_LEFT, -11, 400, true},
        {NODE_COVER_LEFT, -13, 400, false},
        {NODE_COVER_LEFT, 59, 400, true},
        {NODE_COVER_LEFT, 61, 400, false},
        {NODE_COVER_RIGHT, -59, 400, true},
        {NODE_COVER_RIGHT, -61, 400, false},
        {NODE_COVER_RIGHT, 13, 400, true},
        {NODE_COVER_RIGHT, 15, 400, false},
        {NODE_COVER_PRONE, 0, 799, false},
        {NODE_COVER_PRONE, 0, 801, true},
        {NODE_COVER_CROUCH_WINDOW, 9, 400, true},
        {NODE_COVER_CROUCH_WINDOW, 11, 400, false},
        {NODE_PATHNODE, 0, 1, true},
        {NODE_PATHNODE, 56, 100, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.yawOffset << " " << c.dist);
        // The node stands away from the origin, so a test that forgot to work relative to the node
        // would fail.
        pathnode_t* node = Node(c.type, 100, 200, 0, 0);
        float pos[3];
        AtYaw(node, c.yawOffset, c.dist, pos);
        pathnodeRange_t range;
        // The range must be filled for this node before it is used, since its limits depend on the
        // node's type.
        Actor_Cover_InitRange(&range, node);
        EXPECT_EQ(Actor_Cover_NodeRangeValid(pos, node, &range), c.inRange);
        nodeCount_ = 0;
    }
}

TEST_F(GoalsCoverTest, AttackScriptsAndValidity)
{
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    AnimScriptList& anim = g_scr_data.anim;
    scr_animscript_t* script = nullptr;
    pathnode_t* stand = Node(NODE_COVER_STAND, 100, 0);
    ASSERT_TRUE(Actor_Cover_GetAttackScript(self, stand, &script));
    EXPECT_EQ(script, &anim.cover_stand);
    // A turret node has no script of its own here and shares the one for crouched cover.
    pathnode_t* turret = Node(NODE_TURRET, 100, 0);
    ASSERT_TRUE(Actor_Cover_GetAttackScript(self, turret, &script));
    EXPECT_EQ(script, &anim.cover_crouch);

    pathnode_t* guard = Node(NODE_GUARD, 100, 0, 0, 0, 0x80);
    ASSERT_TRUE(Actor_Cover_GetAttackScript(self, guard, &script));
    EXPECT_EQ(script, &anim.stop);
    actor_s* enemy = Actor(TEAM_ALLIES, 500, 0);
    // Having an enemy is not enough for a guard node: the script stays at stop until
    // hasThreateningEnemy is set as well, and then changes to combat.
    SetEnemy(self, enemy->sentient);
    ASSERT_TRUE(Actor_Cover_GetAttackScript(self, guard, &script));
    EXPECT_EQ(script, &anim.stop) << "no threatening enemy yet";
    self->hasThreateningEnemy = 1;
    ASSERT_TRUE(Actor_Cover_GetAttackScript(self, guard, &script));
    EXPECT_EQ(script, &anim.combat);

    // Plain nodes: no script found, valid cover; with 0x8000, a decided null script, never cover.
    pathnode_t* plain = Node(NODE_PATHNODE, 100, 0);
    pathnode_t* flagged = Node(NODE_PATHNODE, 100, 0, 0, 0, 0x8000);
    EXPECT_FALSE(Actor_Cover_GetAttackScript(self, plain, &script));
    EXPECT_TRUE(Actor_Cover_IsValidCover(self, plain));
    EXPECT_FALSE(Actor_Cover_IsValidCover(self, flagged));
    // A node with its back to the target is no cover; one facing it in range is.
    EXPECT_TRUE(Actor_Cover_IsValidCover(self, stand));
    // Same place as the valid node, 400 units from the enemy, but turned by 180 degrees, so the
    // facing alone decides. The next node faces the right way and fails on distance, with the
    // enemy only 100 units off.
    pathnode_t* behind = Node(NODE_COVER_STAND, 100, 0, 0, 180);
    EXPECT_FALSE(Actor_Cover_IsValidCover(self, behind));
    pathnode_t* tooClose = Node(NODE_COVER_STAND, 400, 0);
    EXPECT_FALSE(Actor_Cover_IsValidCover(self, tooClose)) << "the enemy is within 285 units";
    EXPECT_EQ(Actor_Cover_MinHeightAtCover(Node(NODE_CONCEALMENT_PRONE, 0, 0)), 20.0f);
    // The height depends on the flags as well as the type: 0x8 lowers a standing node from 36 to
    // 20, the height of a prone one.
    EXPECT_EQ(Actor_Cover_MinHeightAtCover(Node(NODE_COVER_STAND, 0, 0, 0, 0, 0x8)), 20.0f);
    EXPECT_EQ(Actor_Cover_MinHeightAtCover(stand), 36.0f);
}

TEST_F(GoalsCoverTest, ScoreTermsOfOneNode)
{
    actor_s* self = Actor(TEAM_ALLIES, 0, 0);
    pathnode_t* node = Node(NODE_CONCEALMENT_STAND, 600, 0, 0, 0, 0x40);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnDistance(self, node), 0.75f);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnCoverType(self, node), 0.0f);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnPriority(self, node), 1.0f);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnEngagement(self, node), 0.0f) << "no target";
    // The node counts as seen by a player at this very moment. That costs an allied actor the
    // whole term, while the same node gives an axis actor the full 1.
    node->dynamic.inPlayerLOSTime = level.time;
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnPlayerLOS(self, node), 0.0f);
    // The team must change before the enemy is set below, since that enemy is on the allied side.
    self->sentient->eTeam = TEAM_AXIS;
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnPlayerLOS(self, node), 1.0f);

    actor_s* enemy = Actor(TEAM_ALLIES, 1100, 0);
    SetEnemy(self, enemy->sentient);
    self->engageMinFalloffDist = 100;
    self->engageMinDist = 600;
    self->engageMaxDist = 800;
    self->engageMaxFalloffDist = 1000;
    // The node is 1100 - 600 = 500 units from the enemy, short of the minimum of 600 but above the
    // falloff of 100. The score drops linearly between them: (600 - 500) / (600 - 100) = 0.2 is
    // lost, leaving 0.8.
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnEngagement(self, node), 1.0f - 100.0f / 500.0f);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnTargetDir(self, node), 1.0f) << "straight on toward the target";
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnNodeAngle(self, node), 1.0f);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnVisibility(self, node), 1.0f) << "the target has no nearest node";
    // Once the target has a nearest node, the term no longer falls back to its default of 1 and
    // gives 0 for this pair.
    enemy->sentient->pNearestNode = Node(NODE_PATHNODE, 1100, 0);
    EXPECT_FLOAT_EQ(Actor_Cover_ScoreOnVisibility(self, node), 0.0f);
}

// Three cover nodes facing an enemy far along x, at 100, 300 and 500 units from the actor.
class GoalsCoverListTest : public GoalsCoverTest
{
  protected:
    void SetUp() override
    {
        GoalsCoverTest::SetUp();
        pathnode_t* start = Node(NODE_PATHNODE, 0, 0);
        // The nodes are created out of distance order, so a list that merely followed the node
        // array would not pass as sorted. The connections below run by distance from the actor.
        far_ = Node(NODE_COVER_STAND, 500, 0);
        near_ = Node(NODE_COVER_STAND, 100, 0);
        mid_ = Node(NODE_COVER_CROUCH, 300, 0);
        Connect({start, near_, mid_, far_});
        self = Actor(TEAM_AXIS, 0, 0);
        enemy = Actor(TEAM_ALLIES, 2000, 0);
        SetEnemy(self, enemy->sentient);
        // Wide enough to hold all three nodes; the tests shrink it to leave some out.
        self->codeGoal.radius = 1000;
    }

    pathnode_t *near_, *mid_, *far_;
    actor_s* self;
    actor_s* enemy;
};

TEST_F(GoalsCoverListTest, TheCoverNodesAreHandedOutBestFirst)
{
    Actor_Cover_FindCoverNode(self);
    EXPECT_EQ(self->numCoverNodesInGoal, 3);
    // Each call removes the node it returns, so the list runs dry after three and then gives null.
    // Actor_Cover_FindBestCover builds a fresh list and starts again with the nearest.
    EXPECT_EQ(Actor_Cover_GetCoverNode(self), near_);
    EXPECT_EQ(Actor_Cover_GetCoverNode(self), mid_);
    EXPECT_EQ(Actor_Cover_GetCoverNode(self), far_);
    EXPECT_EQ(Actor_Cover_GetCoverNode(self), nullptr);
    EXPECT_EQ(Actor_Cover_FindBestCover(self), near_);
    self->eState[0] = AIS_PAIN;
    Actor_Cover_FindCoverNode(self);
    EXPECT_EQ(self->iPotentialCoverNodeCount, 0) << "only an exposed actor builds the list";
}

TEST_F(GoalsCoverListTest, TheClaimedNodeCompetesWithoutItsDistanceTerm)
{
    Path_ClaimNode(far_, self->sentient);
    // Without the distance term the claimed node scores like the others, so it falls behind them.
    EXPECT_EQ(Actor_Cover_FindBestCover(self), near_);
    // Alone, it sorts last and gets its distance term back.
    self->codeGoal.pos[0] = 500;
    self->codeGoal.radius = 50;
    EXPECT_EQ(Actor_Cover_FindBestCover(self), far_);
}

TEST_F(GoalsCoverListTest, ANodeOutsideTheGoalOrTakenIsLeftOut)
{
    actor_s* other = Actor(TEAM_AXIS, 100, 0);
    Path_ClaimNode(near_, other->sentient);
    pathnode_t* best[4] = {};
    ASSERT_EQ(Actor_Cover_FindBestCoverList(self, best, 4), 2);
    // The array is filled in rising order of score, so the best node is the last one, at count -
    // 1: mid_ is nearer than far_ and comes second.
    EXPECT_EQ(best[0], far_);
    EXPECT_EQ(best[1], mid_);
    // A radius of 350 still holds mid_ at 300 but no longer far_ at 500.
    self->codeGoal.radius = 350;
    EXPECT_EQ(Actor_Cover_FindBestCoverList(self, best, 4), 1);
    EXPECT_EQ(best[0], mid_);
}

TEST_F(GoalsCoverListTest, UsingACoverNodeClaimsItAndEntersCombat)
{
    // The list is filled first so that the count of 0 further down shows that using a node
    // discards the remaining candidates.
    Actor_Cover_FindCoverNode(self);
    EXPECT_TRUE(Actor_Cover_UseCoverNode(self, mid_));
    EXPECT_EQ(self->sentient->pClaimedNode, mid_);
    EXPECT_EQ(self->iPotentialCoverNodeCount, 0);
    EXPECT_EQ(self->eSubState[0], STATE_EXPOSED_COMBAT);
    EXPECT_TRUE(Actor_HasPath(self));
    pathnode_t* behind = Node(NODE_COVER_STAND, 200, 0, 0, 180);
    EXPECT_FALSE(Actor_Cover_UseCoverNode(self, behind));
}

TEST_F(GoalsCoverListTest, CoverFromADangerPointTakesTheBestMetricAboveZero)
{
    const float danger[3] = {-3000, 0, 0}; // too far for any blast test
    EXPECT_EQ(Actor_Cover_FindCoverFromPoint(self, danger, 256), near_);
    const dvar_s* weights[] = {ai_coverScore_distance,  ai_coverScore_engagement, ai_coverScore_visibility,
                               ai_coverScore_coverType, ai_coverScore_nodeAngle,  ai_coverScore_targetDir,
                               ai_coverScore_playerLos, ai_coverScore_priority};
    float saved[8];
    // Every weight is set to zero, which brings each node's metric to zero, and a node must score
    // above that to be chosen. The dvars are global, so their values are saved here and restored
    // after the check.
    for (int i = 0; i < 8; ++i)
    {
        saved[i] = weights[i]->current.value;
        Dvar_SetFloat(weights[i], 0.0f);
    }
    EXPECT_EQ(Actor_Cover_FindCoverFromPoint(self, danger, 256), nullptr);
    for (int i = 0; i < 8; ++i)
        Dvar_SetFloat(weights[i], saved[i]);
}

// ---- exit and approach -------------------------------------------------------------------------------

TEST_F(GoalsCoverTest, TheExitCheckUsesAtLeastTheOneHundredTwentyEightUnitLimit)
{
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    const float exitNear[3] = {0, 50, 0}, exitFar[3] = {0, 300, 0};
    EXPECT_FALSE(Actor_CheckCoverLeave(self, exitNear)) << "no path";
    self->Path.wPathLen = 1;
    EXPECT_TRUE(Actor_CheckCoverLeave(self, exitNear)) << "nothing after the start";
    // The first point after the start goes the wrong way beyond 128 units, but within 300.
    self->Path.wPathLen = 3;
    // Points are stored from the goal back to the start, so the last entry is the start and index
    // 1 is the first point after it, about 150 units away and slightly toward negative y. Both
    // exits lie toward positive y. For the near exit (50 units) the limit is 128, the point lies
    // beyond it and its direction counts. For the far exit (300 units) the limit is 300 and the
    // point is within it.
    const float points[3][3] = {{150, 400, 0}, {150, -10, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        std::copy(points[i], points[i] + 3, self->Path.pts[i].vOrigPoint);
    EXPECT_FALSE(Actor_CheckCoverLeave(self, exitNear));
    EXPECT_TRUE(Actor_CheckCoverLeave(self, exitFar));
}

TEST_F(GoalsCoverTest, TheApproachNotifyAppliesToCoverAndTurretNodesAtThePathsEnd)
{
    pathnode_t* start = Node(NODE_PATHNODE, 0, 0);
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    for (const nodeType type : {NODE_TURRET, NODE_COVER_LEFT, NODE_PATHNODE})
    {
        SCOPED_TRACE(type);
        // The actor gives up the node of the previous pass first, so the claim made below is the
        // one the check sees.
        Path_RelinquishNodeNow(self->sentient);
        pathnode_t* node = Node(type, 400, 0);
        Link(start, node);
        Path_ClaimNode(node, self->sentient);
        Actor_ClearPath(self);
        ASSERT_TRUE(Actor_FindPath(self, node->constant.vOrigin, 1, 0));
        EXPECT_EQ(Actor_CheckCoverApproach(self), type != NODE_PATHNODE);
        // While the animation script overrides the run target, the approach is refused for every
        // type, including the two that were accepted just before.
        self->arrivalInfo.animscriptOverrideRunTo = 1;
        EXPECT_FALSE(Actor_CheckCoverApproach(self));
        self->arrivalInfo.animscriptOverrideRunTo = 0;
    }
}
} // namespace

namespace
{
TEST_F(GoalsCoverTest, TheArrivalStateBleedsTheOriginErrorUntilItsScriptEnds)
{
    // The goal's node is 300 units on, beyond the 192 of a nearest node.
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 300, 0)});
    actor_s* self = Actor(TEAM_AXIS, 0, 0);
    EXPECT_TRUE(Actor_CoverArrival_Start(self, AIS_EXPOSED));
    EXPECT_EQ(self->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    EXPECT_EQ(self->eAnimMode, AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS);
    EXPECT_TRUE(self->bUseGoalWeight);
    // Unlike the start, a resume after an interruption such as pain is refused.
    EXPECT_FALSE(Actor_CoverArrival_Resume(self, AIS_PAIN));

    const float goal[3] = {300, 0, 0};
    ASSERT_TRUE(Actor_FindPath(self, goal, 1, 0));
    self->eState[0] = AIS_COVERARRIVAL;
    self->pushable = true;
    // The arrival script runs (its thread stands for one): the think keeps it rather than starting it.
    self->pAnimScriptFunc = &g_scr_data.anim.cover_arrival;
    self->AnimScriptHandle = 7;
    // An error of 8 units along x is planted. One think works off part of it: the remainder falls
    // below 8 while the actor itself moves forward from 0. The path survives as long as the script
    // runs.
    self->arrivalInfo.animscriptOverrideOriginError[0] = 8;
    EXPECT_EQ(Actor_CoverArrival_Think(self), ACTOR_THINK_DONE);
    EXPECT_EQ(self->pAnimScriptFunc, &g_scr_data.anim.cover_arrival);
    EXPECT_FALSE(self->pushable);
    EXPECT_STREQ(self->pszDebugInfo, "cover_arrival");
    EXPECT_LT(self->arrivalInfo.animscriptOverrideOriginError[0], 8.0f);
    EXPECT_GT(self->ent->r.currentOrigin[0], 0.0f);
    EXPECT_TRUE(Actor_HasPath(self));

    self->AnimScriptHandle = 0; // the script ended
    EXPECT_EQ(Actor_CoverArrival_Think(self), ACTOR_THINK_REPEAT);
    // The state change is queued for the think loop, which runs the new state in the same frame.
    ASSERT_EQ(self->transitionCount, 1u);
    EXPECT_EQ(self->StateTransitions[0].eTransition, AIS_TRANSITION_SET);
    EXPECT_EQ(self->StateTransitions[0].eState, AIS_EXPOSED);
    EXPECT_EQ(self->pAnimScriptFunc, Actor_GetStopAnim(self)) << "the stop script, not the arrival";
    EXPECT_EQ(self->eAnimMode, AI_ANIM_MOVE_CODE);
    EXPECT_FALSE(Actor_HasPath(self));
}
} // namespace
