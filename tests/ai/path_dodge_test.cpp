// Prediction traces over a floor with a kerb and a wall, and dodges that rewrite a path.
#include "path_search_fixture.h"

#include <gtest/gtest.h>

namespace
{
// Adds two boxes to the base fixture's world, each in its own range of y, so that a test picks its
// obstacle by the y it runs along: 0 meets neither box, -400 crosses the kerb and 400 runs into
// the wall. Both boxes span x 100 to 120.
class PathDodgeTest : public PathSearchTest
{
  protected:
    CMB_Description World() override
    {
        CMB_Description d = PathSearchTest::World();
        const float kerbMins[3] = {100, -500, 0};
        const float kerbMaxs[3] = {120, -300, 10};
        CMB_AddBox(&d, kerbMins, kerbMaxs);
        const float wallMins[3] = {100, 300, 0};
        const float wallMaxs[3] = {120, 500, 200};
        CMB_AddBox(&d, wallMins, wallMaxs);
        return d;
    }

    // Paths are stored goal first: pts[0] is the goal and the last point is where the mover
    // stands. With 6 points x runs 100, 80, 60, 40, 20, 0, and the goal moves away as the count
    // grows.
    void StraightPath(int points)
    {
        for (int i = 0; i < points; ++i)
        {
            pathpoint_t* pt = &path_.pts[i];
            pt->vOrigPoint[0] = (points - 1 - i) * 20.0f;
            pt->vOrigPoint[1] = 0.0f;
            pt->vOrigPoint[2] = 0.0f;
            pt->iNodeNum = -1;
        }
        // Length and direction belong to the leg from pts[i + 1] to pts[i], towards the goal. The
        // last point has no point behind it, so the loop stops one short and leaves its fields as
        // they were.
        for (int i = 0; i + 1 < points; ++i)
            path_.pts[i].fOrigLength =
                Path_GetPathDir(path_.pts[i].fDir2D, path_.pts[i + 1].vOrigPoint, path_.pts[i].vOrigPoint);
        path_.wPathLen = path_.wOrigPathLen = static_cast<int16_t>(points);
        path_.vCurrPoint[0] = path_.vCurrPoint[1] = path_.vCurrPoint[2] = 0.0f;
        // The current point coincides with the last path point at x 0, so the distance left to the
        // next one, at x 20, is 20.
        path_.fCurrLength = 20.0f;
        for (int k = 0; k < 3; ++k)
            path_.vFinalGoal[k] = path_.pts[0].vOrigPoint[k];
    }
};

TEST_F(PathDodgeTest, PredictionTracesStepOverKerbsAndStopAtWalls)
{
    // The ends at 71 and 73 bracket the height an end may have above the place where the trace
    // comes to rest: the first still counts as reached, the second does not, although the floor
    // between is open in both.
    struct Case
    {
        const char* what;
        float start[3];
        float end[3];
        bool ok;
    } cases[] = {
        {"open floor", {0, 0, 0}, {300, 0, 0}, true},
        {"open floor to a point 71 above", {0, 0, 0}, {300, 0, 71}, true},
        {"open floor to a point 73 above", {0, 0, 0}, {300, 0, 73}, false},
        {"over a kerb of 10", {0, -400, 0}, {300, -400, 0}, true},
        {"into a wall", {0, 400, 0}, {300, 400, 0}, false},
        {"from right before a wall", {80, 400, 0}, {300, 400, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float out[3];
        EXPECT_EQ(c.ok, Path_PredictionTrace(c.start, c.end, 1023, 0x820011, out, 18.0f, true));
        // The result takes x from the end but its height from the ground, so for the end at z 71
        // out[2] is still about 0. Only successful traces have their point checked.
        if (c.ok)
        {
            EXPECT_FLOAT_EQ(c.end[0], out[0]);
            EXPECT_NEAR(0.0f, out[2], 0.2f) << "on the floor";
        }
    }
    float out[3];
    const float start[3] = {0, 0, 0};
    const float end[3] = {300, 0, 0};
    // With no list and a count of 0 the outcome rests on the world alone, which gives a plain
    // success here and a world hit at y 400.
    EXPECT_EQ(PTR_SUCCESS, Path_PredictionTraceCheckForEntities(start, end, nullptr, 0, 1023, 0x820011, out));
    const float wallStart[3] = {0, 400, 0};
    const float wallEnd[3] = {300, 400, 0};
    EXPECT_EQ(PTR_HIT_WORLD,
              Path_PredictionTraceCheckForEntities(wallStart, wallEnd, nullptr, 0, 1023, 0x820011, out));
}

TEST_F(PathDodgeTest, MakingRoomForADodgeTrimsTheGoalEnd)
{
    // A dodge that rejoins at index 30 and adds two points would fill slots 31 and 32, a length of
    // 33. Dropping the goal shifts every point down by one: the rejoin point lands in slot 29, the
    // new points fit in 30 and 31, and the goal's x goes from 31 * 20 = 620 to 600. Index and
    // pointer must both follow the shift.
    StraightPath(32);
    pathpoint_t* pt = &path_.pts[30];
    int index = 30;
    Path_CheckNodeCountForDodge(&path_, 2, &pt, &index);
    EXPECT_EQ(29, index);
    EXPECT_EQ(&path_.pts[29], pt);
    EXPECT_EQ(31, path_.wPathLen);
    EXPECT_FLOAT_EQ(600.0f, path_.vFinalGoal[0]) << "the goal moved to the old pts[1]";
    // Only the slots up to the rejoin point count, because a dodge overwrites those after it: 20
    // plus 3 ends at slot 23, however long the path is.
    index = 20;
    pt = &path_.pts[20];
    Path_CheckNodeCountForDodge(&path_, 3, &pt, &index);
    EXPECT_EQ(20, index) << "room enough";
}

TEST_F(PathDodgeTest, ADodgeInsertsItsEndAndStartBeforeTheRejoinPoint)
{
    StraightPath(6); // 100, 80, 60, 40, 20, 0 along x
    const float org[3] = {0, 0, 0};
    const float dodgeStart[3] = {10, 30, 0};
    const float dodgeEnd[3] = {60, 30, 0};
    // Index 1 names the rejoin point at x 80. The old points at 60, 40, 20 and 0 are dropped, then
    // the dodge's end goes into pts[2] and its start into pts[3], end first because the path is
    // stored from the goal back.
    ASSERT_TRUE(Path_AttemptDodge(&path_, org, dodgeStart, dodgeEnd, 1, nullptr, 0, 1023, 0x820011, false));
    ASSERT_EQ(4, path_.wPathLen);
    EXPECT_EQ(path_.wPathLen, path_.wOrigPathLen);
    EXPECT_FLOAT_EQ(80.0f, path_.pts[1].vOrigPoint[0]) << "the rejoin point";
    EXPECT_FLOAT_EQ(60.0f, path_.pts[2].vOrigPoint[0]);
    EXPECT_FLOAT_EQ(30.0f, path_.pts[2].vOrigPoint[1]);
    EXPECT_FLOAT_EQ(10.0f, path_.pts[3].vOrigPoint[0]);
    EXPECT_EQ(-1, path_.pts[3].iNodeNum);
    EXPECT_EQ(2, path_.wDodgeCount);
    EXPECT_FLOAT_EQ(10.0f, path_.vCurrPoint[0]);
    // From the dodge's start (10, 30) to its end (60, 30) is 50.
    EXPECT_FLOAT_EQ(50.0f, path_.fCurrLength);
    EXPECT_EQ(0.0f, path_.pts[3].fOrigLength);

    // A dodge that ends on the rejoin point adds only its start.
    StraightPath(6);
    const float endOnRejoin[3] = {80, 0, 0};
    ASSERT_TRUE(
        Path_AttemptDodge(&path_, org, dodgeStart, endOnRejoin, 1, nullptr, 0, 1023, 0x820011, false));
    EXPECT_EQ(3, path_.wPathLen);
    // StraightPath leaves the count at 2 from the dodge before, so 1 shows that a dodge sets it
    // afresh and does not add to it.
    EXPECT_EQ(1, path_.wDodgeCount);
    EXPECT_FLOAT_EQ(10.0f, path_.pts[2].vOrigPoint[0]);
}

TEST_F(PathDodgeTest, ADodgeIntoAWallFails)
{
    StraightPath(6);
    for (int i = 0; i < 6; ++i)
        path_.pts[i].vOrigPoint[1] = 400.0f;
    path_.vCurrPoint[1] = 400.0f;
    const float org[3] = {0, 400, 0};
    const float dodgeStart[3] = {40, 440, 0};
    const float dodgeEnd[3] = {115, 440, 0};
    // Rejoining beyond the wall at x 100..120 is blocked.
    for (int i = 0; i < 2; ++i)
        path_.pts[i].vOrigPoint[0] = 200.0f + 20.0f * i;
    // The dodge runs from x 40 to 115, past the wall's near face at x 100, and index 0 makes the
    // goal at x 200, behind the far face, the rejoin point.
    EXPECT_FALSE(Path_AttemptDodge(&path_, org, dodgeStart, dodgeEnd, 0, nullptr, 0, 1023, 0x820011, false));
    EXPECT_EQ(6, path_.wPathLen) << "unchanged";
}
} // namespace

namespace
{
TEST_F(PathDodgeTest, APredictionTracePassesAnActorWalkingByCodeButNotAStandingOneOrAPlayer)
{
    gentity_s* ent = &g_entities[20];
    actor_s actor = {};
    sentient_s sentient = {};
    ent->s.number = 20;
    ent->r.inuse = 1;
    ent->r.contents = 0x4000;
    ent->r.currentOrigin[0] = 150.0f;
    ent->r.mins[0] = ent->r.mins[1] = -15.0f;
    ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
    ent->r.maxs[2] = 72.0f;
    ent->sentient = &sentient;
    sentient.ent = ent;
    // Linked only once contents, origin and bounds are set, so that traces meet a box from x 135
    // to 165, squarely across the line from 0 to 300.
    SV_LinkEntity(ent);
    const int mask = 0x820011 | 0x4000;
    const float start[3] = {0, 0, 0};
    const float end[3] = {300, 0, 0};
    float out[3];
    // Each blocked row differs from the last one in a single respect: no actor, a move mode of 0,
    // or another animation mode. All three conditions must hold for the trace to pass.
    struct Case
    {
        const char* what;
        bool isActor;
        ai_animmode_t mode;
        uint8_t moveMode;
        bool ok;
    } cases[] = {
        {"a player", false, AI_ANIM_MOVE_CODE, 2, false},
        {"a standing actor", true, AI_ANIM_MOVE_CODE, 0, false},
        {"an actor moved by its animation", true, AI_ANIM_USE_BOTH_DELTAS, 2, false},
        {"an actor walking by code", true, AI_ANIM_MOVE_CODE, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ent->actor = c.isActor ? &actor : nullptr;
        actor.eAnimMode = c.mode;
        actor.moveMode = c.moveMode;
        EXPECT_EQ(c.ok, Path_PredictionTrace(start, end, 1023, mask, out, 18.0f, true));
    }
    // Listed for an entity check it blocks, the end being the start.
    actor.Physics.prone = true;
    // The actor still has the state of the last row, which the plain trace passed; being listed is
    // what makes it block now. The 99 put into out shows that the call itself writes the start
    // there.
    const int list[1] = {20};
    out[0] = 99.0f;
    EXPECT_EQ(PTR_HIT_ENTITY, Path_PredictionTraceCheckForEntities(start, end, list, 1, 1023, mask, out));
    EXPECT_EQ(0.0f, out[0]);
    // At y 200 the line misses the box, which reaches 15 to each side of y 0, so a listed entity
    // blocks only where it stands in the way.
    const float aside[3] = {0, 200, 0};
    const float asideEnd[3] = {300, 200, 0};
    EXPECT_EQ(PTR_SUCCESS, Path_PredictionTraceCheckForEntities(aside, asideEnd, list, 1, 1023, mask, out));
    // The actor and sentient are locals while the entity is global, so it must be unlinked and its
    // pointers cleared before they go out of scope.
    SV_UnlinkEntity(ent);
    ent->actor = nullptr;
    ent->sentient = nullptr;
    ent->r.inuse = 0;
    ent->r.contents = 0;
}
} // namespace
