// Damage reaching actors (the recorded hit, pain reactions, death once, deaths deferred by scripted
// states), flash bangs, and the target and enemy-region queries.
#include "tests/ai/actor_fixture.h"
#include "tests/ai/path_search_fixture.h"

#include "game/g_combat.h"
#include "game/g_model.h"

namespace
{
using ActorPainTest = ActorTest;

TEST_F(ActorPainTest, LethalDamageInAScriptedStateIsDeferredUntilTheStateEnds)
{
    // The script's one thread blocks on the notify, so the state that runs it stays on the stack
    // for as long as the test holds "release" back.
    const std::vector<int> h =
        LoadScripts({{"animscripts/hold.gsc", "main()\n{\n\tself waittill(\"release\");\n}\n"}},
                    {{"animscripts/hold", "main"}});
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    GiveModel(ent);
    actor_s* actor = ent->actor;
    // Negotiating a traversal, whose anim script runs until it is released.
    static pathnode_t nodes[2];
    // The array is static, so its contents survive a second run of this test in the same process;
    // both nodes are cleared before one is given its type.
    nodes[0] = {};
    nodes[1] = {};
    nodes[1].constant.type = NODE_NEGOTIATION_BEGIN;
    SetGraph(nodes, 2, nullptr);
    actor->Path.wPathLen = actor->Path.wOrigPathLen = 2;
    actor->Path.pts[0].iNodeNum = 0;
    actor->Path.pts[1].iNodeNum = 1;
    // This is an index into Path.pts, not a node number: pts[1] names node 1, the one typed as the
    // start of a negotiation, so the two indices agree here.
    actor->Path.wNegotiationStartNode = 1;
    actor->AnimScriptSpecific.func = h[0];
    // The push only queues the state. The transition think below applies the queue and starts the
    // script, which is why the function handle is stored first.
    ASSERT_TRUE(Actor_PushState(actor, AIS_NEGOTIATION));
    Actor_ThinkStateTransitions(actor);
    ASSERT_TRUE(Actor_InScriptedState(actor));

    // A hit of 150 on 100 health would kill. While the scripted state runs, 51 of it is held back,
    // so 99 is taken, 1 health is left and the death is marked as pending.
    G_Damage(ent, nullptr, nullptr, nullptr, nullptr, 150, 0, MOD_RIFLE_BULLET, -1, HITLOC_NONE, 0, 0);
    EXPECT_EQ(ent->health, 1);
    EXPECT_TRUE(actor->delayedDeath);
    EXPECT_EQ(actor->iDamageTaken, 99); // what was taken

    // A whole think passes with the script still waiting, which shows that a pending death alone
    // does not end the state or take the last point of health.
    Actor_Think(ent);
    ASSERT_TRUE(ent->r.inuse);
    EXPECT_EQ(ent->health, 1);
    EXPECT_EQ(actor->eState[actor->stateLevel], AIS_NEGOTIATION);

    // The traversal's script ends and the state leaves the stack: the deferred death fires.
    Scr_Notify(ent, String("release"), 0);
    // The notify wakes the script thread, and running the threads here lets main() return before
    // the next think looks at the state.
    Scr_RunCurrentThreads(SV);
    level.time += 50;
    Actor_Think(ent);
    EXPECT_LE(ent->health, 0);
    EXPECT_TRUE(Actor_IsStateOnStack(actor, AIS_DEATH)); // queued; it starts at the next think
    EXPECT_FALSE(actor->Physics.bIsAlive);
    // The graph points into this test's own nodes, so it is detached before later tests use the
    // path code.
    SetGraph(nullptr, 0, nullptr);
}

TEST_F(ActorPainTest, AllowDeathKillsAtOnceInsideAScriptedState)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    // The state is written straight into both the real and the simulated stack, and both levels
    // are raised together, so no think is needed to apply it.
    actor->eState[1] = actor->eSimulatedState[1] = AIS_SCRIPTEDANIM;
    actor->stateLevel = actor->simulatedStateLevel = 1;
    // The result is the part of the damage to hold back: 150 against 100 health may take 99,
    // leaving 51. A hit of 99 already leaves 1 health, so nothing is held back.
    EXPECT_EQ(Actor_CheckDeathAllowed(actor, 150), 51);
    EXPECT_EQ(Actor_CheckDeathAllowed(actor, 99), 0);
    // The mark is cleared by hand so that the check after the next call shows what that call does
    // with deaths allowed.
    actor->delayedDeath = false;
    actor->allowDeath = true;
    EXPECT_EQ(Actor_CheckDeathAllowed(actor, 150), 0);
    EXPECT_FALSE(actor->delayedDeath);
    // With the stack back at its base state the full damage goes through even though allowDeath is
    // off: the flag matters only inside a scripted state.
    actor->stateLevel = actor->simulatedStateLevel = 0;
    actor->allowDeath = false;
    EXPECT_EQ(Actor_CheckDeathAllowed(actor, 150), 0);
}

TEST_F(ActorPainTest, PainIsRecordedAlwaysButReactedToOnlyWhenAllowed)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    gentity_s* other = SpawnActorAt(100, 0, 10);
    actor_s* actor = ent->actor;
    // The hit travels along +y, which is yaw 90 for an actor facing yaw 0; the recorded yaw below
    // comes from this.
    const float dir[3] = {0, 1, 0};
    const float point[3] = {0, 0, 40};

    struct
    {
        const char* name;
        bool allowPain;
        bool melee;
        bool pushed;
    } cases[] = {{"allowed", true, false, true},
                 {"not allowed", false, false, false},
                 {"in melee", true, true, false}};
    for (const auto& c : cases)
    {
        // A fresh state stack, without the pain the last case queued.
        Actor_SetDefaultState(actor);
        actor->simulatedStateLevel = 0;
        // The queued transitions are dropped along with the simulated level. A pain left over from
        // the "allowed" case would otherwise make the two later cases look as if they had reacted.
        actor->transitionCount = 0;
        actor->allowPain = c.allowPain;
        actor->sentient->syncedMeleeEnt.setEnt(c.melee ? other : nullptr);
        actor->iDamageTaken = 0;
        Actor_Pain(ent, other, 30, point, MOD_PISTOL_BULLET, dir, HITLOC_TORSO_UPR, 0);
        EXPECT_EQ(actor->iDamageTaken, 30) << c.name;
        EXPECT_EQ(actor->iDamageYaw, 90) << c.name;
        EXPECT_EQ(actor->sentient->lastAttacker, other) << c.name;
        EXPECT_STREQ(SL_ConvertToString(actor->damageMod, SV), "MOD_PISTOL_BULLET") << c.name;
        // The simulated stack is read because no think runs in this loop, so a pain that was
        // accepted is still only queued at level 1.
        EXPECT_EQ(actor->simulatedStateLevel == 1 && actor->eSimulatedState[1] == AIS_PAIN, c.pushed)
            << c.name;
    }
    actor->sentient->syncedMeleeEnt.setEnt(nullptr);
}

TEST_F(ActorPainTest, HitYawIsRelativeToTheActorAndNormalised)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    struct
    {
        float actorYaw;
        float dir[3];
        // Expected yaw is the hit direction's yaw minus the actor's, brought into -180 up to but
        // not including 180. For the last case 0 - 270 = -270, which becomes 90; a hit straight
        // along -x gives -180, not 180.
        int yaw;
    } cases[] = {{0, {1, 0, 0}, 0},
                 {0, {0, -1, 0}, -90},
                 {90, {1, 0, 0}, -90},
                 {0, {-1, 0, 0}, -180},
                 {270, {1, 0, 0}, 90}};
    for (const auto& c : cases)
    {
        ent->r.currentAngles[1] = c.actorYaw;
        Actor_Pain(ent, nullptr, 5, nullptr, MOD_UNKNOWN, c.dir, HITLOC_NONE, 0);
        EXPECT_EQ(actor->iDamageYaw, c.yaw) << c.actorYaw << " " << c.dir[0] << "," << c.dir[1];
    }
}

TEST_F(ActorPainTest, DeathIsEnteredOnce)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    gentity_s* killer = SpawnActorAt(100, 0, 10);
    actor_s* actor = ent->actor;
    // The name is given so that its removal by the death can be seen below.
    G_SetConstString(&ent->targetname, "victim");
    const float dir[3] = {1, 0, 0};
    Actor_Die(ent, nullptr, killer, 40, MOD_RIFLE_BULLET, 0, dir, HITLOC_HEAD);
    // The death is queued, and starts when the think applies the queue.
    EXPECT_EQ(actor->eSimulatedState[0], AIS_DEATH);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ(actor->eState[0], AIS_DEATH);
    // Death takes the place of the bottom state instead of being pushed above it, so the level
    // stays 0.
    EXPECT_EQ(actor->stateLevel, 0u);
    EXPECT_FALSE(actor->Physics.bIsAlive);
    EXPECT_EQ(actor->sentient->lastAttacker, killer);
    EXPECT_EQ(ent->targetname, 0);
    EXPECT_TRUE(Actor_IsDying(actor));

    actor->sentient->lastAttacker = nullptr;
    // Damage to an actor that is already dying is still recorded, so iDamageTaken follows this
    // second call.
    Actor_Die(ent, nullptr, nullptr, 7, MOD_MELEE, 0, dir, HITLOC_HEAD);
    EXPECT_EQ(actor->iDamageTaken, 7);
    EXPECT_EQ(actor->sentient->lastAttacker, nullptr); // no second death
}

TEST_F(ActorPainTest, FlashBangsSetTheStrongestFlashUnlessImmune)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    actor_s* actor = ent->actor;
    actor->aiBadPlace = AI_BADPLACE_NORMAL;
    Actor_SetFlashed(actor, 1, 0.5f);
    // The weaker flash must not lower the strength: after 0.5 and then 0.25 it stays 0.5.
    Actor_SetFlashed(actor, 1, 0.25f);
    EXPECT_EQ(actor->flashBanged, 1);
    EXPECT_FLOAT_EQ(actor->flashBangedStrength, 0.5f);
    EXPECT_EQ(actor->aiBadPlace, AI_BADPLACE_NONE);

    // A flash-banged actor does not perceive.
    actor->preThinkTime = 0;
    Actor_PreThink(actor);
    EXPECT_EQ(actor->preThinkTime, 0);

    // Immunity does more than refuse the new flash: the call also clears the one in force, so the
    // strength drops from 0.5 to 0.
    actor->flashBangImmunity = 1;
    Actor_SetFlashed(actor, 1, 0.9f);
    EXPECT_EQ(actor->flashBanged, 0);
    EXPECT_FLOAT_EQ(actor->flashBangedStrength, 0.0f);
}

// ---- targets ----

TEST_F(ActorPainTest, APlainTargetHasNoSentientAndIsLookedAtAtItsCentroid)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    gentity_s* box = G_Spawn();
    const float origin[3] = {100, 50, 0};
    G_SetOrigin(box, origin);
    box->r.mins[2] = 0;
    box->r.maxs[2] = 40;
    actor_s* actor = ent->actor;
    EXPECT_EQ(Actor_GetTargetEntity(actor), nullptr);
    // The box is an entity without a sentient, so the entity query returns it while the sentient
    // query gives null; callers have to handle that pair.
    actor->sentient->targetEnt.setEnt(box);
    EXPECT_EQ(Actor_GetTargetEntity(actor), box);
    EXPECT_EQ(Actor_GetTargetSentient(actor), nullptr);
    float look[3];
    Actor_GetTargetLookPosition(actor, look);
    float centroid[3];
    G_EntityCentroid(box, centroid);
    EXPECT_FLOAT_EQ(look[2], centroid[2]);
    EXPECT_FLOAT_EQ(look[0], 100.0f);
    actor->sentient->targetEnt.setEnt(nullptr);
}

TEST_F(ActorPainTest, KnownEnemiesInARegionFollowAgeTeamAndLife)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    gentity_s* enemy = SpawnActorAt(500, 0, 10);
    actor_s* actor = ent->actor;
    actor->sentient->eTeam = TEAM_ALLIES;
    enemy->sentient->eTeam = TEAM_AXIS;
    // An actor's sentientInfo is indexed by the other sentient's position in g_sentients.
    const int index = static_cast<int>(enemy->sentient - g_sentients);
    const float spot[3] = {200, 0, 0};
    // The clock is set well past the largest age used, so level.time - c.age stays positive: 20000
    // - 10001 = 9999.
    level.time = 20000;

    struct
    {
        const char* name;
        int age;
        int health;
        bool ignored;
        team_t team;
        bool reported;
    } cases[] = {{"seen 10000 ms ago", 10000, 100, false, TEAM_AXIS, true},
                 {"seen 10001 ms ago", 10001, 100, false, TEAM_AXIS, false},
                 {"dead", 10, 0, false, TEAM_AXIS, false},
                 {"ignored for fixed nodes", 10, 100, true, TEAM_AXIS, false},
                 {"same team", 10, 100, false, TEAM_ALLIES, false}};
    for (const auto& c : cases)
    {
        actor->sentientInfo[index].lastKnownPosTime = level.time - c.age;
        // The query goes by the last known position, not the real one. The enemy stands at x 500,
        // 300 units from the spot, but is remembered at 230, which is 30 units away and inside the
        // radius of 50.
        actor->sentientInfo[index].vLastKnownPos[0] = 230;
        actor->sentientInfo[index].vLastKnownPos[1] = 0;
        actor->sentientInfo[index].vLastKnownPos[2] = 0;
        enemy->health = c.health;
        enemy->actor->ignoreForFixedNodeSafeCheck = c.ignored;
        enemy->sentient->eTeam = c.team;
        EXPECT_EQ(Actor_IsKnownEnemyInRegion(actor, nullptr, spot, 50.0f), c.reported ? enemy : nullptr)
            << c.name;
    }
    // The last case left the enemy on the actor's own team. Everything that could rule it out is
    // restored, so only the radius decides the two checks below.
    enemy->sentient->eTeam = TEAM_AXIS;
    enemy->health = 100;
    enemy->actor->ignoreForFixedNodeSafeCheck = false;
    actor->sentientInfo[index].lastKnownPosTime = level.time;
    EXPECT_EQ(Actor_IsKnownEnemyInRegion(actor, nullptr, spot, 20.0f), nullptr); // 30 units off
    EXPECT_EQ(Actor_IsKnownEnemyInRegion(actor, nullptr, spot, 0.0f), nullptr);
}
} // namespace

namespace
{
TEST_F(ActorPainTest, PathFightDistanceIsStrictlyHorizontalWithinTheGoalHeight)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    gentity_s* enemy = SpawnActorAt(100, 0, 10);
    actor_s* actor = ent->actor;
    // The distance limit is exclusive: 99 is inside and 100 is not. The height limit includes its
    // end, so 80 up or down passes and 81 fails.
    actor->pathEnemyFightDist = 100.0f;
    struct
    {
        float x, z;
        bool inside;
    } cases[] = {{99.0f, 0.0f, true},
                 {100.0f, 0.0f, false},
                 {50.0f, 80.0f, true},
                 {50.0f, 81.0f, false},
                 {50.0f, -80.0f, true}};
    for (const auto& c : cases)
    {
        Place(ent, 0, 0, 0);
        Place(enemy, c.x, 0, c.z);
        EXPECT_EQ(Actor_EnemyInPathFightDist(actor, enemy->sentient), c.inside) << c.x << " " << c.z;
    }
}

TEST_F(ActorPainTest, TheArcTestGivesTheActorARadiusOfFifteen)
{
    gentity_s* ent = SpawnActorAt(0, 0, 10);
    Place(ent, 0, 110, 0); // at yaw 90
    const float origin[3] = {0, 0, 0};
    // The actor's 15 units are added to the arc's radius of 100, giving a reach of 115: standing
    // at 110 counts as inside and 116 does not. Yaw 90 is in the middle of the 45 to 135 span, so
    // only distance decides.
    EXPECT_TRUE(Actor_IsInsideArc(ent->actor, origin, 100.0f, 45.0f, 135.0f, 50.0f));
    Place(ent, 0, 116, 0);
    EXPECT_FALSE(Actor_IsInsideArc(ent->actor, origin, 100.0f, 45.0f, 135.0f, 50.0f));
}
} // namespace
