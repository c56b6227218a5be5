// Clip-map records spoiled by arbitrary edits and checked by the load validator; a map it accepts is
// then walked by every kind of query, which must stay inside its arrays, and its props, pieces and
// constraints are followed as the props' set-up follows them.
#include "anim/xmodel.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "effects/fx_dynent.h"
#include "fuzz/fuzz_clipmap_queries.h"
#include "tools/cm_builder.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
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
    std::vector<DynEntityDef> propDefs;
    std::vector<PhysConstraint> constraints;
    std::deque<std::vector<XModelPiece>> propPieces;
    std::deque<XModelPieces> propPieceLists;
};
Arrays s_saved;

// The props' assets: the validator asks only that they are there.
XModel s_propModel;
PhysPreset s_propPreset;

// A brush prop of inline model 1, which the builder does not place, in arrays of its own.
struct BrushProps
{
    DynEntityDef def;
    DynEntityPose pose;
    DynEntityClient client;
    DynEntityServer server;
    DynEntityColl coll[2];
};
BrushProps s_brushProps;
BrushProps s_brushPristine;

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
    // Three model props: a breakable crate with pieces, a barrel on a rope to the brush prop and one on a
    // rope to the world.
    for (int i = 0; i < 3; ++i)
    {
        CMB_Prop prop;
        prop.type = i == 0 ? DYNENT_TYPE_DESTRUCT : DYNENT_TYPE_CLUTTER;
        prop.model = "crate";
        prop.preset = "wood";
        prop.origin[0] = -100.0f + 60.0f * (float)i;
        prop.origin[2] = 12.0f;
        prop.health = 40;
        if (i == 0)
            prop.pieces = {{"crate", {0, 0, 10}}, {"crate", {0, 0, -10}}};
        else
            prop.constraints[0] = (uint8_t)(i - 1);
        d.props.push_back(prop);
        PhysConstraint rope = {};
        rope.type = i == 1 ? CONSTRAINT_DISTANCE : CONSTRAINT_ROPE;
        rope.attach_point_type1 = ATTACH_POINT_DYNENT;
        rope.target_index1 = i;
        rope.attach_point_type2 = i == 1 ? ATTACH_POINT_DYNENT : ATTACH_POINT_WORLD;
        rope.target_index2 = 3 + DYNENT_SPARE_MODELS;
        rope.distance = 40.0f;
        if (i)
            d.constraints.push_back(rope);
    }
    d.leafBrushLimit = 6;
    d.brushTreeLimit = 2;
    return d;
}

void FuzzInit()
{
    OSInit();
    Sys_InitMainThread();
    s_map = CMB_Build(FuzzDescription());
    s_propModel.name = "crate";
    s_propPreset.name = "wood";
    s_propPreset.mass = 30.0f;
    CMB_PropAssets assets;
    assets.model = [](const std::string&) { return &s_propModel; };
    assets.preset = [](const std::string&) { return &s_propPreset; };
    assets.effect = [](const std::string&) -> const FxEffectDef* { return nullptr; };
    CMB_GivePropAssets(s_map.get(), assets);
    CMB_Install(s_map.get());
    s_brushProps.def.type = DYNENT_TYPE_CLUTTER;
    s_brushProps.def.brushModel = 1;
    s_brushProps.def.physPreset = &s_propPreset;
    std::fill(s_brushProps.def.physConstraints, s_brushProps.def.physConstraints + 4, DYNENT_NO_CONSTRAINT);
    s_brushPristine = s_brushProps;
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 1;
    cm.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = 1;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = &s_brushProps.def;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = &s_brushProps.pose;
    cm.dynEntClientList[DYNENT_DRAW_BRUSH] = &s_brushProps.client;
    cm.dynEntServerList[DYNENT_DRAW_BRUSH] = &s_brushProps.server;
    cm.dynEntCollList[DYNENT_COLL_CLIENT_BRUSH] = &s_brushProps.coll[0];
    cm.dynEntCollList[DYNENT_COLL_SERVER_BRUSH] = &s_brushProps.coll[1];
    s_pristine = cm;
    s_saved = {s_map->planes,         s_map->brushsides,  s_map->nodes,         s_map->leafs,
               s_map->leafbrushNodes, s_map->leafbrushes, s_map->cmodels,       s_map->brushes,
               s_map->aabbTrees,      s_map->partitions,  s_map->triIndices,    s_map->propDefs,
               s_map->constraints,    s_map->propPieces,  s_map->propPieceLists};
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
    // Element by element, so that the definitions' pointers to the lists and pieces stay good.
    std::copy(s_saved.propDefs.begin(), s_saved.propDefs.end(), s_map->propDefs.begin());
    std::copy(s_saved.constraints.begin(), s_saved.constraints.end(), s_map->constraints.begin());
    for (size_t i = 0; i < s_saved.propPieces.size(); ++i)
    {
        std::copy(s_saved.propPieces[i].begin(), s_saved.propPieces[i].end(), s_map->propPieces[i].begin());
        s_map->propPieceLists[i] = s_saved.propPieceLists[i];
    }
    s_brushProps = s_brushPristine;
    cm = s_pristine;
}

// A prop's definition: a placed one or a spare slot of the model props, or the brush prop.
DynEntityDef* FuzzPropDef(uint32_t index)
{
    const uint32_t slots = (uint32_t)s_map->propDefs.size() + 1;
    index %= slots;
    return index + 1 == slots ? &s_brushProps.def : &s_map->propDefs[index];
}

// Edits of the props, their pieces and constraints, and of the counts and arrays that hold them.
void ApplyPropEdit(const uint8_t* e, uint32_t index, uint32_t value)
{
    switch (e[3] % 8)
    {
    case 0:
    {
        uint8_t* def = reinterpret_cast<uint8_t*>(FuzzPropDef(index));
        // The integer fields by their native offsets: type, brush models, constraints, health, flags.
        const size_t at[] = {offsetof(DynEntityDef, type),
                             offsetof(DynEntityDef, brushModel),
                             offsetof(DynEntityDef, physicsBrushModel),
                             offsetof(DynEntityDef, physConstraints),
                             offsetof(DynEntityDef, health),
                             offsetof(DynEntityDef, flags)};
        const size_t width[] = {4, 2, 2, 4, 4, 4};
        const size_t k = (value >> 24) % std::size(at);
        memcpy(def + at[k], &value, width[k]);
        break;
    }
    case 1:
    {
        DynEntityDef* def = FuzzPropDef(index);
        switch (value % 4)
        {
        case 0:
            def->xModel = nullptr;
            break;
        case 1:
            def->physPreset = nullptr;
            break;
        case 2:
            def->destroyPieces = s_map->propPieceLists.empty() ? nullptr : &s_map->propPieceLists[0];
            break;
        default:
            def->destroyPieces = nullptr;
            break;
        }
        break;
    }
    case 2:
        if (!s_map->constraints.empty())
        {
            uint8_t* c = reinterpret_cast<uint8_t*>(&s_map->constraints[index % s_map->constraints.size()]);
            const size_t at[] = {offsetof(PhysConstraint, type), offsetof(PhysConstraint, attach_point_type1),
                                 offsetof(PhysConstraint, target_index1),
                                 offsetof(PhysConstraint, attach_point_type2),
                                 offsetof(PhysConstraint, target_index2)};
            memcpy(c + at[(value >> 24) % std::size(at)], &value, 4);
        }
        break;
    case 3:
        if (!s_map->propPieceLists.empty())
        {
            XModelPieces& list = s_map->propPieceLists[0];
            // A file's count sizes its array too: only fewer pieces than built, or a negative count.
            if (value & 0x80000000u)
                list.numpieces = (int)value;
            else
                list.numpieces = (int)(value % (uint32_t)(s_saved.propPieceLists[0].numpieces + 1));
        }
        break;
    case 4:
        if (!s_map->propPieces.empty() && !s_map->propPieces[0].empty())
        {
            if (value & 1)
                s_map->propPieces[0][index % s_map->propPieces[0].size()].model = nullptr;
            else
                s_map->propPieceLists[0].pieces = nullptr;
        }
        break;
    case 5:
    {
        // Counts: the arrays were sized by the file's counts, so the model slots and the server's records
        // only shrink; the counts the loader checks against those may be anything.
        const int k = (int)((value >> 24) % 5);
        if (k == 0)
            cm.originalDynEntCount = (uint16_t)(value % (s_pristine.originalDynEntCount + 1u));
        else if (k == 4)
            cm.num_constraints = (int)(int16_t)value % (s_pristine.num_constraints + 1);
        else if (k == 1)
            cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = (uint16_t)value;
        else
            cm.dynEntCount[k == 2 ? DYNENT_COLL_CLIENT_BRUSH : DYNENT_COLL_SERVER_BRUSH] =
                (uint16_t)(value % 2);
        break;
    }
    case 6:
        cm.dynEntCount[DYNENT_COLL_SERVER_MODEL] =
            (uint16_t)(value % (s_pristine.dynEntCount[DYNENT_COLL_SERVER_MODEL] + 1u));
        break;
    default:
    {
        // An array left out.
        void** arrays[] = {(void**)&cm.dynEntDefList[0],    (void**)&cm.dynEntPoseList[0],
                           (void**)&cm.dynEntClientList[0], (void**)&cm.dynEntServerList[0],
                           (void**)&cm.dynEntCollList[0],   (void**)&cm.dynEntCollList[2],
                           (void**)&cm.dynEntDefList[1],    (void**)&cm.dynEntServerList[1],
                           (void**)&cm.dynEntCollList[3],   (void**)&cm.constraints};
        *arrays[value % std::size(arrays)] = nullptr;
        break;
    }
    }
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
    switch (e[0] % 20)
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
    case 16:
        Poke(s_map->triIndices, index, 0, value, 2);
        break;
    default:
        ApplyPropEdit(e, index, value);
        break;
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
    {
        FuzzQueries(data, size);
        FuzzWalkProps();
    }
    return 0;
}
