// The grenade response over the floor world: who notices a grenade, which answer an actor picks (return,
// flight, cover, cowering), the sub-behaviours of the state, bounces, explosions and the hand.
#include "game/g_local.h"
#include "tests/ai/actor_states_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The tests share three soldiers: `a`, the one under test, at the origin; `thrower`, an enemy 400
// units along +x; and `mate`, on the side of `a`. A test makes a grenade owned by `thrower` or
// `mate`, which decides whether it counts as hostile. It then enters the response through
// `Respond`, or sets the sub-state by hand to reach one branch. Results are read from the
// sub-state, the path goal and the grenade itself, where `activator` is the claim and `nextthink`
// the fuse.
class ActorGrenadeResponseTest : public ActorStatesTest
{
  protected:
    void SetUp() override
    {
        ActorStatesTest::SetUp();
        UseGrid();
        a = Soldier(0, TEAM_AXIS, 0.0f, 0.0f);
        thrower = Soldier(1, TEAM_ALLIES, 400.0f, 0.0f);
        mate = Soldier(2, TEAM_AXIS, -300.0f, 300.0f);
    }
    // Puts the actor in the response state to the grenade, as the exposed think would.
    void Respond(actor_s* who, gentity_s* grenade)
    {
        // The grenade must be set before the transition runs, because starting the response
        // without one is refused. `Actor_SetState` only queues the state;
        // `Actor_ThinkStateTransitions` makes it the current one.
        who->pGrenade.setEnt(grenade);
        Actor_SetState(who, AIS_GRENADE_RESPONSE);
        Actor_ThinkStateTransitions(who);
    }
    // Height is ignored, so a path goal and a landing point at different z compare by their
    // distance along the floor.
    static float Dist2D(const float* p, const float* q) { return std::hypot(p[0] - q[0], p[1] - q[1]); }

    actor_s* a = nullptr;
    actor_s* thrower = nullptr;
    actor_s* mate = nullptr;
};

TEST_F(ActorGrenadeResponseTest, AwarenessZeroNeverNoticesOneAlwaysDoes)
{
    // Repeated so that an answer that hung on chance would be likely to show itself in one of the
    // rounds.
    for (int i = 0; i < 20; ++i)
    {
        a->grenadeAwareness = 0.0f;
        a->sentient->targetEnt.setEnt(nullptr);
        EXPECT_FALSE(Actor_IsAwareOfGrenade(a));
        a->sentient->targetEnt.setEnt(thrower->ent);
        EXPECT_FALSE(Actor_IsAwareOfGrenade(a));
        a->grenadeAwareness = 1.0f;
        EXPECT_TRUE(Actor_IsAwareOfGrenade(a));
        // Even a hundredth is enough when there is no enemy, while zero fails above with or
        // without one. The zero case therefore takes precedence over the missing enemy.
        a->grenadeAwareness = 0.01f;
        a->sentient->targetEnt.setEnt(nullptr);
        EXPECT_TRUE(Actor_IsAwareOfGrenade(a)) << "without an enemy every grenade is noticed";
    }
}

TEST_F(ActorGrenadeResponseTest, APingIsKeptUnlessIgnoredOrHarmless)
{
    const struct
    {
        const char* name;
        // Distances are from `a` at the origin: 60 lies well inside the blast radius of 256, 1000
        // far outside it.
        float landX;
        bool friendly;
        float pathX; // 0: no path
        bool flash, kept;
    } cases[] = {
        {"standing still", 60.0f, false, 0.0f, false, true},
        {"moving away from it", 60.0f, false, -300.0f, false, false},
        {"moving on past an enemy's", 60.0f, false, 300.0f, false, false},
        {"moving on past a friend's", 60.0f, true, 300.0f, false, true},
        {"out of its reach", 1000.0f, false, 0.0f, false, false},
        {"flash-banged", 60.0f, false, 0.0f, true, false},
    };
    for (const auto& c : cases)
    {
        // A kept ping is recognised by `pGrenade`, so the result of the previous row has to go
        // first, and its path with it.
        a->pGrenade.setEnt(nullptr);
        a->Path.wPathLen = 0;
        if (c.pathX != 0.0f)
        {
            GivePath(a, c.pathX, 0.0f);
            // The goal sits at the end of the path, 300 units off with a radius of 16, so the
            // actor is outside it. Inside its script goal it would not ignore the grenade, and the
            // moving rows would prove nothing.
            SetGoal(&a->scriptGoal, c.pathX, 0.0f, 0.0f, 16.0f);
        }
        a->flashBanged = c.flash;
        gentity_s* g = Grenade(c.friendly ? mate->ent : thrower->ent, c.landX, 0.0f);
        Actor_GrenadePing(a, g);
        EXPECT_EQ(a->pGrenade.ent() == g, c.kept) << c.name;
        G_FreeEntity(g);
    }
}

TEST_F(ActorGrenadeResponseTest, AnActorAtItsScriptGoalNeverIgnoresAGrenade)
{
    // The actor runs to -300 while the grenade lands at +60, so it is already leaving and may
    // ignore it.
    GivePath(a, -300.0f, 0.0f);
    SetGoal(&a->scriptGoal, -300.0f, 0.0f, 0.0f, 16.0f);
    gentity_s* g = Grenade(thrower->ent, 60.0f, 0.0f);
    EXPECT_TRUE(Actor_Grenade_ShouldIgnore(a, g));
    // Now the goal circle of 16 units surrounds the actor. The path still leads away, yet the
    // grenade counts.
    SetGoal(&a->scriptGoal, 0.0f, 0.0f, 0.0f, 16.0f);
    EXPECT_FALSE(Actor_Grenade_ShouldIgnore(a, g));
    // The goal from the first check returns and only the path is missing, which shows that a
    // distant goal alone is no reason to ignore a grenade.
    a->Path.wPathLen = 0;
    SetGoal(&a->scriptGoal, -300.0f, 0.0f, 0.0f, 16.0f);
    EXPECT_FALSE(Actor_Grenade_ShouldIgnore(a, g)) << "without a path";
}

TEST_F(ActorGrenadeResponseTest, OnlyAnUnclaimedEnemyGrenadeIsPickedUpToReturn)
{
    // Each row after the first changes a single condition of the grenade that may be returned, so
    // a failure points at that condition.
    const struct
    {
        const char* name;
        bool friendly, projectile, claimed, thrownBack;
        ai_substate_t expected;
    } cases[] = {
        {"enemy grenade", false, false, false, false, STATE_GRENADE_ACQUIRE},
        {"friendly grenade", true, false, false, false, STATE_GRENADE_FLEE},
        {"launched projectile", false, true, false, false, STATE_GRENADE_FLEE},
        {"claimed by another", false, false, true, false, STATE_GRENADE_FLEE},
        {"thrown back already", false, false, false, true, STATE_GRENADE_FLEE},
    };
    for (const auto& c : cases)
    {
        // The acquiring row leaves a planned toss, a path and the thrower as enemy behind. They
        // are cleared so that the following rows don't start with them.
        a->bGrenadeTossValid = 0;
        a->Path.wPathLen = 0;
        a->sentient->targetEnt.setEnt(nullptr);
        weapon_.weapType = c.projectile ? WEAPTYPE_PROJECTILE : WEAPTYPE_GRENADE;
        gentity_s* g = Grenade(c.friendly ? mate->ent : thrower->ent, 60.0f, 0.0f);
        // A non-null `activator` marks the grenade as claimed; here the teammate holds the claim
        // before `a` responds.
        g->activator = c.claimed ? mate->ent : nullptr;
        g->missile.thrownBack = c.thrownBack;
        // Read before the response, because claiming the grenade moves `nextthink` on by 1000,
        // while fleeing must leave it alone.
        const int fuse = g->nextthink;
        Respond(a, g);
        ASSERT_EQ(Top(a), AIS_GRENADE_RESPONSE) << c.name;
        EXPECT_EQ(Sub(a), c.expected) << c.name;
        ASSERT_TRUE(Actor_HasPath(a)) << c.name;
        if (c.expected == STATE_GRENADE_ACQUIRE)
        {
            EXPECT_EQ(g->activator, a->ent);
            EXPECT_EQ(g->nextthink, fuse + 1000);
            EXPECT_EQ(a->bGrenadeTossValid, 1);
            EXPECT_FLOAT_EQ(a->vGrenadeTossPos[0], 60.0f);
            EXPECT_GT(a->vGrenadeTossVel[0], 0.0f) << "thrown back toward the thrower";
            // The pickup spot lies beyond the grenade, away from the enemy.
            EXPECT_FLOAT_EQ(a->Path.vFinalGoal[0], 60.0f - 29.5f);
            EXPECT_EQ(a->sentient->targetEnt.ent(), thrower->ent) << "the thrower becomes the enemy";
        }
        else
        {
            EXPECT_EQ(g->nextthink, fuse) << c.name;
            // Flight has to end at least 1.1 blast radii from the landing point: 1.1 x 256 = 281.6
            // units. The 0.01 absorbs float rounding.
            EXPECT_GE(Dist2D(a->Path.vFinalGoal, g->missile.predictLandPos), 1.1f * 256.0f - 0.01f) << c.name;
        }
        // The state is left while the grenade still exists, and the next row can then enter the
        // response afresh instead of already being in it.
        Actor_SetState(a, AIS_EXPOSED);
        Actor_ThinkStateTransitions(a);
        G_FreeEntity(g);
    }
}

TEST_F(ActorGrenadeResponseTest, AnActorWithNoWayOutCowers)
{
    DropGrid(); // no node to run to
    // A teammate's grenade can't be picked up to return, so with no node to flee to, cowering is
    // what remains.
    gentity_s* g = Grenade(mate->ent, 0.0f, 0.0f, 0.0f);
    Respond(a, g);
    EXPECT_EQ(Sub(a), STATE_GRENADE_COWER);
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE);
    EXPECT_STREQ(a->pszDebugInfo, "grenade_cower");
    EXPECT_EQ(a->pAnimScriptFunc, &Human().grenade_cower);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
}

TEST_F(ActorGrenadeResponseTest, AFleeAlreadyClearOfTheBlastKeepsItsPath)
{
    // At -300 the actor is 360 units from the landing point at 60, beyond the 281.6 it needs, and
    // its path leads further off. There is no reason to search for another.
    Place(a->ent, -300.0f, 0.0f, 0.0f);
    GivePath(a, -600.0f, 0.0f);
    gentity_s* g = Grenade(mate->ent, 60.0f, 0.0f);
    a->pGrenade.setEnt(g);
    Actor_Grenade_AttemptEscape(a, 0);
    EXPECT_EQ(Sub(a), STATE_GRENADE_FLEE);
    EXPECT_FLOAT_EQ(a->Path.vFinalGoal[0], -600.0f);

    // A path that runs past the grenade is given up for one away from it.
    GivePath(a, 400.0f, 0.0f);
    Actor_Grenade_AttemptEscape(a, 0);
    EXPECT_EQ(Sub(a), STATE_GRENADE_FLEE);
    // The new goal must lie on the far side from the old one: 60 - 281 = -221, so x has to be
    // below -221 instead of 400.
    EXPECT_LT(a->Path.vFinalGoal[0], 60.0f - 281.0f);
}

TEST_F(ActorGrenadeResponseTest, TheEscapePlaneLiesBeyondTheNearerOfGrenadeAndActor)
{
    gentity_s* g = Grenade(mate->ent, 60.0f, 0.0f);
    a->pGrenade.setEnt(g);
    float normal[3];
    // Without an enemy both the distance and the normal come back as zero, so a caller can't take
    // them for a real plane.
    EXPECT_EQ(Actor_Grenade_EscapePlane(a, normal), 0.0f) << "no enemy, no plane";
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[1], 0.0f);

    // The normal is the unscaled offset to the enemy, (400, 0), and the plane distance carries the
    // same factor. A landing point at 60 gives 400 x (60 + 15) = 30000; one at -60 is replaced by
    // the actor's own x of 0, giving 400 x 15 = 6000.
    a->sentient->targetEnt.setEnt(thrower->ent); // 400 units along x
    const struct
    {
        float landX;
        float dist; // 400 x (plane point x + 15)
    } cases[] = {
        {60.0f, 400.0f * 75.0f},  // the grenade between actor and enemy
        {-60.0f, 400.0f * 15.0f}, // behind the actor: the plane passes through the actor
    };
    for (const auto& c : cases)
    {
        // Only the predicted landing point is moved, not the grenade, so the plane must follow the
        // prediction.
        g->missile.predictLandPos[0] = c.landX;
        EXPECT_FLOAT_EQ(Actor_Grenade_EscapePlane(a, normal), c.dist) << c.landX;
        EXPECT_FLOAT_EQ(normal[0], 400.0f);
        EXPECT_FLOAT_EQ(normal[1], 0.0f);
    }
}

TEST_F(ActorGrenadeResponseTest, ThinkLeavesWhenTheGrenadeIsGoneOrTheActorFlashed)
{
    gentity_s* g = Grenade(mate->ent, 60.0f, 0.0f);
    Respond(a, g);
    // The grenade is still set here, so the flash alone must end the response.
    a->flashBanged = 1;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_REPEAT);
    EXPECT_EQ(Queued(a), AIS_EXPOSED);
    // Drops the transition queued by the first check; otherwise the second could pass on that
    // leftover.
    a->transitionCount = 0;
    a->flashBanged = 0;
    a->pGrenade.setEnt(nullptr);
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_REPEAT);
    EXPECT_EQ(Queued(a), AIS_EXPOSED);
}

TEST_F(ActorGrenadeResponseTest, AFleeThatRunsOutOfPathFightsWhenSafeElseCowers)
{
    // Fighting needs both safety and an enemy. The last row has an enemy but lies 60 units from
    // the grenade, and cowers all the same.
    const struct
    {
        const char* name;
        float landX;
        bool target;
        ai_substate_t expected;
        scr_animscript_t* script;
    } cases[] = {
        {"safe with an enemy", 1000.0f, true, STATE_GRENADE_COMBAT, &Human().combat},
        {"safe without an enemy", 1000.0f, false, STATE_GRENADE_COWER, &Human().grenade_cower},
        {"in the blast", 60.0f, true, STATE_GRENADE_COWER, &Human().grenade_cower},
    };
    for (const auto& c : cases)
    {
        gentity_s* g = Grenade(mate->ent, c.landX, 0.0f);
        a->pGrenade.setEnt(g);
        // Wipes what `a` knows of the thrower from the row before, so that the row without an
        // enemy really has none.
        a->sentientInfo[Slot(thrower->sentient)] = {};
        a->sentient->targetEnt.setEnt(nullptr);
        if (c.target)
            Target(a, thrower, true);
        a->Path.wPathLen = 0;
        // The state is written straight into the stack, because entering it normally would choose
        // a sub-state and a path of its own. With the path length at zero, the think meets a flee
        // that has nowhere left to go.
        a->eState[0] = AIS_GRENADE_RESPONSE;
        Actor_SetSubState(a, STATE_GRENADE_FLEE);
        EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE) << c.name;
        EXPECT_EQ(Sub(a), c.expected) << c.name;
        EXPECT_EQ(a->pAnimScriptFunc, c.script) << c.name;
        G_FreeEntity(g);
    }
}

TEST_F(ActorGrenadeResponseTest, CoverLostWhileTakingItMeansEscapingAgain)
{
    gentity_s* g = Grenade(mate->ent, 60.0f, 0.0f);
    a->pGrenade.setEnt(g);
    a->eState[0] = AIS_GRENADE_RESPONSE;
    // No cover has been given to the actor, so the sub-state is invalid from the start. One think
    // must both switch to fleeing and already run it, as the debug text and the new path show.
    Actor_SetSubState(a, STATE_GRENADE_TAKECOVER);
    Actor_Grenade_Think(a);
    EXPECT_EQ(Sub(a), STATE_GRENADE_FLEE);
    EXPECT_STREQ(a->pszDebugInfo, "grenade_flee");
    EXPECT_TRUE(Actor_HasPath(a));
    EXPECT_EQ(a->moveMode, 3);
}

// Starts each test with the enemy grenade at x 60 already claimed by `a`: its fuse extended, a
// toss planned and a path laid to the pickup spot at x 30.5. Tests then move the actor, the clock
// or the grenade by hand and call the think or the event directly.
class ActorGrenadeAcquireTest : public ActorGrenadeResponseTest
{
  protected:
    void SetUp() override
    {
        ActorGrenadeResponseTest::SetUp();
        g = Grenade(thrower->ent, 60.0f, 0.0f);
        Respond(a, g);
        // A fatal failure in `SetUp` makes gtest skip the test body, so no test runs from a wrong
        // sub-state.
        ASSERT_EQ(Sub(a), STATE_GRENADE_ACQUIRE);
    }
    // Puts the actor on its path goal in one step. The path length must be cleared too, since a
    // remaining path would mean it is still on the way.
    void Arrive()
    {
        Place(a->ent, a->Path.vFinalGoal[0], a->Path.vFinalGoal[1], a->Path.vFinalGoal[2]);
        a->Path.wPathLen = 0;
    }
    gentity_s* g = nullptr;
};

TEST_F(ActorGrenadeAcquireTest, TheActorRunsToTheGrenadeAndWaitsForItToSettle)
{
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE);
    EXPECT_STREQ(a->pszDebugInfo, "grenade_acquire");
    EXPECT_EQ(a->moveMode, 3);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_TO_ENEMY_OR_MOTION);

    Arrive();
    // The actor is in place but the landing lies 200 ahead, so it has to wait.
    g->missile.predictLandTime = level.time + 200;
    // An orientation left by a script must give way, or it would compete with turning to the
    // grenade.
    a->ScriptOrient.eMode = AI_ORIENT_TO_GOAL;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE);
    EXPECT_EQ(Sub(a), STATE_GRENADE_ACQUIRE) << "still rolling";
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    EXPECT_EQ(a->ScriptOrient.eMode, AI_ORIENT_INVALID);
    EXPECT_FLOAT_EQ(a->CodeOrient.fDesiredBodyYaw, 0.0f) << "facing the grenade along +x";
    EXPECT_EQ(g->missile.thrownBack, 0);

    // The clock now equals the predicted landing time exactly, which already counts as settled.
    // The same think moves on to the throw.
    level.time += 200;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE);
    EXPECT_EQ(Sub(a), STATE_GRENADE_THROWBACK);
    // Marked as soon as the throw begins. A grenade with this mark isn't picked up for another
    // return.
    EXPECT_EQ(g->missile.thrownBack, 1);
    EXPECT_EQ(a->pAnimScriptFunc, &Human().grenade_return_throw);
    EXPECT_TRUE(a->bUseGoalWeight);
    EXPECT_EQ(a->eAnimMode, AI_ANIM_MOVE_CODE);

    // The script throws (the grenade leaves the claim) and ends.
    level.time += 100;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_DONE);
    // A cleared claim and a zero script handle stand for a finished throw. The think just before,
    // with the script still running, had to stay in the state.
    g->activator = nullptr;
    a->AnimScriptHandle = 0;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_REPEAT);
    EXPECT_EQ(Queued(a), AIS_EXPOSED);
}

TEST_F(ActorGrenadeAcquireTest, ArrivingWrongOrUnableToThrowReconsiders)
{
    const struct
    {
        const char* name;
        bool throwback;
        float offX;
        ai_substate_t expected;
    } cases[] = {
        {"may not throw back", false, 0.0f, STATE_GRENADE_FLEE},
        {"stopped short", true, 11.0f, STATE_GRENADE_FLEE},
    };
    for (const auto& c : cases)
    {
        // `SetUp` has already put the actor into the response, so each row takes a new grenade,
        // returns to the origin and leaves the state before entering it again.
        g = Grenade(thrower->ent, 60.0f, 0.0f);
        Place(a->ent, 0.0f, 0.0f, 0.0f);
        a->bGrenadeTossValid = 0;
        Actor_SetState(a, AIS_EXPOSED);
        Actor_ThinkStateTransitions(a);
        Respond(a, g);
        ASSERT_EQ(Sub(a), STATE_GRENADE_ACQUIRE) << c.name;
        const float goal[3] = {a->Path.vFinalGoal[0], a->Path.vFinalGoal[1], a->Path.vFinalGoal[2]};
        Arrive();
        // Stopping 11 units short means x = 30.5 - 11 = 19.5 with no path left, which is too far
        // from the pickup spot to count as arrived.
        Place(a->ent, goal[0] - c.offX, goal[1], goal[2]);
        // Set only after the grenade has been acquired. The second row enters with the false value
        // of the first and must still acquire, so the flag matters on arrival and not when the
        // grenade is chosen.
        a->bThrowbackGrenades = c.throwback;
        Actor_Grenade_Think(a);
        EXPECT_EQ(Sub(a), c.expected) << c.name;
        EXPECT_EQ(g->missile.thrownBack, 0) << c.name;
    }
}

TEST_F(ActorGrenadeAcquireTest, ABlockedApproachEscapesAndTheBlockerReconsiders)
{
    // A teammate in the way that also answers the grenade.
    Respond(mate, g);
    // The teammate found the grenade claimed and is answering it as well; naming it as the pile-up
    // entity makes it the obstacle.
    a->pPileUpEnt = mate->ent;
    const int fuse = g->nextthink;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_REPEAT);
    EXPECT_EQ(Sub(a), STATE_GRENADE_FLEE);
    EXPECT_EQ(g->activator, nullptr) << "the blocked actor gives the grenade up";

    // A body hit on the way does the same.
    a->pPileUpEnt = nullptr;
    // Forcing the sub-state doesn't repeat the claim, which is why the fuse below must still equal
    // the value read before either failure.
    Actor_SetSubState(a, STATE_GRENADE_ACQUIRE);
    a->Physics.iHitEntnum = 5;
    EXPECT_EQ(Actor_Grenade_Think(a), ACTOR_THINK_REPEAT);
    EXPECT_EQ(Sub(a), STATE_GRENADE_FLEE);
    EXPECT_EQ(g->nextthink, fuse);
}

TEST_F(ActorGrenadeAcquireTest, TakingTheClaimOverAfterABounceExtendsTheFuseAgain)
{
    // The mate re-evaluates after a bounce, near the grenade: it takes the claim over.
    Place(mate->ent, 60.0f, 100.0f, 0.0f);
    // The teammate only knows of the grenade and hasn't entered the response. On entry a claim by
    // another actor would make it flee; after a bounce it may take the claim from `a`.
    mate->pGrenade.setEnt(g);
    const int fuse = g->nextthink;
    EXPECT_EQ(Actor_Grenade_ReevaluateResponse(mate, ACTOR_GRENADE_REEVALUATE_BOUNCE), 0);
    EXPECT_EQ(g->activator, mate->ent);
    // The fuse read above already holds the extension from the first claim, so the takeover adds a
    // second 1000.
    EXPECT_EQ(g->nextthink, fuse + 1000);
    EXPECT_EQ(Sub(mate), STATE_GRENADE_ACQUIRE);
}

TEST_F(ActorGrenadeAcquireTest, ABounceAwayLetsTheSafeClaimerGiveUp)
{
    gentity_s* wall = Spawn("body");
    wall->r.contents = 0x1; // not a bounce that moves the landing point
    // Shifted by one from the real 60, so that a new prediction would overwrite it and be noticed.
    g->missile.predictLandPos[0] = 61.0f;
    Actor_GrenadeBounced(g, wall);
    EXPECT_FLOAT_EQ(g->missile.predictLandPos[0], 61.0f);
    EXPECT_EQ(a->pGrenade.ent(), g);

    // Off a body the grenade flies on and rests far away: the claimer is safe and returns to fighting.
    wall->r.contents = 0x2000000;
    Place(g, 1500.0f, 0.0f, 1.0f);
    // A stationary trajectory based at the new origin makes the prediction end where the grenade
    // lies, at x 1500. Moving the entity alone would leave the old trajectory in use.
    g->s.lerp.pos.trType = TR_STATIONARY;
    for (int i = 0; i < 3; ++i)
        g->s.lerp.pos.trBase[i] = g->r.currentOrigin[i];
    Actor_GrenadeBounced(g, wall);
    EXPECT_NEAR(g->missile.predictLandPos[0], 1500.0f, 1.0f);
    EXPECT_FALSE(a->pGrenade.isDefined());
    EXPECT_EQ(g->activator, nullptr);
    // The return to the exposed state is only queued; the bounce itself doesn't run the
    // transition.
    EXPECT_EQ(Queued(a), AIS_EXPOSED);
}

TEST_F(ActorGrenadeAcquireTest, AnExplosionReleasesEveryHold)
{
    // The teammate refers to the grenade without owning the claim, so the call has to clear both
    // kinds of hold, not just that of the claimer.
    mate->pGrenade.setEnt(g);
    Actor_DissociateGrenade(g);
    EXPECT_FALSE(a->pGrenade.isDefined());
    EXPECT_FALSE(mate->pGrenade.isDefined());
    EXPECT_EQ(g->activator, nullptr);
}

TEST_F(ActorGrenadeAcquireTest, TheHandHoldsTheGrenadeUntilItIsDroppedLive)
{
    // The planned throw is turned to +y, so the body must face 90 degrees. The original plan along
    // +x would give 0 and couldn't be told from an unset yaw.
    a->vGrenadeTossVel[0] = 0.0f;
    a->vGrenadeTossVel[1] = 300.0f;
    Actor_Grenade_Attach(a);
    EXPECT_TRUE(Actor_Grenade_InActorHands(g));
    EXPECT_EQ(g->parent.ent(), a->ent);
    EXPECT_EQ(g->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(a->CodeOrient.eMode, AI_ORIENT_DONT_CHANGE);
    EXPECT_FLOAT_EQ(a->CodeOrient.fDesiredBodyYaw, 90.0f);

    // Resuming needs the planned throw.
    EXPECT_TRUE(Actor_Grenade_Resume(a, AIS_PAIN));
    // The grenade is still in the hand, so the missing toss plan alone makes the resume fail.
    a->bGrenadeTossValid = 0;
    EXPECT_FALSE(Actor_Grenade_Resume(a, AIS_PAIN));

    // Leaving the state drops it live where the hand is.
    Actor_SetState(a, AIS_EXPOSED);
    // The drop is checked after the transitions have run, since setting the state only queues it.
    Actor_ThinkStateTransitions(a);
    EXPECT_FALSE(Actor_Grenade_InActorHands(g));
    EXPECT_EQ(g->activator, nullptr);
    EXPECT_EQ(g->s.eType, ET_MISSILE);
    EXPECT_EQ(g->s.lerp.pos.trType, TR_GRAVITY);
    EXPECT_EQ(g->missile.predictLandPos[0], 0.0f) << "to be predicted again";
}

TEST_F(ActorGrenadeAcquireTest, OnlyTheClaimerDropsTheGrenade)
{
    Actor_Grenade_Attach(a);
    // The claim passes to the teammate while the grenade stays attached to `a`. The drop must go
    // by the claim, or `a` would release a grenade that is no longer its own.
    g->activator = mate->ent;
    Actor_Grenade_DropIfHeld(a);
    EXPECT_TRUE(Actor_Grenade_InActorHands(g));
    EXPECT_EQ(g->activator, mate->ent);
}

TEST_F(ActorGrenadeResponseTest, StartNeedsAGrenade)
{
    // `SetUp` gives the actor no grenade, so both ways into the state have to refuse, without
    // relying on the caller to check.
    EXPECT_FALSE(Actor_Grenade_Start(a, AIS_EXPOSED));
    EXPECT_FALSE(Actor_Grenade_Resume(a, AIS_PAIN));
}

} // namespace
