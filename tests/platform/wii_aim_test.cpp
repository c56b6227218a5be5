// Pointer aiming: the dead zone and lookspring, the fixed models for turrets, scopes and the
// sharpshooter sight, the terrain bias, the control presets and the control queries.
#include "input_fixture.h"

#include "platform/wii_aim.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Filled by SlopeAhead with the forward reach of each eye-height trace. It is a global because the
// trace hook is a plain function that gets no fixture.
std::vector<float> g_scanDistances;

// Flat ground 100 units below the eye that falls away ahead at 20 degrees.
void SlopeAhead(trace_t* trace, const float* start, const float*, const float*, const float* end, int, int,
                const col_prim_t*, int)
{
    *trace = trace_t{};
    trace->fraction = 1.0f;
    // A level trace is the look ahead at eye height; the others go down to the ground. The x
    // difference is the distance only while the player faces along x.
    if (start[2] == end[2])
    {
        g_scanDistances.push_back(end[0] - start[0]);
        return; // nothing ahead at eye height
    }
    trace->fraction = 0.5f;
    // A unit normal leaning toward +x by 20 degrees: the ground drops as x grows, so turning to
    // face -x makes the same slope rise.
    trace->normal[0] = sinf(20.0f * 3.14159265f / 180.0f);
    trace->normal[1] = 0.0f;
    trace->normal[2] = cosf(20.0f * 3.14159265f / 180.0f);
}

class AimTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Wii_AimResetForTest();
        Wii_RegisterAimDvars();
        CL_MapControllerIndexToLocalClient(0, 0);
        StartPlay();
        ps_ = &cg_.predictedPlayerState;
        ps_->weapon = 1;
        weapon_ = {};
        // The weapon table points into this fixture, so TearDown must clear the entry before the
        // object is gone.
        bg_weaponDefs[1] = &weapon_;
        input_ = {};
        input_.ps = ps_;
        // The angles before the frame. Tests measure results against pitch 10 and yaw 90.
        input_.pitch = 10.0f;
        input_.yaw = 90.0f;
        g_scanDistances.clear();
    }

    void TearDown() override
    {
        bg_weaponDefs[1] = nullptr;
        pm_traceHook = nullptr;
        InputTest::TearDown();
    }

    // One frame of aim: the turn-rate stage turned the yaw and left the pitch, as it does with lookspring.
    AimOutput Aim(float turnedYaw, float turnRate = 100.0f)
    {
        AimOutput out{};
        // Only `out` carries the turned yaw, while input_ keeps 90. A result of 90 therefore means
        // the view was held and 95 that the turn was let through. The helper does not copy the
        // result back, so each call starts from the same angles.
        out.pitch = input_.pitch;
        out.yaw = turnedYaw;
        // snapped_ is passed for writing as well: the adjustment clears it when the snap ends.
        Wii_AimAdjustment(&input_, &out, turnRate, snapped_);
        return out;
    }

    playerState_s* ps_ = nullptr;
    WeaponDef weapon_{};
    AimInput input_{};
    bool snapped_ = false;
};

TEST_F(AimTest, AClassicControllerIsLeftAlone)
{
    s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CLASSIC;
    AimOutput out = Aim(95.0f);
    EXPECT_EQ(out.yaw, 95.0f);
    EXPECT_EQ(out.pitch, 10.0f);
}

TEST_F(AimTest, CameraLockHoldsTheViewOnlyAtTheHipOrFullyAimed)
{
    g_wiiCameraLockedX = g_wiiCameraLockedY = true;
    // Full deflection lies outside the dead zone, so the hold can come only from the lock.
    client_.wiimoteAimX = 1.0f;
    input_.pitchAxis = 1.0f;
    for (float frac : {0.0f, 1.0f})
    {
        ps_->fWeaponPosFrac = frac;
        AimOutput out = Aim(95.0f);
        EXPECT_EQ(out.yaw, 90.0f);
        EXPECT_EQ(out.pitch, 10.0f);
    }
    ps_->fWeaponPosFrac = 0.5f;
    EXPECT_EQ(Aim(95.0f).yaw, 95.0f);
}

TEST_F(AimTest, InsideTheDeadZoneTheYawHoldsAndThePitchSpringsBackByAFixedFraction)
{
    client_.wiimoteAimX = 0.1f;
    client_.wiimoteAimY = 0.1f;
    input_.pitchAxis = 0.1f;
    AimOutput out = Aim(95.0f);
    EXPECT_EQ(out.yaw, 90.0f);
    // At a turn rate of 100 the pitch covers 0.1125 of the way to its target of 0, from 10 to
    // 8.875. The fraction follows the turn rate: 40 gives 0.045.
    EXPECT_FLOAT_EQ(out.pitch, 10.0f - 0.1125f * 10.0f);
    EXPECT_FLOAT_EQ(Aim(95.0f, 40.0f).pitch, 10.0f - 0.045f * 10.0f); // slower turn rates spring slower

    // Beyond the dead zone the pointer's height sets the target: full height is the look-up limit.
    client_.wiimoteAimX = 0.5f;
    client_.wiimoteAimY = 1.0f;
    input_.pitchAxis = 1.0f;
    out = Aim(95.0f);
    EXPECT_EQ(out.yaw, 95.0f);
    // The target is now 55, so the pitch rises by 0.1125 of the 45 degrees between, to 15.0625.
    EXPECT_FLOAT_EQ(out.pitch, 10.0f + 0.1125f * (55.0f - 10.0f));

    // Level within 0.025 degrees of a zero target: exactly level.
    client_.wiimoteAimY = 0.0f;
    input_.pitchAxis = 0.0f;
    ps_->delta_angles[0] = 3.0f;
    // The pitch on screen is this value plus the delta angle of 3, that is 0.02. Being inside
    // 0.025 it snaps to level, which in these terms is -3.
    input_.pitch = 0.02f - 3.0f;
    EXPECT_EQ(Aim(90.0f).pitch, -3.0f);
}

TEST_F(AimTest, AnAimAssistSnapOpensADeadZoneOnThePointerUntilThePointerLeavesIt)
{
    ps_->fWeaponPosFrac = 0.5f;
    snapped_ = true;
    // The snap's box is centred on the pointer position of this first frame, not on the middle of
    // the screen.
    client_.wiimoteAimX = 0.3f;
    client_.wiimoteAimY = 0.2f;
    EXPECT_EQ(Aim(95.0f).yaw, 90.0f);
    EXPECT_TRUE(snapped_);
    client_.wiimoteAimX = 0.45f; // within 0.2 of where the snap found it
    EXPECT_EQ(Aim(95.0f).yaw, 90.0f);
    // 0.25 from the centre at 0.3, so beyond the 0.2 the box allows: the turn goes through and the
    // flag is cleared.
    client_.wiimoteAimX = 0.55f;
    EXPECT_EQ(Aim(95.0f).yaw, 95.0f);
    EXPECT_FALSE(snapped_);
    snapped_ = true;
    ps_->fWeaponPosFrac = 0.0f; // back at the hip the snap is forgotten
    Aim(95.0f);
    EXPECT_FALSE(snapped_);
}

TEST_F(AimTest, VehiclesAndThePbyTurretHaveTheirOwnModels)
{
    // Clamp ranges this wide keep the limits out of the results.
    ps_->viewAngleClampRange[0] = ps_->viewAngleClampRange[1] = 180.0f;
    input_.pitchAxis = input_.yawAxis = 1.0f;
    // The flags are the same in each row, so the map name picks the model. On "pby_fly" at the hip
    // the pitch moves by 8 and the yaw by 10; half aimed, both moves are halved to 4 and 5.
    struct Case
    {
        const char* map;
        int eFlags;
        float frac, pitch, yaw;
    } cases[] = {
        {"pby_fly", 0x4000, 0.0f, 18.0f, 100.0f},
        {"pby_fly", 0x4000, 0.5f, 14.0f, 95.0f},
        {"see2", 0x4000, 0.0f, 10.5f, 95.5f},
        {"mak", 0x4000, 0.0f, 12.5f, 93.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        strcpy(client_.mapname, c.map);
        ps_->eFlags = c.eFlags;
        ps_->fWeaponPosFrac = c.frac;
        AimOutput out = Aim(95.0f);
        EXPECT_FLOAT_EQ(out.pitch, c.pitch);
        EXPECT_FLOAT_EQ(out.yaw, c.yaw);
    }
}

TEST_F(AimTest, LookspringStopsWhereItIsSwitchedOff)
{
    client_.wiimoteAimY = 0.1f;
    // With lookspring on, the pitch would move toward its target as in the dead-zone test; here it
    // must stay at exactly 10.
    Dvar_SetBool(wii_aim_lookspring_enabled, false);
    EXPECT_EQ(Aim(95.0f).pitch, 10.0f);
    Dvar_SetBool(wii_aim_lookspring_enabled, true);
    ps_->fWeaponPosFrac = 0.5f; // aiming down the sight, with lookspring off there
    EXPECT_EQ(Aim(95.0f).pitch, 10.0f);
}

TEST_F(AimTest, TurretsTurnByACurveOfThePointerWithinTheirClampRange)
{
    ps_->eFlags = 0x100;
    ps_->viewAngleClampRange[0] = 30.0f;
    // The second range limits the yaw and is small enough to matter: a full deflection would turn
    // 3.5 degrees but is held to 3, while the pitch's 2.5 stays well inside 30.
    ps_->viewAngleClampRange[1] = 3.0f;
    // Up to 0.07 the axis does nothing, and the rest is rescaled and squared. 0.535 is halfway
    // between 0.07 and 1, so it gives 0.5 squared, a quarter: 0.625 of pitch and 0.875 of yaw.
    // Half aimed, the full moves are halved to 1.25 and 1.75.
    struct Case
    {
        float axis, frac, pitch, yaw;
    } cases[] = {
        {0.07f, 0.0f, 10.0f, 90.0f}, {1.0f, 0.0f, 12.5f, 93.0f},       {1.0f, 0.5f, 11.25f, 91.75f},
        {-1.0f, 0.0f, 7.5f, 87.0f},  {0.535f, 0.0f, 10.625f, 90.875f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        input_.pitchAxis = input_.yawAxis = c.axis;
        ps_->fWeaponPosFrac = c.frac;
        // The turned yaw passed in is 0, yet the results lie near 90: turrets work from the input
        // yaw.
        AimOutput out = Aim(0.0f);
        EXPECT_NEAR(out.pitch, c.pitch, 1e-4f);
        EXPECT_NEAR(out.yaw, c.yaw, 1e-4f);
    }
}

TEST_F(AimTest, ScopesAndTheSharpshooterSightAddAnArc)
{
    static int material;
    // The address of a static int takes the place of an overlay, so that the pointer is not null;
    // there is no real Material behind it.
    weapon_.overlayMaterial = reinterpret_cast<Material*>(&material);
    ps_->fWeaponPosFrac = 1.0f;
    input_.pitchAxis = 1.0f;
    input_.yawAxis = -1.0f;
    AimOutput out = Aim(90.0f);
    EXPECT_FLOAT_EQ(out.pitch, 10.3f);
    EXPECT_FLOAT_EQ(out.yaw, 89.7f);
    Dvar_RegisterInt("g_gameskill", 0, 0, 3, 0, "Game skill level");
    // At skill 0 the same deflection moves the pitch by 0.39 instead of 0.3, which is 1.3 times as
    // far.
    EXPECT_FLOAT_EQ(Aim(90.0f).pitch, 10.39f);

    weapon_.overlayMaterial = nullptr;
    Dvar_SetBool(wii_sharpshooter, true);
    ps_->fWeaponPosFrac = 0.5f;
    // This frame at half aim is needed so that the next one, at 1.0, counts as the moment aiming
    // completes.
    Aim(90.0f);
    ps_->fWeaponPosFrac = 1.0f; // aim-down-sight completes: the box opens on the pointer
    client_.wiimoteAimX = 0.3f;
    out = Aim(95.0f);
    EXPECT_EQ(out.yaw, 90.0f);
    client_.wiimoteAimX = 0.45f; // still inside
    EXPECT_EQ(Aim(95.0f).yaw, 90.0f);
    client_.wiimoteAimX = 0.55f;
    // Outside the box the sight replaces the turned yaw of 95 with its own step: one degree from
    // 90, in the direction of the yaw axis.
    EXPECT_FLOAT_EQ(Aim(95.0f).yaw, 89.0f);
}

TEST_F(AimTest, TerrainFallingAwayAheadBiasesTheViewDown)
{
    pm_traceHook = SlopeAhead;
    ps_->viewHeightCurrent = 60.0f;
    float bias = 0.0f;
    // Each call scans one distance, so the bias needs many frames to take in the whole slope.
    for (int frame = 0; frame < 60; ++frame)
        bias = Wii_CalcTerrainAdjustment(ps_);
    EXPECT_NEAR(bias, 10.0f, 1e-3f); // incline 20, multiplier 0.5
    ps_->viewangles[1] = 180.0f;     // facing the other way the same ground rises
    for (int frame = 0; frame < 60; ++frame)
        bias = Wii_CalcTerrainAdjustment(ps_);
    EXPECT_NEAR(bias, -10.0f, 1e-3f);
}

TEST_F(AimTest, FewerTerrainSamplesRestartTheScanAtTheFirstSlot)
{
    pm_traceHook = SlopeAhead;
    for (int frame = 0; frame < 4; ++frame)
        Wii_CalcTerrainAdjustment(ps_);
    Dvar_SetInt(wii_aim_terrain_num_samples, 2);
    // The next slot would have been 4, which does not exist with only two samples, so the scan
    // must start over.
    Wii_CalcTerrainAdjustment(ps_);
    Wii_CalcTerrainAdjustment(ps_);
    // Fatal, because the reads below index up to 5.
    ASSERT_EQ(g_scanDistances.size(), 6u);
    // The distances fit slot * 270 / count: 3 * 270 / 6 and 1 * 270 / 2 both give 135.
    EXPECT_FLOAT_EQ(g_scanDistances[3], 135.0f); // slot 3 of 6
    EXPECT_FLOAT_EQ(g_scanDistances[4], 0.0f);   // slot 0 of 2
    EXPECT_FLOAT_EQ(g_scanDistances[5], 135.0f); // slot 1 of 2
}

TEST_F(AimTest, PresetsApplyOnTheFirstFrameAndThenOnlyWhenTheyChange)
{
    Dvar_RegisterInt("input_wiiDeadzonePreset", 2, 0, 3, 0, "");
    Dvar_RegisterInt("input_wiiDeadzonePresetAds", 2, 0, 3, 0, "");
    Dvar_RegisterInt("input_wiiCameraSpeedPreset", 1, 0, 3, 0, "");
    Dvar_RegisterInt("input_wiiCameraSpeedPresetAds", 1, 0, 3, 0, "");
    Dvar_RegisterInt("input_wiiGestureSensitivityPreset", 1, 0, 2, 0, "");
    // The rates start at 1, so the values checked below can only have come from the presets.
    for (const char* name : {"aim_turnrate_pitch", "aim_turnrate_yaw", "aim_turnrate_pitch_ads",
                             "aim_turnrate_yaw_ads", "aim_turnrate_ramp_factor"})
        Dvar_RegisterFloat(name, 1.0f, 0.0f, 1080.0f, 0, "");
    Wii_UpdateControlDvarsFromPresets();
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_width"), 0.35f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_height"), 0.25f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_width_ads"), 0.35f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_height_ads"), 0.25f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("aim_turnrate_yaw"), 175.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("aim_turnrate_pitch"), 42.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("aim_turnrate_yaw_ads"), 180.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("aim_turnrate_pitch_ads"), 120.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("aim_turnrate_ramp_factor"), 2.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("acc_wiimoteThreshold"), 0.42f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("acc_nunchukThreshold"), 0.3f);

    // A value changed by hand survives the next update because the preset number has not changed.
    // Choosing preset 0 then overwrites it.
    Dvar_SetFloat(wii_aim_deadzone_width, 0.5f);
    Wii_UpdateControlDvarsFromPresets();
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_width"), 0.5f);
    Dvar_SetIntByName("input_wiiDeadzonePreset", 0);
    Wii_UpdateControlDvarsFromPresets();
    EXPECT_FLOAT_EQ(Dvar_GetFloat("wii_aim_deadzone_width"), 0.035f);
}

TEST_F(AimTest, APresetSetFromOutsideItsTableIsIgnored)
{
    Dvar_SetFromStringByNameFromSource("input_wiiGestureSensitivityPreset", "3", DVAR_SOURCE_EXTERNAL, 0);
    Wii_UpdateControlDvarsFromPresets();
    // Preset 1 would have set 0.42; the threshold keeps 0.4 because 3 lies past the highest
    // gesture preset, 2.
    EXPECT_FLOAT_EQ(Dvar_GetFloat("acc_wiimoteThreshold"), 0.4f);
}

TEST_F(AimTest, BuddyModeIsRefusedOnSomeLevelsAndStaysRefused)
{
    Dvar_RegisterBool("wii_buddyModeAllowed", true, DVAR_SAVED, "");
    Dvar_RegisterBool("wii_buddyModeSuspended", false, 0, "");
    EXPECT_TRUE(Wii_IsBuddyModeAllowed());
    strcpy(client_.mapname, "sniper");
    EXPECT_FALSE(Wii_IsBuddyModeAllowed());
    strcpy(client_.mapname, "mak");
    EXPECT_FALSE(Wii_IsBuddyModeAllowed());
    // The refusal is written into the setting itself, so it outlasts the level that caused it.
    EXPECT_FALSE(Dvar_GetBool("wii_buddyModeAllowed"));
}

TEST_F(AimTest, NunchukAimingOnTurretsMovesWithTheDirectionalPad)
{
    ps_->eFlags = 0x200;
    pmove_t pm{};
    pm.ps = ps_;
    pm.cmd.forwardmove = 10;
    // Both buttons stay down for the rest of the test, so the two updates differ only in the
    // setting.
    CL_GamepadButtonEventForPort(0, K_DPAD_UP, 1, 0);
    CL_GamepadButtonEventForPort(0, K_DPAD_LEFT, 1, 0);
    Wii_UpdateDigitalMovement(&pm);
    EXPECT_EQ(pm.cmd.forwardmove, 10); // turret nunchuk aiming is off
    Dvar_SetBool(wii_nunchuk_aiming_turret_enabled, true);
    Wii_UpdateDigitalMovement(&pm);
    // The pad replaces the 10 that was there instead of adding to it; left is negative.
    EXPECT_EQ(pm.cmd.forwardmove, 64);
    EXPECT_EQ(pm.cmd.rightmove, -64);
    EXPECT_TRUE(Wii_NunchukAimingActive(0));
    AimOutput out = Aim(95.0f); // and the pointer does not aim
    // The yaw comes back as it was passed in, neither held at 90 nor moved by the turret's curve.
    EXPECT_EQ(out.yaw, 95.0f);
}

TEST_F(AimTest, ButtonLayoutsDecideGesturesAndReload)
{
    EXPECT_TRUE(Wii_UsingTwistPlus());
    EXPECT_FALSE(Wii_ForcedToUseGestures());
    Dvar_SetString(gpad_buttonsConfig, "button_config_sp_delta");
    EXPECT_TRUE(Wii_NotUsingUseReload());
    EXPECT_FALSE(Wii_UsingTwistPlus());
    EXPECT_TRUE(Wii_ReloadOnNunchuk());
    // Swapping the gestures between the hands takes the reload away from the nunchuk, with the
    // button layout unchanged.
    Dvar_SetBool(wii_reverseGestures, true);
    EXPECT_FALSE(Wii_ReloadOnNunchuk());
}
} // namespace
