// Damage and death: what a hit does to entities and players by its flags, the knockback, the death of a
// player and the shield that delays it, blasts and flashbangs, timed damage areas, and the end of a
// player's damage with last stand and revive.
#include "g_script_fixture.h"

#include "tests/collision/cm_fixture.h"

#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_timed_damage.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_dvars.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "game_script/gscr_player_callbacks.h"
#include "game_script/scr_data.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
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
)";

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
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        g_scr_data = {};
        g_lastPlayerDamage = {};
        g_lastPlayerKilled = {};
        g_lastPlayerLastStand = {};
        std::memset(g_timed_radius_damage, 0, sizeof(g_timed_radius_damage));
        g_timed_radius_damage_count = 0;
        g_entities[ENTITYNUM_WORLD].s.number = ENTITYNUM_WORLD;
        watcher_ = LoadLevel(kWatcher)[0];
        Scr_TestLog().clear();
    }

    void TearDown() override
    {
        bgs = nullptr;
        g_scr_data = {};
        CM_Shutdown();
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
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -8.0f;
            ent->r.maxs[i] = 8.0f;
        }
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        RunOn(ent, watcher_);
        return ent;
    }

    // The standing player at the point, playing and linked.
    gentity_s* Player(float x, float y, float z)
    {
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
        ent->r.maxs[2] = 70.0f;
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        return ent;
    }

    // What the watchers recorded of the notifies sent since the last call, sorted: the watchers wake in
    // the order of the script's threads.
    static std::vector<std::string> Log()
    {
        Scr_RunCurrentThreads(SV);
        std::vector<std::string> log = Scr_TestLog();
        Scr_TestLog().clear();
        std::sort(log.begin(), log.end());
        return log;
    }

    int watcher_ = 0;
    std::unique_ptr<CMB_Map> map_;
};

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
    const Case cases[] = {
        {"cannot be damaged", 0, 0, 100, 30, 100, {}},
        {"plain hit", 1, 0, 100, 30, 70, {"damage 30 ent 1022 MOD_RIFLE_BULLET   "}},
        {"a hit of 0 is 1", 1, 0, 100, 0, 99, {"damage 1 ent 1022 MOD_RIFLE_BULLET   "}},
        {"god mode", 1, FL_GODMODE, 100, 30, 100, {}},
        {"demi-god keeps the last point", 1, FL_DEMI_GODMODE, 5, 50, 1, {"damage 4 ent 1022 MOD_RIFLE_BULLET   "}},
        {"killed", 1, 0, 100, 150, -50,
         {"damage 150 ent 1022 MOD_RIFLE_BULLET   ", "death ent 1022 MOD_RIFLE_BULLET undefined"}},
        {"health stops at -999", 1, 0, 100, 2000, -999,
         {"damage 2000 ent 1022 MOD_RIFLE_BULLET   ", "death ent 1022 MOD_RIFLE_BULLET undefined"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gentity_s* ent = Target(0.0f, 0.0f, 32.0f, c.health);
        ent->takedamage = static_cast<uint8_t>(c.takedamage);
        ent->flags = c.flags;
        Log();
        G_Damage(ent, nullptr, nullptr, kDir, kPoint, c.damage, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
        EXPECT_EQ(ent->health, c.healthAfter);
        EXPECT_EQ(Log(), c.log);
        G_FreeEntity(ent);
    }
}
} // namespace
