// The walks of the world collision visitors over the clip map's leaves, brush trees and terrain trees.
#include "game_physics/phys_colgeom.h"

#include "collision/collision.h"
#include "core/threads.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr int COLGEOM_MAX_BOX_LEAFS = 1024;
constexpr int COLGEOM_MAX_SPHERE_LEAFS = 256;
// This is 2 to the power of -21. A segment whose ends differ by no more than this in distance to a
// plane counts as parallel to it, which keeps the division by that difference from blowing up.
constexpr float COLGEOM_PARALLEL_LIMIT = 4.76837158203125e-07f;

float Min(float a, float b)
{
    return a < b ? a : b;
}
float Max(float a, float b)
{
    return a > b ? a : b;
}

// The stamps of the thread running now. Each thread's record has an array of its own, so that walks on
// different threads never hide a partition from each other.
[[maybe_unused]] const int* Colgeom_CallerStamps()
{
    return static_cast<const TraceThreadInfo*>(Sys_GetValue(THREAD_VALUE_TRACE))->checkcount.partitions;
}
} // namespace

// Both gatherings call this before they touch a leaf, since partitions_r reads its stamps through
// m_threadInfo. The info is a local of the gathering, so the kept pointer holds only until that
// gathering returns. The result is false when the map has partitions but the thread has no stamps,
// and the walk is then skipped.
bool colgeom_visitor_t::start_walk(TraceThreadInfo* info)
{
    CM_GetTraceThreadInfo(info);
    m_threadInfo = info;
    // A thread that walks a map with terrain was given its stamps when the map's thread data was made.
    assert((info->checkcount.partitions || cm.partitionCount == 0) &&
           "a walking thread has its partition stamps");
    return info->checkcount.partitions || cm.partitionCount == 0;
}

// Touching counts as overlap: bounds of 0 to 10 meet a box of 10 to 20.
bool colgeom_visitor_t::overlaps_box(const float* a, const float* b) const
{
    for (int i = 0; i < 3; ++i)
        if (!(m_mx[i] >= a[i] && m_mn[i] <= b[i]))
            return false;
    return true;
}

// True when the last gathering still covers the request: the same mask exactly, and a box strictly
// inside the gathered bounds on every axis. With -10 to 110 gathered, a request of 0 to 100 is
// kept, but 0 to 110 is not, because its upper side gives 0 and the test wants less than 0.
bool colgeom_visitor_t::keeps(const float* mins, const float* maxs, int mask) const
{
    if (m_mask != mask)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!(Max(m_mn[i] - mins[i], maxs[i] - m_mx[i]) < 0.0f))
            return false;
    return true;
}

void colgeom_visitor_t::intersect_box(const float* mins, const float* maxs, int mask)
{
    // The bounds and mask are stored ahead of the leaf search, so a box that finds no leaf is
    // remembered too and keeps can answer for it.
    for (int i = 0; i < 3; ++i)
    {
        m_mn[i] = mins[i];
        m_mx[i] = maxs[i];
    }
    m_mask = mask;
    uint16_t leafs[COLGEOM_MAX_BOX_LEAFS];
    leafList_s ll;
    ll.count = 0;
    ll.maxcount = COLGEOM_MAX_BOX_LEAFS;
    ll.overflowed = 0;
    ll.list = leafs;
    ll.lastLeaf = 0;
    for (int i = 0; i < 3; ++i)
    {
        ll.bounds[0][i] = mins[i];
        ll.bounds[1][i] = maxs[i];
    }
    CM_BoxLeafnums_r(&ll, 0);
    if (!ll.count)
        return;
    TraceThreadInfo info;
    if (!start_walk(&info))
        return;
    for (int i = 0; i < ll.count; ++i)
    {
        const cLeaf_s* leaf = &cm.leafs[leafs[i]];
        if (leaf->brushContents & mask)
            intersect_box_brushes(leaf);
        if (leaf->terrainContents & mask)
            intersect_box_partitions(leaf);
    }
}

void colgeom_visitor_t::intersect_box_brushes(const cLeaf_s* leaf)
{
    // A node index of 0 means that the leaf has no brushes.
    if (!leaf->leafBrushNode || !overlaps_box(leaf->mins, leaf->maxs))
        return;
    intersect_box_brushnode(&cm.leafbrushNodes[leaf->leafBrushNode]);
}

// The sign of leafBrushCount tells the kinds of node apart. Above 0 the node lists brushes and
// ends the walk; 0 is a plain split; below 0 is a split with a further subtree at node + 1, walked
// as well as the children. Child offsets are relative to the node itself. One side is walked by
// recursion and the other by the loop.
void colgeom_visitor_t::intersect_box_brushnode(const cLeafBrushNode_s* node)
{
    for (;;)
    {
        if (!(node->contents & m_mask))
            return;
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                const cbrush_t* brush = &cm.brushes[node->data.leaf.brushes[i]];
                if ((brush->contents & m_mask) && overlaps_box(brush->mins, brush->maxs))
                    visit(brush);
            }
            return;
        }
        if (node->leafBrushCount < 0)
            intersect_box_brushnode(node + 1);
        const cLeafBrushNodeChildren_t& children = node->data.children;
        // With the plane at 64, a box from 70 to 80 takes child 0 alone, 50 to 60 child 1 alone,
        // and 60 to 70 both. A box that starts at exactly 64 also takes both.
        if (m_mn[node->axis] > children.dist)
            node += children.childOffset[0];
        else
        {
            if (m_mx[node->axis] >= children.dist)
                intersect_box_brushnode(node + children.childOffset[0]);
            node += children.childOffset[1];
        }
    }
}

void colgeom_visitor_t::intersect_box_partitions(const cLeaf_s* leaf)
{
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        const CollisionAabbTree* tree = &cm.aabbTrees[leaf->firstCollAabbIndex + i];
        if (cm.materials[tree->materialIndex].contentFlags & m_mask)
            intersect_box_partitions_r(tree);
    }
}

void colgeom_visitor_t::intersect_box_partitions_r(const CollisionAabbTree* tree)
{
    partitions_r(tree, false);
}

// Tests the segment against the box grown by the radius on each side, so a radius of 2 turns 10 to
// 20 into 8 to 22. The grown box keeps square corners, so a box that the sphere narrowly misses at
// a corner may still pass. It relies on m_mn, m_mx, m_delta and m_rvec as trace_sphere sets them.
bool colgeom_visitor_t::intersect_vsphere_box(const float* mn, const float* mx) const
{
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = mn[i] - m_rvec[i];
        hi[i] = mx[i] + m_rvec[i];
        if (hi[i] < m_mn[i] || lo[i] > m_mx[i])
            return false;
    }
    float c[3];
    float h[3];
    float t[3];
    for (int i = 0; i < 3; ++i)
    {
        c[i] = (lo[i] + hi[i]) * 0.5f;
        h[i] = (hi[i] - lo[i]) * 0.5f;
        t[i] = m_p0[i] - c[i];
    }
    // Overlapping bounds are not enough for a slanted segment, so the cross products of its
    // direction with the box axes are tried too. Half sizes of 5, a start at (-8, 4) from the
    // centre and a delta of (10, 10) give a cross of -120 against a limit of 100: a miss, although
    // the bounds overlap. Any point of the segment serves as t, since a shift along d leaves the
    // cross unchanged.
    const hybrid_vector& d = m_delta;
    for (int i = 0; i < 3; ++i)
    {
        int j = (i + 1) % 3;
        int k = (i + 2) % 3;
        float cross = t[j] * d[k] - t[k] * d[j];
        if (fabsf(cross) > h[j] * fabsf(d[k]) + h[k] * fabsf(d[j]))
            return false;
    }
    return true;
}

void colgeom_visitor_t::trace_sphere()
{
    int leafs[COLGEOM_MAX_SPHERE_LEAFS];
    leaves_t list = {0, COLGEOM_MAX_SPHERE_LEAFS, leafs};
    CM_SphereTrace(m_p0.xyz(), m_p1.xyz(), m_radius, 0, &list);
    if (!list.count)
        return;
    TraceThreadInfo info;
    if (!start_walk(&info))
        return;
    // These are the bounds of the bare segment. The radius stays apart in m_rvec, because
    // intersect_vsphere_box adds it to the other box; widening the bounds here would count it
    // twice.
    for (int i = 0; i < 3; ++i)
    {
        m_mn[i] = Min(m_p0[i], m_p1[i]);
        m_mx[i] = Max(m_p0[i], m_p1[i]);
        m_delta[i] = m_p1[i] - m_p0[i];
    }
    for (int i = 0; i < 4; ++i)
        m_rvec[i] = m_radius;
    for (int i = 0; i < list.count; ++i)
    {
        const cLeaf_s* leaf = &cm.leafs[leafs[i]];
        if (leaf->brushContents & m_mask)
            trace_sphere_brushes(leaf);
        if (leaf->terrainContents & m_mask)
            trace_sphere_partitions(leaf);
    }
}

void colgeom_visitor_t::trace_sphere_brushes(const cLeaf_s* leaf)
{
    if (!leaf->leafBrushNode || !intersect_vsphere_box(leaf->mins, leaf->maxs))
        return;
    // The fourth component is the fraction along the whole segment, 0 at the start and 1 at the
    // end, and is interpolated along with the position.
    float p1[4] = {m_p0[0], m_p0[1], m_p0[2], 0.0f};
    float p2[4] = {m_p1[0], m_p1[1], m_p1[2], 1.0f};
    trace_sphere_brushnode(&cm.leafbrushNodes[leaf->leafBrushNode], p1, p2);
}

void colgeom_visitor_t::trace_sphere_brushnode(const cLeafBrushNode_s* node, const float* p1In,
                                               const float* p2)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    for (;;)
    {
        if (!(node->contents & m_mask))
            return;
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                const cbrush_t* brush = &cm.brushes[node->data.leaf.brushes[i]];
                if ((brush->contents & m_mask) && intersect_vsphere_box(brush->mins, brush->maxs))
                    visit(brush);
            }
            return;
        }
        if (node->leafBrushCount < 0)
            trace_sphere_brushnode(node + 1, p1, p2);
        const cLeafBrushNodeChildren_t& children = node->data.children;
        float t1 = p1[node->axis] - children.dist;
        float t2 = p2[node->axis] - children.dist;
        // A child can be reached within the radius plus a slack of 0.125, less the range kept free
        // beside the plane. A radius of 10 and a range of 4 give 6.125.
        float offset = m_radius + 0.125f - children.range;
        float tmin = Min(t1, t2);
        float tmax = Max(t1, t2);
        if (tmin >= offset)
        {
            // Both tests can hold only when offset is zero or negative. With a radius of 1 and a
            // range of 8 it is -6.875, and a segment at distances -2 to 3 runs in the gap between
            // the children and meets neither.
            if (tmax <= -offset)
                return;
            node += children.childOffset[0];
            continue;
        }
        if (tmax <= -offset)
        {
            node += children.childOffset[1];
            continue;
        }
        if (p1[3] >= 1.0f)
            return;
        float diff = t2 - t1;
        int side;
        float frac;
        float frac2;
        if (fabsf(diff) > COLGEOM_PARALLEL_LIMIT)
        {
            // The child on the start's side comes first. For distances 20 to -20 and an offset of
            // 5, u is 20, frac is 25/40 = 0.625 and frac2 is 15/40 = 0.375: child 0 gets the first
            // 0.625 and child 1 all from 0.375 on. The overlap is the stretch where the sphere
            // reaches both.
            side = diff >= 0.0f ? 1 : 0;
            float u = diff >= 0.0f ? -t1 : t1;
            frac = (u + offset) / fabsf(diff);
            frac2 = (u - offset) / fabsf(diff);
        }
        else
        {
            // A parallel segment near the plane gives both children its whole remaining length.
            side = 0;
            frac = 1.0f;
            frac2 = 0.0f;
        }
        // One clamp each is enough: the one-sided tests above have already left frac above 0 and
        // frac2 below 1.
        frac = Min(frac, 1.0f);
        float mid[4];
        for (int i = 0; i < 4; ++i)
            mid[i] = p1[i] + frac * (p2[i] - p1[i]);
        trace_sphere_brushnode(node + children.childOffset[side], p1, mid);
        frac2 = Max(frac2, 0.0f);
        // Only now may p1 move on, since mid and the first child's walk needed the old start.
        for (int i = 0; i < 4; ++i)
            p1[i] = p1[i] + frac2 * (p2[i] - p1[i]);
        node += children.childOffset[1 - side];
    }
}

void colgeom_visitor_t::trace_sphere_partitions(const cLeaf_s* leaf)
{
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        const CollisionAabbTree* tree = &cm.aabbTrees[leaf->firstCollAabbIndex + i];
        if (cm.materials[tree->materialIndex].contentFlags & m_mask)
            trace_sphere_partitions_r(tree);
    }
}

void colgeom_visitor_t::trace_sphere_partitions_r(const CollisionAabbTree* tree)
{
    partitions_r(tree, true);
}

// The terrain-tree walk of both gatherings: the box overlap or the swept-sphere test decides a node.
void colgeom_visitor_t::partitions_r(const CollisionAabbTree* tree, bool sphere)
{
    float a[3];
    float b[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = tree->origin[i] - tree->halfSize[i];
        b[i] = tree->origin[i] + tree->halfSize[i];
    }
    if (!(sphere ? intersect_vsphere_box(a, b) : overlaps_box(a, b)))
        return;
    if (tree->childCount)
    {
        for (int c = 0; c < tree->childCount; ++c)
            partitions_r(&cm.aabbTrees[tree->u.firstChildIndex + c], sphere);
        return;
    }
    // A visitor handed to another thread in the middle of a walk would stamp the first thread's array.
    assert(m_threadInfo->checkcount.partitions == Colgeom_CallerStamps() &&
           "a walk stamps its own thread's partitions");
    // The union holds a partition index only in a node without children. Several tree nodes may
    // name one partition; the stamp lets it through once for each value of global.
    int& stamp = m_threadInfo->checkcount.partitions[tree->u.partitionIndex];
    if (stamp != m_threadInfo->checkcount.global)
    {
        stamp = m_threadInfo->checkcount.global;
        visit(tree);
    }
}

void static_colgeom_visitor_t::prolog()
{
    ntrees = 0;
    nbrushes = 0;
}

// Needs no search for duplicates, as partitions_r has already stamped them out. Trees beyond the
// limit are dropped.
void static_colgeom_visitor_t::visit(const CollisionAabbTree* tree)
{
    if (ntrees < STATIC_COLGEOM_MAX_TREES)
        trees[ntrees++] = tree;
}

void static_colgeom_visitor_t::visit(const cbrush_t* brush)
{
    if (nbrushes >= STATIC_COLGEOM_MAX_BRUSHES)
        return;
    // Brushes carry no stamps in these walks, and one that spans several leaves is met again in
    // each.
    for (int i = 0; i < nbrushes; ++i)
        if (brushes[i] == brush)
            return;
    brushes[nbrushes++] = brush;
}

// Gathers a box larger than asked, so that small moves reuse the lists. For 0 to 100 with an
// extend of 10, -10 to 110 is gathered; 5 to 105 then costs nothing, while 15 to 115 gathers anew.
// An extend of 0 on an axis defeats the reuse, because keeps wants the request strictly inside.
void static_colgeom_visitor_t::update(const float* mins, const float* maxs, int mask, const float* extend)
{
    if (keeps(mins, maxs, mask))
        return;
    // The visits only append, so the lists must be emptied before the new walk.
    prolog();
    float mn[3];
    float mx[3];
    for (int i = 0; i < 3; ++i)
    {
        mn[i] = mins[i] - extend[i];
        mx[i] = maxs[i] + extend[i];
    }
    intersect_box(mn, mx, mask);
}
