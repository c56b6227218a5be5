// World collision visitors: gather the clip map's brushes and terrain trees inside a box or along a
// swept sphere, handing each piece to a virtual visit.
#pragma once

#include "collision/cm_types.h"

// Collects pointers to the world geometry near a query into short lists. The base visitor holds
// the query's bounds, mask and thread info and declares the walks, while a derived visitor decides
// in visit what becomes of each piece. One derived visitor declares separate tree and brush
// arrays, the other fills a single tagged array of N. Since the query lives in the object, a
// visitor serves one query at a time.
struct visitor_base_t
{
    virtual ~visitor_base_t() = default;
};

struct colgeom_visitor_t : visitor_base_t
{
    hybrid_vector m_mn;
    hybrid_vector m_mx;
    hybrid_vector m_p0;
    hybrid_vector m_p1;
    float m_radius = 0.0f;
    hybrid_vector m_delta;
    hybrid_vector m_rvec;
    int m_mask = 0;
    TraceThreadInfo* m_threadInfo = nullptr;

    virtual void prolog() {}
    virtual void epilog() {}
    virtual void visit(const CollisionAabbTree* tree) = 0;
    virtual void visit(const cbrush_t* brush) = 0;
    virtual void update(const float* mins, const float* maxs, int mask, const float* extend) = 0;

    void intersect_box(const float* mins, const float* maxs, int mask);
    void trace_sphere();
    bool intersect_vsphere_box(const float* mn, const float* mx) const;

  protected:
    // True when a new box lies strictly inside the gathered one under the same mask.
    bool keeps(const float* mins, const float* maxs, int mask) const;

  private:
    bool start_walk(TraceThreadInfo* info);
    bool overlaps_box(const float* a, const float* b) const;
    void intersect_box_brushes(const cLeaf_s* leaf);
    void intersect_box_brushnode(const cLeafBrushNode_s* node);
    void intersect_box_partitions(const cLeaf_s* leaf);
    void intersect_box_partitions_r(const CollisionAabbTree* tree);
    void trace_sphere_brushes(const cLeaf_s* leaf);
    void trace_sphere_brushnode(const cLeafBrushNode_s* node, const float* p1, const float* p2);
    void trace_sphere_partitions(const cLeaf_s* leaf);
    void trace_sphere_partitions_r(const CollisionAabbTree* tree);
    void partitions_r(const CollisionAabbTree* tree, bool sphere);
};

constexpr int STATIC_COLGEOM_MAX_TREES = 512;
constexpr int STATIC_COLGEOM_MAX_BRUSHES = 512;

struct static_colgeom_visitor_t : colgeom_visitor_t
{
    int ntrees = 0;
    // Has no initializer, so entries hold nothing meaningful until a visit has filled them.
    const CollisionAabbTree* trees[STATIC_COLGEOM_MAX_TREES];
    int nbrushes = 0;
    const cbrush_t* brushes[STATIC_COLGEOM_MAX_BRUSHES];

    void prolog() override;
    void visit(const CollisionAabbTree* tree) override;
    void visit(const cbrush_t* brush) override;
    void update(const float* mins, const float* maxs, int mask, const float* extend) override;
};

template <int N> struct colgeom_visitor_inlined_t : colgeom_visitor_t
{
    int nprims = 0;
    col_prim_t prims[N];

    void visit(const CollisionAabbTree* tree) override
    {
        // Once N pieces are held, later ones are ignored and the first N stay.
        if (nprims < N)
        {
            prims[nprims].type = 0;
            prims[nprims++].tree = tree;
        }
    }
    void visit(const cbrush_t* brush) override
    {
        if (nprims < N)
        {
            prims[nprims].type = 1;
            prims[nprims++].brush = brush;
        }
    }
    void update(const float* mins, const float* maxs, int mask, const float* extend) override
    {
        // The test takes the bare box, while the gather below takes the grown one. With mins 0 and
        // extend 16 the gather starts at -16, so a later box starting at -10 can reuse the list.
        if (keeps(mins, maxs, mask))
            return;
        // visit only appends and prolog is not overridden here, so without this reset the previous
        // pieces would remain.
        nprims = 0;
        float mn[3];
        float mx[3];
        for (int i = 0; i < 3; ++i)
        {
            mn[i] = mins[i] - extend[i];
            mx[i] = maxs[i] + extend[i];
        }
        intersect_box(mn, mx, mask);
    }
};
