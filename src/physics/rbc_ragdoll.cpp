// The ragdoll joint's set-up (its anchors, its shape as a hinge or a swivel, its cone limits, its damping,
// and the pull that closes a ragdoll's gaps after it has been placed), its limits' choice for the step and
// its rows.
#include "physics/rbc_ragdoll.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
using math::Dir3;

// v scaled to unit length, or zero for a vector of no length; the set-up's normalising, with the C
// library's root where the per-step rows use the one-step root.
Dir3 normalised(const Dir3& v)
{
    const float sq = math::AbsSquared(v);
    if (!(sq > 0.0f))
        return math::Dir3_Zero();
    const float inv = 1.0f / std::sqrt(sq);
    return Dir3(v.v.x * inv, v.v.y * inv, v.v.z * inv);
}

// b2's reference turned about its axis by theta; a zero axis turns nothing.
Dir3 turned_reference(const Dir3& axis, const Dir3& ref, float theta)
{
    math::Mat43 rot;
    make_rotate(&rot, axis, theta, 1000.0f);
    return normalised(ref * rot);
}

// A body-local point in the world.
Dir3 world_point(const Dir3& p, const math::Mat43& m)
{
    return p * m + toDir3(m.w);
}

// 2.5 degrees: a limit counts as reached from this far short of it, for a cone by its angle and for the
// axis-angle limits by its sine.
constexpr float RAGDOLL_ACTIVE_LIMIT_ANGLE = 0.0436332263f;
constexpr float RAGDOLL_ACTIVE_LIMIT_SIN = 0.043619f;
constexpr float RAGDOLL_HALF_TURN = 3.14159265f;
constexpr unsigned int RAGDOLL_AXIS_ANGLE_ACTIVE =
    PHYS_RAGDOLL_HINGE_MIN_ACTIVE | PHYS_RAGDOLL_HINGE_MAX_ACTIVE;

// A body the solver moves in this sub-step.
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

// The shortest rotation that carries the unit vector from onto to; the identity for parallel vectors.
math::Mat43 swing(const Dir3& from, const Dir3& to)
{
    math::Mat43 s = PHYS_IDENTITY_MATRIX;
    Dir3 c = math::Cross(from, to);
    const float sq = math::AbsSquared(c);
    if (sq < 0.00001f)
        return s;
    const float sn = phys_sqrt(sq);
    c = c * (1.0f / sn);
    const float d = math::Dot(from, to);
    const float n = phys_sqrt(d * d + sn * sn);
    make_rotate(s, c, d / n, sn / n);
    return s;
}

// Rows are built whole before they take room: one whose denominator is not above 0 (a zero axis, or two
// bodies that cannot turn about it) would divide by it in every pass, so it is never carved.
template <typename Row> void commit(pulse_sum_constraint_solver* psys, const Row& built)
{
    Row* row = psys->create_pulse_sum<Row>();
    if (row == nullptr)
        return; // the scratch is full: the joint goes without this row for the sub-step
    *row = built;
    row->m_next_link = nullptr; // the tail of its list
}

pulse_sum_angular angular_row(rigid_body* b1, const Dir3& d1, rigid_body* b2, const Dir3& d2, const Dir3& ud,
                              pulse_sum_cache* cache)
{
    pulse_sum_angular row{};
    row.set(b1, d1, b2, d2, ud, cache);
    row.m_cfm = 0.0f;
    row.m_right_side = 0.0f;
    row.m_big_dirt = 0.0f;
    return row;
}

// A one-sided limit: short of it the bodies may close at most the remaining gap within dt_pos; past it the
// position pass turns them back by three tenths of the excess per dt_pos, never faster than 5 rad/s. The
// error is a sine, so past 90 degrees it weakens again.
void add_limit(pulse_sum_constraint_solver* psys, rigid_body* b1, const Dir3& d1, rigid_body* b2,
               const Dir3& d2, const Dir3& ud, pulse_sum_cache* cache, float dt_pos)
{
    pulse_sum_angular row = angular_row(b1, d1, b2, d2, ud, cache);
    if (!(row.m_denom > 0.0f))
        return;
    row.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
    row.m_pulse_sum_max = 0.0f;
    float b = -row.get_pos() / dt_pos;
    if (b < 0.0f)
    {
        b = 0.3f * b;
        if (b < -5.0f)
            b = -5.0f;
    }
    if (b >= 0.0f)
        row.m_right_side = b;
    else
        row.m_big_dirt = b;
    commit(psys, row);
}

} // namespace

void ragdoll_joint_limit_info::set(const Dir3& b1_ud_loc, float theta_limit)
{
    m_b1_ud_loc = normalised(b1_ud_loc);
    m_b1_ud_limit_co_ = cosf(theta_limit);
    m_b1_ud_limit_si_ = sinf(theta_limit);
    m_b1_ud_active_limit_co_ = cosf(kx_max(0.0f, theta_limit - RAGDOLL_ACTIVE_LIMIT_ANGLE));
}

void rigid_body_constraint_ragdoll::set(const Dir3& b1_r_loc, const Dir3& b2_r_loc)
{
    m_b1_r_loc = b1_r_loc;
    m_b2_r_loc = b2_r_loc;
}

void rigid_body_constraint_ragdoll::set_hinge(const Dir3& b1_axis_loc, const Dir3& b2_axis_loc,
                                              const Dir3& b1_ref_loc, const Dir3& b2_ref_loc, float theta_min,
                                              float theta_max)
{
    m_b1_axis_loc = normalised(b1_axis_loc);
    m_b2_axis_loc = normalised(b2_axis_loc);
    m_b1_ref_loc = normalised(b1_ref_loc);
    m_flags |= PHYS_RAGDOLL_HINGE;

    Dir3 c = math::Cross(m_b1_axis_loc, math::UnitDirX());
    float len = phys_sqrt(math::AbsSquared(c));
    if (!(len >= 0.0001f))
    {
        c = math::Cross(m_b1_axis_loc, math::UnitDirY());
        len = phys_sqrt(math::AbsSquared(c));
        if (!(len >= 0.0001f))
        {
            c = math::Cross(m_b1_axis_loc, math::UnitDirZ());
            len = phys_sqrt(math::AbsSquared(c));
        }
    }
    // Only a zero axis leaves c zero; its perpendiculars are then zero too, and its alignment rows, which
    // could not be solved, are never built.
    m_b1_a1_loc = len > 0.0f ? Dir3(c.v.x / len, c.v.y / len, c.v.z / len) : math::Dir3_Zero();
    m_b1_a2_loc = math::Cross(m_b1_axis_loc, m_b1_a1_loc);

    m_b2_ref_min_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_min);
    m_b2_ref_max_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_max);
    m_wide_range = theta_max - theta_min > RAGDOLL_HALF_TURN;
}

void rigid_body_constraint_ragdoll::set_swivel(const Dir3& b1_axis_loc, const Dir3& b2_axis_loc,
                                               const Dir3& b1_ref_loc, const Dir3& b2_ref_loc,
                                               float theta_min, float theta_max)
{
    m_b1_axis_loc = normalised(b1_axis_loc);
    m_b2_axis_loc = normalised(b2_axis_loc);
    m_b1_ref_loc = normalised(b1_ref_loc);
    m_flags |= PHYS_RAGDOLL_SWIVEL;
    m_b2_ref_min_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_min);
    m_b2_ref_max_loc = turned_reference(m_b2_axis_loc, b2_ref_loc, theta_max);
    m_wide_range = theta_max - theta_min > RAGDOLL_HALF_TURN;
}

void rigid_body_constraint_ragdoll::add_joint_limit(const Dir3& b1_ud_loc, float theta_limit)
{
    // The record holds two cones; a third has nowhere to go.
    if (m_joint_limits_count >= 2)
        return;
    m_joint_limits[m_joint_limits_count].set(b1_ud_loc, theta_limit);
    ++m_joint_limits_count;
}

void rigid_body_constraint_ragdoll::set_damp_k(float damp_k)
{
    m_damp_k = damp_k;
    if (damp_k > 0.0f)
        m_flags |= PHYS_RAGDOLL_DAMPED;
    else
        m_flags &= ~PHYS_RAGDOLL_DAMPED;
}

float rigid_body_constraint_ragdoll::pull_together()
{
    const Dir3 d = world_point(m_b1_r_loc, b1->m_mat) - world_point(m_b2_r_loc, b2->m_mat);
    b2->m_mat.w = b2->m_mat.w + d;
    return math::AbsSquared(d);
}

void rigid_body_constraint_ragdoll::do_collision(float)
{
    if (m_flags & PHYS_RAGDOLL_ALL_LIMITS_ACTIVE)
    {
        m_flags |= RAGDOLL_AXIS_ANGLE_ACTIVE;
        for (int i = 0; i < m_joint_limits_count; ++i)
            m_flags |= PHYS_RAGDOLL_LIMIT_ACTIVE << i;
        return;
    }
    if (b1 == nullptr || b2 == nullptr)
        return;

    const math::Mat43& m1 = b1->m_col_mat;
    const math::Mat43& m2 = b2->m_col_mat;
    const Dir3 rmin = m_b2_ref_min_loc * m2;
    const Dir3 rmax = m_b2_ref_max_loc * m2;
    const Dir3 a2 = m_b2_axis_loc * m2;
    Dir3 r1 = m_b1_ref_loc * m1;
    if (m_flags & PHYS_RAGDOLL_SWIVEL)
    {
        for (int i = 0; i < m_joint_limits_count; ++i)
        {
            const ragdoll_joint_limit_info& lim = m_joint_limits[i];
            const unsigned int bit = PHYS_RAGDOLL_LIMIT_ACTIVE << i;
            if (math::Dot(a2, lim.m_b1_ud_loc * m1) <= lim.m_b1_ud_active_limit_co_)
                m_flags |= bit;
            else
                m_flags &= ~bit;
        }
        r1 = r1 * swing(m_b1_axis_loc * m1, a2);
    }

    // The sines of theta_min - psi and theta_max - psi.
    bool lower = math::Dot(math::Cross(r1, rmin), a2) >= -RAGDOLL_ACTIVE_LIMIT_SIN;
    bool upper = math::Dot(math::Cross(r1, rmax), a2) <= RAGDOLL_ACTIVE_LIMIT_SIN;
    if (m_wide_range)
    {
        const bool lower_nearer = math::Dot(r1, rmin) >= math::Dot(r1, rmax);
        lower = lower && lower_nearer;
        upper = upper && !lower_nearer;
    }
    m_flags &= ~RAGDOLL_AXIS_ANGLE_ACTIVE;
    if (lower)
        m_flags |= PHYS_RAGDOLL_HINGE_MIN_ACTIVE;
    if (upper)
        m_flags |= PHYS_RAGDOLL_HINGE_MAX_ACTIVE;
}

void rigid_body_constraint_ragdoll::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    // The rows trade sides themselves when b1 is fixed; they still need both poses and one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;
    const math::Mat43& m1 = b1->m_mat;
    const math::Mat43& m2 = b2->m_mat;
    const float dt_pos = kx_max(delta_t, MIN_NERP_DELTA_T);

    pulse_sum_point ball{};
    ball.m_pulse_sum = math::Dir3_Zero(); // the prolog's to fill; zero keeps the copy defined
    ball.set(b1, m_b1_r_loc * m1, b2, m_b2_r_loc * m2, &m_ps_cache_list[0], delta_t, false, 0.0f, 0.0f);
    if (ball.m_denom.v.x > 0.0f && ball.m_denom.v.y > 0.0f && ball.m_denom.v.z > 0.0f)
        commit(psys, ball);

    const Dir3 u1 = m_b1_axis_loc * m1;
    const Dir3 u2 = m_b2_axis_loc * m2;
    const Dir3 zero = math::Dir3_Zero();

    if (m_flags & PHYS_RAGDOLL_DAMPED)
    {
        const Dir3 w = b2->m_a_vel - b1->m_a_vel;
        const float len = phys_sqrt(math::AbsSquared(w));
        const Dir3 ud = len > 0.0001f ? Dir3(w.v.x / len, w.v.y / len, w.v.z / len) : u2;
        pulse_sum_angular row = angular_row(b1, zero, b2, zero, ud, &m_ps_cache_list[3]);
        if (row.m_denom > 0.0f)
        {
            if (m_flags & PHYS_RAGDOLL_VISCOUS_DAMPING)
            {
                // Soft and unbounded: a torque of m_damp_k per rad/s of relative turning.
                row.m_cfm = 1.0f / (delta_t * m_damp_k);
                row.m_denom += row.m_cfm;
                row.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
                row.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
            }
            else
            {
                // Friction: the relative turning is stopped by a torque of at most m_damp_k.
                row.m_pulse_sum_min = -delta_t * m_damp_k;
                row.m_pulse_sum_max = delta_t * m_damp_k;
            }
            commit(psys, row);
        }
    }

    if (m_flags & PHYS_RAGDOLL_HINGE)
    {
        const Dir3 dirs[2] = {m_b1_a1_loc * m1, m_b1_a2_loc * m1};
        for (int k = 0; k < 2; ++k)
        {
            // Together they hold b2's axis on b1's, halving the misalignment per dt_pos in the position
            // pass.
            pulse_sum_angular row = angular_row(b1, u1, b2, u2, dirs[k], &m_ps_cache_list[4 + k]);
            if (!(row.m_denom > 0.0f))
                continue;
            row.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
            row.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
            row.m_big_dirt = (-0.5f / dt_pos) * row.get_pos();
            commit(psys, row);
        }
        if (m_flags & RAGDOLL_AXIS_ANGLE_ACTIVE)
            setup_hinge(psys, m_b1_ref_loc * m1, u2, delta_t);
    }

    if (m_flags & PHYS_RAGDOLL_SWIVEL)
    {
        if ((m_flags & PHYS_RAGDOLL_NO_CONE_LIMITS) == 0)
        {
            for (int i = 0; i < m_joint_limits_count; ++i)
            {
                const ragdoll_joint_limit_info& lim = m_joint_limits[i];
                // A cone of no sine (0 or pi) has no surface to push against.
                if ((m_flags & (PHYS_RAGDOLL_LIMIT_ACTIVE << i)) == 0 || !(lim.m_b1_ud_limit_si_ > 0.0f))
                    continue;
                const Dir3 u = lim.m_b1_ud_loc * m1;
                const Dir3 p = u2 - u * math::Dot(u2, u);
                const float lp = phys_sqrt(math::AbsSquared(p));
                if (lp < 0.0001f)
                    continue; // b2's axis on the cone's own: no side to push toward
                // The cone's surface in the plane of u and u2, on u2's side, and that plane's normal.
                const Dir3 t = u * lim.m_b1_ud_limit_co_ + p * (lim.m_b1_ud_limit_si_ / lp);
                const Dir3 n = math::Cross(t, u) * (1.0f / lim.m_b1_ud_limit_si_);
                add_limit(psys, b1, t, b2, u2, n, &m_ps_cache_list[8 + i], dt_pos);
            }
        }
        if (m_flags & RAGDOLL_AXIS_ANGLE_ACTIVE)
            setup_hinge(psys, (m_b1_ref_loc * m1) * swing(u1, u2), u2, delta_t);
    }
}

void rigid_body_constraint_ragdoll::setup_hinge(pulse_sum_constraint_solver* psys, const Dir3& b1_ref,
                                                const Dir3& b2_axis, float delta_t)
{
    const float dt_pos = kx_max(delta_t, MIN_NERP_DELTA_T);
    if (m_flags & PHYS_RAGDOLL_HINGE_MIN_ACTIVE)
        add_limit(psys, b1, b1_ref, b2, m_b2_ref_min_loc * b2->m_mat, -b2_axis, &m_ps_cache_list[6], dt_pos);
    if (m_flags & PHYS_RAGDOLL_HINGE_MAX_ACTIVE)
        add_limit(psys, b1, b1_ref, b2, m_b2_ref_max_loc * b2->m_mat, b2_axis, &m_ps_cache_list[7], dt_pos);
}
