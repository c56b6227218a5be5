// The angular actuator: a torque-limited servo turning b2 toward a target orientation relative to b1.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_angular_actuator : rigid_body_constraint
{
    math::Mat43 m_target_mat;
    math::Mat43 m_next_target_mat;
    math::Dir3 m_a_vel;
    float m_power;
    float m_power_scale;
    bool m_enabled;
    pulse_sum_cache m_ps_cache_list[3];
};
