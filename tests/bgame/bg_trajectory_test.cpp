// Trajectories of every kind, the origin range of the network encoding, and the entity state other
// clients see of a player, with the event and parameter steps.
#include "bgame/bg_local.h"
#include "support/test_support.h"

#include <cmath>
#include <limits>

namespace
{
// Builds the motion the tests start from: it begins at time 1000 at the point (10, 20, 30). Times
// are in milliseconds, so an evaluation at 3000 is two seconds into the motion. Members not set
// here stay zero.
trajectory_t Track(trType_t type, int duration, float dx, float dy, float dz)
{
    trajectory_t tr{};
    tr.trType = type;
    tr.trTime = 1000;
    tr.trDuration = duration;
    tr.trBase[0] = 10.0f;
    tr.trBase[1] = 20.0f;
    tr.trBase[2] = 30.0f;
    tr.trDelta[0] = dx;
    tr.trDelta[1] = dy;
    tr.trDelta[2] = dz;
    return tr;
}

TEST(Trajectory, EveryKindGivesItsPositionAndVelocity)
{
    // The expected values follow from the base and start time in Track. Linear at 3000 adds two
    // seconds of (100, 0, -10) and gives (210, 20, 10); stopped after 500 ms it adds only 0.5 *
    // 100 and gives 60. Gravity falls 0.5 * 800 = 400 in its second, from 30 to -370. Decelerating
    // for half a second covers 100 * 0.5 - 0.5 * 100 * 0.25 = 37.5, giving 47.5 with half the
    // speed left.
    struct Case
    {
        const char* what;
        trType_t type;
        int duration;
        float delta[3];
        // Times before trTime count too. A linear stop evaluated at 900 rests at its base, but an
        // accelerating motion evaluated at 0 is one second early, and the squared time still adds
        // 0.5 * 100 to z, giving 80.
        int atTime;
        float pos[3];
        float vel[3];
    } cases[] = {
        {"stationary", TR_STATIONARY, 0, {5, 5, 5}, 3000, {10, 20, 30}, {0, 0, 0}},
        {"interpolate", TR_INTERPOLATE, 0, {5, 5, 5}, 3000, {10, 20, 30}, {0, 0, 0}},
        {"linear", TR_LINEAR, 0, {100, 0, -10}, 3000, {210, 20, 10}, {100, 0, -10}},
        {"linear stop before", TR_LINEAR_STOP, 500, {100, 0, 0}, 900, {10, 20, 30}, {100, 0, 0}},
        {"linear stop after", TR_LINEAR_STOP, 500, {100, 0, 0}, 3000, {60, 20, 30}, {0, 0, 0}},
        {"sine quarter", TR_SINE, 4000, {0, 0, 8}, 2000, {10, 20, 38}, {0, 0, 0}},
        {"gravity one second", TR_GRAVITY, 0, {0, 0, 0}, 2000, {10, 20, -370}, {0, 0, -800}},
        {"accelerate before start", TR_ACCELERATE, 1000, {0, 0, 100}, 0, {10, 20, 80}, {0, 0, 100}},
        {"accelerate after end", TR_ACCELERATE, 1000, {100, 0, 0}, 3000, {60, 20, 30}, {0, 0, 0}},
        {"decelerate half way", TR_DECELERATE, 1000, {100, 0, 0}, 1500, {47.5f, 20, 30}, {50, 0, 0}},
        {"ragdoll gravity", TR_RAGDOLL_GRAVITY, 0, {0, 0, 0}, 2000, {10, 20, -370}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        trajectory_t tr = Track(c.type, c.duration, c.delta[0], c.delta[1], c.delta[2]);
        float pos[3];
        BG_EvaluateTrajectory(&tr, c.atTime, pos);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pos[i], c.pos[i], 1e-3f) << i;
        // The velocity evaluator raises a drop error for TR_PHYSICS, so kinds from there up are
        // checked by position alone and their vel column is not read.
        if (c.type >= TR_PHYSICS)
            continue;
        float vel[3];
        BG_EvaluateTrajectoryDelta(&tr, c.atTime, vel);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(vel[i], c.vel[i], 1e-3f) << i;
    }
}

TEST(Trajectory, UnknownKindsAndVelocitiesOfPhysicsKindsAreDropErrors)
{
    // The cast makes a kind the evaluator does not handle; the message has to carry the same
    // number.
    trajectory_t tr = Track(static_cast<trType_t>(13), 0, 0, 0, 0);
    float out[3];
    EXPECT_COM_ERROR(ERR_DROP, "BG_EvaluateTrajectory: unknown trType: 13",
                     BG_EvaluateTrajectory(&tr, 0, out));
    tr.trType = TR_PHYSICS;
    EXPECT_COM_ERROR(ERR_DROP, "BG_EvaluateTrajectoryDelta: unknown trType: 8",
                     BG_EvaluateTrajectoryDelta(&tr, 0, out));
}

// A zero duration divides by nothing: the motion is taken as complete and finite.
TEST(Trajectory, AZeroDurationGivesAFiniteResult)
{
    for (trType_t type : {TR_SINE, TR_ACCELERATE, TR_DECELERATE})
    {
        trajectory_t tr = Track(type, 0, 10, 10, 10);
        float pos[3];
        float vel[3];
        // Both calls are 500 ms past the start, so an unguarded 500 / 0 would be infinite and its
        // sine not a number. The isfinite checks below reject either.
        BG_EvaluateTrajectory(&tr, 1500, pos);
        BG_EvaluateTrajectoryDelta(&tr, 1500, vel);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(std::isfinite(pos[i])) << type;
            EXPECT_TRUE(std::isfinite(vel[i])) << type;
        }
    }
}

TEST(Trajectory, OriginsKeepInsideTheNetworkRange)
{
    const float ref[3] = {0, 0, 0};
    // The limits are powers of two: the argument 18 allows 2^17 = 131072 on the first axis and 17
    // allows 2^16 = 65536 on the third. The limit itself is accepted, one unit beyond it is not.
    float inside[3] = {131072.0f, 0, 0};
    float outside[3] = {131073.0f, 0, 0};
    float high[3] = {0, 0, 65537.0f};
    EXPECT_TRUE(BG_ValidateOrigin(inside, 18, 17, ref));
    EXPECT_FALSE(BG_ValidateOrigin(outside, 18, 17, ref));
    EXPECT_FALSE(BG_ValidateOrigin(high, 18, 17, ref));
    // Far past the range, or not a number, a place is refused as well.
    for (float far :
         {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        // Comparisons with a NaN are false, so a check that asks only whether a value is too large
        // would let it through. The reference point gets the same values, because a bad one must
        // refuse even a place that is in range.
        const float place[3] = {0, far, 0};
        EXPECT_FALSE(BG_ValidateOrigin(place, 18, 17, ref)) << far;
        const float farRef[3] = {far, 0, 0};
        EXPECT_FALSE(BG_ValidateOrigin(inside, 18, 17, farRef)) << far;
    }
    // Each coordinate is clipped on its own, and one inside the range keeps its fraction.
    float clip[3] = {-200000.0f, 5.5f, 70000.0f};
    BG_ClipOriginForEType(clip, ET_PLAYER, ref);
    EXPECT_EQ(clip[0], -131072.0f);
    EXPECT_EQ(clip[1], 5.5f);
    EXPECT_EQ(clip[2], 65536.0f);
}

TEST(PlayerEntity, FlagsTrajectoryAndMiscFollowThePlayer)
{
    playerState_s ps{};
    ps.origin[0] = 10.7f;
    ps.origin[1] = -3.9f;
    ps.viewangles[1] = 45.6f;
    ps.eFlags = EF_DEAD | EF_CROUCHING;
    ps.pm_flags = PMF_SIGHT_AIMING;
    ps.movementDir = -20;
    ps.otherFlags = 0x4;
    ps.weapon = 3;
    ps.weaponmodels[3] = 2;
    ps.groundEntityNum = ENTITYNUM_NONE;
    ps.viewHeightTarget = PM_VIEWHEIGHT_STAND;
    entityState_s es{};
    // With 1 as the third argument, origin and angles are cut toward zero: -3.9 gives -3, where
    // rounding down would give -4.
    BG_PlayerStateToEntityState(&ps, &es, 1, 0);
    EXPECT_EQ(es.lerp.eFlags, EF_CROUCHING | EF_AIMDOWNSIGHT); // alive: the dead bit is the type's
    EXPECT_EQ(es.lerp.pos.trType, TR_INTERPOLATE);
    EXPECT_EQ(es.lerp.pos.trBase[0], 10.0f);
    EXPECT_EQ(es.lerp.pos.trBase[1], -3.0f);
    EXPECT_EQ(es.lerp.apos.trBase[1], 45.0f);
    EXPECT_EQ(es.lerp.u.player.movementDir, -20);
    EXPECT_EQ(es.eType, ET_PLAYER);
    EXPECT_EQ(es.weaponModel, 2);
    EXPECT_EQ(es.groundEntityNum, ENTITYNUM_NONE);
    ps.pm_type = PM_DEAD;
    ps.pm_flags = 0;
    ps.otherFlags = 0;
    // With 0 the origin keeps its fraction. The entity is reused, so the aiming flag of the first
    // call has to be replaced, not merged.
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    EXPECT_EQ(es.lerp.eFlags, EF_DEAD | EF_CROUCHING);
    EXPECT_EQ(es.eType, ET_INVISIBLE);
    EXPECT_FLOAT_EQ(es.lerp.pos.trBase[0], 10.7f);
}

TEST(PlayerEntity, ProneBodiesCarryTheirPitchesInFixedPoint)
{
    playerState_s ps{};
    ps.viewHeightTarget = PM_VIEWHEIGHT_PRONE;
    ps.fTorsoPitch = 10.0f;
    ps.fWaistPitch = 350.0f; // -10 once normalised
    entityState_s es{};
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    // Pitches are stored in steps of 1/32 degree: 10 * 32 = 320. Without the normalising, 350
    // would be stored as 11200.
    EXPECT_EQ(es.un2.anim.fTorsoPitch, 320);
    EXPECT_EQ(es.un2.anim.fWaistPitch, -320);
    ps.viewHeightTarget = PM_VIEWHEIGHT_STAND;
    // The entity still holds 320, so a standing player must write zero over it.
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    EXPECT_EQ(es.un2.anim.fTorsoPitch, 0);
}

TEST(PlayerEntity, ThePrivateEventsStayBehindButTheirParametersGoOut)
{
    playerState_s ps{};
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 5, &ps);
    BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 7, &ps);
    BG_AddPredictableEventToPlayerstate(EV_FIRE_MELEE, 9, &ps);
    entityState_s es{};
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    EXPECT_EQ(es.eventSequence, 1);
    EXPECT_EQ(es.events[0], EV_JUMP);
    EXPECT_EQ(es.eventParms[0], 5);
    // All three events count as consumed, though only the jump reached the entity. That is why the
    // second call below leaves eventSequence at 1.
    EXPECT_EQ(ps.oldEventSequence, 3);
    EXPECT_EQ(es.eventParm, 5); // one parameter per call
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    EXPECT_EQ(es.eventParm, 7); // the single-client event's parameter still goes out
    EXPECT_EQ(es.eventSequence, 1);
}

TEST(PlayerEntity, WrappedCountersAreBroughtBackIntoRange)
{
    playerState_s ps{};
    ps.eventSequence = 2;
    ps.entityEventSequence = 250; // taken as -6, then the last four: -2
    ps.eventParms[2] = 0x12345;
    ps.oldEventSequence = 254;
    ps.events[0] = EV_JUMP;
    entityState_s es{};
    BG_PlayerStateToEntityState(&ps, &es, 0, 0);
    // Sequence -2 falls in slot 2 of the four, and the parameter keeps its low 16 bits.
    EXPECT_EQ(es.eventParm, 0x2345);
    // The sequence after -2 is -1, stored in 8 bits as 255.
    EXPECT_EQ(ps.entityEventSequence, 255);
    EXPECT_EQ(es.eventSequence, 0); // the pending events of the wrapped ring are dropped
    EXPECT_EQ(ps.oldEventSequence, 2);
}
} // namespace
