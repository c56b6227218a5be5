// Grenade tosses over the floor world: solvers under the speed limit, the flight-path check, bounce
// correction, hints and the safety checks.
#include "ai/actor_grenade.h"
#include "ai/ai_actor.h"
#include "ai/ai_spawn.h"
#include "bgame/bg_weapons_def.h"
#include "tests/ai/ai_world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Slot of `bg_weaponDefs` that the fixture fills with its own weapon; the thrower and the calls
// under test refer to the weapon by this index.
constexpr int GRENADE = 7;

// Gives an axis soldier at the origin a test grenade with a blast radius of 256 and fixed bounce
// factors. The toss solvers, hint search and safety checks are called directly, without running an
// actor state. The weapon table and the hint count are global, so they are set before each test
// and cleared after it.
class ActorGrenadeTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        AiWorldTest::SetUp();
        weapon_ = {};
        weapon_.szInternalName = "test_grenade";
        weapon_.iExplosionRadius = 256;
        weapon_.projExplosion = WEAPPROJEXP_GRENADE;
        // Each entry gets the same factors, so the expected landing point doesn't depend on which
        // one is looked up.
        for (int s = 0; s < 31; ++s)
        {
            weapon_.parallelBounce[s] = 0.6f;
            weapon_.perpendicularBounce[s] = 0.3f;
        }
        bg_weaponDefs[GRENADE] = &weapon_;
        thrower_ = MakeActor(0, TEAM_AXIS, 0.0f, 0.0f, 0.0f);
        thrower_->iGrenadeWeaponIndex = GRENADE;
        level.grenadeHintCount = 0;
    }
    void TearDown() override
    {
        // The table points at a member of this fixture, so the entry must be cleared before the
        // object is destroyed or it would dangle.
        bg_weaponDefs[GRENADE] = nullptr;
        level.grenadeHintCount = 0;
        AiWorldTest::TearDown();
    }

    // The entity has to be placed before the spawn function runs, because the hint is stored from
    // its position at that moment.
    void AddHint(float x, float y, float z)
    {
        gentity_s* ent = Spawn("info_grenade_hint");
        Place(ent, x, y, z);
        SP_info_grenade_hint(ent);
    }

    // The table holds the address of this object, so a test that changes a field changes the
    // weapon for the next call.
    WeaponDef weapon_;
    actor_s* thrower_ = nullptr;
};

TEST_F(ActorGrenadeTest, ThrowsPastTheSpeedLimitNeedInfiniteEnergy)
{
    const float from[3] = {0.0f, 0.0f, 50.0f};
    const struct
    {
        float dist;
        bool minEnergy, minTime, maxTime, infinite;
    } cases[] = {
        {400.0f, true, true, true, true},
        {1000.0f, true, true, true, true},
        {1100.0f, false, false, false, true}, // 900 units per second no longer reach
    };
    // The 1000 and 1100 rows bracket the reach of a limited throw. Just the unlimited solver may
    // answer beyond it.
    for (const auto& c : cases)
    {
        const float land[3] = {c.dist, 0.0f, 1.0f};
        float vel[3];
        EXPECT_EQ(Actor_Grenade_CheckMinimumEnergyToss(thrower_, from, land, vel) != 0, c.minEnergy)
            << c.dist;
        EXPECT_EQ(Actor_Grenade_CheckMaximumEnergyToss(thrower_, from, land, 0, vel) != 0, c.minTime)
            << c.dist;
        // The velocity is checked only where a throw is expected. This solver spends the whole
        // 900, however near the target is.
        if (c.minTime)
        {
            EXPECT_NEAR(std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]), 900.0f, 0.5f);
        }
        // The flag picks the other flight at the same speed: 0 the short one, 1 the long one.
        EXPECT_EQ(Actor_Grenade_CheckMaximumEnergyToss(thrower_, from, land, 1, vel) != 0, c.maxTime)
            << c.dist;
        EXPECT_EQ(Actor_Grenade_CheckInfiniteEnergyToss(thrower_, from, land, vel) != 0, c.infinite)
            << c.dist;
    }
}

TEST_F(ActorGrenadeTest, AFlightEndsOnTheFloorNearItsGoalOrInAnEnemy)
{
    const float from[3] = {0.0f, 0.0f, 50.0f};
    float vel[3];
    // The floor stops the flight short of a goal just below it: near enough on an upward face.
    const float below[3] = {300.0f, 0.0f, -10.0f};
    EXPECT_TRUE(Actor_Grenade_CheckMinimumEnergyToss(thrower_, from, below, vel));
    // The floor at z 0 stops the flight 60 units above this goal, against 10 for the one before,
    // and that is too far to count as arriving.
    const float deep[3] = {300.0f, 0.0f, -60.0f};
    EXPECT_FALSE(Actor_Grenade_CheckMinimumEnergyToss(thrower_, from, deep, vel));

    // A body on the way counts as arriving when it is an enemy's.
    for (team_t team : {TEAM_ALLIES, TEAM_AXIS})
    {
        gentity_s* body = Box("body", nullptr, 300.0f, 0.0f, 40.0f, 16.0f, 0x2000000);
        // The thrower is axis, so an allied body is a hit and an axis one an obstacle.
        MakeSentient(body, team);
        const float goal[3] = {300.0f, 0.0f, 30.0f};
        EXPECT_EQ(Actor_Grenade_CheckMinimumEnergyToss(thrower_, from, goal, vel) != 0, team == TEAM_ALLIES)
            << team;
        G_FreeEntity(body);
    }
}

TEST_F(ActorGrenadeTest, AnOpenTargetGetsALandingPointShortOfItForTheBounce)
{
    const float from[3] = {0.0f, 0.0f, 50.0f};
    const float target[3] = {500.0f, 0.0f, 0.0f};
    float land[3];
    Actor_Grenade_GetTossPositions(from, target, land, GRENADE);
    // `b` is the share of the distance left to the bounce: 0.6 - 0.9397 x 0.3 = 0.318. The landing
    // point is at 0.682 of the way, about x 341 and z 15.9.
    const float b = 0.6f + 0.9397f * (0.3f - 0.6f);
    EXPECT_FLOAT_EQ(land[0], (1.0f - b) * 500.0f);
    EXPECT_FLOAT_EQ(land[2], 50.0f + (1.0f - b) * -50.0f);
}

TEST_F(ActorGrenadeTest, HintsOnTheThrowersSideNearestTheTargetWin)
{
    const float from[3] = {0.0f, 0.0f, 0.0f};
    const float target[3] = {1000.0f, 0.0f, 0.0f};
    AddHint(1300.0f, 0.0f, 0.0f);   // beyond the target: outside the arc
    AddHint(900.0f, 50.0f, -20.0f); // too far below
    AddHint(1000.0f, 250.0f, 0.0f); // out of reach
    // Stored ahead of the 900 hint and usable but 150 from the target, so taking the first fit
    // would give the wrong answer.
    AddHint(850.0f, 0.0f, 0.0f);
    AddHint(900.0f, 0.0f, 0.0f); // the nearest
    // Also 100 units from the target, but past it as seen from the thrower; the one at 900 must
    // win.
    AddHint(1100.0f, 0.0f, 0.0f);
    float land[3];
    ASSERT_TRUE(Actor_Grenade_GetTossPositionsFromHints(from, target, 0, land));
    EXPECT_EQ(land[0], 900.0f);
    EXPECT_EQ(land[1], 0.0f);

    // A desperate toss sorts the store by distance from its thrower.
    float vel[3];
    const float far[3] = {2000.0f, 0.0f, 0.0f};
    // Called for its effect on the store, so the result is not checked. The order is measured from
    // `far`, the point passed in.
    Actor_Grenade_CheckDesperateToss(thrower_, far, vel);
    auto distSq = [&](const float* h)
    { return (h[0] - far[0]) * (h[0] - far[0]) + h[1] * h[1] + h[2] * h[2]; };
    for (unsigned int i = 1; i < level.grenadeHintCount; ++i)
        EXPECT_LE(distSq(g_grenadeHints[i - 1]), distSq(g_grenadeHints[i]));
    // This hint lies 700 from `far`, nearer than the one at 1100 with 900, though the search above
    // had to reject it.
    EXPECT_EQ(g_grenadeHints[0][0], 1300.0f);
}

TEST_F(ActorGrenadeTest, TheHintStoreHoldsFiveHundredTwelve)
{
    for (int i = 0; i < MAX_GRENADE_HINTS; ++i)
        AddHint(static_cast<float>(i), 0.0f, 0.0f);
    gentity_s* extra = Spawn("info_grenade_hint");
    // The store is exactly full here. The error must come before the count grows, as the check
    // after it shows.
    EXPECT_COM_ERROR(ERR_DROP, "\x15MAX_GRENADE_HINTS (512) exceeded\n", SP_info_grenade_hint(extra));
    EXPECT_EQ(level.grenadeHintCount, static_cast<unsigned int>(MAX_GRENADE_HINTS));
}

TEST_F(ActorGrenadeTest, ATargetNearAnyoneButAnEnemyIsUnsafe)
{
    const struct
    {
        // The limit is 1.1 x 256 = 281.6 units from the thrower: 200 is inside it, 400 outside.
        // The bystander stands 50 from the target, well within the blast.
        float x;
        team_t bystander;
        bool safe;
    } cases[] = {
        {200.0f, TEAM_ALLIES, false}, // within 1.1 radii of the thrower itself
        {400.0f, TEAM_ALLIES, true},  // only an enemy near it
        {400.0f, TEAM_AXIS, false},   // an ally near it
        {400.0f, TEAM_NEUTRAL, false},
    };
    for (const auto& c : cases)
    {
        gentity_s* other = Spawn("bystander");
        Place(other, c.x + 50.0f, 0.0f, 0.0f);
        MakeSentient(other, c.bystander);
        const float target[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(Actor_Grenade_IsSafeTarget(thrower_, target, GRENADE) != 0, c.safe)
            << c.x << " " << c.bystander;
        // The sentient is released first, through the entity that still points to it, so the next
        // row isn't judged by this bystander.
        other->sentient->inuse = false;
        G_FreeEntity(other);
    }
}

TEST_F(ActorGrenadeTest, FlashGrenadesNeverMakeAPointUnsafe)
{
    gentity_s* grenade = Spawn("grenade");
    grenade->s.weapon = GRENADE;
    Place(grenade, 100.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        grenade->missile.predictLandPos[i] = grenade->r.currentOrigin[i];
    // The point is judged against the grenade the actor knows of, so the reference must be set;
    // the point is 20 units from the landing position.
    thrower_->pGrenade.setEnt(grenade);
    const float near[3] = {120.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Actor_Grenade_IsPointSafe(thrower_, near));
    // Only the explosion type changes, in the definition the table already points to. Position and
    // radius stay, so the type alone turns the answer.
    weapon_.projExplosion = WEAPPROJEXP_FLASHBANG;
    EXPECT_TRUE(Actor_Grenade_IsPointSafe(thrower_, near));
    thrower_->pGrenade.setEnt(nullptr);
}

} // namespace
