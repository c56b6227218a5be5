// The hinge's set-up, its limits' choice for the step and its rows.
#include "physics/rbc_hinge.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
using math::Dir3;

bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

// v / |v|, or zero for a zero vector. Only the set-up uses these, outside the time step: its roots are the
// C library's, not the step's one-step root.
Dir3 unit(const Dir3& v)
{
    const float sq = math::AbsSquared(v);
    if (!(sq > 0.0f))
        return math::Dir3_Zero();
    const float len = std::sqrt(sq);
    return Dir3(v.v.x / len, v.v.y / len, v.v.z / len);
}

float length(const Dir3& v)
{
    return std::sqrt(math::AbsSquared(v));
}

// b2's reference turned about its axis by the limit angle.
Dir3 turned_reference(const Dir3& axis, const Dir3& ref, float theta)
{
    math::Mat43 rot;
    make_rotate(&rot, axis, theta, 1000.0f);
    return unit(ref * rot);
}

// Rows are built whole before they take room: one whose denominator is not above 0 (a zero axis, or two
// bodies that cannot turn about it) would divide by it in every pass, so it is never carved.
template <typename Row> void commit(pulse_sum_constraint_solver* psys, const Row& built)
{
    Row* row = psys->create_pulse_sum<Row>();
    if (row == nullptr)
        return; // the scratch is full: the hinge goes without this row for the sub-step
    *row = built;
    row->m_next_link = nullptr; // the tail of its list
}

enum class angular_bias
{
    none,
    alignment,
    limit,
};

void add_angular(pulse_sum_constraint_solver* psys, rigid_body* b1, const Dir3& d1, rigid_body* b2,
                 const Dir3& d2, const Dir3& ud, pulse_sum_cache* cache, float pulse_sum_min,
                 float pulse_sum_max, angular_bias bias, float dt_pos)
{
    pulse_sum_angular row{};
    row.set(b1, d1, b2, d2, ud, cache);
    if (!(row.m_denom > 0.0f))
        return;
    row.m_pulse_sum_min = pulse_sum_min;
    row.m_pulse_sum_max = pulse_sum_max;
    row.m_cfm = 0.0f;
    row.m_right_side = 0.0f;
    row.m_big_dirt = 0.0f;
    if (bias == angular_bias::alignment)
    {
        // The two axes' misalignment about this direction is halved in each sub-step's position pass.
        row.m_big_dirt = (-0.5f / dt_pos) * row.get_pos();
    }
    else if (bias == angular_bias::limit)
    {
        // Inside the range the hinge may close at most the remaining angle in one sub-step; beyond it
        // the position pass turns it back by three tenths of the excess, never faster than 5 rad/s.
        float e = -row.get_pos() / dt_pos;
        if (e < 0.0f)
        {
            e = 0.3f * e;
            if (e < -5.0f)
                e = -5.0f;
        }
        if (e >= 0.0f)
            row.m_right_side = e;
        else
            row.m_big_dirt = e;
    }
    commit(psys, row);
}
} // namespace

void rigid_body_constraint_hinge::set(const Dir3& b1_r_loc, const Dir3& b2_r_loc, const Dir3& b1_axis_loc,
                                      const Dir3& b2_axis_loc, const Dir3& b1_ref_loc, const Dir3& b2_ref_loc,
                                      float theta_min, float theta_max, float damp_k)
{
    m_flags = 0;
    m_b1_r_loc = b1_r_loc;
    m_b2_r_loc = b2_r_loc;
    m_b1_axis_loc = unit(b1_axis_loc);
    m_b2_axis_loc = unit(b2_axis_loc);
    m_b1_ref_loc = unit(b1_ref_loc);

    Dir3 c = math::Cross(m_b1_axis_loc, math::UnitDirX());
    if (length(c) < 1e-4f)
    {
        c = math::Cross(m_b1_axis_loc, math::UnitDirY());
        if (length(c) < 1e-4f)
            c = math::Cross(m_b1_axis_loc, math::UnitDirZ());
    }
    // A zero axis leaves c zero, and with it both perpendiculars; such a hinge builds no axis rows.
    m_b1_a1_loc = unit(c);
    m_b1_a2_loc = math::Cross(m_b1_axis_loc, m_b1_a1_loc);

    m_b2_ref_min_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_min);
    m_b2_ref_max_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_max);
    m_wide_range = theta_max - theta_min > 3.14159265f;
    m_damp_k = damp_k;
}

void rigid_body_constraint_hinge::do_collision(float)
{
    if (m_flags & RBC_HINGE_LIMITS_OFF)
    {
        m_flags &= ~(RBC_HINGE_LOWER_ACTIVE | RBC_HINGE_UPPER_ACTIVE);
        return;
    }
    if (b1 == nullptr || b2 == nullptr)
        return;

    const Dir3 r = m_b1_ref_loc * b1->m_col_mat;
    const Dir3 lo = m_b2_ref_min_loc * b2->m_col_mat;
    const Dir3 hi = m_b2_ref_max_loc * b2->m_col_mat;
    const bool lower_nearer = math::Dot(r, lo) >= math::Dot(r, hi);
    bool lower;
    bool upper;
    if (m_flags & RBC_HINGE_NEAREST_LIMIT)
    {
        lower = lower_nearer;
        upper = !lower_nearer;
    }
    else
    {
        // The sines of theta_min - psi and theta_max - psi: a limit counts from about 2.5 degrees short.
        const Dir3 n = m_b2_axis_loc * b2->m_col_mat;
        lower = math::Dot(math::Cross(r, lo), n) >= -HINGE_ACTIVE_LIMIT_SIN_ANGLE_EPS;
        upper = math::Dot(math::Cross(r, hi), n) <= HINGE_ACTIVE_LIMIT_SIN_ANGLE_EPS;
        if (m_wide_range)
        {
            lower = lower && lower_nearer;
            upper = upper && !lower_nearer;
        }
    }
    m_flags &= ~(RBC_HINGE_LOWER_ACTIVE | RBC_HINGE_UPPER_ACTIVE);
    if (lower)
        m_flags |= RBC_HINGE_LOWER_ACTIVE;
    if (upper)
        m_flags |= RBC_HINGE_UPPER_ACTIVE;
}

void rigid_body_constraint_hinge::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    // The rows trade sides themselves when b1 is fixed; they still need both poses and one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const float dt_pos = kx_max(delta_t, MIN_NERP_DELTA_T);
    if ((m_flags & RBC_HINGE_NO_PIVOT) == 0)
    {
        pulse_sum_point pivot{};
        pivot.m_pulse_sum = math::Dir3_Zero(); // the prolog's to fill; zero keeps the copy defined
        pivot.set(b1, m_b1_r_loc * b1->m_mat, b2, m_b2_r_loc * b2->m_mat, &m_ps_cache[0], delta_t, false,
                  0.0f, 0.0f);
        if (pivot.m_denom.v.x > 0.0f && pivot.m_denom.v.y > 0.0f && pivot.m_denom.v.z > 0.0f)
            commit(psys, pivot);
    }

    const Dir3 ax1 = m_b1_axis_loc * b1->m_mat;
    const Dir3 ax2 = m_b2_axis_loc * b2->m_mat;
    const Dir3 a1 = m_b1_a1_loc * b1->m_mat;
    const Dir3 a2 = m_b1_a2_loc * b1->m_mat;
    add_angular(psys, b1, ax1, b2, ax2, a1, &m_ps_cache[4], -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED,
                angular_bias::alignment, dt_pos);
    add_angular(psys, b1, ax1, b2, ax2, a2, &m_ps_cache[5], -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED,
                angular_bias::alignment, dt_pos);

    if (m_damp_k > 1e-5f)
    {
        const Dir3 zero = math::Dir3_Zero();
        add_angular(psys, b1, zero, b2, zero, ax2, &m_ps_cache[3], -delta_t * m_damp_k, delta_t * m_damp_k,
                    angular_bias::none, dt_pos);
    }

    if ((m_flags & (RBC_HINGE_LOWER_ACTIVE | RBC_HINGE_UPPER_ACTIVE)) == 0)
        return;
    const Dir3 ref1 = m_b1_ref_loc * b1->m_mat;
    if (m_flags & RBC_HINGE_LOWER_ACTIVE)
        add_angular(psys, b1, ref1, b2, m_b2_ref_min_loc * b2->m_mat, -ax2, &m_ps_cache[6],
                    -PULSE_SUM_UNBOUNDED, 0.0f, angular_bias::limit, dt_pos);
    if (m_flags & RBC_HINGE_UPPER_ACTIVE)
        add_angular(psys, b1, ref1, b2, m_b2_ref_max_loc * b2->m_mat, ax2, &m_ps_cache[7],
                    -PULSE_SUM_UNBOUNDED, 0.0f, angular_bias::limit, dt_pos);
}
