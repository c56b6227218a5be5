// The client's registration of the weapons the server has registered: each weapon named by the items
// config string gets its client record once, with its item, its hint icon and its translated names, so
// that the events, the HUD and the weapon view may use it.
#include "cgame/cg_weapon_register.h"

#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "game/g_configstring_index.h"

#include <cstring>

namespace
{
const dvar_s* Loc(const char* name)
{
    return Dvar_FindVar(name);
}

// The translation of a weapon's name, or the name itself with a warning (or an error) where none is found.
const char* TranslatedName(const WeaponDef* def, const char* name, const char* errorText,
                           const char* warningText)
{
    if (!name)
        return nullptr;
    if (const char* translated = SEH_StringEd_GetString(name))
        return translated;
    const dvar_s* warnings = Loc("loc_warnings");
    if (warnings && warnings->current.enabled)
    {
        const dvar_s* asErrors = Loc("loc_warningsAsErrors");
        if (asErrors && asErrors->current.enabled)
            Com_Error(ERR_LOCALIZATION, errorText, def->szInternalName, name);
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, warningText, def->szInternalName, name);
    }
    return name;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}
} // namespace

void CG_RegisterWeapon(int localClientNum, int weaponNum)
{
    if (weaponNum <= 0 || weaponNum >= CG_MAX_WEAPON_INFOS ||
        static_cast<unsigned int>(weaponNum) >= BG_GetNumWeapons())
        return;
    weaponInfo_s* info = &cg_weaponsArray[localClientNum][weaponNum];
    if (info->registered)
        return;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    SCR_UpdateLoadScreen();
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
    info->registered = 1;
    info->item = BG_FindItemForWeapon(static_cast<unsigned int>(weaponNum), 0);
    info->iPrevAnim = -1;
    // The view model (hands and gun with their animation tree) is built by the view-model code, for
    // weapons that carry both models; no weapon of the sample disc does.
    if (6 + weaponNum < CG_MAX_HINT_MATERIALS)
        cgMedia.hintMaterials[6 + weaponNum] = def->hudIcon ? def->hudIcon : cgMedia.hintMaterials[3];
    info->translatedDisplayName =
        TranslatedName(def, def->szDisplayName, "Weapon %s: Could not translate display name \"%s\"",
                       "WARNING: Weapon %s: Could not translate display name \"%s\"\n");
    info->translatedModename =
        TranslatedName(def, def->szModeName, "Weapon %s: Could not translate mode name \"%s\"",
                       "WARNING: Weapon %s: Could not translate mode name \"%s\"\n");
    info->translatedAIOverlayDescription = TranslatedName(
        def, def->szOverlayName, "Weapon %s: Could not translate AI overlay description \"%s\"",
        "WARNING: Weapon %s: Could not translate AI overlay description \"%s\"\n");
}

void CG_RegisterItemVisuals(int localClientNum, int itemNum)
{
    CG_RegisterWeapon(localClientNum, itemNum);
}

void CG_RegisterItems(int localClientNum)
{
    COM_TRACE_CALL();
    // Weapon i is present when bit (i & 3) of hexadecimal digit i >> 2 is set; 32 digits cover them all.
    char items[33] = {};
    std::strncpy(items, CL_GetConfigString(localClientNum, CS_ITEMS), sizeof(items) - 1);
    const size_t digits = std::strlen(items);
    for (int weapon = 1; weapon < CG_MAX_WEAPON_INFOS; ++weapon)
    {
        const size_t digit = static_cast<size_t>(weapon >> 2);
        if (digit < digits && (HexDigit(items[digit]) & (1 << (weapon & 3))))
            CG_RegisterItemVisuals(localClientNum, weapon);
    }
}
