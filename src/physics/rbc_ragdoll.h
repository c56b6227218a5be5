// The ragdoll joint: a ball joint shaped as a hinge or a swivel, with axis-angle and cone limits and
// damping.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

// m_flags bits. The activity bits are the step's own, decided from the predicted poses; the shape and
// damping bits are set by the set-up; the last three are the owner's, written into m_flags directly.
constexpr unsigned int PHYS_RAGDOLL_LIMIT_ACTIVE = 0x1; // 1 << i for cone limit i
constexpr unsigned int PHYS_RAGDOLL_HINGE = 0x4;
constexpr unsigned int PHYS_RAGDOLL_SWIVEL = 0x8;
constexpr unsigned int PHYS_RAGDOLL_HINGE_MIN_ACTIVE = 0x10;
constexpr unsigned int PHYS_RAGDOLL_HINGE_MAX_ACTIVE = 0x20;
constexpr unsigned int PHYS_RAGDOLL_DAMPED = 0x40;
constexpr unsigned int PHYS_RAGDOLL_ALL_LIMITS_ACTIVE = 0x80; // every limit active every step; none cleared
constexpr unsigned int PHYS_RAGDOLL_NO_CONE_LIMITS = 0x100;
constexpr unsigned int PHYS_RAGDOLL_VISCOUS_DAMPING = 0x200; // m_damp_k per rad/s, unbounded

// A cone of half-angle theta about a direction of body 1 that body 2's axis stays within.
struct ragdoll_joint_limit_info
{
    math::Dir3 m_b1_ud_loc; // unit; zero when given zero
    float m_b1_ud_limit_co_;
    float m_b1_ud_limit_si_; // a cone whose sine is not above 0 (0 or pi) builds no row
    // The cone counts as reached from 2.5 degrees short of it: cos(max(0, theta - 2.5 deg)).
    float m_b1_ud_active_limit_co_;

    void set(const math::Dir3& b1_ud_loc, float theta_limit);
};

struct rigid_body_constraint_ragdoll : rigid_body_constraint
{
    // Until the set-up has run the directions are zero: a plain ball joint then decides its (unused)
    // axis-angle bits the same way in every run, and its damping row, without a measurable relative
    // rotation, has no axis to fall back on and is not built.
    math::Dir3 m_b1_r_loc = math::Dir3_Zero();
    math::Dir3 m_b2_r_loc = math::Dir3_Zero();
    unsigned int m_flags;
    // point x, y, z; damping; alignment 1, 2; lower; upper; cone 0, 1
    pulse_sum_cache m_ps_cache_list[10];
    math::Dir3 m_b1_axis_loc = math::Dir3_Zero(); // unit; zero when given zero
    math::Dir3 m_b2_axis_loc = math::Dir3_Zero();
    math::Dir3 m_b1_a1_loc = math::Dir3_Zero(); // hinge: perpendicular to the axis; zero with a zero axis
    math::Dir3 m_b1_a2_loc = math::Dir3_Zero(); // axis x a1
    math::Dir3 m_b1_ref_loc = math::Dir3_Zero();
    math::Dir3 m_b2_ref_min_loc = math::Dir3_Zero(); // b2's reference turned by theta_min about b2's axis
    math::Dir3 m_b2_ref_max_loc = math::Dir3_Zero();
    ragdoll_joint_limit_info m_joint_limits[2];
    int m_joint_limits_count; // 0 to 2; further limits are ignored
    float m_damp_k = 0.0f;
    // The axis-angle limits lie more than half a turn apart, so a sine test alone would also pass deep
    // inside the range: there a limit counts only when its reference lies at least as near as the other's.
    bool m_wide_range = false;

    void set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc);
    // The angle about the axis is the turn about b2's axis that carries b2's reference onto b1's.
    void set_hinge(const math::Dir3& b1_axis_loc, const math::Dir3& b2_axis_loc, const math::Dir3& b1_ref_loc,
                   const math::Dir3& b2_ref_loc, float theta_min, float theta_max);
    // As set_hinge, the angle being the twist about b2's axis.
    void set_swivel(const math::Dir3& b1_axis_loc, const math::Dir3& b2_axis_loc,
                    const math::Dir3& b1_ref_loc, const math::Dir3& b2_ref_loc, float theta_min,
                    float theta_max);
    void add_joint_limit(const math::Dir3& b1_ud_loc, float theta_limit);
    // Damped only for a constant above 0.
    void set_damp_k(float damp_k);
    // Moves body 2 (its position only) so that the anchors meet; the squared distance it closed.
    float pull_together();

    // Decides the step's active limits from the predicted poses.
    void do_collision(float delta_t);
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
    // The rows of the active axis-angle limits, about b2_axis, from b1_ref (world axes).
    void setup_hinge(pulse_sum_constraint_solver* psys, const math::Dir3& b1_ref, const math::Dir3& b2_axis,
                     float delta_t);
};
