// Actor spawners: their set-up from the map entry, the drop to the floor at game start, the spawn of actors
// with its refusals, and whether the player could see an actor standing at a point.
#include "ai/ai_level.h"
#include "ai/ai_spawn.h"
#include "tests/ai/ai_world_fixture.h"

#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
class ActorSpawnerTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        AiWorldTest::SetUp();
        level.fFogOpaqueDistSqrd = FLT_MAX;
        level.loading = LOADING_DONE;
        if (!Dvar_FindVar("developer"))
            Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
        Dvar_SetIntByName("developer", 1);
    }

    // A spawner at the point, set up as the map's spawn does, with the map entry's keys.
    gentity_s* Spawner(float x, float y, float z, int count,
                       std::vector<std::pair<std::string, std::string>> keys = {})
    {
        gentity_s* ent = Spawn("actor_test", "spawner");
        Place(ent, x, y, z);
        G_SetOrigin(ent, ent->r.currentOrigin);
        ent->spawnflags = 1;
        ent->count = count;
        keys_ = std::move(keys);
        level.spawnVar.numSpawnVars = int(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i)
        {
            level.spawnVar.spawnVars[i][0] = keys_[i].first.data();
            level.spawnVar.spawnVars[i][1] = keys_[i].second.data();
        }
        EXPECT_EQ(SP_actor_spawner(ent), 1);
        level.spawnVar.numSpawnVars = 0;
        return ent;
    }

    // A fresh level over the same floor, for the next case of a table.
    static void ResetWorld()
    {
        for (gentity_s& ent : g_entities)
        {
            if (ent.r.linked)
                SV_UnlinkEntity(&ent);
        }
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        level.initializing = 0;
        level.time = 1000;
        G_InitGentity(&g_entities[0]);
        CM_ClearWorld();
        level.fFogOpaqueDistSqrd = FLT_MAX;
        level.loading = LOADING_DONE;
    }

    // The player (entity 0) with its client and sentient, its eye 60 units over the point.
    void Player(float x, float y, float z)
    {
        gentity_s* player = &g_entities[0];
        client_ = gclient_s{};
        client_.ps.origin[0] = x;
        client_.ps.origin[1] = y;
        client_.ps.origin[2] = z;
        client_.ps.viewHeightCurrent = 60.0f;
        player->client = &client_;
        Place(player, x, y, z);
        player->r.maxs[2] = 60;
        MakeSentient(player, TEAM_ALLIES);
    }

    // A living actor linked into the world at the point, as solid as actors are.
    actor_s* LinkedActor(int slot, float x, float y, float z)
    {
        actor_s* a = MakeActor(slot, TEAM_AXIS, x, y, z);
        G_SetOrigin(a->ent, a->ent->r.currentOrigin);
        a->ent->health = 100;
        a->ent->r.contents = 0x4000;
        for (int i = 0; i < 2; ++i)
        {
            a->ent->r.mins[i] = -15;
            a->ent->r.maxs[i] = 15;
        }
        a->ent->r.maxs[2] = 72;
        SV_LinkEntity(a->ent);
        return a;
    }

    static int ActorsInUse()
    {
        int n = 0;
        for (const actor_s& a : g_actors)
            n += a.inuse ? 1 : 0;
        return n;
    }

    std::vector<std::pair<std::string, std::string>> keys_;
    gclient_s client_{};
};

TEST_F(ActorSpawnerTest, SetUpMakesAnInvisibleNonSolidSpawner)
{
    gentity_s* s = Spawner(0, 0, 0, 0);
    EXPECT_EQ(s->s.eType, ET_ACTOR_SPAWNER);
    EXPECT_EQ(s->r.contents, 0);
    EXPECT_EQ(s->clipmask, 0);
    EXPECT_EQ(s->r.svFlags, 1);
    EXPECT_EQ(s->spawner.timestamp, -1);
    EXPECT_EQ(s->spawner.team, 0);
    struct Case
    {
        int count;
        std::vector<std::pair<std::string, std::string>> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, {}, 1},
        {0, {{"classname", "actor_test"}}, 1},
        {0, {{"COUNT", "0"}}, 0},
        {3, {{"count", "3"}}, 3},
        {-1, {{"count", "-1"}}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spawner(0, 0, 0, c.count, c.keys)->count, c.expected) << c.count;
}

// Each refusal returns null, leaves the count as it was and keeps no entity; the checked spawn alone
// looks for a telefrag and the player's sight, and the player's sight only once the level has loaded.
TEST_F(ActorSpawnerTest, RefusalsAndForcedSpawns)
{
    struct Case
    {
        const char* what;
        enumForceSpawn force;
        bool disabled;
        int count;
        int limit;
        int othersInUse;
        bool blockedBySoldier; // a living actor on the spawn point
        bool inView;           // the player sees the spawn point
        loading_t loading;
        bool spawns;
        const char* message; // developer print
    };
    const std::vector<Case> cases = {
        {"plain", FORCESPAWN_NONE, false, 1, 0, 0, false, false, LOADING_DONE, true, nullptr},
        {"disabled", FORCESPAWN_FORCE, true, 1, 0, 0, false, false, LOADING_DONE, false,
         "Attempted spawn prevented by ai_disableSpawn.\n"},
        {"no count", FORCESPAWN_FORCE, false, 0, 0, 0, false, false, LOADING_DONE, false,
         "^3Warning: SpawnActor( spawner ) failed due to 0 count.\n"},
        {"limit reached", FORCESPAWN_NONE, false, 1, 4, 4, false, false, LOADING_DONE, true, nullptr},
        {"limit passed", FORCESPAWN_FORCE, false, 1, 4, 5, false, false, LOADING_DONE, false, ""},
        {"no limit", FORCESPAWN_NONE, false, 1, 0, 20, false, false, LOADING_DONE, true, nullptr},
        {"telefrag", FORCESPAWN_NONE, false, 1, 0, 0, true, false, LOADING_DONE, false,
         "^3couldn't spawn from spawner because spawnpoint would telefrag\n"},
        {"telefrag forced", FORCESPAWN_FORCE, false, 1, 0, 0, true, false, LOADING_DONE, true, nullptr},
        {"telefrag while loading", FORCESPAWN_NONE, false, 1, 0, 0, true, false, LOADING_SAVEGAME, false,
         "^3couldn't spawn from spawner because spawnpoint would telefrag\n"},
        {"seen", FORCESPAWN_NONE, false, 1, 0, 0, false, true, LOADING_DONE, false,
         "^3couldn't spawn from spawner because player can see spawnpoint\n"},
        {"seen forced", FORCESPAWN_FORCE, false, 1, 0, 0, false, true, LOADING_DONE, true, nullptr},
        {"seen while a save loads", FORCESPAWN_NONE, false, 1, 0, 0, false, true, LOADING_SAVEGAME, true,
         nullptr},
        {"seen while the level loads", FORCESPAWN_NONE, false, 1, 0, 0, false, true, LOADING_LEVEL, true,
         nullptr},
    };
    for (const Case& c : cases)
    {
        ResetWorld();
        level.loading = c.loading;
        level.script_ai_limit = c.limit;
        Dvar_SetBool(ai_disableSpawn, c.disabled);
        // The spawn point is seen from (0, 0) across the open floor, and hidden behind a tall wall.
        Player(0, 0, 0);
        if (!c.inView)
            Box("wall", nullptr, 300, 0, 100, 100, 1);
        gentity_s* spawner = Spawner(600, 0, 0, c.count, {{"count", "x"}});
        for (int i = 0; i < c.othersInUse; ++i)
            MakeActor(i + 1, TEAM_AXIS, 1500, float(i * 40), 0);
        if (c.blockedBySoldier)
            LinkedActor(c.othersInUse + 1, 600, 0, 0);
        const int entitiesBefore = level.num_entities;
        const int actorsBefore = ActorsInUse();
        ClearPrintHistory();
        gentity_s* spawned = SpawnActor(spawner, 0, c.force, 1);
        EXPECT_EQ(spawned != nullptr, c.spawns) << c.what;
        EXPECT_EQ(ActorsInUse(), actorsBefore + (c.spawns ? 1 : 0)) << c.what;
        EXPECT_EQ(spawner->count, c.spawns ? c.count - 1 : c.count) << c.what;
        if (!c.spawns)
        {
            EXPECT_EQ(level.num_entities, entitiesBefore) << c.what;
            EXPECT_EQ(PrintHistory(), c.message) << c.what;
        }
    }
    Dvar_SetBool(ai_disableSpawn, false);
}

// The spawned actor: a copy of the spawner with the given target name and the spawner flag cleared; the
// spawner's positive count goes down, a negative one never does, and the spawner is notified.
TEST_F(ActorSpawnerTest, SpawnCopiesTheSpawnerAndNotifiesIt)
{
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"spawned\", guy); record(\"spawned\", guy, "
                  "guy.targetname, guy.script_noteworthy); } }\n",
                  {"watch"})[0];
    Player(0, 0, 0);
    Box("wall", nullptr, 300, 0, 100, 100, 1);
    gentity_s* spawner = Spawner(600, 0, 0, -1, {{"count", "-1"}});
    spawner->spawnflags = 1 | 4 | 16;
    G_SetConstString(&spawner->script_noteworthy, "squad");
    RunOn(spawner, watch);
    Scr_TestLog().clear();
    const unsigned int name = SL_GetString("newguy", 0, SV);
    gentity_s* guy = SpawnActor(spawner, name, FORCESPAWN_NONE, 0);
    SL_RemoveRefToString(SV, name);
    ASSERT_NE(guy, nullptr);
    ASSERT_NE(guy->actor, nullptr);
    EXPECT_EQ(guy->spawnflags, 4 | 16);
    EXPECT_EQ(guy->classname, spawner->classname);
    EXPECT_EQ(std::string(SL_ConvertToString(guy->targetname, SV)), "newguy");
    EXPECT_EQ(guy->r.currentOrigin[0], 600.0f);
    EXPECT_EQ(spawner->count, -1);
    Scr_IncTime(SV);
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>{"spawned ent " + std::to_string(guy->s.number) + " newguy squad"});

    // Without a target name the new actor has none, though the spawner has one.
    gentity_s* other = SpawnActor(spawner, 0, FORCESPAWN_FORCE, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->targetname, 0u);
}

// A map spawner without a "count" key makes one actor, then warns.
TEST_F(ActorSpawnerTest, DefaultCountSpawnsOnce)
{
    Player(0, 0, 0);
    gentity_s* spawner = Spawner(600, 0, 0, 0);
    EXPECT_NE(SpawnActor(spawner, 0, FORCESPAWN_FORCE, 0), nullptr);
    ClearPrintHistory();
    EXPECT_EQ(SpawnActor(spawner, 0, FORCESPAWN_FORCE, 0), nullptr);
    EXPECT_EQ(PrintHistory(), "^3Warning: SpawnActor( spawner ) failed due to 0 count.\n");
    gentity_s* none = Spawner(600, 0, 0, 0, {{"count", "0"}});
    EXPECT_EQ(SpawnActor(none, 0, FORCESPAWN_FORCE, 0), nullptr);
}

// With no free actor record SP_actor refuses and frees the copy.
TEST_F(ActorSpawnerTest, NoFreeActorIsRefused)
{
    Player(0, 0, 0);
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
        MakeActor(i, TEAM_AXIS, 1500, float(i * 40), 0);
    gentity_s* spawner = Spawner(600, 0, 0, 3, {{"count", "3"}});
    const int entities = level.num_entities;
    ClearPrintHistory();
    EXPECT_EQ(SpawnActor(spawner, 0, FORCESPAWN_FORCE, 0), nullptr);
    EXPECT_EQ(PrintHistory(), "Actor allocation failed\n"
                              "^3couldn't spawn from spawner because there are no free actors\n");
    EXPECT_EQ(spawner->count, 3);
    EXPECT_FALSE(g_entities[entities].r.inuse);
}

// Spawn flag 8 gives the new actor what is known of every sentient at once; with getEnemyInfo the actor
// takes, for each sentient, the latest record among the teammates who talk to it (the earliest of them
// on a tie).
TEST_F(ActorSpawnerTest, KnowledgeOfTheNewActor)
{
    Player(0, 0, 0);
    Box("wall", nullptr, 300, 0, 100, 100, 1);
    actor_s* mates[3] = {MakeActor(1, TEAM_NEUTRAL, 1500, 0, 0), MakeActor(2, TEAM_NEUTRAL, 1500, 40, 0),
                         MakeActor(3, TEAM_NEUTRAL, 1500, 80, 0)};
    actor_s* enemy = MakeActor(4, TEAM_AXIS, 1500, 120, 0);
    const int slotA = Slot(enemy->sentient);
    const int slotB = Slot(g_entities[0].sentient);
    struct Knowledge
    {
        int mate;
        int slot;
        int time;
        float x;
    };
    for (const Knowledge& k : std::vector<Knowledge>{{0, slotA, 500, 1},
                                                     {1, slotA, 700, 2},
                                                     {2, slotA, 700, 3},
                                                     {0, slotB, 600, 4},
                                                     {2, slotB, 900, 5}})
    {
        mates[k.mate]->sentientInfo[k.slot].lastKnownPosTime = k.time;
        mates[k.mate]->sentientInfo[k.slot].vLastKnownPos[0] = k.x;
    }
    mates[2]->talkToSpecies = 1 << AI_SPECIES_DOG; // tells humans nothing

    gentity_s* spawner = Spawner(600, 0, 0, -1, {{"count", "-1"}});
    gentity_s* guy = SpawnActor(spawner, 0, FORCESPAWN_NONE, 1);
    ASSERT_NE(guy, nullptr);
    const actor_s* a = guy->actor;
    EXPECT_EQ(a->sentientInfo[slotA].lastKnownPosTime, 700);
    EXPECT_EQ(a->sentientInfo[slotA].vLastKnownPos[0], 2.0f);
    EXPECT_EQ(a->sentientInfo[slotB].lastKnownPosTime, 600);
    EXPECT_EQ(a->sentientInfo[slotB].vLastKnownPos[0], 4.0f);

    // Each new actor steps off the spawn spot, which it would otherwise block for the next.
    const auto stepAside = [](gentity_s* ent, float y)
    {
        const float to[3] = {600, y, 0};
        G_SetOrigin(ent, to);
        SV_LinkEntity(ent);
    };
    stepAside(guy, 200);
    gentity_s* unaware = SpawnActor(spawner, 0, FORCESPAWN_NONE, 0);
    ASSERT_NE(unaware, nullptr);
    EXPECT_EQ(unaware->actor->sentientInfo[slotA].lastKnownPosTime, 0);
    stepAside(unaware, -200);

    spawner->spawnflags |= 8;
    gentity_s* perfect = SpawnActor(spawner, 0, FORCESPAWN_NONE, 0);
    ASSERT_NE(perfect, nullptr);
    EXPECT_EQ(perfect->actor->sentientInfo[slotA].lastKnownPosTime, level.time);
    EXPECT_EQ(perfect->actor->sentientInfo[slotA].vLastKnownPos[0], 1500.0f);
    EXPECT_EQ(perfect->actor->sentientInfo[slotB].lastKnownPosTime, level.time);
}

// Beyond 0.828 of the fog distance nothing is seen without a trace; within it, any one of the eleven points
// of the actor box in sight is enough.
TEST_F(ActorSpawnerTest, PointCouldSeeSpawn)
{
    const float eye[3] = {0, 0, 60};
    struct Case
    {
        const char* what;
        float fogDist;
        float spawnX;
        float wallHalf; // a wall across the line of sight at x = 100, as high as twice this; 0: none
        int seen;
    };
    const std::vector<Case> cases = {
        {"open", 0, 200, 0, 1},
        {"fogged at 1300 of 1000", 1000, 1300, 0, 0},
        {"clear at 1200 of 1000", 1000, 1200, 0, 1},
        {"top corners over a low wall", 0, 200, 31, 1},
        {"behind a tall wall", 0, 200, 45, 0},
    };
    for (const Case& c : cases)
    {
        ResetWorld();
        level.fFogOpaqueDistSqrd = c.fogDist ? c.fogDist * c.fogDist : FLT_MAX;
        if (c.wallHalf)
            Box("wall", nullptr, 100, 0, c.wallHalf, c.wallHalf, 1);
        const float spawn[3] = {c.spawnX, 0, 0};
        EXPECT_EQ(PointCouldSeeSpawn(eye, spawn, ENTITYNUM_NONE, ENTITYNUM_NONE), c.seen) << c.what;
    }
}

// At game start spawners drop to the floor, through movable blockers; one in solid stays, is announced
// and is sent to clients.
TEST_F(ActorSpawnerTest, DropToFloor)
{
    gentity_s* high = Spawner(0, 0, 50, 1);
    gentity_s* buried = Spawner(400, 0, -8, 1);
    gentity_s* overDoor = Spawner(800, 0, 100, 1);
    gentity_s* door = Box("door", nullptr, 800, 0, 20, 20, 1);
    door->flags |= 0x100;
    gentity_s* crate = Box("crate", nullptr, 0, 400, 20, 20, 1);
    gentity_s* overCrate = Spawner(0, 400, 100, 1);
    ClearPrintHistory();
    G_DropActorSpawnersToFloor();
    EXPECT_NEAR(high->r.currentOrigin[2], 0.0f, 0.25f);
    EXPECT_EQ(high->r.svFlags & 1, 1);
    EXPECT_EQ(buried->r.svFlags & 1, 0);
    EXPECT_EQ(buried->r.currentOrigin[0], 400.0f);
    EXPECT_NEAR(overDoor->r.currentOrigin[2], 0.0f, 0.25f);
    EXPECT_NEAR(overCrate->r.currentOrigin[2], 40.0f, 0.25f);
    EXPECT_EQ(door->r.contents, 1);
    EXPECT_EQ(crate->r.contents, 1);
    EXPECT_EQ(PrintHistory(), "^3Spawner at (400 0 -8) is in solid\n");
}
// The spawn methods: "dospawn" is refused in the player's view, "stalingradspawn" is not; each passes the
// target name and spawns once a server frame.
TEST_F(ActorSpawnerTest, ScriptSpawnMethods)
{
    const std::vector<int> f =
        LoadBodies({"guy = self dospawn(0, \"checked\"); record(isdefined(guy));",
                    "guy = self stalingradspawn(0, \"forced\"); record(guy.targetname); "
                    "again = self stalingradspawn(); record(isdefined(again));"});
    Player(0, 0, 0);
    gentity_s* spawner = Spawner(600, 0, 0, -1, {{"count", "-1"}});
    EXPECT_EQ(RunBody(spawner, f[0]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(RunBody(spawner, f[1]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"forced", "0"}));
    EXPECT_EQ(spawner->spawner.timestamp, level.time);
}
} // namespace
