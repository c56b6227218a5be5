// The body side of a solver sub-step: velocity prediction before the prologs, and after the iterations
// the integration of every body and the rest test of its partition.
#include "physics/phys_solver.h"

namespace
{
// Above this squared speed sum (11.9 squared) a body is moving.
constexpr float PHYS_STABLE_TE_THRESHOLD = 141.61f;
// How long a body must stay below the threshold before it counts as at rest, in seconds.
constexpr float PHYS_STABLE_ENERGY_TIME = 0.5f;
// Below this rotational energy the guard's ratio would be noise.
constexpr float PHYS_ENERGY_GUARD_MIN = 0.00001f;
// A body's increment over a sub-step is not capped in practice; the prediction already was.
constexpr float PHYS_INTEGRATE_MAX_ANGLE = 1000.0f;
// The rotation drifts from orthonormal by rounding; it is mended after this many integrations.
constexpr unsigned int PHYS_ORTHONORMALIZE_TICKS = 5;

// (w (.) I) . w: twice the rotational energy for body-axis angular velocity w and moments I.
float phys_rotational_energy(const math::Dir3& w, const math::Dir3& moments)
{
    return math::Dot(w * toDiagMat33(moments), w);
}
} // namespace

void pulse_sum_constraint_solver::predict_velocities()
{
    const float dt = m_si.m_delta_t;
    for (pulse_sum_node* node = m_list_pulse_sum_node.m_first; node; node = node->m_next_link)
    {
        rigid_body* rb = node->m_rb;
        rb->m_last_t_vel = rb->m_t_vel;
        rb->m_last_a_vel = rb->m_a_vel;

        rb->m_t_vel += dt * (rb->m_inv_mass * rb->m_force_sum + rb->m_gravity_acc_vec);
        rb->m_a_vel += rbint::inv_L(rb, rb->m_torque_sum, dt);

        const math::Dir3 moments = math::Inv(rb->m_inv_inertia);
        math::Dir3 w = phys_inv_multiply(rb->m_mat, rb->m_a_vel);
        const float e0 = phys_rotational_energy(w, moments);

        // One explicit Euler step of I dw/dt = (I w) x w, in body axes.
        const math::Dir3 gyro = math::Cross(w * toDiagMat33(moments), w) * toDiagMat33(rb->m_inv_inertia);
        rb->m_a_vel += (dt * gyro) * rb->m_mat;

        const float max_avel = rb->m_max_avel;
        const float speed_sq = math::AbsSquared(rb->m_a_vel);
        if (speed_sq > max_avel * max_avel)
            rb->m_a_vel *= max_avel / phys_sqrt(speed_sq);

        // The explicit step and the cap must not feed energy into the spin; the torque may.
        w = phys_inv_multiply(rb->m_mat, rb->m_a_vel);
        const float e1 = phys_rotational_energy(w, moments);
        if (e1 > e0 && e1 > PHYS_ENERGY_GUARD_MIN)
            rb->m_a_vel *= phys_sqrt(e0 / e1);

        node->t_vel = math::Dir3_Zero();
        node->a_vel = math::Dir3_Zero();
    }
}

void pulse_sum_constraint_solver::integrate_bodies()
{
    const float dt = m_si.m_delta_t;
    bool group_stable = true;
    for (pulse_sum_node* node = m_list_pulse_sum_node.m_first; node; node = node->m_next_link)
    {
        rigid_body* rb = node->m_rb;
        rb->m_t_vel += node->t_vel;
        rb->m_a_vel += node->a_vel;

        rb->m_mat.w += dt * rb->m_t_vel;
        math::Mat43 inc;
        make_rotate(&inc, rb->m_a_vel, dt, PHYS_INTEGRATE_MAX_ANGLE);
        rb->m_mat.SetM33(toMat33(rb->m_mat) * toMat33(inc));

        rb->m_tick += 1;
        if (rb->m_tick > PHYS_ORTHONORMALIZE_TICKS)
        {
            rb->m_tick = 0;
            orthonormalize(&rb->m_mat);
        }

        const float te = math::AbsSquared(rb->m_t_vel) + math::AbsSquared(rb->m_a_vel);
        rb->m_stable_te = te;
        if (te > PHYS_STABLE_TE_THRESHOLD)
        {
            rb->m_stable_energy_time = 0.0f;
            rb->m_flags &= ~RB_FLAG_STABLE;
        }
        else if (!(rb->m_flags & RB_FLAG_STABLE))
        {
            // A stable body below the threshold keeps its flag and its time.
            rb->m_stable_energy_time += dt;
            if (rb->m_stable_energy_time >= PHYS_STABLE_ENERGY_TIME &&
                rb->m_contact_count >= rb->m_stable_min_contact_count)
                rb->m_flags |= RB_FLAG_STABLE;
        }

        if (!(rb->m_flags & RB_FLAG_STABLE) || (rb->m_flags & RB_FLAG_KEEP_AWAKE))
            group_stable = false;
    }

    // A partition rests or wakes as a whole.
    for (pulse_sum_node* node = m_list_pulse_sum_node.m_first; node; node = node->m_next_link)
        node->m_rb->set_flag(RB_FLAG_ASLEEP, group_stable);
}
