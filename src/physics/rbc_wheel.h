// The wheel: a ray-cast wheel of a chassis b1 on the body under it, b2 (null while it has no ground).
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct pulse_sum_normal;

constexpr unsigned int RBC_WHEEL_GROUNDED = 0x1;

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
};
