// What the flames touch and what that does: close characters and friends, damage triggers that never stop
// a flame, direct hits gated by the damage interval, the timed burning ticks, and the client's wall and
// terrain fire.
#include "effects/flame_local.h"

#include "cgame/cg_main_services.h" // before the client world fixture, which sets its local client
#include "support/cg_arrays.h"
#include "support/cg_coll_world.h"
#include "tests/effects/fx_spawn_fixture.h"
#include "tests/game/g_script_fixture.h"

#include "ai/sentient_local.h"
#include "bgame/bg_fire.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "script/scr_memorytree.h"
#include "support/fx_defaults.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Builds and installs a single slab 4096 units wide whose top lies at height 0. The collision code
// gets a plain pointer while the caller owns the map, so the map has to stay alive until the
// collision world is shut down.
std::unique_ptr<CMB_Map> LoadFloor()
{
    CMB_Description d;
    const float mins[3] = {-2048.0f, -2048.0f, -16.0f};
    const float maxs[3] = {2048.0f, 2048.0f, 0.0f};
    CMB_AddBox(&d, mins, maxs);
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    CM_ClearWorld();
    return map;
}

// A level with a floor, the game's dvars and the flames started; one server stream owned by an entity.
class FlameServerTraceTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The dvars and commands of the base fixture are dropped and both systems started again,
        // before the game's own dvars are registered.
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        // The global points into the dvar system, so it is set after Dvar_Init and cleared in
        // TearDown before Dvar_Shutdown.
        com_sv_running = Dvar_RegisterBool("sv_running", true, 0x40, "");
        GScr_LoadConsts(); // the class names the traces compare, as a level start makes them
        map_ = LoadFloor();
        g_entities[ENTITYNUM_WORLD].s.number = ENTITYNUM_WORLD;
        Flame_Init();
        Flame_Init_DVars();
        table_ = {};
        table_.flameVar_collisionVolumeScale = 2.0f;
        owner_ = Body("script_model", 0.0f, 0.0f, 32.0f);
        // The stream is taken straight from the pool's array, not through the allocator, so just
        // the fields set here and in the tests are filled in. Its entityNum is what marks owner_
        // as the owner.
        stream_ = &g_flameServer.streams.items[0];
        stream_->flameVars = &table_;
        stream_->entityNum = owner_->s.number;
        item_ = {};
        item_.g.stream = stream_;
        item_.g.size.current = 10.0f; // reaches characters within 20
    }
    void TearDown() override
    {
        // The collision world goes first because it still refers to the map that the next line
        // destroys.
        CM_Shutdown();
        map_.reset();
        com_sv_running = nullptr;
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // A damageable box entity of the class, 16 units across, linked at the point.
    gentity_s* Body(const char* classname, float x, float y, float z)
    {
        gentity_s* ent = Spawn(classname);
        ent->takedamage = 1;
        // The health is high enough that no test here kills the body, so each loss can be read as
        // a plain difference.
        ent->health = 1000;
        ent->handler = EH_SCRIPT_MODEL;
        ent->r.contents = CONTENTS_SOLID;
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -8.0f;
            ent->r.maxs[i] = 8.0f;
        }
        const float origin[3] = {x, y, z};
        // Position, bounds and contents are set before linking, since the link files the entity in
        // the world by them. At height 32 the body's underside is at 24, clear of the floor.
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        return ent;
    }

    // Collects what one sweep reports: the trace itself, and the entity numbers of characters and
    // damage triggers noted on the way.
    struct Sweep
    {
        trace_t trace{};
        std::vector<int> characters;
        std::vector<int> triggers;
    };
    // The item swept from start to end past the entities given, on a world of no primitives.
    Sweep Trace(const float* start, const float* end, std::vector<int> ents)
    {
        // Both counts start at zero and are raised by the call. The lists hold 16 entries each,
        // well above the four entities that the largest test passes.
        Sweep out;
        unsigned short dynEnts[2][100] = {};
        const int dynEntsCount[2] = {0, 0};
        int characters[16];
        int charactersCount = 0;
        int triggers[16];
        int triggersCount = 0;
        const float box[3] = {8.0f, 8.0f, 8.0f};
        Flame_Server_Trace(&out.trace, &item_.g, start, box, box, end, nullptr, 0, dynEnts, dynEntsCount,
                           ents.data(), (int)ents.size(), characters, charactersCount, triggers,
                           triggersCount);
        // The plain arrays are uninitialised past their counts, so no more than the counted
        // entries are copied.
        out.characters.assign(characters, characters + charactersCount);
        out.triggers.assign(triggers, triggers + triggersCount);
        return out;
    }

    // Makes by hand the result of a sweep stopped halfway by the entity, so that impacts can be
    // tested without running a trace.
    trace_t HitOn(const gentity_s* ent) const
    {
        trace_t trace{};
        trace.fraction = 0.5f;
        trace.hitType = TRACE_HITTYPE_ENTITY;
        trace.hitId = (uint16_t)ent->s.number;
        return trace;
    }

    std::unique_ptr<CMB_Map> map_;
    flameTable table_{};
    gentity_s* owner_ = nullptr;
    flameStream_s* stream_ = nullptr;
    flameChunk_s item_{};
};

TEST_F(FlameServerTraceTest, CharactersNearTheFlameAreNotedButFriendsOnlyWithTeamDamage)
{
    // The sentients live on the stack while the entities last until TearDown, so the pointers are
    // cleared at the end of the test.
    sentient_s ownerSentient{};
    ownerSentient.eTeam = TEAM_ALLIES;
    sentient_s friendSentient{};
    friendSentient.eTeam = TEAM_ALLIES;
    sentient_s enemySentient{};
    enemySentient.eTeam = TEAM_AXIS;
    owner_->sentient = &ownerSentient;
    // Friend and enemy stand 10 units to either side of the sweep's end, inside the reach of 20.
    // The distant one, 300 away, shares the enemy's team and so can be left out for its distance
    // alone.
    gentity_s* buddy = Body("script_model", 100.0f, 10.0f, 32.0f);
    buddy->sentient = &friendSentient;
    gentity_s* enemy = Body("script_model", 100.0f, -10.0f, 32.0f);
    enemy->sentient = &enemySentient;
    gentity_s* distant = Body("script_model", 100.0f, 300.0f, 32.0f);
    distant->sentient = &enemySentient;
    const float start[3] = {0.0f, 0.0f, 32.0f};
    const float end[3] = {100.0f, 0.0f, 32.0f};
    // The owner is among the candidates too, and must be missing from both results, even with team
    // damage on. The expected lists follow the order given here.
    const std::vector<int> ents = {owner_->s.number, buddy->s.number, enemy->s.number, distant->s.number};

    struct Case
    {
        bool teamDamage;
        std::vector<int> characters;
    };
    for (const Case& c : {Case{false, {enemy->s.number}}, Case{true, {buddy->s.number, enemy->s.number}}})
    {
        SCOPED_TRACE(c.teamDamage);
        Dvar_SetBoolByName("flame_team_damage", c.teamDamage);
        const Sweep sweep = Trace(start, end, ents);
        EXPECT_EQ(sweep.characters, c.characters);
        EXPECT_EQ(sweep.trace.fraction, 1.0f); // characters never stop a flame
    }
    owner_->sentient = nullptr;
    buddy->sentient = enemy->sentient = distant->sentient = nullptr;
}

TEST_F(FlameServerTraceTest, ADamageTriggerIsNotedWhereASolidEntityStopsTheFlame)
{
    struct Case
    {
        const char* classname;
        bool stops;
        bool noted;
    };
    for (const Case& c : {Case{"trigger_damage", false, true}, Case{"script_model", true, false}})
    {
        SCOPED_TRACE(c.classname);
        // Both rows use the same solid box in the middle of the path, so the class name alone
        // decides between being noted and stopping the flame.
        gentity_s* ent = Body(c.classname, 50.0f, 0.0f, 32.0f);
        const float start[3] = {0.0f, 0.0f, 32.0f};
        const float end[3] = {100.0f, 0.0f, 32.0f};
        const Sweep sweep = Trace(start, end, {ent->s.number});
        EXPECT_EQ(sweep.trace.fraction < 1.0f, c.stops);
        EXPECT_EQ(sweep.triggers, c.noted ? std::vector<int>{ent->s.number} : std::vector<int>{});
        // The body is removed so that the next row's body stands alone at this point.
        G_FreeEntity(ent);
    }
}

TEST_F(FlameServerTraceTest, ADirectHitBurnsAtMostOncePerIntervalAndNeverTheOwner)
{
    stream_->damage = 20;
    stream_->damageInterval = 300.0f;
    stream_->damageDuration = 300.0f;
    gentity_s* target = Body("script_model", 100.0f, 0.0f, 32.0f);
    struct Step
    {
        int time;
        int targetLoss;
    };
    // The hit at 1000 opens a 300 ms interval that still blocks 1299 but not 1300. That second hit
    // blocks until 1600, so the one at 1650 burns again: three hits of 20 in five steps.
    for (const Step& s : {Step{1000, 20}, Step{1200, 0}, Step{1299, 0}, Step{1300, 20}, Step{1650, 20}})
    {
        SCOPED_TRACE(s.time);
        // The gate compares against the level clock, so the clock has to move before the hits are
        // processed.
        level.time = s.time;
        const int before = target->health;
        const int ownerBefore = owner_->health;
        // Owner and target take the same hit in every step. The owner must lose no health and must
        // not even have a slot opened.
        for (gentity_s* hit : {target, owner_})
        {
            trace_t trace = HitOn(hit);
            Flame_Impact_Process(true, &item_.g, &trace, nullptr, 0);
        }
        EXPECT_EQ(before - target->health, s.targetLoss);
        EXPECT_EQ(owner_->health, ownerBefore);
        EXPECT_EQ(owner_->flame_timed_damage[0].start_timestamp, 0);
    }
    // The slot only gates the hits: it carries no damage of its own.
    EXPECT_EQ(target->flame_timed_damage[0].damage, 0);
    // The last hit landed at 1650, and the interval and duration are both 300 here, which gives
    // 1950.
    EXPECT_EQ(target->flame_timed_damage[0].end_timestamp, 1950);
}

TEST_F(FlameServerTraceTest, ABurningSlotTicksOnePointLessEachTimeAndIsFreedPastItsWindow)
{
    gentity_s* target = Body("script_model", 100.0f, 0.0f, 32.0f);
    flame_timed_damage_t& slot = target->flame_timed_damage[2];
    // The slot holds damage 10, a window of 350 ms and an interval of 100 ms, starting at 1000.
    // Using index 2 with the slots before it empty shows that the search doesn't end at the first
    // free slot.
    slot = {owner_, 10, 350.0f, 100.0f, 1000, 0, 0};
    struct Step
    {
        int time;
        int loss;
        bool freed;
    };
    // The damage drops by one before each tick, so 10 deals 9 at 1100, then 8 and 7. At 1400 the
    // window, which ended at 1350, is over, yet the due tick of 6 still lands before the slot is
    // freed.
    for (const Step& s : {Step{1050, 0, false}, Step{1100, 9, false}, Step{1200, 8, false},
                          Step{1300, 7, false}, Step{1400, 6, true}, Step{1500, 0, true}})
    {
        SCOPED_TRACE(s.time);
        level.time = s.time;
        const int before = target->health;
        SV_Flame_Apply_Damage(target);
        EXPECT_EQ(before - target->health, s.loss);
        // A start time of zero is the mark of a free slot.
        EXPECT_EQ(slot.start_timestamp == 0, s.freed);
    }
    // Freeing leaves the attacker in place, so a set attacker doesn't mean that the slot is in
    // use.
    EXPECT_EQ(slot.attacker, owner_);
}

TEST_F(FlameServerTraceTest, AnIntervalUnderAMillisecondStillEndsItsWindow)
{
    gentity_s* target = Body("script_model", 100.0f, 0.0f, 32.0f);
    flame_timed_damage_t& slot = target->flame_timed_damage[1];
    // The interval is 0 and the window runs from 1000 to 1005. Time that advanced by the bare
    // interval would never reach the end, so the call must both return and free the slot at 1010.
    slot = {owner_, 3, 5.0f, 0.0f, 1000, 0, 0};
    level.time = 1010;
    SV_Flame_Apply_Damage(target);
    EXPECT_EQ(slot.start_timestamp, 0);
}

// The client's sweep past client entities on a floor; entity 1 owns the stream.
class FlameClientTraceTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        map_ = LoadFloor();
        cgArray = arrays_.cg.get();
        StartClientCollWorld();
        Flame_Init();
        Flame_Init_DVars();
        table_.flameVar_collisionVolumeScale = 2.0f;
        // As on the server, the first pool item is used directly. The owner is known by number
        // alone and needs no entity unless a test places one.
        stream_ = &g_flameClient.streams.items[0];
        stream_->flameVars = &table_;
        stream_->entityNum = kOwner;
        item_.g.stream = stream_;
        item_.g.size.current = 10.0f;
    }
    void TearDown() override
    {
        // The recorded bodies and the map are handed over together for release. The global client
        // pointer is cleared afterwards, because arrays_ goes away with the fixture.
        StopClientCollWorld(dobjs_, map_);
        cgArray = nullptr;
        DvarTest::TearDown();
    }

    // An entity of the type standing at the point, with an animated body when modelled.
    void Place(int n, int eType, float x, float y, bool modelled)
    {
        centity_s& cent = arrays_.entities[n];
        cent.nextState.number = n;
        // The type is written to both the snapshot state and the pose, so that the two agree
        // whichever one is read.
        cent.nextState.eType = eType;
        cent.pose.eType = (uint8_t)eType;
        cent.pose.origin[0] = x;
        cent.pose.origin[1] = y;
        cent.pose.origin[2] = 0.0f;
        if (modelled)
        {
            // The body is created under the entity's own number. A failed ASSERT returns from this
            // helper, so just the bodies that exist are recorded for teardown.
            ASSERT_NE(Com_ClientDObjCreate(body_.List(), 1, nullptr, n, 0), nullptr);
            dobjs_.push_back(n);
        }
    }

    static constexpr int kOwner = 1;
    CgArrays arrays_;
    std::unique_ptr<CMB_Map> map_;
    OneBoneModel body_{"body", 0, 0};
    std::vector<int> dobjs_;
    flameTable table_{};
    flameStream_s* stream_ = nullptr;
    flameChunk_s item_{};
};

TEST_F(FlameClientTraceTest, EveryModelledCharacterButTheOwnerIsNotedWhateverItsTeam)
{
    // With this setting the server leaves out friends; the client's result must not depend on it.
    Dvar_SetBoolByName("flame_team_damage", false);
    // The owner stands close to the end of the sweep and has a body, so ownership is the one
    // reason to leave it out.
    Place(kOwner, ET_PLAYER, 90.0f, 0.0f, true);
    Place(2, ET_ACTOR, 100.0f, 10.0f, true);   // a friend as much as a foe: the client has no teams
    Place(3, ET_ACTOR, 100.0f, 300.0f, true);  // out of reach
    // This entity stands exactly at the sweep's end in x and y, so the missing body rules it out
    // and not the distance.
    Place(4, ET_GENERAL, 100.0f, 0.0f, false); // no body at all
    const float start[3] = {0.0f, 0.0f, 32.0f};
    const float end[3] = {100.0f, 0.0f, 32.0f};
    int ents[] = {kOwner, 2, 3, 4};
    unsigned short dynEnts[2][100] = {};
    const int dynEntsCount[2] = {0, 0};
    int characters[16];
    int charactersCount = 0;
    trace_t trace{};
    const float box[3] = {8.0f, 8.0f, 8.0f};
    Flame_Client_Trace(&trace, &item_.g, start, box, box, end, nullptr, 0, dynEnts, dynEntsCount, ents, 4,
                       characters, charactersCount);
    EXPECT_EQ(std::vector<int>(characters, characters + charactersCount), std::vector<int>{2});
    EXPECT_EQ(trace.fraction, 1.0f);
}

// The client's impacts on a floor with the fire grid over it.
class FlameClientImpactTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        map_ = LoadFloor();
        MT_Init(SCRIPTINSTANCE_SERVER);
        BG_Flame_RegisterDvars();
        DB_ResetRegistryForTest();
        FxDefaults_Add();
        // The fire grid is started after the floor, its dvars and the default effects are in
        // place, and is shut down first in TearDown.
        BG_InitFire();
        Flame_Init();
        stream_ = &g_flameClient.streams.items[0];
        stream_->flameVars = &table_;
        item_.g.stream = stream_;
        // The item hangs 2 units above the floor, so a terrain fire has ground right beneath it.
        const float origin[3] = {30.0f, 40.0f, 2.0f};
        std::memcpy(item_.g.phys.origin, origin, sizeof(origin));
    }
    void TearDown() override
    {
        BG_ShutdownFire();
        DB_ResetRegistryForTest();
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        FxSpawnFixture::TearDown();
    }

    // Counts the active cells that are in use; a cell is free when its index equals
    // FIRE_CELL_FREE.
    static int Burning()
    {
        int n = 0;
        for (const _fm_activecell& fire : gFireActiveCells)
            n += fire.index != FIRE_CELL_FREE;
        return n;
    }

    std::unique_ptr<CMB_Map> map_;
    flameTable table_{};
    flameStream_s* stream_ = nullptr;
    flameChunk_s item_{};
};

TEST_F(FlameClientImpactTest, FloorsCatchTerrainFireWallsWallFireAndWaterNothing)
{
    // A time far in the past that a wall fire overwrites when it spawns, so any other value
    // afterwards means that one did.
    constexpr int kNotYet = -1000000;
    struct Case
    {
        const char* name;
        float normal[3];
        int surfaceFlags;
        float fraction;
        bool terrain;
        bool wall;
    };
    // An upward normal selects terrain fire and a sideways one wall fire. The surface flags of the
    // water rows suppress both, and a fraction of 0 starts nothing even on a dry floor.
    const Case cases[] = {
        {"floor", {0.0f, 0.0f, 1.0f}, 0, 0.5f, true, false},
        {"wall", {1.0f, 0.0f, 0.0f}, 0, 0.5f, false, true},
        {"water floor", {0.0f, 0.0f, 1.0f}, 0x01400000, 0.5f, false, false},
        {"water wall", {1.0f, 0.0f, 0.0f}, 0x01400000, 0.5f, false, false},
        {"close notice", {0.0f, 0.0f, 1.0f}, 0, 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The grid and the spawn time are both reset for each row, or a fire from the floor row
        // would count in the rows after it.
        BG_ResetFire();
        gLastBurnParticleSpawnTime = kNotYet;
        trace_t trace{};
        trace.fraction = c.fraction;
        trace.surfaceFlags = c.surfaceFlags;
        trace.hitType = TRACE_HITTYPE_ENTITY;
        trace.hitId = ENTITYNUM_WORLD;
        for (int i = 0; i < 3; ++i)
            trace.normal[i] = c.normal[i];
        Flame_Impact_Process(false, &item_.g, &trace, nullptr, 0);
        // Each row checks both kinds of fire, so a floor that also lit a wall fire would fail as
        // well.
        EXPECT_EQ(Burning() > 0, c.terrain);
        EXPECT_EQ(gLastBurnParticleSpawnTime != kNotYet, c.wall);
    }
}
} // namespace
