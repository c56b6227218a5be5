// Which weapon items exist in the level: a flag per item index, published to the clients in two
// configuration strings, and the models, hint texts and rumbles each registered weapon needs.
#include "game/g_items.h"

#include "anim/xmodel_trace.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_model.h"
#include "game/g_spawn_funcs.h"
#include "game_script/gscr_hint.h"
#include "server/server.h"

#include <cstring>

namespace
{
bool itemRegistered[MAX_ITEMS] = {true};

void RegisterHintString(const char* text, int* index)
{
    if (!text || !text[0])
        return;
    if (!G_GetHintStringIndex(index, text))
        Com_Error(ERR_DROP,
                  "\x15Too many different hintstring values on weapons. Max allowed is %i different strings",
                  32);
}
} // namespace

void ClearRegisteredItems()
{
    std::memset(itemRegistered, 0, sizeof(itemRegistered));
    itemRegistered[0] = true;
}

int IsItemRegistered(int itemIndex)
{
    return itemIndex >= 0 && itemIndex < MAX_ITEMS && itemRegistered[itemIndex];
}

void RegisterWeaponRumbles(WeaponDef* weapDef)
{
    if (weapDef->fireRumble && weapDef->fireRumble[0])
        G_RumbleIndex(weapDef->fireRumble);
    if (weapDef->meleeImpactRumble && weapDef->meleeImpactRumble[0])
        G_RumbleIndex(weapDef->meleeImpactRumble);
}

void G_RegisterWeapon(unsigned int weapIndex)
{
    if (weapIndex >= 128)
        return;
    itemRegistered[weapIndex] = true;
    level.bRegisterItems = 1;
    level.registerWeapons = 1;
    WeaponDef* def = BG_GetWeaponDef(weapIndex);
    RegisterHintString(def->szUseHintString, &def->iUseHintStringIndex);
    RegisterHintString(def->dropHintString, &def->dropHintStringIndex);
    for (XModel* model : def->worldModel)
    {
        if (!model)
            continue;
        const int index = G_ModelIndex(XModelGetName(model));
        if (XModelBad(model))
            G_OverrideModel(index, "defaultweapon");
    }
    if (def->projectileModel)
        G_ModelIndex(XModelGetName(def->projectileModel));
    RegisterWeaponRumbles(def);
}

// The game's lookup of an item by its weapon's name: while the level sets up, a weapon met for the first
// time is registered with the game, so that its item reaches the clients with the items config string.
gitem_s* G_FindItem(const char* weaponName, int model)
{
    const unsigned int weapon = G_GetWeaponIndexForName(weaponName);
    return weapon ? BG_FindItemForWeapon(weapon, model) : nullptr;
}

void SaveRegisteredWeapons()
{
    level.registerWeapons = 0;
    char names[8192];
    names[0] = 0;
    const unsigned int count = BG_GetNumWeapons();
    for (unsigned int i = 1; i < count; ++i)
    {
        if (i > 1)
            I_strncat(names, sizeof(names), " ");
        I_strncat(names, sizeof(names), BG_GetWeaponDef(i)->szInternalName);
    }
    SV_SetConfigstring(CS_WEAPONS, names);
}

void SaveRegisteredItems()
{
    level.bRegisterItems = 0;
    unsigned int bits[128 / 4] = {};
    for (int item = 0; item < MAX_ITEMS; ++item)
        if (itemRegistered[item])
            bits[(item % 128) / 4] |= 1u << (item % 4);
    char digits[sizeof(bits) / sizeof(bits[0]) + 1];
    for (size_t k = 0; k < sizeof(bits) / sizeof(bits[0]); ++k)
        digits[k] = "0123456789abcdef"[bits[k]];
    digits[sizeof(digits) - 1] = 0;
    SV_SetConfigstring(CS_ITEMS, digits);
}
