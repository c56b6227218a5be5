// The static contents of a visible cell: its world surfaces, static models and water cells, hung in a tree
// of boxes, culled by the planes under which the cell is seen. Each level of the tree drops the planes its
// box lies wholly inside of, so deep boxes are tested against few planes, and a box inside every plane
// marks its whole subtree from its own lists. The sky's surfaces are tested once more without the far plane.
#include "render/r_dpvs.h"

#include "render/r_dpvs_planes.h"
#include "render/r_world.h"

#include <cassert>
#include <cstdint>

namespace
{
// No cell is seen under more planes than the planes behind a portal.
constexpr int DPVS_MAX_CLIP_PLANES = DPVS_PORTAL_MAX_PLANES;

// A plane set the tree walk owns: the walk narrows its own copy level by level.
struct DpvsClipPlanes
{
    DpvsPlane planes[DPVS_MAX_CLIP_PLANES];
    unsigned int count;
};

// The visibility bytes one command marks: those of its view; water only for the camera's view (null
// otherwise).
struct DpvsStaticTargets
{
    const GfxWorld* world;
    const GfxAabbTree* tree; // the cell's tree nodes, which child indices count from
    uint8_t* smodelVisData;
    uint8_t* surfaceVisData;
    uint8_t* simpleWaterVisData;
};

DpvsStaticTargets R_StaticTargetsForView(const GfxWorld* world, unsigned int viewIndex)
{
    assert(viewIndex < DPVS_VIEW_COUNT);
    DpvsStaticTargets targets{};
    targets.world = world;
    targets.smodelVisData = world->dpvs.smodelVisData[viewIndex];
    targets.surfaceVisData = world->dpvs.surfaceVisData[viewIndex];
    targets.simpleWaterVisData = viewIndex == 0 ? world->simpleWaterData.cellVisData : nullptr;
    return targets;
}

void R_CopyClipPlanes(const DpvsPlane* planes, int planeCount, DpvsClipPlanes* clipPlanes)
{
    assert(planeCount >= 0 && planeCount <= DPVS_MAX_CLIP_PLANES);
    for (int i = 0; i < planeCount; ++i)
        clipPlanes->planes[i] = planes[i];
    clipPlanes->count = static_cast<unsigned int>(planeCount);
}

// The box (six floats, mins then maxs) is culled when it lies outside any plane of the set.
bool R_CullBoxLeaf(const float* box, const DpvsClipPlanes* planes)
{
    return R_DpvsBoxOutsidePlanes(box, planes->planes, static_cast<int>(planes->count));
}

void R_MarkSortedSurfaces(const DpvsStaticTargets& targets, int startSurfIndex, int surfaceCount)
{
    const uint16_t* sorted = targets.world->dpvs.sortedSurfIndex;
    for (int i = 0; i < surfaceCount; ++i)
        targets.surfaceVisData[sorted[startSurfIndex + i]] = 1;
}

// A node inside every plane: its lists cover its subtree, so they are marked without tests.
void R_MarkAabbTreeNode(const DpvsStaticTargets& targets, const GfxAabbTree* node)
{
    for (unsigned int i = 0; i < node->smodelIndexCount; ++i)
        targets.smodelVisData[node->smodelIndexes[i]] = 1;
    if (targets.simpleWaterVisData)
    {
        for (unsigned int i = 0; i < node->simpleWaterIndexCount; ++i)
            targets.simpleWaterVisData[node->simpleWaterIndices[i]] = 1;
    }
    R_MarkSortedSurfaces(targets, node->startSurfIndex, node->surfaceCount);
}

// A leaf's items are tested one by one; an item an earlier cell or leaf marked is not tested again.
void R_AddAabbTreeLeafSurfacesInFrustum(const DpvsStaticTargets& targets, const GfxAabbTree* leaf,
                                        const DpvsClipPlanes* planes)
{
    const GfxWorldDpvsStatic& dpvs = targets.world->dpvs;
    for (unsigned int i = 0; i < leaf->smodelIndexCount; ++i)
    {
        const unsigned int smodel = leaf->smodelIndexes[i];
        if (!targets.smodelVisData[smodel] && !R_CullBoxLeaf(dpvs.smodelInsts[smodel].mins, planes))
            targets.smodelVisData[smodel] = 1;
    }
    if (targets.simpleWaterVisData)
    {
        const GfxSimpleWaterCell* cells = targets.world->simpleWaterData.cells;
        for (unsigned int i = 0; i < leaf->simpleWaterIndexCount; ++i)
        {
            const unsigned int water = leaf->simpleWaterIndices[i];
            if (!targets.simpleWaterVisData[water] && !R_CullBoxLeaf(cells[water].mins, planes))
                targets.simpleWaterVisData[water] = 1;
        }
    }
    for (unsigned int i = 0; i < leaf->surfaceCount; ++i)
    {
        const unsigned int surf = dpvs.sortedSurfIndex[leaf->startSurfIndex + i];
        if (!targets.surfaceVisData[surf] && !R_CullBoxLeaf(dpvs.surfaces[surf].bounds[0], planes))
            targets.surfaceVisData[surf] = 1;
    }
}

void R_AddAabbTreeChildSurfacesInFrustum_r(const DpvsStaticTargets& targets, const GfxAabbTree* node,
                                           const DpvsClipPlanes* planes);

void R_AddAabbTreeSurfacesInFrustum_r(const DpvsStaticTargets& targets, const GfxAabbTree* node,
                                      const DpvsClipPlanes* planes)
{
    DpvsClipPlanes childPlanes;
    childPlanes.count = 0;
    for (unsigned int i = 0; i < planes->count; ++i)
    {
        const DpvsPlane* plane = &planes->planes[i];
        if (R_DpvsBoxOutsidePlane(node->mins, plane))
            return;
        if (!R_DpvsBoxInsidePlane(node->mins, plane))
            childPlanes.planes[childPlanes.count++] = *plane;
    }
    if (childPlanes.count)
        R_AddAabbTreeChildSurfacesInFrustum_r(targets, node, &childPlanes);
    else
        R_MarkAabbTreeNode(targets, node);
}

void R_AddAabbTreeChildSurfacesInFrustum_r(const DpvsStaticTargets& targets, const GfxAabbTree* node,
                                           const DpvsClipPlanes* planes)
{
    if (!node->childCount)
    {
        R_AddAabbTreeLeafSurfacesInFrustum(targets, node, planes);
        return;
    }
    const GfxAabbTree* children = &targets.tree[node->childIndex];
    for (unsigned int i = 0; i < node->childCount; ++i)
        R_AddAabbTreeSurfacesInFrustum_r(targets, &children[i], planes);
}

void R_AddCellStaticSurfacesInFrustum(DpvsStaticTargets targets, const GfxCell* cell, const DpvsPlane* planes,
                                      int planeCount)
{
    if (!cell->aabbTree)
        return;
    DpvsClipPlanes clipPlanes;
    R_CopyClipPlanes(planes, planeCount, &clipPlanes);
    targets.tree = cell->aabbTree;
    R_AddAabbTreeSurfacesInFrustum_r(targets, cell->aabbTree, &clipPlanes);
}

// A cull group is seen or not as a whole: its surfaces are not tested one by one.
void R_AddCullGroupSurfacesInFrustum(const DpvsStaticTargets& targets, int cullGroupIndex,
                                     const DpvsPlane* planes, int planeCount)
{
    const GfxCullGroup* group = &targets.world->dpvs.cullGroups[cullGroupIndex];
    if (R_DpvsBoxOutsidePlanes(group->mins, planes, planeCount))
        return;
    R_MarkSortedSurfaces(targets, group->startSurfIndex, group->surfaceCount);
}

void R_AddCellCullGroupsInFrustum(const DpvsStaticTargets& targets, const GfxCell* cell,
                                  const DpvsPlane* planes, int planeCount)
{
    for (int i = 0; i < cell->cullGroupCount; ++i)
        R_AddCullGroupSurfacesInFrustum(targets, cell->cullGroups[i], planes, planeCount);
}

bool R_BoxesOverlap(const float* minsA, const float* maxsA, const float* minsB, const float* maxsB)
{
    for (int i = 0; i < 3; ++i)
    {
        if (maxsA[i] < minsB[i] || minsA[i] > maxsB[i])
            return false;
    }
    return true;
}

void R_GetStaticModels_r(const GfxWorld* world, const GfxAabbTree* tree, const GfxAabbTree* node,
                         const float* mins, const float* maxs, int* models, int& count, int maxCount)
{
    if (node->childCount)
    {
        const GfxAabbTree* children = &tree[node->childIndex];
        for (unsigned int i = 0; i < node->childCount; ++i)
        {
            if (R_BoxesOverlap(children[i].mins, children[i].maxs, mins, maxs))
                R_GetStaticModels_r(world, tree, &children[i], mins, maxs, models, count, maxCount);
        }
        return;
    }
    for (unsigned int i = 0; i < node->smodelIndexCount; ++i)
    {
        const unsigned int smodel = node->smodelIndexes[i];
        const GfxStaticModelInst& inst = world->dpvs.smodelInsts[smodel];
        if (R_BoxesOverlap(inst.mins, inst.maxs, mins, maxs) && count < maxCount)
            models[count++] = static_cast<int>(smodel);
    }
}
} // namespace

void R_AddCellStaticSurfacesInFrustumCmd(void* data)
{
    const DpvsStaticCellCmd* cmd = static_cast<const DpvsStaticCellCmd*>(data);
    const DpvsStaticTargets targets = R_StaticTargetsForView(rgp.world, cmd->viewIndex);
    R_AddCellStaticSurfacesInFrustum(targets, cmd->cell, cmd->planes, cmd->planeCount);
    R_AddCellCullGroupsInFrustum(targets, cmd->cell, cmd->planes, cmd->planeCount);
}

void R_AddSkySurfacesDpvs(const DpvsPlane* planes, int planeCount)
{
    const GfxWorld* world = rgp.world;
    const DpvsStaticTargets targets = R_StaticTargetsForView(world, 0);
    DpvsClipPlanes clipPlanes;
    R_CopyClipPlanes(planes, planeCount, &clipPlanes);
    for (int i = 0; i < world->skySurfCount; ++i)
    {
        const int surf = world->skyStartSurfs[i];
        if (!targets.surfaceVisData[surf] &&
            !R_CullBoxLeaf(world->dpvs.surfaces[surf].bounds[0], &clipPlanes))
            targets.surfaceVisData[surf] = 1;
    }
}

void R_GetStaticModels(const float* mins, const float* maxs, int* models, int& count, int maxCount)
{
    count = 0;
    const GfxWorld* world = rgp.world;
    if (!world)
        return;
    for (int c = 0; c < world->dpvsPlanes.cellCount; ++c)
    {
        const GfxAabbTree* root = world->cells[c].aabbTree;
        if (root && R_BoxesOverlap(root->mins, root->maxs, mins, maxs))
            R_GetStaticModels_r(world, root, root, mins, maxs, models, count, maxCount);
    }
}
