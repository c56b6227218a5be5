// The sun flare record made from its settings, the running flare state cleared for a new world, and the
// skybox model placed at the eye of each view.
#include "anim/xmodel.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_dpvs.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render/r_sun.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"
#include "support/gfx_defaults.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Converts the sun settings into a flare record, resets the running flare and places the skybox
// model, checking each result field by field. RSunTest registers the renderer's dvars before it
// loads the graphics defaults, because the flare's materials are looked up by name. A test changes
// dvars and then calls R_SetSunFromDvars again, since the record holds the values of the moment it
// was made. RSkyboxTest builds on that fixture and has its model supplied by a hook, so the
// results are read from the global scene.
class RSunTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        // The flare's materials are registered by name.
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        // Undone in the reverse of SetUp: the defaults are unloaded while the dvars are still
        // registered.
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
};

TEST_F(RSunTest, TheDefaultSettingsGiveTheDefaultFlare)
{
    sunflare_t sun{};
    R_SetSunFromDvars(&sun);
    EXPECT_TRUE(sun.hasValidData);
    EXPECT_STREQ(R_MaterialName(sun.spriteMaterial), "sun");
    EXPECT_STREQ(R_MaterialName(sun.flareMaterial), "sun_flare");
    EXPECT_EQ(sun.spriteSize, 16.0f);
    EXPECT_EQ(sun.flareMinSize, 0.0f);
    // The angle settings arrive as cosines: 0.7071 is cos 45° and 0.99939 is cos 2°. A smaller
    // angle gives a larger dot, so the minimum dot belongs to the wider angle.
    EXPECT_NEAR(sun.flareMinDot, 0.70710678f, 1e-6f);
    EXPECT_EQ(sun.flareMaxSize, 1250.0f);
    EXPECT_NEAR(sun.flareMaxDot, 0.99939083f, 1e-6f);
    EXPECT_EQ(sun.flareMaxAlpha, 1.0f);
    EXPECT_EQ(sun.flareFadeInTime, 1000);
    EXPECT_EQ(sun.flareFadeOutTime, 1000);
    EXPECT_NEAR(sun.blindMinDot, 0.86602540f, 1e-6f);
    EXPECT_NEAR(sun.blindMaxDot, 0.99619470f, 1e-6f);
    EXPECT_EQ(sun.blindMaxDarken, 0.75f);
    EXPECT_EQ(sun.blindFadeInTime, 500);
    EXPECT_EQ(sun.blindFadeOutTime, 3000);
    // The glare's minimum angle gives its maximum: the cosines are taken as the settings stand.
    EXPECT_NEAR(sun.glareMinDot, 0.86602540f, 1e-6f);
    EXPECT_NEAR(sun.glareMaxDot, 0.99619470f, 1e-6f);
    EXPECT_EQ(sun.glareMaxLighten, 0.75f);
    EXPECT_EQ(sun.glareFadeInTime, 500);
    EXPECT_EQ(sun.glareFadeOutTime, 3000);
    EXPECT_EQ(sun.sunFxPosition[0], 1.0f);
    EXPECT_EQ(sun.sunFxPosition[1], 0.0f);
    EXPECT_EQ(sun.sunFxPosition[2], 0.0f);
}

// Seconds become whole milliseconds with halves rounded up, for each of the six fades.
TEST_F(RSunTest, FadeTimesRoundToWholeMilliseconds)
{
    // 0.0004 s is 0.4 ms and falls to 0, while 0.0005 s is 0.5 ms and rises to 1, which pins the
    // rounding border from both sides.
    const struct
    {
        float seconds;
        int msec;
    } cases[] = {{0.0004f, 0}, {0.0005f, 1}, {0.0f, 0}, {2.5f, 2500}, {60.0f, 60000}};
    // The list has the same order as msec[] below, so index i names the right setting in a failure
    // message.
    const dvar_s* fades[] = {r_sunflare_fadein,  r_sunflare_fadeout, r_sunblind_fadein,
                             r_sunblind_fadeout, r_sunglare_fadein,  r_sunglare_fadeout};
    for (const auto& c : cases)
    {
        for (const dvar_s* fade : fades)
            Dvar_SetFloat(fade, c.seconds);
        sunflare_t sun{};
        R_SetSunFromDvars(&sun);
        const int msec[] = {sun.flareFadeInTime,  sun.flareFadeOutTime, sun.blindFadeInTime,
                            sun.blindFadeOutTime, sun.glareFadeInTime,  sun.glareFadeOutTime};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(msec[i], c.msec) << fades[i]->name << " at " << c.seconds;
    }
}

TEST_F(RSunTest, TheSunEffectPositionIsTheForwardVectorOfItsAngles)
{
    // A pitch of -90° looks straight up, so forward is +z. The cosine of 90° is not exactly 0 in
    // floats, hence the tolerance.
    Dvar_SetVec3(r_sun_fx_position, -90.0f, 0.0f, 0.0f);
    sunflare_t sun{};
    R_SetSunFromDvars(&sun);
    EXPECT_NEAR(sun.sunFxPosition[0], 0.0f, 1e-6f);
    EXPECT_NEAR(sun.sunFxPosition[1], 0.0f, 1e-6f);
    EXPECT_NEAR(sun.sunFxPosition[2], 1.0f, 1e-6f);
    // A yaw of 90° turns forward to +y. The roll of 45° must change nothing, as it only spins the
    // view about that vector.
    Dvar_SetVec3(r_sun_fx_position, 0.0f, 90.0f, 45.0f);
    R_SetSunFromDvars(&sun);
    EXPECT_NEAR(sun.sunFxPosition[0], 0.0f, 1e-6f);
    EXPECT_NEAR(sun.sunFxPosition[1], 1.0f, 1e-6f);
    EXPECT_NEAR(sun.sunFxPosition[2], 0.0f, 1e-6f);
}

TEST_F(RSunTest, FlushingTheSunClearsTheRunningFlareButLeavesTheBackEndsOwnFields)
{
    SunFlareDynamic& flare = sunFlareArray[0];
    // Each value given is nonzero or true, so a cleared field can be told from one left alone. The
    // initializer is positional and has to follow the order of the struct's fields.
    flare = {0.5f, 0.25f, 0.75f, 0.125f, 4000, 0.5f, 0.9f, true, {true, true}, {{1, 2}, {3, 4}}, 7};
    R_FlushSun();
    EXPECT_EQ(flare.flareIntensity, 0.0f);
    EXPECT_EQ(flare.currentBlind, 0.0f);
    EXPECT_EQ(flare.currentGlare, 0.0f);
    EXPECT_EQ(flare.lastTime, 0);
    EXPECT_EQ(flare.lastVisibility, 0.0f);
    EXPECT_EQ(flare.lastDot, 0.0f);
    EXPECT_EQ(flare.hitNum, 0);
    // From here on the fields must survive the flush with the values set above.
    EXPECT_EQ(flare.sunVisibilityAdjust, 0.25f);
    EXPECT_TRUE(flare.error);
    EXPECT_TRUE(flare.sunQueryIssued[1]);
    EXPECT_EQ(flare.sunQuery[1].waitLabel, 4);
    // sunFlareArray is global, so the made-up query state is wiped before another test can meet
    // it.
    flare = {};
}

// Has static storage, so the address the hook hands out stays valid for as long as a registered
// skybox model may be used.
XModel g_skyboxStandIn;

class RSkyboxTest : public RSunTest
{
  protected:
    void SetUp() override
    {
        RSunTest::SetUp();
        g_skyboxStandIn.radius = 10.0f;
        for (DpvsView& view : dpvsGlob.views[0])
            view.frustumPlaneCount = 0;
        r_registerModelHook = [](const char*) { return &g_skyboxStandIn; };
    }
    void TearDown() override
    {
        // Drops the registered model, which would otherwise still be set when the next test
        // expects none.
        R_ClearSkyboxModel();
        r_registerModelHook = nullptr;
        RSunTest::TearDown();
    }
    // The free-standing models of the scene, which views without planes all see.
    TestScene testScene_;
};

// Covers both ways of having no model: none registered yet, and one registered and then cleared.
TEST_F(RSkyboxTest, WithoutASkyboxModelNothingIsAdded)
{
    const float eye[3] = {1.0f, 2.0f, 3.0f};
    R_AddSkyboxModel(eye);
    R_RegisterSkyboxModel("skybox_test");
    R_ClearSkyboxModel();
    R_AddSkyboxModel(eye);
    EXPECT_EQ(scene->sceneModelCount, 0);
}

TEST_F(RSkyboxTest, TheSkyboxFollowsTheEyeOfEachViewWithOneLightingHandle)
{
    R_RegisterSkyboxModel("skybox_test");
    EXPECT_EQ(R_SkyboxModel(), &g_skyboxStandIn);
    // The coordinates are exact binary fractions, so the origins can be compared without a
    // tolerance.
    const float eyes[2][3] = {{10.5f, -20.25f, 300.0f}, {-1.0f, 0.0f, 64.125f}};
    for (const float* eye : eyes)
        R_AddSkyboxModel(eye);
    ASSERT_EQ(scene->sceneModelCount, 2);
    for (int v = 0; v < 2; ++v)
    {
        const GfxSceneModel& f = scene->sceneModel[v];
        EXPECT_EQ(f.model, R_SkyboxModel());
        const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.placement.base.quat[i], quat[i]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.placement.base.origin[i], eyes[v][i]);
        EXPECT_EQ(f.placement.scale, 1.0f);
        EXPECT_EQ(f.gfxEntIndex, 0); // no render flags
    }
    // Checked first because two null handles would also pass the equality below.
    EXPECT_NE(scene->sceneModel[0].cachedLightingHandle, nullptr);
    EXPECT_EQ(scene->sceneModel[0].cachedLightingHandle, scene->sceneModel[1].cachedLightingHandle);
}
} // namespace
