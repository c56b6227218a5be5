// The actors' script methods for shots, grenades, turrets, cover, enemies, threats, flash-bangs and
// engagement distances, run from level scripts on an actor's entity.
#include "ai/actor_methods.h"
#include "ai/actor_shoot.h"
#include "ai/ai_actor.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_entity.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"

#include "tests/ai/actor_methods_fixture.h"
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

namespace
{

// The slot of bg_weaponDefs that SetUp fills and TearDown empties. The launcher test also uses
// GRENADE + 1 as an index just past the last loaded weapon, which holds only because that test
// sets bg_lastParsedWeaponIndex to GRENADE first.
constexpr int GRENADE = 7;

// Adds one weapon definition to the actor world. The fixture owns the definition and the global
// table holds a bare pointer to it, so the pointer has to leave the table before the fixture is
// destroyed.
class ActorMethodsCombatTest : public ActorMethodsTest
{
  protected:
    void SetUp() override
    {
        ActorMethodsTest::SetUp();
        // The member has no initialiser, so this is what makes the fields a test does not set read
        // as zero or null. Googletest builds a new fixture for each test, so a test may change the
        // weapon freely.
        weapon_ = {};
        weapon_.szInternalName = "test_grenade";
        // In milliseconds. A fresh throw is expected to set the grenade's next think this far
        // ahead of level.time.
        weapon_.aiFuseTime = 3000;
        // Zero on purpose: the launcher check demands a speed above 0, and its third case reaches
        // that demand with this very weapon.
        weapon_.iProjectileSpeed = 0;
        bg_weaponDefs[GRENADE] = &weapon_;
        // Two tests overwrite this global, so its value is kept here and put back in TearDown.
        lastParsed_ = bg_lastParsedWeaponIndex;
    }
    void TearDown() override
    {
        // Emptied while weapon_ is still alive; a pointer left behind would dangle once the
        // fixture is gone.
        bg_weaponDefs[GRENADE] = nullptr;
        bg_lastParsedWeaponIndex = lastParsed_;
        ActorMethodsTest::TearDown();
    }

    // Turns an expected text into the list that RunBody and Scr_TestLog are compared with. An
    // empty text means no entry at all: "" gives {}, and "undefined" gives {"undefined"}. It
    // cannot express an entry that is itself empty, nor two entries.
    static std::vector<std::string> One(const std::string& text)
    {
        return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
    }

    WeaponDef weapon_;
    unsigned int lastParsed_ = 0;
};

// Checks the accuracy modifier through its effect on the shot. With one argument the value scales
// the accuracy, with a position beside it the shot goes to a point and no accuracy is rolled, and
// a negative value is an error that fires nothing.
TEST_F(ActorMethodsCombatTest, ShootReadsTheModifierOnlyWhenItIsAlone)
{
    // The handles come back in the order of the bodies, and the loop pairs f[i] with cases[i]. A
    // body added here needs its case at the same place.
    const std::vector<int> f = LoadBodies({
        "self shoot();\n",
        "self shoot(0.5);\n",
        "self shoot(0.5, (1, 2, 3));\n",
        "self shoot(-1);\n",
    });
    struct Case
    {
        // Used as a yes or no: 1 when the body is expected to fire, which shows as lastShotTime
        // becoming the current time.
        int shots;
        // The factor expected on the unmodified accuracy. It is read only for a shot without a
        // position, so its value in the third and fourth cases has no effect.
        float mod;
        bool pos;
        std::string error;
    } cases[] = {
        {1, 1.0f, false, ""},
        {1, 0.5f, false, ""},
        {1, 1.0f, true, ""},
        {0, 0.0f, false, "accuracy mod must be nonnegative"},
    };
    // The actor holds a grenade (a weapon that discharges nothing) and targets an enemy actor 100 ahead;
    // the final accuracy of an aimed shot, kept on the actor, carries the modifier.
    WeaponDef* const saved = bg_weaponDefs[1];
    // This slot is not the one TearDown empties, so the old pointer is put back at the end of the
    // test. The index raised below is restored by TearDown.
    bg_weaponDefs[1] = &weapon_;
    bg_lastParsedWeaponIndex = 1;
    weapon_.weapType = WEAPTYPE_GRENADE;
    // A flat accuracy graph of 0.8 at every range.
    float knots[2][2] = {{0.0f, 0.8f}, {1.0f, 0.8f}};
    // Every graph type gets the same knots, so the result does not depend on which graph the shot
    // reads or on the range. The weapon keeps a pointer to the local array, which therefore has to
    // outlive the shots.
    for (int t = 0; t < WEAP_ACCURACY_COUNT; ++t)
    {
        weapon_.accuracyGraphKnots[t] = knots;
        weapon_.accuracyGraphKnotCount[t] = 2;
    }
    // Negative means not measured yet. The first case, with a modifier of 1, fills it, and the 0.5
    // case is then expected to give exactly half, so an unmodified aimed shot must stay first in
    // the list.
    float plain = -1.0f;
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        actor->weaponName = static_cast<uint16_t>(SL_GetString("test_grenade", 0, SV));
        actor->accuracy = 0.5f;
        // Actor() takes actor slot 0, so the enemy gets another one. Its eye information is
        // refreshed after placing, before the shot is aimed at it.
        actor_s* enemy = MakeActor(5, TEAM_ALLIES, 100.0f, 0.0f, 1.0f);
        enemy->sentient->attackerAccuracy = 1.0f;
        Actor_UpdateEyeInformation(enemy);
        actor->sentient->targetEnt.setEnt(enemy->ent);
        // Values that a real shot cannot leave behind: no level time is -1, and a rolled accuracy
        // is above 0. What is found after the run was therefore written by this body.
        actor->lastShotTime = -1;
        actor->debugLastAccuracy = -1.0f;
        // Moves the clock so that each case has a time of its own to compare lastShotTime with.
        ++level.time;
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        EXPECT_EQ(actor->lastShotTime == level.time, cases[i].shots == 1) << i;
        if (cases[i].shots && cases[i].pos)
        {
            EXPECT_EQ(actor->debugLastAccuracy, -1.0f) << "a shot at a point rolls no accuracy";
        }
        else if (cases[i].shots)
        {
            EXPECT_GT(actor->debugLastAccuracy, 0.0f) << i;
            if (plain < 0.0f)
                plain = actor->debugLastAccuracy;
            EXPECT_FLOAT_EQ(actor->debugLastAccuracy, plain * cases[i].mod) << i;
        }
        // The reference is dropped before the enemy it names is freed. Both entities go at the end
        // of each round, so the next one starts with new actors in the same two slots.
        actor->sentient->targetEnt.setEnt(nullptr);
        G_FreeEntity(enemy->ent);
        G_FreeEntity(actor->ent);
    }
    bg_weaponDefs[1] = saved;
}

// With no health the throw is abandoned: the flag and the method of the toss are cleared, the
// ammunition stays at 2 and no grenade entity appears.
TEST_F(ActorMethodsCombatTest, ADeadActorOnlyClearsItsToss)
{
    const std::vector<int> f = LoadBodies({"self throwgrenade();\n"});
    actor_s* actor = Actor();
    actor->ent->health = 0;
    actor->iGrenadeWeaponIndex = GRENADE;
    actor->iGrenadeAmmo = 2;
    actor->bGrenadeTossValid = 1;
    // Given a value first, so that the 0 expected later proves a clearing and not merely an unused
    // field.
    Scr_SetString(&actor->GrenadeTossMethod, scr_const.min_energy, SV);
    // An unchanged entity count is the evidence that nothing was spawned, whatever its class name.
    const int before = level.num_entities;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->bGrenadeTossValid, 0);
    EXPECT_EQ(actor->GrenadeTossMethod, 0);
    EXPECT_EQ(actor->iGrenadeAmmo, 2);
    EXPECT_EQ(level.num_entities, before);
}

// Runs the same body twice on one actor. Without a weapon index the throw fails before any
// ammunition is taken, so the count stays at 2; with the index set it succeeds and the count falls
// to 1.
TEST_F(ActorMethodsCombatTest, AFreshThrowSpendsAGrenadeAndNeedsAGrenadeWeapon)
{
    const std::vector<int> f = LoadBodies({"self throwgrenade();\n"});
    actor_s* actor = Actor();
    actor->ent->health = 100;
    actor->iGrenadeAmmo = 2;
    actor->bGrenadeTossValid = 1;
    EXPECT_EQ(RunBody(actor->ent, f[0]), One("Actor [actor_test] doesn't have a grenade weapon set."));
    EXPECT_EQ(actor->iGrenadeAmmo, 2);
    actor->iGrenadeWeaponIndex = GRENADE;
    actor->vGrenadeTossPos[2] = 50.0f;
    actor->vGrenadeTossVel[0] = 100.0f;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->iGrenadeAmmo, 1);
    EXPECT_EQ(actor->bGrenadeTossValid, 0);
    // The spawned grenade is looked up by class name from the start of the entity list, since the
    // script method returns nothing to the test.
    gentity_s* grenade = G_Find(nullptr, offsetof(gentity_s, classname),
                                static_cast<unsigned short>(SL_FindString("grenade", SV)));
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->s.weapon, GRENADE);
    EXPECT_EQ(grenade->nextthink, level.time + 3000) << "the weapon's AI fuse";
}

// An actor in the grenade response state throws the grenade it refers to instead of spawning a new
// one, so the changes are read from that same entity: its next think and its velocity.
TEST_F(ActorMethodsCombatTest, AThrowBackFitsThePlayersFuseToTheFlightBack)
{
    const std::vector<int> f = LoadBodies({"self throwgrenade();\n"});
    gentity_s* player = &g_entities[0];
    player->client = &client_;
    Place(player, 200.0f, 0.0f, 0.0f);
    // 200 units at 100 units a second: two seconds back to the player.
    struct Case
    {
        // Milliseconds left on the fuse before the throw; the next field is what is left after it.
        // The flight back takes 2000. A fuse of 2500 ends 500 after arrival and is moved to 3500,
        // and 1500 ends 500 before it and is moved to 500. 3500 and 1200, further from 2000, stay
        // as they are.
        int fuseLeft;
        int expect;
        // The horizontal speed of the toss. The vertical part is 100 in every case, so a 0 here is
        // a throw straight up.
        float velX;
    } cases[] = {{2500, 3500, 100.0f},
                 {3500, 3500, 100.0f},
                 {1500, 500, 100.0f},
                 {1200, 1200, 100.0f},
                 {2500, 2500, 0.0f}}; // straight up: no finite flight time back, the fuse is left
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        actor->ent->health = 100;
        actor->eState[0] = AIS_GRENADE_RESPONSE;
        gentity_s* grenade = Spawn("grenade");
        grenade->s.weapon = GRENADE;
        // The player at 200 is the owner, and the distance to him is what the flight time is
        // worked out from.
        grenade->r.ownerNum.setEnt(player);
        grenade->nextthink = level.time + c.fuseLeft;
        actor->pGrenade.setEnt(grenade);
        actor->vGrenadeTossVel[0] = c.velX;
        actor->vGrenadeTossVel[2] = 100.0f;
        EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
        EXPECT_EQ(grenade->nextthink - level.time, c.expect) << c.fuseLeft << " " << c.velX;
        EXPECT_EQ(grenade->s.lerp.pos.trDelta[0], c.velX);
        EXPECT_EQ(actor->bGrenadeTossValid, 0);
        G_FreeEntity(grenade);
        G_FreeEntity(actor->ent);
    }
}

// The index has to lie between 1 and the last loaded weapon. With that limit at 7, 0 and 8 are
// refused as invalid, while 7 passes and fails on its speed of 0.
TEST_F(ActorMethodsCombatTest, LauncherChecksNeedALoadedWeaponWithSpeed)
{
    const std::vector<int> f = LoadBodies({"self checkgrenadelaunchpos((0, 0, 0), (500, 0, 0));\n"});
    bg_lastParsedWeaponIndex = GRENADE;
    struct Case
    {
        int weapon;
        std::string error;
    } cases[] = {
        {0, "checkgrenadelaunch: invalid weapon for entity 1"},
        {GRENADE + 1, "checkgrenadelaunch: invalid weapon for entity 1"},
        {GRENADE, "checkgrenadelaunch: grenade launcher speed must be > 0"}, // the last loaded weapon is one
    };
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        // The expected messages spell out entity 1, so a different number would make the
        // comparisons below meaningless; hence an assertion that stops the test.
        ASSERT_EQ(actor->ent->s.number, 1);
        actor->ent->s.weapon = static_cast<uint8_t>(c.weapon);
        // The texts hold ": ", past which the error list does not read.
        EXPECT_EQ(RunBody(actor->ent, f[0]), One("checkgrenadelaunch")) << c.weapon;
        EXPECT_NE(PrintHistory().find(c.error), std::string::npos) << c.weapon;
        // The second argument of the call. The target position is on the actor even though the
        // check ended in an error.
        EXPECT_EQ(actor->vGrenadeTargetPos[0], 500.0f);
        G_FreeEntity(actor->ent);
    }
}

// Each known word adds its bits: human 1, dog 2, and all sets every bit, which reads as -1. An
// unknown word adds nothing and raises no error, so "cat" alone leaves 0.
TEST_F(ActorMethodsCombatTest, TalkToSpeciesBuildsAMask)
{
    const std::vector<int> f = LoadBodies({
        "self settalktospecies(\"dog\", \"human\");\n",
        "self settalktospecies(\"dog\");\n",
        "self settalktospecies(\"human\", \"all\");\n",
        "self settalktospecies(\"cat\");\n",
    });
    const int expect[] = {3, 2, -1, 0};
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        // An old mask that must vanish. If the words were added to it, "dog" would give 5 | 2 = 7
        // instead of 2.
        actor->talkToSpecies = 5;
        EXPECT_TRUE(RunBody(actor->ent, f[i]).empty());
        EXPECT_EQ(actor->talkToSpecies, expect[i]) << i;
        G_FreeEntity(actor->ent);
    }
}

// A scripted target below full threat is only remembered; at 1 it is also made the actor's current
// target. The last two bodies show that clearing either the entity target or the enemy removes
// both.
TEST_F(ActorMethodsCombatTest, EntityTargetsBecomeTheEnemyOnlyAtFullThreat)
{
    const std::vector<int> f = LoadBodies({
        "self setentitytarget(getent(\"tank\", \"targetname\"), 0.5);\n",
        "self setentitytarget(getent(\"tank\", \"targetname\"));\n",
        "self setentitytarget(getent(\"tank\", \"targetname\"), 7);\n",
        "self setentitytarget(getent(\"soldier\", \"targetname\"));\n",
        "self setentitytarget(getent(\"tank\", \"targetname\")); self clearentitytarget();\n",
        "self setentitytarget(getent(\"tank\", \"targetname\")); self clearenemy();\n",
    });
    gentity_s* tank = Spawn("script_vehicle", "tank");
    gentity_s* soldier = Spawn("actor_enemy", "soldier");
    // Being a sentient is what makes this entity unacceptable as a scripted target, unlike the
    // vehicle.
    MakeSentient(soldier, TEAM_ALLIES);
    struct Case
    {
        bool target;
        float threat;
        bool enemy;
        std::string error;
    } cases[] = {
        {true, 0.5f, false, ""},
        {true, 1.0f, true, ""},
        {true, 1.0f, true, ""}, // clamped
        {false, 0.0f, false, "Do not use setentitytarget to set an AI or player as a target"},
        {false, 1.0f, false, ""},
        {false, 1.0f, false, ""},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        sentient_s* s = actor->sentient;
        EXPECT_EQ(s->scriptTargetEnt.ent() == tank, cases[i].target) << i;
        // The threat is compared after a successful or a refused call. The two clearing cases are
        // left out, so their 1.0 in the table is not a promise about what clearing does to the
        // value.
        if (cases[i].target || !cases[i].error.empty())
        {
            EXPECT_EQ(s->entityTargetThreat, cases[i].threat) << i;
        }
        EXPECT_EQ(s->targetEnt.ent() == tank, cases[i].enemy) << i;
        G_FreeEntity(actor->ent);
    }
}

// The answer is the reverse of what the method names suggest: "0" when the actor knows of an enemy
// in the region and "1" when it does not. The radius cases use a circle of 50 around x = 100, so
// 120 is inside, 20 away, and 160 is outside, 60 away.
TEST_F(ActorMethodsCombatTest, KnownEnemiesInARegionAnswerZero)
{
    const std::vector<int> f = LoadBodies({
        "record(self isknownenemyinradius((100, 0, 0), 50));\n",
        "record(self isknownenemyinvolume(getent(\"area\", \"targetname\")));\n",
    });
    Box("trigger_multiple", "area", 300.0f, 0.0f, 0.0f, 40.0f, 1);
    gentity_s* enemy = Spawn("actor_enemy");
    Place(enemy, 120.0f, 0.0f, 0.0f);
    sentient_s* es = MakeSentient(enemy, TEAM_ALLIES);
    enemy->health = 100; // the dead are never reported
    struct Case
    {
        int handle;
        float x; // where the actor last knew the enemy to be
        // Milliseconds since the actor last knew the position. At 10001 the knowledge no longer
        // counts, although 120 is within the radius.
        int knownAgo;
        std::string result;
    } cases[] = {
        {f[0], 120.0f, 0, "0"}, {f[0], 120.0f, 10001, "1"}, {f[0], 160.0f, 0, "1"},
        {f[1], 300.0f, 0, "0"}, {f[1], 120.0f, 0, "1"},
    };
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        // The real place and the remembered one are kept equal, and the entity is linked again
        // after the move so that the world knows its new bounds.
        Place(enemy, c.x, 0.0f, 0.0f);
        SV_LinkEntity(enemy);
        actor->sentientInfo[Slot(es)].lastKnownPosTime = level.time - c.knownAgo;
        actor->sentientInfo[Slot(es)].vLastKnownPos[0] = c.x;
        actor->fixedNodeSafeVolumeRadiusSq = 1000.0f * 1000.0f; // the volume's reach around its origin
        EXPECT_TRUE(RunBody(actor->ent, c.handle).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.result}) << c.x << " " << c.knownAgo;
        G_FreeEntity(actor->ent);
    }
}

// Every actor starts flashed at 0.8. Leaving out the strength means full strength, a weaker flash
// does not lower the present one, and switching off resets it to 0. Granting immunity ends the
// present flash and makes the following one have no effect.
TEST_F(ActorMethodsCombatTest, FlashBangsAndTheirImmunity)
{
    const std::vector<int> f = LoadBodies({
        "self setflashbanged(1); record(self getflashbangedstrength());\n",
        "self setflashbanged(1, 0.5); record(self getflashbangedstrength());\n",
        "self setflashbanged(0); record(self getflashbangedstrength());\n",
        "self setflashbangimmunity(1); self setflashbanged(1, 0.9); record(self getflashbangedstrength());\n",
        "self setflashbanged();\n",
        "self setflashbanged(1, 1, 1);\n",
        "self setflashbangimmunity();\n",
    });
    struct Case
    {
        std::string log;
        // Stays 1 in the three cases with a wrong number of arguments, because such a call leaves
        // the actor's present flash alone.
        int flashed;
        std::string error;
    } cases[] = {
        {"1", 1, ""},
        {"0.8", 1, ""}, // the strength only rises
        {"0", 0, ""},
        {"0", 0, ""},
        {"", 1, "Invalid call to setFlashBanged()."},
        {"", 1, "Invalid call to setFlashBanged()."},
        {"", 1, "Invalid call to setFlashbangImmunity()."},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        actor->flashBanged = 1;
        actor->flashBangedStrength = 0.8f;
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        EXPECT_EQ(Scr_TestLog(), One(cases[i].log)) << i;
        EXPECT_EQ(actor->flashBanged, cases[i].flashed) << i;
        G_FreeEntity(actor->ent);
    }
}

// The falloff of the minimum distance must not exceed it and that of the maximum must not fall
// below it: 50 is fine for 100 and 600 for 500, while 150 and 400 are refused.
TEST_F(ActorMethodsCombatTest, EngagementFalloffsMustLieOutsideTheirDistances)
{
    const std::vector<int> f = LoadBodies({
        "self setengagementmindist(100, 50);\n",
        "self setengagementmindist(100, 150);\n",
        "self setengagementmaxdist(500, 600);\n",
        "self setengagementmaxdist(500, 400);\n",
    });
    struct Case
    {
        float dist, falloff;
        // Chooses which pair of the actor's fields the case reads.
        bool max;
        std::string error;
    } cases[] = {
        {100.0f, 50.0f, false, ""},
        {100.0f, 150.0f, false, "Min dist falloff must be <= min dist. [100.000000 < 150.000000]"},
        {500.0f, 600.0f, true, ""},
        {500.0f, 400.0f, true, "Max dist falloff must be >= max dist. [500.000000 > 400.000000]"},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        // Both are stored even when the pair is refused.
        EXPECT_EQ(cases[i].max ? actor->engageMaxDist : actor->engageMinDist, cases[i].dist) << i;
        EXPECT_EQ(cases[i].max ? actor->engageMaxFalloffDist : actor->engageMinFalloffDist, cases[i].falloff)
            << i;
        G_FreeEntity(actor->ent);
    }
}

// Setting takes one yaw and clearing takes nothing; any other count tested here is an error that
// leaves the threat disabled.
TEST_F(ActorMethodsCombatTest, PotentialThreatsTakeExactlyTheirParameters)
{
    const std::vector<int> f = LoadBodies({
        "self setpotentialthreat(90);\n",
        "self setpotentialthreat();\n",
        "self clearpotentialthreat(1);\n",
        "self setpotentialthreat(90); self clearpotentialthreat();\n",
    });
    struct Case
    {
        bool enabled;
        std::string error;
    } cases[] = {
        {true, ""},
        {false, "illegal call to setpotentialthreat()\n"},
        {false, "illegal call to clearpotentialthreat()\n"},
        {false, ""},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        EXPECT_EQ(actor->potentialThreat.isEnabled, cases[i].enabled) << i;
        if (cases[i].enabled)
        {
            // A yaw of 90 points along +y, so the y part of the direction is the sine of 90, which
            // is 1 up to float rounding.
            EXPECT_NEAR(actor->potentialThreat.direction[1], 1.0f, 1e-6f);
        }
        G_FreeEntity(actor->ent);
    }
}

// Each body meets one precondition, and the fields of its case put the actor in the state that
// meets or breaks it. The actor is new in every round, so the cases do not depend on each other.
TEST_F(ActorMethodsCombatTest, NodeAndPathRequestsCheckTheirPreconditions)
{
    const std::vector<int> f = LoadBodies({
        "self usecovernode(0);\n",
        "self usereacquirenode(0);\n",
        "record(self trimpathtoattack());\n",
        "record(self reacquiremove());\n",
        "self dropweapon(\"NONE\", \"left\", 0);\n",
        "self dropweapon(\"nosuchgun\", \"left\", 0);\n",
        "self useturret(getent(\"crate\", \"targetname\"));\n",
        "self canuseturret(getent(\"crate\", \"targetname\"));\n",
        "record(self getturret(), self canattackenemynode());\n",
        "self stopshoot();\n",
    });
    Spawn("script_model", "crate");
    struct Case
    {
        bool fixedNode;
        bool keepNode;
        // A length of 3 gives the actor a path that did not come from one of the reacquire
        // searches, which is what the trim and move calls object to.
        int pathLen;
        std::string error;
        // A method that fails inside record() still lets the script go on, and its missing result
        // is recorded as "undefined".
        std::string log;
    } cases[] = {
        {true, false, 0, "cannot change node when using fixedNode mode", ""},
        {false, true, 0, "cannot change node when keepclaimednode is set", ""},
        {false, false, 3,
         "TrimPathToAttack may only called after calling FindReacquireDirectPath or "
         "FindReacquireProximatePath",
         "undefined"},
        {false, false, 3,
         "ReacquireMove may only called after calling FindReacquireDirectPath or FindReacquireProximatePath",
         "undefined"},
        {false, false, 0, "", ""},
        {false, false, 0, "unknown weapon 'nosuchgun' in dropWeapon", ""},
        {false, false, 0, "can only use a turret", ""},
        {false, false, 0, "can only use a turret", ""},
        {false, false, 0, "", "undefined 0"},
        {false, false, 0, "", ""},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        actor->fixedNode = cases[i].fixedNode;
        actor->keepClaimedNode = cases[i].keepNode;
        actor->Path.wPathLen = static_cast<int16_t>(cases[i].pathLen);
        actor->ent->s.lerp.eFlags = 0x40;
        EXPECT_EQ(RunBody(actor->ent, f[i]), One(cases[i].error)) << i;
        EXPECT_EQ(Scr_TestLog(), One(cases[i].log)) << i;
        // The bit is set before every body and only the last one, stopshoot, is expected to clear
        // it. The comparison with 9 is tied to the order of the bodies.
        EXPECT_EQ(actor->ent->s.lerp.eFlags, i == 9 ? 0 : 0x40) << i;
        G_FreeEntity(actor->ent);
    }
}

// The first two bodies differ only in the age they accept for a cached look, so a different answer
// can come only from the cache. The third checks that the sight accuracy returns to 1 when the
// player is not the target.
TEST_F(ActorMethodsCombatTest, SeeingASentientUsesTheGivenAge)
{
    const std::vector<int> f = LoadBodies({
        "record(self cansee(getent(\"soldier\", \"targetname\")));\n",
        "record(self cansee(getent(\"soldier\", \"targetname\"), 2));\n",
        "self updateplayersightaccuracy();\n",
    });
    // The soldier is an actor of its own, 200 ahead, beyond the looking actor's sight of 100: a fresh
    // look sees nothing, so only a cache young enough answers "seen".
    gentity_s* soldier = Spawn("actor_enemy", "soldier");
    Place(soldier, 200.0f, 0.0f, 1.0f);
    actor_s* other = &g_actors[5];
    // This actor is put together by hand around an entity that already exists: the slot is zeroed,
    // then entity, actor and sentient are pointed at each other before the eye information is
    // worked out.
    std::memset(static_cast<void*>(other), 0, sizeof(*other));
    other->inuse = 1;
    other->ent = soldier;
    other->sentient = MakeSentient(soldier, TEAM_ALLIES);
    soldier->actor = other;
    Actor_UpdateEyeInformation(other);
    sentient_s* s = other->sentient;
    s->maxVisibleDist = 100.0f;
    actor_s* actor = Actor();
    actor->fMaxSightDistSqrd = 100.0f * 100.0f;
    vis_cache_t& cache = actor->sentientInfo[Slot(s)].VisCache;
    // Seen a second ago: too old for the default half second, young enough for two.
    level.time += 5000; // an update time of 0 means never looked
    // Refills the cache before each query, because the first one looks afresh and overwrites it.
    // The entry is 1000 old: over the default limit of 500, but under the 2000 that the second
    // body allows.
    const auto seenASecondAgo = [&cache]
    {
        cache.bVisible = true;
        cache.iLastVisTime = level.time - 1000;
        cache.iLastUpdateTime = level.time - 1000;
    };
    seenASecondAgo();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(cache.iLastUpdateTime, level.time) << "the fresh look is cached";
    seenASecondAgo();
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    actor->playerSightAccuracy = 0.25f;
    EXPECT_TRUE(RunBody(actor->ent, f[2]).empty());
    EXPECT_EQ(actor->playerSightAccuracy, 1.0f) << "no player target";
}

// The launcher shot looks for its tag only when the actor is alive and has a valid target. The
// entity here has no such tags, so reaching the lookup shows as an error, and the first two cases
// prove that they stop earlier.
TEST_F(ActorMethodsCombatTest, LauncherShotsAndTargetedThrowsNeedTheirTags)
{
    const std::vector<int> f = LoadBodies({
        "self firegrenadelauncher(\"tag_flash\");\n",
        "self throwgrenade();\n",
    });
    struct Case
    {
        int handle;
        int health;
        bool targetValid;
        std::string error;
        // True throughout. The launcher method clears the flag of the toss but leaves its method
        // string, unlike throwgrenade on a dead actor, which clears both.
        bool methodKept;
    } cases[] = {
        {f[0], 0, true, "", true}, // dead: only the toss is cleared
        {f[0], 100, false, "", true},
        {f[0], 100, true, "Missing tag [tag_flash] on entity [1]\n", true},
        {f[1], 100, true, "Missing tag [tag_inhand] on entity [1] ()\n", true},
    };
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        actor->ent->health = c.health;
        actor->bGrenadeTossValid = 1;
        actor->bGrenadeTargetValid = c.targetValid;
        actor->iGrenadeWeaponIndex = GRENADE;
        Scr_SetString(&actor->GrenadeTossMethod, scr_const.min_energy, SV);
        EXPECT_EQ(RunBody(actor->ent, c.handle), One(c.error)) << c.health;
        // The flag is expected to be cleared only when the call ends normally; the error cases say
        // nothing about it.
        if (c.error.empty())
        {
            EXPECT_EQ(actor->bGrenadeTossValid, 0);
        }
        EXPECT_EQ(actor->GrenadeTossMethod != 0, c.methodKept) << c.health;
        G_FreeEntity(actor->ent);
    }
}

} // namespace
