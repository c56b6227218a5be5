// The input frame: its 15 ms step, the axis, key, gesture and pointer events, and rumble.
#include "input_fixture.h"

namespace
{
// The suite adds nothing of its own: the virtual clock, the started pads and the Frame and
// Received helpers all come from InputTest.
class InFrameTest : public InputTest
{
};

TEST_F(InFrameTest, CallsCloserThan15msReadNothingBecauseTheReferenceMovesOnEveryCall)
{
    Frame(20);
    int reads = s_gamePads[0].historyIndex;
    // The two gaps add up to 20 ms, yet neither frame reads: each call is measured from the call
    // before it, not from the last read.
    Frame(10);
    Frame(10);
    EXPECT_EQ(s_gamePads[0].historyIndex, reads);
    // A gap of exactly 15 ms is enough for a read.
    Frame(15);
    EXPECT_GT(s_gamePads[0].historyIndex, reads);
}

TEST_F(InFrameTest, AxesGoOutScaledInTheirOrderAndPort1TriggersFollowB)
{
    InputScript script;
    script.At(0, 0, "stick 0.5 -1 horizon 0 1 hold 2000");
    script.At(0, 1, "connect 1 type 1 stick 0.25 0 hold 2400");
    script.Load();
    StartPlay();
    Frame();
    MarkInput();
    Frame();
    std::vector<ClInputRecord> axes = Received(CL_INPUT_AXIS);
    // Seven axes for each of two ports, with the whole block of port 0 ahead of that of port 1.
    ASSERT_EQ(axes.size(), 14u);
    // Code 5 goes out before code 4, so the value tables below follow the sending order and not
    // the code.
    const int order[] = {0, 1, 2, 3, 5, 4, 6};
    // The stick is scaled by 65535 and cut to a whole number: 0.5 gives 32767, 0.25 gives 16383
    // and -1 gives -65535.
    const int port0[] = {0, 0, 32767, -65535, 65535, 0, 65535};
    const int port1[] = {0, 0, 16383, 0, 0, 65535, 0};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(axes[i].port, 0);
        EXPECT_EQ(axes[i].code, order[i]);
        EXPECT_EQ(axes[i].value, port0[i]);
        EXPECT_EQ(axes[7 + i].port, 1);
        EXPECT_EQ(axes[7 + i].value, port1[i]);
        EXPECT_EQ(axes[i].time, axes[7 + i].time);
    }
}

TEST_F(InFrameTest, KeysGoDownByTheirOwnEntriesAndBackNeedsAAndCTogether)
{
    InputScript script;
    // The entries are 40 ms apart and so are the frames, so each frame takes in just one of them.
    script.Hold(20, 0, KPAD_BUTTON_A | KPAD_BUTTON_C).Hold(60, 0, 0);
    script.Hold(100, 0, KPAD_BUTTON_A).Hold(140, 0, KPAD_BUTTON_A | KPAD_BUTTON_C);
    script.Load();
    MarkInput();
    Frame(40);
    EXPECT_EQ(KeyEvents(), (std::vector<int>{K_BUTTON_A, K_BUTTON_BACK, K_BUTTON_RSTICK}));
    MarkInput();
    Frame(40);
    EXPECT_EQ(KeyEvents(), (std::vector<int>{-K_BUTTON_A, -K_BUTTON_BACK, -K_BUTTON_RSTICK}));
    // A goes down alone here, ahead of the mark, so that the next frame shows only what C adds.
    Frame(40);
    MarkInput();
    Frame(40);
    // C joins an A that is already held, and K_BUTTON_BACK stays up: it needs both to go down in
    // the same read.
    EXPECT_EQ(KeyEvents(), (std::vector<int>{K_BUTTON_RSTICK}));
    MarkInput();
    Wii_ReleaseAllKeys();
    std::vector<int> released = KeyEvents();
    // The release goes out for 14 keys, whether or not they were down; the script holds only A and
    // C.
    ASSERT_EQ(released.size(), 14u);
    EXPECT_EQ(released.front(), -K_BUTTON_X);
    EXPECT_EQ(released.back(), -K_KP_HOME);
}

TEST_F(InFrameTest, PointerEventsOnlyWhenThePointerMoves)
{
    // The positions below are exact, so the preset is FILTER_NONE before the first frame.
    Wii_SelectFilterPreset(FILTER_NONE);
    InputScript script;
    script.Pointer(100, 0, 1.0f, 0.0f);
    script.Load();
    MarkInput();
    Frame();
    Frame();
    EXPECT_TRUE(Received(CL_INPUT_MOUSE).empty());
    // Runs past the script entry at 100 ms, so some frames see the pointer at rest in its new
    // place.
    while (KPADHostNowMs() < 120)
        Frame();
    std::vector<ClInputRecord> moves = Received(CL_INPUT_MOUSE);
    ASSERT_EQ(moves.size(), 1u);
    // Pointer coordinates from -1 to 1 map onto a screen 640 wide: 320 + 1.0 * 320 = 640, and a y
    // of 0 lands on the middle line, 240.
    EXPECT_EQ(moves[0].code, 640);  // x
    EXPECT_EQ(moves[0].value, 240); // y
    // The first move is counted from 0, 0, so its deltas equal the position.
    EXPECT_EQ(moves[0].time, 640);  // dx
    EXPECT_EQ(moves[0].extra, 240); // dy
}

TEST_F(InFrameTest, TheSecondPlayersPointerCanBeForcedToDriveThePointerEvents)
{
    Wii_ZapperRegisterDvars();
    Dvar_SetBool(wii_forceBuddyPointer, true);
    Wii_SelectFilterPreset(FILTER_NONE);
    Dvar_SetBool(wii_filter_test, true);
    StartPlay();
    InputScript script;
    // Both pointers move at the same moment to different places, so x tells whose was used: 0.5 on
    // port 1 gives 480, while -0.5 on port 0 would give 160.
    script.At(0, 1, "connect 1 type 1 valid 1").Pointer(50, 1, 0.5f, 0.0f).Pointer(50, 0, -0.5f, 0.5f);
    script.Load();
    MarkInput();
    while (KPADHostNowMs() < 100)
        Frame();
    std::vector<ClInputRecord> moves = Received(CL_INPUT_MOUSE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].code, 480);
    EXPECT_EQ(moves[0].value, 240);
}

TEST_F(InFrameTest, AClassicControllerProducesNoEvents)
{
    InputScript script;
    script.At(0, 0, "type 2 hold 800");
    script.Load();
    Frame();
    MarkInput();
    Frame();
    Frame();
    EXPECT_TRUE(Received(CL_INPUT_AXIS).empty());
    EXPECT_TRUE(Received(CL_INPUT_MOUSE).empty());
    // Only the nunchuk pop-up's release of every key, on each frame it is raised again.
    std::vector<ClInputRecord> keys = Received(CL_INPUT_BUTTON);
    // Two frames after the mark, with 14 key releases in each.
    EXPECT_EQ(keys.size(), 28u);
    for (const ClInputRecord& key : keys)
        EXPECT_EQ(key.value, 0);
}

TEST_F(InFrameTest, RumbleReachesTheMotorOnlyOnChange)
{
    struct Step
    {
        int port;
        float strength;
        uint32_t motor;
        int commands; // sent by this step
    } steps[] = {
        {0, 0.001f, 1, 1}, {0, 0.5f, 1, 0}, {0, -1.0f, 1, 0},
        {0, 0.0f, 0, 1},   {1, 1.0f, 1, 1}, {1, 0.0f, 0, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.strength);
        // The counter runs on from step to step, so each step is judged by the difference.
        int before = WPADHostMotorCommandCount();
        GPad_SetHighRumble(s.port, s.strength);
        GPad_UpdateRumbles(0);
        EXPECT_EQ(WPADHostMotorCommandCount() - before, s.commands);
        EXPECT_EQ(WPADHostMotorState(s.port), s.motor);
    }
}

TEST_F(InFrameTest, PauseStopsBothMotorsEveryFrameAndPlayRestartsThem)
{
    GPad_SetHighRumble(0, 1.0f);
    GPad_UpdateRumbles(0);
    Dvar_SetIntByName("cl_paused", 1);
    for (int frame = 0; frame < 2; ++frame)
    {
        int before = WPADHostMotorCommandCount();
        GPad_UpdateRumbles(0);
        // Both ports get a stop on each paused update, although port 1 never rumbled and port 0 is
        // already still after the first.
        EXPECT_EQ(WPADHostMotorCommandCount() - before, 2);
        EXPECT_EQ(WPADHostMotorState(0), 0u);
    }
    Dvar_SetIntByName("cl_paused", 0);
    // The strength set before the pause was kept, so the motor starts again without a new
    // GPad_SetHighRumble.
    GPad_UpdateRumbles(0);
    EXPECT_EQ(WPADHostMotorState(0), 1u);
}

TEST_F(InFrameTest, RumbleSwitchesGateTheUpdateButNotTheStop)
{
    Dvar_SetBool(wii_buddy_rumbles, false);
    GPad_SetHighRumble(1, 1.0f);
    GPad_UpdateRumbles(0);
    EXPECT_EQ(WPADHostMotorCommandCount(), 0);
    // The stop goes to the motor even with the port's switch off, and it clears the stored
    // strength as well.
    GPad_StopRumbles(1);
    EXPECT_EQ(WPADHostMotorCommandCount(), 1);
    EXPECT_EQ(s_gamePads[1].highRumble, 0.0f);

    Dvar_SetBool(wii_rumble, false);
    GPad_SetHighRumble(0, 1.0f);
    GPad_UpdateRumbles(0);
    WPADHostSetMotorEnabled(false);
    Dvar_SetBool(wii_rumble, true);
    GPad_UpdateRumbles(0);
    // Still the one command of the stop above: wii_rumble held back the first update, and the
    // disabled motors the second.
    EXPECT_EQ(WPADHostMotorCommandCount(), 1);
}

TEST_F(InFrameTest, ShutdownStopsBothMotorsAndTheFramesStopReadingTheControllers)
{
    GPad_SetHighRumble(0, 1.0f);
    GPad_UpdateRumbles(0);
    // TearDown calls IN_Shutdown again, so it must stand a second call.
    IN_Shutdown();
    EXPECT_EQ(WPADHostMotorState(0), 0u);
    // The last command went to channel 1, which never rumbled: the stop covers both channels, not
    // just the running one.
    EXPECT_EQ(WPADHostMotorCommandAt(WPADHostMotorCommandCount() - 1).chan, 1);
    // The controllers' variables may be gone with the store: a frame after the shutdown reads none.
    EXPECT_FALSE(IN_GamepadsStarted());
}
} // namespace
