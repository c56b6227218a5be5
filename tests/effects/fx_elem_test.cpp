// One element's update: when it begins and dies, what it leaves at its death, motion that does not
// depend on how time is cut into updates, the wind by altitude, and a trail point's base velocity.
#include "tests/effects/fx_spawn_fixture.h"
#include "tests/effects/fx_test_defs.h"

#include "anim/xmodel.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "effects/fx_wind.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"

#include <cmath>
#include <cstring>

namespace
{
class FxElemTest : public FxSpawnFixture
{
  protected:
    void TearDown() override
    {
        FX_WindInfo still{};
        still.hiWindAltitude = 1.0f;
        FX_SetGlobalWind(still);
        FxSpawnFixture::TearDown();
    }

    // Spawns the definition's one-shot element at time 0 from the origin and answers it.
    FxElem* SpawnElem(const FxEffectDef* def)
    {
        SpawnAt(def, 0);
        effect_ = RingEffects().at(0);
        const std::vector<FxElem*> elems = ListElems(effect_, 0);
        return elems.empty() ? nullptr : elems[0];
    }
    // The live effects of the ring that play the definition.
    std::vector<FxEffect*> EffectsOf(const FxEffectDef* def) const
    {
        std::vector<FxEffect*> out;
        for (FxEffect* e : RingEffects())
            if (e->def == def)
                out.push_back(e);
        return out;
    }

    FxEffect* effect_ = nullptr;
};

// Two samples of a constant world velocity: over a life of 1000 ms the element moves c units a millisecond.
struct ConstantWorldVelocity
{
    explicit ConstantWorldVelocity(float x)
    {
        std::memset(samples, 0, sizeof(samples));
        samples[0].world.velocity.base[0] = x;
        samples[1].world.velocity.base[0] = x;
    }
    FxElemVelStateSample samples[2];
};

TEST_F(FxElemTest, AnUpdateEndingBeforeOrAtTheElementsBeginLeavesItUntouched)
{
    ConstantWorldVelocity vel(0.1f);
    TestEffectDef def;
    FxElemDef& e = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    e.spawnDelayMsec = {100, 0};
    e.flags = FX_ELEM_USE_VELOCITY_WORLD;
    e.velIntervalCount = 1;
    e.velSamples = vel.samples;
    FxElem* elem = SpawnElem(def.Def());
    ASSERT_NE(elem, nullptr);
    ASSERT_EQ(elem->msecBegin, 100);
    for (int end : {50, 99, 100})
    {
        SCOPED_TRACE(end);
        EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, end), FX_UPDATE_KEEP);
        EXPECT_EQ(elem->origin[0], 0.0f);
        EXPECT_EQ(elem->atRestFraction, 255);
    }
    // From its begin it moves; the range before it counts for nothing.
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 200), FX_UPDATE_KEEP);
    EXPECT_NEAR(elem->origin[0], 10.0f, 1e-4f);
}

TEST_F(FxElemTest, DeathWithoutEmissionDoesNotMoveAndItsEffectStartsAtTheUpdatesStart)
{
    ConstantWorldVelocity vel(0.1f);
    TestEffectDef death("test/death");
    FxEffectDef* deathDef = death.Def();
    TestEffectDef def;
    FxElemDef& e = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    e.flags = FX_ELEM_USE_VELOCITY_WORLD;
    e.velIntervalCount = 1;
    e.velSamples = vel.samples;
    e.effectOnDeath.handle = deathDef;
    FxElem* elem = SpawnElem(def.Def());
    ASSERT_NE(elem, nullptr);
    ASSERT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 900), FX_UPDATE_KEEP);
    ASSERT_NEAR(elem->origin[0], 90.0f, 1e-3f);
    const float before = elem->origin[0];

    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 900, 1100), FX_UPDATE_REMOVE);
    EXPECT_EQ(elem->origin[0], before);
    const std::vector<FxEffect*> deaths = EffectsOf(deathDef);
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0]->msecBegin, 900);
    EXPECT_EQ(deaths[0]->frameAtSpawn.origin[0], before);
    EXPECT_EQ(deaths[0]->owner, effect_->owner);
    EXPECT_EQ(RefCount(deaths[0]), 0u); // the spawner's reference is released at once
}

TEST_F(FxElemTest, AnElementWithAnEmittedEffectMovesAndEmitsUpToItsEndBeforeDying)
{
    ConstantWorldVelocity vel(0.1f);
    TestEffectDef emitted("test/emitted");
    FxEffectDef* emittedDef = emitted.Def();
    TestEffectDef death("test/death");
    FxEffectDef* deathDef = death.Def();
    TestEffectDef def;
    FxElemDef& e = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    e.flags = FX_ELEM_USE_VELOCITY_WORLD;
    e.velIntervalCount = 1;
    e.velSamples = vel.samples;
    e.effectOnDeath.handle = deathDef;
    e.effectEmitted.handle = emittedDef;
    e.emitDist = {4.0f, 0.0f};
    FxElem* elem = SpawnElem(def.Def());
    ASSERT_NE(elem, nullptr);
    ASSERT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 900), FX_UPDATE_KEEP);
    const size_t emittedBefore = EffectsOf(emittedDef).size();
    EXPECT_EQ(emittedBefore, 22u); // 90 units at one every 4

    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 900, 1100), FX_UPDATE_REMOVE);
    // It moved on to 100 at its end of life and emitted along those last 10 units.
    EXPECT_NEAR(elem->origin[0], 100.0f, 1e-3f);
    const std::vector<FxEffect*> emittedAll = EffectsOf(emittedDef);
    EXPECT_EQ(emittedAll.size(), 25u);
    for (FxEffect* fx : emittedAll)
    {
        EXPECT_LE(fx->msecBegin, 1000);
        EXPECT_LE(fx->frameAtSpawn.origin[0], 100.0f);
    }
    const std::vector<FxEffect*> deaths = EffectsOf(deathDef);
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0]->msecBegin, 900);
    EXPECT_EQ(deaths[0]->frameAtSpawn.origin[0], elem->origin[0]);
}

TEST_F(FxElemTest, ALifeEndingExactlyAtTheUpdatesEndDiesThere)
{
    TestEffectDef def;
    def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    FxElem* elem = SpawnElem(def.Def());
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 999), FX_UPDATE_KEEP);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 999, 1000), FX_UPDATE_REMOVE);
}

TEST_F(FxElemTest, APhysicsDrivenModelIsLeftToPhysicsAndDiesWhereItsObjectIs)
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
    TestEffectDef death("test/death");
    FxEffectDef* deathDef = death.Def();
    TestEffectDef def("test/debris");
    FxElemDef& e = def.AddOneShot(FX_ELEM_TYPE_MODEL);
    e.flags = FX_ELEM_USE_MODEL_PHYSICS;
    e.velSamples = velocity;
    e.visSamples = visual;
    e.visualCount = 1;
    e.visuals.instance.model = &model;
    e.effectOnDeath.handle = deathDef;
    SpawnAt(def.Def(), 0, 40.0f);
    effect_ = RingEffects().at(0);
    const std::vector<FxElem*> elems = ListElems(effect_, 1);
    ASSERT_EQ(elems.size(), 1u);
    FxElem* elem = elems[0];
    const int physObjId = elem->physObjId;
    ASSERT_NE(physObjId, 0);
    // Where physics has carried it (nothing steps the object here).
    const float objOrigin[3] = {12.0f, -34.0f, 56.0f};
    Phys_ObjSetPosition(physObjId, objOrigin);

    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 500), FX_UPDATE_KEEP);
    EXPECT_EQ(elem->physObjId, physObjId);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 500, 1000), FX_UPDATE_REMOVE);
    EXPECT_EQ(elem->physObjId, physObjId);
    // Its origin's storage holds the object's id, so the death effect takes the object's position.
    const std::vector<FxEffect*> deaths = EffectsOf(deathDef);
    ASSERT_EQ(deaths.size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deaths[0]->frameAtSpawn.origin[i], objOrigin[i]) << i;
    Phys_ResetForTest();
}

// A graph of three intervals with local and world parts, base velocity and gravity: positions after one
// update over [t0, t2] and after two over [t0, t1] and [t1, t2] agree.
class FxElemMotionTest : public FxElemTest
{
  protected:
    void SetUp() override
    {
        FxElemTest::SetUp();
        const float local[4][3] = {
            {0.05f, 0.0f, 0.01f}, {0.02f, 0.03f, 0.0f}, {-0.04f, 0.01f, 0.02f}, {0.0f, -0.02f, 0.05f}};
        const float world[4][3] = {
            {0.0f, 0.02f, 0.0f}, {0.01f, 0.0f, -0.03f}, {0.03f, 0.01f, 0.0f}, {-0.01f, 0.04f, 0.02f}};
        std::memset(samples_, 0, sizeof(samples_));
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
            {
                samples_[k].local.velocity.base[i] = local[k][i];
                samples_[k].local.velocity.amplitude[i] = 0.01f;
                samples_[k].world.velocity.base[i] = world[k][i];
                samples_[k].world.velocity.amplitude[i] = -0.02f;
            }
        // The displacement to each sample: half the sum of each earlier interval's end velocities.
        for (int k = 1; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
            {
                FxElemVelStateInFrame* parts[2][2] = {{&samples_[k].local, &samples_[k - 1].local},
                                                      {&samples_[k].world, &samples_[k - 1].world}};
                for (auto& p : parts)
                {
                    p[0]->totalDelta.base[i] =
                        p[1]->totalDelta.base[i] + 0.5f * (p[1]->velocity.base[i] + p[0]->velocity.base[i]);
                    p[0]->totalDelta.amplitude[i] =
                        p[1]->totalDelta.amplitude[i] +
                        0.5f * (p[1]->velocity.amplitude[i] + p[0]->velocity.amplitude[i]);
                }
            }
        FxElemDef& e = def_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        e.flags = FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_USE_VELOCITY_WORLD | FX_ELEM_USE_BASE_VELOCITY |
                  FX_ELEM_RUN_RELATIVE_TO_SPAWN;
        e.velIntervalCount = 3;
        e.velSamples = samples_;
        e.gravity = {0.5f, 0.25f};
        e.lifeSpanMsec = {1200, 0};
        const float origin[3] = {10.0f, 20.0f, 30.0f};
        // A turned spawn frame, so that the local graph is not the world one.
        const float axis[3][3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        FX_SpawnOrientedEffect(0, def_.Def(), 0, origin, axis, FX_MARK_ENT_NONE);
        effect_ = RingEffects().at(0);
        elem_ = ListElems(effect_, 0).at(0);
        elem_->baseVel[0] = 30.0f;
        elem_->baseVel[2] = 100.0f;
    }
    FxElem Run(std::initializer_list<int> times)
    {
        FxElem copy = *elem_;
        int begin = *times.begin();
        for (int t : times)
        {
            if (t == begin)
                continue;
            EXPECT_EQ(FX_UpdateElement(system_, effect_, &copy, begin, t), FX_UPDATE_KEEP);
            begin = t;
        }
        return copy;
    }

    TestEffectDef def_;
    FxElemVelStateSample samples_[4];
    FxElem* elem_ = nullptr;
};

TEST_F(FxElemMotionTest, SplittingAnUpdateGivesTheSamePositionAndBaseVelocity)
{
    struct Case
    {
        int t0, t1, t2;
    } cases[] = {
        {0, 100, 300},   // within the first interval
        {0, 400, 1000},  // split on a sample
        {150, 500, 950}, // across samples on both sides
        {350, 420, 1150},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t1);
        const FxElem whole = Run({c.t0, c.t2});
        const FxElem split = Run({c.t0, c.t1, c.t2});
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(whole.origin[i], split.origin[i], 2e-3f) << i;
            EXPECT_NEAR(whole.baseVel[i], split.baseVel[i], 1e-3f) << i;
        }
    }
}

TEST_F(FxElemMotionTest, GravityIs800UnitsPerSecondSquaredTimesTheDrawnFactor)
{
    elem_->baseVel[0] = elem_->baseVel[1] = elem_->baseVel[2] = 0.0f;
    def_.Def()->elemDefs[0].flags = FX_ELEM_USE_BASE_VELOCITY | FX_ELEM_RUN_RELATIVE_TO_SPAWN;
    const int seed = FX_ElemRandomSeed(effect_->randomSeed, elem_->msecBegin, elem_->sequence);
    const float g = 0.5f + 0.25f * fx_randomTable[seed + FX_RAND_GRAVITY];
    const FxElem after = Run({0, 500});
    EXPECT_NEAR(after.baseVel[2], -400.0f * g, 1e-3f);
    // In the spawn frame, whose up is the world's.
    EXPECT_NEAR(after.origin[2], -100.0f * g, 1e-3f);
    EXPECT_NEAR(after.origin[0], 0.0f, 1e-4f);
    EXPECT_NEAR(after.origin[1], 0.0f, 1e-4f);
}

TEST_F(FxElemMotionTest, TheGraphsIntegrateToTheirTotalDisplacement)
{
    // World graph alone, a whole life in one update: L times the last sample's displacement.
    FxElemDef& e = def_.Def()->elemDefs[0];
    e.flags = FX_ELEM_USE_VELOCITY_WORLD;
    const int seed = FX_ElemRandomSeed(effect_->randomSeed, elem_->msecBegin, elem_->sequence);
    FxUpdateElem update{};
    update.effect = effect_;
    update.elemIndex = 0;
    update.randomSeed = seed;
    update.msecLifeSpan = 1200.0f;
    FX_GetOrientation(&e, &effect_->frameAtSpawn, &effect_->frameNow, seed, &update.orient);
    float posLocal[3] = {0.0f, 0.0f, 0.0f};
    float posWorld[3];
    FX_IntegrateVelocity(&update, 0.0f, 1.0f, posLocal, posWorld);
    for (int i = 0; i < 3; ++i)
    {
        const float r = fx_randomTable[seed + i];
        const float total =
            samples_[3].world.totalDelta.base[i] + r * samples_[3].world.totalDelta.amplitude[i];
        EXPECT_NEAR(posWorld[i] - update.orient.origin[i], 1200.0f * total, 1e-3f) << i;
    }
}

TEST_F(FxElemTest, WindBlowsByAltitude)
{
    TestEffectDef def;
    FxElemDef& e = def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    e.windInfluence = 2.0f;
    SpawnAt(def.Def(), 0);
    FxUpdateElem update{};
    update.effect = RingEffects().at(0);
    struct Case
    {
        float low, high, z;
        float strength; // the share of the wind vector that blows
    } cases[] = {
        {100.0f, 200.0f, 50.0f, 0.25f},    // below the low altitude
        {100.0f, 200.0f, 100.0f, 0.25f},   // at it
        {100.0f, 200.0f, 150.0f, 0.4375f}, // half way: 0.25 * 0.75 + 0.25
        {100.0f, 200.0f, 250.0f, 1.0f},    // above the high one
        {100.0f, 100.00005f, 50.0f, 1.0f}, // altitudes within 0.0001: always the whole wind
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        FX_WindInfo wind{{10.0f, -20.0f, 0.0f}, c.low, c.high, 0.25f};
        FX_SetGlobalWind(wind);
        update.posWorld[0] = update.posWorld[1] = 0.0f;
        update.posWorld[2] = c.z;
        FX_NextElementPosition_ApplyWind(&update, 0.5f);
        EXPECT_NEAR(update.posWorld[0], 10.0f * c.strength, 1e-5f);
        EXPECT_NEAR(update.posWorld[1], -20.0f * c.strength, 1e-5f);
        EXPECT_EQ(update.posWorld[2], c.z);
    }
    // Too small an influence feels nothing.
    def.Def()->elemDefs[0].windInfluence = 0.000009f;
    update.posWorld[0] = 0.0f;
    FX_NextElementPosition_ApplyWind(&update, 0.5f);
    EXPECT_EQ(update.posWorld[0], 0.0f);
}

// Trail points: hand-built, as the trail update walks them.
class FxTrailElemTest : public FxElemTest
{
  protected:
    void SetUp() override
    {
        FxElemTest::SetUp();
        def_.AddOneShot(FX_ELEM_TYPE_TRAIL);
        SpawnAt(def_.Def(), 0);
        elemDef_ = &def_.Def()->elemDefs[0];
        effect_ = RingEffects().at(0);
        trail_.defIndex = 0;
        point_.msecBegin = 0;
        point_.sequence = 3;
    }
    float Gravity() const
    {
        const int seed = FX_ElemRandomSeed(effect_->randomSeed, point_.msecBegin, point_.sequence);
        return FX_FloatRangeAt(elemDef_->gravity, seed + FX_RAND_GRAVITY);
    }

    TestEffectDef def_;
    FxElemDef* elemDef_ = nullptr;
    FxTrail trail_{};
    FxTrailElem point_{};
};

TEST_F(FxTrailElemTest, BaseVelocityIsKeptInThousandthsAndClamped)
{
    elemDef_->flags = FX_ELEM_USE_BASE_VELOCITY;
    struct Case
    {
        int16_t before;
        float gravity; // of the definition; the update lasts 100 ms
        int16_t after;
    } cases[] = {
        {0, 0.010005f, -800},   // 800 * 0.010005 * 0.1 = 0.8004 units a second down
        {1000, 0.000004f, 999}, // 1 - 0.00032: truncated to the thousandth
        {-32768, 1.0f, -32768}, // clamped below
        {32767, -1.0f, 32767},  // and above
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        elemDef_->gravity = {c.gravity, 0.0f};
        point_.baseVelZ = c.before;
        point_.origin[2] = 0.0f;
        EXPECT_EQ(FX_UpdateTrailElement(system_, effect_, &trail_, &point_, 100, 200), FX_UPDATE_KEEP);
        EXPECT_EQ(point_.baseVelZ, c.after);
    }
    // It moved by the velocity it had: 1 unit a second for 0.1 s, less the gravity's half.
    elemDef_->gravity = {0.0f, 0.0f};
    point_.baseVelZ = 1000;
    point_.origin[2] = 0.0f;
    FX_UpdateTrailElement(system_, effect_, &trail_, &point_, 100, 200);
    EXPECT_NEAR(point_.origin[2], 0.1f, 1e-6f);
}

TEST_F(FxTrailElemTest, APointPastItsLifeGoesAtOnceOrOneUpdateLaterWithAnEmittedEffect)
{
    TestEffectDef emitted("test/emitted");
    EXPECT_EQ(FX_UpdateTrailElement(system_, effect_, &trail_, &point_, 900, 1000), FX_UPDATE_REMOVE);
    elemDef_->effectEmitted.handle = emitted.Def();
    EXPECT_EQ(FX_UpdateTrailElement(system_, effect_, &trail_, &point_, 900, 1100), FX_UPDATE_KEEP);
    EXPECT_EQ(FX_UpdateTrailElement(system_, effect_, &trail_, &point_, 1100, 1200), FX_UPDATE_REMOVE);
    // A point leaves nothing behind.
    EXPECT_EQ(RingEffects().size(), 1u);
}
} // namespace
