// The one check of a clip map when it loads: every index, count, pointer and tree link the queries
// follow, so that no walk can leave its arrays or loop.
#include "collision/cm_db.h"
#include "collision/cm_local.h"
#include "collision/cm_physconstraint.h"

#include "core/com_print.h"
#include "database/xasset.h"
#include "effects/fx_dynent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Runs of records, as [first, end) byte ranges in address order, that the map's file stored in place of
// references into its arrays (CM_NoteRecordsApart): the loader placed each, so a pointer that leaves its
// array is taken when it names one of them and refused otherwise.
std::vector<std::pair<uintptr_t, uintptr_t>> g_recordsApart;

// Whether n records of elementSize bytes from first lie inside one noted run, on its record bounds.
bool CM_IsNotedApart(const void* first, uint64_t n, uint64_t elementSize)
{
    const uintptr_t begin = (uintptr_t)first;
    auto after =
        std::upper_bound(g_recordsApart.begin(), g_recordsApart.end(), std::make_pair(begin, UINTPTR_MAX));
    if (after == g_recordsApart.begin())
        return false;
    const std::pair<uintptr_t, uintptr_t>& run = *(after - 1);
    return (begin - run.first) % elementSize == 0 && begin < run.second &&
           n <= (run.second - begin) / elementSize;
}

template <typename T> bool CM_InArrayOrApart(const T* p, const T* base, uint64_t count)
{
    return CM_InArray(p, base, count) || (p && CM_IsNotedApart(p, 1, sizeof(T)));
}

template <typename T> bool CM_RunInArrayOrApart(const T* first, uint64_t n, const T* base, uint64_t count)
{
    return CM_RunInArray(first, n, base, count) || (first && CM_IsNotedApart(first, n, sizeof(T)));
}

template <typename T> void CM_NoteRunApart(const T* first, uint64_t n, const T* base, uint64_t count)
{
    if (first && !CM_RunInArray(first, n, base, count))
        g_recordsApart.emplace_back((uintptr_t)first, (uintptr_t)first + n * sizeof(T));
}

void CM_CheckCount(int count, const char* what)
{
    if (count < 0)
        CM_Corrupt("negative %s count %d", what, count);
}

void CM_CheckPlane(const cplane_s* plane, const char* owner, unsigned index)
{
    if (!CM_InArrayOrApart(plane, cm.planes, (uint64_t)cm.planeCount))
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
    {
        if (!CM_RunInArrayOrApart(brush->sides, brush->numsides, cm.brushsides, cm.numBrushSides))
            CM_Corrupt("brush %u has sides outside the %u brush sides", index, cm.numBrushSides);
        // Sides of its own are not among the map's sides, whose check covers those.
        for (unsigned i = 0; i < brush->numsides; ++i)
        {
            CM_CheckPlane(brush->sides[i].plane, "brush side of brush", index);
            CM_CheckMaterial(brush->sides[i].materialNum, "brush side of brush", index);
        }
    }
    for (int row = 0; row < 2; ++row)
        for (int axis = 0; axis < 3; ++axis)
        {
            if (brush->axialMaterialNum[row][axis] < 0)
                CM_Corrupt("brush %u names material %d", index, brush->axialMaterialNum[row][axis]);
            CM_CheckMaterial((unsigned)brush->axialMaterialNum[row][axis], "brush", index);
        }
    if (!CM_RunInArrayOrApart(brush->verts, brush->numverts, cm.brushVerts, cm.numBrushVerts))
        CM_Corrupt("brush %u has corners outside the %u brush corners", index, cm.numBrushVerts);
    if (brush->baseAdjacentSide &&
        !CM_InArrayOrApart(brush->baseAdjacentSide, cm.brushEdges, cm.numBrushEdges))
        CM_Corrupt("brush %u has edges outside the %u brush edges", index, cm.numBrushEdges);
}

// What the brush-tree check knows of each entry of leafbrushNodes. Leaves and models often share one tree
// (or parts of one), so each entry is checked once, and what a walk from it costs is kept with it.
struct CM_BrushNodeFacts
{
    std::vector<uint8_t> checked;
    // The entries a walk from here visits, counting an entry once per path that reaches it (at most the
    // walk budget + 1).
    std::vector<uint64_t> visits;
    // The entries on the longest path from here, this one included (at most BRUSH_TREE_DEPTH + 1).
    std::vector<int> depth;
};

// A walk from a tree's root may visit this many entries, as a tree may reach an entry once per path.
uint64_t CM_BrushTreeWalkBudget()
{
    return 4ull * cm.leafbrushNodesCount + 16;
}

// The queries walk a brush tree recursively, up to one level per entry on a path.
constexpr int BRUSH_TREE_DEPTH = 256;

CM_BrushNodeFacts* g_brushNodeFacts;

// The entries a walk takes after node n: the next entry when the count is negative, then both children.
int CM_BrushNodeNext(int n, int* next)
{
    const cLeafBrushNode_s* node = &cm.leafbrushNodes[n];
    if (node->leafBrushCount > 0)
        return 0;
    int count = 0;
    if (node->leafBrushCount < 0)
        next[count++] = n + 1;
    for (int k = 0; k < 2; ++k)
        next[count++] = n + node->data.children.childOffset[k];
    return count;
}

void CM_CheckBrushNode(int n)
{
    const cLeafBrushNode_s* node = &cm.leafbrushNodes[n];
    if (node->leafBrushCount > 0)
    {
        const uint16_t* list = node->data.leaf.brushes;
        if (!CM_RunInArrayOrApart(list, (uint64_t)node->leafBrushCount, cm.leafbrushes, cm.numLeafBrushes))
            CM_Corrupt("brush node %d lists brushes outside the %u leaf brushes", n, cm.numLeafBrushes);
        for (int i = 0; i < node->leafBrushCount; ++i)
            if (list[i] >= cm.numBrushes)
                CM_Corrupt("brush node %d lists brush %u of %u", n, list[i], cm.numBrushes);
        return;
    }
    if (node->axis > 2)
        CM_Corrupt("brush node %d splits on axis %u", n, node->axis);
    for (int k = 0; k < 2; ++k)
        if (node->data.children.childOffset[k] == 0)
            CM_Corrupt("brush node %d has child %d at itself", n, k);
    int next[3];
    int count = CM_BrushNodeNext(n, next);
    for (int i = 0; i < count; ++i)
        if ((unsigned)next[i] >= cm.leafbrushNodesCount)
            CM_Corrupt("brush node %d has a child beyond the %u brush nodes", n, cm.leafbrushNodesCount);
}

// The nodes reachable from root that were not checked before, each checked once (checkNode) and marked;
// returned last first, so that, as links only go forward, a node's children come before it.
template <typename CheckNode, typename Children>
std::vector<int> CM_CheckUnvisitedNodes(int root, std::vector<uint8_t>& checked, CheckNode checkNode,
                                        Children children)
{
    std::vector<int> fresh;
    std::vector<int> stack;
    stack.push_back(root);
    checked[(size_t)root] = 1;
    while (!stack.empty())
    {
        int n = stack.back();
        stack.pop_back();
        checkNode(n);
        fresh.push_back(n);
        children(n,
                 [&](int child)
                 {
                     if (!checked[(size_t)child])
                     {
                         checked[(size_t)child] = 1;
                         stack.push_back(child);
                     }
                 });
    }
    std::sort(fresh.begin(), fresh.end(), std::greater<int>());
    return fresh;
}

// The brush tree of a leaf: every entry reached from root stays inside the array and lists real brushes;
// every link goes forward, so a walk always ends; and a walk from the root visits at most the budget of
// entries and goes no deeper than the queries may recurse.
void CM_CheckLeafBrushTree(int root, const char* owner, unsigned index)
{
    if (root < 0 || (unsigned)root >= cm.leafbrushNodesCount)
        CM_Corrupt("%s %u has brush node %d of %u", owner, index, root, cm.leafbrushNodesCount);
    CM_BrushNodeFacts& facts = *g_brushNodeFacts;
    if (facts.checked[(size_t)root])
        return;
    // Each entry not checked before: checked, then (children first) costed.
    const std::vector<int> fresh = CM_CheckUnvisitedNodes(root, facts.checked, CM_CheckBrushNode,
                                                          [](int n, auto visit)
                                                          {
                                                              int next[3];
                                                              int count = CM_BrushNodeNext(n, next);
                                                              for (int i = 0; i < count; ++i)
                                                                  visit(next[i]);
                                                          });
    const uint64_t budget = CM_BrushTreeWalkBudget();
    for (int n : fresh)
    {
        int next[3];
        int count = CM_BrushNodeNext(n, next);
        uint64_t visits = 1;
        int depth = 1;
        for (int i = 0; i < count; ++i)
        {
            visits = std::min(visits + facts.visits[(size_t)next[i]], budget + 1);
            depth = std::max(depth, std::min(1 + facts.depth[(size_t)next[i]], BRUSH_TREE_DEPTH + 1));
        }
        facts.visits[(size_t)n] = visits;
        facts.depth[(size_t)n] = depth;
    }
    if (facts.visits[(size_t)root] > budget)
        CM_Corrupt("%s %u has a brush tree that does not end", owner, index);
    if (facts.depth[(size_t)root] > BRUSH_TREE_DEPTH)
        CM_Corrupt("%s %u has a brush tree deeper than %d", owner, index, BRUSH_TREE_DEPTH);
}

// What the aabb-tree check knows of each node of aabbTrees: like brush trees, trees may share nodes, so
// each node is checked once and what walks from it cost is kept with it.
struct CM_AabbNodeFacts
{
    std::vector<uint8_t> checked;
    std::vector<uint64_t> visits; // as for brush nodes (at most the walk budget + 1)
    std::vector<int> depth;       // nodes on the longest path down, this one included (at most the limit + 1)
    // The most entries the swept walk's stack holds for this node and below, counted from the slot this
    // node leaves when it is taken off (at most the stack + 1).
    std::vector<int> pending;
};

CM_AabbNodeFacts* g_aabbNodeFacts;

uint64_t CM_AabbTreeWalkBudget()
{
    return 4ull * (uint64_t)cm.aabbTreeCount + 16;
}

void CM_CheckAabbNode(int index)
{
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
}

// The tree from root: every node stays inside its arrays; a walk visits at most the budget of nodes; the
// position test's recursion goes at most CM_AABB_TREE_MAX_DEPTH deep and the swept walk's stack, which
// takes a node's children at once (the first on top), holds at most CM_AABB_TREE_STACK.
void CM_CheckAabbTree(int root)
{
    CM_AabbNodeFacts& facts = *g_aabbNodeFacts;
    if (facts.checked[(size_t)root])
        return;
    const std::vector<int> fresh = CM_CheckUnvisitedNodes(root, facts.checked, CM_CheckAabbNode,
                                                          [](int n, auto visit)
                                                          {
                                                              const CollisionAabbTree* tree =
                                                                  &cm.aabbTrees[n];
                                                              for (int c = 0; c < tree->childCount; ++c)
                                                                  visit(tree->u.firstChildIndex + c);
                                                          });
    const uint64_t budget = CM_AabbTreeWalkBudget();
    for (int n : fresh)
    {
        const CollisionAabbTree* tree = &cm.aabbTrees[n];
        uint64_t visits = 1;
        int depth = 1;
        int pending = tree->childCount;
        for (int c = 0; c < tree->childCount; ++c)
        {
            size_t child = (size_t)(tree->u.firstChildIndex + c);
            visits = std::min(visits + facts.visits[child], budget + 1);
            depth = std::max(depth, std::min(1 + facts.depth[child], CM_AABB_TREE_MAX_DEPTH + 1));
            // Child c is taken off with the later children still below it.
            pending = std::max(
                pending, std::min(tree->childCount - 1 - c + facts.pending[child], CM_AABB_TREE_STACK + 1));
        }
        facts.visits[(size_t)n] = visits;
        facts.depth[(size_t)n] = depth;
        facts.pending[(size_t)n] = pending;
    }
    if (facts.visits[(size_t)root] > budget)
        CM_Corrupt("aabb tree %d does not end", root);
    if (facts.depth[(size_t)root] > CM_AABB_TREE_MAX_DEPTH)
        CM_Corrupt("aabb tree %d lies deeper than %d", root, CM_AABB_TREE_MAX_DEPTH);
    if (facts.pending[(size_t)root] > CM_AABB_TREE_STACK)
        CM_Corrupt("aabb tree %d needs more than %d pending nodes", root, CM_AABB_TREE_STACK);
}

void CM_CheckLeaf(const cLeaf_s* leaf, const char* owner, unsigned index)
{
    if (leaf->brushContents || leaf->leafBrushNode)
        CM_CheckLeafBrushTree(leaf->leafBrushNode, owner, index);
    if ((int64_t)leaf->firstCollAabbIndex + leaf->collAabbCount > cm.aabbTreeCount)
        CM_Corrupt("%s %u has aabb trees %u to %u of %d", owner, index, leaf->firstCollAabbIndex,
                   leaf->firstCollAabbIndex + leaf->collAabbCount - 1, cm.aabbTreeCount);
    for (unsigned i = 0; i < leaf->collAabbCount; ++i)
        CM_CheckAabbTree(leaf->firstCollAabbIndex + (int)i);
    if (leaf->cluster < -1 || (cm.vised && leaf->cluster >= cm.numClusters))
        CM_Corrupt("%s %u is in cluster %d of %d", owner, index, leaf->cluster, cm.numClusters);
}

// ---- the props ----------------------------------------------------------------------------------------

const char* const kDynEntDrawNames[DYNENT_DRAW_COUNT] = {"model", "brush"};

// An enumeration's field as the file stored it: until checked it may hold a value the type has not.
template <typename E> int CM_StoredEnum(const E& field)
{
    static_assert(sizeof(E) == sizeof(int));
    int value;
    memcpy(&value, &field, sizeof(value));
    return value;
}

void CM_CheckDynEntArrays()
{
    const unsigned placed = cm.originalDynEntCount;
    const unsigned brushes = cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
    // Placed models are both halves' models; the brush props likewise.
    if (cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] != placed ||
        cm.dynEntCount[DYNENT_COLL_SERVER_MODEL] != placed)
        CM_Corrupt("%u placed props but %u client and %u server models", placed,
                   cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL], cm.dynEntCount[DYNENT_COLL_SERVER_MODEL]);
    if (cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH] != brushes)
        CM_Corrupt("%u client but %u server brush props", brushes, cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH]);
    // Absolute ids are 16 bits, every model slot before the brushes, and the last value means none.
    if (placed + DYNENT_SPARE_MODELS + brushes > DYNENT_INVALID_ID)
        CM_Corrupt("%u placed and %u brush props are more than ids can name", placed, brushes);
    const struct
    {
        const void* array;
        unsigned count;
        const char* what;
    } arrays[] = {
        {cm.dynEntDefList[DYNENT_DRAW_MODEL], placed, "model prop definitions"},
        {cm.dynEntPoseList[DYNENT_DRAW_MODEL], placed, "model prop poses"},
        {cm.dynEntClientList[DYNENT_DRAW_MODEL], placed, "client model props"},
        {cm.dynEntServerList[DYNENT_DRAW_MODEL], placed, "server model props"},
        {cm.dynEntCollList[DYNENT_COLL_CLIENT_MODEL], placed, "client model prop links"},
        {cm.dynEntCollList[DYNENT_COLL_SERVER_MODEL], placed, "server model prop links"},
        {cm.dynEntDefList[DYNENT_DRAW_BRUSH], brushes, "brush prop definitions"},
        {cm.dynEntPoseList[DYNENT_DRAW_BRUSH], brushes, "brush prop poses"},
        {cm.dynEntClientList[DYNENT_DRAW_BRUSH], brushes, "client brush props"},
        {cm.dynEntServerList[DYNENT_DRAW_BRUSH], brushes, "server brush props"},
        {cm.dynEntCollList[DYNENT_COLL_CLIENT_BRUSH], brushes, "client brush prop links"},
        {cm.dynEntCollList[DYNENT_COLL_SERVER_BRUSH], brushes, "server brush prop links"},
    };
    for (const auto& a : arrays)
        if (a.count && !a.array)
            CM_Corrupt("no %s for %u props", a.what, a.count);
    if (cm.num_constraints < 0 || (cm.num_constraints && !cm.constraints))
        CM_Corrupt("%d constraints", cm.num_constraints);
}

// Whether a constraint's end can name this absolute id: a placed model, or a brush prop.
bool CM_DynEntAbsIdExists(int absId)
{
    const int firstBrush = cm.originalDynEntCount + DYNENT_SPARE_MODELS;
    return (absId >= 0 && absId < cm.originalDynEntCount) ||
           (absId >= firstBrush && absId - firstBrush < cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]);
}

void CM_CheckConstraintEnd(int c, int end, int attachType, int targetIndex)
{
    if (attachType < ATTACH_POINT_WORLD || attachType > ATTACH_POINT_BONE)
        CM_Corrupt("constraint %d has end %d of attach type %d", c, end, attachType);
    if (attachType == ATTACH_POINT_DYNENT && !CM_DynEntAbsIdExists(targetIndex))
        CM_Corrupt("constraint %d has end %d on prop %d, which does not exist", c, end, targetIndex);
}

void CM_CheckConstraints()
{
    for (int c = 0; c < cm.num_constraints; ++c)
    {
        const PhysConstraint& constraint = cm.constraints[c];
        const int type = CM_StoredEnum(constraint.type);
        switch (type)
        {
        case CONSTRAINT_NONE:
        case CONSTRAINT_POINT:
        case CONSTRAINT_DISTANCE:
        case CONSTRAINT_HINGE:
        case CONSTRAINT_ROPE:
            break;
        default:
            CM_Corrupt("constraint %d has type %d", c, type);
        }
        CM_CheckConstraintEnd(c, 1, CM_StoredEnum(constraint.attach_point_type1), constraint.target_index1);
        CM_CheckConstraintEnd(c, 2, CM_StoredEnum(constraint.attach_point_type2), constraint.target_index2);
    }
}

void CM_CheckPieces(const XModelPieces* pieces, const char* drawName, unsigned id)
{
    if (pieces->numpieces < 0 || (pieces->numpieces && !pieces->pieces))
        CM_Corrupt("%s prop %u has %d pieces", drawName, id, pieces->numpieces);
    for (int i = 0; i < pieces->numpieces; ++i)
        if (!pieces->pieces[i].model)
            CM_Corrupt("%s prop %u has piece %d without a model", drawName, id, i);
}

// count definitions, of which the first placed ones the level put down; the rest are spare slots that
// spawned models fill, so only their type and constraints are checked.
void CM_CheckDynEntDefs(int drawType, unsigned count, unsigned placed)
{
    const char* drawName = kDynEntDrawNames[drawType];
    for (unsigned id = 0; id < count; ++id)
    {
        const DynEntityDef& def = cm.dynEntDefList[drawType][id];
        const int type = CM_StoredEnum(def.type);
        if (type < 0 || type >= DYNENT_TYPE_COUNT || (id < placed && type == DYNENT_TYPE_INVALID))
            CM_Corrupt("%s prop %u has type %d", drawName, id, type);
        for (int k = 0; k < 4; ++k)
            if (def.physConstraints[k] != DYNENT_NO_CONSTRAINT &&
                def.physConstraints[k] >= cm.num_constraints)
                CM_Corrupt("%s prop %u names constraint %u of %d", drawName, id, def.physConstraints[k],
                           cm.num_constraints);
        if (id >= placed)
            continue;
        if (!def.physPreset)
            CM_Corrupt("%s prop %u has no physics preset", drawName, id);
        if (drawType == DYNENT_DRAW_MODEL && !def.xModel)
            CM_Corrupt("model prop %u has no model", id);
        // Model 0 is the world itself.
        if (drawType == DYNENT_DRAW_BRUSH && (def.brushModel == 0 || def.brushModel >= cm.numSubModels ||
                                              def.physicsBrushModel >= cm.numSubModels))
            CM_Corrupt("brush prop %u has models %u and %u of %u", id, def.brushModel, def.physicsBrushModel,
                       cm.numSubModels);
        if (def.destroyPieces)
            CM_CheckPieces(def.destroyPieces, drawName, id);
    }
}

void CM_CheckDynEnts()
{
    CM_CheckDynEntArrays();
    CM_CheckConstraints();
    // A file's model array always holds the spare slots; a level without props may store none.
    if (cm.dynEntDefList[DYNENT_DRAW_MODEL])
        CM_CheckDynEntDefs(DYNENT_DRAW_MODEL, cm.originalDynEntCount + DYNENT_SPARE_MODELS,
                           cm.originalDynEntCount);
    CM_CheckDynEntDefs(DYNENT_DRAW_BRUSH, cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH],
                       cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]);
}
} // namespace

void CM_NoteRecordsApart(const clipMap_t* map)
{
    g_recordsApart.clear();
    // The loader has placed every run these counts give, in the arrays or apart from them; an array
    // stored as null holds nothing, whatever its count (the map's check refuses it).
    for (unsigned i = 0; map->brushsides && i < map->numBrushSides; ++i)
        CM_NoteRunApart(map->brushsides[i].plane, 1, map->planes, (uint64_t)map->planeCount);
    for (unsigned i = 0; map->nodes && i < map->numNodes; ++i)
        CM_NoteRunApart(map->nodes[i].plane, 1, map->planes, (uint64_t)map->planeCount);
    for (unsigned i = 0; map->brushes && i < map->numBrushes; ++i)
    {
        const cbrush_t& brush = map->brushes[i];
        if (brush.sides && !CM_RunInArray(brush.sides, brush.numsides, map->brushsides, map->numBrushSides))
        {
            CM_NoteRunApart(brush.sides, brush.numsides, map->brushsides, map->numBrushSides);
            for (unsigned k = 0; k < brush.numsides; ++k)
                CM_NoteRunApart(brush.sides[k].plane, 1, map->planes, (uint64_t)map->planeCount);
        }
        CM_NoteRunApart(brush.verts, brush.numverts, map->brushVerts, map->numBrushVerts);
        CM_NoteRunApart(brush.baseAdjacentSide, 1, map->brushEdges, map->numBrushEdges);
    }
    for (unsigned i = 0; map->leafbrushNodes && i < map->leafbrushNodesCount; ++i)
    {
        const cLeafBrushNode_s& node = map->leafbrushNodes[i];
        if (node.leafBrushCount > 0)
            CM_NoteRunApart(node.data.leaf.brushes, (uint64_t)node.leafBrushCount, map->leafbrushes,
                            map->numLeafBrushes);
    }
    for (int i = 0; map->partitions && i < map->partitionCount; ++i)
    {
        const CollisionPartition& p = map->partitions[i];
        CM_NoteRunApart(p.borders, p.borderCount, map->borders, (uint64_t)map->borderCount);
    }
    std::sort(g_recordsApart.begin(), g_recordsApart.end());
}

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
    // A table a file stored as null holds nothing, whatever its count: the checks below and the queries
    // walk each by its count.
    const struct
    {
        uint64_t count;
        const void* table;
        const char* what;
    } tables[] = {
        {(uint64_t)cm.planeCount, cm.planes, "planes"},
        {cm.numMaterials, cm.materials, "materials"},
        {cm.numBrushSides, cm.brushsides, "brush sides"},
        {cm.numNodes, cm.nodes, "nodes"},
        {cm.numLeafs, cm.leafs, "leaves"},
        {cm.leafbrushNodesCount, cm.leafbrushNodes, "brush nodes"},
        {cm.vertCount, cm.verts, "vertices"},
        {3ull * (uint64_t)cm.triCount, cm.triIndices, "triangle corners"},
        {cm.nuinds, cm.uinds, "vertex list entries"},
        {(uint64_t)cm.partitionCount, cm.partitions, "partitions"},
        {(uint64_t)cm.aabbTreeCount, cm.aabbTrees, "aabb trees"},
        {cm.numSubModels, cm.cmodels, "models"},
        {cm.numBrushes, cm.brushes, "brushes"},
    };
    for (const auto& t : tables)
        if (t.count && !t.table)
            CM_Corrupt("%llu %s without their table", (unsigned long long)t.count, t.what);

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
    // The entity text is read into this record on first use.
    if (!cm.mapEnts)
        CM_Corrupt("no map entities");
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
    CM_AabbNodeFacts aabbNodeFacts;
    aabbNodeFacts.checked.assign((size_t)cm.aabbTreeCount, 0);
    aabbNodeFacts.visits.assign((size_t)cm.aabbTreeCount, 0);
    aabbNodeFacts.depth.assign((size_t)cm.aabbTreeCount, 0);
    aabbNodeFacts.pending.assign((size_t)cm.aabbTreeCount, 0);
    g_aabbNodeFacts = &aabbNodeFacts;
    CM_BrushNodeFacts brushNodeFacts;
    brushNodeFacts.checked.assign(cm.leafbrushNodesCount, 0);
    brushNodeFacts.visits.assign(cm.leafbrushNodesCount, 0);
    brushNodeFacts.depth.assign(cm.leafbrushNodesCount, 0);
    g_brushNodeFacts = &brushNodeFacts;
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
            !CM_RunInArrayOrApart(p->borders, p->borderCount, cm.borders, (uint64_t)cm.borderCount))
            CM_Corrupt("partition %d reaches outside its triangles, vertices or borders", i);
    }
    CM_CheckDynEnts();
    CM_SetWorldReach();
}
