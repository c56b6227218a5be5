// The controller's arithmetic of sticks, buttons and headings.
#include "vehicle/ferrox_drive_inputs.h"

#include "bgame/bg_public.h"
#include "core/q_angles.h"

#include <cmath>

namespace
{
constexpr float steer_reduce_frac = 0.5f;
constexpr float base_pref = 100.0f;
constexpr float input_pref = 35.0f;
constexpr float steer_velocity = 400.0f;
constexpr float hand_brake_min_speed = 200.0f;
// Below this share of full lock a tank steers at the reduced rate, so that small stick angles stay fine.
constexpr float tank_full_lock = 0.98f;
// Rolling against the wanted direction faster than this brakes first.
constexpr float opposing_speed = 5.0f;
// Degrees of heading error over which steering reaches full lock.
constexpr float tank_steer_range = 100.0f;
constexpr float steer_range = 30.0f;
// Heading errors beyond this at speed pull the hand brake.
constexpr float hand_brake_delta = 60.0f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The strafe mode's dead zone: each part of the stick to -1..1 past the dead zone.
float StrafeDeadZone(float v)
{
    const float a = fabsf(v);
    if (a < FERROX_STICK_DEADZONE)
        return 0.0f;
    return Sign(v) * (a - FERROX_STICK_DEADZONE) / (128.0f - FERROX_STICK_DEADZONE);
}
} // namespace

float FerroxDrive_Recalibrate(float value, float deadzone)
{
    const float a = fabsf(value);
    if (a < deadzone)
        return 0.0f;
    return Sign(value) * 128.0f * (a - deadzone) / (128.0f - deadzone);
}

void FerroxDrive_Default(const usercmd_s& cmd, FerroxDriveInputs* out)
{
    out->steer_factor = Clamp(-static_cast<float>(cmd.rightmove) / 128.0f, -1.0f, 1.0f);
    if (cmd.buttons & FERROX_BUTTON_GAS)
        out->throttle = 1.0f;
    else if (cmd.buttons & FERROX_BUTTON_REVERSE)
        out->throttle = -1.0f;
    else
        out->throttle = 0.0f;
    out->hand_brake = (cmd.buttons & FERROX_BUTTON_HANDBRAKE) ? 1.0f : 0.0f;
    out->brake = 0.0f;
}

void FerroxDrive_Tank(const usercmd_s& cmd, float forward_vel, FerroxDriveInputs* out)
{
    const float y = FerroxDrive_Recalibrate(-static_cast<float>(cmd.forwardmove), FERROX_STICK_DEADZONE);
    const float x = FerroxDrive_Recalibrate(static_cast<float>(cmd.rightmove), FERROX_STICK_DEADZONE);
    const float d = sqrtf(x * x + y * y);
    const float nx = d != 0.0f ? x / d : 0.0f;
    float s = -nx * fabsf(nx);
    if (fabsf(s) < tank_full_lock)
        s *= steer_reduce_frac;
    const float fy = y / 129.0f;
    const float fx = 0.25f * nx * x / 129.0f;
    float t = sqrtf(fy * fy + fx * fx);
    if (y > 0.0f)
        t = -t;
    // A tank rolling against its throttle turns the way the driver sees it turn.
    if ((forward_vel < 0.0f && t > 0.0f) || (forward_vel > 0.0f && t < 0.0f))
        s = -s;
    out->steer_factor = Clamp(s, -1.0f, 1.0f);
    out->throttle = t;
    out->hand_brake = 0.0f;
    out->brake = 0.0f;
}

FerroxYawGoal FerroxDrive_StrafeGoal(const usercmd_s& cmd, float view_yaw, int camera_mode)
{
    float side = static_cast<float>(cmd.rightmove);
    const float ahead = -static_cast<float>(cmd.forwardmove);
    if (camera_mode == 2)
        side = 0.0f;
    const float vec[3] = {StrafeDeadZone(ahead), StrafeDeadZone(side), 0.0f};
    const float len = sqrtf(vec[0] * vec[0] + vec[1] * vec[1]);
    FerroxYawGoal goal;
    goal.target_yaw = view_yaw + vectoyaw(vec) + 180.0f;
    goal.target_accel = len < 1.0f ? len : 1.0f;
    goal.forward_preference = -vec[0];
    return goal;
}

void FerroxDrive_TowardsYaw(const FerroxDriveBody& body, const FerroxYawGoal& goal, FerroxDriveInputs* out)
{
    const float accel = goal.target_accel;
    float delta = 0.0f;
    if (accel != 0.0f && body.physics)
        delta = AngleDelta(goal.target_yaw, body.yaw);
    const bool reverse = fabsf(delta) > base_pref + input_pref * goal.forward_preference;
    if (reverse)
        delta = delta >= 0.0f ? delta - 180.0f : delta + 180.0f;
    out->throttle = reverse ? -accel : accel;
    const bool opposing = accel != 0.0f && ((body.forward_vel > opposing_speed && reverse) ||
                                            (body.forward_vel < -opposing_speed && !reverse));
    if (opposing)
    {
        if (body.speed > steer_velocity)
            delta = 0.0f;
        delta = -delta;
        out->brake = 1.0f;
    }
    else
    {
        out->brake = 0.0f;
    }
    const float range = body.tank ? tank_steer_range : steer_range;
    float steer = Sign(delta);
    if (reverse)
        steer = -steer;
    if (fabsf(delta) < range)
        steer *= fabsf(delta) / range;
    out->steer_factor = Clamp(steer, -1.0f, 1.0f);
    out->hand_brake = fabsf(delta) > hand_brake_delta && body.speed > hand_brake_min_speed ? 1.0f : 0.0f;
}
