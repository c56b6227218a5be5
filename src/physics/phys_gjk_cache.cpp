/*
 * Each shared record sits in a pool, which holds its storage, and in an in-place tree, which finds
 * it by key; both must list the same records. A lookup turns or creates a record but does not mark
 * it used. The sweep drops unmarked records, so one survives only if GJK_CI_FLAG_USED is set again
 * before each sweep.
 */
#include "physics/phys_gjk_cache.h"

#include "physics/phys_broad_phase.h"

void phys_gjk_cache_info::constructor(const phys_gjk_geom_id_pair_key& key, bool swapped)
{
    m_key = key;
    // Assigning the whole word also clears the used and both valid bits.
    m_flags = swapped ? GJK_CI_FLAG_SWAPPED : 0u;
}

void phys_gjk_cache_info::update_swapped(bool swapped)
{
    if (swapped == (get_flag(GJK_CI_FLAG_SWAPPED) != 0))
        return;
    set_flag(GJK_CI_FLAG_SWAPPED, swapped);
    if (get_flag(GJK_CI_FLAG_DIR_VALID))
        m_support_dir = -m_support_dir;
    if (get_flag(GJK_CI_FLAG_SIMPLEX_VALID))
    {
        // The count comes from the GJK; a record that claims more than it holds exchanges what it holds.
        const int count = m_support_count < 3 ? m_support_count : 3;
        for (int i = 0; i < count; ++i)
        {
            const math::Dir3 t = m_support_a[i];
            m_support_a[i] = m_support_b[i];
            m_support_b[i] = t;
        }
    }
}

phys_gjk_cache_info* phys_heap_gjk_cache_system_avl_tree::get_gjk_cache_info(unsigned int id1,
                                                                             unsigned int id2, bool swapped)
{
    // The identifiers are not sorted here: (3, 7) and (7, 3) would make two records, so callers
    // pass the smaller first.
    const phys_gjk_geom_id_pair_key key(id1, id2);
    if (phys_gjk_cache_info_internal* found = m_search_tree.find(key))
    {
        found->update_swapped(swapped);
        return found;
    }
    if (m_list_phys_gjk_cache_info_internal.get_count() >= m_max_num_gjk_ci)
        return nullptr;
    phys_gjk_cache_info_internal* ci = m_list_phys_gjk_cache_info_internal.add(0, "phys_gjk_cache_info");
    if (!ci)
        return nullptr;
    ci->constructor(key, swapped);
    m_search_tree.add(key, ci);
    return ci;
}

void broad_phase_update_gjk_cache()
{
    if (!G_BPM)
        return;
    phys_heap_gjk_cache_system_avl_tree& cache = G_BPM->g_phys_gjk_cache_system;
    auto& pool = cache.m_list_phys_gjk_cache_info_internal;
    for (auto it = pool.begin(); it != pool.end();)
    {
        phys_heap_gjk_cache_system_avl_tree::phys_gjk_cache_info_internal* ci = *it;
        if (ci->get_flag(GJK_CI_FLAG_USED))
        {
            ci->set_flag(GJK_CI_FLAG_USED, false);
            ++it;
            continue;
        }
        // The successor is taken before the removal, while the current entry is still in the list.
        auto next = it.next_after_remove();
        // The tree node lies inside the record, so it is unlinked before the pool takes the record
        // back.
        cache.m_search_tree.remove(ci->get_key());
        pool.remove(ci);
        it = next;
    }
}
