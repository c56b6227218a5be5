// The view weapon's placement: the landing dip, the movement offsets and their fade into the sight, the
// recoil spring, the bob, idle and sway state; and its axis under the damage flinch and the pointer aim,
// with the gun angles of the player and the buddy.
#include "hud_fixture.h"

#include "client/cl_input.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "hud/cg_view_weapon.h"
#include "platform/wii_aim.h"

#include <cmath>

namespace
{
class HudViewWeaponTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        Wii_RegisterAimDvars();
        // The client's start-up registers these.
        Dvar_RegisterBool("wii_dynamicAim", true, 0, "Turn on dynamic aim using Wii Remote");
        Dvar_RegisterFloat("wii_viewmodelTrackFactorX", 0.9f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("wii_viewmodelTrackFactorY", 0.3f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("wii_viewmodelTrackFactorX_ADS", 0.35f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("wii_viewmodelTrackFactorY_ADS", 0.25f, 0.0f, 1.0f, 0, "");
        Dvar_RegisterFloat("wii_viewmodelTrackOffsetX", 0.0f, -30.0f, 30.0f, 0, "");
        Dvar_RegisterFloat("wii_viewmodelTrackOffsetY", 0.0f, -30.0f, 30.0f, 0, "");
        Dvar_RegisterBool("anim_disableWeaponSway", false, 0, "");
        ps().weapon = W_RIFLE;
        cg().frametime = 50;
        // The view model sits at the camera, which looks along the world's axes.
        for (int i = 0; i < 3; ++i)
            cg().viewModelAxis[i][i] = 1.0f;
        cg().landTime = -100000;
        savedLocked_[0] = g_wiiCameraLockedX;
        savedLocked_[1] = g_wiiCameraLockedY;
        g_wiiCameraLockedX = g_wiiCameraLockedY = false;
    }
    void TearDown() override
    {
        g_wiiCameraLockedX = savedLocked_[0];
        g_wiiCameraLockedY = savedLocked_[1];
        HudTest::TearDown();
    }
    WeaponDef& Rifle() { return defs_[W_RIFLE]; }
    static void SetFloat(const char* name, float v) { Dvar_SetFloat(Dvar_FindVar(name), v); }
    static void SetBool(const char* name, bool v) { Dvar_SetBool(Dvar_FindVar(name), v); }
    static void SetInt(const char* name, int v) { Dvar_SetInt(Dvar_FindVar(name), v); }
    // The view model's local angles as its axis shows them (the view model axis is the world's).
    void AxisAngles(float* angles)
    {
        float axis[3][3];
        CalculateWeaponAxis(&cg(), clients, axis);
        AxisToSignedAngles(axis, angles);
    }

    bool savedLocked_[2] = {};
};

// ---- the position chain ------------------------------------------------------------------------------

TEST_F(HudViewWeaponTest, ALandingDipsTheWeaponFor150MsAndRaisesItBackBy450)
{
    cg().landChange = 12.0f; // the dip's full size is a quarter of it: 3
    cg().viewModelAxis[3][2] = 60.0f;
    struct Case
    {
        int ago;
        float z;
    } cases[] = {{0, 0.0f}, {75, 1.5f}, {100, 2.0f}, {150, 3.0f}, {300, 1.5f}, {450, 0.0f}, {-10, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ago);
        cg().landTime = cg().time - c.ago;
        float origin[3];
        CalculateWeaponPosition(&cg(), origin);
        EXPECT_NEAR(origin[2], 60.0f + c.z, 1e-5f);
    }
}

TEST_F(HudViewWeaponTest, MovementOffsetsFadeOutByHalfWayIntoTheSight)
{
    Rifle().vStandMove[0] = 2.0f;
    Rifle().vStandMove[1] = -1.0f;
    Rifle().vStandRot[1] = 4.0f;
    Rifle().fStandMoveMinSpeed = 10.0f;
    Rifle().fStandRotMinSpeed = 10.0f;
    ps().speed = 110;
    cg().xyspeed = 60.0f; // half-way from the minimum to the player's speed
    struct Case
    {
        float frac;
        float share;
    } cases[] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.5f, 0.0f}, {0.75f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frac);
        ps().fWeaponPosFrac = c.frac;
        // Already eased to the targets: the angle target is faded by (1 - frac) as well.
        cg().playerEntity.vLastMoveOrg[0] = 1.0f;
        cg().playerEntity.vLastMoveOrg[1] = -0.5f;
        cg().playerEntity.vLastMoveAng[1] = 2.0f * (1.0f - c.frac);
        float origin[3] = {0, 0, 0};
        CalculateWeaponPosition_BasePosition(&cg(), origin);
        EXPECT_FLOAT_EQ(origin[0], c.share * 1.0f);
        EXPECT_FLOAT_EQ(origin[1], c.share * -0.5f);
        float angles[3] = {0, 0, 0};
        CalculateWeaponPosition_BaseAngles(&cg(), angles);
        EXPECT_FLOAT_EQ(angles[1], c.share * 2.0f * (1.0f - c.frac));
    }
}

TEST_F(HudViewWeaponTest, TheMovementOffsetEasesWithAMinimumStepAndNeverPassesItsTarget)
{
    Rifle().vStandMove[0] = 2.0f;
    Rifle().vStandMove[2] = -2.0f;
    Rifle().fPosMoveRate = 1.0f;
    // Equal speeds: any speed above the minimum is the full offset, not a division by 0.
    ps().speed = 0;
    cg().xyspeed = 10.0f;
    float origin[3] = {0, 0, 0};
    CalculateWeaponPosition_BasePosition(&cg(), origin);
    // rate 1 x 0.05 s x 2 = 0.1 each way, above the minimum step of 0.005.
    EXPECT_FLOAT_EQ(cg().playerEntity.vLastMoveOrg[0], 0.1f);
    EXPECT_FLOAT_EQ(cg().playerEntity.vLastMoveOrg[2], -0.1f);
    // Near the target the step is at least 0.1 a second, and stops on the target.
    cg().playerEntity.vLastMoveOrg[0] = 1.999f;
    cg().playerEntity.vLastMoveOrg[2] = -1.9999f;
    CalculateWeaponPosition_BasePosition(&cg(), origin);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[0], 2.0f);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[2], -2.0f);
    // Reloading the target is 0; a crouch adds the ducked offset to it.
    ps().weaponstate = WEAPON_RELOADING;
    ps().viewHeightTarget = 40;
    Rifle().vDuckedOfs[2] = -2.0f;
    Rifle().fPosMoveRate = 100.0f;
    CalculateWeaponPosition_BasePosition(&cg(), origin);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[0], 0.0f);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[2], -2.0f);
}

TEST_F(HudViewWeaponTest, TheLeanShiftsTheWeaponAlongTheLeanedRight)
{
    ps().leanf = 0.5f; // lean fraction 0.75
    ps().fWeaponPosFrac = 0.5f;
    float origin[3];
    CalculateWeaponPosition(&cg(), origin);
    const float roll[3] = {0.0f, 0.0f, -1.5f};
    float right[3];
    AngleVectors(roll, nullptr, right, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(origin[i], right[i] * 1.6f * 0.5f * 0.75f, 1e-6f) << i;
    ps().fWeaponPosFrac = 1.0f;
    CalculateWeaponPosition(&cg(), origin);
    EXPECT_EQ(origin[1], 0.0f);
}

TEST_F(HudViewWeaponTest, TheRecoilSpringStepsATwelveMsFrameInSlicesOfFiveFiveAndTwo)
{
    Rifle().aimDownSight = 1;
    Rifle().fHipGunKickAccel = 100.0f;
    Rifle().fAdsGunKickAccel = 300.0f;
    Rifle().fHipGunKickSpeedMax = 50.0f;
    Rifle().fAdsGunKickSpeedMax = 50.0f;
    Rifle().fHipGunKickSpeedDecay = 2.0f;
    Rifle().fAdsGunKickSpeedDecay = 2.0f;
    Rifle().fHipGunKickStaticDecay = 1.0f;
    Rifle().fAdsGunKickStaticDecay = 3.0f;
    Rifle().fGunMaxPitch = 10.0f;
    Rifle().fGunMaxYaw = 10.0f;
    ps().fWeaponPosFrac = 0.5f; // accel 200, static decay 2
    cg().frametime = 12;
    cg().vGunOffset[0] = 1.0f;
    cg().vGunSpeed[0] = 40.0f;
    cg().vGunSpeed[1] = -20.0f;
    float pitch = 1.0f, pitchSpeed = 40.0f, yaw = 0.0f, yawSpeed = -20.0f;
    for (int slice : {5, 5, 2})
    {
        const float step = static_cast<float>(slice) * 0.001f;
        CalculateWeaponPosition_GunRecoil_SingleAngle(&pitch, &pitchSpeed, step, 10.0f, 200.0f, 50.0f, 2.0f,
                                                      2.0f);
        CalculateWeaponPosition_GunRecoil_SingleAngle(&yaw, &yawSpeed, step, 10.0f, 200.0f, 50.0f, 2.0f,
                                                      2.0f);
    }
    float angles[3] = {0, 0, 0};
    CalculateWeaponPosition_GunRecoil(&cg(), angles);
    EXPECT_EQ(cg().vGunOffset[0], pitch);
    EXPECT_EQ(cg().vGunSpeed[0], pitchSpeed);
    EXPECT_EQ(cg().vGunOffset[1], yaw);
    EXPECT_EQ(angles[0], pitch);
    EXPECT_EQ(angles[1], yaw);
    // A weapon without a sight has no recoil spring.
    Rifle().aimDownSight = 0;
    angles[0] = 0.0f;
    CalculateWeaponPosition_GunRecoil(&cg(), angles);
    EXPECT_EQ(angles[0], 0.0f);
}

TEST_F(HudViewWeaponTest, TheSingleAngleSpringRestsClampsAndDecaysWithoutCrossingZero)
{
    // Steps of 10 ms, a maximum angle of 10 and a speed maximum of 20, no speed decay.
    struct Case
    {
        float angle, speed, accel, staticDecay;
        float wantAngle, wantSpeed;
        int rest;
    } cases[] = {
        {0.2f, 0.9f, 10.0f, 10.0f, 0.0f, 0.0f, 1},       // close enough: at rest
        {9.9f, 100.0f, 10.0f, 5.0f, 10.0f, -0.05f, 0},   // held at the maximum, its speed killed, pulled back
        {-9.9f, -100.0f, 10.0f, 5.0f, -10.0f, 0.05f, 0}, // likewise below
        {2.0f, 0.05f, 0.0f, 10.0f, 2.0005f, 0.0f, 0},    // the static decay stops at 0
        {0.0f, 500.0f, 10.0f, 10.0f, 5.0f, 20.0f, 0},    // the speed is held at its maximum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.speed);
        float angle = c.angle, speed = c.speed;
        const int rest = CalculateWeaponPosition_GunRecoil_SingleAngle(&angle, &speed, 0.01f, 10.0f, c.accel,
                                                                       20.0f, 0.0f, c.staticDecay);
        EXPECT_EQ(rest, c.rest);
        EXPECT_NEAR(angle, c.wantAngle, 1e-5f);
        EXPECT_NEAR(speed, c.wantSpeed, 1e-5f);
    }
}

TEST_F(HudViewWeaponTest, TheBobIsScaledIntoTheSightAndRollsOnlyOneWay)
{
    Rifle().fAdsBobFactor = 0.2f;
    cg().xyspeed = 150.0f;
    cg().fBobCycle = 1.3f;
    CalculateWeaponPosition_BobOffset(&cg());
    const float hip[3] = {cg().vAngOfs[0], cg().vAngOfs[1], cg().vAngOfs[2]};
    EXPECT_NE(hip[0], 0.0f);
    EXPECT_LE(hip[2], 0.0f);
    ps().fWeaponPosFrac = 0.5f;
    CalculateWeaponPosition_BobOffset(&cg());
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(cg().vAngOfs[i], hip[i] * 0.6f) << i;
    // A scoped weapon's bob angles fade with the sight; the bob turns the local offset.
    Rifle().overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
    float angles[3] = {0, 0, 0};
    CalculateWeaponPosition_BobAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(angles[0], cg().vAngOfs[0] * 0.5f);
    cg().vAngOfs[0] = 0.0f;
    cg().vAngOfs[1] = 90.0f;
    cg().vAngOfs[2] = 0.0f;
    float origin[3] = {1.0f, 0.0f, 0.0f};
    CalculateWeaponPosition_BobMovement(&cg(), origin);
    EXPECT_NEAR(origin[0], 0.0f, 1e-6f);
    EXPECT_NEAR(origin[1], 1.0f, 1e-6f);
}

TEST_F(HudViewWeaponTest, AWeaponWithoutIdleOrSightStillBreathes)
{
    Rifle().fHipIdleAmount = 0.0f;
    Rifle().hipIdleSpeed = 5.0f;
    cg().frametime = 1000;
    cg().weapIdleTime = 0;
    cg().playerEntity.fLastIdleFactor = 1.0f;
    float angles[3] = {0, 0, 0};
    CalculateWeaponPosition_IdleAngles(&cg(), angles);
    // Amount 80 at speed 1: a second of idle clock.
    EXPECT_EQ(cg().weapIdleTime, 1000);
    EXPECT_FLOAT_EQ(angles[2], 80.0f * sinf(0.5f) * 0.01f);
    EXPECT_FLOAT_EQ(angles[1], 80.0f * sinf(0.7f) * 0.01f);
    EXPECT_FLOAT_EQ(angles[0], 80.0f * sinf(1.0f) * 0.01f);
    // Crouched the factor eases toward the weapon's crouch factor by 0.0005 a millisecond.
    Rifle().fIdleCrouchFactor = 0.2f;
    cg().predictedPlayerEntity.nextState.lerp.eFlags = 0x4;
    cg().frametime = 1000;
    CalculateWeaponPosition_IdleAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(cg().playerEntity.fLastIdleFactor, 0.5f);
    CalculateWeaponPosition_IdleAngles(&cg(), angles);
    EXPECT_FLOAT_EQ(cg().playerEntity.fLastIdleFactor, 0.2f);
    // The debugging switch stops it.
    SetBool("anim_disableWeaponSway", true);
    const int clock = cg().weapIdleTime;
    CalculateWeaponPosition_IdleAngles(&cg(), angles);
    EXPECT_EQ(cg().weapIdleTime, clock);
}

TEST_F(HudViewWeaponTest, SwayFreezesWhilePausedOrWithoutFrameTime)
{
    ps().viewangles[1] = 30.0f;
    struct Case
    {
        int paused;
        int frametime;
        bool advances;
    } cases[] = {{1, 50, false}, {0, 0, false}, {0, 50, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.paused << " " << c.frametime);
        SetInt("cl_paused", c.paused);
        cg().frametime = c.frametime;
        cg().swayViewAngles[1] = 0.0f;
        CalculateWeaponPosition_Sway(&cg());
        EXPECT_EQ(cg().swayViewAngles[1] != 0.0f, c.advances);
    }
}

TEST_F(HudViewWeaponTest, SwitchedOffOffsetsFreezeSwayIdleAndMovementButNotBobOrDip)
{
    SetBool("wii_disableViewmodelOffsets", true);
    ps().fWeaponPosFrac = 0.1f;
    ps().viewangles[1] = 30.0f;
    cg().swayOffset[1] = 1.0f;
    cg().swayAngles[1] = 5.0f;
    Rifle().vStandMove[0] = 2.0f;
    Rifle().fPosMoveRate = 100.0f;
    cg().xyspeed = 10.0f;
    cg().playerEntity.vLastMoveOrg[0] = 1.0f;
    CalculateWeaponPosition_Sway(&cg());
    EXPECT_EQ(cg().swayViewAngles[1], 0.0f);
    float angles[3] = {0, 0, 0};
    CalculateWeaponPosition_IdleAngles(&cg(), angles);
    CalculateWeaponPosition_SwayAngles(&cg(), angles);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_EQ(cg().weapIdleTime, 0);
    cg().landChange = 4.0f;
    cg().landTime = cg().time - 150;
    cg().vAngOfs[1] = 90.0f;
    float origin[3];
    CalculateWeaponPosition(&cg(), origin);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[0], 1.0f);
    EXPECT_EQ(origin[0], 0.0f);
    EXPECT_FLOAT_EQ(origin[2], 1.0f);
    // At the hip they all apply: the movement offset of 2 forward turned by the bob's 90 degrees to the
    // left, less the sway's lateral offset.
    ps().fWeaponPosFrac = 0.0f;
    CalculateWeaponPosition(&cg(), origin);
    EXPECT_EQ(cg().playerEntity.vLastMoveOrg[0], 2.0f);
    EXPECT_NEAR(origin[0], 0.0f, 1e-5f);
    EXPECT_NEAR(origin[1], 1.0f, 1e-5f);
}

// ---- the axis and the pointer aim --------------------------------------------------------------------

TEST_F(HudViewWeaponTest, ZeroPointerAnglesGiveTheViewsAnglesAsTheGunsAngles)
{
    struct Case
    {
        float view[3];
        float aimPitch, aimYaw, frac;
        float wantPitch, wantYaw;
    } cases[] = {
        {{20, 100, 0}, 0, 0, 0.0f, 20, 100},
        {{-10, -30, 0}, 0, 0, 0.0f, 350, 330},
        {{0, 0, 0}, 5, 10, 0.0f, 5, 10},
        {{0, 0, 0}, 5, 10, 1.0f, 355, 10}, // aimed down the sight the pitch turns the other way
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.view[0] << " " << c.view[1] << " " << c.aimPitch << " " << c.frac);
        AnglesToAxis(c.view, cg().refdef.viewaxis);
        ps().fWeaponPosFrac = c.frac;
        CalculateWeaponPosition_SaveOffsetAngles(&cg(), c.aimPitch, c.aimYaw);
        EXPECT_NEAR(cg().gunPitch, c.wantPitch, 1e-3f);
        EXPECT_NEAR(cg().gunYaw, c.wantYaw, 1e-3f);
        // The buddy's pitch enters as -pitch whatever the sight.
        CalculateWeaponPosition_SaveOffsetAngles_Buddy(&cg(), c.aimPitch, c.aimYaw);
        EXPECT_NEAR(cg().gunPitch_buddy, AngleNormalize360(c.view[0] - c.aimPitch), 1e-3f);
        EXPECT_NEAR(cg().gunYaw_buddy, c.wantYaw, 1e-3f);
    }
}

TEST_F(HudViewWeaponTest, HoldingTheCameraLockInTheSightTracksFullyOverFourFrames)
{
    SetBool("wii_ads_full_tracking", true);
    ps().fWeaponPosFrac = 1.0f;
    float unlocked[3] = {0, 0, 0};
    CalculateWiimoteAim(unlocked, &cg(), clients, &ps(), &Rifle()); // no lock held before
    g_wiiCameraLockedX = g_wiiCameraLockedY = true;
    const float want[] = {0.5f, 0.65f, 0.8f, 0.95f, 0.95f};
    for (float fx : want)
    {
        clients[0].wiimoteAimYaw = 10.0f;
        float angles[3] = {0, 0, 0};
        EXPECT_EQ(CalculateWiimoteAim(angles, &cg(), clients, &ps(), &Rifle()), 1.0f);
        EXPECT_NEAR(angles[1], 10.0f * fx, 1e-4f);
        // Aimed down the sight the tilt is written back to the pointer.
        EXPECT_EQ(clients[0].wiimoteAimYaw, angles[1]);
    }
    // Letting go starts the count again.
    g_wiiCameraLockedX = false;
    clients[0].wiimoteAimYaw = 10.0f;
    float angles[3] = {0, 0, 0};
    CalculateWiimoteAim(angles, &cg(), clients, &ps(), &Rifle());
    EXPECT_NEAR(angles[1], 3.5f, 1e-4f);
}

TEST_F(HudViewWeaponTest, ThePointerTiltFollowsTheTrackFactorsAndFreezesWhilePaused)
{
    clients[0].wiimoteAimPitch = 10.0f;
    clients[0].wiimoteAimYaw = 10.0f;
    SetFloat("wii_viewmodelTrackOffsetX", 2.0f);
    SetFloat("wii_viewmodelTrackOffsetY", 1.0f);
    float angles[3] = {0, 0, 0};
    CalculateWiimoteAim(angles, &cg(), clients, &ps(), &Rifle());
    EXPECT_FLOAT_EQ(angles[0], 0.3f * 10.0f - 1.0f);
    EXPECT_FLOAT_EQ(angles[1], 0.9f * 10.0f + 2.0f);
    // Without dynamic aim only the flat offsets remain.
    SetBool("wii_dynamicAim", false);
    float flat[3] = {0, 0, 0};
    EXPECT_EQ(CalculateWiimoteAim(flat, &cg(), clients, &ps(), &Rifle()), 0.0f);
    EXPECT_FLOAT_EQ(flat[0], -1.0f);
    EXPECT_FLOAT_EQ(flat[1], 2.0f);
    // Paused, the pose of the last pass is kept.
    SetBool("wii_dynamicAim", true);
    SetInt("cl_paused", 1);
    float paused[3] = {0, 0, 0};
    CalculateWiimoteAim(paused, &cg(), clients, &ps(), &Rifle());
    EXPECT_FLOAT_EQ(paused[0], -1.0f);
    EXPECT_FLOAT_EQ(paused[1], 2.0f);
}

TEST_F(HudViewWeaponTest, AMeleeSwingAnOffhandThrowAndTheRocketBarragePointStraightAhead)
{
    clients[0].wiimoteAimPitch = 10.0f;
    clients[0].wiimoteAimYaw = 10.0f;
    struct Case
    {
        int state;
        const char* name;
    } cases[] = {{WEAPON_MELEE_FIRE, "rifle"},
                 {WEAPON_OFFHAND_INIT, "rifle"},
                 {WEAPON_OFFHAND_END, "rifle"},
                 {0, "mp_rocket_barrage_x"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        ps().weaponstate = c.state;
        Rifle().szInternalName = c.name;
        float angles[3] = {0, 0, 0.5f};
        CalculateWiimoteAim(angles, &cg(), clients, &ps(), &Rifle());
        EXPECT_EQ(angles[0], 0.0f);
        EXPECT_EQ(angles[1], 0.0f);
        EXPECT_EQ(angles[2], 0.5f); // the roll is never the pointer's
    }
}

TEST_F(HudViewWeaponTest, AScopedWeaponInTheSightCollapsesTheBuddysGunAnglesToTheView)
{
    const float view[3] = {10.0f, 40.0f, 0.0f};
    AnglesToAxis(view, cg().refdef.viewaxis);
    clients[0].wiimoteAimPitch_buddy = 5.0f;
    clients[0].wiimoteAimYaw_buddy = 20.0f;
    clients[0].wiimoteAimYaw = 8.0f;
    ps().fWeaponPosFrac = 0.5f;
    SetBool("anim_disableWeaponSway", true);
    Rifle().overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
    float angles[3];
    AxisAngles(angles);
    EXPECT_NEAR(angles[0], 0.0f, 1e-4f);
    EXPECT_NEAR(angles[1], 0.0f, 1e-4f);
    EXPECT_NEAR(cg().gunPitch_buddy, 10.0f, 1e-3f);
    EXPECT_NEAR(cg().gunYaw_buddy, 40.0f, 1e-3f);
    // Unscoped the buddy aims by his pointer.
    Rifle().overlayReticle = WEAPOVERLAYRETICLE_NONE;
    AxisAngles(angles);
    EXPECT_GT(std::fabs(cg().gunYaw_buddy - 40.0f), 10.0f);
}

TEST_F(HudViewWeaponTest, TheDamageFlinchDeflectsAndReturnsFasterAtTheHip)
{
    SetBool("anim_disableWeaponSway", true);
    cg().v_dmg_pitch = 10.0f;
    cg().v_dmg_roll = 8.0f;
    struct Case
    {
        float frac;
        bool scoped;
        int ago;
        float r; // the flinch's share
    } cases[] = {
        {0.0f, false, 25, 0.5f * 0.75f},           // half-way into the 50 ms deflection
        {0.0f, false, 50, 0.5f * (1.0f - 0.0f)},   // the return begins over 200 ms
        {0.0f, false, 150, 0.5f * (1.0f - 0.75f)}, // half-way back
        {0.0f, false, 250, 0.0f},                  // over
        {1.0f, true, 100, 0.25f},                  // scoped: 100 ms at a quarter
        {1.0f, true, 300, 0.25f * (1.0f - 0.75f)}, // half-way through the 400 ms return
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frac << " " << c.ago);
        ps().fWeaponPosFrac = c.frac;
        Rifle().overlayReticle = c.scoped ? WEAPOVERLAYRETICLE_CROSSHAIR : WEAPOVERLAYRETICLE_NONE;
        cg().damageTime = cg().time - c.ago;
        float angles[3];
        AxisAngles(angles);
        EXPECT_NEAR(angles[2], 0.5f * c.r * 8.0f, 1e-4f);
        if (!c.scoped) // a scope in the sight takes pitch and yaw away
        {
            EXPECT_NEAR(angles[0], 0.5f * c.r * 10.0f, 1e-4f);
            EXPECT_NEAR(angles[1], -c.r * 8.0f, 1e-4f);
        }
    }
}
} // namespace
