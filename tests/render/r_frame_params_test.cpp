// The frame's fixed parameters from the client game's view: the scene time, the level-of-detail origin,
// ramps and size culls with the distances measured from them, the locked viewpoint, the frame's fog and
// the frame's sun with its overrides and sweep.
#include "anim/xmodel.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_dvars.h"
#include "render/r_fog.h"
#include "render/r_frame_params.h"
#include "render/r_init.h"
#include "render/r_view.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render/render.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Each test gets a zeroed frame record behind frontEndDataOut and cleared rg, rgp and scene
// definition, so nothing global leaks in from an earlier test. Most tests set dvars, fog or sun
// overrides, pass views built by View through Frame, and read the outcome from rg.lodParms, the
// scene definition, the locked viewpoint or the frame record. The order of Frame calls matters
// within a test, because the scene time and the locked viewpoint carry over from one call to the
// next. The last test calls R_LerpDir directly and needs no frame.
class FrameParamsTest : public DvarTest
{
  protected:
    TestScene scene_;
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        // A change to this dvar is noticed through its modified flag, so a flag left set here
        // would make the first Frame capture a viewpoint nobody asked for.
        Dvar_ClearModified(r_lockPvs);
        savedFrame_ = frontEndDataOut;
        frame_ = std::make_unique<GfxBackEndData>();
        frontEndDataOut = frame_.get();
        rg = {};
        rgp = {};
        *R_GetSceneDef() = {};
    }
    void TearDown() override
    {
        // The pointer goes back before frame_ is destroyed with the fixture, so the global never
        // points at a freed record.
        frontEndDataOut = savedFrame_;
        rg = {};
        rgp = {};
        *R_GetSceneDef() = {};
        DvarTest::TearDown();
    }

    // A view straight down the x axis from an eye.
    static refdef_s View(float x, float y, float z, int time = 0)
    {
        refdef_s refdef{};
        refdef.tanHalfFovX = 0.75f;
        refdef.tanHalfFovY = 0.5f;
        refdef.vieworg[0] = x;
        refdef.vieworg[1] = y;
        refdef.vieworg[2] = z;
        refdef.viewaxis[0][0] = 1.0f;
        refdef.viewaxis[1][1] = 1.0f;
        refdef.viewaxis[2][2] = 1.0f;
        refdef.time = time;
        return refdef;
    }
    // The frame's set-up of one view, each on its own frame record.
    static void Frame(const refdef_s& refdef)
    {
        // Only the count is reset. The record stays the same object for the whole test, so a
        // reference taken into it remains valid across calls.
        frontEndDataOut->viewInfoCount = 0;
        R_SetLodOrigin(&refdef);
    }

    GfxBackEndData* savedFrame_ = nullptr;
    std::unique_ptr<GfxBackEndData> frame_;
};

TEST_F(FrameParamsTest, LodDistancesAreMeasuredFromTheEyeAndRampedByTheVerticalFieldOfView)
{
    // The skinned bias is left at its default, and the expected skinned distances hold only while
    // that default is 0.
    Dvar_SetFloat(r_lodScaleRigid, 2.0f);
    Dvar_SetFloat(r_lodBiasRigid, -100.0f);
    Dvar_SetFloat(r_lodScaleSkinned, 3.0f);
    Dvar_SetFloat(r_sizeCull, 0.25f);
    Dvar_SetFloat(r_prepassSizeCull, 0.5f);
    refdef_s view = View(10.0f, 20.0f, 30.0f, 4321);
    // The offset must not move the level-of-detail origin: the first case below is vieworg itself
    // and has to measure exactly 0.
    view.viewOffset[0] = 1.0f;
    view.viewOffset[1] = -2.0f;
    view.viewOffset[2] = 3.0f;
    Frame(view);

    const struct
    {
        // The second point lies 180 and 240 units off along x and y, which gives 300. The rigid
        // ramp then yields 1.0593365 × (2 × 300 − 100) = 529.66825, so the bias is scaled by the
        // field of view too. At distance 0 the bias alone remains and the result is negative, not
        // clamped to 0.
        float point[3];
        float base;
        float rigid;   // 2.118673 × 0.5 × (2 × base − 100)
        float skinned; // 2.118673 × 0.5 × 3 × base
    } cases[] = {
        {{10.0f, 20.0f, 30.0f}, 0.0f, -105.93365f, 0.0f},
        {{190.0f, 260.0f, 30.0f}, 300.0f, 529.66825f, 953.40285f},
        {{1010.0f, 20.0f, 30.0f}, 1000.0f, 2012.7394f, 3178.0095f},
        {{10.0f, 20.0f, -970.0f}, 1000.0f, 2012.7394f, 3178.0095f},
    };
    for (const auto& c : cases)
    {
        const float base = R_GetBaseLodDist(c.point);
        // Exact comparison works because the squared distances are whole numbers with whole roots,
        // such as 90000 and 300.
        EXPECT_EQ(base, c.base) << c.point[0] << " " << c.point[2];
        // The tolerance covers a few float steps, which are about 0.0001 to 0.0002 wide at the
        // largest of these values.
        EXPECT_NEAR(R_GetAdjustedLodDist(base, XMODEL_LOD_RAMP_RIGID), c.rigid, 1e-3f) << c.base;
        EXPECT_NEAR(R_GetAdjustedLodDist(base, XMODEL_LOD_RAMP_SKINNED), c.skinned, 1e-3f) << c.base;
    }
    EXPECT_EQ(rg.lodParms.projXScale, 0.75f);
    EXPECT_EQ(rg.lodParms.sizeCull, 0.25f);
    EXPECT_EQ(rg.lodParms.prepassSizeCull, 0.5f);

    const GfxSceneDef* def = R_GetSceneDef();
    EXPECT_EQ(def->time, 4321);
    // Scene time is in milliseconds and its float copy in seconds.
    EXPECT_FLOAT_EQ(def->floatTime, 4.321f);
    EXPECT_EQ(def->viewOffset[0], 1.0f);
    EXPECT_EQ(def->viewOffset[1], -2.0f);
    EXPECT_EQ(def->viewOffset[2], 3.0f);

    // A rendered view's corrected parameters follow its own field of view; the frame's stay.
    refdef_s zoomed = View(0.0f, 0.0f, 0.0f);
    zoomed.tanHalfFovY = 0.25f;
    R_CorrectLodScale(&zoomed);
    // The ramp's scale already contains the field of view: 2 × 2.118673 × 0.25 is 1.0593365, half
    // of what the frame's own view gave with 0.5.
    EXPECT_FLOAT_EQ(rg.correctedLodParms[0].ramp[XMODEL_LOD_RAMP_RIGID].scale, 2.0f * 2.118673f * 0.25f);
    EXPECT_EQ(rg.correctedLodParms[0].origin[0], 0.0f);
    EXPECT_EQ(rg.lodParms.origin[0], 10.0f);
}

// While r_cycleSizeCull is set, nothing is size-culled in the first half of every second; the time read
// is the previous frame's, stored after the parameters are built.
TEST_F(FrameParamsTest, CycledSizeCullFollowsThePreviousFramesSceneTime)
{
    Dvar_SetBool(r_cycleSizeCull, true);
    Dvar_SetFloat(r_sizeCull, 0.25f);
    // In each row the two times fall in opposite halves of their second, so reading the current
    // time instead of the previous one would fail every row. For 4499 and 4999 the remainder 499
    // is still in the first half and turns the cull off; 4500 is the first time that keeps it.
    const struct
    {
        int previousTime;
        int time;
        float sizeCull;
    } cases[] = {
        {3250, 3750, 0.0f}, {3750, 4250, 0.25f}, {4000, 4600, 0.0f}, {4499, 4999, 0.0f}, {4500, 5000, 0.25f},
    };
    for (const auto& c : cases)
    {
        // This call is only there to leave its time behind for the next one; its own cull depends
        // on the row before.
        Frame(View(0, 0, 0, c.previousTime));
        Frame(View(0, 0, 0, c.time));
        EXPECT_EQ(rg.lodParms.sizeCull, c.sizeCull) << c.previousTime;
    }
    Dvar_SetBool(r_cycleSizeCull, false);
    // 3000 is in the first half of its second and would switch the cull off if cycling were still
    // on.
    Frame(View(0, 0, 0, 3000));
    Frame(View(0, 0, 0, 3100));
    EXPECT_EQ(rg.lodParms.sizeCull, 0.25f);
}

TEST_F(FrameParamsTest, LockedViewpointFreezesTheLodOriginUntilTheLockIsLifted)
{
    Frame(View(1.0f, 0, 0));
    EXPECT_EQ(rg.lodParms.origin[0], 1.0f);

    // Setting the dvar marks it modified. The next Frame captures its own eye, not the earlier
    // one, and clears the flag, so the frame after that captures nothing.
    Dvar_SetBool(r_lockPvs, true);
    Frame(View(2.0f, 0, 0));
    EXPECT_FALSE(r_lockPvs->modified);
    EXPECT_EQ(R_LockPvsViewParms().origin[0], 2.0f);
    EXPECT_EQ(R_LockPvsViewParms().origin[3], 1.0f);
    EXPECT_EQ(rg.lodParms.origin[0], 2.0f);
    Frame(View(3.0f, 0, 0));
    EXPECT_EQ(rg.lodParms.origin[0], 2.0f);
    EXPECT_EQ(R_LockPvsViewParms().origin[0], 2.0f);

    // Lifting the lock captures once more, unread while it stays off.
    Dvar_SetBool(r_lockPvs, false);
    Frame(View(4.0f, 0, 0));
    EXPECT_EQ(R_LockPvsViewParms().origin[0], 4.0f);
    Frame(View(5.0f, 0, 0));
    EXPECT_EQ(rg.lodParms.origin[0], 5.0f);
    EXPECT_EQ(R_LockPvsViewParms().origin[0], 4.0f);
}

TEST_F(FrameParamsTest, FrameFogFadesByTheViewsTime)
{
    GfxFog from{};
    from.density = 0.01f;
    from.color.array[2] = 100;
    // Copying first keeps the two fogs alike except for the times, the density and the one colour
    // component under test.
    GfxFog to = from;
    to.startTime = 10000;
    to.finishTime = 12000;
    to.density = 0.03f;
    to.color.array[2] = 200;
    rg.fogSettings[GFX_FOG_SLOT_FROM] = from;
    rg.fogSettings[GFX_FOG_SLOT_TO] = to;
    rg.fogIndex = 1;
    // The target fog's start and finish times drive the fade. At 11000 it is half done: 0.01 + 0.5
    // × 0.02 = 0.02 and 100 + 0.5 × 100 = 150. Before the start the fraction is held at 0.
    const struct
    {
        int time;
        float density;
        unsigned char red;
    } cases[] = {{9000, 0.01f, 100}, {10000, 0.01f, 100}, {11000, 0.02f, 150}, {12000, 0.03f, 200}};
    for (const auto& c : cases)
    {
        Frame(View(0, 0, 0, c.time));
        EXPECT_FLOAT_EQ(frontEndDataOut->fogSettings.density, c.density) << c.time;
        EXPECT_EQ(frontEndDataOut->fogSettings.color.array[2], c.red) << c.time;
    }
}

TEST_F(FrameParamsTest, OnlyTurnsAboveFiveDegreesInPitchOrYawCountAsApproximateSunChanges)
{
    // The two flags follow different rules. The exact one reports a difference in any angle, roll
    // included, but only with sm_enable on. The approximate one ignores sm_enable and compares
    // signed turns strictly, so +10 counts while 5 and −10 do not.
    const struct
    {
        float tweak[3]; // from the map's sun at 0, 0, 0
        bool smEnable;
        int changed;
        int approx;
    } cases[] = {
        {{0, 0, 0}, true, 0, 0},
        {{0, 10, 0}, true, 1, 1},
        {{0, -10, 0}, true, 1, 0},
        {{10, 0, 0}, true, 1, 1},
        {{-10, 0, 0}, true, 1, 0},
        {{5, 5, 0}, true, 1, 0},
        {{0, 0, 40}, true, 1, 0},
        // Wrapped into [-180, 180): +350 is a turn of −10, −350 one of +10.
        {{0, 350, 0}, true, 1, 0},
        {{0, -350, 0}, true, 1, 1},
        {{0, 10, 0}, false, 0, 1},
    };
    for (const auto& c : cases)
    {
        Dvar_SetVec3(r_lightTweakSunDirection, c.tweak[0], c.tweak[1], c.tweak[2]);
        Dvar_SetBool(sm_enable, c.smEnable);
        Frame(View(0, 0, 0));
        EXPECT_EQ(frontEndDataOut->prim.hasSunDirChanged, c.changed) << c.tweak[0] << " " << c.tweak[1];
        EXPECT_EQ(frontEndDataOut->hasApproxSunDirChanged, c.approx) << c.tweak[0] << " " << c.tweak[1];
    }
}

TEST_F(FrameParamsTest, FrameSunIsTheWorldsWithTheLevelsOverrides)
{
    GfxLight worldSun{};
    worldSun.type = 1;
    worldSun.dir[2] = 1.0f;
    worldSun.color[0] = 0.5f;
    worldSun.radius = 7.0f;
    GfxWorld world{};
    world.sunLight = &worldSun;
    rgp.world = &world;

    Frame(View(0, 0, 0));
    // A reference into the frame record, so the later checks see what each new Frame call wrote.
    const GfxLight& sun = frontEndDataOut->sunLight;
    EXPECT_EQ(sun.type, 1);
    EXPECT_EQ(sun.dir[2], 1.0f);
    EXPECT_EQ(sun.radius, 7.0f);
    EXPECT_EQ(frontEndDataOut->prim.hasSunDirChanged, 0);

    rg.useSunLightOverride = true;
    rg.sunLightOverride[0] = 2.0f;
    rg.sunLightOverride[1] = 3.0f;
    rg.useSunDirOverride = true;
    rg.sunDirOverride[0] = 1.0f; // stored as given, not normalised
    rg.sunDirOverride[1] = 1.0f;
    Frame(View(0, 0, 0));
    EXPECT_EQ(sun.color[0], 2.0f);
    EXPECT_EQ(sun.color[1], 3.0f);
    EXPECT_EQ(sun.color[2], 0.0f);
    EXPECT_EQ(sun.dir[0], 1.0f);
    EXPECT_EQ(sun.dir[1], 1.0f);
    // The override replaces the whole vector: the world's 1 gives way to an untouched 0. The
    // radius, not overridden here, still comes from the world.
    EXPECT_EQ(sun.dir[2], 0.0f);
    EXPECT_EQ(sun.radius, 7.0f);
    EXPECT_EQ(frontEndDataOut->prim.hasSunDirChanged, 1);
    EXPECT_EQ(frontEndDataOut->hasApproxSunDirChanged, 1);

    // A sweep, by scene time.
    rg.useSunDirLerp = true;
    // The sweep starts at the override (1, 1, 0) and mixes the vectors before normalising, so the
    // target's length of 2 counts. Halfway is (0.5, 0.5, −1) with length 1.2247449, which gives
    // 0.4082483 and −0.8164966. Both ends come out normalised too, unlike the plain override.
    const float target[3] = {0.0f, 0.0f, -2.0f};
    std::memcpy(rg.sunDirOverrideTarget, target, sizeof(target));
    rg.sunDirLerpBeginTime = 1000;
    rg.sunDirLerpEndTime = 3000;
    const float r = 1.0f / std::sqrt(2.0f);
    const struct
    {
        int time;
        float dir[3];
    } cases[] = {
        {0, {r, r, 0.0f}},     {1000, {r, r, 0.0f}},  {2000, {0.4082483f, 0.4082483f, -0.8164966f}},
        {3000, {0, 0, -1.0f}}, {9000, {0, 0, -1.0f}},
    };
    for (const auto& c : cases)
    {
        Frame(View(0, 0, 0, c.time));
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(sun.dir[i], c.dir[i]) << c.time << " component " << i;
    }
    // The world is local to this test, so the global must let go of it before it leaves scope.
    rgp.world = nullptr;
}

TEST_F(FrameParamsTest, LerpDirNormalisesAndKeepsTheZeroVectorOfAnOppositeSweep)
{
    // The lengths differ on purpose: a mix of already normalised inputs would give other results
    // between the ends.
    const float x[3] = {3.0f, 0.0f, 0.0f};
    const float minusX[3] = {-1.0f, 0.0f, 0.0f};
    const float y[3] = {0.0f, 0.5f, 0.0f};
    const struct
    {
        const float* from;
        const float* to;
        // In the last row the span is 4000000000, more than a 32-bit int holds. The fraction must
        // still be 0.5, giving (1.5, 0.25, 0) before normalising. In the row that cancels out, a
        // quarter of the way from −1 to 3 is −1 + 0.25 × 4 = 0.
        int begin, end, time;
        float out[3];
    } cases[] = {
        {x, y, 100, 200, 100, {1.0f, 0.0f, 0.0f}},
        {x, y, 100, 200, 50, {1.0f, 0.0f, 0.0f}},
        {x, y, 100, 200, 200, {0.0f, 1.0f, 0.0f}},
        {x, y, 100, 200, 1000, {0.0f, 1.0f, 0.0f}},
        // A sweep of no length is at its target once its time has come.
        {x, y, 100, 100, 99, {1.0f, 0.0f, 0.0f}},
        {x, y, 100, 100, 100, {0.0f, 1.0f, 0.0f}},
        // Halfway from 3 to −1 is 1; from 1 to −1 it is the zero vector, which stays zero.
        {x, minusX, 0, 100, 50, {1.0f, 0.0f, 0.0f}},
        {minusX, x, 0, 100, 25, {0.0f, 0.0f, 0.0f}},
        // Times far apart are measured without overflow.
        {x, y, -2000000000, 2000000000, 0, {0.9863939f, 0.1643990f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        // The filler value shows up any component left unwritten, above all in the zero-vector
        // case.
        float out[3] = {9.0f, 9.0f, 9.0f};
        R_LerpDir(c.from, c.to, c.begin, c.end, c.time, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.out[i])
                << c.begin << " " << c.end << " " << c.time << " component " << i;
    }
}
} // namespace
