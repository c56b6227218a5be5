/*
 * Builds a four-wheeled chassis from the physics library's pieces and turns driving commands into
 * wheel settings. The build makes the body, moves its broad-phase entry into a group, tunes and
 * creates the wheels, then adds the orientation constraint, and stops at the first piece that
 * cannot be made. Driving, braking and steering write straight into the wheel constraints, so they
 * need a build that succeeded. Their forces scale with the mass and weight the build stored.
 */
#include "support/phys_test_vehicle.h"

#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"
#include "support/phys_kit_env.h"
#include "support/phys_world.h"

#include <cmath>

namespace
{
// The suspension's damping as a share of a quarter chassis's critical damping.
constexpr float kDampingShare = 0.5f;
// Tyre grip: the friction impulse's bound per unit suspension impulse.
constexpr float kForwardFriction = 1.0f;
constexpr float kSideFriction = 1.0f;
} // namespace

bool PhysTestVehicleBuild(PhysTestVehicle* v, const PhysTestVehicleParams& params)
{
    using V = PhysTestVehicle;
    const math::Dir3 sides(2.0f * V::kHalfLength, 2.0f * V::kHalfWidth, 2.0f * V::kHalfHeight);
    rigid_body* chassis =
        PhysTestWorld::box(params.mass, sides, params.position, math::Dir3(0.0f, 0.0f, params.gravity));
    if (!chassis)
        return false;
    v->chassis = chassis;
    v->mass = params.mass;
    // Gravity is negative along z by default; a weight that kept the sign would put a negative
    // number under the damping's square root.
    v->weight = params.mass * std::fabs(params.gravity);

    // The chassis's one shape is a member of the vehicle's group, not an object of its own.
    broad_phase_info* member = PhysKitAddEntry(chassis, &v->shape, params.geom_id);
    if (!member)
        return false;
    // The entry leaves the list it was added to and its link is cleared, so that the group's list
    // holds exactly this one member.
    bpb_list_remove(member);
    member->m_list_bpb_next = nullptr;
    v->member = member;
    broad_phase_group* group = create_broad_phase_group();
    if (!group)
        return false;
    group->m_flags = 0;
    group->m_list_bpb_cluster_next = nullptr;
    group->m_sap_node = nullptr;
    group->m_env_collision_flags = member->m_env_collision_flags;
    group->m_list_bpi_head = member;
    group->m_bpi_count = 1;
    group->m_rbvm = &v->model;
    group->m_list_wci = nullptr;
    group->m_aabb_min_whace = math::Dir3_Zero();
    group->m_aabb_max_whace = math::Dir3_Zero();
    v->group = group;

    // The spring balances a wheel's share of the weight at kRestCompression. With the defaults the
    // load is 9800 / 4 = 2450, the stiffness 2450 / 2 = 1225, and the damping half of 2 *
    // sqrt(1225 * 25) = 350, so 175.
    const float load = v->weight / static_cast<float>(V::kWheels);
    const float stiffness = load / V::kRestCompression;
    const float quarter_mass = params.mass / static_cast<float>(V::kWheels);
    const float damping = kDampingShare * 2.0f * std::sqrt(stiffness * quarter_mass);
    for (int i = 0; i < V::kWheels; ++i)
    {
        rigid_body_constraint_wheel* w = phys_sys::create_rbc_wheel(chassis, nullptr, 0);
        if (!w)
            return false;
        // Steer turns the wheels with an index below 2, so the front pair must come first.
        const float x = i < 2 ? V::kWheelBase : -V::kWheelBase;
        const float y = i % 2 == 0 ? V::kWheelTrack : -V::kWheelTrack;
        w->set(math::Dir3(x, y, -V::kHalfHeight), math::Dir3(0.0f, 0.0f, -1.0f), math::Dir3(0.0f, 1.0f, 0.0f),
               V::kWheelRadius, kForwardFriction, kSideFriction, stiffness, damping, V::kHardLimit, 0.0f,
               0.0f);
        // Until a ray reports a hit, the wheel holds a flat, unloaded contact and no drive.
        w->m_b2_hitp_loc = math::Dir3_Zero();
        w->m_b2_hitn_loc = math::Dir3(0.0f, 0.0f, 1.0f);
        w->m_wheel_normal_force = 0.0f;
        w->m_desired_speed_k = 0.0f;
        w->m_acceleration_factor_k = 0.0f;
        v->wheels[i] = w;
        v->model.m_wheels.m_buffer[i] = w;
    }
    v->model.m_wheels.m_alloc_count = V::kWheels;
    v->model.m_right_dir_loc = math::Dir3(0.0f, -1.0f, 0.0f);
    v->model.m_forward_dir_loc = math::Dir3(1.0f, 0.0f, 0.0f);
    v->model.m_reference_wheel_radius = V::kWheelRadius;

    v->keeper = phys_sys::create_rbc_custom_orientation(chassis, phys_sys::get_environment_rigid_body(), 0);
    if (!v->keeper)
        return false;
    // KeepUpright reads the keeper and the mass, so both must be set before this call.
    v->KeepUpright(false);
    return true;
}

void PhysTestVehicle::KeepUpright(bool on)
{
    keeper->m_active = on;
    keeper->m_no_orientation_correction = false;
    // Switching off clears the active flag and this resistance; the upright strength is written
    // either way.
    keeper->m_torque_resistance = on ? 10.0f * mass : 0.0f;
    keeper->m_upright_strength = 10.0f * mass;
}

void PhysTestVehicle::Drive(float spin, float strength)
{
    // The drive row's force is its factor over the radius squared per unit of speed error.
    for (rigid_body_constraint_wheel* w : wheels)
        w->set_wheel_state_accelerating(spin, strength * weight * (kWheelRadius * kWheelRadius));
}

void PhysTestVehicle::Brake(float share)
{
    for (rigid_body_constraint_wheel* w : wheels)
        w->set_wheel_state_braking(share * weight / static_cast<float>(kWheels));
}

void PhysTestVehicle::RollFree()
{
    for (rigid_body_constraint_wheel* w : wheels)
        w->set_wheel_state_braking(0.0f);
}

void PhysTestVehicle::Steer(float angle)
{
    const math::Dir3 rest_axle(0.0f, 1.0f, 0.0f);
    // Near 0 the turning centre runs off to infinity, and at 0 itself length / t would divide by
    // zero.
    if (std::fabs(angle) <= 0.005f)
    {
        for (rigid_body_constraint_wheel* w : wheels)
        {
            w->m_b1_wheel_axis_loc = rest_axle;
            w->m_turning_radius_ratio_max_speed = 1.0f;
            w->m_turning_radius_ratio_accel = 1.0f;
        }
        return;
    }
    // The centre is found relative to the front axle's midpoint, then moved into chassis space.
    // For tan(angle) = 1 the offset is (-28, 28), the radius 39.6 and the centre (-14, 28), level
    // with the rear axle.
    const float length = 2.0f * kWheelBase;
    const float t = std::tan(angle);
    const float off_x = -length;
    const float off_y = length / t;
    const float radius = std::sqrt(off_x * off_x + off_y * off_y);
    const float cx = kWheelBase + off_x;
    const float cy = off_y;
    // On a right turn the centre lies at negative y; the sign flips the axle back so that it still
    // points to the left and the spin keeps its meaning.
    const float side = angle >= 0.0f ? 1.0f : -1.0f;
    float ratios[kWheels];
    float sum = 0.0f;
    for (int i = 0; i < kWheels; ++i)
    {
        const math::Dir3& c = wheels[i]->m_b1_wheel_center_loc;
        const float vx = cx - c.v.x;
        const float vy = cy - c.v.y;
        const float dist = std::sqrt(vx * vx + vy * vy);
        if (i < 2)
            wheels[i]->m_b1_wheel_axis_loc =
                dist > 0.001f ? math::Dir3(vx * (side / dist), vy * (side / dist), 0.0f) : rest_axle;
        ratios[i] = dist / radius;
        sum += ratios[i];
    }
    // The mean needs all the ratios, hence the second loop. In the example above they are about
    // 0.85, 1.17, 0.48 and 0.93, so k is about 1.16.
    const float k = static_cast<float>(kWheels) / sum;
    for (int i = 0; i < kWheels; ++i)
    {
        wheels[i]->m_turning_radius_ratio_max_speed = ratios[i];
        wheels[i]->m_turning_radius_ratio_accel = k * ratios[i];
    }
}
