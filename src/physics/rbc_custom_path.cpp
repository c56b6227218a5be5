// The path follower's rows: soft springs, scaled by the led body's mass and inertia, that pull its anchor
// over the carrier in the horizontal plane, turn its heading after the carrier's and stop it tilting more
// than 60 degrees from the world's up.
#include "physics/rbc_custom_path.h"

#include "physics/phys_rows.h"
#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

// A row that acts as a spring of stiffness k and damping d over the sub-step.
template <typename Row> void make_soft(Row* row, float k, float d, float delta_t)
{
    float erp = 0.0f;
    float cfm = 0.0f;
    pulse_sum_calc_spring_params(k, d, delta_t, &erp, &cfm);
    row->m_cfm = cfm;
    row->m_denom = row->m_denom + cfm;
    row->m_right_side = -(erp / delta_t) * row->get_pos();
    row->m_big_dirt = 0.0f;
}

// The led body's moment of inertia about the unit axis a; its inverse-inertia lanes are all positive.
float inertia_about(const rigid_body* rb, const math::Dir3& a)
{
    const float ax = math::Dot(a, rb->m_mat.x);
    const float ay = math::Dot(a, rb->m_mat.y);
    const float az = math::Dot(a, rb->m_mat.z);
    return (ax * ax / rb->m_inv_inertia.v.x + ay * ay / rb->m_inv_inertia.v.y) +
           az * az / rb->m_inv_inertia.v.z;
}

float length(const math::Dir3& v)
{
    return phys_sqrt(math::AbsSquared(v));
}
} // namespace

void rigid_body_constraint_custom_path::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    constexpr float psn_spring_k = 50.0f;
    constexpr float psn_spring_d = 12.0f;

    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    // The springs scale with the led body's mass and inertia: a body that has none in some lane (fixed,
    // or locked about an axis) gets no row that would divide by it.
    const bool has_mass = b1->m_inv_mass > 0.0f;
    const bool has_inertia =
        b1->m_inv_inertia.v.x > 0.0f && b1->m_inv_inertia.v.y > 0.0f && b1->m_inv_inertia.v.z > 0.0f;

    const math::Dir3 x1 = b1->m_mat.x;
    const math::Dir3 z1 = b1->m_mat.z;
    const math::Dir3 y2 = b2->m_mat.y;

    if (has_mass)
    {
        // Only the carrier's origin is the target: the rows pull along the world's axes, never along z.
        const math::Dir3 r1 = b1_r_loc * b1->m_mat;
        const math::Dir3 zero = math::Dir3_Zero();
        const float m = 1.0f / b1->m_inv_mass;
        const float k = psn_spring_k * m;
        const float d = psn_spring_d * m;
        const math::Dir3 dirs[2] = {math::Dir3(1.0f, 0.0f, 0.0f), math::Dir3(0.0f, 1.0f, 0.0f)};
        for (int i = 0; i < 2; ++i)
        {
            pulse_sum_normal* row = psys->create_pulse_sum<pulse_sum_normal>();
            if (row == nullptr)
                continue; // the scratch is full: the sub-step goes without this row
            row->set(b1, r1, b2, zero, dirs[i], &m_list_psc[i], zero);
            row->m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
            row->m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
            row->m_pulse_limit_ratio = 0.0f;
            row->m_pulse_parent = nullptr;
            make_soft(row, k, d, delta_t);
        }
    }

    if (!has_inertia)
        return;

    {
        constexpr float psa_spring_k = 100.0f;
        constexpr float psa_spring_d = 5.0f;
        // The heading: x kept perpendicular to the carrier's y; with x along that y there is no heading.
        math::Dir3 u = x1 - y2 * math::Dot(x1, y2);
        const float l = length(u);
        if (l > 0.0001f)
        {
            u = math::Dir3(u.v.x / l, u.v.y / l, u.v.z / l);
            const math::Dir3 a = math::Cross(y2, u);
            const float inertia = inertia_about(b1, a);
            pulse_sum_angular* row = psys->create_pulse_sum<pulse_sum_angular>();
            if (row != nullptr)
            {
                row->set(b1, x1, b2, u, a, &m_list_psc[2]);
                row->m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
                row->m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
                make_soft(row, psa_spring_k * inertia, psa_spring_d * inertia, delta_t);
            }
        }
    }

    {
        constexpr float psa_spring_k = 100.0f;
        constexpr float psa_spring_d = 5.0f;
        // The tilt stop: a reference 60 degrees from z toward the world's up, which the row may only turn
        // back toward the up. Upright or upside down there is no tilt direction.
        const math::Dir3 up(0.0f, 0.0f, 1.0f);
        const math::Dir3 w = up - z1 * z1.v.z;
        const float l = length(w);
        if (l >= 0.0001f)
        {
            const math::Dir3 t = 0.5f * z1 + (0.866025388f / l) * w;
            const math::Dir3 a = 1.15470052f * math::Cross(t, z1);
            const float inertia = inertia_about(b1, a);
            pulse_sum_angular* row = psys->create_pulse_sum<pulse_sum_angular>();
            if (row != nullptr)
            {
                row->set(b1, t, b2, up, a, &m_list_psc[3]);
                row->m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
                row->m_pulse_sum_max = 0.0f;
                make_soft(row, psa_spring_k * inertia, psa_spring_d * inertia, delta_t);
            }
        }
    }
}
