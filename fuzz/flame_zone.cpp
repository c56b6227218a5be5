// A writer-made zone of a flamethrower (a gas weapon owning a tuning table for each view, the tables'
// materials), its inflated content spoiled by the input (a 16-bit position and a byte to store there, per
// change, so that any float of a table can take any value): the loader must refuse a table no flame could
// use, and the weapon of an accepted zone is fired for a hundred frames on both sides, its server source
// aimed at a target on the floor and its client source drawn in front of a fixed view, then left to burn
// out.
#include "bgame/bg_weapons_def.h"
#include "database/db_fields.h"
#include "database/db_local.h"
#include "effects/fx_flame.h"
#include "fuzz/fuzz_flame_frame.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "support/server_support.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
struct BaseAssets
{
    Material materials[4]{};
    flameTable view{};
    flameTable world{};
    WeaponDef weapon{};
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    const char* names[4] = {"flame_fire", "flame_smoke", "flame_drips", "flame_beam"};
    Material* m[4];
    for (int i = 0; i < 4; ++i)
    {
        a->materials[i].info.name = names[i];
        a->materials[i].info.textureAtlasRowCount = 2;
        a->materials[i].info.textureAtlasColumnCount = 2;
        m[i] = &a->materials[i];
    }
    Fuzz_FillFlameTable(&a->view, "flamer_view", m);
    Fuzz_FillFlameTable(&a->world, "flamer_world", m);
    a->world.flameVar_streamFlameNumSegments = (float)FLAME_MAX_SEGMENTS;
    WeaponDef& w = a->weapon;
    FF_EmptyStrings(&db_type_WeaponDef, &w);
    w.szInternalName = "flamer";
    w.weapType = WEAPTYPE_GAS;
    w.weapClass = WEAPCLASS_GAS;
    w.damage = 8;
    w.damageDuration = 600.0f;
    w.damageInterval = 150.0f;
    w.flameTableFirstPerson = "flamer_view";
    w.flameTableThirdPerson = "flamer_world";
    w.flameTableFirstPersonPtr = &a->view;
    w.flameTableThirdPersonPtr = &a->world;

    FFZone zone;
    zone.scriptStrings = {""};
    for (Material& material : a->materials)
        zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = &material}});
    zone.assets.push_back({ASSET_TYPE_WEAPON, {.weapon = &w}});
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

// The weapon fired from the flamer's place for the first sixty frames, sweeping across the target and
// down at the floor, then left alone while its flames burn out.
void Fire(const WeaponDef* w)
{
    Fuzz_ResetFlames();
    for (int frame = 1; frame <= 100; ++frame)
    {
        flameWeaponConfig_t config{};
        config.bIsFiring = frame <= 60;
        config.origin[2] = 48.0f;
        config.angle[0] = 10.0f + 0.25f * (float)(frame % 40);
        config.angle[1] = (float)(frame % 30) - 15.0f;
        config.strength = config.thickness = config.burnRate = 1.0f;
        config.damage = w->damage;
        config.damageDuration = w->damageDuration;
        config.damageInterval = w->damageInterval;
        flameWeaponConfig_t server = config;
        server.fTable = w->flameTableThirdPersonPtr;
        flameWeaponConfig_t client = config;
        client.fTable = w->flameTableFirstPersonPtr;
        Fuzz_RunFlameFrame(frame * FUZZ_FLAME_FRAME_MSEC, &server, &client);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    Fuzz_StartFlamesOnce();
    if (!zone.Load(data, size))
        return 0;
    const WeaponDef* w = ZoneAsset(ASSET_TYPE_WEAPON, "flamer").weapon;
    if (!w)
        return 0;
    ServerConfigstringsInUse configstrings;
    Fire(w);
    return 0;
}
