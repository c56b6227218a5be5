// The frame and its sub-steps: prediction, the owner's collision, the contact purge and priority sort,
// partitions, the solver, and the user bodies' moves.
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"

#include "core/kx_float4.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace
{
// The base library is told the solver works in scratch memory for exactly as long as it does.
struct scratchpad_lock
{
    scratchpad_lock() { kxScratchpadLocked = 1; }
    ~scratchpad_lock() { kxScratchpadLocked = 0; }
    scratchpad_lock(const scratchpad_lock&) = delete;
    scratchpad_lock& operator=(const scratchpad_lock&) = delete;
};

bool is_dynamic(const rigid_body* rb) { return rb && !(rb->m_flags & (RB_FLAG_ENVIRONMENT | RB_FLAG_USER)); }

// The contacts relinked by priority through a pointer array carved from the scratch; when the scratch
// cannot hold the array the contacts keep their list order.
void priority_sort(physics_system* ps)
{
    using pool_t = phys_free_list<rigid_body_constraint_contact>;
    pool_t& pool = ps->m_list_rbc_contact;
    const int count = pool.get_count();
    if (count < 4)
        return;
    phys_memory_heap scratch;
    scratch.set(ps->m_solver_buffer, ps->m_solver_buffer_size);
    auto** list = scratch.carve<rigid_body_constraint_contact*>(count, "priority sort");
    if (!list)
        return;
    int i = 0;
    for (rigid_body_constraint_contact* rbc : pool)
        list[i++] = rbc;
    merge_sort(list, count);
    pool_t::T_internal* prev = nullptr;
    for (i = 0; i < count; ++i)
    {
        auto* slot = reinterpret_cast<pool_t::T_internal*>(list[i]);
        slot->m_prev_T_internal = prev;
        if (prev)
            prev->m_next_T_internal = slot;
        else
            pool.m_first_allocated_slot = slot;
        prev = slot;
    }
    prev->m_next_T_internal = nullptr;
}
} // namespace

void physics_system::frame_advance(float delta_t)
{
    // Force sums are divided by the frame's time and user bodies aim at their dictators over it: a frame of
    // no time, or of a time that is not finite, would corrupt every body, so it changes nothing.
    if (!std::isfinite(delta_t) || delta_t <= 0.0f)
        return;
    const int n = phys_sub_step_count(delta_t, m_max_delta_t);
    const float h = delta_t / static_cast<float>(n);

    for (rigid_body* rb : m_list_rigid_body)
    {
        rb->m_force_sum.v.x /= delta_t;
        rb->m_force_sum.v.y /= delta_t;
        rb->m_force_sum.v.z /= delta_t;
        rb->m_torque_sum.v.x /= delta_t;
        rb->m_torque_sum.v.y /= delta_t;
        rb->m_torque_sum.v.z /= delta_t;
    }
    for (user_rigid_body* urb : m_list_user_rigid_body)
        nuge::calc_velocities(urb->m_mat, *urb->m_dictator, delta_t, &urb->m_t_vel, &urb->m_a_vel);
    phys_for_each_constraint_pool(this, [delta_t](auto& pool) {
        for (auto* rbc : pool)
            rbc->outer_prolog_update(delta_t);
    });

    for (int step = 0; step < n; ++step)
        time_step(h, step + 1 == n);

    for (rigid_body* rb : m_list_rigid_body)
    {
        rb->m_force_sum = math::Dir3_Zero();
        rb->m_torque_sum = math::Dir3_Zero();
    }
    phys_for_each_constraint_pool(this, [delta_t](auto& pool) {
        for (auto* rbc : pool)
            rbc->outer_epilog_update(delta_t);
    });
}

void physics_system::time_step(float outside_delta_t, bool last_step)
{
    m_outside_sub_delta_t = outside_delta_t;
    phys_prof_start(phys_proftimer_phys_collision_total);
    for (rigid_body* rb : m_list_rigid_body)
        rb->m_flags |= RB_FLAG_IN_STEP;
    for (user_rigid_body* urb : m_list_user_rigid_body)
        urb->m_flags |= RB_FLAG_IN_STEP;
    m_flags |= PHYS_WORLD_FLAG_COLLISION;
    phys_prof_start(phys_proftimer_phys_collision_prolog);
    for (rigid_body* rb : m_list_rigid_body)
        rigid_body_predict(rb, outside_delta_t);
    for (user_rigid_body* urb : m_list_user_rigid_body)
        user_rigid_body_predict(urb, outside_delta_t);
    phys_prof_stop(phys_proftimer_phys_collision_prolog);
    if (m_collision_callback)
        m_collision_callback();
    m_flags &= ~PHYS_WORLD_FLAG_COLLISION;

    // A contact that got no points this sub-step is over; one between bodies none of which is dynamic
    // would join no partition and is dropped with them.
    phys_prof_start(phys_proftimer_phys_rbc_contact_purge);
    for (auto it = m_list_rbc_contact.begin(); it != m_list_rbc_contact.end();)
    {
        rigid_body_constraint_contact* rbc = *it;
        it = it.next_after_remove();
        if (rbc->current_point_pair_count() == 0 || (!is_dynamic(rbc->b1) && !is_dynamic(rbc->b2)))
        {
            rbc->~rigid_body_constraint_contact();
            m_list_rbc_contact.remove(rbc);
        }
    }
    phys_prof_stop(phys_proftimer_phys_rbc_contact_purge);
    phys_prof_stop(phys_proftimer_phys_collision_total);
    phys_prof_count(phys_profcounter_total_rigid_bodies, m_list_rigid_body.get_count());

    phys_prof_start(phys_proftimer_phys_priority_sort);
    priority_sort(this);
    phys_prof_stop(phys_proftimer_phys_priority_sort);

    phys_prof_start(phys_proftimer_phys_generate_partitions);
    phys_constraint_solver_multithreaded::list_constraint_solver list_cs{&m_constraint_solver};
    m_constraint_solver.m_first_partition_head = nullptr;
    m_constraint_solver.m_total_cpu_cost = 0;
    m_constraint_solver.m_solver_memory_allocater.set(m_solver_buffer, m_solver_buffer ? m_solver_buffer_size : 0);
    int next_psc_visit_counter = 0;
    generate_partitions_and_stuff(&list_cs, &next_psc_visit_counter, outside_delta_t);
    phys_prof_stop(phys_proftimer_phys_generate_partitions);

    phys_prof_start(phys_proftimer_phys_solver);
    {
        const scratchpad_lock lock;
        const int counter = phys_visit_counter_add(m_psc_visit_counter, next_psc_visit_counter);
        list_cs.process(this, counter);
        m_psc_visit_counter = counter;
    }
    phys_prof_stop(phys_proftimer_phys_solver);

    for (user_rigid_body* urb : m_list_user_rigid_body)
        urb->m_flags &= ~RB_FLAG_IN_STEP;

    phys_prof_start(phys_proftimer_phys_misc);
    for (user_rigid_body* urb : m_list_user_rigid_body)
        urb->m_mat = last_step ? *urb->m_dictator : urb->m_col_mat;
    // This sub-step's points stay readable as the previous ones; the older block takes the next points.
    std::swap(m_contact_point_buffer_1, m_contact_point_buffer_2);
    m_contact_point_buffer_1.reset();
    phys_prof_stop(phys_proftimer_phys_misc);
}
