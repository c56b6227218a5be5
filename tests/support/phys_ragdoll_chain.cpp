// The ragdoll chain: its bones, entries and joints, and the measure of where its joints stand.
#include "support/phys_ragdoll_chain.h"

#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "physics/rbc_ragdoll.h"
#include "physics/rigid_body.h"
#include "support/phys_kit_env.h"

#include <cmath>

namespace
{
using math::Dir3;

Dir3 Unit(const Dir3& v)
{
    const float len = std::sqrt(math::AbsSquared(v));
    return len > 0.0f ? v * (1.0f / len) : v;
}

// v turned by the shortest rotation that carries the unit vector from onto to.
Dir3 SwingOnto(const Dir3& v, const Dir3& from, const Dir3& to)
{
    const Dir3 c = math::Cross(from, to);
    const float s = std::sqrt(math::AbsSquared(c));
    if (s < 1e-7f)
        return v;
    const Dir3 a = c * (1.0f / s);
    const float cs = math::Dot(from, to);
    // Rodrigues, with the turn's cosine and sine: v cos + (a x v) sin + a (a . v)(1 - cos).
    return v * cs + math::Cross(a, v) * s + a * (math::Dot(a, v) * (1.0f - cs));
}
} // namespace

void PhysRagdollChainAddCounts(PhysTestWorldCounts* counts, int bones)
{
    counts->bodies += bones;
    counts->ragdolls += bones; // the links and a hanger
    counts->entries += bones;
    counts->sap_nodes += bones;
    counts->sap_pairs += bones * bones;
    counts->contacts += 3 * bones; // each bone on the ground and on a few others
    counts->gjk_cache_records += bones * bones;
    if (counts->contact_point_buffer < 65536)
        counts->contact_point_buffer = 65536;
}

PhysRagdollChain::PhysRagdollChain(const PhysRagdollChainDesc& desc)
    : m_desc(desc), m_shape(desc.half_length, desc.radius)
{
}

float PhysRagdollChain::joint_offset() const
{
    return m_desc.half_length + m_desc.radius + 0.5f * m_desc.gap;
}

bool PhysRagdollChain::build()
{
    const int n = m_desc.bones;
    if (n < 1 || n > kMaxBones)
        return false;
    const float hj = joint_offset();
    const Dir3 along = m_desc.frame.z;

    // A capsule's moments, near enough for a test bone: those of the box that bounds it.
    const Dir3 sides(2.0f * m_desc.radius, 2.0f * m_desc.radius, 2.0f * (m_desc.half_length + m_desc.radius));
    Dir3 moments;
    float volume = 0.0f;
    nuge::calc_box_inertia(sides, &moments, &volume);
    const Dir3 inertia = moments * (m_desc.mass / volume);

    for (int i = 0; i < n; ++i)
    {
        rigid_body* rb = phys_sys::create_rigid_body(0);
        if (!rb)
            return false;
        math::Mat43 mat = m_desc.frame;
        mat.w = toDir3(m_desc.frame.w) + along * (2.0f * hj * static_cast<float>(i));
        rb->set(m_desc.mass, inertia, mat, math::Dir3_Zero(), math::Dir3_Zero(),
                m_desc.stable_min_contact_count);
        rb->m_gravity_acc_vec = m_desc.gravity;
        m_bones[i] = rb;

        broad_phase_info* bpi =
            PhysKitAddEntry(rb, &m_shape, m_desc.geom_id_base + static_cast<unsigned int>(i));
        if (!bpi)
            return false;
        aasap_add_node(bpi);
        m_entries[i] = bpi;
    }

    const Dir3 z(0.0f, 0.0f, 1.0f);
    const Dir3 x(1.0f, 0.0f, 0.0f);
    for (int i = 0; i + 1 < n; ++i)
    {
        rigid_body_constraint_ragdoll* j = phys_sys::create_rbc_ragdoll(m_bones[i], m_bones[i + 1], 0);
        if (!j)
            return false;
        j->set(Dir3(0.0f, 0.0f, hj), Dir3(0.0f, 0.0f, -hj));
        j->set_swivel(z, z, x, x, -m_desc.twist, m_desc.twist);
        j->add_joint_limit(z, m_desc.cone);
        j->set_damp_k(m_desc.damp_k);
        m_joints[i] = j;
    }

    if (m_desc.hang)
    {
        rigid_body* world = phys_sys::get_environment_rigid_body();
        m_hanger = phys_sys::create_rbc_ragdoll(world, m_bones[0], 0);
        if (!m_hanger)
            return false;
        // The environment's matrix is the identity: its local anchor is the world point.
        m_hanger->set(toDir3(m_desc.frame.w) - along * hj, Dir3(0.0f, 0.0f, -hj));
    }
    return true;
}

bool PhysRagdollChain::all_asleep() const
{
    for (int i = 0; i < m_desc.bones; ++i)
        if (!m_bones[i] || (m_bones[i]->m_flags & RB_FLAG_ASLEEP) == 0)
            return false;
    return true;
}

PhysRagdollChain::JointPose PhysRagdollChain::measure(int i) const
{
    const math::Mat43& m1 = m_bones[i]->m_mat;
    const math::Mat43& m2 = m_bones[i + 1]->m_mat;
    const Dir3 u1 = Unit(m1.z);
    const Dir3 u2 = Unit(m2.z);
    JointPose pose;
    pose.swing = atan2f(std::sqrt(math::AbsSquared(math::Cross(u1, u2))), math::Dot(u1, u2));
    const Dir3 r1 = SwingOnto(Unit(m1.x), u1, u2);
    const Dir3 r2 = Unit(m2.x);
    pose.twist = atan2f(math::Dot(math::Cross(r2, r1), u2), math::Dot(r2, r1));
    const float hj = joint_offset();
    const Dir3 p1 = toDir3(m1.w) + m1.z * hj;
    const Dir3 p2 = toDir3(m2.w) - m2.z * hj;
    pose.gap = std::sqrt(math::AbsSquared(p1 - p2));
    return pose;
}
