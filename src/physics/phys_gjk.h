// Collision shapes as the library sees them, through a handful of virtual operations on a convex core
// inflated by a radius, and the records of one GJK query: its input, its working state and its result,
// all in shape 1's local frame.
#pragma once

#include "physics/phys_math.h"

struct phys_contact_manifold;
struct phys_gjk_cache_info;

class phys_gjk_geom
{
  public:
    virtual ~phys_gjk_geom() {}
    // The core's point furthest along dir (local frame, any length above zero).
    virtual math::Dir3 support(const math::Dir3& dir) const = 0;
    // A point inside the core; aims the first search direction.
    virtual math::Dir3 get_center() const = 0;
    // Adds the shape's contact feature to the manifold.
    virtual void get_feature(phys_contact_manifold* manifold) const = 0;
    virtual float get_geom_radius() const { return 0.0f; }
    virtual void set_geom_radius(float) {}
    // The bounds of the whole shape, core and radius, placed by xform.
    virtual void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const = 0;
    // A hit along dir nearer than max_fraction: its fraction and the surface normal (local frame, not
    // necessarily unit length). No hit leaves the outputs alone.
    virtual bool ray_cast(const math::Dir3&, const math::Dir3&, float, float*, math::Dir3*) const
    {
        return false;
    }
};

struct phys_gjk_input
{
    math::Dir3 m_cg1_translation; // shape 1's motion over the swept interval, world frame
    math::Dir3 m_cg2_translation;
    phys_gjk_geom* gjk_cg1;
    phys_gjk_geom* gjk_cg2;
    math::Mat43* cg1_to_world_xform; // the pose at the start of the interval
    math::Mat43* cg2_to_world_xform;
    phys_gjk_cache_info* gjk_ci; // null: no warm start, nothing written back
};

// The result, in shape 1's frame: closest points on the inflated surfaces and the unit normal from shape 2
// towards shape 1; (m_p1 - m_p2) . m_n is the gap, negative when they overlap.
struct phys_gjk_collision_info
{
    math::Dir3 m_p1;
    math::Dir3 m_p2;
    math::Dir3 m_n;
};

// One subset of the simplex's four slots.
struct phys_gjk_set_info
{
    float m_lamda[4]; // the cofactor of each member slot
    int m_candidate;  // 1 when the subset passes the acceptance test
};

constexpr int GJK_FLAG_SEPARATION_EXIT = 1;
constexpr int GJK_FLAG_INTERSECTION_ONLY = 2;
constexpr int GJK_FLAG_CC_DISTANCE_MODE = 4;
constexpr int GJK_FLAG_CONTINUOUS = 8;
constexpr int GJK_FLAG_CC_NEAR_SWITCH = 16;
constexpr int GJK_FLAG_CC_PLANE_SEEN = 32;

enum gjk_retval_e
{
    GJK_SEPARATED = 0,
    GJK_VALID = 1,
    GJK_PENETRATING = 2,
    GJK_INVALID = 3,
};

constexpr float CONV_THRESH = 0.001f;
constexpr float SEP_CONV_THRESH = 0.001f;

struct phys_gjk_info
{
    math::Mat43 cg2_to_cg1_xform;
    math::Dir3 m_cg1_relative_translation_loc; // swept queries only
    float m_continuous_collision_lambda;
    phys_gjk_collision_info cg1_cinfo_loc;
    math::Dir3 m_gjk_origin;
    math::Dir3 m_w_verts[4]; // a - b - m_gjk_origin per slot
    math::Dir3 m_a_verts[4];
    math::Dir3 m_b_verts[4];     // shape 2's support points in shape 1's frame
    math::Dir3 m_b_loc_verts[4]; // the same in shape 2's own frame
    math::Dir3 m_support_dir;
    float m_geom_radii_sum;
    int m_cc_reset_iter;
    int m_flags;
    int m_w_set; // slots of the current simplex, bit i = slot i
    int m_last_w_set;
    int m_gjk_iter;
    float m_gjk_sep_thresh;
    float m_gjk_pen_thresh_sq;
    float m_upper_dist_sq;
    float m_lower_dist_sq;
    float m_dot_ij[4][4];
    phys_gjk_set_info m_set_list[16];

    int phys_collide_do_gjk_collide(phys_gjk_input* d, float sep_thresh, bool intersection_test_only,
                                    bool continuous_collision);
    gjk_retval_e collide(phys_gjk_input* d);
    gjk_retval_e gjk(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool restart);
    gjk_retval_e gjk_ray_cast(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool restart);
    // Johnson's reduction after new_index joined w_set: the subsets holding it get their cofactors, the
    // others keep theirs; returns the subset to keep (accepted only when its m_candidate is set).
    int gjk_subalgorithm(int w_set, int new_index);
    // Builds the dot products and cofactors of slots 0 .. vert_count - 1 (1 to 3) from scratch.
    int seed_simplex(int vert_count);
    // Packs the support points of w_set's slots to the front; returns how many.
    int compress_verts(int w_set);
    // The point of the subset's affine hull closest to the origin.
    void comp_v(int w_set, math::Dir3* v);

    // The cofactor of slot j added to from_set, measured against from_set's member k.
    float cofactor(int from_set, int j, int k) const;
    // Bounds, warm start from the current slots (reuse) or the cache's simplex, or a cold start.
    void gjk_start(phys_gjk_input* d, const math::Dir3& initial_support_dir, bool reuse);
    // Both shapes' support points along v into the slot; returns the new vertex w.
    math::Dir3 gjk_support_vertex(phys_gjk_input* d, int slot, const math::Dir3& v);
    // w within 0.001 of a vertex of the simplex before the last reduction.
    bool gjk_is_repeated_vertex(const math::Dir3& w) const;
    // w joins the simplex in slot; returns the sub-algorithm's subset, now m_w_set.
    int gjk_add_vertex(int slot, const math::Dir3& w);
};

// The least-deep direction of two overlapping cores, guessed from their Minkowski difference sampled along
// an icosahedron's vertex directions; shape 1's frame, not normalised.
struct gjk_sep_dir
{
    static math::Dir3 comp_sep_dir(phys_gjk_input* m_pcd, phys_gjk_info* m_gjk_info);

    static const math::Dir3 m_list_support_dir[12]; // unit vertex directions
    static const int m_list_triangle[20][3];        // faces as direction indices
};
