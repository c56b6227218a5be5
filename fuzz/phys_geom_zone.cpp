// A writer-made zone of a physics preset and a model whose physics geometry holds a box, a rotated brush,
// a cylinder and a capsule, and whose collision map holds a brush, its inflated content spoiled by the
// input (each three bytes a position and the byte to store there): the loader and its checks must refuse
// or accept without reading outside the records, and an accepted model is built into its shape and given
// a body in the physics world, as a script's prop is.
#include "anim/xmodel.h"
#include "database/db_local.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "tools/ff_writer.h"
#include "tools/phys_geom_builder.h"

#include <vector>

namespace
{
struct BaseAssets
{
    PhysPreset preset = {"fuzz_wood", 0, 20.0f, 0.3f, 0.8f, 1, 1, nullptr, 0, 0, 0, 1};
    BuiltPhysGeomList geoms, collmap;
    XModel model{};
};

PhysGeomEntry Entry(int type, float h0, float h1, float h2, float x, float y, float z, float yaw)
{
    PhysGeomEntry e;
    e.type = type;
    e.halfLengths[0] = h0;
    e.halfLengths[1] = h1;
    e.halfLengths[2] = h2;
    e.offset[0] = x;
    e.offset[1] = y;
    e.offset[2] = z;
    e.angles[1] = yaw;
    return e;
}

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    BuildPhysGeomList(&a->geoms, {Entry(PHYS_GEOM_BUILT_BOX, 8, 8, 8, 0, 0, 8, 0),
                                  Entry(PHYS_GEOM_BUILT_BRUSH, 4, 6, 2, 0, 0, 18, 30),
                                  Entry(PHYS_GEOM_BUILT_CYLINDER, 6, 3, 0, 10, 0, 8, 90),
                                  Entry(PHYS_GEOM_BUILT_CAPSULE, 5, 2, 0, -10, 0, 8, 0)});
    BuildPhysGeomList(&a->collmap, {Entry(PHYS_GEOM_BUILT_BRUSH, 8, 8, 8, 0, 0, 8, 0)});
    XModel& m = a->model;
    m.name = "crate";
    m.mins[0] = m.mins[1] = -12;
    m.maxs[0] = m.maxs[1] = 12;
    m.maxs[2] = 20;
    m.physPreset = &a->preset;
    m.physGeoms = &a->geoms.list;
    m.collmap = &a->collmap.list;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &a->preset}}, {ASSET_TYPE_XMODEL, {.model = &m}}};
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

void UseModel()
{
    const XModel* m = ZoneAsset(ASSET_TYPE_XMODEL, "crate").model;
    if (!m || !m->physPreset)
        return;
    const float position[3] = {0, 0, 40}, quat[4] = {0, 0, 0, 1}, velocity[3] = {0, 0, 0};
    gjk_base_t* geom = create_gjk_geom(m, phys_geom_id(PHYS_GEOM_ID_MODEL, 1), false);
    const int id = Phys_ObjCreate(PHYS_WORLD_ENTITIES, position, quat, velocity, m->physPreset, geom, -1);
    if (id)
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    static bool physicsStarted;
    if (!physicsStarted)
    {
        // The physics' start looks up the impact sounds, whose names go to the server's string table,
        // which the engine's start has up by then.
        Fuzz_ResetServerStrings();
        Phys_Init();
        physicsStarted = true;
    }
    if (zone.Load(data, size))
        UseModel();
    return 0;
}
