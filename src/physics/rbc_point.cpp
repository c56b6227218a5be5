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
    // The row needs a moving first side and reads the second one's pose; with the first side fixed the
    // two trade places (the caches then hold the impulse on the other body, which the stress does not see).
    rigid_body* moving = b1;
    rigid_body* other = b2;
    const math::Dir3* moving_r_loc = &m_b1_r_loc;
    const math::Dir3* other_r_loc = &m_b2_r_loc;
    if (!has_node(moving))
    {
        moving = b2;
        other = b1;
        moving_r_loc = &m_b2_r_loc;
        other_r_loc = &m_b1_r_loc;
    }
    if (!has_node(moving) || other == nullptr)
        return;

    const math::Dir3 r_moving = *moving_r_loc * moving->m_mat;
    const math::Dir3 r_other = *other_r_loc * other->m_mat;

    pulse_sum_point* ps = psys->create_pulse_sum<pulse_sum_point>();
    if (ps == nullptr)
        return; // the scratch is full: the joint goes without its row for this sub-step

    // A spring with neither stiffness nor damping would mix by 1/0; it holds as a rigid joint.
    const bool spring = m_spring_enabled && !(m_spring_k == 0.0f && m_damp_k == 0.0f);
    ps->set(moving, r_moving, other, r_other, &m_ps_cache_list[0], delta_t, spring, m_spring_k, m_damp_k);
}

void rigid_body_constraint_point::epilog_vel_constraint(float)
{
    const float p0 = m_ps_cache_list[0].m_pulse_sum;
    const float p1 = m_ps_cache_list[1].m_pulse_sum;
    const float p2 = m_ps_cache_list[2].m_pulse_sum;
    m_stress = (p0 * p0 + p1 * p1) + p2 * p2;
}
