// Auto-melee and the melee charge: the target taken on the first melee command, the bayonet's
// following, the pitch limit and the charge's yaw and distance on each side of the melee range.
#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_test_targets.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "core/dvar_fixture.h"
#include "platform/wii_aim.h"

#include <cmath>

namespace
{
class MeleeAssistTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        aaGlobArray[0] = {};
        AimAssist_Setup(0);
        AimInput in = {};
        in.ps = &ps_;
        AimAssist_UpdateTweakables(&in);
        weapon_ = {};
        bg_weaponDefs[1] = &weapon_;
        ps_ = {};
        ps_.weapon = 1;
        input_ = {};
        input_.ps = &ps_;
        input_.deltaTime = 0.05f;
    }

    void TearDown() override
    {
        bg_weaponDefs[1] = nullptr;
        DvarTest::TearDown();
    }

    void AddTarget(int ent, float dist, float dz = 0.0f) { AddTargetAhead(&g(), ent, dist, dz); }

    AimOutput Run(void (*step)(const AimInput*, AimOutput*))
    {
        AimOutput out = {input_.pitch, input_.yaw, 0.0f, 0};
        step(&input_, &out);
        return out;
    }

    AimAssistGlobals& g() { return aaGlobArray[0]; }

    WeaponDef weapon_;
    playerState_s ps_;
    AimInput input_;
};

TEST_F(MeleeAssistTest, TheChargeAimsAtATargetBeyondTheMeleeRangeOnly)
{
    input_.buttons = 0x4;
    AddTarget(5, 150.0f); // beyond 100, within the 160 of auto-melee
    g().screenTargets[0].aimPos[1] = 150.0f;
    AimOutput out = Run(AimAssist_ApplyMeleeCharge);
    EXPECT_FLOAT_EQ(out.meleeChargeYaw, 45.0f);
    EXPECT_EQ(out.meleeChargeDist, 150);

    g().screenTargetCount = 0;
    AddTarget(6, 90.0f); // a normal melee reaches it
    out = Run(AimAssist_ApplyMeleeCharge);
    EXPECT_EQ(out.meleeChargeYaw, 0.0f);
    EXPECT_EQ(out.meleeChargeDist, 0);

    // A bayonet charges at any distance in its range.
    weapon_.bHasBayonet = true;
    out = Run(AimAssist_ApplyMeleeCharge);
    EXPECT_EQ(out.meleeChargeDist, 90);
    // Not without the melee button or a running auto-melee, and never prone.
    input_.buttons = 0;
    EXPECT_EQ(Run(AimAssist_ApplyMeleeCharge).meleeChargeDist, 0);
    input_.buttons = 0x4;
    ps_.pm_flags = 0x1;
    EXPECT_EQ(Run(AimAssist_ApplyMeleeCharge).meleeChargeDist, 0);
}

TEST_F(MeleeAssistTest, AutoMeleeTakesItsTargetOnTheFirstMeleeCommandAndTurnsTowardIt)
{
    AddTarget(7, 100.0f, -100.0f); // 45 degrees down
    ps_.weaponstate = WEAPON_MELEE_INIT;
    Dvar_SetFloatByName("aim_automelee_lerp", 10.0f);
    AimOutput out = Run(AimAssist_ApplyAutoMelee);
    EXPECT_TRUE(g().autoMeleeActive);
    EXPECT_EQ(g().autoMeleeTargetEnt, 7);
    EXPECT_TRUE(g().autoMeleePressed);
    // 10 per second of the remaining 45 degrees for 0.05 s.
    EXPECT_NEAR(out.pitch, 45.0f * 10.0f * 0.05f, 1e-3f);
    EXPECT_NEAR(g().autoMeleePitch, out.pitch, 1e-4f);

    // Leaving the melee clears it and the press.
    ps_.weaponstate = WEAPON_READY;
    Run(AimAssist_ApplyAutoMelee);
    EXPECT_FALSE(g().autoMeleeActive);
    EXPECT_FALSE(g().autoMeleePressed);
    EXPECT_EQ(g().autoMeleeTargetEnt, AIM_NO_ENTITY);
}

TEST_F(MeleeAssistTest, APitchPastTheLimitStopsAutoMeleeButNotABayonet)
{
    AddTarget(8, 100.0f, -300.0f);
    ps_.weaponstate = WEAPON_MELEE_INIT;
    g().viewAngles[0] = 50.0f; // looking far down, past the 40 limit
    AimOutput out = Run(AimAssist_ApplyAutoMelee);
    EXPECT_FALSE(g().autoMeleeActive);
    EXPECT_EQ(out.pitch, 0.0f);

    weapon_.bHasBayonet = true;
    g().autoMeleePressed = false;
    out = Run(AimAssist_ApplyAutoMelee);
    EXPECT_TRUE(g().autoMeleeActive);
    EXPECT_NE(out.pitch, 0.0f);
    // The bayonet tracks from the current view, so its tracked angles stay the view's.
    EXPECT_EQ(g().autoMeleePitch, 50.0f);
}
} // namespace
