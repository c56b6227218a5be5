// The orientation keeper of a vehicle body: torque resistance and uprighting about its x and y axes.
#pragma once

#include "physics/phys_constraint.h"

struct rigid_body_constraint_custom_orientation : rigid_body_constraint
{
    pulse_sum_cache m_ps_cache_list[4];
    bool m_active;
    bool m_no_orientation_correction;
    float m_torque_resistance;
    float m_upright_strength;

    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
};
