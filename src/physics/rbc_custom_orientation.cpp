// The vehicle body's orientation keeper: a damper on its turning about its own x and y axes, and a tilt-
// scaled torque that brings its z axis back onto the reference body's.
#include "physics/rbc_custom_orientation.h"

#include "physics/phys_solver.h"
#include "physics/rigid_body.h"

#include <cmath>

namespace
{
bool has_node(const rigid_body* rb)
{
    return rb != nullptr && rb->m_node != nullptr;
}

void bound(pulse_sum_angular* row, float pulse_sum_min, float pulse_sum_max, float right_side)
{
    row->m_pulse_sum_min = pulse_sum_min;
    row->m_pulse_sum_max = pulse_sum_max;
    row->m_right_side = right_side;
    row->m_big_dirt = 0.0f;
    row->m_cfm = 0.0f;
}
} // namespace

void rigid_body_constraint_custom_orientation::setup_constraint(pulse_sum_constraint_solver* psys,
                                                                float delta_t)
{
    // The rows read both bodies' axes and need one side that moves.
    if (b1 == nullptr || b2 == nullptr || !(has_node(b1) || has_node(b2)))
        return;

    const math::Dir3 x1 = b1->m_mat.x;
    const math::Dir3 y1 = b1->m_mat.y;
    const math::Dir3 z1 = b1->m_mat.z;
    const math::Dir3 z2 = b2->m_mat.z;

    if (m_torque_resistance > 0.0f)
    {
        // Soft enough to act as a damper of 10 x resistance torque per unit of angular speed.
        const float c = 1.0f / (delta_t * 10.0f * m_torque_resistance);
        const math::Dir3* axes[2] = {&y1, &x1};
        for (int i = 0; i < 2; ++i)
        {
            pulse_sum_angular* row = psys->create_pulse_sum<pulse_sum_angular>();
            if (row == nullptr)
                continue; // the scratch is full: the sub-step goes without this row
            row->set(b1, z1, b2, z2, *axes[i], &m_ps_cache_list[i]);
            bound(row, -PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED, 0.0f);
            row->m_cfm = c;
            row->m_denom = row->m_denom + c;
        }
    }

    if (!m_active || !(m_upright_strength > 0.0f))
        return;

    // A level axis needs no torque; an upside-down body gets all of it.
    float p = std::fabs(x1.v.z);
    float q = std::fabs(y1.v.z);
    if (z1.v.z < 0.0f)
    {
        p = 1.0f;
        q = 1.0f;
    }

    pulse_sum_angular* about_y = psys->create_pulse_sum<pulse_sum_angular>();
    if (about_y != nullptr)
    {
        const float l = 30.0f * m_upright_strength * delta_t * p;
        about_y->set(b1, z1, b2, z2, y1, &m_ps_cache_list[2]);
        if (m_no_orientation_correction)
        {
            // Only stops the x axis from swinging further off the horizontal.
            if (x1.v.z < 0.0f)
                bound(about_y, -l, 0.0f, 0.0f);
            else
                bound(about_y, 0.0f, l, 0.0f);
        }
        else
        {
            bound(about_y, -l, l, -about_y->get_pos() / delta_t);
        }
    }

    pulse_sum_angular* about_x = psys->create_pulse_sum<pulse_sum_angular>();
    if (about_x != nullptr)
    {
        float l = 100.0f * m_upright_strength * delta_t * q;
        if (m_no_orientation_correction)
            l = 0.5f * l;
        about_x->set(b1, z1, b2, z2, x1, &m_ps_cache_list[3]);
        if (m_no_orientation_correction)
        {
            // Only stops the y axis from swinging further off the horizontal.
            if (y1.v.z > 0.0f)
                bound(about_x, -l, 0.0f, 0.0f);
            else
                bound(about_x, 0.0f, l, 0.0f);
        }
        else
        {
            bound(about_x, -l, l, -about_x->get_pos() / delta_t);
        }
    }
}
