// One sub-step of the broad phase: every object's swept box brought up to date, the objects clustered and
// collided with the environment the owner's query answers, the forced pairs, the sweep and prune, a GJK
// cache record for every queued pair, and the narrow phase over the whole list.
#include "physics/phys_broad_phase.h"

#include "core/kx_float4.h"
#include "physics/phys_collision.h"
#include "physics/phys_env_collision.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "physics/rbc_wheel.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <new>

int g_bpb_cluster_sort_axis = -1;

namespace
{
constexpr float BPB_BOX_WIDENING = 0.51f;

struct prof_timer
{
    phys_proftimer_e m_timer;
    explicit prof_timer(phys_proftimer_e timer) : m_timer(timer) { phys_prof_start(timer); }
    ~prof_timer() { phys_prof_stop(m_timer); }
    prof_timer(const prof_timer&) = delete;
    prof_timer& operator=(const prof_timer&) = delete;
};

// The step's memory exists only inside broad_phase_process, whatever leaves it.
struct collision_memory_scope
{
    collision_memory_scope(char* block, int size)
    {
        kxScratchpadLocked = 1;
        G_BPM->g_collision_memory_buffer.set(block, size);
    }
    ~collision_memory_scope()
    {
        G_BPM->g_list_phys_collide_data = nullptr;
        G_BPM->g_collision_memory_buffer = phys_memory_heap{};
        kxScratchpadLocked = 0;
    }
    collision_memory_scope(const collision_memory_scope&) = delete;
    collision_memory_scope& operator=(const collision_memory_scope&) = delete;
};

// A segment's scratch is given back to the free contact-point buffer however the segment ends.
struct contact_point_scratch
{
    phys_memory_heap* m_heap;
    explicit contact_point_scratch(phys_memory_heap* heap) : m_heap(heap) { heap->capture_user_start(); }
    ~contact_point_scratch() { m_heap->reset_to_user_start(); }
    contact_point_scratch(const contact_point_scratch&) = delete;
    contact_point_scratch& operator=(const contact_point_scratch&) = delete;
};


bool boxes_meet(const broad_phase_base* a, const broad_phase_base* b)
{
    for (unsigned long i = 0; i < 3; ++i)
        if (!(a->m_aabb_min_whace[i] <= b->m_aabb_max_whace[i] &&
              a->m_aabb_max_whace[i] >= b->m_aabb_min_whace[i]))
            return false;
    return true;
}

// A shape that cannot bound itself (a box not finite, or inverted) is the owner's fault; it takes part in
// no pair of this step rather than spread its box through a cluster and the environment query.
bool record_is_sound(broad_phase_base* b)
{
    bool sound = b->has_sound_box();
    if (!b->is_bpi())
        for (broad_phase_info* m = b->get_bpg()->m_list_bpi_head; m && sound;
             m = static_cast<broad_phase_info*>(m->m_list_bpb_next))
            sound = m->has_sound_box();
    assert(sound && "a broad-phase record's swept box is not finite or is inverted");
    return sound;
}

void record_prolog(broad_phase_base* b)
{
    if (b->is_bpi())
        b->get_bpi()->collision_prolog();
    else
        b->get_bpg()->collision_prolog();
}

// A vehicle that gets no environment collision this step has no ground under any wheel.
void vehicle_without_ground(broad_phase_base* b)
{
    if (b->is_bpi() || !b->get_bpg()->m_rbvm)
        return;
    rb_vehicle_model* vehicle = b->get_bpg()->m_rbvm;
    for (int i = 0; i < vehicle->get_wheel_count(); ++i)
        vehicle->get_wheel(i)->set_no_collision();
}

// Before the first environment pass there is no sort axis; a sort then goes by x.
float sort_key(const broad_phase_base* b)
{
    const int axis = g_bpb_cluster_sort_axis;
    return b->m_aabb_min_whace[axis >= 0 && axis <= 2 ? static_cast<unsigned long>(axis) : 0ul];
}

void process_forced_pairs()
{
    for (broad_phase_collision_pair* pair : G_BPM->g_list_broad_phase_collision_pair)
    {
        broad_phase_info* a = pair->m_bpi1;
        broad_phase_info* b = pair->m_bpi2;
        if (!a || !b || !a->has_sound_box() || !b->has_sound_box() || !boxes_meet(a, b))
            continue;
        if (!broad_phase_queue_collision_pair(a, b, nullptr, true))
            return; // the step's memory is full
    }
}

void assign_cache_records(phys_collision_multithreaded::list_phys_collide_data* list)
{
    for (phys_collision_pair* pcp = list->m_pcd_list.m_first; pcp; pcp = pcp->m_next_link)
    {
        phys_prof_count(phys_profcounter_total_pcps, 1);
        if (pcp->m_gjk_ci)
            continue;
        const unsigned int id1 = pcp->m_bpi1->m_gjk_geom_id;
        const unsigned int id2 = pcp->m_bpi2->m_gjk_geom_id;
        pcp->m_gjk_ci = G_BPM->g_phys_gjk_cache_system.get_gjk_cache_info(id1 < id2 ? id1 : id2,
                                                                          id1 < id2 ? id2 : id1, id1 > id2);
    }
}
} // namespace

void broad_phase_process(char* memory_buffer, int memory_buffer_size)
{
    collision_memory_scope scope(memory_buffer, memory_buffer_size);
    phys_collision_multithreaded::list_phys_collide_data* list = nullptr;
    {
        prof_timer t5(phys_proftimer_collision_broad_phase);
        list = G_BPM->g_collision_memory_buffer.carve<phys_collision_multithreaded::list_phys_collide_data>(
            1, "pair list");
        G_BPM->g_list_phys_collide_data = list;
        {
            prof_timer t6(phys_proftimer_collision_object_environment);
            broad_phase_process_object_environment_collision();
        }
        // Without a pair list nothing is queued; the environment pass still brings the boxes and the
        // wheels up to date.
        if (list)
        {
            {
                prof_timer t12(phys_proftimer_collision_self);
                process_forced_pairs();
            }
            prof_timer t13(phys_proftimer_collision_object_object);
            g_axis_aligned_sweep_and_prune->update();
        }
    }
    if (!list)
        return;
    {
        prof_timer t23(phys_proftimer_gjk_query);
        assign_cache_records(list);
    }
    prof_timer t19(phys_proftimer_collision_narrow_phase);
    phys_collision_multithreaded::process_list_do_gjk_collide_and_contact_manifold(list);
}

void broad_phase_process_object_environment_collision()
{
    G_BPM->g_broad_phase_info_env_database.m_tree_root = nullptr;
    G_BPM->g_broad_phase_group_env_database.m_tree_root = nullptr;
    bpi_environment_collision_info eci{G_BPM->g_list_bpb, nullptr, G_BPM->g_list_bpb_count,
                                       G_BPM->g_list_bpb_count};
    // Wake-up hooks push the objects they make at the head of the list: each turn takes what the last one
    // added, until a turn adds nothing.
    while (eci.m_bpb_count > 0)
    {
        broad_phase_process_object_environment_collision(eci);
        eci.m_bpb_i_end = eci.m_bpb_i_start;
        eci.m_bpb_i_start = G_BPM->g_list_bpb;
        eci.m_bpb_count = G_BPM->g_list_bpb_count - eci.m_bpb_last_count;
        eci.m_bpb_last_count = G_BPM->g_list_bpb_count;
    }
}

void broad_phase_process_object_environment_collision(bpi_environment_collision_info& eci)
{
    contact_point_scratch scratch(g_physics_system->get_free_contact_point_buffer());
    phys_memory_heap& heap = *scratch.m_heap;

    broad_phase_base** list = nullptr;
    int count = 0;
    math::Dir3 total_min(1e30f, 1e30f, 1e30f);
    math::Dir3 total_max(-1e30f, -1e30f, -1e30f);
    {
        prof_timer t8(phys_proftimer_generate_clusters0);
        // An empty segment sorts nothing and is left as one without room.
        if (eci.m_bpb_count > 0)
            list = heap.carve<broad_phase_base*>(eci.m_bpb_count, "cluster sort");
        for (broad_phase_base* b = eci.m_bpb_i_start; b && b != eci.m_bpb_i_end && count < eci.m_bpb_count;
             b = b->m_list_bpb_next)
        {
            record_prolog(b);
            b->m_list_bpb_cluster_next = nullptr;
            b->set_flag(BPB_FLAG_IN_CLUSTER, 0);
            if (b->has_sound_box())
            {
                total_min = phys_min(total_min, b->m_aabb_min_whace);
                total_max = phys_max(total_max, b->m_aabb_max_whace);
            }
            if (list)
                list[count] = b;
            ++count;
        }
    }
    // Without room to sort and cluster, the segment has no environment collision this step.
    if (!list)
    {
        for (broad_phase_base* b = eci.m_bpb_i_start; b && b != eci.m_bpb_i_end; b = b->m_list_bpb_next)
            vehicle_without_ground(b);
        return;
    }

    const float ex = total_max.v.x - total_min.v.x;
    const float ey = total_max.v.y - total_min.v.y;
    const float ez = total_max.v.z - total_min.v.z;
    g_bpb_cluster_sort_axis = ex >= ey && ex >= ez ? 0 : (ey >= ez ? 1 : 2);

    {
        prof_timer t9(phys_proftimer_generate_clusters1);
        merge_sort_bpb(list, count);
        G_BPM->g_list_bpb = list[0];
        eci.m_bpb_i_start = list[0];
        for (int i = 0; i + 1 < count; ++i)
            list[i]->m_list_bpb_next = list[i + 1];
        list[count - 1]->m_list_bpb_next = eci.m_bpb_i_end;
    }

    // Clusters are chained in the order they are made through their own m_list_bpb_next.
    broad_phase_base* first_cluster = nullptr;
    bool skipped = false;
    {
        prof_timer t10(phys_proftimer_generate_clusters2);
        phys_prof_count(phys_profcounter_total_possible_clusters, count);
        const unsigned long axis = static_cast<unsigned long>(g_bpb_cluster_sort_axis);
        broad_phase_base* last_cluster = nullptr;
        for (int i = 0; i < count && !skipped; ++i)
        {
            broad_phase_base* bi = list[i];
            if (bi->get_flag(BPB_FLAG_IN_CLUSTER))
                continue;
            if (!record_is_sound(bi))
            {
                vehicle_without_ground(bi);
                continue;
            }
            broad_phase_base* cluster = heap.carve<broad_phase_base>(1, "cluster");
            if (!cluster)
            {
                skipped = true;
                break;
            }
            bi->set_flag(BPB_FLAG_IN_CLUSTER, 1);
            cluster->m_aabb_min_whace = bi->m_aabb_min_whace;
            cluster->m_aabb_max_whace = bi->m_aabb_max_whace;
            cluster->m_flags = 0;
            cluster->m_list_bpb_next = nullptr;
            cluster->m_list_bpb_cluster_next = bi;
            cluster->m_sap_node = nullptr;
            cluster->m_env_collision_flags = bi->m_env_collision_flags;
            if (last_cluster)
                last_cluster->m_list_bpb_next = cluster;
            else
                first_cluster = cluster;
            last_cluster = cluster;
            phys_prof_count(phys_profcounter_total_clusters, 1);

            for (int j = i + 1; j < count; ++j)
            {
                broad_phase_base* bj = list[j];
                if (bj->m_aabb_min_whace[axis] - bi->m_aabb_min_whace[axis] > BPC_THRESHOLD)
                    break;
                if (bj->get_flag(BPB_FLAG_IN_CLUSTER) || !bj->has_sound_box())
                    continue;
                const math::Dir3 lo = phys_min(cluster->m_aabb_min_whace, bj->m_aabb_min_whace);
                const math::Dir3 hi = phys_max(cluster->m_aabb_max_whace, bj->m_aabb_max_whace);
                phys_prof_count(phys_profcounter_cluster_compare, 1);
                if (hi.v.x - lo.v.x > BPC_THRESHOLD || hi.v.y - lo.v.y > BPC_THRESHOLD ||
                    hi.v.z - lo.v.z > BPC_THRESHOLD)
                    continue;
                cluster->m_aabb_min_whace = lo;
                cluster->m_aabb_max_whace = hi;
                bj->m_list_bpb_cluster_next = cluster->m_list_bpb_cluster_next;
                cluster->m_list_bpb_cluster_next = bj;
                bj->set_flag(BPB_FLAG_IN_CLUSTER, 1);
                cluster->m_env_collision_flags |= bj->m_env_collision_flags;
            }
        }
    }
    if (skipped)
    {
        for (int i = 0; i < count; ++i)
            vehicle_without_ground(list[i]);
        return;
    }

    prof_timer t11(phys_proftimer_generate_clusters3);
    broad_phase_terrain_query_callback* query = G_BPM->g_broad_phase_terrain_query_callback;
    const math::Dir3 widen(BPB_BOX_WIDENING, BPB_BOX_WIDENING, BPB_BOX_WIDENING);
    for (broad_phase_base* cluster = first_cluster; cluster; cluster = cluster->m_list_bpb_next)
    {
        // With no query installed the answer is empty: nothing to pair, no ground for any wheel.
        broad_phase_environement_query_results results{};
        if (query)
        {
            prof_timer t7(phys_proftimer_collision_terrain_query);
            query->query(cluster->m_aabb_min_whace - widen, cluster->m_aabb_max_whace + widen,
                         cluster->m_env_collision_flags, &results);
        }
        for (broad_phase_base* m = cluster->m_list_bpb_cluster_next; m; m = m->m_list_bpb_cluster_next)
        {
            if (m->is_bpi())
                collide_bpi_environment(m->get_bpi(), results);
            else
                collide_bpg_environment(m->get_bpg(), results);
        }
    }
}

void merge_sort_bpb(broad_phase_base** list, int list_count)
{
    if (list_count < 3)
    {
        if (list_count == 2 && sort_key(list[1]) < sort_key(list[0]))
        {
            broad_phase_base* t = list[0];
            list[0] = list[1];
            list[1] = t;
        }
        return;
    }
    const int middle = list_count / 2;
    merge_sort_bpb(list, middle);
    merge_sort_bpb(list + middle, list_count - middle);
    // Insertion of the second half: once an element is not below the largest seen, the rest is in place.
    for (int cur = middle, prev = middle - 1; cur < list_count && sort_key(list[cur]) < sort_key(list[prev]);
         prev = cur, ++cur)
    {
        broad_phase_base* t = list[prev];
        list[prev] = list[cur];
        list[cur] = t;
        for (int pos = prev; pos > 0 && sort_key(list[pos]) < sort_key(list[pos - 1]); --pos)
        {
            t = list[pos];
            list[pos] = list[pos - 1];
            list[pos - 1] = t;
        }
    }
}

void broad_phase_group::collision_prolog()
{
    bool first = true;
    for (broad_phase_info* m = m_list_bpi_head; m; m = m->get_next_bpi())
    {
        m->collision_prolog();
        if (first)
        {
            phys_aabb_init_aabb(m->m_aabb_min_whace, m->m_aabb_max_whace, &m_aabb_min_whace,
                                &m_aabb_max_whace);
            m_env_collision_flags = m->get_env_collision_flags();
            first = false;
            continue;
        }
        phys_aabb_add_aabb(m->m_aabb_min_whace, m->m_aabb_max_whace, &m_aabb_min_whace, &m_aabb_max_whace);
        m_env_collision_flags |= m->get_env_collision_flags();
    }

    m_list_wci = nullptr;
    if (!m_rbvm || m_rbvm->get_wheel_count() <= 0)
        return;
    const int wheel_count = m_rbvm->get_wheel_count();
    // Out of the step's memory the vehicle casts no rays: every wheel is told it has no ground.
    phys_wheel_collide_info* rays =
        G_BPM->g_collision_memory_buffer.carve<phys_wheel_collide_info>(wheel_count, "wheel rays");
    if (!rays)
        return;
    m_list_wci = rays;
    const math::Mat43& chassis = *m_rbvm->get_wheel(0)->get_chassis()->get_col_mat_for_setup();
    for (int i = 0; i < wheel_count; ++i)
    {
        phys_wheel_collide_info& w = rays[i];
        w.collision_prolog(m_rbvm->get_wheel(i), chassis);
        phys_aabb_add_aabb(w.get_aabb_min_whace(), w.get_aabb_max_whace(), &m_aabb_min_whace,
                           &m_aabb_max_whace);
    }
}
