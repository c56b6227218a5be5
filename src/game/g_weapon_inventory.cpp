// The server's side of a player's weapon inventory: setting up the weapon registry at level start,
// giving a weapon to the host or the buddy, telling the client what to select, finding a weapon by name
// (loading it while the level is set up), and the weapon a player fires.
#include "game/g_cmds_services.h"
#include "game/g_frame_services.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_pmove.h"
#include "game/g_spawn_funcs.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "server/sv_game.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

namespace
{
bool Owns(const unsigned int* set, unsigned int weapon)
{
    return (set[weapon >> 5] & (1u << (weapon & 31))) != 0;
}
void Set(unsigned int* set, unsigned int weapon)
{
    set[weapon >> 5] |= 1u << (weapon & 31);
}
void Clear(unsigned int* set, unsigned int weapon)
{
    set[weapon >> 5] &= ~(1u << (weapon & 31));
}

// Either turret bit: the player uses a turret, whatever his stance on it.
constexpr int EF_TURRET_IN_USE = EF_TURRET_PRONE | EF_TURRET_DUCK;

// The entity the player's view is locked to, or null when the number names none.
const gentity_s* ViewLockedEntity(const playerState_s* ps)
{
    if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITIES)
        return nullptr;
    return &g_entities[ps->viewlocked_entNum];
}
} // namespace

void G_SetupWeaponDef()
{
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "----------------------\n");
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "Game: G_SetupWeaponDef\n");
    // The registry is shared with the client game: the side that starts first fills it and owns its
    // memory.
    if (!bg_lastParsedWeaponIndex)
    {
        Com_SetWeaponInfoMemory(1);
        ClearRegisteredItems();
        BG_ClearWeaponDef();
        BG_GetWeaponIndexForName("defaultweapon", G_RegisterWeapon);
    }
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "----------------------\n");
}

int G_GivePlayerWeapon(playerState_s* ps, int iWeaponIndex, unsigned char altModelIndex)
{
    const unsigned int weapon = static_cast<unsigned int>(iWeaponIndex);
    if (weapon >= BG_GetNumWeapons() || Owns(ps->weapons, weapon))
        return 0;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (def->weapClass == WEAPCLASS_TURRET || def->weapClass == WEAPCLASS_NON_PLAYER)
        return 0;
    if (altModelIndex >= 16 || !def->gunXModel[altModelIndex])
        return 0;
    Set(ps->weapons, weapon);
    Clear(ps->weaponrechamber, weapon);
    Clear(ps->weaponold, weapon);
    ps->weaponmodels[weapon] = altModelIndex;
    if (def->weapClass == WEAPCLASS_ITEM)
        return 1;
    if (def->offhandClass != OFFHAND_CLASS_NONE)
    {
        if (!ps->offHandIndex)
        {
            ps->offHandIndex = iWeaponIndex;
            G_SetEquippedOffHand(ps->clientNum, iWeaponIndex);
        }
        else if (BG_WeaponAmmo(ps, static_cast<unsigned int>(ps->offHandIndex)) <= 0)
        {
            const int offhandClass =
                BG_GetWeaponDef(static_cast<unsigned int>(ps->offHandIndex))->offhandClass;
            const unsigned int next = BG_GetFirstAvailableOffhand(ps, offhandClass);
            ps->offHandIndex = next ? static_cast<int>(next) : iWeaponIndex;
            G_SetEquippedOffHand(ps->clientNum, ps->offHandIndex);
        }
        return 1;
    }
    // The weapon's other modes come with it; a chain that returns to a held weapon ends there.
    for (unsigned int alt = def->altWeaponIndex; alt && alt < BG_GetNumWeapons() && !Owns(ps->weapons, alt);
         alt = BG_GetWeaponDef(alt)->altWeaponIndex)
    {
        Set(ps->weapons, alt);
        Clear(ps->weaponrechamber, alt);
        ps->weaponmodels[alt] = altModelIndex;
    }
    return 1;
}

int G_GivePlayerWeapon_Buddy(playerState_s* ps, int iWeaponIndex)
{
    const unsigned int weapon = static_cast<unsigned int>(iWeaponIndex);
    if (weapon >= BG_GetNumWeapons() || Owns(ps->weapons_buddy, weapon) ||
        !BG_CanPlayerHaveWeapon_Buddy(weapon))
        return 0;
    Set(ps->weapons_buddy, weapon);
    Clear(ps->weaponold_buddy, weapon);
    return 1;
}

void G_SelectWeaponIndex(int clientNum, int weaponIndex)
{
    SV_GameSendServerCommand(clientNum, SV_CMD_RELIABLE, va("%c %i", 'a', weaponIndex));
}

void G_SelectWeaponIndex_Buddy(int clientNum, int weaponIndex)
{
    SV_GameSendServerCommand(clientNum, SV_CMD_RELIABLE, va("%c %i", '(', weaponIndex));
}

void G_SetEquippedOffHand(int clientNum, int offHandIndex)
{
    SV_GameSendServerCommand(clientNum, SV_CMD_RELIABLE, va("%c %i", 'C', offHandIndex));
}

unsigned int G_GetWeaponIndexForName(const char* name)
{
    if (level.initializing)
        return BG_GetWeaponIndexForName(name, G_RegisterWeapon);
    return BG_FindWeaponIndexForName(name);
}

int G_PlayerTurretWeaponIdx(const playerState_s* ps)
{
    if (!(ps->eFlags & EF_TURRET_IN_USE) || !ps->viewlocked)
        return 0;
    const gentity_s* turret = ViewLockedEntity(ps);
    return turret ? turret->s.weapon : 0;
}

int G_GetPlayerVehicleWeapon(const playerState_s* ps)
{
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        return 0;
    const gentity_s* vehicle = ViewLockedEntity(ps);
    if (!vehicle || !vehicle->scr_vehicle)
        return 0;
    const vehicle_info_t* info = VEH_GetVehicleInfo(vehicle->scr_vehicle->infoIdx);
    if (!info)
        return 0;
    if (ps->vehiclePos >= 1 && ps->vehiclePos <= VEH_GUNNER_COUNT)
        return info->gunnerWeaponIndex[ps->vehiclePos - 1];
    if (ps->vehiclePos == 0)
        return vehicle->s.weapon;
    return 0;
}

int G_GetPlayerWeapon(const playerState_s* ps, int)
{
    int weapon = 0;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
        weapon = G_GetPlayerVehicleWeapon(ps);
    else if (ps->eFlags & EF_TURRET_IN_USE)
        weapon = G_PlayerTurretWeaponIdx(ps);
    if (!weapon)
        weapon = BG_GetViewmodelWeaponIndex(ps);
    return weapon;
}
