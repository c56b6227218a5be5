// Gestures: the two-lobe recogniser on each axis of both devices, its timer and limits, the events,
// the twist test, the binding commands and the bound commands a gesture runs.
#include "input_fixture.h"

#include "core/cmd.h"

namespace
{
// This is a global because a console command is a plain function and cannot reach the fixture.
std::vector<std::string> g_probeRuns;

// One function serves all three probe commands, since the first word of the recorded line tells
// which was run. The arguments are joined by single spaces, so the original spacing is not kept.
void Probe_f()
{
    std::string line = Cmd_Argv(0);
    for (int i = 1; i < Cmd_Argc(); ++i)
        line += std::string(" ") + Cmd_Argv(i);
    g_probeRuns.push_back(line);
}

// The command system is given the addresses of these, so they live at file scope and not in the
// fixture, which is created anew for each test.
cmd_function_s s_probeVar, s_plusProbeVar, s_minusProbeVar;

class GesturesTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        CL_InitGestureCommands();
        Cmd_AddCommandInternal("probe", Probe_f, &s_probeVar);
        Cmd_AddCommandInternal("+probe", Probe_f, &s_plusProbeVar);
        Cmd_AddCommandInternal("-probe", Probe_f, &s_minusProbeVar);
        // The list outlives the fixture, so runs from the previous test are dropped here.
        g_probeRuns.clear();
    }

    // Reads until the script's clock reaches ms; the gestures recognised on the way.
    uint32_t RunUntil(int ms)
    {
        // The recognised gestures are one bit each and are read after every frame, so they are
        // collected with OR. Looking only at the last frame would miss a gesture seen earlier.
        uint32_t seen = 0;
        while (KPADHostNowMs() < ms)
        {
            Update(20);
            seen |= s_gamePads[0].gestureRecognized;
        }
        return seen;
    }

    std::vector<std::string> Runs()
    {
        // A gesture only queues its command text. The buffer has to be executed before the probes
        // have run, and the list is then emptied so that the next call returns just the newer
        // runs.
        Cbuf_Execute(0, 0);
        std::vector<std::string> runs = g_probeRuns;
        g_probeRuns.clear();
        return runs;
    }
};

TEST_F(GesturesTest, EachAxisAndOrderOfBothDevicesIsItsOwnGesture)
{
    // The gesture number is 2 * axis, plus 1 if the first lobe is positive, plus 10 for the
    // nunchuk. The nunchuk's axis 1 starting positive gives 2 + 1 + 10 = 13. The hints follow no
    // such rule and are listed one by one.
    struct Case
    {
        bool nunchuk;
        int axis, firstSign, gesture, hint;
    } cases[] = {
        {false, 0, 1, 1, 15}, {false, 0, -1, 0, 16}, {false, 1, 1, 3, 19}, {false, 1, -1, 2, 18},
        {false, 2, 1, 5, 22}, {false, 2, -1, 4, 21}, {true, 0, 1, 11, 28}, {true, 0, -1, 10, 29},
        {true, 1, 1, 13, 32}, {true, 1, -1, 12, 31}, {true, 2, 1, 15, 35}, {true, 2, -1, 14, 34},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gesture);
        // Each case starts from a fresh pad and recogniser. Otherwise the timer of the previous
        // gesture could still run and drop this one.
        GPad_ResetForTest();
        GPad_InitAll();
        Gesture_ResetForTest();
        StartPlay();
        Dvar_SetBool(wii_confirmGestures, true);
        InputScript script;
        int end = script.Gesture(100, 0, c.nunchuk, c.axis, c.firstSign, 20, 20, 2.0f);
        script.Load();
        // The whole mask is compared, so the gesture must be the only one seen. The opposite
        // second lobe may not count as a gesture of its own.
        EXPECT_EQ(RunUntil(end + 100), 1u << c.gesture);
        EXPECT_EQ(cg_.successfulCmdHintType, c.hint);
    }
}

TEST_F(GesturesTest, LobeLengthsBoundTheGesture)
{
    // A lobe of 10 is too short and 11 is enough for the first one. The second may last 99 but not
    // 100. The length of 20 used for the other lobe lies well inside the limits.
    struct Case
    {
        int firstSign, first, second;
        bool recognised;
    } cases[] = {
        {-1, 11, 20, true}, {-1, 10, 20, false}, {1, 20, 99, true}, {1, 20, 100, false}, {1, 20, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        GPad_ResetForTest();
        GPad_InitAll();
        Gesture_ResetForTest();
        StartPlay();
        InputScript script;
        int end = script.Gesture(100, 0, false, 0, c.firstSign, c.first, c.second, 2.0f);
        script.Load();
        EXPECT_EQ(RunUntil(end + 100) != 0, c.recognised);
    }
}

TEST_F(GesturesTest, ASecondGestureInsideTheTimerIsDroppedButItsHintShows)
{
    StartPlay();
    Dvar_SetBool(wii_confirmGestures, true);
    InputScript script;
    script.Gesture(100, 0, false, 0, 1, 20, 20, 2.0f);
    // This one starts with the opposite sign, so it is gesture 0 and not 1. The timer thus holds
    // back other gestures of the remote too, not just a repeat.
    int end = script.Gesture(600, 0, false, 0, -1, 20, 20, 2.0f);
    script.Load();
    EXPECT_EQ(RunUntil(550), 1u << 1);
    // The client's clock is moved by hand, since the frames of the script do not set it here.
    cg_.time += 500;
    EXPECT_EQ(RunUntil(end + 100), 0u);
    // 16 is the hint of the dropped gesture 0. The first gesture would have left 15.
    EXPECT_EQ(cg_.successfulCmdHintType, 16);
    EXPECT_EQ(wiimoteTime, 1000);
}

TEST_F(GesturesTest, NothingIsRecognisedWhilePausedOrWithoutPlayButThePointerHistoryGoesOn)
{
    InputScript script;
    int end = script.Gesture(100, 0, false, 0, 1, 20, 20, 2.0f);
    script.Load();
    StartPlay();
    Dvar_SetIntByName("cl_paused", 1);
    int before = s_gamePads[0].historyIndex;
    EXPECT_EQ(RunUntil(end + 100), 0u);
    // One history entry is expected for each 20 ms frame. The division has to come out even, or
    // RunUntil would do one read more than is counted here.
    int reads = (end + 100) / 20;
    EXPECT_EQ(s_gamePads[0].historyIndex - before, reads); // the oldest sample of each read

    // Play is resumed so that the variable below is the only thing that can stop the gesture.
    Dvar_SetIntByName("cl_paused", 0);
    Dvar_SetBool(wii_gesturesEnabled, false);
    // Loading the script again starts its clock over, which lets the same end time be used for
    // each run.
    script.Load();
    EXPECT_EQ(RunUntil(end + 100), 0u);
    Dvar_SetString(gpad_buttonsConfig, "button_config_sp_bravo"); // this layout forces gestures
    script.Load();
    EXPECT_EQ(RunUntil(end + 100), 1u << 1);
}

TEST_F(GesturesTest, ARecognisedGestureQueuesAPressThenAReleaseEvent)
{
    StartPlay();
    InputScript script;
    int end = script.Gesture(100, 0, false, 1, -1, 20, 20, 2.0f);
    script.Load();
    std::vector<int> downs;
    while (KPADHostNowMs() < end + 100)
    {
        Frame();
        // The queue is emptied after each frame until it reports SE_NONE. The event carries the
        // gesture in evValue and the press or release in evValue2, so one gesture must leave 1 and
        // then 0.
        for (sysEvent_t ev = Sys_GetEvent(); ev.evType != SE_NONE; ev = Sys_GetEvent())
        {
            EXPECT_EQ(ev.evType, SE_GESTURE);
            EXPECT_EQ(ev.evValue, 2);
            downs.push_back(ev.evValue2);
        }
    }
    EXPECT_EQ(downs, (std::vector<int>{1, 0}));
}

TEST_F(GesturesTest, BindingCommandsReportAndStoreTheirLayer)
{
    // The steps build on each other and their order matters. Names are case-sensitive, and a
    // command is stored as its words joined by single spaces. A gesture that was unbound prints an
    // empty binding, while one that was never bound in that layer is reported as not bound.
    struct Step
    {
        const char* command;
        const char* printed;
    } steps[] = {
        {"bindgesture", "bindgesture <gesture> [command] : attach a command to a gesture\n"},
        {"bindgesture wiimote_up", "\"wiimote_up\" isn't a valid gesture\n"},
        {"bindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" is not bound\n"},
        {"bindgesture WIIMOTE_UP probe  a b", ""},
        {"bindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" = \"probe a b\"\n"},
        {"shiftbindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" is not shift-bound\n"},
        {"twistbindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" is not twist bound\n"},
        {"twistbindgesture NUNCHUK_TOSS +probe", ""},
        {"twistbindgesture NUNCHUK_TOSS", "\"NUNCHUK_TOSS\" = \"+probe\"\n"},
        {"unbindgesture WIIMOTE_UP x", "unbindgesture <gesture> : remove commands from a gesture\n"},
        {"unbindgesture WIIMOTE_UP", ""},
        {"bindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" = \"\"\n"},
        {"shiftbindgesture WIIMOTE_UP", "\"WIIMOTE_UP\" is not shift-bound\n"},
        {"unbindallgesture", ""},
        {"twistbindgesture NUNCHUK_TOSS", "\"NUNCHUK_TOSS\" = \"\"\n"},
        {"bindgesture NUNCHUK_TOSS", "\"NUNCHUK_TOSS\" is not bound\n"},
    };
    MarkConsole();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.command);
        Run(s.command);
        EXPECT_EQ(ConsoleText(), s.printed);
    }

    // A binding whose joined text cannot fit its buffer is refused and the old one stays.
    Run("bindgesture WIIMOTE_UP probe kept");
    // Many short words are used because the limit applies to the joined text. Here that is over
    // 1,000 characters, more than the 1,023 that fit.
    std::string words;
    for (int i = 0; i < 120; ++i)
        words += " word" + std::to_string(1000 + i); // 120 x 9 characters
    MarkConsole();
    Run(("bindgesture WIIMOTE_UP" + words).c_str());
    EXPECT_EQ(ConsoleText(), "\"WIIMOTE_UP\" binding is too long\n");
    MarkConsole();
    Run("bindgesture WIIMOTE_UP");
    EXPECT_EQ(ConsoleText(), "\"WIIMOTE_UP\" = \"probe kept\"\n");
    // 1,023 characters joined still fit; the gesture runs them whole.
    std::string fits = "probe";
    // The loop adds five characters at a time and stops at 1,020. The three left are filled with
    // the letter e, which lengthens the last word and adds no space.
    while (fits.size() + 5 <= 1023)
        fits += " abcd";
    fits += std::string(1023 - fits.size(), 'e');
    ASSERT_EQ(fits.size(), 1023u);
    Run(("bindgesture WIIMOTE_UP " + fits).c_str());
    // This executes and discards anything still queued, so the check below sees the gesture's run
    // alone.
    Runs();
    const int up = Gesture_StringToIndex("WIIMOTE_UP");
    CL_GestureEvent(0, up, 1, 1000);
    CL_GestureEvent(0, up, 0, 1020);
    EXPECT_EQ(Runs(), (std::vector<std::string>{fits}));
    EXPECT_EQ(Gesture_StringToIndex("NUNCHUK_TOSS"), 19);
    EXPECT_EQ(Gesture_StringToIndex("WIIMOTE_LEFT"), 0);
}

TEST_F(GesturesTest, AGestureRunsItsBindingAndAPlusBindingGetsItsReleaseTwin)
{
    // A press passes its time less the length of the frame, 1000 - 16 = 984, while the release
    // passes its own 1020 unchanged. The binding without a plus gets no extra arguments and does
    // nothing on release.
    frame_msec = 16;
    Gesture_SetBinding(0, 4, "+probe", false, false);
    Gesture_SetBinding(0, 5, "probe pull", false, false);
    CL_GestureEvent(0, 4, 1, 1000);
    CL_GestureEvent(0, 4, 0, 1020);
    CL_GestureEvent(0, 5, 1, 1040);
    CL_GestureEvent(0, 5, 0, 1060);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"+probe -1 984", "-probe -1 1020", "probe pull"}));
}

TEST_F(GesturesTest, ShiftAndTwistChooseTheLayer)
{
    Gesture_SetBinding(0, 2, "probe normal", false, false);
    Gesture_SetBinding(0, 2, "probe twist", false, true);
    // A held shift picks its layer even if that layer is empty. It does not fall back to the
    // normal binding.
    g_wiiGestureShiftOn = true;
    CL_GestureEvent(0, 2, 1, 0); // shifted, with no shift binding: nothing
    EXPECT_TRUE(Runs().empty());
    g_wiiGestureShiftOn = false;

    InputScript script;
    script.At(0, 0, "acc 0.6 -1 0");
    script.Load();
    // The remote has to be read once so that the pad holds the tilted acceleration from which the
    // twist is decided.
    Update();
    CL_GestureEvent(0, 2, 1, 0); // no client game: no twist
    StartPlay();
    CL_GestureEvent(0, 2, 1, 0);
    // On this map the twist is ignored, so the same tilt gives the normal binding again.
    strcpy(client_.mapname, "see2_outskirts");
    CL_GestureEvent(0, 2, 1, 0);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"probe normal", "probe twist", "probe normal"}));
}

TEST_F(GesturesTest, ConfirmationRecordsTheGesturePressed)
{
    StartPlay();
    // This runs a second time, now with a client game in place. A confirmedGesture of -1 means
    // that none has been pressed yet.
    CL_InitGestureCommands();
    EXPECT_EQ(cg_.confirmedGesture, -1);
    CL_GestureEvent(0, 7, 1, 0);
    EXPECT_EQ(cg_.confirmedGesture, -1);
    Dvar_SetBool(wii_confirmGestures, true);
    CL_GestureEvent(0, 7, 1, 0);
    EXPECT_EQ(cg_.confirmedGesture, 7);
    // A queued event with a number no gesture has is dropped rather than read past the bindings.
    CL_GestureEvent(0, NUM_GESTURES, 1, 0);
    CL_GestureEvent(0, -1, 1, 0);
    EXPECT_EQ(cg_.confirmedGesture, 7);
}
} // namespace
