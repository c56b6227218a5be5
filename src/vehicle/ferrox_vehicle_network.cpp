// The client's correction of its wheeled vehicles from the network and the pose they are drawn with.
#include "vehicle/ferrox_net_smoothing.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "game_physics/phys_object.h"
#include "physics/rigid_body.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_local.h"

#include <cmath>

namespace
{
// Larger turns over one sample are noise; the cap keeps sinf and cosf in a sane range.
constexpr float max_turn = 1000.0f;
// Below this spin the axis would come from dividing by almost zero, so the turn is skipped.
constexpr float min_spin = 0.00001f;
constexpr float min_throttle = 0.01f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void BodyAxis(const rigid_body& body, float (*axis)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        axis[0][i] = body.m_mat.x[i];
        axis[1][i] = body.m_mat.y[i];
        axis[2][i] = body.m_mat.z[i];
    }
}

// Leaves the position row alone; the caller sets it separately.
void SetBodyAxis(rigid_body& body, const float (*axis)[3])
{
    body.m_mat.x = math::Dir3(axis[0][0], axis[0][1], axis[0][2]);
    body.m_mat.y = math::Dir3(axis[1][0], axis[1][1], axis[1][2]);
    body.m_mat.z = math::Dir3(axis[2][0], axis[2][1], axis[2][2]);
}

// Each axis turned by angle radians about the unit axis k (Rodrigues).
void RotateAxis(float (*axis)[3], const float* k, float angle)
{
    const float c = cosf(angle);
    const float s = sinf(angle);
    for (int r = 0; r < 3; ++r)
    {
        const float* a = axis[r];
        // A quarter turn about (0,0,1) takes (1,0,0) to (0,1,0), since this cross product is
        // (0,1,0) and the part along k is zero.
        const float kxa[3] = {k[1] * a[2] - k[2] * a[1], k[2] * a[0] - k[0] * a[2],
                              k[0] * a[1] - k[1] * a[0]};
        const float kda = k[0] * a[0] + k[1] * a[1] + k[2] * a[2];
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = a[i] * c + kxa[i] * s + k[i] * kda * (1.0f - c);
        for (int i = 0; i < 3; ++i)
            axis[r][i] = out[i];
    }
}

bool Finite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Squared, so callers compare it with a squared limit and save the root.
float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}
} // namespace

// Returns true only when the body was moved. On false its velocities may still have changed, but
// the error sums have not. The position error alone decides: a wrong heading at the right place is
// not corrected.
bool FerroxNet_CorrectBody(rigid_body& body, const float* cg_to_body, const trajectory_t& pos,
                           const trajectory_t& apos, float timeDifference, float* errorOrigin,
                           float* errorAngles)
{
    float netAxis[3][3];
    AnglesToAxis(apos.trBase, netAxis);
    // The body sits at the entity origin plus its centre of mass carried by the network axes.
    float netBody[3];
    // With zero angles, origin (100,0,0) and cg_to_body (0,0,-20), the body belongs at (100,0,20).
    for (int i = 0; i < 3; ++i)
        netBody[i] = pos.trBase[i] - (cg_to_body[0] * netAxis[0][i] + cg_to_body[1] * netAxis[1][i] +
                                      cg_to_body[2] * netAxis[2][i]);

    const float* vel = pos.trDelta;
    // An infinite or not-a-number component fails the cap test below, so trDelta needs no Finite
    // call of its own.
    const float velSq = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
    // Written so that a sample which is not a number is refused too, and never reaches the body.
    if (!(velSq < FERROX_NET_VELOCITY_CAP_SQ) || !(fabsf(timeDifference) < FERROX_NET_TIME_CAP) ||
        !Finite(pos.trBase) || !Finite(apos.trBase) || !Finite(apos.trDelta))
        return false;

    // Carries the sample over the time difference: 200 units a second over 0.1 s adds 20 units.
    float predicted[3];
    for (int i = 0; i < 3; ++i)
        predicted[i] = netBody[i] + vel[i] * timeDifference;
    if (velSq != 0.0f)
        Com_Printf(CON_CHANNEL_SYSTEM, "Network velocity squared: %g\n", static_cast<double>(velSq));

    const float tVel[3] = {body.m_t_vel[0], body.m_t_vel[1], body.m_t_vel[2]};
    // Small differences are left to the local simulation. This comes before the position test, so
    // velocities are matched even when the body stays put.
    if (DistSq(tVel, vel) >= FERROX_NET_ACCEPTABLE_VEL_ERROR * FERROX_NET_ACCEPTABLE_VEL_ERROR)
        body.m_t_vel = math::Dir3(vel[0], vel[1], vel[2]);
    const float aVel[3] = {body.m_a_vel[0], body.m_a_vel[1], body.m_a_vel[2]};
    // Copied without conversion; the turn below treats it as radians.
    if (DistSq(aVel, apos.trDelta) >= FERROX_NET_ACCEPTABLE_VEL_ERROR * FERROX_NET_ACCEPTABLE_VEL_ERROR)
        body.m_a_vel = math::Dir3(apos.trDelta[0], apos.trDelta[1], apos.trDelta[2]);

    const float oldPos[3] = {body.m_mat.w.v.x, body.m_mat.w.v.y, body.m_mat.w.v.z};
    if (DistSq(predicted, oldPos) < FERROX_NET_ACCEPTABLE_POS_ERROR * FERROX_NET_ACCEPTABLE_POS_ERROR)
        return false;

    // Must be read before SetBodyAxis overwrites it, because the angle error is measured from the
    // old pose.
    float oldAxis[3][3];
    BodyAxis(body, oldAxis);
    float newAxis[3][3];
    AxisCopy(netAxis, newAxis);
    const float w[3] = {body.m_a_vel[0], body.m_a_vel[1], body.m_a_vel[2]};
    const float spin = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (spin >= min_spin)
    {
        const float k[3] = {w[0] / spin, w[1] / spin, w[2] / spin};
        RotateAxis(newAxis, k, Clamp(spin * timeDifference, -max_turn, max_turn));
    }
    SetBodyAxis(body, newAxis);
    body.m_mat.w = math::Position3(predicted[0], predicted[1], predicted[2]);
    body.m_last_position = math::Dir3(predicted[0], predicted[1], predicted[2]);

    float oldAngles[3];
    float newAngles[3];
    AxisToAngles(oldAxis, oldAngles);
    AxisToAngles(newAxis, newAngles);
    // Added to the error still left, so the drawn pose does not jump. Drawn at 102 from body 100
    // plus error 2, a move to 108 makes the error -6, and 108 - 6 is still 102.
    for (int i = 0; i < 3; ++i)
    {
        errorOrigin[i] += oldPos[i] - predicted[i];
        errorAngles[i] += AngleDelta(oldAngles[i], newAngles[i]);
    }
    return true;
}

void FerroxNet_ReduceError(float* errorOrigin, float* errorAngles, int* lastReductionTime, int curTime)
{
    // A repeated time shrinks nothing, and a time that went back only resets the stamp.
    if (curTime > *lastReductionTime)
    {
        // Milliseconds to seconds. At a rate of 2, a gap of 100 ms gives 0.2, so an error of 10
        // becomes 8. The upper limit keeps a long gap from pushing the error past zero.
        const float s = Clamp(FERROX_NET_ERROR_REDUCTION_RATE *
                                  static_cast<float>(curTime - *lastReductionTime) / 1000.0f,
                              0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            errorOrigin[i] -= errorOrigin[i] * s;
            errorAngles[i] = AngleDelta(errorAngles[i], errorAngles[i] * s);
        }
    }
    *lastReductionTime = curTime;
}

void FerroxVehicle::update_from_network(trajectory_t& pos, trajectory_t& apos, LerpEntityStateVehicle* veh,
                                        float timeDifference)
{
    // Without a body nothing is taken, not even the inputs, and the command stays valid.
    if (!m_phys_user_data || !m_phys_user_data->body)
        return;
    if (veh)
    {
        // Inputs travel as fixed-point angles with 90 degrees as full scale, so 45 degrees is
        // throttle 0.5.
        float throttle = VEH_FixedToDegrees(veh->throttle) / 90.0f;
        if (fabsf(throttle) < min_throttle)
            throttle = 0.0f;
        m_throttle = throttle;
        m_steer_factor = Clamp(VEH_FixedToDegrees(veh->steerYaw) / 90.0f, -1.0f, 1.0f);
    }
    // The network's inputs stand; the controller would overwrite them from a stale command.
    mVehicleController.m_cmd_valid = false;
    const float t[3] = {m_phys_user_data->cg2rb.w.v.x, m_phys_user_data->cg2rb.w.v.y,
                        m_phys_user_data->cg2rb.w.v.z};
    // The result is not needed: whatever the body jumped by is in the two error sums, which
    // GetEntityPose works off.
    FerroxNet_CorrectBody(*m_phys_user_data->body, t, pos, apos, timeDifference, m_networkErrorOrigin,
                          m_networkErrorAngles);
}

void FerroxVehicle::GetEntityPose(float* origin, float* angles, int curTime)
{
    if (!m_phys_obj)
        return;
    float quat[4];
    Phys_ObjGetInterpolatedState(m_phys_obj, origin, quat);
    float axis[3][3];
    UnitQuatToAxis(quat, axis);
    AxisToAngles(axis, angles);
    // A vehicle with an owner is drawn at its true physics pose; only the others carry a network
    // error.
    if (m_owner)
        return;
    // Shrinks before adding. A second call at the same time returns the same offset, because the
    // decay depends on time passed and not on the number of calls.
    FerroxNet_ReduceError(m_networkErrorOrigin, m_networkErrorAngles, &m_lastErrorReductionTime, curTime);
    for (int i = 0; i < 3; ++i)
    {
        origin[i] += m_networkErrorOrigin[i];
        angles[i] += m_networkErrorAngles[i];
    }
}
