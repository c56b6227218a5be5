// The turret's think: the unmanned scan and its hold, the manual gun, and an AI user's gun following its
// enemy, suppressing a lost one and deciding when the user should leave.
#include "tests/ai/turret_fixture.h"

#include "ai/ai_state.h"

#include <gtest/gtest.h>

namespace
{
class TurretThinkTest : public TurretTest
{
  protected:
    // An actor of the axis behind the turret, holding it in its turret state and settled.
    actor_s* Gunner(gentity_s* turret)
    {
        actor_s* actor = MakeActor(0, TEAM_AXIS, -30, 0, 0);
        actor->ent->r.maxs[2] = 64.0f;
        actor->pTurret = turret;
        actor->eState[0] = AIS_TURRET;
        actor->iStateTime = level.time - 2000;
        turret->active = 1;
        turret->r.ownerNum.setEnt(actor->ent);
        TurretInfo* info = turret->pTurretInfo;
        info->flags |= TURRET_FLAG_USER_SETTLED;
        info->suppressTime = 3000;
        return actor;
    }

    // Makes the enemy the actor's target, seen now (or not) where it stands.
    static sentient_info_t& Knows(actor_s* actor, gentity_s* enemy, bool visible)
    {
        actor->sentient->targetEnt.setEnt(enemy);
        sentient_info_t& info = actor->sentientInfo[Slot(enemy->sentient)];
        info.VisCache.bVisible = visible;
        info.lastKnownPosTime = level.time;
        for (int i = 0; i < 3; ++i)
            info.vLastKnownPos[i] = enemy->r.currentOrigin[i];
        return info;
    }

    void TearDown() override
    {
        for (actor_s& a : g_actors)
            if (a.inuse && a.sentient)
                a.sentient->targetEnt.setEnt(nullptr);
        TurretTest::TearDown();
    }
};

// An unmanned automatic gun keeps its first target for 4 seconds even when a second comes nearer; then
// the scan takes the second on the think that examines it, because it is strictly nearer.
TEST_F(TurretThinkTest, TheUnmannedScanHoldsItsTargetThenTakesANearerOne)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->flags = TURRET_FLAG_USABLE | TURRET_FLAG_AUTO; // "auto_nonai"
    info->eTeam = TEAM_AXIS;
    gentity_s* far = MakeTarget(TEAM_ALLIES, 600, 0, 0);
    gentity_s* near = MakeTarget(TEAM_ALLIES, 300, 40, 0);
    MakeTarget(TEAM_AXIS, 200, 0, 0); // a friend is never scanned
    const int start = level.time;
    Think(turret);
    ASSERT_EQ(info->target.ent(), far);
    EXPECT_EQ(info->prevSentTarget, Slot(far->sentient));
    while (level.time < start + 4000)
    {
        NextFrame();
        Think(turret);
        ASSERT_EQ(info->target.ent(), far) << level.time - start;
    }
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->target.ent(), near);
    EXPECT_EQ(info->prevSentTarget, Slot(near->sentient));

    // The scan wraps: after the last enemy it keeps the current target once and starts over.
    info->targetTime = level.time - 5000;
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->prevSentTarget, -1);
    EXPECT_EQ(info->target.ent(), near);
}

// An enemy the gun cannot see or shoot is not taken: hidden behind a wall, outside the arcs, ignored, or
// beyond the range; with nothing to aim at the gun goes home.
TEST_F(TurretThinkTest, TheScanSkipsTargetsItCannotShoot)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->flags = TURRET_FLAG_USABLE | TURRET_FLAG_AUTO;
    info->eTeam = TEAM_ALLIES;
    gentity_s* enemy = MakeTarget(TEAM_AXIS, 400, 0, 0);
    gentity_s* wall = Box("script_model", nullptr, 200, 0, 40, 20, CONTENTS_SOLID);
    struct Case
    {
        const char* what;
        void (*set)(gentity_s* enemy, gentity_s* wall, TurretInfo* info);
    };
    const Case cases[] = {
        {"behind a wall", [](gentity_s*, gentity_s*, TurretInfo*) {}},
        {"outside the arcs",
         [](gentity_s* e, gentity_s* w, TurretInfo*)
         {
             SV_UnlinkEntity(w);
             e->r.currentOrigin[1] = 600.0f;
         }},
        {"ignored", [](gentity_s* e, gentity_s* w, TurretInfo*) { e->sentient->bIgnoreMe = true; }},
        {"beyond the range",
         [](gentity_s*, gentity_s*, TurretInfo* i) { i->maxRangeSquared = 399.0f * 399.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set(enemy, wall, info);
        turret->s.lerp.u.turret.gunAngles[1] = 10.0f;
        NextFrame();
        Think(turret);
        EXPECT_EQ(info->target.ent(), nullptr);
        EXPECT_EQ(info->state, TURRET_STATE_IDLE);
        EXPECT_FLOAT_EQ(turret->s.lerp.u.turret.gunAngles[1], 0.0f); // home
    }
    // Clear of all of them the gun takes it.
    enemy->sentient->bIgnoreMe = false;
    info->maxRangeSquared = 1e30f;
    enemy->r.currentOrigin[1] = 0.0f;
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->target.ent(), enemy);
}

// A "manual" gun aims at its script target but stays idle until script makes it fire.
TEST_F(TurretThinkTest, AManualGunAimsAtTheScriptTargetAndFiresOnlyWhenTold)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    info->flags = TURRET_FLAG_USABLE; // "manual"
    gentity_s* mark = Spawn("script_origin");
    const float at[3] = {400, 100, 40};
    G_SetOrigin(mark, at);
    info->manualTarget.setEnt(mark);
    for (int i = 0; i < 10; ++i)
    {
        NextFrame();
        Think(turret);
    }
    EXPECT_EQ(info->target.ent(), mark);
    EXPECT_EQ(info->state, TURRET_STATE_IDLE);
    EXPECT_NEAR(turret->s.lerp.u.turret.gunAngles[1], 14.0f, 0.5f);
    info->flags |= TURRET_FLAG_SCRIPT_FIRE;
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->state, TURRET_STATE_FIRING_HEAD);
    // Without a script target it clears its target.
    info->manualTarget.setEnt(nullptr);
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->target.ent(), nullptr);
    EXPECT_EQ(info->state, TURRET_STATE_IDLE);
    info->manualTarget.setEnt(nullptr);
}

// An AI user's gun rests at its drop pitch until the user has settled, then follows the user's visible
// enemy, firing, and the enemy may be attacked by the user's threat choice at once.
TEST_F(TurretThinkTest, AGunnersTurretFiresAtItsVisibleEnemyOnceSettled)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    actor_s* actor = Gunner(turret);
    info->dropPitch = 20.0f;
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 500, 0, 0);
    sentient_info_t& known = Knows(actor, enemy, true);
    info->flags &= ~TURRET_FLAG_USER_SETTLED;
    for (int i = 0; i < 5; ++i)
    {
        NextFrame();
        Think(turret);
    }
    EXPECT_FLOAT_EQ(turret->s.lerp.u.turret.gunAngles[0], 20.0f);
    EXPECT_EQ(info->target.ent(), nullptr);

    info->flags |= TURRET_FLAG_USER_SETTLED | TURRET_FLAG_USER_ATTACKED;
    for (int i = 0; i < 5; ++i)
    {
        NextFrame();
        Think(turret);
        EXPECT_EQ(known.attackTime, 0);
    }
    EXPECT_EQ(info->target.ent(), enemy);
    EXPECT_NE(info->state, TURRET_STATE_IDLE);
    EXPECT_FALSE(info->flags & TURRET_FLAG_USER_ATTACKED);
    EXPECT_EQ(actor->pTurret, turret);
}

// An enemy outside the forward cone, known at the same spot within the suppression time and in clear
// sight eye to eye, is chosen on one think and makes the gunner leave on the next, unless the turret
// ignores goals.
TEST_F(TurretThinkTest, AGunnerLeavesForAnEnemyOutsideTheCone)
{
    for (const bool ignoreGoals : {false, true})
    {
        SCOPED_TRACE(ignoreGoals);
        gentity_s* turret = MakeTurret(0, 0, 0);
        TurretInfo* info = turret->pTurretInfo;
        actor_s* actor = Gunner(turret);
        if (ignoreGoals)
            info->flags |= TURRET_FLAG_IGNORE_GOALS;
        gentity_s* enemy = MakeTarget(TEAM_ALLIES, -40, 300, 0); // 98 degrees round: outside the cone
        Knows(actor, enemy, false);
        NextFrame();
        Think(turret);
        EXPECT_EQ(info->detachSentient.sentient(), ignoreGoals ? nullptr : enemy->sentient);
        EXPECT_EQ(actor->pTurret, turret);
        NextFrame();
        Think(turret);
        EXPECT_EQ(actor->pTurret, ignoreGoals ? turret : nullptr);
        EXPECT_EQ(turret->r.ownerNum.ent(), ignoreGoals ? actor->ent : nullptr);
        actor->sentient->targetEnt.setEnt(nullptr);
        G_FreeEntity(enemy);
        G_FreeEntity(actor->ent);
        G_FreeEntity(turret);
        actor->inuse = 0;
    }
}

// A visible enemy inside the cone that the gun cannot aim at: the gunner first swings the gun home and
// leaves once it is there.
TEST_F(TurretThinkTest, AGunnerSwingsHomeBeforeLeavingForAnEnemyInTheCone)
{
    mg42_.maxTurnSpeed[1] = 200.0f; // 13.2 degrees a think
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    actor_s* actor = Gunner(turret);
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 200, 346, 0); // 60 degrees left: beyond the 45-degree arc
    Knows(actor, enemy, true);
    turret->s.lerp.u.turret.gunAngles[1] = 40.0f;
    NextFrame();
    Think(turret);
    ASSERT_EQ(info->detachSentient.sentient(), enemy->sentient);
    int thinks = 0;
    while (actor->pTurret && thinks < 10)
    {
        NextFrame();
        Think(turret);
        ++thinks;
    }
    EXPECT_EQ(actor->pTurret, nullptr);
    EXPECT_FLOAT_EQ(turret->s.lerp.u.turret.gunAngles[1], 0.0f);
    EXPECT_EQ(thinks, 3); // 40 -> 26.8 -> 13.6 -> 0.4, arriving on the third step
}

// A lost target is suppressed at its last known position, 32 units above it, for the suppression time.
TEST_F(TurretThinkTest, ALostTargetIsSuppressedWhereItWasLastKnown)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    actor_s* actor = Gunner(turret);
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 400, 0, 0);
    sentient_info_t& known = Knows(actor, enemy, true);
    NextFrame();
    Think(turret);
    ASSERT_EQ(info->target.ent(), enemy);
    // It ducks out of sight and is forgotten as the enemy: the gun keeps firing at where it was.
    actor->sentient->targetEnt.setEnt(nullptr);
    known.VisCache.bVisible = false;
    info->flags &= ~TURRET_FLAG_TARGET_VALID;
    const float last[3] = {400, -30, 10};
    for (int i = 0; i < 3; ++i)
        known.vLastKnownPos[i] = last[i];
    for (int i = 0; i < 6; ++i) // past the 250 ms before firing
    {
        NextFrame();
        Think(turret);
    }
    EXPECT_EQ(info->target.ent(), enemy);
    EXPECT_FLOAT_EQ(info->targetPos[1], -30.0f);
    EXPECT_FLOAT_EQ(info->targetPos[2], 42.0f);
    EXPECT_NE(info->state, TURRET_STATE_IDLE);
    // Past the suppression time it stops and goes home.
    level.time = known.lastKnownPosTime + 3000;
    NextFrame();
    Think(turret);
    EXPECT_EQ(known.lastKnownPosTime, 0);
    EXPECT_EQ(info->target.ent(), nullptr);
    EXPECT_EQ(info->state, TURRET_STATE_IDLE);
}

// A "manual_ai" gunner whose enemy comes within 256 units fights it as on an automatic gun.
TEST_F(TurretThinkTest, AManualGunnerAnswersACloseEnemy)
{
    gentity_s* turret = MakeTurret(0, 0, 0);
    TurretInfo* info = turret->pTurretInfo;
    actor_s* actor = Gunner(turret);
    info->flags = (info->flags & ~TURRET_MODE_MASK) | TURRET_FLAG_AI; // "manual_ai"
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 300, 0, 0);
    sentient_info_t& known = Knows(actor, enemy, true);
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->target.ent(), nullptr); // 330 units from the gunner: left alone
    EXPECT_EQ(known.attackTime, level.time + 2000);
    enemy->r.currentOrigin[0] = 200.0f;
    NextFrame();
    Think(turret);
    EXPECT_EQ(info->target.ent(), enemy);
    EXPECT_EQ(known.attackTime, 0);
}
} // namespace
