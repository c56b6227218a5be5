// Contact point infos in the double-buffered contact memory and the contact constraint's records.
#include "physics/rbc_contact.h"

#include "physics/phys_solver.h"
#include "physics/physics_system.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

phys_memory_heap* contact_point_info::get_cpi_allocater() { return &g_physics_system->m_contact_point_buffer_1; }

contact_point_info* contact_point_info::create_cpi(int n, phys_memory_heap* heap)
{
    constexpr uintptr_t align = alignof(contact_point_info);
    static_assert(sizeof(contact_point_info) % alignof(math::Dir3) == 0);
    static_assert(alignof(pulse_sum_cache_info) <= alignof(math::Dir3));
    if (n < 0)
        return nullptr;
    const uintptr_t cur = reinterpret_cast<uintptr_t>(heap->m_buffer_cur);
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap->m_buffer_end);
    const uintptr_t start = (cur + (align - 1)) & ~(align - 1);
    const size_t count = static_cast<size_t>(n);
    const size_t size = sizeof(contact_point_info) + 2 * count * sizeof(math::Dir3) + count * sizeof(pulse_sum_cache_info);
    // The block fits when the room left after rounding holds it; no address past the end is formed.
    if (start < cur || start > end || end - start < size)
        return nullptr;
    char* block = heap->m_buffer_cur + (start - cur);
    contact_point_info* cpi = reinterpret_cast<contact_point_info*>(block);
    char* arrays = block + sizeof(contact_point_info);
    cpi->m_list_b1_r_loc = reinterpret_cast<math::Dir3*>(arrays);
    cpi->m_list_b2_r_loc = cpi->m_list_b1_r_loc + n;
    cpi->m_list_pulse_sum_cache_info = reinterpret_cast<pulse_sum_cache_info*>(cpi->m_list_b2_r_loc + n);
    cpi->m_point_pair_count = n;
    cpi->m_flags = 0;
    heap->m_buffer_cur = block + size;
    return cpi;
}

rigid_body_pair_key::rigid_body_pair_key(rigid_body* b1, rigid_body* b2)
{
    const bool ordered = reinterpret_cast<uintptr_t>(b1) <= reinterpret_cast<uintptr_t>(b2);
    m_b1 = ordered ? b1 : b2;
    m_b2 = ordered ? b2 : b1;
}

int phys_avl_compare(const rigid_body_pair_key& a, const rigid_body_pair_key& b)
{
    const int first = phys_avl_compare(a.m_b1, b.m_b1);
    return first != 0 ? first : phys_avl_compare(a.m_b2, b.m_b2);
}

rigid_body_constraint_contact::~rigid_body_constraint_contact()
{
    g_physics_system->m_search_tree_rbc_contact.remove(m_avl_key);
}

int rigid_body_constraint_contact::current_point_pair_count() const
{
    int sum = 0;
    for (const contact_point_info* cpi : m_list_contact_point_info_buffer_1)
        sum += cpi->m_point_pair_count;
    return sum;
}

void rigid_body_constraint_contact::setup_constraint(pulse_sum_constraint_solver* psys, float delta_t)
{
    // The previous points served the narrow phase's matching; from here the rows come from the current ones.
    m_list_contact_point_info_buffer_2.m_first = nullptr;
    // The rows push body 1's node; a contact whose first body is not in the solve has nothing to push.
    if (!b1 || !b2 || !b1->m_node)
        return;

    static_assert(sizeof(pulse_sum_contact) % alignof(pulse_sum_contact::psc_cpi) == 0);
    static_assert(std::is_trivially_copyable_v<pulse_sum_contact::psc_cpi>);
    phys_memory_heap& heap = psys->m_solver_memory_allocater;
    for (contact_point_info* cpi : m_list_contact_point_info_buffer_1)
    {
        const int n = cpi->m_point_pair_count;
        const size_t size = sizeof(pulse_sum_contact) +
                            static_cast<size_t>(n < 0 ? 0 : n) * sizeof(pulse_sum_contact::psc_cpi);
        if (n < 0 || size > static_cast<size_t>(INT_MAX))
            continue;
        // Out of room this info gets no rows this sub-step; a smaller one after it may still fit.
        char* block = heap.allocate(static_cast<int>(size), static_cast<int>(alignof(pulse_sum_contact)),
                                    "pulse_sum_contact");
        if (!block)
            continue;
        pulse_sum_contact* psc = ::new (static_cast<void*>(block)) pulse_sum_contact;
        psys->m_list_pulse_sum_contact.append(psc);
        psc->m_list_cpi = reinterpret_cast<pulse_sum_contact::psc_cpi*>(block + sizeof(pulse_sum_contact));
        psc->m_list_cpi_count = n;
        psc->set(b1, b2, cpi, delta_t);
    }
}

void rigid_body_constraint_contact::epilog_vel_constraint(float)
{
    if (b1 && b2 && (b2->m_flags & RB_FLAG_ENVIRONMENT))
    {
        for (const contact_point_info* cpi : m_list_contact_point_info_buffer_1)
            if (cpi->m_translation_lambda < b1->m_smallest_lambda)
                b1->m_smallest_lambda = cpi->m_translation_lambda;
    }
    m_list_contact_point_info_buffer_2.m_first = m_list_contact_point_info_buffer_1.m_first;
    m_list_contact_point_info_buffer_1.m_first = nullptr;
}
