// The effects system's pools, handle ring, references through owner chains, collection, the priority
// list that picks who gives way, and the unique handles.
#include "effects/fx_system.h"

#include "core/dvar.h"
#include "core/pmem.h"
#include "effects/fx_cgame.h"
#include "fx_test_defs.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Whether bytes at p lie, 32-byte aligned, in the high end of the first bank: taken from physical memory
// there at static start-up, not from the program's own statics.
bool InFirstBanksHighEnd(const void* p, size_t bytes)
{
    const auto* at = static_cast<const uint8_t*>(p);
    return at >= g_mem.buf + g_mem.prim[PHYS_ALLOC_HIGH].pos && at + bytes <= g_mem.buf + g_mem.size &&
           reinterpret_cast<uintptr_t>(at) % 32 == 0;
}

TEST(FxSystemMemoryTest, TheBuffersAndTheMarksBlockAreTakenFromTheFirstBanksHighEnd)
{
    EXPECT_TRUE(InFirstBanksHighEnd(FX_GetSystemBuffers(0), sizeof(FxSystemBuffers)));
    EXPECT_TRUE(InFirstBanksHighEnd(FX_MarksSystemPoolForTest(), 78876));
}

uint32_t RefCount(const FxEffect* effect)
{
    return effect->status & FX_STATUS_REF_COUNT_MASK;
}
uint32_t OwnedCount(const FxEffect* effect)
{
    return (effect->status & FX_STATUS_OWNED_EFFECTS_MASK) / FX_STATUS_OWNED_EFFECTS_UNIT;
}

class FxSystemTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FX_InitSystem(0);
        system_ = FX_GetSystem(0);
        Dvar_SetBool(fx_priority_enable, true);
    }
    void TearDown() override
    {
        Dvar_SetBool(fx_priority_enable, true);
        FX_ShutdownSystem(0);
        EngineTest::TearDown();
    }

    // An effect as a spawn leaves it: a free ring slot taken, one reference for the spawner (its unique
    // handle), in the priority list; owned by `owner` (and counted there) unless it is top-level.
    FxEffect* Live(const FxEffectDef* def, FxEffect* owner = nullptr)
    {
        const uint16_t handle = system_->allEffectHandles[system_->firstFreeEffect % FX_EFFECT_LIMIT];
        ++system_->firstFreeEffect;
        system_->firstNewEffect = system_->firstFreeEffect;
        FxEffect* effect = FX_EffectFromHandle(system_, handle);
        effect->def = def;
        effect->status = 1;
        for (uint16_t& list : effect->firstElemHandle)
            list = FX_HANDLE_NONE;
        effect->firstSortedElemHandle = FX_HANDLE_NONE;
        effect->firstTrailHandle = FX_HANDLE_NONE;
        if (owner)
        {
            effect->owner = FX_EffectToHandle(system_, owner);
            owner->status += FX_STATUS_OWNED_EFFECTS_UNIT + 1;
        }
        else
        {
            effect->owner = handle;
            effect->status |= FX_STATUS_SELF_OWNED;
        }
        UniqueHandleAssignHandle(effect, effect);
        FX_AddEffectToPriorityList(system_, handle, false);
        return effect;
    }
    uint16_t Handle(const FxEffect* effect) const { return FX_EffectToHandle(system_, effect); }
    std::vector<uint16_t> Sorted() const
    {
        const FxEffectPriorityList& p = system_->priorityList;
        return std::vector<uint16_t>(p.list, p.list + p.endOfSorted);
    }
    std::vector<uint16_t> Ring(int from, int to) const
    {
        std::vector<uint16_t> out;
        for (int position = from; position < to; ++position)
            out.push_back(system_->allEffectHandles[position % FX_EFFECT_LIMIT]);
        return out;
    }

    FxSystem* system_ = nullptr;
};

// Each pool hands out its slots in index order and then nothing; the ring holds every effect handle.
TEST_F(FxSystemTest, AfterResetTheRingAndFreeListsRunInIndexOrder)
{
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
        ASSERT_EQ(system_->allEffectHandles[i], i * 45) << i;
    EXPECT_EQ(system_->firstActiveEffect, 0);
    EXPECT_EQ(system_->firstFreeEffect, 0);

    for (int i = 0; i < FX_ELEM_LIMIT; ++i)
        ASSERT_EQ(FX_ElemToHandle(system_, FX_AllocElem(system_)), i * 10) << i;
    EXPECT_EQ(FX_AllocElem(system_), nullptr);
    EXPECT_EQ(system_->activeElemCount, FX_ELEM_LIMIT);
    for (int i = 0; i < FX_TRAILELEM_LIMIT; ++i)
        ASSERT_EQ(FX_TrailElemToHandle(system_, FX_AllocTrailElem(system_)), i * 8) << i;
    EXPECT_EQ(FX_AllocTrailElem(system_), nullptr);
    EXPECT_EQ(system_->activeTrailElemCount, FX_TRAILELEM_LIMIT);
    for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
        ASSERT_EQ(FX_TrailToHandle(system_, FX_AllocTrail(system_)), i * 2) << i;
    EXPECT_EQ(FX_AllocTrail(system_), nullptr);
    EXPECT_EQ(system_->activeTrailCount, FX_TRAIL_LIMIT);

    FX_ResetSystem(system_);
    EXPECT_EQ(FX_ElemToHandle(system_, FX_AllocElem(system_)), 0);
    EXPECT_EQ(system_->activeElemCount, 1);
}

// A full system: only the lowest eligible effect of the sorted list is weighed, and it gives way only to
// a strictly higher priority.
TEST_F(FxSystemTest, AFullSystemGivesWayOnlyWithALowerPriorityWholeEffect)
{
    TestEffectDef high("high"), low("low"), lowest("lowest"), looping("looping");
    high.Priority(9);
    low.Priority(3);
    lowest.Priority(1);
    looping.Priority(0).AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    for (int i = 0; i < FX_EFFECT_LIMIT - 5; ++i)
        Live(high.Def());
    FxEffect* lowEffect = Live(low.Def());
    FxEffect* owner = Live(lowest.Def());        // owns a child: not eligible
    FxEffect* child = Live(lowest.Def(), owner); // not top-level
    Live(looping.Def());
    FxEffect* lastEffect = Live(low.Def());
    ASSERT_EQ(system_->firstFreeEffect - system_->firstActiveEffect, FX_EFFECT_LIMIT);
    FX_RunPrioritySorting(system_);
    ASSERT_EQ(system_->priorityList.endOfSorted, FX_EFFECT_LIMIT);
    (void)child;

    TestEffectDef newDef("new");
    struct Case
    {
        uint8_t priority;
        bool enabled;
        bool excludeOldest;
        uint16_t victim;
    } const cases[] = {
        {3, true, false, FX_HANDLE_NONE}, // equal: no way given, and no higher one is tried
        {4, false, false, FX_HANDLE_NONE},
        {4, true, true, Handle(lastEffect)},
        {4, true, false, Handle(lowEffect)}, // of one batch, the oldest sorts last
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "priority " << int(c.priority) << " enabled " << c.enabled);
        Dvar_SetBool(fx_priority_enable, c.enabled);
        newDef.Priority(c.priority);
        const FxEffectPriorityList saved = system_->priorityList;
        const std::vector<uint16_t> before = Sorted();
        const uint16_t excluded = c.excludeOldest ? Handle(lowEffect) : FX_HANDLE_NONE;
        EXPECT_EQ(FX_FindLowerPriorityEffect(system_, excluded, newDef.Def()), c.victim);
        std::vector<uint16_t> expected = before;
        if (c.victim != FX_HANDLE_NONE)
            std::erase(expected, c.victim);
        EXPECT_EQ(Sorted(), expected);
        system_->priorityList = saved; // the next case weighs the same list
    }
}

// Collection while priorities are off leaves the sorted list as it was, naming slots that are now empty;
// turned on again, the search passes over them instead of reading their missing definition.
TEST_F(FxSystemTest, ACollectedSlotLeftInTheSortedListIsPassedOver)
{
    TestEffectDef mid("mid"), low("low"), high("high");
    mid.Priority(5);
    low.Priority(2);
    high.Priority(9);
    FxEffect* kept = Live(mid.Def());
    FxEffect* collected = Live(low.Def());
    FX_RunPrioritySorting(system_);
    Dvar_SetBool(fx_priority_enable, false);
    FX_DelRefToEffect(system_, collected);
    FX_RunGarbageCollectionAndPrioritySort(system_);
    ASSERT_EQ(collected->def, nullptr);
    ASSERT_EQ(Sorted(), (std::vector<uint16_t>{Handle(kept), Handle(collected)}));

    Dvar_SetBool(fx_priority_enable, true);
    EXPECT_EQ(FX_FindLowerPriorityEffect(system_, FX_HANDLE_NONE, high.Def()), Handle(kept));
}

// The element pool is full: the first eligible effect that has elements gives way unless it outranks the
// spawning effect; busy effects and effects without elements are passed over.
TEST_F(FxSystemTest, AFullElementPoolTakesTheLowestEffectWithElements)
{
    TestEffectDef high("high"), mid("mid"), low("low");
    high.Priority(9);
    mid.Priority(5);
    low.Priority(2);
    FxEffect* withElems = Live(mid.Def());
    withElems->firstElemHandle[1] = 10;
    FxEffect* empty = Live(low.Def());
    FxEffect* busy = Live(low.Def());
    busy->firstElemHandle[0] = 0;
    busy->status |= FX_STATUS_IS_LOCKED;
    FxEffect* spawningHigh = Live(high.Def());
    FxEffect* spawningLow = Live(low.Def());
    FX_RunPrioritySorting(system_);
    (void)empty;

    EXPECT_EQ(FX_FindLowerPriorityEffect_WithActiveElements(system_, spawningLow), FX_HANDLE_NONE);
    Dvar_SetBool(fx_priority_enable, false);
    EXPECT_EQ(FX_FindLowerPriorityEffect_WithActiveElements(system_, spawningHigh), FX_HANDLE_NONE);
    Dvar_SetBool(fx_priority_enable, true);
    EXPECT_EQ(FX_FindLowerPriorityEffect_WithActiveElements(system_, spawningHigh), Handle(withElems));
    const std::vector<uint16_t> sorted = Sorted();
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), Handle(withElems)), 0);
}

// Sorted in falling priority; equals go after those already sorted and an unsorted batch goes in newest
// first; dead effects leave the list.
TEST_F(FxSystemTest, PrioritySortingKeepsArrivalOrderAmongEquals)
{
    TestEffectDef five("five"), three("three");
    five.Priority(5);
    three.Priority(3);
    FxEffect* a = Live(five.Def());
    FxEffect* b = Live(three.Def());
    FxEffect* dead = Live(three.Def());
    FX_RunPrioritySorting(system_);
    ASSERT_EQ(Sorted(), (std::vector<uint16_t>{Handle(a), Handle(dead), Handle(b)}));

    FX_DelRefToEffect(system_, dead);
    FxEffect* c = Live(three.Def());
    FxEffect* d = Live(five.Def());
    FxEffect* e = Live(three.Def());
    EXPECT_TRUE(FX_NeedsPrioritySorting(system_));
    FX_RunPrioritySorting(system_);
    EXPECT_EQ(Sorted(), (std::vector<uint16_t>{Handle(a), Handle(d), Handle(b), Handle(e), Handle(c)}));
    EXPECT_EQ(system_->priorityList.firstUnsorted, FX_EFFECT_LIMIT);
    EXPECT_FALSE(system_->priorityList.haveUnsorted);
}

// Collection compacts the ring in place: live effects keep their order, freed handles join the end of the
// free range (the first freed in ring order first), and a dead effect's trails and spot light go back.
TEST_F(FxSystemTest, CollectionKeepsLiveOrderAndFreesAtTheEnd)
{
    TestEffectDef def;
    std::vector<FxEffect*> effects;
    for (int i = 0; i < 5; ++i)
        effects.push_back(Live(def.Def()));
    FxTrail* trail = FX_AllocTrail(system_);
    trail->nextTrailHandle = FX_HANDLE_NONE;
    trail->firstElemHandle = FX_HANDLE_NONE;
    effects[1]->firstTrailHandle = FX_TrailToHandle(system_, trail);
    system_->activeSpotLightEffectCount = 1;
    system_->activeSpotLightEffectHandle = Handle(effects[3]);
    const unsigned int staleHandle = effects[3]->uniqueHandle;

    FX_DelRefToEffect(system_, effects[1]);
    FX_DelRefToEffect(0, staleHandle);
    ASSERT_TRUE(system_->needsGarbageCollection);
    FX_RunGarbageCollectionAndPrioritySort(system_);

    EXPECT_FALSE(system_->needsGarbageCollection);
    EXPECT_EQ(system_->firstActiveEffect, 2);
    EXPECT_EQ(Ring(2, 5),
              (std::vector<uint16_t>{Handle(effects[0]), Handle(effects[2]), Handle(effects[4])}));
    EXPECT_EQ(Ring(512, 514), (std::vector<uint16_t>{45, 135}));
    EXPECT_EQ(effects[1]->def, nullptr);
    EXPECT_EQ(effects[3]->status, 0u);
    EXPECT_EQ(system_->activeTrailCount, 0);
    EXPECT_EQ(system_->firstFreeTrail, 0);
    EXPECT_EQ(system_->activeSpotLightEffectCount, 0);
    EXPECT_EQ(UniqueHandleToEffect(staleHandle), nullptr);
    // One batch of equals sorts newest first.
    EXPECT_EQ(Sorted(), (std::vector<uint16_t>{Handle(effects[4]), Handle(effects[2]), Handle(effects[0])}));
}

// Handles resolve only while their node holds them: never 0, never a slot outside the table, never after
// collection; a generation comes round again after 65,536 steps.
TEST_F(FxSystemTest, UniqueHandlesGoStaleWithTheirEffect)
{
    TestEffectDef def;
    FxEffect* effect = Live(def.Def());
    const unsigned int handle = effect->uniqueHandle;
    const unsigned int slot = handle & 0xFFFF;
    struct Case
    {
        unsigned int handle;
        bool resolves;
    } const cases[] = {
        {handle, true},
        {0, false},
        {handle + 0x10000, false},          // another generation of the same node
        {(handle & ~0xFFFFu) | 513, false}, // past the table
        {handle & ~0xFFFFu, false},         // slot 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueHandleToEffect(c.handle), c.resolves ? effect : nullptr) << std::hex << c.handle;
    EXPECT_EQ(UniqueHandleToEffect(0, handle), effect);

    FX_DelRefToEffect(0, handle);
    FX_RunGarbageCollectionAndPrioritySort(system_);
    EXPECT_EQ(UniqueHandleToEffect(handle), nullptr);

    // The node freed last is taken first: its generation moves by two for each assignment and release.
    FxEffect* again = Live(def.Def());
    EXPECT_EQ(again->uniqueHandle & 0xFFFF, slot);
    EXPECT_NE(again->uniqueHandle, handle);
    for (int i = 1; i < 32768 && again->uniqueHandle != handle; ++i)
    {
        UniqueHandleRelease(again);
        UniqueHandleAssignHandle(again, again);
    }
    EXPECT_EQ(again->uniqueHandle, handle);
    EXPECT_EQ(UniqueHandleToEffect(handle), again);
}

// A child's last reference goes with its place in the owner's count; an owner outlives its spawner's
// release while a child holds it.
TEST_F(FxSystemTest, ReleasingAChildReleasesItsOwner)
{
    TestEffectDef def;
    FxEffect* owner = Live(def.Def());
    FxEffect* first = Live(def.Def(), owner);
    FxEffect* second = Live(def.Def(), owner);
    ASSERT_EQ(RefCount(owner), 3u);
    ASSERT_EQ(OwnedCount(owner), 2u);

    FX_DelRefToEffect(system_, first);
    EXPECT_EQ(RefCount(owner), 2u);
    EXPECT_EQ(OwnedCount(owner), 1u);
    FX_DelRefToEffect(system_, owner);
    FX_RunGarbageCollectionAndPrioritySort(system_);
    EXPECT_EQ(first->def, nullptr);
    EXPECT_EQ(owner->def, def.Def());
    EXPECT_EQ(RefCount(owner), 1u);

    FX_DelRefToEffect(system_, second);
    EXPECT_EQ(owner->status & ~FX_STATUS_SELF_OWNED, 0u);
    FX_RunGarbageCollectionAndPrioritySort(system_);
    EXPECT_EQ(owner->def, nullptr);
    EXPECT_EQ(system_->firstActiveEffect, system_->firstNewEffect);
}

// Killing an owner stops its whole family; a child that someone else still holds keeps the owner's count,
// and the search for it ends after one pass over the ring.
TEST_F(FxSystemTest, KillingAnOwnerReachesItsChildren)
{
    TestEffectDef def;
    FxEffect* owner = Live(def.Def());
    FxEffect* looping = Live(def.Def(), owner);
    looping->status |= FX_STATUS_HAS_PENDING_LOOP_ELEMS; // its one reference is the loop's
    FxEffect* held = Live(def.Def(), owner);
    held->status += FX_STATUS_HAS_PENDING_LOOP_ELEMS + 1; // the loop's and a holder's
    ASSERT_EQ(OwnedCount(owner), 2u);

    FX_KillEffect(system_, owner);
    EXPECT_EQ(looping->def, nullptr); // its loop was stopped and it was collected
    EXPECT_EQ(OwnedCount(owner), 1u);
    EXPECT_EQ(RefCount(held), 1u);
    EXPECT_EQ(held->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS, 0u);
    EXPECT_EQ(held->status & FX_STATUS_IS_LOCKED_MASK, 0u);
    EXPECT_EQ(RefCount(owner), 2u); // its spawner and the held child
}

// Giving an effect up with and without force, and the calls that must do nothing.
TEST_F(FxSystemTest, ThroughWithEffect)
{
    TestEffectDef def;
    struct Case
    {
        const char* name;
        bool forcekill;
        bool initialised;
        bool referenced;
        bool collected;
    } const cases[] = {
        {"stopped", false, true, true, true},         {"killed", true, true, true, true},
        {"no references", false, true, false, false}, {"no references, forced", true, true, false, false},
        {"before start", false, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FX_InitSystem(0);
        FxEffect* effect = Live(def.Def());
        effect->status += 1 + FX_STATUS_HAS_PENDING_LOOP_ELEMS; // still looping
        if (!c.referenced)
            effect->status = FX_STATUS_SELF_OWNED;
        if (!c.initialised)
            system_->isInitialized = false;
        const uint32_t status = effect->status;
        FX_ThroughWithEffect(0, effect, c.forcekill);
        FX_RunGarbageCollectionAndPrioritySort(system_);
        if (c.collected)
            EXPECT_EQ(effect->def, nullptr);
        else
            EXPECT_EQ(effect->status, status);
    }
}

// Every effect is killed; one that a holder still keeps stays live without elements until released.
TEST_F(FxSystemTest, KillAllEffectsLeavesOnlyHeldEffects)
{
    TestEffectDef def;
    FxEffect* dropped = Live(def.Def());
    dropped->status |= FX_STATUS_HAS_PENDING_LOOP_ELEMS; // its one reference is the loop's
    FxEffect* held = Live(def.Def());
    FX_KillAllEffects(0);
    EXPECT_EQ(dropped->def, nullptr);
    EXPECT_EQ(held->def, def.Def());
    EXPECT_EQ(RefCount(held), 1u);
    EXPECT_EQ(system_->firstFreeEffect - system_->firstActiveEffect, 1);
}
} // namespace
