// Hit-scan bullets on the sample level: where pellets go, what a hit costs with range, what a shot
// passes through (glass, ignored entities, bodies, walls) and the impact events it raises.
#include "g_player_callback_fixture.h"
#include "g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "game/g_bullet.h"
#include "game/g_dvars.h"
#include "game/g_hitloc.h"

#include "bgame/bg_bullet_random.h"
#include "bgame/bg_dvars.h"
#include "client/client.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "game_script/scr_data.h"
#include "hud/cg_bullets.h"
#include "platform/wii_aim.h"
#include "server/sv_local.h"
#include "support/cg_arrays.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <algorithm>
#include <string>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// This and kFlesh serve twice: as the column of penetrationDepthTable that Penetrating fills, and
// as the surfType an impact event is expected to carry.
constexpr int kConcrete = 5; // the sample level's walls
constexpr int kFlesh = 7;

// A found impact event.
struct Impact
{
    // The entity's eType less ET_EVENTS, so it compares directly with the EV_ names.
    int event;
    const gentity_s* ent;
};

// Stands a weapon in slot 1 of the weapon table and the sample level in the collision world, then
// lets each test place targets on the line y = kAimY and fire along +x. Results are read back from
// two places: the health the targets have left, and the event entities that Impacts collects.
// Weapon table, penetration depths and console variables are global, so SetUp writes known values
// and TearDown undoes what would point into the fixture.
class BulletTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        SV_RegisterDvars();
        G_RegisterDvars();
        // The hit-location multipliers as a level start leaves them without a table over the defaults.
        for (float& multiplier : g_fHitLocDamageMult)
            multiplier = 1.0f;
        // Has to follow the loop, which would otherwise set the gun to full damage with the rest.
        g_fHitLocDamageMult[HITLOC_GUN] = 0.0f;
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        map_ = CMB_Build(CMB_WalkableLevelDescription());
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        // The last weapon index is lowered to 1 for the test, the slot that holds weapon_; the old
        // value is kept for TearDown.
        savedLastWeapon_ = bg_lastParsedWeaponIndex;
        bg_lastParsedWeaponIndex = 1;
        bg_weaponDefs[1] = &weapon_;
        weapon_.szInternalName = "gun";
        weapon_.weapType = WEAPTYPE_BULLET;
        weapon_.weapClass = WEAPCLASS_RIFLE;
        // Nearest and farthest damage are equal here, so range plays no part until a test lowers
        // one of the minimums. A hit at full strength costs a soldier 100 and a player 40.
        weapon_.damage = weapon_.minDamage = 100;
        weapon_.playerDamage = weapon_.minPlayerDamage = 40;
        weapon_.fMaxDamageRange = 1000;
        weapon_.fMinDamageRange = 2000;
        weapon_.shotCount = 1;
        // A weapon file's multipliers: full damage everywhere.
        for (float& multiplier : weapon_.locationDamageMultipliers)
            multiplier = 1.0f;
        // Penetrating writes into this global table, so the whole of it is copied before a test
        // can touch it.
        std::memcpy(savedDepths_, penetrationDepthTable, sizeof(savedDepths_));
        level.time = 3000;
        // The console variables keep their values from test to test.
        Dvar_SetBool(sv_clientSideBullets, false);
        // Penetration starts off; a test that wants it calls Penetrating and also gives weapon_
        // the medium penetrate type.
        Dvar_SetBool(bullet_penetrationEnabled, false);
        Dvar_SetInt(penetrationCount, 2);
        Dvar_SetBool(wii_infinitedamage_enabled, false);
        Dvar_SetBool(wii_perfectaim_enabled, false);
        Dvar_SetFloat(wii_accuracyHelper_pistol, 2.0f);
        Dvar_SetFloat(bullet_penetrationMinFxDist, 30.0f);
    }

    void TearDown() override
    {
        std::memcpy(penetrationDepthTable, savedDepths_, sizeof(savedDepths_));
        // weapon_ dies with the fixture, so the global table must not go on pointing at it.
        bg_weaponDefs[1] = nullptr;
        bg_lastParsedWeaponIndex = savedLastWeapon_;
        // The collision world is shut down while the map it was given still exists; map_ is
        // released only afterwards.
        CM_Shutdown();
        map_.reset();
        g_scr_data = {};
        // The installed callback captures this fixture, so it has to be dropped before the fixture
        // goes away.
        GTest_ForgetPlayerCallbacks();
        GameScriptTest::TearDown();
    }

    // Damage to a player is finished by the level's callback.
    void FinishPlayerDamageByScript()
    {
        // The callback compiles the script text it is handed through LoadLevel and returns the
        // handle of the one function named. It holds the fixture's pointer, which ties it to this
        // test.
        GTest_InstallPlayerDamageCallback([this](const std::string& text, const char* name)
                                          { return LoadLevel(text, {name})[0]; });
    }

    // An unlinked shooter: a player (the client record), an actor of the team, or a plain entity.
    gentity_s* Shooter(bool player, bool actor = false, team_t team = TEAM_ALLIES)
    {
        // A player is the fixed slot 0, so repeated calls return the same entity and there is
        // nothing to free. Other shooters take a new slot on each call, and a test that loops may
        // have to free them. The shooter is left unlinked, so its own box does not stand in the
        // line of fire.
        gentity_s* ent = player ? &g_entities[0] : G_Spawn();
        if (player)
        {
            ent->client = &client_;
            ent->s.number = 0;
        }
        // Shooters use actor record 0 and bodies record 1, so a shooting actor and its target do
        // not overwrite each other's record.
        if (actor)
            ent->actor = &g_actors[0];
        if (player || actor)
            Sentient(ent, team);
        if (actor)
            Bind(ent);
        return ent;
    }

    // The entity's actor record tied to the entity and its sentient, as the actor spawn ties them.
    static void Bind(gentity_s* ent)
    {
        ent->actor->ent = ent;
        ent->actor->sentient = ent->sentient;
    }

    sentient_s* Sentient(gentity_s* ent, team_t team)
    {
        // An entity that already has a sentient keeps it and only changes team. Slot 0 is set up
        // again and again in some tests, and this keeps those calls from allocating another each
        // time.
        sentient_s* s = ent->sentient ? ent->sentient : Sentient_Alloc();
        s->ent = ent;
        s->eTeam = team;
        ent->sentient = s;
        return s;
    }

    // A soldier 32 wide and 64 high standing at x on the line the shots follow, linked into the world.
    gentity_s* Body(float x, int health = 1000, bool actor = false, team_t team = TEAM_AXIS, float y = kAimY)
    {
        gentity_s* ent = G_Spawn();
        ent->r.contents = CONTENTS_BODY;
        ent->takedamage = 1;
        ent->health = health;
        for (int i = 0; i < 3; ++i)
        {
            // The box reaches 16 either way from x, so a shot along +x meets the body at x - 16:
            // one placed at -330 is struck at -346. From the floor to 64 it covers the usual
            // muzzle height of 20.
            ent->r.mins[i] = -16;
            ent->r.maxs[i] = 16;
        }
        ent->r.mins[2] = 0;
        ent->r.maxs[2] = 64;
        G_SetOrigin(ent, std::vector<float>{x, y, 0}.data());
        if (actor)
            ent->actor = &g_actors[1];
        Sentient(ent, team);
        if (actor)
            Bind(ent);
        // Linked last, since the world files the entity by the origin and bounds it has at that
        // moment.
        SV_LinkEntity(ent);
        return ent;
    }

    // The playing player at x on the shots' line, its eye at its origin's x and y.
    gentity_s* TargetPlayer(float x, float y)
    {
        // Uses slot 0, the same entity as Shooter(true), so one test cannot have the player as
        // shooter and as a separate target. Health is set back to 100 on each call.
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        ent->s.number = 0;
        ent->s.eType = ET_PLAYER;
        ent->r.contents = CONTENTS_BODY;
        ent->takedamage = 1;
        ent->health = 100;
        // The position is written twice, here in the player state and below in the entity's
        // origin. The two must agree, or the eye and the box that is hit would stand in different
        // places.
        client_.ps.origin[0] = x;
        client_.ps.origin[1] = y;
        client_.ps.viewHeightCurrent = 60;
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -15;
            ent->r.maxs[i] = 15;
        }
        ent->r.mins[2] = 0;
        ent->r.maxs[2] = 70;
        G_SetOrigin(ent, std::vector<float>{x, y, 0}.data());
        SV_LinkEntity(ent);
        Sentient(ent, TEAM_ALLIES);
        return ent;
    }

    // Aim from the muzzle along +x.
    weaponParms Aim(float x, float y, float z)
    {
        // A level view down +x: right is -y and up is +z, so a pellet thrown to the right ends at
        // a smaller y.
        weaponParms wp = {};
        wp.forward[0] = 1;
        wp.right[1] = -1;
        wp.up[2] = 1;
        wp.muzzleTrace[0] = x;
        wp.muzzleTrace[1] = y;
        wp.muzzleTrace[2] = z;
        wp.weapDef = &weapon_;
        return wp;
    }

    // Fires along the low wall's line: from between the ledges, through the wall at x -300..-284.
    void FireAlongTheLine(gentity_s* shooter, const gentity_s* weaponEnt = nullptr)
    {
        // The muzzle is 60 units before the wall's near face at -300. That leaves room for a
        // target at -330, whose box ends at -314, while one at -200 stands behind the wall. With a
        // spread of 0 the shot is straight.
        const weaponParms wp = Aim(-360, kAimY, 20);
        Bullet_Fire(shooter, 0.0f, &wp, weaponEnt, level.time);
    }

    static std::vector<Impact> Impacts()
    {
        // Events come back in slot order, which the tests rely on as the order in which they were
        // raised. The vector is a snapshot holding pointers to live entities: a loop may free them
        // as it goes, but must not use a pointer after that.
        std::vector<Impact> found;
        for (const gentity_s& e : g_entities)
        {
            const int event = e.s.eType - ET_EVENTS;
            if (e.r.inuse && (event == EV_BULLET_HIT || event == EV_BULLET_HIT_CLIENT_SMALL ||
                              event == EV_BULLET_HIT_CLIENT_LARGE))
                found.push_back({event, &e});
        }
        return found;
    }

    static void Penetrating(int concreteDepth, int fleshDepth)
    {
        // Only the medium row is written, so the depths count only for a weapon of that penetrate
        // type. The switch is turned on here too, so a test that wants it off must turn it off
        // after this call.
        Dvar_SetBool(bullet_penetrationEnabled, true);
        penetrationDepthTable[PENETRATE_TYPE_MEDIUM][kConcrete] = (float)concreteDepth;
        penetrationDepthTable[PENETRATE_TYPE_MEDIUM][kFlesh] = (float)fleshDepth;
    }

    static constexpr float kAimY = -136;
    WeaponDef weapon_ = {};

  private:
    std::unique_ptr<CMB_Map> map_;
    unsigned int savedLastWeapon_ = 0;
    float savedDepths_[PENETRATE_TYPE_COUNT][NUM_SURFACE_TYPES] = {};
};

// ---- where pellets go ----------------------------------------------------------------------------------

TEST_F(BulletTest, EndPositionsFollowTheSeedWithinTheCone)
{
    const weaponParms wp = Aim(10, 20, 30);
    struct Case
    {
        int seed;
        float spread;
        float x; // of the unit disc, fixed by the random sequence
        float y;
    };
    // For seed 1 at 5 degrees the disc's radius at 1000 units is tan(5) * 1000 = 87.49, so the end
    // lies at y = 20 - 0.328 * 87.49 = -8.70 and z = 30 - 0.146 * 87.49 = 17.18. The third case
    // repeats seed 2 with no spread, where the radius is 0 and the seed no longer matters.
    const Case cases[] = {
        {1, 5.0f, 0.3280435f, -0.1464882f}, {2, 10.0f, -0.7998169f, 0.1235694f}, {2, 0.0f, 0, 0}};
    for (const Case& c : cases)
    {
        float end[3];
        float dir[3];
        Bullet_Endpos(c.seed, c.spread, end, dir, &wp, 1000.0f);
        const float offset = std::tan(c.spread * 3.14159265f / 180.0f) * 1000.0f;
        // right is -y and up is +z
        EXPECT_NEAR(end[0], 1010.0f, 1e-3f) << c.seed;
        EXPECT_NEAR(end[1], 20.0f - c.x * offset, 1e-2f) << c.seed;
        EXPECT_NEAR(end[2], 30.0f + c.y * offset, 1e-2f) << c.seed;
        const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        EXPECT_NEAR(length, 1.0f, 1e-6f);
        // The end is 1000 units ahead along x, so the sideways slope of the unit direction must
        // equal the end's y offset over 1000. This ties dir and end to the same line.
        EXPECT_NEAR(dir[1] / dir[0], (end[1] - 20.0f) / 1000.0f, 1e-6f);
    }
}

TEST_F(BulletTest, APlayersSpreadIsNarrowedByItsClassesHelperPelletAfterPellet)
{
    struct Case
    {
        const char* what;
        bool player;
        int weapClass;
        int shotCount;
        float spread;
        std::vector<float> pelletSpreads;
        float helper; // the class helper's value; -1 leaves the default
        bool perfectAim;
    };
    // The rifle's 8 degrees shrink to a quarter, 2. The shotgun's factor is 0.8 and builds up over
    // the pellets: 10 * 0.8 = 8, then 6.4, then 5.12. The AI's pellets keep the weapon's 10, a
    // helper of 0 leaves the pistol's 6 as it is, and perfect aim brings the spread to 0.
    const Case cases[] = {
        {"player's rifle", true, WEAPCLASS_RIFLE, 1, 8.0f, {2.0f}, -1, false},
        {"player's shotgun", true, WEAPCLASS_SPREAD, 3, 10.0f, {8.0f, 6.4f, 5.12f}, -1, false},
        {"AI shotgun", false, WEAPCLASS_SPREAD, 3, 10.0f, {10.0f, 10.0f, 10.0f}, -1, false},
        {"player's pistol, helper 0", true, WEAPCLASS_PISTOL, 1, 6.0f, {6.0f}, 0.0f, false},
        {"perfect aim", true, WEAPCLASS_SMG, 1, 6.0f, {0.0f}, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Events of the case before are still in the entity list and would be counted as this
        // case's pellets.
        for (const Impact& i : Impacts())
            G_FreeEntity(const_cast<gentity_s*>(i.ent));
        weapon_.weapClass = (weapClass_t)c.weapClass;
        weapon_.shotCount = c.shotCount;
        // Long enough for the pellets to reach the outer wall 1008 units away, and the same range
        // that is given to Bullet_Endpos below.
        weapon_.fMinDamageRange = 4096;
        // Written for each case, not only where it differs, because the pistol's 0 would otherwise
        // carry over to the next one.
        Dvar_SetFloat(wii_accuracyHelper_pistol, c.helper < 0 ? 2.0f : c.helper);
        Dvar_SetBool(wii_perfectaim_enabled, c.perfectAim);
        gentity_s* shooter = Shooter(c.player, !c.player);
        // Open floor from the origin to the outer wall at x 1008.
        const weaponParms wp = Aim(0, 0, 100);
        Bullet_Fire(shooter, c.spread, &wp, nullptr, level.time);
        const std::vector<Impact> impacts = Impacts();
        ASSERT_EQ(impacts.size(), c.pelletSpreads.size());
        for (size_t p = 0; p < impacts.size(); ++p)
        {
            float end[3];
            float dir[3];
            // Each pellet has its own seed, the shot's time plus its number: 3000, 3001 and 3002
            // for the shotgun. Rebuilding the pellet with the expected spread gives the direction
            // the event must lie on.
            Bullet_Endpos(level.time + (int)p, c.pelletSpreads[p], end, dir, &wp, 4096);
            // The muzzle is at x 0, so dir has to be stretched by this much to meet the wall's
            // plane at x 1008; y and z follow from the same factor, z from the muzzle's height of
            // 100.
            const float t = 1008.0f / dir[0];
            // Event places are in whole units; the pellet order is the entity order.
            EXPECT_NEAR(impacts[p].ent->r.currentOrigin[1], t * dir[1], 1.01f) << p;
            EXPECT_NEAR(impacts[p].ent->r.currentOrigin[2], 100.0f + t * dir[2], 1.01f) << p;
        }
        if (!c.player)
            G_FreeEntity(shooter);
    }
}

// ---- what a hit costs ----------------------------------------------------------------------------------

TEST_F(BulletTest, DamageFallsOffWithRangeForPlayersShotsOnly)
{
    weapon_.damage = 50;
    weapon_.minDamage = 20;
    gentity_s* player = Shooter(true);
    gentity_s* actor = Shooter(false, true);
    gentity_s* soldier = G_Spawn();
    gentity_s* targetPlayer = &g_entities[0];
    struct Case
    {
        gentity_s* attacker;
        gentity_s* target;
        int weapClass;
        float dist;
        float multiplier;
        int expected;
    };
    // Damage falls in a straight line between ranges 1000 and 2000. At 1500 a player's shot is
    // halfway from 50 to 20, which is 35, and with a multiplier of 0.5 the 17.5 is cut to 17.
    // Against a player the weapon's 40 and 10 are used instead, giving 25 at 1500. The actor's
    // shots keep the full figure at 5000 units, so only the multiplier lowers them: 40 * 0.5 = 20.
    const Case cases[] = {
        {player, soldier, WEAPCLASS_RIFLE, 999, 1, 50},
        {player, soldier, WEAPCLASS_RIFLE, 1500, 1, 35},
        {player, soldier, WEAPCLASS_RIFLE, 2000, 1, 20},
        {player, soldier, WEAPCLASS_RIFLE, 5000, 1, 20},
        {player, soldier, WEAPCLASS_RIFLE, 1500, 0.5f, 17},
        {actor, soldier, WEAPCLASS_RIFLE, 1500, 1, 50},
        {actor, soldier, WEAPCLASS_RIFLE, 5000, 1, 50},
        {actor, targetPlayer, WEAPCLASS_RIFLE, 5000, 0.5f, 20},
        {actor, targetPlayer, WEAPCLASS_SMG, 100, 1, 40},
        {actor, targetPlayer, WEAPCLASS_TURRET, 100, 1, 40},
        {player, targetPlayer, WEAPCLASS_TURRET, 1500, 1, 25},
    };
    weapon_.minPlayerDamage = 10;
    for (const Case& c : cases)
    {
        weapon_.weapClass = (weapClass_t)c.weapClass;
        BulletFireParams bp = {};
        bp.damageMultiplier = c.multiplier;
        BulletTraceResults br = {};
        br.hitEnt = c.target;
        // The shot's start is left at zero, so the hit's x alone is the distance.
        br.hitPos[0] = c.dist;
        EXPECT_EQ(Bullet_GetDamage(&bp, &br, &weapon_, c.attacker), c.expected)
            << c.dist << " " << c.weapClass << " " << c.multiplier;
    }
    Dvar_SetBool(wii_infinitedamage_enabled, true);
    BulletFireParams bp = {};
    bp.damageMultiplier = 0.25f;
    BulletTraceResults br = {};
    br.hitEnt = soldier;
    // Infinite damage replaces the player's figure altogether, multiplier included. The actor's
    // shot is still worked out the usual way: 50 * 0.25 = 12.5, cut to 12.
    EXPECT_EQ(Bullet_GetDamage(&bp, &br, &weapon_, player), 999);
    EXPECT_EQ(Bullet_GetDamage(&bp, &br, &weapon_, actor), 12);
}

// ---- what a shot passes ---------------------------------------------------------------------------------

TEST_F(BulletTest, APlayerIsMissedByAHitWideOfHisEyeLine)
{
    FinishPlayerDamageByScript();
    gentity_s* shooter = Shooter(false, true);
    // Shooter gives the allies by default and TargetPlayer joins the allies too, so the shooter
    // changes sides to be the player's enemy.
    shooter->sentient->eTeam = TEAM_AXIS;
    for (float side : {10.0f, 5.0f})
    {
        gentity_s* player = TargetPlayer(0, kAimY + side);
        player->health = 100;
        // In front of the low wall: from x -280 on the open floor.
        const weaponParms wp = Aim(-280, kAimY, 20);
        Bullet_Fire(shooter, 0.0f, &wp, nullptr, level.time);
        // The player's box reaches 15 to each side, so the line crosses it in both cases and only
        // the distance from the eye can decide. At 10 the shot does nothing; at 5 it costs the
        // player damage of 40. The 8 merely tells the two cases apart.
        EXPECT_EQ(player->health, side > 8 ? 100 : 60) << side;
        // Slot 0 is used again in the next round, so it is taken out of the world before it is
        // moved.
        SV_UnlinkEntity(player);
    }
}

TEST_F(BulletTest, RifleBulletsPassBodiesAtHalfStrengthOthersStopAtTheFirst)
{
    for (bool rifle : {true, false})
    {
        weapon_.bRifleBullet = rifle;
        gentity_s* bodies[3] = {Body(-200, 1000, true), Body(-100, 1000, true), Body(0, 1000, true)};
        const weaponParms wp = Aim(-280, kAimY, 20);
        Bullet_Fire(Shooter(true), 0.0f, &wp, nullptr, level.time);
        // The bodies lose 100, 50 and 25: the strength is halved at each one passed. Penetration
        // is switched off here, so this rests on bRifleBullet alone.
        EXPECT_EQ(bodies[0]->health, 900) << rifle;
        EXPECT_EQ(bodies[1]->health, rifle ? 950 : 1000) << rifle;
        EXPECT_EQ(bodies[2]->health, rifle ? 975 : 1000) << rifle;
        for (gentity_s* b : bodies)
            G_FreeEntity(b);
    }
}

TEST_F(BulletTest, AnAIsBulletPassesAFriendWithoutHarmOrImpact)
{
    gentity_s* shooter = Shooter(false, true, TEAM_AXIS);
    gentity_s* friendly = Body(-200, 1000, true, TEAM_AXIS);
    gentity_s* enemy = Body(-100, 1000, true, TEAM_ALLIES);
    const weaponParms wp = Aim(-280, kAimY, 20);
    Bullet_Fire(shooter, 0.0f, &wp, nullptr, level.time);
    EXPECT_EQ(friendly->health, 1000);
    // The weapon is no rifle, yet the enemy behind the friend loses the full 100: passing a friend
    // neither stops the bullet nor takes strength from it.
    EXPECT_EQ(enemy->health, 900);
    const std::vector<Impact> impacts = Impacts();
    ASSERT_EQ(impacts.size(), 1u);
    // An impact event carries the number of the entity that was hit in groundEntityNum.
    EXPECT_EQ(impacts[0].ent->s.groundEntityNum, enemy->s.number);
}

TEST_F(BulletTest, PenetrationThroughTheSampleWallAndABodyLosesStrengthByThickness)
{
    weapon_.penetrateType = PENETRATE_TYPE_MEDIUM;
    struct Case
    {
        const char* what;
        bool enabled;
        int passes;
        int concreteDepth; // the wall is 16 thick, the bodies 32
        int fleshDepth;
        int firstDamage;
        int secondDamage;
    };
    // Each thing passed takes its thickness over its depth off the strength. In the first case the
    // wall takes 16/32, leaving 0.5 and 50 damage; the body takes a further 32/128, leaving 0.25
    // and 25. Were the losses multiplied, the second figure would be 37. A wall as thick as its
    // depth leaves nothing, and with one pass the wall uses it up, so the bullet ends in the first
    // body.
    const Case cases[] = {
        {"half the wall's reach, a quarter of the body's", true, 2, 32, 128, 50, 25},
        {"the wall as thick as the reach", true, 2, 16, 128, 0, 0},
        {"no passes", true, 0, 32, 128, 0, 0},
        {"one pass", true, 1, 32, 128, 50, 0},
        {"flesh not penetrable", true, 2, 64, 0, 75, 0},
        {"penetration disabled", false, 2, 32, 128, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Penetrating(c.concreteDepth, c.fleshDepth);
        // Must come after Penetrating, which turns penetration on whatever the case says.
        Dvar_SetBool(bullet_penetrationEnabled, c.enabled);
        Dvar_SetInt(penetrationCount, c.passes);
        gentity_s* first = Body(-200);
        gentity_s* second = Body(0);
        FireAlongTheLine(Shooter(true));
        // Hits stand a hair off the faces they meet, so a measured thickness is a little over the true one.
        EXPECT_NEAR(first->health, 1000 - c.firstDamage, c.firstDamage ? 2 : 0);
        EXPECT_NEAR(second->health, 1000 - c.secondDamage, c.secondDamage ? 2 : 0);
        G_FreeEntity(first);
        G_FreeEntity(second);
    }
}

TEST_F(BulletTest, PlayersAreNeverHitThroughAWallNorTheAIByTheAI)
{
    weapon_.penetrateType = PENETRATE_TYPE_MEDIUM;
    Penetrating(32, 128);
    gentity_s* player = TargetPlayer(-200, kAimY);
    FireAlongTheLine(Shooter(false, true, TEAM_AXIS));
    EXPECT_EQ(player->health, 100);
    // The soldiers below stand at the same x, so the player must be out of the world or he would
    // share the spot with them.
    SV_UnlinkEntity(player);

    for (bool actorShoots : {true, false})
    {
        gentity_s* soldier = Body(-200, 1000, true, TEAM_AXIS);
        // The actor is of the other team, so the pass given to friends does not explain the
        // soldier's full health; the wall between two AIs does. The plain entity fires the same
        // shot and takes the 50 that half strength leaves.
        FireAlongTheLine(actorShoots ? Shooter(false, true, TEAM_ALLIES) : G_Spawn());
        EXPECT_NEAR(soldier->health, actorShoots ? 1000 : 950, 2) << actorShoots;
        G_FreeEntity(soldier);
    }
}

// ---- impact events --------------------------------------------------------------------------------------

TEST_F(BulletTest, ImpactsOnTheWorldAreTheClientsOwnWhenTheyMakeBullets)
{
    FinishPlayerDamageByScript();
    struct Case
    {
        const char* what;
        bool clientSide;
        int target; // 0 the low wall, 1 a body, 2 an actor, 3 the player
        bool rifle;
        int expectedEvent; // 0 none
    };
    // With client bullets on, the server stays silent about the wall and a plain body, but still
    // reports hits on actors and players. For a player the event also tells the bullet's size,
    // large for a rifle.
    const Case cases[] = {
        {"wall, client bullets", true, 0, false, 0},
        {"wall", false, 0, false, EV_BULLET_HIT},
        {"body, client bullets", true, 1, false, 0},
        {"body", false, 1, false, EV_BULLET_HIT},
        {"actor, client bullets", true, 2, false, EV_BULLET_HIT},
        {"player, client bullets", true, 3, false, EV_BULLET_HIT_CLIENT_SMALL},
        {"player, rifle", true, 3, true, EV_BULLET_HIT_CLIENT_LARGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const Impact& i : Impacts())
            G_FreeEntity(const_cast<gentity_s*>(i.ent));
        Dvar_SetBool(sv_clientSideBullets, c.clientSide);
        weapon_.bRifleBullet = c.rifle;
        gentity_s* target = nullptr;
        if (c.target == 1 || c.target == 2)
            target = Body(-330, 1000, c.target == 2);
        else if (c.target == 3)
            target = TargetPlayer(-330, kAimY);
        // A fresh entity apart from the shooter, so that otherEntityNum can separate the bullet's
        // own event from those of the damage callback, which name the attacker.
        gentity_s* weaponEnt = G_Spawn();
        FireAlongTheLine(G_Spawn(), weaponEnt);
        // The bullet's own impact names the weapon's entity; a player's finished damage adds the hit as
        // the others and the victim see it, naming the attacker.
        std::vector<Impact> impacts;
        int finishing = 0;
        for (const Impact& i : Impacts())
        {
            if (i.ent->s.otherEntityNum == weaponEnt->s.number)
                impacts.push_back(i);
            else
                ++finishing;
        }
        EXPECT_EQ(finishing, c.target == 3 ? 2 : 0);
        if (!c.expectedEvent)
        {
            EXPECT_TRUE(impacts.empty());
        }
        else
        {
            ASSERT_EQ(impacts.size(), 1u);
            const entityState_s& s = impacts[0].ent->s;
            EXPECT_EQ(impacts[0].event, c.expectedEvent);
            EXPECT_EQ(s.weapon, 1);
            EXPECT_EQ(s.otherEntityNum, weaponEnt->s.number);
            EXPECT_EQ(s.groundEntityNum, target ? target->s.number : ENTITYNUM_NONE);
            EXPECT_EQ(s.surfType, target ? kFlesh : kConcrete);
            EXPECT_EQ(s.lerp.u.bulletHit.start[0], -360.0f);
            // The body's near face is at -330 - 16 = -346. The player's box is a unit narrower,
            // -345, which the tolerance for whole-unit event places takes in.
            EXPECT_NEAR(impacts[0].ent->r.currentOrigin[0], target ? -346.0f : -300.0f, 1.01f);
        }
        // The player's slot is shared and is only unlinked; a body was spawned for this case and
        // is freed.
        if (target && target->client)
            SV_UnlinkEntity(target);
        else if (target)
            G_FreeEntity(target);
    }
}

TEST_F(BulletTest, AnImpactCarriesTheHeadKillAndExitFlags)
{
    // With 30 health against 100 damage the hit kills, and the flag is expected alone.
    gentity_s* soldier = Body(-330, 30, true);
    FireAlongTheLine(Shooter(true));
    std::vector<Impact> impacts = Impacts();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].ent->s.un1.eventParm2, BULLET_IMPACT_KILLED);
    G_FreeEntity(const_cast<gentity_s*>(impacts[0].ent));
    G_FreeEntity(soldier);

    // Through the wall: the exit hole is marked; the body behind is far enough off for its own impact.
    weapon_.penetrateType = PENETRATE_TYPE_MEDIUM;
    // A flesh depth of 0 ends the bullet in the soldier, so no exit from him adds a fourth event.
    Penetrating(32, 0);
    // His near face is at -216, 68 units past the wall's exit at -284 and so beyond the least
    // effect distance of 30.
    Body(-200, 1000, true);
    FireAlongTheLine(Shooter(true));
    impacts = Impacts();
    ASSERT_EQ(impacts.size(), 3u); // entry, exit, body
    EXPECT_NEAR(impacts[0].ent->r.currentOrigin[0], -300.0f, 1.01f);
    EXPECT_EQ(impacts[0].ent->s.un1.eventParm2, 0);
    EXPECT_NEAR(impacts[1].ent->r.currentOrigin[0], -284.0f, 1.01f);
    EXPECT_EQ(impacts[1].ent->s.un1.eventParm2, BULLET_IMPACT_EXIT);
    EXPECT_NEAR(impacts[2].ent->r.currentOrigin[0], -216.0f, 1.01f);
    EXPECT_EQ(impacts[2].ent->s.un1.eventParm2, 0);
}

TEST_F(BulletTest, ASoldierCloseBehindAWallIsHitWithoutExitOrImpactEffects)
{
    // The wall's exit at x -284 is 20 units before the soldier: under the least distance for effects.
    weapon_.penetrateType = PENETRATE_TYPE_MEDIUM;
    Penetrating(32, 0);
    gentity_s* soldier = Body(-248, 1000, true);
    FireAlongTheLine(Shooter(true));
    // Only the effects are dropped. The damage is still the half that the wall leaves, 16/32 of
    // 100.
    EXPECT_NEAR(soldier->health, 950, 2);
    const std::vector<Impact> impacts = Impacts();
    ASSERT_EQ(impacts.size(), 1u); // the entry alone
    EXPECT_NEAR(impacts[0].ent->r.currentOrigin[0], -300.0f, 1.01f);

    // The same 20 units now exceed the least distance, so entry, exit and body are all reported.
    Dvar_SetFloat(bullet_penetrationMinFxDist, 10.0f);
    G_FreeEntity(const_cast<gentity_s*>(impacts[0].ent));
    FireAlongTheLine(Shooter(true));
    EXPECT_EQ(Impacts().size(), 3u);
}

// ---- the client's twin ----------------------------------------------------------------------------------

// The client rebuilds the shot from the same seed and traces it through the same walls: its impacts stand
// where the server's impact events do, with penetration on and off.
TEST_F(BulletTest, TheClientsBulletsMeetTheWallsWhereTheServersDo)
{
    CgArrays client;
    // cgArray is global and points into the local client, which must outlive the client calls
    // below.
    cgArray = client.cg.get();
    // The client's hits show only where its camera sees them: an active local client 0 whose view has no
    // planes yet culls nothing.
    struct ActiveClient
    {
        // The flag is set and cleared by an object's lifetime, because a failing ASSERT returns
        // from the test early and would leave client 0 active for later tests.
        ActiveClient() { clientUIActives[0].active = true; }
        ~ActiveClient() { clientUIActives[0].active = false; }
    } activeClient;
    weapon_.penetrateType = PENETRATE_TYPE_MEDIUM;
    Penetrating(32, 128);
    // The number 40 must match ignoreEntIndex below, so that the client's trace skips its own
    // shooter.
    centity_s* shooterCent = &cg_entitiesArray[0][40];
    shooterCent->nextState.number = 40;
    shooterCent->nextState.eType = ET_ACTOR;
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "penetration on" : "penetration off");
        for (const Impact& i : Impacts())
            G_FreeEntity(const_cast<gentity_s*>(i.ent));
        Dvar_SetBool(bullet_penetrationEnabled, enabled);
        Dvar_SetBool(sv_clientSideBullets, false); // the server reports its world impacts
        const weaponParms wp = Aim(-360, kAimY, 20);
        Bullet_Fire(G_Spawn(), 3.0f, &wp, nullptr, level.time);
        std::vector<float> server;
        for (const Impact& i : Impacts())
        {
            // Exit holes are left out to make the list comparable with the client's, which is
            // matched against it one for one.
            if (!(i.ent->s.un1.eventParm2 & BULLET_IMPACT_EXIT))
                server.push_back(i.ent->r.currentOrigin[0]);
        }
        std::sort(server.begin(), server.end());

        // The trace is shared by both rounds; without this the second would count the first one's
        // impacts too.
        Com_ClearCallTrace();
        BulletFireParams bp{};
        bp.weaponEntIndex = ENTITYNUM_WORLD;
        bp.ignoreEntIndex = 40;
        bp.damageMultiplier = 1.0f;
        for (int k = 0; k < 3; ++k)
        {
            bp.start[k] = bp.origStart[k] = wp.muzzleTrace[k];
            bp.dir[k] = wp.forward[k];
        }
        // Seed, spread, muzzle and axes are those given to Bullet_Fire, so any difference in the
        // hits comes from the tracing and not from the aim.
        CG_BulletEndpos(level.time, 3.0f, bp.start, bp.end, bp.dir, wp.forward, wp.right, wp.up, 8192.0f);
        float tracerStart[3] = {};
        FireBulletPenetrate(0, &bp, &weapon_, shooterCent, tracerStart, false, false);
        std::vector<float> clientHits;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            // The client raises no event entities, so its impacts are read from the recorded calls
            // to this function, whose third argument is the x of the hit.
            if (std::string(com_callTrace[i]) != "DynEntCl_DynEntImpactEvent")
                continue;
            int lc;
            int source;
            float x;
            std::sscanf(com_callTraceArgs[i], "%d %d %g", &lc, &source, &x);
            clientHits.push_back(x);
        }
        // Both lists are put in order of x, so the comparison does not depend on the order in
        // which either side reports.
        std::sort(clientHits.begin(), clientHits.end());
        // Stops the test here on a mismatch, since the loop below indexes both lists by the
        // server's count.
        ASSERT_EQ(clientHits.size(), server.size());
        ASSERT_FALSE(server.empty());
        EXPECT_NEAR(server[0], -300.0f, 1.01f); // the low wall's near face
        for (size_t i = 0; i < server.size(); ++i)
        {
            EXPECT_NEAR(clientHits[i], server[i], 1.01f) << i; // the event stands at whole units
        }
        if (enabled)
        {
            EXPECT_GE(server.size(), 2u); // something beyond the wall was reached
        }
    }
}
} // namespace
