// The actor's anim scripts: the switch, the move-mode notify, the order of the old script's end and the
// new one's start, the walk and run choices at a path's end, and the dog's stop script.
#include "tests/ai/actor_fixture.h"

namespace
{
// Drives an actor's anim script switching through small test scripts and checks the script log and
// the actor's fields afterwards. Set-up loads three script functions, keeps their handles and
// spawns one actor with a model, so a test begins with an actor ready to run any of them. The
// scripts print when they wake or start, which turns the order of events inside a switch into an
// order of log lines. Tests that wake a waiter with a notify run the server's threads before they
// look at the result.
class ActorAnimScriptTest : public ActorTest
{
  protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        const std::vector<int> h = LoadScripts(
            {{"animscripts/test_anims.gsc",
              "follow_mode()\n{\n\tfor (;;)\n\t{\n\t\tself "
              "waittill(\"movemode\");\n\t\tprint(\"movemode\");\n\t}\n}\n"
              "waiter()\n{\n\tself waittill(\"killanimscript\");\n\tprint(\"old script ended\");\n}\n"
              "fresh()\n{\n\tprint(\"new script starts\");\n\tself waittill(\"never\");\n}\n"}},
            {{"animscripts/test_anims", "follow_mode"},
             {"animscripts/test_anims", "waiter"},
             {"animscripts/test_anims", "fresh"}});
        // Handles come back in the order the functions were listed: follow_mode loops for ever,
        // waiter ends at the kill notify, and fresh stays alive until someone notifies "never".
        watch_ = {h[0], 0};
        waiter_ = {h[1], 0};
        fresh_ = {h[2], 0};
        ent_ = SpawnActorAt(0, 0, 10);
        GiveModel(ent_);
        actor_ = ent_->actor;
    }

    // The actor keeps the address of the script it was given, so these are members that last as
    // long as the test body.
    scr_animscript_t watch_{}, waiter_{}, fresh_{};
    gentity_s* ent_ = nullptr;
    actor_s* actor_ = nullptr;
};

TEST_F(ActorAnimScriptTest, ARunningScriptOnlyHearsOfAChangedMoveMode)
{
    Actor_SetAnimScript(actor_, &watch_, 2, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    const uint16_t thread = actor_->AnimScriptHandle;
    ASSERT_NE(thread, 0);
    ASSERT_TRUE(Actor_IsAnimScriptAlive(actor_));
    Scr_TestLog().clear();
    // The same script with mode 3 in place of 2 keeps its thread and gets one notify; the handle
    // compared below would differ after a restart.
    Actor_SetAnimScript(actor_, &watch_, 3, AI_ANIM_USE_BOTH_DELTAS, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    Scr_RunCurrentThreads(SV); // the waiter wakes
    EXPECT_EQ(LogCount("movemode"), 1);
    EXPECT_EQ(actor_->AnimScriptHandle, thread);
    EXPECT_EQ(actor_->moveMode, 3);
    EXPECT_EQ(actor_->eAnimMode, AI_ANIM_USE_BOTH_DELTAS);
    // Mode 3 again is no change, so the count stays at 1 although the anim mode differs.
    Actor_SetAnimScript(actor_, &watch_, 3, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(LogCount("movemode"), 1);
    // A mode the level script set overrides the one code asks for.
    actor_->eScriptSetAnimMode = AI_ANIM_NOPHYSICS;
    Actor_SetAnimScript(actor_, &watch_, 3, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_MOVE);
    EXPECT_EQ(actor_->eAnimMode, AI_ANIM_NOPHYSICS);
}

TEST_F(ActorAnimScriptTest, ASwitchLetsWaitersOnTheOldScriptRunBeforeTheNewScriptStarts)
{
    Actor_SetAnimScript(actor_, &watch_, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    // Only the handle is given up here; the thread goes on waiting on the entity and prints during
    // the switch.
    Scr_FreeThread(Scr_ExecEntThread(ent_, waiter_.func, 0), SV);
    // Both overrides get values other than their defaults, so the checks below can see the switch
    // reset them.
    actor_->eScriptSetAnimMode = AI_ANIM_NOPHYSICS;
    actor_->ScriptOrient.eMode = AI_ORIENT_TO_GOAL;
    Scr_TestLog().clear();
    // No threads are run between this call and the log checks, so both lines must be printed
    // within the switch itself.
    Actor_SetAnimScript(actor_, &fresh_, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    ASSERT_EQ(Scr_TestLog().size(), 2u);
    EXPECT_EQ(Scr_TestLog()[0], "old script ended");
    EXPECT_EQ(Scr_TestLog()[1], "new script starts");
    EXPECT_EQ(actor_->pAnimScriptFunc, &fresh_);
    EXPECT_EQ(actor_->eScriptSetAnimMode, AI_ANIM_UNKNOWN);
    EXPECT_EQ(actor_->ScriptOrient.eMode, AI_ORIENT_INVALID);
    EXPECT_TRUE(actor_->safeToChangeScript);

    Actor_KillAnimScript(actor_);
    EXPECT_EQ(actor_->AnimScriptHandle, 0);
    EXPECT_EQ(actor_->pAnimScriptFunc, nullptr);
    EXPECT_FALSE(Actor_IsAnimScriptAlive(actor_));
}

TEST_F(ActorAnimScriptTest, APathEndingInExactly200MsWalksOnButStopsARun)
{
    // The limit belongs to different sides: at 200 ms a walk still moves (mode 2) while a run
    // stops (mode 1), and a run needs 201 to move (mode 3).
    struct
    {
        int endsIn;
        bool run;
        scr_animscript_t* expected;
        int moveMode;
    } cases[] = {{200, false, &g_scr_data.anim.move, 2},
                 {199, false, &g_scr_data.anim.stop, 1},
                 {200, true, &g_scr_data.anim.stop, 1},
                 {201, true, &g_scr_data.anim.move, 3},
                 {0, true, &g_scr_data.anim.move, 3}};
    for (const auto& c : cases)
    {
        // Neighbouring cases can expect the same script, so the pointer is cleared to keep one
        // case's result from passing the next.
        actor_->pAnimScriptFunc = nullptr;
        // Zero stands for no end time at all, not for a path ending now, which is why the last run
        // moves.
        actor_->Path.iPathEndTime = c.endsIn ? level.time + c.endsIn : 0;
        if (c.run)
            Actor_AnimTryRun(actor_);
        else
            Actor_AnimTryWalk(actor_);
        EXPECT_EQ(actor_->pAnimScriptFunc, c.expected) << c.endsIn << (c.run ? " run" : " walk");
        EXPECT_EQ(actor_->moveMode, c.moveMode) << c.endsIn << (c.run ? " run" : " walk");
    }
}

TEST_F(ActorAnimScriptTest, ADogAlwaysStopsWithItsStopScript)
{
    actor_->species = AI_SPECIES_DOG;
    EXPECT_EQ(Actor_GetStopAnim(actor_), &g_scr_data.dogAnim.stop);
    actor_->species = AI_SPECIES_HUMAN;
    EXPECT_EQ(Actor_GetStopAnim(actor_), &g_scr_data.anim.stop);
}

TEST_F(ActorAnimScriptTest, TheCustomStateStartsTheLevelsScriptAndEndsWithIt)
{
    // The script is copied into the actor, and the running script is expected to point at that
    // copy rather than at the fixture's member.
    actor_->AnimScriptSpecific = fresh_;
    ASSERT_TRUE(Actor_PushState(actor_, AIS_CUSTOMANIM));
    Actor_Think(ent_);
    EXPECT_EQ(actor_->eState[actor_->stateLevel], AIS_CUSTOMANIM);
    EXPECT_EQ(actor_->pAnimScriptFunc, &actor_->AnimScriptSpecific);
    EXPECT_TRUE(actor_->bUseGoalWeight);
    EXPECT_STREQ(actor_->pszDebugInfo, "animcustom");
    // Ends the wait in fresh, so its thread returns; the next think then drops the custom state
    // and uncovers the exposed state at level 0.
    Scr_Notify(ent_, String("never"), 0);
    Scr_RunCurrentThreads(SV);
    level.time += 50;
    Actor_Think(ent_);
    EXPECT_EQ(actor_->stateLevel, 0u);
    EXPECT_EQ(actor_->eState[0], AIS_EXPOSED);
}
} // namespace
