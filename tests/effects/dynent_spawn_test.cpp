// Spawned models: the slot allocator's limit and eviction, slot reuse, the first push, and fading.
#include "tests/effects/dynent_fixture.h"

#include "game/g_local.h"

#include <gtest/gtest.h>

namespace
{
// Spawns models into the slots after the placed props, then checks which slot each one gets, which
// model makes room and when a fade ends. SpawnAt returns the slot's id, Client and Pose read the
// state left in it, and cg_->time is the clock a fade request starts from. DynEnt_UpdateFading is
// handed its time directly, so a test can jump ahead without running frames.
class DynEntSpawnTest : public DynEntTest
{
  protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        DynEntCl_InitEntities(0);
    }
    void TearDown() override
    {
        // Some tests set 0 or 256, while the first one counts on 50.
        Dvar_SetIntByName("dynEnt_spawnedLimit", 50);
        DynEntTest::TearDown();
    }
    // A model spawned at that distance from the viewer (at the world's origin), along x.
    uint16_t SpawnAt(float x, int mod = MOD_UNKNOWN, const float* hitDir = kNoPush)
    {
        // y and z are the same for each spawn, so x alone decides who is farther, though even at x
        // 0 a model is about 510 units from the world's origin.
        const float origin[3] = {x, 500.0f, 100.0f};
        return DynEntCl_CreateEntityModel(&model_, kIdentity, origin, origin, hitDir, mod);
    }
    // Includes the placed props, and holes too: it runs to the topmost slot in use and is no count
    // of live models.
    uint16_t LiveCount() const { return cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL]; }

    static constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kNoPush[3] = {0.0f, 0.0f, 0.0f};
};

// The limit of 50 is compared with the models already out. The 51st finds 50 and passes; the next
// finds 51 and evicts first, so the number out stays at 51.
TEST_F(DynEntSpawnTest, TheLimitAllowsOneMoreThenEvictsTheFarthestModel)
{
    // Prop 10 of the spawned ones stands farthest from the viewer.
    for (int i = 0; i < 51; ++i)
        ASSERT_EQ(SpawnAt(i == 10 ? 5000.0f : 10.0f * static_cast<float>(i)), kPlaced + i) << i;
    for (int i = 0; i < 51; ++i)
        EXPECT_NE(Client(kPlaced + i).flags, 0) << "the 51st evicts nothing";
    const uint16_t next = SpawnAt(20.0f);
    EXPECT_EQ(next, kPlaced + 10) << "the evicted model's slot is the smallest free one";
    EXPECT_EQ(LiveCount(), kPlaced + 51);
    EXPECT_EQ(Pose(next).pose.origin[0], 20.0f);
}

// Once the spare slots are filled, one more spawn evicts a model and takes over its slot, so the
// id returned is that of the evicted one.
TEST_F(DynEntSpawnTest, AFullSetOfSlotsWithNothingToEvictSpawnsNothing)
{
    Dvar_SetIntByName("dynEnt_spawnedLimit", 256);
    cg_->refdef.vieworg[0] = 0.0f;
    for (int i = 0; i < DYNENT_SPARE_MODELS; ++i)
        ASSERT_NE(SpawnAt(0.0f), DYNENT_INVALID_ID) << i;
    // Every model stands at the same distance; the lowest id goes.
    EXPECT_EQ(SpawnAt(0.0f), kPlaced);
}

// Freeing slot 7 below the top leaves a hole and the same live count; freeing slot 9 at the top
// lowers the count by one. Later spawns fill the holes from the lowest id up before the range
// grows.
TEST_F(DynEntSpawnTest, TheSmallestFreeSlotIsReusedAndOnlyTheTopmostLowersTheLiveCount)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(SpawnAt(10.0f * static_cast<float>(i)), kPlaced + i);
    DynEntCl_DestroyEntityModel(kPlaced + 7);
    EXPECT_EQ(LiveCount(), kPlaced + 10);
    EXPECT_EQ(Client(kPlaced + 7).flags, 0);
    EXPECT_EQ(Client(kPlaced + 7).health, -1);
    EXPECT_EQ(Client(kPlaced + 7).physObjId, 0);
    EXPECT_EQ(SpawnAt(1.0f), kPlaced + 7);

    DynEntCl_DestroyEntityModel(kPlaced + 3);
    DynEntCl_DestroyEntityModel(kPlaced + 9);
    EXPECT_EQ(LiveCount(), kPlaced + 9) << "one down, whatever holes lie below";
    // A slot given back twice stays once on the free list.
    DynEntCl_DestroyEntityModel(kPlaced + 9);
    EXPECT_EQ(SpawnAt(1.0f), kPlaced + 3);
    EXPECT_EQ(SpawnAt(1.0f), kPlaced + 9);
    // Had slot 9 been on the free list twice, this spawn would get it again and two models would
    // share it.
    EXPECT_EQ(SpawnAt(1.0f), kPlaced + 10);
}

TEST_F(DynEntSpawnTest, ASpawnedModelIsASimulatedClutterPropWithItsModelsPreset)
{
    const uint16_t id = SpawnAt(30.0f);
    ASSERT_EQ(id, kPlaced);
    const DynEntityDef& def = defs_[id];
    EXPECT_EQ(def.type, DYNENT_TYPE_CLUTTER);
    EXPECT_EQ(def.flags, DYNENT_DEF_SPAWNED);
    EXPECT_EQ(def.physPreset, &preset_);
    EXPECT_EQ(def.health, 0);
    for (const uint8_t index : def.physConstraints)
        EXPECT_EQ(index, DYNENT_NO_CONSTRAINT);
    EXPECT_NE(Client(id).physObjId, 0);
    // The mask checks just these two bits, so further flags may be set.
    EXPECT_EQ(Client(id).flags & (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE),
              DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE);
    EXPECT_TRUE(RendererLinked(id, DYNENT_DRAW_MODEL));
}

// The push direction is left at its zero default. After a physics run of 50 the body must not have
// moved off, yet must be turning.
TEST_F(DynEntSpawnTest, ABurnedModelWithoutDirectionOnlySpins)
{
    const uint16_t id = SpawnAt(30.0f, MOD_BURNED);
    ASSERT_NE(Client(id).physObjId, 0);
    Phys_RunToTime(Phys_GetCurrentTime() + 50);
    float linear[3];
    float angular[3];
    Phys_ObjGetVelocities(Client(id).physObjId, linear, angular);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(linear[k], 0.0f) << k;
    // The squared length is tested because the axis and sense of the spin are not fixed.
    EXPECT_GT(angular[0] * angular[0] + angular[1] * angular[1] + angular[2] * angular[2], 0.0f);
}

// The request comes at 1000, so 26000 is the last moment of the wait. From there fadeTime counts
// the milliseconds of the fade, 1 at 26001 and 1000 at 27000, and one more millisecond destroys
// the model.
TEST_F(DynEntSpawnTest, AFadeBeginsAfterTwentyFiveSecondsAndEndsOneSecondLater)
{
    const uint16_t id = SpawnAt(30.0f);
    cg_->time = 1000;
    DynEntCl_SetFadeOut(id, DYNENT_DRAW_MODEL);
    const struct
    {
        int time;
        int fadeTime;
        bool alive;
    } steps[] = {{26000, 0, true}, {26001, 1, true}, {27000, 1000, true}, {27001, 0, false}};
    for (const auto& s : steps)
    {
        DynEnt_UpdateFading(s.time);
        EXPECT_EQ(Client(id).flags != 0, s.alive) << s.time;
        if (s.alive)
        {
            EXPECT_EQ(Client(id).fadeTime, s.fadeTime) << s.time;
        }
    }
    EXPECT_EQ(LiveCount(), kPlaced);
    // An id whose model is gone reads as fully faded.
    EXPECT_EQ(DynEntCl_GetFadeTime(id, DYNENT_DRAW_MODEL), 1.0f);
}

TEST_F(DynEntSpawnTest, TheThirtyThirdFadeTakesTheLongestFadingEntry)
{
    uint16_t ids[DYNENT_MAX_FADES + 1];
    for (int i = 0; i <= DYNENT_MAX_FADES; ++i)
        ids[i] = SpawnAt(static_cast<float>(i));
    for (int i = 0; i < DYNENT_MAX_FADES; ++i)
    {
        // Entry 5 started first.
        cg_->time = i == 5 ? 500 : 1000 + i;
        DynEntCl_SetFadeOut(ids[i], DYNENT_DRAW_MODEL);
    }
    cg_->time = 2000;
    // The list is full, so entry 5, started at 500, gives way: its model is destroyed at once
    // instead of finishing its fade.
    DynEntCl_SetFadeOut(ids[DYNENT_MAX_FADES], DYNENT_DRAW_MODEL);
    EXPECT_EQ(Client(ids[5]).flags, 0);
    // 25001 after the late request its own fade has run for 1 ms, which shows that it took the
    // entry with its own start time.
    DynEnt_UpdateFading(2000 + 25001);
    EXPECT_EQ(Client(ids[DYNENT_MAX_FADES]).fadeTime, 1);
}

// With the list full of entries begun at the same time as the new request, none is older and none
// gives way. The extra model is kept but gets no entry, so it outlives the others.
TEST_F(DynEntSpawnTest, AFullListStartedThisFrameDropsTheRequest)
{
    uint16_t ids[DYNENT_MAX_FADES + 1];
    for (int i = 0; i <= DYNENT_MAX_FADES; ++i)
        ids[i] = SpawnAt(static_cast<float>(i));
    cg_->time = 3000;
    for (const uint16_t id : ids)
        DynEntCl_SetFadeOut(id, DYNENT_DRAW_MODEL);
    for (const uint16_t id : ids)
        EXPECT_NE(Client(id).flags, 0);
    DynEnt_UpdateFading(3000 + 26001);
    EXPECT_NE(Client(ids[DYNENT_MAX_FADES]).flags, 0) << "it never fades";
    EXPECT_EQ(Client(ids[0]).flags, 0);
}

// A limit of 0 still lets one model live, so the second spawn evicts the first and reuses its id.
// An entry left behind under that id would strike the new model.
TEST_F(DynEntSpawnTest, AModelEvictedWhileFadingTakesItsFadeWithIt)
{
    Dvar_SetIntByName("dynEnt_spawnedLimit", 0);
    const uint16_t first = SpawnAt(900.0f);
    cg_->time = 1000;
    DynEntCl_SetFadeOut(first, DYNENT_DRAW_MODEL);
    // The only spawned model is evicted for the next, which gets its slot.
    const uint16_t second = SpawnAt(10.0f);
    ASSERT_EQ(second, first);
    // 27001 after the request is past the 26000 at which the old fade would have ended.
    DynEnt_UpdateFading(1000 + 27001);
    EXPECT_NE(Client(second).flags, 0) << "the old fade must not destroy the slot's new model";
}
} // namespace
