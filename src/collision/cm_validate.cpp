// The one check of a clip map when it loads: every index, count, pointer and tree link the queries
// follow, so that no walk can leave its arrays or loop.
#include "collision/cm_local.h"

#include "core/com_print.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{
[[noreturn]] void CM_Corrupt(const char* fmt, ...) PRINTF_LIKE(1, 2);

[[noreturn]] void CM_Corrupt(const char* fmt, ...)
{
    char what[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof(what), fmt, args);
    va_end(args);
    Com_Error(ERR_DROP, "Clip map '%s' is corrupt: %s", cm.name ? cm.name : "", what);
    Com_ErrorAbort();
}

// Compared as addresses: a pointer from a file may point anywhere, also between the records.
template <typename T> bool CM_InArray(const T* p, const T* base, uint64_t count)
{
    uintptr_t offset = (uintptr_t)p - (uintptr_t)base;
    return base && (uintptr_t)p >= (uintptr_t)base && offset % sizeof(T) == 0 && offset / sizeof(T) < count;
}

// A run [first, first + n) inside an array of count entries.
template <typename T> bool CM_RunInArray(const T* first, uint64_t n, const T* base, uint64_t count)
{
    if (n == 0)
        return true;
    uintptr_t offset = (uintptr_t)first - (uintptr_t)base;
    return base && (uintptr_t)first >= (uintptr_t)base && offset % sizeof(T) == 0 &&
           offset / sizeof(T) <= count && count - offset / sizeof(T) >= n;
}

void CM_CheckCount(int count, const char* what)
{
    if (count < 0)
        CM_Corrupt("negative %s count %d", what, count);
}

void CM_CheckPlane(const cplane_s* plane, const char* owner, unsigned index)
{
    if (!CM_InArray(plane, cm.planes, (uint64_t)cm.planeCount))
        CM_Corrupt("%s %u has a plane outside the %d planes", owner, index, cm.planeCount);
}

void CM_CheckMaterial(unsigned material, const char* owner, unsigned index)
{
    if (material >= cm.numMaterials)
        CM_Corrupt("%s %u names material %u of %u", owner, index, material, cm.numMaterials);
}

void CM_CheckBrush(const cbrush_t* brush, unsigned index)
{
    if (!CM_RunInArray(brush->sides, brush->numsides, cm.brushsides, cm.numBrushSides))
        CM_Corrupt("brush %u has sides outside the %u brush sides", index, cm.numBrushSides);
    for (int row = 0; row < 2; ++row)
        for (int axis = 0; axis < 3; ++axis)
        {
            if (brush->axialMaterialNum[row][axis] < 0)
                CM_Corrupt("brush %u names material %d", index, brush->axialMaterialNum[row][axis]);
            CM_CheckMaterial((unsigned)brush->axialMaterialNum[row][axis], "brush", index);
        }
    if (!CM_RunInArray(brush->verts, brush->numverts, cm.brushVerts, cm.numBrushVerts))
        CM_Corrupt("brush %u has corners outside the %u brush corners", index, cm.numBrushVerts);
    if (brush->baseAdjacentSide && !CM_InArray(brush->baseAdjacentSide, cm.brushEdges, cm.numBrushEdges))
        CM_Corrupt("brush %u has edges outside the %u brush edges", index, cm.numBrushEdges);
}

// The brush tree of a leaf: every entry reached from root stays inside the array and lists real brushes;
// every link goes forward, so a walk always ends.
void CM_CheckLeafBrushTree(int root, const char* owner, unsigned index)
{
    if (root < 0 || (unsigned)root >= cm.leafbrushNodesCount)
        CM_Corrupt("%s %u has brush node %d of %u", owner, index, root, cm.leafbrushNodesCount);
    int stack[256];
    int depth = 0;
    stack[depth++] = root;
    // Every entry after the root is visited at most once per path; bound the total work by the array.
    uint64_t budget = 4ull * cm.leafbrushNodesCount + 16;
    while (depth)
    {
        if (!budget--)
            CM_Corrupt("%s %u has a brush tree that does not end", owner, index);
        int n = stack[--depth];
        const cLeafBrushNode_s* node = &cm.leafbrushNodes[n];
        if (node->leafBrushCount > 0)
        {
            const uint16_t* list = node->data.leaf.brushes;
            if (!CM_RunInArray(list, (uint64_t)node->leafBrushCount, cm.leafbrushes, cm.numLeafBrushes))
                CM_Corrupt("brush node %d lists brushes outside the %u leaf brushes", n, cm.numLeafBrushes);
            for (int i = 0; i < node->leafBrushCount; ++i)
                if (list[i] >= cm.numBrushes)
                    CM_Corrupt("brush node %d lists brush %u of %u", n, list[i], cm.numBrushes);
            continue;
        }
        if (node->axis > 2)
            CM_Corrupt("brush node %d splits on axis %u", n, node->axis);
        int next[3];
        int count = 0;
        if (node->leafBrushCount < 0)
            next[count++] = n + 1;
        for (int k = 0; k < 2; ++k)
        {
            if (node->data.children.childOffset[k] == 0)
                CM_Corrupt("brush node %d has child %d at itself", n, k);
            next[count++] = n + node->data.children.childOffset[k];
        }
        for (int i = 0; i < count; ++i)
        {
            if ((unsigned)next[i] >= cm.leafbrushNodesCount)
                CM_Corrupt("brush node %d has a child beyond the %u brush nodes", n, cm.leafbrushNodesCount);
            if (depth == (int)(sizeof(stack) / sizeof(stack[0])))
                CM_Corrupt("brush node %d lies deeper than %d", n, (int)(sizeof(stack) / sizeof(stack[0])));
            stack[depth++] = next[i];
        }
    }
}

// pending: the entries the swept walk's stack holds below this node when it is taken off.
void CM_CheckAabbTree(int index, int depth, int pending)
{
    if (depth > CM_AABB_TREE_MAX_DEPTH)
        CM_Corrupt("aabb tree %d lies deeper than %d", index, CM_AABB_TREE_MAX_DEPTH);
    const CollisionAabbTree* tree = &cm.aabbTrees[index];
    CM_CheckMaterial(tree->materialIndex, "aabb tree", (unsigned)index);
    if (!tree->childCount)
    {
        if (tree->u.partitionIndex < 0 || tree->u.partitionIndex >= cm.partitionCount)
            CM_Corrupt("aabb tree %d names partition %d of %d", index, tree->u.partitionIndex,
                       cm.partitionCount);
        return;
    }
    int first = tree->u.firstChildIndex;
    // Children come after their parent, so the trees form no loop.
    if (first <= index || (int64_t)first + tree->childCount > cm.aabbTreeCount)
        CM_Corrupt("aabb tree %d has children %d to %lld of %d", index, first,
                   (long long)first + tree->childCount - 1, cm.aabbTreeCount);
    if (pending + tree->childCount > CM_AABB_TREE_STACK)
        CM_Corrupt("aabb tree %d needs more than %d pending nodes", index, CM_AABB_TREE_STACK);
    for (int c = 0; c < tree->childCount; ++c)
        CM_CheckAabbTree(first + c, depth + 1, pending + tree->childCount - 1 - c);
}

// The aabb trees already checked as roots; many leaves share theirs.
std::vector<bool>* g_checkedRoots;

void CM_CheckLeaf(const cLeaf_s* leaf, const char* owner, unsigned index)
{
    if (leaf->brushContents || leaf->leafBrushNode)
        CM_CheckLeafBrushTree(leaf->leafBrushNode, owner, index);
    if ((int64_t)leaf->firstCollAabbIndex + leaf->collAabbCount > cm.aabbTreeCount)
        CM_Corrupt("%s %u has aabb trees %u to %u of %d", owner, index, leaf->firstCollAabbIndex,
                   leaf->firstCollAabbIndex + leaf->collAabbCount - 1, cm.aabbTreeCount);
    for (unsigned i = 0; i < leaf->collAabbCount; ++i)
    {
        int root = leaf->firstCollAabbIndex + (int)i;
        if ((*g_checkedRoots)[(size_t)root])
            continue;
        CM_CheckAabbTree(root, 1, 0);
        (*g_checkedRoots)[(size_t)root] = true;
    }
    if (leaf->cluster < -1 || (cm.vised && leaf->cluster >= cm.numClusters))
        CM_Corrupt("%s %u is in cluster %d of %d", owner, index, leaf->cluster, cm.numClusters);
}
} // namespace

void CM_ValidateMap()
{
    // Every map made current passes here: caches of the map before it are stale from now on.
    ++cm_mapGeneration;
    CM_ClearWorldReach();
    CM_CheckCount(cm.planeCount, "plane");
    CM_CheckCount(cm.triCount, "triangle");
    CM_CheckCount(cm.borderCount, "border");
    CM_CheckCount(cm.partitionCount, "partition");
    CM_CheckCount(cm.aabbTreeCount, "aabb tree");
    CM_CheckCount(cm.numClusters, "cluster");
    CM_CheckCount(cm.clusterBytes, "cluster byte");
    if ((cm.numClusters && cm.clusterBytes < (cm.numClusters + 7) >> 3) ||
        ((cm.numClusters || cm.vised) && !cm.visibility))
        CM_Corrupt("visibility rows of %d bytes for %d clusters", cm.clusterBytes, cm.numClusters);

    for (int i = 0; i < cm.planeCount; ++i)
    {
        const cplane_s* plane = &cm.planes[i];
        // The box walk reads an axis from the type when the sign bits say nothing.
        if (plane->signbits > 7 && plane->type > 2)
            CM_Corrupt("plane %d has sign bits %u and type %u", i, plane->signbits, plane->type);
    }
    for (unsigned i = 0; i < cm.numBrushSides; ++i)
    {
        CM_CheckPlane(cm.brushsides[i].plane, "brush side", i);
        CM_CheckMaterial(cm.brushsides[i].materialNum, "brush side", i);
    }
    for (unsigned i = 0; i < cm.numBrushes; ++i)
        CM_CheckBrush(&cm.brushes[i], i);
    if (!cm.box_brush)
        CM_Corrupt("no box brush");
    // Sector lists link static models as index + 1 in 16 bits.
    if (cm.numStaticModels > 0xFFFF || (cm.numStaticModels && !cm.staticModelList))
        CM_Corrupt("%u static models", cm.numStaticModels);
    for (unsigned i = 0; i < cm.numStaticModels; ++i)
        if (!cm.staticModelList[i].xmodel)
            CM_Corrupt("static model %u has no model", i);

    if (cm.numNodes == 0 || cm.numNodes > 0x8000 || cm.numLeafs == 0 || cm.numLeafs > 0x8000)
        CM_Corrupt("%u nodes and %u leaves", cm.numNodes, cm.numLeafs);
    for (unsigned i = 0; i < cm.numNodes; ++i)
    {
        const cNode_t* node = &cm.nodes[i];
        CM_CheckPlane(node->plane, "node", i);
        for (int k = 0; k < 2; ++k)
        {
            int child = node->children[k];
            // A child node comes after its parent, so every walk goes down and ends.
            if (child >= 0 ? (child <= (int)i || (unsigned)child >= cm.numNodes)
                           : (unsigned)(-1 - child) >= cm.numLeafs)
                CM_Corrupt("node %u has child %d (%u nodes, %u leaves)", i, child, cm.numNodes, cm.numLeafs);
        }
    }
    std::vector<bool> checkedRoots((size_t)cm.aabbTreeCount);
    g_checkedRoots = &checkedRoots;
    for (unsigned i = 0; i < cm.numLeafs; ++i)
        CM_CheckLeaf(&cm.leafs[i], "leaf", i);
    if (cm.numSubModels == 0)
        CM_Corrupt("no world model");
    for (unsigned i = 0; i < cm.numSubModels; ++i)
        CM_CheckLeaf(&cm.cmodels[i].leaf, "model", i);
    CM_CheckLeaf(&cm.box_model.leaf, "box model", 0);

    for (int i = 0; i < cm.triCount * 3; ++i)
        if (cm.triIndices[i] >= cm.vertCount)
            CM_Corrupt("triangle %d names vertex %u of %u", i / 3, cm.triIndices[i], cm.vertCount);
    if (cm.triCount && !cm.triEdgeIsWalkable)
        CM_Corrupt("no walkable-edge bits for %d triangles", cm.triCount);
    for (unsigned i = 0; i < cm.nuinds; ++i)
        if (cm.uinds[i] >= cm.vertCount)
            CM_Corrupt("vertex list entry %u names vertex %u of %u", i, cm.uinds[i], cm.vertCount);
    for (int i = 0; i < cm.partitionCount; ++i)
    {
        const CollisionPartition* p = &cm.partitions[i];
        if (p->firstTri < 0 || (int64_t)p->firstTri + p->triCount > cm.triCount || p->fuind < 0 ||
            p->nuinds < 0 || (int64_t)p->fuind + p->nuinds > (int64_t)cm.nuinds ||
            !CM_RunInArray(p->borders, p->borderCount, cm.borders, (uint64_t)cm.borderCount))
            CM_Corrupt("partition %d reaches outside its triangles, vertices or borders", i);
    }
    CM_SetWorldReach();
}
