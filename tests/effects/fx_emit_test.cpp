// Emission: which loops a long update replays, one-shot counts, trail points laid by distance, effects
// emitted along an element's path with the residual carried between updates, and the stabilise time.
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// Calls the emission routines directly with chosen time spans, distances and residuals, and
// compares what they leave or return with hand-worked numbers. The emitting tests first spawn an
// effect through the fixture, because the spawn already makes elements or trail points of its own,
// and then look at what one further call adds. The looping, trail and path tables start the system
// afresh for each row, while the one-shot test reuses one effect and empties it. The last test
// spawns nothing and only walks definitions. kStill, unrotated at the origin, serves as both
// frames where motion must play no part.
constexpr FxSpatialFrame kStill = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

class FxEmitTest : public FxSpawnFixture
{
  protected:
    // The loop numbers of the elements of list 0 but loop 0, ascending (sorting may reorder the list).
    std::vector<int> LaterLoops(FxEffect* effect)
    {
        // Loop 0 is left out because the spawn has already made it before the update under test
        // runs.
        std::vector<int> out;
        for (const FxElem* elem : ListElems(effect, 0))
            if (elem->sequence != 0)
                out.push_back(elem->sequence);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Both ends count: Range(8, 12) gives 8, 9, 10, 11 and 12.
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> out;
        for (int i = first; i <= last; ++i)
            out.push_back(i);
        return out;
    }
};

// Loop n begins at 1000 + 10n. Up to 128 ms the whole span is replayed, even loops whose elements
// would already be dead. Beyond that, replay starts at the update's end less the life and 1 ms:
// for 129 ms and a life of 50, 1129 - 51 = 1078, so loop 8 at 1080 is the first. A loop falling on
// the update's end is included: the last row ends at 2000 and expects loop 100.
TEST_F(FxEmitTest, AnUpdateLongerThan128MsReplaysOnlyWhatCanStillBeAlive)
{
    const struct
    {
        int duration, life, count;
        std::vector<int> sequences;
    } cases[] = {
        {128, 50, FX_LOOP_FOREVER, Range(1, 12)}, // every loop of 1010 ... 1120
        {129, 50, FX_LOOP_FOREVER, Range(8, 12)}, // the last 51 ms: from 1078
        {129, 100, FX_LOOP_FOREVER, Range(3, 12)},
        {129, 128, FX_LOOP_FOREVER, Range(1, 12)},   // the stabilise time reaches the update's length
        {128, 50, 5, Range(1, 4)},                   // loops 0 to C - 1 only
        {1000, 10, FX_LOOP_FOREVER, Range(99, 100)}, // the last 11 ms: from 1989
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/loop");
        def.LoopingLife(100000);
        def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 10, c.count).lifeSpanMsec = {c.life, 0};
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 1000));
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(ListElems(effect, 0).size(), 1u); // loop 0
        // The distances are both 0 and the frames still, so time alone decides which loops appear.
        FX_ProcessLooping(system_, effect, 0, 1, &kStill, &kStill, 1000, 1000, 1000 + c.duration, 0.0f, 0.0f);
        EXPECT_EQ(LaterLoops(effect), c.sequences) << c.duration << " " << c.life << " " << c.count;
        // A replayed element keeps its own loop's time as its begin, not the time of the update
        // that made it.
        for (FxElem* elem : ListElems(effect, 0))
            EXPECT_EQ(elem->msecBegin, 1000 + 10 * elem->sequence);
    }
}

// The count is the base plus a drawn part of at most the amplitude: 3 and 4 give 3 to 7, while 3
// and 0 give 3 whatever the seed.
TEST_F(FxEmitTest, AOneShotWithoutAmplitudeSpawnsExactlyItsBaseCount)
{
    TestEffectDef fixed("test/fixed");
    fixed.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 3, 0);
    TestEffectDef ranged("test/ranged");
    ranged.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD, 3, 4);
    FxEffect* effect = UniqueHandleToEffect(SpawnAt(fixed.Def(), 0));
    ASSERT_NE(effect, nullptr);
    std::set<size_t> rangedCounts;
    for (int seed = 0; seed < 479; seed += 13)
    {
        // Without emptying the effect before each trigger, the counts would add up from one
        // trigger to the next.
        FX_RemoveAllEffectElems(system_, effect);
        effect->randomSeed = (uint16_t)seed;
        effect->def = fixed.Def();
        FX_TriggerOneShot(system_, effect, 0, 1, &kStill, 0);
        EXPECT_EQ(ListElems(effect, 0).size(), 3u) << seed;

        FX_RemoveAllEffectElems(system_, effect);
        // Pointing the same effect at the other definition draws both counts from the same seed.
        effect->def = ranged.Def();
        FX_TriggerOneShot(system_, effect, 0, 1, &kStill, 0);
        const size_t count = ListElems(effect, 0).size();
        EXPECT_GE(count, 3u) << seed;
        EXPECT_LE(count, 7u) << seed;
        rangedCounts.insert(count);
        // Sequences 0 to n - 1.
        std::vector<FxElem*> elems = ListElems(effect, 0);
        std::set<int> sequences;
        for (FxElem* elem : elems)
            sequences.insert(elem->sequence);
        // The set drops duplicates, so a size equal to the count and a highest value of count - 1
        // together leave 0 to count - 1, each once.
        EXPECT_EQ((int)sequences.size(), (int)count);
        EXPECT_EQ(*sequences.rbegin(), (int)count - 1);
    }
    // The bounds above would also hold if the amplitude were ignored and the count stayed at 3;
    // this check would not.
    EXPECT_GT(rangedCounts.size(), 1u); // the table decides
}

// Points sit at multiples of splitDist measured from distance 0, not from d0: going from 5 to 31
// lays 10, 20 and 30, not 15 and 25.
TEST_F(FxEmitTest, TrailPointsAreLaidEverySplitDistanceAndNotOnTheUpdatesEnd)
{
    const struct
    {
        float d0, d1;
        std::vector<float> dists;
    } cases[] = {
        {0.0f, 30.0f, {10.0f, 20.0f}},  // 30 falls on d1: the next update's
        {10.0f, 35.0f, {20.0f, 30.0f}}, // from an exact multiple, one whole split later
        {5.0f, 30.0f, {10.0f, 20.0f}},
        {5.0f, 31.0f, {10.0f, 20.0f, 30.0f}},
        {0.0f, 9.0f, {}},
        {12.0f, 12.0f, {}},
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/trail");
        // The definition holds only this local's address, so the spawn and the update must both
        // run within the same pass of the loop.
        FxTrailDef trailDef{};
        trailDef.splitDist = 10;
        def.AddLooping(FX_ELEM_TYPE_TRAIL).trailDef = &trailDef;
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0));
        ASSERT_NE(effect, nullptr);
        FxTrail* trail = FX_TrailFromHandle(system_, effect->firstTrailHandle);
        // Points laid by the spawn itself come first in the list; the update's are read from this
        // index on.
        const size_t start = TrailPoints(trail).size();

        FX_ProcessLooping(system_, effect, 0, 1, &kStill, &kStill, 0, 0, 100, c.d0, c.d1);
        const std::vector<FxTrailElem*> points = TrailPoints(trail);
        // Stops before the indexing below if the counts differ. A row with d0 equal to d1 expects
        // no points, so the division by their difference is not reached.
        ASSERT_EQ(points.size() - start, c.dists.size()) << c.d0 << " " << c.d1;
        for (size_t i = 0; i < c.dists.size(); ++i)
        {
            const FxTrailElem* point = points[start + i];
            EXPECT_NEAR(point->spawnDist, c.dists[i], 1e-4f) << c.d0 << " " << c.d1;
            // The time follows the distance through the update.
            EXPECT_EQ(point->msecBegin, (int)(100.0f * (point->spawnDist - c.d0) / (c.d1 - c.d0) + 1e-3f));
        }
    }
}

// The residual is the distance since the last emission in 256ths of the spacing, rounded to the
// nearest and kept in a byte. With spacing 100, a residual of 192 means 75 already covered, so the
// next emission comes after 25; a move of 30 ends 5 past it, and 0.05 * 256 = 12.8 is kept as 13.
TEST_F(FxEmitTest, AnElementEmitsEverySpacingAndCarriesTheRestAsItsResidual)
{
    TestEffectDef emitted("test/emitted");
    emitted.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    const struct
    {
        unsigned char residual;
        float moved;
        unsigned char residualAfter;
        std::vector<float> emittedAt;
    } cases[] = {
        {0, 0.0f, 0, {}}, // still: nothing, residual kept
        {77, 0.0f, 77, {}},
        {0, 50.0f, 128, {}},   // less than a spacing only grows the residual
        {128, 40.0f, 230, {}}, // 50 behind the start, 90 past the last emission
        {0, 99.9f, 0, {}},     // 256 in 1/256 of the spacing wraps to 0
        {0, 250.0f, 128, {100.0f, 200.0f}},
        {192, 30.0f, 13, {25.0f}}, // the previous emission 75 behind the start
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/emitter");
        FxElemDef& elem = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        // A zero amplitude fixes the spacing at 100, whatever random seed the update carries.
        elem.emitDist = {100.0f, 0.0f};
        elem.effectEmitted.handle = emitted.Def();
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0));
        ASSERT_NE(effect, nullptr);
        // The ring already holds the emitter's own effect; emitted ones follow it in order along
        // the path.
        const size_t before = RingEffects().size();

        FxUpdateElem update{};
        update.effect = effect;
        update.elemIndex = 0;
        update.randomSeed = 100;
        update.msecUpdateBegin = 0;
        update.msecUpdateEnd = 100;
        FxSpatialFrame begin = kStill;
        FxSpatialFrame end = kStill;
        // Starting away from the origin shows that emissions are placed relative to the path's
        // start.
        begin.origin[0] = 1000.0f;
        end.origin[0] = 1000.0f + c.moved;
        EXPECT_EQ(FX_ProcessEmitting(system_, &update, c.residual, &begin, &end), c.residualAfter)
            << (int)c.residual << " " << c.moved;

        const std::vector<FxEffect*> ring = RingEffects();
        ASSERT_EQ(ring.size() - before, c.emittedAt.size()) << (int)c.residual << " " << c.moved;
        for (size_t i = 0; i < c.emittedAt.size(); ++i)
        {
            const FxEffect* spawned = ring[before + i];
            EXPECT_EQ(spawned->def, emitted.Def());
            EXPECT_NEAR(spawned->frameAtSpawn.origin[0], 1000.0f + c.emittedAt[i], 1e-3f);
            // Times round down: in a move of 30, the emission at 25 comes at 83 ms, not 83.3.
            EXPECT_EQ(spawned->msecBegin, (int)std::floor(100.0f * c.emittedAt[i] / c.moved));
            EXPECT_EQ(spawned->owner, effect->owner); // owned by the family's top
            EXPECT_EQ(RefCount(spawned), 1u);         // its sprite; the spawn's reference is gone
        }
    }
}

// A step of 0 would never reach the end of a span, so each routine must take it as nothing to
// emit. The order of the definitions matters: the looping sprite is 0, the trail 1 and the emitter
// 2, which the ranges and elemIndex below rely on.
TEST_F(FxEmitTest, HandBuiltDefinitionsWithoutSpacingsSpawnNothingInsteadOfLoopingForEver)
{
    TestEffectDef emitted("test/emitted");
    TestEffectDef def("test/unspaced");
    FxElemDef& loop = def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 0, 5);
    // The life outlasts the 1000 ms update, so the cut-off for long updates cannot be what keeps
    // the loops from appearing.
    loop.lifeSpanMsec = {100000, 0};
    FxTrailDef trailDef{}; // splitDist 0
    def.AddLooping(FX_ELEM_TYPE_TRAIL).trailDef = &trailDef;
    FxElemDef& emitter = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    emitter.effectEmitted.handle = emitted.Def(); // spacing all 0
    FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 0));
    ASSERT_NE(effect, nullptr);
    const size_t elems = ListElems(effect, 0).size();
    FxTrail* trail = FX_TrailFromHandle(system_, effect->firstTrailHandle);
    const size_t points = TrailPoints(trail).size();

    FX_ProcessLooping(system_, effect, 0, 2, &kStill, &kStill, 0, 0, 1000, 0.0f, 500.0f);
    FX_SpawnAllFutureLooping(system_, effect, 0, 2, &kStill, &kStill, 0, 0);
    EXPECT_EQ(ListElems(effect, 0).size(), elems);
    EXPECT_EQ(TrailPoints(trail).size(), points);

    FxUpdateElem update{};
    update.effect = effect;
    update.elemIndex = 2;
    update.msecUpdateEnd = 100;
    FxSpatialFrame end = kStill;
    end.origin[0] = 50.0f;
    const size_t ring = RingEffects().size();
    // The residual comes back unchanged although the element moved 50 units, just as for an
    // element that stays still.
    EXPECT_EQ(FX_ProcessEmitting(system_, &update, 9, &kStill, &end), 9);
    EXPECT_EQ(RingEffects().size(), ring);
}

TEST_F(FxEmitTest, TheStabiliseTimeIsTheLongestLifeOfAnElementAndWhatItLeaves)
{
    TestEffectDef child("test/child");
    child.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).lifeSpanMsec = {300, 0};

    TestEffectDef runs("test/runs");
    // The child starts along with its runner, so the longer of 100 and 300 counts, not their sum.
    FxElemDef& runner = runs.AddOneShot(FX_ELEM_TYPE_RUNNER);
    runner.lifeSpanMsec = {100, 0};
    runner.visualCount = 1;
    runner.visuals.instance.effectDef.handle = child.Def();

    TestEffectDef dies("test/dies");
    // Amplitudes count in full and the child starts at the death: 5 + 5 of delay, 100 + 20 of life
    // and the child's 300 make 430.
    FxElemDef& dying = dies.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    dying.lifeSpanMsec = {100, 20};
    dying.spawnDelayMsec = {5, 5};
    dying.effectOnDeath.handle = child.Def();

    TestEffectDef loops("test/loops");
    // The last of the 4 loops begins at 3 * 50 = 150 and lives 100, hence 250.
    loops.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 50, 4).lifeSpanMsec = {100, 0};

    // An effect that emits itself, and a runner of itself: the walk must end.
    TestEffectDef self("test/self");
    // A cycle has no longest life of its own, so the expected result is the cap of 1000, although
    // each element lives only 10 ms.
    FxElemDef& selfElem = self.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    selfElem.lifeSpanMsec = {10, 0};
    selfElem.effectEmitted.handle = self.Def();
    self.Def();
    TestEffectDef selfRunner("test/self_runner");
    FxElemDef& selfRun = selfRunner.AddOneShot(FX_ELEM_TYPE_RUNNER);
    selfRun.lifeSpanMsec = {10, 0};
    selfRun.visualCount = 1;
    selfRun.visuals.instance.effectDef.handle = selfRunner.Def();
    selfRunner.Def();

    const struct
    {
        const FxEffectDef* def;
        int cap, expected;
    } cases[] = {
        {child.Def(), 1000, 300},       {runs.Def(), 1000, 300},  {dies.Def(), 1000, 430},
        {dies.Def(), 200, 200},         {loops.Def(), 1000, 250}, {self.Def(), 1000, 1000},
        {selfRunner.Def(), 1000, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FX_LimitStabilizeTimeForEffectDef_Recurse(c.def, c.cap), c.expected)
            << c.def->name << " " << c.cap;
}
} // namespace
