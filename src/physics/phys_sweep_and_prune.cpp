#include "physics/phys_sweep_and_prune.h"

#include "physics/physics_system.h"

#include <climits>
#include <cstddef>

axis_aligned_sweep_and_prune* g_axis_aligned_sweep_and_prune = nullptr;

namespace
{
using sap_node = axis_aligned_sweep_and_prune::sap_node;
using axis_element = axis_aligned_sweep_and_prune::axis_element;
using active_pair = axis_aligned_sweep_and_prune::active_pair;

// Positions in the axis lists stand in for the coordinates: after a sort they order the end points as the
// values do, with touching ends kept in the order they had, so a pair's test never compares floats.
inline bool overlap_by_rank(const sap_node* a, const sap_node* b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a->m_ae1[axis][0].m_ae_list_index >= b->m_ae1[axis][1].m_ae_list_index ||
            b->m_ae1[axis][0].m_ae_list_index >= a->m_ae1[axis][1].m_ae_list_index)
            return false;
    }
    return true;
}

// Touching boxes overlap.
inline bool boxes_overlap(const broad_phase_base& a, const broad_phase_base& b)
{
    const math::Dir3& amin = a.get_aabb_min_whace();
    const math::Dir3& amax = a.get_aabb_max_whace();
    const math::Dir3& bmin = b.get_aabb_min_whace();
    const math::Dir3& bmax = b.get_aabb_max_whace();
    return amin.v.x <= bmax.v.x && amax.v.x >= bmin.v.x && amin.v.y <= bmax.v.y && amax.v.y >= bmin.v.y &&
           amin.v.z <= bmax.v.z && amax.v.z >= bmin.v.z;
}

inline broad_phase_info* next_member(broad_phase_info* member)
{
    return static_cast<broad_phase_info*>(member->m_list_bpb_next);
}

// Unlinks the node's two elements from one axis list; the last element before a removed last one becomes
// the list's last.
void unlink_elements(axis_element** head, axis_element** last, const sap_node* node)
{
    axis_element* prev = nullptr;
    axis_element* e = *head;
    int found = 0;
    while (e && found < 2)
    {
        axis_element* next = e->m_next;
        if (e->m_node == node)
        {
            if (prev)
                prev->m_next = next;
            else
                *head = next;
            if (*last == e)
                *last = prev;
            ++found;
        }
        else
        {
            prev = e;
        }
        e = next;
    }
}

// Unlinks from one pair list every pair that names the node; the pairs are returned to their pool later.
void unlink_pairs(active_pair** head, const sap_node* node)
{
    active_pair** link = head;
    while (active_pair* pair = *link)
    {
        if (pair->m_p1 == node || pair->m_p2 == node)
            *link = pair->m_next;
        else
            link = &pair->m_next;
    }
}

// Files a new pair at the head of its kind's list; an entry paired with a group is always first.
void add_active_pair(axis_aligned_sweep_and_prune& sap, sap_node* a, sap_node* b)
{
    active_pair* pair = sap.m_list_active_pair.add(0, "active_pair");
    if (!pair)
        return;
    const bool a_is_bpi = a->m_bpb->is_bpi() != 0;
    const bool b_is_bpi = b->m_bpb->is_bpi() != 0;
    active_pair** list = &sap.m_list_bpg_bpg;
    if (a_is_bpi && b_is_bpi)
    {
        list = &sap.m_list_bpi_bpi;
    }
    else if (a_is_bpi || b_is_bpi)
    {
        list = &sap.m_list_bpi_bpg;
        if (!a_is_bpi)
        {
            sap_node* t = a;
            a = b;
            b = t;
        }
    }
    pair->m_p1 = a;
    pair->m_p2 = b;
    pair->m_gjk_ci = nullptr;
    pair->m_next = *list;
    *list = pair;
}

// A maximum end of a has just passed a minimum end of b on one axis: the two intervals begin to overlap
// there. The ends of one node cross only when its box was inverted; a node never pairs with itself. A full
// pool ignores the overlap until the ends cross again.
inline void begin_overlap(axis_aligned_sweep_and_prune& sap, sap_node* a, sap_node* b)
{
    if (a != b && overlap_by_rank(a, b) && sap.m_list_active_pair.get_count() < sap.m_max_num_active_pairs)
        add_active_pair(sap, a, b);
}

// The sort's values read through the elements (a table handed to merge_sort) ...
struct element_keys
{
    axis_element** list;
    float at(int i) const { return list[i]->m_val; }
    element_keys from(int i) const { return element_keys{list + i}; }
    void move_up(int) const {}
    void put(int, float) const {}
};

// ... or kept beside them in a packed copy, so that the update's comparisons stay in a few cache lines.
struct packed_keys
{
    float* keys;
    float at(int i) const { return keys[i]; }
    packed_keys from(int i) const { return packed_keys{keys + i}; }
    void move_up(int i) const { keys[i + 1] = keys[i]; }
    void put(int i, float value) const { keys[i] = value; }
};

// Carries the element at pos down past every earlier element of greater value, one exchange of neighbours
// at a time, as swap makes them; only a minimum end moving down can begin an overlap.
template <bool MOVING_IS_MINIMUM, typename Keys>
inline void carry_down(axis_aligned_sweep_and_prune& sap, axis_element** list, const Keys keys, int pos,
                       float value)
{
    // Each exchange of the carried element with the one before it, as swap makes it; the carried element
    // itself is written once, where it stops.
    axis_element* down = list[pos];
    int index = down->m_ae_list_index;
    do
    {
        axis_element* up = list[pos - 1];
        ++up->m_ae_list_index;
        --index;
        if (MOVING_IS_MINIMUM && up->m_min_max == 1)
        {
            // The overlap test reads the carried element's place as of this exchange.
            down->m_ae_list_index = index;
            begin_overlap(sap, up->m_node, down->m_node);
        }
        list[pos] = up;
        keys.move_up(pos - 1);
        --pos;
    } while (pos > 0 && value < keys.at(pos - 1));
    down->m_ae_list_index = index;
    list[pos] = down;
    keys.put(pos, value);
}

template <typename Keys>
inline void sort_pair(axis_aligned_sweep_and_prune& sap, axis_element** list, const Keys keys, int list_count)
{
    if (list_count == 2 && keys.at(1) < keys.at(0))
    {
        if (list[1]->m_min_max == 0)
            carry_down<true>(sap, list, keys, 1, keys.at(1));
        else
            carry_down<false>(sap, list, keys, 1, keys.at(1));
    }
}

template <typename Keys>
void sort_run(axis_aligned_sweep_and_prune& sap, axis_element** list, const Keys keys, int list_count)
{
    if (list_count < 3)
    {
        sort_pair(sap, list, keys, list_count);
        return;
    }
    // Halves of fewer than three are sorted here rather than by a call of their own.
    const int middle = list_count / 2;
    if (middle < 3)
        sort_pair(sap, list, keys, middle);
    else
        sort_run(sap, list, keys, middle);
    if (list_count - middle < 3)
        sort_pair(sap, list + middle, keys.from(middle), list_count - middle);
    else
        sort_run(sap, list + middle, keys.from(middle), list_count - middle);
    // The position before cur always holds the greatest value seen so far.
    for (int cur = middle; cur < list_count; ++cur)
    {
        const float value = keys.at(cur);
        if (!(value < keys.at(cur - 1)))
            break;
        if (list[cur]->m_min_max == 0)
            carry_down<true>(sap, list, keys, cur, value);
        else
            carry_down<false>(sap, list, keys, cur, value);
    }
}
} // namespace

void axis_aligned_sweep_and_prune::sap_node::update_ae_val()
{
    const math::Dir3& aabb_min = m_bpb->get_aabb_min_whace();
    const math::Dir3& aabb_max = m_bpb->get_aabb_max_whace();
    for (int axis = 0; axis < 3; ++axis)
    {
        m_ae1[axis][0].m_val = aabb_min[static_cast<unsigned long>(axis)];
        m_ae1[axis][1].m_val = aabb_max[static_cast<unsigned long>(axis)];
    }
}

void axis_aligned_sweep_and_prune::merge_sort(axis_element** list, int list_count)
{
    sort_run(*this, list, element_keys{list}, list_count);
}

void axis_aligned_sweep_and_prune::swap(axis_element** a1, axis_element** a2)
{
    axis_element* up = *a1;
    axis_element* down = *a2;
    ++up->m_ae_list_index;
    --down->m_ae_list_index;
    if (up->m_min_max == 1 && down->m_min_max == 0)
        begin_overlap(*this, up->m_node, down->m_node);
    *a1 = down;
    *a2 = up;
}

void axis_aligned_sweep_and_prune::process_active_pair_list()
{
    // Out of collision memory the step queues nothing more, but separated pairs are still dropped so that
    // the pair lists keep their meaning for the next step.
    bool queueing = true;
    active_pair** lists[3] = {&m_list_bpi_bpi, &m_list_bpi_bpg, &m_list_bpg_bpg};
    for (int kind = 0; kind < 3; ++kind)
    {
        active_pair** link = lists[kind];
        while (active_pair* pair = *link)
        {
            if (!overlap_by_rank(pair->m_p1, pair->m_p2))
            {
                *link = pair->m_next;
                if (pair->m_gjk_ci)
                    g_bpi_list_phys_gjk_cache_info.remove(pair->m_gjk_ci);
                m_list_active_pair.remove(pair);
                continue;
            }
            link = &pair->m_next;
            if (!queueing)
                continue;
            broad_phase_base* o1 = pair->m_p1->m_bpb;
            broad_phase_base* o2 = pair->m_p2->m_bpb;
            if (kind == 0)
            {
                if (!pair->m_gjk_ci)
                {
                    // A pair's own record is outside the cache tree: its key is never looked at.
                    pair->m_gjk_ci = g_bpi_list_phys_gjk_cache_info.add(0, "pair gjk cache");
                    if (pair->m_gjk_ci)
                        pair->m_gjk_ci->constructor(phys_gjk_geom_id_pair_key(1, 2), false);
                }
                queueing =
                    broad_phase_queue_collision_pair(o1->get_bpi(), o2->get_bpi(), pair->m_gjk_ci, true);
            }
            else if (kind == 1)
            {
                broad_phase_info* entry = o1->get_bpi();
                for (broad_phase_info* member = o2->get_bpg()->m_list_bpi_head; member && queueing;
                     member = next_member(member))
                {
                    if (boxes_overlap(*entry, *member))
                        queueing = broad_phase_queue_collision_pair(entry, member, nullptr, true);
                }
            }
            else
            {
                broad_phase_group* g2 = o2->get_bpg();
                for (broad_phase_info* a = o1->get_bpg()->m_list_bpi_head; a && queueing; a = next_member(a))
                {
                    if (!boxes_overlap(*a, *g2))
                        continue;
                    for (broad_phase_info* b = g2->m_list_bpi_head; b && queueing; b = next_member(b))
                    {
                        if (boxes_overlap(*b, *a))
                            queueing = broad_phase_queue_collision_pair(a, b, nullptr, true);
                    }
                }
            }
        }
    }
}

void axis_aligned_sweep_and_prune::update()
{
    const int node_count = m_list_sap_node.get_count();
    if (node_count > 0)
    {
        phys_prof_start(phys_proftimer_aasap_sort);
        const int element_count = 2 * node_count;
        phys_memory_heap& scratch = *g_physics_system->get_free_contact_point_buffer();
        scratch.capture_user_start();
        axis_element** arrays[3];
        arrays[0] = scratch.carve<axis_element*>(element_count, "aasap sort");
        arrays[1] = arrays[0] ? scratch.carve<axis_element*>(element_count, "aasap sort") : nullptr;
        arrays[2] = arrays[1] ? scratch.carve<axis_element*>(element_count, "aasap sort") : nullptr;
        if (!arrays[2])
        {
            // No room for the sort: the lists and pairs stay as the last step left them.
            scratch.reset_to_user_start();
            phys_prof_stop(phys_proftimer_aasap_sort);
            return;
        }
        // The values of the axis being sorted, packed so that the sort's comparisons stay in a few cache
        // lines; without room for them the sort reads them through the elements.
        float* keys = scratch.carve<float>(element_count, "aasap sort");

        phys_prof_start(phys_proftimer_aasap_sort0);
        for (sap_node* node : m_list_sap_node)
            node->update_ae_val();
        phys_prof_stop(phys_proftimer_aasap_sort0);

        phys_prof_start(phys_proftimer_aasap_sort1);
        axis_element* ex = m_x_list;
        axis_element* ey = m_y_list;
        axis_element* ez = m_z_list;
        for (int i = 0; i < element_count; ++i)
        {
            arrays[0][i] = ex;
            arrays[1][i] = ey;
            arrays[2][i] = ez;
            ex->m_ae_list_index = i;
            ey->m_ae_list_index = i;
            ez->m_ae_list_index = i;
            ex = ex->m_next;
            ey = ey->m_next;
            ez = ez->m_next;
        }
        phys_prof_stop(phys_proftimer_aasap_sort1);

        // Axis by axis: a pair is born on the axis where the last of its three overlaps begins.
        for (int axis = 0; axis < 3; ++axis)
        {
            axis_element** array = arrays[axis];
            if (keys)
            {
                for (int i = 0; i < element_count; ++i)
                    keys[i] = array[i]->m_val;
                sort_run(*this, array, packed_keys{keys}, element_count);
            }
            else
            {
                merge_sort(array, element_count);
            }
        }

        phys_prof_start(phys_proftimer_aasap_sort2);
        axis_element** heads[3] = {&m_x_list, &m_y_list, &m_z_list};
        axis_element** lasts[3] = {&m_x_list_last, &m_y_list_last, &m_z_list_last};
        for (int axis = 0; axis < 3; ++axis)
        {
            axis_element** array = arrays[axis];
            for (int i = 0; i + 1 < element_count; ++i)
                array[i]->m_next = array[i + 1];
            array[element_count - 1]->m_next = nullptr;
            *heads[axis] = array[0];
            *lasts[axis] = array[element_count - 1];
        }
        scratch.reset_to_user_start();
        phys_prof_stop(phys_proftimer_aasap_sort2);
        phys_prof_stop(phys_proftimer_aasap_sort);
    }

    phys_prof_start(phys_proftimer_aasap_process);
    process_active_pair_list();
    phys_prof_stop(phys_proftimer_aasap_process);
}

void aasap_add_node(broad_phase_base* bpb)
{
    axis_aligned_sweep_and_prune* sap = g_axis_aligned_sweep_and_prune;
    sap_node* node = sap->m_list_sap_node.add(0, "sap_node");
    bpb->m_sap_node = node;
    // No node to be had: the object stays out of the sweep and prune and pairs with no other object.
    if (!node)
        return;
    node->m_bpb = bpb;
    axis_element** heads[3] = {&sap->m_x_list, &sap->m_y_list, &sap->m_z_list};
    axis_element** lasts[3] = {&sap->m_x_list_last, &sap->m_y_list_last, &sap->m_z_list_last};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Values and positions are set by the next update, which carries the new ends from the lists' ends
        // to their places and so gives birth to the node's pairs.
        axis_element* emin = &node->m_ae1[axis][0];
        axis_element* emax = &node->m_ae1[axis][1];
        emin->m_node = node;
        emin->m_min_max = 0;
        emin->m_val = 0.0f;
        emin->m_ae_list_index = 0;
        emin->m_next = emax;
        emax->m_node = node;
        emax->m_min_max = 1;
        emax->m_val = 0.0f;
        emax->m_ae_list_index = 0;
        emax->m_next = nullptr;
        if (*lasts[axis])
            (*lasts[axis])->m_next = emin;
        else
            *heads[axis] = emin;
        *lasts[axis] = emax;
    }
}

void aasap_remove_node(broad_phase_base* bpb)
{
    sap_node* node = static_cast<sap_node*>(bpb->m_sap_node);
    if (!node)
        return;
    axis_aligned_sweep_and_prune* sap = g_axis_aligned_sweep_and_prune;
    unlink_pairs(&sap->m_list_bpi_bpi, node);
    unlink_pairs(&sap->m_list_bpi_bpg, node);
    unlink_pairs(&sap->m_list_bpg_bpg, node);
    unlink_elements(&sap->m_x_list, &sap->m_x_list_last, node);
    unlink_elements(&sap->m_y_list, &sap->m_y_list_last, node);
    unlink_elements(&sap->m_z_list, &sap->m_z_list_last, node);
    sap->m_list_sap_node.remove(node);
    for (auto it = sap->m_list_active_pair.begin(); it != sap->m_list_active_pair.end();)
    {
        auto next = it.next_after_remove();
        active_pair* pair = *it;
        if (pair->m_p1 == node || pair->m_p2 == node)
        {
            if (pair->m_gjk_ci)
                sap->g_bpi_list_phys_gjk_cache_info.remove(pair->m_gjk_ci);
            sap->m_list_active_pair.remove(pair);
        }
        it = next;
    }
    bpb->m_sap_node = nullptr;
}
