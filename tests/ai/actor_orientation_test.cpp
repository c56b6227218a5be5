// Where an actor faces: body and look turn rates, requests and their modes, likely-enemy-path timing and
// the head look-at.
#include "actor_anim_tree.h"
#include "actor_body_fixture.h"

#include "ai/actor_move.h"
#include "ai/actor_orientation.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "game/g_scr_entity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
class ActorOrientationTest : public ActorBodyTest
{
  protected:
    void SetUp() override
    {
        ActorBodyTest::SetUp();
        BuildWorld();
        actor_ = SpawnActor(0, 0, 0);
        actor_->CodeOrient.eMode = AI_ORIENT_DONT_CHANGE;
        actor_->ScriptOrient.eMode = AI_ORIENT_INVALID;
    }

    void TearDown() override
    {
        anim_.Release();
        ActorBodyTest::TearDown();
    }

    // The actor gets an animated object over its slot's tree: a root blending the three look-at animations
    // 1, 2 and 3, whose goal weights the look-at sets.
    void GiveLookAtTree()
    {
        anim_.Give(actor_, 4, {{0, "look_root", 1, 3}});
        Actor_InitLookAt(actor_);
        Actor_SetLookAtAnimNodes(actor_, kStraight, kLeft, kRight);
    }

    static constexpr unsigned int kStraight = 1;
    static constexpr unsigned int kLeft = 2;
    static constexpr unsigned int kRight = 3;
    // The goal time the head's weights move over: 1.5 frames of 66 ms for a full change.
    static constexpr float kLookBlend = 1.5f * 0.066f;
    ActorAnimTree anim_;

    float BodyYaw() const { return actor_->ent->r.currentAngles[YAW]; }

    void SetBodyYaw(float yaw) { actor_->ent->r.currentAngles[YAW] = yaw; }

    // A path being walked in code movement, its lookahead along +x.
    void GivePath()
    {
        actor_->eAnimMode = AI_ANIM_MOVE_CODE;
        actor_->moveMode = 3;
        actor_->Path.wPathLen = 2;
        actor_->Path.lookaheadDir[0] = 1.0f;
        actor_->Path.fLookaheadDist = 200.0f;
        actor_->Path.fLookaheadAmount = 1000.0f;
    }

    actor_s* actor_ = nullptr;
};

TEST_F(ActorOrientationTest, BodyTurnsAtItsRateTheShortWay)
{
    struct Case
    {
        float from;
        float desired;
        bool prone;
        float first;
        float second;
    } cases[] = {
        {0.0f, 20.0f, false, 15.0f, 20.0f},     // two frames: 15 then 5
        {10.0f, 350.0f, false, 355.0f, 350.0f}, // the short way: -20, clamped to -15
        {0.0f, 20.0f, true, 1.8f, 3.6f},        // prone
        {100.0f, 100.0f, false, 100.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SetBodyYaw(c.from);
        actor_->ProneInfo = {};
        actor_->ProneInfo.prone = c.prone;
        Actor_SetDesiredBodyAngle(&actor_->CodeOrient, c.desired);
        Actor_UpdateBodyAngle(actor_);
        EXPECT_NEAR(BodyYaw(), c.first, 1e-3f) << c.from << " to " << c.desired;
        Actor_UpdateBodyAngle(actor_);
        EXPECT_NEAR(BodyYaw(), c.second, 1e-3f) << c.from << " to " << c.desired;
        EXPECT_EQ(actor_->fDesiredBodyYaw, AngleNormalize360(c.desired));
    }
}

TEST_F(ActorOrientationTest, ScriptOrientationWinsWhileInForce)
{
    SetBodyYaw(0.0f);
    Actor_SetDesiredBodyAngle(&actor_->CodeOrient, 10.0f);
    Actor_SetDesiredBodyAngle(&actor_->ScriptOrient, 350.0f);
    actor_->ScriptOrient.eMode = AI_ORIENT_DONT_CHANGE;
    Actor_UpdateBodyAngle(actor_);
    EXPECT_NEAR(BodyYaw(), 350.0f, 1e-3f);

    Actor_ClearScriptOrient(actor_); // the code orientation takes the script's over
    EXPECT_EQ(actor_->ScriptOrient.eMode, AI_ORIENT_INVALID);
    EXPECT_EQ(actor_->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    EXPECT_FLOAT_EQ(actor_->CodeOrient.fDesiredBodyYaw, 350.0f);
}

TEST_F(ActorOrientationTest, OrientDoneIsSentOnceWhenTheTurnEnds)
{
    const std::vector<int> handles =
        LoadLevel("watch() { for (;;) { self waittill(\"orientdone\"); record(\"done\"); } }\n", {"watch"});
    RunOn(actor_->ent, handles[0]);
    Scr_TestLog().clear();
    SetBodyYaw(0.0f);
    Actor_SetDesiredBodyAngle(&actor_->CodeOrient, 20.0f);
    actor_->bNotifyTurnDone = 1;
    for (int frame = 0; frame < 4; ++frame)
    {
        Actor_UpdateBodyAngle(actor_);
        Scr_IncTime(SV);
        EXPECT_EQ(Scr_TestLog().size(), frame < 2 ? 0u : 1u) << frame;
    }
    EXPECT_EQ(actor_->bNotifyTurnDone, 0);
}

TEST_F(ActorOrientationTest, LookAnglesTurnAtMostFortyDegreesAFrame)
{
    Actor_SetLookAngles(actor_, 0.0f, 0.0f);
    Actor_SetDesiredLookAngles(&actor_->CodeOrient, 300.0f, 100.0f);
    Actor_UpdateLookAngles(actor_);
    EXPECT_NEAR(actor_->fLookPitch, 320.0f, 1e-3f); // -60 the short way, clamped
    EXPECT_NEAR(actor_->fLookYaw, 40.0f, 1e-3f);
    EXPECT_NEAR(actor_->vLookForward[0],
                cosf(40.0f * 3.14159265f / 180.0f) * cosf(40.0f * 3.14159265f / 180.0f), 1e-4f);
    Actor_UpdateLookAngles(actor_);
    Actor_UpdateLookAngles(actor_);
    EXPECT_NEAR(actor_->fLookPitch, 300.0f, 1e-3f);
    EXPECT_NEAR(actor_->fLookYaw, 100.0f, 1e-3f);
}

TEST_F(ActorOrientationTest, AnimationTurnsMoveEveryAngle)
{
    SetBodyYaw(10.0f);
    Actor_SetLookAngles(actor_, 5.0f, 10.0f);
    Actor_SetDesiredAngles(&actor_->CodeOrient, 5.0f, 10.0f);
    Actor_SetDesiredAngles(&actor_->ScriptOrient, 0.0f, 90.0f);
    Actor_ChangeAngles(actor_, 2.0f, -20.0f);
    EXPECT_NEAR(BodyYaw(), 350.0f, 1e-3f);
    EXPECT_NEAR(actor_->fLookYaw, 350.0f, 1e-3f);
    EXPECT_NEAR(actor_->fLookPitch, 7.0f, 1e-3f);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 350.0f, 1e-3f);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredLookYaw, 350.0f, 1e-3f);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredLookPitch, 7.0f, 1e-3f);
    EXPECT_NEAR(actor_->ScriptOrient.fDesiredBodyYaw, 70.0f, 1e-3f);
}

TEST_F(ActorOrientationTest, SyncedMeleeKeepsTheOrientation)
{
    Actor_SetOrientMode(actor_, AI_ORIENT_TO_ENEMY);
    EXPECT_EQ(actor_->CodeOrient.eMode, AI_ORIENT_TO_ENEMY);
    actor_s* partner = SpawnActor(100, 0, 0);
    actor_->sentient->syncedMeleeEnt.setEnt(partner->ent);
    Actor_SetOrientMode(actor_, AI_ORIENT_TO_MOTION);
    EXPECT_EQ(actor_->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    actor_->sentient->syncedMeleeEnt.setEnt(nullptr);
}

TEST_F(ActorOrientationTest, FacesMotionFromTheMoveHistory)
{
    GivePath();
    Actor_ClearMoveHistory(actor_);
    actor_->moveHistory[0][1] = 1.0f; // moving along +y
    Actor_FaceMotion(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 90.0f, 1e-3f);

    // Without history the actor keeps facing as now.
    Actor_ClearMoveHistory(actor_);
    SetBodyYaw(33.0f);
    Actor_FaceMotion(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 33.0f, 1e-3f);
}

TEST_F(ActorOrientationTest, AMovingActorFacesItsMotionWhenTheEnemyIsFar)
{
    GivePath();
    actor_->Physics.vVelocity[0] = 100.0f;
    Actor_ClearMoveHistory(actor_);
    actor_->moveHistory[0][0] = 1.0f; // moving along +x
    actor_s* enemy = SpawnActor(0, 400, 0, TEAM_ALLIES);
    actor_->sentient->targetEnt.setEnt(enemy->ent);
    // Seen on this frame's sight check.
    actor_->sentientInfo[enemy->sentient - level.sentients].VisCache.bVisible = true;
    actor_->sentientInfo[enemy->sentient - level.sentients].VisCache.iLastUpdateTime = level.time;
    Actor_FaceEnemyOrMotion(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 0.0f, 1e-3f); // its motion, though it sees the enemy

    G_SetOrigin(enemy->ent, std::array<float, 3>{0.0f, 300.0f, 0.0f}.data());
    Actor_FaceEnemyOrMotion(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 90.0f, 1e-3f); // near enough to face
    actor_->sentient->targetEnt.setEnt(nullptr);
}

TEST_F(ActorOrientationTest, UnseenEnemyFacing)
{
    actor_s* enemy = SpawnActor(0, 300, 0, TEAM_ALLIES);
    actor_->sentient->targetEnt.setEnt(enemy->ent);
    sentient_info_t& info = actor_->sentientInfo[enemy->sentient - level.sentients];
    info.VisCache.bVisible = false;
    info.vLastKnownPos[0] = -100.0f;

    // A dog faces where it last knew the enemy to be.
    actor_->species = AI_SPECIES_DOG;
    Actor_FaceEnemy(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 180.0f, 1e-3f);

    // A human that never saw it looks for the likely enemy path; no facing node is found, so the next
    // search waits 3000 ms.
    actor_->species = AI_SPECIES_HUMAN;
    Actor_FaceEnemy(actor_, &actor_->CodeOrient);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 180.0f, 1e-3f);
    EXPECT_EQ(actor_->faceLikelyEnemyPathNeedRecalculateTime, level.time + 3000);
    EXPECT_EQ(actor_->faceLikelyEnemyPathNeedCheckTime, level.time + 3000);
    actor_->sentient->targetEnt.setEnt(nullptr);
}

TEST_F(ActorOrientationTest, LikelyEnemyPathSearchTimes)
{
    // No enemy sentient at all: 500 ms.
    EXPECT_EQ(Actor_GetAnglesToLikelyEnemyPath(actor_), 0);
    EXPECT_EQ(actor_->faceLikelyEnemyPathNeedRecalculateTime, level.time + 500);
    const int then = level.time;
    level.time += 499;
    EXPECT_EQ(Actor_GetAnglesToLikelyEnemyPath(actor_), 0); // no search yet
    EXPECT_EQ(actor_->faceLikelyEnemyPathNeedRecalculateTime, then + 500);

    // A team without an enemy team never searches.
    actor_->sentient->eTeam = TEAM_NEUTRAL;
    level.time += 1000;
    EXPECT_EQ(Actor_GetAnglesToLikelyEnemyPath(actor_), 0);
    EXPECT_EQ(actor_->faceLikelyEnemyPathNeedRecalculateTime, then + 500);
}

TEST_F(ActorOrientationTest, ClaimedNodeAngleInGoalMode)
{
    pathnode_t node = {};
    node.constant.spawnflags = 0x8000;
    node.constant.fAngle = 123.0f;
    actor_->sentient->pClaimedNode = &node;
    actor_->CodeOrient.eMode = AI_ORIENT_TO_GOAL;
    Actor_DecideOrientation(actor_);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 123.0f, 1e-3f);
    node.constant.spawnflags = 0;
    node.constant.fAngle = 200.0f;
    Actor_DecideOrientation(actor_);
    EXPECT_NEAR(actor_->CodeOrient.fDesiredBodyYaw, 123.0f, 1e-3f);
    actor_->sentient->pClaimedNode = nullptr;
}

TEST_F(ActorOrientationTest, LookAtSettingsAndLimits)
{
    Actor_InitLookAt(actor_);
    const ActorLookAtInfo& info = actor_->lookAtInfo;
    EXPECT_EQ(info.fLookAtTurnAccel, 120.0f);
    EXPECT_EQ(info.fLookAtYawLimit, 90.0f);
    const float pos[3] = {0, 0, 0};
    Actor_SetLookAt(actor_, pos, 10.0f); // too small: kept
    EXPECT_EQ(info.fLookAtTurnAccel, 120.0f);
    Actor_SetLookAt(actor_, pos, 300.0f);
    EXPECT_EQ(info.fLookAtTurnAccel, 300.0f);
    EXPECT_TRUE(info.bDoLookAt);
    Actor_StopLookAt(actor_, 0.0f);
    EXPECT_FALSE(info.bDoLookAt);
    EXPECT_EQ(info.fLookAtTurnAccel, 300.0f);

    // The limits move linearly from their values at the change to the new targets.
    Actor_SetLookAtYawLimits(actor_, 30.0f, 50.0f, 1.0f);
    EXPECT_NEAR(Actor_CurrentLookAtAnimYawMax(actor_), 90.0f, 1e-3f);
    EXPECT_NEAR(Actor_CurrentLookAtYawMax(actor_), 90.0f, 1e-3f);
    level.time += 500;
    EXPECT_NEAR(Actor_CurrentLookAtAnimYawMax(actor_), 60.0f, 1e-3f);
    EXPECT_NEAR(Actor_CurrentLookAtYawMax(actor_), 70.0f, 1e-3f);
    level.time += 600;
    EXPECT_NEAR(Actor_CurrentLookAtYawMax(actor_), 50.0f, 1e-3f);
    Actor_SetLookAtYawLimits(actor_, 10.0f, 20.0f, 0.0f); // no blend time: they jump
    EXPECT_NEAR(Actor_CurrentLookAtAnimYawMax(actor_), 10.0f, 1e-3f);
    EXPECT_NEAR(Actor_CurrentLookAtYawMax(actor_), 20.0f, 1e-3f);
}

// A blend longer than the clock runs to the clock's end: the limits have not reached their targets a
// moment after the change.
TEST_F(ActorOrientationTest, ALookAtLimitBlendLongerThanTheClockIsStillUnderWay)
{
    Actor_SetLookAtYawLimits(actor_, 30.0f, 50.0f, 0.0f);
    Actor_SetLookAtYawLimits(actor_, 90.0f, 90.0f, 10000000.0f);
    EXPECT_EQ(actor_->lookAtInfo.iLookAtBlendEndTime, 2147483647);
    level.time += 500;
    EXPECT_LT(Actor_CurrentLookAtYawMax(actor_), 89.0f);
    EXPECT_GT(Actor_CurrentLookAtYawMax(actor_), 50.0f);
}

TEST_F(ActorOrientationTest, HeadTurnsTowardThePointAndBack)
{
    GiveLookAtTree();
    EXPECT_EQ(anim_.GoalWeight(kStraight), 1.0f) << "the nodes start straight ahead";
    SetBodyYaw(0.0f);
    const float right[3] = {100.0f, -100.0f, 64.0f}; // 45 degrees to the right
    Actor_SetLookAt(actor_, right, 120.0f);
    float last = 0.0f;
    for (int frame = 0; frame < 60; ++frame)
    {
        Actor_UpdateLookAt(actor_);
        const float angle = actor_->lookAtInfo.fLookAtTurnAngle;
        EXPECT_GE(angle, last - 1e-4f) << frame;
        EXPECT_LE(angle, 45.0f + 1e-3f) << frame;
        EXPECT_LE(actor_->lookAtInfo.fLookAtTurnSpeed, 0.22f * 120.0f + 1e-3f);
        last = angle;
    }
    EXPECT_NEAR(actor_->lookAtInfo.fLookAtTurnAngle, 45.0f, 1e-3f);
    EXPECT_EQ(actor_->lookAtInfo.fLookAtTurnSpeed, 0.0f);
    // Half the offset over the animation scale of 90: a quarter to the right, the rest straight.
    EXPECT_NEAR(anim_.GoalWeight(kRight), 0.25f, 1e-5f);
    EXPECT_NEAR(anim_.GoalWeight(kStraight), 0.75f, 1e-5f);
    EXPECT_FALSE(anim_.HasNode(kLeft)) << "a side at no weight is not touched";

    // Stopped: back to straight.
    Actor_StopLookAt(actor_, 0.0f);
    for (int frame = 0; frame < 80; ++frame)
        Actor_UpdateLookAt(actor_);
    EXPECT_EQ(actor_->lookAtInfo.fLookAtTurnAngle, 0.0f);
    EXPECT_EQ(anim_.GoalWeight(kRight), 0.0f);

    // Within a degree of the target the head snaps.
    actor_->lookAtInfo.fLookAtTurnAngle = 0.5f;
    actor_->lookAtInfo.fLookAtTurnSpeed = 5.0f;
    Actor_UpdateLookAt(actor_);
    EXPECT_EQ(actor_->lookAtInfo.fLookAtTurnAngle, 0.0f);
    EXPECT_EQ(actor_->lookAtInfo.fLookAtTurnSpeed, 0.0f);
}

TEST_F(ActorOrientationTest, HeadWithAZeroAnimationScaleStaysFinite)
{
    GiveLookAtTree();
    Actor_SetLookAtYawLimits(actor_, 0.0f, 0.0f, 0.0f);
    actor_->lookAtInfo.fLookAtTurnAngle = 10.0f;
    Actor_UpdateLookAt(actor_); // not active: turning back with no scale
    const float angle = actor_->lookAtInfo.fLookAtTurnAngle;
    EXPECT_TRUE(std::isfinite(angle));
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 10.0f);
    // Without a scale any offset to the right is the whole right animation, over the full blend time.
    EXPECT_EQ(anim_.GoalWeight(kRight), 1.0f);
    EXPECT_NEAR(anim_.GoalTime(kRight), kLookBlend, 1e-6f);
    EXPECT_EQ(anim_.GoalWeight(kStraight), 0.0f);
    EXPECT_NEAR(anim_.GoalTime(kStraight), kLookBlend, 1e-6f);
    EXPECT_FALSE(anim_.HasNode(kLeft));
}

TEST_F(ActorOrientationTest, HeadStraightAheadWhileTheScaleBlendsUpFromZero)
{
    GiveLookAtTree();
    Actor_SetLookAtYawLimits(actor_, 0.0f, 0.0f, 0.0f);
    Actor_SetLookAtYawLimits(actor_, 30.0f, 30.0f, 1.0f); // both still 0 now
    SetBodyYaw(0.0f);
    const float ahead[3] = {100.0f, 0.0f, 64.0f};
    Actor_SetLookAt(actor_, ahead, 120.0f);
    Actor_UpdateLookAt(actor_);
    EXPECT_EQ(actor_->lookAtInfo.fLookAtTurnAngle, 0.0f);
    // Straight ahead only (no zero over zero): the sides stay without weight, straight stays full.
    EXPECT_EQ(anim_.GoalWeight(kStraight), 1.0f);
    EXPECT_EQ(anim_.GoalTime(kStraight), 0.0f) << "an unchanged weight is left alone";
    EXPECT_FALSE(anim_.HasNode(kLeft));
    EXPECT_FALSE(anim_.HasNode(kRight));
}

TEST_F(ActorOrientationTest, EyeWithoutAModelSitsAboveTheOrigin)
{
    Actor_SetLookAngles(actor_, 0.0f, 90.0f);
    actor_->eyeInfo.mat.quat[0] = 1.0f;
    Actor_UpdateEyeInformation(actor_);
    EXPECT_EQ(actor_->eyeInfo.time, level.time);
    EXPECT_EQ(actor_->eyeInfo.mat.quat[0], 0.0f);
    EXPECT_NEAR(actor_->eyeInfo.pos[2], actor_->ent->r.currentOrigin[2] + 64.0f, 1e-4f);
    EXPECT_NEAR(actor_->eyeInfo.dir[1], 1.0f, 1e-5f);
    // Once per level time.
    actor_->eyeInfo.pos[2] = 0.0f;
    Actor_UpdateEyeInformation(actor_);
    EXPECT_EQ(actor_->eyeInfo.pos[2], 0.0f);
}
} // namespace
