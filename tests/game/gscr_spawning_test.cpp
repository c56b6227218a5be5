// Script spawning: entities, turrets, vehicles and actors from spawners, the spawn count between
// snapshots that oktospawn answers from, and the origin range the network can carry.
#include "gscr_entity_fixture.h"

#include "game_script/game_script.h"
#include "game_script/gscr_spawning.h"
#include "script/scr_error.h"
#include "script/scr_variable.h"

#include "bgame/bg_weapons_def.h"
#include "support/fastfile_support.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The tests share the global records of message sizes and recent spawns that oktospawn answers
// from. Both are emptied once the base fixture is up and again before it comes down, so models
// spawned by one test cannot turn another's answer to 0. Scripts run against this state, and
// results are read from the script log and the print history.
class GScrSpawningTest : public GScrEntityTest
{
  protected:
    void SetUp() override
    {
        GScrEntityTest::SetUp();
        Reset_MessageTracker();
        Reset_SpawnTrackBuffer();
    }

    void TearDown() override
    {
        Reset_MessageTracker();
        Reset_SpawnTrackBuffer();
        GScrEntityTest::TearDown();
    }

    // Makes a spawner that dospawn accepts. A count of 0 gives one that refuses. The timestamp
    // holds the level time of the last spawn, and -1 matches no frame the tests run, so the first
    // spawn is never mistaken for a second one in the same frame.
    static gentity_s* Spawner(const char* targetname, int count)
    {
        gentity_s* spawner = Spawn("actor_spawner_test", targetname);
        spawner->s.eType = ET_ACTOR_SPAWNER;
        spawner->count = count;
        spawner->spawner.timestamp = -1;
        return spawner;
    }
};

// Vehicle types that need no model bones (a spawn always looks the default one up), and the vehicle
// table as a level start leaves it.
void LoadBonelessVehicles()
{
    static const char text[] = "VEHICLEFILE\\type\\artillery";
    static RawFile files[] = {{"vehicles/t34", static_cast<int>(sizeof(text) - 1), text},
                              {"vehicles/defaultvehicle", static_cast<int>(sizeof(text) - 1), text}};
    FFZone zone;
    // The zone keeps the address of each file, so the loop variable has to be a reference: the
    // address of a copy would dangle before the zone is written.
    for (RawFile& file : files)
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &file}});
    // The zone comes first, because the vehicle types parsed below are read from the raw files it
    // brings in.
    FF_LoadZoneBytes(FF_WriteZone(zone), "vehicles");
    const CaughtComError error = CatchComError(
        []
        {
            G_ParseScrVehicleInfo();
            G_InitScrVehicles();
        });
    // A fatal assertion leaves only the function it stands in, so a test that calls this helper
    // runs on after a failure here.
    ASSERT_FALSE(error.raised) << error.message;
}

// Walks the whole entity table instead of taking a pointer, since the vehicles are spawned by
// scripts and the tests hold no handle to them.
void FreeVehicles()
{
    for (gentity_s& e : g_entities)
    {
        if (e.r.inuse && e.scr_vehicle)
            G_FreeVehicle(&e);
    }
}

TEST_F(GScrSpawningTest, OkToSpawnWeighsTheLastSnapshotAndTheSpawnsSinceIt)
{
    // The rows sit on both sides of the limit. With an empty snapshot three models pass and a
    // fourth does not. At 649 bytes three still pass, at 650 they fail. A 750 byte snapshot passes
    // alone but leaves no room for a single model.
    struct Case
    {
        unsigned int snapBytes;
        int models;  // spawn("script_model") calls
        int origins; // spawn("script_origin") calls, never counted
        const char* ok;
    };
    const Case cases[] = {
        {0, 0, 6, "1"},   {0, 3, 0, "1"},   {0, 4, 0, "0"},   {750, 0, 0, "1"},
        {750, 1, 0, "0"}, {649, 3, 2, "1"}, {650, 3, 0, "0"},
    };
    const std::vector<int> f = LoadLevel("model() { spawn(\"script_model\", (0, 0, 0)); }\n"
                                         "origin() { spawn(\"script_origin\", (0, 0, 0)); }\n"
                                         "ok() { record(oktospawn()); }\n",
                                         {"model", "origin", "ok"});
    for (const Case& c : cases)
    {
        // Entities of earlier rows are not freed, only the records are reset. The fourth row
        // therefore answers 1 although the first three left seven models standing: what counts is
        // spawns since the snapshot, not entities alive.
        Reset_MessageTracker();
        Reset_SpawnTrackBuffer();
        // The full size goes in the middle so that keeping the first or the last message would
        // show. For 650 bytes the calls are 325, 650 and 216, and taking 216 would let the three
        // models of that row through.
        TrackMessage(c.snapBytes / 2);
        TrackMessage(c.snapBytes);
        TrackMessage(c.snapBytes / 3); // the largest message of the frame counts
        // Reported after the messages and before the spawns, so the row's models are the ones made
        // since its snapshot.
        ReportSpawnBuffer(100000);
        for (int i = 0; i < c.models; ++i)
            RunOn(&g_entities[0], f[0]);
        for (int i = 0; i < c.origins; ++i)
            RunOn(&g_entities[0], f[1]);
        // RunOn adds to the log without clearing it, so the answers of earlier rows would pile up
        // in front of this one.
        Scr_TestLog().clear();
        RunOn(&g_entities[0], f[2]);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.ok})
            << c.snapBytes << " bytes, " << c.models << " models, " << c.origins << " origins";
    }
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
}

TEST_F(GScrSpawningTest, SpawnSetsClassOriginAndFlagsOrRaisesItsErrors)
{
    struct Case
    {
        const char* call;
        const char* logged; // null: the call raises
        const char* error;  // text the console shows for a raised call
    };
    // The bounds themselves are accepted: -131072 on y and 65536 on z spawn, while -65537 on z
    // raises. Height has half the range of the other axes, which is why 80000 is refused as a z
    // value for the vehicle. Turrets are reported as an entity, vehicles as a vehicle.
    const Case cases[] = {
        {"spawn(\"script_origin\", (1, 2, 3), 5)", "script_origin (1, 2, 3) 5", nullptr},
        {"spawn(\"script_origin\", (4, 5, 6))", "script_origin (4, 5, 6) 0", nullptr},
        {"spawn(\"script_origin\", (131000, -131072, 65536))", "script_origin (131000, -131072, 65536) 0",
         nullptr},
        {"spawn(\"script_origin\", (140000, 0, 0))", nullptr,
         "Trying to spawn entity at position (140000.00, 0.00, 0.00) will place it outside of map ranges "
         "that can be sent across the network."},
        {"spawn(\"script_origin\", (0, 0, -65537))", nullptr,
         "Trying to spawn entity at position (0.00, 0.00, "},
        {"spawn(\"nonesuch\", (0, 0, 0))", nullptr, "unable to spawn \"nonesuch\" entity"},
        {"spawnturret(\"misc_turret\", (7, 8, 9), \"mg42\")", "misc_turret (7, 8, 9) 0", nullptr},
        {"spawnturret(\"misc_turret\", (0, -140000, 0), \"mg42\")", nullptr,
         "Trying to spawn entity at position (0.00, -140000.00, 0.00)"},
        {"spawnvehicle(\"\", \"tank1\", \"t34\", (0, 0, 80000), (0, 90, 0))", nullptr,
         "Trying to spawn vehicle at position (0.00, 0.00, 80000.00)"},
    };
    std::vector<std::string> statements;
    // Calls expected to succeed are wrapped in show(), which records the new entity's fields.
    // Calls expected to raise run bare, as there is no entity to show.
    for (const Case& c : cases)
        statements.push_back(c.logged ? std::string("show(") + c.call + ")" : c.call);
    const std::vector<int> f =
        LoadStatements(statements, "show(e) { record(e.classname, e.origin, e.spawnflags); }\n");
    // The turret's weapon as the level's zone holds it, spawned while the level starts.
    WeaponDef mg42{};
    // The scripts ask for the gun by this name, so it has to match the string in the calls. Index
    // 1 is made both the filled slot and the last one in use, which puts the gun inside the
    // searched range.
    mg42.szInternalName = "mg42";
    mg42.weapClass = WEAPCLASS_TURRET;
    WeaponDef* const savedDef = bg_weaponDefs[1];
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    bg_weaponDefs[1] = &mg42;
    bg_lastParsedWeaponIndex = 1;
    level.initializing = 1;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const std::vector<std::string> errors = Run(&g_entities[0], f[i]);
        if (c.logged)
        {
            EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.logged}) << c.call;
            EXPECT_TRUE(errors.empty()) << c.call << PrintHistory();
        }
        else
        {
            // Fatal, because the next line reads the first error and there may be none.
            ASSERT_EQ(errors.size(), 1u) << c.call << PrintHistory();
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test and the table may give just the opening of a long message.
            EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.call << PrintHistory();
        }
    }
    bg_weaponDefs[1] = savedDef;
    bg_lastParsedWeaponIndex = savedLast;
    level.initializing = 0;
}

// The console cuts long error lines: the message is read as the error leaves the builtin.
std::string g_caughtError;

// Wraps a builtin so that its full error text is kept. The builtin is a template argument, not a
// parameter, because the builtin table takes plain functions without arguments. The exception is
// thrown on, so the script engine still ends the call and reports the error as usual.
template <void (*Builtin)()> void CatchingError()
{
    try
    {
        Builtin();
    }
    catch (const ScrErrorUnwind&)
    {
        g_caughtError = gScrVarPub[SCRIPTINSTANCE_SERVER].error_message;
        throw;
    }
}

// Raises the range error with small sizes to show how the bounds follow from them. Sizes 4 and 3
// give 8 and 4, half of 2^4 and half of 2^3. The usual bounds, 131072 and 65536, are half of 2^18
// and 2^17 in the same way.
void NarrowRangeError()
{
    float origin[3];
    Scr_GetVector(0, origin, SCRIPTINSTANCE_SERVER);
    NetworkOriginError("vehicle", origin, 4, 3);
}

TEST_F(GScrSpawningTest, TheNetworkRangeErrorGivesTheBoundsAroundTheMapCentre)
{
    // Both names have to be in the builtin table before the script that calls them is loaded.
    GScrTest_Builtins().push_back({"spawncaught", CatchingError<GScr_Spawn>});
    GScrTest_Builtins().push_back({"narrowerror", CatchingError<NarrowRangeError>});
    const std::vector<int> f =
        LoadStatements({"spawncaught(\"script_origin\", (140000, 0, 0))", "narrowerror((9, 0, 0))"});
    g_caughtError.clear();
    Run(&g_entities[0], f[0]);
    EXPECT_EQ(
        g_caughtError,
        "Trying to spawn entity at position (140000.00, 0.00, 0.00) will place it outside of map ranges "
        "that can be sent across the network.\n Which given a map center (0.00, 0.00, 0.00) should be "
        "between (-131072.00, -131072.00, -65536.00) to (131072.00, 131072.00, 65536.00)\n");
    // Emptied again so that the first call's text cannot stand in for the second's: a wrapper that
    // caught nothing leaves an empty string, and the comparison fails.
    g_caughtError.clear();
    Run(&g_entities[0], f[1]);
    EXPECT_EQ(g_caughtError,
              "Trying to spawn vehicle at position (9.00, 0.00, 0.00) will place it outside of "
              "map ranges that can be sent across the network.\n Which given a map center (0.00, "
              "0.00, 0.00) should be between (-8.00, -8.00, -4.00) to (8.00, 8.00, 4.00)\n");
}

TEST_F(GScrSpawningTest, SpawnVehicleNamesAndPlacesAScriptVehicle)
{
    LoadBonelessVehicles();
    // The last value recorded is oktospawn. One vehicle with no snapshot bytes tracked stays under
    // the limit, so it answers 1.
    RunLevel("main() { v = spawnvehicle(\"\", \"tank1\", \"t34\", (1, 2, 3), (0, 90, 0));\n"
             "record(v.classname, v.targetname, v.origin, v.angles, oktospawn()); }\n",
             &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"script_vehicle tank1 (1, 2, 3) (0, 90, 0) 1"})
        << PrintHistory();
    FreeVehicles();
}

TEST_F(GScrSpawningTest, VehiclesArePrecachedOnlyDuringLevelStartAndCountedWhileInUse)
{
    LoadBonelessVehicles();
    const std::vector<int> f =
        LoadLevel("pre() { precachevehicle(\"t34\"); record(\"done\"); }\n"
                  "spawn() { spawnvehicle(\"\", \"v\", \"t34\", (0, 0, 0), (0, 0, 0)); }\n"
                  "count() { record(getnumvehicles()); }\n",
                  {"pre", "spawn", "count"});
    // Loading the level may leave output of its own, and the comparisons below expect the complete
    // log and error list.
    Scr_TestLog().clear();
    ClearPrintHistory();
    level.initializing = 1;
    RunOn(&g_entities[0], f[0]);
    // Counted between the precache and the spawns: it answers 0, so a precached type is not a
    // vehicle in use. After two spawns the same function answers 2.
    RunOn(&g_entities[0], f[2]);
    RunOn(&g_entities[0], f[1]);
    RunOn(&g_entities[0], f[1]);
    RunOn(&g_entities[0], f[2]);
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    level.initializing = 0;
    RunOn(&g_entities[0], f[0]);
    // The late call ends with its error; the thread goes on, as after any builtin's error.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"done", "0", "2", "done"}));
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>{
                  "precacheVehicle must be called before any wait statements in the level script\n"});
    FreeVehicles();
}

TEST_F(GScrSpawningTest, TurretBuiltinsAnswerSlotsAndPrecacheOnlyDuringLevelStart)
{
    const std::vector<int> f = LoadLevel(
        "can() { record(canspawnturret()); }\npre() { precacheturret(\"mg42\"); record(\"done\"); }\n",
        {"can", "pre"});
    Scr_TestLog().clear();
    ClearPrintHistory();
    // The turret's weapon as the level's zone holds it.
    WeaponDef mg42{};
    mg42.szInternalName = "mg42";
    // The slot is about to hold the address of a local, so the old pointer and index are saved and
    // put back before the test ends. Left in place, the table would point into a dead stack frame.
    WeaponDef* const savedDef = bg_weaponDefs[1];
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    bg_weaponDefs[1] = &mg42;
    bg_lastParsedWeaponIndex = 1;
    level.initializing = 1;
    RunOn(&g_entities[0], f[0]);
    RunOn(&g_entities[0], f[1]);
    bg_weaponDefs[1] = savedDef;
    bg_lastParsedWeaponIndex = savedLast;
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    level.initializing = 0;
    // The gun is already out of the weapon table here, yet the only error is the one about timing:
    // the late call is refused before the missing weapon matters.
    RunOn(&g_entities[0], f[1]);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1", "done", "done"}));
    EXPECT_EQ(RuntimeErrors(),
              std::vector<std::string>{
                  "precacheTurret must be called before any wait statements in the level script\n"});
}

TEST_F(GScrSpawningTest, DoSpawnSpawnsOncePerSpawnerAndFrameAndOnlyFromActorSpawners)
{
    gentity_s* spawner = Spawner("squad", 5);
    gentity_s* spent = Spawner("empty", 0);
    gentity_s* trigger = Spawn("trigger_multiple", "door_trigger");
    // The origin is set only for the error text, which prints it without commas as (10 20 30).
    G_SetOrigin(trigger, (const float[3]){10, 20, 30});
    gentity_s* unnamed = Spawn("trigger_radius");
    // The first function spawns twice in one frame. The first call returns an actor that carries
    // the name passed in and the spawner's classname, the second returns undefined because the
    // timestamp already equals level.time.
    const std::vector<int> f = LoadLevel("one() { a = self dospawn(0, \"first\"); b = self dospawn();\n"
                                         "record(b, a.targetname, a.classname); }\n"
                                         "forced() { a = self stalingradspawn(1); record(a.classname); }\n"
                                         "spawn() { self dospawn(); }\n"
                                         "none() { record(self dospawn()); }\n",
                                         {"one", "forced", "spawn", "none"});
    Scr_TestLog().clear();
    ClearPrintHistory();
    RunOn(spawner, f[0]);
    EXPECT_EQ(spawner->spawner.timestamp, level.time);
    level.time += 50; // the next frame allows the next spawn
    RunOn(spawner, f[1]);
    RunOn(spent, f[3]); // a refused spawn returns nothing and leaves the timestamp
    EXPECT_EQ(spent->spawner.timestamp, -1);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"undefined first actor_spawner_test",
                                                       "actor_spawner_test", "undefined"}));
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();

    Scr_TestLog().clear();
    RunOn(trigger, f[2]);
    RunOn(unnamed, f[2]);
    // Both errors are counted together, one per wrong entity. The text is then looked up in the
    // print history, because it runs over two lines.
    EXPECT_EQ(RuntimeErrors().size(), 2u);
    EXPECT_NE(
        PrintHistory().find("dospawn can only be called on actor spawners\nattempted to call dospawn on "
                            "entity with name 'door_trigger' of type 'trigger_multiple' at (10 20 30)\n"),
        std::string::npos)
        << PrintHistory();
    EXPECT_NE(PrintHistory().find("name '<unnamed>' of type 'trigger_radius'"), std::string::npos);
}

TEST_F(GScrSpawningTest, SpawnsFromSpawnersCountTowardTheSnapshot)
{
    gentity_s* spawner = Spawner("squad", 9);
    const std::vector<int> f =
        LoadLevel("go() { self dospawn(); }\nok() { record(oktospawn()); }\n", {"go", "ok"});
    Scr_TestLog().clear();
    // Each round asks first and spawns after, so the four answers of 1 are given with 0 to 3
    // spawns behind them and the final call sees 4. Time moves on because a spawner gives one
    // actor a frame. No snapshot is reported meanwhile, so the count keeps growing across frames.
    // A spawner count of 9 cannot run out first.
    for (int i = 0; i < 4; ++i)
    {
        RunOn(spawner, f[1]);
        RunOn(spawner, f[0]);
        level.time += 50;
    }
    RunOn(spawner, f[1]);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1", "1", "1", "1", "0"}));
}
} // namespace
