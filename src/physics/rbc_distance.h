// The rope: an anchor of b1 kept within a distance range of an anchor of b2, its maximum eased from frame
// to frame, with optional damping of the ends' sideways swing while taut.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

constexpr unsigned int RBC_DIST_ENABLED = 0x1;
constexpr unsigned int RBC_DIST_DAMP_AT_B2 = 0x2; // the damping row acts at b2's anchor

struct rigid_body_constraint_distance : rigid_body_constraint
{
    math::Dir3 m_b1_r_loc;
    math::Dir3 m_b2_r_loc;
    float m_min_distance; // enforced only above 0.01
    float m_max_distance;
    float m_next_max_distance; // wanted at the end of the next frame (the owner writes it)
    float m_max_distance_vel;
    float m_damp_coef; // none when not above 1e-5
    unsigned int m_flags;
    pulse_sum_cache m_ps_cache_list[3]; // maximum, minimum, damping

    void set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc, float min_distance, float max_distance);
    void outer_prolog_update(float delta_t);
    void inner_update(float delta_t);
    void outer_epilog_update(float delta_t);
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
};
