// Spawning effects and elements: the entry points' refusals, the one spot light, giving way in full pools,
// elements born dead, bolts, runners, trail thinning, the retrigger and the frees.
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "collision/cm_types.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "hud/cg_weapon_fire_services.h"
#include "render/r_warning.h"
#include "support/cg_arrays.h"
#include "support/dobj_systems.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives the effect and element spawn calls against a running system for client 0 and judges them
// by what they leave behind: handles, reference counts, element lists, pool counts and warnings. A
// test describes its effects with TestEffectDef, spawns them through SpawnAt or an entry point,
// then turns the returned handle back into an effect to inspect it. The warning list, the client
// arrays and the pose table are globals, so the suite installs its own before a test and puts the
// old state back after it. Several tests loop over cases and call FX_InitSystem(0) first in the
// loop, so that a case starts with empty pools.
std::vector<int> g_warnings;
void RecordWarning(GfxWarningType type)
{
    // Kept in order and with repeats, so comparing with a list of one entry proves both the type
    // and that it was raised just once.
    g_warnings.push_back((int)type);
}

class FxSpawnTest : public FxSpawnFixture
{
  protected:
    // The base runs first because it starts the effects system. The globals replaced here are
    // saved before they are overwritten, so TearDown can put them back.
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        // The list is a global and outlives the test object, so entries of an earlier test would
        // otherwise still be in it.
        g_warnings.clear();
        r_warningHook = RecordWarning;
        // Saved because some tests point the table at their own arrays and raise the count to
        // match.
        savedPoses_ = cm.dynEntPoseList[DYNENT_DRAW_MODEL];
        savedDynEntCount_ = cm.originalDynEntCount;
        arrays_ = std::make_unique<CgArrays>();
        cgArray = arrays_->cg.get();
        savedClients_ = clients;
        clients = client_.get(); // the skeletons of the bones played on
        savedConst_ = StartDObjSystems();
        CL_ResetSkeletonCache(0);
    }
    // Globals go back before the memory behind them is released: cgArray is cleared before arrays_
    // is reset, and client_ lives on until the fixture object itself is destroyed.
    void TearDown() override
    {
        r_warningHook = nullptr;
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = savedPoses_;
        cm.originalDynEntCount = savedDynEntCount_;
        scr_const = savedConst_;
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        clients = savedClients_;
        cgArray = nullptr;
        arrays_.reset();
        FxSpawnFixture::TearDown();
    }

    // A networked entity standing at the origin with an animated object of four bones at its feet, so that
    // its bones and the entity itself can be played on.
    void Anchor(int number, const float* origin)
    {
        // The number serves both as the index here and as the handle of the animated object
        // created below, which is how a bolted spawn given that number finds both.
        centity_s* cent = &cg_entitiesArray[0][number];
        cent->nextValid = 1;
        cent->nextState.number = number;
        for (int i = 0; i < 3; ++i)
            cent->pose.origin[i] = origin[i];
        // An identity rotation and no offset, so the base pose moves no bone away from the
        // entity's origin.
        for (DObjAnimMat& base : base_)
            base = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        model_.name = "anchor";
        model_.numBones = 4;
        // As many roots as bones: no bone hangs from another, so none inherits a parent's
        // placement.
        model_.numRootBones = 4;
        // The model only points at these fixture members. They must outlive the animated object,
        // which is why they are not locals of this function.
        model_.boneNames = names_;
        model_.baseMat = base_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        list_ = {&model_, 0, false};
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // failed but runs on.
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, number, 0), nullptr);
    }

    DynEntityPose* savedPoses_ = nullptr;
    uint16_t savedDynEntCount_ = 0;
    std::unique_ptr<CgArrays> arrays_;
    // Made together with the fixture object, so it exists before SetUp points clients at it, and a
    // test starts with a zeroed one.
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    scr_const_t savedConst_{};
    // Storage for the one model that Anchor describes. A second call in the same test would
    // rewrite it under the first object.
    XModel model_{};
    uint16_t names_[4] = {};
    DObjAnimMat base_[4]{};
    uint8_t classes_[4] = {};
    XBoneInfo info_[4]{};
    DObjModel_s list_{};
};

// Names the spawn call to make, so one table or loop can run the same definition through the
// different entry points. Failure messages print the value as a number, counted from 0.
enum class Entry
{
    Oriented,
    Bolted,       // at a given origin and axes
    BoltedAtBone, // at the bone's own placement
    DynEnt,
};

TEST_F(FxSpawnTest, TheExhaustIsRefusedByTheOrientedSpawnAloneAndQuestionableNamesByEveryEntry)
{
    const float bone[3] = {10.0f, 20.0f, 30.0f};
    Anchor(5, bone);
    // Static, hence zeroed: only the pose of entity 2, the one spawned on, needs its rotation
    // completed below.
    static DynEntityPose poses[4];
    cm.dynEntPoseList[DYNENT_DRAW_MODEL] = poses;
    cm.originalDynEntCount = 4;
    // With x, y and z at zero, w = 1 makes this the identity rotation; an all-zero quaternion
    // would be no rotation at all.
    poses[2].pose.quat[3] = 1.0f;

    TestEffectDef exhaust("vehicle/exhaust/fx_exhaust_sherman");
    exhaust.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    // Its name starts with the whole of the refused name, so a comparison by prefix would refuse
    // it as well and fail the last case of the table.
    TestEffectDef near("vehicle/exhaust/fx_exhaust_sherman_dirt"); // the comparison is exact
    near.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);

    // Entity 5 is the one anchored above and dynamic entity 2 lies within the count of 4, so a
    // zero handle is due to the rule under test and not to a missing target.
    auto spawn = [&](Entry entry, const FxEffectDef* def)
    {
        const float origin[3] = {1.0f, 2.0f, 3.0f};
        switch (entry)
        {
        case Entry::Oriented:
            return FX_SpawnOrientedEffect(0, def, 0, origin, kAxis, FX_MARK_ENT_NONE);
        case Entry::Bolted:
            return FX_SpawnBoltedEffect(0, def, 0, 5, 0, origin, kAxis);
        case Entry::BoltedAtBone:
            return FX_SpawnBoltedEffect(0, def, 0, 5, 0);
        case Entry::DynEnt:
            return FX_SpawnBoltedEffect_DynEnt(0, def, 0, 2);
        }
        // Unsigned like the spawn calls, since all returns of a lambda without a declared type
        // must agree.
        return 0u;
    };
    const struct
    {
        Entry entry;
        const FxEffectDef* def;
        bool spawns;
    } cases[] = {
        {Entry::Oriented, exhaust.Def(), false},    {Entry::Bolted, exhaust.Def(), true},
        {Entry::BoltedAtBone, exhaust.Def(), true}, {Entry::DynEnt, exhaust.Def(), true},
        {Entry::Oriented, near.Def(), true},
    };
    for (const auto& c : cases)
    {
        const unsigned int handle = spawn(c.entry, c.def);
        EXPECT_EQ(handle != 0, c.spawns) << (int)c.entry << " " << c.def->name;
        if (handle)
        {
            // A nonzero handle alone would not show which definition was spawned, so it is
            // resolved and compared.
            EXPECT_EQ(UniqueHandleToEffect(handle)->def, c.def);
        }
    }

    // While questionable effects are off, a name holding the letters of "ray" is refused by every entry.
    TestEffectDef spray("impacts/spray_wet");
    spray.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    Dvar_SetBoolByName("wii_disableQuestionableFx", true);
    for (Entry entry : {Entry::Oriented, Entry::Bolted, Entry::BoltedAtBone, Entry::DynEnt})
    {
        EXPECT_EQ(spawn(entry, spray.Def()), 0u) << (int)entry;
        // The control: the same call with a harmless name still spawns, so the switch refuses by
        // name and does not simply turn spawning off.
        EXPECT_NE(spawn(entry, near.Def()), 0u) << (int)entry;
    }
    Dvar_SetBoolByName("wii_disableQuestionableFx", false);

    // With "fx_enable" off, and before the system starts, no entry point spawns.
    Dvar_SetBoolByName("fx_enable", false);
    for (Entry entry : {Entry::Oriented, Entry::Bolted, Entry::BoltedAtBone, Entry::DynEnt})
        EXPECT_EQ(spawn(entry, near.Def()), 0u) << (int)entry;
    // Switched on again so that the refusals after the shutdown can only come from the stopped
    // system.
    Dvar_SetBoolByName("fx_enable", true);
    // The fixture's TearDown shuts the system down again, so FX_ShutdownSystem must accept one
    // that is already stopped.
    FX_ShutdownSystem(0);
    for (Entry entry : {Entry::Oriented, Entry::Bolted, Entry::BoltedAtBone, Entry::DynEnt})
        EXPECT_EQ(spawn(entry, near.Def()), 0u) << (int)entry;
}

TEST_F(FxSpawnTest, WhileWholeEffectsAreCulledOneElementInItsWindowIsEnoughToSpawn)
{
    Dvar_SetBoolByName("fx_cull_effect_spawn", true);
    TestEffectDef windowed("test/windowed"); // 100 to 200 from the camera, or 400 to 500
    // The pair is a start and a length, not a start and an end: {100, 100} covers 100 to 200, and
    // {400, 100} below covers 400 to 500.
    windowed.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD).spawnRange = {100.0f, 100.0f};
    windowed.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).spawnRange = {400.0f, 100.0f};
    TestEffectDef anywhere("test/anywhere");
    anywhere.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    TestEffectDef emissionOnly("test/emission_only"); // emission definitions are not looked at
    emissionOnly.AddEmission(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    // Both ends of a window count as inside: 100 and 200 spawn. 300 falls between the two windows,
    // 450 passes through the second alone, and 501 is just past it. A definition with no range set
    // passes at any distance tried, while one with only emission elements has nothing that could
    // pass, even at 0.
    const struct
    {
        const FxEffectDef* def;
        float dist;
        bool spawned;
    } cases[] = {
        {windowed.Def(), 50.0f, false},  {windowed.Def(), 100.0f, true},    {windowed.Def(), 200.0f, true},
        {windowed.Def(), 300.0f, false}, {windowed.Def(), 450.0f, true},    {windowed.Def(), 501.0f, false},
        {anywhere.Def(), 1.0e5f, true},  {emissionOnly.Def(), 0.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpawnAt(c.def, 0, c.dist) != 0, c.spawned) << c.def->name << " " << c.dist;
    Dvar_SetBoolByName("fx_cull_effect_spawn", false);
    // The distance of 50 was refused above, so it is the switch that lets the effect through here.
    EXPECT_NE(SpawnAt(windowed.Def(), 0, 50.0f), 0u);
}

TEST_F(FxSpawnTest, ASecondSpotLightIsRefusedUntilTheFirstIsCollected)
{
    TestEffectDef spot("test/spot");
    spot.AddOneShot(FX_ELEM_TYPE_SPOT_LIGHT);
    const unsigned int first = SpawnAt(spot.Def(), 0);
    ASSERT_NE(first, 0u);
    FxEffect* firstEffect = UniqueHandleToEffect(first);
    EXPECT_EQ(system_->activeSpotLightEffectCount, 1);
    EXPECT_EQ(system_->activeSpotLightElemCount, 1);
    // The handle returned to the caller counts as a reference, so an effect with one living
    // element stands at 2.
    EXPECT_EQ(RefCount(firstEffect), 2u); // the caller and the light

    EXPECT_EQ(SpawnAt(spot.Def(), 0), 0u);
    EXPECT_EQ(g_warnings, std::vector<int>{32});

    // Dead but not yet collected: still the one spot-light effect.
    FX_FreeSpotLightElem(system_, system_->activeSpotLightElemHandle, firstEffect);
    FX_DelRefToEffect(0, first);
    EXPECT_EQ(RefCount(firstEffect), 0u);
    EXPECT_EQ(SpawnAt(spot.Def(), 0), 0u);

    // Collection is what removes the dead effect from the system, and only then does the same
    // spawn succeed.
    FX_RunGarbageCollectionAndPrioritySort(system_);
    EXPECT_NE(SpawnAt(spot.Def(), 0), 0u);
}

TEST_F(FxSpawnTest, AFullEffectPoolGivesWayOnlyToAHigherPriority)
{
    TestEffectDef low("test/low"); // the first 32 take the trail pool
    // The trails give the victim something to return to its pool, which is checked at the end.
    low.Priority(1).AddOneShot(FX_ELEM_TYPE_TRAIL);
    TestEffectDef same("test/same");
    same.Priority(1);
    TestEffectDef high("test/high");
    high.Priority(2);

    std::vector<unsigned int> handles;
    // One effect per slot. The handles are kept because the caller's references hold the effects,
    // and because they show later which one was lost.
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
        handles.push_back(SpawnAt(low.Def(), 0));
    for (unsigned int h : handles)
        ASSERT_NE(h, 0u);
    ASSERT_EQ(system_->activeTrailCount, FX_TRAIL_LIMIT);
    // Run by hand, as no frame update happens in this test; the spawns that follow look for their
    // victim after this sort.
    FX_RunGarbageCollectionAndPrioritySort(system_);

    // Priority 1 against 1: a tie does not push out an effect, unlike in the element pool test
    // below.
    EXPECT_EQ(SpawnAt(same.Def(), 0), 0u);
    Dvar_SetBoolByName("fx_priority_enable", false);
    // Priority 2 would win over 1, but with the priority switch off nothing is pushed out for it.
    EXPECT_EQ(SpawnAt(high.Def(), 0), 0u);
    Dvar_SetBoolByName("fx_priority_enable", true);

    const unsigned int replacing = SpawnAt(high.Def(), 0);
    ASSERT_NE(replacing, 0u);
    EXPECT_EQ(UniqueHandleToEffect(replacing)->def, high.Def());
    // A handle names one particular effect and not just a slot, so it resolves to null once its
    // effect is gone, even though the pool is full again.
    int stale = 0;
    for (unsigned int h : handles)
        stale += UniqueHandleToEffect(h) == nullptr;
    EXPECT_EQ(stale, 1); // the victim's holder sees it gone
    // One left and one came, so the ring is as long as before.
    EXPECT_EQ((int)RingEffects().size(), FX_EFFECT_LIMIT);
    // The victim, the oldest, kept its trail when it was killed; the trail went back to the pool.
    EXPECT_EQ(UniqueHandleToEffect(handles[0]), nullptr);
    EXPECT_EQ(system_->activeTrailCount, FX_TRAIL_LIMIT - 1);
    // This definition has no elements, so any trail handle found here would be left over from the
    // effect it replaced.
    EXPECT_EQ(UniqueHandleToEffect(replacing)->firstTrailHandle, FX_HANDLE_NONE);
}

TEST_F(FxSpawnTest, AFullElementPoolKillsALowerOrEqualPriorityEffectWithElements)
{
    const struct
    {
        uint8_t spawnerPriority;
        // The pool holds effects of priority 1, so the three cases are above, equal and below.
        // Equal is enough here, whereas a full effect pool refuses it.
        bool spawned;
    } cases[] = {{2, true}, {1, true}, {0, false}};
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        g_warnings.clear();
        TestEffectDef older("test/older");
        // 600 here and the limit less 600 in the next definition fill the element pool to the last
        // slot.
        older.Priority(1).AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 600);
        TestEffectDef newer("test/newer");
        newer.Priority(1).AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, FX_ELEM_LIMIT - 600);
        TestEffectDef spawner("test/spawner");
        spawner.Priority(c.spawnerPriority).AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);

        const unsigned int olderHandle = SpawnAt(older.Def(), 0);
        const unsigned int newerHandle = SpawnAt(newer.Def(), 0);
        ASSERT_EQ(system_->activeElemCount, FX_ELEM_LIMIT);
        FX_RunGarbageCollectionAndPrioritySort(system_);

        const unsigned int handle = SpawnAt(spawner.Def(), 0);
        // Running out of elements does not refuse the effect: the handle is valid in all three
        // cases, and only the element list tells them apart.
        ASSERT_NE(handle, 0u);
        FxEffect* effect = UniqueHandleToEffect(handle);
        EXPECT_EQ(ListElems(effect, 0).size(), c.spawned ? 1u : 0u) << int(c.spawnerPriority);
        // One victim is enough: killing it frees all its elements. The lowest of the sorted list goes.
        EXPECT_EQ(UniqueHandleToEffect(olderHandle) == nullptr, c.spawned) << int(c.spawnerPriority);
        EXPECT_NE(UniqueHandleToEffect(newerHandle), nullptr) << int(c.spawnerPriority);
        // A successful replacement raises no warning; a refused element raises exactly one.
        EXPECT_EQ(g_warnings, c.spawned ? std::vector<int>{} : std::vector<int>{33})
            << int(c.spawnerPriority);
    }
}

TEST_F(FxSpawnTest, AnElementWhoseLifeHasPassedIsNotSpawnedUnlessItLeavesAnEffect)
{
    TestEffectDef left("test/left");
    const struct
    {
        int life;
        // Used below as an index into the table of references, where entry 0 is null and means
        // that nothing is set.
        int leaves; // 0 none, 1 on impact, 2 on death, 3 emitted
        size_t elems;
    } cases[] = {
        {1000, 0, 0}, // ends exactly now
        {999, 0, 0},  {1001, 0, 1}, {1000, 1, 1}, {1000, 2, 1}, {1000, 3, 1},
    };
    for (const auto& c : cases)
    {
        // Effects are spawned at 1000 with the clock at 2000. A life of 1000 ends at 2000, which
        // already counts as passed; 999 ends at 1999, and 1001 ends at 2001 and still spawns.
        system_->msecNow = 2000;
        TestEffectDef def;
        FxElemDef& elem = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        elem.lifeSpanMsec = {c.life, 0};
        FxEffectDefRef* refs[] = {nullptr, &elem.effectOnImpact, &elem.effectOnDeath, &elem.effectEmitted};
        if (refs[c.leaves])
            refs[c.leaves]->handle = left.Def();
        const unsigned int handle = SpawnAt(def.Def(), 1000);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(ListElems(UniqueHandleToEffect(handle), 0).size(), c.elems) << c.life << " " << c.leaves;
        // The definition goes out of scope with this iteration and the effect points at it, so the
        // effect must not be left running.
        FX_KillAllEffects(0);
    }
}

TEST_F(FxSpawnTest, TheBoltWordSaysWhatTheEffectFollows)
{
    const float bone[3] = {0.0f, 0.0f, 0.0f};
    Anchor(12, bone);
    // One pose past the limit exists and is counted, so an entity number at the limit is not
    // refused for want of a pose.
    static DynEntityPose poses[FX_DYNENT_LIMIT + 1];
    cm.dynEntPoseList[DYNENT_DRAW_MODEL] = poses;
    cm.originalDynEntCount = FX_DYNENT_LIMIT + 1;
    // The origin 7, 8, 9 differs from the one passed to the other spawn calls, so the place of an
    // effect shows where it was taken from.
    for (DynEntityPose& pose : poses)
        pose = {{{0.0f, 0.0f, 0.0f, 1.0f}, {7.0f, 8.0f, 9.0f}}, 1.0f};

    TestEffectDef follows("test/follows"); // moves with its effect: it needs the bolt
    follows.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    TestEffectDef still("test/still");
    // Without that flag, an effect bolted to entity 12 at bone 3 keeps the entity but not the
    // bone, and one spawned on dynamic entity 5 keeps no bolt at all.
    still.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);

    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const struct
    {
        const char* what;
        std::function<unsigned int()> spawn;
        bool spawned;
        // The expected parts of the bolt word. 0xFFF stands for no object and 0xFF for no bone;
        // the zeros of the refused case are never compared.
        uint32_t type, dobjHandle, boneOrDynEnt;
    } cases[] = {
        {"free", [&] { return FX_SpawnOrientedEffect(0, still.Def(), 0, origin, kAxis, FX_MARK_ENT_NONE); },
         true, FX_BOLT_NONE, 0xFFF, 0xFF},
        {"mark entity", [&] { return FX_SpawnOrientedEffect(0, still.Def(), 0, origin, kAxis, 7); }, true,
         FX_BOLT_MARK_ENT, 7, 0xFF},
        {"bone", [&] { return FX_SpawnBoltedEffect(0, follows.Def(), 0, 12, 3, origin, kAxis); }, true,
         FX_BOLT_BONE, 12, 3},
        {"entity without bone", [&] { return FX_SpawnBoltedEffect(0, still.Def(), 0, 12, 3, origin, kAxis); },
         true, FX_BOLT_BONE, 12, 0xFF},
        {"dynamic entity", [&] { return FX_SpawnBoltedEffect_DynEnt(0, follows.Def(), 0, 5); }, true,
         FX_BOLT_DYNENT, 0xFFF, 5},
        {"dynamic entity not followed", [&] { return FX_SpawnBoltedEffect_DynEnt(0, still.Def(), 0, 5); },
         true, FX_BOLT_NONE, 0xFFF, 0xFF},
        // 255 reads as no bone: placed at the pose, not following it.
        {"dynamic entity 255", [&] { return FX_SpawnBoltedEffect_DynEnt(0, follows.Def(), 0, 255); }, true,
         FX_BOLT_NONE, 0xFFF, 0xFF},
        {"dynamic entity 1024", [&] { return FX_SpawnBoltedEffect_DynEnt(0, follows.Def(), 0, 1024); }, false,
         0, 0, 0},
        // Placed at a pose without following it, any number serves.
        {"dynamic entity 1024 not followed",
         [&] { return FX_SpawnBoltedEffect_DynEnt(0, still.Def(), 0, 1024); }, true, FX_BOLT_NONE, 0xFFF,
         0xFF},
    };
    for (const auto& c : cases)
    {
        const unsigned int handle = c.spawn();
        ASSERT_EQ(handle != 0, c.spawned) << c.what;
        if (!handle)
            continue;
        const FxEffect* effect = UniqueHandleToEffect(handle);
        const FxBoltAndSortOrder bolt = effect->boltAndSortOrder;
        EXPECT_EQ(bolt.type(), c.type) << c.what;
        EXPECT_EQ(bolt.dobjHandle(), c.dobjHandle) << c.what;
        // The bolt's type decides what the last number is, so it has to be read with the matching
        // accessor: an entity number for a dynamic entity, a bone index otherwise.
        EXPECT_EQ(c.type == FX_BOLT_DYNENT ? bolt.absDynEntId() : bolt.boneIndex(), c.boneOrDynEnt) << c.what;
        // The value of an effect that no runner spawned; the runner test below finds the runner's
        // own order here instead.
        EXPECT_EQ(bolt.sortOrder(), 0xFFu) << c.what;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with "dynamic".
        if (std::string(c.what).rfind("dynamic", 0) == 0)
        {
            // The dynamic entity calls are given no origin, so 7 can only come from the pose,
            // whether the effect then follows it or not.
            EXPECT_EQ(effect->frameAtSpawn.origin[0], 7.0f) << c.what;
        }
    }
}

TEST_F(FxSpawnTest, ARunnersEffectsBelongToTheTopLevelEffectAndKeepTheRunnersSortOrder)
{
    TestEffectDef leaf("test/leaf");
    leaf.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    TestEffectDef middle("test/middle");
    middle.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    // A runner's visual is another effect. Here top runs middle and middle runs leaf, so one spawn
    // makes three effects, two levels deep.
    FxElemDef& toLeaf = middle.AddOneShot(FX_ELEM_TYPE_RUNNER);
    toLeaf.visualCount = 1;
    toLeaf.visuals.instance.effectDef.handle = leaf.Def();
    toLeaf.sortOrder = 4;
    TestEffectDef top("test/top");
    FxElemDef& toMiddle = top.AddOneShot(FX_ELEM_TYPE_RUNNER);
    toMiddle.visualCount = 1;
    toMiddle.visuals.instance.effectDef.handle = middle.Def();
    toMiddle.sortOrder = 9;

    // The last argument is the mark entity, 6, looked for again in both effects spawned by the
    // runners.
    const unsigned int handle = SpawnAt(top.Def(), 0, 0.0f, 6);
    ASSERT_NE(handle, 0u);
    const std::vector<FxEffect*> ring = RingEffects();
    ASSERT_EQ(ring.size(), 3u);
    FxEffect* topEffect = UniqueHandleToEffect(handle);
    const uint16_t topHandle = FX_EffectToHandle(system_, topEffect);
    EXPECT_EQ(topEffect->owner, topHandle);
    EXPECT_TRUE(topEffect->status & FX_STATUS_SELF_OWNED);
    // The number of owned effects sits in a bit field of the status word, so it is compared in
    // that field's units. Both count on top: leaf is owned by top and not by middle, which spawned
    // it.
    EXPECT_EQ(topEffect->status & FX_STATUS_OWNED_EFFECTS_MASK, 2 * FX_STATUS_OWNED_EFFECTS_UNIT);
    EXPECT_EQ(RefCount(topEffect), 3u); // its caller and the two effects it owns

    for (const FxEffect* effect : ring)
    {
        if (effect == topEffect)
            continue;
        EXPECT_EQ(effect->owner, topHandle);
        EXPECT_FALSE(effect->status & FX_STATUS_SELF_OWNED);
        const bool isLeaf = effect->def == leaf.Def();
        // An effect takes the order of the runner that made it: leaf gets 4 from the runner in
        // middle, and middle gets 9 from the runner in top.
        EXPECT_EQ(effect->boltAndSortOrder.sortOrder(), isLeaf ? 4u : 9u);
        // The mark entity is handed down; the spawner's reference is gone at once.
        EXPECT_EQ(effect->boltAndSortOrder.type(), FX_BOLT_MARK_ENT);
        EXPECT_EQ(effect->boltAndSortOrder.dobjHandle(), 6u);
        // For middle this also shows that its runner, having done its work during the spawn, holds
        // no reference.
        EXPECT_EQ(RefCount(effect), 1u); // its sprite holds it
        EXPECT_EQ(effect->status & FX_STATUS_IS_LOCKED_MASK, 0u);
    }
}

TEST_F(FxSpawnTest, FarFromTheCameraOnlyEverySecondFourthEighthTrailPointSurvives)
{
    const struct
    {
        float thinDist, cameraDist;
        int firstSequence;
        std::vector<int> spawned;
    } cases[] = {
        {100.0f, 150.0f, 1, {2, 4, 6, 8}},
        {50.0f, 150.0f, 1, {4, 8}},
        {100.0f, 100.0f, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0.0f, 1.0e6f, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {100.0f, 150.0f, 250, {250, 252, 254, 0}}, // 0 after the wrap is always kept
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/trail");
        FxElemDef& elem = def.AddLooping(FX_ELEM_TYPE_TRAIL);
        // Thinning starts at the far end of the spawn range, start plus length, so the two halves
        // add up to thinDist. From 150 away, a thinDist of 100 keeps sequence numbers divisible by
        // 2, and one of 50 keeps those divisible by 4. A camera exactly at thinDist loses no
        // point, and a thinDist of 0 turns thinning off.
        elem.spawnRange = {c.thinDist * 0.5f, c.thinDist * 0.5f};
        FxTrailDef trailDef{};
        trailDef.splitDist = 10;
        elem.trailDef = &trailDef;
        const unsigned int handle = SpawnAt(def.Def(), 0);
        ASSERT_NE(handle, 0u);
        FxEffect* effect = UniqueHandleToEffect(handle);
        FxTrail* trail = FX_TrailFromHandle(system_, effect->firstTrailHandle);
        // The spawn may already have laid points of its own. Counting them lets the check skip
        // them and look only at those added below.
        const size_t startPoints = TrailPoints(trail).size();

        // Set by hand to start a case at a chosen number. The sequence is one byte: from 250, the
        // eight calls use 250 to 255, then 0 and 1, and leave it at 2.
        trail->sequence = (uint8_t)c.firstSequence;
        FxSpatialFrame frame = {{0.0f, 0.0f, 0.0f, 1.0f}, {c.cameraDist, 0.0f, 0.0f}};
        for (int i = 0; i < 8; ++i)
            FX_SpawnTrailElem_Cull(system_, effect, trail, &frame, 0, 0.0f);
        std::vector<int> spawned;
        const std::vector<FxTrailElem*> points = TrailPoints(trail);
        for (size_t i = startPoints; i < points.size(); ++i)
            spawned.push_back(points[i]->sequence);
        EXPECT_EQ(spawned, c.spawned) << c.thinDist << " " << c.cameraDist << " " << c.firstSequence;
        EXPECT_EQ(trail->sequence, (uint8_t)(c.firstSequence + 8)); // skipped points count too
    }
}

TEST_F(FxSpawnTest, ARetriggerBringsTheOldElementsForwardOrTheNewOnesUpToTheEffectsTime)
{
    const struct
    {
        int retriggerAt;
        std::string partialUpdate;
        // The spawn at 1000 makes one looping element and two one-shots. A retrigger at 1200 adds
        // three at 1200 and the loops due at 1300, 1400 and 1500, which makes 9; one at 1800 adds
        // only its three, which makes 6.
        size_t elems; // an earlier start also replays the loops up to the effect's time
    } cases[] = {{1200, "1200 1500", 9}, {1800, "1500 1800", 6}};
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/retrigger");
        def.LoopingLife(5000);
        // A loop each 100 ms with a life of 5000, so no element dies before the end and the counts
        // show spawning alone.
        def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 100).lifeSpanMsec = {5000, 0};
        def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 2).lifeSpanMsec = {5000, 0};
        const unsigned int handle = SpawnAt(def.Def(), 1000);
        ASSERT_NE(handle, 0u);
        FxEffect* effect = UniqueHandleToEffect(handle);
        ASSERT_EQ(ListElems(effect, 0).size(), 3u);
        // Lies between the two retrigger times. At 1200 the new elements are brought from 1200 up
        // to 1500; at 1800 the old ones are brought from 1500 to 1800.
        effect->msecLastUpdate = 1500; // as if updated

        // Drops calls recorded during the spawn, so the trace below holds only what the retrigger
        // did.
        Com_ClearCallTrace();
        FX_RetriggerEffect(0, effect, c.retriggerAt);
        EXPECT_EQ(TracedCallArgs("FX_UpdateEffectPartial"), std::vector<std::string>{c.partialUpdate});
        EXPECT_EQ(UniqueHandleToEffect(handle), effect); // same slot, same handle
        EXPECT_EQ(effect->msecBegin, c.retriggerAt);
        const std::vector<FxElem*> elems = ListElems(effect, 0);
        ASSERT_EQ(elems.size(), c.elems) << c.retriggerAt;
        int restarted = 0;
        // The first elements began at 1000 and the replayed loops after 1200, so only restarted
        // elements match.
        for (const FxElem* elem : elems)
            restarted += elem->msecBegin == c.retriggerAt;
        EXPECT_EQ(restarted, 3) << c.retriggerAt; // loop 0 and both one-shots again
        EXPECT_TRUE(effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
        EXPECT_EQ(RefCount(effect), 2u + elems.size()); // the caller, the looping reference, the elements
        EXPECT_EQ(effect->status & FX_STATUS_IS_LOCKED_MASK, 0u);
    }
}

TEST_F(FxSpawnTest, FreeingAnElementUnlinksItWhereverItIsAndReturnsItsReference)
{
    // Frees the head, the middle and the tail in turn, since they mend different links.
    for (int freed = 0; freed < 3; ++freed)
    {
        FX_InitSystem(0);
        TestEffectDef def;
        def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 3);
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0));
        std::vector<FxElem*> elems = ListElems(effect, 0);
        ASSERT_EQ(elems.size(), 3u);
        // Aimed by hand at the element about to be freed, so that the free has to move it on.
        effect->firstSortedElemHandle = FX_ElemToHandle(system_, elems[freed]);
        const unsigned int refs = RefCount(effect);

        FX_FreeElem(system_, FX_ElemToHandle(system_, elems[freed]), effect, 0);
        std::vector<FxElem*> expected = elems;
        expected.erase(expected.begin() + freed);
        EXPECT_EQ(ListElems(effect, 0), expected) << freed;
        // ListElems follows only the next links, so the links back are walked separately; the head
        // must have none.
        uint16_t prev = FX_HANDLE_NONE;
        for (FxElem* elem : expected)
        {
            EXPECT_EQ(elem->prevElemHandleInEffect, prev) << freed;
            prev = FX_ElemToHandle(system_, elem);
        }
        // The mark moves to the element after the freed one, or to none when the tail was freed.
        EXPECT_EQ(effect->firstSortedElemHandle,
                  freed == 2 ? FX_HANDLE_NONE : FX_ElemToHandle(system_, elems[freed + 1]));
        EXPECT_EQ(RefCount(effect), refs - 1);
        EXPECT_EQ(system_->activeElemCount, 2);
        // The freed slot becomes the head of the free list. Handles are scaled, so dividing by the
        // scale gives the slot index that the list uses.
        EXPECT_EQ(system_->firstFreeElem,
                  (int)(FX_ElemToHandle(system_, elems[freed]) / FX_ELEM_HANDLE_SCALE));
    }
}

TEST_F(FxSpawnTest, EachPhysicsModelHasAnObjectOfItsOwnWithTheSameIdInEveryRunAndItGoesWithItsElement)
{
    Sys_SetupKXCallbacks(0, 0);
    Phys_ResetForTest();
    Phys_Init();
    static PhysPreset preset{};
    preset.mass = 1.0f;
    static XModel model{};
    model.physPreset = &preset;
    static FxElemVelStateSample velocity[2]{};
    static FxElemVisStateSample visual[2]{};
    TestEffectDef def("test/debris");
    // Three pieces of one definition thrown out in the same frame from the same place: one object each,
    // where ids made of the place, the frame and the definition alone would make them one shared body.
    FxElemDef& elem = def.AddOneShot(FX_ELEM_TYPE_MODEL, 3);
    elem.flags = FX_ELEM_USE_MODEL_PHYSICS | FX_ELEM_RUN_RELATIVE_TO_SPAWN;
    elem.velSamples = velocity;
    elem.visSamples = visual;
    elem.visualCount = 1;
    elem.visuals.instance.model = &model;
    FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0, 40.0f));
    ASSERT_NE(effect, nullptr);
    // Model elements are kept in list 1 and sprites in list 0, so the frees at the end must name
    // list 1 too.
    const std::vector<FxElem*> elems = ListElems(effect, 1);
    ASSERT_EQ(elems.size(), 3u);
    std::vector<int> ids;
    for (const FxElem* e : elems)
    {
        ASSERT_NE(e->physObjId, 0);
        // A count of one means that no other element shares this body.
        EXPECT_EQ(Phys_GetUserData(e->physObjId)->refcount, 1);
        float pos[3], axis[3][3];
        Phys_ObjGetPosition(e->physObjId, pos, axis);
        EXPECT_EQ(pos[0], 40.0f); // at the effect's origin
        ids.push_back(Phys_GetUserData(e->physObjId)->id);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_EFFECTS].m_count, 3);

    // The id depends on the definition's values, not on where it lies.
    FxElemDef copy = elem;
    const float origin[3] = {40.0f, 0.0f, 0.0f};
    EXPECT_EQ(FX_MakePhysId(&copy, origin, kAxis[0], 3), FX_MakePhysId(&elem, origin, kAxis[0], 3));
    // Definition, place and axis are the same in both calls; the last argument alone is enough to
    // change the id.
    EXPECT_NE(FX_MakePhysId(&elem, origin, kAxis[0], 3), FX_MakePhysId(&elem, origin, kAxis[0], 4));

    // Frees from the last piece to the first, so left is both the index to free and the number of
    // bodies that must remain.
    for (int left = 2; left >= 0; --left)
    {
        FX_FreeElem(system_, FX_ElemToHandle(system_, elems[left]), effect, 1);
        EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_EFFECTS].m_count, left);
    }
    Phys_ResetForTest();
}

TEST_F(FxSpawnTest, DefinitionsPastWhatTheIndexBytesNameSpawnNothingThere)
{
    // 300 one-shot sprites with a trail at 128: the trail's signed byte and the elements' byte stop short.
    TestEffectDef def("test/long");
    // Fills entries 0 to 127, which puts the trail at 128, one past the largest value a signed
    // byte can hold.
    for (int i = 0; i < 128; ++i)
        def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    FxTrailDef trailDef{};
    trailDef.splitDist = 10;
    def.AddLooping(FX_ELEM_TYPE_TRAIL).trailDef = &trailDef;
    for (int i = 129; i < 300; ++i)
        def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->firstTrailHandle, FX_HANDLE_NONE);
    const std::vector<FxElem*> elems = ListElems(effect, 0);
    // An unsigned byte reaches entry 255. That is 256 entries less the trail; the 44 from 256 to
    // 299 spawn nothing.
    EXPECT_EQ(elems.size(), 255u); // entries 0 to 255 but the trail
    for (const FxElem* elem : elems)
        EXPECT_NE(def.Def()->elemDefs[elem->defIndex].elemType, FX_ELEM_TYPE_TRAIL);
}

TEST_F(FxSpawnTest, SpawningAllocatesNothing)
{
    TestEffectDef leaf("test/leaf");
    leaf.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 4);
    TestEffectDef def("test/everything");
    def.LoopingLife(1000);
    def.AddLooping(FX_ELEM_TYPE_SPRITE_ORIENTED, 50);
    FxElemDef& trail = def.AddLooping(FX_ELEM_TYPE_TRAIL);
    FxTrailDef trailDef{};
    trailDef.splitDist = 5;
    trail.trailDef = &trailDef;
    def.AddOneShot(FX_ELEM_TYPE_CLOUD, 3);
    FxElemDef& runner = def.AddOneShot(FX_ELEM_TYPE_RUNNER);
    runner.visualCount = 1;
    runner.visuals.instance.effectDef.handle = leaf.Def();
    // Definitions are built and this pointer is fetched before counting starts, so only the work
    // of the effects system is measured.
    const FxEffectDef* everything = def.Def();

    HeapCount_Start();
    // Forty rounds ask for more trails than the pool of 32 holds, and overlapping start times keep
    // earlier loops running meanwhile.
    for (int i = 0; i < 40; ++i)
    {
        const unsigned int handle = SpawnAt(everything, 10 * i, (float)i);
        // Retriggered 5 ms after its start, so the path that restarts an effect is counted along
        // with the first spawn and the release.
        FX_RetriggerEffect(0, UniqueHandleToEffect(handle), 10 * i + 5);
        FX_DelRefToEffect(0, handle);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
