// The hit-location table: multipliers read from "info/ai_lochit_dmgtable" at level start, the
// locations' script strings, and the weapons' own multipliers.
#include "game/g_hitloc.h"

#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "script/scr_stringlist.h"

#include <cstring>

// Turns a hit location into a damage multiplier or a script string, and a script string back into
// a location. The names, multipliers, string ids and priority maps are parallel arrays in the
// order of hitLocation_t, so a change to one entry's place must be made in all of them.
// G_ParseHitLocDmgTable must run before the lookups, which until then find only zeros.
const char* const g_HitLocNames[HITLOC_NUM] = {
    "none",
    "helmet",
    "head",
    "neck",
    "torso_upper",
    "torso_lower",
    "right_arm_upper",
    "left_arm_upper",
    "right_arm_lower",
    "left_arm_lower",
    "right_hand",
    "left_hand",
    "right_leg_upper",
    "left_leg_upper",
    "right_leg_lower",
    "left_leg_lower",
    "right_foot",
    "left_foot",
    "gun",
};

float g_fHitLocDamageMult[HITLOC_NUM];
unsigned int g_HitLocConstNames[HITLOC_NUM];

const uint8_t bulletPriorityMap[HITLOC_NUM] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};
// Graded where the map above is flat: 9 for helmet, head and neck, down to 3 for the feet.
const uint8_t riflePriorityMap[HITLOC_NUM] = {1, 9, 9, 9, 8, 7, 6, 6, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 0};

namespace
{
const char* const HITLOC_TABLE_FILE = "info/ai_lochit_dmgtable";

// A location read from a model's part data is trusted no further than the table reaches.
int CheckedLocation(hitLocation_t hitLoc)
{
    // The unsigned cast lets one comparison catch negative values too, since -1 becomes a huge
    // number.
    return (unsigned int)hitLoc < HITLOC_NUM ? (int)hitLoc : HITLOC_NONE;
}
} // namespace

void G_ParseHitLocDmgTable()
{
    for (int i = 0; i < HITLOC_NUM; ++i)
    {
        g_fHitLocDamageMult[i] = 1.0f;
        g_HitLocConstNames[i] = Scr_AllocString(g_HitLocNames[i], 1, SCRIPTINSTANCE_SERVER);
    }
    // Set after the loop, which gave the gun 1 too, and before the parse, which writes into the
    // same array.
    g_fHitLocDamageMult[HITLOC_GUN] = 0.0f;
    G_ParseHitLocDmgTableText(
        Com_LoadInfoString(HITLOC_TABLE_FILE, "hitloc damage table", "LOCDMGTABLE", nullptr));
}

void G_ParseHitLocDmgTableText(const char* text)
{
    cspField_t fields[HITLOC_NUM];
    // The float array is filled like a struct, each name a field at its index times four bytes:
    // "head", index 2, lands at byte 8.
    for (int i = 0; i < HITLOC_NUM; ++i)
        fields[i] = {g_HitLocNames[i], (int)(i * sizeof(float)), CSF_FLOAT};
    if (!ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(g_fHitLocDamageMult), fields, HITLOC_NUM,
                                   text, 0, nullptr, G_HitLocStrcpy))
        Com_Error(ERR_DROP, PLAIN_TEXT "Error parsing hitloc damage table %s\n", HITLOC_TABLE_FILE);
}

float G_GetWeaponHitLocationMultiplier(hitLocation_t hitLoc, int weapon)
{
    const int loc = CheckedLocation(hitLoc);
    if (weapon == 0)
        return g_fHitLocDamageMult[loc];
    const WeaponDef* def = BG_GetWeaponDef((unsigned int)weapon);
    // A bullet weapon's own multiplier replaces the table's; the two are not combined.
    if (!def || def->weapType != WEAPTYPE_BULLET)
        return g_fHitLocDamageMult[loc];
    return def->locationDamageMultipliers[loc];
}

unsigned int G_GetHitLocationString(hitLocation_t hitLoc)
{
    return g_HitLocConstNames[CheckedLocation(hitLoc)];
}

hitLocation_t G_GetHitLocationIndexFromString(unsigned short sname)
{
    // Compares string ids, not text; an id that matches no location gives HITLOC_NONE.
    for (int i = 0; i < HITLOC_NUM; ++i)
    {
        if (g_HitLocConstNames[i] == sname)
            return (hitLocation_t)i;
    }
    return HITLOC_NONE;
}

void G_HitLocStrcpy(unsigned char* dest, const char* src)
{
    strcpy(reinterpret_cast<char*>(dest), src);
}
