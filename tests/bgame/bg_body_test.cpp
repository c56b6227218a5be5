// Body angles: the legs' tolerance and swing, the swing's speed floor, the torso clamps, the torso pitch
// target, the controller targets (their order of subtraction, lean, pitches, prone, swimming, turret)
// and the rate-limited easing toward them.
#include "bg_animation_fixture.h"

#include "bgame/bg_body.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "ik/ik_import.h"

#include <cmath>
#include <cstring>

namespace
{
// Sets up client 0 with an idle move type and 50 ms frames, runs the body angle code on it and
// compares the angles with values worked out by hand. A test sets the view, torso, lean or flags
// in ci_ and es_, calls the function and reads the result from ci_ or a controller_info_t. State
// in ci_ carries over from call to call, and the multi-frame tests depend on that.
// BG_Player_DoControllersInternal gives the targets, while BG_Player_DoControllersSetup moves
// ci_->control toward them.
class BodyTest : public DvarTestOn<AnimScriptTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<AnimScriptTest>::SetUp();
        BG_RegisterDvars();
        SetAnimations({"stand", "strafe_left"});
        // The first name has index 1, so index 2 is strafe_left. The flag is set by hand, as no
        // script is parsed here.
        Data().animations[2].flags = ANIMFL_STRAFE_LEFT;
        bgs->frametime = 50;
        ci_ = &bgs->clientinfo[0];
        SetMoveType(ANIM_MT_IDLE);
        es_.un2.anim.legsAnim = 1;
    }

    void TearDown() override
    {
        // A test may have pointed this global at a dvar of its own. It is cleared before the base
        // class tears down, so the next test starts with IK off.
        ik_enable = nullptr;
        DvarTestOn<AnimScriptTest>::TearDown();
    }

    // Writes both 32-bit words, so the previous move type is gone afterwards. Type 40, for
    // example, clears word 0 and sets bit 8 of word 1. The split also avoids shifting a 32-bit
    // value by 32 or more, which is undefined. The type has to be between 0 and 63.
    void SetMoveType(int moveType)
    {
        ci_->clientConditions[ANIM_COND_MOVETYPE][0] = moveType < 32 ? 1u << moveType : 0;
        ci_->clientConditions[ANIM_COND_MOVETYPE][1] = moveType < 32 ? 0 : 1u << (moveType - 32);
    }

    clientInfo_t* ci_ = nullptr;
    entityState_s es_{};
};

// The three values are pitch, yaw and roll for angles; for offsets the same order means the x, y
// and z parts.
void ExpectAngles(const float* got, float p, float y, float r)
{
    EXPECT_NEAR(got[0], p, 1e-4f);
    EXPECT_NEAR(got[1], y, 1e-4f);
    EXPECT_NEAR(got[2], r, 1e-4f);
}

TEST_F(BodyTest, SwingSpeedScalesWithTheDifferenceDownToAFloor)
{
    struct Case
    {
        float destination, angle;
        float expected;
        int stillSwinging;
    };
    const Case cases[] = {
        {60.0f, 0.0f, 30.0f, 1},  // scale 3.0: 50 ms x 3.0 x 0.2
        {4.0f, 0.0f, 4.0f, 0},    // scale floored at 0.5: a 5 degree move reaches the 4
        {0.0f, 60.0f, 30.0f, 1},  // the other way
        {350.0f, 10.0f, 0.0f, 1}, // across north: 20 degrees, scale 1.0, half way in one frame
    };
    for (const Case& c : cases)
    {
        float angle = c.angle;
        int swinging = 1;
        // No tolerance and a clamp of 180 degrees leave the swing speed as the thing under test.
        // Swinging starts at 1, and it drops to 0 when the angle reaches its destination within
        // the frame.
        BG_SwingAngles(c.destination, 0.0f, 180.0f, 0.2f, &angle, &swinging);
        EXPECT_NEAR(angle, c.expected, 1e-4f) << c.destination << " from " << c.angle;
        EXPECT_EQ(swinging, c.stillSwinging) << c.destination << " from " << c.angle;
    }
}

TEST_F(BodyTest, IdleLegsSwingOnlyPastTheirToleranceAndThenUntilTheyArrive)
{
    // A difference of 15 degrees lies within the tolerance, so the legs stay; 25 lies outside and
    // starts the swing.
    ci_->playerAngles[YAW] = 15.0f;
    BG_PlayerAngles(&es_, ci_);
    EXPECT_EQ(ci_->legs.yawing, 0);
    EXPECT_FLOAT_EQ(ci_->legs.yawAngle, 0.0f);

    ci_->playerAngles[YAW] = 25.0f;
    // Each frame moves 50 ms x scale x 0.2, with a scale of a twentieth of the remaining angle but
    // at least 0.5. From 25 left that is 12.5, from 12.5 left 6.25, then the floor gives 5, and
    // the last 1.25 is reached. The swing goes on although the difference soon falls below the
    // tolerance, because yawing stays set until arrival.
    const float expected[] = {12.5f, 18.75f, 23.75f, 25.0f};
    for (int frame = 0; frame < 4; ++frame)
    {
        BG_PlayerAngles(&es_, ci_);
        EXPECT_NEAR(ci_->legs.yawAngle, expected[frame], 1e-4f) << frame;
        EXPECT_EQ(ci_->legs.yawing, frame < 3) << frame;
    }
}

TEST_F(BodyTest, StrafingAndProneLegsFollowTheView)
{
    ci_->playerAngles[YAW] = 15.0f;
    es_.un2.anim.legsAnim = 2 | ANIM_TOGGLEBIT; // the strafe, whatever the toggle bit
    BG_PlayerAngles(&es_, ci_);
    EXPECT_NEAR(ci_->legs.yawAngle, 7.5f, 1e-4f); // swung at once: no tolerance
    es_.lerp.eFlags = EF_PRONE;
    BG_PlayerAngles(&es_, ci_);
    // Prone legs are set to the view directly. A swing from 7.5 would have moved 5 degrees and
    // stopped at 12.5.
    EXPECT_FLOAT_EQ(ci_->legs.yawAngle, 15.0f);
    EXPECT_EQ(ci_->legs.yawing, 0);
}

TEST_F(BodyTest, FiringClampsTheTorsoTo45DegreesAndALadderToTheLegs)
{
    // One millisecond per frame keeps the swing tiny, so the result comes from the clamp: 100 - 45
    // = 55.
    bgs->frametime = 1;
    ci_->clientConditions[ANIM_COND_FIRING][0] = 1;
    ci_->playerAngles[YAW] = 100.0f;
    BG_PlayerAngles(&es_, ci_);
    EXPECT_NEAR(ci_->torso.yawAngle, 55.0f, 1e-4f);

    ci_->clientConditions[ANIM_COND_FIRING][0] = 0;
    SetMoveType(ANIM_MT_CLIMBUP);
    ci_->lerpMoveDir = 20.0f;
    BG_PlayerAngles(&es_, ci_);
    // On a ladder torso and legs both take the view plus the move direction, 100 + 20 = 120, in
    // one step and without a swing.
    EXPECT_FLOAT_EQ(ci_->torso.yawAngle, 120.0f);
    EXPECT_FLOAT_EQ(ci_->legs.yawAngle, 120.0f);
    EXPECT_FLOAT_EQ(ci_->torso.pitchAngle, 0.0f); // no pitch on a ladder
}

TEST_F(BodyTest, TheTorsoPitchTargetIsTwiceTheViewsOrOnceWithIk)
{
    struct Case
    {
        float pitch;
        bool ik;
        float expected;
    };
    // Angles above 180 count as negative before doubling: 330 is -30, doubled -60, which is 300
    // again.
    const Case cases[] = {{30.0f, false, 60.0f}, {30.0f, true, 30.0f}, {330.0f, false, 300.0f}};
    // A long frame lets the swing cover the 40 degrees in a single call, so the target itself can
    // be compared.
    bgs->frametime = 1000;
    for (const Case& c : cases)
    {
        ik_enable = c.ik ? Dvar_RegisterBool("ik_enable", true, 0, "") : nullptr;
        ci_->torso.pitchAngle = AngleNormalize360(c.expected - 40.0f); // within the clamp: the swing shows
        ci_->playerAngles[PITCH] = c.pitch;
        BG_PlayerAngles(&es_, ci_);
        EXPECT_NEAR(ci_->torso.pitchAngle, c.expected, 1e-3f) << c.pitch << (c.ik ? " ik" : "");
    }
}

TEST_F(BodyTest, ControllersShareTheViewAndTorsoDifferences)
{
    ci_->legs.yawAngle = 10.0f;
    ci_->torso.yawAngle = 30.0f;
    ci_->playerAngles[YAW] = 40.0f;
    // The pitches are stored at 32 units to the degree. Torso less waist is 10 - 4 = 6, which goes
    // to the low back, and the pelvis gets -6.
    es_.un2.anim.fTorsoPitch = 10 * 32;
    es_.un2.anim.fWaistPitch = 4 * 32;
    controller_info_t info;
    BG_Player_DoControllersInternal(&es_, ci_, &info);
    // torso - legs = (0, 20, 0), view - torso = (0, 10, 0), scaled by the aim blends.
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_LOW], 6.0f, 8.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_MID], 0.0f, 8.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_UP], 0.0f, 4.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_NECK], 0.0f, 3.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_HEAD], 0.0f, 0.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_PELVIS], -6.0f, 0.0f, 0.0f);
    // The origin turns by legs less view, 10 - 40 = -30.
    ExpectAngles(info.tag_origin_angles, 0.0f, -30.0f, 0.0f);
    ExpectAngles(info.tag_origin_offset, 0.0f, 0.0f, 0.0f);
}

TEST_F(BodyTest, LeaningRollsTheBodyAndShiftsTheModel)
{
    ci_->lerpLean = 0.5f; // fraction 0.75
    controller_info_t info;
    BG_Player_DoControllersInternal(&es_, ci_, &info);
    // The lean is 0.75 x 50 = 37.5 degrees. The body gets 92.5% of it, scaled by 1.25, with half
    // of that roll in the low back; the remaining 7.5% rolls the origin.
    const float roll = 0.75f * 50.0f * 0.925f * 1.25f;
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_LOW], 0.0f, 0.0f, roll * 0.5f);
    ExpectAngles(info.tag_origin_angles, 0.0f, 0.0f, 0.75f * 50.0f * 0.075f);
    ExpectAngles(info.tag_origin_offset, 0.0f, -0.75f * 2.5f, 0.0f);

    ci_->lerpLean = -0.5f;
    es_.lerp.eFlags = EF_CROUCHING;
    BG_Player_DoControllersInternal(&es_, ci_, &info);
    // Leaning the other way turns the sign of the shift, and crouching raises its factor from 2.5
    // to 12.5, so the result is 9.375.
    EXPECT_NEAR(info.tag_origin_offset[1], 0.75f * 12.5f, 1e-4f);
}

TEST_F(BodyTest, AProneTorsoPitchesLessAndTurnsThroughTheBack)
{
    es_.lerp.eFlags = EF_PRONE;
    ci_->torso.pitchAngle = 20.0f;
    controller_info_t info;
    BG_Player_DoControllersInternal(&es_, ci_, &info);
    // A positive torso pitch of 20 is halved for the upper back, while -20 further down is
    // quartered to -5.
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_UP], 10.0f, 0.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_NECK], -3.0f, 0.0f, 0.0f);

    ci_->torso.yawAngle = 90.0f;
    ci_->torso.pitchAngle = -20.0f;
    BG_Player_DoControllersInternal(&es_, ci_, &info);
    // Of the 90 degree turn the upper back takes 80% and the middle back 10%.
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_UP], -5.0f, 72.0f, 0.0f);
    ExpectAngles(info.angles[ANIM_CONTROLLER_BACK_MID], 0.0f, 9.0f, 0.0f);
    ExpectAngles(info.tag_origin_offset, -24.0f, -12.0f, 0.0f);
}

TEST_F(BodyTest, SwimmingATurretAndAVehicleGiveZeroTargets)
{
    // Torso yaw and lean are set so that a normal run would give targets other than zero.
    ci_->torso.yawAngle = 30.0f;
    ci_->lerpLean = 0.5f;
    const int flags[] = {0, EF_TURRET_DUCK, EF_VEHICLE_ACTIVE};
    for (int f : flags)
    {
        es_.lerp.eFlags = f;
        // The move type goes back to idle for the two flag cases, so that swimming cannot be what
        // zeroes them.
        SetMoveType(f ? ANIM_MT_IDLE : ANIM_MT_SWIM);
        controller_info_t info;
        // Filling the struct with a pattern first makes a field that the function fails to write
        // show up in the comparison.
        memset(&info, 0x7f, sizeof(info));
        BG_Player_DoControllersInternal(&es_, ci_, &info);
        const controller_info_t zero{};
        EXPECT_EQ(memcmp(&info, &zero, sizeof(info)), 0) << f;
    }
}

TEST_F(BodyTest, EasingMovesAtMostItsRateAndAStraightLine)
{
    float current[3] = {0.0f, 0.0f, 0.0f};
    float goal[3] = {3.0f, 0.0f, 0.0f};
    // The goal is 3 units away and the step may be 5, so it lands on the goal and does not
    // overshoot. The next call has 8 units to go and covers 4 of them.
    BG_LerpOffset(goal, 5.0f, current);
    ExpectAngles(current, 3.0f, 0.0f, 0.0f);
    float farGoal[3] = {3.0f, 8.0f, 0.0f}; // 8 units away
    BG_LerpOffset(farGoal, 4.0f, current);
    ExpectAngles(current, 3.0f, 4.0f, 0.0f);

    float angles[3] = {0.0f, 10.0f, 350.0f};
    float target[3] = {1.0f, -10.0f, 10.0f};
    // Here the limit of 2 applies to each angle by itself: the first arrives after 1, the others
    // move 2.
    BG_LerpAngles(target, 2.0f, angles);
    ExpectAngles(angles, 1.0f, 8.0f, 348.0f); // no wrapping: 350 goes down toward 10

    ci_->legs.yawAngle = 10.0f;
    ci_->torso.yawAngle = 30.0f;
    ci_->playerAngles[YAW] = 40.0f;
    ci_->lerpLean = 0.5f;
    BG_Player_DoControllersSetup(&es_, ci_, 10);
    // In 10 ms an angle may move 3.6 degrees and the offset 1 unit, both starting from zero.
    // Targets closer than that, such as the neck's 3, are reached at once.
    EXPECT_NEAR(ci_->control.angles[ANIM_CONTROLLER_BACK_LOW][YAW], 3.6f, 1e-4f); // of 8
    EXPECT_NEAR(ci_->control.angles[ANIM_CONTROLLER_NECK][YAW], 3.0f, 1e-4f);     // reached
    EXPECT_NEAR(ci_->control.tag_origin_angles[YAW], -3.6f, 1e-4f);
    EXPECT_NEAR(ci_->control.tag_origin_offset[1], -1.0f, 1e-4f); // of -1.875
}
} // namespace
