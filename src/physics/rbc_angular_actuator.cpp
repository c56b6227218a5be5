// The actuator's target moving over a frame and its three torque-limited rows.
#include "physics/rbc_angular_actuator.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
// A body the solver moves in this sub-step; the environment, a user body and a body whose node did not
// fit are fixed.
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

// One servo row: b2's actual axis b_axis is turned toward the goal axis g_axis about the goal axis `axis`
// within the sub-step's impulse limit, and the pair turns about that axis at the target's own rate.
void build_row(pulse_sum_constraint_solver* psys, rigid_body* b1, rigid_body* b2, const math::Dir3& g_axis,
               const math::Dir3& b_axis, const math::Dir3& axis, pulse_sum_cache* cache, const math::Dir3& w,
               float limit, float delta_t)
{
    pulse_sum_angular* row = psys->create_pulse_sum<pulse_sum_angular>();
    if (row == nullptr)
        return; // the scratch is full: the actuator goes without this row for the sub-step
    row->set(b1, g_axis, b2, b_axis, axis, cache);
    row->m_pulse_sum_min = -limit;
    row->m_pulse_sum_max = limit;
    // The whole error about the axis goes in one position pass: a servo has no floor on its time.
    row->m_big_dirt = (-1.0f / delta_t) * row->get_pos();
    row->m_right_side = -math::Dot(w, axis);
    row->m_cfm = 0.0f;
}
} // namespace

void rigid_body_constraint_angular_actuator::set(float power, const math::Mat43& target_mat)
{
    m_power = power;
    m_power_scale = 1.0f;
    m_target_mat = target_mat;
    m_next_target_mat = target_mat;
    m_a_vel = math::Dir3_Zero();
    m_enabled = true;
}

void rigid_body_constraint_angular_actuator::outer_prolog_update(float delta_t)
{
    m_target_mat.w = math::Position3(0.0f, 0.0f, 0.0f);
    m_next_target_mat.w = math::Position3(0.0f, 0.0f, 0.0f);
    // A frame without time has no rate; the epilog still lands the target on the wanted one.
    if (!(std::isfinite(delta_t) && delta_t > 0.0f))
    {
        m_a_vel = math::Dir3_Zero();
        return;
    }
    math::Dir3 t_vel;
    nuge::calc_velocities(m_target_mat, m_next_target_mat, delta_t, &t_vel, &m_a_vel);
}

void rigid_body_constraint_angular_actuator::inner_update(float delta_t)
{
    math::Mat43 r;
    make_rotate(&r, m_a_vel, delta_t, 1000.0f);
    m_target_mat.x = m_target_mat.x * r;
    m_target_mat.y = m_target_mat.y * r;
    m_target_mat.z = m_target_mat.z * r;
}

void rigid_body_constraint_angular_actuator::outer_epilog_update(float)
{
    m_target_mat = m_next_target_mat;
}

void rigid_body_constraint_angular_actuator::setup_constraint(pulse_sum_constraint_solver* psys,
                                                              float delta_t)
{
    if (!m_enabled)
        return;
    // The rows read both poses and need one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const float limit = m_power_scale * (delta_t * m_power);
    const math::Dir3 gx = m_target_mat.x * b1->m_mat;
    const math::Dir3 gy = m_target_mat.y * b1->m_mat;
    const math::Dir3 gz = m_target_mat.z * b1->m_mat;
    const math::Dir3 w = m_a_vel * b1->m_mat;
    const math::Mat43& b = b2->m_mat;

    build_row(psys, b1, b2, gx, b.x, gy, &m_ps_cache_list[0], w, limit, delta_t);
    build_row(psys, b1, b2, gy, b.y, gz, &m_ps_cache_list[1], w, limit, delta_t);
    build_row(psys, b1, b2, gz, b.z, gx, &m_ps_cache_list[2], w, limit, delta_t);
}
