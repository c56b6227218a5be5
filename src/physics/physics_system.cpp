// The world: its requirements, its layout in the owner's buffer, its settings, and the creation, counting
// and destruction of bodies and constraints.
#include "physics/physics_system.h"

#include "physics/physics_system_internal.h"

#include <cmath>
#include <new>
#include <type_traits>

// Builds the single physics world and serves the owner's calls on it through one shared pointer.
// phys_init has create_inst lay the world out in the manager's heap and publish it here. Nearly
// all the phys_sys functions then dereference this pointer unchecked, so phys_init must have
// succeeded before they are called. Each body and constraint kind has its own pool: creation takes
// a slot, readies it and ties it to its two bodies, and destruction returns the slot to that same
// pool. Constraints hold plain pointers to their bodies, so destroying a body first sweeps the
// constraint pools for those that name it.
physics_system* g_physics_system;
// Static storage starts all three hooks as null, so the phys_prof_* helpers do nothing until the
// owner installs some.
phys_proftimer_callbacks g_phys_proftimer_callbacks;
// Kept outside the world, like the profiling hooks, so it can be set before phys_init and survives
// a new world.
phys_cpi_params_callback g_phys_cpi_params_callback = nullptr;

// Sets defaults only. The pools have no memory manager yet, so the world cannot hand out slots
// until allocate_buffer has bound them.
physics_system::physics_system()
    : m_flags(0), m_outside_sub_delta_t(0.0f), m_psc_visit_counter(0), m_collision_callback(nullptr),
      m_max_delta_t(0.051282052f), m_max_vel_iters(8), m_max_vel_pos_iters(4), m_solver_memory_high(0),
      m_solver_buffer(nullptr), m_solver_buffer_size(0), m_constraint_solver()
{
    m_environment_rigid_body.set();
}

// Takes the record and both contact-point buffers from the heap first and constructs the world
// last, so a failure has no object to tear down and only the heap cursor to restore. The pools
// keep the address of pmm, which must therefore outlive the world.
physics_system* physics_system::allocate_buffer(phys_mem_info& pmi, phys_memory_manager_new& pmm)
{
    phys_memory_heap& heap = pmm.m_allocater;
    char* const mark = heap.m_buffer_cur;
    char* record = heap.allocate(static_cast<int>(sizeof(physics_system)), alignof(physics_system), "physics_system");
    // A negative size counts as zero, and the same clamped value goes to the allocations and to
    // the buffers' set calls, so they agree on the length.
    const int cpb_size = pmi.m_contact_point_buffer_size > 0 ? pmi.m_contact_point_buffer_size : 0;
    // Each allocation is tried only if the one before it succeeded, so the single test of cpb2
    // covers all three.
    char* cpb1 = record ? heap.allocate(cpb_size, 1, "contact_point_buffer_1") : nullptr;
    char* cpb2 = cpb1 ? heap.allocate(cpb_size, 1, "contact_point_buffer_2") : nullptr;
    if (!cpb2)
    {
        // A manager too small for the world's own blocks starts no world and keeps its room.
        heap.m_buffer_cur = mark;
        return nullptr;
    }
    physics_system* ps = ::new (static_cast<void*>(record)) physics_system;
    ps->m_list_user_rigid_body.m_pmm = &pmm;
    ps->m_list_rigid_body.m_pmm = &pmm;
    // The lambda is generic because each pool has a different element type. A new constraint pool
    // must be added to phys_for_each_constraint_pool, or it gets no manager here and is passed
    // over by destroy_all_constraint.
    phys_for_each_constraint_pool(ps, [&pmm](auto& pool) { pool.m_pmm = &pmm; });
    ps->m_contact_point_buffer_1.set(cpb1, cpb_size);
    ps->m_contact_point_buffer_2.set(cpb2, cpb_size);
    return ps;
}

// The global is overwritten even on failure, so a failed call leaves it null whatever world was
// there before. The solver's init runs only once a world exists.
physics_system* physics_system::create_inst(phys_mem_info& pmi, phys_memory_manager_new& pmm)
{
    g_physics_system = allocate_buffer(pmi, pmm);
    if (g_physics_system)
        phys_constraint_solver_multithreaded::init();
    return g_physics_system;
}

bool phys_sys::setup_mem_info(const phys_mem_info& pmi, phys_memory_pool_info_list* list)
{
    // Room for all the entries is checked before the first add, so a refused list is left
    // untouched. The 15 must equal the number of add calls below: with 14 places left nothing is
    // appended, with 15 the list is filled exactly.
    if (list->m_list_pmpi_count + 15 > PHYS_MEMORY_POOL_INFO_COUNT)
        return false;
    constexpr int A = PHYS_SLOT_ALIGNMENT;
    // The last argument is false for the blocks allocate_buffer takes itself, the record and the
    // two buffers, and true for the pools' slots.
    list->add(static_cast<int>(sizeof(physics_system)), alignof(physics_system), 1, false);
    list->add(phys_free_list<user_rigid_body>::slot_size(), A, pmi.m_num_user_rigid_body, true);
    list->add(phys_free_list<rigid_body>::slot_size(), A, pmi.m_num_rigid_body, true);
    list->add(phys_free_list<rigid_body_constraint_contact>::slot_size(), A, pmi.m_num_rbc_contact, true);
    // One entry for each of the two buffers: a size of 4096 asks for 8192 bytes in all.
    list->add(pmi.m_contact_point_buffer_size, 1, 1, false);
    list->add(pmi.m_contact_point_buffer_size, 1, 1, false);
    list->add(phys_free_list<rigid_body_constraint_point>::slot_size(), A, pmi.m_num_rbc_point, true);
    list->add(phys_free_list<rigid_body_constraint_hinge>::slot_size(), A, pmi.m_num_rbc_hinge, true);
    list->add(phys_free_list<rigid_body_constraint_distance>::slot_size(), A, pmi.m_num_rbc_dist, true);
    list->add(phys_free_list<rigid_body_constraint_ragdoll>::slot_size(), A, pmi.m_num_rbc_ragdoll, true);
    list->add(phys_free_list<rigid_body_constraint_wheel>::slot_size(), A, pmi.m_num_rbc_wheel, true);
    list->add(phys_free_list<rigid_body_constraint_custom_orientation>::slot_size(), A,
              pmi.m_num_rbc_custom_orientation, true);
    list->add(phys_free_list<rigid_body_constraint_custom_path>::slot_size(), A, pmi.m_num_rbc_custom_path, true);
    list->add(phys_free_list<rigid_body_constraint_angular_actuator>::slot_size(), A, pmi.m_num_rbc_angular_actuator,
              true);
    list->add(phys_free_list<rigid_body_constraint_upright>::slot_size(), A, pmi.m_num_rbc_upright, true);
    return true;
}

// The result is dropped, so the owner learns of a failure only by finding g_physics_system null.
void phys_sys::phys_init(phys_mem_info& pmi, phys_memory_manager_new& pmm) { physics_system::create_inst(pmi, pmm); }

// A refused value leaves the earlier limit in force. With the default of about 0.0513,
// phys_sub_step_count turns a delta_t of 0.1 into 2 steps of 0.05: the ratio 1.95 truncates to 1,
// one step would be too long, so one more is added.
void phys_sys::set_max_delta_t(float max_delta_t)
{
    // A step that is not finite and positive would make the frame's sub-step count meaningless.
    if (std::isfinite(max_delta_t) && max_delta_t > 0.0f)
        g_physics_system->m_max_delta_t = max_delta_t;
}
void phys_sys::set_v_tol(int max_vel_iters) { g_physics_system->m_max_vel_iters = max_vel_iters; }
void phys_sys::set_collision_callback(void (*callback)()) { g_physics_system->m_collision_callback = callback; }
void phys_sys::set_cpi_params_callback(phys_cpi_params_callback callback) { g_phys_cpi_params_callback = callback; }
// The struct is copied, so the caller's need not live on. All three hooks are replaced together,
// and a null one switches that hook off.
void phys_sys::set_phys_proftimer_callbacks(const phys_proftimer_callbacks& callbacks)
{
    g_phys_proftimer_callbacks = callbacks;
}
// Only the address and size are stored. The memory stays the caller's and must remain valid until
// it is replaced or nullified.
void phys_sys::solver_memory_buffer_set(void* buffer, int size)
{
    g_physics_system->m_solver_buffer = buffer;
    g_physics_system->m_solver_buffer_size = size;
}
void phys_sys::solver_memory_buffer_nullify()
{
    g_physics_system->m_solver_buffer = nullptr;
    g_physics_system->m_solver_buffer_size = 0;
}

void phys_sys::phys_frame_advance(float delta_t) { g_physics_system->frame_advance(delta_t); }

namespace
{
template <typename T> T* create_constraint(phys_free_list<T>& pool, rigid_body* b1, rigid_body* b2)
{
    T* rbc = pool.add(0, nullptr);
    if (rbc)
        rbcint::set(rbc, b1, b2);
    return rbc;
}

// The destructor has to run before remove, since a returned slot may be given out again. For
// trivially destructible kinds that branch is not compiled at all.
template <typename T> void destroy_constraint(phys_free_list<T>& pool, T* rbc)
{
    if (!rbc)
        return;
    if constexpr (!std::is_trivially_destructible_v<T>)
        rbc->~T();
    pool.remove(rbc);
}
} // namespace

// No field is set here, so the caller must fill in the body before it takes part in a step.
rigid_body* phys_sys::create_rigid_body(int) { return g_physics_system->m_list_rigid_body.add(0, nullptr); }
user_rigid_body* phys_sys::create_user_rigid_body(int)
{
    return g_physics_system->m_list_user_rigid_body.add(0, nullptr);
}

rigid_body_constraint_point* phys_sys::create_rbc_point(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_point* rbc = g_physics_system->m_list_rbc_point.add(0, nullptr);
    if (!rbc)
        return nullptr;
    // A reused slot still holds its last constraint's caches; without the reset this joint would
    // start from another pair's history. The count must match the length of the array.
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 3);
    rbc->m_stress = 0.0f;
    rbc->m_spring_k = 0.0f;
    rbc->m_damp_k = 0.0f;
    rbc->m_spring_enabled = false;
    // Records the two bodies, which destroy_all_constraint later compares to find this constraint.
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_hinge* phys_sys::create_rbc_hinge(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_hinge* rbc = g_physics_system->m_list_rbc_hinge.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_ps_cache, 8);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_distance* phys_sys::create_rbc_dist(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_distance* rbc = g_physics_system->m_list_rbc_dist.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 3);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_ragdoll* phys_sys::create_rbc_ragdoll(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_ragdoll* rbc = g_physics_system->m_list_rbc_ragdoll.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 10);
    rbc->m_flags = 0;
    // Starts at zero so that limits left in the slot by an earlier ragdoll are not counted as this
    // one's.
    rbc->m_joint_limits_count = 0;
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_wheel* phys_sys::create_rbc_wheel(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_wheel* rbc = g_physics_system->m_list_rbc_wheel.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 4);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_angular_actuator* phys_sys::create_rbc_angular_actuator(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_angular_actuator* rbc = g_physics_system->m_list_rbc_angular_actuator.add(0, nullptr);
    if (!rbc)
        return nullptr;
    // One cache for each of the three rows that setup_constraint builds. Power, targets and
    // m_enabled are left to the constraint's own set(), to be called before the next step.
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 3);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_upright* phys_sys::create_rbc_upright(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_upright* rbc = g_physics_system->m_list_rbc_upright.add(0, nullptr);
    if (!rbc)
        return nullptr;
    // A slot comes back as its last user left it: the keeper starts disabled and with nothing measured,
    // for the owner to give it its axes and enable it.
    const math::Dir3 zero(0.0f, 0.0f, 0.0f);
    rbc->m_b1_forward_axis_loc = zero;
    rbc->m_b1_right_axis_loc = zero;
    rbc->m_b1_up_axis_loc = zero;
    rbc->m_b1_lean_axis_loc = zero;
    rbc->m_b2_up_axis_loc = zero;
    rbc->m_last_t_vel = zero;
    rbc->m_last_a_vel = zero;
    rbc->m_avg_side_force = 0.0f;
    rbc->m_avg_normal_force = 0.0f;
    rbc->m_lean_angle_calc_delta_t = 0.0f;
    rbc->m_lean_angle = 0.0f;
    rbc->m_lean_angle_multiplier = 0.0f;
    rbc->m_max_lean_angle = 0.0f;
    rbc->m_moving_average_total_time = 0.0f;
    rbc->m_enabled = false;
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 1);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_custom_orientation* phys_sys::create_rbc_custom_orientation(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_custom_orientation* rbc = g_physics_system->m_list_rbc_custom_orientation.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_ps_cache_list, 4);
    // Starts inactive, with both strengths at a default of 100 that the owner may overwrite.
    rbc->m_active = false;
    rbc->m_no_orientation_correction = false;
    rbc->m_torque_resistance = 100.0f;
    rbc->m_upright_strength = 100.0f;
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_custom_path* phys_sys::create_rbc_custom_path(rigid_body* b1, rigid_body* b2, int)
{
    rigid_body_constraint_custom_path* rbc = g_physics_system->m_list_rbc_custom_path.add(0, nullptr);
    if (!rbc)
        return nullptr;
    pulse_sum_cache_reset(rbc->m_list_psc, 4);
    rbcint::set(rbc, b1, b2);
    return rbc;
}

rigid_body_constraint_contact* phys_sys::create_rbc_contact(rigid_body* b1, rigid_body* b2, int)
{
    physics_system* ps = g_physics_system;
    const rigid_body_pair_key key(b1, b2);
    // An existing contact comes back unchanged: after a call with (A, B), a call with (B, A)
    // returns the same object, its b1 still A.
    if (rigid_body_constraint_contact* found = ps->m_search_tree_rbc_contact.find(key))
        return found;
    rigid_body_constraint_contact* rbc = create_constraint(ps->m_list_rbc_contact, b1, b2);
    // Entered in the tree only when the pool gave a slot, so an exhausted pool leaves no null
    // entry to be found later.
    if (rbc)
        ps->m_search_tree_rbc_contact.add(key, rbc);
    return rbc;
}

// This body is a member of the world record, not a pool slot, so it must not be passed to destroy.
rigid_body* phys_sys::get_environment_rigid_body() { return &g_physics_system->m_environment_rigid_body; }

void phys_sys::destroy(rigid_body* rb)
{
    // Constraints go first, while rb is still a live body; otherwise they would be left pointing
    // at a freed slot.
    destroy_all_constraint(rb);
    g_physics_system->m_list_rigid_body.remove(rb);
}
// The overload, and with it the pool, is picked by the pointer's static type. A user body held as
// a plain rigid_body* would go to the wrong pool, so keep its own type when destroying it.
void phys_sys::destroy(user_rigid_body* urb)
{
    destroy_all_constraint(urb);
    g_physics_system->m_list_user_rigid_body.remove(urb);
}
void phys_sys::destroy(rigid_body_constraint_point* rbc) { destroy_constraint(g_physics_system->m_list_rbc_point, rbc); }
void phys_sys::destroy(rigid_body_constraint_hinge* rbc) { destroy_constraint(g_physics_system->m_list_rbc_hinge, rbc); }
void phys_sys::destroy(rigid_body_constraint_distance* rbc) { destroy_constraint(g_physics_system->m_list_rbc_dist, rbc); }
void phys_sys::destroy(rigid_body_constraint_ragdoll* rbc)
{
    destroy_constraint(g_physics_system->m_list_rbc_ragdoll, rbc);
}
void phys_sys::destroy(rigid_body_constraint_wheel* rbc) { destroy_constraint(g_physics_system->m_list_rbc_wheel, rbc); }
void phys_sys::destroy(rigid_body_constraint_angular_actuator* rbc)
{
    destroy_constraint(g_physics_system->m_list_rbc_angular_actuator, rbc);
}
void phys_sys::destroy(rigid_body_constraint_upright* rbc)
{
    destroy_constraint(g_physics_system->m_list_rbc_upright, rbc);
}
void phys_sys::destroy(rigid_body_constraint_custom_orientation* rbc)
{
    destroy_constraint(g_physics_system->m_list_rbc_custom_orientation, rbc);
}
void phys_sys::destroy(rigid_body_constraint_custom_path* rbc)
{
    destroy_constraint(g_physics_system->m_list_rbc_custom_path, rbc);
}

void phys_sys::destroy_all_constraint(rigid_body* rb)
{
    // A constraint may have a null side, so without this test a null rb would match and destroy
    // such constraints.
    if (!rb)
        return;
    // Visits every live constraint of every kind, so the cost grows with the whole world's
    // constraints and not with this body's.
    phys_for_each_constraint_pool(g_physics_system, [rb](auto& pool) {
        for (auto it = pool.begin(); it != pool.end();)
        {
            auto* rbc = *it;
            // The iterator moves on before the destroy, because afterwards the current slot no
            // longer belongs to the list.
            it = it.next_after_remove();
            if (rbc->b1 == rb || rbc->b2 == rb)
                destroy_constraint(pool, rbc);
        }
    });
}

// User bodies are counted separately below, and the environment body appears in neither count.
int phys_sys::get_rigid_body_alloc_count() { return g_physics_system->m_list_rigid_body.get_count(); }
int phys_sys::get_user_rigid_body_alloc_count() { return g_physics_system->m_list_user_rigid_body.get_count(); }
int phys_sys::get_rbc_point_alloc_count() { return g_physics_system->m_list_rbc_point.get_count(); }
int phys_sys::get_rbc_hinge_alloc_count() { return g_physics_system->m_list_rbc_hinge.get_count(); }
int phys_sys::get_rbc_dist_alloc_count() { return g_physics_system->m_list_rbc_dist.get_count(); }
int phys_sys::get_rbc_ragdoll_alloc_count() { return g_physics_system->m_list_rbc_ragdoll.get_count(); }
int phys_sys::get_rbc_wheel_alloc_count() { return g_physics_system->m_list_rbc_wheel.get_count(); }
int phys_sys::get_rbc_angular_actuator_alloc_count()
{
    return g_physics_system->m_list_rbc_angular_actuator.get_count();
}
int phys_sys::get_rbc_upright_alloc_count() { return g_physics_system->m_list_rbc_upright.get_count(); }
// Counts pairs, not creation calls, since asking again for a pair that has a contact takes no new
// slot.
int phys_sys::get_rbc_contact_alloc_count() { return g_physics_system->m_list_rbc_contact.get_count(); }
int phys_sys::get_rbc_custom_orientation_alloc_count()
{
    return g_physics_system->m_list_rbc_custom_orientation.get_count();
}
int phys_sys::get_rbc_custom_path_alloc_count() { return g_physics_system->m_list_rbc_custom_path.get_count(); }
