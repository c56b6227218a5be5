// The wheel: a ray-cast wheel of a chassis b1 on the body under it, b2 (null while it has no ground).
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

struct pulse_sum_normal;
struct rigid_body_constraint_upright;

constexpr unsigned int RBC_WHEEL_GROUNDED = 0x1;
constexpr unsigned int RBC_WHEEL_NEAR_HARD_LIMIT = 0x2; // within RBC_WHEEL_HARD_LIMIT_MARGIN of the limit
constexpr unsigned int RBC_WHEEL_SLID = 0x4;            // the tyre reached its friction limit last step

constexpr unsigned int RBC_WHEEL_STATE_ACCELERATING = 0;
constexpr unsigned int RBC_WHEEL_STATE_BRAKING = 1;

// How near its travel limit the suspension gets a hard stop in the solve.
constexpr float RBC_WHEEL_HARD_LIMIT_MARGIN = 3.4f;
// A drive or brake factor below this leaves the wheel rolling freely.
constexpr float RBC_WHEEL_MIN_DRIVE_FACTOR = 0.0001f;
// The reported suspension displacement falls at most this fast (units per second); it rises at once.
constexpr float RBC_WHEEL_DISPLACEMENT_DROP_RATE = 51.0f;
// Below this spin the wheel's angle stands still.
constexpr float RBC_WHEEL_MIN_TURNING_SPIN = 0.35f;

struct rigid_body_constraint_wheel : rigid_body_constraint
{
    math::Dir3 m_b2_hitp_loc;
    math::Dir3 m_b2_hitn_loc;
    math::Dir3 m_b1_wheel_center_loc;
    math::Dir3 m_b1_suspension_dir_loc;
    math::Dir3 m_b1_wheel_axis_loc;
    float m_wheel_radius;
    float m_fwd_fric_k;
    float m_side_fric_k;
    float m_suspension_stiffness_k;
    float m_suspension_damp_k;
    float m_hard_limit_dist;
    float m_roll_stability_factor;
    float m_pitch_stability_factor;
    float m_turning_radius_ratio_max_speed;
    float m_turning_radius_ratio_accel;
    float m_desired_speed_k;
    float m_acceleration_factor_k;
    float m_braking_factor_k;
    float m_wheel_vel;
    float m_wheel_fwd;
    float m_wheel_pos;
    float m_wheel_displaced_center_dist;
    float m_wheel_normal_force;
    unsigned int m_wheel_state;
    unsigned int m_wheel_flags;
    pulse_sum_cache m_ps_cache_list[4]; // hard limit, suspension, side friction, forward
    pulse_sum_normal* m_ps_suspension;
    pulse_sum_normal* m_ps_side_fric;
    pulse_sum_normal* m_ps_fwd_fric;

    // The geometry and tuning, in the chassis frame: the extended wheel's centre, the suspension's travel
    // direction toward the ground and the axle; then the radius, the forward and side friction ratios, the
    // suspension's stiffness and damping, its hard limit and the roll and pitch stability factors. The
    // wheel starts braking with factor 0 (rolling freely), flags clear, steering ratios 1, at rest. A
    // radius that is not finite and positive is refused: the wheel divides by it.
    void set(const math::Dir3& b1_wheel_center_loc, const math::Dir3& b1_suspension_dir_loc,
             const math::Dir3& b1_wheel_axis_loc, float wheel_radius, float fwd_fric_k, float side_fric_k,
             float suspension_stiffness_k, float suspension_damp_k, float hard_limit_dist,
             float roll_stability_factor, float pitch_stability_factor);
    void set_wheel_state_accelerating(float desired_speed_k, float acceleration_factor_k);
    // The accelerating state's values, whatever the state.
    void get_wheel_state_accelerating(float& desired_speed_k, float& acceleration_factor_k) const;
    void set_wheel_state_braking(float braking_factor_k);

    // Before the step's sub-steps: whether the suspension is near its hard limit at the collision pose.
    void do_collision(float delta_t);
    // Each sub-step: the hard stop, the suspension and the tyre's rows.
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
    // After the step: spin, angle, displacement, load and whether the tyre slid.
    void epilog_vel_constraint(float delta_t);

    // The ray the broad phase casts for this wheel at the chassis matrix: top and bottom of the wheel
    // along its suspension.
    void get_wheel_collide_segment(const math::Mat43& chassis_mat, math::Dir3* top, math::Dir3* bottom) const;
    // No ground: flag 0x1 cleared and b2 null; the last hit point and normal stay stored.
    void set_no_collision();
    // Ground under the wheel: the hit body becomes b2; point and unit normal in its frame.
    void set_collision(rigid_body* hit_rb, const math::Dir3& hitp_loc, const math::Dir3& hitn_loc);
    rigid_body* get_chassis() { return b1; }
};

constexpr int RB_VEHICLE_MAX_WHEELS = 6;

// The wheel set of one vehicle; the library reads only m_wheels, which the owner fills.
struct rb_vehicle_model
{
    math::Dir3 m_right_dir_loc;
    math::Dir3 m_forward_dir_loc;
    phys_static_array<rigid_body_constraint_wheel*, RB_VEHICLE_MAX_WHEELS> m_wheels;
    float m_desired_speed_factor;
    float m_acceleration_factor;
    float m_power_braking_factor;
    float m_braking_factor;
    float m_coasting_factor;
    float m_reference_wheel_radius;
    float m_steer_factor;
    float m_steer_factor_offset;
    float m_steer_current_angle;
    float m_steer_max_angle;
    float m_steer_speed;
    math::Dir3 m_steer_front_pt_loc;
    float m_steer_front_back_length;
    unsigned int m_state_flags;
    rigid_body_constraint_upright* m_rbc_upright;

    rigid_body_constraint_wheel* get_wheel(int i) { return m_wheels.m_slot_array[i]; }
    int get_wheel_count() const { return m_wheels.m_alloc_count; }
};
