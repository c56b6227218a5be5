// The camera of each frame: the first-person offsets, the camera modes with their tweens, the field of
// view, the linked, turret, third-person and free-move views, and the viewports.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_debug_camera.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_view.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game_script/scr_const.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "platform/wii_aim.h"
#include "render/r_scene.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include "sound/snd_play.h"
#include "support/dobj_systems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
class CgViewTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        for (int i = 0; i < 2; ++i)
        {
            saved_[i] = bg_weaponDefs[i];
            defs_[i] = WeaponDef{};
            bg_weaponDefs[i] = &defs_[i];
        }
        cgsArray[0].viewWidth = 640;
        cgsArray[0].viewHeight = 480;
        cgsArray[0].viewAspect = 640.0f / 480.0f;
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().time = 1000;
        ps().viewlocked_entNum = CG_ENTNUM_NONE;
        ps().clientNum = 0;
        cg().bgs.clientinfo[0].attachedEntNum = CG_ENTNUM_NONE;
    }
    void TearDown() override
    {
        pm_traceHook = nullptr;
        for (int i = 0; i < 2; ++i)
            bg_weaponDefs[i] = saved_[i];
        CgTest::TearDown();
    }

    playerState_s& ps() { return cg().predictedPlayerState; }
    WeaponDef& rifle() { return defs_[1]; }
    static void Set(const char* name, float value) { Dvar_SetFloat(Dvar_FindVar(name), value); }
    static void SetInt(const char* name, int value) { Dvar_SetInt(Dvar_FindVar(name), value); }

    WeaponDef defs_[2]{};
    WeaponDef* saved_[2]{};
};

// ---- the weapon kick spring ----------------------------------------------------------------------

TEST_F(CgViewTest, TheKickSpringRunsInSlicesOfAtMostFiveMilliseconds)
{
    // Unarmed: the spring pulls back at 2400 degrees/s², and a step against the angle is cut to 6%.
    cg().frametime = 12;
    cg().kickAngles[0] = 1.0f;
    CG_KickAngles(&cg());
    // Slices of 5, 5 and 2 ms; one slice of 12 ms would leave 0.979264.
    EXPECT_NEAR(cg().kickAVel[0], -28.8f, 1e-4f);
    EXPECT_NEAR(cg().kickAngles[0], 0.985744f, 1e-6f);
    // Idle axes stay untouched.
    EXPECT_EQ(cg().kickAngles[1], 0.0f);
    EXPECT_EQ(cg().kickAVel[1], 0.0f);
}

TEST_F(CgViewTest, TheKickStopsDeadAtZeroAndClampsAtTenDegrees)
{
    struct Case
    {
        float angle;
        float avel;
        float wantAngle;
        float wantAVel;
    };
    // A step crossing zero, a step past 10 degrees, and a step onto zero from nothing.
    const Case cases[] = {
        {0.001f, -100.0f, 0.0f, 0.0f}, {9.9f, 1000.0f, 10.0f, 0.0f}, {-9.9f, -1000.0f, -10.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        cg().frametime = 5;
        cg().kickAngles[0] = c.angle;
        cg().kickAVel[0] = c.avel;
        ps().weapon = 1;
        rifle().fHipViewKickCenterSpeed = 0.0f; // nothing pulls back but the spring's own step
        CG_KickAngles(&cg());
        EXPECT_FLOAT_EQ(cg().kickAngles[0], c.wantAngle);
        EXPECT_FLOAT_EQ(cg().kickAVel[0], c.wantAVel);
    }
}

TEST_F(CgViewTest, AFiringGasWeaponThatIsNotOverheatedKeepsItsKick)
{
    ps().weapon = 1;
    rifle().weapType = WEAPTYPE_GAS;
    rifle().iHeatIndex = 2;
    rifle().fHipViewKickCenterSpeed = 1000.0f;
    ps().weaponstate = WEAPON_FIRING;
    cg().frametime = 5;
    cg().kickAngles[0] = 2.0f;
    CG_KickAngles(&cg());
    EXPECT_FLOAT_EQ(cg().kickAngles[0], 2.0f);
    ps().overheating[2] = true;
    CG_KickAngles(&cg());
    EXPECT_FLOAT_EQ(cg().kickAVel[0], -5.0f);
}

// ---- the first-person offsets --------------------------------------------------------------------

TEST_F(CgViewTest, AScopeSwaysAtIdleAsItsStanceFactorEasesIn)
{
    ps().weapon = 1;
    rifle().overlayReticle = static_cast<weapOverlayReticle_t>(1);
    rifle().fIdleCrouchFactor = 0.5f;
    ps().fWeaponPosFrac = 1.0f;
    ps().holdBreathScale = 1.0f;
    cg().vAngOfs[0] = 0.25f;
    cg().frametime = 100;
    float angles[3] = {};
    CG_CalculateView_IdleAngles(&cg(), angles);
    // No idle amount of its own: 80 at speed 1, a fifth of it in the sight, eased in by 0.05.
    const float amount = 80.0f * 0.2f * 0.05f;
    EXPECT_FLOAT_EQ(cg().playerEntity.fLastIdleFactor, 0.05f);
    EXPECT_EQ(cg().weapIdleTime, 100);
    EXPECT_FLOAT_EQ(angles[1], 0.01f * amount * sinf(0.07f));
    EXPECT_FLOAT_EQ(angles[0], 0.01f * amount * sinf(0.1f));
    CG_CalculateView_BobAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(angles[0], 0.01f * amount * sinf(0.1f) + 0.25f);
    // Crouched, the factor eases toward 0.5 and stops there.
    cg().predictedPlayerEntity.nextState.lerp.eFlags = EF_CROUCHING;
    cg().playerEntity.fLastIdleFactor = 0.52f;
    CG_CalculateView_IdleAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(cg().playerEntity.fLastIdleFactor, 0.5f);
    // The pointer's scope aiming keeps the whole amount.
    Dvar_SetBool(wii_nunchuk_aiming_scope_enabled, true);
    cg().frametime = 0;
    angles[0] = angles[1] = 0.0f;
    cg().weapIdleTime = 1000;
    CG_CalculateView_IdleAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(angles[0], 0.01f * 80.0f * 0.5f * sinf(1.0f));
}

TEST_F(CgViewTest, TheBobTiltsTheSightAndSwaysTheEyeAlongTheBobbedRight)
{
    ps().weapon = 1;
    ps().viewHeightTarget = 60;
    ps().fWeaponPosFrac = 0.5f;
    rifle().fAdsViewBobMult = 2.0f;
    cg().fBobCycle = 1.0f;
    cg().xyspeed = 200.0f;
    cg().refdefViewAngles[1] = 90.0f;
    cg().refdef.vieworg[2] = 100.0f;
    const float vertical = CG_GetVerticalBobFactor(&ps(), 1.0f, 200.0f, 45.0f, false);
    const float horizontal = CG_GetHorizontalBobFactor(&ps(), 1.0f, 200.0f, 45.0f, false);
    OffsetFirstPersonView(0, &cg());
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[0], -vertical);
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[1], 90.0f - horizontal);
    // The eye moves along the right of the already bobbed angles (yaw just below 90: right is -y).
    float forward[3];
    float right[3];
    float up[3];
    const float bobbed[3] = {-vertical, 90.0f - horizontal, 0.0f};
    AngleVectors(bobbed, forward, right, up);
    EXPECT_NEAR(cg().refdef.vieworg[0], horizontal * right[0], 1e-5f);
    EXPECT_NEAR(cg().refdef.vieworg[1], horizontal * right[1], 1e-5f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 100.0f + vertical,
                1e-4f); // 200 x 0.007 = 1.4, under the bob max of 8
}

TEST_F(CgViewTest, TheDeadViewIsFixedAtEyeHeightWithoutKickOrBob)
{
    ps().origin[2] = 10.0f;
    ps().viewHeightCurrent = 60.0f;
    cg().nextSnap->ps.pm_type = 8;
    cg().nextSnap->ps.stats[1] = 135;
    cg().kickAngles[0] = 3.0f;
    cg().kickAVel[0] = 50.0f;
    cg().xyspeed = 200.0f;
    cg().fBobCycle = 1.0f;
    cg().frametime = 50;
    cg().refdef.vieworg[2] = 10.0f;
    OffsetFirstPersonView(0, &cg());
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[0], -15.0f);
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[1], 135.0f);
    EXPECT_FLOAT_EQ(cg().refdefViewAngles[2], 40.0f);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 70.0f);
    EXPECT_FLOAT_EQ(cg().kickAngles[0], 3.0f); // the spring did not run
}

TEST_F(CgViewTest, TheDamageKickFollowsTheLeanCurveInAndOut)
{
    struct Case
    {
        int ago;
        float pitch;
    };
    // In over 100 ms along the lean curve, out over the next 400 ms.
    const Case cases[] = {{50, 0.75f * 10.0f}, {300, 0.25f * 10.0f}, {500, 0.0f}, {900, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ago);
        cg().refdefViewAngles[0] = cg().refdefViewAngles[2] = 0.0f;
        cg().refdef.vieworg[2] = 100.0f;
        cg().damageTime = cg().time - c.ago;
        cg().v_dmg_pitch = 10.0f;
        cg().v_dmg_roll = -4.0f;
        OffsetFirstPersonView(0, &cg());
        EXPECT_NEAR(cg().refdefViewAngles[0], c.pitch, 1e-5f);
        EXPECT_NEAR(cg().refdefViewAngles[2], c.pitch * -0.4f, 1e-5f);
    }
}

TEST_F(CgViewTest, TheLandingDipSinksAndRecovers)
{
    struct Case
    {
        int ago;
        float dz;
    };
    const Case cases[] = {{0, 0.0f}, {75, -3.0f}, {150, -6.0f}, {300, -3.0f}, {450, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ago);
        cg().refdef.vieworg[2] = 100.0f;
        cg().landTime = cg().time - c.ago;
        cg().landChange = -6.0f;
        OffsetFirstPersonView(0, &cg());
        EXPECT_NEAR(cg().refdef.vieworg[2], 100.0f + c.dz, 1e-4f);
    }
}

TEST_F(CgViewTest, TheEyeIsNeverBelowEightUnitsAboveTheOrigin)
{
    ps().origin[2] = 50.0f;
    ps().viewHeightCurrent = 2.0f;
    cg().refdef.vieworg[2] = 50.0f;
    cg().landTime = cg().time - 150;
    cg().landChange = -20.0f;
    OffsetFirstPersonView(0, &cg());
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 58.0f);
}

TEST_F(CgViewTest, SwimmingBobsAtAFixedAmplitudeHeldByTheMaximum)
{
    ps().waterlevel = 3;
    const float cycle = 0.7f;
    const float shape = 0.75f * (sinf(2.0f * cycle) + 0.2f * sinf(4.0f * cycle + 1.5707964f));
    // The speed term no longer counts under water.
    EXPECT_FLOAT_EQ(CG_GetVerticalBobFactor(&ps(), cycle, 0.0f, 8.0f, false), 2.5f * shape);
    EXPECT_FLOAT_EQ(CG_GetVerticalBobFactor(&ps(), cycle, 1000.0f, 8.0f, false), 2.5f * shape);
    EXPECT_FLOAT_EQ(CG_GetVerticalBobFactor(&ps(), cycle, 0.0f, 1.0f, false), 1.0f * shape);
    // The horizontal bob knows no water rule.
    EXPECT_FLOAT_EQ(CG_GetHorizontalBobFactor(&ps(), cycle, 0.0f, 8.0f, false), 0.0f);
}

TEST_F(CgViewTest, TheBobAmplitudeFollowsStanceBeforeSprint)
{
    ps().pm_flags = PMF_SPRINTING;
    ps().weapon = 1;
    rifle().vSprintBob[0] = 2.0f;
    rifle().vSprintBob[1] = 3.0f;
    const float cycle = 1.5707964f; // sin(cycle) = 1
    ps().viewHeightTarget = 60;
    EXPECT_NEAR(CG_GetHorizontalBobFactor(&ps(), cycle, 100.0f, 36.0f, false), 100.0f * 0.02f, 1e-5f);
    EXPECT_NEAR(CG_GetHorizontalBobFactor(&ps(), cycle, 100.0f, 36.0f, true), 2.0f * 100.0f * 0.02f, 1e-5f);
    // Crouched, the sprint flag does not count on either axis.
    ps().viewHeightTarget = 40;
    EXPECT_NEAR(CG_GetHorizontalBobFactor(&ps(), cycle, 100.0f, 36.0f, true), 100.0f * 0.0075f, 1e-5f);
}

TEST_F(CgViewTest, AFrameOfViewValuesRepeatsExactlyFromTheSameStart)
{
    // A short walk: the same inputs must give the same eye and angles bit for bit.
    auto run = [this]()
    {
        std::vector<float> out;
        cg().kickAngles[0] = 0.0f;
        cg().kickAVel[0] = 40.0f;
        cg().cameraData = Camera{};
        for (int frame = 0; frame < 20; ++frame)
        {
            cg().time = 1000 + 16 * frame;
            cg().frametime = 16;
            ps().origin[0] = 3.0f * static_cast<float>(frame);
            ps().velocity[0] = 180.0f;
            ps().bobCycle = frame * 7;
            ps().viewHeightCurrent = 60.0f;
            ps().viewHeightTarget = 60;
            ps().viewangles[1] = 2.0f * static_cast<float>(frame);
            ps().groundEntityNum = 1022;
            CG_CalcViewValues(0);
            out.insert(out.end(), cg().refdef.vieworg, cg().refdef.vieworg + 3);
            out.insert(out.end(), cg().refdefViewAngles, cg().refdefViewAngles + 3);
        }
        return out;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The bob moved the eye away from the plain eye height on some frame.
    bool bobbed = false;
    for (size_t i = 2; i < first.size(); i += 6)
        bobbed |= first[i] != 60.0f;
    EXPECT_TRUE(bobbed);
}

TEST_F(CgViewTest, ACubemapShotSkipsTheOffsets)
{
    cg().cubemapShot = static_cast<CubemapShot>(1);
    ps().origin[2] = 5.0f;
    ps().viewHeightCurrent = 60.0f;
    cg().kickAngles[0] = 3.0f;
    cg().kickAVel[0] = 10.0f;
    cg().frametime = 16;
    cgsArray[0].viewX = 7;
    cg().cubemapSize = 64;
    CG_CalcViewValues(0);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 65.0f);
    EXPECT_FLOAT_EQ(cg().kickAngles[0], 3.0f);
    // The renderer's face of the shot, not the view rectangle: 64 pixels and their border, looking along +x.
    EXPECT_EQ(cg().refdef.x, 0);
    EXPECT_EQ(cg().refdef.width, 66);
    EXPECT_EQ(cg().refdef.tanHalfFovX, 1.03125f);
    EXPECT_EQ(cg().refdef.viewaxis[0][0], 1.0f);
}

TEST_F(CgViewTest, APredictionMissBlendsOutOverTheDecayTime)
{
    cg().predictedErrorTime = cg().time - 25;
    cg().predictedError[0] = 8.0f;
    CG_CalcViewValues(0);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[0], 6.0f);
    cg().predictedErrorTime = cg().time - 100;
    CG_CalcViewValues(0);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[0], 0.0f);
    EXPECT_EQ(cg().predictedErrorTime, 0);
}

TEST_F(CgViewTest, TheLastStandDriftIsClearedOutsideLastStand)
{
    ps().pm_type = 6;
    cg().frametime = 100;
    ps().viewangles[1] = 30.0f;
    CG_LastStandSway(0);
    // The first step picks targets below zero (random() minus the drift setting) and accelerates.
    EXPECT_LE(cg().lastStandSwayTarget[0], -4.0f);
    EXPECT_FLOAT_EQ(cg().lastStandSwayAVel[0], -0.025f);
    CG_LastStandSway(0);
    EXPECT_FLOAT_EQ(ps().viewangles[1], 30.0f - 0.025f);
    ps().pm_type = 0;
    CG_LastStandSway(0);
    EXPECT_EQ(cg().lastStandSwayAngles[1], 0.0f);
    EXPECT_EQ(cg().lastStandSwayAVel[1], 0.0f);
    EXPECT_EQ(cg().lastStandSwayTarget[1], 0.0f);
}

TEST_F(CgViewTest, StairStepsAreSmoothedOverTheSmoothingTime)
{
    cg().stepViewChange = 10.0f;
    cg().stepViewStart = cg().time - 25;
    cg().refdef.vieworg[2] = 100.0f;
    CG_SmoothCameraZ(&cg());
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 92.5f);
    // A smoothing time of 0 is finished at once.
    Set("cg_viewZSmoothingTime", 0.0f);
    cg().refdef.vieworg[2] = 100.0f;
    CG_SmoothCameraZ(&cg());
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 100.0f);
}

// ---- camera modes and tweens ---------------------------------------------------------------------

TEST_F(CgViewTest, AngleTweensFoldThePitchAndTakeTheShortYaw)
{
    float cur[3];
    const float from[3] = {100.0f, 350.0f, 0.0f};
    const float to[3] = {0.0f, 10.0f, 20.0f};
    InterpolateAnglesSmooth(cur, from, to, 0.0f);
    EXPECT_FLOAT_EQ(cur[0], -80.0f);
    EXPECT_FLOAT_EQ(cur[1], 350.0f);
    InterpolateAnglesSmooth(cur, from, to, 0.5f);
    EXPECT_NEAR(cur[0], -40.0f, 1e-4f);
    EXPECT_NEAR(cur[1], 360.0f, 1e-4f); // 20 degrees turned in all, not 340
    EXPECT_NEAR(cur[2], 10.0f, 1e-4f);
    InterpolateAnglesSmooth(cur, from, to, 1.0f);
    EXPECT_NEAR(cur[1], 370.0f, 1e-4f);
}

TEST_F(CgViewTest, ModeChangesStartTheTweensTheyCallFor)
{
    struct Case
    {
        int eFlags;
        int vehiclePos;
        int viewlocked;
        int pmType;
        CameraMode from;
        CameraMode want;
        bool tween;
    };
    const Case cases[] = {
        {EF_TURRET_DUCK, 0, 5, 0, CAM_NORMAL, CAM_TURRET, true},
        {0, 0, CG_ENTNUM_NONE, 0, CAM_TURRET, CAM_NORMAL, true},
        {EF_VEHICLE_ACTIVE, 2, CG_ENTNUM_NONE, 1, CAM_LINKED, CAM_VEHICLE_GUNNER, true},
        {EF_VEHICLE_ACTIVE, 2, CG_ENTNUM_NONE, 0, CAM_NORMAL, CAM_VEHICLE_GUNNER, false},
        {EF_VEHICLE_ACTIVE, 0, 5, 0, CAM_NORMAL, CAM_VEHICLE, false},
        {EF_VEHICLE_ACTIVE, 0, CG_ENTNUM_NONE, 1, CAM_NORMAL, CAM_LINKED, false},
        {EF_TURRET_DUCK, 0, CG_ENTNUM_NONE, 0, CAM_LINKED, CAM_NORMAL, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.want));
        ps().eFlags = c.eFlags;
        ps().vehiclePos = c.vehiclePos;
        ps().viewlocked_entNum = c.viewlocked;
        ps().pm_type = c.pmType;
        cg().cameraData = Camera{};
        cg().cameraData.lastCamMode = c.from;
        cg().vehicleInitView = 0;
        cg().refdef.fov_x = 2.0f;
        EXPECT_EQ(CG_UpdateCameraMode(0), c.want);
        EXPECT_EQ(cg().cameraData.lastCamMode, c.want);
        EXPECT_FLOAT_EQ(cg().cameraData.tweenDuration, c.tween ? 0.4f : 0.0f);
        if (c.tween)
        {
            EXPECT_EQ(cg().cameraData.tweenStartTime, cg().time);
            EXPECT_FLOAT_EQ(cg().cameraData.tweenStartFOV, 4.0f); // never below 4 degrees
        }
        EXPECT_EQ(cg().vehicleInitView, c.want == CAM_VEHICLE_GUNNER ? 1 : 0);
        EXPECT_EQ(cg().cameraData.lastVehicleSeatPos,
                  c.from == CAM_LINKED && c.want == CAM_VEHICLE_GUNNER ? 2 : 0);
    }
}

TEST_F(CgViewTest, LeavingAGunnerSeatLevelsTheRollAndResetsTheInputAngles)
{
    cg().cameraData.lastCamMode = CAM_VEHICLE_GUNNER;
    ps().viewangles[0] = 10.0f;
    ps().viewangles[1] = 50.0f;
    ps().viewangles[2] = 15.0f;
    ps().delta_angles[1] = 20.0f;
    EXPECT_EQ(CG_UpdateCameraMode(0), CAM_NORMAL);
    EXPECT_EQ(ps().viewangles[2], 0.0f);
    EXPECT_FLOAT_EQ(clients[0].viewangles[0], 10.0f);
    EXPECT_FLOAT_EQ(clients[0].viewangles[1], 30.0f);
}

TEST_F(CgViewTest, ATweenBlendsFromLastFramesViewAndRidesWithTheLockedEntity)
{
    centity_s* turret = &cg_entitiesArray[0][5];
    turret->pose.origin[0] = 100.0f;
    cg().cameraData.lastViewOrg[0] = 10.0f;
    cg().cameraData.lastViewAngles[1] = 90.0f;
    ps().viewlocked_entNum = 5;
    CG_StartCameraTween(0, 0.4f);
    EXPECT_FLOAT_EQ(cg().cameraData.lastViewLockedEntOrg[0], 100.0f);
    // Halfway through, the turret has moved on by 8.
    cg().time += 200;
    turret->pose.origin[0] = 108.0f;
    cg().refdef.vieworg[0] = 50.0f;
    cg().refdefViewAngles[1] = 0.0f;
    CG_UpdateCameraTween(0);
    EXPECT_FLOAT_EQ(cg().cameraData.tweenStartOrg[0], 18.0f);
    EXPECT_NEAR(cg().refdef.vieworg[0], 34.0f, 1e-4f);
    EXPECT_NEAR(cg().refdefViewAngles[1], 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(cg().cameraData.lastViewOrg[0], cg().refdef.vieworg[0]);
    EXPECT_FLOAT_EQ(cg().cameraData.lastViewLockedEntOrg[0], 108.0f);
    // Over: the view is left alone, and the field of view is the asked one.
    cg().time += 200;
    cg().refdef.vieworg[0] = 50.0f;
    CG_UpdateCameraTween(0);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[0], 50.0f);
    EXPECT_FLOAT_EQ(CG_UpdateCameraTweenFOV(0, 30.0f), 30.0f);
}

TEST_F(CgViewTest, TheFieldOfViewTweensLinearlyAndForgetsATweenFromTheFuture)
{
    cg().cameraData.tweenStartFOV = 65.0f;
    cg().cameraData.tweenDuration = 0.4f;
    cg().cameraData.tweenStartTime = cg().time - 100;
    EXPECT_FLOAT_EQ(CG_UpdateCameraTweenFOV(0, 25.0f), 55.0f);
    cg().cameraData.tweenStartTime = cg().time + 100;
    EXPECT_FLOAT_EQ(CG_UpdateCameraTweenFOV(0, 25.0f), 25.0f);
    EXPECT_EQ(cg().cameraData.tweenStartTime, 0);
}

// ---- the field of view ---------------------------------------------------------------------------

TEST_F(CgViewTest, TheSightZoomHappensInTheLastFractionOfTheMotion)
{
    ps().weapon = 1;
    rifle().aimDownSight = 1;
    rifle().fAdsZoomFov = 25.0f;
    rifle().fAdsZoomInFrac = 0.2f;
    rifle().fAdsZoomOutFrac = 0.5f;
    cg().playerEntity.bPositionToADS = 1;
    struct Case
    {
        float posFrac;
        float fov;
    };
    const Case cases[] = {{0.0f, 65.0f}, {0.8f, 65.0f}, {0.9f, 45.0f}, {1.0f, 25.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.posFrac);
        ps().fWeaponPosFrac = c.posFrac;
        EXPECT_NEAR(CG_GetViewFov(0), c.fov, 1e-4f);
    }
    // Moving out, the zoom fraction is the longer one.
    cg().playerEntity.bPositionToADS = 0;
    ps().fWeaponPosFrac = 0.75f;
    EXPECT_NEAR(CG_GetViewFov(0), 45.0f, 1e-4f);
}

TEST_F(CgViewTest, ThePointerOffsetsZoomOnlyWhilePrecisionAiming)
{
    ps().weapon = 1;
    rifle().aimDownSight = 1;
    rifle().fAdsZoomFov = 25.0f;
    ps().fWeaponPosFrac = 1.0f;
    Set("wii_ads_zoom_offset", 3.0f);
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 25.0f);
    ps().fPrecisionFrac = 0.5f;
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 25.0f - 3.0f - 6.0f);
    // Below zero the zoom becomes 1, then the minimum holds.
    Set("wii_ads_zoom_offset", 40.0f);
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 10.0f);
}

TEST_F(CgViewTest, ScaleAndMinimumAreTheLastWord)
{
    Set("cg_fovScale", 0.2f);
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 13.0f);
    Set("cg_fovMin", 20.0f);
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 20.0f);
}

TEST_F(CgViewTest, DeployingAndTurretsWidenToFiftyFive)
{
    ps().weapon = 1;
    ps().weaponstate = WEAPON_DEPLOYING;
    rifle().deployTime = 400;
    ps().weaponTime = 100;
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 65.0f + (55.0f - 65.0f) * 0.75f);
    // A definition without a deploy time is deployed at once.
    rifle().deployTime = 0;
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 55.0f);
    ps().weaponstate = 0;
    ps().eFlags = EF_TURRET_PRONE;
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 55.0f);
}

TEST_F(CgViewTest, TheTangentsFollowTheViewShape)
{
    const float t = tanf(32.5f * 0.01745329238f);
    cgsArray[0].viewAspect = 16.0f / 9.0f;
    CG_CalcFov(0, 65.0f);
    EXPECT_FLOAT_EQ(cg().refdef.tanHalfFovY, 0.75f * t);
    EXPECT_FLOAT_EQ(cg().refdef.tanHalfFovX, 0.75f * t * (16.0f / 9.0f));
    EXPECT_FLOAT_EQ(cg().refdef.fov_x, 65.0f);
    EXPECT_FLOAT_EQ(cg().zoomSensitivity, 1.0f);
    // A tall view takes the angle as its width.
    cgsArray[0].viewAspect = 0.5f;
    CG_CalcFov(0, 65.0f);
    EXPECT_FLOAT_EQ(cg().refdef.tanHalfFovX, t);
    EXPECT_FLOAT_EQ(cg().refdef.tanHalfFovY, 2.0f * t);
    // Asked for nothing, it takes what the weapon and state ask for.
    Set("cg_fovScale", 0.5f);
    CG_CalcFov(0, 0.0f);
    EXPECT_FLOAT_EQ(cg().refdef.fov_x, 32.5f);
}

// ---- linked, turret, third-person and free-move views --------------------------------------------

TEST_F(CgViewTest, ALinkedViewRollsWithItsLink)
{
    ps().pm_type = 1;
    ps().linkAngles[2] = 30.0f;
    CG_CalcLinkedViewValues(0);
    EXPECT_NEAR(ps().viewangles[2], 30.0f, 1e-3f);
    // An absolute link leaves the view as it is.
    ps().viewangles[2] = 0.0f;
    ps().pm_flags = PMF_LINKED_ABSOLUTE;
    CG_CalcLinkedViewValues(0);
    EXPECT_EQ(ps().viewangles[2], 0.0f);
}

TEST_F(CgViewTest, AViewLinkedToAnAnimatedMoverRidesItsLink)
{
    StaticPools_Init();
    MT_Init(SCRIPTINSTANCE_SERVER); // the link records
    // The player rides mover 30, 10 units ahead of it; the mover stands at (100, 0, 0) facing +y.
    centity_s& self = arrays_.entities[0];
    self.nextState.eType = ET_PLAYER;
    self.nextState.lerp.pos.trDelta[0] = 10.0f;
    centity_s& mover = arrays_.entities[30];
    mover.nextState.number = 30;
    mover.nextState.lerp.u.scriptMover.attachedEntNum = CG_ENTNUM_NONE;
    mover.pose.origin[0] = 100.0f;
    mover.pose.angles[1] = 90.0f;
    cg().bgs.clientinfo[0].attachedEntNum = 30;
    struct Case
    {
        int eType;
        bool inSnapshot;
        int anim;
        bool rides;
    };
    // Only a script mover of the next snapshot that plays a scripted animation carries the view.
    const Case cases[] = {{ET_SCRIPTMOVER, true, 4, true},
                          {ET_SCRIPTMOVER, true, 0, false},
                          {ET_SCRIPTMOVER, false, 4, false},
                          {ET_GENERAL, true, 4, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.eType << " " << c.inSnapshot << " " << c.anim);
        mover.nextState.eType = c.eType;
        mover.nextValid = c.inSnapshot;
        mover.nextState.lerp.u.scriptMover.animScriptedAnim = static_cast<uint16_t>(c.anim);
        ps() = playerState_s{};
        ps().viewlocked_entNum = CG_ENTNUM_NONE;
        ps().pm_type = 1;
        ps().pm_flags = PMF_LINKED_ABSOLUTE;
        EXPECT_EQ(CG_PlayerLinkedToAnimscriptEntity(0, 0, cg().time), c.rides);
        CG_CalcLinkedViewValues(0);
        EXPECT_NEAR(ps().origin[0], c.rides ? 100.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(ps().origin[1], c.rides ? 10.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(ps().viewangles[1], c.rides ? 90.0f : 0.0f, 1e-3f); // no free look on this link
        EXPECT_NEAR(ps().viewAngleClampBase[1], c.rides ? 90.0f : 0.0f, 1e-3f);
    }
    CG_FreeEntityScriptRecords(0, &self);
}

TEST_F(CgViewTest, AFreeLookingLinkedViewDoesNotTurnWithItsLink)
{
    // Nothing sets the share of the link's turn, so the view stays exactly as steered, even looking
    // straight up or down where angles and rotations do not map one to one.
    const float views[][3] = {{89.9f, 37.0f, 0.0f}, {-90.0f, 123.0f, 0.0f}, {12.5f, 271.3f, 3.0f}};
    for (const auto& view : views)
    {
        SCOPED_TRACE(view[0]);
        cg().prevLinkAnglesSet = false;
        float link[3] = {0.0f, 10.0f, 0.0f};
        for (int frame = 0; frame < 3; ++frame)
        {
            std::memcpy(ps().viewangles, view, sizeof(view));
            ps().delta_angles[0] = ps().delta_angles[1] = 0.0f;
            link[1] += 25.0f;
            CG_TurnLinkedFreeLook(&cg(), link);
            EXPECT_EQ(ps().viewangles[0], view[0]);
            EXPECT_EQ(ps().viewangles[1], view[1]);
            EXPECT_EQ(ps().delta_angles[0], 0.0f);
            EXPECT_EQ(ps().delta_angles[1], 0.0f);
        }
        EXPECT_TRUE(cg().prevLinkAnglesSet);
    }
}

TEST_F(CgViewTest, TheViewClampIsRecentredOnTheLink)
{
    ps().viewAngleClampRange[0] = 30.0f;
    ps().viewAngleClampRange[1] = 45.0f;
    const float centre[3] = {-10.0f, 370.0f, 0.0f};
    CG_UpdateViewAngleClamp(0, centre);
    EXPECT_NEAR(ps().viewAngleClampBase[0], 350.0f, 1e-3f);
    EXPECT_NEAR(ps().viewAngleClampBase[1], 10.0f, 1e-3f);
}

int g_traceCalls;
float g_wallFraction;
float g_traceEnds[2][3];
void WallTrace(trace_t* results, const float* start, const float*, const float*, const float* end, int, int,
               const col_prim_t*, int)
{
    if (g_traceCalls < 2)
        std::memcpy(g_traceEnds[g_traceCalls], end, sizeof(g_traceEnds[0]));
    ++g_traceCalls;
    results->fraction = g_traceCalls == 1 ? g_wallFraction : 0.5f;
}

TEST_F(CgViewTest, AThirdPersonCameraAgainstAWallIsRaisedAndTracedAgain)
{
    pm_traceHook = WallTrace;
    g_traceCalls = 0;
    g_wallFraction = 0.25f;
    const float start[3] = {0.0f, 0.0f, 100.0f};
    const float end[3] = {-120.0f, 0.0f, 100.0f};
    float result[3];
    ThirdPersonViewTrace(&cg(), start, end, 0x811, result);
    ASSERT_EQ(g_traceCalls, 2);
    // The second trace aims at the stop point raised by (1 - 0.25) x 32.
    EXPECT_FLOAT_EQ(g_traceEnds[1][0], -30.0f);
    EXPECT_FLOAT_EQ(g_traceEnds[1][2], 124.0f);
    EXPECT_FLOAT_EQ(result[0], -15.0f);
    EXPECT_FLOAT_EQ(result[2], 112.0f);
    // An open path ends where asked.
    g_traceCalls = 0;
    g_wallFraction = 1.0f;
    ThirdPersonViewTrace(&cg(), start, end, 0x811, result);
    EXPECT_EQ(g_traceCalls, 1);
    EXPECT_FLOAT_EQ(result[0], -120.0f);
}

TEST_F(CgViewTest, TheCeilingIsMeasuredAtMostEveryFiftyFrames)
{
    pm_traceHook = WallTrace;
    g_traceCalls = 0;
    g_wallFraction = 0.125f;
    com_frameNumber = 100;
    cg().heightToCeilingTS = 0;
    GetCeilingHeight(&cg());
    EXPECT_FLOAT_EQ(cg().heightToCeiling, 128.0f);
    EXPECT_EQ(cg().heightToCeilingTS, 100);
    com_frameNumber = 149;
    g_wallFraction = 1.0f;
    GetCeilingHeight(&cg());
    EXPECT_EQ(g_traceCalls, 1);
    com_frameNumber = 150;
    g_traceCalls = 0;
    GetCeilingHeight(&cg());
    EXPECT_EQ(cg().heightToCeiling, FLT_MAX);
    com_frameNumber = 0;
}

TEST_F(CgViewTest, TheFreeMoveCameraTakesOverOnlyWhenPausedForIt)
{
    Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "");
    Dvar_RegisterFloat("cl_freemoveScale", 1.0f, 0.0f, 5.0f, 0, "");
    SetInt("cl_paused", 0);
    EXPECT_EQ(PausedClientFreeMove(0), 0);
    SetInt("cl_paused", 1);
    EXPECT_EQ(PausedClientFreeMove(0), 0);
    SetInt("cl_freemove", 1);
    EXPECT_EQ(PausedClientFreeMove(0), 1);
    SetInt("cl_freemove", 0);
    SetInt("cl_paused", 2);
    ps().origin[2] = 5.0f;
    ps().viewHeightCurrent = 60.0f;
    EXPECT_EQ(PausedClientFreeMove(0), 1);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 65.0f);
}

TEST_F(CgViewTest, AHeldVerticalFreeMoveStartsAtAQuarterOfTheSpeed)
{
    OSHostSetVirtualClock(true);
    Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "");
    Dvar_RegisterFloat("cl_freemoveScale", 1.0f, 0.0f, 5.0f, 0, "");
    SetInt("cl_paused", 2);
    clients[0].cmds[0].upmove = 100;
    clients[0].cmds[0].forwardmove = 50;
    Sys_Milliseconds(); // the clock has run a while before any pause
    OSHostAdvanceClock(OSMillisecondsToTicks(10));
    // Two game times in turn, so the second is surely new to the camera: its clock restarts.
    cg().time = 776;
    PausedClientFreeMove(0);
    cg().time = 777;
    ps().origin[0] = ps().origin[1] = ps().origin[2] = 0.0f;
    EXPECT_EQ(PausedClientFreeMove(0), 1);
    EXPECT_EQ(ps().origin[0], 0.0f);
    // 100 ms later: 5 units per step; the horizontal move at full speed, the vertical at a quarter.
    OSHostAdvanceClock(OSMillisecondsToTicks(100));
    PausedClientFreeMove(0);
    EXPECT_NEAR(ps().origin[0], 50.0f, 1e-3f);
    EXPECT_NEAR(ps().origin[2], 100.0f / 5.0f * 5.0f * 0.25f, 1e-3f);
    // 300 ms into the held move, the vertical move runs at full speed too.
    OSHostAdvanceClock(OSMillisecondsToTicks(200));
    PausedClientFreeMove(0);
    EXPECT_NEAR(ps().origin[2], 25.0f + 100.0f / 5.0f * 10.0f, 1e-3f);
    OSHostSetVirtualClock(false);
}

TEST_F(CgViewTest, AScopedTurretZoomsWithTheStickAndStopsAtItsBounds)
{
    centity_s* turret = &cg_entitiesArray[0][5];
    turret->nextState.weapon = 1;
    rifle().overlayInterface = WEAPOVERLAYINTERFACE_TURRETSCOPE;
    rifle().overlayMaterial = reinterpret_cast<Material*>(&defs_[0]); // any scope will do
    static snd_alias_t zoomAlias = {"turret_zoom", nullptr};
    static snd_alias_list_t zoomSound = {"turret_zoom", &zoomAlias, 1};
    rifle().fireStopSoundPlayer = &zoomSound;
    ps().eFlags = EF_TURRET_DUCK;
    ps().viewlocked = PLAYERVIEWLOCK_FULL;
    ps().viewlocked_entNum = 5;
    clients[0].cmdNumber = 1;
    clients[0].cmds[1].forwardmove = 127;
    cg().frametime = 100;
    UpdateTurretScopeZoom(&cg());
    EXPECT_FLOAT_EQ(turretScopeZoom->current.value, 18.5f);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 1);
    EXPECT_FLOAT_EQ(CG_GetViewFov(0), 18.5f); // the scope's field of view
    // At its minimum with forward held: it stays, and no zoom sound.
    Set("turretScopeZoom", 5.0f);
    Com_ClearCallTrace();
    UpdateTurretScopeZoom(&cg());
    EXPECT_FLOAT_EQ(turretScopeZoom->current.value, 5.0f);
    EXPECT_EQ(Count(Trace(), "SND_PlaySoundAlias"), 0);
    // Pulled back, it widens up to the maximum.
    clients[0].cmds[1].forwardmove = -127;
    cg().frametime = 10000;
    UpdateTurretScopeZoom(&cg());
    EXPECT_FLOAT_EQ(turretScopeZoom->current.value, 20.0f);
}

TEST_F(CgViewTest, TheDebugCameraMovesThePlayerOnlyInFreeMove)
{
    Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "");
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float angles[3] = {10.0f, 20.0f, 0.0f};
    cg().refdefViewAngles[1] = 5.0f;
    CG_SetDebugOrigin(origin);
    CG_SetDebugAngles(angles);
    EXPECT_EQ(ps().origin[0], 0.0f);
    EXPECT_EQ(ps().delta_angles[1], 0.0f);
    SetInt("cl_freemove", 1);
    CG_SetDebugOrigin(origin);
    CG_SetDebugAngles(angles);
    EXPECT_EQ(ps().origin[2], 3.0f);
    EXPECT_FLOAT_EQ(ps().delta_angles[0], 10.0f);
    EXPECT_FLOAT_EQ(ps().delta_angles[1], 15.0f);
}

// ---- viewports -----------------------------------------------------------------------------------

TEST_F(CgViewTest, OneLocalClientFillsTheScreen)
{
    CG_InitViewDefaults();
    cgsArray[0] = cgs_t{};
    g_allowShadowMaps = false;
    CG_ForceFullScreenView();
    EXPECT_EQ(cgsArray[0].viewX, 0);
    EXPECT_EQ(cgsArray[0].viewY, 0);
    EXPECT_EQ(cgsArray[0].viewWidth, 640);
    EXPECT_EQ(cgsArray[0].viewHeight, 480);
    EXPECT_NEAR(cgsArray[0].viewAspect, 1.3333f, 1e-4f);
    EXPECT_TRUE(g_allowShadowMaps);
    EXPECT_EQ(CG_GetViewPriority(0), 0);
    EXPECT_FALSE(CG_IsViewHiding2DElements(0));
    const ClientViewParams* v = CG_GetLocalClientViewParams(0);
    EXPECT_EQ(v->width, 1.0f);
    EXPECT_EQ(v->height, 1.0f);
}

TEST_F(CgViewTest, AViewLerpDoesNothingWithOneLocalClient)
{
    CG_InitViewDefaults();
    CG_SetFullscreenViewLerp(0, true, 1, 1000);
    g_allowShadowMaps = false;
    CG_UpdateViewLerp(1500);
    EXPECT_FALSE(g_allowShadowMaps) << "the viewports were not laid out again";
    EXPECT_EQ(CG_GetLocalClientViewParams(0)->width, 1.0f);
}
} // namespace

namespace
{
// Views carried by the bones of animated objects: a view model with "tag_camera", a turret with (or
// without) "tag_player", and the player's body with "j_head", all at their base poses.
class CgViewBonesTest : public CgViewTest
{
  protected:
    void SetUp() override
    {
        CgViewTest::SetUp();
        savedConst_ = StartDObjSystems();
        scr_const.tag_camera = static_cast<uint16_t>(SL_GetString("tag_camera", 0, SCRIPTINSTANCE_SERVER));
        scr_const.tag_player = static_cast<uint16_t>(SL_GetString("tag_player", 0, SCRIPTINSTANCE_SERVER));
        scr_const.j_head = static_cast<uint16_t>(SL_GetString("j_head", 0, SCRIPTINSTANCE_SERVER));
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        CgViewTest::TearDown();
    }

    template <typename Fn> static std::string ErrorText(Fn fn)
    {
        try
        {
            fn();
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
            return com_errorMessage;
        }
        return "";
    }

    // An object of a root bone and one child named `name` at `pos` from it, turned `yaw` degrees about the
    // up axis; the entity's pose places the root.
    DObj_s* OneBone(int handle, uint16_t name, float x, float y, float z, float yaw = 0.0f)
    {
        Model& m = models_.emplace_back();
        m.names[1] = name;
        const float half = 0.5f * yaw * 0.01745329238f;
        m.quat[2] = static_cast<int16_t>(sinf(half) * 32767.0f);
        m.quat[3] = static_cast<int16_t>(cosf(half) * 32767.0f);
        m.trans[0] = x;
        m.trans[1] = y;
        m.trans[2] = z;
        m.base[0] = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        m.base[1] = DObjAnimMat{{0.0f, 0.0f, sinf(half), cosf(half)}, {x, y, z}, 2};
        m.model.name = "bone";
        m.model.numBones = 2;
        m.model.numRootBones = 1;
        m.model.boneNames = m.names;
        m.model.parentList = &m.parent;
        m.model.quats = m.quat;
        m.model.trans = m.trans;
        m.model.partClassification = m.classes;
        m.model.baseMat = m.base;
        m.model.boneInfo = m.info;
        m.model.collModelSource = -1;
        m.list = {&m.model, 0, false};
        return Com_ClientDObjCreate(&m.list, 1, nullptr, handle, 0);
    }

    struct Model
    {
        XModel model{};
        uint16_t names[2] = {};
        uint8_t parent = 1; // the child's parent is one bone before it
        int16_t quat[4] = {0, 0, 0, 32767};
        float trans[3] = {};
        uint8_t classes[2] = {};
        DObjAnimMat base[2]{};
        XBoneInfo info[2]{};
        DObjModel_s list{};
    };
    std::deque<Model> models_;
    scr_const_t savedConst_{};
};

TEST_F(CgViewBonesTest, AWeaponAnimationCarriesTheCameraThroughTagCamera)
{
    ps().weapon = 1;
    cg_weaponsArray[0][1].viewModelDObj = OneBone(2048 + 1, scr_const.tag_camera, 10.0f, 0.0f, 5.0f, 30.0f);
    const float angles[3] = {0.0f, 90.0f, 0.0f};
    cg().refdef.vieworg[2] = 60.0f;
    AnglesToAxis(angles, cg().refdef.viewaxis);
    // The view model's pose is placed at the eye (the view model's own code does that each frame).
    cg().viewModelPose.origin[2] = 60.0f;
    cg().viewModelPose.angles[1] = 90.0f;
    CG_ApplyViewAnimation(0);
    EXPECT_NEAR(cg().refdef.vieworg[0], 0.0f, 1e-4f);
    EXPECT_NEAR(cg().refdef.vieworg[1], 10.0f, 1e-4f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 65.0f, 1e-4f);
    EXPECT_NEAR(cg().refdefViewAngles[1], 120.0f, 5e-3f); // the bone's stored rotation is 16-bit
    // The view model was placed where the camera was.
    EXPECT_FLOAT_EQ(cg().viewModelAxis[3][2], 60.0f);
    // Not in third person, nor on a turret.
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which);
        cg().renderingThirdPerson = which == 0;
        ps().eFlags = which == 1 ? EF_TURRET_DUCK : 0;
        cg().refdef.vieworg[1] = 0.0f;
        CG_ApplyViewAnimation(0);
        EXPECT_EQ(cg().refdef.vieworg[1], 0.0f);
    }
}

TEST_F(CgViewBonesTest, TheTurretViewSitsAtTagPlayerAndATurretWithoutItDropsTheGame)
{
    centity_s* turret = &cg_entitiesArray[0][5];
    turret->nextValid = 1;
    turret->nextState.number = 5;
    turret->nextState.weapon = 1;
    turret->pose.origin[0] = 200.0f;
    rifle().vProneOfs[2] = -3.0f;
    ps().eFlags = EF_TURRET_DUCK;
    ps().viewlocked_entNum = 5;
    OneBone(5, scr_const.tag_player, 0.0f, 0.0f, 40.0f);
    CalcTurretViewValues(0);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[0], 200.0f);
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 37.0f);

    // A jittering weapon shakes the view within its jitter, unless paused or seen from outside.
    ps().viewlocked = PLAYERVIEWLOCK_WEAPONJITTER;
    rifle().vertViewJitter = 2.0f;
    rifle().horizViewJitter = 0.5f;
    bool moved = false;
    for (int i = 0; i < 20; ++i)
    {
        cg().refdefViewAngles[0] = cg().refdefViewAngles[1] = 0.0f;
        CalcTurretViewValues(0);
        EXPECT_LE(std::fabs(cg().refdefViewAngles[0]), 2.0f);
        EXPECT_LE(std::fabs(cg().refdefViewAngles[1]), 0.5f);
        moved |= cg().refdefViewAngles[0] != 0.0f;
    }
    EXPECT_TRUE(moved);
    for (int which = 0; which < 2; ++which)
    {
        SetInt("cl_paused", which == 0 ? 1 : 0);
        cg().renderingThirdPerson = which == 1;
        cg().refdefViewAngles[0] = 0.0f;
        CalcTurretViewValues(0);
        EXPECT_EQ(cg().refdefViewAngles[0], 0.0f);
    }
    // Seen from outside, the eye is the bone itself.
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 40.0f);
    // The first-person offsets leave the turret's eye alone.
    cg().renderingThirdPerson = 0;
    ps().viewHeightCurrent = 60.0f;
    OffsetFirstPersonView(0, &cg());
    EXPECT_FLOAT_EQ(cg().refdef.vieworg[2], 40.0f);

    Com_SafeClientDObjFree(5, 0);
    OneBone(5, scr_const.j_head, 0.0f, 0.0f, 40.0f);
    EXPECT_EQ(ErrorText([] { CalcTurretViewValues(0); }), "Turret has no bone: tag_player");
}

TEST_F(CgViewBonesTest, ALevelThirdPersonCameraBacksOffFromTheHead)
{
    pm_traceHook = WallTrace;
    g_traceCalls = 0;
    g_wallFraction = 1.0f;
    SetInt("cg_thirdPerson", 2);
    OneBone(0, scr_const.j_head, 0.0f, 0.0f, 64.0f);
    cg().refdefViewAngles[0] = 30.0f;
    CG_OffsetThirdPersonView(&cg());
    // Pulled back 120 from 8 above the head, and level both before and after facing the focus.
    EXPECT_NEAR(cg().refdef.vieworg[0], -120.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 72.0f, 1e-3f);
    EXPECT_EQ(cg().refdefViewAngles[0], 0.0f);
    EXPECT_NEAR(cg().refdef.viewaxis[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(cg().refdef.viewaxis[0][2], 0.0f, 1e-6f);
    // Ordinary third person looks down at the focus 512 ahead.
    SetInt("cg_thirdPerson", 1);
    cg().refdefViewAngles[0] = 0.0f;
    g_traceCalls = 0;
    CG_OffsetThirdPersonView(&cg());
    const float pitch = -57.2957763671875f * atan2f(64.0f - 72.0f, 632.0f);
    float want[3][3];
    const float wantAngles[3] = {pitch, 0.0f, 0.0f};
    AnglesToAxis(wantAngles, want);
    EXPECT_NEAR(cg().refdef.viewaxis[0][2], want[0][2], 1e-5f);
    EXPECT_LT(cg().refdef.viewaxis[0][2], 0.0f);
    EXPECT_NEAR(cg().refdef.vieworg[0], -120.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 72.0f, 1e-3f);
}

// On the sample level: the outer walls stand at x = -1008 and 1008, and nothing roofs the level.
TEST_F(CgViewBonesTest, OnTheSampleLevelTheThirdPersonCameraStopsShortOfTheOuterWall)
{
    StaticPools_ResetPhysicalMemory();
    Hunk_ResetForTest();
    Com_InitHunkMemory();
    struct LevelGone
    {
        ~LevelGone()
        {
            CM_Shutdown();
            Hunk_ResetForTest();
            StaticPools_ResetPhysicalMemory();
        }
    } levelGone;
    std::unique_ptr<CMB_Map> map;
    ASSERT_EQ(ErrorText(
                  [&]
                  {
                      map = CMB_Build(CMB_WalkableLevelDescription());
                      CMB_Install(map.get());
                      CM_InitAllThreadData();
                  }),
              "");
    centity_s* body = &cg_entitiesArray[0][0];
    body->pose.origin[0] = -950.0f;
    OneBone(0, scr_const.j_head, 0.0f, 0.0f, 64.0f);
    SetInt("cg_thirdPerson", 1);
    CG_OffsetThirdPersonView(&cg());
    // The way back to x = -1070 meets the wall's 4-unit margin at x = -1004 (fraction 0.45); the
    // camera is raised by 0.55 x 32 and traced again from the head.
    EXPECT_NEAR(cg().refdef.vieworg[0], -1004.0f, 0.2f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 64.0f + 0.45f * 8.0f + 0.55f * 32.0f, 0.2f);
    // Facing the other way the path is open: 120 back from 8 above the head.
    cg().refdefViewAngles[1] = 180.0f;
    CG_OffsetThirdPersonView(&cg());
    EXPECT_NEAR(cg().refdef.vieworg[0], -830.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 72.0f, 1e-3f);

    // Nothing above the player: the ceiling is as far as a float goes; under the floor's slab (its
    // underside at -16) it is the room between the top of the 70-high box and the slab.
    com_frameNumber = 100;
    cg().heightToCeilingTS = 0;
    ps().origin[0] = -950.0f;
    GetCeilingHeight(&cg());
    EXPECT_EQ(cg().heightToCeiling, FLT_MAX);
    ps().origin[2] = -200.0f;
    com_frameNumber = 150;
    GetCeilingHeight(&cg());
    EXPECT_NEAR(cg().heightToCeiling, 114.0f, 0.2f);
    com_frameNumber = 0;
}
} // namespace
