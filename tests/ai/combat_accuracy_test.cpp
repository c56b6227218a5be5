// The actors' accuracy model: the weapon graph over distance, the player's stance, sideways speed and
// visible body, the final product and its clamp, and the scariness of an enemy.
#include "combat_fixture.h"

#include "ai/actor_accuracy.h"
#include "ai/ai_actor.h"
#include "game/g_frame_services.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace
{
class CombatAccuracyTest : public CombatTest
{
};

TEST_F(CombatAccuracyTest, TheGraphIsReadAtTheDistanceOverFourThousandUnits)
{
    struct Case
    {
        float dist;
        float expected;
    };
    // Beyond 4000 units the last point of the graph is read.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1000.0f, 0.75f}, Case{2000.0f, 0.5f}, Case{3000.0f, 0.25f},
                          Case{4000.0f, 0.0f}, Case{9000.0f, 0.0f}})
        EXPECT_FLOAT_EQ(Actor_GetAccuracyFraction(c.dist, &defs_[W_RIFLE], WEAP_ACCURACY_AI_VS_AI),
                        c.expected)
            << c.dist;

    // A graph that stops short of the fraction gives -1.
    float shortKnots[2][2] = {{0.0f, 1.0f}, {0.25f, 0.5f}};
    defs_[W_RIFLE].accuracyGraphKnots[WEAP_ACCURACY_AI_VS_AI] = shortKnots;
    defs_[W_RIFLE].accuracyGraphKnotCount[WEAP_ACCURACY_AI_VS_AI] = 2;
    EXPECT_EQ(Actor_GetAccuracyFraction(2000.0f, &defs_[W_RIFLE], WEAP_ACCURACY_AI_VS_AI), -1.0f);
}

TEST_F(CombatAccuracyTest, AWeaponWithoutTheGraphEndsTheLevel)
{
    EXPECT_COM_ERROR(ERR_DROP, "\x15No 'AI vs AI' accuracy graph for weapon 'nograph'",
                     Actor_GetAccuracyFraction(10.0f, &defs_[W_NOGRAPH], WEAP_ACCURACY_AI_VS_AI));
    defs_[W_NOGRAPH].accuracyGraphKnots[WEAP_ACCURACY_AI_VS_PLAYER] = knots_[1];
    EXPECT_COM_ERROR(ERR_DROP, "\x15No 'AI vs Player' accuracy graph for weapon 'nograph'",
                     Actor_GetAccuracyFraction(10.0f, &defs_[W_NOGRAPH], WEAP_ACCURACY_AI_VS_PLAYER));
}

TEST_F(CombatAccuracyTest, TheDistanceScaleCountsAgainstThePlayerOnly)
{
    actor_s* self = Actor(0, 0, 0);
    actor_s* other = Actor(1000, 0, 0, TEAM_ALLIES);
    sentient_s* player = Player(1000, 0, 0);
    Dvar_SetFloat(ai_accuracyDistScale, 2.0f);
    EXPECT_FLOAT_EQ(Actor_GetWeaponAccuracy(self, other->sentient, &defs_[W_RIFLE], WEAP_ACCURACY_AI_VS_AI),
                    0.75f);
    EXPECT_FLOAT_EQ(Actor_GetWeaponAccuracy(self, player, &defs_[W_RIFLE], WEAP_ACCURACY_AI_VS_PLAYER), 0.5f);
    // Same origin: distance 0.
    actor_s* beside = Actor(0, 0, 0, TEAM_ALLIES);
    EXPECT_FLOAT_EQ(Actor_GetWeaponAccuracy(self, beside->sentient, &defs_[W_RIFLE], WEAP_ACCURACY_AI_VS_AI),
                    1.0f);
}

TEST_F(CombatAccuracyTest, StanceAndSidewaysSpeedOfThePlayer)
{
    actor_s* self = Actor(0, 0, 0);
    sentient_s* player = Player(500, 0, 0);
    struct StanceCase
    {
        int flags;
        float expected;
    };
    for (const StanceCase& c :
         {StanceCase{0, 1.0f}, StanceCase{2, 0.75f}, StanceCase{1, 0.5f}, StanceCase{3, 0.5f}})
    {
        client_.ps.pm_flags = c.flags;
        EXPECT_EQ(Actor_GetPlayerStanceAccuracy(self, player), c.expected) << c.flags;
    }
    struct MoveCase
    {
        float vx, vy;
        float expected;
    };
    for (const MoveCase& c :
         {MoveCase{0, 0, 1.0f}, MoveCase{250, 0, 1.0f}, MoveCase{-400, 0, 1.0f}, MoveCase{0, 125, 0.5f},
          MoveCase{0, -200, 0.2f}, MoveCase{0, 250, 0.1f}, MoveCase{0, 1000, 0.1f}, MoveCase{0, 240, 0.1f}})
    {
        client_.ps.velocity[0] = c.vx;
        client_.ps.velocity[1] = c.vy;
        EXPECT_NEAR(Actor_GetPlayerMovementAccuracy(self, player), c.expected, 1e-6f) << c.vx << " " << c.vy;
    }
    // Actor and player at one point: no sideways axis, full accuracy.
    client_.ps.velocity[1] = 250.0f;
    actor_s* inside = Actor(500, 0, 0);
    EXPECT_EQ(Actor_GetPlayerMovementAccuracy(inside, player), 1.0f);
}

TEST_F(CombatAccuracyTest, TheVisiblePartOfThePlayer)
{
    // One lane per case, 1000 units apart: the actor's eye (64 up) looks at the player 500 units away
    // across a wall halfway that hides the heights of the case. Seen from the eye, the line to the point at
    // height z crosses the wall at (64 + z) / 2: 62 for the eye (60), 54.5, 47 and 39.5 for the points at
    // three, two and one quarter of the way up.
    struct Case
    {
        float wallBottom, wallTop; // hidden heights at the wall; an empty range hides nothing
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},    // all four points
        {0.0f, 58.0f, 0.1f},   // the eye alone scores no more than nothing
        {0.0f, 200.0f, 0.1f},  // hidden
        {0.0f, 50.0f, 0.4f},   // the eye and the upper quarter
        {51.0f, 200.0f, 0.6f}, // the two lower quarters
    };
    CMB_Description d = OneBox(-4096, -4096, -16, 4096, 4096, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        if (cases[i].wallTop <= cases[i].wallBottom)
            continue;
        const float y = 1000.0f * static_cast<float>(i);
        const float mins[3] = {248.0f, y - 100.0f, cases[i].wallBottom};
        const float maxs[3] = {252.0f, y + 100.0f, cases[i].wallTop};
        CMB_AddBox(&d, mins, maxs);
    }
    map_ = CMB_Build(d);
    CMB_Install(map_.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    CM_ClearWorld();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const float y = 1000.0f * static_cast<float>(i);
        actor_s* self = Actor(0, y, 0);
        self->eyeInfo.time = level.time - 1;
        Actor_UpdateEyeInformation(self);
        sentient_s* player = Player(500, y, 0);
        EXPECT_FLOAT_EQ(Actor_GetPlayerSightAccuracy(self, player), cases[i].expected) << i;
    }
}

TEST_F(CombatAccuracyTest, TheFinalAccuracyIsTheClampedProduct)
{
    actor_s* self = Actor(0, 0, 0);
    sentient_s* player = Player(2000, 0, 0);
    weaponParms wp{};
    wp.weapDef = &defs_[W_RIFLE];
    Target(self, player->ent);
    self->accuracy = 0.8f;
    player->attackerAccuracy = 0.5f;
    self->playerSightAccuracy = 0.4f;
    client_.ps.pm_flags = 2;
    client_.ps.velocity[1] = 125.0f;
    // 0.8 * 0.5 * mod 2 * graph 0.5 * crouch 0.75 * strafe 0.5 * sight 0.4
    EXPECT_FLOAT_EQ(Actor_GetFinalAccuracy(self, &wp, 2.0f), 0.8f * 0.5f * 2.0f * 0.5f * 0.75f * 0.5f * 0.4f);
    EXPECT_EQ(self->debugLastAccuracy, Actor_GetFinalAccuracy(self, &wp, 2.0f));

    // Against an actor only the graph counts beside the factors.
    actor_s* enemy = Actor(1000, 0, 0, TEAM_ALLIES);
    Target(self, enemy->ent);
    enemy->sentient->attackerAccuracy = 1.0f;
    EXPECT_FLOAT_EQ(Actor_GetFinalAccuracy(self, &wp, 1.0f), 0.8f * 0.75f);
    EXPECT_EQ(Actor_GetFinalAccuracy(self, &wp, 100.0f), 1.0f);
    EXPECT_EQ(Actor_GetFinalAccuracy(self, &wp, 0.0f), 0.0f);
    // A graph short of the distance (-1) clamps to a sure miss.
    enemy->ent->r.currentOrigin[0] = 8000.0f;
    float shortKnots[2][2] = {{0.0f, 1.0f}, {0.25f, 0.5f}};
    defs_[W_RIFLE].accuracyGraphKnots[WEAP_ACCURACY_AI_VS_AI] = shortKnots;
    defs_[W_RIFLE].accuracyGraphKnotCount[WEAP_ACCURACY_AI_VS_AI] = 2;
    EXPECT_EQ(Actor_GetFinalAccuracy(self, &wp, 1.0f), 0.0f);
    EXPECT_EQ(self->debugLastAccuracy, 0.0f);
}

TEST_F(CombatAccuracyTest, ScarinessOfPlayersAndActors)
{
    sentient_s* player = Player(0, 0, 0);
    struct Case
    {
        float dist;
        float expected;
    };
    for (const Case& c :
         {Case{0, 2.5f}, Case{800, 2.5f}, Case{1400, 5.0f * 0.3f}, Case{2000, 0.5f}, Case{5000, 0.5f}})
        EXPECT_FLOAT_EQ(Sentient_GetScarinessForDistance(player, nullptr, c.dist), c.expected) << c.dist;
    // Equal accuracies: the far value right past the near range.
    Dvar_SetFloat(ai_playerFarAccuracy, 0.5f);
    EXPECT_FLOAT_EQ(Sentient_GetScarinessForDistance(player, nullptr, 801.0f), 2.5f);
    // A far range inside the near range: never divides by a zero or negative span.
    Dvar_SetFloat(ai_playerFarAccuracy, 0.1f);
    Dvar_SetFloat(ai_playerFarRange, 800.0f);
    EXPECT_FLOAT_EQ(Sentient_GetScarinessForDistance(player, nullptr, 801.0f), 0.5f);

    actor_s* actor = Actor(0, 0, 0);
    EXPECT_FLOAT_EQ(Sentient_GetScarinessForDistance(actor->sentient, player, 2000.0f), 0.5f);
}
} // namespace
