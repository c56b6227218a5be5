// Rewinding: nothing happens unless time went back; top-level effects that had begun are rebuilt from
// their start (a stopped looping one loops again), the rest are killed; the two halves act only on their
// own marks, and the asset database's pair changes nothing.
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include "effects/fx_db.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class FxRewindTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        def_.LoopingLife(100000);
        def_.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 100).lifeSpanMsec = {100000, 0};
        def_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 2).lifeSpanMsec = {100000, 0};
        oneShot_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 3).lifeSpanMsec = {100000, 0};
    }

    FxEffect* Spawn(const FxEffectDef* def, int msec)
    {
        const unsigned int handle = SpawnAt(def, msec);
        return handle ? UniqueHandleToEffect(handle) : nullptr;
    }
    // As if the frames had brought the effect up to the system's time.
    void Advance(int msec)
    {
        system_->msecNow = msec;
        for (FxEffect* effect : RingEffects())
            effect->msecLastUpdate = msec;
    }
    // The element starts of list 0, which tell a rebuilt effect from an untouched one.
    std::vector<int> Starts(FxEffect* effect) const
    {
        std::vector<int> out;
        for (const FxElem* elem : ListElems(effect, 0))
            out.push_back(elem->msecBegin);
        return out;
    }

    TestEffectDef def_{"test/looping"};
    TestEffectDef oneShot_{"test/oneshot"};
};

TEST_F(FxRewindTest, ARewindToTheCurrentTimeOrLaterChangesNothing)
{
    FxEffect* effect = Spawn(def_.Def(), 1000);
    ASSERT_NE(effect, nullptr);
    Advance(1500);
    const std::vector<int> starts = Starts(effect);
    const uint32_t status = effect->status;
    for (int time : {1500, 1501, 9000})
    {
        FX_RewindTo(0, time);
        FX_RewindTo_Setup(0, time);
        FX_RewindTo_Finish(0);
        EXPECT_EQ(system_->msecNow, 1500) << time;
        EXPECT_EQ(effect->msecLastUpdate, 1500);
        EXPECT_EQ(effect->status, status);
        EXPECT_EQ(Starts(effect), starts);
    }
}

TEST_F(FxRewindTest, BegunTopLevelEffectsAreRebuiltFromTheirStartAndTheOthersOnlyKilled)
{
    // Each way of rewinding: in one call, and as its two halves.
    for (bool halves : {false, true})
    {
        FX_InitSystem(0);
        FxEffect* looping = Spawn(def_.Def(), 1000);
        FxEffect* stopped = Spawn(def_.Def(), 1000);
        FxEffect* plain = Spawn(oneShot_.Def(), 1100);
        FxEffect* atNewTime = Spawn(oneShot_.Def(), 1200);
        ASSERT_TRUE(looping && stopped && plain && atNewTime);
        // A child: what an element's impact, death or emission spawns is owned by its effect.
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const unsigned int childHandle =
            FX_SpawnEffect(system_, oneShot_.Def(), 1100, origin, kAxis, FX_DOBJ_NONE, FX_BONE_NONE,
                           FX_BONE_NONE, FX_EffectToHandle(system_, looping), FX_MARK_ENT_NONE, &orIdentity);
        FxEffect* child = UniqueHandleToEffect(childHandle);
        ASSERT_NE(child, nullptr);
        FX_StopEffect(system_, stopped);
        ASSERT_EQ(stopped->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS, 0u);
        Advance(1500);

        if (halves)
        {
            FX_RewindTo_Setup(0, 1200);
            for (FxEffect* effect : {looping, stopped, plain, atNewTime, child})
                EXPECT_TRUE(ListElems(effect, 0).empty()); // between the halves every effect is dead
            FX_RewindTo_Finish(0);
        }
        else
        {
            FX_RewindTo(0, 1200);
        }
        EXPECT_EQ(system_->msecNow, 1200);

        // Rebuilt from their own start: loop 0 and the two one-shots at 1000, looping again.
        for (FxEffect* effect : {looping, stopped})
        {
            EXPECT_EQ(effect->msecLastUpdate, 1000) << halves;
            EXPECT_EQ(Starts(effect), (std::vector<int>{1000, 1000, 1000})) << halves;
            EXPECT_NE(effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS, 0u) << halves;
        }
        // The holder's, the looping one and one per element; the looping effect also holds one for its
        // child.
        EXPECT_EQ(RefCount(looping), 2u + 3u + 1u) << halves;
        EXPECT_EQ(RefCount(stopped), 2u + 3u) << halves;
        EXPECT_EQ(Starts(plain), (std::vector<int>{1100, 1100, 1100}));
        EXPECT_EQ(RefCount(plain), 1u + 3u);
        // Begun exactly at the new time, or owned by another effect: killed and left empty.
        EXPECT_TRUE(ListElems(atNewTime, 0).empty()) << halves;
        EXPECT_TRUE(ListElems(child, 0).empty()) << halves;
        EXPECT_EQ(RefCount(atNewTime), 1u);
        EXPECT_EQ(child->msecLastUpdate, 1500);

        // A second finish has no marks left of its setup.
        const std::vector<int> starts = Starts(looping);
        FX_RewindTo_Finish(0);
        EXPECT_EQ(Starts(looping), starts);
        EXPECT_EQ(RefCount(looping), 2u + 3u + 1u);
    }
}

TEST_F(FxRewindTest, TheDatabasesRestartPairKillsAndRestartsNothing)
{
    FxEffect* looping = Spawn(def_.Def(), 1000);
    FxEffect* plain = Spawn(oneShot_.Def(), 1100);
    ASSERT_TRUE(looping && plain);
    Advance(1500);
    const std::vector<int> loopingStarts = Starts(looping);
    const std::vector<int> plainStarts = Starts(plain);
    const uint32_t loopingStatus = looping->status;

    DB_RestartEffects_Begin();
    EXPECT_EQ(Starts(looping), loopingStarts);
    DB_RestartEffects_Finish();
    EXPECT_EQ(Starts(looping), loopingStarts);
    EXPECT_EQ(Starts(plain), plainStarts);
    EXPECT_EQ(looping->status, loopingStatus);
    EXPECT_EQ(looping->msecLastUpdate, 1500);
    EXPECT_EQ(system_->msecNow, 1500);

    // Nor does a finish after a refused setup act on the marks of an earlier one left without its finish.
    FX_RewindTo_Setup(0, 1200);
    Advance(1600);
    FX_RewindTo_Setup(0, 1600);
    FX_RewindTo_Finish(0);
    EXPECT_TRUE(ListElems(looping, 0).empty());
}
} // namespace
