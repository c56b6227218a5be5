// Path steering: the history direction by speed, the turn slow-down, side moves, dog momentum and the
// move history ring.
#include "actor_body_fixture.h"

#include "ai/actor_move.h"
#include "ai/path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ActorSteerTest : public ActorBodyTest
{
  protected:
    void SetUp() override
    {
        ActorBodyTest::SetUp();
        BuildWorld();
        actor_ = SpawnActor(0, 0, 0);
        Actor_ClearMoveHistory(actor_);
        path_t& path = actor_->Path;
        path.wPathLen = 3;
        path.fLookaheadDist = 500.0f;
        path.fLookaheadAmount = 1000.0f;
        path.iPathTime = level.time;
    }

    static void SetPoint(pathpoint_t* pt, float x, float y)
    {
        pt->vOrigPoint[0] = x;
        pt->vOrigPoint[1] = y;
        pt->vOrigPoint[2] = 0.0f;
        pt->iNodeNum = -1;
    }

    // A path from the actor at the origin: a first leg along x to a corner at (reach, 0), the actor just
    // past its start, then a long leg along (fx, fy). With no lookahead amount the lookahead stops on the
    // corner, along x. A lookahead proven before and proven again looks forward from 60 units out; the
    // far leg passes (almost) through that point, so the forward lookahead runs along (fx, fy).
    void Aim(float fx, float fy, float reach = 60.0001f)
    {
        path_t& path = actor_->Path;
        Path_Begin(&path);
        SetPoint(&path.pts[0], reach + 1000.0f * fx, 1000.0f * fy);
        SetPoint(&path.pts[1], reach, 0.0f);
        SetPoint(&path.pts[2], 0.0f, 0.0f);
        for (int i = 0; i < 2; ++i)
            path.pts[i].fOrigLength =
                Path_GetPathDir(path.pts[i].fDir2D, path.pts[i + 1].vOrigPoint, path.pts[i].vOrigPoint);
        path.wPathLen = path.wOrigPathLen = 3;
        path.vCurrPoint[0] = 1.0f;
        path.fCurrLength = reach - 1.0f;
        for (int k = 0; k < 3; ++k)
            path.vFinalGoal[k] = path.pts[0].vOrigPoint[k];
        path.lookaheadDir[0] = 1.0f;
        path.fLookaheadAmount = 0.0f;
        path.flags = PATHFLAG_LOOKAHEAD_INCREASED;
        path.iPathTime = level.time;
    }

    // Only the point the actor walks to is left, dist along x: the lookahead reaches the end.
    void AimAtTheEnd(float dist)
    {
        path_t& path = actor_->Path;
        const int flags = path.flags;
        Path_Begin(&path);
        SetPoint(&path.pts[0], dist, 0.0f);
        path.wPathLen = path.wOrigPathLen = 1;
        path.vCurrPoint[0] = path.vFinalGoal[0] = dist;
        path.flags = flags;
        path.iPathTime = level.time;
    }

    const float* LastSample() const
    {
        return actor_->moveHistory[(actor_->moveHistoryIndex + ACTOR_MOVE_HISTORY - 1) % ACTOR_MOVE_HISTORY];
    }

    actor_s* actor_ = nullptr;
};

TEST_F(ActorSteerTest, HistoryDirectionFollowsSpeed)
{
    const float c = cosf(0.5f);
    const float s = sinf(0.5f);
    struct Case
    {
        float speed; // units per second
        float x, y;  // the sample's direction
    } cases[] = {
        {95.0f, 1.0f, 0.0f}, // slow: the plain lookahead
        {60.0f, 1.0f, 0.0f},
        {285.0f, c, s}, // fast: the forward lookahead
        {400.0f, c, s},
    };
    for (const Case& k : cases)
    {
        Aim(c, s);
        Path_UpdateMovementDelta(actor_, k.speed * 0.066f);
        EXPECT_NEAR(LastSample()[0], k.x, 1e-4f) << k.speed;
        EXPECT_NEAR(LastSample()[1], k.y, 1e-4f) << k.speed;
    }
    // Between the two: a normalised blend.
    Aim(c, s);
    Path_UpdateMovementDelta(actor_, 190.0f * 0.066f);
    EXPECT_NEAR(LastSample()[0] * LastSample()[0] + LastSample()[1] * LastSample()[1], 1.0f, 1e-4f);
    EXPECT_GT(LastSample()[1], 0.0f);
    EXPECT_LT(LastSample()[1], s);
}

TEST_F(ActorSteerTest, TurnsSlowTheWalkButNotBelowSixTenths)
{
    struct Case
    {
        float angle; // degrees between the lookahead and the forward lookahead
        float scale;
    } cases[] = {
        {0.0f, 1.0f},
        {90.0f, 0.6f},
        {180.0f, 0.6f},
        {60.0f, expf(0.333f * logf(0.5f))},
    };
    for (const Case& k : cases)
    {
        const float r = k.angle * 3.14159265f / 180.0f;
        Aim(cosf(r), sinf(r));
        Path_UpdateMovementDelta(actor_, 10.0f);
        EXPECT_NEAR(actor_->Physics.vWishDelta[0], 10.0f * k.scale, 1e-4f) << k.angle;
        EXPECT_EQ(actor_->Physics.vWishDelta[1], 0.0f);
    }
    // Never past the lookahead.
    AimAtTheEnd(4.0f);
    Path_UpdateMovementDelta(actor_, 10.0f);
    EXPECT_NEAR(actor_->Physics.vWishDelta[0], 4.0f, 1e-5f);
}

TEST_F(ActorSteerTest, SideMoveOffsetsTheDirection)
{
    Aim(1.0f, 0.0f, 100.0f);   // a lookahead 100 units along x
    actor_->sideMove = 100.0f; // to the right, limited to half the lookahead
    Path_UpdateMovementDelta(actor_, 5.0f);
    const float n = sqrtf(100.0f * 100.0f + 50.0f * 50.0f);
    EXPECT_NEAR(actor_->Physics.vWishDelta[1] / actor_->Physics.vWishDelta[0], -50.0f / 100.0f, 1e-4f);
    EXPECT_NEAR(LastSample()[0], 100.0f / n, 1e-4f);

    AimAtTheEnd(100.0f); // reaching the end: no side move
    Path_UpdateMovementDelta(actor_, 5.0f);
    EXPECT_EQ(actor_->Physics.vWishDelta[1], 0.0f);
}

TEST_F(ActorSteerTest, DogMomentumCarriesThePreviousDirection)
{
    actor_->species = AI_SPECIES_DOG;
    actor_->prevMoveDir[0] = 0.0f;
    actor_->prevMoveDir[1] = 1.0f;
    float dir[3] = {1.0f, 0.0f, 0.0f};
    const float dist = Path_UpdateMomentum(actor_, dir, 20.0f);
    EXPECT_NEAR(dist, 15.0f, 1e-4f); // a quarter turn: three quarters of the distance
    EXPECT_NEAR(dir[1] / dir[0], 0.78f / 0.22f, 1e-3f);
    EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1], 1.0f, 1e-5f);
    EXPECT_EQ(actor_->prevMoveDir[0], dir[0]);

    // Short steps keep the direction but still record it.
    float slow[3] = {0.0f, -1.0f, 0.0f};
    EXPECT_EQ(Path_UpdateMomentum(actor_, slow, 15.0f), 15.0f);
    EXPECT_EQ(slow[1], -1.0f);
    EXPECT_EQ(actor_->prevMoveDir[1], -1.0f);

    // Through the steering, only on paths with flag 0x2.
    actor_->prevMoveDir[0] = 0.0f;
    actor_->prevMoveDir[1] = 1.0f;
    actor_->Path.flags = 0;
    AimAtTheEnd(500.0f);
    Path_UpdateMovementDelta(actor_, 20.0f);
    EXPECT_EQ(actor_->Physics.vWishDelta[1], 0.0f);
    actor_->Path.flags |= PATHFLAG_LOOKAHEAD_INCREASED;
    actor_->prevMoveDir[0] = 0.0f;
    actor_->prevMoveDir[1] = 1.0f;
    Path_UpdateMovementDelta(actor_, 20.0f);
    EXPECT_GT(actor_->Physics.vWishDelta[1], 0.0f);
}

TEST_F(ActorSteerTest, DogNearANegotiationLosesMomentumAndLean)
{
    actor_->species = AI_SPECIES_DOG;
    path_t& path = actor_->Path;
    path.wNegotiationStartNode = 1; // the next point (wPathLen - 2)
    path.pts[1].vOrigPoint[0] = 90.0f;
    actor_->prevMoveDir[0] = 0.0f;
    actor_->prevMoveDir[1] = 1.0f;
    actor_->leanAmount = 0.5f;
    float dir[3] = {1.0f, 0.0f, 0.0f};
    Path_UpdateMomentum(actor_, dir, 20.0f);
    EXPECT_EQ(actor_->leanAmount, 0.0f);
    EXPECT_NEAR(dir[0], 1.0f, 1e-5f); // nothing carried over
    EXPECT_NEAR(dir[1], 0.0f, 1e-5f);

    path.pts[1].vOrigPoint[0] = 150.0f; // farther than 100
    actor_->prevMoveDir[0] = 0.0f;
    actor_->prevMoveDir[1] = 1.0f;
    Path_UpdateLeanAmount(actor_, dir);
    EXPECT_EQ(actor_->leanAmount, 0.0f); // a quarter turn: dot 0
    EXPECT_EQ(actor_->prevMoveDir[1], 1.0f);
}

TEST_F(ActorSteerTest, MoveHistoryAgesAndClears)
{
    for (float* sample : actor_->moveHistory)
    {
        sample[0] = 1.0f;
        sample[1] = 0.0f;
    }
    actor_->moveHistoryIndex = 3;
    Actor_UpdateMoveHistory(actor_);
    EXPECT_EQ(actor_->moveHistoryIndex, 4);
    EXPECT_FLOAT_EQ(actor_->moveHistory[3][0], 1.0f);        // the current sample is not scaled
    EXPECT_FLOAT_EQ(actor_->moveHistory[4][0], 0.5f);        // the oldest
    EXPECT_FLOAT_EQ(actor_->moveHistory[2][0], 0.9f);        // the most recent previous
    EXPECT_FLOAT_EQ(actor_->moveHistory[0][0], 7.0f / 8.0f); // k = 7
    float sum[3];
    Actor_GetMoveHistoryAverage(actor_, sum);
    float expected = 1.0f;
    for (int k = 1; k < 10; ++k)
        expected += static_cast<float>(k) / static_cast<float>(k + 1);
    EXPECT_NEAR(sum[0], expected, 1e-4f);
    EXPECT_EQ(sum[2], 0.0f);

    Actor_ClearMoveHistory(actor_);
    Actor_GetMoveHistoryAverage(actor_, sum);
    EXPECT_EQ(sum[0], 0.0f);
    EXPECT_EQ(sum[1], 0.0f);
    EXPECT_EQ(actor_->moveHistoryIndex, 0);
}

TEST_F(ActorSteerTest, ZigZagReplacesTheOlderSample)
{
    Actor_ClearMoveHistory(actor_);
    const float r = 0.70710678f;
    actor_->moveHistoryIndex = 2;
    actor_->moveHistory[0][0] = r; // q: left of p
    actor_->moveHistory[0][1] = r;
    actor_->moveHistory[1][0] = 1.0f; // p
    actor_->moveHistory[2][0] = r;    // i: right of p
    actor_->moveHistory[2][1] = -r;
    Actor_UpdateMoveHistory(actor_);
    // q took i's direction, then aged as the second most recent (8/9).
    EXPECT_NEAR(actor_->moveHistory[0][1], -r * 8.0f / 9.0f, 1e-5f);

    // All on one side: no replacement.
    Actor_ClearMoveHistory(actor_);
    actor_->moveHistoryIndex = 2;
    actor_->moveHistory[0][0] = r;
    actor_->moveHistory[0][1] = r;
    actor_->moveHistory[1][0] = 1.0f;
    actor_->moveHistory[2][0] = r;
    actor_->moveHistory[2][1] = r * 0.5f;
    Actor_UpdateMoveHistory(actor_);
    EXPECT_NEAR(actor_->moveHistory[0][1], r * 8.0f / 9.0f, 1e-5f);
}

TEST_F(ActorSteerTest, StationaryHistoryEveryTenthFrameStartsASample)
{
    actor_->Path.lookaheadDir[0] = 0.0f; // standing, facing along y
    actor_->Path.lookaheadDir[1] = 1.0f;
    level.time = 66 * 21; // not a tenth frame: added to the current sample
    actor_->moveHistoryIndex = 5;
    actor_->moveHistory[5][1] = 0.3f;
    Actor_AddStationaryMoveHistory(actor_);
    EXPECT_EQ(actor_->moveHistoryIndex, 5);
    EXPECT_NEAR(actor_->moveHistory[5][1], 0.4f, 1e-6f);

    level.time = 66 * 30; // a tenth frame: the history moves on
    Actor_AddStationaryMoveHistory(actor_);
    EXPECT_EQ(actor_->moveHistoryIndex, 6);
    EXPECT_NEAR(actor_->moveHistory[6][1], 0.1f, 1e-6f);
    EXPECT_NEAR(actor_->moveHistory[5][1], 0.4f, 1e-6f);
}
} // namespace
