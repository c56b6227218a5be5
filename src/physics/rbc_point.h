// The ball joint: a point of b1 and a point of b2 held together, rigidly or as a spring-damper.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_point : rigid_body_constraint
{
    math::Dir3 m_b1_r_loc;
    math::Dir3 m_b2_r_loc;
    pulse_sum_cache m_ps_cache_list[3]; // the point row, one per world axis
    float m_stress;                     // squared force the joint transmitted in its last simulated step
    float m_spring_k;
    float m_damp_k;
    bool m_spring_enabled;

    void set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc);
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
    void epilog_vel_constraint(float delta_t);
};
