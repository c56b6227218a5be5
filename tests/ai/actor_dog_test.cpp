// The dog's exposed state over the floor world: where it aims at its enemy, which melee spot it takes,
// when the enemy is in reach, and what it does each think.
#include "tests/ai/actor_states_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks the dog's exposed state first through its single functions and then through whole thinks,
// over the grid floor. Each test starts from the same pair: an allied soldier at the origin and an
// axis dog at x = 200 that knows the soldier and has it as its target. Who holds which melee spot
// is stored on the enemy's sentient, so one call to the spot choice changes what the next one
// finds, and a loop over cases either relies on that or clears the spots itself. The later tests
// place dog and goal, run the think and read the outcome from the dog's path, orientation, move
// mode and anim script.
class ActorDogTest : public ActorStatesTest
{
  protected:
    void SetUp() override
    {
        ActorStatesTest::SetUp();
        UseGrid();
        enemy = Soldier(0, TEAM_ALLIES, 0.0f, 0.0f);
        dog = Dog(1, TEAM_AXIS, 200.0f, 0.0f);
        Know(dog, enemy);
        dog->sentient->targetEnt.setEnt(enemy->ent);
    }
    // The entity number of the dog on that spot. The tests read 0 as a free spot, so they need
    // dogs whose own number is not 0.
    int Holder(int spot) const { return enemy->sentient->meleeAttackerSpot[spot]; }
    static int Num(const actor_s* a) { return a->ent->s.number; }

    actor_s* enemy = nullptr;
    actor_s* dog = nullptr;
};

TEST_F(ActorDogTest, EnemyPositionLeadsAMovingPlayerAndRisesInASyncedMelee)
{
    static gclient_s client;
    // A static object is zeroed once per program, so this assignment gives a repeated run of the
    // test a fresh client too.
    client = {};
    gentity_s* player = Spawn("player");
    Place(player, 100.0f, 0.0f, 0.0f);
    player->client = &client;
    MakeSentient(player, TEAM_ALLIES);
    // The velocity (0.7, 0.7) is a speed of about 0.99, and neither the position nor the reach
    // reacts to it. At 200 units a second the position leads by 50, a quarter of a second's
    // travel, and the reach grows from 65 to 80. The synced melee lifts the position by 64 and
    // leaves the reach alone.
    const struct
    {
        const char* name;
        float vx, vy;
        bool synced;
        float x, z, reach;
    } cases[] = {
        {"standing", 0.0f, 0.0f, false, 100.0f, 0.0f, 65.0f},
        {"barely moving", 0.7f, 0.7f, false, 100.0f, 0.0f, 65.0f},
        {"running", 200.0f, 0.0f, false, 150.0f, 0.0f, 80.0f},
        {"in a synced melee", 0.0f, 0.0f, true, 100.0f, 64.0f, 65.0f},
    };
    for (const auto& c : cases)
    {
        client.ps.velocity[0] = c.vx;
        client.ps.velocity[1] = c.vy;
        player->sentient->syncedMeleeEnt.setEnt(c.synced ? dog->ent : nullptr);
        float pos[3];
        EXPECT_FLOAT_EQ(Actor_Dog_GetEnemyPos(dog, player, pos), c.reach) << c.name;
        EXPECT_FLOAT_EQ(pos[0], c.x) << c.name;
        EXPECT_FLOAT_EQ(pos[2], c.z) << c.name;
    }
    // The client belongs to this test and not to the fixture, so the entity lets go of it before
    // the tear-down.
    player->client = nullptr;
}

TEST_F(ActorDogTest, TheSpotFacingTheDogComesFirstAndTiesGoToTheLaterSpot)
{
    // The spots lie 50 units from the enemy: 0 at +x, 1 at +y, 2 at -x and 3 at -y. From (100,
    // 100) spots 0 and 1 are both about 111.8 units away, and the tie goes to 1.
    const struct
    {
        float x, y;
        int spot;
        float sx, sy;
    } cases[] = {
        {200.0f, 0.0f, 0, 50.0f, 0.0f},      {0.0f, 200.0f, 1, 0.0f, 50.0f},
        {-200.0f, 10.0f, 2, -50.0f, 0.0f},   {100.0f, 100.0f, 1, 0.0f, 50.0f}, // between front and left
        {-100.0f, -100.0f, 3, 0.0f, -50.0f},                                   // between back and right
    };
    const float enemyPos[3] = {0.0f, 0.0f, 0.0f};
    // The holders carry over between cases. After the first the dog holds spot 0, so the second
    // passes only if taking spot 1 also gives spot 0 up.
    for (const auto& c : cases)
    {
        Place(dog->ent, c.x, c.y, 0.0f);
        float spot[3];
        ASSERT_TRUE(Actor_SetMeleeAttackSpot(dog, enemyPos, spot)) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(spot[0], c.sx) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(spot[1], c.sy) << c.x << " " << c.y;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(Holder(s), s == c.spot ? Num(dog) : 0) << "the dog holds only its new spot";
    }
}

TEST_F(ActorDogTest, AHolderKeepsItsSpotAgainstADogNoNearer)
{
    actor_s* other = Dog(2, TEAM_AXIS, 200.0f, 0.0f);
    other->sentient->targetEnt.setEnt(enemy->ent);
    const float enemyPos[3] = {0.0f, 0.0f, 0.0f};
    float spot[3];
    ASSERT_TRUE(Actor_SetMeleeAttackSpot(dog, enemyPos, spot));
    // The hold has to stand before the second dog asks, or there would be nothing to defend.
    ASSERT_EQ(Holder(0), Num(dog));

    // As near as the holder: the holder keeps it, the newcomer takes the next best.
    ASSERT_TRUE(Actor_SetMeleeAttackSpot(other, enemyPos, spot));
    EXPECT_EQ(Holder(0), Num(dog));
    EXPECT_NE(spot[0], 50.0f);

    // Nearer than the holder: the spot changes hands.
    Place(other->ent, 100.0f, 0.0f, 0.0f);
    // The newcomer is now 50 units from the front spot while the holder is still 150 away.
    ASSERT_TRUE(Actor_SetMeleeAttackSpot(other, enemyPos, spot));
    EXPECT_EQ(Holder(0), Num(other));
    EXPECT_FLOAT_EQ(spot[0], 50.0f);
}

TEST_F(ActorDogTest, ASpotOverALedgeIsNeverTaken)
{
    // The floor ends at x = 2048: the front spot of an enemy at its edge has nothing below it.
    Place(enemy->ent, 2020.0f, 0.0f, 0.0f);
    // From x = 2300 the front spot at 2070 is the nearest of the four, so distance alone would
    // choose it.
    Place(dog->ent, 2300.0f, 0.0f, 0.0f);
    const float enemyPos[3] = {2020.0f, 0.0f, 0.0f};
    float spot[3];
    ASSERT_TRUE(Actor_SetMeleeAttackSpot(dog, enemyPos, spot));
    EXPECT_EQ(Holder(0), 0);
    // The bound is 2033. The side spots at x = 2020 and the back spot at 1970 all pass, so the
    // test leaves open which of them is taken.
    EXPECT_LT(spot[0], 2048.0f - 15.0f);
}

TEST_F(ActorDogTest, AttackRangeNeedsTheEnemyInTheGoalAndTheDogOnItsSpotsSide)
{
    // A goal at 300 with radius 64 begins at 236 and leaves out the enemy at 0, so no goal is set.
    // With the enemy inside, the goal is set even from 200 units away, but the attack needs the
    // dog within the reach, as at 60 against 65.
    const struct
    {
        const char* name;
        float dogX, dogY;
        float goalX; // the dog's goal, radius 64 around it
        bool inRange, goalSet;
    } cases[] = {
        {"enemy outside the goal", 60.0f, 0.0f, 300.0f, false, false},
        {"too far", 200.0f, 0.0f, 0.0f, false, true},
        {"in reach on the spot's side", 60.0f, 0.0f, 0.0f, true, true},
    };
    for (const auto& c : cases)
    {
        // Free spots for every case, so that a hold from the case before cannot sway the choice.
        for (int& h : enemy->sentient->meleeAttackerSpot)
            h = 0;
        Place(dog->ent, c.dogX, c.dogY, 0.0f);
        SetGoal(&dog->codeGoal, c.goalX, 0.0f, 0.0f, 64.0f);
        dog->useEnemyGoal = false;
        // Neither 0 nor 1, so a call that failed to write its result would fail the check in every
        // row.
        int goalSet = -1;
        EXPECT_EQ(Actor_Dog_IsEnemyInAttackRange(dog, enemy->ent, &goalSet), c.inRange) << c.name;
        EXPECT_EQ(goalSet, c.goalSet ? 1 : 0) << c.name;
        EXPECT_EQ(dog->useEnemyGoal, c.goalSet) << c.name;
        if (c.goalSet)
        {
            // The code goal itself is overwritten: its centre moves from the enemy to the front
            // spot at x = 50. That is why each case sets the goal anew.
            EXPECT_FLOAT_EQ(dog->codeGoal.pos[0], 50.0f) << c.name;
            EXPECT_FLOAT_EQ(dog->codeGoal.radius, 64.0f) << c.name;
            EXPECT_EQ(dog->codeGoalSrc, AI_GOAL_SRC_ENEMY) << c.name;
        }
    }
}

TEST_F(ActorDogTest, StartAndFinishTurnGroundPitchOnAndOff)
{
    EXPECT_TRUE(Actor_Dog_Exposed_Start(dog, AIS_INVALID));
    EXPECT_TRUE(dog->ProneInfo.orientPitch);
    EXPECT_TRUE(dog->ProneInfo.prone);
    EXPECT_EQ(dog->ProneInfo.iProneTime, level.time);
    EXPECT_EQ(dog->ProneInfo.iProneTrans, 500);
    EXPECT_EQ(Sub(dog), STATE_EXPOSED_COMBAT);
    // A pitch other than zero, so that the reset by the suspend can be seen.
    dog->ProneInfo.fBodyPitch = 12.0f;
    Actor_Dog_Exposed_Suspend(dog, AIS_PAIN);
    EXPECT_FALSE(dog->ProneInfo.orientPitch);
    EXPECT_FALSE(dog->ProneInfo.prone);
    EXPECT_EQ(dog->ProneInfo.fBodyPitch, 0.0f);
    // The suspend has already cleared the flag. Without a second start the check after the finish
    // would pass whatever the finish did.
    Actor_Dog_Exposed_Start(dog, AIS_INVALID);
    Actor_Dog_Exposed_Finish(dog, AIS_DEATH);
    EXPECT_FALSE(dog->ProneInfo.orientPitch);
}

TEST_F(ActorDogTest, ThinkRunsAtTheSpotThenAttacks)
{
    SetGoal(&dog->codeGoal, 0.0f, 0.0f, 0.0f, 512.0f);
    EXPECT_EQ(Actor_Dog_Exposed_Think(dog), ACTOR_THINK_DONE);
    EXPECT_STREQ(dog->pszDebugInfo, "exposed");
    ASSERT_TRUE(Actor_HasPath(dog));
    EXPECT_FLOAT_EQ(dog->Path.vFinalGoal[0], 50.0f);
    EXPECT_EQ(dog->moveMode, 3);
    EXPECT_EQ(dog->CodeOrient.eMode, AI_ORIENT_TO_MOTION);
    EXPECT_TRUE(dog->noDodgeMove);

    // At its spot the dog attacks; the attack keeps running while its script does.
    Place(dog->ent, 55.0f, 0.0f, 0.0f);
    // At x = 55 the dog is 5 units from its spot and 55 from the enemy, inside the reach of 65.
    Actor_Dog_Exposed_Think(dog);
    EXPECT_EQ(dog->pAnimScriptFunc, &DogScripts().combat);
    dog->safeToChangeScript = false; // as the attack script marks itself while it bites
    // Out of reach again, so nothing but the script's hold keeps the attack going.
    Place(dog->ent, 300.0f, 0.0f, 0.0f);
    Actor_Dog_Exposed_Think(dog);
    EXPECT_EQ(dog->pAnimScriptFunc, &DogScripts().combat);
    dog->safeToChangeScript = true;
    Actor_Dog_Exposed_Think(dog);
    EXPECT_EQ(dog->moveMode, 3) << "the script may change: the dog runs again";
}

TEST_F(ActorDogTest, AFlashBangedDogAttacksOnlyInASyncedMeleeWithItsEnemy)
{
    SetGoal(&dog->codeGoal, 0.0f, 0.0f, 0.0f, 512.0f);
    Place(dog->ent, 55.0f, 0.0f, 0.0f);
    dog->flashBanged = 1;
    Actor_Dog_Exposed_Think(dog);
    EXPECT_EQ(dog->pAnimScriptFunc, &DogScripts().flashed);
    EXPECT_EQ(dog->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    // The dog is still flash-banged here. The melee link from the enemy to this dog is the one
    // thing that changed.
    enemy->sentient->syncedMeleeEnt.setEnt(dog->ent);
    Actor_Dog_Exposed_Think(dog);
    EXPECT_EQ(dog->pAnimScriptFunc, &DogScripts().combat);
}

TEST_F(ActorDogTest, WithoutAnEnemyOrAPathTheDogStops)
{
    dog->sentient->targetEnt.setEnt(nullptr);
    // Both flags start true, so the think has to clear them for the checks to pass.
    dog->useEnemyGoal = true;
    dog->useMeleeAttackSpot = true;
    Actor_Dog_Exposed_Think(dog);
    EXPECT_FALSE(dog->useEnemyGoal);
    EXPECT_FALSE(dog->useMeleeAttackSpot);
    EXPECT_FALSE(Actor_HasPath(dog));
    EXPECT_EQ(dog->pAnimScriptFunc, &DogScripts().stop);
}

} // namespace

namespace
{

// The goal spans 336 to 464 and the enemy stands at 0, so the dog makes for the goal and leaves
// the enemy's melee spots alone.
TEST_F(ActorDogTest, AnEnemyOutsideTheGoalIsApproachedThroughTheNearestNodeAndMayDodge)
{
    // The level's goal, which the think copies into the code goal.
    SetGoal(&dog->scriptGoal, 400.0f, 0.0f, 0.0f, 64.0f);
    SetGoal(&dog->codeGoal, 400.0f, 0.0f, 0.0f, 64.0f);
    Actor_Dog_Exposed_Think(dog);
    EXPECT_FALSE(dog->useEnemyGoal);
    EXPECT_FALSE(dog->noDodgeMove);
    ASSERT_TRUE(Actor_HasPath(dog)) << "the dog goes by the nodes to its goal";
    // The path leads away from the enemy: the dog starts at 200, the enemy is at 0 and the goal at
    // 400.
    EXPECT_FLOAT_EQ(dog->Path.vFinalGoal[0], 400.0f);
    EXPECT_NE(dog->pAnimScriptFunc, &DogScripts().combat);
}

} // namespace
