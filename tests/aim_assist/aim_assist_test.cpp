// The aim-assist record's lifecycle, the order of the per-command pipeline, the region tweakables and
// the ADS blend.
#include "aim_assist/aim_assist.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "client/cl_scrplace.h"
#include "core/dvar_fixture.h"
#include "platform/wii_aim.h"
#include "support/heap_count.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{
// Points at a vector local to the running test. It has to be set before the hook is installed,
// because RecordStep uses it without a check.
std::vector<const char*>* g_steps; // names only: recording them must not allocate

void RecordStep(const char* step)
{
    // Stays free of allocation only while the vector has spare capacity, so a test that counts
    // allocations must reserve it beforehand.
    g_steps->push_back(step);
}
} // namespace

namespace
{
// An open field: the pointer's terrain scan meets nothing.
void OpenField(trace_t* results, const float*, const float*, const float*, const float*, int, int,
               const col_prim_t*, int)
{
    *results = trace_t{};
    // A fraction of 1 means the trace reached its end.
    results->fraction = 1.0f;
}

// Leaves the record zeroed and not set up, so a test can look at that state. Tests that need a
// working record call AimAssist_Setup themselves.
class AimAssistTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        Wii_AimResetForTest();
        Wii_RegisterAimDvars();
        AimAssist_RegisterDvars();
        aaGlobArray[0] = {};
        aimAssistStepHook = nullptr;
        ps_ = {};
        input_ = {};
        input_.ps = &ps_;
        input_.pitch = 10.0f;
        input_.yaw = 90.0f;
        input_.deltaTime = 0.05f;
        // The pipeline's pointer step traces into the world and these tests load no map, so a hook
        // answers in its place.
        pm_traceHook = OpenField;
    }

    void TearDown() override
    {
        // The hooks are globals that would outlast the test. The step hook is dropped before
        // g_steps becomes null, so no step can be recorded through a null pointer.
        pm_traceHook = nullptr;
        aimAssistStepHook = nullptr;
        g_steps = nullptr;
        DvarTest::TearDown();
    }

    AimAssistGlobals& g() { return aaGlobArray[0]; }

    playerState_s ps_;
    AimInput input_;
};

// The output starts with zero angles and non-zero charge fields, which tells the two apart: the
// angles are copied from the input, while the charge is left as the caller set it.
TEST_F(AimAssistTest, ARecordNeverSetUpPassesTheAnglesThroughAndRunsNoStep)
{
    std::vector<const char*> steps;
    g_steps = &steps;
    aimAssistStepHook = RecordStep;
    AimOutput out = {};
    out.meleeChargeYaw = 7.0f;
    out.meleeChargeDist = 9;
    AimAssist_UpdateGamePadInput(&input_, &out);
    EXPECT_EQ(out.pitch, 10.0f);
    EXPECT_EQ(out.yaw, 90.0f);
    EXPECT_EQ(out.meleeChargeYaw, 7.0f);
    EXPECT_EQ(out.meleeChargeDist, 9);
    EXPECT_TRUE(steps.empty());
}

TEST_F(AimAssistTest, ThePipelineRunsItsStepsInOrderWithoutAllocating)
{
    AimAssist_Setup(0);
    std::vector<const char*> steps;
    // Room for more than the nine steps, taken before the count starts, so the recording does not
    // show up as an allocation of the pipeline.
    steps.reserve(32);
    g_steps = &steps;
    aimAssistStepHook = RecordStep;
    AimOutput out = {};
    // A non-zero start value, so the 0 checked at the end must have been written by the pipeline.
    out.meleeChargeDist = 9;
    HeapCount_Start();
    AimAssist_UpdateGamePadInput(&input_, &out);
    // The count is closed before the expected strings are built, since those allocate.
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Compared as strings because the recorded values are pointers, and equal texts need not share
    // an address. The tweakables come first, so the steps after them work with this command's
    // regions.
    const std::vector<std::string> expected = {"AimAssist_UpdateTweakables",        "AimAssist_UpdateAdsLerp",
                                               "AimAssist_ApplyTurnRates",          "Wii_AimAdjustment",
                                               "Wii_UpdateControlDvarsFromPresets", "AimAssist_ApplyAutoAim",
                                               "AimAssist_ApplyAutoMelee",          "AimAssist_ApplyLockOn",
                                               "AimAssist_ApplyMeleeCharge"};
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.end()), expected);
    // The last step always writes the melee charge.
    EXPECT_EQ(out.meleeChargeDist, 0);
}

TEST_F(AimAssistTest, SetupStartsPlayWithNoTargetsAndTheScreenOfTheView)
{
    // Set before the setup, which copies the viewport's size into the record.
    scrPlaceView[0].realViewportSize[0] = 800.0f;
    scrPlaceView[0].realViewportSize[1] = 600.0f;
    // Leftovers of earlier play, there to show that the setup clears running state as well as
    // filling in defaults.
    g().autoAimActive = true;
    g().pitchDelta = 5.0f;
    AimAssist_Setup(0);
    EXPECT_TRUE(g().initialized);
    EXPECT_EQ(g().fovTurnRateScale, 1.0f);
    EXPECT_EQ(g().fovScaleInv, 1.0f);
    EXPECT_EQ(g().screenWidth, 800.0f);
    EXPECT_EQ(g().screenHeight, 600.0f);
    EXPECT_EQ(g().autoAimTargetEnt, AIM_NO_ENTITY);
    EXPECT_EQ(g().autoMeleeTargetEnt, AIM_NO_ENTITY);
    EXPECT_EQ(g().lockOnTargetEnt, AIM_NO_ENTITY);
    EXPECT_FALSE(g().autoAimActive);
    EXPECT_EQ(g().pitchDelta, 0.0f);
    EXPECT_EQ(g().curPitchTurnRate, 40.0f);

    // A view change follows the placement; an unset record is set up first.
    aaGlobArray[0] = {};
    scrPlaceView[0].realViewportSize[0] = 640.0f;
    scrPlaceView[0].realViewportSize[1] = 480.0f;
    // On a wiped record this has to do the whole setup and not just store the new size, as the
    // initialized flag shows.
    AimAssist_UpdateScreenDim(0);
    EXPECT_TRUE(g().initialized);
    EXPECT_EQ(g().screenWidth, 640.0f);
    EXPECT_EQ(g().lockOnTargetEnt, AIM_NO_ENTITY);
}

// Two of the three references name entity 12 and one names 13, so the test sees both that matches
// are all dropped and that another entity is kept.
TEST_F(AimAssistTest, ClearingAnEntityDropsEveryReferenceToItOnly)
{
    AimAssist_Setup(0);
    g().autoAimTargetEnt = 12;
    g().lockOnTargetEnt = 12;
    g().autoMeleeTargetEnt = 13;
    AimAssist_ClearEntityReference(0, 12);
    EXPECT_EQ(g().autoAimTargetEnt, AIM_NO_ENTITY);
    EXPECT_EQ(g().lockOnTargetEnt, AIM_NO_ENTITY);
    EXPECT_EQ(g().autoMeleeTargetEnt, 13);
}

// The flags 0x100 and 0x200 count as a turret and 0x800 is the ADS button. Both are needed for a
// full blend. With either missing, the blend is the weapon's position fraction, as in the cases
// giving 0.3, and flag 0x4000 does not count as a turret.
TEST_F(AimAssistTest, TheAdsBlendIsFullOnATurretWhileTheAdsButtonIsHeld)
{
    AimAssist_Setup(0);
    struct Case
    {
        int eFlags;
        int buttons;
        float posFrac;
        float adsLerp;
    } cases[] = {
        {0x100, 0x800, 0.0f, 1.0f}, {0x200, 0x800, 0.0f, 1.0f},  {0x100, 0, 0.3f, 0.3f},
        {0, 0x800, 0.3f, 0.3f},     {0x4000, 0x800, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ps_.eFlags = c.eFlags;
        ps_.fWeaponPosFrac = c.posFrac;
        input_.buttons = c.buttons;
        AimAssist_UpdateAdsLerp(&input_);
        EXPECT_EQ(g().adsLerp, c.adsLerp) << c.eFlags << " " << c.buttons;
    }
}

// Regions are half extents in clip units on a virtual screen of 640 by 480. A width of 120 reaches
// 60 to each side of the centre, and 60 of the 320 from centre to edge is 120/640 = 0.1875.
TEST_F(AimAssistTest, RegionsTurnVirtualSizesIntoClipUnits)
{
    AimAssist_Setup(0);
    // Written after the setup, which puts 1 here. The factor 2 in the expectations below comes
    // from this value, giving 2 * 240/640 = 0.75 for auto-aim.
    g().fovScaleInv = 2.0f;
    AimAssist_UpdateTweakables(&input_);
    // A reference into the record, so the checks after the second update read the new sizes.
    const AimTweakables& t = g().tweakables;
    EXPECT_FLOAT_EQ(t.slowdownRegionWidth, 50.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.slowdownRegionHeight, 75.0f / 480.0f);
    EXPECT_FLOAT_EQ(t.autoAimRegionWidth, 2.0f * 240.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.autoAimRegionHeight, 2.0f * 180.0f / 480.0f);
    EXPECT_FLOAT_EQ(t.autoMeleeRegionWidth, 2.0f * 480.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.autoMeleeRegionHeight, 2.0f * 360.0f / 480.0f);
    // The lock-on region does not grow with the zoom.
    EXPECT_FLOAT_EQ(t.lockOnRegionWidth, 120.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.lockOnRegionHeight, 100.0f / 480.0f);

    // The command after a slowdown target was found uses the extended region.
    g().aimSlowdownActive = true;
    AimOutput out = {};
    AimAssist_UpdateGamePadInput(&input_, &out);
    EXPECT_FLOAT_EQ(t.slowdownRegionWidth, 155.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.slowdownRegionHeight, 100.0f / 480.0f);
}

TEST_F(AimAssistTest, RegistrationGivesTheVariablesTheirDefaultsAndResetsTurnRates)
{
    struct Row
    {
        const char* name;
        float value;
        int flags;
    } rows[] = {
        {"aim_input_graph_index", 3, 0x80},     {"wii_aimassist_enabled", 1, 0x880},
        {"aim_turnrate_yaw", 100, 0x80},        {"aim_accel_turnrate_lerp", 1200, 0x80},
        {"aim_automelee_debug", 0, 0x4080},     {"aim_autobayonet_range", 200, 0x80},
        {"aim_turnrate_ramp_enabled", 0, 0x81}, {"wii_precision_turnrate_pitch", 0.8f, 0x80},
    };
    for (const Row& r : rows)
    {
        const dvar_s* d = Dvar_FindVar(r.name);
        ASSERT_NE(d, nullptr) << r.name;
        // Only the low 16 bits are compared; whatever the variable system keeps above them is
        // ignored.
        EXPECT_EQ(d->flags & 0xFFFF, r.flags) << r.name;
        // Brings the types to one float column: a bool becomes 1 or 0, an integer is converted,
        // and the rest are read as floats.
        float v = d->type == DVAR_TYPE_BOOL  ? (d->current.enabled ? 1.0f : 0.0f)
                  : d->type == DVAR_TYPE_INT ? (float)d->current.integer
                                             : d->current.value;
        EXPECT_EQ(v, r.value) << r.name;
    }
    // A value away from the default, so the 140 afterwards must come from the reset.
    Dvar_SetFloat(aim_turnrate_pitch_ads, 10.0f);
    SetDynResDvars(true);
    EXPECT_EQ(aim_turnrate_pitch_ads->current.value, 140.0f);
}
} // namespace
