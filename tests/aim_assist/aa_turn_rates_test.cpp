// Turn rates: the axis scaling, sensitivity, the pointer's lookspring hand-off, acceleration and the
// pause while the weapon rises to the sight.
#include "aim_assist/aim_assist.h"
#include "platform/gamer_profile.h"
#include "platform/input_fixture.h"
#include "platform/wii_aim.h"

namespace
{
// Drives the turn step with a fixed view of pitch 10 and yaw 90 and commands of 0.1 s, so a rate
// of 100 degrees per second shows up as 10 degrees.
class TurnRateTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Wii_AimResetForTest();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        AimAssist_ResetTurnRatesForTest();
        // Without the graph the stick's values reach the rates unshaped, which lets the tests
        // compute turns directly from the axis.
        Dvar_SetBoolByName("aim_input_graph_enabled", false);
        CL_MapControllerIndexToLocalClient(0, 0);
        StartPlay();
        aaGlobArray[0] = {};
        AimAssist_Setup(0);
        ps_ = {};
        input_ = {};
        // The input keeps a pointer, so a test may change ps_ between turns and the next turn sees
        // it.
        input_.ps = &ps_;
        input_.pitch = 10.0f;
        input_.yaw = 90.0f;
        input_.deltaTime = 0.1f;
        GamerProfile_GetProfileSettings(0)->viewSensitivity = 1.0f;
    }

    // The angles start from input_ and the result is not written back, so each call turns from 10
    // and 90 again. What carries over between calls is the state kept outside the angles, such as
    // the acceleration's deltas.
    AimOutput Turn(float pitchAxis, float yawAxis)
    {
        input_.pitchAxis = pitchAxis;
        input_.yawAxis = yawAxis;
        AimOutput out = {input_.pitch, input_.yaw, 0.0f, 0};
        AimAssist_ApplyTurnRates(&input_, &out);
        return out;
    }

    AimAssistGlobals& g() { return aaGlobArray[0]; }

    playerState_s ps_;
    AimInput input_;
};

TEST_F(TurnRateTest, TheMajorAxisDampsTheMinorOne)
{
    // The smaller axis is scaled by one minus the difference of the two sizes: 1.0 - 0.4 = 0.6,
    // which leaves 0.4 * 0.4 = 0.16. Equal sizes differ by 0, so neither is damped, and signs
    // survive.
    input_.pitchAxis = 1.0f;
    input_.yawAxis = 0.4f;
    float pa, ya;
    AimAssist_CalcAdjustedAxis(&input_, &pa, &ya);
    EXPECT_FLOAT_EQ(pa, 1.0f);
    EXPECT_FLOAT_EQ(ya, 0.4f * (1.0f - 0.6f));
    input_.pitchAxis = -0.5f;
    input_.yawAxis = 0.5f;
    AimAssist_CalcAdjustedAxis(&input_, &pa, &ya);
    EXPECT_FLOAT_EQ(pa, -0.5f);
    EXPECT_FLOAT_EQ(ya, 0.5f);
}

TEST_F(TurnRateTest, WithLookspringThePointerKeepsThePitchAndTheYawTurnsAtFourFifths)
{
    GamerProfile_GetProfileSettings(0)->viewSensitivity = 0.0f; // counts as 1
    AimOutput out = Turn(0.0f, 1.0f);
    EXPECT_EQ(out.pitch, 10.0f);
    EXPECT_FLOAT_EQ(out.yaw, 90.0f + 100.0f * 0.8f * 0.1f);
    // The pitch rate is still worked out although the pitch itself is left alone.
    EXPECT_FLOAT_EQ(g().curPitchTurnRate, 40.0f);
    // A turn to the right turns the other way.
    out = Turn(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(out.yaw, 90.0f - 8.0f);
    // With lookspring off the pitch turns here.
    Dvar_SetBoolByName("wii_aim_lookspring_enabled", false);
    out = Turn(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(out.pitch, 10.0f + 40.0f * 0.1f);
}

TEST_F(TurnRateTest, AccelerationGrowsTheSpeedGraduallyAndDropsItAtOnce)
{
    Dvar_SetBoolByName("aim_accel_turnrate_enabled", true);
    Dvar_SetFloatByName("aim_accel_turnrate_lerp", 100.0f);
    Turn(0.0f, 1.0f);
    // The delta is a speed that grows from 0 and is kept in the record, so the second identical
    // turn goes on from 10 to 20.
    EXPECT_FLOAT_EQ(g().yawDelta, 10.0f); // 100 per second for 0.1 s
    Turn(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(g().yawDelta, 20.0f);
    // Releasing the stick takes the speed from 20 straight to 0 and not down by another step of
    // 10.
    Turn(0.0f, 0.0f);
    EXPECT_EQ(g().yawDelta, 0.0f);
    EXPECT_EQ(g().pitchDelta, 0.0f);
}

TEST_F(TurnRateTest, TheStickDoesNotTurnWhileTheWeaponRisesToTheSight)
{
    // The order of these fractions matters, as each is judged against the one before it: 0 to 0.3
    // and 0.3 to 0.6 are rising. The step to 1.0 rises too, but a weapon fully at the sight no
    // longer holds the view.
    ps_.fWeaponPosFrac = 0.3f;
    EXPECT_EQ(Turn(0.0f, 1.0f).yaw, 90.0f);
    ps_.fWeaponPosFrac = 0.6f;
    EXPECT_EQ(Turn(0.0f, 1.0f).yaw, 90.0f);
    ps_.fWeaponPosFrac = 1.0f;
    EXPECT_GT(Turn(0.0f, 1.0f).yaw, 90.0f);
    ps_.fWeaponPosFrac = 0.5f; // lowering
    EXPECT_GT(Turn(0.0f, 1.0f).yaw, 90.0f);
}

TEST_F(TurnRateTest, PlayerStatesThatHoldTheView)
{
    // The same entity flag 0x100 disables the turn for movement type 0 but not for type 3, so the
    // type has to be looked at together with the flags.
    struct Case
    {
        int pmType;
        int eFlags;
        int pmFlags;
        bool disable;
    } cases[] = {{8, 0, 0, true},       {9, 0, 0, true},     {3, 0x100, 0, false},   {0, 0x100, 0, true},
                 {0, 0x4000, 0, false}, {0, 0, 0x800, true}, {0, 0, 0x100000, true}, {0, 0, 0, false}};
    for (const Case& c : cases)
    {
        ps_.pm_type = c.pmType;
        ps_.eFlags = c.eFlags;
        ps_.pm_flags = c.pmFlags;
        EXPECT_EQ(Wii_ShouldDisableDeltaAngles(&ps_), c.disable)
            << c.pmType << " " << c.eFlags << " " << c.pmFlags;
    }
    ps_ = {};
    EXPECT_FALSE(Wii_ForceLookspringOff(&ps_));
    // Here the weapon is partway to the sight and the ADS variable is off, which together force
    // lookspring off.
    ps_.fWeaponPosFrac = 0.5f;
    Dvar_SetBoolByName("wii_aim_lookspring_enabled_ads", false);
    EXPECT_TRUE(Wii_ForceLookspringOff(&ps_));
}
} // namespace
