// The hinge: a pivot of two bodies with one free axis, optionally limited and damped.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

// m_flags bits. The first two are the step's own, decided from the predicted poses; the others are the
// owner's, written after set (which clears every bit).
constexpr unsigned int RBC_HINGE_LOWER_ACTIVE = 0x1;
constexpr unsigned int RBC_HINGE_UPPER_ACTIVE = 0x2;
constexpr unsigned int RBC_HINGE_LIMITS_OFF = 0x4;
constexpr unsigned int RBC_HINGE_NEAREST_LIMIT = 0x8; // exactly one limit, the nearer, every step
constexpr unsigned int RBC_HINGE_NO_PIVOT = 0x10;     // only the rotation is held

// A limit counts as reached within this sine of it: about 2.5 degrees.
constexpr float HINGE_ACTIVE_LIMIT_SIN_ANGLE_EPS = 0.043619f;

struct rigid_body_constraint_hinge : rigid_body_constraint
{
    math::Dir3 m_b1_r_loc;
    math::Dir3 m_b2_r_loc;
    math::Dir3 m_b1_axis_loc; // unit length; zero when given zero
    math::Dir3 m_b2_axis_loc;
    math::Dir3 m_b1_a1_loc; // perpendicular to the axis; zero with a zero axis
    math::Dir3 m_b1_a2_loc; // axis x a1
    math::Dir3 m_b1_ref_loc;
    math::Dir3 m_b2_ref_min_loc; // b2's reference turned by the lower limit about b2's axis
    math::Dir3 m_b2_ref_max_loc;
    float m_damp_k; // the largest damping torque; none when not above 1e-5
    unsigned int m_flags;
    // The limits lie more than half a turn apart, so a sine test alone would also pass deep inside the
    // range: there a limit counts only when its reference lies at least as near as the other's.
    bool m_wide_range;
    pulse_sum_cache m_ps_cache[8]; // pivot x, y, z; damping; alignment 1, 2; lower; upper

    // Limits in radians; the hinge angle is the turn about b2's axis that carries b2's reference onto b1's.
    void set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc, const math::Dir3& b1_axis_loc,
             const math::Dir3& b2_axis_loc, const math::Dir3& b1_ref_loc, const math::Dir3& b2_ref_loc,
             float theta_min, float theta_max, float damp_k);
    // Decides the step's active limits from the predicted poses.
    void do_collision(float delta_t);
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
};
