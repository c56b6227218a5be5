// The screen fade with its loading spinner, the burn, double vision and the time-scale ramp; the fade's
// steps and the time scale follow real time, the host's virtual clock here.
#include "hud_fixture.h"

#include "core/common.h"

#include <algorithm>

namespace
{
class HudEffectsTest : public HudTest
{
  protected:
    // One flash-fade frame after ms of real time and the same of client time.
    void FadeFrame(int ms)
    {
        Advance(ms);
        cg().time += ms;
        CG_DrawFlashFade(0);
    }
    static bool DrewSpinner(const std::vector<std::string>& log)
    {
        for (const std::string& line : log)
            if (line.find("wii_loading") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(HudEffectsTest, AFadeAlreadyOverSnapsToItsTarget)
{
    CG_Fade(0, 0, 0, 0, 255, cg().time - 100, 100);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 1.0f);
    CG_Fade(0, 0, 0, 0, 51, cg().time - 100, 50);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.2f);
    s_screenFade[0].alphaCurrent = 0.7f;
    FadeFrame(20);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.2f);
}

TEST_F(HudEffectsTest, TheFadeStepsOnlyForRealTimeGapsOfOneTo499Ms)
{
    CG_DrawFlashFade(0); // the first step's time
    s_screenFade[0] = {0.0f, 1.0f, cg().time, 1000};
    FadeFrame(100);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.9f);
    Advance(500); // a hitch: no step
    CG_DrawFlashFade(0);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.9f);
    FadeFrame(499);
    EXPECT_NEAR(s_screenFade[0].alphaCurrent, 0.401f, 1e-5f);
    CG_DrawFlashFade(0); // no real time passed
    EXPECT_NEAR(s_screenFade[0].alphaCurrent, 0.401f, 1e-5f);
    FadeFrame(450); // never past the target
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.0f);
    // A fade up steps the other way and stops at its target.
    s_screenFade[0] = {0.5f, 0.0f, cg().time, 1000};
    FadeFrame(400);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.4f);
    FadeFrame(400);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 0.5f);
    // The fill covers the video area in black with the drawn alpha.
    const std::vector<std::string> log = TakeDrawLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("pic 0 0 640 480"), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("rgba(0 0 0 128)"), std::string::npos) << log.back();
}

TEST_F(HudEffectsTest, WhileStreamingAFadeInHoldsBlackAndWaits)
{
    cg().geomStreamDone = false;
    CG_FadeIn(0, 500, 750);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 1.0f + 500.0f / 1250.0f);
    const int start = s_screenFade[0].startTime;
    for (int i = 0; i < 10; ++i)
    {
        FadeFrame(100);
        // Once its start has come, the start moves with the client time.
        EXPECT_EQ(s_screenFade[0].startTime, std::max(start, cg().time));
        EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 1.4f);
    }
    // Held above 1 the fill is black but no spinner shows.
    const std::vector<std::string> held = TakeDrawLog();
    EXPECT_NE(held.back().find("rgba(0 0 0 255)"), std::string::npos) << held.back();
    EXPECT_FALSE(DrewSpinner(held));
    cg().geomStreamDone = true;
    FadeFrame(250);
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 1.2f);
    // A fade-in of no time at all is clear at once rather than undefined.
    CG_FadeIn(0, 0, 0);
    EXPECT_EQ(s_screenFade[0].alphaCurrent, 0.0f);
}

TEST_F(HudEffectsTest, TheSpinnerShowsOnlyAtExactlyFullBlack)
{
    cg().time = 10100; // 100 of each 250 ms: the second of four frames
    CG_Fade(0, 0, 0, 0, 255, 0, 0);
    CG_DrawFlashFade(0);
    const std::vector<std::string> log = TakeDrawLog();
    ASSERT_TRUE(DrewSpinner(log));
    EXPECT_NE(log.back().find("pic 40 376 64 64 0 0.25 1 0.5"), std::string::npos) << log.back();
    CG_Fade(0, 0, 0, 0, 0, 0, 0);
    CG_DrawFlashFade(0);
    EXPECT_TRUE(TakeDrawLog().empty()); // clear: nothing drawn
}

TEST_F(HudEffectsTest, ABurnEndsOnceTheClientTimePassesItsEnd)
{
    Com_ClearCallTrace();
    ComPrintCapture capture;
    CG_Burn(0, 0);
    EXPECT_EQ(s_screenBurn[0].endTime, cg().time);
    CG_ScreenBurn(0);
    EXPECT_EQ(s_screenBurn[0].endTime, cg().time); // not yet past
    cg().time += 1;
    CG_ScreenBurn(0);
    EXPECT_EQ(s_screenBurn[0].endTime, 0);
    EXPECT_EQ(capture.Text(), "Player 0 burning for 0 (ms) at time: 10000\n"
                              "Player 0 no longer burning at time: 10001\n");
    // The film came on with the burn and fades out with its end.
    EXPECT_TRUE(cg().refdef.flameFx.enabled);
    EXPECT_GT(cg().refdef.flameFx.duration, 0);
}

TEST_F(HudEffectsTest, DoubleVisionAndBlur)
{
    cg().refdef.doubleVision.cur = 1.0f;
    CG_DoubleVision(0, 200, 0.0f);
    EXPECT_FLOAT_EQ(cg().refdef.doubleVision.deltaPerMS, -1.0f / 200.0f);
    EXPECT_FLOAT_EQ(cg().refdef.doubleVision.targ, 0.0f);
    // A zero duration reaches the target at once.
    CG_DoubleVision(0, 0, 0.5f);
    EXPECT_FLOAT_EQ(cg().refdef.doubleVision.cur, 0.5f);
    EXPECT_FLOAT_EQ(cg().refdef.doubleVision.deltaPerMS, 0.0f);

    s_screenBlur[0] = {BLUR_PRIORITY_CODE, BLUR_TIME_ABSOLUTE, 1, 2, 0.5f, 1.0f, 3.0f};
    EXPECT_FLOAT_EQ(CG_GetBlurRadius(0), 3.0f);
    CG_ClearBlur(0);
    EXPECT_EQ(s_screenBlur[0].priority, BLUR_PRIORITY_NONE);
    EXPECT_EQ(s_screenBlur[0].time, BLUR_TIME_ABSOLUTE); // left as it was
    EXPECT_EQ(s_screenBlur[0].timeEnd, 0);
    EXPECT_FLOAT_EQ(CG_GetBlurRadius(0), 0.0f);
}

TEST_F(HudEffectsTest, TheTimeScaleRampsOnRealTimeAndEndsInTheDeathFade)
{
    Advance(1000); // a start of 0 would read as no ramp
    CG_AlterTimescale(0, 1000, 1.0f, 0.5f);
    CG_UpdateTimeScale(&cg()); // started now: not below now yet
    com_codeTimeScale = 1.0f;
    Advance(250);
    CG_UpdateTimeScale(&cg());
    EXPECT_FLOAT_EQ(com_codeTimeScale, 0.875f);
    cg().deadquoteStartTime = 1;
    Advance(750);
    CG_UpdateTimeScale(&cg());
    EXPECT_FLOAT_EQ(com_codeTimeScale, 0.5f);
    EXPECT_EQ(cg().timeScaleTimeStart, 0);
    EXPECT_EQ(cg().timeScaleTimeEnd, 0);
    EXPECT_FLOAT_EQ(s_screenFade[0].alpha, 1.0f);
    EXPECT_EQ(s_screenFade[0].startTime, cg().time);
    EXPECT_EQ(s_screenFade[0].duration, 500); // cg_deathScreenFadeOutTime
    // A change of time 0 takes effect on the next frame with its end scale.
    cg().deadquoteStartTime = 0;
    CG_AlterTimescale(0, 0, 3.0f, 1.0f);
    CG_UpdateTimeScale(&cg());
    EXPECT_FLOAT_EQ(com_codeTimeScale, 0.5f);
    Advance(16);
    CG_UpdateTimeScale(&cg());
    EXPECT_FLOAT_EQ(com_codeTimeScale, 1.0f);
}
} // namespace
