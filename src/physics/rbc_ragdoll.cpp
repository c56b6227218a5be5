// The ragdoll joint's set-up: its anchors, its shape as a hinge or a swivel, its cone limits, its damping,
// and the pull that closes a ragdoll's gaps after it has been placed.
#include "physics/rbc_ragdoll.h"

#include "physics/rigid_body.h"

#include <cmath>

namespace
{
using math::Dir3;

// v scaled to unit length, or zero for a vector of no length.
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

// 2.5 degrees: a limit counts as reached from this far short of it.
constexpr float RAGDOLL_ACTIVE_LIMIT_ANGLE = 0.0436332263f;
constexpr float RAGDOLL_HALF_TURN = 3.14159265f;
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
