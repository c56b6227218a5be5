// The hinge: a pivot of two bodies with one free axis, optionally limited and damped.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_hinge : rigid_body_constraint
{
    math::Dir3 m_b1_r_loc;
    math::Dir3 m_b2_r_loc;
    math::Dir3 m_b1_axis_loc;
    math::Dir3 m_b2_axis_loc;
    math::Dir3 m_b1_a1_loc;
    math::Dir3 m_b1_a2_loc;
    math::Dir3 m_b1_ref_loc;
    math::Dir3 m_b2_ref_min_loc;
    math::Dir3 m_b2_ref_max_loc;
    float m_damp_k;
    unsigned int m_flags;
    pulse_sum_cache m_ps_cache[8];
};
