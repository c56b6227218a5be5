// The effects system: its one instance and fixed pools, the ring of effect handles, references and their
// release through owner chains, stopping and killing, deferred garbage collection, the priority list that
// picks who gives way when a pool is full, and the unique handles that outside holders keep.
#include "effects/fx_system.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "effects/fx_memory.h"

#include <cassert>
#include <cstring>

static_assert((FX_EFFECT_LIMIT & (FX_EFFECT_LIMIT - 1)) == 0,
              "ring positions are taken modulo a power of two");
static_assert(FX_EFFECT_LIMIT * FX_EFFECT_HANDLE_SCALE < FX_HANDLE_NONE, "effect handles fit 16 bits");
static_assert(FX_ELEM_LIMIT * FX_ELEM_HANDLE_SCALE < FX_HANDLE_NONE, "element handles fit 16 bits");
static_assert(FX_TRAILELEM_LIMIT * FX_TRAILELEM_HANDLE_SCALE < FX_HANDLE_NONE,
              "trail point handles fit 16 bits");
static_assert(FX_UNIQUE_HANDLE_LIMIT < 0x10000, "a unique handle's slot is its low 16 bits");

FxUniqueHandleDb* uniqueHandleDb;

namespace
{
// The unique-handle table's free list; its section number is fixed by the engine's numbering.
constexpr CriticalSection CRITSECT_FX_UNIQUE_HANDLES = static_cast<CriticalSection>(0);

// One system whatever the local client. Its buffers and the impact-mark system's block are taken from
// the high end of the first bank at static start-up and kept for the program's life.
FxSystem fx_system;
FxSystemBuffers* fx_systemBufferPool;
// The impact-mark system's operations are all empty: nothing reads the block, only its room is taken.
constexpr unsigned int FX_MARKS_SYSTEM_POOL_SIZE = 78876;
uint8_t* fx_marksSystemPool;
FxUniqueHandleDb fx_uniqueHandleDb;

constexpr int FX_RingIndex(int position)
{
    return position & (FX_EFFECT_LIMIT - 1);
}

uint32_t FX_RefCount(const FxEffect* effect)
{
    return effect->status & FX_STATUS_REF_COUNT_MASK;
}

// A reference the operation takes for its own duration, given back also when an error unwinds.
class FxTemporaryRef
{
  public:
    FxTemporaryRef(FxSystem* system, FxEffect* effect) : system_(system), effect_(effect)
    {
        ++effect_->status;
    }
    ~FxTemporaryRef() { FX_DelRefToEffect(system_, effect_); }
    FxTemporaryRef(const FxTemporaryRef&) = delete;
    FxTemporaryRef& operator=(const FxTemporaryRef&) = delete;

  private:
    FxSystem* system_;
    FxEffect* effect_;
};

template <typename T> void FX_InitFreeList(FxPool<T>* pool, int count, int* firstFree, int* activeCount)
{
    for (int i = 0; i < count - 1; ++i)
        pool[i].nextFree = i + 1;
    pool[count - 1].nextFree = -1;
    *firstFree = 0;
    *activeCount = 0;
}

template <typename T> T* FX_AllocPoolItem(FxPool<T>* pool, int count, int* firstFree, int* activeCount)
{
    if (*firstFree == -1)
        return nullptr;
    assert(*firstFree >= 0 && *firstFree < count);
    FxPool<T>* slot = &pool[*firstFree];
    *firstFree = slot->nextFree;
    ++*activeCount;
    return &slot->item;
}

bool FX_PriorityEnabled()
{
    return fx_priority_enable && fx_priority_enable->current.enabled;
}

void FX_RemoveFromSortedPriorityList(FxEffectPriorityList* priorityList, int index)
{
    const int after = priorityList->endOfSorted - index - 1;
    memmove(&priorityList->list[index], &priorityList->list[index + 1], (size_t)after * sizeof(uint16_t));
    --priorityList->endOfSorted;
}

// A victim may be taken only whole: not looping, top-level and owning nothing that would outlive it. The
// sorted list may still name a slot collected while priorities were off, which has no definition.
bool FX_CanGiveWay(const FxEffect* effect)
{
    return effect->def && effect->def->elemDefCountLooping <= 0 && (effect->status & FX_STATUS_SELF_OWNED) &&
           !(effect->status & FX_STATUS_OWNED_EFFECTS_MASK);
}

void FX_FreeTrailsOfDeadEffect(FxSystem* system, const FxEffect* effect)
{
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;)
    {
        const int index = trailHandle / FX_TRAIL_HANDLE_SCALE;
        FxPool<FxTrail>* slot = &system->trails[index];
        trailHandle = slot->item.nextTrailHandle;
        memset(static_cast<void*>(slot), 0, sizeof(*slot));
        slot->nextFree = system->firstFreeTrail;
        system->firstFreeTrail = index;
        --system->activeTrailCount;
    }
}

uint32_t FX_NextUniqueHandle(uint32_t handle, int nodeIndex)
{
    const uint32_t generation = ((handle >> 16) + 1) & 0xFFFF;
    return (generation << 16) | (uint32_t)(nodeIndex + 1);
}
} // namespace

// ---- the system --------------------------------------------------------------------------------------

FxSystem* FX_GetSystem(int)
{
    return &fx_system;
}

FxSystemBuffers* FX_GetSystemBuffers(int)
{
    return fx_systemBufferPool;
}

void FX_StaticInit()
{
    fx_systemBufferPool = static_cast<FxSystemBuffers*>(PMem_AllocNamed(
        sizeof(FxSystemBuffers), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "fx_systemBufferPool", TRACK_MISC));
    fx_marksSystemPool =
        static_cast<uint8_t*>(PMem_AllocNamed(FX_MARKS_SYSTEM_POOL_SIZE, 32, PHYS_MEM1, PHYS_ALLOC_HIGH,
                                              "fx_marksSystemPool", TRACK_RENDERER_GLOBALS));
}

#ifdef BRANDVELL_TEST_HOOKS
const void* FX_MarksSystemPoolForTest()
{
    return fx_marksSystemPool;
}
#endif

void FX_AllocateClientMemory(int) {}

void FX_FreeClientMemory() {}

void FX_LinkSystemBuffers(FxSystem* system, FxSystemBuffers* buffers)
{
    system->effects = buffers->effects;
    system->elems = buffers->elems;
    system->trails = buffers->trails;
    system->trailElems = buffers->trailElems;
    system->visState = buffers->visState;
    system->deferredElems = buffers->deferredElems;
}

void FX_RelocateSystem(FxSystem* system, int relocationDistance)
{
    if (!relocationDistance)
        return;
    system->visStateBufferRead = reinterpret_cast<FxVisState*>(
        reinterpret_cast<char*>(system->visStateBufferRead) + relocationDistance);
    system->visStateBufferWrite = reinterpret_cast<FxVisState*>(
        reinterpret_cast<char*>(system->visStateBufferWrite) + relocationDistance);
}

void FX_ResetSystem(FxSystem* system)
{
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
        system->allEffectHandles[i] = (uint16_t)(i * FX_EFFECT_HANDLE_SCALE);
    system->firstActiveEffect = 0;
    system->firstNewEffect = 0;
    system->firstFreeEffect = 0;
    system->iteratorCount = 0;
    system->deferredElemCount = 0;
    Fx_ResetPriority(system);
    FX_InitFreeList(system->elems, FX_ELEM_LIMIT, &system->firstFreeElem, &system->activeElemCount);
    FX_InitFreeList(system->trailElems, FX_TRAILELEM_LIMIT, &system->firstFreeTrailElem,
                    &system->activeTrailElemCount);
    FX_InitFreeList(system->trails, FX_TRAIL_LIMIT, &system->firstFreeTrail, &system->activeTrailCount);
    system->activeSpotLightEffectCount = 0;
    system->activeSpotLightElemCount = 0;
    system->gfxCloudCount = 0;
    system->visState[0].blockerCount = 0;
    system->visStateBufferRead = &system->visState[0];
    system->visStateBufferWrite = &system->visState[1];
}

void FX_InitSystem(int localClientNum)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    FxSystemBuffers* buffers = FX_GetSystemBuffers(localClientNum);
    FX_ReleaseSystemUniqueHandles(system);
    memset(static_cast<void*>(system), 0, sizeof(*system));
    memset(static_cast<void*>(buffers), 0, sizeof(*buffers));

    FX_LinkSystemBuffers(system, buffers);
    FX_RegisterDvars();
    FX_CreateDevGui();
    FX_InitRandom();
    FX_ResetSystem(system);

    system->msecNow = 0;
    system->msecDraw = -1;
    // A previous camera without planes culls nothing, so the first frame's spawns all go ahead.
    system->cameraPrev.isValid = 1;
    system->cameraPrev.frustumPlaneCount = 0;
    system->frameCount = 1;
    FX_InitMarksSystem(reinterpret_cast<FxMarksSystem*>(fx_marksSystemPool));
    system->localClientNum = (uint8_t)localClientNum;
    system->isInitialized = true;

    fx_serverVisClient = localClientNum;
    if (localClientNum == 0)
        UniqueHandleInit();
}

// The unique handles stay assigned: the next start releases them.
void FX_ShutdownSystem(int localClientNum)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    memset(static_cast<void*>(system), 0, sizeof(*system));
    memset(static_cast<void*>(FX_GetSystemBuffers(localClientNum)), 0, sizeof(FxSystemBuffers));
    Fx_ResetPriority(system);
}

FxElem* FX_AllocElem(FxSystem* system)
{
    return FX_AllocPoolItem(system->elems, FX_ELEM_LIMIT, &system->firstFreeElem, &system->activeElemCount);
}

FxTrailElem* FX_AllocTrailElem(FxSystem* system)
{
    return FX_AllocPoolItem(system->trailElems, FX_TRAILELEM_LIMIT, &system->firstFreeTrailElem,
                            &system->activeTrailElemCount);
}

FxTrail* FX_AllocTrail(FxSystem* system)
{
    return FX_AllocPoolItem(system->trails, FX_TRAIL_LIMIT, &system->firstFreeTrail,
                            &system->activeTrailCount);
}

// ---- references --------------------------------------------------------------------------------------

void FX_DelRefToEffect(FxSystem* system, FxEffect* effect)
{
    assert(FX_RefCount(effect) != 0);
    if (FX_RefCount(effect) == 1)
        FX_EffectNoLongerReferenced(system, effect, 0);
    --effect->status;
}

// The owner loses the reference its child held; an owner whose count thereby ends goes on up the chain.
void FX_EffectNoLongerReferenced(FxSystem* system, FxEffect* effect, unsigned int stackCount)
{
    if (stackCount >= 21 && stackCount <= 39)
    {
        Com_DPrintf(CON_CHANNEL_FX, "-------------------------------------------------------------------\n");
        Com_DPrintf(CON_CHANNEL_FX, "FX_EffectNoLongerReferenced() potential stack overflow, call %u\n",
                    stackCount);
        // The console printed the record's address; its handle names it as well and is the same every run.
        Com_DPrintf(CON_CHANNEL_FX, "effect 0x%08x \"%s\", status 0x%08x, owner 0x%08x\n",
                    (unsigned int)FX_EffectToHandle(system, effect), effect->def ? effect->def->name : "",
                    effect->status, (unsigned int)effect->owner);
    }
    const uint16_t handle = FX_EffectToHandle(system, effect);
    if (!(effect->status & FX_STATUS_SELF_OWNED) && effect->owner != handle)
    {
        FxEffect* owner = FX_EffectFromHandle(system, effect->owner);
        owner->status -= FX_STATUS_OWNED_EFFECTS_UNIT;
        if (FX_RefCount(owner) == 1)
            FX_EffectNoLongerReferenced(system, owner, stackCount + 1);
        --owner->status;
    }
    system->needsGarbageCollection = true;
}

void FX_DelRefToEffect(int localClientNum, unsigned int handle)
{
    if (FxEffect* effect = UniqueHandleToEffect(handle))
        FX_DelRefToEffect(FX_GetSystem(localClientNum), effect);
}

void FX_StopEffectNonRecursive(FxSystem* system, FxEffect* effect)
{
    if (!(effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS))
        return;
    effect->status &= ~FX_STATUS_HAS_PENDING_LOOP_ELEMS;
    FX_DelRefToEffect(system, effect);
}

void FX_StopEffect(FxSystem* system, FxEffect* effect)
{
    if (!FX_RefCount(effect))
        return;
    FxTemporaryRef hold(system, effect);
    FX_StopEffectNonRecursive(system, effect);
    if (!(effect->status & FX_STATUS_OWNED_EFFECTS_MASK))
        return;
    const uint16_t handle = FX_EffectToHandle(system, effect);
    for (int position = system->firstActiveEffect; position != system->firstNewEffect; ++position)
    {
        FxEffect* other = FX_EffectFromHandle(system, system->allEffectHandles[FX_RingIndex(position)]);
        if (other != effect && other->owner == handle)
            FX_StopEffect(system, other);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

void FX_RemoveAllEffectElems(FxSystem* system, FxEffect* effect)
{
    FxTemporaryRef hold(system, effect);
    FX_StopEffect(system, effect);
    for (unsigned int elemClass = 0; elemClass < 3; ++elemClass)
    {
        while (effect->firstElemHandle[elemClass] != FX_HANDLE_NONE)
            FX_FreeElem(system, effect->firstElemHandle[elemClass], effect, elemClass);
    }
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;)
    {
        FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        while (trail->firstElemHandle != FX_HANDLE_NONE)
            FX_FreeTrailElem(system, trail->firstElemHandle, effect, trail);
        trailHandle = trail->nextTrailHandle;
    }
    if (system->activeSpotLightElemCount > 0 &&
        system->activeSpotLightEffectHandle == FX_EffectToHandle(system, effect))
        FX_FreeSpotLightElem(system, system->activeSpotLightElemHandle, effect);
}

// Children still referenced elsewhere keep their owner's count up; the search then ends after one pass over
// the ring rather than waiting for them.
void FX_KillEffect(FxSystem* system, FxEffect* effect)
{
    FxTemporaryRef hold(system, effect);
    FX_RemoveAllEffectElems(system, effect);
    const uint16_t handle = FX_EffectToHandle(system, effect);
    const int first = system->firstActiveEffect;
    for (int i = 0; i < FX_EFFECT_LIMIT && (effect->status & FX_STATUS_OWNED_EFFECTS_MASK); ++i)
    {
        FxEffect* other = FX_EffectFromHandle(system, system->allEffectHandles[FX_RingIndex(first + i)]);
        if (other == effect || other->owner != handle)
            continue;
        other->status |= FX_STATUS_IS_LOCKED;
        if (FX_RefCount(other))
            FX_RemoveAllEffectElems(system, other);
        other->status &= ~FX_STATUS_IS_LOCKED_MASK;
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

void FX_ThroughWithEffect(int localClientNum, FxEffect* effect, bool forcekill)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    if (!system->isInitialized || !FX_RefCount(effect))
        return;
    if (forcekill)
    {
        effect->status |= FX_STATUS_IS_LOCKED;
        FX_KillEffect(system, effect);
        effect->status &= ~FX_STATUS_IS_LOCKED_MASK;
        if (!FX_RefCount(effect))
            return;
    }
    else
    {
        FX_StopEffect(system, effect);
    }
    FX_DelRefToEffect(system, effect);
}

void FX_KillAllEffects(int localClientNum)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    for (int position = system->firstActiveEffect; position != system->firstNewEffect; ++position)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[FX_RingIndex(position)]);
        if (!FX_RefCount(effect))
            continue;
        effect->status |= FX_STATUS_IS_LOCKED;
        FX_KillEffect(system, effect);
        effect->status &= ~FX_STATUS_IS_LOCKED_MASK;
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
}

int FX_GetEffectPlayedTime(const FxEffect* effect)
{
    return effect->msecLastUpdate - effect->msecBegin;
}

// ---- collection and priorities -----------------------------------------------------------------------

// Dead effects give their handles to the start of the free range, the first dead in ring order first;
// the live ones close up towards the newest end and keep their order.
void FX_RunGarbageCollectionAndPrioritySort(FxSystem* system)
{
    const bool needsSorting = FX_NeedsPrioritySorting(system);
    if (!system->needsGarbageCollection && !needsSorting)
        return;
    if (needsSorting)
        FX_RunPrioritySorting(system);
    if (!system->needsGarbageCollection)
        return;
    system->needsGarbageCollection = false;

    uint16_t freedHandles[FX_EFFECT_LIMIT];
    int freedCount = 0;
    for (int position = system->firstNewEffect - 1; position >= system->firstActiveEffect; --position)
    {
        const uint16_t handle = system->allEffectHandles[FX_RingIndex(position)];
        FxEffect* effect = FX_EffectFromHandle(system, handle);
        if (FX_RefCount(effect))
        {
            system->allEffectHandles[FX_RingIndex(position + freedCount)] = handle;
            continue;
        }
        FX_FreeTrailsOfDeadEffect(system, effect);
        if (system->activeSpotLightEffectCount && system->activeSpotLightEffectHandle == handle)
            --system->activeSpotLightEffectCount;
        freedHandles[freedCount++] = handle;
    }
    for (int i = 0; i < freedCount; ++i)
    {
        const uint16_t handle = freedHandles[freedCount - 1 - i];
        system->allEffectHandles[FX_RingIndex(system->firstActiveEffect + i)] = handle;
        FxEffect* effect = FX_EffectFromHandle(system, handle);
        UniqueHandleRelease(effect);
        memset(static_cast<void*>(effect), 0, sizeof(*effect));
    }
    system->firstActiveEffect += freedCount;
}

bool FX_NeedsPrioritySorting(const FxSystem* system)
{
    if (!FX_PriorityEnabled())
        return false;
    return system->needsGarbageCollection || system->priorityList.haveUnsorted;
}

void Fx_ResetPriority(FxSystem* system)
{
    system->priorityList.endOfSorted = 0;
    system->priorityList.firstUnsorted = FX_EFFECT_LIMIT;
    system->priorityList.haveUnsorted = 0;
}

// A full list leaves the effect out: it then never gives way.
void FX_AddEffectToPriorityList(FxSystem* system, unsigned short effectHandle, bool)
{
    FxEffectPriorityList* priorityList = &system->priorityList;
    if (priorityList->endOfSorted >= priorityList->firstUnsorted)
        return;
    priorityList->list[--priorityList->firstUnsorted] = effectHandle;
    priorityList->haveUnsorted = 1;
}

int FX_PriorityCompare(const FxEffectDef* a, const FxEffectDef* b)
{
    if (a->efPriority > b->efPriority)
        return 1;
    if (a->efPriority < b->efPriority)
        return -1;
    return 0;
}

int FX_PriorityCompare(const FxEffect* a, const FxEffect* b)
{
    return FX_PriorityCompare(a->def, b->def);
}

// The sorted part runs in falling priority; among equals the earlier sorted stays first, and the unsorted
// entries go in newest first.
void FX_RunPrioritySorting(FxSystem* system)
{
    FxEffectPriorityList* priorityList = &system->priorityList;
    int count = 0;
    for (int i = 0; i < priorityList->endOfSorted; ++i)
    {
        const FxEffect* effect = FX_EffectFromHandle(system, priorityList->list[i]);
        if (effect->def && FX_RefCount(effect))
            priorityList->list[count++] = priorityList->list[i];
    }
    // Entries are read above the sorted part's end, which stays below them as it grows.
    const int firstUnsorted = priorityList->firstUnsorted > priorityList->endOfSorted
                                  ? priorityList->firstUnsorted
                                  : priorityList->endOfSorted;
    for (int i = firstUnsorted; i < FX_EFFECT_LIMIT; ++i)
    {
        const uint16_t handle = priorityList->list[i];
        const FxEffect* effect = FX_EffectFromHandle(system, handle);
        if (!effect->def || !FX_RefCount(effect))
            continue;
        int at = count;
        while (at > 0 &&
               FX_PriorityCompare(effect, FX_EffectFromHandle(system, priorityList->list[at - 1])) > 0)
        {
            priorityList->list[at] = priorityList->list[at - 1];
            --at;
        }
        priorityList->list[at] = handle;
        ++count;
    }
    priorityList->endOfSorted = count;
    priorityList->firstUnsorted = FX_EFFECT_LIMIT;
    priorityList->haveUnsorted = 0;
}

// Only the lowest eligible effect is weighed: when it is not strictly below the new definition, no effect
// gives way.
unsigned short FX_FindLowerPriorityEffect(FxSystem* system, unsigned short excluded, const FxEffectDef* def)
{
    if (!FX_PriorityEnabled())
        return FX_HANDLE_NONE;
    FxEffectPriorityList* priorityList = &system->priorityList;
    for (int i = priorityList->endOfSorted - 1; i >= 0; --i)
    {
        const uint16_t handle = priorityList->list[i];
        const FxEffect* candidate = FX_EffectFromHandle(system, handle);
        if (handle == excluded || !FX_CanGiveWay(candidate))
            continue;
        if (FX_PriorityCompare(def, candidate->def) <= 0)
            return FX_HANDLE_NONE;
        FX_RemoveFromSortedPriorityList(priorityList, i);
        return handle;
    }
    return FX_HANDLE_NONE;
}

// The element pool is full: an effect of no higher priority that has elements to give gives way.
unsigned short FX_FindLowerPriorityEffect_WithActiveElements(FxSystem* system, const FxEffect* spawningEffect)
{
    if (!FX_PriorityEnabled())
        return FX_HANDLE_NONE;
    FxEffectPriorityList* priorityList = &system->priorityList;
    for (int i = priorityList->endOfSorted - 1; i >= 0; --i)
    {
        const uint16_t handle = priorityList->list[i];
        const FxEffect* candidate = FX_EffectFromHandle(system, handle);
        if (candidate == spawningEffect || !FX_RefCount(candidate) || !FX_CanGiveWay(candidate) ||
            (candidate->status & FX_STATUS_IS_LOCKED_MASK))
            continue;
        if (FX_PriorityCompare(spawningEffect, candidate) < 0)
            return FX_HANDLE_NONE;
        if (candidate->firstElemHandle[0] == FX_HANDLE_NONE &&
            candidate->firstElemHandle[1] == FX_HANDLE_NONE &&
            candidate->firstElemHandle[2] == FX_HANDLE_NONE)
            continue;
        FX_RemoveFromSortedPriorityList(priorityList, i);
        return handle;
    }
    return FX_HANDLE_NONE;
}

// ---- unique handles ----------------------------------------------------------------------------------

// Every node's generation moves on, so no handle of before matches again.
void UniqueHandleInit()
{
    uniqueHandleDb = &fx_uniqueHandleDb;
    FxUniqueHandleNode* nodes = uniqueHandleDb->nodes;
    for (int i = 0; i < FX_UNIQUE_HANDLE_LIMIT; ++i)
    {
        nodes[i].effect = nullptr;
        nodes[i].handle = FX_NextUniqueHandle(nodes[i].handle, i);
        nodes[i].next = i + 1 < FX_UNIQUE_HANDLE_LIMIT ? &nodes[i + 1] : nullptr;
    }
    uniqueHandleDb->firstFree = &nodes[0];
}

// There are as many nodes as effect slots and each live effect holds at most one, so the list runs dry
// only when a slot was reused without giving its handle back; the effect then has none.
void UniqueHandleAssignHandle(FxEffect* effect, FxEffect* remoteEffect)
{
    CriticalSectionLock lock(CRITSECT_FX_UNIQUE_HANDLES);
    FxUniqueHandleNode* node = uniqueHandleDb->firstFree;
    assert(node);
    if (!node)
    {
        effect->uniqueHandle = 0;
        return;
    }
    uniqueHandleDb->firstFree = node->next;
    node->effect = remoteEffect;
    node->next = nullptr;
    node->handle = FX_NextUniqueHandle(node->handle, (int)(node - uniqueHandleDb->nodes));
    effect->uniqueHandle = node->handle;
}

// A handle whose node was released or given again is stale and finds nothing.
FxEffect* UniqueHandleToEffect(unsigned int handle)
{
    if (!handle || !uniqueHandleDb)
        return nullptr;
    const unsigned int slot = handle & 0xFFFF;
    if (slot < 1 || slot > FX_UNIQUE_HANDLE_LIMIT)
        return nullptr;
    const FxUniqueHandleNode* node = &uniqueHandleDb->nodes[slot - 1];
    return node->handle == handle ? node->effect : nullptr;
}

FxEffect* UniqueHandleToEffect(int localClientNum, unsigned int handle)
{
    COM_TRACE_CALL();
    return UniqueHandleToEffect(handle);
}

void UniqueHandleRelease(FxEffect* effect)
{
    if (!UniqueHandleToEffect(effect->uniqueHandle))
        return;
    CriticalSectionLock lock(CRITSECT_FX_UNIQUE_HANDLES);
    const int index = (int)(effect->uniqueHandle & 0xFFFF) - 1;
    FxUniqueHandleNode* node = &uniqueHandleDb->nodes[index];
    node->effect = nullptr;
    node->handle = FX_NextUniqueHandle(node->handle, index);
    node->next = uniqueHandleDb->firstFree;
    uniqueHandleDb->firstFree = node;
    effect->uniqueHandle = 0;
}

void FX_ReleaseSystemUniqueHandles(FxSystem* system)
{
    if (!uniqueHandleDb || !system->effects)
        return;
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
    {
        FxEffect* effect = &system->effects[i];
        if (UniqueHandleToEffect(effect->uniqueHandle))
            UniqueHandleRelease(effect);
        else
            effect->uniqueHandle = 0;
    }
}
