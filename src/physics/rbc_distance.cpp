// The rope's rows and the easing of its maximum.
#include "physics/rbc_distance.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

// Slack may close by at most its own length in one sub-step; a violation is taken out by three tenths
// per sub-step in the position pass, never faster than 1700 units a second.
void shape_bias(pulse_sum_normal* row, float e)
{
    if (e < 0.0f)
    {
        e = 0.3f * e;
        if (e < -1700.0f)
            e = -1700.0f;
    }
    if (e >= 0.0f)
    {
        row->m_right_side = e;
        row->m_big_dirt = 0.0f;
    }
    else
    {
        row->m_right_side = 0.0f;
        row->m_big_dirt = e;
    }
}

// The fields the row's set leaves to its creator, for a row of its own bounds.
void clear_unset(pulse_sum_normal* row, float pulse_sum_min, float pulse_sum_max)
{
    row->m_pulse_sum_min = pulse_sum_min;
    row->m_pulse_sum_max = pulse_sum_max;
    row->m_pulse_limit_ratio = 0.0f;
    row->m_pulse_parent = nullptr;
}

math::Dir3 off_line(const math::Dir3& v, const math::Dir3& ud)
{
    return v - ud * math::Dot(v, ud);
}
} // namespace

void rigid_body_constraint_distance::set(const math::Dir3& b1_r_loc, const math::Dir3& b2_r_loc,
                                         float min_distance, float max_distance)
{
    m_b1_r_loc = b1_r_loc;
    m_b2_r_loc = b2_r_loc;
    m_min_distance = min_distance;
    m_max_distance = max_distance;
    m_next_max_distance = max_distance;
    m_max_distance_vel = 0.0f;
    m_damp_coef = 0.0f;
    m_flags = RBC_DIST_ENABLED;
}

void rigid_body_constraint_distance::outer_prolog_update(float delta_t)
{
    // A frame without time has no rate; the epilog still lands the maximum on the wanted value.
    if (!(std::isfinite(delta_t) && delta_t > 0.0f))
    {
        m_max_distance_vel = 0.0f;
        return;
    }
    m_max_distance_vel = (m_next_max_distance - m_max_distance) / delta_t;
}

void rigid_body_constraint_distance::inner_update(float delta_t)
{
    m_max_distance = m_max_distance + delta_t * m_max_distance_vel;
}

void rigid_body_constraint_distance::outer_epilog_update(float)
{
    m_max_distance = m_next_max_distance;
}

void rigid_body_constraint_distance::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    if ((m_flags & RBC_DIST_ENABLED) == 0)
        return;
    // Rows need a moving side and read both poses.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const math::Dir3 r1 = m_b1_r_loc * b1->m_mat;
    const math::Dir3 r2 = m_b2_r_loc * b2->m_mat;
    const math::Dir3 p1 = toDir3(b1->m_mat.w) + r1;
    const math::Dir3 p2 = toDir3(b2->m_mat.w) + r2;
    const math::Dir3 d = p2 - p1;
    const float dsq = math::AbsSquared(d);
    if (dsq < 0.001f * 0.001f)
        return; // no direction

    const float len = phys_sqrt(dsq);
    const math::Dir3 ud(d.v.x / len, d.v.y / len, d.v.z / len);
    const float dt_pos = kx_max(delta_t, MIN_NERP_DELTA_T);
    const math::Dir3 zero = math::Dir3_Zero();

    pulse_sum_normal* max_row = psys->create_pulse_sum<pulse_sum_normal>();
    if (max_row != nullptr)
    {
        max_row->set(b1, r1, b2, r2, -ud, &m_ps_cache_list[0], zero);
        clear_unset(max_row, -PULSE_SUM_UNBOUNDED, 0.0f);
        shape_bias(max_row, (m_max_distance - max_row->get_pos()) / dt_pos);
        max_row->m_cfm = 0.0f;
        max_row->m_right_side = max_row->m_right_side + m_max_distance_vel;
    }

    if (m_min_distance > 0.01f)
    {
        pulse_sum_normal* min_row = psys->create_pulse_sum<pulse_sum_normal>();
        if (min_row != nullptr)
        {
            min_row->set(b1, r1, b2, r2, ud, &m_ps_cache_list[1], zero);
            clear_unset(min_row, -PULSE_SUM_UNBOUNDED, 0.0f);
            shape_bias(min_row, -(min_row->get_pos() + m_min_distance) / dt_pos);
            min_row->m_cfm = 0.0f;
        }
    }

    // The sideways damping reads the maximum row's velocities; without that row there is none.
    if (max_row == nullptr || !(m_damp_coef > 1e-5f))
        return;
    const float lo = m_max_distance - 0.1f;
    const float hi = m_max_distance + 0.1f;
    if (!(lo * lo <= dsq && dsq <= hi * hi))
        return;

    math::Dir3 perp = off_line(max_row->get_relative_velocity(), ud);
    float perp_len = phys_sqrt(math::AbsSquared(perp));
    if (perp_len < 1e-4f)
    {
        perp = off_line(max_row->get_relative_velocity_change_dir(), ud);
        perp_len = phys_sqrt(math::AbsSquared(perp));
    }
    if (perp_len <= 1e-4f)
        return;
    const math::Dir3 dir(perp.v.x / perp_len, perp.v.y / perp_len, perp.v.z / perp_len);

    // Both bodies act at one anchor, so the row turns neither end about the rope.
    math::Dir3 r1_damp = r1;
    math::Dir3 r2_damp = r2;
    if (m_flags & RBC_DIST_DAMP_AT_B2)
        r1_damp = p2 - toDir3(b1->m_mat.w);
    else
        r2_damp = p1 - toDir3(b2->m_mat.w);

    pulse_sum_normal* damp_row = psys->create_pulse_sum<pulse_sum_normal>();
    if (damp_row == nullptr)
        return;
    damp_row->set(b1, r1_damp, b2, r2_damp, dir, &m_ps_cache_list[2], zero);
    clear_unset(damp_row, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED);
    const float c = 1.0f / (delta_t * m_damp_coef);
    damp_row->m_right_side = 0.0f;
    damp_row->m_big_dirt = 0.0f;
    damp_row->m_cfm = c;
    damp_row->m_denom = damp_row->m_denom + c;
}
