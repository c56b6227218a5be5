// The ball joint's row and its stress.
#include "physics/rbc_point.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

namespace
{
// A body the solver moves in this sub-step; the environment, a user body and a body whose node did not
// fit are fixed.
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}
} // namespace

void rigid_body_constraint_point::set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc)
{
    m_b1_r_loc = b1_r_loc;
    m_b2_r_loc = b2_r_loc;
}

void rigid_body_constraint_point::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    // The row trades sides itself when b1 is fixed, and holds a spring of no constants rigidly; it still
    // needs both poses and one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const math::Dir3 r1 = m_b1_r_loc * b1->m_mat;
    const math::Dir3 r2 = m_b2_r_loc * b2->m_mat;
    pulse_sum_point* ps = psys->create_pulse_sum<pulse_sum_point>();
    if (ps == nullptr)
        return; // the scratch is full: the joint goes without its row for this sub-step
    ps->set(b1, r1, b2, r2, &m_ps_cache_list[0], delta_t, m_spring_enabled, m_spring_k, m_damp_k);
}

void rigid_body_constraint_point::epilog_vel_constraint(float)
{
    const float p0 = m_ps_cache_list[0].m_pulse_sum;
    const float p1 = m_ps_cache_list[1].m_pulse_sum;
    const float p2 = m_ps_cache_list[2].m_pulse_sum;
    m_stress = (p0 * p0 + p1 * p1) + p2 * p2;
}
