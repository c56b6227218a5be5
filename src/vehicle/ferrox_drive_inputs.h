// The driver's stick and buttons turned into a wheeled vehicle's inputs: pure functions of the command and
// of what the vehicle's body reports, which the controller's modes share.
#pragma once

struct usercmd_s;

// Buttons of the command that drive: "+gas", "+reverse", "+handbrake".
constexpr int FERROX_BUTTON_GAS = 0x80000;
constexpr int FERROX_BUTTON_REVERSE = 0x100000;
constexpr int FERROX_BUTTON_HANDBRAKE = 0x200000;

// Stick values inside this many units (of about 127) count as centred.
constexpr float FERROX_STICK_DEADZONE = 40.0f;

struct FerroxDriveInputs
{
    float throttle;     // -1 full reverse to 1 full forward
    float brake;        // 0 to 1
    float hand_brake;   // 0 to 1
    float steer_factor; // -1 to 1, positive steers left
};

// What driving towards a heading reads of the vehicle.
struct FerroxDriveBody
{
    bool physics; // the chassis body exists (its yaw means something)
    bool tank;
    float yaw;         // degrees, heading of the body's forward axis
    float forward_vel; // along the body's forward axis, inches per second
    float speed;       // length of the body's linear velocity
};

// A heading (degrees), an accelerator amount (0 to 1) and how far the heading may lie behind before the
// vehicle backs towards it instead (the forward part of the stick: 1 ahead, -1 behind).
struct FerroxYawGoal
{
    float target_yaw;
    float target_accel;
    float forward_preference;
};

// 0 inside the dead zone, else the rest of the stick stretched back to the full 128.
float FerroxDrive_Recalibrate(float value, float deadzone);

// Gas, reverse and hand-brake buttons with the sideways stick for steering.
void FerroxDrive_Default(const usercmd_s& cmd, FerroxDriveInputs* out);
// One stick for throttle and steering; forward_vel decides which way a reversing tank steers.
void FerroxDrive_Tank(const usercmd_s& cmd, float forward_vel, FerroxDriveInputs* out);
// The stick as a direction relative to the driver's view yaw (degrees). A camera mode of 2 drops the
// sideways part of the stick.
FerroxYawGoal FerroxDrive_StrafeGoal(const usercmd_s& cmd, float view_yaw, int camera_mode);
// Throttle, brake, hand brake and steering that turn the vehicle towards a heading, forwards or backwards.
void FerroxDrive_TowardsYaw(const FerroxDriveBody& body, const FerroxYawGoal& goal, FerroxDriveInputs* out);

// The vehicle camera's mode: 2 and 3 give vehicles other than tanks the strafe mode. 1 at start, and
// nothing changes it.
extern int gVehicleCameraMode;
