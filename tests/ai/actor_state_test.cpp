// The state stack: commands fold as they queue, the simulated stack answers during the frame, and the
// queue runs in order at the next think.
#include "ai/ai_state.h"
#include "game/g_local.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;
bool g_refuseStart[AIS_COUNT];
bool g_refuseResume[AIS_COUNT];

std::string N(ai_state_t s)
{
    static const char* const names[] = {"invalid", "exposed", "turret",   "grenade", "flee",       "arrival",
                                        "death",   "pain",    "scripted", "custom",  "negotiation"};
    return names[s];
}

ai_state_t Top(const actor_s* a)
{
    return a->eState[a->stateLevel];
}

bool LogStart(actor_s* a, ai_state_t prev)
{
    g_log.push_back("start " + N(Top(a)) + " <" + N(prev));
    return !g_refuseStart[Top(a)];
}
void LogFinish(actor_s* a, ai_state_t next)
{
    g_log.push_back("finish " + N(Top(a)) + " >" + N(next));
}
void LogSuspend(actor_s* a, ai_state_t next)
{
    g_log.push_back("suspend " + N(Top(a)) + " >" + N(next));
}
bool LogResume(actor_s* a, ai_state_t prev)
{
    g_log.push_back("resume " + N(Top(a)) + " <" + N(prev));
    return !g_refuseResume[Top(a)];
}
actor_think_result_t LogThink(actor_s*)
{
    return ACTOR_THINK_DONE;
}

constexpr ai_funcs_t kRow = {LogStart, LogFinish,           LogSuspend,        LogResume,
                             LogThink, Actor_Generic_Touch, Actor_Generic_Pain};
constexpr ai_funcs_t kTable[AIS_COUNT] = {kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow, kRow};

class ActorStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = AIFuncTable[AI_SPECIES_HUMAN];
        AIFuncTable[AI_SPECIES_HUMAN] = kTable;
        std::memset(static_cast<void*>(&g_actors[0]), 0, sizeof(actor_s));
        a = &g_actors[0];
        a->Physics.bIsAlive = 1;
        Actor_SetDefaultState(a);
        g_log.clear();
        std::memset(g_refuseStart, 0, sizeof(g_refuseStart));
        std::memset(g_refuseResume, 0, sizeof(g_refuseResume));
    }
    void TearDown() override { AIFuncTable[AI_SPECIES_HUMAN] = saved_; }

    // Runs the queue and forgets what it logged, so a case starts from a settled stack.
    void Settle()
    {
        Actor_ThinkStateTransitions(a);
        g_log.clear();
    }
    std::vector<std::string> Queue() const
    {
        static const char* const kinds[] = {"none", "set", "push", "pop"};
        std::vector<std::string> q;
        for (unsigned int i = 0; i < a->transitionCount; ++i)
        {
            const ai_transition_cmd_t& c = a->StateTransitions[i];
            q.push_back(std::string(kinds[c.eTransition]) +
                        (c.eTransition == AIS_TRANSITION_POP ? "" : " " + N(c.eState)));
        }
        return q;
    }
    std::vector<ai_state_t> Stack() const { return {a->eState, a->eState + a->stateLevel + 1}; }
    std::vector<ai_state_t> Simulated() const
    {
        return {a->eSimulatedState, a->eSimulatedState + a->simulatedStateLevel + 1};
    }

    const ai_funcs_t* saved_ = nullptr;
    actor_s* a = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(ActorStateTest, CommandsOfOneFrameFoldBeforeTheyRun)
{
    // SET then SET: only the last survives; the first state never starts.
    Actor_SetState(a, AIS_TURRET);
    Actor_SetState(a, AIS_BADPLACE_FLEE);
    EXPECT_EQ(Queue(), Log({"set flee"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish exposed >flee", "start flee <flee"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_BADPLACE_FLEE}));
    EXPECT_EQ(Simulated(), Stack());
    g_log.clear();

    // PUSH then POP: nothing at all happens.
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Actor_PopState(a);
    EXPECT_TRUE(Queue().empty());
    Actor_ThinkStateTransitions(a);
    EXPECT_TRUE(g_log.empty());

    // PUSH then SET: the SET replaces the current state at its own level.
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Actor_SetState(a, AIS_TURRET);
    EXPECT_EQ(Queue(), Log({"set turret"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish flee >turret", "start turret <turret"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_TURRET}));
}

TEST_F(ActorStateTest, PopThenPushBecomesASetAtTheSameLevel)
{
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Settle();
    ASSERT_EQ(Stack(), std::vector<ai_state_t>({AIS_EXPOSED, AIS_PAIN}));

    Actor_PopState(a);
    ASSERT_TRUE(Actor_PushState(a, AIS_CUSTOMANIM));
    EXPECT_EQ(Queue(), Log({"set custom"}));
    EXPECT_TRUE(Actor_IsStateOnStack(a, AIS_CUSTOMANIM)); // queued but not started
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish pain >custom", "start custom <custom"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_EXPOSED, AIS_CUSTOMANIM}));
}

TEST_F(ActorStateTest, SetThenPopFoldsIntoThePop)
{
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Settle();
    Actor_SetState(a, AIS_CUSTOMANIM);
    Actor_PopState(a);
    EXPECT_EQ(Queue(), Log({"pop"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish pain >exposed", "resume exposed <pain"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_EXPOSED}));
}

TEST_F(ActorStateTest, SupersedingStatesRefuseAPushAndSupersededOnesArePoppedFirst)
{
    // Pain cannot interrupt a scripted animation; the refusal queues nothing.
    ASSERT_TRUE(Actor_PushState(a, AIS_SCRIPTEDANIM));
    Settle();
    EXPECT_FALSE(Actor_PushState(a, AIS_PAIN));
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Simulated(), std::vector<ai_state_t>({AIS_EXPOSED, AIS_SCRIPTEDANIM}));

    // A new pain replaces the old one: POP and PUSH fold into SET pain.
    Actor_ForceState(a, AIS_EXPOSED);
    Settle();
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Settle();
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    EXPECT_EQ(Queue(), Log({"set pain"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish pain >pain", "start pain <pain"}));

    // A pain pushed this frame and a scripted animation pushed after it: the pain's PUSH and its POP
    // cancel, so only the scripted animation is pushed.
    Actor_ForceState(a, AIS_EXPOSED);
    Settle();
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    ASSERT_TRUE(Actor_PushState(a, AIS_SCRIPTEDANIM));
    EXPECT_EQ(Queue(), Log({"push scripted"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"suspend exposed >scripted", "start scripted <scripted"}));
}

TEST_F(ActorStateTest, ADeadBodyKeepsOnlyTheCommandThatKilledIt)
{
    Actor_ForceState(a, AIS_DEATH);
    a->Physics.bIsAlive = 0;
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    EXPECT_EQ(Queue(), Log({"set death"}));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_DEATH}));

    // A single command of a later frame is untouched.
    Actor_SetState(a, AIS_EXPOSED);
    EXPECT_EQ(Queue(), Log({"set exposed"}));
}

TEST_F(ActorStateTest, FailedStartsAndResumesFallBackToTheDefaultState)
{
    // A pushed state that fails to start resumes the one below.
    g_refuseStart[AIS_PAIN] = true;
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"suspend exposed >pain", "start pain <pain", "resume exposed <pain"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_EXPOSED}));
    g_log.clear();

    // A base state that refuses to resume gives way to exposed, started afresh with a new state time.
    g_refuseStart[AIS_PAIN] = false;
    Actor_SetState(a, AIS_TURRET);
    Settle();
    ASSERT_TRUE(Actor_PushState(a, AIS_PAIN));
    Settle();
    g_refuseResume[AIS_TURRET] = true;
    level.time = 4250;
    a->iStateTime = 0;
    Actor_PopState(a);
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish pain >turret", "resume turret <pain", "finish turret >exposed",
                          "start exposed <exposed"}));
    EXPECT_EQ(Stack(), std::vector<ai_state_t>({AIS_EXPOSED}));
    EXPECT_EQ(a->iStateTime, 4250);
}

TEST_F(ActorStateTest, ForcingAStateFinishesThePushedOnesAtOnce)
{
    ASSERT_TRUE(Actor_PushState(a, AIS_CUSTOMANIM));
    Settle();
    a->arrivalInfo.arrivalNotifyRequested = 1;
    Actor_ForceState(a, AIS_DEATH);
    EXPECT_EQ(g_log, Log({"finish custom >death"}));
    EXPECT_EQ(a->arrivalInfo.arrivalNotifyRequested, 0); // a state change forgets the arrival
    EXPECT_EQ(Queue(), Log({"set death"}));
    g_log.clear();
    Actor_ThinkStateTransitions(a);
    EXPECT_EQ(g_log, Log({"finish exposed >death", "start death <death"}));
}

TEST_F(ActorStateTest, AStackPastItsLevelsIsRefused)
{
    // Only settable states stack without superseding one another; the fifth level is the last.
    for (int i = 0; i < MAX_AI_STATE_LEVELS - 1; ++i)
        ASSERT_TRUE(Actor_PushState(a, AIS_TURRET));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "actor 0: state stack overflow",
                     Actor_PushState(a, AIS_TURRET));
    EXPECT_EQ(a->simulatedStateLevel, 4u);
    EXPECT_EQ(a->transitionCount, 4u);
    Settle();

    // Nor is the base ever popped.
    Actor_ForceState(a, AIS_EXPOSED);
    Settle();
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "actor 0: state stack underflow",
                     Actor_PopState(a));
    EXPECT_EQ(a->transitionCount, 0u);
}

} // namespace
