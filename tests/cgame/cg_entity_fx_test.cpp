// Loop sounds of entities, one-shot and looping effect entities, and the level's animated primary lights.
#include "cg_snapshot_fixture.h"

#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_sound.h"
#include "core/com_config.h"
#include "effects/effects.h"
#include "effects/fx_system.h"
#include "effects/fx_test_defs.h"
#include "game/g_configstring_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class CgEntityFxTest : public CgSnapshotTest
{
  protected:
    void SetUp() override
    {
        CgSnapshotTest::SetUp();
        // Entity effects play a one-shot sprite; with no effects update it runs until given up.
        effect_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        FX_InitSystem(0);
        cgsArray[0].fxs[0] = effect_.Def();
        cg().time = 10000;
    }
    void TearDown() override
    {
        cgsArray[0].fxs[0] = nullptr;
        FX_ShutdownSystem(0);
        *R_GetBrushModel(1) = {};
        comWorld = savedWorld_;
        CgSnapshotTest::TearDown();
    }

    // Each spawn's start time.
    std::vector<int> Spawns()
    {
        std::vector<int> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "FX_SpawnOrientedEffect")
                out.push_back(std::stoi(com_callTraceArgs[i]));
        return out;
    }
    std::vector<int> Retriggers()
    {
        std::vector<int> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "FX_RetriggerEffect")
                out.push_back(std::stoi(com_callTraceArgs[i]));
        return out;
    }
    // Runs a handler; with `spawnFails` the effects are off, so nothing it spawns starts.
    template <typename Fn> void Run(centity_s& c, Fn handler, bool spawnFails = false)
    {
        if (spawnFails)
            Dvar_SetBool(fx_enable, false);
        handler(0, &c);
        Dvar_SetBool(fx_enable, true);
    }
    // The effect the entity holds ran out: its handle finds nothing any more.
    static void RanOut(const centity_s& c) { UniqueHandleRelease(UniqueHandleToEffect(0, c.pose.fx.effect)); }

    centity_s& Entity(int number, int eType)
    {
        centity_s& c = cent(number);
        c.nextState.number = number;
        c.nextState.eType = eType;
        return c;
    }

    ComWorld savedWorld_ = comWorld;
    TestEffectDef effect_{"test/entity_fx"};
};

TEST_F(CgEntityFxTest, ABrushModelsLoopSoundComesFromTheMiddleOfTheBrush)
{
    SetConfigString(CS_SOUND_ALIASES + 7, "elevator_hum");
    GfxBrushModel& bmodel = *R_GetBrushModel(1);
    bmodel.bounds[0][0] = 0.0f;
    bmodel.bounds[1][0] = 20.0f;
    bmodel.bounds[0][1] = 0.0f;
    bmodel.bounds[1][1] = 40.0f;
    bmodel.bounds[0][2] = -10.0f;
    bmodel.bounds[1][2] = 10.0f;
    centity_s& lift = Entity(20, ET_SCRIPTMOVER);
    lift.nextState.solid = 0xFFFFFF;
    lift.nextState.index.brushmodel = 1;
    lift.nextState.loopSound = {7, 250};
    lift.pose.origin[0] = 100.0f;
    // The sound system's alias tables stand in: each loop sound's fade-in is recorded with its origin.
    static std::vector<std::string> loops;
    loops.clear();
    cg_fadeInSoundAliasByNameHook =
        [](int, int entitynum, const float* origin, int fadeTime, const char* alias)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%d %g %g %g %d %s", entitynum, origin[0], origin[1], origin[2],
                      fadeTime, alias);
        loops.push_back(text);
        return 1;
    };
    struct Unhook
    {
        ~Unhook() { cg_fadeInSoundAliasByNameHook = nullptr; }
    } unhook;
    CG_EntityEffects(0, &lift);
    lift.nextState.solid = 0; // an animated model: from its origin
    CG_EntityEffects(0, &lift);
    lift.nextState.loopSound.soundAlias = 0; // no sound: nothing
    CG_EntityEffects(0, &lift);
    EXPECT_EQ(loops,
              (std::vector<std::string>{"20 110 20 0 250 elevator_hum", "20 100 0 0 250 elevator_hum"}));

    // A client-only entity names its alias itself and picks it once it has one.
    centity_s* fake = CG_Spawn(0);
    ASSERT_NE(fake, nullptr);
    Com_ClearCallTrace();
    CG_FakeEntityEffects(0, fake);
    EXPECT_EQ(Calls("Com_PickSoundAlias"), 0);
    std::strcpy(cg_fakeEntitiesArray[0][fake->nextState.number - CG_MAX_ENTITIES].soundAlias, "wind");
    CG_FakeEntityEffects(0, fake);
    EXPECT_EQ(Calls("Com_PickSoundAlias"), 1);
    CG_ShutdownFakeEntities(0);
}

TEST_F(CgEntityFxTest, AnEffectRestartsOnlyForANewTriggerTime)
{
    centity_s& fx = Entity(21, ET_FX);
    fx.nextState.time2 = 9000;
    Run(fx, CG_Fx);
    const unsigned int first = fx.pose.fx.effect;
    Run(fx, CG_Fx);
    EXPECT_EQ(Spawns(), (std::vector<int>{9000}));
    EXPECT_EQ(fx.pose.fx.triggerTime, 9000);

    fx.nextState.time2 = 9500; // the server triggered it again: the running one is ended at once
    Run(fx, CG_Fx, true);
    EXPECT_EQ(Spawns(), (std::vector<int>{9000, 9500}));
    EXPECT_EQ(Calls("FX_ThroughWithEffect"), 1);
    EXPECT_NE(fx.pose.fx.effect, first);
    // The new one could not be spawned: tried again next frame.
    EXPECT_EQ(fx.pose.fx.triggerTime, 0);
    Run(fx, CG_Fx);
    EXPECT_EQ(Spawns(), (std::vector<int>{9000, 9500, 9500}));
    EXPECT_EQ(fx.pose.fx.triggerTime, 9500);
}

TEST_F(CgEntityFxTest, ALoopEffectCatchesUpEveryMissedPeriodInOneFrame)
{
    centity_s& loop = Entity(22, ET_LOOP_FX);
    loop.nextState.lerp.u.loopFx = {0.0f, 1000};
    Run(loop, CG_LoopFx);
    EXPECT_EQ(Spawns(), (std::vector<int>{10000}));
    EXPECT_EQ(loop.pose.fx.triggerTime, 11000);
    cg().time = 10999;
    Run(loop, CG_LoopFx);
    EXPECT_TRUE(Retriggers().empty());
    cg().time = 13500; // after a pause: 11000, 12000 and 13000 were missed
    Run(loop, CG_LoopFx);
    EXPECT_EQ(Retriggers(), (std::vector<int>{11000, 12000, 13000}));
    EXPECT_EQ(loop.pose.fx.triggerTime, 14000);
    EXPECT_EQ(Spawns().size(), 1u);
}

TEST_F(CgEntityFxTest, ALoopEffectBeyondItsCullDistanceIsLeftAlone)
{
    centity_s& loop = Entity(23, ET_LOOP_FX);
    loop.nextState.lerp.u.loopFx = {100.0f, 500};
    loop.pose.origin[0] = 100.0f; // exactly at the cull distance: culled
    Run(loop, CG_LoopFx);
    EXPECT_TRUE(Spawns().empty());
    cg().predictedPlayerState.origin[0] = 1.0f;
    Run(loop, CG_LoopFx);
    EXPECT_EQ(Spawns(), (std::vector<int>{10000}));
    cg().predictedPlayerState.origin[0] = -50.0f;
    cg().time = 11000;
    Run(loop, CG_LoopFx);
    EXPECT_TRUE(Retriggers().empty());
    // Back in range, the effect ran out meanwhile: it starts again.
    RanOut(loop);
    cg().predictedPlayerState.origin[0] = 50.0f;
    Run(loop, CG_LoopFx);
    EXPECT_EQ(Spawns(), (std::vector<int>{10000, 11000}));
    EXPECT_TRUE(Retriggers().empty());
}

TEST_F(CgEntityFxTest, ALoopEffectWithoutAPositivePeriodPlaysOnce)
{
    for (int period : {0, -40})
    {
        centity_s& loop = Entity(24, ET_LOOP_FX);
        loop.pose.fx = {};
        loop.nextState.lerp.u.loopFx = {0.0f, period};
        Com_ClearCallTrace();
        Run(loop, CG_LoopFx);
        cg().time += 5000;
        Run(loop, CG_LoopFx);
        RanOut(loop);
        Run(loop, CG_LoopFx);
        EXPECT_EQ(Spawns().size(), 1u) << period;
        EXPECT_TRUE(Retriggers().empty()) << period;
    }
}

class CgPrimaryLightTest : public CgEntityFxTest
{
  protected:
    void SetUp() override
    {
        CgEntityFxTest::SetUp();
        lights_[2].dir[0] = 1.0f; // the stored light points back along +x
        lights_[2].origin[0] = 500.0f;
        comWorld.primaryLights = lights_;
        comWorld.primaryLightCount = 3;
        centity_s& c = Entity(25, ET_PRIMARY_LIGHT);
        c.nextState.index.primaryLight = 2;
        c.nextState.lerp.apos.trType = TR_STATIONARY;
        c.nextState.lerp.pos.trType = TR_STATIONARY;
    }
    GfxLight& Light() { return cg().refdef.primaryLights[2]; }
    centity_s& Ent() { return cent(25); }
    // Points the scripted light at yaw degrees (its direction is the opposite of its forward).
    void Aim(float pitch, float yaw)
    {
        Ent().nextState.lerp.apos.trBase[0] = pitch;
        Ent().nextState.lerp.apos.trBase[1] = yaw;
    }
    ComPrimaryLight lights_[3]{};
};

TEST_F(CgPrimaryLightTest, TheRotationLimitFreezesFreesOrConesTheDirection)
{
    Light().dir[0] = 0.0f;
    lights_[2].rotationLimit = 1.0f;
    Aim(0.0f, 90.0f);
    CG_PrimaryLight(0, &Ent());
    EXPECT_EQ(Light().dir[0], 0.0f); // frozen: left as the level set it

    lights_[2].rotationLimit = -1.0f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_NEAR(Light().dir[1], -1.0f, 1e-6f); // free: follows the script
    EXPECT_NEAR(Light().dir[0], 0.0f, 1e-6f);

    // A cosine of 0.5 allows 60 degrees from the stored direction; 90 is pulled back onto the cone on
    // the same side.
    lights_[2].rotationLimit = 0.5f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_NEAR(Light().dir[0], 0.5f, 1e-5f);
    EXPECT_NEAR(Light().dir[1], -std::sqrt(0.75f), 1e-5f);
    EXPECT_NEAR(Light().dir[2], 0.0f, 1e-5f);
    // Within the cone nothing changes.
    Aim(0.0f, 150.0f);
    CG_PrimaryLight(0, &Ent());
    EXPECT_NEAR(Light().dir[0], std::cos(30.0f * 3.14159265f / 180.0f), 1e-5f);
    // Straight against the stored direction there is no side to keep: the light lands on the cone.
    Aim(0.0f, 0.0f);
    CG_PrimaryLight(0, &Ent());
    EXPECT_NEAR(Light().dir[0], 0.5f, 1e-5f);
    EXPECT_NEAR(Light().dir[0] * Light().dir[0] + Light().dir[1] * Light().dir[1] +
                    Light().dir[2] * Light().dir[2],
                1.0f, 1e-5f);
}

TEST_F(CgPrimaryLightTest, ALightMovedPastItsTranslationLimitSitsOnTheLimitSphere)
{
    Light().origin[0] = 7.0f;
    lights_[2].rotationLimit = 1.0f;
    Ent().nextState.lerp.pos.trBase[0] = 530.0f;
    Ent().nextState.lerp.pos.trBase[1] = 40.0f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_EQ(Light().origin[0], 7.0f); // a limit of 0 freezes the position

    lights_[2].translationLimit = 100.0f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_EQ(Light().origin[0], 530.0f); // 50 away: free
    lights_[2].translationLimit = 25.0f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_NEAR(Light().origin[0], 515.0f, 1e-4f); // (30, 40) scaled to length 25
    EXPECT_NEAR(Light().origin[1], 20.0f, 1e-4f);
}

TEST_F(CgPrimaryLightTest, ColourRadiusConesAndExponentFollowTheInterpolation)
{
    lights_[2].rotationLimit = 1.0f;
    Ent().currentState.u.primaryLight = {{255, 0, 51, 10}, 2.0f, 100.0f, 0.5f, 0.9f};
    Ent().nextState.lerp.u.primaryLight = {{0, 255, 51, 13}, 4.0f, 200.0f, 0.7f, 1.0f};
    cg().frameInterpolation = 0.25f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_FLOAT_EQ(Light().color[0], 1.5f);
    EXPECT_FLOAT_EQ(Light().color[1], 1.0f);
    EXPECT_FLOAT_EQ(Light().color[2], 0.5f);
    EXPECT_FLOAT_EQ(Light().radius, 125.0f);
    EXPECT_FLOAT_EQ(Light().cosHalfFovOuter, 0.55f);
    EXPECT_FLOAT_EQ(Light().cosHalfFovInner, 0.925f);
    EXPECT_EQ(Light().exponent, 10); // 10 + (int)(0.25 * 3)
    // A light the level does not have is left alone.
    Ent().nextState.index.primaryLight = 3;
    cg().refdef.primaryLights[3].radius = 9.0f;
    CG_PrimaryLight(0, &Ent());
    EXPECT_EQ(cg().refdef.primaryLights[3].radius, 9.0f);
}
} // namespace
