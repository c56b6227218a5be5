// Suppression: the meter, the choice of entry, lines in the open and at cover, friendly lines as
// movement blocks, the plane's side, the decay with its "suppression_end", the plane queries and the
// removal of a shooter's lines.
#include "senses_fixture.h"

#include "ai/ai_path.h"
#include "ai/ai_suppression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs on the actor's entity and records each notify sent to it. The loops never end, so a notify
// sent twice is recorded twice, which lets the tests check that something happened once. The end
// notify is recorded without a shooter.
const char* const kWatcher = R"(
main()
{
    self thread watch("suppression");
    self thread watch("bulletwhizby");
    self thread watchEnd();
}
watch(name)
{
    for (;;)
    {
        self waittill(name, shooter);
        record(name, shooter);
    }
}
watchEnd()
{
    for (;;)
    {
        self waittill("suppression_end");
        record("suppression_end");
    }
}
)";

class SuppressionTest : public SensesTest
{
  protected:
    // Starts each test at level time 1000 with the actor in the open at the origin, the watchers
    // waiting on it and an empty log. The durations of 3000 and 500 are what later checks count
    // from.
    void SetUp() override
    {
        SensesTest::SetUp();
        Build(Floor());
        watcher_ = LoadLevel(kWatcher)[0];
        At(1000);
        actor_ = Actor(TEAM_AXIS, 0, 0);
        actor_->suppressionDuration = 3000;
        actor_->suppressionWait = 500;
        // The watchers must be waiting before the first line is added, or its notify would go
        // unrecorded.
        RunOn(actor_->ent, watcher_);
        Scr_TestLog().clear();
    }

    // Puts the actor at a cover node it holds.
    void AtCover()
    {
        // Holding a cover node is what turns an enemy line from a whizby into suppression.
        cover_.constant.type = NODE_COVER_STAND;
        Path_ClaimNode(&cover_, actor_->sentient);
    }

    // A bullet line from the shooter passing the actor 50 units to its +y side.
    void Line(sentient_s* shooter)
    {
        // The line runs along y = 50 at height 40 and is nearest to the actor at x = 0.
        const float start[3] = {-500.0f, 50.0f, 40.0f};
        const float end[3] = {500.0f, 50.0f, 40.0f};
        Actor_AddSuppressionLine(actor_, shooter, start, end);
    }

    // What the watchers recorded of the notifies sent since the last call.
    static std::vector<std::string> Log()
    {
        // A notified thread records when it next runs, so the threads are run before the log is
        // read.
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
        std::vector<std::string> log = Scr_TestLog();
        Scr_TestLog().clear();
        return log;
    }

    std::string Ent(const sentient_s* s) const { return "ent " + std::to_string(s->ent->s.number); }

    int watcher_ = 0;
    actor_s* actor_ = nullptr;
    pathnode_t cover_ = {};
};

TEST_F(SuppressionTest, MeterRisesPerEnemyLineAndFallsPerThink)
{
    sentient_s* enemy = Bare(TEAM_ALLIES, nullptr, -500, 50);
    for (int i = 0; i < 6; ++i)
        Line(enemy);
    // Each enemy line adds 0.15, so six make 0.9. The seventh would make 1.05 and is held at 1.
    // The actor is in the open here, so the meter rises without cover.
    EXPECT_FLOAT_EQ(actor_->suppressionMeter, 0.9f);
    Line(enemy);
    EXPECT_EQ(actor_->suppressionMeter, 1.0f);
    Actor_DecaySuppressionLines(actor_);
    // One decay call takes off 0.01, even though the level time has not moved.
    EXPECT_FLOAT_EQ(actor_->suppressionMeter, 0.99f);
    actor_->ignoreSuppression = 1;
    Actor_DecaySuppressionLines(actor_);
    // With suppression ignored, the decay empties the meter at once instead of by steps.
    EXPECT_EQ(actor_->suppressionMeter, 0.0f);
}

TEST_F(SuppressionTest, InTheOpenABulletWhizzesByAndAtCoverItSuppresses)
{
    sentient_s* enemy = Bare(TEAM_ALLIES, nullptr, -500, 50);
    Line(enemy);
    EXPECT_EQ(Log(), std::vector<std::string>{"bulletwhizby " + Ent(enemy)});
    // The whizby raises the notify but leaves no suppression behind.
    EXPECT_FALSE(Actor_IsSuppressedInAnyway(actor_));
    Log();
    AtCover();
    Line(enemy);
    EXPECT_EQ(Log(), std::vector<std::string>{"suppression " + Ent(enemy)});
    EXPECT_TRUE(Actor_IsSuppressed(actor_));
    EXPECT_EQ(actor_->suppressionStartTime, 1000);
    EXPECT_FALSE(Actor_IsMoveSuppressed(actor_));
    // The plane passes through the line with the actor on its non-positive side.
    float normals[4][2];
    float dists[4];
    ASSERT_EQ(Actor_GetSuppressionPlanes(actor_, normals, dists), 1);
    // The actor is at the origin, so the left side is 0. With the normal (0, 1) and distance 50
    // the three checks read 0 <= 50, 50 = 50 for a point on the line, and 80 > 50 for a point
    // beyond it.
    EXPECT_LE(normals[0][0] * 0.0f + normals[0][1] * 0.0f, dists[0]);
    EXPECT_FLOAT_EQ(normals[0][0] * 100.0f + normals[0][1] * 50.0f, dists[0]);
    EXPECT_GT(normals[0][0] * 0.0f + normals[0][1] * 80.0f, dists[0]);
}

TEST_F(SuppressionTest, EachShooterKeepsItsEntryAndAFifthTakesTheOldest)
{
    AtCover();
    sentient_s* shooters[5];
    for (int i = 0; i < 5; ++i)
        shooters[i] = Bare(TEAM_ALLIES, nullptr, -500, 50);
    for (int i = 0; i < 4; ++i)
    {
        // Different times give the entries an order of age: 1000, 1100, 1200 and 1300.
        At(1000 + 100 * i);
        Line(shooters[i]);
    }
    At(1500);
    Line(shooters[2]);
    // The third shooter already owns entry 2, so its new line refreshes that entry instead of
    // taking another.
    EXPECT_EQ(actor_->Suppressant[2].iTime, 1500);
    // The entries are full and entry 0, from 1000, is the oldest, so the fifth shooter gets it.
    EXPECT_EQ(Actor_PickNewSuppressantEntry(actor_, shooters[4]), &actor_->Suppressant[0]);
    Line(shooters[4]);
    EXPECT_EQ(actor_->Suppressant[0].pSuppressor, shooters[4]);
    // Having an entry comes before age: entry 1 is now the oldest, but it is returned because it
    // belongs to this shooter.
    EXPECT_EQ(Actor_PickNewSuppressantEntry(actor_, shooters[1]), &actor_->Suppressant[1]);
}

TEST_F(SuppressionTest, FriendlyLinesOnlyBlockMovement)
{
    struct Case
    {
        const char* name;
        bool player;
        float shooterX;
        bool added;
    };
    const Case cases[] = {
        {"player far away", true, -1000, true},
        {"actor within 128", false, -100, true},
        {"actor 200 away", false, -200, false},
    };
    for (const Case& c : cases)
    {
        // Emptied so that a block added by one case can't satisfy the next.
        for (ai_suppression_t& e : actor_->Suppressant)
            e = {};
        // The player case uses a sentient without an actor.
        sentient_s* friendSentient =
            c.player ? Bare(TEAM_AXIS, nullptr, c.shooterX, 0) : Actor(TEAM_AXIS, c.shooterX, 0)->sentient;
        // The line leads away along +y from the shooter's x, so the shooter's distance is also the
        // line's distance from the actor. The player's line counts at 1000, an actor's at 100 but
        // not at 200.
        const float start[3] = {c.shooterX, 0.0f, 40.0f};
        const float end[3] = {c.shooterX, 500.0f, 40.0f};
        Actor_AddSuppressionLine(actor_, friendSentient, start, end);
        EXPECT_EQ(Actor_IsMoveSuppressed(actor_), c.added) << c.name;
        EXPECT_FALSE(Actor_IsSuppressed(actor_)) << c.name;
        EXPECT_EQ(actor_->suppressionMeter, 0.0f) << c.name;
        float normals[4][2];
        float dists[4];
        EXPECT_EQ(Actor_GetMoveOnlySuppressionPlanes(actor_, normals, dists), c.added ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(SuppressionTest, FriendlyBlocksLastTheirOwnDurationAndSuppressionEndsOnce)
{
    AtCover();
    sentient_s* enemy = Bare(TEAM_ALLIES, nullptr, -500, 50);
    sentient_s* friendSentient = Bare(TEAM_AXIS, nullptr, -500, -50);
    Line(enemy);
    const float start[3] = {-500.0f, -50.0f, 40.0f};
    const float end[3] = {500.0f, -50.0f, 40.0f};
    Actor_AddSuppressionLine(actor_, friendSentient, start, end);
    // Raised after both lines were added, yet it decides when the enemy line ends. The entry keeps
    // the time of the line, and the duration is applied at decay.
    actor_->suppressionDuration = 10000;
    Log();
    struct Step
    {
        int time;
        bool suppressed;
        bool moveSuppressed;
    };
    // The friendly line from 1000 blocks movement for 2000, through 2999, whatever
    // suppressionDuration says. The enemy line lasts until 1000 + 10000 = 11000. The step at 12000
    // makes sure the end is not announced again.
    const Step steps[] = {{2999, true, true},
                          {3000, true, false},
                          {10999, true, false},
                          {11000, false, false},
                          {12000, false, false}};
    for (const Step& s : steps)
    {
        At(s.time);
        Actor_DecaySuppressionLines(actor_);
        EXPECT_EQ(Actor_IsSuppressed(actor_), s.suppressed) << s.time;
        EXPECT_EQ(Actor_IsMoveSuppressed(actor_), s.moveSuppressed) << s.time;
    }
    EXPECT_EQ(Log(), std::vector<std::string>{"suppression_end"});
}

TEST_F(SuppressionTest, WaitingAndPlaneQueriesFollowTheEntries)
{
    sentient_s* a = Bare(TEAM_ALLIES, nullptr, -500, 50);
    sentient_s* b = Bare(TEAM_AXIS, nullptr, -500, 50);
    // Filled in directly as time, shooter, plane (normal x, normal y, distance) and the
    // movement-only flag. Entries 0 and 2 stay empty to show that the queries skip gaps and pack
    // their results from index 0.
    actor_->Suppressant[1] = {1000, a, {1.0f, 0.0f, 5.0f}, 0};
    actor_->Suppressant[3] = {1200, b, {0.0f, 1.0f, 9.0f}, 1};
    float normals[4][2];
    float dists[4];
    ASSERT_EQ(Actor_GetSuppressionPlanes(actor_, normals, dists), 2);
    EXPECT_EQ(dists[0], 5.0f);
    EXPECT_EQ(normals[0][0], 1.0f);
    EXPECT_EQ(dists[1], 9.0f);
    EXPECT_EQ(normals[1][1], 1.0f);
    ASSERT_EQ(Actor_GetMoveOnlySuppressionPlanes(actor_, normals, dists), 1);
    EXPECT_EQ(dists[0], 9.0f);
    // Only the enemy line makes the actor wait, for suppressionWait after it.
    At(1499);
    EXPECT_TRUE(Actor_IsSuppressionWaiting(actor_));
    At(1500);
    // The enemy line from 1000 stops counting at 1000 + 500. If the friendly line from 1200
    // counted, the actor would wait until 1700.
    EXPECT_FALSE(Actor_IsSuppressionWaiting(actor_));
    At(1499);
    actor_->ignoreSuppression = 1;
    EXPECT_FALSE(Actor_IsSuppressionWaiting(actor_));
}

TEST_F(SuppressionTest, AGoneShooterTakesItsLinesAway)
{
    AtCover();
    sentient_s* a = Bare(TEAM_ALLIES, nullptr, -500, 50);
    sentient_s* b = Bare(TEAM_ALLIES, nullptr, -500, 50);
    Line(a);
    Line(b);
    Log();
    Actor_ClearAllSuppressionFromEnemySentient(a);
    EXPECT_TRUE(Actor_IsSuppressed(actor_));
    // One shooter's line is still held, so no end is announced yet.
    EXPECT_TRUE(Log().empty());
    // Freeing the entity removes its lines without a separate call, and since they were the last
    // ones, the end is announced.
    G_FreeEntity(b->ent);
    EXPECT_FALSE(Actor_IsSuppressedInAnyway(actor_));
    EXPECT_EQ(Log(), std::vector<std::string>{"suppression_end"});
}
} // namespace
