// The angular actuator: a torque-limited servo turning b2 toward a target orientation relative to b1.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_angular_actuator : rigid_body_constraint
{
    math::Mat43 m_target_mat;      // rows: b2's wanted axes in b1's frame; w is zeroed every frame
    math::Mat43 m_next_target_mat; // the target at the end of this frame (the owner writes it)
    math::Dir3 m_a_vel;            // the target's turn rate this frame, in b1's frame, radians a second
    float m_power;                 // the largest torque of each row
    float m_power_scale;
    bool m_enabled;
    pulse_sum_cache m_ps_cache_list[3]; // about Gy, Gz, Gx

    void set(float power, const math::Mat43& target_mat);
    void outer_prolog_update(float delta_t);
    void inner_update(float delta_t);
    void outer_epilog_update(float delta_t);
    void setup_constraint(pulse_sum_constraint_solver* psys, float delta_t);
};
