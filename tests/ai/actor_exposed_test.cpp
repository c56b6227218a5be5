// The exposed state's hand-overs and sub-state choices, its lock-goal, stop-moving and non-combat rules,
// the reacquire moves, and the pain and death flows run through the state stack.
#include "ai/actor.h"
#include "ai/actor_goal.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "tests/ai/actor_states_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace
{

// Drives the exposed state of a human actor, and the pain and death states above it, by calling
// their functions directly and reading the outcome from the actor's own fields. Every test starts
// with an axis soldier at the origin and an allied enemy at x = 400 on the grid. The pain and
// death fixtures add a team mate, whose knowledge of the enemy shows when the team was told, and
// enter their state by asking for it and then running the state transitions. Most tests send one
// actor through a table of cases, so each pass has to set again whatever the pass before may have
// changed.
class ActorExposedTest : public ActorStatesTest
{
  protected:
    void SetUp() override
    {
        ActorStatesTest::SetUp();
        UseGrid();
        a = Soldier(0, TEAM_AXIS, 0.0f, 0.0f);
        enemy = Soldier(1, TEAM_ALLIES, 400.0f, 0.0f);
    }
    // The level's goal and the code goal the think copies from it.
    static void SetGoals(actor_s* who, float x, float y, float z, float radius)
    {
        // Setting the code goal alone would not last, because the next think would write the
        // script goal over it.
        SetGoal(&who->scriptGoal, x, y, z, radius);
        SetGoal(&who->codeGoal, x, y, z, radius);
    }
    actor_s* a = nullptr;
    actor_s* enemy = nullptr;
};

TEST_F(ActorExposedTest, ThinkHandsOverToMoreUrgentStatesUnlessFlashBanged)
{
    gentity_s* grenade = Grenade(nullptr, 100.0f, 0.0f);
    gentity_s* turret = Spawn("misc_turret");
    // A queued state goes with a repeated think, so that the new state acts at once; with nothing
    // queued the think is done. The grenade wins over the bad place, and a flash-bang holds back
    // both.
    const struct
    {
        const char* name;
        bool grenade, flash;
        ai_badplace_t badPlace;
        int turretActive; // -1 none
        ai_state_t queued;
        actor_think_result_t result;
    } cases[] = {
        {"grenade", true, false, AI_BADPLACE_NONE, -1, AIS_GRENADE_RESPONSE, ACTOR_THINK_REPEAT},
        {"grenade, flashed", true, true, AI_BADPLACE_NONE, -1, AIS_INVALID, ACTOR_THINK_DONE},
        {"bad place", false, false, AI_BADPLACE_REALLYBAD, -1, AIS_BADPLACE_FLEE, ACTOR_THINK_REPEAT},
        {"bad place, flashed", false, true, AI_BADPLACE_NORMAL, -1, AIS_INVALID, ACTOR_THINK_DONE},
        {"grenade before bad place", true, false, AI_BADPLACE_NORMAL, -1, AIS_GRENADE_RESPONSE,
         ACTOR_THINK_REPEAT},
        {"free turret", false, false, AI_BADPLACE_NONE, 0, AIS_TURRET, ACTOR_THINK_REPEAT},
        {"turret in use", false, false, AI_BADPLACE_NONE, 1, AIS_INVALID, ACTOR_THINK_DONE},
    };
    for (const auto& c : cases)
    {
        // Drops the transition queued by the case before, so that the queued state read below
        // comes from this think.
        a->transitionCount = 0;
        a->pGrenade.setEnt(c.grenade ? grenade : nullptr);
        a->flashBanged = c.flash;
        a->aiBadPlace = c.badPlace;
        // Set in every case, since the think clears the pointer when it finds the turret in use.
        a->pTurret = c.turretActive < 0 ? nullptr : turret;
        // Both -1 and 0 give an inactive turret; they differ in whether the actor points at it.
        turret->active = static_cast<uint8_t>(c.turretActive > 0);
        EXPECT_EQ(Actor_Exposed_Think(a), c.result) << c.name;
        EXPECT_EQ(Queued(a), c.queued) << c.name;
        if (c.flash)
        {
            EXPECT_EQ(Sub(a), STATE_EXPOSED_FLASHBANGED) << c.name;
            EXPECT_EQ(a->pAnimScriptFunc, &Human().flashed) << c.name;
            EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE) << c.name;
        }
        if (c.turretActive == 1)
        {
            EXPECT_EQ(a->pTurret, nullptr) << "a turret in use is forgotten";
        }
    }
}

TEST_F(ActorExposedTest, SubStateFollowsFlashTargetSightAndTheReacquireMove)
{
    // The flash comes first, even with an enemy in plain sight, and then the lack of a target.
    // After the flash, sight alone decides between combat and non-combat, whereas an actor already
    // in combat stays there unseen. A reacquire move goes on while it has a path, no pile-up and
    // no enemy in sight, and each of its ends leads to combat.
    const struct
    {
        const char* name;
        bool flash, target, visible, path, pileUp;
        ai_substate_t from, to;
        bool startTimeSet;
    } cases[] = {
        {"flash first", true, true, true, false, false, STATE_EXPOSED_COMBAT, STATE_EXPOSED_FLASHBANGED,
         false},
        {"no target", false, false, false, false, false, STATE_EXPOSED_COMBAT, STATE_EXPOSED_NONCOMBAT,
         false},
        {"flash over, unseen", false, true, false, false, false, STATE_EXPOSED_FLASHBANGED,
         STATE_EXPOSED_NONCOMBAT, false},
        {"flash over, seen", false, true, true, false, false, STATE_EXPOSED_FLASHBANGED, STATE_EXPOSED_COMBAT,
         false},
        {"noncombat, seen", false, true, true, false, false, STATE_EXPOSED_NONCOMBAT, STATE_EXPOSED_COMBAT,
         false},
        {"noncombat, unseen", false, true, false, false, false, STATE_EXPOSED_NONCOMBAT,
         STATE_EXPOSED_NONCOMBAT, false},
        {"reacquire going on", false, true, false, true, false, STATE_EXPOSED_REACQUIRE_MOVE,
         STATE_EXPOSED_REACQUIRE_MOVE, false},
        {"reacquire, path gone", false, true, false, false, false, STATE_EXPOSED_REACQUIRE_MOVE,
         STATE_EXPOSED_COMBAT, false},
        {"reacquire, piled up", false, true, false, true, true, STATE_EXPOSED_REACQUIRE_MOVE,
         STATE_EXPOSED_COMBAT, false},
        {"reacquire, enemy in sight", false, true, true, true, false, STATE_EXPOSED_REACQUIRE_MOVE,
         STATE_EXPOSED_COMBAT, true},
        {"combat stays", false, true, false, false, false, STATE_EXPOSED_COMBAT, STATE_EXPOSED_COMBAT, false},
    };
    for (const auto& c : cases)
    {
        a->flashBanged = c.flash;
        a->sentient->targetEnt.setEnt(c.target ? enemy->ent : nullptr);
        Sight(a, enemy, c.visible);
        // The gun's flash tag this frame, chest high and pointing at the enemy, as the model would place it.
        a->muzzleInfo.time = level.time;
        a->muzzleInfo.pos[0] = 0.0f;
        a->muzzleInfo.pos[1] = 0.0f;
        a->muzzleInfo.pos[2] = 48.0f;
        a->muzzleInfo.dir[0] = 1.0f;
        a->muzzleInfo.dir[1] = 0.0f;
        a->muzzleInfo.dir[2] = 0.0f;
        // Removes the path a former case may have left, or the row with the path gone would still
        // find one.
        a->Path.wPathLen = 0;
        if (c.path)
            GivePath(a, 200.0f, 0.0f);
        a->pPileUpActor = c.pileUp ? enemy : nullptr;
        // Zero marks a start time nobody touched. Of all the rows, just the reacquire move that
        // ends by seeing the enemy stamps the current time.
        a->exposedStartTime = 0;
        Actor_SetSubState(a, c.from);
        Actor_Exposed_DecideSubState(a);
        EXPECT_EQ(Sub(a), c.to) << c.name;
        EXPECT_EQ(a->exposedStartTime, c.startTimeSet ? level.time : 0) << c.name;
    }
}

// The reaction window of the exposed combat and the fixed node's grace hold from the start time for their
// spans, whatever the start and the span: both may come from a save or from script, far off either way.
TEST_F(ActorExposedTest, TheReactionWindowAndTheFixedNodeGraceHoldForFarOffTimes)
{
    // The time is 10000 here. A start of 9000 with a span of 5000 ends at 14000 and is running;
    // 5000 with 5000 ends exactly at 10000 and is over, so the end is exclusive. INT_MAX plus 5000
    // does not fit an int and still has to count as running, while INT_MIN plus INT_MAX is -1,
    // long past.
    const struct
    {
        const char* name;
        int start, duration;
        bool reacting;
    } windows[] = {
        {"never started", INT_MIN, 5000, false},
        {"running", 9000, 5000, true},
        {"just ended", 5000, 5000, false},
        {"never started, negative span", INT_MIN, -1090514040, false},
        {"far ahead", INT_MAX, 5000, true},
        {"far ahead, longest span", INT_MAX, INT_MAX, true},
        {"long ago, longest span", INT_MIN, INT_MAX, false},
    };
    // The sub-state and the state are settled first, so that a row expecting no reaction gets its
    // answer from the times.
    Actor_SetSubState(a, STATE_EXPOSED_COMBAT);
    ASSERT_EQ(Top(a), AIS_EXPOSED);
    for (const auto& w : windows)
    {
        a->exposedStartTime = w.start;
        a->exposedDuration = w.duration;
        EXPECT_EQ(Actor_IsReactingToEnemyDuringReacquireMove(a), w.reacting) << w.name;
    }

    // On a fixed node, a start time within the grace keeps the start; a start past it is moved to now.
    const struct
    {
        const char* name;
        int start, after;
    } graces[] = {
        {"within", 9000, 9000},
        {"past", 7999, 10000},
        {"far ahead", INT_MAX, INT_MAX},
        {"never started", INT_MIN, 10000},
    };
    // A start of 9000 is 1000 ms old and stays. One of 7999 is 2001 ms old and moves to 10000.
    // INT_MAX lies ahead of now and stays, while INT_MIN counts as long past, although its
    // distance from now does not fit an int.
    for (const auto& g : graces)
    {
        a->fixedNode = true;
        // After the first pass this holds the combat script; clearing it lets every pass begin
        // alike.
        a->pAnimScriptFunc = nullptr;
        a->exposedStartTime = g.start;
        Actor_AnimCombat(a);
        EXPECT_EQ(a->exposedStartTime, g.after) << g.name;
    }
}

TEST_F(ActorExposedTest, LockGoalReturnsToCodeMovementOutsideTheShrunkGoal)
{
    // The rows fit a goal shrunk by 32 units. A radius of 100 leaves 68, so 60 is inside and 70
    // outside; a radius of 30 leaves nothing, so even its centre counts as outside. The switch
    // needs a full 1000 ms since the actor might move, and a kept node, an enemy goal or the
    // angle-delta mode prevents it.
    const struct
    {
        const char* name;
        float radius, dist;
        ai_animmode_t mode;
        int sinceMayMove;
        bool keep, enemyGoal, switched;
    } cases[] = {
        {"small goal always unlocks", 30.0f, 0.0f, AI_ANIM_USE_BOTH_DELTAS, 1000, false, false, true},
        {"inside the margin", 100.0f, 60.0f, AI_ANIM_USE_BOTH_DELTAS, 1000, false, false, false},
        {"outside the margin", 100.0f, 70.0f, AI_ANIM_USE_BOTH_DELTAS, 1000, false, false, true},
        {"delay not passed", 30.0f, 0.0f, AI_ANIM_USE_BOTH_DELTAS, 999, false, false, false},
        {"kept on its node", 30.0f, 0.0f, AI_ANIM_USE_BOTH_DELTAS, 1000, true, false, false},
        {"enemy goal", 30.0f, 0.0f, AI_ANIM_USE_BOTH_DELTAS, 1000, false, true, false},
        {"angle deltas", 30.0f, 0.0f, AI_ANIM_USE_ANGLE_DELTAS, 1000, false, false, false},
    };
    for (const auto& c : cases)
    {
        // The actor stays at the origin and the goal moves instead. The code goal is enough here,
        // as no think runs that would copy over it.
        SetGoal(&a->codeGoal, c.dist, 0.0f, 0.0f, c.radius);
        a->eAnimMode = c.mode;
        // Any mode but 0, so that the drop to 0 on a switch shows.
        a->moveMode = 2;
        a->mayMoveTime = level.time - c.sinceMayMove;
        a->keepClaimedNode = c.keep;
        a->useEnemyGoal = c.enemyGoal;
        Actor_Exposed_CheckLockGoal(a);
        EXPECT_EQ(a->eAnimMode == AI_ANIM_MOVE_CODE && a->moveMode == 0, c.switched) << c.name;
        // Without a switch the anim mode has to come through untouched, not merely differ from
        // code movement.
        if (!c.switched)
        {
            EXPECT_EQ(a->eAnimMode, c.mode) << c.name;
        }
    }
}

TEST_F(ActorExposedTest, StopMovingWhenBlockedAtTheNodeOrWellInsideTheGoal)
{
    pathnode_t node{};
    node.constant.vOrigin[0] = 200.0f;
    // A pile-up stops the actor wherever it is, while a path ending outside the goal keeps it
    // going even at 190, well inside. With a claimed node the distance to the node counts: 1 unit
    // stops, 10 units do not. With a kept node or none, the shrunk goal of 64 - 32 = 32 units
    // counts: 175 is 25 from the centre and stops, 165 is 35 away and runs on.
    const struct
    {
        const char* name;
        float x;     // actor position along the path
        float goalX; // final goal of the path
        bool claimed, keep, pileUp, expected;
    } cases[] = {
        {"piled up", 0.0f, 500.0f, false, false, true, true},
        {"path ends outside the goal", 190.0f, 500.0f, false, false, false, false},
        {"at the claimed node", 199.0f, 200.0f, true, false, false, true},
        {"short of the claimed node", 190.0f, 200.0f, true, false, false, false},
        {"kept node: inside the shrunk goal", 175.0f, 200.0f, true, true, false, true},
        {"no node: inside the shrunk goal", 175.0f, 200.0f, false, false, false, true},
        {"no node: in the buffer", 165.0f, 200.0f, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        // The path is found from the start and walked along to x.
        a->Path.wPathLen = 0;
        Place(a->ent, 0.0f, 0.0f, 0.0f);
        SetGoals(a, 200.0f, 0.0f, 0.0f, 64.0f); // buffer 32
        GivePath(a, c.goalX, 0.0f);
        Place(a->ent, c.x, 0.0f, 0.0f);
        // The node carries nothing but its position, 200 on the x axis, which is the centre of the
        // goal as well.
        a->sentient->pClaimedNode = c.claimed ? &node : nullptr;
        a->keepClaimedNode = c.keep;
        a->pPileUpActor = c.pileUp ? enemy : nullptr;
        EXPECT_EQ(Actor_Exposed_CheckStopMovingAndStartCombat(a), c.expected) << c.name;
    }
}

TEST_F(ActorExposedTest, CombatStopsItsMoveOnceTheEnemyIsSeenNearTheGoal)
{
    // The enemy is both target and in sight; the second half of the test takes the sight away and
    // keeps the target.
    Target(a, enemy, true);
    SetGoals(a, 10.0f, 0.0f, 0.0f, 64.0f);
    // The actor stands 10 units from the goal's centre, inside the shrunk goal. It needs a path
    // first, or the later check that it has none would prove nothing.
    GivePath(a, 10.0f, 0.0f);
    Actor_SetSubState(a, STATE_EXPOSED_COMBAT);
    EXPECT_EQ(Actor_Exposed_Think(a), ACTOR_THINK_DONE);
    EXPECT_STREQ(a->pszDebugInfo, "exposed_combat");
    EXPECT_FALSE(Actor_HasPath(a));
    EXPECT_EQ(a->pAnimScriptFunc, &Human().combat);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY);

    // Unseen, the actor keeps running to its goal.
    Sight(a, enemy, false);
    SetGoals(a, 300.0f, 0.0f, 0.0f, 64.0f);
    GivePath(a, 300.0f, 0.0f);
    // The actor is now 300 units from the centre of its goal and cannot see the enemy, so the path
    // survives the think.
    Actor_Exposed_Think(a);
    EXPECT_TRUE(Actor_HasPath(a));
    EXPECT_EQ(a->moveMode, 3);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY_OR_MOTION);
}

TEST_F(ActorExposedTest, CombatAtAnAttackNodeFacesTheGoalWhileTheEnemyIsLongUnseen)
{
    // A standing cover node to attack from, facing the enemy, who is in its range.
    pathnode_t node{};
    node.constant.type = NODE_COVER_STAND;
    node.constant.forward[0] = 1.0f;
    node.constant.spawnflags = 0x8000;
    a->sentient->pClaimedNode = &node;
    Target(a, enemy, false);
    // The limit is inclusive: exactly 10000 ms out of sight already turns the actor to the goal,
    // one millisecond less leaves it facing the enemy.
    const struct
    {
        int lastVis; // 0: never seen
        ai_orient_mode_t expected;
    } cases[] = {
        {0, AI_ORIENT_TO_GOAL},
        {10000, AI_ORIENT_TO_GOAL},
        {9999, AI_ORIENT_TO_ENEMY},
    };
    for (const auto& c : cases)
    {
        a->sentientInfo[Slot(enemy->sentient)].VisCache.iLastVisTime = c.lastVis ? level.time - c.lastVis : 0;
        Actor_Exposed_Combat(a);
        EXPECT_EQ(a->CodeOrient.eMode, c.expected) << c.lastVis;
    }
    // With the spawnflags cleared the same unseen enemy is faced again. So it is the flag that
    // turns the actor to the goal, not the claimed node by itself.
    node.constant.spawnflags = 0;
    a->sentientInfo[Slot(enemy->sentient)].VisCache.iLastVisTime = 0;
    Actor_Exposed_Combat(a);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY);
}

TEST_F(ActorExposedTest, NonCombatRunsOrWalksAndTurnsToTheGoalYawOnce)
{
    // The move mode follows the distance to go: 128 units still gives mode 3, 100 units gives mode
    // 2. The body faces the motion either way.
    const struct
    {
        float goalX;
        int moveMode;
    } moves[] = {{300.0f, 3}, {128.0f, 3}, {100.0f, 2}};
    for (const auto& m : moves)
    {
        SetGoals(a, m.goalX, 0.0f, 0.0f, 16.0f);
        GivePath(a, m.goalX, 0.0f);
        Actor_SetSubState(a, STATE_EXPOSED_NONCOMBAT);
        Actor_Exposed_Think(a);
        EXPECT_STREQ(a->pszDebugInfo, "noncombat_move");
        EXPECT_EQ(a->moveMode, m.moveMode) << m.goalX;
        EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_MOTION) << m.goalX;
    }

    // A set orientation mode overrides the choice.
    Dvar_SetInt(ai_moveOrientMode, AI_ORIENT_TO_GOAL);
    Actor_Exposed_Think(a);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_GOAL);
    // Zero hands the choice back to the state, which the checks on the standing actor below depend
    // on.
    Dvar_SetInt(ai_moveOrientMode, 0);

    // Arrived without a path: the goal's yaw is turned to once.
    a->Path.wPathLen = 0;
    // The goal is put under the actor, so there is nothing left to walk to and the stop branch
    // runs.
    SetGoals(a, 0.0f, 0.0f, 0.0f, 16.0f);
    a->codeGoal.ang[1] = 90.0f;
    a->scriptGoal.ang[1] = 90.0f;
    Actor_Exposed_Think(a);
    EXPECT_STREQ(a->pszDebugInfo, "noncombat_stop");
    EXPECT_EQ(a->pAnimScriptFunc, &Human().stop);
    // The turn is ordered through the script orientation: it carries the yaw of 90 and asks for a
    // notify when the turn is done.
    EXPECT_EQ(a->bNotifyTurnDone, 1);
    EXPECT_EQ(a->ScriptOrient.eMode, AI_ORIENT_DONT_CHANGE);
    EXPECT_FLOAT_EQ(a->ScriptOrient.fDesiredBodyYaw, 90.0f);
    // Both yaws have to be cleared. If the script goal kept its 90, the next think would copy it
    // back and order the turn again.
    EXPECT_EQ(a->codeGoal.ang[1], 0.0f);
    EXPECT_EQ(a->scriptGoal.ang[1], 0.0f);
    // The traces of the first turn are wiped, so that a second one would show.
    a->bNotifyTurnDone = 0;
    a->ScriptOrient.eMode = AI_ORIENT_INVALID;
    Actor_Exposed_Think(a);
    EXPECT_EQ(a->bNotifyTurnDone, 0) << "the turn is made once";
    EXPECT_EQ(a->ScriptOrient.eMode, AI_ORIENT_INVALID);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY);
}

TEST_F(ActorExposedTest, NonCombatShortMoveToAnAttackNodeFacesTheGoal)
{
    pathnode_t node{};
    node.constant.spawnflags = 0x8000;
    a->sentient->pClaimedNode = &node;
    SetGoals(a, 50.0f, 0.0f, 0.0f, 16.0f);
    // The first row meets every condition, and each other row breaks one of them: the age of the
    // path, the scripts' override or the length of the move.
    const struct
    {
        float goalX;
        int age;
        int overrideRunTo;
        ai_orient_mode_t expected;
    } cases[] = {
        {50.0f, 0, 0, AI_ORIENT_TO_GOAL},
        {50.0f, 2000, 0, AI_ORIENT_TO_MOTION}, // old path
        {50.0f, 0, 1, AI_ORIENT_TO_MOTION},    // the scripts drive the run-to
        {70.0f, 0, 0, AI_ORIENT_TO_MOTION},    // longer than 60 units
    };
    for (const auto& c : cases)
    {
        SetGoals(a, c.goalX, 0.0f, 0.0f, 16.0f);
        GivePath(a, c.goalX, 0.0f);
        // Set after the path is made, so that the age belongs to this path and not to the one
        // before it.
        a->Path.iPathTime = level.time - c.age;
        a->arrivalInfo.animscriptOverrideRunTo = c.overrideRunTo;
        // The scripts' run-to point is the goal, so the path to it stays.
        a->arrivalInfo.animscriptOverrideRunToPos[0] = c.goalX;
        a->arrivalInfo.animscriptOverrideRunToPos[1] = 0.0f;
        a->arrivalInfo.animscriptOverrideRunToPos[2] = 0.0f;
        // Called directly and not through the think, so the sub-state choice has no part in the
        // result.
        Actor_Exposed_NonCombat_Think(a);
        EXPECT_EQ(a->CodeOrient.eMode, c.expected) << c.goalX << " " << c.age << " " << c.overrideRunTo;
    }
}

TEST_F(ActorExposedTest, ReacquireNodesAreHandedOutFromTheLastAndNeedATarget)
{
    pathnode_t nodes[3]{};
    // Puts all three nodes back. It is needed before each new check because a refusal throws away
    // the whole list and a success shortens it.
    auto fill = [&]
    {
        for (int i = 0; i < 3; ++i)
            a->pPotentialReacquireNode[i] = &nodes[i];
        a->iPotentialReacquireNodeCount = 3;
    };
    fill();
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), nullptr) << "no target";
    // Being refused is not free of effect: the count falls to zero, so nodes found for an old
    // situation are not offered later.
    EXPECT_EQ(a->iPotentialReacquireNodeCount, 0);

    Target(a, enemy, false);
    fill();
    // The count serves as the top of a stack: 3 gives index 2, then 1, then 0, and the fourth call
    // finds nothing.
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), &nodes[2]);
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), &nodes[1]);
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), &nodes[0]);
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), nullptr);

    // Waiting for the team to move without a path empties the list.
    fill();
    a->iTeamMoveWaitTime = level.time + 1;
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), nullptr);
    EXPECT_EQ(a->iPotentialReacquireNodeCount, 0);
    fill();
    // The wait time still lies ahead, so it is the path alone that lets the node out this time.
    GivePath(a, 50.0f, 0.0f);
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), &nodes[2]);

    // Outside the exposed state nothing is handed out either.
    fill();
    // The bottom of the state stack is overwritten in place. No transition runs, so the exposed
    // state gets no chance to clean up the list itself.
    a->eState[0] = AIS_TURRET;
    EXPECT_EQ(Actor_Exposed_GetReacquireNode(a), nullptr);
    EXPECT_EQ(a->iPotentialReacquireNodeCount, 0);
}

TEST_F(ActorExposedTest, UsingAReacquireNodeClaimsItAndStartsTheMove)
{
    // The grid's node at (128, 128).
    pathnode_t* node = nullptr;
    // The node is looked up by its coordinates, so the test does not depend on the order in which
    // the grid numbers its nodes.
    for (int i = 0; i < Path_NodeCount() && !node; ++i)
    {
        pathnode_t* n = Path_ConvertIndexToNode(i);
        if (n->constant.vOrigin[0] == 128.0f && n->constant.vOrigin[1] == 128.0f)
            node = n;
    }
    // The search may end without a match, and the calls below need a real node.
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Actor_Exposed_UseReacquireNode(a, node)) << "no target";
    Target(a, enemy, false);
    // The array itself is not filled, because the test looks only at the count, which has to fall
    // to zero once a node is in use.
    a->iPotentialReacquireNodeCount = 4;
    ASSERT_TRUE(Actor_Exposed_UseReacquireNode(a, node));
    EXPECT_EQ(a->sentient->pClaimedNode, node);
    EXPECT_EQ(a->iPotentialReacquireNodeCount, 0);
    EXPECT_EQ(Sub(a), STATE_EXPOSED_REACQUIRE_MOVE);
    EXPECT_FLOAT_EQ(a->Path.vFinalGoal[0], 128.0f);
}

TEST_F(ActorExposedTest, ReacquireStepMoveSideStepsAcrossTheLineToTheTarget)
{
    Target(a, enemy, false);
    SetGoals(a, 0.0f, 0.0f, 0.0f, 100.0f);

    // A target less than a unit away horizontally gives no side to step to.
    Place(enemy->ent, 0.5f, 0.5f, 0.0f);
    // The offset (0.5, 0.5) is about 0.71 long, too short to give a direction that a side step
    // could cross.
    EXPECT_FALSE(Actor_Exposed_ReacquireStepMove(a, 50.0f));
    EXPECT_FALSE(Actor_HasPath(a));

    Place(enemy->ent, 400.0f, 0.0f, 0.0f);
    // A step of 50 fits into the goal radius of 100, and the move starts with the body still
    // facing the enemy.
    ASSERT_TRUE(Actor_Exposed_ReacquireStepMove(a, 50.0f));
    EXPECT_EQ(Sub(a), STATE_EXPOSED_REACQUIRE_MOVE);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY);
    EXPECT_NEAR(a->Path.vFinalGoal[0], 0.0f, 1e-4f);
    // The enemy lies along x, so the step goes along y. Either side will do, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(a->Path.vFinalGoal[1]), 50.0f, 1e-4f);

    // A step that would leave the goal is not taken.
    a->Path.wPathLen = 0;
    // The same step of 50 now ends outside a radius of 40. The old path was removed first, or the
    // check for no path would see that one.
    SetGoals(a, 0.0f, 0.0f, 0.0f, 40.0f);
    EXPECT_FALSE(Actor_Exposed_ReacquireStepMove(a, 50.0f));
    EXPECT_FALSE(Actor_HasPath(a));
}

TEST_F(ActorExposedTest, StartingAReacquireMoveNeedsAPathAndResetsTheTrim)
{
    Target(a, enemy, false);
    SetGoals(a, 0.0f, 0.0f, 0.0f, 512.0f); // the enemy stands inside the goal: the path is not clipped
    // Values other than zero, so that the reset can be seen.
    a->TrimInfo = {3, 4};
    Actor_SetSubState(a, STATE_EXPOSED_COMBAT);
    // There is no path yet, so the start fails and the sub-state stays. The trim is reset all the
    // same, before or without regard to that failure.
    EXPECT_FALSE(Actor_Exposed_StartReacquireMove(a));
    EXPECT_EQ(a->TrimInfo.iIndex, 0);
    EXPECT_EQ(a->TrimInfo.iDelta, 0);
    EXPECT_EQ(Sub(a), STATE_EXPOSED_COMBAT);
    Actor_Exposed_FindReacquireDirectPath(a, false);
    ASSERT_TRUE(Actor_HasPath(a));
    // The direct path ends at the enemy's own position, 400 on the x axis.
    EXPECT_FLOAT_EQ(a->Path.vFinalGoal[0], 400.0f);
    EXPECT_TRUE(Actor_Exposed_StartReacquireMove(a));
    EXPECT_EQ(Sub(a), STATE_EXPOSED_REACQUIRE_MOVE);

    // Without a target the direct path is dropped.
    a->sentient->targetEnt.setEnt(nullptr);
    // The path from the call above still exists at this point, so the call has to remove it and
    // not just refuse to make a new one.
    Actor_Exposed_FindReacquireDirectPath(a, false);
    EXPECT_FALSE(Actor_HasPath(a));
}

TEST_F(ActorExposedTest, TouchingASentientGivesPerfectKnowledgeOfIt)
{
    Actor_Exposed_Touch(a, enemy->ent);
    EXPECT_EQ(a->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime, level.time);
    gentity_s* crate = Spawn("crate");
    // A crate has no sentient to learn about. The test asks for no more than that the call
    // returns.
    Actor_Exposed_Touch(a, crate);
}

// ---- pain ----------------------------------------------------------------------------------------------

class ActorPainStateTest : public ActorExposedTest
{
  protected:
    void SetUp() override
    {
        ActorExposedTest::SetUp();
        // The mate shares the actor's team and stands 50 units away, close enough to be told about
        // the enemy.
        mate = Soldier(2, TEAM_AXIS, 50.0f, 0.0f);
    }
    // Puts the actor into pain from a known start. The attacker is set before the state begins,
    // the mate's knowledge is wiped so that a later report shows, and a path is given for the pain
    // to drop. Pushing the state only asks for it; the transitions then start it.
    void Hurt()
    {
        a->sentient->lastAttacker = enemy->ent;
        mate->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime = 0;
        GivePath(a, 200.0f, 0.0f);
        ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
        Actor_ThinkStateTransitions(a);
    }
    int MateKnows() const { return mate->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime; }
    actor_s* mate = nullptr;
};

TEST_F(ActorPainStateTest, PainStartsItsScriptAndEndsWhenTheScriptEnds)
{
    Hurt();
    EXPECT_TRUE(Actor_InPain(a));
    EXPECT_EQ(a->iPainTime, level.time);
    EXPECT_FALSE(Actor_HasPath(a));
    EXPECT_EQ(a->pAnimScriptFunc, &Human().pain);

    // The script still runs: the actor stays in pain, turning nowhere.
    level.time += 50;
    EXPECT_EQ(Actor_Pain_Think(a), ACTOR_THINK_DONE);
    EXPECT_STREQ(a->pszDebugInfo, "pain");
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);

    // A zero handle is how these tests say that the script has ended.
    a->AnimScriptHandle = 0;
    level.time += 50;
    // The repeat tells the caller to run the transitions, which take the actor back to the exposed
    // state beneath the pain.
    EXPECT_EQ(Actor_Pain_Think(a), ACTOR_THINK_REPEAT);
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(Top(a), AIS_EXPOSED);
    EXPECT_FALSE(Actor_InPain(a));
}

TEST_F(ActorPainStateTest, TheTeamHearsOfThePainOnceAtTheDelayOrTheEnd)
{
    // The report is due 500 ms after the start. A script ending at 200 brings it forward to 200;
    // one ending at 900 leaves it at 500, and the end at 900 must not send it again.
    const struct
    {
        int endAt;   // ms after the start at which the script ends
        int heardAt; // ms at which the team hears
    } cases[] = {{200, 200}, {900, 500}};
    for (const auto& c : cases)
    {
        Hurt();
        const int start = level.time;
        // The loop runs on past the end of the pain, so that a late second report would be caught.
        for (int t = 100; t <= 1000; t += 100)
        {
            level.time = start + t;
            if (t == c.endAt)
                a->AnimScriptHandle = 0;
            // Read before the think, so that any change is the work of this step.
            const int knewBefore = MateKnows();
            // Once the pain is over the first test fails and the pain think is no longer called,
            // as it would not be in the game's own flow.
            if (Actor_InPain(a) && Actor_Pain_Think(a) == ACTOR_THINK_REPEAT)
                Actor_ThinkStateTransitions(a);
            if (t == c.heardAt)
            {
                EXPECT_EQ(MateKnows(), level.time) << c.endAt;
                EXPECT_EQ(a->sentient->lastAttacker, nullptr) << c.endAt;
                // Wiped again, so that a second report in a later step would stand out against the
                // zero.
                mate->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime = 0;
            }
            else
            {
                EXPECT_EQ(MateKnows(), knewBefore) << c.endAt << " at " << t;
            }
        }
        EXPECT_FALSE(Actor_InPain(a)) << c.endAt;
        // Back in the exposed state the actor leaves the ended pain script, so the next pain starts anew.
        Actor_KillAnimScript(a);
        level.time += 1000;
    }
}

// ---- death ---------------------------------------------------------------------------------------------

class ActorDeathTest : public ActorExposedTest
{
  protected:
    void SetUp() override
    {
        ActorExposedTest::SetUp();
        mate = Soldier(2, TEAM_AXIS, 50.0f, 0.0f);
        Prepare();
    }
    // The victim a, hurt by the enemy, holding a node and walking a path.
    void Prepare()
    {
        a->sentient->lastAttacker = enemy->ent;
        a->sentient->pClaimedNode = &node;
        a->keepClaimedNode = 1;
        // Body and corpse orientation depend on this mode: without physics the death start leaves
        // the corpse unoriented.
        a->eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
        GivePath(a, 200.0f, 0.0f);
        // A known start value, which the clean-up test compares against until the contents change.
        a->ent->r.contents = 0x4000;
        mate->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime = 0;
    }
    void Die()
    {
        // Forcing the state, like pushing it, takes effect in the transitions that follow.
        Actor_ForceState(a, AIS_DEATH);
        Actor_ThinkStateTransitions(a);
    }
    int MateKnows() const { return mate->sentientInfo[Slot(enemy->sentient)].lastKnownPosTime; }
    actor_s* mate = nullptr;
    pathnode_t node{};
};

TEST_F(ActorDeathTest, DeathReleasesTheNodeAndLaysTheCorpseOnTheGround)
{
    Die();
    EXPECT_EQ(Top(a), AIS_DEATH);
    EXPECT_EQ(Sub(a), STATE_DEATH_PRECLEANUP);
    EXPECT_EQ(a->sentient->pClaimedNode, nullptr);
    // The node is given up together with the wish to keep it; the set-up had set both.
    EXPECT_EQ(a->keepClaimedNode, 0);
    EXPECT_TRUE(a->ProneInfo.bCorpseOrientation);
    EXPECT_TRUE(a->ProneInfo.prone);
    EXPECT_EQ(a->ProneInfo.iProneTime, level.time);
    EXPECT_EQ(a->ProneInfo.iProneTrans, 500);
}

TEST_F(ActorDeathTest, NoCorpseOrientationWithoutPhysicsOnATagOrAsARagdoll)
{
    // Each row has one reason to skip the orientation. The first changes the anim mode and leaves
    // the trajectory stationary, the others keep a mode that would orient the corpse and set a
    // ragdoll trajectory.
    const struct
    {
        const char* name;
        ai_animmode_t mode;
        trType_t tr;
    } cases[] = {
        {"no physics", AI_ANIM_NOPHYSICS, TR_STATIONARY},
        {"ragdoll", AI_ANIM_USE_BOTH_DELTAS, TR_RAGDOLL},
        {"ragdoll gravity", AI_ANIM_USE_BOTH_DELTAS, TR_RAGDOLL_GRAVITY},
        {"ragdoll interpolate", AI_ANIM_USE_BOTH_DELTAS, TR_RAGDOLL_INTERPOLATE},
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, so that a flag set earlier cannot be taken for the work of this
        // start.
        a->ProneInfo = {};
        a->eAnimMode = c.mode;
        a->ent->s.lerp.pos.trType = c.tr;
        // The start is called without going through the state stack, so one actor serves all rows.
        // It still succeeds and sets the pre-clean-up sub-state; just the corpse orientation is
        // left out.
        EXPECT_TRUE(Actor_Death_Start(a, AIS_EXPOSED));
        EXPECT_FALSE(a->ProneInfo.bCorpseOrientation) << c.name;
        EXPECT_EQ(Sub(a), STATE_DEATH_PRECLEANUP) << c.name;
    }
}

TEST_F(ActorDeathTest, CleanUpRunsOnceAndTheCorpseIsHandedOverWhenTheScriptEnds)
{
    // The clean-up is due at 800 ms or when the script ends, if that is sooner. A script of 300 ms
    // has clean-up and hand-over in the same think; one of 1200 ms has the clean-up at 800 and the
    // hand-over at 1200.
    const struct
    {
        int endAt; // ms after death at which the death script ends
    } cases[] = {{300}, {1200}};
    // Slots 0 to 2 belong to the actor, the enemy and the mate of the set-up, and each case needs
    // a new victim.
    int slot = 3;
    for (const auto& c : cases)
    {
        a = Soldier(slot++, TEAM_AXIS, 0.0f, 10.0f);
        Prepare();
        Die();
        const int start = level.time;
        int cleanups = 0;
        actor_think_result_t last = ACTOR_THINK_DONE;
        for (int t = 100; t <= 1500 && last != ACTOR_THINK_MOVE_TO_BODY_QUEUE; t += 100)
        {
            level.time = start + t;
            if (t == c.endAt)
                a->AnimScriptHandle = 0;
            last = Actor_Death_Think(a);
            EXPECT_STREQ(a->pszDebugInfo, "death");
            // The dead team is the trace the clean-up leaves, and so the sign that it ran in this
            // think.
            if (a->sentient->eTeam == TEAM_DEAD)
            {
                // Count the clean-up and give the team back, so a second one would show.
                ++cleanups;
                a->sentient->eTeam = TEAM_AXIS;
                EXPECT_EQ(Sub(a), STATE_DEATH_POSTCLEANUP);
                EXPECT_EQ(MateKnows(), level.time) << "the team hears of the death";
                EXPECT_FALSE(Actor_HasPath(a));
                EXPECT_EQ(t, c.endAt < 800 ? c.endAt : 800);
            }
            if (last == ACTOR_THINK_DONE)
            {
                // The contents change from 500 ms on, ahead of the clean-up at 800. The check
                // covers the thinks before the hand-over, so the short script is seen with the old
                // contents alone.
                EXPECT_EQ(a->ent->r.contents, t >= 500 ? 0x4002000 : 0x4000) << t;
            }
        }
        EXPECT_EQ(last, ACTOR_THINK_MOVE_TO_BODY_QUEUE) << c.endAt;
        EXPECT_EQ(cleanups, 1) << c.endAt;
        level.time += 1000;
    }
}

TEST_F(ActorDeathTest, CleanUpDropsAGrenadeStillInHand)
{
    gentity_s* grenade = Grenade(enemy->ent, 0.0f, 0.0f, 40.0f);
    a->pGrenade.setEnt(grenade);
    grenade->activator = a->ent;
    Actor_Grenade_Attach(a);
    // Without a grenade truly in hand, the check after the clean-up would pass for nothing.
    ASSERT_TRUE(Actor_Grenade_InActorHands(grenade));
    // The clean-up is called by itself, so no death script and no delay are involved.
    Actor_Death_Cleanup(a);
    EXPECT_FALSE(Actor_Grenade_InActorHands(grenade));
    EXPECT_EQ(grenade->activator, nullptr);
    EXPECT_EQ(grenade->s.lerp.pos.trType, TR_GRAVITY);
    // The grenade was made with the enemy's entity and now names the victim as its parent, so the
    // drop hands it over as well as letting it fall.
    EXPECT_EQ(grenade->parent.ent(), a->ent);
}

} // namespace
