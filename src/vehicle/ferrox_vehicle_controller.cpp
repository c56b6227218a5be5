// The wheeled vehicle's driver input stage: its modes, the two movement handlers that hand it the driver's
// command, and the path constraint of the path mode.
#include "vehicle/ferrox_vehicle.h"

#include "bgame/bg_dvars.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "game/g_local.h"
#include "game/g_scr_entry.h"
#include "game_physics/phys_object.h"
#include "game_script/scr_const.h"
#include "physics/physics_system.h"
#include "physics/rbc_custom_path.h"
#include "physics/rigid_body.h"
#include "vehicle/ferrox_drive_inputs.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_pmove.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cmath>

// Keeps the driver's latest command on each vehicle's controller and turns it, or a goal position,
// into throttle, brake, hand brake and steer factor. G_SetVehDriverInputs and
// CG_SetVehDriverInputs only store the command and mark it valid; UpdateControls later picks one
// mode from the vehicle's flags and, for wheeled vehicles, from the global camera mode. Strafe and
// goal driving both end in UpdateVehicleInputs, which steers toward a yaw, and goal driving then
// limits the speed on top of that result. The path constraint is built and released separately by
// its own pair of functions.
int gVehicleCameraMode = 1;

namespace
{
// Path-constraint steering: radians of networked steer yaw to a steer factor.
constexpr float tweaker = 11.0f;
constexpr float path_goal_radius = 5.0f;
// Goal driving: moving less than this far counts as stuck; stuck for a second backs out for 0.75 s.
constexpr float stuck_distance = 5.0f;
constexpr float stuck_limit = 1.0f;
// Negative because the stuck timer doubles as the state: below zero means backing out, and it
// counts up to zero.
constexpr float stuck_back_out = -0.75f;
constexpr float far_goal = 600.0f;
constexpr float near_goal = 400.0f;
constexpr float slow_down_distance = 1000.0f;
constexpr float cruise_speed = 300.0f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Null when the vehicle has no physics user data or no body in it, so callers test the result
// before reading the matrix.
rigid_body* Chassis(const FerroxVehicle& rbveh)
{
    return rbveh.m_phys_user_data ? rbveh.m_phys_user_data->body : nullptr;
}

bool PhysicsRuns(const FerroxVehicle& rbveh)
{
    return !(rbveh.m_flags & FERROX_FLAG_PAUSED) && Chassis(rbveh);
}

// Zero without a parameter set, so test it before dividing by it.
float TopSpeed(const FerroxVehicle& rbveh)
{
    return rbveh.m_parameter ? rbveh.m_parameter->m_speed_max : 0.0f;
}

void SetCoasting(FerroxVehicle& rbveh, float scale)
{
    const VehicleParameter* p = rbveh.m_parameter;
    rbveh.m_coasting_factor = p ? scale * p->m_tire_damp_coast * p->m_body_mass : 0.0f;
}

// Overwrites all four inputs, so a limit such as the tank's top-speed cut must run after it.
void Apply(FerroxVehicle& rbveh, const FerroxDriveInputs& in)
{
    rbveh.m_throttle = in.throttle;
    rbveh.m_brake = in.brake;
    rbveh.m_hand_brake = in.hand_brake;
    rbveh.m_steer_factor = in.steer_factor;
}

// Without a running body, the physics and yaw fields keep what body{} gave them; speed is the full
// 3D length, while forward_vel is signed.
FerroxDriveBody DriveBody(const FerroxVehicle& rbveh)
{
    FerroxDriveBody body{};
    body.tank = (rbveh.m_flags & FERROX_FLAG_TANK) != 0;
    body.forward_vel = rbveh.m_forward_vel;
    const math::Dir3 v = rbveh.get_velocity();
    body.speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (const rigid_body* b = Chassis(rbveh); b && !(rbveh.m_flags & FERROX_FLAG_PAUSED))
    {
        body.physics = true;
        const float forward[3] = {b->m_mat.x[0], b->m_mat.x[1], b->m_mat.x[2]};
        body.yaw = vectoyaw(forward);
    }
    return body;
}

// The yaw the strafe mode steers relative to; false when the server's vehicle cannot be read.
bool StrafeViewYaw(const FerroxVehicle& rbveh, float* yaw)
{
    *yaw = 0.0f;
    // With an owner, the yaw is the seated driver's on the server; without one, it is the
    // predicted view of local client 0.
    if (rbveh.m_owner)
    {
        if (rbveh.m_entnum < 0 || rbveh.m_entnum >= MAX_GENTITIES)
            return false;
        gentity_s* ent = &g_entities[rbveh.m_entnum];
        if (!ent->r.inuse || !ent->scr_vehicle)
            return false;
        const gentity_s* driver = VEH_GetSeatOccupantEntity(ent, VEH_POS_DRIVER);
        if (driver && driver->client)
            *yaw = driver->client->ps.viewangles[1];
        // An empty driver seat still counts as success, with yaw 0.
        return true;
    }
    if (cgArray)
        *yaw = cgArray[0].predictedPlayerState.viewangles[1];
    return true;
}
} // namespace

float FerroxVehicleController::RecalibrateInputCustom(float value, float deadzone)
{
    return FerroxDrive_Recalibrate(value, deadzone);
}

void FerroxVehicleController::UpdateControls(FerroxVehicle& rbveh, float delta_t)
{
    // Tested before the command check because a script goal needs no driver command.
    if (rbveh.m_flags & FERROX_FLAG_SCRIPT_GOAL)
    {
        UpdateScriptVehicleControl(rbveh, delta_t);
        return;
    }
    // Leaves the inputs as they are, which is how the values from update_from_network survive. The
    // path modes below also wait for a command, although they do not read it.
    if (!m_cmd_valid)
        return;
    if (rbveh.m_flags & FERROX_FLAG_PATH_CONSTRAINT)
    {
        if (rbveh.m_flags & FERROX_FLAG_PAUSED)
        {
            rbveh.start_path(0);
            return;
        }
        float steer = 0.0f;
        if (rbveh.m_owner)
            steer = DEG2RAD_F * VEH_FixedToDegrees(rbveh.m_owner->s.lerp.u.vehicle.steerYaw);
        // Full lock comes at 1/11 radian, about 5.2 degrees. A steer yaw of 2 degrees is 0.035
        // radians and gives about 0.38.
        rbveh.m_steer_factor = Clamp(tweaker * steer, -1.0f, 1.0f);
        rbveh.m_throttle = 0.0f;
        rbveh.m_hand_brake = 0.0f;
        return;
    }
    // A path vehicle that is paused or has no body falls through to the driver's command below.
    if ((rbveh.m_flags & FERROX_FLAG_PATH_DRIVING) && PhysicsRuns(rbveh))
    {
        // The goal follows the path position on each update; without a script vehicle the last
        // goal stays.
        if (rbveh.m_owner && rbveh.m_owner->scr_vehicle)
        {
            const vehicle_pathpos_t& pp = rbveh.m_owner->scr_vehicle->pathPos;
            m_script_goal_position = math::Dir3(pp.lookPos[0], pp.lookPos[1], pp.lookPos[2]);
            m_script_goal_radius = path_goal_radius;
            const float top = TopSpeed(rbveh);
            // Stored as a fraction of top speed, which UpdateScriptVehicleControl multiplies back:
            // 300 with a top of 600 is kept as 0.5.
            m_script_goal_speed = top != 0.0f ? pp.speed / top : 0.0f;
        }
        UpdateScriptVehicleControl(rbveh, delta_t);
        return;
    }
    if (rbveh.m_flags & FERROX_FLAG_TANK)
    {
        if (vehControlMode && vehControlMode->current.integer)
            UpdateControlsTankStrafeMode(rbveh);
        else
            UpdateControlsTank(rbveh);
        const float top = TopSpeed(rbveh);
        // Cuts only throttle that would add to the excess. With a top of 400 and a forward speed
        // of 450, throttle 1 becomes 0 but throttle -1 stands.
        if ((rbveh.m_forward_vel > top && rbveh.m_throttle > 0.0f) ||
            (rbveh.m_forward_vel < -top && rbveh.m_throttle < 0.0f))
            rbveh.m_throttle = 0.0f;
        UpdateJump(rbveh);
        return;
    }
    if (gVehicleCameraMode == 2 || gVehicleCameraMode == 3)
        UpdateControlsStrafeMode(rbveh);
    else
        UpdateControlsDefault(rbveh);
    UpdateJump(rbveh);
}

void FerroxVehicleController::UpdateControlsDefault(FerroxVehicle& rbveh)
{
    SetCoasting(rbveh, 1.0f);
    FerroxDriveInputs in;
    FerroxDrive_Default(m_cmd, &in);
    Apply(rbveh, in);
}

void FerroxVehicleController::UpdateControlsTank(FerroxVehicle& rbveh)
{
    SetCoasting(rbveh, 1.0f);
    FerroxDriveInputs in;
    FerroxDrive_Tank(m_cmd, rbveh.m_forward_vel, &in);
    Apply(rbveh, in);
}

void FerroxVehicleController::UpdateControlsStrafeMode(FerroxVehicle& rbveh)
{
    float viewYaw;
    // On failure the previous inputs and coasting factor stay in force.
    if (!StrafeViewYaw(rbveh, &viewYaw))
        return;
    const FerroxYawGoal goal = FerroxDrive_StrafeGoal(m_cmd, viewYaw, gVehicleCameraMode);
    UpdateVehicleInputs(rbveh, goal.target_yaw, goal.target_accel, goal.forward_preference);
}

void FerroxVehicleController::UpdateControlsTankStrafeMode(FerroxVehicle& rbveh)
{
    // The tank flag is read again in UpdateVehicleInputs, so the tank takes its own course there.
    UpdateControlsStrafeMode(rbveh);
}

void FerroxVehicleController::UpdateJump(FerroxVehicle&) {}

void FerroxVehicleController::UpdateVehicleInputs(FerroxVehicle& rbveh, float target_yaw, float target_accel,
                                                  float forward_preference)
{
    const FerroxDriveBody body = DriveBody(rbveh);
    // Tanks keep the coasting factor they already had; other vehicles get three times the normal
    // one while steering to a yaw.
    if (!body.tank)
        SetCoasting(rbveh, 3.0f);
    FerroxDriveInputs in;
    FerroxDrive_TowardsYaw(body, {target_yaw, target_accel, forward_preference}, &in);
    Apply(rbveh, in);
}

// Works in the horizontal plane: finds the goal's direction, updates the stuck timer, chooses a
// yaw and forward preference, then overrides throttle and hand brake for speed. Both script goals
// and path driving use it.
void FerroxVehicleController::UpdateScriptVehicleControl(FerroxVehicle& rbveh, float delta_t)
{
    const rigid_body* b = Chassis(rbveh);
    if (!b)
        return;
    const float P[3] = {b->m_mat.w.v.x, b->m_mat.w.v.y, b->m_mat.w.v.z};
    float offset[3] = {m_script_goal_position[0] - P[0], m_script_goal_position[1] - P[1], 0.0f};
    const float dist = sqrtf(offset[0] * offset[0] + offset[1] * offset[1]);
    float yaw = 0.0f;
    // Directly over the goal the offset stays zero, so side, front and yaw are all 0 and nothing
    // is divided by zero.
    if (dist != 0.0f)
    {
        offset[0] /= dist;
        offset[1] /= dist;
        yaw = vectoyaw(offset);
    }
    // The body's y axis is its left.
    const float side = fabsf(-(b->m_mat.y[0] * offset[0] + b->m_mat.y[1] * offset[1]));
    // On level ground this is 1 for a goal dead ahead and -1 for one behind. A goal 60 degrees off
    // the nose gives front 0.5 and side 0.87.
    const float front = b->m_mat.x[0] * offset[0] + b->m_mat.x[1] * offset[1];

    const float dx = P[0] - m_stuck_position[0];
    const float dy = P[1] - m_stuck_position[1];
    const float dz = P[2] - m_stuck_position[2];
    // While the timer is negative it runs on even if the vehicle moves, so a back-out lasts its
    // full time. Otherwise leaving the 5-unit circle moves the reference point and restarts the
    // count.
    if (sqrtf(dx * dx + dy * dy + dz * dz) < stuck_distance || m_stuck_time < 0.0f)
    {
        m_stuck_time += delta_t;
    }
    else
    {
        m_stuck_position = math::Dir3(P[0], P[1], P[2]);
        m_stuck_time = 0.0f;
    }
    if (m_stuck_time > stuck_limit)
        m_stuck_time = stuck_back_out;

    const float top = TopSpeed(rbveh);
    // The margin of 10 lets a goal speed of zero count as reached while the vehicle still creeps.
    const float g = 10.0f + m_script_goal_speed * top;
    const float c = fabsf(rbveh.m_forward_vel);
    const bool tank = (rbveh.m_flags & FERROX_FLAG_TANK) != 0;
    // The order matters: a near goal abeam is handled before the stuck cases, and only for wheeled
    // vehicles. Otherwise a stuck vehicle heads for a goal behind it, or directly away from one
    // that is not behind.
    if (!tank && side > 0.8f && dist < near_goal)
        UpdateVehicleInputs(rbveh, yaw + 180.0f, 1.0f, -1.6f);
    else if (m_stuck_time < 0.0f && front < -0.5f)
        UpdateVehicleInputs(rbveh, yaw, 1.0f, dist > far_goal ? -1.6f : 1.0f);
    else if (m_stuck_time < 0.0f)
        UpdateVehicleInputs(rbveh, yaw + 180.0f, 1.0f, -1.6f);
    else if (dist > far_goal || (c > 200.0f && front < -0.8f))
        UpdateVehicleInputs(rbveh, yaw, 1.0f, 1.0f);
    else
        UpdateVehicleInputs(rbveh, yaw, 1.0f, 0.0f);

    // A path goal keeps moving, so there is no arrival: the speed is held to the path's own,
    // without the margin of 10, and the goal flag is left alone.
    if (rbveh.m_flags & FERROX_FLAG_PATH_DRIVING)
    {
        if (c > m_script_goal_speed * top)
        {
            rbveh.m_throttle = 0.0f;
            rbveh.m_hand_brake = 1.0f;
        }
        return;
    }
    if (dist < m_script_goal_radius)
    {
        if (m_script_goal_speed == 0.0f)
            rbveh.m_throttle = 0.0f;
        // Being inside the radius is not enough; the hand brake holds until the speed is down to
        // g, and only then is the goal reached.
        if (c <= g)
        {
            if (rbveh.m_owner)
                Scr_Notify(rbveh.m_owner, scr_const.goal, 0);
            // Ends goal driving, so the notify is sent once per goal; the next UpdateControls goes
            // by the remaining flags.
            rbveh.m_flags &= ~FERROX_FLAG_SCRIPT_GOAL;
        }
        else
        {
            rbveh.m_hand_brake = 1.0f;
        }
        return;
    }
    if (dist < slow_down_distance && c > g)
    {
        // The limit falls in a straight line from top speed to g. With a top of 600 and g of 160,
        // at distance 500 it is 380: a speed of 400 brakes, 350 only loses throttle and 250 keeps
        // it.
        const float allowed = g + (dist / slow_down_distance) * (top - g);
        if (c > allowed)
        {
            rbveh.m_throttle = 0.0f;
            rbveh.m_hand_brake = 1.0f;
        }
        else if (c > cruise_speed)
        {
            rbveh.m_throttle = 0.0f;
        }
        return;
    }
    // Only a vehicle beyond the slow-down distance can still be above g here; it coasts down
    // without the hand brake.
    if (c > g && c > cruise_speed)
        rbveh.m_throttle = 0.0f;
}

// Returns null unless the vehicle has a chassis and both physics objects could be made. The caller
// releases the result with path_constraint_destroy.
rigid_body_constraint_custom_path* path_constraint_create(gentity_s* veh)
{
    FerroxVehicle* model = veh && veh->scr_vehicle ? veh->scr_vehicle->ferroxVehicle : nullptr;
    rigid_body* chassis = model ? Chassis(*model) : nullptr;
    if (!chassis)
        return nullptr;
    user_rigid_body* urb = phys_sys::create_user_rigid_body(1);
    if (!urb)
        return nullptr;
    rigid_body_constraint_custom_path* vpc = phys_sys::create_rbc_custom_path(chassis, urb, 1);
    if (!vpc)
    {
        // No constraint holds the user body yet, so it must be released here.
        phys_sys::destroy(urb);
        return nullptr;
    }
    vpc->b1_r_loc = math::Dir3(0.0f, 0.0f, 0.0f);
    float axis[3][3];
    AnglesToAxis(veh->r.currentAngles, axis);
    vpc->m_path_mat.x = math::Dir3(axis[0][0], axis[0][1], axis[0][2]);
    vpc->m_path_mat.y = math::Dir3(axis[1][0], axis[1][1], axis[1][2]);
    vpc->m_path_mat.z = math::Dir3(axis[2][0], axis[2][1], axis[2][2]);
    vpc->m_path_mat.w =
        math::Position3(veh->r.currentOrigin[0], veh->r.currentOrigin[1], veh->r.currentOrigin[2]);
    vpc->m_urb = urb;
    // Gets a pointer to the path matrix, so the axes and origin are filled in first.
    urb->set(&vpc->m_path_mat);
    return vpc;
}

void path_constraint_destroy(rigid_body_constraint_custom_path* constraint)
{
    // Accepts null, so a failed path_constraint_create needs no special case.
    if (constraint)
        phys_sys::destroy(constraint->m_urb);
}

void G_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd)
{
    if (vehicleEntityNum < 0 || vehicleEntityNum >= MAX_GENTITIES)
        return;
    const gentity_s* ent = &g_entities[vehicleEntityNum];
    FerroxVehicle* model = ent->scr_vehicle ? ent->scr_vehicle->ferroxVehicle : nullptr;
    if (!model)
        return;
    FerroxVehicleController& c = model->mVehicleController;
    c.m_cmd = cmd;
    c.m_cmd_local_client_num = localClientNum;
    // UpdateControls does not clear this, so one command keeps driving over several updates until
    // a newer one replaces it.
    c.m_cmd_valid = true;
}

void CG_SetVehDriverInputs(int localClientNum, int vehicleEntityNum, usercmd_s& cmd)
{
    if (localClientNum < 0 || localClientNum >= CG_MAX_LOCAL_CLIENTS || vehicleEntityNum < 0 ||
        vehicleEntityNum >= CG_MAX_ENTITY_NUMBERS)
        return;
    const centity_s* cent = nullptr;
    // Numbers below CG_MAX_ENTITIES index the client's ordinary entities. Higher ones are fake
    // entities counted from zero again, so number CG_MAX_ENTITIES is slot 0.
    if (vehicleEntityNum < CG_MAX_ENTITIES)
    {
        if (cg_entitiesArray[localClientNum])
            cent = &cg_entitiesArray[localClientNum][vehicleEntityNum];
    }
    else if (cg_fakeEntitiesArray)
    {
        cent = &cg_fakeEntitiesArray[localClientNum][vehicleEntityNum - CG_MAX_ENTITIES].cent;
    }
    if (!cent || !cent->ferroxVeh)
        return;
    FerroxVehicleController& c = cent->ferroxVeh->mVehicleController;
    c.m_cmd = cmd;
    c.m_cmd_local_client_num = localClientNum;
    c.m_cmd_valid = true;
}
