// The weapon registry: the stored layout of a definition, index and callback order, the four shared
// tables and their lookups, linked weapons, the penetration table, the bullet advance, the animation type
// list and the name tables.
#include "bg_weapon_fixture.h"

#include "bgame/bg_items.h"
#include "core/com_parse.h"
#include "core/info_string.h"
#include "core/surface_types.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "database/db_local.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using RegistryTest = WeaponTest;

// The database's own field table is walked to fill a definition with recognisable values; the
// definition is written as a zone and loaded, and the same table is walked again to compare. A
// member with a wrong stored offset, size or count would come back changed.
TEST_F(RegistryTest, AWriterMadeWeaponFileLoadsWithEveryMember)
{
    WeaponDef& def = Def("kar98");
    const DBStoredType* t = &db_type_WeaponDef;
    // The stored size belongs to the file format, while nativeOffset and sizeof(void*) below
    // follow the running build, whose pointers may have another width.
    ASSERT_EQ(t->storedSize, 2784u);
    // The definition keeps pointers into these strings. A deque does not move its elements when it
    // grows at the end; in a vector a short string could move along with its characters.
    std::deque<std::string> texts;
    static float knots[2][3][2] = {{{0, 1}, {2, 3}, {4, 5}}, {{6, 7}, {8, 9}, {10, 11}}};
    uint8_t* n = reinterpret_cast<uint8_t*>(&def);
    uint32_t value = 1;
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        for (int k = 0; k < f->count; ++k)
        {
            // The value only ever rises, so no two integers are alike and two members swapped on
            // the way would show.
            if (f->kind == DBF_INT32)
                memcpy(n + f->nativeOffset + 4 * k, &(value += 7), 4);
            else if (f->kind == DBF_SCRIPT_STRING)
            {
                // A script string is stored as an index into the zone's list. Only 1 and 2 are
                // used, since entry 0 is the empty string and the list below has three entries.
                uint16_t zoneIndex = (uint16_t)(1 + (value++ % 2));
                memcpy(n + f->nativeOffset + 2 * k, &zoneIndex, 2);
            }
            else if (f->kind == DBF_STRING && strcmp(f->name, "szInternalName"))
            {
                // The internal name is left alone by the condition above, because the weapon is
                // looked up by it after the load.
                const char* s = texts.emplace_back(std::string(f->name) + std::to_string(k)).c_str();
                memcpy(n + f->nativeOffset + sizeof(void*) * k, &s, sizeof(s));
            }
        }
    }
    // The enumerations take the last value of their ranges: the loader refuses any other.
    def.weapType = WEAPTYPE_MINE;
    def.weapClass = WEAPCLASS_ITEM;
    def.penetrateType = PENETRATE_TYPE_LARGE;
    def.impactType = IMPACT_TYPE_TANK_SHELL;
    def.inventoryType = WEAPINVENTORY_ALTMODE;
    def.fireType = WEAPON_FIRETYPE_BURSTFIRE4;
    def.clipType = WEAPON_CLIPTYPE_LMG;
    def.offhandClass = OFFHAND_CLASS_FLASH_GRENADE;
    def.stance = WEAPSTANCE_PRONE;
    def.activeReticleType = VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND;
    def.hudIconRatio = WEAPON_ICON_RATIO_4TO1;
    def.ammoCounterIconRatio = WEAPON_ICON_RATIO_2TO1;
    def.ammoCounterClip = AMMO_COUNTER_CLIP_ALTWEAPON;
    def.overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
    def.overlayInterface = WEAPOVERLAYINTERFACE_TURRETSCOPE;
    def.killIconRatio = WEAPON_ICON_RATIO_4TO1;
    def.dpadIconRatio = WEAPON_ICON_RATIO_2TO1;
    def.projExplosion = WEAPPROJEXP_HEAVY;
    def.stickiness = WEAPSTICKINESS_GROUND_WITH_YAW;
    def.guidedMissileType = MISSILE_GUIDANCE_BALLISTIC;
    // The loop wrote arbitrary numbers here too. The counts must agree with the arrays set below:
    // 3 and 2 points, then 1, and 0 for the null pointer.
    def.accuracyGraphKnotCount[0] = 3;
    def.accuracyGraphKnotCount[1] = 2;
    def.originalAccuracyGraphKnotCount[0] = 1;
    def.originalAccuracyGraphKnotCount[1] = 0;
    def.accuracyGraphKnots[0] = knots[0];
    def.accuracyGraphKnots[1] = knots[1];
    def.originalAccuracyGraphKnots[0] = knots[1];
    def.originalAccuracyGraphKnots[1] = nullptr;
    // The array is present but holds only null entries, and has to come back that way rather than
    // as a null pointer.
    snd_alias_list_t* bounce[NUM_SURFACE_TYPES] = {};
    def.bounceSound = bounce;
    // The checks below compare with this copy, not with def. It is a shallow copy, so the strings
    // and knots it points to have to outlive the comparison.
    const WeaponDef original = def;

    std::vector<RawFile> raws = {{"mp/playeranimtypes.txt", 4, "none"}};
    FFZone zone;
    zone.scriptStrings = {"", "tag_clip", "tag_bolt"};
    zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &def}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "kar98");
    const WeaponDef* loaded = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "kar98", false, 0).weapon;
    ASSERT_NE(loaded, nullptr);
    // The asset has to be a new object: if it were def itself, the comparison would prove nothing
    // about the file.
    ASSERT_NE(loaded, &def);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&original);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(loaded);
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        for (int k = 0; k < f->count; ++k)
        {
            SCOPED_TRACE(std::string(f->name) + "[" + std::to_string(k) + "]");
            if (f->kind == DBF_INT32)
                EXPECT_EQ(memcmp(a + f->nativeOffset + 4 * k, b + f->nativeOffset + 4 * k, 4), 0);
            else if (f->kind == DBF_SCRIPT_STRING)
            {
                // Loading replaces the zone's index by the id the string has in the running
                // program, so the expected id is looked up through the zone's list.
                uint16_t zoneIndex, id;
                memcpy(&zoneIndex, a + f->nativeOffset + 2 * k, 2);
                memcpy(&id, b + f->nativeOffset + 2 * k, 2);
                EXPECT_EQ(id, g_varXAssetList.stringList.strings[zoneIndex]);
            }
            else if (f->kind == DBF_STRING)
            {
                // The two definitions point to different copies of the text, so the characters are
                // compared and not the pointers.
                const char *s, *l;
                memcpy(&s, a + f->nativeOffset + sizeof(void*) * k, sizeof(s));
                memcpy(&l, b + f->nativeOffset + sizeof(void*) * k, sizeof(l));
                EXPECT_STREQ(l, s);
            }
        }
    }
    ASSERT_NE(loaded->accuracyGraphKnots[0], nullptr);
    EXPECT_EQ(memcmp(loaded->accuracyGraphKnots[0], knots[0], sizeof(knots[0])), 0);
    // Only as many points as the count gives can be compared: two of the three here, and one in
    // the next line.
    EXPECT_EQ(memcmp(loaded->accuracyGraphKnots[1], knots[1], 2 * sizeof(float[2])), 0);
    EXPECT_EQ(memcmp(loaded->originalAccuracyGraphKnots[0], knots[1], sizeof(float[2])), 0);
    ASSERT_NE(loaded->bounceSound, nullptr);
    for (int s = 0; s < NUM_SURFACE_TYPES; ++s)
        EXPECT_EQ(loaded->bounceSound[s], nullptr);
    EXPECT_EQ(loaded->gunXModel[3], nullptr);
    EXPECT_EQ(loaded->flameTableFirstPersonPtr, nullptr);
}

TEST_F(RegistryTest, NoneNamesGiveZeroWithoutLoading)
{
    LoadWeapons();
    for (const char* name : {"NONE", "none", ""})
        EXPECT_EQ(Register(name), 0u) << name;
    EXPECT_EQ(bg_lastParsedWeaponIndex, 0u);
    // Entry 0, the weapon none, is included in the count, so a table without any other weapon has
    // 1.
    EXPECT_EQ(BG_GetNumWeapons(), 1u);
    EXPECT_EQ(BG_FindWeaponIndexForName(nullptr), 0u);
    EXPECT_STREQ(BG_GetWeaponDef(0)->szInternalName, "none");
    // An unknown weapon resolves to the database's default asset, which is no weapon.
    EXPECT_EQ(Register("no_such_gun"), 0u);
    EXPECT_EQ(bg_lastParsedWeaponIndex, 0u);
}

// The callback is a plain function without access to a fixture, so the list is global, and the
// test clears it before use.
std::vector<unsigned int> g_registered;
void RecordRegistration(unsigned int index)
{
    g_registered.push_back(index);
}

TEST_F(RegistryTest, IndexesFollowRegistrationAndLinkedWeaponsRegisterFirst)
{
    Def("pistol");
    Def("rifle").szAltWeaponName = "rifle_gl";
    Def("rifle_gl");
    WeaponDef& mg = Def("mg42");
    mg.standMountedWeapdef = "mg42_stand";
    mg.proneMountedWeapdef = "mg42_prone";
    Def("mg42_stand");
    Def("mg42_prone");
    LoadWeapons();
    g_registered.clear();
    EXPECT_EQ(BG_GetWeaponIndexForName("pistol", RecordRegistration), 1u);
    EXPECT_EQ(BG_GetWeaponIndexForName("RIFLE", RecordRegistration), 2u);
    EXPECT_EQ(BG_GetWeaponIndexForName("mg42", RecordRegistration), 4u);
    // A weapon takes its index before its linked weapons are registered, but its callback runs
    // after theirs. The rifle is 2 and rifle_gl 3, reported as 3, 2; the mg42 is 4 with its mounts
    // at 5 and 6, reported as 5, 6, 4.
    EXPECT_EQ(g_registered, (std::vector<unsigned int>{1, 3, 2, 5, 6, 4}));
    EXPECT_EQ(BG_GetWeaponDef(2)->altWeaponIndex, 3u);
    EXPECT_EQ(BG_GetWeaponDef(4)->standMountedIndex, 5);
    // The definition names no crouch weapon, which gives 0.
    EXPECT_EQ(BG_GetWeaponDef(4)->crouchMountedIndex, 0);
    EXPECT_EQ(BG_GetWeaponDef(4)->proneMountedIndex, 6);
    // Registered names come back by any case without another callback; finding never loads.
    EXPECT_EQ(BG_GetWeaponIndexForName("Rifle_GL", RecordRegistration), 3u);
    EXPECT_EQ(CG_GetWeaponIndexForName("PISTOL"), 1u);
    EXPECT_EQ(g_registered.size(), 6u);
    EXPECT_EQ(BG_FindWeaponIndexForName("MG42_prone"), 6u);
    EXPECT_EQ(BG_GetWeaponIndex(BG_GetWeaponDef(5)), 5u);
    EXPECT_EQ(BG_GetNumWeapons(), 7u);
    EXPECT_EQ(bg_itemlist[5].giType, IT_WEAPON);
    // The item list repeats the 128 weapon slots in blocks, so weapon 5 stands again at 5 + 128 x
    // 15 = 1925. Slot 7 is the first one not registered, slot 0 is no weapon, and 128 is already
    // past the table.
    EXPECT_EQ(bg_itemlist[5 + 128 * 15].giType, IT_WEAPON);
    EXPECT_EQ(bg_itemlist[7].giType, IT_BAD);
    EXPECT_EQ(bg_itemlist[0].giType, IT_BAD);
    EXPECT_EQ(BG_GetWeaponDef(128), nullptr);

    // A new map clears the tables and the items but keeps the count until weapon memory goes.
    BG_ClearWeaponDef();
    EXPECT_EQ(bg_itemlist[5].giType, IT_BAD);
    EXPECT_EQ(BG_GetNumWeapons(), 7u);
    // The items come back without any weapon being registered again.
    BG_FillInAllWeaponItems();
    EXPECT_EQ(bg_itemlist[5].giType, IT_WEAPON);
    // Here the definitions themselves go, so the count falls back to entry 0 alone and index 5
    // gives null.
    BG_ShutdownWeaponDefFiles();
    EXPECT_EQ(BG_GetNumWeapons(), 1u);
    EXPECT_EQ(BG_GetWeaponDef(5), nullptr);
}

TEST_F(RegistryTest, MissingLinkedWeaponsStopTheLoadNamingBoth)
{
    Def("rifle").szAltWeaponName = "nothing";
    Def("mg").standMountedWeapdef = "nope";
    Def("mg2").crouchMountedWeapdef = "nope";
    Def("mg3").proneMountedWeapdef = "nope";
    LoadWeapons();
    // The expected text is split after \x15 because a hex escape takes in every hex digit that
    // follows: unsplit, the c of "could" would become part of the character.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "could not find altWeapon 'nothing' for weapon 'rifle'",
                     Register("rifle"));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "could not find standingWeapdef 'nope' for weapon 'mg' Please add the line "
                     "'weapon,sp/nope' to your level csv",
                     Register("mg"));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "could not find crouchingWeapdef 'nope' for weapon 'mg2' Please add the line "
                     "'weapon,sp/nope' to your level csv",
                     Register("mg2"));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "could not find proneWeapdef 'nope' for weapon 'mg3' Please add the line "
                     "'weapon,sp/nope' to your level csv",
                     Register("mg3"));
}

TEST_F(RegistryTest, AmmoAndClipNamesCompareWithCaseCapsWithout)
{
    Def("a").szAmmoName = "Ammo";
    Def("b").szAmmoName = "ammo";
    Def("c").szAmmoName = "Ammo";
    WeaponDef& d = Def("d");
    d.szSharedAmmoCapName = "Cap";
    d.iSharedAmmoCap = 40;
    // This is the same cap as d's in another case. The sizes have to agree for the two to share
    // it, so both are 40.
    WeaponDef& e = Def("e");
    e.szSharedAmmoCapName = "cap";
    e.iSharedAmmoCap = 40;
    // Naming a's clip makes the two weapons share one clip entry.
    e.szClipName = "a";
    WeaponDef& f = Def("f");
    f.unlimitedAmmo = 1;
    WeaponDef& g = Def("g");
    g.overheatWeapon = 1;
    LoadWeapons();
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        Register(name);
    EXPECT_EQ(BG_GetWeaponDef(1)->iAmmoIndex, 1);
    EXPECT_EQ(BG_GetWeaponDef(2)->iAmmoIndex, 2);
    EXPECT_EQ(BG_GetWeaponDef(3)->iAmmoIndex, 1);
    EXPECT_EQ(BG_GetWeaponDef(4)->iSharedAmmoCapIndex, 1);
    EXPECT_EQ(BG_GetWeaponDef(5)->iSharedAmmoCapIndex, 1);
    EXPECT_EQ(BG_GetWeaponDef(1)->iSharedAmmoCapIndex, -1);
    EXPECT_EQ(BG_GetSharedAmmoCapSize(1), 40);
    EXPECT_EQ(bg_numSharedAmmoCaps, 2u);
    EXPECT_EQ(BG_GetWeaponDef(5)->iClipIndex, 1);
    EXPECT_EQ(BG_GetWeaponDef(6)->iClipIndex, -1);
    EXPECT_EQ(BG_GetWeaponDef(1)->iHeatIndex, -1);
    EXPECT_EQ(BG_GetWeaponDef(7)->iHeatIndex, 1);
    // Entry 0 of each table is taken from the start. Ammo has Ammo, ammo and one type each for d,
    // e, f and g, so 6 + 1 = 7. Clips have a, b, c, d and g, so 5 + 1 = 6, as e shares and the
    // unlimited f has none. Heat has g alone, so 1 + 1 = 2.
    EXPECT_EQ(bg_numAmmoTypes, 7u);
    EXPECT_EQ(bg_numWeapClips, 6u);
    EXPECT_EQ(bg_numWeapHeat, 2u);
}

TEST_F(RegistryTest, ASharedCapOfAnotherSizeIsAnError)
{
    WeaponDef& a = Def("smoke");
    a.szSharedAmmoCapName = "grenades";
    a.iSharedAmmoCap = 4;
    WeaponDef& b = Def("frag");
    b.szSharedAmmoCapName = "Grenades";
    b.iSharedAmmoCap = 3;
    LoadWeapons();
    Register("smoke");
    // The names differ only in case and so mean one cap. The first weapon registered fixes its
    // size, and the error names both weapons with both sizes.
    EXPECT_COM_ERROR(
        ERR_DROP,
        "\x15Shared ammo cap mismatch for \"Grenades\" shared ammo cap: 'frag\" set it to 3, but "
        "\"smoke\" already set it to 4.\n",
        Register("frag"));
}

TEST_F(RegistryTest, FullTablesRefuseTheNextEntryByName)
{
    for (int i = 0; i < 8; ++i)
        Def(("hot" + std::to_string(i)).c_str()).overheatWeapon = 1;
    LoadWeapons();
    // Entry 0 of the heat table is taken, so seven weapons fill its 8 places. The eighth is
    // refused before the count moves, which keeps it at 8.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Register(("hot" + std::to_string(i)).c_str()), (unsigned)i + 1);
    EXPECT_COM_ERROR(ERR_DROP, "\x15Too many overheating weapons: the table holds 8.\n", Register("hot7"));
    EXPECT_EQ(bg_numWeapHeat, 8u);
}

TEST_F(RegistryTest, PenetrationDepthsComeByRowAndSurface)
{
    // Pairs of key and value follow the leading BULLET_PEN_TABLE, each key being a row name, an
    // underscore and a surface name. There is no row called huge, so the last pair has to be
    // passed over.
    AddRawFile("info/bullet_penetration_sp",
               "BULLET_PEN_TABLE\\small_bark\\1.5\\medium_tallgrass\\30\\large_default\\9\\large_wood\\12"
               "\\huge_wood\\99");
    WeaponDef& none = Def("knife");
    WeaponDef& large = Def("ptrs");
    large.penetrateType = PENETRATE_TYPE_LARGE;
    LoadWeapons();
    BG_LoadPenetrationDepthTable();
    EXPECT_EQ(penetrationDepthTable[PENETRATE_TYPE_SMALL][1], 1.5f);
    EXPECT_EQ(penetrationDepthTable[PENETRATE_TYPE_MEDIUM][30], 30.0f);
    EXPECT_EQ(penetrationDepthTable[PENETRATE_TYPE_LARGE][0], 9.0f);
    // The file has no pair for this surface in the small row, and a missing pair means depth 0.
    EXPECT_EQ(penetrationDepthTable[PENETRATE_TYPE_SMALL][2], 0.0f);
    const WeaponDef* ptrs = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "ptrs", false, 0).weapon;
    const WeaponDef* knife = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "knife", false, 0).weapon;
    // Surface 21 is wood, 12 in the file. Surface 0 gives 0 even though the table holds 9 for it:
    // the lookup itself turns type 0 away.
    EXPECT_EQ(BG_GetSurfacePenetrationDepth(ptrs, 21), 12.0f);
    EXPECT_EQ(BG_GetSurfacePenetrationDepth(ptrs, 0), 0.0f);
    // The knife sets no penetrateType, and such a weapon goes through nothing, whatever the
    // surface.
    for (int s = 0; s < NUM_SURFACE_TYPES; ++s)
        EXPECT_EQ(BG_GetSurfacePenetrationDepth(knife, s), 0.0f);
    (void)none;
    // Loaded once per process: a later change of the file is not read.
    penetrationDepthTable[1][1] = 7.0f;
    BG_LoadPenetrationDepthTable();
    EXPECT_EQ(penetrationDepthTable[1][1], 7.0f);
}

// Surface types come from five bits of a surface's flags, one value more than the table has columns:
// a surface outside the table stops every bullet, as surface type 0 does.
TEST_F(RegistryTest, ASurfaceTypeOutsideTheTableIsNotPenetrated)
{
    // The depths are chosen to give a wrong read away. The cell right after the last column of
    // small is medium_default, so a lookup without a range check would return 5 for the smg there
    // instead of 0.
    AddRawFile("info/bullet_penetration_sp",
               "BULLET_PEN_TABLE\\medium_default\\5\\large_default\\6\\small_tallgrass\\4");
    Def("smg").penetrateType = PENETRATE_TYPE_SMALL;
    Def("ptrs").penetrateType = PENETRATE_TYPE_LARGE;
    LoadWeapons();
    BG_LoadPenetrationDepthTable();
    const WeaponDef* smg = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "smg", false, 0).weapon;
    const WeaponDef* ptrs = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "ptrs", false, 0).weapon;
    EXPECT_EQ(BG_GetSurfacePenetrationDepth(smg, NUM_SURFACE_TYPES - 1), 4.0f);
    // These are one past the last column, one below zero, and a number far outside the table.
    for (int surfaceType : {NUM_SURFACE_TYPES, -1, 1 << 20})
    {
        EXPECT_EQ(BG_GetSurfacePenetrationDepth(smg, surfaceType), 0.0f) << surfaceType;
        EXPECT_EQ(BG_GetSurfacePenetrationDepth(ptrs, surfaceType), 0.0f) << surfaceType;
    }
}

// Every enumeration of a definition indexes a table or picks a branch somewhere: a value outside its
// range refuses the zone, with the weapon and the member named on the line before the error.
TEST_F(RegistryTest, AnEnumerationOutOfRangeRefusesTheWeapon)
{
    struct Case
    {
        size_t offset;
        const char* member;
        int count; // values 0 .. count - 1 are valid
    };
// One spelling of the member gives both its offset and the name expected in the error text, so the
// two cannot disagree.
#define ENUM_CASE(member, count)                                                                             \
    {                                                                                                        \
        offsetof(WeaponDef, member), #member, count                                                          \
    }
    const Case cases[] = {
        ENUM_CASE(weapType, WEAPTYPE_NUM),
        ENUM_CASE(weapClass, WEAPCLASS_NUM),
        ENUM_CASE(penetrateType, PENETRATE_TYPE_COUNT),
        ENUM_CASE(impactType, IMPACT_TYPE_COUNT),
        ENUM_CASE(inventoryType, WEAPINVENTORYCOUNT),
        ENUM_CASE(fireType, WEAPON_FIRETYPECOUNT),
        ENUM_CASE(clipType, WEAPON_CLIPTYPECOUNT),
        ENUM_CASE(offhandClass, OFFHAND_CLASS_COUNT),
        ENUM_CASE(stance, 3),
        ENUM_CASE(activeReticleType, 3),
        ENUM_CASE(hudIconRatio, 3),
        ENUM_CASE(ammoCounterIconRatio, 3),
        ENUM_CASE(ammoCounterClip, 7),
        ENUM_CASE(overlayReticle, 2),
        ENUM_CASE(overlayInterface, 3),
        ENUM_CASE(killIconRatio, 3),
        ENUM_CASE(dpadIconRatio, 3),
        ENUM_CASE(projExplosion, 7),
        ENUM_CASE(stickiness, 4),
        ENUM_CASE(guidedMissileType, 5),
    };
#undef ENUM_CASE
    int zones = 0;
    // This builds a zone with a gun that has one member overwritten, and loads it. Each call uses
    // a new zone name, because the counter goes up while the arguments are made, even if the load
    // is then refused.
    auto load = [this, &zones](const Case* spoilt, int value)
    {
        WeaponDef& def = Def("gun");
        def.szAmmoName = def.szClipName = "gun";
        if (spoilt)
            memcpy(reinterpret_cast<uint8_t*>(&def) + spoilt->offset, &value, sizeof(value));
        FFZone zone;
        zone.scriptStrings = {""};
        zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &def}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), ("gun" + std::to_string(zones++)).c_str());
    };
    // The last value of every range loads.
    {
        WeaponDef& def = Def("top");
        for (const Case& c : cases)
        {
            // All the listed members stand at their last value at once, so a limit set one too low
            // for any of them would stop this load.
            int last = c.count - 1;
            memcpy(reinterpret_cast<uint8_t*>(&def) + c.offset, &last, sizeof(last));
        }
        FFZone zone;
        zone.scriptStrings = {""};
        zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &def}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "top");
        ASSERT_NE(DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "top", false, 0).weapon, nullptr);
    }
    for (const Case& c : cases)
    {
        // One past the end and one below zero cover both edges of the range.
        for (int value : {c.count, -1})
        {
            SCOPED_TRACE(std::string(c.member) + " " + std::to_string(value));
            // The name is built before load raises the counter, so it is the one that call will
            // use.
            std::string zone = "gun" + std::to_string(zones);
            EXPECT_CORRUPT_ZONE(zone,
                                "weapon 'gun' has " + std::string(c.member) + " " + std::to_string(value) +
                                    ", out of its range",
                                load(&c, value));
        }
    }
}

// The default weapon holds entry 0 of the ammo and clip tables without being set up: its own indexes
// must name that entry (or, for the clip, none).
TEST_F(RegistryTest, TheDefaultWeaponsAmmoAndClipIndexesMustBeItsTableEntry)
{
    struct Case
    {
        int ammo;
        int clip;
        const char* error; // null: the map starts
    };
    // An ammo index is accepted only at 0, a clip index at 0 or -1. The refused rows go one step
    // beyond on either side and then to the table size, 64, which is the first index outside the
    // table.
    const Case cases[] = {
        {0, 0, nullptr},
        {0, -1, nullptr},
        {1, 0, "its iAmmoIndex 1 is out of range"},
        {-1, 0, "its iAmmoIndex -1 is out of range"},
        {BG_MAX_AMMO_TYPES, 0, "its iAmmoIndex 64 is out of range"},
        {0, 1, "its iClipIndex 1 is out of range"},
        {0, -2, "its iClipIndex -2 is out of range"},
        {0, BG_MAX_WEAP_CLIPS, "its iClipIndex 64 is out of range"},
    };
    LoadWeapons();
    // The loaded asset, as a file whose stored indexes were these would give it.
    WeaponDef* none = DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "none", false, 0).weapon;
    ASSERT_NE(none, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ammo) + " " + std::to_string(c.clip));
        // Both members are written for each case, so a refused case leaves nothing behind for the
        // next.
        none->iAmmoIndex = c.ammo;
        none->iClipIndex = c.clip;
        if (c.error)
            EXPECT_COM_ERROR(ERR_DROP, std::string("\x15weapon 'none' is corrupt: ") + c.error,
                             BG_ClearWeaponDef());
        else
            EXPECT_NO_THROW(BG_ClearWeaponDef());
    }
}

// Every depth is what a lookup of its own key in the text gives, whatever the text's shape.
TEST_F(RegistryTest, PenetrationDepthsAreTheValuesOfTheirKeys)
{
    // The first text has a key twice in different case, a row name without a surface, an empty
    // value and a trailing separator. The second surrounds small_metal with longer keys that must
    // not match it, and has a negative depth. The third has an empty key and an empty value, and
    // the last has no pairs at all.
    const char* texts[] = {
        "\\SMALL_Bark\\2\\small_bark\\3\\medium_\\4\\large_wood\\\\large_rock\\5\\",
        "small_metal\\1.25\\small_metal_x\\9\\xsmall_metal\\8\\medium_player\\-2",
        "\\\\small_glass\\\\7",
        "",
    };
    for (const char* text : texts)
    {
        // All four texts are parsed into the same table, so a depth left over from the text before
        // would differ from the expected one.
        BG_ParsePenetrationDepthTable(text);
        // Row 0 belongs to weapons that penetrate nothing and is not filled from the text; it is
        // checked on its own after the loop.
        for (int row = 1; row < PENETRATE_TYPE_COUNT; ++row)
        {
            for (int i = 0; i < NUM_SURFACE_TYPES; ++i)
            {
                std::string key = std::string(penetrateTypeNames[row]) + "_" + Com_SurfaceTypeToName(i);
                // A key that is missing gives an empty string, which atof reads as 0, so absent
                // pairs are checked along with present ones.
                float expected = (float)atof(Info_ValueForKey(text, key.c_str()));
                EXPECT_EQ(penetrationDepthTable[row][i], expected) << text << " " << key;
            }
        }
    }
    EXPECT_EQ(penetrationDepthTable[0][0], 0.0f);
}

TEST_F(RegistryTest, APenetrationFileMustBeThere)
{
    // No penetration file is added in this test, so the lookup of the raw file has to fail.
    LoadWeapons();
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Could not load bullet penetration table file [info/bullet_penetration_sp]\n",
                     BG_LoadPenetrationDepthTable());
    // A failed load must not count as the one load of the process, or the table would stay empty
    // from then on.
    EXPECT_FALSE(penetrationDepthTableLoaded);
}

TEST_F(RegistryTest, AdvanceTraceMovesTheStartPastTheHit)
{
    struct Case
    {
        TraceHitType hitType;
        uint16_t hitId;
        float normal[3];
        float distance;
        bool result;
        float startX;
        int ignore;
    };
    // The direction is +x and the hit is at x = 10, so the new start is 10 + distance / d, with d
    // = 1 for a surface met head on. For the slanted row that is 2 / 0.5 = 4, giving 14. At right
    // angles d would be 0; the factor stops at 8, which gives 10 + 16 = 26 and a false result.
    const Case cases[] = {
        // A world hit at right angles to the direction: 8 x distance and the end of penetration.
        {TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD, {0, 1, 0}, 2.0f, false, 10.0f + 16.0f, ENTITYNUM_WORLD},
        // Head on: exactly the distance.
        {TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD, {-1, 0, 0}, 2.0f, true, 12.0f, ENTITYNUM_WORLD},
        // At 60 degrees: d = 0.5.
        {TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD, {-0.5f, 0.8660254f, 0}, 2.0f, true, 14.0f, ENTITYNUM_WORLD},
        // No distance, or an entity: the start is the hit.
        {TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD, {-1, 0, 0}, 0.0f, true, 10.0f, ENTITYNUM_WORLD},
        {TRACE_HITTYPE_ENTITY, 17, {-1, 0, 0}, 2.0f, true, 10.0f, 17},
        {TRACE_HITTYPE_NONE, 0, {-1, 0, 0}, 2.0f, true, 10.0f, ENTITYNUM_NONE},
    };
    for (const Case& c : cases)
    {
        BulletFireParams bp = {};
        bp.dir[0] = 1.0f;
        BulletTraceResults br = {};
        br.trace.hitType = c.hitType;
        br.trace.hitId = c.hitId;
        for (int i = 0; i < 3; ++i)
            br.trace.normal[i] = c.normal[i];
        br.hitPos[0] = 10.0f;
        br.hitPos[1] = 3.0f;
        EXPECT_EQ(BG_AdvanceTrace(&bp, &br, c.distance), c.result) << c.startX;
        EXPECT_NEAR(bp.start[0], c.startX, 1e-4f);
        // The start moves along the direction only, so y stays that of the hit.
        EXPECT_EQ(bp.start[1], 3.0f);
        // What was hit becomes the entity to ignore from the new start: the world, entity 17, or
        // none when the trace hit nothing.
        EXPECT_EQ(bp.ignoreEntIndex, c.ignore);
    }
}

TEST_F(RegistryTest, AnimationTypesLoadUpToSixtyFour)
{
    std::string names;
    // These 62 names and the two added below make 64, the most the list holds. Blanks, line ends
    // and a tab are mixed, and each of them has to part two names.
    for (int i = 0; i < 62; ++i)
        names += "type" + std::to_string(i) + (i % 3 ? " " : "\n");
    // The list is read while the weapons are loaded, so the file has to be added first.
    AddRawFile("mp/playeranimtypes.txt", (names + "sniper\trevivee").c_str());
    LoadWeapons();
    EXPECT_EQ(g_playerAnimTypeNamesCount, 64);
    EXPECT_STREQ(g_playerAnimTypeNames[0], "type0");
    EXPECT_STREQ(g_playerAnimTypeNames[63], "revivee");
    // 0 asks for revivee and 1 for sniper, which stand in the last two places, 63 and 62. The
    // number 2 stands for no type and gives -1.
    EXPECT_EQ(BG_GetPlayerAnimTypeIndex(0), 63);
    EXPECT_EQ(BG_GetPlayerAnimTypeIndex(1), 62);
    EXPECT_EQ(BG_GetPlayerAnimTypeIndex(2), -1);
}

TEST_F(RegistryTest, ASixtyFifthAnimationTypeIsAnError)
{
    std::string names;
    // With 65 names the list is one longer than it may be.
    for (int i = 0; i < 65; ++i)
        names += "t" + std::to_string(i) + " ";
    AddRawFile("mp/playeranimtypes.txt", names.c_str());
    EXPECT_COM_ERROR(ERR_DROP, "\x15Player anim type array size exceeded", LoadWeapons());
    // The error leaves the reading of the list midway, yet the parse session opened for it must be
    // closed; otherwise whatever parses next would start one level deep.
    EXPECT_EQ(Com_GetParseSessionDepth(), 0);
}

TEST_F(RegistryTest, WithoutTheAnimationTypeFileTheMapDoesNotStart)
{
    // The zone holds weapons only; the list is looked for as a raw file.
    FFZone zone;
    // The zone is put together by hand because LoadWeapons brings an animation type list along:
    // tests that call it without adding the file start normally.
    zone.scriptStrings = {""};
    WeaponDef& none = Def("none");
    zone.assets = {{ASSET_TYPE_WEAPON, {.weapon = &none}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "bare");
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Couldn't load file 'mp/playeranimtypes.txt'",
                     BG_ClearWeaponDef());
    // With no list read, even a known type has no place in it, so the lookup gives -1.
    EXPECT_EQ(BG_GetPlayerAnimTypeIndex(0), -1);
}

TEST_F(RegistryTest, UsedMasksKeepClientZerosShots)
{
    BG_ResetWeaponUsedMasks();
    // Weapon 33 lies beyond the first 32, and 127 is the last index of the 128, so a mask that is
    // too short or a wrong word would show.
    BG_SetWeaponUsed(0, 33);
    BG_SetWeaponUsed(0, 127);
    BG_SetWeaponUsed(1, 5);
    EXPECT_TRUE(BG_HasWeaponBeenUsed(0, 33));
    EXPECT_TRUE(BG_HasWeaponBeenUsed(0, 127));
    // The neighbour of a used weapon stays unset, and weapon 5, used by client 1, does not show up
    // for client 0.
    EXPECT_FALSE(BG_HasWeaponBeenUsed(0, 32));
    EXPECT_FALSE(BG_HasWeaponBeenUsed(0, 5));
    BG_ResetWeaponUsedMasks();
    EXPECT_FALSE(BG_HasWeaponBeenUsed(0, 33));
}

TEST_F(RegistryTest, NameTablesByEnumeration)
{
    EXPECT_STREQ(BG_GetWeaponTypeName(WEAPTYPE_MINE), "mine");
    EXPECT_STREQ(BG_GetWeaponClassName(WEAPCLASS_NON_PLAYER), "non-player");
    EXPECT_STREQ(BG_GetWeaponInventoryTypeName(WEAPINVENTORY_ALTMODE), "altmode");
    EXPECT_STREQ(szWeapFireTypeNames[WEAPON_FIRETYPE_BURSTFIRE3], "3-Round Burst");
    EXPECT_STREQ(szWeapClipTypeNames[WEAPON_CLIPTYPE_LMG], "lmg");
    EXPECT_STREQ(penetrateTypeNames[PENETRATE_TYPE_MEDIUM], "medium");
    // The impact names start at value 1 of the enumeration, hence the - 1; the tables read
    // directly above take the value as it is.
    EXPECT_STREQ(impactTypeNames[IMPACT_TYPE_TANK_SHELL - 1], "tank_shell");
}
} // namespace
