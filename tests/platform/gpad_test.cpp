// The pad layer: variables, buttons, sticks with hysteresis, the home button, reads, connection pop-ups
// and the controller library's parameters.
#include "input_fixture.h"

#include <cmath>

namespace
{
// It adds nothing to the shared fixture and only gives these tests a suite name of their own.
class GPadTest : public InputTest
{
};

TEST_F(GPadTest, StartRegistersTheVariablesAndTheFirstFrameSelectsTheDefaultFilter)
{
    // The variable system is restarted so that GPad_InitAll registers everything afresh and the
    // difference in the count is its own.
    Dvar_Shutdown();
    Dvar_Init();
    int before = Dvar_GetCount();
    GPad_InitAll();
    // The count has to be changed whenever the pad layer gains or loses a variable.
    EXPECT_EQ(Dvar_GetCount() - before, 74);
    // 35 is the registered value. The first frame selects the default preset, which writes 5, as
    // checked further down.
    EXPECT_EQ(Dvar_GetInt("dpd_numSamples"), 35);
    EXPECT_TRUE(gpad_buttonsConfig->flags == (DVAR_COMMON_ARCHIVE | DVAR_ARCHIVE));
    EXPECT_STREQ(Dvar_GetString("curWiiFilterPreset"), "Default Filtering");
    // The restart dropped this variable, so it is put back before the first frame runs.
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0x40, "");
    Update();
    EXPECT_EQ(Dvar_GetInt("dpd_numSamples"), 5);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("kpad_pos_play_radius"), 0.16f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("dpd_lowerBandSmoothness"), 0.05f);
}

TEST_F(GPadTest, StickPressesHaveHysteresisAndReportOnlyTheChange)
{
    // A press needs more than 0.45 and has happened by 0.51. Once down, the stick may fall back to
    // 0.35 and still count as held, and at 0.29 it is released. Without the gap a stick resting
    // near one limit would flicker between the two states.
    struct Step
    {
        float x;
        bool down, pressed, released;
    } steps[] = {
        {0.45f, false, false, false}, {0.51f, true, true, false},  {0.51f, true, false, false},
        {0.35f, true, false, false},  {0.29f, false, false, true}, {-0.51f, false, false, false},
    };
    InputScript script;
    int ms = 0;
    for (const Step& s : steps)
    {
        // The samples are 20 ms apart to match the frames below, so each frame sees one step.
        ms += 20;
        script.At(ms, 0, "stick " + std::to_string(s.x) + " 0");
    }
    script.Load();
    for (const Step& s : steps)
    {
        Update(20);
        SCOPED_TRACE(s.x);
        EXPECT_EQ(s_gamePads[0].stickDown[0][GPAD_STICK_POS], s.down);
        EXPECT_EQ(GPad_IsStickPressed(0, GPAD_LX, GPAD_STICK_POS), s.pressed);
        EXPECT_EQ(GPad_IsStickReleased(0, GPAD_LX, GPAD_STICK_POS), s.released);
    }
    // The last step, -0.51, is a press in the negative direction, which has a state of its own
    // beside the positive one.
    EXPECT_TRUE(GPad_IsStickPressed(0, GPAD_LX, GPAD_STICK_NEG));
}

TEST_F(GPadTest, ButtonsNeedEveryBitAndPort1KeepsOnlyB)
{
    InputScript script;
    script.At(0, 1, "connect 1 type 1");
    // C joins A in a second sample at 40 ms, so the first frame sees A alone and the second sees
    // both.
    script.Hold(20, 0, KPAD_BUTTON_A).Hold(40, 0, KPAD_BUTTON_A | KPAD_BUTTON_C);
    script.Hold(20, 1, KPAD_BUTTON_A | KPAD_BUTTON_B);
    script.Load();
    StartPlay(); // port 1 is read only while a client game exists
    Update();
    EXPECT_TRUE(GPad_IsButtonPressed(0, GPAD_A));
    // BACK stands for A and C together, so A alone must not press it.
    EXPECT_FALSE(GPad_IsButtonPressed(0, GPAD_BACK));
    // A is removed from what port 1 holds and B is kept, which reads as the right trigger.
    EXPECT_EQ(GPad_GetButton(1, GPAD_A), 0.0f);
    EXPECT_EQ(GPad_GetButton(1, GPAD_R_TRIG), 1.0f);
    EXPECT_EQ(s_gamePads[1].kpads[0].hold, KPAD_BUTTON_B);
    EXPECT_TRUE(GPad_IsButtonPressed(1, GPAD_A)); // the edges are left alone
    Update();
    // C came while A was held: BACK is held but was never pressed in one sample.
    EXPECT_EQ(GPad_GetButton(0, GPAD_BACK), 1.0f);
    EXPECT_FALSE(GPad_IsButtonPressed(0, GPAD_BACK));
    EXPECT_TRUE(GPad_IsButtonPressed(0, GPAD_R3));
    EXPECT_EQ(GPad_GetButton(0, static_cast<GamePadButton>(0x0800)), 0.0f); // no button bit
}

TEST_F(GPadTest, ClassicControllerReadsItsSticksNoButtonsAndRaisesTheNunchukPopupAtOnce)
{
    InputScript script;
    script.At(0, 0, "type 2 hold 800 lstick 0.25 -0.5 rstick 1 0.75");
    script.Load();
    Update();
    Update();
    EXPECT_TRUE(classicControllerPluggedIn);
    EXPECT_EQ(GPad_GetButton(0, GPAD_A), 0.0f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_LX), 0.25f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_LY), -0.5f);
    // The right stick readings come from the second stick here. With a plain remote the same
    // readings follow the pointer.
    EXPECT_EQ(GPad_GetStick(0, GPAD_RX), 1.0f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_RY), 0.75f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_HORIZON), 0.0f);
    EXPECT_FALSE(GPad_IsDPD(0));
    EXPECT_TRUE(nunchukIsDead);
    EXPECT_TRUE(Wii_IsInputFrozen());
    EXPECT_TRUE(Key_IsCatcherActive(0, KEYCATCH_UI));
    // No menus are loaded in the test, so the message about the missing one shows that the pop-up
    // was asked for.
    EXPECT_NE(ConsoleText().find("Could not find menu 'nunchukremoved_popmenu'"), std::string::npos);
}

TEST_F(GPadTest, MissingRemoteRaisesThePopupAfterASecondAndItsReturnThawsInput)
{
    InputScript script;
    script.Hold(0, 0, KPAD_BUTTON_A).Connect(100, 0, false).Connect(1400, 0, true);
    script.Load();
    Frame(40);
    MarkInput();
    Frame(80); // 120 ms: gone, everything held reads as released once
    // A negative number is the release of a key, so losing the remote must let go of A exactly
    // once.
    EXPECT_EQ(KeyEvents(), std::vector<int>{-K_BUTTON_A});
    // The timer started on the first frame, whose pad had not been read yet and so had no nunchuk.
    while (KPADHostNowMs() < 1020)
        Frame();
    // The timer has run since the first frame at 40 ms. At 1020 it has counted 980 ms, just short
    // of a second, and the frame at 1060 takes it over.
    EXPECT_FALSE(wiimoteIsDead);
    Frame(40);
    EXPECT_TRUE(wiimoteIsDead);
    EXPECT_TRUE(Wii_IsInputFrozen());
    EXPECT_NE(ConsoleText().find("Could not find menu 'controllerremoved_popmenu'"), std::string::npos);
    while (KPADHostNowMs() < 1420)
        Frame();
    EXPECT_FALSE(wiimoteIsDead);
    EXPECT_FALSE(Wii_IsInputFrozen());
}

TEST_F(GPadTest, NunchukMissingBeforePlayWaitsTwoSecondsButDuringPlayOpensAtOnce)
{
    for (bool playing : {false, true})
    {
        SCOPED_TRACE(playing);
        // The second pass needs the pad and its pop-up timers as new, or it would begin with the
        // state the first one left.
        GPad_ResetForTest();
        GPad_InitAll();
        if (playing)
            StartPlay();
        InputScript script;
        script.Type(50, 0, 0).Type(2600, 0, 1);
        script.Load();
        Update(100);
        Update(100);
        // After 200 ms the nunchuk has been gone for about 150. That is enough during play and far
        // too little before it, where the wait is two seconds.
        EXPECT_EQ(nunchukIsDead, playing);
        while (KPADHostNowMs() < 2400)
            Update(100);
        EXPECT_TRUE(nunchukIsDead);
        while (KPADHostNowMs() < 2800)
            Update(100);
        EXPECT_FALSE(nunchukIsDead);
        EXPECT_FALSE(Wii_IsInputFrozen());
    }
}

TEST_F(GPadTest, ARemoteThatReturnsWithoutItsNunchukHandsOverToTheNunchukPopup)
{
    StartPlay();
    InputScript script;
    // In turn the nunchuk goes, the remote goes, the remote returns alone and the nunchuk returns.
    // The checks at 1400, 1600 and 1800 fall between these changes.
    script.Type(100, 0, 0).Connect(200, 0, false).Connect(1500, 0, true).Type(1700, 0, 1);
    script.Load();
    while (KPADHostNowMs() < 1400)
        Update();
    EXPECT_TRUE(wiimoteIsDead);
    EXPECT_TRUE(nunchukIsDead);
    while (KPADHostNowMs() < 1600)
        Update();
    EXPECT_FALSE(wiimoteIsDead);
    EXPECT_TRUE(nunchukIsDead);
    // The return of the remote must not thaw the input, as the nunchuk is still missing and its
    // pop-up takes over.
    EXPECT_TRUE(Wii_IsInputFrozen());
    EXPECT_FALSE(Wii_IsControllerInValidState());
    while (KPADHostNowMs() < 1800)
        Update();
    EXPECT_FALSE(nunchukIsDead);
    EXPECT_FALSE(Wii_IsInputFrozen());
    EXPECT_TRUE(Wii_IsControllerInValidState());
}

TEST_F(GPadTest, PowerOffOpensNoPopup)
{
    gPowerOff = true;
    InputScript script;
    script.Connect(0, 0, false);
    script.Load();
    // Ten seconds pass, well beyond the one second after which a missing remote would open its
    // pop-up.
    for (int i = 0; i < 100; ++i)
        Update(100);
    // The flag is a global and would carry over into later tests.
    gPowerOff = false;
    EXPECT_FALSE(wiimoteIsDead);
    // -1 means that the timer is not running, so the wait was never begun.
    EXPECT_EQ(timeFirstHit, -1);
}

TEST_F(GPadTest, HomeButtonHeldAcrossAClearIsNotReportedAgain)
{
    InputScript script;
    script.Hold(10, 0, KPAD_BUTTON_HOME).Hold(400, 0, 0).Hold(900, 0, KPAD_BUTTON_HOME);
    script.Load();
    // Reads of the home button are at least 150 ms apart, so 160 is enough for the first. The call
    // at 260 comes too soon after it, and the one at 360 reads again.
    Advance(160);
    EXPECT_TRUE(GPad_UpdateHomeButton());
    GPad_ClearHomeButton();
    Advance(100);
    EXPECT_FALSE(GPad_UpdateHomeButton()); // within 150 ms: no read
    Advance(100);
    EXPECT_FALSE(GPad_UpdateHomeButton()); // read, still held
    Advance(200);
    EXPECT_FALSE(GPad_UpdateHomeButton()); // released
    // The button was seen up at 560, which makes the hold that began at 900 a new press.
    Advance(400);
    EXPECT_TRUE(GPad_UpdateHomeButton()); // pressed anew
}

TEST_F(GPadTest, AReadWithoutNewSamplesKeepsTheLastOnes)
{
    InputScript script;
    script.Hold(0, 0, KPAD_BUTTON_1);
    script.Load();
    Advance(20);
    GPad_Read();
    int history = s_gamePads[0].historyIndex;
    EXPECT_GT(history, 0);
    // The clock has not moved since the first read, so the library has no new samples to give. The
    // button is then still taken from the last ones.
    GPad_Read();
    EXPECT_EQ(s_gamePads[0].kpad_reads, 0);
    EXPECT_EQ(s_gamePads[0].historyIndex, history);
    EXPECT_EQ(GPad_GetButton(0, GPAD_Y), 1.0f);
}

TEST_F(GPadTest, ReadsDropExtraRemotesAndTheBuddyLeavesWhenItsRemoteGoes)
{
    // The buddy is marked active while port 1 has no remote, so the first frame has to clear the
    // variable.
    Dvar_RegisterBool("wii_buddyActive", true, 0, "");
    InputScript script;
    script.At(0, 2, "connect 1").At(0, 3, "connect 1");
    script.Load();
    Update();
    EXPECT_EQ(WPADHostDisconnectCount(2), 1);
    EXPECT_EQ(WPADHostDisconnectCount(3), 1);
    EXPECT_FALSE(Dvar_GetBool("wii_buddyActive"));
    Update();
    EXPECT_EQ(WPADHostDisconnectCount(2), 1); // it stays away
}

TEST_F(GPadTest, ParametersReachTheLibraryOnlyOnChangeAndPresetsResetThePlayModes)
{
    Update();
    KPADHostParams p = KPADHostGetParams(0);
    EXPECT_FLOAT_EQ(p.posPlayRadius, 0.16f);
    EXPECT_FLOAT_EQ(p.horiPlayRadius, 1.0f);
    // The calls into the library are counted. A frame in which no variable changed must leave the
    // number as it was.
    int calls = p.setCalls;
    Update();
    EXPECT_EQ(KPADHostGetParams(0).setCalls, calls);
    Dvar_SetBool(kpad_tightened, true);
    Update();
    p = KPADHostGetParams(1);
    EXPECT_EQ(p.posPlayMode, 1);
    EXPECT_EQ(p.accPlayMode, 1);
    // The preset puts the play modes back to 0 at once, without waiting for a frame.
    Wii_SelectFilterPreset(FILTER_ADS);
    EXPECT_EQ(KPADHostGetParams(0).posPlayMode, 0);
    // The variable still says tightened, but the modes are sent again only when it changes, so the
    // preset's 0 remains.
    Update();
    EXPECT_EQ(KPADHostGetParams(0).posPlayMode, 0); // tightened has not changed since
    EXPECT_FLOAT_EQ(KPADHostGetParams(0).posSens, 0.35f);
}

TEST_F(GPadTest, TheMenuSelectsTheMenuFilter)
{
    // The first frame selects the default preset. It is run before the menu opens so that the
    // change seen afterwards is due to the menu.
    Update();
    Key_SetCatcher(0, KEYCATCH_UI);
    Update();
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_MENU);
}

TEST_F(GPadTest, HorizonIsTheRollOfTheRemoteWithANunchuk)
{
    InputScript script;
    script.At(0, 0, "horizon 0 0.5");
    script.Load();
    Update();
    // One third has no exact float form, so a small tolerance is allowed.
    EXPECT_NEAR(GPad_GetStick(0, GPAD_HORIZON), 1.0f / 3.0f, 1e-6f);
}
} // namespace
