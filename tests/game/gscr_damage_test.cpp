// The scripts' direct harm: dodamage on plain and destructible entities, radius damage and its player
// switch, setting off grenades, and the blast and sight reach tests.
#include "gscr_world_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "game_physics/libd_placeholder.h"
#include "game_script/gscr_damage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
class GScrDamageTest : public GScrWorldTest
{
  protected:
    void SetUp() override
    {
        GScrWorldTest::SetUp();
        g_libdDestructible = {};
    }

    void TearDown() override
    {
        for (gentity_s& e : g_entities)
            e.destructible = nullptr;
        bg_weaponDefs[WEAPON] = nullptr;
        GScrWorldTest::TearDown();
    }

    static constexpr unsigned int WEAPON = 1;
    // Stands for a destructible record: the damage code only tells whether there is one.
    alignas(16) unsigned char destructible_[64] = {};
};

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
    EXPECT_EQ(target->health, 901);
    // Optional parameters of the wrong type are passed over without an error.
    RunCase(handles[1], target);
    EXPECT_EQ(target->health, 891);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

TEST_F(GScrDamageTest, DoDamageOnADestructibleReachesItsPiecesFirst)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    gentity_s* attacker = Box("script_model", "a", 500, 0, 100, 10, 0);
    target->destructible = reinterpret_cast<Destructible*>(destructible_);
    struct Case
    {
        const char* call;
        int pieceCalls;
        int radiusCalls;
        float dir[3];
        int mod;
        int piece;
        bool attacked; // the blast names the attacker
    };
    const Case cases[] = {
        {"self dodamage(50, self.origin, undefined, 2, \"Explosive\");",
         1,
         0,
         {0, 0, 1},
         MOD_EXPLOSIVE,
         2,
         false},
        {"self dodamage(50, (100, 0, 100), a, 3, \"fire\");", 1, 0, {-1, 0, 0}, MOD_UNKNOWN, 3, false},
        {"self dodamage(50, (0, 0, 0), a, \"x\", 7);", 1, 0, {0, 0, 1}, MOD_UNKNOWN, 0, false},
        {"self dodamage(50, (0, 0, 0), a, 4);", 1, 0, {0, 0, 1}, MOD_UNKNOWN, 4, false},
        {"self dodamage(40, (0, 0, 0), a);", 0, 1, {}, MOD_EXPLOSIVE, 0, true},
        {"self dodamage(40, (0, 0, 0), hud(0));", 0, 1, {}, MOD_EXPLOSIVE, 0, false},
        {"self dodamage(40, (0, 0, 0));", 0, 1, {}, MOD_EXPLOSIVE, 0, false},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    const std::vector<int> handles = LoadCases("a = getent(\"a\", \"targetname\");", bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        g_libdDestructible = {};
        RunCase(handles[i], target);
        EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
        const LibdDestructiblePlaceholder& r = g_libdDestructible;
        EXPECT_EQ(r.pieceCount, c.pieceCalls);
        EXPECT_EQ(r.radiusCount, c.radiusCalls);
        EXPECT_EQ(r.mod, c.mod);
        if (c.pieceCalls)
        {
            EXPECT_EQ(r.damage, 50.0f);
            EXPECT_EQ(r.pieceIndex, c.piece);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(r.dir[k], c.dir[k], 1e-6f);
        }
        else
        {
            EXPECT_EQ(r.damage, 40.0f);
            EXPECT_EQ(r.outer, 10.0f);
            EXPECT_EQ(r.radius, 400.0f);
            EXPECT_EQ(r.attacker, c.attacked ? attacker : nullptr);
        }
    }
}

TEST_F(GScrDamageTest, WrongCallsRaiseTheirErrorsAndHurtNothing)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    target->takedamage = 1;
    target->destructible = reinterpret_cast<Destructible*>(destructible_);
    const std::string usage =
        "Usage: doDamage( <health>, <source position>, <attacker>, <destructible_piece_index>, "
        "<means of death> )\n";
    struct Case
    {
        const char* call;
        std::string error;
    };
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
        EXPECT_EQ(g_libdDestructible.pieceCount + g_libdDestructible.radiusCount, 0);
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
        def.weapType = static_cast<weapType_t>(c.weapType);
        grenade->parent.setEnt(c.ownerBefore);
        grenade->nextthink = 0;
        RunCase(handles[c.handle], grenade);
        const std::vector<std::string> errors = RuntimeErrors();
        EXPECT_EQ(errors.empty() ? "" : errors[0], c.error) << PrintHistory();
        EXPECT_EQ(grenade->parent.ent(), c.ownerAfter);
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
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamageLatched, 1);
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamage, 0);
    RunCase(handles[1], model);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    RunCase(handles[2]);
    EXPECT_EQ(RuntimeErrors().size(), 1u) << PrintHistory();
    RunCase(handles[3]);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"parameter 4 does not exist"});
    RunCase(handles[4]);
    EXPECT_EQ(level.bPlayerIgnoreRadiusDamageLatched, 0);
}

TEST_F(GScrDamageTest, ConeTracesTestFromTheOriginWithTheirMasks)
{
    gentity_s* target = Box("script_model", "t", 0, 0, 100, 10, 1);
    gentity_s* wall = Box("script_model", "w", 0, 0, 200, 10, 1);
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
