// Item pickups predicted while commands are replayed, so that taking ammunition feels immediate.
#include "cgame/cg_predict.h"

#include "bgame/bg_items.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "client/cl_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"

namespace
{
constexpr int MAX_ITEM_ENTITIES = 512;
centity_s* cg_itemEntities[MAX_ITEM_ENTITIES];
int cg_itemEntityCount;
int cg_itemLocalClientNum = -1;
bool cg_itemOverflowWarned; // one warning, not one a snapshot

centity_s* EntityByNumber(int localClientNum, int number)
{
    if (number >= 0 && number < CG_MAX_ENTITIES)
        return &cg_entitiesArray[localClientNum][number];
    if (number >= CG_MAX_ENTITIES && number < CG_MAX_ENTITY_NUMBERS)
        return &cg_fakeEntitiesArray[localClientNum][number - CG_MAX_ENTITIES].cent;
    return nullptr;
}

bool PickupPredicted(const playerState_s& ps)
{
    return ps.pm_type == 0 || ps.pm_type == 1;
}

bool HasWeapon(const unsigned int* weapons, int weapon)
{
    return (weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

// The shared part of the player's and the buddy's test: touching, not yet taken this frame, and for a
// weapon the weapon set carries; the weapon index, or -1.
int TouchedItemWeapon(cg_s* cgameGlob, const centity_s* cent, const unsigned int* weapons)
{
    if (!cg_predictItems || !cg_predictItems->current.enabled)
        return -1;
    if (!BG_PlayerTouchesItem(&cgameGlob->predictedPlayerState, &cent->nextState, cgameGlob->time))
        return -1;
    if (cent->miscTime == cgameGlob->time)
        return -1;
    const int weapon = cent->nextState.index.item % 128;
    if (weapon < 0 || !HasWeapon(weapons, weapon))
        return -1;
    if (!BG_CanItemBeGrabbed(&cent->nextState, &cgameGlob->predictedPlayerState, 1))
        return -1;
    return weapon;
}

void TakeItem(cg_s* cgameGlob, centity_s* cent, int event, int weapon)
{
    cent->nextState.lerp.eFlags |= 0x20;
    cent->miscTime = cgameGlob->time;
    BG_AddPredictableEventToPlayerstate(event, static_cast<unsigned int>(weapon),
                                        &cgameGlob->predictedPlayerState);
}
} // namespace

void CG_ClearItemList()
{
    cg_itemEntityCount = 0;
}

int CG_ItemListLocalClientNum()
{
    return cg_itemLocalClientNum;
}

void CG_BuildItemList(int localClientNum, const snapshot_s* nextSnap)
{
    CG_ClearItemList();
    cg_itemLocalClientNum = localClientNum;
    for (int i = 0; i < nextSnap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(nextSnap, i);
        centity_s* cent = es ? EntityByNumber(localClientNum, es->number) : nullptr;
        if (!cent || cent->nextState.eType != ET_ITEM)
            continue;
        if (cg_itemEntityCount == MAX_ITEM_ENTITIES)
        {
            // Only the first ones are predicted; the server's pickups of the rest still arrive.
            if (!cg_itemOverflowWarned)
                Com_PrintWarning(CON_CHANNEL_CLIENT, "CG_BuildItemList: more than %i items\n",
                                 MAX_ITEM_ENTITIES);
            cg_itemOverflowWarned = true;
            continue;
        }
        cg_itemEntities[cg_itemEntityCount++] = cent;
    }
}

void CG_TouchItem(cg_s* cgameGlob, centity_s* cent)
{
    const int weapon = TouchedItemWeapon(cgameGlob, cent, cgameGlob->predictedPlayerState.weapons);
    if (weapon < 0 || !BG_PlayerHasRoomForEntAllAmmoTypes(&cent->nextState, &cgameGlob->predictedPlayerState))
        return;
    TakeItem(cgameGlob, cent, EV_ITEM_PICKUP, weapon);
}

void CG_TouchItem_Buddy(cg_s* cgameGlob, centity_s* cent)
{
    const int weapon = TouchedItemWeapon(cgameGlob, cent, cgameGlob->predictedPlayerState.weapons_buddy);
    if (weapon < 0 ||
        !BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(&cent->nextState, &cgameGlob->predictedPlayerState))
        return;
    TakeItem(cgameGlob, cent, EV_ITEM_PICKUP_BUDDY, weapon);
}

void CG_TouchItemPrediction(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    if (!PickupPredicted(cgameGlob->predictedPlayerState))
        return;
    for (int i = 0; i < cg_itemEntityCount; ++i)
        CG_TouchItem(cgameGlob, cg_itemEntities[i]);
}

void CG_TouchItemPrediction_Buddy(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    if (!PickupPredicted(cgameGlob->predictedPlayerState))
        return;
    for (int i = 0; i < cg_itemEntityCount; ++i)
        CG_TouchItem_Buddy(cgameGlob, cg_itemEntities[i]);
}
