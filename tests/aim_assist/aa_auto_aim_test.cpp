// Auto-aim with a real and a pseudo target, the press used up by a reload, the gun's aim during the
// raise, lock-on and its cut-off, and the slowdown over a target.
#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "aim_assist/aim_test_targets.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "platform/input_fixture.h"
#include "platform/wii_aim.h"
#include "support/heap_count.h"

#include <cmath>
#include <numbers>

// Counted by the replacement of operator new in the pipeline tests.

namespace
{
class AutoAimTest : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Wii_AimResetForTest();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        AimAssist_ResetAutoAimForTest();
        CL_MapControllerIndexToLocalClient(0, 0);
        StartPlay();
        aaGlobArray[0] = {};
        // The client game's start empties the target lists: a target suite before would otherwise hand the
        // screen targets entities of its own, which this suite's client has none of.
        AimTarget_Init(0);
        AimAssist_Setup(0);
        weapon_ = {};
        weapon_.autoAimRange = 1000.0f;
        weapon_.aimAssistRange = 400.0f;
        weapon_.aimAssistRangeAds = 800.0f;
        weapon_.fAdsZoomFov = 65.0f; // the base view's: the gun's lead is not scaled
        bg_weaponDefs[1] = &weapon_;
        ps_ = {};
        ps_.weapon = 1;
        input_ = {};
        input_.ps = &ps_;
        input_.deltaTime = 0.05f;
        AimAssist_UpdateTweakables(&input_);
    }

    void TearDown() override
    {
        bg_weaponDefs[1] = nullptr;
        InputTest::TearDown();
    }

    AimScreenTarget& AddTarget(int ent, float dist, float dz = 0.0f, float crosshairDistSqr = 0.0f)
    {
        return AddTargetAhead(&g(), ent, dist, dz, crosshairDistSqr);
    }

    // One command of the step with the weapon at the given position fraction.
    AimOutput Run(void (*step)(const AimInput*, AimOutput*), float weaponPosFrac)
    {
        ps_.fWeaponPosFrac = weaponPosFrac;
        AimAssist_UpdateAdsLerp(&input_);
        AimOutput out = {input_.pitch, input_.yaw, 0.0f, 0};
        step(&input_, &out);
        return out;
    }

    // The total turn of the auto-aim over commands until it settles.
    void TurnUntilSettled(float* pitch, float* yaw)
    {
        *pitch = *yaw = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            AimOutput out = Run(AimAssist_ApplyAutoAim, 0.5f);
            *pitch += out.pitch - input_.pitch;
            *yaw += out.yaw - input_.yaw;
        }
    }

    AimAssistGlobals& g() { return aaGlobArray[0]; }

    WeaponDef weapon_;
    playerState_s ps_;
    AimInput input_;
};

TEST_F(AutoAimTest, ARealTargetIsTakenOnThePressAndTurnedToOnceTheWeaponRises)
{
    AddTarget(7, 500.0f, 50.0f);
    input_.buttons = 0x800;
    AimOutput out = Run(AimAssist_ApplyAutoAim, 0.0f);
    // Taken, but nothing turns before the weapon starts rising.
    EXPECT_EQ(g().autoAimTargetEnt, 7);
    EXPECT_TRUE(g().autoAimHasRealTarget);
    EXPECT_TRUE(g().autoAimJustGotTarget);
    EXPECT_EQ(out.pitch, 0.0f);
    EXPECT_EQ(out.yaw, 0.0f);
    float targetPitch = -atanf(50.0f / 500.0f) * 180.0f / std::numbers::pi_v<float>;
    EXPECT_NEAR(AimAssist_AngleDelta(g().autoAimPitchTarget - targetPitch), 0.0f, 1e-3f);

    // Rising: each command closes deltaTime * rate = half of what remains.
    out = Run(AimAssist_ApplyAutoAim, 0.3f);
    EXPECT_NEAR(out.pitch, 0.5f * targetPitch, 1e-3f);
    EXPECT_NEAR(out.yaw, 0.0f, 1e-6f);
    out = Run(AimAssist_ApplyAutoAim, 0.6f);
    EXPECT_NEAR(out.pitch, 0.25f * targetPitch, 1e-3f);

    // The target leaving the list clears the auto-aim once the fresh take is over.
    g().screenTargetCount = 0;
    g().autoAimJustGotTarget = false;
    Run(AimAssist_ApplyAutoAim, 0.7f);
    EXPECT_FALSE(g().autoAimActive);
    EXPECT_EQ(g().autoAimTargetEnt, AIM_NO_ENTITY);
    // Releasing the button ends the press.
    input_.buttons = 0;
    Run(AimAssist_ApplyAutoAim, 0.7f);
    EXPECT_FALSE(g().autoAimPressed);
}

TEST_F(AutoAimTest, APseudoTargetTurnsByWhatTheGunsLeadLeavesOfThePointerOffset)
{
    client_.wiimoteAimPitch = 4.0f;
    client_.wiimoteAimYaw = -6.0f;
    input_.buttons = 0x800;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    ASSERT_TRUE(g().autoAimActive);
    EXPECT_FALSE(g().autoAimHasRealTarget);
    EXPECT_EQ(g().autoAimTargetEnt, AIM_NO_ENTITY);
    float pitch, yaw;
    TurnUntilSettled(&pitch, &yaw);
    // The sight's track factors of the gun (0.35 across, 0.25 up) already cover part of it.
    EXPECT_NEAR(pitch, 4.0f * (1.0f - 0.25f), 1e-3f);
    EXPECT_NEAR(yaw, -6.0f * (1.0f - 0.35f), 1e-3f);
}

TEST_F(AutoAimTest, WithDynamicSensorResolutionAPseudoTargetTurnsByTheWholePointerOffset)
{
    Dvar_SetBoolByName("wii_dynamicSensorRes", true);
    client_.wiimoteAimPitch = 4.0f;
    client_.wiimoteAimYaw = -6.0f;
    input_.buttons = 0x800;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    float pitch, yaw;
    TurnUntilSettled(&pitch, &yaw);
    EXPECT_NEAR(pitch, 4.0f, 1e-3f);
    EXPECT_NEAR(yaw, -6.0f, 1e-3f);
}

TEST_F(AutoAimTest, AHeadshotPreviewIsNeverTheTargetAndThePointerGetsAPseudoOneInstead)
{
    AddTarget(7, 500.0f).isHeadshot = true;
    input_.buttons = 0x800;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    EXPECT_TRUE(g().autoAimActive);
    EXPECT_FALSE(g().autoAimHasRealTarget);
    EXPECT_EQ(g().autoAimTargetEnt, AIM_NO_ENTITY);
    // Without pseudo auto-aim nothing is taken.
    input_.buttons = 0;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    Dvar_SetBoolByName("aim_pseudo_autoaim_enabled", false);
    input_.buttons = 0x800;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    EXPECT_FALSE(g().autoAimActive);
}

TEST_F(AutoAimTest, APressDuringAReloadIsUsedUpUntilTheButtonIsPressedAgain)
{
    AddTarget(7, 500.0f);
    input_.buttons = 0x800;
    ps_.weaponstate = WEAPON_RELOADING;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    EXPECT_TRUE(g().autoAimPressed);
    EXPECT_FALSE(g().autoAimActive);
    ps_.weaponstate = WEAPON_READY;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    EXPECT_FALSE(g().autoAimActive);
    input_.buttons = 0;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    input_.buttons = 0x800;
    Run(AimAssist_ApplyAutoAim, 0.0f);
    EXPECT_EQ(g().autoAimTargetEnt, 7);
}

TEST_F(AutoAimTest, TheGunPointsAtTheTargetOnlyWhileTheWeaponRises)
{
    cg_.predictedPlayerState.weapon = 1;
    g().autoAimActive = true;
    g().autoAimPitchTarget = 3.0f;
    g().autoAimYawTarget = 9.0f;
    struct Step
    {
        float adsLerp;
        bool points;
    } steps[] = {{0.2f, false}, {0.5f, true}, {0.5f, false}, {0.4f, false}, {0.9f, true}, {1.0f, false}};
    for (const Step& s : steps)
    {
        g().adsLerp = s.adsLerp;
        float pitch = -1.0f, yaw = -1.0f;
        AimAssist_UpdateIntermediateAutoAim(0, pitch, yaw);
        EXPECT_EQ(pitch, s.points ? 3.0f : -1.0f) << s.adsLerp;
        EXPECT_EQ(yaw, s.points ? 9.0f : -1.0f) << s.adsLerp;
    }
    // A weapon with a fire delay keeps its own aim.
    weapon_.iFireDelay = 50;
    g().adsLerp = 0.95f;
    float pitch = -1.0f, yaw = -1.0f;
    AimAssist_UpdateIntermediateAutoAim(0, pitch, yaw);
    EXPECT_EQ(pitch, -1.0f);
}

TEST_F(AutoAimTest, LockOnFollowsTheTargetsMotionAcrossTheView)
{
    g().viewAxis[0][0] = g().viewAxis[1][1] = g().viewAxis[2][2] = 1.0f; // looking along +x
    AimScreenTarget& t = AddTarget(9, 100.0f);
    t.velocity[1] = 50.0f; // moving left
    t.velocity[2] = 20.0f; // and up
    ps_.velocity[2] = 10.0f;
    AimOutput out = Run(AimAssist_ApplyLockOn, 1.0f);
    EXPECT_EQ(g().lockOnTargetEnt, 9);
    float arc = std::numbers::pi_v<float> * 100.0f;
    EXPECT_NEAR(out.yaw, 180.0f * 50.0f / arc * 0.05f, 1e-4f);
    EXPECT_NEAR(out.pitch, -180.0f * 10.0f / arc * 0.05f, 1e-4f);
}

TEST_F(AutoAimTest, LockOnLetsGoOfATargetFartherThanHalfAClipUnitFromTheAimingPoint)
{
    g().viewAxis[0][0] = g().viewAxis[1][1] = g().viewAxis[2][2] = 1.0f;
    AddTarget(9, 100.0f, 0.0f, 0.26f).velocity[1] = 50.0f;
    g().lockOnTargetEnt = 9;
    AimOutput out = Run(AimAssist_ApplyLockOn, 1.0f);
    EXPECT_EQ(out.yaw, 0.0f);
    EXPECT_EQ(out.pitch, 0.0f);
    EXPECT_EQ(g().lockOnTargetEnt, AIM_NO_ENTITY);
    // At the hip lock-on does nothing at all.
    g().screenTargets[0].crosshairDistSqr = 0.2f;
    out = Run(AimAssist_ApplyLockOn, 0.0f);
    EXPECT_EQ(out.yaw, 0.0f);
    EXPECT_EQ(g().lockOnTargetEnt, AIM_NO_ENTITY);
}

TEST_F(AutoAimTest, EveryAssistAtWorkAllocatesNothing)
{
    Dvar_SetBoolByName("aim_slowdown_enabled", true);
    Dvar_SetBoolByName("aim_accel_turnrate_enabled", true);
    weapon_.iAmmoIndex = 1;
    ps_.ammo[1] = 10;
    ps_.weaponstate = WEAPON_MELEE_FIRE;
    input_.buttons = 0x800 | 0x4;
    input_.yawAxis = 0.5f;
    client_.wiimoteAimYaw = 3.0f;
    const float eye[3] = {}, angles[3] = {};
    HeapCount_Start();
    AimAssist_UpdateScreenTargets(0, eye, angles, 0.75f, 0.5625f);
    AddTarget(7, 150.0f, 20.0f).velocity[1] = 30.0f;
    for (float frac : {0.0f, 0.4f, 0.8f, 1.0f})
    {
        ps_.fWeaponPosFrac = frac;
        AimOutput out = {};
        AimAssist_UpdateGamePadInput(&input_, &out);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(g().lockOnTargetEnt, 7);
    EXPECT_EQ(g().autoMeleeTargetEnt, 7);
}

TEST_F(AutoAimTest, SlowdownOverATargetScalesTheTurnRatesAndWidensTheRegionNextTime)
{
    Dvar_SetBoolByName("aim_slowdown_enabled", true);
    Dvar_SetFloatByName("aim_slowdown_yaw_scale", 0.4f);
    weapon_.iAmmoIndex = 1;
    ps_.ammo[1] = 10;
    AddTarget(7, 300.0f); // within the hip's 400
    float sp, sy;
    AimAssist_CalcSlowdown(&input_, &sp, &sy);
    EXPECT_FLOAT_EQ(sp, 0.5f);
    EXPECT_FLOAT_EQ(sy, 0.4f);
    EXPECT_TRUE(g().aimSlowdownActive);
    // Throwing keeps the vertical rate.
    ps_.weapFlags = 0x2;
    ps_.offHandIndex = 1;
    AimAssist_CalcSlowdown(&input_, &sp, &sy);
    EXPECT_FLOAT_EQ(sp, 1.0f);
    EXPECT_FLOAT_EQ(sy, 0.4f);
    ps_.weapFlags = 0;
    // No ammunition: no slowdown, unless on a turret.
    ps_.ammo[1] = 0;
    AimAssist_CalcSlowdown(&input_, &sp, &sy);
    EXPECT_FLOAT_EQ(sy, 1.0f);
    EXPECT_FALSE(g().aimSlowdownActive);
    ps_.eFlags = 0x100;
    EXPECT_TRUE(AimAssist_IsSlowdownActive(&input_));
    // Fully aimed with the pointer, sticky aim decides.
    ps_.eFlags = 0;
    ps_.ammo[1] = 10;
    ps_.fWeaponPosFrac = 1.0f;
    EXPECT_FALSE(AimAssist_IsSlowdownActive(&input_));
    Dvar_SetBoolByName("wii_ads_sticky_aim_enabled", true);
    EXPECT_TRUE(AimAssist_IsSlowdownActive(&input_));
}
} // namespace
