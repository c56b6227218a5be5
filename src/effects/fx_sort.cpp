// The back-to-front order of drawing: the live effects by distance from the camera, and the sprite-like
// elements within an effect by their definitions' sort order, then by distance.
#include "effects/fx_system.h"

// Distances within one part in ten thousand are a tie, settled by the effects' sort orders.
static constexpr float FX_SORT_TIE_LOW = 0.9999f;
static constexpr float FX_SORT_TIE_HIGH = 1.0001f;
// The sort order field's value for "not set yet": a runner's child takes its parent's order when compared.
static constexpr uint32_t FX_SORT_ORDER_UNSET = 255;

static float Fx_DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// ---- effects ----------------------------------------------------------------------------------------

void FX_SortEffects(FxSystem* system)
{
    // One squared distance per ring position, indexed as the handle ring is.
    float distSq[FX_EFFECT_LIMIT];
    const int first = system->firstActiveEffect;
    const int end = system->firstNewEffect;
    for (int pos = first; pos < end; ++pos)
    {
        const int slot = pos & (FX_EFFECT_LIMIT - 1);
        const FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[slot]);
        distSq[slot] = Fx_DistSq(system->camera.origin, effect->frameNow.origin);
    }

    // Insertion sort, the farthest first: from one frame to the next the order barely changes, so each
    // effect moves a step or two at most.
    for (int pos = first + 1; pos < end; ++pos)
    {
        const int slot = pos & (FX_EFFECT_LIMIT - 1);
        const uint16_t handle = system->allEffectHandles[slot];
        const float dist = distSq[slot];
        FxEffect* effect = FX_EffectFromHandle(system, handle);
        int dest = pos;
        while (dest != first)
        {
            const int prevSlot = (dest - 1) & (FX_EFFECT_LIMIT - 1);
            const float prevDist = distSq[prevSlot];
            if (!(prevDist < FX_SORT_TIE_LOW * dist))
            {
                if (prevDist >= FX_SORT_TIE_HIGH * dist)
                    break;
                FxEffect* prev = FX_EffectFromHandle(system, system->allEffectHandles[prevSlot]);
                if (effect->owner != prev->owner || !FX_FirstEffectIsFurther(effect, prev))
                    break;
            }
            const int destSlot = dest & (FX_EFFECT_LIMIT - 1);
            system->allEffectHandles[destSlot] = system->allEffectHandles[prevSlot];
            distSq[destSlot] = prevDist;
            --dest;
        }
        if (dest != pos)
        {
            const int destSlot = dest & (FX_EFFECT_LIMIT - 1);
            system->allEffectHandles[destSlot] = handle;
            distSq[destSlot] = dist;
        }
    }
}

bool FX_FirstEffectIsFurther(FxEffect* firstEffect, FxEffect* secondEffect)
{
    if (firstEffect->boltAndSortOrder.sortOrder() == FX_SORT_ORDER_UNSET &&
        secondEffect->boltAndSortOrder.sortOrder() == FX_SORT_ORDER_UNSET)
        return false;
    for (FxEffect* effect : {firstEffect, secondEffect})
    {
        if (effect->boltAndSortOrder.sortOrder() == FX_SORT_ORDER_UNSET)
            effect->boltAndSortOrder.setSortOrder((uint32_t)FX_CalcRunnerParentSortOrder(effect));
    }
    // A smaller sort order draws earlier, as if farther away.
    return firstEffect->boltAndSortOrder.sortOrder() < secondEffect->boltAndSortOrder.sortOrder();
}

int FX_CalcRunnerParentSortOrder(FxEffect* effect)
{
    const FxEffectDef* def = effect->def;
    const int elemDefCount = FX_ElemDefCountTotal(def);
    int sum = 0;
    int count = 0;
    for (int i = 0; i < elemDefCount; ++i)
    {
        const FxElemDef& elemDef = def->elemDefs[i];
        if (elemDef.elemType == FX_ELEM_TYPE_RUNNER)
            continue;
        sum += elemDef.sortOrder;
        ++count;
    }
    if (count == 0)
        return 0;
    const int average = sum / count;
    // 255 stays the mark of an unset order.
    return average < 254 ? average : 254;
}

// ---- elements within an effect ----------------------------------------------------------------------

void FX_GetInsertSortElem(const FxSystem* system, const FxEffect* effect, const FxElem* elem,
                          FxInsertSortElem* sortElem)
{
    const FxElemDef* elemDef = &effect->def->elemDefs[elem->defIndex];
    const int randomSeed = FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence);
    orientation_t orient;
    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, randomSeed, &orient);
    float posWorld[3];
    FX_OrientationPosToWorldPos(&orient, elem->origin, posWorld);
    sortElem->defSortOrder = elemDef->sortOrder;
    sortElem->distToCamSq = Fx_DistSq(posWorld, system->cameraPrev.origin);
    sortElem->msecBegin = elem->msecBegin;
    sortElem->defIndex = elem->defIndex;
    sortElem->elemType = elemDef->elemType;
}

// Whether the new element goes before the list's element c.
static bool Fx_InsertsBefore(const FxSystem* system, const FxEffect* effect, const FxElem* c,
                             const FxInsertSortElem& newSort)
{
    const FxElemDef* cDef = &effect->def->elemDefs[c->defIndex];
    // What is not drawn as a sprite keeps no place in the order.
    if (cDef->elemType > FX_ELEM_TYPE_TRAIL || cDef->visualCount == 0)
        return false;
    if (cDef->sortOrder != newSort.defSortOrder)
        return cDef->sortOrder > newSort.defSortOrder;
    FxInsertSortElem cSort;
    FX_GetInsertSortElem(system, effect, c, &cSort);
    return !(cSort.distToCamSq > newSort.distToCamSq);
}

void FX_SortSpriteElemIntoEffect(FxSystem* system, FxEffect* effect, FxElem* elem)
{
    FxInsertSortElem newSort;
    FX_GetInsertSortElem(system, effect, elem, &newSort);
    const uint16_t elemHandle = FX_ElemToHandle(system, elem);

    uint16_t prevHandle = FX_HANDLE_NONE;
    uint16_t nextHandle = effect->firstElemHandle[0];
    while (nextHandle != FX_HANDLE_NONE)
    {
        const FxElem* c = FX_ElemFromHandle(system, nextHandle);
        if (Fx_InsertsBefore(system, effect, c, newSort))
            break;
        prevHandle = nextHandle;
        nextHandle = c->nextElemHandleInEffect;
    }

    elem->prevElemHandleInEffect = prevHandle;
    elem->nextElemHandleInEffect = nextHandle;
    if (prevHandle == FX_HANDLE_NONE)
        effect->firstElemHandle[0] = elemHandle;
    else
        FX_ElemFromHandle(system, prevHandle)->nextElemHandleInEffect = elemHandle;
    if (nextHandle != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, nextHandle)->prevElemHandleInEffect = elemHandle;
}

void FX_SortNewElemsInEffect(FxSystem* system, FxEffect* effect)
{
    const uint16_t firstSorted = effect->firstSortedElemHandle;
    uint16_t newHandle = effect->firstElemHandle[0];
    if (newHandle == firstSorted)
        return;

    // Spawning puts new elements at the head: cut them off, then place each into the sorted rest.
    effect->firstElemHandle[0] = firstSorted;
    if (firstSorted != FX_HANDLE_NONE)
        FX_ElemFromHandle(system, firstSorted)->prevElemHandleInEffect = FX_HANDLE_NONE;
    while (newHandle != firstSorted)
    {
        FxElem* elem = FX_ElemFromHandle(system, newHandle);
        newHandle = elem->nextElemHandleInEffect;
        FX_SortSpriteElemIntoEffect(system, effect, elem);
    }
    effect->firstSortedElemHandle = effect->firstElemHandle[0];
}
