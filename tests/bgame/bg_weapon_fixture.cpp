/*
 * Builds weapon definitions and raw files in memory, writes them into a zone and loads that zone
 * through the database, so tests work on definitions that took the real loading path. A test adds
 * or changes definitions first, then calls LoadWeapons, then registers weapons by name; changes
 * made after the load do not reach the loaded copies. TraceWeaponMove then turns one weapon move
 * into a line of text to compare.
 */
#include "bg_weapon_fixture.h"

#include "bgame/bg_items.h"
#include "bgame/bg_weapons_local.h"
#include "database/db_fields.h"
#include "tools/ff_writer.h"

#include <cstring>

void WeaponTest::SetUp()
{
    DatabaseTest::SetUp();
    BG_ShutdownWeaponDefFiles();
    penetrationDepthTableLoaded = false;
    Def("defaultweapon");
    Def("none");
    AddRawFile("mp/playeranimtypes.txt", "none rifle sniper revivee");
}

void WeaponTest::TearDown()
{
    BG_ShutdownWeaponDefFiles();
    memset(bg_weaponDefs, 0, sizeof(bg_weaponDefs));
    DatabaseTest::TearDown();
}

WeaponDef& WeaponTest::Def(const char* name)
{
    // A deque keeps references to its elements valid as it grows, so earlier definitions and the
    // name pointers inside them survive later calls.
    WeaponDef& def = defs_.emplace_back();
    memset(&def, 0, sizeof(def));
    // Must follow the memset, which would null the strings again.
    FF_EmptyStrings(&db_type_WeaponDef, &def);
    def.szInternalName = names_.emplace_back(name).c_str();
    def.szAmmoName = def.szInternalName;
    def.szClipName = def.szInternalName;
    def.iClipSize = 30;
    def.iMaxAmmo = 120;
    return def;
}

void WeaponTest::AddRawFile(const char* name, const char* text)
{
    // A repeated name replaces the text, so a test can override the animation types from SetUp.
    for (auto& raw : raws_)
    {
        if (raw.first == name)
        {
            raw.second = text;
            return;
        }
    }
    raws_.emplace_back(name, text);
}

void WeaponTest::LoadWeapons()
{
    std::vector<RawFile> raws;
    for (const auto& r : raws_)
        raws.push_back({r.first.c_str(), (int)r.second.size(), r.second.c_str()});
    FFZone zone;
    // Entry 0 of a zone's script strings is the empty name every unnamed tag refers to.
    zone.scriptStrings = {""};
    // Addresses are taken only once raws is full, since growing the vector would move its
    // elements.
    for (RawFile& raw : raws)
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
    for (WeaponDef& def : defs_)
        zone.assets.push_back({ASSET_TYPE_WEAPON, {.weapon = &def}});
    FF_LoadZoneBytes(FF_WriteZone(zone), "weapons");
    BG_ClearWeaponDef();
}

unsigned int WeaponTest::Register(const char* name)
{
    return BG_GetWeaponIndexForName(name, nullptr);
}

std::string TraceWeaponMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    int sequence = ps->eventSequence;
    PM_Weapon(pm, pml);
    pm->oldcmd = pm->cmd;
    std::string line = std::to_string(ps->weaponstate) + " " + std::to_string(ps->weaponTime) + " " +
                       std::to_string(ps->weaponDelay) + " " +
                       std::to_string(ps->weapAnim & ~ANIM_TOGGLEBIT) +
                       ((ps->weapAnim & ANIM_TOGGLEBIT) ? "'" : "");
    // The counter wraps at 8 bits, so 255 is followed by 0.
    for (int s = sequence; s != ps->eventSequence; s = (s + 1) & 0xFF)
        line += " e" + std::to_string(ps->events[s & (MAX_PS_EVENTS - 1)]);
    return line;
}
