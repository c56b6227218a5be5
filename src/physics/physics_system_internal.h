// The time step's own helpers: island merging and the two stable sorts.
#pragma once

#include <cstdint>

class rigid_body;
struct rigid_body_constraint_contact;

// b's partition appended to a's; both are partition heads.
void IPN_merge(rigid_body* a, rigid_body* b);
// Partition heads by size, largest first; stable.
void rigid_body_island_qsort(rigid_body** list, int list_count);
// Contacts by solver priority, smallest first; stable.
void merge_sort(rigid_body_constraint_contact** list, int list_count);
// The visit counter after count (>= 0) more visits, modulo 2^32, stepping over the value that reads as the
// fresh-cache key -1, so that months of play never make a fresh cache look visited.
inline int phys_visit_counter_add(int counter, int count)
{
    const uint32_t c = static_cast<uint32_t>(counter);
    uint64_t s = static_cast<uint64_t>(c) + static_cast<uint32_t>(count);
    if (c != 0xFFFFFFFFu && s >= 0xFFFFFFFFull)
        ++s;
    return static_cast<int>(static_cast<uint32_t>(s));
}

// Calls f on every constraint pool of the world in the one kind order all of its walks share: point,
// hinge, distance, ragdoll, wheel, angular actuator, upright, contact, custom orientation, custom path.
template <typename World, typename F> void phys_for_each_constraint_pool(World* ps, F&& f)
{
    f(ps->m_list_rbc_point);
    f(ps->m_list_rbc_hinge);
    f(ps->m_list_rbc_dist);
    f(ps->m_list_rbc_ragdoll);
    f(ps->m_list_rbc_wheel);
    f(ps->m_list_rbc_angular_actuator);
    f(ps->m_list_rbc_upright);
    f(ps->m_list_rbc_contact);
    f(ps->m_list_rbc_custom_orientation);
    f(ps->m_list_rbc_custom_path);
}

// How many equal steps of at most max_delta_t cover delta_t: the ratio truncated, at least 1, and one more
// when a step would still be longer than max_delta_t. A ratio past 2^30 is no real step count (the owner's
// mistake), and beyond it the int conversion would not be defined.
inline int phys_sub_step_count(float delta_t, float max_delta_t)
{
    constexpr float MAX_SUB_STEP_RATIO = 1073741824.0f;
    const float ratio = delta_t / max_delta_t;
    int n = 1;
    if (ratio >= MAX_SUB_STEP_RATIO)
        n = static_cast<int>(MAX_SUB_STEP_RATIO);
    else if (ratio >= 1.0f)
        n = static_cast<int>(ratio);
    if (delta_t / static_cast<float>(n) > max_delta_t)
        ++n;
    return n;
}
