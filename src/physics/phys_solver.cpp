// The solver driver: partitions one after another, user-body copies, the constraint kinds' hooks in their
// fixed order, and each sub-step's prologs, iterations and store.
#include "physics/phys_solver.h"

#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"

#include <new>

namespace
{
// A failed carve returns null and links nothing, so the lists hold only real rows and the caller
// has to test the result.
template <typename T> T* carve_into(phys_memory_heap& heap, phys_link_list<T>& list, const char* tag)
{
    T* t = heap.carve<T>(1, tag);
    if (t)
        list.append(t);
    return t;
}

// One kind's constraints of the partition, in list order.
template <typename T, typename F> void for_each_of_kind(T* first, F&& f)
{
    // The next link is read after f returns, so f must leave rbc's own link as it found it.
    for (T* rbc = first; rbc; rbc = rbcint::get_next(rbc))
        f(rbc);
}

// Every constraint of the partition headed by h, kinds in the driver's fixed order. Each kind answers a hook
// with its own function where it has one, otherwise with the base one it inherits.
template <typename F> void for_each_constraint(const rigid_body* h, F&& f)
{
    // The order of kinds matters beyond tidiness: rows are appended to their lists as they are
    // created, and the relaxation walks those lists one row after another, so a different order
    // gives different impulses.
    const rb_inplace_partition_node& pn = h->m_partition_node;
    for_each_of_kind(pn.m_rbc_point_first, f);
    for_each_of_kind(pn.m_rbc_hinge_first, f);
    for_each_of_kind(pn.m_rbc_dist_first, f);
    for_each_of_kind(pn.m_rbc_ragdoll_first, f);
    for_each_of_kind(pn.m_rbc_wheel_first, f);
    for_each_of_kind(pn.m_rbc_angular_actuator_first, f);
    for_each_of_kind(pn.m_rbc_upright_first, f);
    for_each_of_kind(pn.m_rbc_contact_first, f);
    for_each_of_kind(pn.m_rbc_custom_orientation_first, f);
    for_each_of_kind(pn.m_rbc_custom_path_first, f);
}

template <typename F> void for_each_body(rigid_body* h, F&& f)
{
    for (rigid_body* rb = h; rb; rb = rb->m_partition_node.m_next_node)
        f(rb);
}

// A row's accumulated impulse goes to its cache per unit time, for the visit that will read it, and the
// position pass adds the row's correction.
template <typename Row> void store_scalar(Row* row, int key, float delta_t)
{
    // Dividing by the sub-step's length lets the value be reused by a sub-step of another length:
    // an impulse of 0.5 over 0.01 s is stored as 50.
    row->m_pulse_sum_cache->m_pulse_sum = row->m_pulse_sum / delta_t;
    // get_pulse_sum compares this key for equality, so an entry stored under any other key reads
    // as zero.
    row->m_pulse_sum_cache->m_visit_key = key;
    // The right side moves only after the impulse has been cached, so what the correction adds
    // later never reaches the cache.
    row->m_right_side = row->m_right_side + row->m_big_dirt;
}

void store_point(pulse_sum_point* row, int key, float delta_t)
{
    // Each axis has an entry of its own with its own key, so all three need the key; an entry left
    // without it would restart that axis from zero.
    pulse_sum_cache* c = row->m_pulse_sum_cache;
    c[0].m_pulse_sum = row->m_pulse_sum.v.x / delta_t;
    c[0].m_visit_key = key;
    c[1].m_pulse_sum = row->m_pulse_sum.v.y / delta_t;
    c[1].m_visit_key = key;
    c[2].m_pulse_sum = row->m_pulse_sum.v.z / delta_t;
    c[2].m_visit_key = key;
    row->m_right_side += row->m_big_dirt;
}

// A wheel's chain keeps the impulses of the rows it built: the side and forward rows come as a pair.
void store_wheel(pulse_sum_wheel* w, int key, float delta_t)
{
    store_scalar(&w->m_suspension, key, delta_t);
    // The walk over the normal rows in solve_constraints does not reach these rows, so this is the
    // one place where their impulses are kept for the next visit.
    if (w->m_side)
    {
        store_scalar(w->m_side, key, delta_t);
        if (w->m_fwd)
            store_scalar(w->m_fwd, key, delta_t);
    }
}

// A contact point keeps its normal and friction impulses; friction keeps its target in the position pass.
void store_contact(pulse_sum_contact* psc, int key, float delta_t)
{
    for (int i = 0; i < psc->m_list_cpi_count; ++i)
    {
        pulse_sum_contact::psc_cpi& c = psc->m_list_cpi[i];
        c.m_pulse_sum_cache[0].m_pulse_sum = c.m_pulse_sum.x / delta_t;
        c.m_pulse_sum_cache[0].m_visit_key = key;
        c.m_pulse_sum_cache[1].m_pulse_sum = c.m_pulse_sum.y / delta_t;
        c.m_pulse_sum_cache[1].m_visit_key = key;
        c.m_right_side.x = c.m_right_side.x + c.m_big_dirt;
    }
}
} // namespace

// The row returned lives until the next reset_to_user_start, that is for one sub-step, so a
// constraint must not hold on to it longer.
template <> pulse_sum_normal* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_normal>()
{
    return carve_into(m_solver_memory_allocater, m_list_pulse_sum_normal, "pulse_sum_normal");
}

template <> pulse_sum_point* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_point>()
{
    return carve_into(m_solver_memory_allocater, m_list_pulse_sum_point, "pulse_sum_point");
}

template <> pulse_sum_angular* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_angular>()
{
    return carve_into(m_solver_memory_allocater, m_list_pulse_sum_angular, "pulse_sum_angular");
}

template <> pulse_sum_wheel* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_wheel>()
{
    return carve_into(m_solver_memory_allocater, m_list_pulse_sum_wheel, "pulse_sum_wheel");
}

pulse_sum_node* pulse_sum_constraint_solver::create_pulse_sum_node()
{
    return carve_into(m_solver_memory_allocater, m_list_pulse_sum_node, "pulse_sum_node");
}

// Returns the cached impulse per unit time if it was stored for exactly this visit, and otherwise
// clears the entry. An entry stored with key 8 is returned at visit 8 but gives 0 at visit 9, so a
// constraint that missed a sub-step starts from nothing instead of an outdated impulse.
float pulse_sum_constraint_solver::get_pulse_sum(pulse_sum_cache* cache, int visit)
{
    if (cache->m_visit_key != visit)
        cache->m_pulse_sum = 0.0f;
    return cache->m_pulse_sum;
}

// Points one side of the constraint at a private copy of its user body, so that the sub-steps can
// move the copy while the real body stays put. Only one side is redirected: b2 is looked at only
// when b1 is absent or not a user body.
void pulse_sum_constraint_solver::add_urb(temp_tree* tree, temp_list* temps, restore_list* restores,
                                          rigid_body_constraint* rbc)
{
    rigid_body** slot = nullptr;
    if (rbc->b1 && (rbc->b1->m_flags & RB_FLAG_USER))
        slot = &rbc->b1;
    else if (rbc->b2 && (rbc->b2->m_flags & RB_FLAG_USER))
        slot = &rbc->b2;
    else
        return;
    user_rigid_body* real = static_cast<user_rigid_body*>(*slot);

    // Constraints on the same user body share one copy. It therefore enters temps once and is
    // advanced once per sub-step, however many constraints refer to it.
    temp_user_rigid_body* copy = tree->find(real);
    if (!copy)
    {
        copy = m_solver_memory_allocater.carve<temp_user_rigid_body>(1, "temp_user_rigid_body");
        // Without room for a copy the constraint keeps the real body, which no row moves: it reads as fixed.
        if (!copy)
            return;
        // The cast limits the assignment to the user_rigid_body part; whatever the copy type adds
        // to it is not overwritten.
        static_cast<user_rigid_body&>(*copy) = *real;
        copy->m_flags |= RB_FLAG_IN_STEP;
        tree->add(real, copy);
        temps->push_front(copy);
    }

    // Without a record to put the real body back the slot is not redirected at all.
    auto* info =
        m_solver_memory_allocater.carve<user_rigid_body_restore_info>(1, "user_rigid_body_restore_info");
    if (!info)
        return;
    // The record holds the address of the constraint's own pointer, so the constraint must stay
    // where it is until the restore. There is one record per redirected constraint, even where the
    // copy is shared.
    info->m_rbc_urb = slot;
    info->m_original_urb = real;
    *slot = copy;
    restores->push_front(info);
}

// Runs passes over all rows until the error summed in one pass is small enough or the budget is
// used up. The count is tested before it is raised, so max_iters of 4 allows up to five passes.
// The starting error is twice the limit to get the first pass going, which needs a limit above
// zero.
void pulse_sum_constraint_solver::solve_iterative(int max_iters, float max_error_sq)
{
    int iters = 0;
    float error_sq = 2.0f * max_error_sq;
    while (iters <= max_iters && error_sq > max_error_sq)
    {
        // The error is that of the latest pass alone; without the reset it could only grow and the
        // loop would always use its whole budget.
        error_sq = 0.0f;
        ++iters;
        for (pulse_sum_normal* r = m_list_pulse_sum_normal.m_first; r; r = r->m_next_link)
            r->SOLVER_apply_relaxation(error_sq, true);
        for (pulse_sum_point* r = m_list_pulse_sum_point.m_first; r; r = r->m_next_link)
            r->SOLVER_apply_relaxation(error_sq);
        for (pulse_sum_angular* r = m_list_pulse_sum_angular.m_first; r; r = r->m_next_link)
            r->SOLVER_apply_relaxation(error_sq);
        for (pulse_sum_wheel* w = m_list_pulse_sum_wheel.m_first; w; w = w->m_next_link)
            w->SOLVER_apply_relaxation(error_sq);
        // Contacts come last in a pass, so their corrections are the freshest ones when the loop
        // stops early.
        for (pulse_sum_contact* c = m_list_pulse_sum_contact.m_first; c; c = c->m_next_link)
            for (int i = 0; i < c->m_list_cpi_count; ++i)
                c->m_list_cpi[i].SOLVER_apply_relaxation(c, error_sq);
    }
}

void pulse_sum_constraint_solver::solve_constraints()
{
    const int visit = m_si.m_psc_visit_counter;
    const float dt = m_si.m_delta_t;

    predict_velocities();

    // All prologs finish before the first relaxation, so no row is relaxed while another is still
    // unprepared.
    for (pulse_sum_normal* r = m_list_pulse_sum_normal.m_first; r; r = r->m_next_link)
        r->SOLVER_solver_prolog(visit, dt);
    for (pulse_sum_point* r = m_list_pulse_sum_point.m_first; r; r = r->m_next_link)
        r->SOLVER_solver_prolog(visit, dt);
    for (pulse_sum_angular* r = m_list_pulse_sum_angular.m_first; r; r = r->m_next_link)
        r->SOLVER_solver_prolog(visit, dt);
    for (pulse_sum_wheel* w = m_list_pulse_sum_wheel.m_first; w; w = w->m_next_link)
        w->SOLVER_solver_prolog(visit, dt);
    for (pulse_sum_contact* c = m_list_pulse_sum_contact.m_first; c; c = c->m_next_link)
        for (int i = 0; i < c->m_list_cpi_count; ++i)
            c->m_list_cpi[i].SOLVER_solver_prolog(c, visit, dt);

    solve_iterative(m_si.m_max_vel_iters, m_si.m_max_vel_error_sq);

    // Storing sits between the two solves on purpose: the cache receives the velocity solve's
    // impulses, while the right sides are shifted for the position solve.
    const int key = m_si.m_next_psc_visit_counter;
    for (pulse_sum_normal* r = m_list_pulse_sum_normal.m_first; r; r = r->m_next_link)
        store_scalar(r, key, dt);
    for (pulse_sum_point* r = m_list_pulse_sum_point.m_first; r; r = r->m_next_link)
        store_point(r, key, dt);
    for (pulse_sum_angular* r = m_list_pulse_sum_angular.m_first; r; r = r->m_next_link)
        store_scalar(r, key, dt);
    for (pulse_sum_wheel* w = m_list_pulse_sum_wheel.m_first; w; w = w->m_next_link)
        store_wheel(w, key, dt);
    for (pulse_sum_contact* c = m_list_pulse_sum_contact.m_first; c; c = c->m_next_link)
        store_contact(c, key, dt);

    // This solve carries on from the impulses already accumulated, now against the shifted right
    // sides. Its extra impulses move the bodies in this sub-step but are not handed to the next
    // one.
    solve_iterative(m_si.m_max_vel_pos_iters, m_si.m_max_vel_pos_error_sq);

    integrate_bodies();
}

void phys_constraint_solver_multithreaded::init() {}

// Works through the chain of partitions given to one solver. For each, the collision hooks run
// once over the whole time T, then the N sub-steps set up, solve and integrate, and finally the
// user bodies are put back and the epilogs run.
void phys_constraint_solver_multithreaded::list_constraint_solver::process(const physics_system* psys,
                                                                           int next_visit)
{
    pulse_sum_constraint_solver& s = *m_constraint_solver;
    if (!s.m_first_partition_head)
        return;

    s.m_psys_psc_visit_counter = psys->m_psc_visit_counter;
    s.m_psys_next_psc_visit_counter = next_visit;
    s.m_psys_max_vel_iters = psys->m_max_vel_iters;
    s.m_psys_max_vel_pos_iters = psys->m_max_vel_pos_iters;

    for (rigid_body* h = s.m_first_partition_head; h; h = h->m_partition_node.m_next_partition_head)
    {
        const float T = h->m_partition_node.m_group_delta_t;
        const int one = 1;
        // Partitioning gives every partition at least one sub-step; the budgets divide by the count.
        const int N = kx_max<int, int>(h->m_partition_node.m_sub_steps, one);

        pulse_sum_constraint_solver::temp_tree tree;
        pulse_sum_constraint_solver::temp_list temps;
        pulse_sum_constraint_solver::restore_list restores;
        // Frees the previous partition's copies and records at once. That partition has already
        // restored its constraints, so none of them still points into this memory.
        s.m_solver_memory_allocater.reset();

        for_each_body(h, [](rigid_body* rb) { rb->swap_last_position(); });
        for_each_constraint(h,
                            [&](auto* rbc)
                            {
                                // The redirection comes before the same constraint's collision
                                // hook, so the hook already works with the copy.
                                s.add_urb(&tree, &temps, &restores, rbc);
                                rbc->do_collision(T);
                            });
        for_each_body(h, [](rigid_body* rb) { rb->m_flags &= ~RB_FLAG_IN_STEP; });
        for (pulse_sum_constraint_solver::temp_user_rigid_body* copy : temps)
            copy->m_flags &= ~RB_FLAG_IN_STEP;

        // What has been carved up to here, the copies and restore records included, survives the
        // sub-steps; the nodes and rows carved after this mark are reused in each of them.
        s.m_solver_memory_allocater.capture_user_start();

        // The budget is shared out by integer division: 10 iterations over 4 sub-steps give 2
        // each, and 3 over 4 give 0, which is raised to 1 below.
        const int vel_iters = s.m_psys_max_vel_iters / N;
        const int vel_pos_iters = s.m_psys_max_vel_pos_iters / N;
        s.m_si.m_max_vel_iters = kx_max<int, int>(vel_iters, one);
        s.m_si.m_max_vel_pos_iters = kx_max<int, int>(vel_pos_iters, one);
        s.m_si.m_max_vel_error_sq = PSC_MAX_VEL_ERROR_SQ;
        s.m_si.m_max_vel_pos_error_sq = PSC_MAX_VEL_POS_ERROR_SQ;
        s.m_si.m_delta_t = T / static_cast<float>(N);
        const float dt = s.m_si.m_delta_t;

        for (int i = 0; i < N; ++i)
        {
            s.m_solver_memory_allocater.reset_to_user_start();
            // The lists must be emptied together with the heap, or their links would lead into
            // memory that is about to be carved again.
            s.m_list_pulse_sum_node.remove_all();
            s.m_list_pulse_sum_normal.remove_all();
            s.m_list_pulse_sum_point.remove_all();
            s.m_list_pulse_sum_angular.remove_all();
            s.m_list_pulse_sum_wheel.remove_all();
            s.m_list_pulse_sum_contact.remove_all();

            // A body whose node does not fit sits this sub-step out: no node, so the rows read it as fixed
            // and the integration leaves it where it is.
            for_each_body(h,
                          [&](rigid_body* rb)
                          {
                              // Nodes come before any row, because a row treats a body without one
                              // as fixed. On failure m_node is cleared explicitly, since it may
                              // still hold the previous sub-step's node, whose memory is being
                              // reused.
                              pulse_sum_node* node = s.create_pulse_sum_node();
                              if (node)
                                  rbint::setup_constraint(rb, node);
                              else
                                  rb->m_node = nullptr;
                          });
            for_each_constraint(h, [&](auto* rbc) { rbc->setup_constraint(&s, dt); });

            // Each sub-step stores under the key the following one reads. From a counter of 100
            // with N of 3, the visits are 100, 101 and 102, and the last one stores under
            // next_visit. Partitions with different sub-step counts thus all end on the same key.
            s.m_si.m_psc_visit_counter = phys_visit_counter_add(s.m_psys_psc_visit_counter, i);
            s.m_si.m_next_psc_visit_counter =
                i + 1 == N ? next_visit : phys_visit_counter_add(s.m_si.m_psc_visit_counter, 1);

            s.solve_constraints();

            // The copies are advanced after the solve, so the rows set in the next sub-step read
            // their new state.
            for (pulse_sum_constraint_solver::temp_user_rigid_body* copy : temps)
                rbint::substep(copy, dt);
            for_each_constraint(h, [&](auto* rbc) { rbc->inner_update(dt); });
        }

        // The real bodies are back before the epilog hooks run, so those see the real user body
        // and not the copy. The epilogs get the whole T, unlike inner_update, which gets dt.
        for (pulse_sum_constraint_solver::user_rigid_body_restore_info* info : restores)
            info->restore();
        for_each_constraint(h, [&](auto* rbc) { rbc->epilog_vel_constraint(T); });
        for_each_body(h, [](rigid_body* rb) { rb->update_last_position(); });
    }
}
