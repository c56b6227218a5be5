// Threat and enemy choice: the score's terms, the update timing and its phase, the threat-bias groups,
// and the choice with its script overrides, favourite enemy and preference for threatening enemies.
#include "senses_fixture.h"

#include "ai/ai_threat.h"
#include "game/g_random.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
class ThreatTest : public SensesTest
{
  protected:
    void SetUp() override
    {
        SensesTest::SetUp();
        Build(Floor());
        // With an interval of 0 each call of Actor_UpdateThreat makes a choice, so tests need not
        // move the level time between calls.
        Dvar_SetIntByName("ai_threatUpdateInterval", 0);
    }

    // An enemy the actor knows of now at that place, seen and not flagged unattackable.
    sentient_s* KnownEnemy(actor_s* actor, float x, float y, bool seen = true)
    {
        // The knowledge is written straight into the actor's record, so no sight trace is needed.
        // With seen false the visibility cache keeps its initial state: the enemy is known but was
        // never seen.
        sentient_s* e = Actor(TEAM_ALLIES, x, y)->sentient;
        sentient_info_t& info = Info(actor, e);
        info.lastKnownPosTime = level.time;
        info.vLastKnownPos[0] = x;
        info.vLastKnownPos[1] = y;
        if (seen)
        {
            info.VisCache.bVisible = true;
            info.VisCache.iLastVisTime = level.time;
            info.VisCache.iLastUpdateTime = level.time;
        }
        return e;
    }
};

TEST_F(ThreatTest, TermsByTheirTables)
{
    EXPECT_EQ(Actor_ThreatFromDistance(0.0f), 3000);
    // Half the range gives a quarter of the 3000, not half, so the score does not fall in a
    // straight line. From 10000 on it stays at 0.
    EXPECT_EQ(Actor_ThreatFromDistance(5000.0f), 750);
    EXPECT_EQ(Actor_ThreatFromDistance(10000.0f), 0);
    EXPECT_EQ(Actor_ThreatFromDistance(25000.0f), 0);
    // Each unit of scariness is worth -100, held between -500 and 1000: -20 would give 2000, and 6
    // would give -600. The fraction is cut off, so -1.239 gives 123.
    EXPECT_EQ(Actor_ThreatFromScariness(-20.0f), 1000);
    EXPECT_EQ(Actor_ThreatFromScariness(6.0f), -500);
    EXPECT_EQ(Actor_ThreatFromScariness(-1.239f), 123);
    // Far too large for an int, so it must be limited while still a float; converting it first has
    // no defined result.
    EXPECT_EQ(Actor_ThreatFromScariness(1e30f), -500);
    EXPECT_EQ(Actor_ThreatFromVisibilityAndAwareness(true, false, false), 1000);
    // The terms don't add up: with both lesser flags set the result is 500, not 750.
    EXPECT_EQ(Actor_ThreatFromVisibilityAndAwareness(false, true, true), 500);
    EXPECT_EQ(Actor_ThreatFromVisibilityAndAwareness(false, false, true), 250);
    EXPECT_EQ(Actor_ThreatFromVisibilityAndAwareness(false, false, false), 0);
    struct Bonus
    {
        bool current, aware, timingOut, player, damaged;
        int value;
    };
    // An aware actor gives its current enemy 500, and 500 more if that is a player who also did
    // damage; one of the two is not enough. Without awareness the bonus is 200 while timing out
    // and 100 otherwise. Another sentient gets 0 whatever the flags.
    const Bonus bonuses[] = {
        {false, true, false, true, true, 0},   {true, true, false, true, true, 1000},
        {true, true, false, true, false, 500}, {true, true, false, false, true, 500},
        {true, false, true, true, true, 200},  {true, false, false, true, true, 100},
    };
    for (const Bonus& b : bonuses)
        EXPECT_EQ(Actor_ThreatBonusForCurrentEnemy(b.current, b.aware, b.timingOut, b.player, b.damaged),
                  b.value);
}

TEST_F(ThreatTest, AttackerCountTermCountsOthersAndMeleePartners)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* e = Bare(TEAM_ALLIES, nullptr, 100, 0);
    struct Case
    {
        int attackers;
        bool current;
        int value;
    };
    // Each attacker is worth -150, down to -1000 at most. When the target is the actor's current
    // enemy, the actor itself is taken off: 5 attackers count as 4 and give -600. A negative count
    // acts as 0, and taking the actor off then gives -1, hence 150.
    const Case cases[] = {
        {0, false, 0},
        {4, false, -600},
        {5, true, -600},
        {8, false, -1000},
        {20, false, -1000},
        // A loaded count is whatever the save held: no count multiplies out of the range of an int.
        {INT_MAX, false, -1000},
        {INT_MAX, true, -1000},
        {INT_MIN, false, 0},
        {INT_MIN, true, 150},
        {-3, false, 0}};
    for (const Case& c : cases)
    {
        e->attackerCount = c.attackers;
        EXPECT_EQ(Actor_ThreatFromAttackerCount(actor, e, c.current), c.value) << c.attackers;
    }
    // Zeroed so that what follows comes from the melee partner alone.
    e->attackerCount = 0;
    e->syncedMeleeEnt.setEnt(actor->ent);
    // Being in melee with the asking actor costs the enemy nothing; a partnership with another
    // entity costs 10000, far more than the other terms can make up.
    EXPECT_EQ(Actor_ThreatFromAttackerCount(actor, e, false), 0);
    e->syncedMeleeEnt.setEnt(G_Spawn());
    EXPECT_EQ(Actor_ThreatFromAttackerCount(actor, e, false), -10000);
    // Clears the link to the spawned entity before the test ends.
    e->syncedMeleeEnt.setEnt(nullptr);
}

TEST_F(ThreatTest, UpdateTimeKeepsItsPhaseWhenBehind)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    Dvar_SetIntByName("ai_threatUpdateInterval", 500);
    At(3000);
    actor->threatUpdateTime = 1200;
    Actor_IncrementThreatTime(actor);
    // 1200 plus five intervals of 500. The actor keeps its own offset of 200 within the interval
    // rather than restarting from the level time, so actors that fell behind together stay spread
    // out.
    EXPECT_EQ(actor->threatUpdateTime, 3700);
    actor->threatUpdateTime = 2900;
    Actor_IncrementThreatTime(actor);
    // Less than one interval behind: a single step from 2900 is enough.
    EXPECT_EQ(actor->threatUpdateTime, 3400);
    // Seeding twice with the same value makes the function's draw equal to this one. It must be
    // asked for with the same bounds.
    G_srand(7);
    const int draw = G_irand(0, 500);
    G_srand(7);
    At(3250);
    Actor_InitThreatUpdateInterval(actor);
    // The level time 3250 is first rounded down to a multiple of the interval, 3000, and the draw
    // is added to that.
    EXPECT_EQ(actor->threatUpdateTime, 3000 + draw);
    Dvar_SetIntByName("ai_threatUpdateInterval", 0);
    Actor_InitThreatUpdateInterval(actor);
    EXPECT_EQ(actor->threatUpdateTime, 0);
}

TEST_F(ThreatTest, ExtremeBiasesAndIntervalsStayWithin32Bits)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* e = KnownEnemy(actor, 5000, 0);
    // 1000 for sight and 750 for the distance of 5000 are added to this, which passes INT_MAX by
    // 750.
    e->iThreatBias = INT_MAX - 1000;
    // The sum wraps as 32-bit arithmetic does: INT_MAX - 1000 + 1750.
    EXPECT_EQ(Actor_UpdateSingleThreat(actor, e), INT_MIN + 749);
    Dvar_SetIntByName("ai_threatUpdateInterval", INT_MAX);
    At(5000);
    actor->threatUpdateTime = 1000;
    Actor_IncrementThreatTime(actor);
    // 1000 plus the interval does not fit in an int, so the time is held at the largest value
    // instead of turning negative.
    EXPECT_EQ(actor->threatUpdateTime, INT_MAX);
    Actor_InitThreatUpdateInterval(actor);
    // The draw is not seeded here, so the exact time is unknown; what matters is that it did not
    // overflow.
    EXPECT_GE(actor->threatUpdateTime, 0);
}

TEST_F(ThreatTest, ChoiceWaitsForTheUpdateTimeUnlessTheIntervalIsZero)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* e = KnownEnemy(actor, 500, 0);
    Dvar_SetIntByName("ai_threatUpdateInterval", 500);
    // One millisecond too early, so no enemy is chosen.
    actor->threatUpdateTime = level.time + 1;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), nullptr);
    Dvar_SetIntByName("ai_threatUpdateInterval", 0);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), e->ent);
    // The knowledge is now too old, and the next choice drops the enemy instead of keeping it as
    // the target.
    Info(actor, e).lastKnownPosTime = 0;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), nullptr);
}

TEST_F(ThreatTest, HighestScoreWinsAndIgnoredGroupsNeverDo)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* far = KnownEnemy(actor, 3000, 0);
    sentient_s* near = KnownEnemy(actor, 500, 0);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), near->ent);
    Actor_CreateThreatBiasGroup(SL_GetString("squad", 0, SV));
    // The first group created gets index 1, because index 0 belongs to the default group, where
    // the actor still is.
    near->iThreatBiasGroupIndex = 1;
    Actor_SetIgnoreMeGroup(1, 0);
    // INT_MIN stands for "never choose": the nearer enemy loses to the far one although its
    // distance scores higher.
    EXPECT_EQ(Actor_UpdateSingleThreat(actor, near), INT_MIN);
    EXPECT_TRUE(Actor_CheckIgnore(actor->sentient, near));
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), far->ent);
}

TEST_F(ThreatTest, ScoreAddsBiasesSightDistanceAndCurrentEnemyBonus)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* e = KnownEnemy(actor, 5000, 0);
    e->iThreatBias = 40;
    // Bias 40, 1000 for being visible and 750 for the distance of 5000, 1790 in all.
    EXPECT_EQ(Actor_UpdateSingleThreat(actor, e), 40 + 1000 + 750);
    Sentient_SetEnemy(actor->sentient, e->ent, 0);
    // The actor's own attack counts no more; the current enemy's bonus is 500 when aware.
    EXPECT_EQ(Actor_UpdateSingleThreat(actor, e), 40 + 1000 + 750 + 500);
    // A pacifist actor scores an enemy only if that enemy attacked it within iPacifistWait. An
    // attack 999 ago is inside the 1000, so the score returns.
    actor->bPacifist = 1;
    actor->iPacifistWait = 1000;
    EXPECT_EQ(Actor_UpdateSingleThreat(actor, e), INT_MIN);
    Info(actor, e).iLastAttackMeTime = level.time - 999;
    EXPECT_NE(Actor_UpdateSingleThreat(actor, e), INT_MIN);
}

TEST_F(ThreatTest, ThreateningEnemyBeatsAHigherScoringOneNotSeenRecently)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* unseen = KnownEnemy(actor, 100, 0, false);
    sentient_s* seen = KnownEnemy(actor, 4000, 0);
    // The gap in distance, 100 against 4000, outweighs the 1000 for sight. The score alone would
    // therefore pick the unseen enemy.
    EXPECT_GT(Actor_UpdateSingleThreat(actor, unseen), Actor_UpdateSingleThreat(actor, seen));
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), seen->ent);
    // Flagged unattackable, it is no longer threatening.
    Info(actor, seen).attackTime = 0x7FFFFFFF;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), unseen->ent);
}

TEST_F(ThreatTest, FavouriteEnemyIsChosenWhateverItsScore)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    // Closer enemies are added both before and after the favourite, so neither distance nor place
    // in the order explains the choice.
    KnownEnemy(actor, 200, 0);
    sentient_s* favourite = KnownEnemy(actor, 6000, 0);
    KnownEnemy(actor, 300, 0);
    actor->pFavoriteEnemy.setSentient(favourite);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), favourite->ent);
    actor->pFavoriteEnemy.setSentient(nullptr);
}

TEST_F(ThreatTest, ScriptEnemyOverrides)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    KnownEnemy(actor, 200, 0);
    gentity_s* target = G_Spawn();
    actor->sentient->scriptTargetEnt.setEnt(target);
    // At 1.0 the script's target wins without being compared with the known enemy.
    actor->sentient->entityTargetThreat = 1.0f;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), target);
    // Below 1.0 it must beat the best score / 5000, here about 0.8.
    actor->sentient->entityTargetThreat = 0.5f;
    // 0.5 stands for a score of 2500, which the visible enemy at 200 exceeds; the 0.9 tried next
    // stands for 4500, which it does not reach.
    Actor_UpdateThreat(actor);
    EXPECT_NE(actor->sentient->targetEnt.ent(), target);
    actor->sentient->entityTargetThreat = 0.9f;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), target);
    // Ignoring everyone goes before the script's target too, so no target is left.
    actor->sentient->bIgnoreAll = true;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(actor->sentient->targetEnt.ent(), nullptr);
    actor->sentient->scriptTargetEnt.setEnt(nullptr);
}

TEST_F(ThreatTest, CoveringFireTurnsFromEnemiesAlreadyPinnedDown)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    actor_s* enemy = Actor(TEAM_ALLIES, 1000, 0);
    sentient_s* bare = Bare(TEAM_ALLIES, nullptr, 1000, 100);
    pathnode_t node = {};
    // The node lies at the enemy's place and faces +x, while the covering actor is at the origin
    // on the -x side, so the node faces away from it.
    node.constant.vOrigin[0] = 1000.0f;
    node.constant.forward[0] = 1.0f;
    struct Case
    {
        const char* name;
        bool covering;
        float meter;
        bool ignores;
        bool suppressed;
        bool moving;
        bool atNodeFacingAway;
        int value;
    };
    // The term is all or nothing. It needs covering fire, and then applies to an enemy that
    // ignores suppression even with the meter at 0. Otherwise a meter of 0.25 is too low and 0.5
    // is enough, unless the enemy moves unsuppressed or holds a node facing away.
    const Case cases[] = {
        {"no covering fire", false, 1.0f, false, true, false, false, 0},
        {"ignores suppression", true, 0.0f, true, false, false, false, -3000},
        {"meter low", true, 0.25f, false, true, false, false, 0},
        {"suppressed", true, 0.5f, false, true, true, false, -3000},
        {"not suppressed, standing", true, 0.5f, false, false, false, false, -3000},
        {"not suppressed, moving", true, 0.5f, false, false, true, false, 0},
        {"behind its node", true, 0.5f, false, true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        actor->provideCoveringFire = c.covering;
        enemy->suppressionMeter = c.meter;
        enemy->ignoreSuppression = c.ignores;
        // A start time other than 0 is what makes the enemy count as suppressed, so no line has to
        // be added.
        enemy->suppressionStartTime = c.suppressed ? 1 : 0;
        enemy->eAnimMode = c.moving ? AI_ANIM_MOVE_CODE : AI_ANIM_UNKNOWN;
        enemy->moveMode = c.moving ? 3 : 0;
        enemy->sentient->pClaimedNode = c.atNodeFacingAway ? &node : nullptr;
        EXPECT_EQ(Actor_ThreatCoveringFire(actor, enemy->sentient), c.value) << c.name;
    }
    // The node is a local variable, so the sentient must not keep pointing to it after the test.
    enemy->sentient->pClaimedNode = nullptr;
    actor->provideCoveringFire = true;
    // A sentient without an actor has no meter to read and gets the full reduction.
    EXPECT_EQ(Actor_ThreatCoveringFire(actor, bare), -3000);
    enemy->eState[0] = AIS_PAIN;
    enemy->suppressionMeter = 0.0f;
    // An enemy in pain is reduced even with its meter at 0, which would otherwise leave the term
    // at 0.
    EXPECT_EQ(Actor_ThreatCoveringFire(actor, enemy->sentient), -3000);
    EXPECT_EQ(Actor_ThreatFlashed(enemy->sentient), 0);
    enemy->flashBanged = 1;
    EXPECT_EQ(Actor_ThreatFlashed(enemy->sentient), 200);
}

TEST_F(ThreatTest, SeventeenthGroupIsRefusedWithAWarning)
{
    // Starts at 1 because the default group already fills index 0. The number in each name is thus
    // also its index, which the lookup of "g7" uses.
    for (int i = 1; i < MAX_THREAT_BIAS_GROUPS; ++i)
        Actor_CreateThreatBiasGroup(SL_GetString(("g" + std::to_string(i)).c_str(), 0, SV));
    EXPECT_EQ(g_threatBias.threatGroupCount, MAX_THREAT_BIAS_GROUPS);
    // A name that exists is not added twice, so this passes even though the table is full.
    Actor_CreateThreatBiasGroup(SL_GetString("g3", 0, SV));
    EXPECT_EQ(g_threatBias.threatGroupCount, MAX_THREAT_BIAS_GROUPS);
    ClearPrintHistory();
    Actor_CreateThreatBiasGroup(SL_GetString("extra", 0, SV));
    EXPECT_NE(PrintHistory().find("Too many threat groups, can't create 'extra'\n"), std::string::npos);
    EXPECT_EQ(Actor_FindThreatBiasGroupIndex(SL_GetString("g7", 0, SV)), 7);
    EXPECT_EQ(Actor_FindThreatBiasGroupIndex(SL_GetString("extra", 0, SV)), -1);
    Actor_ClearThreatBiasGroups();
    EXPECT_EQ(g_threatBias.threatGroupCount, 0);
    // Clearing removes the default group as well, so the starting state is set up again before the
    // test ends.
    Actor_InitThreatBiasGroups();
}

TEST_F(ThreatTest, UnattackableMarksAndPotentialThreat)
{
    actor_s* actor = Actor(TEAM_AXIS, 0, 0);
    sentient_s* e = KnownEnemy(actor, 300, 0);
    Sentient_SetEnemy(actor->sentient, e->ent, 0);
    // Set first because marking the enemy also moves an actor out of exposed combat, as checked
    // below.
    actor->eSubState[0] = STATE_EXPOSED_COMBAT;
    Actor_FlagEnemyUnattackable(actor);
    EXPECT_EQ(Info(actor, e).attackTime, 0x7FFFFFFF);
    EXPECT_EQ(actor->eSubState[0], STATE_EXPOSED_NONCOMBAT);
    // Takes the mark off again, so the enemy can count as threatening once more.
    Actor_CanAttackAll(actor);
    EXPECT_EQ(Info(actor, e).attackTime, 0);
    potential_threat_t threat = {};
    float dir[2] = {5.0f, 5.0f};
    EXPECT_FALSE(Actor_GetPotentialThreat(&threat, dir));
    // When no threat is set, the caller's direction is left untouched.
    EXPECT_EQ(dir[0], 5.0f);
    // The angle is a yaw in degrees: 90 comes back as the direction (0, 1).
    Actor_SetPotentialThreat(&threat, 90.0f);
    EXPECT_TRUE(Actor_GetPotentialThreat(&threat, dir));
    EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-6f);
    Actor_ClearPotentialThreat(&threat);
    EXPECT_FALSE(Actor_GetPotentialThreat(&threat, dir));
}
} // namespace
