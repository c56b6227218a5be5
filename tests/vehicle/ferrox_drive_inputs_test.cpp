// The wheeled vehicle's stick arithmetic: the dead zone, the tank's one-stick drive, the default buttons,
// and driving towards a heading forwards or backwards.
#include "vehicle/ferrox_drive_inputs.h"

#include "bgame/bg_public.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kTol = 1e-4f;

usercmd_s Stick(int forward, int right, int buttons = 0)
{
    usercmd_s cmd{};
    cmd.forwardmove = static_cast<int8_t>(forward);
    cmd.rightmove = static_cast<int8_t>(right);
    cmd.buttons = buttons;
    return cmd;
}

TEST(FerroxDriveInputs, TheDeadZoneSwallowsFortyUnitsAndAFullStickReachesAllButOneEightyEighth)
{
    const struct
    {
        float in, out;
    } cases[] = {
        {0.0f, 0.0f},
        {39.0f, 0.0f},
        {-39.9f, 0.0f},
        {40.0f, 0.0f},
        {84.0f, 64.0f},
        {127.0f, 128.0f * 87.0f / 88.0f},
        {-127.0f, -128.0f * 87.0f / 88.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FerroxDrive_Recalibrate(c.in, FERROX_STICK_DEADZONE), c.out) << c.in;
}

TEST(FerroxDriveInputs, ATankSteersAtHalfRateShortOfFullLockAndTheOtherWayWhenRollingAgainstItsThrottle)
{
    const struct
    {
        int forward, right;
        float forwardVel;
        float steer, throttle;
    } cases[] = {
        {30, -30, 0.0f, 0.0f, 0.0f},            // both inside the dead zone
        {0, 127, 0.0f, -1.0f, 0.245243f},       // full lock right, turning on the spot
        {50, 127, 0.0f, -0.98696f, 0.268466f},  // 0.987 of full lock: full rate
        {60, 127, 0.0f, -0.474903f, 0.328604f}, // 0.950 of full lock: half rate
        {127, 127, 0.0f, -0.25f, 0.996182f},    // the diagonal
        {127, 127, -50.0f, 0.25f, 0.996182f},   // rolling back under forward throttle
        {-127, 127, 0.0f, -0.25f, -0.996182f},  // stick pulled back
        {-127, 127, 50.0f, 0.25f, -0.996182f},  // rolling forward under reverse throttle
        {-127, 0, 0.0f, 0.0f, -0.980973f},
    };
    for (const auto& c : cases)
    {
        FerroxDriveInputs in{9.0f, 9.0f, 9.0f, 9.0f};
        FerroxDrive_Tank(Stick(c.forward, c.right), c.forwardVel, &in);
        EXPECT_NEAR(in.steer_factor, c.steer, kTol) << c.forward << " " << c.right << " " << c.forwardVel;
        EXPECT_NEAR(in.throttle, c.throttle, kTol) << c.forward << " " << c.right << " " << c.forwardVel;
        EXPECT_EQ(in.brake, 0.0f);
        EXPECT_EQ(in.hand_brake, 0.0f);
    }
}

TEST(FerroxDriveInputs, GasWinsOverReverseAndTheStickSteersTheWayItPoints)
{
    const struct
    {
        int right, buttons;
        float throttle, hand_brake, steer;
    } cases[] = {
        {0, 0, 0.0f, 0.0f, 0.0f},
        {0, FERROX_BUTTON_GAS, 1.0f, 0.0f, 0.0f},
        {0, FERROX_BUTTON_REVERSE, -1.0f, 0.0f, 0.0f},
        {0, FERROX_BUTTON_GAS | FERROX_BUTTON_REVERSE, 1.0f, 0.0f, 0.0f},
        {0, FERROX_BUTTON_HANDBRAKE | FERROX_BUTTON_REVERSE, -1.0f, 1.0f, 0.0f},
        {64, 0, 0.0f, 0.0f, -0.5f},  // right steers right
        {-128, 0, 0.0f, 0.0f, 1.0f}, // full left
    };
    for (const auto& c : cases)
    {
        FerroxDriveInputs in{9.0f, 9.0f, 9.0f, 9.0f};
        FerroxDrive_Default(Stick(0, c.right, c.buttons), &in);
        EXPECT_EQ(in.throttle, c.throttle) << c.buttons;
        EXPECT_EQ(in.hand_brake, c.hand_brake) << c.buttons;
        EXPECT_EQ(in.steer_factor, c.steer) << c.right;
        EXPECT_EQ(in.brake, 0.0f);
    }
}

TEST(FerroxDriveInputs, AHeadingFurtherBehindThanTheStickPrefersIsReachedBackwards)
{
    // A car at rest facing yaw 0; the threshold is 100 degrees plus 35 per unit of forward preference.
    const struct
    {
        float target, preference;
        float throttle, steer;
    } cases[] = {
        {90.0f, 0.0f, 1.0f, 1.0f},   // ahead-left: forwards, full left
        {120.0f, 0.0f, -1.0f, 1.0f}, // 60 degrees off the tail: backwards, tail swings left
        {130.0f, 1.0f, 1.0f, 1.0f},  // a forward stick keeps going forwards up to 135
        {140.0f, 1.0f, -1.0f, 1.0f}, {-170.0f, 0.0f, -1.0f, -1.0f / 3.0f}, // 10 degrees right of the tail
        {60.0f, -1.0f, 1.0f, 1.0f},  // a stick pulled back still goes forwards up to 65 degrees
        {70.0f, -1.0f, -1.0f, 1.0f}, // and reverses beyond
        {15.0f, 0.0f, 1.0f, 0.5f},   // inside 30 degrees the lock is proportional
    };
    FerroxDriveBody body{};
    body.physics = true;
    for (const auto& c : cases)
    {
        FerroxDriveInputs in{};
        FerroxDrive_TowardsYaw(body, {c.target, 1.0f, c.preference}, &in);
        EXPECT_EQ(in.throttle, c.throttle) << c.target << " " << c.preference;
        EXPECT_NEAR(in.steer_factor, c.steer, kTol) << c.target << " " << c.preference;
        EXPECT_EQ(in.brake, 0.0f);
        EXPECT_EQ(in.hand_brake, 0.0f);
    }
}

TEST(FerroxDriveInputs, TheStrafeStickIsADirectionFromTheViewAndAPulledBackStickReverses)
{
    FerroxDriveBody body{};
    body.physics = true;
    body.yaw = 0.0f;
    const struct
    {
        int forward, right, cameraMode;
        float viewYaw;
        float throttle, steer;
    } cases[] = {
        {127, 0, 1, 0.0f, 87.0f / 88.0f, 0.0f},   // straight on
        {0, 127, 1, 90.0f, 87.0f / 88.0f, 0.0f},  // right of a view to the left is ahead
        {-127, 0, 1, 0.0f, -87.0f / 88.0f, 0.0f}, // behind: backs straight
        {0, 127, 1, 0.0f, 87.0f / 88.0f, -1.0f},  // right of the view: forwards, full right
        {0, 127, 2, 0.0f, 0.0f, 0.0f},            // camera mode 2 has no sideways stick
        {20, 20, 1, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const FerroxYawGoal goal = FerroxDrive_StrafeGoal(Stick(c.forward, c.right), c.viewYaw, c.cameraMode);
        FerroxDriveInputs in{};
        FerroxDrive_TowardsYaw(body, goal, &in);
        EXPECT_NEAR(in.throttle, c.throttle, kTol) << c.forward << " " << c.right << " " << c.cameraMode;
        EXPECT_NEAR(in.steer_factor, c.steer, kTol) << c.forward << " " << c.right << " " << c.cameraMode;
    }
}

TEST(FerroxDriveInputs, RollingAgainstTheWantedWayBrakesAndAtSpeedStopsSteering)
{
    const struct
    {
        float forwardVel, speed, target;
        float brake, steer, hand_brake;
    } cases[] = {
        {-100.0f, 100.0f, 90.0f, 1.0f, -1.0f, 0.0f}, // backing up, wants forward-left: the wheels turn back
        {-500.0f, 500.0f, 90.0f, 1.0f, 0.0f, 0.0f},  // too fast to steer out of it
        {-4.0f, 4.0f, 90.0f, 0.0f, 1.0f, 0.0f},      // barely moving: no brake
        {300.0f, 300.0f, 90.0f, 0.0f, 1.0f, 1.0f},   // a sharp turn at speed pulls the hand brake
        {300.0f, 300.0f, 50.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        FerroxDriveBody body{};
        body.physics = true;
        body.forward_vel = c.forwardVel;
        body.speed = c.speed;
        FerroxDriveInputs in{};
        FerroxDrive_TowardsYaw(body, {c.target, 1.0f, 0.0f}, &in);
        EXPECT_EQ(in.brake, c.brake) << c.forwardVel << " " << c.target;
        EXPECT_NEAR(in.steer_factor, c.steer, kTol) << c.forwardVel << " " << c.target;
        EXPECT_EQ(in.hand_brake, c.hand_brake) << c.forwardVel << " " << c.target;
    }
}

} // namespace
