// Damage and death: what a hit does to entities and players by its flags, the knockback, the death of a
// player and the shield that delays it, blasts and flashbangs, timed damage areas, and the end of a
// player's damage with last stand and revive.
#include "g_player_callback_fixture.h"
#include "g_script_fixture.h"

#include "tests/collision/cm_fixture.h"

#include "ai/actor_local.h"
#include "game/g_cmds_services.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_fire.h"
#include "game/g_timed_damage.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_dvars.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "core/q_angles.h"
#include "game_script/scr_data.h"
#include "server/sv_local.h"
#include "support/static_pools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Scripts that write events down as text. The damage and flash watchers loop, the death watcher
// records one death. playerDamage has to call finishplayerdamage itself, since without that a
// player's hit would be logged but would take no health.
const char* const kWatcher = R"(
main()
{
    self thread watchDamage();
    self thread watchDeath();
    self thread watchFlash();
}
watchDamage()
{
    for (;;)
    {
        self waittill("damage", amount, attacker, dir, point, mod, model, tag, part);
        record("damage", amount, attacker, mod, model, tag, part);
    }
}
watchDeath()
{
    self waittill("death", attacker, mod, weapon);
    record("death", attacker, mod, weapon);
}
watchFlash()
{
    for (;;)
    {
        self waittill("flashbang", distance, angle, attacker, team);
        record("flashbang", distance, angle, attacker, team);
    }
}
playerDamage(inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitloc, modelindex, timeoffset)
{
    record("playerdamage", inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitloc, modelindex, timeoffset);
    self finishplayerdamage(inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitloc, modelindex, timeoffset);
}
playerKilled(inflictor, attacker, damage, mod, weapon, dir, hitloc, timeoffset, deathanimduration)
{
    record("playerkilled", inflictor, attacker, damage, mod, weapon, dir, hitloc, timeoffset, deathanimduration);
}
playerLastStand(inflictor, attacker, damage, mod, weapon, dir, hitloc, timeoffset, unused)
{
    record("playerlaststand", inflictor, attacker, damage, mod, weapon, dir, hitloc, timeoffset, unused);
}
)";

// Sets up a flat floor, the console variables and a script level whose callbacks log their
// arguments. Entities from Target report through waiting script threads, which Log() has to run.
// The player reports through level callbacks that are called during the hit, so his tests read
// Scr_TestLog() directly.
class DamageTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        // Timed damage areas are made only while the server runs. The pointer is cleared in
        // TearDown before the variables are shut down.
        com_sv_running = Dvar_RegisterBool("sv_running", true, 0x40, "");
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        // The empty world must be ready before entities are linked into it by Target and Player.
        CM_ClearWorld();
        g_scr_data = {};
        // The areas and their count are globals, so those of an earlier test would still hurt
        // entities here.
        std::memset(g_timed_radius_damage, 0, sizeof(g_timed_radius_damage));
        g_timed_radius_damage_count = 0;
        // A hit with no attacker is put down to the world entity, and the logs name it by this
        // number, 1022.
        g_entities[ENTITYNUM_WORLD].s.number = ENTITYNUM_WORLD;
        GTest_MakePlayerCallbackNames();
        // The level's player callbacks as its callback set-up hands them over: they log what they were
        // given, and the damage callback finishes the damage.
        const std::vector<int> handles =
            LoadLevel(kWatcher, {"main", "playerDamage", "playerKilled", "playerLastStand"});
        // The handles come in the order of the names passed to LoadLevel, so the two lists have to
        // be changed together.
        watcher_ = handles[0];
        g_scr_data.coop_playerdamage = handles[1];
        g_scr_data.coop_playerkilled = handles[2];
        g_scr_data.playerlaststand = handles[3];
        Scr_TestLog().clear();
    }

    // The player's callbacks and the script data are dropped before the base fixture ends the
    // script system they belong to.
    void TearDown() override
    {
        bgs = nullptr;
        g_scr_data = {};
        GTest_ForgetPlayerCallbacks();
        CM_Shutdown();
        com_sv_running = nullptr;
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // A damageable box entity linked at the point, its notifies recorded.
    gentity_s* Target(float x, float y, float z, int health = 100)
    {
        gentity_s* ent = Spawn("script_model");
        ent->takedamage = 1;
        ent->health = health;
        ent->handler = EH_SCRIPT_MODEL;
        ent->r.contents = 0x2000000; // a body: found by blasts, not in the way of their traces
        // A cube of 16 units around the origin, so its centre is the point the entity is placed
        // at.
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -8.0f;
            ent->r.maxs[i] = 8.0f;
        }
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        // Linked after the origin and the box are set, since linking files the entity under its
        // place in the world.
        SV_LinkEntity(ent);
        // Starts the watchers. Without them the notifies would be sent but not recorded.
        RunOn(ent, watcher_);
        return ent;
    }

    // The standing player at the point, playing and linked.
    gentity_s* Player(float x, float y, float z)
    {
        // Entity 0 is used again by every call. Velocity, pm_time, pm_flags, pm_type and the
        // entity's flags are not reset here, so a test that calls this more than once must set
        // those it depends on.
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        ent->s.number = 0;
        ent->s.eType = ET_PLAYER;
        ent->takedamage = 1;
        ent->health = 100;
        ent->maxHealth = 100;
        ent->handler = EH_CLIENT;
        ent->r.contents = 0x2000000;
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        client_.sess.maxHealth = 100;
        client_.ps.clientNum = 0;
        client_.ps.stats[0] = 100;
        client_.ps.stats[2] = 100;
        client_.ps.viewHeightCurrent = 60.0f;
        const float origin[3] = {x, y, z};
        for (int i = 0; i < 3; ++i)
            client_.ps.origin[i] = origin[i];
        for (int i = 0; i < 2; ++i)
        {
            ent->r.mins[i] = -15.0f;
            ent->r.maxs[i] = 15.0f;
        }
        // The lower edge is not set here; the box is 30 units wide and reaches up to 70. A death
        // lowers this top to 16.
        ent->r.maxs[2] = 70.0f;
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        return ent;
    }

    // What the watchers recorded of the notifies sent since the last call, sorted: the watchers wake in
    // the order of the script's threads.
    static std::vector<std::string> Log()
    {
        // A notify only makes a thread ready, so the threads must run before the log is read.
        // Tests also call this before a hit and ignore the result, to empty the log.
        Scr_RunCurrentThreads(SV);
        std::vector<std::string> log = Scr_TestLog();
        Scr_TestLog().clear();
        std::sort(log.begin(), log.end());
        return log;
    }

    int watcher_ = 0;
    std::unique_ptr<CMB_Map> map_;
};

// Two units long on purpose: the push uses only its direction, while the script is handed the
// vector as it stands, "(2, 0, 0)".
const float kDir[3] = {2.0f, 0.0f, 0.0f};
const float kPoint[3] = {1.0f, 2.0f, 3.0f};

TEST_F(DamageTest, AHitLowersHealthByItsFlagsAndNotifiesDamageAndDeath)
{
    struct Case
    {
        const char* name;
        int takedamage;
        int flags;
        int health;
        int damage;
        int healthAfter;
        std::vector<std::string> log;
    };
    // 30 off 100 leaves 70, and a hit of 0 counts as 1. Demi-god mode cuts 50 down to the 4 that
    // leave 1 health, and the notify says 4. The floor at -999 limits the health only: the notify
    // still tells the full 2000.
    const Case cases[] = {
        {"cannot be damaged", 0, 0, 100, 30, 100, {}},
        {"plain hit", 1, 0, 100, 30, 70, {"damage 30 ent 1022 MOD_RIFLE_BULLET   "}},
        {"a hit of 0 is 1", 1, 0, 100, 0, 99, {"damage 1 ent 1022 MOD_RIFLE_BULLET   "}},
        {"god mode", 1, FL_GODMODE, 100, 30, 100, {}},
        {"demi-god keeps the last point",
         1,
         FL_DEMI_GODMODE,
         5,
         50,
         1,
         {"damage 4 ent 1022 MOD_RIFLE_BULLET   "}},
        {"killed",
         1,
         0,
         100,
         150,
         -50,
         {"damage 150 ent 1022 MOD_RIFLE_BULLET   ", "death ent 1022 MOD_RIFLE_BULLET undefined"}},
        {"health stops at -999",
         1,
         0,
         100,
         2000,
         -999,
         {"damage 2000 ent 1022 MOD_RIFLE_BULLET   ", "death ent 1022 MOD_RIFLE_BULLET undefined"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gentity_s* ent = Target(0.0f, 0.0f, 32.0f, c.health);
        ent->takedamage = static_cast<uint8_t>(c.takedamage);
        ent->flags = c.flags;
        // Drops anything recorded before the hit, so that the next call returns this hit's
        // notifies alone.
        Log();
        G_Damage(ent, nullptr, nullptr, kDir, kPoint, c.damage, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
        EXPECT_EQ(ent->health, c.healthAfter);
        EXPECT_EQ(Log(), c.log);
        // Removed so that the next row starts with a single target at this point.
        G_FreeEntity(ent);
    }
}

// The script receives the damage after scaling, and the health falls by that same number because
// the callback finishes the damage.
TEST_F(DamageTest, APlayersHitIsScaledByItsKindAndGoesToTheLevelScript)
{
    struct Case
    {
        const char* name;
        int dflags;
        int mod;
        const char* modName;
        int damage;
        int handed; // the damage handed to the level script
    };
    // Three different factors, so that a hit scaled by the wrong one gives a wrong number.
    Dvar_SetFloat(player_damageMultiplier, 0.5f);
    Dvar_SetFloat(player_radiusDamageMultiplier, 0.25f);
    Dvar_SetFloat(player_meleeDamageMultiplier, 2.0f);
    // 10 * 0.5 = 5, and 1 * 0.5 is raised to 1 instead of being lost. 10 * 0.25 = 2.5 is cut to 2,
    // and 10 * 2 = 20. A fall keeps its 10.
    const Case cases[] = {
        {"bullet", 0, MOD_RIFLE_BULLET, "MOD_RIFLE_BULLET", 10, 5},
        {"0.5 of 1 is raised to 1", 0, MOD_RIFLE_BULLET, "MOD_RIFLE_BULLET", 1, 1},
        {"radius", DFLAGS_RADIUS, MOD_GRENADE_SPLASH, "MOD_GRENADE_SPLASH", 10, 2},
        {"melee", 0, MOD_MELEE, "MOD_MELEE", 10, 20},
        {"falling is never scaled", 0, MOD_FALLING, "MOD_FALLING", 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gentity_s* player = Player(0.0f, 0.0f, 0.0f);
        Scr_TestLog().clear();
        // The clock moves for each row, so a damage time left by the row before does not pass the
        // check below.
        level.time += 50;
        G_Damage(player, nullptr, nullptr, nullptr, nullptr, c.damage, c.dflags, c.mod, 0, HITLOC_NONE, 0, 0);
        // The callback has already run inside G_Damage, so the log is read without running any
        // threads.
        EXPECT_EQ(Scr_TestLog(),
                  (std::vector<std::string>{"playerdamage ent 1022 ent 1022 " + std::to_string(c.handed) +
                                            " " + std::to_string(c.dflags) + " " + c.modName +
                                            " defaultweapon undefined undefined none 0 0"}));
        EXPECT_EQ(player->health, 100 - c.handed) << "the level's callback finishes the damage";
        EXPECT_EQ(client_.sess.cs.lastDamageTime, level.time);
        EXPECT_EQ(client_.damage_fromWorld, 1) << "no direction: from the world";
    }

    // Players in noclip, dead, or hit by another player are left alone.
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    gclient_s other{};
    gentity_s* shooter = Target(100.0f, 0.0f, 32.0f);
    // Having a client is what makes the shooter a player. The client is a local variable, so the
    // pointer is cleared again after the shot.
    shooter->client = &other;
    Scr_TestLog().clear();
    G_Damage(player, shooter, shooter, kDir, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    shooter->client = nullptr;
    client_.noclip = 1;
    G_Damage(player, nullptr, nullptr, kDir, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    // Each condition is undone before the next is set, so each hit has one reason to be ignored.
    client_.noclip = 0;
    client_.ps.pm_type = PM_DEAD;
    G_Damage(player, nullptr, nullptr, kDir, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    EXPECT_TRUE(Scr_TestLog().empty());
    EXPECT_EQ(player->health, 100);
    // A player's own blast does hurt him.
    client_.ps.pm_type = PM_NORMAL;
    // Attacker and target are the same player, so the rule against hits by other players does not
    // apply. 40 * 0.25 = 10 is taken.
    G_Damage(player, player, player, kDir, nullptr, 40, DFLAGS_RADIUS, MOD_GRENADE_SPLASH, 0, HITLOC_NONE, 0,
             0);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"playerdamage ent 0 ent 0 10 1 MOD_GRENADE_SPLASH "
                                                       "defaultweapon undefined (2, 0, 0) none 0 0"}));
    EXPECT_EQ(player->health, 90);
    // Scaled past the int range, the damage handed to the level script is the most there is.
    player = Player(0.0f, 0.0f, 0.0f);
    Scr_TestLog().clear();
    // Doubled by the melee factor, the damage would leave the int range.
    G_Damage(player, nullptr, nullptr, nullptr, nullptr, 2147483647, 0, MOD_MELEE, 0, HITLOC_NONE, 0, 0);
    ASSERT_FALSE(Scr_TestLog().empty());
    EXPECT_EQ(Scr_TestLog()[0],
              "playerdamage ent 1022 ent 1022 2147483647 0 MOD_MELEE defaultweapon undefined "
              "undefined none 0 0");
}

TEST_F(DamageTest, KnockbackPushesPlayersByStanceUpToItsCap)
{
    struct Case
    {
        const char* name;
        int pmFlags;
        int damage;
        int mod;
        bool self;
        float vx;
        float vz;
        int pmTime;
    };
    // g_knockback 1000 over the mass 250: 4 units per second per point of knockback.
    const Case cases[] = {
        {"standing 0.05", 0, 200, MOD_RIFLE_BULLET, false, 40.0f, 40.0f, 50},
        {"capped at 60", 0, 5000, MOD_RIFLE_BULLET, false, 240.0f, 240.0f, 120},
        {"crouched 0.025", PMF_DUCKED, 400, MOD_RIFLE_BULLET, false, 40.0f, 40.0f, 50},
        {"prone 0.01", PMF_PRONE, 1000, MOD_RIFLE_BULLET, false, 40.0f, 40.0f, 50},
        {"too little to push", 0, 19, MOD_RIFLE_BULLET, false, 0.0f, 0.0f, 0},
        {"own grenade keeps a quarter of the lift", 0, 1000, MOD_GRENADE_SPLASH, true, 200.0f, 50.0f, 100},
        {"knockback time running", PMF_TIME_KNOCKBACK, 1000, MOD_RIFLE_BULLET, false, 0.0f, 0.0f, 0},
    };
    // Not a unit vector. The function has to normalize it, so both expected parts are 1 / sqrt(2).
    const float dir[3] = {3.0f, 0.0f, 3.0f};
    const float unit = 1.0f / std::sqrt(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gentity_s* player = Player(0.0f, 0.0f, 0.0f);
        // Set to 0 for each row, because a push is added to the velocity the player already has.
        client_.ps.velocity[0] = client_.ps.velocity[2] = 0.0f;
        client_.ps.pm_time = 0;
        client_.ps.pm_flags = c.pmFlags;
        float scaled[3] = {};
        G_DamageKnockback(player, c.self ? player : &g_entities[ENTITYNUM_WORLD], dir, scaled, c.damage, 0,
                          c.mod);
        // The normalized direction is handed back in every row, also where the player is not
        // pushed.
        EXPECT_FLOAT_EQ(scaled[0], unit);
        EXPECT_NEAR(client_.ps.velocity[0], c.vx * unit, 1e-3f);
        EXPECT_NEAR(client_.ps.velocity[2], c.vz * unit, 1e-3f);
        EXPECT_EQ(client_.ps.pm_time, c.pmTime);
    }

    // A god-mode player is still pushed, but takes nothing; no direction or the flag means no push.
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    client_.ps.velocity[0] = 0.0f;
    client_.ps.pm_time = 0;
    client_.ps.pm_flags = 0;
    player->flags = FL_GODMODE;
    Scr_TestLog().clear();
    G_Damage(player, nullptr, nullptr, kDir, nullptr, 200, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    // The whole path through G_Damage gives the same 10 points as the first row, here along x
    // alone.
    EXPECT_FLOAT_EQ(client_.ps.velocity[0], 40.0f);
    EXPECT_EQ(player->health, 100);
    EXPECT_TRUE(Scr_TestLog().empty());
    client_.ps.pm_time = 0;
    G_Damage(player, nullptr, nullptr, kDir, nullptr, 200, DFLAGS_NO_KNOCKBACK, MOD_RIFLE_BULLET, 0,
             HITLOC_NONE, 0, 0);
    // This hit lacks a direction, the one before it carries the flag; the velocity stays at 40 and
    // the time at 0 for both.
    G_Damage(player, nullptr, nullptr, nullptr, nullptr, 200, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    EXPECT_FLOAT_EQ(client_.ps.velocity[0], 40.0f);
    EXPECT_EQ(client_.ps.pm_time, 0);
}

// The steps run in time order on one player, and each depends on the shield's state after the one
// before.
TEST_F(DamageTest, TheDeathShieldHoldsKillingBulletsForItsTimeThenWaitsForFullHealth)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    client_.invulnerableEnabled = true;
    Dvar_SetInt(player_deathInvulnerableTime, 1000);
    struct Step
    {
        int time;
        int before;
        // The hit itself is not made: its result is written to the health, and the function then
        // decides whether to raise it to 1.
        int after; // health left by the hit
        int mod;
        int health;
    };
    // The hit at 1000 opens a window that ends at 2000, so 1999 would still be inside but for
    // being melee, and 2000 is outside. The hit at 2100 began at full health and makes the shield
    // ready again, which is why the one at 2200 is held.
    const Step steps[] = {
        {1000, 100, -20, MOD_RIFLE_BULLET, 1}, // opens the window
        {1500, 1, -30, MOD_PISTOL_BULLET, 1},  // inside it
        {1999, 1, -30, MOD_MELEE, -30},        // melee does not count by default
        {2000, 1, -30, MOD_HEAD_SHOT, -30},    // the window is over
        {2100, 100, 50, MOD_RIFLE_BULLET, 50}, // back at full health: spent no more
        {2200, 50, -10, MOD_PROJECTILE, 1},    // projectiles count by default
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.time);
        level.time = s.time;
        player->health = s.after;
        G_HandleDeathInvulnerability(player, s.before, s.mod);
        EXPECT_EQ(player->health, s.health);
    }
}

// Killed by himself, the player keeps his own yaw; one past the int range (a developer's setviewpos) is
// taken within its turn, and one that is not a number faces 0.
TEST_F(DamageTest, ADyingPlayersOwnYawPastTheIntRangeIsTakenWithinItsTurn)
{
    // The expected numbers for the large yaws come from AngleNormalize360 itself, which brings
    // them into a range where the cast to int is defined.
    const struct
    {
        float yaw;
        int stat;
    } cases[] = {{-90.0f, -90},
                 {6.666666e17f, int(AngleNormalize360(6.666666e17f))},
                 {-3.0e9f, int(AngleNormalize360(-3.0e9f))},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        gentity_s* player = Player(0.0f, 0.0f, 0.0f);
        player->r.currentAngles[1] = c.yaw;
        // The player is passed as his own inflictor and attacker, so there is no direction to a
        // killer and the yaw set above is used.
        LookAtKiller(player, player, player);
        EXPECT_EQ(client_.ps.stats[1], c.stat);
        EXPECT_GE(c.stat, -360);
        EXPECT_LT(c.stat, 360);
    }
}

TEST_F(DamageTest, ADyingPlayerBecomesACorpseFacingHisKillerOnce)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    // The death notify is recorded only by a waiting watcher; the killed callback does not need
    // one.
    RunOn(player, watcher_);
    // Straight along y from the player, so the yaw towards him is 90.
    gentity_s* killer = Target(0.0f, 100.0f, 0.0f);
    // A pitch other than 0, so that the level view checked after the death has something to
    // correct.
    player->r.currentAngles[0] = 10.0f;
    client_.ps.pm_type = PM_NORMAL;
    Dvar_SetInt(g_playerRespawnTime, 3000);
    Log();
    player_die(player, killer, killer, 100, MOD_RIFLE_BULLET, 0, nullptr, HITLOC_NONE);
    EXPECT_EQ(client_.ps.pm_type, PM_DEAD);
    EXPECT_EQ(client_.ps.stats[1], 90) << "the yaw towards the killer";
    EXPECT_EQ(client_.ps.stats[0], 0);
    EXPECT_EQ(client_.ps.viewangles[0], 0.0f);
    EXPECT_EQ(player->handler, EH_CLIENT_DEAD);
    // The body is no longer the 0x2000000 that Player sets, so traces can tell the dead from the
    // living.
    EXPECT_EQ(player->r.contents, 0x4000000);
    EXPECT_EQ(player->r.maxs[2], 16.0f);
    EXPECT_EQ(client_.respawnTime, level.time + 3000);
    EXPECT_EQ(bgs, nullptr);
    const std::string by = "ent " + std::to_string(killer->s.number);
    // The list is sorted, which puts the death notify first whatever the order of the events. The
    // -1 is the duration of the death animation handed to the callback.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"death " + by + " MOD_RIFLE_BULLET undefined",
                                        "playerkilled " + by + " " + by +
                                            " 100 MOD_RIFLE_BULLET defaultweapon undefined none 0 -1"}));
    player_die(player, killer, killer, 100, MOD_RIFLE_BULLET, 0, nullptr, HITLOC_NONE);
    EXPECT_TRUE(Log().empty()) << "the dead die once";

    // A linked player keeps his view.
    player = Player(0.0f, 0.0f, 0.0f);
    // Player() does not reset the movement type. Left dead from the first half, the player would
    // not die again.
    client_.ps.pm_type = PM_NORMAL_LINKED;
    client_.ps.viewangles[1] = 33.0f;
    player_die(player, nullptr, nullptr, 100, MOD_SUICIDE, 0, nullptr, HITLOC_NONE);
    EXPECT_EQ(client_.ps.pm_type, PM_DEAD_LINKED);
    EXPECT_EQ(client_.ps.viewangles[1], 33.0f);
}

// The damage goes in a straight line from the inner value at the centre to the outer value at the
// edge, and then drops to nothing.
TEST_F(DamageTest, RadiusDamageFallsOffWithDistanceAndNeedsASightLine)
{
    struct Case
    {
        float distance;
        int health;
    };
    // Inner 100, outer 20, radius 200.
    const Case cases[] = {{0.0f, 0}, {100.0f, 40}, {199.0f, 80}, {200.0f, 100}};
    std::vector<gentity_s*> targets;
    float angle = 0.0f;
    for (const Case& c : cases)
    {
        targets.push_back(Target(c.distance * std::cos(angle), c.distance * std::sin(angle), 32.0f, 100));
        // Turns one radian for each target, so that they stand around the blast and not in a row.
        angle += 1.0f;
    }
    const float origin[3] = {0.0f, 0.0f, 32.0f};
    EXPECT_EQ(G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 20.0f, 200.0f, -1.0f, nullptr, nullptr,
                             MOD_EXPLOSIVE, 0),
              0);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        SCOPED_TRACE(cases[i].distance);
        EXPECT_EQ(targets[i]->health, cases[i].health);
    }

    // A cone of cosine 0.5 facing away spares an entity in the open; facing it, it is hit.
    for (gentity_s* t : targets)
        G_FreeEntity(t);
    gentity_s* ent = Target(0.0f, 100.0f, 32.0f, 100);
    float away[3] = {0.0f, -1.0f, 0.0f};
    G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 20.0f, 200.0f, 0.5f, away, nullptr, MOD_EXPLOSIVE, 0);
    EXPECT_EQ(ent->health, 100);
    float toward[3] = {0.0f, 1.0f, 0.0f};
    // The same cone now faces the entity, so only its being named as the ignored one saves it.
    G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 20.0f, 200.0f, 0.5f, toward, ent, MOD_EXPLOSIVE, 0);
    EXPECT_EQ(ent->health, 100) << "the ignored entity is spared";
    G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 20.0f, 200.0f, 0.5f, toward, nullptr, MOD_EXPLOSIVE, 0);
    EXPECT_EQ(ent->health, 40);

    // Below the floor every sample point is hidden.
    gentity_s* buried = Target(50.0f, 50.0f, -200.0f, 100);
    // The blast is 208 units above the buried entity and the radius is 400, so distance does not
    // spare it; the floor between them does.
    const float low[3] = {50.0f, 50.0f, 8.0f};
    G_RadiusDamage(low, nullptr, nullptr, 100.0f, 20.0f, 400.0f, -1.0f, nullptr, nullptr, MOD_EXPLOSIVE, 0);
    EXPECT_EQ(buried->health, 100);
}

TEST_F(DamageTest, ABlastHurtsAPlayerByTheRadiusMultiplierWithoutKnockback)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    Dvar_SetFloat(player_radiusDamageMultiplier, 0.5f);
    const float origin[3] = {0.0f, 0.0f, 30.0f};
    // Inner and outer damage are equal, so distance plays no part and 100 * 0.5 = 50 is exact.
    G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 100.0f, 200.0f, -1.0f, nullptr, nullptr,
                   MOD_GRENADE_SPLASH, 0);
    EXPECT_EQ(player->health, 50);
    EXPECT_EQ(client_.ps.velocity[0], 0.0f);
    EXPECT_EQ(client_.ps.velocity[2], 0.0f);
    EXPECT_EQ(client_.ps.pm_time, 0);
    // The same blast again. The health must stay at 50 while the level's flag is set.
    level.bPlayerIgnoreRadiusDamage = 1;
    G_RadiusDamage(origin, nullptr, nullptr, 100.0f, 100.0f, 200.0f, -1.0f, nullptr, nullptr,
                   MOD_GRENADE_SPLASH, 0);
    EXPECT_EQ(player->health, 50);
    level.bPlayerIgnoreRadiusDamage = 0;
}

// The second number is 1 looking straight at the flash, 0.5 sideways and 0 with the back to it.
TEST_F(DamageTest, AFlashbangTellsHowCloseAndHowDirectlyEachEntityLooked)
{
    struct Case
    {
        float yaw;
        std::string log;
    };
    // 100 units away with radius_min 50 and radius_max 500: 1 - 50 / 450.
    const Case cases[] = {{0.0f, "flashbang 0.888889 1 undefined axis"},
                          {180.0f, "flashbang 0.888889 0 undefined axis"},
                          {90.0f, "flashbang 0.888889 0.5 undefined axis"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        gentity_s* ent = Target(0.0f, 0.0f, 32.0f, 100);
        // Only the yaw changes between rows. The flash lies along +x, so a yaw of 0 faces it.
        ent->r.currentAngles[1] = c.yaw;
        const float origin[3] = {100.0f, 0.0f, 32.0f};
        Log();
        G_FlashbangBlast(origin, 500.0f, 50.0f, nullptr, TEAM_AXIS);
        EXPECT_EQ(Log(), std::vector<std::string>{c.log});
        G_FreeEntity(ent);
    }
}

TEST_F(DamageTest, TimedDamageHitsAtItsRateUntilItEnds)
{
    gentity_s* ent = Target(0.0f, 0.0f, 32.0f, 1000);
    const float origin[3] = {0.0f, 30.0f, 32.0f};
    level.time = 1000;
    // 10 damage every 0.5 seconds for 2 seconds, within 30 units. The entity is exactly 30 away,
    // so the edge counts as inside.
    TimedRadiusDamage(origin, 30.0f, 10, 0.5f, 2.0f, MOD_BURNED, -1);
    EXPECT_EQ(g_timed_radius_damage_count, 1);
    std::vector<int> hurtAt;
    // The level clock is the loop variable itself, in frames of 100 ms. It stands at 3600 when the
    // loop ends, and the areas made below start from there.
    for (level.time = 1000; level.time <= 3500; level.time += 100)
    {
        const int health = ent->health;
        G_UpdateTimedDamage(ent);
        if (ent->health != health)
        {
            EXPECT_EQ(health - ent->health, 10);
            hurtAt.push_back(level.time);
        }
    }
    // On the sphere's surface; every 500 ms; over at 3000.
    EXPECT_EQ(hurtAt, (std::vector<int>{1000, 1500, 2000, 2500}));
    EXPECT_EQ(g_timed_radius_damage_count, 0) << "the scan let the ended area go";

    // Two overlapping areas hit in the same frame; the last one's rate is kept.
    TimedRadiusDamage(origin, 40.0f, 10, 1.0f, 5.0f, MOD_BURNED, -1);
    TimedRadiusDamage(origin, 40.0f, 5, 0.2f, 5.0f, MOD_BURNED, -1);
    const int health = ent->health;
    // Lets the entity be hit in this frame, whatever wait the first area left behind.
    ent->last_timed_radius_damage = 0;
    G_UpdateTimedDamage(ent);
    EXPECT_EQ(health - ent->health, 15);
    // The field holds the time of the next hit and not of the last: the later area's 0.2 seconds
    // are 200 ms.
    EXPECT_EQ(ent->last_timed_radius_damage, level.time + 200);

    // The 513th live area is dropped; none is made while no server runs.
    for (int i = 2; i < MAX_TIMED_RADIUS_DAMAGE + 1; ++i)
        TimedRadiusDamage(origin, 1.0f, 1, 1.0f, 5.0f, MOD_BURNED, -1);
    // Two areas were live and 511 more were asked for, 513 in all, so the last found the 512 slots
    // full.
    EXPECT_EQ(g_timed_radius_damage_count, MAX_TIMED_RADIUS_DAMAGE);
    EXPECT_EQ(g_timed_radius_damage[MAX_TIMED_RADIUS_DAMAGE - 1].radiusSqr, 1.0f);
}

// An area whose life and rate run past the int range of milliseconds lasts and waits the longest there is.
TEST_F(DamageTest, TimedDamageLongerThanTheClockLastsAndWaitsItsLongest)
{
    gentity_s* ent = Target(0.0f, 0.0f, 32.0f, 1000);
    const float origin[3] = {0.0f, 30.0f, 32.0f};
    level.time = 1000;
    // 10,000,000 seconds are 10,000,000,000 ms, far more than an int holds.
    TimedRadiusDamage(origin, 30.0f, 10, 10000000.0f, 10000000.0f, MOD_BURNED, -1);
    ASSERT_EQ(g_timed_radius_damage_count, 1);
    EXPECT_EQ(g_timed_radius_damage[0].life, 2147483647);
    EXPECT_EQ(g_timed_radius_damage[0].rate, 2147483647);
    const int health = ent->health;
    G_UpdateTimedDamage(ent);
    EXPECT_EQ(health - ent->health, 10);
    // 1000 plus the longest rate would overflow, so the next hit is set to the last time the clock
    // can reach.
    EXPECT_EQ(ent->last_timed_radius_damage, 2147483647);
    level.time = 2000;
    G_UpdateTimedDamage(ent);
    EXPECT_EQ(health - ent->health, 10) << "the next hit is past the clock's end";
    EXPECT_EQ(g_timed_radius_damage_count, 1);
}

TEST_F(DamageTest, TimedDamageAreasSurviveASaveAndACorruptCountIsRefused)
{
    const float origin[3] = {1.0f, -2.0f, 3.5f};
    level.time = 1000;
    TimedRadiusDamage(origin, 30.0f, 10, 0.5f, 2.0f, MOD_BURNED, 7);
    TimedRadiusDamage(origin, 20.0f, 4, 0.25f, 9.0f, MOD_EXPLOSIVE, -1);
    // A copy taken before saving, for the byte-by-byte comparison after loading.
    const std::vector<TIMED_RADIUS_DAMAGE> saved(g_timed_radius_damage, g_timed_radius_damage + 2);

    StaticPools_ResetPhysicalMemory();
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    // Its destructor frees the buffer on every way out, including the early return of a failed
    // ASSERT.
    struct FreeBuffer
    {
        ~FreeBuffer()
        {
            MemFile_FreeSaveBuffer();
            StaticPools_ResetPhysicalMemory();
        }
    } freeBuffer;
    MemoryFile file{};
    MemFile_InitForWriting(&file, false, true, false);
    G_ArchiveTimedDamage(&file);
    // Closes the written part; the same file is then opened for reading from its start.
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    unsigned char head[4];
    // Looks at the raw bytes, so that the stored format is pinned down and not just the round
    // trip, which a change of byte order would survive.
    MemFile_ReadData(&file, 4, head);
    EXPECT_EQ(head[0] + head[1] + head[2], 0);
    EXPECT_EQ(head[3], 2) << "a big-endian count";

    MemFile_InitForReading(&file, false, false);
    // Overwrites the areas with junk, so that equal data afterwards must have come from the file.
    std::memset(g_timed_radius_damage, 0xAB, sizeof(g_timed_radius_damage));
    // The same function saves and loads: the mode the file was opened in decides.
    G_ArchiveTimedDamage(&file);
    EXPECT_EQ(g_timed_radius_damage_count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&g_timed_radius_damage[i], &saved[i], sizeof(TIMED_RADIUS_DAMAGE)), 0) << i;
    EXPECT_EQ(g_timed_radius_damage[2].life, 0) << "the slots past the count are cleared";

    // Big-endian, 2 * 256 + 1 = 513: one more than the table has room for.
    const unsigned char corrupt[4] = {0, 0, 2, 1}; // 513
    MemFile_InitForWriting(&file, false, true, false);
    MemFile_WriteData(&file, 4, corrupt);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    const CaughtComError e = CatchComError([&] { G_LoadTimedDamage(&file); });
    EXPECT_TRUE(e.raised);
    // The two areas loaded before are gone too, so a refused file leaves none active.
    EXPECT_EQ(g_timed_radius_damage_count, 0);
}

// A bullet is ignored only if the target ignores random bullets, the shooter is an actor, the
// target is not his enemy and he is not in a scripted animation. Each row before the last breaks
// one of these.
TEST_F(DamageTest, AnActorsStrayFireSparesASentientThatIgnoresRandomBullets)
{
    static actor_s actor;
    actor = {};
    // The actor's state is kept as a stack. Level 0 makes eState[0], which the loop sets, the
    // current one.
    actor.stateLevel = 0;
    sentient_s targetSentient{};
    sentient_s shooterSentient{};
    gentity_s* target = Target(0.0f, 0.0f, 32.0f);
    gentity_s* shooter = Target(100.0f, 0.0f, 32.0f);
    target->sentient = &targetSentient;
    shooter->sentient = &shooterSentient;
    struct Case
    {
        const char* name;
        bool ignores;
        bool shooterIsActor;
        bool aimedAt;
        ai_state_t shooterState;
        int takes;
    };
    const Case cases[] = {
        {"does not ignore", false, true, false, AIS_EXPOSED, 1},
        {"not fired by an actor", true, false, false, AIS_EXPOSED, 1},
        {"the actor's enemy", true, true, true, AIS_EXPOSED, 1},
        {"a scripted shooter", true, true, false, AIS_SCRIPTEDANIM, 1},
        {"stray fire", true, true, false, AIS_EXPOSED, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        targetSentient.ignoreRandomBulletDamage = c.ignores;
        shooter->actor = c.shooterIsActor ? &actor : nullptr;
        actor.eState[0] = c.shooterState;
        // An entity reference stores the number plus one, so that 0 can mean no entity.
        shooterSentient.targetEnt.number = c.aimedAt ? static_cast<uint16_t>(target->s.number + 1) : 0;
        EXPECT_EQ(G_ShouldTakeBulletDamage(target, shooter), c.takes);
        target->health = 100;
        // The same decision seen through G_Damage: 10 health lost or none.
        G_Damage(target, shooter, shooter, kDir, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
        EXPECT_EQ(target->health, c.takes ? 90 : 100);
    }
    // The entities are global, while the sentients are local to this test and end with it, so the
    // pointers are taken out again.
    shooter->actor = nullptr;
    shooterSentient.targetEnt.number = 0;
    target->sentient = nullptr;
    shooter->sentient = nullptr;
}

class FinishPlayerDamageTest : public DamageTest
{
  protected:
    // Calls the last stage of a player's damage directly, with the world as inflictor and attacker
    // and no point. The multipliers of G_Damage and the level's damage callback are left out, so
    // the damage given is the damage taken.
    void Finish(int damage, const float* dir, int mod = MOD_RIFLE_BULLET, int dflags = 0)
    {
        G_FinishPlayerDamage(&g_entities[0], &g_entities[ENTITYNUM_WORLD], &g_entities[ENTITYNUM_WORLD],
                             damage, dflags, mod, 0, nullptr, dir, HITLOC_NONE, 0, 0, 0);
    }
};

TEST_F(FinishPlayerDamageTest, KnockbackHasItsOwnScalesAndGodModeStopsAfterIt)
{
    struct Case
    {
        int pmFlags;
        int damage;
        float vx; // g_knockback 1000 over the mass 250: 4 per point
        int pmTime;
    };
    // Standing, 10 * 0.3 = 3 points push at 12, and 500 * 0.3 = 150 is cut to 60, which gives 240.
    // Crouched it takes 20 damage to get the same 3 points, and 10 does not move a prone player.
    const Case cases[] = {
        {0, 10, 12.0f, 50}, {PMF_PRONE, 10, 0.0f, 0}, {PMF_DUCKED, 20, 12.0f, 50}, {0, 500, 240.0f, 120}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // Enough health to live through the 500 of the last row, so no death handling gets in.
        Player(0.0f, 0.0f, 0.0f)->health = 1000;
        client_.ps.velocity[0] = 0.0f;
        client_.ps.pm_time = 0;
        client_.ps.pm_flags = c.pmFlags;
        Finish(c.damage, kDir);
        EXPECT_FLOAT_EQ(client_.ps.velocity[0], c.vx);
        EXPECT_EQ(client_.ps.pm_time, c.pmTime);
        EXPECT_EQ(g_entities[0].health, 1000 - c.damage);
    }
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    client_.ps.velocity[0] = 0.0f;
    client_.ps.pm_time = 0;
    client_.ps.pm_flags = 0;
    client_.damage_blood = 0;
    player->flags = FL_GODMODE;
    Finish(10, kDir);
    // The push is the full 12 although no health was lost, so god mode is tested after the
    // knockback.
    EXPECT_FLOAT_EQ(client_.ps.velocity[0], 12.0f);
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(client_.damage_blood, 0) << "no feedback";
}

// The blood a frame's hits add up to stops at the int range's top.
TEST_F(FinishPlayerDamageTest, BloodTakenPastTheIntRangeStopsAtItsTop)
{
    Player(0.0f, 0.0f, 0.0f)->health = 1000;
    // 47 below the top of the int range, so the 100 added next would overflow.
    client_.damage_blood = 2147483600;
    Finish(100, kDir);
    EXPECT_EQ(client_.damage_blood, 2147483647);
}

TEST_F(FinishPlayerDamageTest, TheDamageTimerAndFlinchFollowTheHitAndItsDirection)
{
    struct Case
    {
        float dirYaw; // degrees; -1: no direction
        float viewYaw;
        int flinch;
    };
    // The view's yaw is subtracted from that of the hit, and the result falls into quarters:
    // around 0, 180, 90 and 270 degrees give 0, 1, 2 and 3. 10 - (-100) = 110 lies in the quarter
    // around 90. 44 and 45 mark the border, which belongs to the side. Without a direction it is
    // 0.
    const Case cases[] = {{0.0f, 0.0f, 0},  {180.0f, 0.0f, 1},   {90.0f, 0.0f, 2}, {270.0f, 0.0f, 3},
                          {-1.0f, 0.0f, 0}, {10.0f, -100.0f, 2}, {44.0f, 0.0f, 0}, {45.0f, 0.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dirYaw);
        Player(0.0f, 0.0f, 0.0f);
        // Hits add to the timer, so it is cleared to see the 500 of a single hit.
        client_.ps.damageTimer = 0;
        client_.ps.viewangles[1] = c.viewYaw;
        const float rad = c.dirYaw * 3.14159265f / 180.0f;
        const float dir[3] = {std::cos(rad), std::sin(rad), 0.0f};
        Finish(5, c.dirYaw < 0.0f ? nullptr : dir, MOD_RIFLE_BULLET, DFLAGS_NO_KNOCKBACK);
        EXPECT_EQ(client_.ps.flinchYawAnim, c.flinch);
        EXPECT_EQ(client_.ps.damageTimer, 500);
        EXPECT_EQ(client_.ps.damageDuration, 500);
        EXPECT_EQ(client_.damage_fromWorld, c.dirYaw < 0.0f ? 1 : 0);
    }
    // Not cleared this time: 500 and another 500 would be 1000, and the timer stops at 750.
    Finish(5, nullptr);
    EXPECT_EQ(client_.ps.damageTimer, 750) << "capped";
    EXPECT_EQ(client_.ps.damageDuration, 750);
}

TEST_F(FinishPlayerDamageTest, ALethalHitKillsAtOnceWithOneClientAndLastStandHoldsItsGrace)
{
    struct Case
    {
        int health;
        int damage;
        int healthAfter;
    };
    // A single active client cannot go into last stand: the die handler runs with the clamped health.
    const Case cases[] = {{100, 100, -999}, {100, 1600, -999}, {100, 150, -50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        gentity_s* player = Player(0.0f, 0.0f, 0.0f);
        // The row before left the player dead, so he is made a living one again.
        client_.ps.pm_type = PM_NORMAL;
        player->health = c.health;
        Scr_TestLog().clear();
        Finish(c.damage, nullptr);
        EXPECT_EQ(player->health, c.healthAfter);
        // The callback gets the damage as it was dealt, 1600 included; only the health is limited.
        // The missing direction arrives as a zero vector.
        EXPECT_EQ(Scr_TestLog(),
                  (std::vector<std::string>{"playerkilled ent 1022 ent 1022 " + std::to_string(c.damage) +
                                            " MOD_RIFLE_BULLET defaultweapon (0, 0, 0) none 0 -1"}))
            << "the player's die handler, and no last stand";
        EXPECT_EQ(client_.ps.pm_type, PM_DEAD);
        EXPECT_EQ(client_.ps.stats[0], c.healthAfter);
    }

    // In last stand: during the grace time every hit leaves 1 health; afterwards the callback is called
    // again and the player dies unless it raised his health.
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    client_.ps.pm_type = PM_LASTSTAND;
    client_.lastStand = 1;
    // 100 ms of grace are left, so the first hit falls inside them and runs no callback.
    client_.lastStandTime = level.time + 100;
    player->health = 40;
    Scr_TestLog().clear();
    Finish(500, nullptr);
    EXPECT_EQ(player->health, 1);
    EXPECT_TRUE(Scr_TestLog().empty());
    // The grace time ends at this moment, and a hit at exactly that time is no longer held.
    client_.lastStandTime = level.time;
    player->health = 0;
    Finish(500, nullptr);
    // The last stand callback comes first. The one in this level only writes down its arguments
    // and does not raise the health, so the killed callback follows.
    EXPECT_EQ(Scr_TestLog(),
              (std::vector<std::string>{
                  "playerlaststand ent 1022 ent 1022 500 MOD_RIFLE_BULLET defaultweapon (0, 0, 0) none 0 0",
                  "playerkilled ent 1022 ent 1022 500 MOD_RIFLE_BULLET defaultweapon (0, 0, 0) none 0 -1"}));
    EXPECT_EQ(player->health, -999);
    client_.lastStand = 0;
}

TEST_F(FinishPlayerDamageTest, ScriptsFinishDamageAndReviveByTheirMethods)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    client_.sess.maxHealth = 120;
    g_scr_data = {}; // the callbacks belong to the level this one replaces
    // One thread runs straight through all the methods and records the health between them. The
    // call with an unknown means of death comes last, because a script error would keep later
    // lines from running.
    const int main = LoadLevel(R"(
main()
{
    self finishplayerdamage(undefined, undefined, 30, 4, "MOD_RIFLE_BULLET", "none", (1, 2, 3), (0, 1, 0), "none", 0, 0);
    record(self.health);
    self startrevive();
    record("revive");
    self stoprevive();
    self reviveplayer();
    record(self.health);
    self finishplayerdamage(undefined, undefined, 30, 4, "MOD_NOTHING", "none", undefined, undefined, "none", 0, 0);
}
)")[0];
    client_.lastStand = 1;
    client_.lastStandTime = level.time - 1;
    client_.lastStand = 0;
    Scr_TestLog().clear();
    ClearPrintHistory();
    RunOn(player, main);
    EXPECT_EQ(client_.ps.pm_type, PM_LASTSTAND) << "stoprevive";
    EXPECT_EQ(client_.revive, 0);
    // Reviving takes the session's maximum of 120 and writes it to the entity and the stats, in
    // place of the 100 set by Player.
    EXPECT_EQ(player->maxHealth, 120);
    EXPECT_EQ(client_.ps.stats[0], 120);
    // The 30 taken before the revive no longer counts towards the blood feedback.
    EXPECT_EQ(client_.damage_blood, 0);
    // 100 - 30 = 70 after the first call, and the full 120 after the revive.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"70", "revive", "120"}));
    EXPECT_EQ(RuntimeErrors(), (std::vector<std::string>{"Unknown means of death \"MOD_NOTHING\"\n"}));
}
} // namespace
