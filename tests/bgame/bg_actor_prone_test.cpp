// An actor's prone state: going prone, getting up, corpses, and the end of a transition only once its
// time has passed.
#include "bgame/bg_actor_prone.h"

#include <climits>

#include <gtest/gtest.h>

namespace
{
// A positive trans is a move down into prone and a negative one a move up, its size being the
// length; 0 means that no transition is running.
actor_prone_info_s Prone(int start, int trans)
{
    actor_prone_info_s info{};
    info.prone = true;
    info.iProneTime = start;
    info.iProneTrans = trans;
    return info;
}

TEST(ActorProne, GoingProneEndsOnlyOnceItsTimeHasPassed)
{
    actor_prone_info_s info = Prone(1000, 500);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&info, 1250), 0.5f);
    EXPECT_EQ(BG_ActorIsProne(&info, 1250), 1);
    EXPECT_EQ(BG_ActorGoalIsProne(&info), 1);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&info, 1500), 1.0f);
    // At exactly start plus length, 1000 + 500, the fraction is already full but the transition is
    // kept. The first query after that time, here at 1501, clears it.
    EXPECT_EQ(info.iProneTrans, 500);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&info, 1501), 1.0f);
    EXPECT_EQ(info.iProneTrans, 0);

    // A fresh record, since the fraction query has already cleared the first one: the prone query
    // must end a transition by itself.
    actor_prone_info_s asked = Prone(1000, 500);
    EXPECT_EQ(BG_ActorIsProne(&asked, 1501), 1);
    EXPECT_EQ(asked.iProneTrans, 0);
}

TEST(ActorProne, GettingUpClearsProneOnceOver)
{
    actor_prone_info_s info = Prone(2000, -400);
    // Getting up runs the fraction backwards: 100 of 400 gone leaves 1 - 0.25 = 0.75, and the
    // actor still counts as prone.
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&info, 2100), 0.75f);
    EXPECT_EQ(BG_ActorIsProne(&info, 2100), 1);
    EXPECT_EQ(BG_ActorGoalIsProne(&info), 0); // the goal is standing
    EXPECT_EQ(BG_ActorIsProne(&info, 2401), 0);
    EXPECT_FALSE(info.prone);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&info, 2401), 0.0f);

    actor_prone_info_s byFraction = Prone(2000, -400);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&byFraction, 2401), 0.0f);
    EXPECT_FALSE(byFraction.prone);
}

TEST(ActorProne, CorpsesAndPitchOrientationAreNotProneButHaveTheirFraction)
{
    actor_prone_info_s corpse = Prone(0, 0);
    corpse.bCorpseOrientation = true;
    EXPECT_EQ(BG_ActorIsProne(&corpse, 10), 0);
    EXPECT_EQ(BG_ActorGoalIsProne(&corpse), 0);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&corpse, 10), 1.0f);

    actor_prone_info_s pitch = Prone(0, 0);
    pitch.orientPitch = true;
    EXPECT_EQ(BG_ActorIsProne(&pitch, 10), 0);
    EXPECT_EQ(BG_ActorGoalIsProne(&pitch), 0);

    actor_prone_info_s standing{};
    EXPECT_EQ(BG_ActorIsProne(&standing, 10), 0);
    EXPECT_FLOAT_EQ(BG_GetActorProneFraction(&standing, 10), 0.0f);
}

TEST(ActorProne, FarTimesDoNotOverflowTheTransitionsEnd)
{
    actor_prone_info_s info = Prone(INT_MAX - 10, 100);
    // The sum INT_MAX - 10 + 100 does not fit an int, while the elapsed time, 10 of 100, does.
    EXPECT_EQ(BG_ActorIsProne(&info, INT_MAX), 1);
    EXPECT_EQ(info.iProneTrans, 100); // still running: its end lies beyond the largest time
}
} // namespace
