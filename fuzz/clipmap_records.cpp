// Clip-map records spoiled by arbitrary edits and checked by the load validator; a map it accepts is
// then walked by every kind of query, which must stay inside its arrays.
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "tools/cm_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int CM_FUZZ_TREE_STACK = 256;
std::unique_ptr<CMB_Map> s_map;
clipMap_t s_pristine;

// A copy of every array of the built map, so that each input starts from the same records.
struct Arrays
{
    std::vector<cplane_s> planes;
    std::vector<cbrushside_t> brushsides;
    std::vector<cNode_t> nodes;
    std::vector<cLeaf_s> leafs;
    std::vector<cLeafBrushNode_s> leafbrushNodes;
    std::vector<uint16_t> leafbrushes;
    std::vector<cmodel_t> cmodels;
    std::vector<cbrush_t> brushes;
    std::vector<CollisionAabbTree> aabbTrees;
    std::vector<CollisionPartition> partitions;
    std::vector<uint16_t> triIndices;
};
Arrays s_saved;

// A small map with one of each kind of record (brushes with and without cut sides, a splitting brush
// tree, two partitions with borders, two inline models, water), so that each run's checks stay short.
CMB_Description FuzzDescription()
{
    CMB_Description d;
    d.materials.push_back({"concrete", 5 << 20, CONTENTS_SOLID});
    d.materials.push_back({"water", 20 << 20, CONTENTS_WATER});
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int contents, int material)
    {
        float mins[3] = {x0, y0, z0};
        float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, contents, material);
    };
    box(-256, -256, -16, 256, 256, 0, CONTENTS_SOLID, 1);
    box(-256, -256, 0, -240, 256, 128, CONTENTS_SOLID, 1);
    box(-64, -32, 0, -32, 32, 40, CONTENTS_SOLID, 1);
    box(60, 60, 0, 100, 120, 20, CONTENTS_WATER, 2);
    float rampMins[3] = {-200, 100, 0};
    float rampMaxs[3] = {-100, 200, 100};
    float rampNormal[3] = {-0.6f, 0.0f, 0.8f};
    CMB_AddSlope(&d, rampMins, rampMaxs, rampNormal, -0.6f * -200.0f, CONTENTS_SOLID, 1);
    float stairs[3] = {100, -200, 0};
    CMB_AddStairs(&d, stairs, 3, 16, 8, 64, CONTENTS_SOLID, 1);
    float terrain[3] = {-200, -200, 0};
    CMB_AddTerrain(&d, terrain, 5, 40, 7, 1);
    CMB_AddDoorAndLift(&d);
    d.leafBrushLimit = 6;
    d.brushTreeLimit = 2;
    return d;
}

void FuzzInit()
{
    OSInit();
    Sys_InitMainThread();
    s_map = CMB_Build(FuzzDescription());
    CMB_Install(s_map.get());
    s_pristine = cm;
    s_saved = {s_map->planes,         s_map->brushsides,  s_map->nodes,     s_map->leafs,
               s_map->leafbrushNodes, s_map->leafbrushes, s_map->cmodels,   s_map->brushes,
               s_map->aabbTrees,      s_map->partitions,  s_map->triIndices};
    static TraceThreadInfo info;
    static cbrush_t boxBrush;
    static cmodel_t boxModel;
    static PhysGeomList* geoms;
    boxBrush = *cm.box_brush;
    boxModel = cm.box_model;
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    static std::vector<int> partitionMarks;
    partitionMarks.assign((size_t)cm.partitionCount, 0);
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
}

// Puts back every table and the clip map's globals as built.
void FuzzRestore()
{
    s_map->planes = s_saved.planes;
    s_map->brushsides = s_saved.brushsides;
    s_map->nodes = s_saved.nodes;
    s_map->leafs = s_saved.leafs;
    s_map->leafbrushNodes = s_saved.leafbrushNodes;
    s_map->leafbrushes = s_saved.leafbrushes;
    s_map->cmodels = s_saved.cmodels;
    s_map->brushes = s_saved.brushes;
    s_map->aabbTrees = s_saved.aabbTrees;
    s_map->partitions = s_saved.partitions;
    s_map->triIndices = s_saved.triIndices;
    cm = s_pristine;
}

template <typename T> void Poke(std::vector<T>& v, uint32_t index, uint32_t byte, uint32_t value, int width)
{
    if (v.empty())
        return;
    uint8_t* rec = reinterpret_cast<uint8_t*>(&v[index % v.size()]);
    uint32_t at = byte % sizeof(T);
    if (at + (uint32_t)width > sizeof(T))
        at = (uint32_t)(sizeof(T) - (size_t)width);
    memcpy(rec + at, &value, (size_t)width);
}

// A pointer field moved to another entry of its array, or beyond it.
template <typename T, typename P> void Repoint(P*& field, std::vector<T>& target, int32_t delta)
{
    field = reinterpret_cast<P*>(target.data()) + delta;
}

void ApplyEdit(const uint8_t* e)
{
    uint32_t index = (uint32_t)e[1] | (uint32_t)e[2] << 8;
    uint32_t value;
    memcpy(&value, e + 4, 4);
    int32_t delta = (int32_t)(int16_t)value;
    switch (e[0] % 17)
    {
    case 0:
        Poke(s_map->nodes, index, e[3], value, 2);
        break;
    case 1:
        Poke(s_map->leafs, index, e[3], value, 4);
        break;
    case 2:
        Poke(s_map->leafbrushNodes, index, e[3] & ~1u, value, 2);
        break;
    case 3:
        Poke(s_map->leafbrushes, index, 0, value, 2);
        break;
    case 4:
        Poke(s_map->brushes, index, e[3] & 0x3c, value, 4);
        break;
    case 5:
        Poke(s_map->planes, index, e[3] & 0x1c, value, 1 + (e[3] & 1) * 3);
        break;
    case 6:
        Poke(s_map->cmodels, index, e[3] & 0x7c, value, 4);
        break;
    case 7:
        if (!s_map->nodes.empty())
            Repoint(s_map->nodes[index % s_map->nodes.size()].plane, s_map->planes, delta);
        break;
    case 8:
        if (!s_map->brushes.empty())
            Repoint(s_map->brushes[index % s_map->brushes.size()].sides, s_map->brushsides, delta);
        break;
    case 9:
        if (!s_map->brushsides.empty())
            Repoint(s_map->brushsides[index % s_map->brushsides.size()].plane, s_map->planes, delta);
        break;
    case 10:
        for (cLeafBrushNode_s& n : s_map->leafbrushNodes)
            if (n.leafBrushCount > 0 && index-- == 0)
                Repoint(n.data.leaf.brushes, s_map->leafbrushes, delta);
        break;
    // A count read from a file sizes its array too, so a count can only name fewer records than built.
    case 11:
        cm.numNodes = value % (s_pristine.numNodes + 1);
        break;
    case 12:
        cm.numLeafs = value % (s_pristine.numLeafs + 1);
        break;
    case 13:
        cm.numBrushes = (uint16_t)(value % (s_pristine.numBrushes + 1u));
        break;
    case 14:
        Poke(s_map->aabbTrees, index, e[3] & ~1u, value, 2 + (e[3] & 1) * 2);
        break;
    case 15:
        Poke(s_map->partitions, index, e[3], value, 1 + (e[3] & 1) * 3);
        break;
    default:
        Poke(s_map->triIndices, index, 0, value, 2);
        break;
    }
}

// A list of every brush and of the partition nodes the world's leaves reach, as the geometry visitors
// would gather them (nodes no leaf reaches are not checked by the load, and no visitor finds them).
int FuzzPrimitives(col_prim_t* prims, int max)
{
    int n = 0;
    for (unsigned i = 0; i < cm.numBrushes && n < max; ++i, ++n)
    {
        prims[n].type = 1;
        prims[n].brush = &cm.brushes[i];
    }
    const CollisionAabbTree* stack[CM_FUZZ_TREE_STACK];
    for (unsigned l = 0; l < cm.numLeafs && n < max; ++l)
        for (unsigned r = 0; r < cm.leafs[l].collAabbCount && n < max; ++r)
        {
            int depth = 0;
            stack[depth++] = &cm.aabbTrees[cm.leafs[l].firstCollAabbIndex + r];
            while (depth && n < max)
            {
                const CollisionAabbTree* node = stack[--depth];
                if (!node->childCount)
                {
                    prims[n].type = 0;
                    prims[n++].tree = node;
                    continue;
                }
                for (int c = 0; c < node->childCount && depth < CM_FUZZ_TREE_STACK; ++c)
                    stack[depth++] = &cm.aabbTrees[node->u.firstChildIndex + c];
            }
        }
    return n;
}

// Every input runs the world trace and one group of the other queries, chosen by its size, so that each
// run stays short while the corpus reaches them all.
void FuzzQueries(const uint8_t* data, size_t size)
{
    float p[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < size; ++i)
        p[i] = (float)(int8_t)data[i] * 4.0f;
    float q[3] = {-p[1], p[2], -p[0] + 100.0f};
    float half[3] = {15, 15, 30};
    float mins[3] = {-15, -15, -30};
    trace_t tr;
    CM_BoxTrace(&tr, p, q, mins, half, 0, -1);
    switch (size % 4)
    {
    case 0:
    {
        CM_BoxTrace(&tr, p, p, mins, half, 0, -1);
        CM_BoxTrace(&tr, p, q, mins, half, 1 + (unsigned)(size & 4 ? 1 : 0), -1);
        CM_ModelSurfaceFlags(1 + (unsigned)(size & 4 ? 1 : 0));
        break;
    }
    case 1:
    {
        if (size & 4)
            CM_BoxSightTrace(0, p, q, mins, half, 0, -1);
        else
            CM_SightTracePoint((int)size % 64, p, q, -1);
        CM_PointContents(p, (unsigned)(size % 3));
        uint16_t list[64];
        int last;
        CM_BoxLeafnums(mins, half, list, 64, &last);
        break;
    }
    case 2:
    {
        int sphereList[64];
        leaves_t leaves = {0, 64, sphereList};
        CM_SphereTrace(p, q, 20.0f, 0, &leaves);
        float endpos[3];
        float down[3] = {p[0], p[1], p[2] - 500.0f};
        CM_TracePointDown(p, down, -1, -1, endpos, nullptr);
        CM_TestPointInBrushModel(p, 1 + (int)(size & 4 ? 1 : 0), q);
        break;
    }
    default:
    {
        col_prim_t prims[256];
        int nprims = FuzzPrimitives(prims, 256);
        int hint;
        trace_point_vs_env(&tr, p, q, prims, nprims, hint);
        float pushed[3];
        collide_sphere(p, 20.0f, pushed, prims, nprims);
        collide_segment(p, q, prims, nprims);
        CM_BoxTrace(&tr, p, q, mins, half, 0, -1, prims, nprims);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    if (!inited)
    {
        FuzzInit();
        inited = true;
    }
    FuzzRestore();
    for (size_t at = 0; at + 8 <= size && at < 8 * 16; at += 8)
        ApplyEdit(data + at);
    // The arrays keep their storage (same sizes), so cm still points into them.
    bool valid = true;
    try
    {
        ComErrorSite site;
        CM_ValidateMap();
    }
    catch (const ComErrorUnwind&)
    {
        valid = false;
        com_errorEntered = 0;
        errorCount = 0;
        lastErrorTime = 0;
    }
    if (valid)
        FuzzQueries(data, size);
    return 0;
}
