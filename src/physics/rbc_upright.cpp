// The upright keeper's roll row and its lean measurement.
#include "physics/rbc_upright.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}
} // namespace

void rigid_body_constraint_upright::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    if (!m_enabled)
        return;
    // The row reads both bodies and needs one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const math::Dir3 fwd = m_b1_forward_axis_loc * b1->m_mat;
    const math::Dir3 lean = m_b1_lean_axis_loc * b1->m_mat;
    const math::Dir3& up = m_b2_up_axis_loc;

    pulse_sum_angular* row = psys->create_pulse_sum<pulse_sum_angular>();
    if (row == nullptr)
        return; // the scratch is full: the body rolls freely for this sub-step
    row->set(b1, lean, b2, up, fwd, &m_ps_cache_list[0]);
    row->m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
    row->m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
    // Half the roll error per sub-step, less when the sub-step is shorter than the correction floor; the
    // velocity pass holds the pair's relative roll still.
    const float dt_pos = kx_max(delta_t, MIN_NERP_DELTA_T);
    row->m_big_dirt = (-0.5f / dt_pos) * row->get_pos();
    row->m_right_side = 0.0f;
    row->m_cfm = 0.0f;
}

void rigid_body_constraint_upright::epilog_vel_constraint(float delta_t)
{
    if (!m_enabled)
        return;
    m_lean_angle = calc_current_lean_angle();
    m_lean_angle_calc_delta_t = m_lean_angle_calc_delta_t + delta_t;
}

float rigid_body_constraint_upright::calc_current_lean_angle() const
{
    const math::Mat43& m = b1->m_mat;
    const math::Dir3& up = m_b2_up_axis_loc;
    const math::Dir3 u(math::Dot(up, m.x), math::Dot(up, m.y), math::Dot(up, m.z));
    const float x = math::Dot(u, m_b1_up_axis_loc);
    const float y = -math::Dot(u, m_b1_right_axis_loc);
    // The up direction along the forward axis leaves no roll to measure.
    if (!(x * x + y * y > 1e-4f * 1e-4f))
        return 0.0f;
    // The float form gives the same bits on every processor variant of the C library.
    return atan2f(y, x);
}
