// Full-screen effects: depth of field from the snapshot, the poison easing, water sheeting after deep
// water or a script's request, and the burning film with its fade.
#include "cg_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_fullscreen_fx.h"
#include "core/dvar.h"
#include "hud/cg_screen_effects.h"
#include "render/r_dvars.h"

#include <gtest/gtest.h>

namespace
{

class CgFullscreenFxTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        R_RegisterDvars();
        cg().snap = &cg().activeSnapshots[0];
        cg().time = 5000;
        cg().frametime = 50;
    }
    GfxCompositeFx& Water() { return cg().refdef.waterSheetingFx; }
    GfxCompositeFx& Flame() { return cg().refdef.flameFx; }
    // Frames of 50 ms until `until`, the player at `waterlevel`.
    void RunUntil(int until, int waterlevel)
    {
        cg().predictedPlayerState.waterlevel = waterlevel;
        while (cg().time < until)
        {
            cg().time += 50;
            CG_UpdateWaterSheetingFX(&cg(), 0);
        }
    }
};

TEST_F(CgFullscreenFxTest, LeavingDeepWaterShowsTheSheetingForThreeSeconds)
{
    RunUntil(6000, 5);
    EXPECT_TRUE(Water().enabled);
    EXPECT_EQ(Water().duration, 0);
    EXPECT_FLOAT_EQ(Water().film.tintLight[0], 0.780261f);
    EXPECT_EQ(Water().blurRadius, 0.5f);
    EXPECT_EQ(cg().refdef.blurRadius, 1.0f);
    EXPECT_EQ(Water().startMSec, 6000);
    RunUntil(9000, 2);
    EXPECT_TRUE(Water().enabled); // exactly 3,000 ms after the last deep frame
    EXPECT_EQ(Water().duration, 3000);
    EXPECT_FLOAT_EQ(Water().distortionMagnitude, 0.0655388f);
    EXPECT_FLOAT_EQ(Water().distortionScale[0], 0.021961f);
    RunUntil(9050, 2);
    EXPECT_FALSE(Water().enabled);
    // Switched off, deep water shows nothing.
    Dvar_SetBoolByName("cg_watersheeting", false);
    RunUntil(9500, 5);
    EXPECT_FALSE(Water().enabled);
}

TEST_F(CgFullscreenFxTest, AScriptsSheetingKeepsItsOwnTime)
{
    struct Case
    {
        int duration;
        int expected;
    };
    for (const Case c : {Case{-1, 3000}, Case{0, 0}, Case{700, 700}})
    {
        CG_StopWaterSheetFX(0);
        CG_StartWaterSheetFX(0, c.duration);
        EXPECT_EQ(Water().duration, c.expected);
        const int start = cg().time;
        if (c.expected > 0)
        {
            RunUntil(start + c.expected, 5); // deep water does not take it over
            EXPECT_TRUE(Water().scriptEnabled) << c.duration;
            EXPECT_EQ(Water().duration, c.expected);
            RunUntil(start + c.expected + 50, 5);
            EXPECT_FALSE(Water().enabled) << c.duration;
            EXPECT_FALSE(Water().scriptEnabled);
        }
        else
        {
            RunUntil(start + 10000, 0);
            EXPECT_TRUE(Water().enabled);
            EXPECT_TRUE(Water().scriptEnabled);
        }
    }
    // Stopped: off, and the deep-water rule applies again.
    CG_StopWaterSheetFX(0);
    EXPECT_FALSE(Water().scriptEnabled);
    EXPECT_EQ(Water().blurRadius, 0.0f);
    RunUntil(cg().time + 50, 5);
    EXPECT_TRUE(Water().enabled);
    EXPECT_EQ(Water().duration, 0);
}

TEST_F(CgFullscreenFxTest, TheBurningFilmFadesOnceWhenTurnedOff)
{
    CG_SetupFlameFX(0, 1);
    EXPECT_TRUE(Flame().enabled);
    EXPECT_FLOAT_EQ(Flame().film.contrast, 1.25249f);
    EXPECT_FLOAT_EQ(Flame().distortionScale[1], 1.0f);
    EXPECT_EQ(Flame().frameRate, 15.0f);
    cg().time = 6000;
    CG_UpdateFlameFX(&cg());
    EXPECT_TRUE(Flame().enabled); // no end while on
    CG_SetupFlameFX(0, 0);
    EXPECT_EQ(Flame().duration, 500);
    EXPECT_EQ(Flame().startMSec, 6000);
    cg().time = 6300;
    CG_SetupFlameFX(0, 0); // the second request does not restart the fade
    EXPECT_EQ(Flame().startMSec, 6000);
    cg().time = 6500;
    CG_UpdateFlameFX(&cg());
    EXPECT_TRUE(Flame().enabled);
    EXPECT_EQ(Flame().currentTime, 6500);
    cg().time = 6501;
    CG_UpdateFlameFX(&cg());
    EXPECT_FALSE(Flame().enabled);
}

TEST_F(CgFullscreenFxTest, DepthOfFieldPoisonAndReset)
{
    cg().snap->ps.dofNearStart = 1;
    cg().snap->ps.dofNearEnd = 2;
    cg().snap->ps.dofFarStart = 3;
    cg().snap->ps.dofFarEnd = 4;
    cg().snap->ps.dofNearBlur = 5;
    cg().snap->ps.dofFarBlur = 6;
    cg().refdef.dof.viewModelStart = 9;
    CG_UpdateSceneDepthOfField(&cg());
    const GfxDepthOfField& dof = cg().refdef.dof;
    EXPECT_EQ(dof.nearStart, 1);
    EXPECT_EQ(dof.nearEnd, 2);
    EXPECT_EQ(dof.farStart, 3);
    EXPECT_EQ(dof.farEnd, 4);
    EXPECT_EQ(dof.nearBlur, 5);
    EXPECT_EQ(dof.farBlur, 6);
    EXPECT_EQ(dof.viewModelStart, 9);
    // Two thirds a second toward the target, stopping on it.
    cg().refdef.poisonFx.curAmountTarget = 0.05f;
    CG_UpdatePoisonFX(&cg());
    EXPECT_FLOAT_EQ(cg().refdef.poisonFx.curAmount, 0.05f * 2.0f / 3.0f);
    CG_UpdatePoisonFX(&cg());
    EXPECT_EQ(cg().refdef.poisonFx.curAmount, 0.05f);
    cg().refdef.poisonFx.curAmountTarget = 0.0f;
    CG_UpdatePoisonFX(&cg());
    CG_UpdatePoisonFX(&cg());
    EXPECT_EQ(cg().refdef.poisonFx.curAmount, 0.0f);
    // A map restart turns both films off.
    CG_StartWaterSheetFX(0, 0);
    CG_SetupFlameFX(0, 1);
    s_screenBurn[0].endTime = 5;
    CG_ResetFullscreenFX(0);
    EXPECT_FALSE(Water().enabled);
    EXPECT_FALSE(Flame().enabled);
    EXPECT_EQ(s_screenBurn[0].endTime, 0); // and ends the burn
}

} // namespace
