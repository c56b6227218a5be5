// Burning props: lighting one (not under water, not twice), the sixteen fires and the seventeenth, the
// fires' ages putting them out, charring, and flame damage only on surfaces that burn.
#include "dynent_level.h"
#include "fx_spawn_fixture.h"

#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "database/db_local.h"
#include "effects/fx_system.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/fx_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kWood = 21;
constexpr int kMetal = 13;

class DynEntBurnTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER); // the database names the assets it makes in the server's strings
        level_ = std::make_unique<DynEntTestLevel>(kProps, 1);
        DB_ResetRegistryForTest();
        FxDefaults_Add();
        DynEnt_ForgetFireEffectForTest();
        DynEnt_ResetBurning();
        cgArray = arrays_.cg.get();
        cgArray[0].time = 1000;
        clientUIActives[0].active = true;
        for (int i = 0; i < 3; ++i)
        {
            wood_.mins[i] = -8.0f;
            wood_.maxs[i] = 8.0f;
        }
        woodSurf_.surfFlags = kWood << 20;
        wood_.collSurfs = &woodSurf_;
        wood_.numCollSurfs = 1;
        wood_.name = "wood_crate";
        for (int id = 0; id < kProps; ++id)
            level_->Def(id).xModel = &wood_;
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        DynEnt_ResetBurning();
        clientUIActives[0].active = false;
        cgArray = nullptr;
        DynEnt_ForgetFireEffectForTest();
        DB_ResetRegistryForTest();
        level_.reset();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        FxSpawnFixture::TearDown();
    }

    static bool Burning(int id)
    {
        return DynEnt_GetClientEntity(uint16_t(id), DYNENT_DRAW_MODEL)->flags & DYNENT_CL_BURNING;
    }
    static void Light(int id) { DynEntCl_SetBurning(uint16_t(id), DYNENT_DRAW_MODEL, true); }
    // The live fires in the order they were lit, once the effects' frame has collected the dead.
    std::vector<FxEffect*> Fires() const
    {
        FX_RunGarbageCollectionAndPrioritySort(system_);
        std::vector<FxEffect*> out;
        for (FxEffect* effect : RingEffects())
            if (UniqueHandleToEffect(effect->uniqueHandle) == effect)
                out.push_back(effect);
        return out;
    }
    static void Age(FxEffect* fire, int msec) { fire->msecLastUpdate = fire->msecBegin + msec; }

    static constexpr int kProps = 20;
    CgArrays arrays_;
    std::unique_ptr<DynEntTestLevel> level_;
    XModel wood_{};
    XModelCollSurf_s woodSurf_{};
};

TEST_F(DynEntBurnTest, APropUnderWaterDoesNotCatchFire)
{
    BodyState state{};
    state.position[0] = level_->Def(3).pose.origin[0];
    state.rotation[0][0] = state.rotation[1][1] = state.rotation[2][2] = 1.0f;
    state.mass = 10.0f;
    state.id = 3;
    state.underwater = 1;
    level_->Client(3).physObjId =
        Phys_CreateBodyFromState(PHYS_WORLD_ENTITIES, &state, create_gjk_geom(&level_->Def(3), false));
    ASSERT_NE(level_->Client(3).physObjId, 0);
    Light(3);
    EXPECT_FALSE(Burning(3));
    EXPECT_TRUE(Fires().empty());
    EXPECT_TRUE(TracedCallArgs("DynEntCl_PlayBoltedFX").empty());
}

TEST_F(DynEntBurnTest, LightingTwiceAttachesOneFire)
{
    Light(4);
    Light(4);
    EXPECT_TRUE(Burning(4));
    EXPECT_EQ(Fires().size(), 1u);
    EXPECT_EQ(TracedCallArgs("DynEntCl_PlayBoltedFX").size(), 1u);
    DynEntCl_SetBurning(4, DYNENT_DRAW_MODEL, false);
    EXPECT_FALSE(Burning(4));
    EXPECT_TRUE(Fires().empty());
}

// Burned enough to fall apart: lighting it again gives it a body, from a health below -50 only.
TEST_F(DynEntBurnTest, RelightingABadlyBurnedPropSetsItMoving)
{
    Light(11);
    Light(12);
    level_->Client(11).health = -60;
    level_->Client(12).health = -50;
    Light(11);
    Light(12);
    EXPECT_NE(level_->Client(11).physObjId, 0);
    EXPECT_EQ(level_->Client(12).physObjId, 0);
    EXPECT_EQ(Fires().size(), 2u);
}

// The seventeenth fire takes the oldest-listed place; that prop stops burning with its fire, so that it
// can be lit again.
TEST_F(DynEntBurnTest, TheSeventeenthFirePutsOutTheOldestListed)
{
    for (int id = 0; id < DYNENT_MAX_BURNING; ++id)
        Light(id);
    ASSERT_EQ(Fires().size(), size_t(DYNENT_MAX_BURNING));
    Light(16);
    EXPECT_TRUE(Burning(16));
    EXPECT_FALSE(Burning(0));
    EXPECT_EQ(Fires().size(), size_t(DYNENT_MAX_BURNING));
    for (int id = 1; id < DYNENT_MAX_BURNING; ++id)
        EXPECT_TRUE(Burning(id)) << id;
    // Prop 0 takes the place of the oldest listed now, prop 16.
    Light(0);
    EXPECT_TRUE(Burning(0));
    EXPECT_FALSE(Burning(16));
}

// Five fires: the first past five seconds goes out, leaving four, which burn on until twenty.
TEST_F(DynEntBurnTest, FiresGoOutAfterFiveSecondsWhenCrowdedAndAfterTwenty)
{
    for (int id = 0; id < 5; ++id)
        Light(id);
    std::vector<FxEffect*> fires = Fires();
    ASSERT_EQ(fires.size(), 5u);
    for (FxEffect* fire : fires)
        Age(fire, 4000);
    Age(fires[2], 5001);
    DynEnt_UpdateBurning();
    EXPECT_FALSE(Burning(2));
    EXPECT_EQ(Fires().size(), 4u);
    for (FxEffect* fire : Fires())
        Age(fire, 19000);
    DynEnt_UpdateBurning();
    EXPECT_EQ(Fires().size(), 4u);
    for (const int id : {0, 1, 3, 4})
        EXPECT_TRUE(Burning(id)) << id;
    Age(Fires()[0], 20001);
    DynEnt_UpdateBurning();
    EXPECT_EQ(Fires().size(), 3u);
    EXPECT_FALSE(Burning(0));
}

TEST_F(DynEntBurnTest, AFireThatEndedOnItsOwnClearsTheFlag)
{
    Light(5);
    ASSERT_EQ(Fires().size(), 1u);
    FX_ThroughWithEffect(0, Fires()[0], true);
    EXPECT_TRUE(Fires().empty());
    DynEnt_UpdateBurning();
    EXPECT_FALSE(Burning(5));
}

TEST_F(DynEntBurnTest, CharringFollowsTheFireUpToItsCap)
{
    Light(6);
    FxEffect* fire = Fires()[0];
    const struct
    {
        int age;
        uint16_t burnTime;
        float frac;
    } steps[] = {{1000, 1000, 0.2f}, {500, 1000, 0.2f}, {5000, 5000, 1.0f}, {12000, 12000, 1.0f}};
    for (const auto& s : steps)
    {
        Age(fire, s.age);
        DynEnt_UpdateBurning();
        EXPECT_EQ(level_->Client(6).burnTime, s.burnTime) << s.age;
        EXPECT_EQ(DynEntCl_GetBurnTime(6, DYNENT_DRAW_MODEL), s.frac) << s.age;
    }
    // The record holds 30 s at most, even for a fire older than that (which then goes out).
    Age(fire, 31000);
    DynEnt_UpdateBurning();
    EXPECT_EQ(level_->Client(6).burnTime, 30000);
    EXPECT_FALSE(Burning(6));
}

TEST_F(DynEntBurnTest, ABurnFractionIsStoredAsMilliseconds)
{
    const struct
    {
        float frac;
        uint16_t stored;
        float read;
    } cases[] = {
        {0.5f, 2500, 0.5f}, {1.0f, 5000, 1.0f}, {0.0f, 0, 0.0f}, {3.0f, 15000, 1.0f}, {-1.0f, 0, 0.0f}};
    for (const auto& c : cases)
    {
        DynEntCl_SetBurnFrac(7, DYNENT_DRAW_MODEL, c.frac);
        EXPECT_EQ(level_->Client(7).burnTime, c.stored) << c.frac;
        EXPECT_EQ(DynEntCl_GetBurnTime(7, DYNENT_DRAW_MODEL), c.read) << c.frac;
    }
}

TEST_F(DynEntBurnTest, FlameDamageOnlyOnSurfacesThatBurn)
{
    const float hitPos[3] = {800.0f, 0.0f, 0.0f};
    const float hitVel[3] = {0.0f, 100.0f, 0.0f};
    XModel metal = wood_;
    XModelCollSurf_s metalSurf{};
    metalSurf.surfFlags = kMetal << 20;
    metal.collSurfs = &metalSurf;
    level_->Def(8).xModel = &metal;
    DynEntCl_FlameDamage(0, 8, DYNENT_DRAW_MODEL, hitPos, hitVel, 3);
    EXPECT_EQ(level_->Client(8).health, 10);
    EXPECT_FALSE(Burning(8));

    DynEntCl_FlameDamage(0, 9, DYNENT_DRAW_MODEL, hitPos, hitVel, 3);
    EXPECT_EQ(level_->Client(9).health, 7);
    EXPECT_TRUE(Burning(9));
    // Only the first active local client burns props.
    clientUIActives[0].active = false;
    DynEntCl_FlameDamage(0, 10, DYNENT_DRAW_MODEL, hitPos, hitVel, 3);
    EXPECT_EQ(level_->Client(10).health, 10);
}
} // namespace
