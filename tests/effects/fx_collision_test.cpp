// Colliding elements on a small map: the update's 50 ms steps, bounces within a step, impact effects by
// speed and on death, rest on floors only, and the resting fraction.
#include "tests/effects/fx_spawn_fixture.h"
#include "tests/effects/fx_test_defs.h"

#include "bgame/bg_fire.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "script/scr_memorytree.h"
#include "support/fx_defaults.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
class FxCollisionTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
    }
    void TearDown() override
    {
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        FxSpawnFixture::TearDown();
    }

    static void AddBox(CMB_Description& d, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs);
    }
    // A floor whose top is z 0, and the boxes the test adds.
    static CMB_Description Floor()
    {
        CMB_Description d;
        AddBox(d, -1000.0f, -1000.0f, -16.0f, 1000.0f, 1000.0f, 0.0f);
        return d;
    }
    void Load(const CMB_Description& d)
    {
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
    }

    // A colliding element moved by its base velocity alone, in world space.
    FxElemDef& ElemDef(float gravity, float reflection)
    {
        FxElemDef& e = def_->AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        e.flags = FX_ELEM_USE_COLLISION | FX_ELEM_USE_BASE_VELOCITY;
        e.gravity = {gravity, 0.0f};
        e.reflectionFactor = {reflection, 0.0f};
        e.effectOnImpact.handle = impactDef_;
        return e;
    }
    FxElem* Spawn(float x, float y, float z, float vx, float vy, float vz)
    {
        const float origin[3] = {x, y, z};
        const FxEffectDef* def = def_->Def();
        FX_SpawnOrientedEffect(0, def, 0, origin, kAxis, FX_MARK_ENT_NONE);
        effect_ = nullptr;
        for (FxEffect* e : RingEffects())
            if (e->def == def && e->firstElemHandle[0] != FX_HANDLE_NONE)
                effect_ = e;
        EXPECT_NE(effect_, nullptr);
        if (!effect_)
            return nullptr;
        FxElem* elem = ListElems(effect_, 0).at(0);
        elem->baseVel[0] = vx;
        elem->baseVel[1] = vy;
        elem->baseVel[2] = vz;
        return elem;
    }
    std::vector<FxEffect*> Impacts() const
    {
        std::vector<FxEffect*> out;
        for (FxEffect* e : RingEffects())
            if (e->def == impactDef_)
                out.push_back(e);
        return out;
    }
    // Clears the effects and the element definition for the next case of a table.
    void NextCase()
    {
        FX_KillAllEffects(0);
        FX_RunGarbageCollectionAndPrioritySort(system_);
        // The killed effects' slots still name the old definition, so it lives on to the test's end.
        defs_.push_back(std::make_unique<TestEffectDef>());
        def_ = defs_.back().get();
    }

    std::unique_ptr<CMB_Map> map_;
    TestEffectDef impact_{"test/impact"};
    const FxEffectDef* impactDef_ = impact_.Def();
    std::vector<std::unique_ptr<TestEffectDef>> defs_;
    TestEffectDef* def_ = defs_.emplace_back(std::make_unique<TestEffectDef>()).get();
    FxEffect* effect_ = nullptr;
};

// Thrown up and forward under gravity: 1000 units a second each way, 800 units a second squared.
float ArcZ(float sec)
{
    return 10.0f + 1000.0f * sec - 400.0f * sec * sec;
}

TEST_F(FxCollisionTest, UpdatesAreTracedInStepsOf50msAndTheRest)
{
    struct Case
    {
        int msec;               // the update's length
        std::vector<int> steps; // the step ends it is traced in
        float pillarX;          // a thin pillar there, between the single chord and the steps' chords
    } cases[] = {
        {120, {50, 100, 120}, 60.0f},
        {100, {50, 100}, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.msec);
        const float sec = 0.001f * (float)c.msec;
        const float single = 10.0f + (ArcZ(sec) - 10.0f) * (c.pillarX / (float)c.msec);
        const float tPillar = 0.001f * c.pillarX;
        float stepped = 0.0f;
        int prev = 0;
        for (int end : c.steps)
        {
            const float a = 0.001f * (float)prev;
            const float b = 0.001f * (float)end;
            if (tPillar >= a && tPillar <= b && stepped == 0.0f)
                stepped = ArcZ(a) + (ArcZ(b) - ArcZ(a)) * ((tPillar - a) / (b - a));
            prev = end;
        }
        ASSERT_GT(stepped - single, 0.8f);
        const float top = 0.5f * (single + stepped);
        CMB_Description d = Floor();
        AddBox(d, c.pillarX, -50.0f, 0.0f, c.pillarX + 0.2f, 50.0f, top);
        Load(d);
        // One trace over the whole update would stop at the pillar.
        trace_t tr{};
        const float start[3] = {0.0f, 0.0f, 10.0f};
        const float end[3] = {(float)c.msec, 0.0f, ArcZ(sec)};
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        CM_BoxTrace(&tr, start, end, zero, zero, 0, 0x811);
        ASSERT_LT(tr.fraction, 1.0f);

        ElemDef(1.0f, 0.5f);
        FxElem* elem = Spawn(0.0f, 0.0f, 10.0f, 1000.0f, 0.0f, 1000.0f);
        EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, c.msec), FX_UPDATE_KEEP);
        EXPECT_TRUE(Impacts().empty());
        EXPECT_NEAR(elem->origin[0], (float)c.msec, 1e-3f);
        EXPECT_NEAR(elem->origin[2], ArcZ(sec), 1e-3f);
        EXPECT_NEAR(elem->baseVel[2], 1000.0f - 800.0f * sec, 1e-3f);

        NextCase();
        CM_Shutdown();
        map_.reset();
    }
}

TEST_F(FxCollisionTest, AnElementBouncesSeveralTimesInOneStep)
{
    // A gap of 10 between the floor and a ceiling, crossed in 10 ms.
    CMB_Description d = Floor();
    AddBox(d, -1000.0f, -1000.0f, 10.0f, 1000.0f, 1000.0f, 20.0f);
    Load(d);
    ElemDef(0.0f, 1.0f);
    FxElem* elem = Spawn(0.0f, 0.0f, 5.0f, 0.0f, 0.0f, -1000.0f);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 50), FX_UPDATE_KEEP);
    const std::vector<FxEffect*> impacts = Impacts();
    ASSERT_GE(impacts.size(), 3u);
    EXPECT_LE(impacts.size(), 6u);
    std::vector<int> times;
    for (FxEffect* e : impacts)
        times.push_back(e->msecBegin);
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]);
    EXPECT_LT(times.back(), 50);
    // Reflection 1 keeps the speed; the element is still in the gap.
    EXPECT_NEAR(std::fabs(elem->baseVel[2]), 1000.0f, 1e-2f);
    EXPECT_GT(elem->origin[2], 0.0f);
    EXPECT_LT(elem->origin[2], 10.0f);
}

TEST_F(FxCollisionTest, AHitAtAStepsStartStillAdvancesAndBounces)
{
    Load(Floor());
    ElemDef(0.0f, 1.0f);
    // Just above the floor and fast: the trace stops at once.
    FxElem* elem = Spawn(0.0f, 0.0f, 0.05f, 0.0f, 0.0f, -1000.0f);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 50), FX_UPDATE_KEEP);
    const std::vector<FxEffect*> impacts = Impacts();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0]->msecBegin, 0);
    EXPECT_NEAR(elem->baseVel[2], 1000.0f, 1e-2f);
    // Up from the floor for the 49 ms after the impact.
    EXPECT_NEAR(elem->origin[2], 49.0f, 0.2f);
}

TEST_F(FxCollisionTest, ImpactEffectsByDeathAndSpeed)
{
    struct Case
    {
        bool diesOnImpact;
        float speed;
        size_t impacts;
        FxUpdateResult result;
    } cases[] = {
        {false, 0.5f, 0, FX_UPDATE_KEEP}, // |v|^2 0.25: too slow to play one
        {false, 100.0f, 1, FX_UPDATE_KEEP},
        {true, 0.5f, 1, FX_UPDATE_REMOVE}, // dying plays it whatever the speed
        {true, 100.0f, 1, FX_UPDATE_REMOVE},
    };
    Load(Floor());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.diesOnImpact << " " << c.speed);
        FxElemDef& e = ElemDef(0.0f, 0.5f);
        if (c.diesOnImpact)
            e.flags |= FX_ELEM_DIE_ON_TOUCH;
        FxElem* elem = Spawn(0.0f, 0.0f, 0.05f, 0.0f, 0.0f, -c.speed);
        EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 50), c.result);
        const std::vector<FxEffect*> impacts = Impacts();
        ASSERT_EQ(impacts.size(), c.impacts);
        for (FxEffect* fx : impacts)
        {
            EXPECT_EQ(fx->msecBegin, 0);
            EXPECT_NEAR(fx->frameAtSpawn.origin[2], 0.05f, 1e-4f);
            EXPECT_EQ(fx->owner, effect_->owner);
        }
        NextCase();
    }
}

TEST_F(FxCollisionTest, AnImpactFlaggedForFireSetsTheGroundBurningWhereItHits)
{
    Load(Floor());
    // The fire grid over this map, its effects the fallback.
    MT_Init(SCRIPTINSTANCE_SERVER);
    BG_Flame_RegisterDvars();
    DB_ResetRegistryForTest();
    FxDefaults_Add();
    BG_InitFire();
    struct FireScope
    {
        ~FireScope()
        {
            BG_ShutdownFire();
            DB_ResetRegistryForTest();
        }
    } fireScope;

    struct Case
    {
        int flags;
        int burning;
    } cases[] = {{FX_ELEM_DIE_ON_TOUCH, 0}, {FX_ELEM_DIE_ON_TOUCH | FX_ELEM_IMPACT_FIRE, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        BG_ResetFire();
        ElemDef(0.0f, 0.5f).flags |= c.flags;
        FxElem* elem = Spawn(30.0f, 40.0f, 0.05f, 0.0f, 0.0f, -100.0f);
        EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 50), FX_UPDATE_REMOVE);
        int burning = 0;
        for (const _fm_activecell& fire : gFireActiveCells)
        {
            if (fire.index == FIRE_CELL_FREE)
                continue;
            ++burning;
            EXPECT_EQ(fire.pos[0], 30.0f);
            EXPECT_EQ(fire.pos[1], 40.0f);
        }
        EXPECT_EQ(burning, c.burning);
        NextCase();
    }
}

TEST_F(FxCollisionTest, ASlowElementRestsOnAFloorButBouncesOffAWall)
{
    struct Case
    {
        const char* what;
        float start[3];
        float vel[3];
        bool rests;
    } cases[] = {
        {"floor", {0.0f, 0.0f, 0.05f}, {0.0f, 0.0f, -0.5f}, true},
        {"wall", {99.95f, 0.0f, 50.0f}, {0.5f, 0.0f, 0.0f}, false},
    };
    CMB_Description d = Floor();
    AddBox(d, 100.0f, -1000.0f, 0.0f, 116.0f, 1000.0f, 1000.0f);
    Load(d);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ElemDef(0.0f, 1.0f);
        FxElem* elem = Spawn(c.start[0], c.start[1], c.start[2], c.vel[0], c.vel[1], c.vel[2]);
        EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 50), FX_UPDATE_KEEP);
        if (c.rests)
        {
            // At rest from 1 ms, the step's start plus the least advance: ceil(255 / 1000 - 0.25).
            EXPECT_EQ(elem->atRestFraction, 1);
            const float where[3] = {elem->origin[0], elem->origin[1], elem->origin[2]};
            EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 50, 300), FX_UPDATE_KEEP);
            EXPECT_EQ(elem->origin[0], where[0]);
            EXPECT_EQ(elem->origin[2], where[2]);
            EXPECT_EQ(elem->atRestFraction, 1);
        }
        else
        {
            EXPECT_EQ(elem->atRestFraction, 255);
            EXPECT_NEAR(elem->baseVel[0], -0.5f, 1e-5f);
        }
        NextCase();
    }
}

TEST_F(FxCollisionTest, AFallWithReflection0StopsAtTheImpactAndRestsAtTheNextStep)
{
    Load(Floor());
    ElemDef(1.0f, 0.0f);
    FxElem* elem = Spawn(0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 0, 200), FX_UPDATE_KEEP);
    // It reaches the floor after some 35 ms, fast enough to play the impact effect.
    EXPECT_EQ(Impacts().size(), 1u);
    // It hits at 18 ms (a trace is a straight chord), stops dead, and the next prediction's hit at once
    // puts it to rest 1 ms later: ceil(255 * 19 / 1000 - 0.25).
    EXPECT_EQ(elem->atRestFraction, 5);
    EXPECT_GT(elem->origin[2], 0.0f);
    EXPECT_LT(elem->origin[2], 0.5f);
    const float z = elem->origin[2];
    const uint8_t fraction = elem->atRestFraction;
    EXPECT_EQ(FX_UpdateElement(system_, effect_, elem, 200, 400), FX_UPDATE_KEEP);
    EXPECT_EQ(elem->origin[2], z);
    EXPECT_EQ(elem->atRestFraction, fraction);
}

TEST_F(FxCollisionTest, TheRestingFractionIsCeiledAQuarterLow)
{
    FxUpdateElem update{};
    update.msecElemBegin = 100;
    update.msecLifeSpan = 1000.0f;
    struct Case
    {
        float msec;
        float fraction;
    } cases[] = {{100.0f, 0.0f}, {101.0f, 1.0f}, {600.0f, 128.0f}, {1100.0f, 255.0f}, {104.9f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(FX_GetAtRestFraction(&update, c.msec), c.fraction) << c.msec;
}

TEST_F(FxCollisionTest, ATraceHitsWhenItStartsOrStaysInSolidOrStopsShort)
{
    struct Case
    {
        float fraction;
        bool startsolid, allsolid;
        bool hit;
    } cases[] = {
        {1.0f, false, false, false},
        {0.999f, false, false, true},
        {1.0f, true, false, true},
        {1.0f, false, true, true},
    };
    for (const Case& c : cases)
    {
        trace_t tr{};
        tr.fraction = c.fraction;
        tr.startsolid = c.startsolid;
        tr.allsolid = c.allsolid;
        EXPECT_EQ(FX_TraceHitSomething(&tr), c.hit);
    }
}
} // namespace
