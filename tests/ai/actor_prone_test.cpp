// Actors lying down and getting up: transitions keep the pose when re-timed, and getting up needs a
// prone actor.
#include "tests/ai/actor_fixture.h"

#include "bgame/bg_actor_prone.h"
#include "game/g_actor_prone.h"

namespace
{
using ActorProneTest = ActorTest;

// A repeated call 400 ms into the transition must not move its start time, or the pose would jump
// back from 0.4 to 0.
TEST_F(ActorProneTest, LyingDownAgainWithTheSameLengthChangesNothing)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    G_ActorEnterProne(actor, 1000);
    EXPECT_TRUE(actor->ProneInfo.prone);
    EXPECT_TRUE(actor->Physics.prone);
    EXPECT_EQ(actor->ProneInfo.iProneTime, level.time);
    level.time += 400;
    const actor_prone_info_s before = actor->ProneInfo;
    G_ActorEnterProne(actor, 1000);
    EXPECT_EQ(actor->ProneInfo.iProneTime, before.iProneTime);
    EXPECT_EQ(actor->ProneInfo.iProneTrans, 1000);
}

TEST_F(ActorProneTest, ANewLengthHalfwayKeepsThePose)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    G_ActorEnterProne(actor, 1000);
    level.time += 500;
    const float before = BG_GetActorProneFraction(&actor->ProneInfo, level.time);
    // The pose is at 0.5, so the start has to be moved to 1000 ms ago: 1000 of 2000 is again 0.5,
    // and another 1000 ms complete it.
    G_ActorEnterProne(actor, 2000);
    EXPECT_NEAR(BG_GetActorProneFraction(&actor->ProneInfo, level.time), before, 0.001f);
    level.time += 1000;
    EXPECT_NEAR(BG_GetActorProneFraction(&actor->ProneInfo, level.time), 1.0f, 0.001f);

    // Getting up halfway through a lie-down starts from the same pose too.
    G_ActorEnterProne(actor, 1000);
    // Wipes the finished transition so that the next call starts a fresh one.
    actor->ProneInfo = {};
    G_ActorEnterProne(actor, 1000);
    level.time += 300;
    const float mid = BG_GetActorProneFraction(&actor->ProneInfo, level.time);
    // At 0.3 of the way down, 180 of the 600 ms are left to get up, so the start is set 420 ms
    // back. The negative length marks getting up.
    G_ActorExitProne(actor, 600);
    EXPECT_NEAR(BG_GetActorProneFraction(&actor->ProneInfo, level.time), mid, 0.002f);
    EXPECT_EQ(actor->ProneInfo.iProneTrans, -600);
}

TEST_F(ActorProneTest, GettingUpFromLyingRunsFromOneToZero)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    G_ActorExitProne(actor, 500); // not prone: ignored
    EXPECT_FALSE(actor->ProneInfo.prone);
    EXPECT_EQ(actor->ProneInfo.iProneTrans, 0);

    G_ActorEnterProne(actor, 100);
    level.time += 200;
    // The query itself settles a finished transition: no frame runs here, yet the length is 0
    // afterwards.
    ASSERT_TRUE(BG_ActorIsProne(&actor->ProneInfo, level.time));
    EXPECT_EQ(actor->ProneInfo.iProneTrans, 0); // settled
    G_ActorExitProne(actor, 1000);
    EXPECT_EQ(actor->ProneInfo.iProneTime, level.time);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&actor->ProneInfo, level.time), 1.0f);
    EXPECT_NEAR(BG_GetActorProneFraction(&actor->ProneInfo, level.time + 500), 0.5f, 0.001f);
    EXPECT_FALSE(BG_ActorIsProne(&actor->ProneInfo, level.time + 1001));
}
} // namespace
