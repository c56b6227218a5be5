// The weapon registry: index order is registration order on whichever side registers first, alternate
// and mounted versions get the indexes after the weapon that names them, and the four shared tables
// (ammo types, shared caps, clips, heat slots) start with the default weapon in entry 0.
#include "bgame/bg_weapons_def.h"

#include "bgame/bg_db.h"
#include "bgame/bg_items.h"
#include "bgame/bg_vec.h"
#include "bgame/bg_weapons_local.h"
#include "collision/collision.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "database/database.h"

#include <cstddef>
#include <cstring>

// Entry 0 is the default weapon and registered ones follow from 1. The entries point at the
// definitions themselves, so the indexes found during setup are written into those.
WeaponDef* bg_weaponDefs[BG_MAX_WEAPONS];
// The highest index in use, not a count: 0 means only the default weapon is there.
unsigned int bg_lastParsedWeaponIndex;
// Each entry is the first definition that brought its ammo name; later weapons with the same name
// share its index.
WeaponDef* bg_weapAmmoTypes[BG_MAX_AMMO_TYPES];
unsigned int bg_numAmmoTypes;
WeaponDef* bg_sharedAmmoCaps[BG_MAX_SHARED_AMMO_CAPS];
unsigned int bg_numSharedAmmoCaps;
WeaponDef* bg_weapClips[BG_MAX_WEAP_CLIPS];
unsigned int bg_numWeapClips;
WeaponDef* bg_weapHeat[BG_MAX_WEAP_HEAT];
unsigned int bg_numWeapHeat;

// Rows go by penetrateType and columns by surface type. The row for no penetration is never read
// from the text and stays zero.
float penetrationDepthTable[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES];
bool penetrationDepthTableLoaded;

const char* g_playerAnimTypeNames[BG_MAX_PLAYER_ANIM_TYPES];
int g_playerAnimTypeNamesCount;
int g_playerAnimTypeIndex_revivee = -1;
int g_playerAnimTypeIndex_sniper;

const char* const szWeapTypeNames[WEAPTYPE_NUM] = {"bullet", "grenade", "projectile", "binoculars",
                                                   "gas",    "bomb",    "mine"};
const char* const szWeapClassNames[WEAPCLASS_NUM] = {
    "rifle",          "mg",     "smg",        "spread", "pistol", "grenade",
    "rocketlauncher", "turret", "non-player", "gas",    "item"};
const char* const szWeapInventoryTypeNames[WEAPINVENTORYCOUNT] = {"primary", "offhand", "item", "altmode"};
const char* const szWeapFireTypeNames[WEAPON_FIRETYPECOUNT] = {"Full Auto", "Single Shot", "2-Round Burst",
                                                               "3-Round Burst", "4-Round Burst"};
const char* const szWeapClipTypeNames[WEAPON_CLIPTYPECOUNT] = {"bottom", "top",  "left",
                                                               "dp28",   "ptrs", "lmg"};
const char* const penetrateTypeNames[PENETRATE_TYPE_COUNT] = {"none", "small", "medium", "large"};
// One name fewer than there are impact types, so an impactType value cannot be used as an index
// here without a check.
const char* const impactTypeNames[IMPACT_TYPE_COUNT - 1] = {
    "bullet_small",  "bullet_large",   "bullet_ap",      "shotgun",      "grenade_bounce", "grenade_explode",
    "rifle_grenade", "rocket_explode", "projectile_dud", "mortar_shell", "tank_shell"};

// Client 0's record of the weapons it fired, 128 bits.
unsigned int gPlayerWeaponsUsed[4];

namespace
{
// The names of the animation type list outlive the file they came from.
char s_playerAnimTypeText[BG_MAX_PLAYER_ANIM_TYPES][MAX_TOKEN_CHARS];

// A name a file left out is the empty name.
const char* WeapName(const char* name)
{
    return name ? name : "";
}

// A table that would take one entry more than it holds stops the load instead of writing past its end.
void BG_CheckRoom(unsigned int count, unsigned int size, const char* table)
{
    if (count >= size)
        Com_Error(ERR_DROP, PLAIN_TEXT "Too many %s: the table holds %u.\n", table, size);
}

WeaponDef* BG_LoadDefaultWeaponDef()
{
    return DB_FindXAssetHeader(ASSET_TYPE_WEAPON, "none", true, -1).weapon;
}

// The match is by ammo name and case counts. A missing name is read as empty, so weapons without
// one all share a single entry.
void BG_SetupAmmoIndex(WeaponDef* def)
{
    for (unsigned int i = 0; i < bg_numAmmoTypes; ++i)
    {
        if (!strcmp(WeapName(bg_weapAmmoTypes[i]->szAmmoName), WeapName(def->szAmmoName)))
        {
            def->iAmmoIndex = (int)i;
            return;
        }
    }
    BG_CheckRoom(bg_numAmmoTypes, BG_MAX_AMMO_TYPES, "ammo types");
    bg_weapAmmoTypes[bg_numAmmoTypes] = def;
    def->iAmmoIndex = (int)bg_numAmmoTypes++;
}

void BG_SetupSharedAmmoIndex(unsigned int weapIndex, WeaponDef* def)
{
    def->iSharedAmmoCapIndex = -1;
    if (!WeapName(def->szSharedAmmoCapName)[0])
        return;
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "%s: %s\n", def->szInternalName, def->szSharedAmmoCapName);
    for (unsigned int c = 0; c < bg_numSharedAmmoCaps; ++c)
    {
        const WeaponDef* owner = bg_sharedAmmoCaps[c];
        if (I_stricmp(WeapName(owner->szSharedAmmoCapName), def->szSharedAmmoCapName))
            continue;
        def->iSharedAmmoCapIndex = (int)c;
        // The weapon that opened the entry sets the cap for all that share it. Entry 0 belongs to
        // the default weapon, and its cap is not compared.
        if (def->iSharedAmmoCap == owner->iSharedAmmoCap || c == 0)
            return;
        // Reached only on a disagreement: the loop looks for an earlier weapon to name in the
        // error. If the entry was opened with 60 and this weapon says 90, the lowest-numbered
        // earlier weapon with the same cap name and 60 is reported.
        for (unsigned int other = 1; other < weapIndex; ++other)
        {
            const WeaponDef* that = bg_weaponDefs[other];
            if (!I_stricmp(WeapName(that->szSharedAmmoCapName), def->szSharedAmmoCapName) &&
                that->iSharedAmmoCap == owner->iSharedAmmoCap)
            {
                Com_Error(ERR_DROP,
                          PLAIN_TEXT
                          "Shared ammo cap mismatch for \"%s\" shared ammo cap: '%s\" set it to %i, "
                          "but \"%s\" already set it to %i.\n",
                          def->szSharedAmmoCapName, def->szInternalName, def->iSharedAmmoCap,
                          that->szInternalName, that->iSharedAmmoCap);
            }
        }
        return;
    }
    BG_CheckRoom(bg_numSharedAmmoCaps, BG_MAX_SHARED_AMMO_CAPS, "shared ammo caps");
    bg_sharedAmmoCaps[bg_numSharedAmmoCaps] = def;
    def->iSharedAmmoCapIndex = (int)bg_numSharedAmmoCaps++;
}

void BG_SetupClipIndex(WeaponDef* def)
{
    // Unlimited ammo needs no clip, and -1 keeps such a weapon out of the clip table. Code that
    // reads a player's clips has to test for it first.
    if (def->unlimitedAmmo)
    {
        def->iClipIndex = -1;
        return;
    }
    for (unsigned int i = 0; i < bg_numWeapClips; ++i)
    {
        if (!strcmp(WeapName(bg_weapClips[i]->szClipName), WeapName(def->szClipName)))
        {
            def->iClipIndex = (int)i;
            return;
        }
    }
    BG_CheckRoom(bg_numWeapClips, BG_MAX_WEAP_CLIPS, "weapon clips");
    bg_weapClips[bg_numWeapClips] = def;
    def->iClipIndex = (int)bg_numWeapClips++;
}

// Heat slots go by the weapon's own name, so weapons are not pooled as they are for ammo. The
// search matters when a weapon is set up a second time: it finds its old slot instead of taking
// another.
void BG_SetupHeatIndex(WeaponDef* def)
{
    if (!def->overheatWeapon)
    {
        def->iHeatIndex = -1;
        return;
    }
    for (unsigned int i = 0; i < bg_numWeapHeat; ++i)
    {
        if (!strcmp(bg_weapHeat[i]->szInternalName, def->szInternalName))
        {
            def->iHeatIndex = (int)i;
            return;
        }
    }
    BG_CheckRoom(bg_numWeapHeat, BG_MAX_WEAP_HEAT, "overheating weapons");
    bg_weapHeat[bg_numWeapHeat] = def;
    def->iHeatIndex = (int)bg_numWeapHeat++;
}

void BG_FillInWeaponItems(unsigned int weapIndex)
{
    // The item list is laid out in blocks of BG_MAX_WEAPONS, one block per model, so weapon 5 owns
    // entry 5 of each block.
    for (int model = 0; model < MAX_ITEM_MODELS; ++model)
        bg_itemlist[weapIndex + BG_MAX_WEAPONS * model].giType = IT_WEAPON;
}

// May run again for a weapon already set up: each search then finds the entry made before, so the
// indexes stay the same as long as the tables were not cleared in between.
void BG_SetupWeaponIndex(unsigned int weapIndex)
{
    WeaponDef* def = bg_weaponDefs[weapIndex];
    BG_SetupAmmoIndex(def);
    BG_SetupSharedAmmoIndex(weapIndex, def);
    BG_SetupClipIndex(def);
    BG_SetupHeatIndex(def);
    BG_FillInWeaponItems(weapIndex);
}

// Registers a linked weapon by name; a name that gives no weapon stops the load with the message.
int BG_LinkWeapon(const char* name, const WeaponDef* def, RegisterWeaponCallback regWeap, const char* fmt)
{
    // No name means no link, and 0 can say so because it is the default weapon's index, which a
    // link never gives.
    if (!name || !name[0])
        return 0;
    unsigned int index = BG_GetWeaponIndexForName(name, regWeap);
    // The format must take three strings in this order: the linked name, this weapon's name, the
    // linked name again.
    if (!index)
        Com_Error(ERR_DROP, fmt, name, def->szInternalName, name);
    return (int)index;
}

void BG_SetupWeaponAlts(unsigned int weapIndex, RegisterWeaponCallback regWeap)
{
    WeaponDef* def = bg_weaponDefs[weapIndex];
    def->altWeaponIndex = 0;
    if (!WeapName(def->szAltWeaponName)[0])
        return;
    // This may register the other weapon and come back here for that one's own alternate. Two
    // weapons naming each other end there, because this one is already in the table and is found
    // by its internal name.
    unsigned int alt = BG_GetWeaponIndexForName(def->szAltWeaponName, regWeap);
    if (!alt)
        Com_Error(ERR_DROP, PLAIN_TEXT "could not find altWeapon '%s' for weapon '%s'", def->szAltWeaponName,
                  def->szInternalName);
    def->altWeaponIndex = alt;
}

void BG_SetupWeaponMountedVersions(unsigned int weapIndex, RegisterWeaponCallback regWeap)
{
    WeaponDef* def = bg_weaponDefs[weapIndex];
    def->standMountedIndex = 0;
    def->crouchMountedIndex = 0;
    def->proneMountedIndex = 0;
    def->standMountedIndex =
        BG_LinkWeapon(def->standMountedWeapdef, def, regWeap,
                      PLAIN_TEXT "could not find standingWeapdef '%s' for weapon '%s' Please "
                                 "add the line 'weapon,sp/%s' to your level csv");
    def->crouchMountedIndex =
        BG_LinkWeapon(def->crouchMountedWeapdef, def, regWeap,
                      PLAIN_TEXT "could not find crouchingWeapdef '%s' for weapon '%s' "
                                 "Please add the line 'weapon,sp/%s' to your level csv");
    def->proneMountedIndex =
        BG_LinkWeapon(def->proneMountedWeapdef, def, regWeap,
                      PLAIN_TEXT "could not find proneWeapdef '%s' for weapon '%s' Please "
                                 "add the line 'weapon,sp/%s' to your level csv");
}

const char* const s_penetrationRowPrefixes[PENETRATE_TYPE_COUNT] = {nullptr, "small", "medium", "large"};

// Which keys of the three rows the text holds: a row's 31 lookups would each walk the whole text, so the
// text is walked once and only the keys it names are looked up.
void BG_PenetrationKeysPresent(const char* text, bool present[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES])
{
    static char key[BIG_INFO_KEY];
    static char value[BIG_INFO_KEY];
    for (const char* s = text;;)
    {
        const char* before = s;
        Info_NextPair(&s, key, value);
        // An empty key is the end of the text; a pair that did not move the pointer would
        // otherwise loop forever.
        if (!key[0] || s == before)
            return;
        const char* underscore = strchr(key, '_');
        if (!underscore)
            continue;
        for (int row = PENETRATE_TYPE_SMALL; row < PENETRATE_TYPE_COUNT; ++row)
        {
            const char* prefix = s_penetrationRowPrefixes[row];
            size_t len = strlen(prefix);
            // The length test makes the part before the first underscore match whole: a key
            // starting with "smaller_" has 7 letters there against the 5 of "small" and is passed
            // over.
            if ((size_t)(underscore - key) != len || I_strnicmp(key, prefix, (int)len))
                continue;
            for (int i = 0; i < NUM_SURFACE_TYPES; ++i)
            {
                if (!I_stricmp(underscore + 1, Com_SurfaceTypeToName(i)))
                    present[row][i] = true;
            }
        }
    }
}

void BG_ParsePenetrationDepthRow(const char* text, int row, const bool* present)
{
    const char* prefix = s_penetrationRowPrefixes[row];
    // The field list points into these names, so they have to live until the parse below is done.
    char names[NUM_SURFACE_TYPES][256];
    cspField_t fields[NUM_SURFACE_TYPES];
    int fieldCount = 0;
    for (int i = 0; i < NUM_SURFACE_TYPES; ++i)
    {
        const char* surfaceName = Com_SurfaceTypeToName(i);
        int len = Com_sprintf(names[i], sizeof(names[i]), "%s_%s", prefix, surfaceName);
        if (len < 0 || len >= (int)sizeof(names[i]))
            Com_Error(ERR_DROP, PLAIN_TEXT "Bullet penetration table param name [%s_%s] is to long.\n",
                      prefix, surfaceName);
        // Each surface is a float at its column's byte offset in the row, so column 3 lands at
        // byte 12. Surfaces the text leaves out get no field and keep the zero they were cleared
        // to.
        if (present[i])
            fields[fieldCount++] = {names[i], (int)(i * sizeof(float)), CSF_FLOAT};
    }
    if (!ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(penetrationDepthTable[row]), fields,
                                   fieldCount, text, CSF_NUM_FIELD_TYPES, nullptr, nullptr))
        Com_Error(ERR_DROP, PLAIN_TEXT "Error parsing bullet penetration table [%s].\n", prefix);
}
} // namespace

// ---- load checks ----------------------------------------------------------------------------------------

namespace
{
[[noreturn]] void BG_RefuseWeaponDef(const WeaponDef* def, const char* member, int value)
{
    Com_Error(ERR_DROP, PLAIN_TEXT "weapon '%s' is corrupt: its %s %i is out of range",
              WeapName(def->szInternalName), member, value);
    __builtin_unreachable();
}

struct WeaponEnumField
{
    size_t offset;
    const char* member;
    int count; // values 0 .. count - 1
};

// Naming the member once gives both its offset and the text used in the error message, so the two
// cannot drift apart.
#define WEAPON_ENUM(member, count)                                                                           \
    {                                                                                                        \
        offsetof(WeaponDef, member), #member, count                                                          \
    }
// A bound written as a last value + 1 has to be updated if that enumeration grows. Fields not
// listed here are not checked.
const WeaponEnumField s_weaponEnumFields[] = {
    WEAPON_ENUM(weapType, WEAPTYPE_NUM),
    WEAPON_ENUM(weapClass, WEAPCLASS_NUM),
    WEAPON_ENUM(penetrateType, PENETRATE_TYPE_COUNT),
    WEAPON_ENUM(impactType, IMPACT_TYPE_COUNT),
    WEAPON_ENUM(inventoryType, WEAPINVENTORYCOUNT),
    WEAPON_ENUM(fireType, WEAPON_FIRETYPECOUNT),
    WEAPON_ENUM(clipType, WEAPON_CLIPTYPECOUNT),
    WEAPON_ENUM(offhandClass, OFFHAND_CLASS_COUNT),
    WEAPON_ENUM(stance, WEAPSTANCE_PRONE + 1),
    WEAPON_ENUM(activeReticleType, VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND + 1),
    WEAPON_ENUM(hudIconRatio, WEAPON_ICON_RATIO_4TO1 + 1),
    WEAPON_ENUM(ammoCounterIconRatio, WEAPON_ICON_RATIO_4TO1 + 1),
    WEAPON_ENUM(ammoCounterClip, AMMO_COUNTER_CLIP_ALTWEAPON + 1),
    WEAPON_ENUM(overlayReticle, WEAPOVERLAYRETICLE_CROSSHAIR + 1),
    WEAPON_ENUM(overlayInterface, WEAPOVERLAYINTERFACE_TURRETSCOPE + 1),
    WEAPON_ENUM(killIconRatio, WEAPON_ICON_RATIO_4TO1 + 1),
    WEAPON_ENUM(dpadIconRatio, WEAPON_ICON_RATIO_4TO1 + 1),
    WEAPON_ENUM(projExplosion, WEAPPROJEXP_HEAVY + 1),
    WEAPON_ENUM(stickiness, WEAPSTICKINESS_GROUND_WITH_YAW + 1),
    WEAPON_ENUM(guidedMissileType, MISSILE_GUIDANCE_BALLISTIC + 1),
};
#undef WEAPON_ENUM
} // namespace

// Returns the name of the first field out of range and leaves the bad number in value. Null means
// every listed field passed, and value then holds just the last one read.
const char* BG_WeaponDefEnumOutOfRange(const WeaponDef* def, int* value)
{
    // The stored words are read as integers: a value outside an enumeration is no value of its type.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(def);
    for (const WeaponEnumField& field : s_weaponEnumFields)
    {
        // Copies the size of an int, so every listed member has to be that wide.
        memcpy(value, bytes + field.offset, sizeof(*value));
        if (*value < 0 || *value >= field.count)
            return field.member;
    }
    return nullptr;
}

// ---- registry -------------------------------------------------------------------------------------------

void BG_ClearWeaponDef()
{
    WeaponDef* def = BG_LoadDefaultWeaponDef();
    // The default weapon takes entry 0 of the ammo and clip tables without being set up, so its own
    // indexes must name that entry (the clip may be none); the move indexes the player's arrays by them.
    if (def->iAmmoIndex != 0)
        BG_RefuseWeaponDef(def, "iAmmoIndex", def->iAmmoIndex);
    if (def->iClipIndex != 0 && def->iClipIndex != -1)
        BG_RefuseWeaponDef(def, "iClipIndex", def->iClipIndex);
    bg_weaponDefs[0] = def;
    bg_weapAmmoTypes[0] = def;
    bg_sharedAmmoCaps[0] = def;
    bg_weapClips[0] = def;
    bg_weapHeat[0] = def;
    // Counting from 1 keeps entry 0 for the default weapon. The weapon count itself is not reset
    // here but in BG_ShutdownWeaponDefFiles.
    bg_numAmmoTypes = 1;
    bg_numSharedAmmoCaps = 1;
    bg_numWeapClips = 1;
    bg_numWeapHeat = 1;
    for (int i = 1; i < MAX_ITEMS; ++i)
        bg_itemlist[i].giType = IT_BAD;
    BG_LoadPlayerAnimTypes();
}

void BG_ShutdownWeaponDefFiles()
{
    // The forgotten definitions go with their memory: a weapon number from a command or a state must not
    // reach one through the table.
    for (unsigned int i = 1; i < BG_MAX_WEAPONS; ++i)
        bg_weaponDefs[i] = nullptr;
    // The name search reads each entry up to this index without a null test, so it has to go to 0
    // together with the cleared slots.
    bg_lastParsedWeaponIndex = 0;
    // Weapon numbers are handed out anew after this, so a remembered number could match a
    // different weapon.
    PM_Weapon_ForgetReloadWeapon_Buddy();
}

WeaponDef* BG_LoadWeaponDef(const char* name)
{
    if (!name[0])
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_WEAPON, name, true, -1).weapon;
}

// A result of 0 covers three cases: the name is empty or "none", nothing was found, or only the
// default asset was. Otherwise the weapon is registered on the first request and found by name
// after that.
unsigned int BG_GetWeaponIndexForName(const char* name, RegisterWeaponCallback regWeap)
{
    if (!name[0] || !I_stricmp(name, "none"))
        return 0;
    if (unsigned int index = BG_FindWeaponIndexForName(name))
        return index;
    WeaponDef* def = BG_LoadWeaponDef(name);
    if (!def)
    {
        Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "Couldn't find weapon \"%s\"\n", name);
        return 0;
    }
    // Without this, a name that fell back to the default asset would get an index of its own.
    if (DB_IsXAssetDefault(ASSET_TYPE_WEAPON, name))
        return 0;
    return BG_SetupWeaponDef(def, regWeap);
}

unsigned int CG_GetWeaponIndexForName(const char* name)
{
    return BG_GetWeaponIndexForName(name, nullptr);
}

unsigned int BG_SetupWeaponDef(WeaponDef* def, RegisterWeaponCallback regWeap)
{
    BG_CheckRoom(bg_lastParsedWeaponIndex + 1, BG_MAX_WEAPONS, "weapons");
    // The index is kept in a local because the links below can register more weapons and move the
    // counter on. In an empty registry, a weapon with one alternate gets 1 and the alternate gets
    // 2.
    unsigned int index = ++bg_lastParsedWeaponIndex;
    bg_weaponDefs[index] = def;
    BG_SetupWeaponIndex(index);
    BG_SetupWeaponAlts(index, regWeap);
    BG_SetupWeaponMountedVersions(index, regWeap);
    // Called last, so linked weapons registered on the way report first: in that example 2 comes
    // before 1, and 1 is returned.
    if (regWeap)
        regWeap(index);
    return index;
}

unsigned int BG_FindWeaponIndexForName(const char* name)
{
    if (!name)
        return 0;
    // Starts at 1, so the default weapon is never found by name and 0 can stand for not found.
    for (unsigned int i = 1; i <= bg_lastParsedWeaponIndex; ++i)
    {
        if (!I_stricmp(name, bg_weaponDefs[i]->szInternalName))
            return i;
    }
    return 0;
}

WeaponDef* BG_GetWeaponDef(unsigned int weapon)
{
    return weapon < BG_MAX_WEAPONS ? bg_weaponDefs[weapon] : nullptr;
}

// 0 is both the default weapon's index and the answer for an unknown definition.
unsigned int BG_GetWeaponIndex(const WeaponDef* def)
{
    for (unsigned int i = 0; i <= bg_lastParsedWeaponIndex; ++i)
    {
        if (bg_weaponDefs[i] == def)
            return i;
    }
    return 0;
}

unsigned int BG_GetNumWeapons()
{
    return bg_lastParsedWeaponIndex + 1;
}

int BG_GetSharedAmmoCapSize(unsigned int capIndex)
{
    // There is no range check: a weapon without a shared cap has index -1, which must be caught
    // before the call.
    return bg_sharedAmmoCaps[capIndex]->iSharedAmmoCap;
}

// Runs the table setup again for every registered weapon without following links or calling back,
// and forgets which weapons were used.
void BG_FillInAllWeaponItems()
{
    BG_ResetWeaponUsedMasks();
    for (unsigned int i = 1; i <= bg_lastParsedWeaponIndex; ++i)
        BG_SetupWeaponIndex(i);
}

// ---- bullet penetration ---------------------------------------------------------------------------------

void BG_LoadPenetrationDepthTable()
{
    if (penetrationDepthTableLoaded)
        return;
    BG_ParsePenetrationDepthTable(Com_LoadInfoString("info/bullet_penetration_sp", "bullet penetration table",
                                                     "BULLET_PEN_TABLE", nullptr));
    // Set after the parse, so a load stopped by an error is tried again next time.
    penetrationDepthTableLoaded = true;
}

void BG_ParsePenetrationDepthTable(const char* text)
{
    // Clearing first matters because only keys in the text are written; old depths would otherwise
    // show through.
    memset(penetrationDepthTable, 0, sizeof(penetrationDepthTable));
    bool present[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES] = {};
    BG_PenetrationKeysPresent(text, present);
    for (int row = PENETRATE_TYPE_SMALL; row < PENETRATE_TYPE_COUNT; ++row)
        BG_ParsePenetrationDepthRow(text, row, present[row]);
}

float BG_GetSurfacePenetrationDepth(const WeaponDef* def, int surfaceType)
{
    // Five bits of surface flags give one type more than the table has columns: a surface outside the
    // table stops the bullet as the default surface does. The row was checked when the weapon loaded.
    if (surfaceType <= 0 || surfaceType >= NUM_SURFACE_TYPES)
        return 0.0f;
    return penetrationDepthTable[def->penetrateType][surfaceType];
}

bool BG_AdvanceTrace(BulletFireParams* bp, const BulletTraceResults* br, float distance)
{
    bp->ignoreEntIndex = Trace_GetEntityHitId(&br->trace) & 0xFFFF;
    if (bp->ignoreEntIndex == ENTITYNUM_WORLD && distance > 0.0f)
    {
        // With unit vectors this is the cosine between the bullet and the line straight into the
        // surface: 1 for a head-on hit, near 0 for a grazing one.
        float d = -(br->trace.normal[0] * bp->dir[0] + br->trace.normal[1] * bp->dir[1] +
                    br->trace.normal[2] * bp->dir[2]);
        // A grazing hit ends the penetration: the bullet skims off instead of going through.
        bool through = d >= 0.125f;
        // Dividing by it puts the start the full distance below the surface, not just that far
        // along the path: distance 1 at 0.5 moves 2 units. The floor of 0.125 limits the move to 8
        // times the distance.
        float scale = distance / (through ? d : 0.125f);
        for (int i = 0; i < 3; ++i)
            bp->start[i] = br->hitPos[i] + scale * bp->dir[i];
        return through;
    }
    // An entity is left behind by its number, so the start stays at the hit point; a world hit
    // with no distance also ends here.
    for (int i = 0; i < 3; ++i)
        bp->start[i] = br->hitPos[i];
    return true;
}

void BG_ReverseBulletTrace(const BulletFireParams* bp, const BulletTraceResults* br, const float* lastHitPos,
                           bool traceHit, BulletFireParams* reverse, BulletTraceResults* reverseResults)
{
    *reverse = *bp;
    *reverseResults = *br;
    // The reverse trace runs from the forward end back to just before the last hit, seen from the
    // shooter. Direction and normal are both turned around, so their product in BG_AdvanceTrace
    // keeps its sign.
    for (int i = 0; i < 3; ++i)
    {
        reverse->dir[i] = -bp->dir[i];
        reverse->start[i] = bp->end[i];
        reverse->end[i] = lastHitPos[i] - BULLET_REVERSE_OFFSET * bp->dir[i];
        reverseResults->trace.normal[i] = -br->trace.normal[i];
    }
    if (traceHit)
        BG_AdvanceTrace(reverse, reverseResults, BULLET_REVERSE_OFFSET);
}

// ---- used-weapon masks ----------------------------------------------------------------------------------

void BG_ResetWeaponUsedMasks()
{
    memset(gPlayerWeaponsUsed, 0, sizeof(gPlayerWeaponsUsed));
}

void BG_SetWeaponUsed(int clientNum, unsigned int weapon)
{
    // Word and bit come from the number: weapon 37 is word 1, bit 5. Other clients are ignored
    // without an error.
    if (clientNum == 0 && weapon < BG_MAX_WEAPONS)
        gPlayerWeaponsUsed[weapon >> 5] |= 1u << (weapon & 31);
}

int BG_HasWeaponBeenUsed(int clientNum, unsigned int weapon)
{
    if (clientNum != 0 || weapon >= BG_MAX_WEAPONS)
        return 0;
    // The answer is the bit itself, not 1: weapon 37 gives 32. Bit 31 makes it negative, so
    // compare it with zero only.
    return (int)(gPlayerWeaponsUsed[weapon >> 5] & (1u << (weapon & 31)));
}

// ---- player animation types -----------------------------------------------------------------------------

void BG_LoadPlayerAnimTypes()
{
    const char* name = "mp/playeranimtypes.txt";
    g_playerAnimTypeNamesCount = 0;
    g_playerAnimTypeIndex_revivee = -1;
    RawTextScope file{Com_LoadRawTextFile(name)};
    if (!file.text)
        Com_Error(ERR_DROP, PLAIN_TEXT "Couldn't load file '%s'", name);
    BG_ParsePlayerAnimTypes(file.text);
}

void BG_ParsePlayerAnimTypes(const char* text)
{
    g_playerAnimTypeNamesCount = 0;
    g_playerAnimTypeIndex_revivee = -1;
    ParseSessionScope session("BG_AnimParseAnimScript");
    for (;;)
    {
        const char* token = Com_Parse(&text);
        if (!token[0])
            break;
        // The error comes only when one more name turns up, so a list of exactly the maximum
        // length is accepted.
        if (g_playerAnimTypeNamesCount == BG_MAX_PLAYER_ANIM_TYPES)
            Com_Error(ERR_DROP, PLAIN_TEXT "Player anim type array size exceeded");
        char* copy = s_playerAnimTypeText[g_playerAnimTypeNamesCount];
        I_strncpyz(copy, token, MAX_TOKEN_CHARS);
        g_playerAnimTypeNames[g_playerAnimTypeNamesCount] = copy;
        if (!strcmp(token, "revivee"))
            g_playerAnimTypeIndex_revivee = g_playerAnimTypeNamesCount;
        else if (!strcmp(token, "sniper"))
            g_playerAnimTypeIndex_sniper = g_playerAnimTypeNamesCount;
        ++g_playerAnimTypeNamesCount;
    }
}

int BG_GetPlayerAnimTypeIndex(int kind)
{
    if (kind == 0)
        return g_playerAnimTypeIndex_revivee;
    if (kind == 1)
        return g_playerAnimTypeIndex_sniper;
    return -1;
}

void BG_LoadWeaponStrings()
{
    for (int i = 0; i < g_playerAnimTypeNamesCount; ++i)
        BG_InitWeaponString(i, g_playerAnimTypeNames[i]);
}

// ---- name tables ----------------------------------------------------------------------------------------

const char* BG_GetWeaponTypeName(weapType_t type)
{
    // These name lookups have no range check: the value has to be inside its enumeration, as
    // BG_WeaponDefEnumOutOfRange tests for a definition's fields.
    return szWeapTypeNames[type];
}

const char* BG_GetWeaponClassName(weapClass_t weapClass)
{
    return szWeapClassNames[weapClass];
}

const char* BG_GetWeaponInventoryTypeName(weapInventoryType_t type)
{
    return szWeapInventoryTypeNames[type];
}
