/*
 * Keeps the broad phase's records: it plans and carves their memory, hands them out and takes them
 * back, and turns two shapes into work for the narrow phase. Set-up has a fixed order:
 * broad_phase_system_setup_mem_info states the needs, a manager is built on them, then
 * broad_phase_system_init places the shared state there and publishes G_BPM. Entries and groups
 * come from pools and can be linked into one counted object list. In a step, broad_phase_process
 * walks that list to refresh the swept boxes, and broad_phase_queue_collision_pair fills the
 * step's pair list.
 */
#include "physics/phys_broad_phase.h"

#include "physics/phys_collision.h"
#include "physics/phys_gjk.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/rigid_body.h"

#include <new>

broad_phase_memory* G_BPM = nullptr;

namespace
{
// Every taken slot back to the pool's free chain; the slots themselves stay carved.
template <typename T> void free_list_empty(phys_free_list<T>& list)
{
    for (auto it = list.begin(); it != list.end();)
    {
        auto next = it.next_after_remove();
        list.remove(*it);
        it = next;
    }
}

// Unlinks bpb from the object list; false when it is not there.
bool object_list_unlink(broad_phase_base* bpb)
{
    // link addresses the pointer that leads to the current record, so the head and a middle record
    // are unlinked by the same assignment.
    for (broad_phase_base** link = &G_BPM->g_list_bpb; *link; link = &(*link)->m_list_bpb_next)
    {
        if (*link == bpb)
        {
            *link = bpb->m_list_bpb_next;
            --G_BPM->g_list_bpb_count;
            return true;
        }
    }
    return false;
}

// The count must move with the links: the environment pass sizes its next turn by the growth in
// count. If hooks take it from 5 to 7, the next turn handles the 2 records before the old head.
void object_list_push(broad_phase_base* bpb)
{
    bpb->m_list_bpb_next = G_BPM->g_list_bpb;
    G_BPM->g_list_bpb = bpb;
    ++G_BPM->g_list_bpb_count;
}
} // namespace

bool broad_phase_system_setup_mem_info(broad_phase_memory_info* info, phys_memory_pool_info_list* list)
{
    // Nine entries follow, so room for all of them is checked first and a refused plan leaves the
    // list untouched.
    if (list->m_list_pmpi_count + 9 > PHYS_MEMORY_POOL_INFO_COUNT)
        return false;
    using gjk_ci_internal = phys_heap_gjk_cache_system_avl_tree::phys_gjk_cache_info_internal;
    using sap = axis_aligned_sweep_and_prune;
    constexpr int A = PHYS_SLOT_ALIGNMENT;
    list->add(static_cast<int>(sizeof(broad_phase_memory)), alignof(broad_phase_memory), 1, false);
    list->add(phys_free_list<gjk_ci_internal>::slot_size(), A, info->m_num_gjk_ci, true);
    list->add(phys_free_list<broad_phase_info>::slot_size(), A, info->m_num_bpi, true);
    list->add(phys_free_list<broad_phase_group>::slot_size(), A, info->m_num_bpg, true);
    list->add(phys_free_list<broad_phase_collision_pair>::slot_size(), A, info->m_num_bpcp, true);
    list->add(static_cast<int>(sizeof(sap)), alignof(sap), 1, false);
    list->add(phys_free_list<sap::sap_node>::slot_size(), A, info->m_num_sap_nodes, true);
    list->add(phys_free_list<phys_gjk_cache_info>::slot_size(), A, info->m_num_sap_active_pairs, true);
    list->add(phys_free_list<sap::active_pair>::slot_size(), A, info->m_num_sap_active_pairs, true);
    return true;
}

// info must carry the counts given to broad_phase_system_setup_mem_info, because the caps set here
// have to match the pools planned there. The pools keep a pointer to pmm, so it must outlive the
// broad phase.
void broad_phase_system_init(const broad_phase_memory_info& info, phys_memory_manager_new& pmm)
{
    char* bpm_mem = pmm.m_allocater.allocate(static_cast<int>(sizeof(broad_phase_memory)),
                                             alignof(broad_phase_memory), "broad_phase_memory");
    char* sap_mem = bpm_mem ? pmm.m_allocater.allocate(static_cast<int>(sizeof(axis_aligned_sweep_and_prune)),
                                                       alignof(axis_aligned_sweep_and_prune),
                                                       "axis_aligned_sweep_and_prune")
                            : nullptr;
    if (!sap_mem)
    {
        // Too small a manager starts no broad phase, and keeps its room for whatever it can still hold.
        if (bpm_mem)
            pmm.m_allocater.m_buffer_cur = bpm_mem;
        return;
    }

    broad_phase_memory* bpm = ::new (static_cast<void*>(bpm_mem)) broad_phase_memory;
    bpm->g_phys_gjk_cache_system.m_list_phys_gjk_cache_info_internal.m_pmm = &pmm;
    bpm->g_phys_gjk_cache_system.m_max_num_gjk_ci = info.m_num_gjk_ci;
    bpm->g_list_broad_phase_info.m_pmm = &pmm;
    bpm->g_list_broad_phase_group.m_pmm = &pmm;
    bpm->g_list_broad_phase_collision_pair.m_pmm = &pmm;
    G_BPM = bpm;

    axis_aligned_sweep_and_prune* sap = ::new (static_cast<void*>(sap_mem)) axis_aligned_sweep_and_prune;
    sap->m_list_sap_node.m_pmm = &pmm;
    sap->g_bpi_list_phys_gjk_cache_info.m_pmm = &pmm;
    sap->m_list_active_pair.m_pmm = &pmm;
    g_axis_aligned_sweep_and_prune = sap;

    bpm->g_broad_phase_info_env_database.m_tree_root = nullptr;
    bpm->g_broad_phase_group_env_database.m_tree_root = nullptr;
    bpm->g_broad_phase_terrain_query_callback = nullptr;
    bpm->g_list_bpb = nullptr;
    bpm->g_list_bpb_count = 0;
    bpm->g_list_phys_collide_data = nullptr;
    bpm->g_phys_gjk_cache_system.m_search_tree.m_tree_root = nullptr;
    free_list_empty(bpm->g_phys_gjk_cache_system.m_list_phys_gjk_cache_info_internal);
    free_list_empty(bpm->g_list_broad_phase_info);
    free_list_empty(bpm->g_list_broad_phase_group);
    free_list_empty(bpm->g_list_broad_phase_collision_pair);
    free_list_empty(sap->m_list_sap_node);
    free_list_empty(sap->g_bpi_list_phys_gjk_cache_info);
    free_list_empty(sap->m_list_active_pair);
    sap->m_x_list = sap->m_y_list = sap->m_z_list = nullptr;
    sap->m_x_list_last = sap->m_y_list_last = sap->m_z_list_last = nullptr;
    sap->m_list_bpi_bpi = sap->m_list_bpi_bpg = sap->m_list_bpg_bpg = nullptr;
    sap->m_max_num_active_pairs = info.m_num_sap_active_pairs;

    // The constructor leaves these entries unset, so the owner's values go in after this loop. The
    // table is triangular: types 2 and 5 share entry 2 + 5 * 6 / 2 = 17, and type 34 with itself
    // lands on 629, the last.
    for (phys_surface_type_info& s : bpm->g_surface_type_info_database)
        s = phys_surface_type_info{0.0f, 0.0f, 0u, false};

    phys_collision_multithreaded::init();
}

broad_phase_info* create_broad_phase_info()
{
    broad_phase_info* bpi = G_BPM->g_list_broad_phase_info.add(0, "broad_phase_info");
    if (!bpi)
        return nullptr;
    bpi->m_list_bpb_next = nullptr;
    bpi->m_sap_node = nullptr;
    // Assigned whole, so it must come before bpb_list_add, which adds the in-list bit (0x001
    // becomes 0x081). Losing that bit would make bpb_list_remove leave the entry linked.
    bpi->m_flags = BPB_FLAG_IS_BPI;
    bpb_list_add(bpi);
    return bpi;
}

void destroy_broad_phase_info(broad_phase_info* bpi)
{
    if (!bpi)
        return;
    bpb_list_remove(bpi);
    G_BPM->g_list_broad_phase_info.remove(bpi);
}

// Takes a chain that is off the object list, such as a group's members. Nothing is unlinked here,
// and on the object list the same m_list_bpb_next would lead on into unrelated records.
void destroy_broad_phase_info_list(broad_phase_info* first)
{
    for (broad_phase_base* bpb = first; bpb;)
    {
        broad_phase_base* next = bpb->m_list_bpb_next;
        G_BPM->g_list_broad_phase_info.remove(bpb->get_bpi());
        bpb = next;
    }
}

broad_phase_group* create_broad_phase_group()
{
    broad_phase_group* bpg = G_BPM->g_list_broad_phase_group.add(0, "broad_phase_group");
    if (!bpg)
        return nullptr;
    object_list_push(bpg);
    return bpg;
}

void destroy_broad_phase_group(broad_phase_group* bpg)
{
    if (!bpg)
        return;
    // A group that never made it into the object list only goes back to its pool.
    object_list_unlink(bpg);
    G_BPM->g_list_broad_phase_group.remove(bpg);
}

// process_forced_pairs walks the pool itself, so a pair needs no linking to take effect; it is
// skipped while either shape is null.
broad_phase_collision_pair* create_broad_phase_collision_pair()
{
    return G_BPM->g_list_broad_phase_collision_pair.add(0, "broad_phase_collision_pair");
}

void destroy_broad_phase_collision_pair_list(broad_phase_collision_pair* first)
{
    for (broad_phase_collision_pair* bpcp = first; bpcp;)
    {
        broad_phase_collision_pair* next = bpcp->m_next_bpcp;
        G_BPM->g_list_broad_phase_collision_pair.remove(bpcp);
        bpcp = next;
    }
}

// The entry must not be listed already: pushing the head again would make it its own successor,
// and a walk of the list would not end.
void bpb_list_add(broad_phase_info* bpi)
{
    bpi->set_flag(BPB_FLAG_IN_LIST, 1);
    object_list_push(bpi);
}

void bpb_list_remove(broad_phase_info* bpi)
{
    if (!bpi->get_flag(BPB_FLAG_IN_LIST))
        return;
    bpi->set_flag(BPB_FLAG_IN_LIST, 0);
    object_list_unlink(bpi);
}

bool broad_phase_queue_collision_pair(broad_phase_info* bpi1, broad_phase_info* bpi2,
                                      phys_gjk_cache_info* gjk_ci, bool user_body_rule)
{
    phys_collision_multithreaded::list_phys_collide_data* list =
        G_BPM ? G_BPM->g_list_phys_collide_data : nullptr;
    if (!list)
        return false;
    // Tested before the carve, so such a pair costs no memory. True here means the caller may go
    // on, not that a pair was queued.
    if (!bpi1->has_sound_box() || !bpi2->has_sound_box())
        return true;
    phys_collision_pair* pcp = G_BPM->g_collision_memory_buffer.carve<phys_collision_pair>(1, "phys_collision_pair");
    if (!pcp)
        return false;
    // The record is spent before the test: a dropped pair still holds its share of the step's memory.
    if (user_body_rule && (bpi1->m_rb->m_flags & RB_FLAG_USER))
    {
        if (bpi2->m_rb->m_flags & RB_FLAG_USER)
            return true;
        // Only the first body is a user body here, so the swap puts it second.
        broad_phase_info* t = bpi1;
        bpi1 = bpi2;
        bpi2 = t;
    }
    pcp->m_bpi1 = bpi1;
    pcp->m_bpi2 = bpi2;
    // A null record is filled in later by assign_cache_records, which reads the geometry ids in
    // the order settled above.
    pcp->m_gjk_ci = gjk_ci;
    list->m_pcd_list.append(pcp);
    return true;
}

void broad_phase_info::collision_prolog()
{
    // The matrix comes first because the box below is computed from it. Without the flag, the
    // stored matrix is used as it stands.
    if (get_flag(BPB_FLAG_RECOMPUTE_XFORM))
        phys_full_multiply_mat(*m_cg_to_world_xform, *m_rb_to_world_xform, *m_cg_to_rb_xform);
    phys_calc_translation_aabb_whace(m_gjk_geom, *m_cg_to_world_xform, m_rb->get_col_moved_dist(),
                                     &m_aabb_min_whace, &m_aabb_max_whace);
}

void phys_calc_translation_aabb_whace(const phys_gjk_geom* geom, const math::Mat43& xform,
                                      const math::Dir3& translation, math::Dir3* aabb_min,
                                      math::Dir3* aabb_max)
{
    geom->calc_aabb(xform, aabb_min, aabb_max);
    // Covers the start box, the end box and the path between them. For x from 1 to 2 moved by -3,
    // lo is -2 and hi is 2, widened to -2.51 and 2.51.
    const math::Dir3 lo = phys_min(*aabb_min, *aabb_min + translation);
    const math::Dir3 hi = phys_max(*aabb_max, *aabb_max + translation);
    math::Dir3 widen;
    widen.v = {0.51f, 0.51f, 0.51f, 0.0f};
    *aabb_min = lo - widen;
    *aabb_max = hi + widen;
}

namespace
{
// Sums a's axis rows weighted by r's x, y and z; a.w is not read, so no translation enters. An r
// of (0, 1, 0) returns a.y, fourth lane included.
math::Dir3 rotate_four_lanes(const math::Dir3& r, const math::Mat43& a)
{
    math::Dir3 o;
    o.v.x = (r.v.x * a.x.v.x + r.v.y * a.y.v.x) + r.v.z * a.z.v.x;
    o.v.y = (r.v.x * a.x.v.y + r.v.y * a.y.v.y) + r.v.z * a.z.v.y;
    o.v.z = (r.v.x * a.x.v.z + r.v.y * a.y.v.z) + r.v.z * a.z.v.z;
    o.v.w = (r.v.x * a.x.v.w + r.v.y * a.y.v.w) + r.v.z * a.z.v.w;
    return o;
}
} // namespace

void phys_full_multiply_mat(math::Mat43& out, const math::Mat43& a, const math::Mat43& b)
{
    // Computed whole before out is written: out may be a or b.
    math::Mat43 r;
    r.x = rotate_four_lanes(b.x, a);
    r.y = rotate_four_lanes(b.y, a);
    r.z = rotate_four_lanes(b.z, a);
    r.w = b.w * a;
    out = r;
}
