// The sample disc's level started by the server: its entity text spawns the world and its entities, and
// its level script finds them by name and changes them.
#include "server_fixture.h"

#include "collision/sv_world.h"
#include "game/g_client.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_level_change.h"
#include "game/g_local.h"
#include "game/g_server.h"
#include "game/g_trace.h"
#include "game_script/gscr_setup.h"
#include "game_script/scr_const.h"

#include "bgame/bg_public.h"
#include "bgame/bgame.h"
#include "core/dvar.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{
class SvSampleLevelTest : public ServerTest
{
  protected:
    static gentity_s* Named(const char* targetname, gentity_s* from = nullptr)
    {
        return G_Find(from, offsetof(gentity_s, targetname),
                      SL_FindString(targetname, SCRIPTINSTANCE_SERVER));
    }

    static std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
};

TEST_F(SvSampleLevelTest, TheLevelSpawnsItsEntitiesAndItsScriptFindsAndChangesThem)
{
    Spawn("sample_level");

    // The world, with its compass north and its music.
    const gentity_s* world = &g_entities[ENTITYNUM_WORLD];
    ASSERT_TRUE(world->r.inuse);
    EXPECT_STREQ(SL_ConvertToString(world->classname, SCRIPTINSTANCE_SERVER), "worldspawn");
    EXPECT_EQ(Configstring(1428), "90");
    EXPECT_EQ(Configstring(1395), "n\\sample_ambient");
    // A class without a spawn function is reported and left out.
    EXPECT_TRUE(ServerConsoleHolds("sample_signpost doesn't have a spawn function"));

    // What the level script did: the pivot rose, the lift's top is marked, each crate counts the crates.
    gentity_s* pivot = Named("door_pivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_FLOAT_EQ(pivot->r.currentOrigin[2], 32.0f);
    EXPECT_FLOAT_EQ(pivot->s.lerp.pos.trBase[2], 32.0f);
    gentity_s* lift = Named("lift_top");
    ASSERT_NE(lift, nullptr);
    EXPECT_STREQ(SL_ConvertToString(lift->script_noteworthy, SCRIPTINSTANCE_SERVER), "ready");
    int crates = 0;
    for (gentity_s* crate = Named("loose_crate"); crate; crate = Named("loose_crate", crate), ++crates)
        EXPECT_EQ(crate->count, 2);
    EXPECT_EQ(crates, 2);

    // The light took its world light, the use trigger its hint text.
    gentity_s* light = nullptr;
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_PRIMARY_LIGHT)
            light = &g_entities[i];
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->s.index.primaryLight, 1);
    EXPECT_EQ(Configstring(331), "Press to open the door");
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
} // namespace

namespace
{
TEST_F(SvSampleLevelTest, TheTriggerChainOpensTheDoorThenRunsTheLiftWithItsCrate)
{
    Spawn("sample_level");
    gentity_s* door = Named("door");
    gentity_s* lift = Named("lift");
    gentity_s* crate = Named("lift_crate");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->tagInfo, nullptr) << "the level script links the crate to the lift";
    const float liftStart = lift->r.currentOrigin[2];
    const float crateAbove = crate->r.currentOrigin[2] - liftStart;

    // The game frames run here, one server frame apart, while the server thread waits for a wake.
    const int start = level.time;
    int doorOpen = 0, liftUp = 0, liftDown = 0;
    for (int frame = 0; frame < 200 && !liftDown; ++frame)
    {
        G_RunFrame(level.time + 50);
        if (!doorOpen && door->count == 1)
            doorOpen = level.time - start;
        if (!liftUp && lift->count == 1)
        {
            liftUp = level.time - start;
            EXPECT_FLOAT_EQ(lift->r.currentOrigin[2], liftStart + 128.0f);
        }
        if (!liftDown && lift->count == 2)
            liftDown = level.time - start;
        // The crate rides the lift all the way.
        EXPECT_FLOAT_EQ(crate->r.currentOrigin[2] - lift->r.currentOrigin[2], crateAbove) << level.time;
    }
    // The door opens before the lift goes; a move's "movedone" comes on the first frame past the end of its
    // plan, so the lift's two-second trip down is told 2,050 ms after the trip up was.
    ASSERT_GT(doorOpen, 0);
    EXPECT_FLOAT_EQ(door->r.currentAngles[1], 90.0f);
    EXPECT_GT(liftUp, doorOpen + 2000);
    EXPECT_EQ(liftDown, liftUp + 2050);
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[2], liftStart);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
} // namespace

namespace
{
TEST_F(SvSampleLevelTest, ThePlayerSpawnsOnTheGroundAtTheLevelsSpawnPointWithItsView)
{
    Spawn("sample_level");
    // The map's "info_player_start" became a spawn point and settled on the floor below it.
    gentity_s* spot = G_Find(nullptr, offsetof(gentity_s, classname),
                             SL_FindString("info_player_deathmatch", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->handler, EH_SPAWN_POINT);
    EXPECT_FLOAT_EQ(spot->r.currentOrigin[0], 0.0f);
    EXPECT_FLOAT_EQ(spot->r.currentOrigin[1], 0.0f);
    EXPECT_LT(spot->r.currentOrigin[2], 8.0f);
    EXPECT_EQ(spot->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_FLOAT_EQ(spot->r.currentAngles[1], 90.0f);
    EXPECT_FALSE(ServerConsoleHolds("is in solid"));

    client_t* cl = SetUpClient(CS_CONNECTED);
    I_strncpyz(cl->userinfo, "\\name\\^2Tester", sizeof(cl->userinfo));
    ASSERT_EQ(ClientConnect(0, 1), nullptr);
    ClientBegin(0, false);
    gentity_s* player = &g_entities[0];
    ASSERT_TRUE(player->r.inuse);
    EXPECT_EQ(player->client->sess.connected, CON_CONNECTED);
    EXPECT_STREQ(player->client->sess.cs.name, "Tester");
    // A level script makes the player a playing one and spawns him, inside a game frame.
    player->client->sess.sessionState = SESS_STATE_PLAYING;
    bgs = &level_bgs;
    ClientSpawn(player, spot->r.currentOrigin, spot->r.currentAngles);
    bgs = nullptr;

    const gclient_s* client = player->client;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(client->ps.origin[i], spot->r.currentOrigin[i]);
        EXPECT_FLOAT_EQ(client->ps.viewangles[i], spot->r.currentAngles[i]);
    }
    // Standing: the box is clear where it stands and meets the floor at once below.
    trace_t tr;
    G_TraceCapsule(&tr, client->ps.origin, player->r.mins, player->r.maxs, client->ps.origin, 0,
                   player->clipmask, nullptr, 0);
    EXPECT_FALSE(tr.startsolid);
    const float below[3] = {client->ps.origin[0], client->ps.origin[1], client->ps.origin[2] - 1.0f};
    G_TraceCapsule(&tr, client->ps.origin, player->r.mins, player->r.maxs, below, 0, player->clipmask,
                   nullptr, 0);
    EXPECT_LT(tr.fraction, 1.0f);

    // A living player on the spot occupies it, a dead one does not.
    SV_LinkEntity(player);
    EXPECT_EQ(SpotWouldTelefrag(spot), 1);
    player->client->ps.pm_type = 8;
    EXPECT_EQ(SpotWouldTelefrag(spot), 0);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
} // namespace

namespace
{
// The reliable commands queued for the client and not yet acknowledged, oldest first.
std::vector<std::string> Outstanding(const client_t* cl)
{
    std::vector<std::string> commands;
    for (int n = cl->reliableAcknowledge + 1; n <= cl->reliableSequence; ++n)
        commands.emplace_back(cl->reliableCommandInfo[n % MAX_RELIABLE_COMMANDS].cmd);
    return commands;
}

TEST_F(SvSampleLevelTest, ADeathSchedulesTheReloadOnceAndSendsTheQuoteAsOneArgument)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    Dvar_SetIntByName("g_deathDelay", 3000);
    Dvar_SetStringByName("ui_deadquote", "Never give up; \\never");
    const int acknowledged = cl->reliableSequence;
    cl->reliableAcknowledge = acknowledged;
    respawn(&g_entities[0]);
    respawn(&g_entities[0]);
    EXPECT_EQ(Dvar_GetInt("g_reloading"), 1);
    EXPECT_EQ(Outstanding(cl), (std::vector<std::string>{"q 0 3000", "A 0 0 0 0", "X 3000 1.000000 0.100000",
                                                         "4 0 0", "0 0", "Y 1 \"Never give up; \\never\" "}));

    // A quote that would end the argument early is not sent.
    Dvar_SetIntByName("g_reloading", 0);
    Dvar_SetStringByName("ui_deadquote", "say \"hi\"");
    cl->reliableAcknowledge = cl->reliableSequence;
    respawn(&g_entities[0]);
    ASSERT_FALSE(Outstanding(cl).empty());
    EXPECT_EQ(Outstanding(cl).back(), "Y 1 \"\" ");
}
} // namespace

namespace
{
// The level's player-connect callback waits for the client to begin, then makes the player a playing one
// at the map's spawn point; a connection alone leaves him a spectator.
TEST_F(SvSampleLevelTest, TheLevelsCallbacksSpawnThePlayerOnceHisClientHasBegun)
{
    Spawn("sample_level");
    const gentity_s* spot = G_Find(nullptr, offsetof(gentity_s, classname),
                                   SL_FindString("info_player_deathmatch", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(spot, nullptr);
    Dvar_SetStringByName("sample_callbacks", "");
    client_t* cl = SetUpClient(CS_CONNECTED);
    I_strncpyz(cl->userinfo, "\\name\\Tester", sizeof(cl->userinfo));
    ASSERT_EQ(ClientConnect(0, 1), nullptr);
    gentity_s* player = &g_entities[0];
    EXPECT_EQ(player->client->sess.sessionState, SESS_STATE_SPECTATOR);
    EXPECT_NE(player->classname, scr_const.player);
    EXPECT_EQ(player->health, 0);

    ClientBegin(0, false);
    // The callback's thread, woken by the begin, goes on in the next game frame.
    G_RunFrame(level.time + 50);
    EXPECT_STREQ(Dvar_GetString("sample_callbacks"), " connect spawn");
    EXPECT_EQ(player->classname, scr_const.player);
    EXPECT_EQ(player->client->sess.sessionState, SESS_STATE_PLAYING);
    EXPECT_EQ(player->health, 100);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(player->client->ps.origin[i], spot->r.currentOrigin[i]);
    EXPECT_FLOAT_EQ(player->client->ps.viewangles[1], spot->r.currentAngles[1]);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}

TEST_F(SvSampleLevelTest, ThePlayersCallbacksRunInTheOrderOfHisEvents)
{
    Spawn("sample_level");
    Dvar_SetStringByName("sample_callbacks", "");
    client_t* cl = SetUpClient(CS_CONNECTED);
    I_strncpyz(cl->userinfo, "\\name\\Tester", sizeof(cl->userinfo));
    ASSERT_EQ(ClientConnect(0, 1), nullptr);
    gentity_s* player = &g_entities[0];
    const float dir[3] = {0.0f, 0.0f, -1.0f};
    Scr_PlayerDamage(player, nullptr, player, 10, 0, MOD_FALLING, 0, nullptr, dir, HITLOC_NONE, 0, 0);
    Scr_PlayerLastStand(player, nullptr, nullptr, 90, MOD_FALLING, 0, dir, HITLOC_NONE, 0);
    Scr_PlayerKilled(player, nullptr, nullptr, 90, MOD_FALLING, 0, dir, HITLOC_NONE, 0, 500);
    ClientDisconnect(0);
    EXPECT_STREQ(Dvar_GetString("sample_callbacks"), " connect damage laststand killed disconnect");
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}
} // namespace

namespace
{
TEST_F(SvSampleLevelTest, ALevelChangeFadesOverTheExitDelayThenLoadsTheCheckedNextMap)
{
    Spawn("sample_level");
    client_t* cl = SetUpClient(CS_ACTIVE);
    gentity_s* player = &g_entities[0];
    player->r.inuse = 1;
    player->classname = scr_const.player;
    player->health = 100;

    // The name becomes part of a command: one that could end it is not kept.
    const struct
    {
        const char* name;
        const char* kept;
    } names[] = {{"pel2b", "pel2b"}, {"x;quit", ""}, {"a b", ""}, {"", ""}, {"sample_level", "sample_level"}};
    for (const auto& n : names)
    {
        G_SetNextMap(n.name);
        EXPECT_STREQ(g_nextMap, n.kept) << n.name;
    }

    struct Case
    {
        int exitTime;
        int success;
        std::vector<std::string> sent;
    } cases[] = {
        {0, 0, {"U 1 %i 750", "q 0 1000\n"}},
        {500, 1, {"U 1 %i 1250", "E 1 0 1.5"}},
    };
    for (const Case& c : cases)
    {
        Dvar_SetIntByName("g_reloading", 0);
        level.exitTime = c.exitTime;
        level.bMissionSuccess = c.success;
        level.changelevel = 1;
        cl->reliableAcknowledge = cl->reliableSequence;
        G_CheckReloadStatus();
        std::vector<std::string> sent = c.sent;
        sent[0] = va(sent[0].c_str(), level.time + 250);
        EXPECT_EQ(Outstanding(cl), sent) << c.exitTime;
        EXPECT_EQ(level.reloadDelayTime, level.time + c.exitTime + 1000);
        EXPECT_EQ(Dvar_GetInt("g_reloading"), 4);
    }
    // The next map is asked for in the first frame past the delay.
    level.bMissionSuccess = 0;
    Com_ClearCallTrace();
    level.time += 1500;
    G_CheckReloadStatus();
    EXPECT_EQ(TraceCount("G_LoadNextMap"), 0);
    level.time += 1;
    G_CheckReloadStatus();
    EXPECT_EQ(TraceCount("G_LoadNextMap"), 1);
}
} // namespace

namespace
{
// What the level scripts write into string variables is the variables' own: map changes and restarts free
// the levels' strings and fill the table with the next level's, and each variable still begins with what
// it held (a level start may add to it: the sample level notes the player's connect; the yard starts its
// events afresh) and is one of the live canonical strings.
TEST_F(SvSampleLevelTest, StringDvarsSetByTheScriptsOutliveMapChangesAndRestarts)
{
    std::string held[2];
    const char* const names[2] = {"sample_callbacks", "sample_yard_events"};
    auto expectKept = [&](bool yardStarted)
    {
        for (int i = 0; i < 2; ++i)
        {
            const char* value = Dvar_GetString(names[i]);
            const std::string text = value;
            if (i == 0 || !yardStarted)
            {
                EXPECT_EQ(text.substr(0, held[i].size()), held[i]) << names[i];
            }
            held[i] = text;
            if (text.empty())
                continue;
            const unsigned int canonical = SL_FindString(value, SCRIPTINSTANCE_SERVER);
            ASSERT_NE(canonical, 0u) << names[i];
            EXPECT_EQ(SL_ConvertToString(canonical, SCRIPTINSTANCE_SERVER), value) << names[i];
        }
    };
    Spawn("sample_level");
    Dvar_SetStringByName("sample_callbacks", "");
    client_t* cl = SetUpClient(CS_CONNECTED);
    I_strncpyz(cl->userinfo, "\\name\\Tester", sizeof(cl->userinfo));
    ASSERT_EQ(ClientConnect(0, 1), nullptr);
    ClientDisconnect(0);
    ASSERT_EQ(std::string(Dvar_GetString("sample_callbacks")), " connect disconnect");
    expectKept(false);
    for (const char* map : {"sample_yard", "sample_level", "sample_yard", "sample_level"})
    {
        SCOPED_TRACE(map);
        const bool yard = std::string(map) == "sample_yard";
        Spawn(map);
        expectKept(yard);
        SV_MapRestart(0, 1, 0);
        expectKept(yard);
    }
    EXPECT_FALSE(held[1].empty()) << "the yard's script wrote its events";
}
} // namespace
