// The GJK cache: the last separating direction and simplex of a pair of shapes, so that GJK can start the
// next step where it stopped. Records shared by shape identifiers live in an in-place tree; the sweep and
// prune's entry pairs own a record each, outside the tree.
#pragma once

#include "physics/phys_avl_tree.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

struct phys_gjk_geom_id_pair_key
{
    unsigned int m_id1; // the smaller identifier
    unsigned int m_id2;

    phys_gjk_geom_id_pair_key() = default;
    phys_gjk_geom_id_pair_key(const unsigned int& id1, const unsigned int& id2) : m_id1(id1), m_id2(id2) {}
};
inline int phys_avl_compare(const phys_gjk_geom_id_pair_key& a, const phys_gjk_geom_id_pair_key& b)
{
    if (a.m_id1 != b.m_id1)
        return a.m_id1 < b.m_id1 ? -1 : 1;
    if (a.m_id2 != b.m_id2)
        return a.m_id2 < b.m_id2 ? -1 : 1;
    return 0;
}

constexpr unsigned int GJK_CI_FLAG_USED = 0x1;          // since the last cache update
constexpr unsigned int GJK_CI_FLAG_SWAPPED = 0x2;       // the first shape has the greater identifier
constexpr unsigned int GJK_CI_FLAG_DIR_VALID = 0x4;     // m_support_dir
constexpr unsigned int GJK_CI_FLAG_SIMPLEX_VALID = 0x8; // m_support_a, m_support_b, m_support_count

// One order of the two shapes: shape 1's support points in its own frame, shape 2's in its own.
struct phys_gjk_cache_info
{
    math::Dir3 m_support_dir; // world frame
    math::Dir3 m_support_a[3];
    math::Dir3 m_support_b[3];
    int m_support_count;
    phys_gjk_geom_id_pair_key m_key;
    unsigned int m_flags;

    // Sets the key and the order; the data is left as it is, marked invalid.
    void constructor(const phys_gjk_geom_id_pair_key& key, bool swapped);
    // Turns the record to the asked order: the direction negated, the support points exchanged.
    void update_swapped(bool swapped);
    const phys_gjk_geom_id_pair_key& get_key() const { return m_key; }
    unsigned int get_flag(unsigned int mask) const { return m_flags & mask; }
    void set_flag(unsigned int mask, bool on)
    {
        if (on)
            m_flags |= mask;
        else
            m_flags &= ~mask;
    }
    bool is_simplex_valid() const { return (m_flags & GJK_CI_FLAG_SIMPLEX_VALID) != 0; }
    // Copies the first m_support_count support points of each shape and the count.
    void get_simplex(math::Dir3* support_a, math::Dir3* support_b, int* count) const;
};

struct phys_heap_gjk_cache_system_avl_tree
{
    struct phys_gjk_cache_info_internal : phys_gjk_cache_info
    {
        phys_inplace_avl_tree_node<phys_gjk_cache_info_internal> m_avl_tree_node;

        struct avl_tree_accessor
        {
            static phys_inplace_avl_tree_node<phys_gjk_cache_info_internal>* get_node(phys_gjk_cache_info_internal* c)
            {
                return &c->m_avl_tree_node;
            }
            static phys_gjk_geom_id_pair_key* get_key(phys_gjk_cache_info_internal* c) { return &c->m_key; }
        };
    };
    using search_tree = phys_inplace_avl_tree<phys_gjk_geom_id_pair_key, phys_gjk_cache_info_internal,
                                              phys_gjk_cache_info_internal::avl_tree_accessor>;

    phys_free_list<phys_gjk_cache_info_internal> m_list_phys_gjk_cache_info_internal;
    search_tree m_search_tree;
    int m_max_num_gjk_ci = 0;

    // The pair's shared record, turned to the asked order and made when missing; null when the cache
    // holds its most records or the buffer has no room for one more.
    phys_gjk_cache_info* get_gjk_cache_info(unsigned int id1, unsigned int id2, bool swapped);
};

// After every advance of the world: records used in it are kept (the mark cleared), the others dropped.
void broad_phase_update_gjk_cache();
