// The weapons and items that the client commands call, with the least behaviour until they are built:
// no weapon is given, ammunition goes to the weapon's reserve, the weapon select command is sent, an
// item's class name is built, an item is never picked up and nothing is dropped; the calls are left in
// the call trace.
#include "game/g_cmds_services.h"

#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "core/call_trace.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <algorithm>
#include <cstdint>

int G_GivePlayerWeapon(playerState_s* ps, int weapon, unsigned char model)
{
    return 0;
}

int G_GivePlayerWeapon_Buddy(playerState_s* ps, int weapon)
{
    return 0;
}

void G_SelectWeaponIndex(int clientNum, int weapon)
{
    SV_GameSendServerCommand(clientNum, SV_CMD_RELIABLE, va("%c %i", 'a', weapon));
}

int Add_Ammo(gentity_s* ent, unsigned int weaponIndex, unsigned char weaponModel, int count, int fillClip)
{
    int16_t& stock = ent->client->ps.ammo[BG_AmmoForWeapon(weaponIndex)];
    const int before = stock;
    stock = static_cast<int16_t>(std::clamp(before + count, 0, static_cast<int>(INT16_MAX)));
    return stock - before;
}

int Add_Ammo_Buddy(gentity_s* ent, unsigned int weaponIndex, int count, int fillClip)
{
    return 0;
}

void Touch_Item(gentity_s* ent, gentity_s* other, int touched)
{
    COM_TRACE_CALL();
}

void G_GetItemClassname(const gitem_s* item, unsigned short* out)
{
    const unsigned int weapon = static_cast<unsigned int>(item - bg_itemlist) % 128;
    char name[256];
    Com_sprintf(name, sizeof(name), "weapon_%s", BG_GetWeaponDef(weapon)->szInternalName);
    *out = static_cast<unsigned short>(SL_GetString(name, 0, SCRIPTINSTANCE_SERVER));
}

gentity_s* Drop_Weapon(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag)
{
    COM_TRACE_CALL();
    return nullptr;
}
