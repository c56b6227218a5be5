// Contact manifolds: from GJK's one pair of witness points to the feature each shape turns to the other
// (a vertex, an edge or a face), its polygon in the contact plane, the two polygons' intersection, and at
// most five point pairs filed under the pair's contact constraint.
#pragma once

#include "physics/phys_math.h"
#include "physics/phys_memory.h"

struct contact_point_info;
struct phys_collision_pair;
struct phys_gjk_info;
struct rigid_body_constraint_contact;

// What a feature point's fields hold changes with the stage of processing: relative to the hit point
// with its sine key and squared length, then absolute on the feature plane, then in the contact plane.
struct contact_manifold_mesh_point
{
    math::Dir3 m_p;
    math::Dir3 m_contact_p;
};

// 0.0034 squared: a vertex this close to the hit point coincides with it.
constexpr float CONTACT_MANIFOLD_CLOSE_DIST_SQ = 1.1559999e-5f;
// The sine key of a vertex that coincides with the hit point; it sorts first.
constexpr float CONTACT_MANIFOLD_CLOSE_KEY = 2.0f;

// One shape's feature, in the shape's local frame, on the pair processing's scratch heap.
struct phys_contact_manifold
{
    math::Dir3 m_feature_normal; // into the shape, not normalised
    math::Dir3 m_feature_hitp;
    math::Dir3 m_feature_hitn; // unit, into the shape
    float m_feature_distance_eps;
    float m_sin_feautre_angular_eps_sq;
    int m_close_mesh_point_count;
    phys_memory_heap* m_allocater;
    contact_manifold_mesh_point* m_list_mesh_point;
    int m_list_mesh_point_count;
    contact_manifold_mesh_point** m_list_sorted_mesh_point;
    contact_manifold_mesh_point** m_list_contact_point; // counter-clockwise in the contact plane
    int m_list_contact_point_count;
    // A carve of this manifold did not fit the scratch heap: nothing was written past it, and the pair
    // falls back to its single point pair.
    bool m_out_of_memory;

    // For the shapes' get_feature: a vertex of the shape (local frame) that lies within the feature
    // tolerances of the hit point is appended as the next mesh point, with its sine key and squared
    // length; the others are passed over. Appends are checked: once the heap is full the vertex is
    // dropped and m_out_of_memory set.
    void add_feature_vertex(const math::Dir3& vertex);
    // The next mesh point of the array at the heap's cursor, or null (and m_out_of_memory) when the heap
    // is full; for a shape that fills its points itself.
    contact_manifold_mesh_point* append_mesh_point();

    void comp_feature_normal();
    void generate_convex_poly(const math::Mat43& contact_mat);
    void generate_convex_poly_internal();
    float compute_convex_poly_perimeter();
};

void feature_qsort(contact_manifold_mesh_point** list, int n);
void convex_poly_qsort(contact_manifold_mesh_point** list, int n);

// The scratch of one pair: twice the 32-bit layout's, for pointers of twice the size.
constexpr int PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE = 32768;

struct phys_contact_manifold_process
{
    struct isect_info
    {
        phys_contact_manifold* m_cman;
        contact_manifold_mesh_point** m_i;
        contact_manifold_mesh_point** m_next_i;
        contact_manifold_mesh_point** m_last_i;
        math::Dir3 m_edge;
    };
    struct bridge
    {
        math::Dir3 m_intersection_p;
        contact_manifold_mesh_point** m_left_i;
        contact_manifold_mesh_point** m_right_i;
    };

    math::Mat43 contact_mat; // X, Y span the contact plane, Z is the normal; shape 1's frame
    math::Mat43 cg1_to_rb2_xform;
    phys_memory_heap* m_cpi_allocater;
    phys_link_list<contact_point_info> m_list_cpi;
    contact_point_info* m_cpi;
    contact_manifold_mesh_point** m_list_isect_point;
    rigid_body_constraint_contact* m_rbc_contact_search_tree_root;
    phys_contact_manifold cman1;
    phys_contact_manifold cman2;
    int m_contact_point_count;
    phys_memory_heap m_allocater;
    alignas(16) char m_allocater_memory[PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE];

    // Empty lists, both manifolds on this object's scratch heap.
    phys_contact_manifold_process();
    phys_contact_manifold_process(const phys_contact_manifold_process&) = delete;
    phys_contact_manifold_process& operator=(const phys_contact_manifold_process&) = delete;

    void process(phys_collision_pair* pcp, phys_gjk_info* gjk_info);
    void intersect_poly_poly();
    void intersect_poly_segment(phys_contact_manifold* cman, const math::Dir3& a, const math::Dir3& b);
    bool find_bottom(bridge* b, isect_info* left, isect_info* right);
};
