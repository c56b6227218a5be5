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
// The client time of the buddy's predicted pickup of each listed item: the buddy's own mark, so that
// the player's pickup in the same frame does not hide the item from the buddy's test.
int cg_itemBuddyTime[MAX_ITEM_ENTITIES];
int cg_itemEntityCount;
int cg_itemLocalClientNum = -1;
bool cg_itemOverflowWarned; // one warning a level, not one a snapshot

bool PickupPredicted(const playerState_s& ps)
{
    return ps.pm_type == 0 || ps.pm_type == 1;
}

bool HasWeapon(const unsigned int* weapons, int weapon)
{
    return (weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

// The shared part of the player's and the buddy's test: touching, not yet taken this frame (takenTime),
// and for a weapon the weapon set carries; the weapon index, or -1.
int TouchedItemWeapon(cg_s* cgameGlob, const centity_s* cent, const unsigned int* weapons, int takenTime)
{
    if (!cg_predictItems || !cg_predictItems->current.enabled)
        return -1;
    if (!BG_PlayerTouchesItem(&cgameGlob->predictedPlayerState, &cent->nextState, cgameGlob->time))
        return -1;
    if (takenTime == cgameGlob->time)
        return -1;
    const int weapon = cent->nextState.index.item % 128;
    if (weapon < 0 || !HasWeapon(weapons, weapon))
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

void CG_ResetItemListWarning()
{
    cg_itemOverflowWarned = false;
}

namespace
{
void TouchItemBuddy(cg_s* cgameGlob, centity_s* cent, int* buddyTime)
{
    const int weapon =
        TouchedItemWeapon(cgameGlob, cent, cgameGlob->predictedPlayerState.weapons_buddy, *buddyTime);
    if (weapon < 0 || !BG_CanItemBeGrabbed_Buddy(&cent->nextState, &cgameGlob->predictedPlayerState, 1) ||
        !BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(&cent->nextState, &cgameGlob->predictedPlayerState))
        return;
    *buddyTime = cgameGlob->time;
    TakeItem(cgameGlob, cent, EV_ITEM_PICKUP_BUDDY, weapon);
}
} // namespace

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
        centity_s* cent = es ? CG_EntityByNumber(localClientNum, es->number) : nullptr;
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
        cg_itemBuddyTime[cg_itemEntityCount] = 0;
        cg_itemEntities[cg_itemEntityCount++] = cent;
    }
}

void CG_TouchItem(cg_s* cgameGlob, centity_s* cent)
{
    const int weapon =
        TouchedItemWeapon(cgameGlob, cent, cgameGlob->predictedPlayerState.weapons, cent->miscTime);
    if (weapon < 0 || !BG_CanItemBeGrabbed(&cent->nextState, &cgameGlob->predictedPlayerState, 1) ||
        !BG_PlayerHasRoomForEntAllAmmoTypes(&cent->nextState, &cgameGlob->predictedPlayerState))
        return;
    TakeItem(cgameGlob, cent, EV_ITEM_PICKUP, weapon);
}

// An item outside the list has no buddy mark of its own: it shares the player's.
void CG_TouchItem_Buddy(cg_s* cgameGlob, centity_s* cent)
{
    for (int i = 0; i < cg_itemEntityCount; ++i)
    {
        if (cg_itemEntities[i] == cent)
        {
            TouchItemBuddy(cgameGlob, cent, &cg_itemBuddyTime[i]);
            return;
        }
    }
    TouchItemBuddy(cgameGlob, cent, &cent->miscTime);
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
        TouchItemBuddy(cgameGlob, cg_itemEntities[i], &cg_itemBuddyTime[i]);
}
