// The ragdoll joint: a ball joint shaped as a hinge or a swivel, with axis-angle and cone limits and
// damping.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

constexpr unsigned int PHYS_RAGDOLL_LIMIT_ACTIVE = 0x1; // 1 << i for cone limit i
constexpr unsigned int PHYS_RAGDOLL_HINGE = 0x4;
constexpr unsigned int PHYS_RAGDOLL_SWIVEL = 0x8;
constexpr unsigned int PHYS_RAGDOLL_HINGE_MIN_ACTIVE = 0x10;
constexpr unsigned int PHYS_RAGDOLL_HINGE_MAX_ACTIVE = 0x20;
constexpr unsigned int PHYS_RAGDOLL_DAMPED = 0x40;
constexpr unsigned int PHYS_RAGDOLL_ALL_LIMITS_ACTIVE = 0x80;
constexpr unsigned int PHYS_RAGDOLL_NO_CONE_LIMITS = 0x100;
constexpr unsigned int PHYS_RAGDOLL_VISCOUS_DAMPING = 0x200;

struct ragdoll_joint_limit_info
{
    math::Dir3 m_b1_ud_loc;
    float m_b1_ud_limit_co_;
    float m_b1_ud_limit_si_;
    float m_b1_ud_active_limit_co_;
};

struct rigid_body_constraint_ragdoll : rigid_body_constraint
{
    math::Dir3 m_b1_r_loc;
    math::Dir3 m_b2_r_loc;
    unsigned int m_flags;
    pulse_sum_cache m_ps_cache_list[10];
    math::Dir3 m_b1_axis_loc;
    math::Dir3 m_b2_axis_loc;
    math::Dir3 m_b1_a1_loc;
    math::Dir3 m_b1_a2_loc;
    math::Dir3 m_b1_ref_loc;
    math::Dir3 m_b2_ref_min_loc;
    math::Dir3 m_b2_ref_max_loc;
    ragdoll_joint_limit_info m_joint_limits[2];
    int m_joint_limits_count;
    float m_damp_k;
};
