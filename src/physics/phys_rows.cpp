// The normal, angular and point rows: their set-up from the bodies and nodes, the bounding rule, the
// prologs that warm-start them and the relaxation steps. Every sum keeps its written order, so a row gives
// the same bits on every machine.
#include "physics/phys_rows.h"

#include "physics/phys_solver.h"
#include "physics/rbc_contact.h"
#include "physics/rigid_body.h"

#include <cmath>

using math::Cross;
using math::Dir3;
using math::Dot;

namespace
{
const Dir3& position_of(const rigid_body* rb)
{
    return toDir3(rb->m_mat.w);
}

// The world velocity of the point at lever arm r of the body.
Dir3 anchor_velocity(const rigid_body* rb, const Dir3& r)
{
    return rb->m_t_vel + Cross(rb->m_a_vel, r);
}

// The same for a node's velocity changes.
Dir3 anchor_velocity_change(const pulse_sum_node* node, const Dir3& r)
{
    return node->t_vel + Cross(node->a_vel, r);
}

Dir3 node_multiply(const pulse_sum_node* node, const Dir3& v)
{
    return phys_multiply33(node->m_world_inv_inertia, v);
}

float clamp_to_bounds(float ps, float lo, float hi)
{
    if (ps < lo)
        return lo;
    if (ps > hi)
        return hi;
    return ps;
}
} // namespace

// --- the scalar row
// -----------------------------------------------------------------------------------------

void pulse_sum_normal::set(rigid_body* b1, const Dir3& b1_r, rigid_body* b2, const Dir3& b2_r, const Dir3& ud,
                           pulse_sum_cache* cache, const Dir3& b1_r_offset)
{
    if (b1->m_node)
    {
        m_b1 = b1->m_node;
        m_b1_r = b1_r;
        m_ud = ud;
        if (b2->m_node)
        {
            m_b2 = b2->m_node;
            m_b2_r = b2_r;
        }
        else
        {
            m_b2 = nullptr;
            m_b2_ap = anchor_velocity(b2, b2_r);
            m_b2_r = position_of(b2) + b2_r;
        }
    }
    else
    {
        // The row needs a moving first side: b2 takes it, and the direction turns round with it, so the
        // row measures and pushes exactly as it would unswapped.
        m_b1 = b2->m_node;
        m_b1_r = b2_r;
        m_ud = -ud;
        m_b2 = nullptr;
        m_b2_ap = anchor_velocity(b1, b1_r);
        m_b2_r = position_of(b1) + b1_r;
    }
    m_pulse_sum_cache = cache;
    m_flags = 0;

    // The offset moves the torque arm only; the plain arm measures, so m_denom stays the change of
    // get_objective() per unit impulse.
    const Dir3 c1 = Cross(m_b1_r + b1_r_offset, m_ud);
    m_b1_ap = node_multiply(m_b1, c1);
    m_denom = m_b1->m_inv_mass + Dot(Cross(m_b1_ap, m_b1_r), m_ud);
    if (m_b2)
    {
        const Dir3 c2 = Cross(m_b2_r, m_ud);
        m_b2_ap = node_multiply(m_b2, c2);
        m_denom += m_b2->m_inv_mass + Dot(m_b2_ap, c2);
    }
}

float pulse_sum_normal::get_vel() const
{
    return Dot(get_relative_velocity(), m_ud);
}

Dir3 pulse_sum_normal::get_relative_velocity() const
{
    const Dir3 x1 = anchor_velocity(m_b1->m_rb, m_b1_r);
    const Dir3 x2 = m_b2 ? anchor_velocity(m_b2->m_rb, m_b2_r) : m_b2_ap;
    return x1 - x2;
}

float pulse_sum_normal::get_pos() const
{
    const Dir3 a1 = position_of(m_b1->m_rb) + m_b1_r;
    const Dir3 a2 = m_b2 ? position_of(m_b2->m_rb) + m_b2_r : m_b2_r;
    return Dot(a1 - a2, m_ud);
}

Dir3 pulse_sum_normal::get_relative_velocity_change_dir() const
{
    Dir3 r = m_ud * m_b1->m_inv_mass + Cross(m_b1_ap, m_b1_r);
    if (m_b2)
        r += m_ud * m_b2->m_inv_mass + Cross(m_b2_ap, m_b2_r);
    return r;
}

float pulse_sum_normal::get_objective() const
{
    Dir3 u = anchor_velocity_change(m_b1, m_b1_r);
    if (m_b2)
        u -= anchor_velocity_change(m_b2, m_b2_r);
    return Dot(u, m_ud);
}

float pulse_sum_normal::clamp_pulse_sum(float ps)
{
    if (m_flags & PSN_FLAG_PARENT_BOUNDS)
    {
        // Recomputed at every bounding, so the bounds follow the parent while it is being solved.
        m_pulse_sum_max = m_pulse_limit_ratio * std::fabs(m_pulse_parent->m_pulse_sum);
        m_pulse_sum_min = -m_pulse_sum_max;
    }
    if (ps < m_pulse_sum_min)
    {
        m_flags |= PSN_FLAG_BOUNDED;
        return m_pulse_sum_min;
    }
    if (ps > m_pulse_sum_max)
    {
        m_flags |= PSN_FLAG_BOUNDED;
        return m_pulse_sum_max;
    }
    m_flags &= ~PSN_FLAG_BOUNDED;
    return ps;
}

void pulse_sum_normal::apply(const float& dp)
{
    m_b1->t_vel += m_ud * (dp * m_b1->m_inv_mass);
    m_b1->a_vel += m_b1_ap * dp;
    if (m_b2)
    {
        m_b2->t_vel -= m_ud * (dp * m_b2->m_inv_mass);
        m_b2->a_vel -= m_b2_ap * dp;
    }
}

float pulse_sum_normal::get_unclamped_pulse_sum()
{
    return clamp_pulse_sum(m_pulse_sum + ((m_right_side - get_objective()) - m_cfm * m_pulse_sum) / m_denom);
}

void pulse_sum_normal::SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t)
{
    // The bodies already carry this sub-step's forces: from here on the row asks for a velocity change.
    m_right_side -= get_vel();
    // A cache stored for another visit warm-starts from nothing, and is emptied for good.
    m_pulse_sum = delta_t * pulse_sum_constraint_solver::get_pulse_sum(m_pulse_sum_cache,
                                                                       pulse_sum_cache_visit_counter);
    m_pulse_sum = clamp_pulse_sum(m_pulse_sum);
    apply(m_pulse_sum);
}

void pulse_sum_normal::SOLVER_apply_relaxation(float& error_sq, bool measure)
{
    const float old = m_pulse_sum;
    const float e = (m_cfm * old + get_objective()) - m_right_side;
    const float next = clamp_pulse_sum(old - e / m_denom);
    m_pulse_sum = next;
    const float dp = next - old;
    apply(dp);
    if (measure)
    {
        const float q = phys_sqr(m_denom * dp);
        if (q > error_sq)
            error_sq = q;
    }
}

// --- the angular row
// ----------------------------------------------------------------------------------------

void pulse_sum_angular::set(rigid_body* b1, const Dir3& b1_r, rigid_body* b2, const Dir3& b2_r,
                            const Dir3& ud, pulse_sum_cache* cache)
{
    if (b1->m_node)
    {
        m_b1 = b1->m_node;
        m_b1_r = b1_r;
        m_b2_r = b2_r;
        m_ud = ud;
        m_b2 = b2->m_node;
        if (!m_b2)
            m_b2_ap = b2->m_a_vel;
    }
    else
    {
        // As the scalar row: the sides swap and the axis turns round, so the row means the same.
        m_b1 = b2->m_node;
        m_b1_r = b2_r;
        m_b2_r = b1_r;
        m_b2 = nullptr;
        m_b2_ap = b1->m_a_vel;
        m_ud = -ud;
    }
    m_pulse_sum_cache = cache;
    m_flags = 0;
    m_b1_ap = node_multiply(m_b1, m_ud);
    m_denom = Dot(m_b1_ap, m_ud);
    if (m_b2)
    {
        m_b2_ap = node_multiply(m_b2, m_ud);
        m_denom += Dot(m_b2_ap, m_ud);
    }
}

float pulse_sum_angular::get_vel() const
{
    const Dir3& y2 = m_b2 ? m_b2->m_rb->m_a_vel : m_b2_ap;
    return Dot(m_b1->m_rb->m_a_vel - y2, m_ud);
}

float pulse_sum_angular::get_pos() const
{
    return -Dot(Cross(m_b1_r, m_b2_r), m_ud);
}

void pulse_sum_angular::apply(const float& dp)
{
    m_b1->a_vel += m_b1_ap * dp;
    if (m_b2)
        m_b2->a_vel -= m_b2_ap * dp;
}

void pulse_sum_angular::SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t)
{
    m_right_side -= get_vel();
    m_pulse_sum = delta_t * pulse_sum_constraint_solver::get_pulse_sum(m_pulse_sum_cache,
                                                                       pulse_sum_cache_visit_counter);
    m_pulse_sum = clamp_to_bounds(m_pulse_sum, m_pulse_sum_min, m_pulse_sum_max);
    apply(m_pulse_sum);
}

void pulse_sum_angular::SOLVER_apply_relaxation(float& error_sq)
{
    const float old = m_pulse_sum;
    const float objective = m_b2 ? Dot(m_b1->a_vel - m_b2->a_vel, m_ud) : Dot(m_b1->a_vel, m_ud);
    const float e = (m_cfm * old + objective) - m_right_side;
    const float next = clamp_to_bounds(old - e / m_denom, m_pulse_sum_min, m_pulse_sum_max);
    m_pulse_sum = next;
    const float dp = next - old;
    apply(dp);
    const float q = phys_sqr(m_denom * dp);
    if (q > error_sq)
        error_sq = q;
}

// --- the point row
// ------------------------------------------------------------------------------------------

void pulse_sum_point::set(rigid_body* b1, const Dir3& b1_r, rigid_body* b2, const Dir3& b2_r,
                          pulse_sum_cache* cache, float delta_t, bool is_spring, float spring_k, float damp_k)
{
    // The first side must move. When b1 cannot (the environment, a user body), b2 takes that side: a point
    // row has no direction, so the exchanged row ties the same two anchors, and its impulse is the one
    // the given b2 receives.
    rigid_body* s1 = b1;
    rigid_body* s2 = b2;
    const Dir3* r1 = &b1_r;
    const Dir3* r2 = &b2_r;
    if (!b1->m_node)
    {
        s1 = b2;
        s2 = b1;
        r1 = &b2_r;
        r2 = &b1_r;
    }

    m_b1 = s1->m_node;
    m_b1_r = *r1;
    if (s2->m_node)
    {
        m_b2 = s2->m_node;
        m_b2_r = *r2;
    }
    else
    {
        m_b2 = nullptr;
        m_b2_apx = anchor_velocity(s2, *r2);
        m_b2_r = position_of(s2) + *r2;
    }
    m_pulse_sum_cache = cache;

    // The columns of the effective-mass matrix K: body 1's three first, then body 2's terms in the same
    // order.
    const Dir3 e[3] = {math::UnitDirX(), math::UnitDirY(), math::UnitDirZ()};
    Dir3* const ap1[3] = {&m_b1_apx, &m_b1_apy, &m_b1_apz};
    Dir3* const ap2[3] = {&m_b2_apx, &m_b2_apy, &m_b2_apz};
    Dir3 k[3];
    for (int i = 0; i < 3; ++i)
    {
        *ap1[i] = node_multiply(m_b1, Cross(m_b1_r, e[i]));
        k[i] = Cross(*ap1[i], m_b1_r) + m_b1->m_inv_mass * e[i];
    }
    if (m_b2)
    {
        for (int i = 0; i < 3; ++i)
        {
            *ap2[i] = node_multiply(m_b2, Cross(m_b2_r, e[i]));
            k[i] += Cross(*ap2[i], m_b2_r) + m_b2->m_inv_mass * e[i];
        }
    }

    const Dir3 d = get_pos();
    // A spring with neither stiffness nor damping would divide by zero: it holds as a rigid joint.
    if (is_spring && !(spring_k == 0.0f && damp_k == 0.0f))
    {
        float erp;
        pulse_sum_calc_spring_params(spring_k, damp_k, delta_t, &erp, &m_cfm);
        k[0].v.x += m_cfm;
        k[1].v.y += m_cfm;
        k[2].v.z += m_cfm;
        m_right_side = (-erp / delta_t) * d;
        m_big_dirt = math::Dir3_Zero();
    }
    else
    {
        m_big_dirt = (-0.5f / kx_max(delta_t, MIN_NERP_DELTA_T)) * d;
        m_right_side = math::Dir3_Zero();
        m_cfm = 0.0f;
    }

    // K is symmetric, so the cross products of its columns over its determinant are the rows of K^-1.
    m_cr23 = Cross(k[1], k[2]);
    m_cr31 = Cross(k[2], k[0]);
    m_cr12 = Cross(k[0], k[1]);
    m_denom = Dir3(k[0].v.x, k[1].v.y, k[2].v.z);
    const float inv_det = 1.0f / Dot(m_cr12, k[2]);
    m_cr23 *= inv_det;
    m_cr31 *= inv_det;
    m_cr12 *= inv_det;
}

Dir3 pulse_sum_point::get_vel() const
{
    const Dir3 x1 = anchor_velocity(m_b1->m_rb, m_b1_r);
    const Dir3 x2 = m_b2 ? anchor_velocity(m_b2->m_rb, m_b2_r) : m_b2_apx;
    return x1 - x2;
}

Dir3 pulse_sum_point::get_pos() const
{
    const Dir3 a1 = position_of(m_b1->m_rb) + m_b1_r;
    const Dir3 a2 = m_b2 ? position_of(m_b2->m_rb) + m_b2_r : m_b2_r;
    return a1 - a2;
}

Dir3 pulse_sum_point::get_objective() const
{
    Dir3 u = anchor_velocity_change(m_b1, m_b1_r);
    if (m_b2)
        u -= anchor_velocity_change(m_b2, m_b2_r);
    return u;
}

void pulse_sum_point::apply(const Dir3& p)
{
    m_b1->t_vel += p * m_b1->m_inv_mass;
    m_b1->a_vel += (m_b1_apx * p.v.x + m_b1_apy * p.v.y) + m_b1_apz * p.v.z;
    if (m_b2)
    {
        m_b2->t_vel -= p * m_b2->m_inv_mass;
        m_b2->a_vel -= (m_b2_apx * p.v.x + m_b2_apy * p.v.y) + m_b2_apz * p.v.z;
    }
}

void pulse_sum_point::SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t)
{
    m_right_side -= get_vel();
    m_pulse_sum = Dir3(delta_t * pulse_sum_constraint_solver::get_pulse_sum(&m_pulse_sum_cache[0],
                                                                            pulse_sum_cache_visit_counter),
                       delta_t * pulse_sum_constraint_solver::get_pulse_sum(&m_pulse_sum_cache[1],
                                                                            pulse_sum_cache_visit_counter),
                       delta_t * pulse_sum_constraint_solver::get_pulse_sum(&m_pulse_sum_cache[2],
                                                                            pulse_sum_cache_visit_counter));
    project();
}

void pulse_sum_point::SOLVER_apply_relaxation(float& error_sq)
{
    const Dir3 old = m_pulse_sum;
    const Dir3 e = (get_objective() + m_cfm * m_pulse_sum) - m_right_side;
    m_pulse_sum -= (m_cr23 * e.v.x + m_cr31 * e.v.y) + m_cr12 * e.v.z;
    const Dir3 dp = m_pulse_sum - old;
    apply(dp);
    const Dir3 q = phys_diag_multiply_and_square(dp, m_denom);
    for (int i = 0; i < 3; ++i)
    {
        if (q[static_cast<unsigned long>(i)] > error_sq)
            error_sq = q[static_cast<unsigned long>(i)];
    }
}

// --- the contact rows
// --------------------------------------------------------------------------------------

namespace
{
// Below this length a tangent has no direction worth following.
constexpr float CONTACT_MIN_TANGENT_LEN = 1e-4f;
// A penetration is pushed out at this share of its depth per sub-step...
constexpr float CONTACT_PENETRATION_ERP = 0.3f;
// ...but never faster than this, in units per second.
constexpr float CONTACT_MAX_CORRECTION_VEL = 170.0f;
// A bounce needs a coefficient and a speed cap above this.
constexpr float CONTACT_MIN_RESTITUTION = 1e-5f;
// Impacts slower than this share of the body's gravity do not bounce: a resting body would jitter.
constexpr float CONTACT_BOUNCE_GRAVITY_SHARE = 0.3f;

// The part of v across the unit normal n, over all four lanes.
Dir3 tangential_part(const Dir3& v, const Dir3& n)
{
    return v - n * Dot(v, n);
}

// t / len, lane by lane.
Dir3 divided(const Dir3& t, float len)
{
    Dir3 r;
    r.v = {t.v.x / len, t.v.y / len, t.v.z / len, t.v.w / len};
    return r;
}

float length_of(const Dir3& t)
{
    return phys_sqrt(math::AbsSquared(t));
}

// The velocity of the point of body 2 the row measures against: moving with its node, or frozen when set.
Dir3 contact_b2_velocity(const pulse_sum_contact* psc, const pulse_sum_contact::psc_cpi& c)
{
    return psc->m_b2 ? anchor_velocity(psc->m_b2->m_rb, c.m_b2_r) : c.m_b2_ap_n;
}

Dir3 contact_relative_velocity(const pulse_sum_contact* psc, const pulse_sum_contact::psc_cpi& c)
{
    return anchor_velocity(psc->m_b1->m_rb, c.m_b1_r) - contact_b2_velocity(psc, c);
}
} // namespace

void pulse_sum_contact::psc_cpi::calc_fric_dir(pulse_sum_contact* psc, const Dir3& relative_velocity)
{
    const Dir3& n = psc->m_ud_n;
    Dir3 t = tangential_part(relative_velocity, n);
    float len = length_of(t);
    if (len >= CONTACT_MIN_TANGENT_LEN)
    {
        m_ud_f1 = divided(t, len);
        return;
    }

    // At rest the point slides, if at all, the way a push along the normal makes it slide.
    Dir3 response = n * psc->m_b1->m_inv_mass + Cross(m_b1_ap_n, m_b1_r);
    if (psc->m_b2)
        response += n * psc->m_b2->m_inv_mass + Cross(m_b2_ap_n, m_b2_r);
    t = tangential_part(response, n);
    len = length_of(t);
    if (len >= CONTACT_MIN_TANGENT_LEN)
    {
        m_ud_f1 = divided(t, len);
        return;
    }

    t = Cross(n, math::UnitDirX());
    len = length_of(t);
    if (len < CONTACT_MIN_TANGENT_LEN)
    {
        t = Cross(n, math::UnitDirY());
        len = length_of(t);
        if (len < CONTACT_MIN_TANGENT_LEN)
        {
            t = Cross(n, math::UnitDirZ());
            len = length_of(t);
        }
    }
    m_ud_f1 = divided(t, len);
}

float pulse_sum_contact::psc_cpi::get_impact_dist(pulse_sum_contact* psc) const
{
    const Dir3 a1 = position_of(psc->m_b1->m_rb) + m_b1_r;
    const Dir3 a2 = psc->m_b2 ? position_of(psc->m_b2->m_rb) + m_b2_r : m_b2_r;
    return Dot(a1 - a2, psc->m_ud_n);
}

float pulse_sum_contact::psc_cpi::get_impact_vel(pulse_sum_contact* psc, const Dir3& relative_velocity) const
{
    const rigid_body* rb1 = psc->m_b1->m_rb;
    const Dir3 l1 = rb1->m_last_t_vel + Cross(rb1->m_last_a_vel, m_b1_r);
    Dir3 l2 = m_b2_ap_n;
    if (psc->m_b2)
    {
        const rigid_body* rb2 = psc->m_b2->m_rb;
        l2 = rb2->m_last_t_vel + Cross(rb2->m_last_a_vel, m_b2_r);
    }
    const float now = Dot(relative_velocity, psc->m_ud_n);
    const float before = Dot(l1 - l2, psc->m_ud_n);
    return now > before ? now : before;
}

void pulse_sum_contact::psc_cpi::apply(pulse_sum_contact* psc, const vec2& p)
{
    const Dir3 l = psc->m_ud_n * p.x + m_ud_f1 * p.y;
    psc->m_b1->t_vel += l * psc->m_b1->m_inv_mass;
    psc->m_b1->a_vel += m_b1_ap_n * p.x + m_b1_ap_f1 * p.y;
    if (psc->m_b2)
    {
        psc->m_b2->t_vel -= l * psc->m_b2->m_inv_mass;
        psc->m_b2->a_vel -= m_b2_ap_n * p.x + m_b2_ap_f1 * p.y;
    }
}

void pulse_sum_contact::psc_cpi::clamp_n(pulse_sum_contact*)
{
    if (m_pulse_sum.x > 0.0f)
        m_pulse_sum.x = 0.0f;
}

void pulse_sum_contact::psc_cpi::clamp_f(pulse_sum_contact* psc)
{
    const float limit = -psc->m_fric_coef * m_pulse_sum.x;
    if (m_pulse_sum.y > limit)
        m_pulse_sum.y = limit;
    else if (m_pulse_sum.y < -limit)
        m_pulse_sum.y = -limit;
}

void pulse_sum_contact::psc_cpi::SOLVER_solver_prolog(pulse_sum_contact* psc,
                                                      int pulse_sum_cache_visit_counter, float delta_t)
{
    // The bodies already carry this sub-step's forces: from here on both rows ask for velocity changes.
    const Dir3 rv = contact_relative_velocity(psc, *this);
    m_right_side.x -= Dot(rv, psc->m_ud_n);
    m_right_side.y -= Dot(rv, m_ud_f1);
    m_pulse_sum.x = delta_t * pulse_sum_constraint_solver::get_pulse_sum(&m_pulse_sum_cache[0],
                                                                         pulse_sum_cache_visit_counter);
    m_pulse_sum.y = delta_t * pulse_sum_constraint_solver::get_pulse_sum(&m_pulse_sum_cache[1],
                                                                         pulse_sum_cache_visit_counter);
    // Friction is bounded by the normal impulse as it will be applied.
    clamp_n(psc);
    clamp_f(psc);
    apply(psc, m_pulse_sum);
}

void pulse_sum_contact::psc_cpi::SOLVER_apply_relaxation(pulse_sum_contact* psc, float& error_sq)
{
    const vec2 old = m_pulse_sum;
    Dir3 u = anchor_velocity_change(psc->m_b1, m_b1_r);
    if (psc->m_b2)
        u -= anchor_velocity_change(psc->m_b2, m_b2_r);
    const float ex = Dot(u, psc->m_ud_n) - m_right_side.x;
    float ey = Dot(u, m_ud_f1) - m_right_side.y;

    float x = old.x - ex / m_denom_xx;
    if (x > 0.0f)
        x = 0.0f;
    // The normal step just taken moves the point along the friction direction too.
    ey += m_denom_xy * (x - old.x);
    float y = old.y - ey / m_denom_yy;
    const float limit = -psc->m_fric_coef * x;
    if (y > limit)
        y = limit;
    else if (y < -limit)
        y = -limit;

    m_pulse_sum = vec2(x, y);
    apply(psc, vec2(x - old.x, y - old.y));
    const float q0 = phys_sqr((x - old.x) * m_denom_xx);
    const float q1 = phys_sqr((y - old.y) * m_denom_yy);
    if (q0 > error_sq)
        error_sq = q0;
    if (q1 > error_sq)
        error_sq = q1;
}

void pulse_sum_contact::set(rigid_body* b1, rigid_body* b2, contact_point_info* cpi, float delta_t)
{
    m_b1 = b1->m_node;
    m_b2 = b2->m_node;
    m_ud_n = cpi->m_normal;
    m_fric_coef = cpi->m_fric_coef;
    const Dir3& n = m_ud_n;
    const float correction_dt = kx_max<float, float>(delta_t, MIN_NERP_DELTA_T);
    const bool may_bounce =
        cpi->m_bounce_coef > CONTACT_MIN_RESTITUTION && cpi->m_max_restitution_vel > CONTACT_MIN_RESTITUTION;

    for (int i = 0; i < cpi->m_point_pair_count; ++i)
    {
        psc_cpi& c = m_list_cpi[i];
        c.m_b1_r = cpi->m_list_b1_r_loc[i] * b1->m_mat;
        const Dir3 r2 = cpi->m_list_b2_r_loc[i] * b2->m_mat;
        if (m_b2)
        {
            c.m_b2_r = r2;
        }
        else
        {
            c.m_b2_ap_n = anchor_velocity(b2, r2);
            c.m_b2_r = position_of(b2) + r2;
        }
        // Set before the sub-step's forces: the velocities the previous sub-step ended with.
        const Dir3 rv = contact_relative_velocity(this, c);

        const Dir3 c1 = Cross(c.m_b1_r, n);
        c.m_b1_ap_n = node_multiply(m_b1, c1);
        c.m_denom_xx = m_b1->m_inv_mass + Dot(c.m_b1_ap_n, c1);
        Dir3 c2;
        if (m_b2)
        {
            c2 = Cross(c.m_b2_r, n);
            c.m_b2_ap_n = node_multiply(m_b2, c2);
            c.m_denom_xx += m_b2->m_inv_mass + Dot(c.m_b2_ap_n, c2);
        }

        c.calc_fric_dir(this, rv);

        const Dir3 g1 = Cross(c.m_b1_r, c.m_ud_f1);
        c.m_b1_ap_f1 = node_multiply(m_b1, g1);
        c.m_denom_yy = m_b1->m_inv_mass + Dot(c.m_b1_ap_f1, g1);
        c.m_denom_xy = Dot(c1, c.m_b1_ap_f1);
        if (m_b2)
        {
            const Dir3 g2 = Cross(c.m_b2_r, c.m_ud_f1);
            c.m_b2_ap_f1 = node_multiply(m_b2, g2);
            c.m_denom_yy += m_b2->m_inv_mass + Dot(c.m_b2_ap_f1, g2);
            c.m_denom_xy += Dot(c2, c.m_b2_ap_f1);
        }

        c.m_pulse_sum_cache = &cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list[0];

        // A gap lets the points approach by at most the gap within the sub-step; a penetration is pushed
        // out in the position pass only, whose impulses are never cached, so the push-out is not carried
        // into the next sub-step as velocity.
        const float d = c.get_impact_dist(this);
        float b = -d / correction_dt;
        if (b < 0.0f)
            b *= CONTACT_PENETRATION_ERP;
        if (b < -CONTACT_MAX_CORRECTION_VEL)
            b = -CONTACT_MAX_CORRECTION_VEL;
        if (b >= 0.0f)
        {
            c.m_right_side = vec2(b, 0.0f);
            c.m_big_dirt = 0.0f;
        }
        else
        {
            c.m_right_side = vec2(0.0f, 0.0f);
            c.m_big_dirt = b;
        }

        if (!may_bounce || !(d >= 0.0f))
            continue;
        const float v = c.get_impact_vel(this, rv);
        if (!(v > 0.0f))
            continue;
        if (!(v * v > math::AbsSquared(b1->m_gravity_acc_vec * CONTACT_BOUNCE_GRAVITY_SHARE)))
            continue;
        float s = v * cpi->m_bounce_coef;
        if (s > cpi->m_max_restitution_vel)
            s = cpi->m_max_restitution_vel;
        if (c.m_big_dirt <= -CONTACT_MIN_RESTITUTION)
        {
            // The bounce replaces the correction only when it separates faster.
            if (-s < c.m_big_dirt)
            {
                c.m_right_side.x = -s;
                c.m_big_dirt = 0.0f;
            }
        }
        else
        {
            c.m_right_side.x -= s;
        }
    }
}

// --- the wheel chain
// -------------------------------------------------------------------------------------------

namespace
{
// Below this the ellipse (or the point's distance term) is too small to scale by: the friction goes to zero.
constexpr float WHEEL_ELLIPSE_MIN = 1e-5f;

// The row's impulse set to ps, applied as its own apply would.
void move_pulse_sum(pulse_sum_normal* row, float ps)
{
    row->apply(ps - row->m_pulse_sum);
    row->m_pulse_sum = ps;
}
} // namespace

void pulse_sum_wheel::addp_pulse_chain()
{
    const float load = m_suspension.m_pulse_sum;
    const float a = -m_side->m_pulse_limit_ratio * load;
    const float b = -m_fwd->m_pulse_limit_ratio * load;
    const float s = m_side->m_pulse_sum;
    const float f = m_fwd->m_pulse_sum;
    const float aa = a * a;
    const float bb = b * b;
    const float lhs = aa * (f * f) + bb * (s * s);
    const float rhs = aa * bb;
    if (rhs > lhs && rhs >= WHEEL_ELLIPSE_MIN)
    {
        m_fwd->m_flags &= ~PSN_FLAG_FRICTION_LIMIT;
        return;
    }
    // On or outside the ellipse: back along the ray through the origin, so the tyre keeps the direction
    // of its pull.
    m_fwd->m_flags |= PSN_FLAG_FRICTION_LIMIT;
    const float k = lhs > WHEEL_ELLIPSE_MIN ? phys_sqrt(rhs / lhs) : 0.0f;
    move_pulse_sum(m_side, k * s);
    move_pulse_sum(m_fwd, k * f);
}

void pulse_sum_wheel::SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t)
{
    m_suspension.SOLVER_solver_prolog(pulse_sum_cache_visit_counter, delta_t);
    if (!m_side)
        return;
    m_side->SOLVER_solver_prolog(pulse_sum_cache_visit_counter, delta_t);
    if (!m_fwd)
        return;
    m_fwd->SOLVER_solver_prolog(pulse_sum_cache_visit_counter, delta_t);
    addp_pulse_chain();
}

void pulse_sum_wheel::SOLVER_apply_relaxation(float& error_sq)
{
    m_suspension.SOLVER_apply_relaxation(error_sq, true);
    if (!m_side)
        return;
    const float s0 = m_side->m_pulse_sum;
    m_side->SOLVER_apply_relaxation(error_sq, m_fwd == nullptr);
    if (!m_fwd)
        return;
    const float f0 = m_fwd->m_pulse_sum;
    m_fwd->SOLVER_apply_relaxation(error_sq, false);
    addp_pulse_chain();
    // The friction rows count by what the pass changed after the ellipse had its say.
    const float qs = phys_sqr(m_side->m_denom * (m_side->m_pulse_sum - s0));
    if (qs > error_sq)
        error_sq = qs;
    const float qf = phys_sqr(m_fwd->m_denom * (m_fwd->m_pulse_sum - f0));
    if (qf > error_sq)
        error_sq = qf;
}

// --- shared terms
// -------------------------------------------------------------------------------------------

void pulse_sum_calc_spring_params(float k, float d, float dt, float* erp, float* cfm)
{
    const float s = dt * (dt * k);
    const float q = dt * d + s;
    *cfm = 1.0f / q;
    *erp = *cfm * s;
}

Dir3 phys_diag_multiply_and_square(const Dir3& a, const Dir3& b)
{
    return Dir3(phys_sqr(a.v.x * b.v.x), phys_sqr(a.v.y * b.v.y), phys_sqr(a.v.z * b.v.z));
}
