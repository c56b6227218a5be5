// The gun itself: arcs, the aim point on a sentient, turning and convergence, firing states, the rest
// pitch, heat and the shot's bookkeeping.
#include "tests/ai/turret_fixture.h"

#include "client/client.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST_F(TurretTest, TheMuzzleFollowsTheGunAngles)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    float muzzle[3];
    ASSERT_TRUE(G_DObjGetWorldTagPos(turret, scr_const.tag_flash, muzzle));
    EXPECT_NEAR(muzzle[0], 30.0f, 0.01f);
    EXPECT_NEAR(muzzle[2], 40.0f, 0.01f);
    turret->s.lerp.u.turret.gunAngles[1] = 90.0f;
    SV_ResetSkeletonCache();
    ASSERT_TRUE(G_DObjGetWorldTagPos(turret, scr_const.tag_flash, muzzle));
    EXPECT_NEAR(muzzle[0], 0.0f, 0.01f);
    EXPECT_NEAR(muzzle[1], 30.0f, 0.01f);
}

// A point exactly on an arc limit is targetable; a little beyond is not.
TEST_F(TurretTest, PointsOnTheArcLimitsAreTargetableAndBeyondAreNot)
{
    gentity_s* turret = MakeTurret(0, 0, 0, 90.0f);
    float muzzle[3];
    ASSERT_TRUE(G_DObjGetWorldTagPos(turret, scr_const.tag_flash, muzzle));
    struct Case
    {
        float pitch, yaw; // local, degrees
        bool ok;
    };
    for (const Case c :
         {Case{0, 44.99f, true}, Case{0, 45.05f, false}, Case{0, -44.99f, true}, Case{0, -45.05f, false},
          Case{29.99f, 0, true}, Case{30.05f, 0, false}, Case{-29.99f, 0, true}, Case{-30.05f, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw);
        const float angles[3] = {c.pitch, 90.0f + c.yaw, 0.0f};
        float dir[3];
        AngleVectors(angles, dir, nullptr, nullptr);
        const float point[3] = {muzzle[0] + 500 * dir[0], muzzle[1] + 500 * dir[1], muzzle[2] + 500 * dir[2]};
        float out[3];
        float local[2];
        EXPECT_EQ(turret_CanTargetPoint(turret, point, out, local), c.ok);
        if (c.ok)
        {
            EXPECT_NEAR(local[0], c.pitch, 0.01f);
            EXPECT_NEAR(local[1], c.yaw, 0.01f);
        }
    }
}

// A converging gun aims at the feet first, a converged one at the eye; a target whose eye is above the
// arc and feet below is aimed at level with the muzzle.
TEST_F(TurretTest, TheAimPointOnASentientIsFeetEyeOrLevel)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    gentity_s* target = MakeTarget(TEAM_ALLIES, 530, 0, 0);
    float point[3];
    float muzzle[3];
    float local[2];
    ASSERT_TRUE(turret_CanTargetSentient(turret, target->sentient, point, muzzle, local));
    EXPECT_FLOAT_EQ(point[2], 2.0f); // feet
    info->state = TURRET_STATE_FIRING_HEAD;
    ASSERT_TRUE(turret_CanTargetSentient(turret, target->sentient, point, muzzle, local));
    EXPECT_FLOAT_EQ(point[2], 64.0f); // eye

    // Up close the eye is 39 degrees above, the feet 52 below: the target spans the arc.
    MoveTarget(target, 60.0f, 0.0f, 0.0f);
    for (const int state : {TURRET_STATE_FIRING_HEAD, TURRET_STATE_FIRING_FEET})
    {
        info->state = state;
        ASSERT_TRUE(turret_CanTargetSentient(turret, target->sentient, point, muzzle, local));
        EXPECT_FLOAT_EQ(point[2], muzzle[2]);
        EXPECT_FLOAT_EQ(local[0], 0.0f);
    }
    // Both out on the same side (far below the gun): not targetable; nor outside the yaw arc.
    MoveTarget(target, 60.0f, 0.0f, -300.0f);
    EXPECT_FALSE(turret_CanTargetSentient(turret, target->sentient, point, muzzle, local));
    MoveTarget(target, 60.0f, 200.0f, 0.0f);
    EXPECT_FALSE(turret_CanTargetSentient(turret, target->sentient, point, muzzle, local));
    // A model without the muzzle cannot target at all.
    gentity_s* bare = MakeTurret(0, 100, 0, 0.0f, "turret_bare");
    MoveTarget(target, 60.0f, 100.0f, 0.0f);
    EXPECT_FALSE(turret_CanTargetSentient(bare, target->sentient, point, muzzle, local));
}

// Unmanned guns turn at 200 degrees a second; manned ones close the angle evenly over the convergence
// time, or in one think once that is shorter.
TEST_F(TurretTest, TheGunTurnsByItsSpeedOrOverTheConvergenceTime)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    float* gun = turret->s.lerp.u.turret.gunAngles;
    turret->nextthink = level.time + 50;
    const float desired[2] = {0.0f, 30.0f};
    EXPECT_FALSE(turret_UpdateTargetAngles(turret, desired, 0));
    EXPECT_NEAR(gun[1], 13.2f, 0.001f);
    EXPECT_FALSE(turret_UpdateTargetAngles(turret, desired, 0));
    EXPECT_TRUE(turret_UpdateTargetAngles(turret, desired, 0));
    EXPECT_FLOAT_EQ(gun[1], 30.0f);

    // 30 degrees over 1000 ms: 30 degrees a second, 1.98 per step.
    gun[1] = 0.0f;
    info->convergenceTime[1] = 1000;
    info->targetTime = level.time;
    EXPECT_FALSE(turret_UpdateTargetAngles(turret, desired, 1));
    EXPECT_NEAR(gun[1], 1.98f, 0.001f);
    // Once less than a think is left the remaining angle goes at once (the step covers 1.32 thinks).
    info->targetTime = level.time - 990;
    EXPECT_TRUE(turret_UpdateTargetAngles(turret, desired, 1));
    EXPECT_FLOAT_EQ(gun[1], 30.0f);
    // The weapon's turn speeds bound a manned gun.
    gun[1] = 0.0f;
    mg42_.maxTurnSpeed[1] = 100.0f;
    EXPECT_FALSE(turret_UpdateTargetAngles(turret, desired, 1));
    EXPECT_NEAR(gun[1], 6.6f, 0.001f);
}

// The pitch cap of an AI user: the barrel alone takes the pitch beyond the cap, and the snap pitch speed
// holds while both flags are set.
TEST_F(TurretTest, ThePitchCapPutsTheExcessOnTheBarrel)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    float* gun = turret->s.lerp.u.turret.gunAngles;
    turret->nextthink = level.time + 50;
    info->flags |= TURRET_FLAG_PITCH_CAP | TURRET_FLAG_PITCH_SNAP;
    info->pitchCap = 10.0f;
    const float desired[2] = {25.0f, 0.0f};
    EXPECT_FALSE(turret_UpdateTargetAngles(turret, desired, 0));
    EXPECT_NEAR(gun[0], 23.76f, 0.001f); // 360 degrees a second
    EXPECT_NEAR(gun[2], 13.76f, 0.001f);
    EXPECT_TRUE(info->flags & TURRET_FLAG_PITCH_SNAP);
    // Within the cap the snap ends.
    const float low[2] = {5.0f, 0.0f};
    gun[0] = 5.0f;
    gun[2] = 0.0f;
    turret_UpdateTargetAngles(turret, low, 0);
    EXPECT_FLOAT_EQ(gun[2], 0.0f);
    EXPECT_FALSE(info->flags & TURRET_FLAG_PITCH_SNAP);
}

// The firing states: idle until 250 ms after the target change or within 5 degrees; feet while
// converging; head once the yaw convergence time is over; idle when told not to shoot.
TEST_F(TurretTest, TheFiringStatesFollowTheTargetTimeAndTheError)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->convergenceTime[1] = 1000;
    const float point[3] = {500, 0, 40};
    struct Case
    {
        int sinceTarget;
        float gunYaw;
        int bShoot;
        int from, to;
    };
    for (const Case c : {Case{100, 20.0f, 1, TURRET_STATE_IDLE, TURRET_STATE_IDLE},
                         Case{100, 4.0f, 1, TURRET_STATE_IDLE, TURRET_STATE_FIRING_FEET},
                         Case{250, 20.0f, 1, TURRET_STATE_IDLE, TURRET_STATE_FIRING_FEET},
                         Case{1000, 20.0f, 1, TURRET_STATE_FIRING_FEET, TURRET_STATE_FIRING_FEET},
                         Case{1001, 20.0f, 1, TURRET_STATE_IDLE, TURRET_STATE_FIRING_HEAD},
                         Case{2000, 20.0f, 1, TURRET_STATE_FIRING_HEAD, TURRET_STATE_FIRING_HEAD},
                         Case{2000, 0.0f, 0, TURRET_STATE_FIRING_HEAD, TURRET_STATE_IDLE}})
    {
        SCOPED_TRACE(testing::Message() << c.sinceTarget << " " << c.gunYaw << " " << c.from);
        info->state = c.from;
        info->targetTime = level.time - c.sinceTarget;
        turret->s.lerp.u.turret.gunAngles[1] = c.gunYaw;
        info->flags &= ~TURRET_FLAG_TARGET_VALID;
        const float desired[2] = {0.0f, 0.0f};
        turret_aimat_vector_internal(turret, point, c.bShoot, desired);
        EXPECT_EQ(info->state, c.to);
        EXPECT_TRUE(info->flags & TURRET_FLAG_TARGET_VALID);
        EXPECT_FLOAT_EQ(info->targetPos[0], 500.0f);
    }
}

// A new sentient target is first missed 63 units to the side the gun points to, the miss closing to 33
// units over the miss time, and once the convergence time is over the gun aims straight at it.
TEST_F(TurretTest, ANewTargetIsMissedToTheSideThenConverged)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->convergenceTime[1] = 2000;
    gentity_s* target = MakeTarget(TEAM_ALLIES, 500, 0, 0);
    turret->s.lerp.u.turret.gunAngles[1] = 5.0f; // pointing left (+y)
    SV_ResetSkeletonCache();
    float desired[2];
    ASSERT_TRUE(turret_aimat_Sentient_Internal(turret, target->sentient, 1, 2000, desired));
    EXPECT_EQ(info->target.ent(), target);
    EXPECT_TRUE(info->flags & TURRET_FLAG_MISS_CHOSEN);
    EXPECT_NEAR(info->missOffsetNormalized[1], 1.0f, 0.001f);
    EXPECT_NEAR(info->targetPos[1], 63.0f, 0.01f);
    EXPECT_NEAR(info->targetPos[2], 0.0f, 0.01f); // the target entity's origin height

    level.time += 1000; // half the miss time: 48 units
    ASSERT_TRUE(turret_aimat_Sentient_Internal(turret, target->sentient, 1, 2000, desired));
    EXPECT_NEAR(info->targetPos[1], 48.0f, 0.05f); // the offset also drops 2 units to the origin
    level.time += 1000;                            // converged: straight at the target point
    ASSERT_TRUE(turret_aimat_Sentient_Internal(turret, target->sentient, 1, 2000, desired));
    EXPECT_NEAR(info->targetPos[1], 0.0f, 0.01f);
    EXPECT_NEAR(desired[1], 0.0f, 0.5f); // from the muzzle, itself turned 5 degrees

    // A new target restarts the clock and the miss, not the state.
    info->state = TURRET_STATE_FIRING_HEAD;
    gentity_s* other = MakeTarget(TEAM_ALLIES, 500, -50, 0);
    ASSERT_TRUE(turret_aimat_Sentient_Internal(turret, other->sentient, 1, 2000, desired));
    EXPECT_EQ(info->targetTime, level.time);
    EXPECT_EQ(info->state, TURRET_STATE_FIRING_HEAD);
    EXPECT_GT(std::fabs(info->targetPos[1] + 50.0f), 60.0f);
}

// The rest pitch is the first 3-degree step at which the butt, swinging down as the muzzle rises, meets
// something; blocked at once it is the current gun pitch; never blocked it stays.
TEST_F(TurretTest, TheDropPitchIsWhereTheButtTouches)
{
    // The aim 6.5 above the floor: the butt (20 behind) reaches it between 18 and 21 degrees.
    gentity_s* low = MakeTurret(0, 0, -33.5f);
    EXPECT_FLOAT_EQ(low->pTurretInfo->dropPitch, -90.0f);
    turret_RestoreDefaultDropPitch(low);
    EXPECT_FLOAT_EQ(low->pTurretInfo->dropPitch, -21.0f);

    gentity_s* high = MakeTurret(300, 0, 200);
    turret_RestoreDefaultDropPitch(high);
    EXPECT_FLOAT_EQ(high->pTurretInfo->dropPitch, -90.0f);

    gentity_s* walled = MakeTurret(-300, 0, 100);
    Box("script_model", nullptr, -315, 0, 140, 4, CONTENTS_SOLID);
    walled->s.lerp.u.turret.gunAngles[0] = 5.0f;
    SV_ResetSkeletonCache();
    turret_RestoreDefaultDropPitch(walled);
    EXPECT_FLOAT_EQ(walled->pTurretInfo->dropPitch, 5.0f);

    // The first think works it out only while it is still unknown.
    gentity_s* preset = MakeTurret(0, 300, -33.5f);
    turret_SetDefaultDropPitch(preset, 7.0f);
    turret_think_init(preset);
    EXPECT_FLOAT_EQ(preset->pTurretInfo->dropPitch, 7.0f);
    EXPECT_EQ(preset->handler, EH_TURRET);
    gentity_s* fresh = MakeTurret(0, -300, -33.5f);
    turret_think_init(fresh);
    EXPECT_FLOAT_EQ(fresh->pTurretInfo->dropPitch, -21.0f);
}

// The think cools an overheating gun unless a player fires it and it may not cool while firing.
TEST_F(TurretTest, HeatCoolsInTheThinkUnlessAPlayerFires)
{
    mg42_.overheatWeapon = 1;
    mg42_.cooldownRate = 100.0f;
    mg42_.overheatEndVal = 46.0f;
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->flags = TURRET_FLAG_USABLE; // "manual": no AI logic in the way
    gentity_s* player = &g_entities[0];
    gclient_s client{};
    player->client = &client;
    struct Case
    {
        bool playerUser, firing, coolWhileFiring;
        float heat, after;
        bool overheating;
    };
    for (const Case c : {Case{false, false, false, 50, 45, false}, Case{false, true, false, 50, 45, false},
                         Case{true, true, false, 50, 50, true}, Case{true, true, true, 50, 45, false},
                         Case{true, false, false, 3, 0, false}, Case{false, false, false, 60, 55, true}})
    {
        SCOPED_TRACE(testing::Message() << c.playerUser << c.firing << c.coolWhileFiring << " " << c.heat);
        mg42_.coolWhileFiring = c.coolWhileFiring;
        turret->r.ownerNum.setEnt(c.playerUser ? player : nullptr);
        turret->s.lerp.eFlags = c.firing ? 0x40 : 0;
        info->heatVal = c.heat;
        info->overheating = true;
        Think(turret);
        EXPECT_FLOAT_EQ(info->heatVal, c.after);
        EXPECT_EQ(info->overheating, c.overheating);
        EXPECT_EQ(turret_is_overheating(turret), c.overheating);
    }
    turret->r.ownerNum.setEnt(nullptr);
    player->client = nullptr;
    info->overheating = false;
    info->heatVal = 100.0f;
    EXPECT_TRUE(turret_is_overheating(turret));
}

// A shot starts the loop sound for three shot intervals, and the stop sound ends it; a gun whose fire is
// disabled neither shoots nor sounds.
TEST_F(TurretTest, AShotRunsTheLoopSoundAndTheStopSoundEndsIt)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->fireSnd = 11;
    info->stopSnd = 12;
    info->flags |= TURRET_FLAG_NO_FIRE;
    turret_shoot(turret);
    EXPECT_EQ(info->fireSndDelay, 0);
    info->flags &= ~TURRET_FLAG_NO_FIRE;
    const int events = turret->s.eventSequence;
    turret_shoot(turret);
    EXPECT_EQ(info->fireSndDelay, 300);
    EXPECT_NE(turret->s.eventSequence, events); // the turret's fire event
    int steps = 0;
    while (info->fireSndDelay > 0)
    {
        turret_UpdateSound(turret);
        ++steps;
        if (info->fireSndDelay > 0)
        {
            EXPECT_EQ(turret->s.loopSound.soundAlias, 11);
        }
    }
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(turret->s.loopSound.soundAlias, 0); // the stop sound ended the loop
    turret_UpdateSound(turret);
    EXPECT_EQ(turret->s.loopSound.soundAlias, 0);
}
// Players of the turret's team near the line of fire are avoided: the safe angle is atan(scale x mean
// height / distance); players of other teams, and any player of a neutral turret, are not.
TEST_F(TurretTest, TheGunAvoidsItsOwnTeamsPlayersNearTheLineOfFire)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    gentity_s* player = &g_entities[0];
    player->r.inuse = 1;
    player->r.maxs[2] = 70.0f;
    MakeSentient(player, TEAM_AXIS);
    gentity_s* target = MakeTarget(TEAM_ALLIES, 0, 0, 5);
    target->r.maxs[2] = 70.0f;
    const int savedClients = cl_maxLocalClients;
    cl_maxLocalClients = 1;
    const float muzzle[3] = {30, 0, 40};
    struct Case
    {
        const char* what;
        team_t turretTeam;
        team_t playerTeam;
        float playerOffset;  // from the muzzle along +y
        float targetDegrees; // from the player's direction
        float scale;
        bool tooClose;
    };
    for (const Case c : {Case{"89 degrees off", TEAM_AXIS, TEAM_AXIS, 1.0f, 89.0f, 1.7f, true},
                         Case{"90 degrees off", TEAM_AXIS, TEAM_AXIS, 1.0f, 90.0f, 1.7f, false},
                         Case{"another team", TEAM_AXIS, TEAM_ALLIES, 1.0f, 89.0f, 1.7f, false},
                         Case{"a neutral turret", TEAM_NEUTRAL, TEAM_AXIS, 1.0f, 89.0f, 1.7f, false},
                         Case{"at the muzzle", TEAM_AXIS, TEAM_AXIS, 0.000001f, 179.0f, 1.7f, true},
                         Case{"scale 0, off the line", TEAM_AXIS, TEAM_AXIS, 1.0f, 1.0f, 0.0f, false},
                         Case{"scale 0, in line", TEAM_AXIS, TEAM_AXIS, 1.0f, 0.0f, 0.0f, true}})
    {
        SCOPED_TRACE(c.what);
        info->eTeam = c.turretTeam;
        player->sentient->eTeam = c.playerTeam;
        Dvar_SetFloat(turretPlayerAvoidScale, c.scale);
        // Centres 35 up from the origins, level with the muzzle.
        Place(player, muzzle[0], muzzle[1] + c.playerOffset, muzzle[2] - 35.0f);
        const float a = (90.0f - c.targetDegrees) * 0.017453292f;
        Place(target, muzzle[0] + 500.0f * cosf(a), muzzle[1] + 500.0f * sinf(a), muzzle[2] - 35.0f);
        EXPECT_EQ(turret_isTargetTooCloseToPlayer(muzzle, turret, target), c.tooClose);
    }
    cl_maxLocalClients = savedClients;
    player->sentient = nullptr;
}
// An AI or unmanned gun's shot at a held target notes whether the target lay outside the forward cone
// (the gunner's think then leaves); without a held target the note is left alone.
TEST_F(TurretTest, AnAiShotNotesATargetBehindTheCone)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    struct Case
    {
        float x, y;
        bool behind;
    };
    for (const Case c : {Case{500, 0, false}, Case{0, 500, true}, Case{-500, 0, true}})
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        info->flags |= TURRET_FLAG_TARGET_VALID;
        info->targetPos[0] = c.x;
        info->targetPos[1] = c.y;
        info->targetPos[2] = 40.0f;
        turret_shoot(turret);
        EXPECT_EQ((info->flags & TURRET_FLAG_TARGET_BEHIND) != 0, c.behind);
    }
    info->flags &= ~TURRET_FLAG_TARGET_VALID;
    info->targetPos[0] = 500.0f;
    turret_shoot(turret);
    EXPECT_TRUE(info->flags & TURRET_FLAG_TARGET_BEHIND);
}
} // namespace
