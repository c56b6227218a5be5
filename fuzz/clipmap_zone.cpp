// The clip map as a zone stores it, in writer-made zones of either clip-map kind: the first byte picks a
// zone, the rest spoil its inflated content (each four bytes a 24-bit position and the byte to put there;
// three trailing bytes cut the content at the position they give) or, for the last kind, are the map's
// stored record and the tables after it. The zones:
//  - a small map with one of each kind of record, its props (a breakable crate with pieces, barrels on
//    ropes, a brush prop) with their model and preset;
//  - the sample disc's level, with its crates as static models;
//  - a sample map whose sub-records are stored in place;
//  - a map of the one kind and a copy of it of the other whose tables are references to the first's;
//  - a map's stored record and tables taken from the input, after a zone head naming it.
// A loaded zone's map is then loaded as the server's level start loads it (checked, its static models
// linked) and, when accepted, walked by every kind of query and by the props' set-up's reads, which
// must stay inside its arrays.
#include "anim/xmodel.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "fuzz/fuzz_clipmap_queries.h"
#include "fuzz/fuzz_engine.h"
#include "support/box_model.h"
#include "tools/cm_builder.h"
#include "tools/ff_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The props' and the level's assets, kept for the process: the bases' records point at them.
OneBoneBoxModel* g_crate;
PhysPreset g_wood;

// A map built, installed and taken off the collision model again as a record a zone can hold.
struct BuiltMap
{
    std::unique_ptr<CMB_Map> map;
    clipMap_t record = {};
};

BuiltMap Build(const CMB_Description& d, bool props = false)
{
    BuiltMap b;
    b.map = CMB_Build(d);
    if (props)
    {
        CMB_PropAssets assets;
        assets.model = [](const std::string&) { return &g_crate->model; };
        assets.preset = [](const std::string&) { return &g_wood; };
        assets.effect = [](const std::string&) -> const FxEffectDef* { return nullptr; };
        if (!CMB_GivePropAssets(b.map.get(), assets).empty())
            __builtin_trap();
    }
    CMB_Install(b.map.get());
    b.record = cm;
    b.record.isInUse = 0;
    CM_Shutdown();
    return b;
}

// A small map with one of each kind of record (brushes with and without cut sides, a splitting brush
// tree, partitions with borders, two inline models, water, a slope, stairs and terrain) and three model
// props: a breakable crate with pieces, a barrel on a rope to the next and one on a rope to the world.
CMB_Description PropsDescription()
{
    CMB_Description d;
    d.name = "maps/props.d3dbsp";
    d.materials.push_back({"concrete", 5 << 20, CONTENTS_SOLID});
    d.materials.push_back({"water", 20 << 20, CONTENTS_WATER});
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int contents, int material)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, contents, material);
    };
    box(-256, -256, -16, 256, 256, 0, CONTENTS_SOLID, 1);
    box(-256, -256, 0, -240, 256, 128, CONTENTS_SOLID, 1);
    box(-64, -32, 0, -32, 32, 40, CONTENTS_SOLID, 1);
    box(60, 60, 0, 100, 120, 20, CONTENTS_WATER, 2);
    const float rampMins[3] = {-200, 100, 0};
    const float rampMaxs[3] = {-100, 200, 100};
    const float rampNormal[3] = {-0.6f, 0.0f, 0.8f};
    CMB_AddSlope(&d, rampMins, rampMaxs, rampNormal, -0.6f * -200.0f, CONTENTS_SOLID, 1);
    const float stairs[3] = {100, -200, 0};
    CMB_AddStairs(&d, stairs, 3, 16, 8, 64, CONTENTS_SOLID, 1);
    const float terrain[3] = {-200, -200, 0};
    CMB_AddTerrain(&d, terrain, 5, 40, 7, 1);
    CMB_AddDoorAndLift(&d);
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

// The brush prop of inline model 1 (the builder places model props only), in arrays of its own.
struct BrushProp
{
    DynEntityDef def = {};
    DynEntityPose pose = {};
    DynEntityClient client = {};
    DynEntityServer server = {};
    DynEntityColl coll[2] = {};
};

void AddBrushProp(clipMap_t* record, BrushProp* prop)
{
    prop->def.type = DYNENT_TYPE_CLUTTER;
    prop->def.brushModel = 1;
    prop->def.physicsBrushModel = 2;
    prop->def.physPreset = &g_wood;
    prop->def.health = -1;
    prop->def.contents = CONTENTS_SOLID;
    for (auto& c : prop->def.physConstraints)
        c = DYNENT_NO_CONSTRAINT;
    prop->pose.radius = 96.0f;
    record->dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 1;
    record->dynEntCount[DYNENT_COLL_SERVER_BRUSH] = 1;
    record->dynEntDefList[DYNENT_DRAW_BRUSH] = &prop->def;
    record->dynEntPoseList[DYNENT_DRAW_BRUSH] = &prop->pose;
    record->dynEntClientList[DYNENT_DRAW_BRUSH] = &prop->client;
    record->dynEntServerList[DYNENT_DRAW_BRUSH] = &prop->server;
    record->dynEntCollList[DYNENT_COLL_CLIENT_BRUSH] = &prop->coll[0];
    record->dynEntCollList[DYNENT_COLL_SERVER_BRUSH] = &prop->coll[1];
}

// A base zone: its stored file, and the name of the map of the kind the level start loads.
struct Base
{
    FFStoredFile* file;
    std::string name;
};

constexpr int BASE_COUNT = 4;
Base g_bases[BASE_COUNT];
// The zone head of the last kind: the zone of one stored map up to its record.
std::vector<uint8_t> g_rawHead;

Base MakeBase(const FFZone& zone, const char* name)
{
    return {new FFStoredFile(FF_WriteInflated(zone)), name};
}

void BuildBasesOnce()
{
    static bool built;
    if (built)
        return;
    Fuzz_StartEngineOnce();
    // Nothing reads the prints of a run.
    com_printsDroppedForTest = true;
    Com_InitHunkMemory();
    g_crate =
        new OneBoneBoxModel("crate", {{-12, -12, -12}, {12, 12, 12}, 0, CONTENTS_SOLID, 21 << 20}, 21.0f);
    g_wood.name = "wood";
    g_wood.mass = 30.0f;
    g_wood.friction = 0.8f;

    // The records only need to outlive the writing.
    {
        BuiltMap props = Build(PropsDescription(), true);
        BrushProp brush;
        AddBrushProp(&props.record, &brush);
        FFZone zone;
        zone.scriptStrings = {"tag_origin"};
        zone.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &g_wood}},
                       {ASSET_TYPE_XMODEL, {.model = &g_crate->model}},
                       {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &props.record}}};
        g_bases[0] = MakeBase(zone, props.record.name);
    }
    {
        BuiltMap level = Build(CMB_WalkableLevelDescription(&g_crate->model));
        FFZone zone;
        zone.scriptStrings = {"tag_origin"};
        zone.assets = {{ASSET_TYPE_XMODEL, {.model = &g_crate->model}},
                       {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &level.record}}};
        g_bases[1] = MakeBase(zone, level.record.name);
    }
    {
        CMB_Description d = CMB_SampleDescription(3, 120);
        d.leafBrushLimit = 40;
        d.brushTreeLimit = 1;
        BuiltMap sample = Build(d);
        CMB_RecordsApart apart;
        CMB_MoveRecordsApart(&sample.record, &apart);
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &sample.record}}};
        g_bases[2] = MakeBase(zone, sample.record.name);
    }
    {
        BuiltMap first = Build(CMB_SampleDescription(2, 10));
        clipMap_t second = first.record;
        second.name = "maps/second.d3dbsp";
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP, {.clipMap = &first.record}},
                       {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &second}}};
        g_bases[3] = MakeBase(zone, second.name);
    }
    {
        BuiltMap one = Build(CMB_SampleDescription(2, 10));
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &one.record}}};
        const std::vector<uint8_t> content = FF_WriteInflated(zone);
        // The map's record follows the zone header, the asset list and its one asset entry.
        g_rawHead.assign(content.begin(), content.begin() + DB_XFILE_BYTES + DB_XASSETLIST_BYTES + 8);
    }
    built = true;
}

// The zone of the input in an empty database; whether it loaded, with the name of the map to load.
bool LoadZone(const uint8_t* data, size_t size, std::string* name)
{
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(8u << 20);
    const int pick = data[0] % (BASE_COUNT + 1);
    ++data;
    --size;
    if (pick == BASE_COUNT)
    {
        // The asset entry's type, big-endian, is either kind.
        static std::vector<uint8_t> content;
        static std::vector<uint8_t> file;
        content = g_rawHead;
        content[DB_XFILE_BYTES + DB_XASSETLIST_BYTES + 3] =
            uint8_t((data[-1] & 0x80) ? ASSET_TYPE_CLIPMAP : ASSET_TYPE_CLIPMAP_PVS);
        content.insert(content.end(), data, data + size);
        FF_WrapFileInto(file, content.data(), content.size(), "ZYffu100", 411, 0);
        if (!DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1))
            return false;
        // The map's name is the input's own.
        *name = cm.name ? cm.name : "";
        return true;
    }
    FFStoredFile& file = *g_bases[pick].file;
    file.Restore();
    size_t at = 0;
    for (; at + 4 <= size; at += 4)
        file.Set((size_t(data[at]) << 16 | size_t(data[at + 1]) << 8 | data[at + 2]) % file.BaseSize(),
                 data[at + 3]);
    if (size - at == 3)
        file.Cut(size_t(data[at]) << 16 | size_t(data[at + 1]) << 8 | data[at + 2]);
    *name = g_bases[pick].name;
    return DB_LoadZoneBytesForTest(file.Data(), file.Size(), "fuzz", 1);
}

// Segments through each static model's box, as the traces that meet the level's static models run.
void TraceStaticModels(const uint8_t* data, size_t size)
{
    for (unsigned i = 0; i < cm.numStaticModels && i < 8; ++i)
    {
        const cStaticModel_s& model = cm.staticModelList[i];
        float from[3], to[3];
        for (int k = 0; k < 3; ++k)
        {
            const float middle = 0.5f * (model.absmin[k] + model.absmax[k]);
            const float reach = model.absmax[k] - model.absmin[k] + 8.0f;
            const float lean = size > (size_t)k ? (float)(int8_t)data[k] / 128.0f : 0.0f;
            from[k] = middle - reach * (k == 0 ? 1.0f : lean);
            to[k] = middle + reach * (k == 0 ? 1.0f : -lean);
        }
        trace_t trace = {};
        trace.fraction = 1.0f;
        CM_PointTraceStaticModels(&trace, from, to, -1);
        CM_PointTraceStaticModelsComplete(from, to, -1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    BuildBasesOnce();
    std::string name;
    if (LoadZone(data, size, &name))
    {
        try
        {
            ComErrorSite site;
            int checksum = 0;
            CM_LoadMap(name.c_str(), &checksum);
            CM_LinkWorld();
            FuzzQueries(data + 1, size - 1);
            TraceStaticModels(data + 1, size - 1);
            FuzzWalkProps();
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
            errorCount = 0;
            lastErrorTime = 0;
        }
    }
    // The level's end: the map let go, so that the next zone may replace it, and the hunk emptied of the
    // map's per-thread records.
    CM_Shutdown();
    Hunk_Clear();
    return 0;
}
