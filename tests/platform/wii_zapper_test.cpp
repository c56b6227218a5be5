// The light-gun shell: edge regions and their extrapolation, the dwell, tap, tilt and twist selections,
// grenade rolls and the two-corner calibration.
#include "input_fixture.h"

#include "core/cmd.h"

#include <map>

namespace
{
// Runs of each counted command since the last call of Runs, by command name.
std::map<std::string, int> g_runs;

// One handler serves all five commands; argument 0 is the name the command was called by, so it
// picks the counter.
void Count_f()
{
    ++g_runs[Cmd_Argv(0)];
}

// The command system is handed the address of each entry, so they are static and outlive the
// fixture object, which is made anew for every test.
cmd_function_s s_countVars[5];

class ZapperTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Wii_ZapperRegisterDvars();
        Dvar_SetBool(wii_zapper_enabled, true);
        const char* names[] = {"weapnext", "+reload", "-reload", "+gostand", "-gostand"};
        for (int i = 0; i < 5; ++i)
            Cmd_AddCommandInternal(names[i], Count_f, &s_countVars[i]);
        // The counters are static, so what an earlier test left in them has to go.
        g_runs.clear();
        StartPlay();
        // Marks the pointer as seen. Tests that need it lost set this back to 0 themselves.
        gRevolutionHasValidInput[0] = 1;
    }

    // Writes straight into the first remote's state, past the scripted input. The value stays
    // until the next call, so a held stick needs one call and then only frames.
    void SetStick(float x, float y) { s_gamePads[0].kpads[0].ex_status.fs.stick = {x, y}; }

    void SetAim(float xPos, float y)
    {
        client_.wiimoteAimX = -xPos; // the regions see the pointer mirrored
        client_.wiimoteAimY = y;
    }

    // Roll goes into the first axis and pitch into the third, while the second stays at -1
    // whatever the tilt.
    void SetAcc(float roll, float pitch) { s_gamePads[0].kpads[0].acc = {roll, -1.0f, pitch}; }

    // One light-gun frame after `ms` of both clocks.
    void ZapperFrame(int ms = 20)
    {
        // The host clock, the game time and the frame time must move by the same amount, because
        // dwell, taps and waits are timed in the code under test and a clock left behind would
        // skew them.
        Advance(ms);
        cg_.time += ms;
        cg_.frametime = ms;
        Wii_UpdateZapper();
    }

    std::map<std::string, int> Runs()
    {
        // The shell queues its commands as text, so they have to be executed before the counters
        // mean anything. The counters are then emptied, so each call reports what has run since
        // the one before. A name that did not run reads as 0, because the map creates a zero entry
        // for it.
        Cbuf_Execute(0, 0);
        std::map<std::string, int> runs = g_runs;
        g_runs.clear();
        return runs;
    }
};

TEST_F(ZapperTest, QueriesFollowTheirVariablesAndTheFixedRollThreshold)
{
    EXPECT_TRUE(Wii_ZapperMenuIsActive()); // twist or tap keeps the menu open
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT);
    EXPECT_FALSE(Wii_ZapperMenuIsActive());
    struct Case
    {
        float roll;
        // The twist counts from 0.6 on, but a grenade needs more than that: 0.6 is twisted and
        // fires nothing, 0.61 fires the primary and -0.7 the secondary. The sign of the roll picks
        // the grenade.
        bool twisted, primary, secondary;
    } cases[] = {{0.6f, true, false, false},
                 {0.61f, true, true, false},
                 {-0.6f, true, false, false},
                 {-0.7f, true, false, true},
                 {0.59f, false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.roll);
        SetAcc(c.roll, 0.0f);
        Wii_UpdateZapperGrenadeCheck();
        EXPECT_EQ(IsZapperTwistedPastThreshold(), c.twisted);
        EXPECT_EQ(ZapperShouldFirePrimaryGrenade(), c.primary);
        EXPECT_EQ(ZapperShouldFireSecondaryGrenade(), c.secondary);
    }
    Dvar_SetBool(wii_zapper_enabled, false);
    EXPECT_FALSE(ZapperShouldFireSecondaryGrenade());
    EXPECT_FALSE(IsZapperTwistedPastThreshold());
}

TEST_F(ZapperTest, EdgeRegionsTakeTheFirstMatchingEdgeWithinItsSideLimits)
{
    struct Case
    {
        float x, y;
        ZapperMenuRegion region;
    } cases[] = {
        {-0.95f, 0.0f, ZAPPER_MENU_LEFT},   {0.95f, 0.5f, ZAPPER_MENU_RIGHT},
        {0.0f, -0.95f, ZAPPER_MENU_BOTTOM}, {0.5f, 0.95f, ZAPPER_MENU_TOP},
        {0.7f, 0.95f, ZAPPER_MENU_NONE},    {-0.95f, 0.9f, ZAPPER_MENU_NONE},
        {0.0f, 0.0f, ZAPPER_MENU_NONE},     {0.9f, 0.0f, ZAPPER_MENU_RIGHT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        SetAim(c.x, c.y);
        EXPECT_EQ(GetCurZapperMenuRegion(), c.region);
    }
    // With pointing selected the menu is open only while its button is held, so the aim that gave
    // the left edge above now gives none.
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT); // menu closed
    SetAim(-0.95f, 0.0f);
    EXPECT_EQ(GetCurZapperMenuRegion(), ZAPPER_MENU_NONE);
}

TEST_F(ZapperTest, ALostPointerIsExtrapolatedOnceThenHeld)
{
    // The step of 0.4 between the first two readings gives the pointer its speed. The third
    // repeats the second and must not wipe that speed out.
    const float xs[] = {0.1f, 0.5f, 0.5f};
    for (float x : xs)
    {
        SetAim(x, 0.0f);
        cg_.time += 100;
        // The result is of no interest here; the call is made so that the reading enters the
        // pointer's history.
        GetCurZapperMenuRegion();
    }
    gRevolutionHasValidInput[0] = 0;
    cg_.time += 100;
    EXPECT_EQ(GetCurZapperMenuRegion(), ZAPPER_MENU_RIGHT); // 0.5 + 20 * 0.4 / 100 * 200, clamped to 1
    // The aim now says left, but the pointer is still lost, so the extrapolated position stands
    // and the region remains the right edge.
    SetAim(-0.95f, 0.0f);
    cg_.time += 100;
    EXPECT_EQ(GetCurZapperMenuRegion(), ZAPPER_MENU_RIGHT);
    EXPECT_FLOAT_EQ(PredictZapperCoordinate(300, 200, 100, 0.5f, 0.4f), 2.5f);
    // The two sample times are equal, so there is no interval to divide by, and the coordinate
    // comes back unchanged.
    EXPECT_EQ(PredictZapperCoordinate(300, 200, 200, 0.5f, 0.4f), 0.5f);
}

TEST_F(ZapperTest, PointingRunsTheEdgeCommandOnceAfterItsDwell)
{
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT);
    cg_.zapperMenuActive = true; // the menu button is held
    ZapperFrame();               // the first frame only notes the mode
    SetAim(0.95f, 0.0f);
    // The first frame on the edge starts the dwell at 0 and the other ten add 20 ms each, which
    // makes exactly 200. The command needs more than that, so it runs on the twelfth frame.
    for (int i = 0; i < 11; ++i)
        ZapperFrame();
    EXPECT_TRUE(Dvar_GetBool("wii_zapper_menu_active"));
    EXPECT_EQ(Runs()["weapnext"], 0); // 200 ms reached, not exceeded
    ZapperFrame();
    EXPECT_EQ(Runs()["weapnext"], 1);
    // Another 600 ms on the same edge would be enough for two more dwells, but the command does
    // not repeat until the pointer has left the edge.
    for (int i = 0; i < 30; ++i)
        ZapperFrame();
    EXPECT_EQ(Runs()["weapnext"], 0);
    // One frame away from the edge arms it again, and a full dwell of twelve frames is needed once
    // more.
    SetAim(0.0f, 0.0f);
    ZapperFrame();
    SetAim(0.95f, 0.0f);
    for (int i = 0; i < 12; ++i)
        ZapperFrame();
    EXPECT_EQ(Runs()["weapnext"], 1);
    cg_.zapperMenuActive = false;
    ZapperFrame();
    EXPECT_FALSE(Dvar_GetBool("wii_zapper_menu_active"));
}

TEST_F(ZapperTest, DoubleTapsDownStepTheStanceDownAndUpJumpsWhenStanding)
{
    auto doubleTap = [&](float y)
    {
        // Centre, push, centre, push, centre, at 20 ms a step: two short pushes with a release
        // between them. Ending at the centre lets the next double tap start from rest.
        for (float v : {0.0f, y, 0.0f, y, 0.0f})
        {
            SetStick(0.0f, v);
            ZapperFrame();
        }
    };
    ZapperFrame();
    // From standing, the first double tap gives the crouch and the second prone. The third finds
    // nothing lower and changes nothing.
    const StanceState downs[] = {CL_STANCE_CROUCH, CL_STANCE_PRONE, CL_STANCE_PRONE};
    for (StanceState expected : downs)
    {
        doubleTap(-1.0f);
        EXPECT_EQ(client_.stance, expected);
    }
    // Two double taps up lead from prone through the crouch to standing. Neither may jump; the
    // jump comes only when the player already stands as the tap is made.
    doubleTap(1.0f);
    doubleTap(1.0f);
    EXPECT_EQ(client_.stance, CL_STANCE_STAND);
    EXPECT_EQ(Runs()["+gostand"], 0);
    doubleTap(1.0f);
    EXPECT_EQ(Runs()["+gostand"], 1);
}

TEST_F(ZapperTest, ALongPushIsNoTapAndBlocksUntilReleased)
{
    ZapperFrame();
    // 25 frames of 20 ms are too long for a tap. If this push counted as the first of two, the
    // short push after it would complete a double tap and the player would crouch at once.
    for (int i = 0; i < 25; ++i) // 500 ms down
    {
        SetStick(0.0f, -1.0f);
        ZapperFrame();
    }
    for (float v : {0.0f, -1.0f})
    {
        SetStick(0.0f, v);
        ZapperFrame();
    }
    EXPECT_EQ(client_.stance, CL_STANCE_STAND);
    // The second short push after the long one completes the pair, so the crouch comes now, as
    // soon as the stick goes down.
    for (float v : {0.0f, -1.0f})
    {
        SetStick(0.0f, v);
        ZapperFrame();
    }
    EXPECT_EQ(client_.stance, CL_STANCE_CROUCH);
}

TEST_F(ZapperTest, FourWayTapsReloadAndSwitchWeapons)
{
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_EXCLUSIVE_TAP);
    ZapperFrame();
    // A tap acts on the direction of the frame before it completes, so the stick passes through it.
    for (float x : {0.0f, -0.3f, -1.0f, 0.0f, -0.3f, -1.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.3f, 1.0f, 0.0f})
    {
        SetStick(x, 0.0f);
        ZapperFrame();
    }
    // Kept in a variable because Runs empties the counters: a second call would find 0 for the
    // other names. Two taps to the left give one reload, pressed and released, and two to the
    // right one weapon change.
    std::map<std::string, int> runs = Runs();
    EXPECT_EQ(runs["+reload"], 1);
    EXPECT_EQ(runs["-reload"], 1);
    EXPECT_EQ(runs["weapnext"], 1);
}

TEST_F(ZapperTest, TwistWithTheButtonSelectsOncePerPress)
{
    ZapperFrame();
    SetAcc(0.7f, 0.0f);
    CL_GamepadButtonEventForPort(0, K_BUTTON_LTRIG, 1, 0);
    // The button stays down for five frames with the gun twisted, and the selection must still run
    // just once.
    for (int i = 0; i < 5; ++i)
        ZapperFrame();
    EXPECT_EQ(Runs()["+reload"], 1);
    CL_GamepadButtonEventForPort(0, K_BUTTON_LTRIG, 0, 0);
    // The frame with the button up is needed: it ends the first press, so that the next one can
    // select again, this time with the opposite twist.
    ZapperFrame();
    SetAcc(-0.7f, 0.0f);
    CL_GamepadButtonEventForPort(0, K_BUTTON_LTRIG, 1, 0);
    ZapperFrame();
    EXPECT_EQ(Runs()["weapnext"], 1);
}

TEST_F(ZapperTest, TiltingTheGunChangesStanceWithinTheCalibratedPitchRange)
{
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT_OR_TILT);
    struct Step
    {
        float pitch, roll;
        StanceState before;
        ZapperMenuRegion region;
        StanceState after;
    } steps[] = {
        {1.4f, 0.0f, CL_STANCE_STAND, ZAPPER_MENU_BOTTOM_BOTTOM, CL_STANCE_PRONE},
        {1.25f, 0.0f, CL_STANCE_STAND, ZAPPER_MENU_BOTTOM, CL_STANCE_CROUCH},
        {1.25f, 0.0f, CL_STANCE_CROUCH, ZAPPER_MENU_BOTTOM, CL_STANCE_CROUCH},
        {-1.4f, 0.0f, CL_STANCE_PRONE, ZAPPER_MENU_TOP_TOP, CL_STANCE_STAND},
        {-1.25f, 0.0f, CL_STANCE_CROUCH, ZAPPER_MENU_TOP, CL_STANCE_CROUCH}, // still waiting
        {1.4f, 0.7f, CL_STANCE_STAND, ZAPPER_MENU_NONE, CL_STANCE_STAND},    // twisted
        {0.0f, 0.0f, CL_STANCE_STAND, ZAPPER_MENU_NONE, CL_STANCE_STAND},
    };
    // CheckZapperTilt is called directly here, without ZapperFrame, so the frame time has to be
    // set by hand.
    cg_.frametime = 100;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.pitch);
        SetAcc(s.roll, s.pitch);
        client_.stance = s.before;
        EXPECT_EQ(CheckZapperTilt(), s.region);
        EXPECT_EQ(client_.stance, s.after);
    }
    client_.stance = CL_STANCE_CROUCH;
    SetAcc(0.0f, -1.25f);
    CheckZapperTilt(); // the wait is over
    EXPECT_EQ(client_.stance, CL_STANCE_STAND);
    // The limit moves with the calibrated range: with the maximum pitch at 0, a pitch of 0.25 is
    // enough for the lower region, where the steps above used 1.25.
    Dvar_SetFloat(wii_zapper_calib_max_pitch, 0.0f);
    client_.stance = CL_STANCE_STAND;
    SetAcc(0.0f, 0.25f);
    EXPECT_EQ(CheckZapperTilt(), ZAPPER_MENU_BOTTOM);
}

TEST_F(ZapperTest, CalibrationStoresBothCornersOrResetsWithoutAPointer)
{
    Wii_SelectFilterPreset(FILTER_NONE);
    // In this mode the pointer is taken from fx and fy, which lets the test place each corner
    // exactly.
    Dvar_SetBool(wii_filter_test, true);
    fx[0] = -0.8f;
    fy[0] = -0.6f;
    SetAcc(0.0f, -0.3f);
    // Sets the point from which ConsoleText reads, so that only the calibration's own prints are
    // searched.
    MarkConsole();
    Wii_CalibrateZapperUpperLeft();
    // The menus are not loaded in this test. The complaint about the missing one shows which menu
    // the calibration tried to open next.
    EXPECT_NE(ConsoleText().find("Could not find menu 'zapper_calibration_lowerright'"), std::string::npos);
    fx[0] = 0.6f;
    fy[0] = 0.4f;
    SetAcc(0.0f, 0.2f);
    // With the client game running, the calibration must return to the in-game menu, so the name
    // printed below is the in-game one.
    clientUIActives[0].cgameInitialized = true;
    Wii_CalibrateZapperLowerRight();
    EXPECT_NE(ConsoleText().find("Could not find menu 'ingamecontrols_zapper_calibration_main'"),
              std::string::npos);
    EXPECT_EQ(wii_zapper_calib_status->current.integer, 1);
    EXPECT_FLOAT_EQ(wii_zapper_calib_min_x->current.value, -0.8f);
    EXPECT_FLOAT_EQ(wii_zapper_calib_min_y->current.value, -0.6f);
    EXPECT_FLOAT_EQ(wii_zapper_calib_max_x->current.value, 0.6f);
    EXPECT_FLOAT_EQ(wii_zapper_calib_max_y->current.value, 0.4f);
    EXPECT_FLOAT_EQ(wii_zapper_calib_min_pitch->current.value, -0.3f);
    EXPECT_FLOAT_EQ(wii_zapper_calib_max_pitch->current.value, 0.2f);

    // A new calibration reads the pointer before the old one corrects it.
    InputScript script;
    script.Pointer(0, 0, -0.5f, -0.5f);
    script.Load();
    Update();
    Update();
    // The stored corners now correct what the pointer query returns, yet the new calibration must
    // store the plain -0.5. If it read the corrected value, each calibration would build on the
    // errors of the last.
    EXPECT_NE(GPad_GetRawXCoord(0), -0.5f); // corrected through the stored corners
    Wii_CalibrateZapperUpperLeft();
    EXPECT_FLOAT_EQ(wii_zapper_calib_min_x->current.value, -0.5f);

    // Without a pointer there is no corner to store, so the whole range goes back to -1 and 1,
    // including the maxima that the earlier calibration set.
    gRevolutionHasValidInput[0] = 0;
    Wii_CalibrateZapperUpperLeft();
    for (const dvar_s* d : {wii_zapper_calib_min_x, wii_zapper_calib_min_y, wii_zapper_calib_min_pitch})
        EXPECT_EQ(d->current.value, -1.0f);
    for (const dvar_s* d : {wii_zapper_calib_max_x, wii_zapper_calib_max_y, wii_zapper_calib_max_pitch})
        EXPECT_EQ(d->current.value, 1.0f);
}

TEST_F(ZapperTest, CalibrationInProgressFollowsThePointerEveryFrame)
{
    Dvar_SetInt(wii_zapper_calib_status, -1);
    InputScript script;
    // The pointer is out of sight from 0 ms and visible from 100 ms. While calibration runs, the
    // status follows it: -2 when it is lost and -1 when it is seen.
    script.Pointer(0, 0, 0.0f, 0.0f, false).Pointer(100, 0, 0.0f, 0.0f);
    script.Load();
    Update();
    Update();
    EXPECT_EQ(wii_zapper_calib_status->current.integer, -2);
    // Each Update moves the clock, so the loop ends. Going to 140 ms leaves some frames after the
    // pointer appears at 100 ms for the status to change.
    while (KPADHostNowMs() < 140)
        Update();
    EXPECT_EQ(wii_zapper_calib_status->current.integer, -1);
    // A status of 1 means the calibration is finished, and a visible pointer must not turn it back
    // into one in progress.
    Dvar_SetInt(wii_zapper_calib_status, 1);
    Update();
    EXPECT_EQ(wii_zapper_calib_status->current.integer, 1);
}
} // namespace
