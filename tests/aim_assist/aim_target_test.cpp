// The aim-target list: who may aim, the view cone, the sorted 64-entry list and its publication.
#include "aim_assist/aim_target.h"
#include "bgame/bg_public.h"
#include "core/dvar_fixture.h"

#include <cmath>

namespace
{
// Runs every test on local client 0. AimTarget_Init(0) follows DvarTest::SetUp because it
// registers a dvar, and the first test expects an empty list straight after it.
class AimTargetTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        AimTarget_Init(0);
    }

    // Fills in just the two fields the list tests look at; the zeroed rest means a target's place
    // in the list can come from nothing but its squared distance.
    static AimTarget Target(int ent, float distSqr)
    {
        AimTarget t = {};
        t.entIndex = ent;
        t.worldDistSqr = distSqr;
        return t;
    }

    static void Add(int ent, float distSqr)
    {
        AimTarget t = Target(ent, distSqr);
        AimTarget_AddTargetToList(0, &t);
    }

    AimTargetGlob& at() { return atGlobArray[0]; }
};

TEST_F(AimTargetTest, InitRegistersTheSentientRadius)
{
    ASSERT_NE(aim_target_sentient_radius, nullptr);
    EXPECT_EQ(aim_target_sentient_radius->current.value, 10.0f);
    EXPECT_EQ(aim_target_sentient_radius->flags & 0xFFFF, 0x80);
    EXPECT_EQ(at().targetCount, 0);
}

// The accepted types are not one range: 2 to 5 are refused, 6 and 7 pass, and 8 and 9 are refused
// again. A set 0x2 in otherFlags refuses even PM_NORMAL, which passes without it.
TEST_F(AimTargetTest, OnlyAPlayerInPlayCanAim)
{
    struct Case
    {
        int pmType;
        int otherFlags;
        bool valid;
    } cases[] = {{PM_NORMAL, 0, true}, {PM_NORMAL, 0x2, false},
                 {2, 0, false},        {3, 0, false},
                 {4, 0, false},        {5, 0, false},
                 {6, 0, true},         {7, 0, true},
                 {8, 0, false},        {9, 0, false}};
    for (const Case& c : cases)
    {
        playerState_s ps = {};
        ps.pm_type = c.pmType;
        ps.otherFlags = c.otherFlags;
        EXPECT_EQ(AimTarget_PlayerInValidState(&ps), c.valid) << c.pmType << " " << c.otherFlags;
    }
}

TEST_F(AimTargetTest, TheConeNarrowsBeyondThreeHundredUnits)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Targets straight ahead along +x, the gun turned away from them by the given yaw.
    struct Case
    {
        // The far limit is bracketed tightly, since 8.0 degrees passes at 301 units and 8.2 does
        // not. The near limit is only placed between 30 and 37 degrees at 299 units. The 30-degree
        // pair shows that distance alone can change the answer.
        float dist;
        float yawOff;
        bool valid;
    } cases[] = {{299.0f, 30.0f, true}, {301.0f, 30.0f, false}, {301.0f, 8.0f, true},
                 {301.0f, 8.2f, false}, {299.0f, 37.0f, false}, {100.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        const float ent[3] = {c.dist, 0.0f, 0.0f};
        EXPECT_EQ(AimTarget_IsInViewCone(origin, 0.0f, c.yawOff, ent), c.valid) << c.dist << " " << c.yawOff;
    }
    // A target behind the gun never counts; one on the player's own origin has no direction.
    const float behind[3] = {-50.0f, 0.0f, 0.0f};
    EXPECT_FALSE(AimTarget_IsInViewCone(origin, 0.0f, 0.0f, behind));
    EXPECT_FALSE(AimTarget_IsInViewCone(origin, 0.0f, 0.0f, origin));
}

TEST_F(AimTargetTest, TheListIsNearestFirstAndKeepsTheOrderOfEqualDistances)
{
    Add(1, 400.0f);
    Add(2, 100.0f);
    Add(3, 400.0f);
    Add(4, 900.0f);
    Add(5, 100.0f);
    // Entities 2 and 5 tie at 100, and 1 and 3 tie at 400. Each pair stays in the order it was
    // added, so a new target goes in after those equal to it.
    const int expected[] = {2, 5, 1, 3, 4};
    ASSERT_EQ(at().targetCount, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at().targets[i].entIndex, expected[i]) << i;
}

TEST_F(AimTargetTest, AFullListDropsItsFarthestOrRefusesAFartherTarget)
{
    // Distances run from 10 for entity 0 up to 10 * 64 = 640 for entity 63, so the list starts out
    // full and already sorted.
    for (int i = 0; i < AIM_MAX_TARGETS; ++i)
        Add(i, 10.0f * (float)(i + 1));
    ASSERT_EQ(at().targetCount, AIM_MAX_TARGETS);
    Add(100, 1e9f); // the 65th, farther than all: not added
    EXPECT_EQ(at().targetCount, AIM_MAX_TARGETS);
    EXPECT_EQ(at().targets[AIM_MAX_TARGETS - 1].entIndex, AIM_MAX_TARGETS - 1);
    Add(101, 640.0f); // equal to the last: goes after it, past the end
    EXPECT_EQ(at().targets[AIM_MAX_TARGETS - 1].entIndex, AIM_MAX_TARGETS - 1);
    Add(102, 1.0f); // nearest: first, and the former last drops off
    EXPECT_EQ(at().targetCount, AIM_MAX_TARGETS);
    EXPECT_EQ(at().targets[0].entIndex, 102);
    EXPECT_EQ(at().targets[1].entIndex, 0);
    // Entity 102 shifts everybody down one place: 0 moves to slot 1, 62 moves to the last slot,
    // and 63 is pushed out.
    EXPECT_EQ(at().targets[AIM_MAX_TARGETS - 1].entIndex, AIM_MAX_TARGETS - 2);
}

TEST_F(AimTargetTest, PublishingCopiesTheFrameAndClearingLeavesTheCopy)
{
    // The nearer target is added second, so the published copy must show the sorted order (8, 7)
    // and not the order of the calls.
    Add(7, 50.0f);
    Add(8, 20.0f);
    AimTarget_UpdateClientTargets(0);
    AimTarget_ClearTargetList(0);
    // This lands in slot 0 of the working list. If publishing handed out that list itself, the
    // reader below would see entity 9 there and a count of 1.
    Add(9, 5.0f);
    const AimTarget* list = nullptr;
    // Starts at a count the getter could not sensibly return, so an output left unwritten fails
    // the check.
    int count = -1;
    AimTarget_GetClientTargetList(0, &list, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].entIndex, 8);
    EXPECT_EQ(list[1].entIndex, 7);
    EXPECT_EQ(at().targetCount, 1);
}
} // namespace
