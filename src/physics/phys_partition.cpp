// Islands: bodies linked through constraints grouped into partitions every sub-step, each with its own
// constraint lists and sub-step count, handed to the solver smallest first.
#include "physics/physics_system.h"
#include "physics/physics_system_internal.h"

#include <cstddef>
#include <cstdint>

namespace
{
// A null side is skipped, so callers pass b1 and b2 unchecked. Fixed bodies are counted like
// moving ones, which is why their counters are zeroed before the constraints are walked.
void count_constraint(rigid_body* rb)
{
    if (rb)
        ++rb->m_constraint_count;
}

void count_contacts(rigid_body* rb, int n)
{
    if (rb)
        rb->m_contact_count += n;
}

// An empty list sums to 0.
int point_pair_sum(const phys_simple_link_list<contact_point_info>& list)
{
    int sum = 0;
    for (const contact_point_info* cpi : list)
        sum += cpi->m_point_pair_count;
    return sum;
}

// Serves the constraint types that have no overload of their own; the exact matches for wheels and
// contacts below win over this template.
template <typename T> void count_bodies(T* rbc)
{
    count_constraint(rbc->b1);
    count_constraint(rbc->b2);
}

void count_bodies(rigid_body_constraint_wheel* rbc)
{
    count_constraint(rbc->b1);
    count_constraint(rbc->b2);
    // With this bit set the wheel counts as one contact on each body, on top of being a
    // constraint.
    if (rbc->m_wheel_flags & 0x1)
    {
        count_contacts(rbc->b1, 1);
        count_contacts(rbc->b2, 1);
    }
}

// Takes the larger of the two buffers' sums, not their total: 4 pairs in one and 2 in the other
// add 4 to each body. m_constraint_count is left alone.
void count_bodies(rigid_body_constraint_contact* rbc)
{
    const int previous = point_pair_sum(rbc->m_list_contact_point_info_buffer_2);
    const int current = point_pair_sum(rbc->m_list_contact_point_info_buffer_1);
    const int n = previous > current ? previous : current;
    count_contacts(rbc->b1, n);
    count_contacts(rbc->b2, n);
}

// The larger partition absorbs the smaller; a tie goes to b1's.
void merge_partitions(rigid_body_constraint* rbc)
{
    if (!rbc->b1 || !rbc->b2)
        return;
    rigid_body* h1 = rbc->b1->m_partition_node.m_partition_head;
    rigid_body* h2 = rbc->b2->m_partition_node.m_partition_head;
    // A null head marks a fixed body, so two piles resting on the same ground stay separate
    // islands. Equal heads must stop here: merging a partition with itself would link its tail
    // back to its head, and the relabelling walk would never end.
    if (!h1 || !h2 || h1 == h2)
        return;
    // IPN_merge visits each absorbed body, so absorbing the smaller side keeps that walk short:
    // sizes 5 and 2 relabel 2 bodies.
    if (h1->m_partition_node.m_partition_size >= h2->m_partition_node.m_partition_size)
        IPN_merge(h1, h2);
    else
        IPN_merge(h2, h1);
}

// The second parameter only selects the overload by constraint type. The result is a reference to
// the list head, so distribute can write through it; a further type needs an overload here and a
// reset where the heads are set up.
rigid_body_constraint_point*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_point*)
{
    return n.m_rbc_point_first;
}
rigid_body_constraint_hinge*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_hinge*)
{
    return n.m_rbc_hinge_first;
}
rigid_body_constraint_distance*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_distance*)
{
    return n.m_rbc_dist_first;
}
rigid_body_constraint_ragdoll*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_ragdoll*)
{
    return n.m_rbc_ragdoll_first;
}
rigid_body_constraint_wheel*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_wheel*)
{
    return n.m_rbc_wheel_first;
}
rigid_body_constraint_angular_actuator*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_angular_actuator*)
{
    return n.m_rbc_angular_actuator_first;
}
rigid_body_constraint_upright*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_upright*)
{
    return n.m_rbc_upright_first;
}
rigid_body_constraint_contact*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_contact*)
{
    return n.m_rbc_contact_first;
}
rigid_body_constraint_custom_orientation*& first_of(rb_inplace_partition_node& n,
                                                    rigid_body_constraint_custom_orientation*)
{
    return n.m_rbc_custom_orientation_first;
}
rigid_body_constraint_custom_path*& first_of(rb_inplace_partition_node& n, rigid_body_constraint_custom_path*)
{
    return n.m_rbc_custom_path_first;
}

// A constraint goes to b1's partition, or b2's when b1 has none; one with no dynamic body joins none.
template <typename T> void distribute(T* rbc)
{
    // When both bodies have a head it is the same one, because merging has finished by now, so
    // trying b1 first loses nothing.
    rigid_body* head = nullptr;
    if (rbc->b1 && rbc->b1->m_partition_node.m_partition_head)
        head = rbc->b1->m_partition_node.m_partition_head;
    else if (rbc->b2)
        head = rbc->b2->m_partition_node.m_partition_head;
    if (!head)
        return;
    T*& first = first_of(head->m_partition_node, rbc);
    // Pushed at the front, so each list runs in reverse pool order.
    rbc->m_next = first;
    first = rbc;
}

// Recursive halving with an insertion merge that stops at the first element already in place; keys that
// tie never pass each other.
template <typename T, typename Before> void halving_sort(T** list, int count, Before before)
{
    if (count <= 1)
        return;
    if (count == 2)
    {
        if (before(list[1], list[0]))
        {
            T* t = list[0];
            list[0] = list[1];
            list[1] = t;
        }
        return;
    }
    // An odd count leaves the extra element in the second half: 5 splits into 2 and 3.
    const int half = count / 2;
    halving_sort(list, half, before);
    halving_sort(list + half, count - half, before);
    for (int i = half; i < count; ++i)
    {
        // Both halves are sorted, so once an element of the second half is in place all later ones
        // are too. For 1 4 | 2 3, the 2 and then the 3 each move past the 4; for 1 2 | 3 4 a
        // single comparison ends the merge.
        if (!before(list[i], list[i - 1]))
            return;
        for (int j = i; j > 0 && before(list[j], list[j - 1]); --j)
        {
            T* t = list[j - 1];
            list[j - 1] = list[j];
            list[j] = t;
        }
    }
}
} // namespace

// Both arguments must be heads of different partitions. The chain of b is hung behind a's tail in
// one step, then its bodies are pointed at a's head.
void IPN_merge(rigid_body* a, rigid_body* b)
{
    rb_inplace_partition_node& an = a->m_partition_node;
    rb_inplace_partition_node& bn = b->m_partition_node;
    // The old tail has to be linked before m_partition_tail is overwritten on the next line.
    an.m_partition_tail->m_partition_node.m_next_node = b;
    an.m_partition_tail = bn.m_partition_tail;
    an.m_partition_size += bn.m_partition_size;
    for (rigid_body* rb = b; rb; rb = rb->m_partition_node.m_next_node)
        rb->m_partition_node.m_partition_head = an.m_partition_head;
    bn.m_partition_tail = nullptr;
    // Size 0 is what later passes read as "not a head". b keeps its m_next_node, since it is now a
    // link in the middle of a's chain.
    bn.m_partition_size = 0;
}

// Largest first, because the hand-over pushes at the front: sizes 2, 7, 4 sort to 7, 4, 2 and the
// solver's chain then reads 2, 4, 7.
void rigid_body_island_qsort(rigid_body** list, int list_count)
{
    halving_sort(list, list_count, [](const rigid_body* a, const rigid_body* b) {
        return a->m_partition_node.m_partition_size > b->m_partition_node.m_partition_size;
    });
}

// Lowest m_solver_priority first; contacts of equal priority keep their order.
void merge_sort(rigid_body_constraint_contact** list, int list_count)
{
    halving_sort(list, list_count, [](const rigid_body_constraint_contact* a, const rigid_body_constraint_contact* b) {
        return a->m_solver_priority < b->m_solver_priority;
    });
}

// Rebuilds the islands from nothing: reset, merge, set up the heads, distribute, hand over. The
// visit counter is only ever raised, and the solver's chain and cost are added to, so the caller
// must give all three their starting values.
void physics_system::generate_partitions_and_stuff(phys_constraint_solver_multithreaded::list_constraint_solver* list_cs,
                                                   int* next_psc_visit_counter, float outside_delta_t)
{
    auto reset_fixed = [](rigid_body* rb) {
        rb->m_constraint_count = 0;
        rb->m_contact_count = 0;
        rb->m_partition_node.m_partition_head = nullptr;
    };
    reset_fixed(&m_environment_rigid_body);
    for (user_rigid_body* urb : m_list_user_rigid_body)
        reset_fixed(urb);
    int head_count = 0;
    for (rigid_body* rb : m_list_rigid_body)
    {
        rb->m_constraint_count = 0;
        rb->m_contact_count = 0;
        // Each moving body starts as an island of one, so a body without constraints still reaches
        // the solver.
        rb->m_partition_node.m_partition_head = rb;
        rb->m_partition_node.m_partition_tail = rb;
        rb->m_partition_node.m_next_node = nullptr;
        rb->m_partition_node.m_partition_size = 1;
    }

    // All pools are merged before anything is distributed: a constraint hung on a head that is
    // absorbed later would drop out of the solver's view.
    phys_for_each_constraint_pool(this, [](auto& pool) {
        for (auto* rbc : pool)
        {
            count_bodies(rbc);
            merge_partitions(rbc);
        }
    });

    for (rigid_body* rb : m_list_rigid_body)
    {
        rb_inplace_partition_node& n = rb->m_partition_node;
        if (n.m_partition_size <= 0)
            continue;
        ++head_count;
        n.m_rbc_point_first = nullptr;
        n.m_rbc_hinge_first = nullptr;
        n.m_rbc_dist_first = nullptr;
        n.m_rbc_ragdoll_first = nullptr;
        n.m_rbc_wheel_first = nullptr;
        n.m_rbc_angular_actuator_first = nullptr;
        n.m_rbc_upright_first = nullptr;
        n.m_rbc_contact_first = nullptr;
        n.m_rbc_custom_orientation_first = nullptr;
        n.m_rbc_custom_path_first = nullptr;
        n.m_group_delta_t = outside_delta_t;
        // The smallest m_max_delta_t in the island sets the sub-step count for all its bodies. The
        // search starts from the head's own value because the walk begins at the next node.
        float dt_min = rb->m_max_delta_t;
        for (rigid_body* b = n.m_next_node; b; b = b->m_partition_node.m_next_node)
            if (b->m_max_delta_t < dt_min)
                dt_min = b->m_max_delta_t;
        n.m_sub_steps = phys_sub_step_count(n.m_group_delta_t, dt_min);
        if (n.m_sub_steps > *next_psc_visit_counter)
            *next_psc_visit_counter = n.m_sub_steps;
    }

    phys_for_each_constraint_pool(this, [](auto& pool) {
        for (auto* rbc : pool)
            distribute(rbc);
    });

    pulse_sum_constraint_solver* solver = list_cs->m_constraint_solver;
    // An island's cost is its body count.
    auto hand_over = [solver](rigid_body* head) {
        phys_prof_count(phys_profcounter_total_solver_islands, 1);
        head->m_partition_node.m_next_partition_head = solver->m_first_partition_head;
        solver->m_first_partition_head = head;
        solver->m_total_cpu_cost += head->m_partition_node.m_partition_size;
    };

    // The heads sorted through a pointer array carved from the scratch; without room for it they are
    // handed over in body-list order.
    rigid_body** list = nullptr;
    if (head_count > 0)
    {
        // The heap record is local, so nothing stays reserved in m_solver_buffer afterwards. The
        // array overwrites what lay at the buffer's start and is needed only until the hand-over
        // loop ends.
        phys_memory_heap scratch;
        scratch.set(m_solver_buffer, m_solver_buffer_size);
        list = scratch.carve<rigid_body*>(head_count, "island sort");
    }
    if (list)
    {
        int i = 0;
        // The same size test that counted the heads, with no merge in between, so exactly
        // head_count entries are filled.
        for (rigid_body* rb : m_list_rigid_body)
            if (rb->m_partition_node.m_partition_size > 0)
                list[i++] = rb;
        rigid_body_island_qsort(list, head_count);
        for (i = 0; i < head_count; ++i)
            hand_over(list[i]);
    }
    else
    {
        // Also reached with no heads at all, when it hands over nothing. Pushing at the front
        // leaves the solver's chain in reverse body-list order.
        for (rigid_body* rb : m_list_rigid_body)
            if (rb->m_partition_node.m_partition_size > 0)
                hand_over(rb);
    }
}
