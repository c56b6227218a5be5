/*
 * Plans, allocates and runs a rigid-body world for one test at a time. The constructor turns
 * counts into memory requirements, sizes one buffer from them and hands it to the memory manager,
 * from which starting the world then draws. Each frame borrows a separate scratch block. The
 * running world lives in library globals, which the destructor clears whichever world set them, so
 * two worlds must not overlap.
 */
#include "support/phys_world.h"

#include "physics/phys_sweep_and_prune.h"

#include <cstdlib>
#include <cstring>

namespace
{
unsigned char* AlignedBlock(int size, int alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at 16 become 112. A size of 0 or less is taken as 1.
    if (alignment < 16)
        alignment = 16;
    size_t bytes = static_cast<size_t>(size > 0 ? size : 1);
    bytes = (bytes + alignment - 1) / alignment * alignment;
    return static_cast<unsigned char*>(std::aligned_alloc(static_cast<size_t>(alignment), bytes));
}
} // namespace

PhysTestWorld::PhysTestWorld(const PhysTestWorldCounts& counts, bool start)
{
    m_pmi.m_num_rigid_body = counts.bodies;
    m_pmi.m_num_user_rigid_body = counts.user_bodies;
    m_pmi.m_contact_point_buffer_size = counts.contact_point_buffer;
    m_pmi.m_num_rbc_point = counts.points;
    m_pmi.m_num_rbc_hinge = counts.hinges;
    m_pmi.m_num_rbc_dist = counts.dists;
    m_pmi.m_num_rbc_ragdoll = counts.ragdolls;
    m_pmi.m_num_rbc_wheel = counts.wheels;
    m_pmi.m_num_rbc_angular_actuator = counts.angular_actuators;
    m_pmi.m_num_rbc_upright = counts.uprights;
    m_pmi.m_num_rbc_contact = counts.contacts;
    m_pmi.m_num_rbc_custom_orientation = counts.custom_orientations;
    m_pmi.m_num_rbc_custom_path = counts.custom_paths;
    m_bpmi.m_num_gjk_ci = counts.gjk_cache_records;
    m_bpmi.m_num_bpi = counts.entries;
    m_bpmi.m_num_bpg = counts.groups;
    m_bpmi.m_num_bpcp = counts.forced_pairs;
    m_bpmi.m_num_sap_nodes = counts.sap_nodes;
    m_bpmi.m_num_sap_active_pairs = counts.sap_pairs;
    m_scratch_size = counts.solver_buffer;
    m_scratch = AlignedBlock(m_scratch_size, 16);
    // The owner's buffer is the owner's allocation: made here, so that starting the world takes none.
    broad_phase_system_setup_mem_info(&m_bpmi, &m_list);
    // Both systems must have added their requirements to the list before calc_size totals it.
    phys_sys::setup_mem_info(m_pmi, &m_list);
    m_pmm.calc_size(m_list);
    m_buffer = AlignedBlock(m_pmm.m_memory_buffer_size, m_pmm.m_memory_buffer_alignment);
    m_pmm.set_buffer(m_buffer, m_pmm.m_memory_buffer_size);
    // The parameter hides the method's name, hence the explicit this.
    if (start)
        this->start();
}

PhysTestWorld::~PhysTestWorld()
{
    // The globals go before the memory does, so that none is left pointing into a freed world, and
    // no hook carries over to the next test.
    g_physics_system = nullptr;
    G_BPM = nullptr;
    g_axis_aligned_sweep_and_prune = nullptr;
    g_phys_proftimer_callbacks = phys_proftimer_callbacks{};
    g_phys_cpi_params_callback = nullptr;
    std::free(m_buffer);
    std::free(m_scratch);
}

void PhysTestWorld::start()
{
    broad_phase_system_init(m_bpmi, m_pmm);
    phys_sys::phys_init(m_pmi, m_pmm);
}

void PhysTestWorld::advance(float delta_t)
{
    // The solver holds the scratch only during the advance.
    phys_sys::solver_memory_buffer_set(m_scratch, m_scratch_size);
    phys_sys::phys_frame_advance(delta_t);
    phys_sys::solver_memory_buffer_nullify();
}

rigid_body* PhysTestWorld::box(float mass, const math::Dir3& sides, const math::Dir3& pos, const math::Dir3& gravity)
{
    rigid_body* rb = phys_sys::create_rigid_body(0);
    if (!rb)
        return nullptr;
    math::Dir3 moments;
    float volume = 0.0f;
    nuge::calc_box_inertia(sides, &moments, &volume);
    math::Mat43 mat = PHYS_IDENTITY_MATRIX;
    mat.w = pos;
    // Mass over volume is the density that scales the moments, so no side may be 0: a cube of side
    // 2 and mass 16 has volume 8 and factor 2.
    rb->set(mass, moments * (mass / volume), mat, math::Dir3_Zero(), math::Dir3_Zero(), 1);
    rb->m_gravity_acc_vec = gravity;
    return rb;
}

user_rigid_body* PhysTestWorld::user_body(math::Mat43* dictator)
{
    user_rigid_body* urb = phys_sys::create_user_rigid_body(0);
    // A null result, when no body could be made, is passed on to the caller.
    if (urb)
        urb->set(dictator);
    return urb;
}

PhysBodyBits PhysTestBodyBits(const rigid_body* rb)
{
    PhysBodyBits s;
    // This must precede the fields: leftover bytes in the padding would make equal bodies compare
    // as different.
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.mat = rb->m_mat;
    s.t_vel = rb->m_t_vel;
    s.a_vel = rb->m_a_vel;
    s.last_position = rb->m_last_position;
    s.stable_te = rb->m_stable_te;
    s.flags = rb->m_flags;
    return s;
}
