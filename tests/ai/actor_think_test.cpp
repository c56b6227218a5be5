// The actor think: the state tables, the switch that turns AI off, the deletion of actors without a
// model, the cap on repeated thinks, the sight-check budget and the goal notify.
#include "tests/ai/actor_fixture.h"

#include "ai/actor_states.h"
#include "ai/ai_path.h"
#include "game/g_dvars.h"

#include <limits>

namespace
{
using ActorThinkTest = ActorTest;

// Checks the actor think from its state tables up to a full frame with scripts listening. Most
// tests spawn an actor, give it a model where the think must not delete it, run Actor_Think and
// read back nextthink, the state stack or the console. The sight-check and goal-notify tests call
// their functions directly, since these answer from counters, distances and angles. Shared state
// lies in level, the dvars and the actor's own counters, so a test sets those it depends on before
// it calls.
TEST_F(ActorThinkTest, StateTablesHaveARowPerStateAndTheDogLacksThreeStates)
{
    EXPECT_EQ(AIHumanFuncTable[AIS_INVALID].pfnThink, nullptr);
    EXPECT_EQ(AIHumanFuncTable[AIS_EXPOSED].pfnThink, Actor_Exposed_Think);
    EXPECT_EQ(AIHumanFuncTable[AIS_TURRET].pfnPain, Actor_Turret_Pain);
    EXPECT_EQ(AIHumanFuncTable[AIS_SCRIPTEDANIM].pfnFinish, Actor_ScriptedAnim_Finish);
    EXPECT_EQ(AIHumanFuncTable[AIS_CUSTOMANIM].pfnFinish, Actor_Generic_Finish);
    EXPECT_EQ(AIHumanFuncTable[AIS_CUSTOMANIM].pfnStart, Actor_CustomAnim_Start);
    // A human can be put in any of these states, so a row with even one of the seven handlers left
    // null fails here and names its state.
    for (int state = AIS_EXPOSED; state < AIS_COUNT; ++state)
    {
        const ai_funcs_t& row = AIHumanFuncTable[state];
        EXPECT_TRUE(row.pfnStart && row.pfnFinish && row.pfnSuspend && row.pfnResume && row.pfnThink &&
                    row.pfnTouch && row.pfnPain)
            << state;
    }
    for (ai_state_t state : {AIS_TURRET, AIS_GRENADE_RESPONSE, AIS_COVERARRIVAL})
        EXPECT_EQ(AIDogFuncTable[state].pfnThink, nullptr) << state;
    EXPECT_EQ(AIDogFuncTable[AIS_EXPOSED].pfnThink, Actor_Dog_Exposed_Think);
    EXPECT_EQ(AIDogFuncTable[AIS_EXPOSED].pfnTouch, Actor_Exposed_Touch);
    // These are compared with the human table instead of named functions, so the dog must go on
    // sharing the human think for them.
    for (ai_state_t state :
         {AIS_BADPLACE_FLEE, AIS_DEATH, AIS_PAIN, AIS_SCRIPTEDANIM, AIS_CUSTOMANIM, AIS_NEGOTIATION})
        EXPECT_EQ(AIDogFuncTable[state].pfnThink, AIHumanFuncTable[state].pfnThink) << state;
}

TEST_F(ActorThinkTest, WithAIOffTheActorOnlyKeepsThinking)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    Dvar_SetBoolByName("g_ai", false);
    // preThinkTime serves as the marker that the think went past the switch. It is zeroed first,
    // stays 0 with AI off and takes level.time with AI on, while nextthink moves on by 50 either
    // way.
    ent->actor->preThinkTime = 0;
    Actor_Think(ent);
    EXPECT_EQ(ent->nextthink, level.time + 50);
    EXPECT_EQ(ent->actor->preThinkTime, 0);
    Dvar_SetBoolByName("g_ai", true);
    Actor_Think(ent);
    EXPECT_EQ(ent->actor->preThinkTime, level.time);
    EXPECT_EQ(ent->nextthink, level.time + 50);
}

TEST_F(ActorThinkTest, AnActorWithoutAModelIsDeleted)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    // The number is saved before the think, because the entity is freed by it and its fields can
    // no longer be relied on.
    const int number = ent->s.number;
    ConsoleText(CON_CHANNEL_AI);
    Actor_Think(ent);
    EXPECT_FALSE(g_entities[number].r.inuse);
    EXPECT_FALSE(g_actors[0].inuse);
    EXPECT_NE(ConsoleText(CON_CHANNEL_AI).find("Deleting AI without a model."), std::string::npos);
}

TEST_F(ActorThinkTest, AStateThatRepeatsWithoutEndIsCutOffForTheFrame)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    actor_s* actor = ent->actor;
    // The scripted state asks for a repeat without popping when the pop is already on the simulated
    // stack; with no command queued to apply it, only the cap ends the frame.
    actor->eState[1] = AIS_SCRIPTEDANIM;
    // The two levels disagree on purpose: the real stack still runs the scripted state at level 1,
    // while the simulated one already stands at 0. Without the cap this test would hang instead of
    // failing.
    actor->stateLevel = 1;
    actor->simulatedStateLevel = 0;
    Actor_Think(ent);
    EXPECT_EQ(ent->nextthink, level.time + 50);
    EXPECT_EQ(actor->eState[actor->stateLevel], AIS_SCRIPTEDANIM);
}

TEST_F(ActorThinkTest, PushedStatesRunAndReturnWithinOneThink)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    actor_s* actor = ent->actor;
    ASSERT_TRUE(Actor_PushState(actor, AIS_NEGOTIATION));
    EXPECT_TRUE(Actor_InScriptedState(actor)); // queued only, yet already on the simulated stack
    Actor_Think(ent);
    // The think has applied the queued push, run the negotiation and applied its pop, so the stack
    // is back at its base and no transition is left over.
    EXPECT_EQ(actor->stateLevel, 0u);
    EXPECT_EQ(actor->eState[0], AIS_EXPOSED);
    EXPECT_EQ(actor->transitionCount, 0u);
}

struct SightCase
{
    // Distance along x from the first client, who stands at the origin.
    float distance;
    // The number of the call that is first allowed to check; the calls before it are refused.
    int tickLimit;
};

class ActorSightBudgetTest : public ActorTest, public ::testing::WithParamInterface<SightCase>
{
};

TEST_P(ActorSightBudgetTest, TheTickLimitFollowsTheDistanceFromThePlayer)
{
    level.clients = g_clients;
    g_clients[0].ps.origin[0] = g_clients[0].ps.origin[1] = g_clients[0].ps.origin[2] = 0.0f;
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    Place(ent, GetParam().distance, 0, 0);
    level.visibilityChecksThisFrame = 0;
    // With a limit of 4, calls 1 to 3 are refused and the fourth passes, which resets the actor's
    // counter and takes one check from the frame's budget. With a limit of 1 the loop does not
    // run.
    for (int call = 1; call < GetParam().tickLimit; ++call)
        EXPECT_FALSE(Actor_ShouldRunVisibilityCheck(ent->actor)) << call;
    EXPECT_TRUE(Actor_ShouldRunVisibilityCheck(ent->actor));
    EXPECT_EQ(ent->actor->iTraceCountLimiter, 0);
    EXPECT_EQ(level.visibilityChecksThisFrame, 1);
}

// The limit is 3 up to 480 and 6 from 2880 on. Halfway, at 1680, the value between them is 4.5,
// and the expected limit is 4.
INSTANTIATE_TEST_SUITE_P(Distances, ActorSightBudgetTest,
                         ::testing::Values(SightCase{0.0f, 3}, SightCase{480.0f, 3}, SightCase{1680.0f, 4},
                                           SightCase{2880.0f, 6}, SightCase{9000.0f, 6},
                                           // A place that is not a number is checked at once.
                                           SightCase{std::numeric_limits<float>::quiet_NaN(), 1}));

TEST_F(ActorThinkTest, TheFrameBudgetHoldsBackAndOneTickEachCheckAlways)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    // The frame's budget is already used up, so all five calls are refused, yet the actor's
    // counter still climbs. Once the budget is free, the sixth call passes at once instead of
    // starting the count again.
    level.visibilityChecksThisFrame = MAX_GAME_ACTORS / 3;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Actor_ShouldRunVisibilityCheck(actor));
    EXPECT_EQ(actor->iTraceCountLimiter, 5); // keeps asking next frame
    level.visibilityChecksThisFrame = 0;
    EXPECT_TRUE(Actor_ShouldRunVisibilityCheck(actor));

    Dvar_SetIntByName("ai_visibility_limiter_max", 1);
    level.visibilityChecksThisFrame = 1000;
    EXPECT_TRUE(Actor_ShouldRunVisibilityCheck(actor));
    // A limiter of 1 bypasses the budget altogether: the check runs with 1000 already counted and
    // does not add to the count.
    EXPECT_EQ(level.visibilityChecksThisFrame, 1000);
}

TEST_F(ActorThinkTest, GoalNotifyWaitsForTheNodeAngleOnlyOnAnAngleBindingPathNode)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    actor->CodeOrient.eMode = AI_ORIENT_TO_GOAL;
    pathnode_t node{};
    node.constant.type = NODE_PATHNODE;
    node.constant.spawnflags = 0x8000;
    node.constant.fAngle = 90.0f;
    actor->sentient->pClaimedNode = &node;

    struct
    {
        float yaw;
        bool notify;
    } cases[] = {{0.0f, false},  {69.0f, false},  {70.0f, true},
                 {110.0f, true}, {111.0f, false}, {450.0f, true}};
    for (const auto& c : cases)
    {
        ent->r.currentAngles[1] = c.yaw;
        EXPECT_EQ(Actor_CheckGoalNotify(actor), c.notify) << c.yaw;
    }
    // Yaw 0 is 90 degrees off and was refused above, so the next two passes come from the node
    // type and the cleared flag alone.
    ent->r.currentAngles[1] = 0.0f;
    node.constant.type = NODE_COVER_STAND;
    EXPECT_TRUE(Actor_CheckGoalNotify(actor));
    node.constant.type = NODE_PATHNODE;
    node.constant.spawnflags = 0;
    EXPECT_TRUE(Actor_CheckGoalNotify(actor));
    Place(ent, 500, 0, 0); // away from the goal
    EXPECT_FALSE(Actor_CheckGoalNotify(actor));
    // The node lives on this test's stack, so the claim is dropped before the pointer can dangle.
    actor->sentient->pClaimedNode = nullptr;
}
} // namespace

namespace
{
// Loads a script that waits for "goal" in an endless loop and prints a line each time, which turns
// notifies into log lines a test can count.
class ActorNotifyTest : public ActorTest
{
  protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        const std::vector<int> h = LoadScripts(
            {{"maps/goal_watch.gsc",
              "main()\n{\n\tfor (;;)\n\t{\n\t\tself waittill(\"goal\");\n\t\tprint(\"goal\");\n\t}\n}\n"}},
            {{"maps/goal_watch", "main"}});
        watch_ = h[0];
    }

    // Handle of the script's main function, started as a thread on the actor.
    int watch_ = 0;
};

TEST_F(ActorNotifyTest, AnActorAtItsGoalHearsGoalEachFrameButNotInItsLastFrame)
{
    level.actorCorpseCount = MAX_ACTOR_CORPSES;
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    // The thread must be waiting before the first think, or that frame's notify would find no
    // listener. Freeing the returned handle does not stop it, as the two logged lines show.
    Scr_FreeThread(Scr_ExecEntThread(ent, watch_, 0), SV);
    Scr_TestLog().clear();
    for (int frame = 0; frame < 2; ++frame)
    {
        Actor_Think(ent);
        // Running the threads after each think lets the script print and wait again before the
        // next notify.
        Scr_RunCurrentThreads(SV);
        level.time += 50;
    }
    EXPECT_EQ(LogCount("goal"), 2);

    const float dir[3] = {1, 0, 0};
    Actor_Die(ent, nullptr, nullptr, 200, MOD_RIFLE_BULLET, 0, dir, HITLOC_HEAD);
    Actor_Think(ent); // starts the death script, which this level lacks, so it ends at once
    Scr_RunCurrentThreads(SV);
    level.time += 50;
    // The log is cleared between the two thinks after death, so the count of 0 speaks for the
    // actor's last frame alone.
    Scr_TestLog().clear();
    Actor_Think(ent); // the body goes to the corpse queue
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(ent->s.eType, ET_ACTOR_CORPSE);
    EXPECT_EQ(LogCount("goal"), 0);
}
} // namespace
