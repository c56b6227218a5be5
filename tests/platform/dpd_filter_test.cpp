// Pointer filtering: the tapered average, the two bands of the inertial blend, the presets, the
// fade after a drop-out and back, and the light-gun calibration.
#include "input_fixture.h"

#include <cmath>

namespace
{
// The tests drive the pad layer in two ways. Some write the pad's fields and call one filter step
// directly, so that the numbers can be checked by hand. The others play a scripted pointer through
// whole frames and read the result from the public getters.
class DpdFilterTest : public InputTest
{
  protected:
    // Runs frames until the script's clock reaches ms.
    void RunUntil(int ms)
    {
        // Frames are 20 ms long and the loop stops at the first one that reaches the target. The
        // callers pass multiples of 20 so that they land on the exact time.
        while (KPADHostNowMs() < ms)
            Update(20);
    }
};

TEST_F(DpdFilterTest, LowPassIsATaperedAverageOfTheNewestEntries)
{
    struct Case
    {
        int samples;
        float falloff;
        float expected;
    } cases[] = {
        {1, 0.5f, 4.0f},        {3, 0.0f, 4.0f}, {3, 1.0f, 2.0f},
        {2, 0.5f, 5.0f / 1.5f}, {5, 1.0f, 1.2f}, // unwritten slots of a new ring count as 0
    };
    // The ring holds 0, 2 and 4 from oldest to newest, and historyIndex 3 names the next slot to
    // write, so the newest entry is in slot 2. With two samples and a falloff of 0.5 the result is
    // (4 + 0.5 * 2) / (1 + 0.5) = 3.33. A falloff of 0 leaves the newest entry alone, and a
    // falloff of 1 gives the plain mean, (4 + 2 + 0) / 3 = 2.
    GamePad& pad = s_gamePads[0];
    pad.xhistory[0] = 0.0f;
    pad.xhistory[1] = 2.0f;
    pad.xhistory[2] = 4.0f;
    pad.yhistory[2] = -4.0f;
    pad.historyIndex = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        Dvar_SetInt(dpd_numSamples, c.samples);
        Dvar_SetFloat(dpd_taperFalloff, c.falloff);
        float x, y;
        DPD_LowPassFilter(&pad, x, y);
        EXPECT_FLOAT_EQ(x, c.expected);
    }
    // The index counts on past the size of the ring and is reduced when a slot is looked up. Size
    // + 3 therefore has the same newest slot as 3, and a single sample must give that slot's 4 and
    // -4.
    pad.historyIndex = GPAD_HISTORY_SIZE + 3; // the ring wraps
    Dvar_SetInt(dpd_numSamples, 1);
    float x, y;
    DPD_LowPassFilter(&pad, x, y);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, -4.0f);
}

TEST_F(DpdFilterTest, BlendUsesTheLowerBandForSmallStepsAndTheUpperForLargeOnes)
{
    // The steps 0.005 and 0.15 sit exactly on the two cutoffs, which shows that each cutoff
    // belongs to its own band. With dual bands off, both step sizes get the same strength and
    // smoothness. The numbers are the variables' starting values, since no preset is selected
    // here.
    struct Case
    {
        bool dual;
        float step;
        float strength, smoothness;
    } cases[] = {
        {true, 0.005f, 1.0f, 0.1f}, {true, 0.001f, 1.0f, 0.1f},   {true, 0.15f, 0.85f, 2.5f},
        {true, 0.5f, 0.85f, 2.5f},  {false, 0.005f, 0.85f, 3.5f}, {false, 0.5f, 0.85f, 3.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        Dvar_SetBool(dpd_dualBandEnabled, c.dual);
        // A step along x from a state at y = 1 moving to y = 1 + step: both axes see the same distance.
        float stateX = 0.0f, stateY = 1.0f, rx = c.step, ry = 1.0f;
        DPD_InertialBlend(rx, ry, stateX, stateY);
        // Inertia is the share of the old state that is kept. For the single band and a step of
        // 0.5 it is 0.85 * (1 - exp(-3.5 * 0.5)) = 0.702, so the state moves from 0 to 0.298 * 0.5
        // = 0.149.
        float inertiaX = c.strength * (1.0f - expf(-c.smoothness * c.step));
        EXPECT_FLOAT_EQ(stateX, (1.0f - inertiaX) * c.step);
        EXPECT_FLOAT_EQ(stateY, 1.0f);
        // The blend writes its result into the state, so both axes go back to 0 before the
        // vertical step is tried.
        stateX = 0.0f;
        stateY = 0.0f;
        rx = 0.0f;
        ry = c.step;
        DPD_InertialBlend(rx, ry, stateX, stateY);
        // A vertical step has its smoothness scaled by 0.4, which lowers the inertia and lets y
        // follow faster than x. The same step of 0.5 gives 0.85 * (1 - exp(-0.7)) = 0.428, and y
        // reaches 0.286 where x reached 0.149.
        float inertiaY = c.strength * (1.0f - expf(-0.4f * c.smoothness * c.step));
        EXPECT_FLOAT_EQ(stateY, (1.0f - inertiaY) * c.step);
    }
    // Equal cutoffs leave no band between them; the state takes the input rather than a NaN.
    Dvar_SetBool(dpd_dualBandEnabled, true);
    // This raises the lower cutoff to the upper one. The step below is about 0.36 long, beyond
    // both, yet the input must come through exactly and not blended with the upper band's inertia.
    Dvar_SetFloat(dpd_lowerBandCutoff, 0.15f);
    float stateX = 0.0f, stateY = 0.0f, rx = 0.3f, ry = -0.2f;
    DPD_InertialBlend(rx, ry, stateX, stateY);
    EXPECT_EQ(stateX, 0.3f);
    EXPECT_EQ(stateY, -0.2f);
}

TEST_F(DpdFilterTest, PresetsWriteTheirRowAndTheDerivedBands)
{
    // Strength, smoothness and taper appear once in a row but are checked twice, because a preset
    // writes them both to the plain variables and to those of the upper band. The lower band has
    // its own three values at the end.
    struct Row
    {
        WiiFilterPresetIndex index;
        bool enabled, dual;
        float strength, smoothness, taper;
        int samples;
        float scale, radius, sens, lowerSmoothness, lowerStrength, lowerTaper;
    } rows[] = {
        {FILTER_NONE, false, false, 0, 0, 0, 1, 1, 0.06f, 0.7f, 0, 0.15f, 0},
        {FILTER_DEFAULT, true, true, 1, 0.5f, 0.15f, 5, 1, 0.16f, 0.95f, 0.05f, 1, 0.27f},
        {FILTER_ADS, true, false, 1, 1, 0.15f, 25, 1, 0.06f, 0.35f, 0.1f, 1, 0.27f},
        {FILTER_SCOPE, true, true, 0.25f, 0.01f, 0.1f, 10, 2, 0, 1, 0.001f, 0.4f, 0.18f},
        {FILTER_LOW_SENS, true, false, 0.85f, 6, 0.75f, 35, 0.4f, 0.12f, 0.35f, 0.6f, 1, 1},
        {FILTER_20_FPS, true, true, 1, 1, 0.1f, 1, 1, 0.21f, 1, 0.1f, 1, 0.18f},
        {FILTER_DYN_RES_HIP, true, true, 1, 0.5f, 0.15f, 5, 2, 0.16f, 0.95f, 0.05f, 1, 0.27f},
    };
    for (const Row& r : rows)
    {
        // The rows run one after another on the same variables with no reset between them. A value
        // that a preset failed to write would still be the previous row's, and the check fails
        // wherever the two rows differ.
        SCOPED_TRACE(r.index);
        Wii_SelectFilterPreset(r.index);
        EXPECT_EQ(curWiiFilterPreset->current.integer, r.index);
        EXPECT_EQ(dpd_filterEnabled->current.enabled, r.enabled);
        EXPECT_EQ(dpd_dualBandEnabled->current.enabled, r.dual);
        EXPECT_FLOAT_EQ(dpd_filterStrength->current.value, r.strength);
        EXPECT_FLOAT_EQ(dpd_upperBandStrength->current.value, r.strength);
        EXPECT_FLOAT_EQ(dpd_smoothness->current.value, r.smoothness);
        EXPECT_FLOAT_EQ(dpd_upperBandSmoothness->current.value, r.smoothness);
        EXPECT_FLOAT_EQ(dpd_taperFalloff->current.value, r.taper);
        EXPECT_FLOAT_EQ(dpd_upperBandTaper->current.value, r.taper);
        EXPECT_EQ(dpd_numSamples->current.integer, r.samples);
        EXPECT_FLOAT_EQ(kpad_pointing_scale->current.value, r.scale);
        EXPECT_FLOAT_EQ(kpad_pos_play_radius->current.value, r.radius);
        EXPECT_FLOAT_EQ(kpad_pos_sensitivity->current.value, r.sens);
        EXPECT_FLOAT_EQ(dpd_lowerBandSmoothness->current.value, r.lowerSmoothness);
        EXPECT_FLOAT_EQ(dpd_lowerBandStrength->current.value, r.lowerStrength);
        EXPECT_FLOAT_EQ(dpd_lowerBandTaper->current.value, r.lowerTaper);
        EXPECT_FLOAT_EQ(dpd_lowerBandCutoff->current.value, 0.005f); // never part of a preset
    }
    // With this switch on, a request for FILTER_ADS ends up as FILTER_DYN_RES_HIP. It is set after
    // the loop because the loop expects each preset to be selected as asked.
    Dvar_SetBool(wii_filter_test, true);
    Wii_SelectFilterPreset(FILTER_ADS);
    EXPECT_EQ(curWiiFilterPreset->current.integer, FILTER_DYN_RES_HIP);
}

TEST_F(DpdFilterTest, WithoutFilteringTheOutputIsTheRawPositionScaled)
{
    InputScript script;
    script.Pointer(0, 0, 0.25f, -0.5f);
    script.Load();
    // The first frame selects the default preset, so FILTER_NONE has to be chosen after it or it
    // would be replaced.
    Update();
    Wii_SelectFilterPreset(FILTER_NONE);
    Update();
    // The scale is set after the preset, because FILTER_NONE writes a scale of 1. With 2 the raw
    // position (0.25, -0.5) becomes (0.5, -1).
    Dvar_SetFloat(kpad_pointing_scale, 2.0f);
    Update();
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.5f);
    EXPECT_EQ(GPad_GetRawYCoord(0), -1.0f);
    // The stick reading has the opposite sign to the raw y: -1 reads as 1.
    EXPECT_EQ(GPad_GetStick(0, GPAD_RY), 1.0f);
    EXPECT_EQ(g_WiiX, 0.5f);
}

TEST_F(DpdFilterTest, LostPointerFadesToTheCentreThenCrossFadesBackWhenItReturns)
{
    InputScript script;
    script.Pointer(0, 0, 0.5f, 0.0f).Pointer(100, 0, 0.5f, 0.0f, false).Pointer(3000, 0, 0.5f, 0.0f);
    script.Load();
    Update();
    Wii_SelectFilterPreset(FILTER_NONE);
    RunUntil(80); // the last read whose newest sample sees the sensor bar
    EXPECT_EQ(gRevolutionHasValidInput[0], 1);
    // 1280 is exactly 1200 ms after the last good read at 80, so the wait has to be exceeded, not
    // just reached, before the fade starts.
    RunUntil(1280); // within 1.2 s of it: the raw position holds
    EXPECT_EQ(gRevolutionHasValidInput[0], 0);
    EXPECT_FALSE(s_gamePads[0].antiSpinEnabled);
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.5f);
    // This is one frame later, 1220 ms after the last good read. The fade counts from here and
    // lasts 1000 ms.
    RunUntil(1300);
    EXPECT_TRUE(s_gamePads[0].antiSpinEnabled);
    // 500 of the 1000 ms have passed, so half of the held 0.5 is left.
    RunUntil(1800);
    EXPECT_FLOAT_EQ(GPad_GetRawXCoord(0), 0.25f); // halfway through the fade
    RunUntil(2300);
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.0f);
    EXPECT_TRUE(s_gamePads[0].clearDPDUntilValid);
    RunUntil(2980);
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.0f); // held at the centre
    Update(20);
    EXPECT_EQ(gRevolutionHasValidInput[0], 1);
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.0f); // the frame of the return
    // 20 of the 1000 ms of the cross-fade have passed. The centre still weighs 0.98 and the real
    // position 0.02, which gives 0.01.
    Update(20);
    EXPECT_NEAR(GPad_GetRawXCoord(0), 0.5f * 0.02f, 1e-6f); // the cross-fade weight starts near 1
    // The cross-fade began at 3000 and is over by 4000, so the position must now be exact.
    RunUntil(4100);
    EXPECT_EQ(GPad_GetRawXCoord(0), 0.5f);
}

TEST_F(DpdFilterTest, CinematicControlsShortenTheWaitBeforeTheFade)
{
    StartPlay();
    cg_.predictedPlayerState.pm_flags = 0x800;
    InputScript script;
    script.Pointer(0, 0, 0.5f, 0.0f).Pointer(100, 0, 0.5f, 0.0f, false);
    script.Load();
    Update();
    Wii_SelectFilterPreset(FILTER_NONE);
    // The sensor bar drops out at 100 as in the test above, but the wait is over within about 260
    // ms of the last good read instead of 1.2 s.
    RunUntil(340);
    EXPECT_TRUE(s_gamePads[0].antiSpinEnabled);
}

TEST_F(DpdFilterTest, CalibrationMapsTheCornersOntoTheFullRange)
{
    Wii_ZapperRegisterDvars();
    Dvar_SetFloat(wii_zapper_calib_min_x, -0.8f);
    Dvar_SetFloat(wii_zapper_calib_max_x, 0.6f);
    Dvar_SetFloat(wii_zapper_calib_min_y, -0.5f);
    Dvar_SetFloat(wii_zapper_calib_max_y, 0.5f);
    struct Case
    {
        // The x range from -0.8 to 0.6 has its middle at -0.1 and half its width is 0.7. A raw
        // 0.25 becomes (0.25 + 0.1) / 0.7 = 0.5, while 0.9 would become 1.43 and is clamped to 1.
        float raw, expected;
    } cases[] = {{-0.1f, 0.0f}, {-0.8f, -1.0f}, {0.6f, 1.0f}, {0.9f, 1.0f}, {-1.0f, -1.0f}, {0.25f, 0.5f}};
    GamePad& pad = s_gamePads[0];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        // The correction overwrites the position in place, so both axes are set again for each
        // case.
        pad.DPDFloatX = c.raw;
        pad.DPDFloatY = 0.0f;
        DPD_ZapperCorrection(&pad);
        EXPECT_NEAR(pad.DPDFloatX, c.expected, 1e-6f);
        EXPECT_EQ(pad.DPDFloatY, 0.0f);
    }
    // A zero bound turns the correction off; so does an empty range.
    Dvar_SetFloat(wii_zapper_calib_min_y, 0.0f);
    // The zero is a y bound, yet x stays as it was: one zero bound turns off both axes.
    pad.DPDFloatX = -0.1f;
    DPD_ZapperCorrection(&pad);
    EXPECT_EQ(pad.DPDFloatX, -0.1f);
    // Both y bounds are now 0.5. The range has no width to divide by, so x again keeps the -0.1 it
    // had before the call.
    Dvar_SetFloat(wii_zapper_calib_min_y, 0.5f);
    DPD_ZapperCorrection(&pad);
    EXPECT_EQ(pad.DPDFloatX, -0.1f);
    // Corners taken the wrong way round mirror the range rather than clamping into nothing.
    Dvar_SetFloat(wii_zapper_calib_min_y, 0.5f);
    // The y range now runs from 0.5 down to -0.5, with its middle at 0 and a half width of -0.5. A
    // raw 0.25 becomes 0.25 / -0.5 = -0.5, while x keeps its normal direction.
    Dvar_SetFloat(wii_zapper_calib_max_y, -0.5f);
    pad.DPDFloatX = -0.8f;
    pad.DPDFloatY = 0.25f;
    DPD_ZapperCorrection(&pad);
    EXPECT_FLOAT_EQ(pad.DPDFloatX, -1.0f);
    EXPECT_FLOAT_EQ(pad.DPDFloatY, -0.5f);
}
} // namespace
