// A writer-made zone of a weapon definition (names, accuracy graphs, bounce sounds by surface), its
// inflated content spoiled by the input (a 16-bit position and a byte to store there, per change): the
// loader and its checks must refuse or accept without reading outside the record, and an accepted weapon
// is read the way the weapon code reads it, its enumerations indexing their tables.
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "database/db_fields.h"
#include "database/db_local.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
struct BaseAssets
{
    WeaponDef weapon{};
    float knots[2][3][2] = {{{0, 0.2f}, {500, 0.6f}, {2000, 1}}, {{0, 0.5f}, {1000, 0.9f}, {3000, 1}}};
    snd_alias_list_t* bounce[NUM_SURFACE_TYPES] = {};
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    WeaponDef& w = a->weapon;
    FF_EmptyStrings(&db_type_WeaponDef, &w);
    w.szInternalName = "rifle";
    w.szAmmoName = "rifle_ammo";
    w.szClipName = "rifle_clip";
    w.weapType = WEAPTYPE_BULLET;
    w.weapClass = WEAPCLASS_RIFLE;
    w.penetrateType = PENETRATE_TYPE_MEDIUM;
    w.impactType = IMPACT_TYPE_BULLET_LARGE;
    w.fireType = WEAPON_FIRETYPE_BURSTFIRE3;
    w.clipType = WEAPON_CLIPTYPE_TOP;
    w.iClipSize = 10;
    w.iMaxAmmo = 90;
    w.accuracyGraphKnots[0] = a->knots[0];
    w.accuracyGraphKnots[1] = a->knots[1];
    w.accuracyGraphKnotCount[0] = 3;
    w.accuracyGraphKnotCount[1] = 3;
    w.originalAccuracyGraphKnots[0] = a->knots[0];
    w.originalAccuracyGraphKnotCount[0] = 3;
    w.bounceSound = a->bounce;

    FFZone zone;
    zone.scriptStrings = {""};
    zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &w}}};
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

volatile float g_sink;

void UseWeapon()
{
    const WeaponDef* w = ZoneAsset(ASSET_TYPE_WEAPON, "rifle").weapon;
    if (!w)
        return;
    float sum = 0.0f;
    // Surface types as five bits of a surface's flags give them.
    for (int s = 0; s < 32; ++s)
        sum += BG_GetSurfacePenetrationDepth(w, s);
    sum += (float)strlen(BG_GetWeaponTypeName(w->weapType)) +
           (float)strlen(BG_GetWeaponClassName(w->weapClass)) +
           (float)strlen(BG_GetWeaponInventoryTypeName(w->inventoryType)) +
           (float)strlen(szWeapFireTypeNames[w->fireType]) + (float)strlen(szWeapClipTypeNames[w->clipType]) +
           (float)strlen(penetrateTypeNames[w->penetrateType]);
    if (w->impactType != IMPACT_TYPE_NONE)
        sum += (float)strlen(impactTypeNames[w->impactType - 1]);
    for (int k = 0; k < WEAP_ACCURACY_COUNT; ++k)
    {
        for (int i = 0; i < w->accuracyGraphKnotCount[k] && w->accuracyGraphKnots[k]; ++i)
            sum += w->accuracyGraphKnots[k][i][0] + w->accuracyGraphKnots[k][i][1];
        for (int i = 0; i < w->originalAccuracyGraphKnotCount[k] && w->originalAccuracyGraphKnots[k]; ++i)
            sum += w->originalAccuracyGraphKnots[k][i][1];
    }
    if (w->bounceSound)
        for (int s = 0; s < NUM_SURFACE_TYPES; ++s)
            sum += w->bounceSound[s] ? 1.0f : 0.0f;
    g_sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    if (zone.Load(data, size))
        UseWeapon();
    return 0;
}
