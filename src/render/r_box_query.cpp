// Box queries of the world's static contents. A surface may lie in the cull groups of several cells, so
// cull-group finds are appended only when not yet listed; a tree leaf's surfaces belong to one cell's tree
// and are appended as found.
#include "render/r_box_query.h"

#include "core/com_print.h"
#include "render/r_dpvs.h" // DPVS_MAX_CELLS
#include "render/r_world.h"

#include <cstring>

namespace
{
// One bit per cell, so a cell's number picks its byte by the upper bits and its place in the byte
// by the low three.
constexpr int VISITED_BYTES = DPVS_MAX_CELLS / 8;

// Two boxes are apart as soon as one axis separates them. The comparisons are strict, so ranges
// 0..4 and 4..8 count as overlapping.
bool Overlap(const float* minsA, const float* maxsA, const float* minsB, const float* maxsB)
{
    for (int i = 0; i < 3; ++i)
    {
        if (maxsA[i] < minsB[i] || maxsB[i] < minsA[i])
            return false;
    }
    return true;
}

// 1: the box reaches the plane's front, 2: its back, 3: both. A box flat on the plane goes in front, so
// that every box reaches at least one child.
int PlaneSides(const float* mins, const float* maxs, const cplane_s* plane)
{
    float farDist = 0.0f;
    float nearDist = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A set bit must mean a negative component: then the box's minimum lies farthest along the
        // normal. With normal (-1,0,0), dist 0 and x from 2 to 5, farDist is -2 and nearDist -5,
        // so the answer is 2.
        const bool negative = plane->signbits & (1 << i);
        farDist += plane->normal[i] * (negative ? mins[i] : maxs[i]);
        nearDist += plane->normal[i] * (negative ? maxs[i] : mins[i]);
    }
    int sides = farDist > plane->dist ? 1 : 0;
    if (nearDist < plane->dist)
        sides |= 2;
    return sides ? sides : 1;
}

// What one query walks with.
struct BoxQuery
{
    const GfxWorld* world;
    const float* mins;
    const float* maxs;
    uint8_t visited[VISITED_BYTES];
};

// Walks the box down the cell tree; cell(index) is called for every cell reached, once per query.
template <class CellFn> void WalkCells(BoxQuery& q, const uint16_t* node, CellFn& cellFn)
{
    // A node's first value is 0 for no cell, 1 to cellCount for a cell plus one, and above that a
    // plane. With 5 cells, 3 means cell 2 and 8 means plane 2.
    const GfxWorldDpvsPlanes& planes = q.world->dpvsPlanes;
    const int cells = planes.cellCount + 1;
    for (;;)
    {
        if (node[0] < cells)
        {
            if (node[0] == 0)
                return;
            const int cellIndex = node[0] - 1;
            const uint8_t bit = uint8_t(1u << (cellIndex & 7));
            // The marks live in q, which the recursion shares, so a cell reached through both
            // sides of a plane is still handled once. Cell 10 is bit 2 of byte 1.
            if (q.visited[cellIndex >> 3] & bit)
                return;
            q.visited[cellIndex >> 3] |= bit;
            cellFn(q.world->cells[cellIndex]);
            return;
        }
        const int sides = PlaneSides(q.mins, q.maxs, &planes.planes[node[0] - cells]);
        if (sides == 1)
            node = node + 2;
        else if (sides == 2)
            node = node + node[1];
        else
        {
            // The front child follows its parent's two values directly, while node[1] is the back
            // child's distance from the parent. Only the front is recursed into; the loop carries
            // on with the back.
            WalkCells(q, node + 2, cellFn);
            node = node + node[1];
        }
    }
}

// Keeps the caller's mins and maxs as pointers, so both must outlive the walk. A world must be
// loaded.
void BeginQuery(BoxQuery& q, const float* mins, const float* maxs)
{
    q.world = rgp.world;
    q.mins = mins;
    q.maxs = maxs;
    const int cellCount = q.world->dpvsPlanes.cellCount;
    if (cellCount > DPVS_MAX_CELLS)
        Com_Error(ERR_DROP, "world of more than 1024 cells");
    // Only the bytes the world's cells use are cleared: 9 cells take 2 bytes. The rest of visited
    // stays uninitialised and is not read.
    std::memset(q.visited, 0, size_t(cellCount + 7) / 8);
}

bool Listed(const GfxSurface* const* list, int count, const GfxSurface* surf)
{
    for (int i = 0; i < count; ++i)
    {
        if (list[i] == surf)
            return true;
    }
    return false;
}

// allow, lists and counts run in parallel, one entry per list. They point at the caller's arrays,
// so an append is at once part of the result.
struct SurfaceLists
{
    const BoxSurfaceFilter* allow;
    void* context;
    const GfxSurface*** lists;
    int capacity;
    int* counts;
    int listCount;
};

// Offers the run of sortedSurfIndex to the lists; false once a list is full.
bool ScanSurfaces(const BoxQuery& q, SurfaceLists& out, int start, int count, bool checkListed)
{
    const GfxWorldDpvsStatic& dpvs = q.world->dpvs;
    for (int i = 0; i < count; ++i)
    {
        // A surface adds at most one entry to each list, so checking for room before each surface
        // keeps the appends within capacity. One full list ends the run for the others too.
        for (int l = 0; l < out.listCount; ++l)
        {
            if (out.counts[l] >= out.capacity)
                return false;
        }
        const int surfIndex = dpvs.sortedSurfIndex[start + i];
        const GfxSurface* surf = &dpvs.surfaces[surfIndex];
        if (!Overlap(surf->bounds[0], surf->bounds[1], q.mins, q.maxs))
            continue;
        for (int l = 0; l < out.listCount; ++l)
        {
            // The filter is asked before the duplicate search, so it can see the same surface
            // again from another cull group.
            if (!out.allow[l](surfIndex, out.context))
                continue;
            if (checkListed && Listed(out.lists[l], out.counts[l], surf))
                continue;
            out.lists[l][out.counts[l]++] = surf;
        }
    }
    return true;
}

// tree stays the root all the way down, because childIndex counts from the root and not from the
// node. Only leaves offer their surfaces.
void TreeSurfaces_r(const BoxQuery& q, SurfaceLists& out, const GfxAabbTree* tree, const GfxAabbTree* node)
{
    if (!Overlap(node->mins, node->maxs, q.mins, q.maxs))
        return;
    if (node->childCount)
    {
        const GfxAabbTree* children = &tree[node->childIndex];
        for (unsigned int i = 0; i < node->childCount; ++i)
            TreeSurfaces_r(q, out, tree, &children[i]);
        return;
    }
    ScanSurfaces(q, out, node->startSurfIndex, node->surfaceCount, false);
}

// count is one running total for the whole query, shared by the cells' trees, so capacity and the
// duplicate search span them all.
void TreeStaticModels_r(const BoxQuery& q, const GfxAabbTree* tree, const GfxAabbTree* node,
                        BoxStaticModelFilter allow, uint16_t* list, int capacity, int& count)
{
    if (!Overlap(node->mins, node->maxs, q.mins, q.maxs))
        return;
    if (node->childCount)
    {
        const GfxAabbTree* children = &tree[node->childIndex];
        for (unsigned int i = 0; i < node->childCount; ++i)
            TreeStaticModels_r(q, tree, &children[i], allow, list, capacity, count);
        return;
    }
    for (unsigned int i = 0; i < node->smodelIndexCount && count < capacity; ++i)
    {
        const uint16_t smodel = node->smodelIndexes[i];
        const GfxStaticModelInst& inst = q.world->dpvs.smodelInsts[smodel];
        // The filter comes before the box test here, so it is also asked about models outside the
        // box.
        if (!allow(smodel) || !Overlap(inst.mins, inst.maxs, q.mins, q.maxs))
            continue;
        bool listed = false;
        for (int j = 0; j < count && !listed; ++j)
            listed = list[j] == smodel;
        if (!listed)
            list[count++] = smodel;
    }
}
} // namespace

void R_BoxSurfaces(const float* mins, const float* maxs, const BoxSurfaceFilter* allowSurf, void* callbackContext,
                   const GfxSurface*** surfLists, int surfListSize, int* surfCounts, int listCount)
{
    // Appends go to the position the count gives, so the counts must be zero before the walk.
    for (int l = 0; l < listCount; ++l)
        surfCounts[l] = 0;
    BoxQuery q;
    BeginQuery(q, mins, maxs);
    SurfaceLists out{allowSurf, callbackContext, surfLists, surfListSize, surfCounts, listCount};
    auto cellFn = [&](const GfxCell& cell) {
        for (int g = 0; g < cell.cullGroupCount; ++g)
        {
            const GfxCullGroup& group = q.world->dpvs.cullGroups[cell.cullGroups[g]];
            if (Overlap(group.mins, group.maxs, mins, maxs))
                ScanSurfaces(q, out, group.startSurfIndex, group.surfaceCount, true);
        }
        if (cell.aabbTree)
            TreeSurfaces_r(q, out, cell.aabbTree, cell.aabbTree);
    };
    WalkCells(q, q.world->dpvsPlanes.nodes, cellFn);
}

int R_BoxStaticModels(const float* mins, const float* maxs, BoxStaticModelFilter allowSModel, uint16_t* smodelList,
                      int smodelListSize)
{
    BoxQuery q;
    BeginQuery(q, mins, maxs);
    int count = 0;
    auto cellFn = [&](const GfxCell& cell) {
        if (cell.aabbTree)
            TreeStaticModels_r(q, cell.aabbTree, cell.aabbTree, allowSModel, smodelList, smodelListSize, count);
    };
    WalkCells(q, q.world->dpvsPlanes.nodes, cellFn);
    return count;
}
