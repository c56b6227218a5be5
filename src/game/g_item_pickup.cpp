// Weapons lying in the world: walking over one takes its ammunition, using it takes the weapon,
// exchanging the held primary when the primary slots are full. The buddy tries when the host cannot.
#include "game/g_cmds_services.h"
#include "game/g_items.h"

#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_main_coop.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

namespace
{
// Lets a player take ammunition, or the weapon itself, from an item entity. Touch_Item checks the
// player, calls WeaponPickup and frees the entity when the result says it is used up. A nonzero
// touched leads to the Touch functions, which only leech ammunition; zero leads to the Grab
// functions, which add the weapon and may drop a held primary in exchange. The _Buddy functions
// work on the buddy's fields of the same playerState_s and get their turn when the host's attempt
// does not use up the item. pickupEvent carries the event to announce back to the caller, zero
// meaning none.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int ITEM_SUSPENDED = 0x1;
constexpr int NO_ENTITY = 1023;

bool BuddyActive()
{
    return Dvar_GetBool("wii_buddyActive");
}

unsigned int WeaponOf(const gentity_s* ent)
{
    // The low part of the packed item index: 259 gives weapon 3 here and model 2 in ModelOf.
    return static_cast<unsigned int>(ent->s.index.item % 128);
}

unsigned char ModelOf(const gentity_s* ent)
{
    return static_cast<unsigned char>(ent->s.index.item / 128);
}

void Notify(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SV);
    // Gives back the string reference taken by SL_GetString when the scope ends, which is after
    // Scr_Notify has used the value.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SV, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}

void AddEntityOrUndefined(gentity_s* ent)
{
    // A missing entity still pushes one value, so the parameter count passed to Notify stays
    // right.
    if (ent)
        Scr_AddEntity(ent);
    else
        Scr_AddUndefined(SV);
}

void GameMessage(gentity_s* player, const char* text)
{
    SV_GameSendServerCommand(player->s.number, SV_CMD_CAN_IGNORE, text);
}

// Takes `taken` from the slot: the stock first, then the clip.
void RemoveFromSlot(item_ent_t& slot, int taken)
{
    // With 30 in stock and 10 in the clip, taking 35 empties the stock and leaves 5 in the clip.
    // Taking 30 or less never reaches the clip.
    if (taken <= slot.ammoCount)
    {
        slot.ammoCount -= taken;
        return;
    }
    slot.clipAmmoCount -= taken - slot.ammoCount;
    slot.ammoCount = 0;
    if (slot.clipAmmoCount < 0)
        slot.clipAmmoCount = 0;
}

int SlotWeapon(const item_ent_t& slot)
{
    return slot.index % 128;
}

void PrintMessage_CannotGrabItem(gentity_s* ent, gentity_s* player, int touched, gitem_s* item, int weapIndex)
{
    // Mere contact stays silent, otherwise a player standing on an item would be sent the message
    // again and again.
    if (touched || ent->s.clientNum == player->s.number)
        return;
    if (BG_PlayerHasWeapon(&player->client->ps, static_cast<unsigned int>(weapIndex)))
        GameMessage(player, va("%c \"GAME_PICKUP_CANTCARRYMOREAMMO\x14%s\"", 'f',
                               BG_GetWeaponDef(static_cast<unsigned int>(weapIndex))->szDisplayName));
    else
        GameMessage(player, va("%c \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\"", 'f'));
}

void PrintPlayerPickupMessage(gentity_s* player, int weapIndex, WeaponDef* weapDef)
{
    if (BG_WeaponIsClipOnly(static_cast<unsigned int>(weapIndex)))
        GameMessage(player, va("%c \"GAME_PICKUP_CLIPONLY_AMMO\x14%s\"", 'f', weapDef->szDisplayName));
    else
        GameMessage(player, va("%c \"GAME_PICKUP_AMMO\x14%s\"", 'f', weapDef->szDisplayName));
}

int WeaponPickup_Touch(gentity_s* weaponEnt, gentity_s* player, int weapon, int* pickupEvent)
{
    const playerState_s* ps = &player->client->ps;
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    const bool haveExact = BG_PlayerHasWeapon(ps, static_cast<unsigned int>(weapon));
    // Contact gives ammunition only for a weapon the player has or one compatible with it. Frag
    // grenades are the exception and can be collected without owning any.
    if (!haveExact && !BG_PlayerHasCompatibleWeapon(ps, static_cast<unsigned int>(weapon)) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    const int usedUp = WeaponPickup_LeechFromWeaponEnt(weaponEnt, player, haveExact, pickupEvent, false);
    // Scripts hear of the contact only if ammunition really moved. usedUp decides whether the
    // player gets the "pickup" notify besides the item's "trigger".
    if (*pickupEvent)
        WeaponPickup_Notifies(weaponEnt, nullptr, player, def, usedUp != 0);
    return usedUp;
}

int WeaponPickup_Touch_Buddy(gentity_s* weaponEnt, gentity_s* player, int weapon, int* pickupEvent)
{
    const playerState_s* ps = &player->client->ps;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    const bool haveExact = BG_PlayerHasWeapon_Buddy(ps, static_cast<unsigned int>(weapon));
    if (!haveExact && !BG_PlayerHasCompatibleWeapon_Buddy(ps, static_cast<unsigned int>(weapon)) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    // Unlike the host's version, this raises no script notifies; the caller learns of the gain
    // through pickupEvent.
    return WeaponPickup_LeechFromWeaponEnt_Buddy(weaponEnt, player, haveExact, pickupEvent, false);
}

bool SelectsOnPickup(const WeaponDef* def)
{
    // Grenades and mines with an offhand class are not switched to when picked up. One whose class
    // is OFFHAND_CLASS_NONE is selected like any other weapon.
    return !((def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE) &&
             def->offhandClass != OFFHAND_CLASS_NONE);
}

// Sets the flag that keeps the dropped-weapon cue from recycling the item while it is exchanged.
struct GrabGuard
{
    explicit GrabGuard(gentity_s* item) : ent(item) { ent->flags |= FL_GRABBED_ITEM; }
    ~GrabGuard() { ent->flags &= ~FL_GRABBED_ITEM; }
    // Copying is barred because each copy's destructor would clear the flag, ending the protection
    // while the first guard still needs it.
    GrabGuard(const GrabGuard&) = delete;
    GrabGuard& operator=(const GrabGuard&) = delete;
    gentity_s* ent;
};

int WeaponPickup_Grab(gentity_s* weaponEnt, gentity_s* player, int weapon, int* pickupEvent)
{
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    // A missile entity is not added to the inventory here. The result 1 makes Touch_Item send it
    // "death" and free it, so what the player gains is left to the notifies.
    if (weaponEnt->s.eType == ET_MISSILE)
    {
        *pickupEvent = EV_AMMO_PICKUP;
        WeaponPickup_Notifies(weaponEnt, nullptr, player, def, true);
        return 1;
    }
    gentity_s* dropped = nullptr;
    {
        // The inner block limits the flag to the exchange itself: it is cleared on the early
        // return as well, and before ammunition is handed over.
        GrabGuard guard(weaponEnt);
        if (!WeaponPickup_AddWeapon(weaponEnt, player, weapon, ModelOf(weaponEnt), &dropped))
            return 0;
    }
    *pickupEvent = EV_ITEM_PICKUP;
    // Must follow WeaponPickup_AddWeapon and come before the item is freed, since the ammunition
    // is still stored in weaponEnt.
    WeaponPickup_AddAmmoForNewWeapon(weaponEnt, player);
    if (dropped)
    {
        int none = 0;
        // Takes back from the exchanged weapon whatever stock Add_Ammo still accepts. Passing 0
        // for haveExactWeapon leaves its clip alone, and with notifies suppressed none stays zero,
        // so the pickup event set above is kept.
        WeaponPickup_LeechFromWeaponEnt(dropped, player, 0, &none, true);
    }
    // Both entities must still be alive here, as they are passed to scripts; Touch_Item frees the
    // picked item only after this function returns.
    WeaponPickup_Notifies(weaponEnt, dropped, player, def, true);
    if (SelectsOnPickup(def))
        G_SelectWeaponIndex(player->s.number, weapon);
    return 1;
}

int WeaponPickup_Grab_Buddy(gentity_s* weaponEnt, gentity_s* player, int weapon, int* pickupEvent)
{
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    // Refuses before anything is dropped, so a weapon the buddy may not have never costs him the
    // one he holds.
    if (!def->buddyAllowed)
        return 0;
    gentity_s* dropped = nullptr;
    {
        GrabGuard guard(weaponEnt);
        if (!WeaponPickup_AddWeapon_Buddy(weaponEnt, player, weapon, &dropped))
            return 0;
    }
    *pickupEvent = EV_ITEM_PICKUP_BUDDY;
    WeaponPickup_AddAmmoForNewWeapon_Buddy(weaponEnt, player);
    if (dropped)
    {
        int none = 0;
        WeaponPickup_LeechFromWeaponEnt_Buddy(dropped, player, 0, &none, true);
    }
    if (SelectsOnPickup(def))
        G_SelectWeaponIndex_Buddy(player->s.number, weapon);
    return 1;
}

// Puts the weapon dropped in exchange where the picked item lay.
void PlaceExchangedWeapon(gentity_s* picked, gentity_s* dropped)
{
    // The suspended bit is removed so that the exchanged weapon can fall even if the picked one
    // was hanging in place.
    dropped->spawnflags = picked->spawnflags & ~ITEM_SUSPENDED;
    dropped->s.groundEntityNum = picked->s.groundEntityNum;
    const int mask = picked->clipmask ? picked->clipmask : 0x491;
    // The traces ignore the dropped weapon's owner, who would otherwise block them when standing
    // at the item.
    const int pass = dropped->r.ownerNum.isDefined() ? dropped->r.ownerNum.ent()->s.number : NO_ENTITY;
    const float* base = picked->r.currentOrigin;
    // Lifts the box by up to 2 units, then traces back down, so the weapon lands on the floor even
    // if its box differs from the picked item's. With a ceiling 1 unit above, the fraction is 0.5
    // and the second trace starts 1 unit up.
    const float up[3] = {base[0], base[1], base[2] + 2.0f};
    trace_t tr;
    G_TraceCapsule(&tr, base, dropped->r.mins, dropped->r.maxs, up, pass, mask, nullptr, 0);
    // With no free space along the whole lift, the weapon simply takes the old origin.
    if (tr.allsolid)
        G_SetOrigin(dropped, base);
    else
    {
        const float top[3] = {base[0], base[1], base[2] + 2.0f * tr.fraction};
        G_TraceCapsule(&tr, top, dropped->r.mins, dropped->r.maxs, base, pass, mask, nullptr, 0);
        const float rest[3] = {top[0] + tr.fraction * (base[0] - top[0]),
                               top[1] + tr.fraction * (base[1] - top[1]),
                               top[2] + tr.fraction * (base[2] - top[2])};
        G_SetOrigin(dropped, rest);
    }
    G_SetAngle(dropped, picked->r.currentAngles);
    SV_LinkEntity(dropped);
}

void MakeGrabEvent(gentity_s* player, int pickupEvent, int weapon)
{
    // Zero means that nothing was gained, so no event is raised.
    if (!pickupEvent)
        return;
    // A client that predicts pickups gets the predictable form of the event, the others the
    // ordinary one.
    if (player->client->sess.predictItemPickup)
        G_AddPredictableEvent(player, pickupEvent, static_cast<unsigned int>(weapon));
    else
        G_AddEvent(player, pickupEvent, static_cast<unsigned int>(weapon));
}
} // namespace

void Touch_Item_Auto(gentity_s* ent, gentity_s* other, int touched)
{
    // The player's setting blocks only pickup by contact; with touched zero the use goes ahead.
    if (touched && other->client && other->client->bDisableAutoPickup)
        return;
    // Touch_Item and Touch_Item_Buddy do nothing on an inactive item, so contact has to arm it
    // first.
    ent->active = 1;
    Touch_Item(ent, other, touched);
}

void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched)
{
    if (touched && other->client && other->client->bDisableAutoPickup)
        return;
    ent->active = 1;
    Touch_Item_Buddy(ent, other, touched);
}

void Touch_Item(gentity_s* ent, gentity_s* other, int touched)
{
    if (!ent->active || !other->client || other->health < 1 || level.clientIsSpawning)
        return;
    const int weapon = static_cast<int>(WeaponOf(ent));
    // Being refused here does not end the matter: the buddy may have room or a fitting weapon
    // where the host has none.
    if (!BG_CanItemBeGrabbed(&ent->s, &other->client->ps, touched))
    {
        PrintMessage_CannotGrabItem(ent, other, touched, &bg_itemlist[ent->s.index.item], weapon);
        if (BuddyActive())
            Touch_Item_Buddy(ent, other, touched);
        ent->active = 0;
        return;
    }
    // The name is cleaned in a local copy, leaving the session's own name unchanged.
    char cleanName[64];
    I_strncpyz(cleanName, other->client->sess.cs.name, sizeof(cleanName));
    I_CleanStr(cleanName);
    G_LogPrintf("Weapon;%d;%d;%s;%s\n", SV_GetGuid(other->s.number), other->s.number, cleanName,
                BG_GetWeaponDef(static_cast<unsigned int>(weapon))->szInternalName);
    int pickupEvent = 0;
    const int usedUp = WeaponPickup(ent, other, &pickupEvent, touched);
    // Raised whether or not the item is used up, because leeching can take ammunition and still
    // leave the item lying there.
    MakeGrabEvent(other, pickupEvent, weapon);
    if (!usedUp)
    {
        // The item must still be active at this point, since Touch_Item_Buddy returns at once
        // otherwise. It may also free the entity, so ent is not used after the call.
        if (BuddyActive())
            Touch_Item_Buddy(ent, other, touched);
        return;
    }
    // The notify has to come before G_FreeEntity, while scripts can still be told about this
    // entity.
    if (ent->s.eType == ET_MISSILE)
        Notify(ent, "death", 0);
    G_FreeEntity(ent);
}

void Touch_Item_Buddy(gentity_s* ent, gentity_s* other, int touched)
{
    if (!ent->active)
        return;
    // Cleared before the remaining checks, so every later exit leaves the item inactive and a new
    // touch or use has to arm it again.
    ent->active = 0;
    if (!other->client || other->health < 1 || level.clientIsSpawning)
        return;
    if (!BG_CanItemBeGrabbed_Buddy(&ent->s, &other->client->ps, touched))
        return;
    int pickupEvent = 0;
    const int weapon = static_cast<int>(WeaponOf(ent));
    if (!WeaponPickup_Buddy(ent, other, &pickupEvent, touched))
    {
        MakeGrabEvent(other, pickupEvent, weapon);
        return;
    }
    MakeGrabEvent(other, pickupEvent, weapon);
    if (ent->s.eType == ET_MISSILE)
        Notify(ent, "death", 0);
    G_FreeEntity(ent);
}

int WeaponPickup(gentity_s* weaponEnt, gentity_s* player, int* pickupEvent, int touched)
{
    const int weapon = static_cast<int>(WeaponOf(weaponEnt));
    // Applies to contact and use alike, and a refusal leaves pickupEvent untouched.
    if (!BG_PlayerCanPickUpWeaponType(BG_GetWeaponDef(static_cast<unsigned int>(weapon)),
                                      &player->client->ps))
        return 0;
    return touched ? WeaponPickup_Touch(weaponEnt, player, weapon, pickupEvent)
                   : WeaponPickup_Grab(weaponEnt, player, weapon, pickupEvent);
}

int WeaponPickup_Buddy(gentity_s* weaponEnt, gentity_s* player, int* pickupEvent, int touched)
{
    const int weapon = static_cast<int>(WeaponOf(weaponEnt));
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    if (!def->buddyAllowed || !BG_CanPlayerHaveWeapon_Buddy(static_cast<unsigned int>(weapon)))
        return 0;
    return touched ? WeaponPickup_Touch_Buddy(weaponEnt, player, weapon, pickupEvent)
                   : WeaponPickup_Grab_Buddy(weaponEnt, player, weapon, pickupEvent);
}

int WeaponPickup_LeechFromWeaponEnt(gentity_s* weaponEnt, gentity_s* player, int haveExactWeapon,
                                    int* pickupEvent, bool suppressNotifies)
{
    bool grenadeEnt = false;
    bool removed = false;
    bool remains = false;
    for (item_ent_t& slot : weaponEnt->item)
    {
        // An item can hold ammunition for several weapons, one per slot. Weapon 0 marks an empty
        // slot.
        const int weapon = SlotWeapon(slot);
        if (weapon <= 0)
            continue;
        WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
        if (def->weapType == WEAPTYPE_GRENADE)
            grenadeEnt = true;
        // The clip is on offer only if the player has this very weapon. With 30 in stock and 10 in
        // the clip, an owner is offered 40, the holder of a merely compatible weapon 30.
        const int available = slot.ammoCount + (haveExactWeapon ? slot.clipAmmoCount : 0);
        const int taken =
            Add_Ammo(player, static_cast<unsigned int>(weapon), ModelOf(weaponEnt), available, 0);
        if (taken)
        {
            removed = true;
            if (!suppressNotifies && pickupPrints->current.enabled)
                PrintPlayerPickupMessage(player, weapon, def);
        }
        RemoveFromSlot(slot, taken);
        // Counts the clip too, so a grenade item with rounds left in either place is not reported
        // as used up on that ground.
        if (slot.ammoCount > 0 || slot.clipAmmoCount > 0)
            remains = true;
    }
    if (!suppressNotifies && removed)
        *pickupEvent = EV_AMMO_PICKUP;
    // Owning the exact weapon, any ammunition taken uses up the item, even if some is left in it.
    // Otherwise only a grenade item that is now empty counts; one that was empty from the start
    // also returns true, with pickupEvent still zero.
    return (grenadeEnt && !remains) || (haveExactWeapon && removed);
}

int WeaponPickup_LeechFromWeaponEnt_Buddy(gentity_s* weaponEnt, gentity_s* player, int haveExactWeapon,
                                          int* pickupEvent, bool suppressNotifies)
{
    bool removed = false;
    for (item_ent_t& slot : weaponEnt->item)
    {
        const int weapon = SlotWeapon(slot);
        if (weapon <= 0)
            continue;
        const int available = slot.ammoCount + (haveExactWeapon ? slot.clipAmmoCount : 0);
        const int taken = Add_Ammo_Buddy(player, static_cast<unsigned int>(weapon), available, 0);
        if (taken)
            removed = true;
        RemoveFromSlot(slot, taken);
    }
    if (!suppressNotifies && removed)
        *pickupEvent = EV_ITEM_PICKUP_BUDDY;
    // Has no grenade rule: without the exact weapon the item stays in the world even when emptied.
    return haveExactWeapon && removed;
}

int WeaponPickup_AddWeapon(gentity_s* ent, gentity_s* other, int weapon, unsigned char weaponModel,
                           gentity_s** pDroppedWeapon)
{
    playerState_s* ps = &other->client->ps;
    *pDroppedWeapon = nullptr;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    // Only primaries compete for slots; anything else is given at once and never causes a drop.
    if (def->inventoryType != WEAPINVENTORY_PRIMARY)
    {
        G_GivePlayerWeapon(ps, weapon, weaponModel);
        return 1;
    }
    // Refuses while the weapon in hand is not among those the player owns, before anything is
    // dropped or given.
    if (ps->weapon && !BG_PlayerHasWeapon(ps, ps->weapon))
        return 0;
    if (!BG_PlayerWeaponsFull_Primaries(ps))
    {
        G_GivePlayerWeapon(ps, weapon, weaponModel);
        return 1;
    }
    // The slots are full, so a primary has to be given up. Zero means there is none to exchange,
    // and the player is told so with his inventory unchanged.
    const int current = CurrentPrimaryWeapon(ps);
    if (!current)
    {
        GameMessage(other, va("%c \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\"", 'f'));
        return 0;
    }
    // Dropping comes before giving, so that the old primary makes room for the new one. The new
    // weapon is given even if no entity comes back, which is why callers test the pointer before
    // leeching from it.
    gentity_s* dropped = Drop_Weapon(other, current, ps->weaponmodels[current], 0);
    if (dropped)
        PlaceExchangedWeapon(ent, dropped);
    *pDroppedWeapon = dropped;
    G_GivePlayerWeapon(ps, weapon, weaponModel);
    return 1;
}

int WeaponPickup_AddWeapon_Buddy(gentity_s* ent, gentity_s* other, int weapon, gentity_s** pDroppedWeapon)
{
    playerState_s* ps = &other->client->ps;
    *pDroppedWeapon = nullptr;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    if (def->inventoryType != WEAPINVENTORY_PRIMARY)
    {
        G_GivePlayerWeapon_Buddy(ps, weapon);
        return 1;
    }
    // Checks the buddy's own weapon field and inventory, so the host's weapons do not affect the
    // result.
    if (ps->weapon_buddy && !BG_PlayerHasWeapon_Buddy(ps, ps->weapon_buddy))
        return 0;
    if (!BG_PlayerWeaponsFull_Primaries_Buddy(ps))
    {
        G_GivePlayerWeapon_Buddy(ps, weapon);
        return 1;
    }
    const int current = CurrentPrimaryWeapon_Buddy(ps);
    if (!current)
    {
        GameMessage(other, va("%c \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\"", 'f'));
        return 0;
    }
    gentity_s* dropped = Drop_Weapon_Buddy(other, current, ps->weaponmodels[current], 0);
    if (dropped)
        PlaceExchangedWeapon(ent, dropped);
    *pDroppedWeapon = dropped;
    G_GivePlayerWeapon_Buddy(ps, weapon);
    return 1;
}

void WeaponPickup_AddAmmoForNewWeapon(gentity_s* weaponEnt, gentity_s* player)
{
    playerState_s* ps = &player->client->ps;
    for (const item_ent_t& slot : weaponEnt->item)
    {
        const int weapon = SlotWeapon(slot);
        if (weapon <= 0)
            continue;
        // The clip is set, not added to, so the new weapon starts with what the item held. The cap
        // keeps the value within 16 bits: 40000 becomes 32767. A count of -1 leaves the clip as it
        // is and is passed on to Add_Ammo as a flag instead.
        if (slot.clipAmmoCount >= 0)
            ps->ammoclip[BG_ClipForWeapon(static_cast<unsigned int>(weapon))] =
                static_cast<int16_t>(std::min(slot.clipAmmoCount, 32767));
        Add_Ammo(player, static_cast<unsigned int>(weapon), ModelOf(weaponEnt), slot.ammoCount,
                 slot.clipAmmoCount == -1);
    }
}

void WeaponPickup_AddAmmoForNewWeapon_Buddy(gentity_s* weaponEnt, gentity_s* player)
{
    playerState_s* ps = &player->client->ps;
    for (const item_ent_t& slot : weaponEnt->item)
    {
        const int weapon = SlotWeapon(slot);
        if (weapon <= 0)
            continue;
        if (slot.clipAmmoCount >= 0)
            ps->ammoclip_buddy[BG_ClipForWeapon(static_cast<unsigned int>(weapon))] = slot.clipAmmoCount;
        // Stock goes through Add_Ammo_Buddy, with -1 in the clip count again turned into the final
        // argument.
        Add_Ammo_Buddy(player, static_cast<unsigned int>(weapon), slot.ammoCount, slot.clipAmmoCount == -1);
    }
}

void WeaponPickup_Notifies(gentity_s* thisItem, gentity_s* newDroppedItem, gentity_s* player,
                           WeaponDef* weapDef, bool pickedUp)
{
    // Each Notify takes two values from those pushed just before it, so the pushes are repeated
    // for the second one and must match its count.
    AddEntityOrUndefined(newDroppedItem);
    Scr_AddEntity(player);
    Notify(thisItem, "trigger", 2);
    // A partial leech stops after "trigger"; "pickup" goes to the player only when the item was
    // taken or used up.
    if (pickedUp && player->client)
    {
        AddEntityOrUndefined(newDroppedItem);
        Scr_AddEntity(thisItem);
        Notify(player, "pickup", 2);
    }
    SV_GameSendServerCommand(player->s.number, SV_CMD_CAN_IGNORE,
                             va("%c \"%i\"", 'J', weapDef->offhandClass != OFFHAND_CLASS_NONE ? 5 : 1));
}
