// The scripts' direct harm: dodamage on plain and destructible entities, radius damage and its player
// switch, setting off grenades, and the blast and sight reach tests.
#include "gscr_world_fixture.h"

#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "game_physics/destructible.h"
#include "game_script/gscr_damage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
// Calls the damage builtins from script on entities the tests set up, then reads the results from
// health, piece health, event entities and raised errors. For a destructible, TakeRecord ties a
// Destructible to the entity and to def_, dodamage goes to the pieces first, and part of it comes
// through to the entity's health; TakeEvent then finds the hit event. LoadCases compiles a test's
// statements with shared setup code, and RunCase runs one of them on a chosen entity. Entities
// carry their state from case to case, so loops reset what they measure.
class GScrDamageTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        // Five pieces that keep half of what they take; all but the base leave their first stage at the first
        // blow.
        for (int p = 0; p < PIECES; ++p)
        {
            // With 1000 health the upper pieces leave their first stage below 990 and the base
            // below 900. The largest loss the base takes in these tests is 75, leaving 925, so it
            // keeps its stage and sends no event.
            DestructiblePiece& piece = pieces_[p];
            piece = {};
            piece.health = PIECE_HEALTH;
            piece.bulletDamageScale = 1.0f;
            piece.explosiveDamageScale = 1.0f;
            piece.entityDamageTransfer = 0.5f;
            piece.dmodels[0].model = &model_;
            piece.dmodels[0].breakHealth = p ? 0.99f : 0.9f;
            piece.dmodels[1].model = &model_;
        }
        def_ = {};
        def_.name = "crate";
        def_.numPieces = PIECES;
        def_.pieces = pieces_;
    }

    void TearDown() override
    {
        // The records point at def_, a member of this fixture, so they are given back while it
        // still exists and before the base class clears up.
        for (gentity_s& e : g_entities)
        {
            if (e.destructible)
                Destructible_FreeDestructible(e.destructible);
            e.destructible = nullptr;
        }
        // The slot can hold the address of a WeaponDef local to a test, which is gone by now.
        bg_weaponDefs[WEAPON] = nullptr;
        GScrWorldTest::TearDown();
    }

    // A record of the crate for the entity, every piece at full health.
    Destructible* TakeRecord(gentity_s* ent)
    {
        Destructible* d = Destructible_GetFreeDestructible();
        d->entNum = ent->s.number;
        d->ddef = &def_;
        d->flags = DESTRUCTIBLE_INITIALISED;
        for (int p = 0; p < PIECES; ++p)
            d->pieceHealth[p] = PIECE_HEALTH;
        ent->destructible = d;
        return d;
    }

    // The hit event sent about the entity, null when none was.
    static gentity_s* TakeEvent(const gentity_s* ent)
    {
        // Finds the event but leaves it in use, so the caller has to free it or the next search
        // for the same entity finds it again.
        for (gentity_s& e : g_entities)
        {
            if (e.r.inuse && e.s.eType > ET_EVENTS && e.s.otherEntityNum == ent->s.number &&
                (e.s.eType == int(ET_EVENTS) + int(EV_DESTRUCTIBLE_BULLET_HIT) ||
                 e.s.eType == int(ET_EVENTS) + int(EV_DESTRUCTIBLE_EXPLOSION_HIT)))
                return &e;
        }
        return nullptr;
    }

    static constexpr unsigned int WEAPON = 1;
    static constexpr int PIECES = 5;
    static constexpr int PIECE_HEALTH = 1000;
    XModel model_{};
    DestructiblePiece pieces_[PIECES]{};
    DestructibleDef def_{};
};

// A script name is the constant without its prefix and underscores, as hitbyobject for
// MOD_HIT_BY_OBJECT, in upper or lower case. A name with no match, such as fire, gives
// MOD_UNKNOWN.
TEST_F(GScrDamageTest, MeansOfDeathNamesIgnoreCase)
{
    struct Case
    {
        const char* name;
        int mod;
    };
    for (const Case& c :
         {Case{"Explosive", MOD_EXPLOSIVE}, Case{"fire", MOD_UNKNOWN}, Case{"DROWNED", MOD_DROWN},
          Case{"pistolbullet", MOD_PISTOL_BULLET}, Case{"unknown", MOD_UNKNOWN},
          Case{"hitbyobject", MOD_HIT_BY_OBJECT}, Case{"", MOD_UNKNOWN}})
        EXPECT_EQ(G_MeansOfDeathForScriptName(c.name), c.mod) << c.name;
}

TEST_F(GScrDamageTest, DoDamageHurtsTheEntityByTheTruncatedAmount)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    target->takedamage = 1;
    const std::vector<int> handles =
        LoadCases("", {"self dodamage(99.9, (0, 0, 0));", "self dodamage(10, (0, 0, 0), \"who\", 1.5, 3);"});
    target->health = 1000;
    RunCase(handles[0], target);
    // 1000 less 99 is 901; rounding 99.9 up to 100 would leave 900.
    EXPECT_EQ(target->health, 901);
    // Optional parameters of the wrong type are passed over without an error.
    RunCase(handles[1], target);
    EXPECT_EQ(target->health, 891);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

// Damage past the int range is the most there is, not a negative amount.
TEST_F(GScrDamageTest, DoDamagePastTheIntRangeIsTheMostThereIs)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    target->takedamage = 1;
    const std::vector<int> handles = LoadCases("", {"self dodamage(10000000000.0, (0, 0, 0));"});
    target->health = 1000;
    RunCase(handles[0], target);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    // The exact remainder does not matter: 10000000000 is above the int limit of 2147483647, and
    // an amount wrapped to a negative one would leave health above 0.
    EXPECT_LE(target->health, 0);
}

// In the first case piece 2 loses 50 and passes on half, 25. The entity's damage turns that into a
// hit of 25 on the base, which passes on 12.5, cut to 12, to the entity's health. A blow that
// falls on the base itself costs it 50 and then 25, so 75. An index of 9 names no piece, so the
// whole 50 arrives by way of the entity: the base loses 50 and health 25.
TEST_F(GScrDamageTest, DoDamageOnADestructibleReachesItsPiecesFirst)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    Box("script_model", "a", 500, 0, 100, 10, 0);
    target->takedamage = 1;
    Destructible* d = TakeRecord(target);
    struct Case
    {
        const char* call;
        int lost[5];   // what each piece lost
        int entityHit; // what reached the entity's own health
        int event;     // the hit event sent, 0 for none
        // Direction from the source to the entity: (100, 0, 100) to (0, 0, 100) is (-1, 0, 0). A
        // source at the entity's own origin gives no direction, and the event then carries
        // straight up.
        float dir[3];
        int mod;
    };
    // The blow's entity share (half) reaches the entity through its damage, which passes it on as a hit
    // on model 0, the base, keeping half of that again. A blast of 40 from 100 units away in a radius of
    // 400 gives 32.5 at every piece.
    const Case cases[] = {
        {"self dodamage(50, self.origin, undefined, 2, \"Explosive\");",
         {25, 0, 50, 0, 0},
         12,
         EV_DESTRUCTIBLE_BULLET_HIT,
         {0, 0, 1},
         MOD_EXPLOSIVE},
        {"self dodamage(50, (100, 0, 100), a, 3, \"fire\");",
         {25, 0, 0, 50, 0},
         12,
         EV_DESTRUCTIBLE_BULLET_HIT,
         {-1, 0, 0},
         MOD_UNKNOWN},
        {"self dodamage(50, (0, 0, 0), a, \"x\", 7);", {75, 0, 0, 0, 0}, 12, 0, {}, MOD_UNKNOWN},
        {"self dodamage(50, (0, 0, 0), a, 4);",
         {25, 0, 0, 0, 50},
         12,
         EV_DESTRUCTIBLE_BULLET_HIT,
         {0, 0, 1},
         MOD_UNKNOWN},
        {"self dodamage(50, (0, 0, 0), a, 9);", {50, 0, 0, 0, 0}, 25, 0, {}, MOD_UNKNOWN},
        {"self dodamage(40, (0, 0, 0), a);",
         {48, 32, 32, 32, 32},
         8,
         EV_DESTRUCTIBLE_EXPLOSION_HIT,
         {},
         MOD_EXPLOSIVE},
        {"self dodamage(40, (0, 0, 0), hud(0));",
         {48, 32, 32, 32, 32},
         8,
         EV_DESTRUCTIBLE_EXPLOSION_HIT,
         {},
         MOD_EXPLOSIVE},
        {"self dodamage(40, (0, 0, 0));",
         {48, 32, 32, 32, 32},
         8,
         EV_DESTRUCTIBLE_EXPLOSION_HIT,
         {},
         MOD_EXPLOSIVE},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    const std::vector<int> handles = LoadCases("a = getent(\"a\", \"targetname\");", bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        for (int p = 0; p < PIECES; ++p)
            d->pieceHealth[p] = PIECE_HEALTH;
        target->health = 1000;
        RunCase(handles[i], target);
        EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
        // The calls without a piece index are blasts: each piece loses 32, and the base a further
        // 16 from the share that reaches the entity, which makes 48. Half of that 16, 8, comes off
        // health. An attacker that is an entity, a hud element or left out gives the same numbers.
        for (int p = 0; p < PIECES; ++p)
            EXPECT_EQ(d->pieceHealth[p], PIECE_HEALTH - c.lost[p]) << "piece " << p;
        EXPECT_EQ(target->health, 1000 - c.entityHit);
        gentity_s* event = TakeEvent(target);
        // A blow that lands on the base alone changes no stage, so no event is expected.
        if (!c.event)
        {
            EXPECT_EQ(event, nullptr);
            continue;
        }
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->s.eType, ET_EVENTS + c.event);
        EXPECT_EQ(event->s.un1.eventParm2, c.mod);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(event->s.lerp.pos.trDelta[k], c.dir[k], 1e-6f);
        G_FreeEntity(event);
    }
}

TEST_F(GScrDamageTest, WrongCallsRaiseTheirErrorsAndHurtNothing)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    target->takedamage = 1;
    Destructible* d = TakeRecord(target);
    const std::string usage =
        "Usage: doDamage( <health>, <source position>, <attacker>, <destructible_piece_index>, "
        "<means of death> )\n";
    struct Case
    {
        const char* call;
        std::string error;
    };
    // One argument is too few and six are too many, so both get the usage text. huge is infinite,
    // and infinity minus infinity is a NaN, which covers both kinds of bad source vector.
    const Case cases[] = {
        {"self dodamage(10);", usage},
        {"self dodamage(10, (0, 0, 0), undefined, 1, \"melee\", 6);", usage},
        {"self dodamage(10, (huge, 0, 0));", "Source Damage vector is invalid : inf 0.000000 0.000000"},
        {"self dodamage(10, (0, huge - huge, 0));",
         "Source Damage vector is invalid : 0.000000 -nan 0.000000"},
        {"self detonate();", "entity is not a grenade"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    // A million to the seventh power is beyond the largest float.
    const std::vector<int> handles = LoadCases("x = 1000000.0; huge = x * x * x * x * x * x * x;", bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        target->health = 100;
        RunCase(handles[i], target);
        const std::vector<std::string> errors = RuntimeErrors();
        ASSERT_EQ(errors.size(), 1u) << PrintHistory();
        // The error list stops each text at its first ": "; the console has the whole of it.
        EXPECT_EQ(errors[0], cases[i].error.substr(0, cases[i].error.find(": ")));
        EXPECT_NE(PrintHistory().find(cases[i].error), std::string::npos) << PrintHistory();
        EXPECT_EQ(target->health, 100);
        for (int p = 0; p < PIECES; ++p)
            EXPECT_EQ(d->pieceHealth[p], PIECE_HEALTH) << "piece " << p;
    }
}

TEST_F(GScrDamageTest, DetonateSetsTheOwnerAndExplodes)
{
    WeaponDef def{};
    def.szInternalName = "smoke";
    def.offhandClass = OFFHAND_CLASS_SMOKE_GRENADE; // still airborne: the explosion only waits a frame
    bg_weaponDefs[WEAPON] = &def;
    gentity_s* grenade = Box("grenade", "g", 0, 0, 100, 2, 0);
    grenade->s.eType = ET_MISSILE;
    grenade->s.weapon = WEAPON;
    grenade->s.groundEntityNum = ENTITYNUM_NONE;
    grenade->missile.timeOfBirth = level.time;
    // The setup code looks both candidates up by targetname; entity 0 has a client and is accepted
    // as owner, m is a plain model and is refused.
    g_entities[0].client = &client_;
    G_SetConstString(&g_entities[0].targetname, "player");
    Spawn("script_model", "m");
    const std::vector<int> handles = LoadCases(
        "p = getent(\"player\", \"targetname\"); m = getent(\"m\", \"targetname\");",
        {"self detonate();", "self detonate(undefined);", "self detonate(p);", "self detonate(m);"});
    struct Case
    {
        int weapType;
        int handle;
        gentity_s* ownerBefore;
        gentity_s* ownerAfter;
        const char* error;
    };
    gentity_s* world = &g_entities[ENTITYNUM_WORLD];
    gentity_s* player = &g_entities[0];
    // No argument keeps the present owner, undefined hands the grenade to the world, and a player
    // becomes the owner. The refused calls leave the owner as it was. A mine is accepted as a
    // grenade here while a projectile is not.
    const Case cases[] = {
        {WEAPTYPE_GRENADE, 0, player, player, ""},
        {WEAPTYPE_GRENADE, 1, player, world, ""},
        {WEAPTYPE_MINE, 2, nullptr, player, ""},
        {WEAPTYPE_GRENADE, 3, nullptr, nullptr, "Entity is not a player"},
        {WEAPTYPE_PROJECTILE, 0, nullptr, nullptr, "entity is not a grenade"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        // bg_weaponDefs holds the address of def, so changing the type here changes what the next
        // call sees.
        def.weapType = static_cast<weapType_t>(c.weapType);
        grenade->parent.setEnt(c.ownerBefore);
        grenade->nextthink = 0;
        RunCase(handles[c.handle], grenade);
        const std::vector<std::string> errors = RuntimeErrors();
        EXPECT_EQ(errors.empty() ? "" : errors[0], c.error) << PrintHistory();
        EXPECT_EQ(grenade->parent.ent(), c.ownerAfter);
        // A successful call sets the next think to 50, one frame on; a refused one must leave the
        // 0 set above.
        EXPECT_EQ(grenade->nextthink, c.error[0] ? 0 : 50);
    }
    grenade->parent.setEnt(nullptr);
}

TEST_F(GScrDamageTest, RadiusDamageTakesItsOptionsAndSparesPlayersOnlyWhileItRuns)
{
    const std::vector<int> handles = LoadCases(
        "", {"setplayerignoreradiusdamage(1); radiusdamage((0, 0, 10), 100, 50, 10, undefined, undefined, "
             "undefined);",
             "self radiusdamage((0, 0, 10), 100, 50, 10, self);",
             "radiusdamage((0, 0, 10), 100, 50, 10, \"who\");", "radiusdamage((0, 0, 10), 100, 50);",
             "setplayerignoreradiusdamage(0);"});
    gentity_s* model = Spawn("script_model");
    RunCase(handles[0]);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    // The script sets the latched value, which lasts between runs. The working flag is back at 0
    // once the blast is done, so the switch covers the script's own call and not radius damage
    // from elsewhere.
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamageLatched, 1);
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamage, 0);
    RunCase(handles[1], model);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    // Unlike dodamage, this builtin raises an error for an attacker of the wrong type.
    RunCase(handles[2]);
    EXPECT_EQ(RuntimeErrors().size(), 1u) << PrintHistory();
    // The position and three numbers are required; a missing one is reported by its place, counted
    // from 1.
    RunCase(handles[3]);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"parameter 4 does not exist"});
    RunCase(handles[4]);
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamageLatched, 0);
}

TEST_F(GScrDamageTest, ConeTracesTestFromTheOriginWithTheirMasks)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    gentity_s* wall = Box("script_model", "w", 0, 0, 200, 10, 1);
    // The wall stands at z 200, between the target at z 100 and an origin at z 300, so the first
    // trace reports 0, and passing the wall as the entity to ignore gives 1. The last origin is
    // level with the target at x 300, where the wall is not in the way.
    const std::vector<int> handles = LoadCases(
        "w = getent(\"w\", \"targetname\");",
        {"record(self damageconetrace((0, 0, 300)));", "record(self damageconetrace((0, 0, 300), w));",
         "record(self sightconetrace((0, 0, 300), w));", "record(self damageconetrace((300, 0, 100)));"});
    struct Case
    {
        int handle;
        gentity_s* ignored;
        int mask;
        const char* reached;
    };
    const Case cases[] = {
        {0, nullptr, 0x00802013, "0"},
        {1, wall, 0x00802013, "1"},
        {2, wall, 0x00000801, "1"},
        {3, nullptr, 0x00802013, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(RunCase(handles[c.handle], target), std::vector<std::string>{c.reached}) << PrintHistory();
    }
}
} // namespace
