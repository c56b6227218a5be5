// The upright keeper: one angular row turning b1's lean direction toward the up direction.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_upright : rigid_body_constraint
{
    math::Dir3 m_b1_forward_axis_loc;
    math::Dir3 m_b1_right_axis_loc;
    math::Dir3 m_b1_up_axis_loc;
    math::Dir3 m_b1_lean_axis_loc;
    math::Dir3 m_b2_up_axis_loc; // taken as a world direction: b2's pose is not applied
    math::Dir3 m_last_t_vel;
    math::Dir3 m_last_a_vel;
    float m_avg_side_force;
    float m_avg_normal_force;
    float m_lean_angle_calc_delta_t;
    float m_lean_angle; // measured at the end of the last simulated step
    float m_lean_angle_multiplier;
    float m_max_lean_angle;
    float m_moving_average_total_time;
    bool m_enabled;
    pulse_sum_cache m_ps_cache_list[1];

    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
    void epilog_vel_constraint(float delta_t);
    // b1's roll now, radians in [-pi, pi]: positive as its right axis sinks.
    float calc_current_lean_angle() const;
};
