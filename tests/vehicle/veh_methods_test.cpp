// The vehicle script methods and fields, called from level scripts on spawned vehicles: what each stores
// in the record or answers, its refusals with their texts, speed setting, compass types, plane goals and
// rolls, the firing of quad barrels, and the fields scripts may only read.
#include "veh_fixture.h"

#include "tests/game/g_script_fixture.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/surface_types.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_hitloc.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "platform/wii_aim.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "vehicle/veh_scr_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Check = std::function<void(gentity_s*, scr_vehicle_s*)>;

// Compares three floats one by one within 0.001, since rotated and path positions carry rounding
// that an exact comparison would reject. The text in `what` names the vector in a failure,
// followed by the index of the component that differs.
void ExpectVec(const float* got, std::array<float, 3> want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " component " << i;
}

// "ent"(n): entity n, for scripts to pass entities the test made.
void PushEnt()
{
    // The number is used as an index just as the script gives it, with no range check. The tests
    // therefore make their entities first and splice the resulting numbers into the script text
    // before it is compiled.
    Scr_AddEntity(&g_entities[Scr_GetInt(0, SCRIPTINSTANCE_SERVER)]);
}

// One call (or a few statements) on a fresh vehicle of a kind: the record before, what the script logs
// and the errors it raises, and the record after.
struct MethodCase
{
    // Shown with every failure of the case through SCOPED_TRACE, so it should tell cases of the
    // same method apart.
    const char* what;
    // Passed to Make, which uses it both as the name of the vehicle file and as the key to the
    // model.
    const char* kind; // "jeep" (4 wheel), "tank", "heli", "plane", "quad" (a quad-barrel tank)
    std::string body; // statements run with self the vehicle
    // The complete list of runtime errors in the order they are raised, compared exactly,
    // including a trailing newline where the message has one. Left empty, it demands that the body
    // raises none.
    std::vector<std::string> errors = {};
    // One entry for each call of `record`, its arguments joined by single spaces: record(a, b)
    // with 88 and 5 gives "88 5", while two separate calls give two entries.
    std::vector<std::string> log = {};
    // Runs after the vehicle is made and before the script, to put the record in a state that
    // scripts cannot easily reach or to plant values that the call must overwrite or leave alone.
    Check prepare = nullptr;
    // Runs after the errors and the log are compared and before the vehicle is freed. The print
    // history still holds what this run printed, so a check may search it for warnings.
    Check check = nullptr;
};

// Adds to the vehicle fixture the kinds of vehicle, the weapons and the script functions these
// tests need. LoadBodies compiles script text into function handles, Run executes one of them on
// an entity and returns its errors, and RunCases drives both over a table of cases. Tests that
// need several calls on the same vehicle use LoadBodies, Make and Run directly.
class VehMethodsTest : public VehicleTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before anything here and torn down after everything here, so
        // the additions below live entirely inside its lifetime.
        VehicleTest::SetUp();
        // Vehicle files are one string of keys and values separated by backslashes after the
        // VEHICLEFILE mark. The name given first is the kind that Make later asks for.
        extra_.File("plane", "VEHICLEFILE\\type\\plane");
        extra_.File("car", "VEHICLEFILE\\type\\4 wheel\\isDrivable\\1\\numberOfSeats\\1\\animSet\\car_anims");
        VehicleTagList car = VehicleZone::FourWheelTags(60, 40);
        // The car gets a driver's tag besides its wheels, to go with its one seat and its
        // animation set. The test of mantling and of usevehicle needs a vehicle that a player can
        // really be seated in.
        car.push_back({"tag_driver", {10, 10, 40}});
        extra_.Model("vehicle_car", car);
        extra_.File("quad", "VEHICLEFILE\\type\\tank\\quadBarrel\\1");
        VehicleTagList quad = VehicleZone::TankTags();
        // Three more flash tags beside those of the tank, at different sideways offsets, for the
        // quad barrels. The firing test asks for tag_flash_22 by name and compares the bone index
        // sent with the event.
        quad.push_back({"tag_flash_11", {80, 10, 70}});
        quad.push_back({"tag_flash_2", {80, -10, 70}});
        quad.push_back({"tag_flash_22", {80, 20, 70}});
        extra_.Model("vehicle_plane", {{"tag_flash", {100, 0, 0}}});
        extra_.Model("vehicle_quad", quad);
        // Loads what was collected above, so a new file or model has to be added before this line.
        extra_.Load("more_vehicles");
        // What a bullet's flight reads: the server's and the shared settings, the aim settings.
        SV_RegisterDvars();
        G_RegisterCoopDvars();
        BG_RegisterDvars();
        Wii_RegisterAimDvars();
        // With a factor of 1 for each hit location, no hit is scaled by where it lands.
        for (float& multiplier : g_fHitLocDamageMult)
            multiplier = 1.0f;
        GScr_InstallFieldHandlers();
        // The two functions that the script bodies can call beyond the game's own: `record` writes
        // the test log that Run clears, and `ent` turns a number into an entity.
        GScrTest_Builtins() = {{"record", GScrTest_Record}, {"ent", PushEnt}};
        g_scrTestGetFunction = GScrTest_GetFunction;
        g_scrTestGetMethod = nullptr;
        gScrVarPub[SV].developer = true;

        gun_.szInternalName = "veh_gun";
        gun_.weapType = WEAPTYPE_BULLET;
        // The firing test expects this number again in the turret's fireTime after a shot.
        gun_.iFireTime = 150;
        grenade_.szInternalName = "veh_grenade";
        grenade_.weapType = WEAPTYPE_GRENADE;
        // The slot is the weapon's index, so 1 means the gun and 2 the grenade launcher wherever a
        // test writes s.weapon. Slot 0 stands for no weapon. The table holds pointers to members
        // of this fixture.
        bg_weaponDefs[1] = &gun_;
        bg_weaponDefs[2] = &grenade_;
        // The highest slot filled above. A further weapon needs this raised, and its slot emptied
        // in TearDown.
        bg_lastParsedWeaponIndex = 2;
    }

    void TearDown() override
    {
        // The global table points to members that die with this test object, so the slots are
        // emptied before the next test can look into them.
        bg_weaponDefs[1] = bg_weaponDefs[2] = nullptr;
        bg_lastParsedWeaponIndex = 0;
        // Takes back the remaining globals that SetUp changed, so that a later test in the same
        // process starts without these handlers and script functions.
        g_scrFieldHandlers[SV] = {};
        GScrTest_Builtins().clear();
        g_scrTestGetFunction = nullptr;
        VehicleTest::TearDown();
    }

    // A vehicle of the kind, as a script spawns it, with health.
    gentity_s* Make(const std::string& kind)
    {
        // Maps each kind to its model. A kind missing here leaves the model null, so a new vehicle
        // needs a row here as well as a file and a model in SetUp.
        static const std::pair<const char*, const char*> models[] = {
            {"jeep", "vehicle_jeep"},   {"tank", "vehicle_tank"}, {"heli", "vehicle_heli"},
            {"plane", "vehicle_plane"}, {"quad", "vehicle_quad"}, {"car", "vehicle_car"}};
        const char* model = nullptr;
        for (const auto& [k, m] : models)
        {
            if (kind == k)
                model = m;
        }
        gentity_s* e = Vehicle(kind.c_str(), model);
        // Turret, look-at and firing methods refuse a vehicle without health. Cases that want that
        // refusal set the health back to 0 themselves.
        e->health = 100;
        // Several error texts quote the target name in brackets, which is why the tests expect
        // "[the_tank]" or "[the_quad]" in them.
        Scr_SetString(&e->targetname, SL_GetString(("the_" + kind).c_str(), 0, SV), SV);
        return e;
    }

    // Compiles a level of one function f<i> for each body, with the entity fields declared.
    std::vector<int> LoadBodies(const std::vector<std::string>& bodies, const std::string& extra = "")
    {
        // Extra text goes in front of the numbered functions and may hold whole functions that the
        // bodies call or start as threads.
        std::string text = extra;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // Bodies are numbered by position, so handle i belongs to body i. Two bodies A and B
            // become f0() with A and f1() with B in one script file.
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n" + bodies[i] + "\n}\n";
        }
        AddFiles({{"maps/test.gsc", text}});
        std::vector<int> handles;
        const CaughtComError e = CatchComError(
            [&]
            {
                // The fields are declared and the handles fetched between Load and EndLoad, all
                // under one catch, so an error in any body's script fails the load with its
                // message and print history.
                Load({"maps/test"});
                GScr_AddFieldsForEntity();
                GScr_AddFieldsForVehicleNode();
                for (const std::string& f : names)
                    handles.push_back(Scr_GetFunctionHandle(SV, "maps/test", f.c_str()));
                EndLoad();
            });
        EXPECT_FALSE(e.raised) << e.message << PrintHistory();
        // When the load failed half way, fewer handles than bodies were collected. Filling up with
        // 0 keeps the callers' indexing in range, and Run then reports the 0 as a failure.
        handles.resize(names.size());
        return handles;
    }

    // Runs the function on self, then the threads it woke; the runtime errors it reported.
    std::vector<std::string> Run(gentity_s* self, int handle)
    {
        // Log and prints are emptied first, so afterwards both hold just what this call produced.
        // Callers must read them before the next Run.
        Scr_TestLog().clear();
        ClearPrintHistory();
        // This has to be an EXPECT: a gtest ASSERT returns without a value and does not compile in
        // a function that returns a vector.
        EXPECT_NE(handle, 0);
        const CaughtComError e = CatchComError(
            [&]
            {
                // Runs the function with self as its entity and no arguments, and gives up the
                // thread handle at once. Threads that the body woke, such as one waiting for
                // "death", get their turn in the next call, so their log entries belong to this
                // run too.
                Scr_FreeThread(Scr_ExecEntThread(self, handle, 0), SV);
                Scr_RunCurrentThreads(SV);
            });
        EXPECT_FALSE(e.raised) << e.message << PrintHistory();
        static const std::string header = "script runtime error *******\n";
        const std::string printed = PrintHistory();
        std::vector<std::string> errors;
        // Collects each message between the error header and the ": ^1" that follows it. From
        // header + "Can't do that: ^1..." it takes "Can't do that". The search goes on from behind
        // the header just found, so it moves forward each time and keeps the order of the errors.
        for (size_t at = printed.find(header); at != std::string::npos; at = printed.find(header, at))
        {
            at += header.size();
            // If the closing mark is missing, find gives npos and the count becomes huge; substr
            // then stops at the end of the text, and the comparison shows the whole remainder.
            errors.push_back(printed.substr(at, printed.find(": ^1", at) - at));
        }
        return errors;
    }

    // Each case on a vehicle of its own, freed after it.
    void RunCases(const std::vector<MethodCase>& cases, const std::string& extra = "")
    {
        // All bodies are compiled together in one level, then each runs on a fresh vehicle. State
        // planted by one case therefore does not reach the next through the vehicle, but entities
        // made outside the table are shared by its cases.
        std::vector<std::string> bodies;
        for (const MethodCase& c : cases)
            bodies.push_back(c.body);
        const std::vector<int> handles = LoadBodies(bodies, extra);
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const MethodCase& c = cases[i];
            // Adds the case's description to each failure until the end of this turn of the loop,
            // including failures inside Run and inside the check.
            SCOPED_TRACE(c.what);
            gentity_s* e = Make(c.kind);
            scr_vehicle_s* veh = e->scr_vehicle;
            if (c.prepare)
                c.prepare(e, veh);
            // "{N}" in an expected error stands for the vehicle's entity number.
            std::vector<std::string> errors = c.errors;
            // Works on a copy because the table is const and the entity number is known only now.
            // With entity 70, "entity {N} is at rest" becomes "entity 70 is at rest". One mark per
            // message is replaced.
            for (std::string& error : errors)
            {
                if (const size_t at = error.find("{N}"); at != std::string::npos)
                    error.replace(at, 3, std::to_string(e->s.number));
            }
            // Must come before the log is compared, since the call in it is what clears and fills
            // the log.
            EXPECT_EQ(Run(e, handles[i]), errors) << PrintHistory();
            EXPECT_EQ(Scr_TestLog(), c.log);
            if (c.check)
                c.check(e, veh);
            // Some cases make a shared entity the owner. The reference is dropped before the
            // vehicle goes, so the owner entity can serve the following cases.
            e->r.ownerNum.setEnt(nullptr);
            // A script body can free the vehicle itself, which leaves this pointer null. The
            // entity outlives its vehicle record, as the freeing test shows with the corpse, so it
            // is freed separately in either case.
            if (e->scr_vehicle)
                G_FreeVehicle(e);
            G_FreeEntity(e);
        }
    }

    // A plain entity to aim at or sit in seats.
    gentity_s* Other(std::array<float, 3> origin = {0, 0, 0})
    {
        // The entity has no vehicle record and no client. That makes it fit for aiming and for
        // filling an occupant or owner slot by hand, and also for showing how methods treat
        // something that is neither a vehicle nor a player.
        gentity_s* o = G_Spawn();
        G_SetConstString(&o->classname, "script_origin");
        const float at[3] = {origin[0], origin[1], origin[2]};
        G_SetOrigin(o, at);
        return o;
    }

    // The form in which `record` writes an entity to the log, for building expected entries.
    static std::string EntText(const gentity_s* e) { return "ent " + std::to_string(e->s.number); }

    VehicleZone extra_;
    // A member and not a local of SetUp, because the global weapon table keeps its address for the
    // whole test.
    WeaponDef gun_{};
    WeaponDef grenade_{};
};

// Scripts give speeds in miles per hour and the record holds inches per second. One mile per hour
// is 63360 inches in 3600 seconds, a factor of 17.6, so 10 becomes 176 and 5 becomes 88.
// Accelerations use the same factor, per second.
TEST_F(VehMethodsTest, SpeedsAreStoredInInchesPerSecondWithTheirChecks)
{
    const std::vector<MethodCase> cases = {
        {"setspeed with no acceleration yet: the speed is kept, the acceleration refused",
         "jeep",
         "self setspeed(10);",
         {"Acceleration/deceleration must be > 0"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The speed and the mode are written before the acceleration is checked, so the
             // refused call still leaves them changed. A caller that catches the error must not
             // assume an untouched record.
             EXPECT_EQ(v->manualMode, 1);
             EXPECT_FLOAT_EQ(v->manualSpeed, 176.0f);
             EXPECT_EQ(v->manualAccel, 0.0f);
             EXPECT_EQ(v->manualDecel, 0.0f);
         }},
        {"setspeed with an acceleration: deceleration half of it",
         "jeep",
         "self setspeed(10, 5);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // 5 times 17.6 is 88. With no third argument the deceleration is half the
             // acceleration, 44; the next case gives it as 3, which is stored as 52.8.
             EXPECT_FLOAT_EQ(v->manualAccel, 88.0f);
             EXPECT_FLOAT_EQ(v->manualDecel, 44.0f);
         }},
        {"setspeed with both rates",
         "jeep",
         "self setspeed(10, 5, 3);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->manualDecel, 52.8f); }},
        {"setspeed keeps an earlier acceleration",
         "jeep",
         "self setacceleration(5); self setspeed(20);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // 20 times 17.6 is 352. The single argument leaves the 88 from setacceleration in
             // place, and the deceleration is 44, half of that kept value.
             EXPECT_FLOAT_EQ(v->manualSpeed, 352.0f);
             EXPECT_FLOAT_EQ(v->manualDecel, 44.0f);
         }},
        {"a negative speed is refused after it was stored",
         "jeep",
         "self setspeed(-1, 5);",
         {"Cannot set negative speed on vehicle"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The converted -17.6 is already in the record when the check refuses it. The
             // acceleration of 5 was not reached and stays 0.
             EXPECT_FLOAT_EQ(v->manualSpeed, -17.6f);
             EXPECT_EQ(v->manualAccel, 0.0f);
         }},
        {"a helicopter's acceleration is capped to its new speed",
         "heli",
         "self setspeed(30, 40);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // 30 is 528 and 40 is 704 in inches, so the acceleration is cut to 528, enough to
             // reach the new speed within one second, and the deceleration is half of the cut
             // value. The next case starts at 600, above the new 528, and there the 704 stays.
             EXPECT_FLOAT_EQ(v->manualAccel, 528.0f);
             EXPECT_FLOAT_EQ(v->manualDecel, 264.0f);
             // The cap is no script error, so it is looked for among the prints, which Run cleared
             // before this case.
             EXPECT_NE(PrintHistory().find("WARNING: capping acceleration to speed / sec for vehicle '"),
                       std::string::npos);
         }},
        {"a helicopter slowing down keeps its acceleration",
         "heli",
         "self setspeed(30, 40);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->speed = 600.0f; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->manualAccel, 704.0f); }},
        {"a ground vehicle is not capped",
         "jeep",
         "self setspeed(30, 40);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->manualAccel, 704.0f); }},
        {"setspeedimmediate at rest drives along the heading",
         "jeep",
         "self setspeedimmediate(10, 5);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->phys.angles[1] = 90.0f; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // With yaw 90 the heading is along positive y, so the whole speed of 176 goes into
             // the second component. The current speed is set at once, unlike setspeed, which
             // stores a speed to work towards.
             EXPECT_FLOAT_EQ(v->speed, 176.0f);
             ExpectVec(v->phys.vel, {0, 176, 0}, "velocity");
         }},
        {"setspeedimmediate moving without a goal keeps the heading",
         "jeep",
         "self setspeedimmediate(10, 5);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             v->speed = 50.0f;
             v->phys.angles[1] = 90.0f;
             // Places the vehicle away from the world's origin while its goal position is still
             // zero. If zero were taken for a real goal, the velocity would point along negative
             // x; the expected positive y shows that the heading is used.
             v->phys.origin[0] = 300.0f;
         },
         [](gentity_s*, scr_vehicle_s* v) {
             ExpectVec(v->phys.vel, {0, 176, 0}, "velocity");
         }},
        {"setspeedimmediate with a goal heads for it",
         "jeep",
         "self setspeedimmediate(10, 5);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The goal lies behind a vehicle that faces positive y. The expected velocity is
             // along negative y, so the direction comes from the goal and not from the heading.
             v->goalPosition[1] = -100.0f;
             v->phys.angles[1] = 90.0f;
         },
         [](gentity_s*, scr_vehicle_s* v) {
             ExpectVec(v->phys.vel, {0, -176, 0}, "velocity");
         }},
        {"the speed getters",
         "jeep",
         "record(self getspeed(), self getspeedmph(), self getgoalspeedmph());",
         {},
         {"88 5 10"},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // getspeed answers the stored 88 unconverted, and getspeedmph divides it by 17.6 to
             // give 5. The goal speed is read from manualSpeed, where 176 gives 10.
             v->speed = 88.0f;
             v->manualSpeed = 176.0f;
         },
         nullptr},
        {"setacceleration and setdeceleration",
         "jeep",
         "self setacceleration(5); self setdeceleration(10);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             EXPECT_FLOAT_EQ(v->manualAccel, 88.0f);
             EXPECT_FLOAT_EQ(v->manualDecel, 176.0f);
         }},
        {"resumespeed",
         "jeep",
         "self resumespeed(5);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Mode 2 marks the vehicle as returning to its own speed, where setspeed uses 1. The
             // case after this one expects mode 0, so a negative acceleration is refused before
             // the mode is written.
             EXPECT_EQ(v->manualMode, 2);
             EXPECT_FLOAT_EQ(v->manualAccel, 88.0f);
         }},
        {"resumespeed refuses a negative acceleration",
         "jeep",
         "self resumespeed(-5);",
         {"Cannot set negative acceleration on vehicle"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->manualMode, 0); }},
        {"setwaitspeed",
         "jeep",
         "self setwaitspeed(10);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->waitSpeed, 176.0f); }},
        {"a negative wait speed is stored, then refused",
         "jeep",
         "self setwaitspeed(-1);",
         {"Cannot have a negative wait speed on a vehicle"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->waitSpeed, -17.6f); }},
        {"setvehmaxspeed reads only its second argument",
         "jeep",
         "self setvehmaxspeed(0, 20);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->maxSpeedOverride, 352.0f); }},
        {"setvehmaxspeed without the second argument",
         "jeep",
         "self setvehmaxspeed(20);",
         {"parameter 2 does not exist"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->maxSpeedOverride, 0.0f); }},
        {"setairresistance",
         "jeep",
         "self setairresistance(10);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FLOAT_EQ(v->maxDragSpeed, 176.0f); }},
        {"vehforcematerialspeed on, unconverted",
         "jeep",
         "self vehforcematerialspeed(1, 30);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The second argument is stored as it is given: 30 stays 30, where the speed methods
             // would have made it 528. The flag is what turns the forced speed on and off, and
             // switching off needs no speed.
             EXPECT_TRUE(v->flags & VEH_FLAG_FORCED_MATERIAL_SPEED);
             EXPECT_EQ(v->forcedMaterialSpeed, 30.0f);
         }},
        {"vehforcematerialspeed off",
         "jeep",
         "self vehforcematerialspeed(0);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->flags |= VEH_FLAG_FORCED_MATERIAL_SPEED; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->flags & VEH_FLAG_FORCED_MATERIAL_SPEED); }},
    };
    RunCases(cases);
}

// Yaw rates, pitch and roll limits and hover values are stored as given, without the factor of
// 17.6. The deceleration of joltbody is the exception here. Cases with an error and no check test
// just the text of the refusal.
TEST_F(VehMethodsTest, SteeringHoverAndJoltSettingsWithTheirChecks)
{
    const std::vector<MethodCase> cases = {
        {"setyawspeed: the deceleration defaults to the acceleration",
         "heli",
         "self setyawspeed(30, 10);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Three fields from two arguments: the missing third makes the deceleration equal to
             // the acceleration, 10. That differs from setspeed, where a missing deceleration is
             // half the acceleration.
             EXPECT_EQ(v->phys.maxAngleVel[1], 30.0f);
             EXPECT_EQ(v->phys.yawAccel, 10.0f);
             EXPECT_EQ(v->phys.yawDecel, 10.0f);
         }},
        {"setyawspeed with all four",
         "heli",
         "self setyawspeed(30, 10, 5, 0.5);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The fourth argument is a fraction, and the following case has 1.5 refused for being
             // outside 0 to 1.
             EXPECT_EQ(v->phys.yawDecel, 5.0f);
             EXPECT_EQ(v->yawOverShoot, 0.5f);
         }},
        {"an overshoot above 1",
         "heli",
         "self setyawspeed(30, 10, 5, 1.5);",
         {"Overshoot must be in 0 to 1 range"}},
        {"a negative yaw speed",
         "heli",
         "self setyawspeed(-1, 10);",
         {"Cannot set negative yaw speed on vehicle"}},
        {"a negative yaw acceleration",
         "heli",
         "self setyawspeed(1, -10);",
         {"Cannot set negative yaw acceleration on vehicle"}},
        {"setmaxpitchroll on a helicopter",
         "heli",
         "self setmaxpitchroll(10, 20);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Pitch comes first and roll second. Helicopters and planes accept the call, while a
             // tank is refused by its type.
             EXPECT_EQ(v->phys.maxPitchAngle, 10.0f);
             EXPECT_EQ(v->phys.maxRollAngle, 20.0f);
         }},
        {"setmaxpitchroll on a plane",
         "plane",
         "self setmaxpitchroll(1, 2);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->phys.maxRollAngle, 2.0f); }},
        {"setmaxpitchroll on a tank",
         "tank",
         "self setmaxpitchroll(10, 20);",
         {"Max Pitch Roll only valid for helicopters and planes."}},
        {"a negative max pitch", "heli", "self setmaxpitchroll(-1, 20);", {"Cannot set negative max pitch"}},
        {"a negative max roll", "heli", "self setmaxpitchroll(1, -20);", {"Cannot set negative max roll"}},
        {"setturningability",
         "jeep",
         "self setturningability(0.5);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->turningAbility, 0.5f); }},
        {"sethoverparams with the radius only",
         "heli",
         "self sethoverparams(100);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->hover.hoverSpeed = 7.0f; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The planted hover speed of 7 must survive, which shows that omitted arguments leave
             // the stored values alone instead of setting them to zero.
             EXPECT_EQ(v->hover.hoverRadius, 100.0f);
             EXPECT_EQ(v->hover.hoverSpeed, 7.0f);
         }},
        {"sethoverparams with all three, unconverted",
         "heli",
         "self sethoverparams(100, 20, 30);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             EXPECT_EQ(v->hover.hoverSpeed, 20.0f);
             EXPECT_EQ(v->hover.hoverAccel, 30.0f);
         }},
        {"joltbody away from a point behind: the body pitches, the deceleration in inches",
         "tank",
         "self joltbody((-100, 0, 0), 1, 0.5, 5);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->speed = 100.0f; },
         [](gentity_s* e, scr_vehicle_s* v)
         {
             // The point of impact lies at x -100, behind a vehicle facing positive x, so the jolt
             // is pure pitch at the full limit from the vehicle's info and no roll. The speed is
             // the fraction 0.5 of the current 100, giving 50, and the deceleration is 5 times
             // 17.6, giving 88.
             EXPECT_GT(v->joltTime, 0.0f);
             EXPECT_FLOAT_EQ(v->joltDir[0], VEH_GetVehicleInfo(v->infoIdx)->maxBodyPitch);
             EXPECT_EQ(v->joltDir[1], 0.0f);
             EXPECT_FLOAT_EQ(v->joltSpeed, 50.0f);
             EXPECT_FLOAT_EQ(v->joltDecel, 88.0f);
         }},
        {"a speed fraction above 1",
         "tank",
         "self joltbody((-100, 0, 0), 1, 2);",
         {"Speed fraction must be between [0,1]"}},
        {"a negative jolt deceleration",
         "tank",
         "self joltbody((-100, 0, 0), 1, 0.5, -1);",
         {"Deceleration can't be negative"}},
        {"goal yaw and target yaw are set and cleared",
         "heli",
         "self setgoalyaw(30); self settargetyaw(40); record(self.vehspeed);",
         {},
         {"0"},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Each yaw has its own flag beside the angle, because 0 is a valid angle and cannot
             // mean that none is set. The two pairs are independent of each other.
             EXPECT_EQ(v->goalYaw, 30.0f);
             EXPECT_EQ(v->hasGoalYaw, 1);
             EXPECT_EQ(v->targetYaw, 40.0f);
             EXPECT_EQ(v->hasTargetYaw, 1);
         }},
        {"cleargoalyaw and cleartargetyaw",
         "heli",
         "self setgoalyaw(30); self settargetyaw(40); self cleargoalyaw(); self cleartargetyaw();",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Clearing resets the angle as well as the flag, for both pairs.
             EXPECT_EQ(v->goalYaw, 0.0f);
             EXPECT_EQ(v->hasGoalYaw, 0);
             EXPECT_EQ(v->targetYaw, 0.0f);
             EXPECT_EQ(v->hasTargetYaw, 0);
         }},
        {"setneargoalnotifydist",
         "heli",
         "self setneargoalnotifydist(50);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->nearGoalNotifyDist, 50.0f); }},
    };
    RunCases(cases);
}

// The helicopter cases set one goal to fly to, the plane cases build a curve through up to three
// goals. Both need a speed first, given by setspeed, by the call itself or by the plane's present
// motion, and are refused without one.
TEST_F(VehMethodsTest, GoalsPathsAndPlanes)
{
    const std::vector<MethodCase> cases = {
        {"setvehgoalpos before any speed",
         "heli",
         "self setvehgoalpos((1, 2, 3));",
         {"Speed and acceleration must not be zero before setting goal pos"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->flags & VEH_FLAG_GOAL_MOVE); }},
        {"setvehgoalpos",
         "heli",
         "self setspeed(10, 5); self setvehgoalpos((1, 2, 3), 1);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->stopping = 1; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The goal cancels a stop under way, which the preparation planted as stopping = 1.
             // The optional second argument asks for a stop at the goal; the following case leaves
             // it out and finds an earlier 1 reset to 0.
             EXPECT_EQ(v->manualMode, 1);
             ExpectVec(v->goalPosition, {1, 2, 3}, "goal");
             EXPECT_EQ(v->stopAtGoal, 1);
             EXPECT_TRUE(v->flags & VEH_FLAG_GOAL_MOVE);
             EXPECT_EQ(v->moveState, VEH_MOVESTATE_MOVE);
             EXPECT_EQ(v->stopping, 0);
         }},
        {"setvehgoalpos without stopping",
         "heli",
         "self setspeed(10, 5); self setvehgoalpos((1, 2, 3));",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->stopAtGoal = 1; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->stopAtGoal, 0); }},
        {"setplanegoalpos through three goals at 60 miles per hour",
         "plane",
         "self setplanegoalpos((1000, 0, 500), (2000, 500, 500), (3000, 0, 600), 60);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The number after the goals is the speed: 60 times 17.6 is 1056. Of the three points
             // the last becomes the goal position, and the ones before it just shape the curve.
             EXPECT_FLOAT_EQ(v->manualSpeed, 1056.0f);
             EXPECT_EQ(v->manualMode, 1);
             ExpectVec(v->goalPosition, {3000, 0, 600}, "goal");
             EXPECT_TRUE(v->flags & VEH_FLAG_GOAL_MOVE);
             EXPECT_EQ(v->moveState, VEH_MOVESTATE_PLANE_ONCURVE);
             EXPECT_EQ(v->hasGoalYaw, 0);
             // From rest to 1056 over the curve at their mean speed.
             ASSERT_GT(v->phys.curveLength, 0.0f);
             // From 0 to 1056 the mean speed is 528, so a curve of length L takes L / 528 seconds
             // and the acceleration is 1056 divided by that time. A curve 5280 long would take 10
             // seconds and need 105.6.
             EXPECT_FLOAT_EQ(v->manualAccel, 1056.0f / (v->phys.curveLength / 528.0f));
             // The step along the curve shrinks as the curve grows: a length of 4000 would give
             // 0.01.
             EXPECT_FLOAT_EQ(v->phys.timeStep, 40.0f / v->phys.curveLength);
         }},
        {"setplanegoalpos without a speed keeps the plane's",
         "plane",
         "self setplanegoalpos((1000, 0, 500));",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->speed = 300.0f; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The plane's current speed is already in inches per second, so 300 is taken over
             // without conversion.
             EXPECT_EQ(v->manualSpeed, 300.0f);
             EXPECT_EQ(v->moveState, VEH_MOVESTATE_PLANE_ONCURVE);
         }},
        {"setplanegoalpos to where the plane is: a curve of no length divides nothing by zero",
         "plane",
         "self setplanegoalpos((0, 0, 0), 10);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Planted values for the two fields that would otherwise be computed by dividing by
             // the curve's length. Their odd numbers make any write to them visible.
             v->speed = 300.0f;
             v->manualDecel = 7.0f;
             v->phys.timeStep = 3.0f;
         },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The case rests on the curve really having no length, so it stops here if that
             // fails. Both planted values are then expected back unchanged, while the plane still
             // enters the on-curve state.
             ASSERT_EQ(v->phys.curveLength, 0.0f);
             EXPECT_EQ(v->manualDecel, 7.0f);
             EXPECT_EQ(v->phys.timeStep, 3.0f);
             EXPECT_EQ(v->moveState, VEH_MOVESTATE_PLANE_ONCURVE);
         }},
        {"setplanegoalpos on a plane at rest",
         "plane",
         "self setplanegoalpos((1000, 0, 500));",
         {"entity {N} is at rest ( speed of 0 ), new speed is needed to make plane move."},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_NE(v->moveState, VEH_MOVESTATE_PLANE_ONCURVE); }},
        {"setplanebarrelroll turning right rolls left",
         "plane",
         "self setplanebarrelroll(2);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The direction of the roll comes from the change in yaw since the previous angles.
             // Here the yaw rises from 10 to 20, which gives a negative goal roll; in the next
             // case it falls and the goal is positive.
             v->phys.prevAngles[1] = 10.0f;
             v->phys.angles[1] = 20.0f;
         },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Two full turns are 2 times 360, so the goal is 720 with the sign opposite to the
             // change in yaw. Without a second argument the time for the roll is 2.
             EXPECT_EQ(v->numRolls, 2);
             EXPECT_EQ(v->hasGoalRoll, 1.0f);
             EXPECT_EQ(v->goalRoll, -720.0f);
             EXPECT_EQ(v->goalRollTime, 2.0f);
             EXPECT_EQ(v->currentRollTime, 0.0f);
         }},
        {"setplanebarrelroll turning left, with a time",
         "plane",
         "self setplanebarrelroll(1, 4);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             v->phys.prevAngles[1] = 20.0f;
             v->phys.angles[1] = 10.0f;
             // Left over from an earlier roll. A new roll must start its clock at 0 again, or it
             // would begin part of the way through.
             v->currentRollTime = 1.0f;
         },
         [](gentity_s*, scr_vehicle_s* v)
         {
             EXPECT_EQ(v->goalRoll, 360.0f);
             EXPECT_EQ(v->goalRollTime, 4.0f);
             EXPECT_EQ(v->currentRollTime, 0.0f);
         }},
        {"startpath on a vehicle on no path",
         "jeep",
         "self startpath();",
         {"Can't start path on a vehicle that hasn't been attached"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->flags & VEH_FLAG_ON_PATH); }},
        {"returnplayercontrol without an owner leaves the goal",
         "heli",
         "self returnplayercontrol();",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->flags |= VEH_FLAG_GOAL_MOVE; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_TRUE(v->flags & VEH_FLAG_GOAL_MOVE); }},
    };
    RunCases(cases);
}

// A path of four nodes beside the vehicles: a (0, 0) to b (500, 0) to c (500, 500), and d (1000, 0).
class VehMethodsPathTest : public VehMethodsTest
{
  protected:
    // The paths are initialised before the nodes are spawned and set up after the last one,
    // because a node can name a target that is spawned later: a names b, and b names c.
    void SetUp() override
    {
        VehMethodsTest::SetUp();
        G_InitVehiclePaths();
        // Writes one entity block as a level file holds it. An empty target leaves the key out
        // altogether, so c and d end their paths.
        auto node = [](const char* name, const char* target, const char* origin)
        {
            return std::string("{ \"classname\" \"info_vehicle_node\" \"targetname\" \"") + name +
                   "\" \"origin\" \"" + origin + "\" \"speed\" \"10\" " +
                   (*target ? std::string("\"target\" \"") + target + "\" " : std::string()) + "}\n";
        };
        text_ = node("a", "b", "0 0 0") + node("b", "c", "500 0 0") + node("c", "", "500 500 0") +
                node("d", "", "1000 0 0");
        // The parser keeps a bare pointer into this text. The text is therefore a member and is
        // complete before the pointer is taken.
        g_entityBeginParsePoint = text_.c_str();
        // Each turn reads one block into the level's spawn variables, and G_CallSpawn builds the
        // entity from them. The loop ends when no block is left, and the pointer is then cleared.
        while (G_ParseSpawnVars(&level.spawnVar))
            G_CallSpawn();
        g_entityBeginParsePoint = nullptr;
        G_SetupVehiclePaths();
    }

    void TearDown() override
    {
        // The base is torn down first, so the path data still exists while the vehicles and the
        // level go.
        VehMethodsTest::TearDown();
        G_FreeVehiclePaths();
    }

    static int Index(const char* name)
    {
        // Finds the node by its target name. The lookup does not add the string to the table, so
        // the name has to be one that a spawned node already uses.
        return VP_GetNodeIndex(static_cast<unsigned short>(SL_FindString(name, SV)), nullptr);
    }

    std::string text_;
};

// Bodies 0 to 2 are the query, the attaching and the two node settings, run in that order on one
// jeep. Bodies 3 to 6 each pass something that is not a node, to show that a refusal leaves the
// state of the earlier ones untouched.
TEST_F(VehMethodsPathTest, AttachingPutsTheVehicleOnItsNodeAndTheQueryOnlyAnswersWhere)
{
    const std::vector<int> f = LoadBodies({
        "p = self getattachpos(getvehiclenode(\"b\", \"targetname\")); record(p.size, p[0][0], p[0][1], "
        "p[1][1]);",
        "self attachpath(getvehiclenode(\"a\", \"targetname\")); self startpath();",
        "self setswitchnode(getvehiclenode(\"b\", \"targetname\"), getvehiclenode(\"d\", \"targetname\")); "
        "self setwaitnode(getvehiclenode(\"c\", \"targetname\"));",
        "self attachpath(self);",
        "self getattachpos(1);",
        "self setwaitnode(\"c\");",
        "self setswitchnode(getvehiclenode(\"b\", \"targetname\"), 3);",
    });
    gentity_s* e = Make("jeep");
    scr_vehicle_s* veh = e->scr_vehicle;
    // Puts the jeep off the path and at an angle that no node gives, so any movement caused by the
    // query would show.
    veh->phys.origin[0] = -1000.0f;
    veh->phys.angles[1] = 45.0f;

    EXPECT_EQ(Run(e, f[0]), std::vector<std::string>{});
    // The answer is an array of two, position and angles. Node b is at (500, 0) and leads to c at
    // (500, 500), straight along positive y, hence the yaw of 90.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"2 500 0 90"});
    EXPECT_EQ(veh->phys.origin[0], -1000.0f);
    EXPECT_EQ(veh->phys.angles[1], 45.0f);
    // -1 means that the vehicle is on no path; 0 could be the index of a real node.
    EXPECT_EQ(veh->pathPos.nodeIdx, -1);

    EXPECT_EQ(Run(e, f[1]), std::vector<std::string>{});
    EXPECT_EQ(veh->pathPos.nodeIdx, Index("a"));
    // Attaching moves the jeep to node a and turns it towards b, along positive x, so the yaw goes
    // from 45 to 0.
    EXPECT_NEAR(veh->phys.origin[0], 0.0f, 1e-3f);
    EXPECT_NEAR(veh->phys.origin[1], 0.0f, 1e-3f);
    EXPECT_NEAR(veh->phys.angles[1], 0.0f, 1e-3f);
    // The previous position moves along with the current one. Otherwise the jump from x -1000
    // would look like a thousand inches travelled in one step.
    ExpectVec(veh->phys.prevOrigin, {veh->phys.origin[0], veh->phys.origin[1], veh->phys.origin[2]},
              "previous");
    // The entity's own origin follows the physics position, so the two do not disagree after the
    // jump.
    EXPECT_EQ(e->r.currentOrigin[0], 0.0f);
    EXPECT_TRUE(veh->flags & VEH_FLAG_ON_PATH);

    EXPECT_EQ(Run(e, f[2]), std::vector<std::string>{});
    // The first switch entry now leads on to d, the node given as the second argument. The second
    // entry leads to c, where b leads on the path as it was spawned.
    EXPECT_EQ(veh->pathPos.switchNode[0].nextIdx, Index("d"));
    EXPECT_EQ(veh->pathPos.switchNode[1].nextIdx, Index("c"));
    EXPECT_EQ(veh->waitNode, Index("c"));

    // An entity that is no node, a number, a string, and a valid first node with a bad second one
    // all raise the same error. The index is printed because one line covers four bodies.
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(Run(e, f[i]), std::vector<std::string>{"Not a vehicle node"}) << i;
    // Nothing that the accepted calls stored has changed, so the arguments are checked before
    // anything is written.
    EXPECT_EQ(veh->pathPos.nodeIdx, Index("a"));
    EXPECT_EQ(veh->waitNode, Index("c"));
    EXPECT_EQ(veh->pathPos.switchNode[0].nextIdx, Index("d"));
}

// With equal previous and current yaw there is no turn to take the direction from, so a random
// number decides it. The number must come from the game's own generator, and exactly one may be
// used, or later draws would shift.
TEST_F(VehMethodsTest, ABarrelRollWithoutATurnDrawsOnceFromTheGamesGenerator)
{
    const std::vector<int> f = LoadBodies({"self setplanebarrelroll(3);"});
    gentity_s* e = Make("plane");
    G_srand(1234);
    // Skips the first number of the sequence and remembers the second. After reseeding, the roll
    // must use the first, so the next draw gives the second again. No draw would leave the first,
    // and two draws would leave the third.
    G_rand();
    const int second = G_rand();
    G_srand(1234);
    EXPECT_EQ(Run(e, f[0]), std::vector<std::string>{});
    EXPECT_EQ(G_rand(), second);
    // Three rolls of 360 are 1080. The positive sign depends on the first number drawn for this
    // seed, so another seed may need -1080 here.
    EXPECT_EQ(e->scr_vehicle->goalRoll, 1080.0f);
}

// The wheel's name selects an entry of wheelSurfType: back_right is index 3 and middle_right is
// index 5. Names are matched with their case, unlike team names and compass types, so "FRONT_LEFT"
// is refused with the list of valid names.
TEST_F(VehMethodsTest, WheelSurfacesOfWheeledVehiclesOnly)
{
    // Expected names come from Com_SurfaceTypeToName, so the cases test which wheel is read and
    // not the spelling of the surface table. The newline at the end of the error texts is part of
    // the message, since Run keeps it.
    const std::vector<MethodCase> cases = {
        {"a 4 wheel vehicle's front left wheel on no ground yet",
         "jeep",
         "record(self getwheelsurface(\"front_left\"));",
         {},
         {"none"}},
        {"a 4 wheel vehicle's back right wheel",
         "jeep",
         "record(self getwheelsurface(\"back_right\"));",
         {},
         {Com_SurfaceTypeToName(5)},
         [](gentity_s*, scr_vehicle_s* v) { v->phys.wheelSurfType[3] = 5; }},
        {"a 4 wheel vehicle has no middle wheels",
         "jeep",
         "self getwheelsurface(\"middle_left\");",
         {"Vehicle has no middle wheels\n"}},
        {"a tank's middle wheel",
         "tank",
         "record(self getwheelsurface(\"middle_right\"));",
         {},
         {Com_SurfaceTypeToName(12)},
         [](gentity_s*, scr_vehicle_s* v) { v->phys.wheelSurfType[5] = 12; }},
        {"a tank's middle left wheel on no ground",
         "tank",
         "record(self getwheelsurface(\"middle_left\"));",
         {},
         {"none"}},
        {"a name that is no wheel's",
         "tank",
         "self getwheelsurface(\"FRONT_LEFT\");",
         {"Valid wheel names are: [front_left, front_right, back_left, back_right, middle_left, "
          "middle_right]\n"}},
        {"a helicopter",
         "heli",
         "self getwheelsurface(\"front_left\");",
         {"Vehicle type [heli] has no wheels\n"}},
    };
    RunCases(cases);
}

TEST_F(VehMethodsTest, UsabilityOwnerCompassTextsAndTeams)
{
    // One entity serves as owner in several cases. It is made before the table because its number
    // is written into script text and expected log entries.
    gentity_s* driver = Other();
    const std::string driverText = EntText(driver);
    const std::string n = std::to_string(driver->s.number);
    auto owned = [driver](gentity_s* e, scr_vehicle_s*) { e->r.ownerNum.setEnt(driver); };
    // Builds a check for the two values the compass uses. The numbers are captured by copy,
    // because the check runs long after this call has returned.
    auto compass = [](int type, int draw)
    {
        return [type, draw](gentity_s* e, scr_vehicle_s*)
        {
            // The type shares its storage with the destructible's id. The cases with a
            // destructible therefore expect the planted id 9 here, read through the name of the
            // compass type.
            EXPECT_EQ(e->s.un1.vehicleCompassType, type);
            EXPECT_EQ(e->s.lerp.u.vehicle.drawOnCompass, draw);
        };
    };
    // The compass types expected below are 1 without a type or for a tank of no team, 2 for an
    // allied tank, 3 for an axis tank, 4 for a helicopter, 5 for a plane and 6 for an automobile.
    // An unknown type raises an error and leaves 0 and not drawn.
    const std::vector<MethodCase> cases = {
        {"no owner", "jeep", "record(self getvehicleowner());", {}, {"undefined"}},
        {"the owner", "jeep", "record(self getvehicleowner());", {}, {driverText}, owned},
        {"the engine-sound methods take anything and answer nothing",
         "jeep",
         "record(self startenginesound(1, \"x\", (1, 2, 3)), self stopenginesound(), "
         "self setenginevolume(0.5, 2, 3, 4), self getenginevolume(undefined));",
         {},
         {"undefined undefined undefined undefined"}},
        {"usable",
         "jeep",
         "record(self isvehicleusable()); self makevehicleunusable(); record(self isvehicleusable());",
         {},
         {"1", "0"},
         [](gentity_s* e, scr_vehicle_s*) { G_MakeVehicleUsable(e); },
         [](gentity_s* e, scr_vehicle_s*) { EXPECT_FALSE(e->r.contents & 0x200000); }},
        {"makevehicleusable",
         "jeep",
         "self makevehicleusable();",
         {},
         {},
         nullptr,
         [](gentity_s* e, scr_vehicle_s*)
         {
             // Being usable is held in two places, a spawn flag and a bit of the contents, and
             // both have to change together.
             EXPECT_TRUE(e->spawnflags & 1);
             EXPECT_TRUE(e->r.contents & 0x200000);
         }},
        {"makevehicleunusable while in use",
         "jeep",
         "self makevehicleunusable();",
         {"Vehicle is already in use"},
         {},
         [driver](gentity_s* e, scr_vehicle_s* v)
         {
             // Made usable first and then given an owner. The refusal must leave the spawn flag
             // set, which the check confirms.
             G_MakeVehicleUsable(e);
             e->r.ownerNum.setEnt(driver);
         },
         [](gentity_s* e, scr_vehicle_s*) { EXPECT_TRUE(e->spawnflags & 1); }},
        {"usevehicle with something that is no player does nothing",
         "jeep",
         "self usevehicle(ent(" + n + "), 0);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->seats[0]._occupantEntNum, ENTITYNUM_NONE); }},
        {"the compass without a type", "tank", "self addvehicletocompass();", {}, {}, nullptr, compass(1, 1)},
        {"an allied tank",
         "tank",
         "self addvehicletocompass(\"TANK\");",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->team = TEAM_ALLIES; },
         compass(2, 1)},
        {"an axis tank",
         "tank",
         "self addvehicletocompass(\"tank\");",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->team = TEAM_AXIS; },
         compass(3, 1)},
        {"a tank of no team", "tank", "self addvehicletocompass(\"tank\");", {}, {}, nullptr, compass(1, 1)},
        {"an empty type", "tank", "self addvehicletocompass(\"\");", {}, {}, nullptr, compass(1, 1)},
        {"a helicopter", "heli", "self addvehicletocompass(\"helicopter\");", {}, {}, nullptr, compass(4, 1)},
        {"a plane", "plane", "self addvehicletocompass(\"Plane\");", {}, {}, nullptr, compass(5, 1)},
        {"an automobile",
         "jeep",
         "self addvehicletocompass(\"automobile\");",
         {},
         {},
         nullptr,
         compass(6, 1)},
        {"an unknown type",
         "jeep",
         "self addvehicletocompass(\"boat\");",
         {"Unrecognized vehicle type given, \"boat\"."},
         {},
         nullptr,
         compass(0, 0)},
        {"a destructible keeps its id and the type is not read",
         "jeep",
         "self addvehicletocompass(\"boat\");",
         {},
         {},
         [](gentity_s* e, scr_vehicle_s*)
         {
             // The flag marks the entity as a destructible, whose id occupies the place of the
             // compass type. Writing a type would destroy the id, so the argument is not even
             // read, and the unknown "boat" raises no error.
             e->s.lerp.eFlags |= 0x20000;
             e->s.un1.destructibleid = 9;
         },
         compass(9, 1)},
        {"off the compass",
         "jeep",
         "self addvehicletocompass(\"plane\"); self removevehiclefromcompass();",
         {},
         {},
         nullptr,
         compass(0, 0)},
        {"a destructible off the compass keeps its id",
         "jeep",
         "self removevehiclefromcompass();",
         {},
         {},
         [](gentity_s* e, scr_vehicle_s*)
         {
             // Taking a destructible off the compass clears the drawing flag and leaves the shared
             // storage alone. For an ordinary vehicle, as in the case before, the type goes back
             // to 0 as well.
             e->s.lerp.eFlags |= 0x20000;
             e->s.un1.destructibleid = 9;
             e->s.lerp.u.vehicle.drawOnCompass = 1;
         },
         compass(9, 0)},
        {"the look-at texts",
         "jeep",
         "self setvehiclelookattext(\"jeep_name\", &\"JEEP_HINT\");",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The first text was passed as a plain string and the second as a localized one. Both
             // are stored as string ids, and the localized one keeps its reference name without
             // the & mark.
             EXPECT_STREQ(SL_ConvertToString(v->lookAtText0, SCRIPTINSTANCE_SERVER), "jeep_name");
             EXPECT_STREQ(SL_ConvertToString(v->lookAtText1, SCRIPTINSTANCE_SERVER), "JEEP_HINT");
         }},
        {"teams in any case",
         "jeep",
         "self setvehicleteam(\"Axis\");",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->team, TEAM_AXIS); }},
        {"allies",
         "jeep",
         "self setvehicleteam(\"allies\");",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->team, TEAM_ALLIES); }},
        {"none",
         "jeep",
         "self setvehicleteam(\"NONE\");",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->team = 1; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->team, 0); }},
        {"no team's name",
         "jeep",
         "self setvehicleteam(\"neutral\");",
         {"setVehicleTeam: invalid team used must be 'axis', 'allies', or 'none'\n"}},
        {"sethealthpercent of an owned vehicle",
         "jeep",
         "self sethealthpercent(0.5);",
         {},
         {},
         owned,
         [](gentity_s* e, scr_vehicle_s*) { EXPECT_EQ(e->s.time2, 7); }},
        {"sethealthpercent of a vehicle nobody drives",
         "jeep",
         "self sethealthpercent(0.5);",
         {},
         {},
         nullptr,
         [](gentity_s* e, scr_vehicle_s*) { EXPECT_EQ(e->s.time2, 0); }},
        {"sethealthpercent without a fraction",
         "jeep",
         "self sethealthpercent();",
         {"Insufficient arguments for setHealthPercent"}},
        {"returnplayercontrol of an owned vehicle ends its goal",
         "heli",
         "self returnplayercontrol();",
         {},
         {},
         [driver](gentity_s* e, scr_vehicle_s* v)
         {
             // The owner is what makes the difference: the same call without one, tested with the
             // goals, leaves the flag in place.
             e->r.ownerNum.setEnt(driver);
             v->flags |= VEH_FLAG_GOAL_MOVE;
         },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->flags & VEH_FLAG_GOAL_MOVE); }},
    };
    RunCases(cases);
}

// One player passes through two cars. He first tries to enter the first car by the use function,
// with mantling on and then off, and a script then moves him into the second.
TEST_F(VehMethodsTest, MantlingStopsUseFromSeatingAndUseVehicleSeatsWithTheEnterAnimation)
{
    const std::vector<int> f =
        LoadBodies({"self.mantleenabled = 1;", "self.mantleenabled = 0;", "self usevehicle(ent(0), 0);"});
    // Turns entity 0 into a living player by hand, as usevehicle does nothing for an entity that
    // is no player. The script reaches him as ent(0).
    gentity_s* player = &g_entities[0];
    player->client = &client_;
    player->r.inuse = 1;
    player->health = 100;
    player->s.eType = ET_PLAYER;
    client_.ps.clientNum = 0;
    // Zero would name entity 0, the player himself, so the field has to hold the value for no
    // entity from the start.
    client_.ps.viewlocked_entNum = ENTITYNUM_NONE;

    // A scripted use seats him from anywhere, unless players mantle onto the car.
    gentity_s* mantled = Make("car");
    mantled->scriptUse = 1;
    EXPECT_EQ(Run(mantled, f[0]), std::vector<std::string>{});
    // The same call is made twice with only mantleenabled changed between, so the empty seat here
    // and the taken seat below can have no other cause.
    Scr_Vehicle_Use(mantled, player, player);
    EXPECT_EQ(mantled->scr_vehicle->seats[0]._occupantEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(Run(mantled, f[1]), std::vector<std::string>{});
    Scr_Vehicle_Use(mantled, player, player);
    // The occupant is entity number 0, which is a real occupant. An empty seat holds
    // ENTITYNUM_NONE, so a seat must not be tested for zero.
    EXPECT_EQ(mantled->scr_vehicle->seats[0]._occupantEntNum, 0);

    // "usevehicle" takes him out of the first car and into this one, and starts the car's enter animation.
    gentity_s* car = Make("car");
    EXPECT_EQ(Run(car, f[2]), std::vector<std::string>{}) << PrintHistory();
    // One player must not be listed in two vehicles, so entering the second car has to empty his
    // seat in the first.
    EXPECT_EQ(mantled->scr_vehicle->seats[0]._occupantEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(car->scr_vehicle->seats[0]._occupantEntNum, 0);
    // Being in a vehicle and playing the enter animation are separate flags of the player state.
    // Stage 1 shows that the animation has begun rather than that he was placed in the seat
    // directly.
    EXPECT_TRUE(client_.ps.eFlags & EF_VEHICLE_ACTIVE);
    EXPECT_TRUE(client_.ps.eFlags & 0x10000);
    EXPECT_EQ(client_.ps.vehicleAnimStage, 1);
    // The entity array is global and the client belongs to the fixture, so the entity must not
    // keep the pointer beyond this test.
    player->client = nullptr;
}

TEST_F(VehMethodsTest, FreeingAVehicleLeavesItsCorpseAndNotifiesDeath)
{
    // The watching thread is started before the vehicle is freed, so it is already waiting when
    // "death" is sent. Its entry in the log appears when Run lets the woken threads continue.
    const std::vector<int> f =
        LoadBodies({"self thread watch(); self freevehicle();", "self freevehicle();"},
                   "watch()\n{\n    self waittill(\"death\");\n    record(\"death\");\n}\n");
    gentity_s* e = Make("jeep");
    EXPECT_EQ(Run(e, f[0]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"death"});
    // The record is gone but the entity remains, changed into a corpse by both its type and its
    // class name. Code holding the entity must check this pointer before using the vehicle.
    EXPECT_EQ(e->scr_vehicle, nullptr);
    EXPECT_EQ(e->s.eType, ET_VEHICLE_CORPSE);
    EXPECT_EQ(e->classname, scr_const.script_vehicle_corpse);

    gentity_s* driven = Make("jeep");
    // Setting the flag is enough to count as driven; no player is needed. The refusal must come
    // before anything is released, so the record is still there afterwards.
    driven->scr_vehicle->flags |= VEH_FLAG_PLAYER_DRIVEN;
    EXPECT_EQ(Run(driven, f[1]), std::vector<std::string>{"Can't free vehicle that a player is using"});
    EXPECT_NE(driven->scr_vehicle, nullptr);
}

// Covers the main turret, the gunners' targets and the look-at entity. Gunners are numbered 0 to
// 3, and methods that take a number are tried with 4 and -1, the first values outside on each
// side, because the number indexes a fixed array.
TEST_F(VehMethodsTest, TurretAndGunnerTargetsWithTheCheckedGunners)
{
    gentity_s* target = Other({500, 0, 0});
    // Script text that yields the target, for example "ent(70)", joined into the bodies below.
    const std::string t = "ent(" + std::to_string(target->s.number) + ")";
    const int targetNum = target->s.number;
    auto locked = [](gentity_s*, scr_vehicle_s* v) { v->flags |= VEH_FLAG_TURRET_LOCKED; };
    // The state of a turret that was given no target. A locked turret ignores the call silently,
    // while a driven vehicle or one without health raises an error, yet all of them must end like
    // this.
    auto untouched = [](gentity_s*, scr_vehicle_s* v)
    {
        EXPECT_EQ(v->hasTarget, 0);
        EXPECT_EQ(v->targetEnt, ENTITYNUM_NONE);
    };
    auto driven = [](gentity_s*, scr_vehicle_s* v) { v->flags |= VEH_FLAG_PLAYER_DRIVEN; };
    auto dead = [](gentity_s* e, scr_vehicle_s*) { e->health = 0; };
    // Looks at every gunner and not at a chosen one, since a bad index could have written to a
    // neighbouring entry.
    auto noGunnerTarget = [](gentity_s*, scr_vehicle_s* v)
    {
        for (const VehicleTarget& g : v->gunnerTargets)
            EXPECT_EQ(g.valid, 0);
    };
    const std::vector<MethodCase> cases = {
        {"setturrettargetvec",
         "tank",
         "self setturrettargetvec((1, 2, 3));",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->targetOffset[2] = 9.0f; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // A point and an entity exclude each other as targets: setting the point leaves no
             // target entity and clears the planted offset of 9, which would otherwise still be
             // added to a later aim.
             EXPECT_EQ(v->hasTarget, 1);
             EXPECT_EQ(v->targetEnt, ENTITYNUM_NONE);
             ExpectVec(v->targetOrigin, {1, 2, 3}, "origin");
             ExpectVec(v->targetOffset, {0, 0, 0}, "offset");
         }},
        {"setturrettargetvec on a locked turret",
         "tank",
         "self setturrettargetvec((1, 2, 3));",
         {},
         {},
         locked,
         untouched},
        {"setturrettargetvec on a driven vehicle",
         "tank",
         "self setturrettargetvec((1, 2, 3));",
         {"Can't set target position on player's vehicle"},
         {},
         driven,
         untouched},
        {"setturrettargetvec without health",
         "tank",
         "self setturrettargetvec((1, 2, 3));",
         {"Vehicle must have health to control the turret"},
         {},
         dead,
         untouched},
        {"setturrettargetent with an offset",
         "tank",
         "self setturrettargetent(" + t + ", (0, 0, 10));",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->targetOrigin[0] = 5.0f; },
         [target, targetNum](gentity_s*, scr_vehicle_s* v)
         {
             // The reverse of the case with a point: the offset is stored and the planted origin
             // of 5 is cleared. The targeted entity is changed too, by a flag of its own.
             EXPECT_EQ(v->hasTarget, 1);
             EXPECT_EQ(v->targetEnt, targetNum);
             EXPECT_TRUE(target->flags & 0x800000);
             ExpectVec(v->targetOffset, {0, 0, 10}, "offset");
             ExpectVec(v->targetOrigin, {0, 0, 0}, "origin");
         }},
        {"setturrettargetent without health",
         "tank",
         "self setturrettargetent(" + t + ");",
         {"Vehicle must have health to control the turret"},
         {},
         dead,
         untouched},
        {"setturrettargetent on a locked turret",
         "tank",
         "self setturrettargetent(" + t + ");",
         {},
         {},
         locked,
         untouched},
        {"clearturrettarget",
         "tank",
         "self setturrettargetent(" + t + ", (0, 0, 10)); self clearturrettarget();",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             EXPECT_EQ(v->hasTarget, 0);
             EXPECT_EQ(v->targetEnt, ENTITYNUM_NONE);
             ExpectVec(v->targetOffset, {0, 0, 0}, "offset");
         }},
        {"clearturrettarget on a driven vehicle keeps its aim on",
         "tank",
         "self clearturrettarget();",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // On a driven vehicle the clearing drops the target entity and keeps hasTarget at 1,
             // because the turret goes on following the player's aim.
             v->flags |= VEH_FLAG_PLAYER_DRIVEN;
             v->hasTarget = 1;
             v->targetEnt = 5;
         },
         [](gentity_s*, scr_vehicle_s* v)
         {
             EXPECT_EQ(v->hasTarget, 1);
             EXPECT_EQ(v->targetEnt, ENTITYNUM_NONE);
         }},
        {"setgunnertargetvec of gunner 0 by default",
         "tank",
         "self setgunnertargetvec((1, 2, 3));",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The gunner's number is optional and defaults to 0. Each gunner has a target of his
             // own with a valid flag, apart from the main turret's hasTarget.
             EXPECT_EQ(v->gunnerTargets[0].valid, 1);
             EXPECT_EQ(v->gunnerTargets[0].targetEnt, ENTITYNUM_NONE);
             ExpectVec(v->gunnerTargets[0].targetOrigin, {1, 2, 3}, "origin");
         }},
        {"setgunnertargetvec of gunner 3",
         "tank",
         "self setgunnertargetvec((1, 2, 3), 3);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->gunnerTargets[3].valid, 1); }},
        {"setgunnertargetvec of gunner 4",
         "tank",
         "self setgunnertargetvec((1, 2, 3), 4);",
         {"Invalid gunner index set in SetGunnerTargetVec"},
         {},
         nullptr,
         noGunnerTarget},
        {"setgunnertargetvec of gunner -1",
         "tank",
         "self setgunnertargetvec((1, 2, 3), -1);",
         {"Invalid gunner index set in SetGunnerTargetVec"},
         {},
         nullptr,
         noGunnerTarget},
        {"setgunnertargetent of gunner 2",
         "tank",
         "self setgunnertargetent(" + t + ", (0, 0, 5), 2);",
         {},
         {},
         nullptr,
         [targetNum](gentity_s*, scr_vehicle_s* v)
         {
             // The offset comes before the gunner's number, so a script must give an offset to
             // choose any gunner but the default.
             EXPECT_EQ(v->gunnerTargets[2].valid, 1);
             EXPECT_EQ(v->gunnerTargets[2].targetEnt, targetNum);
             ExpectVec(v->gunnerTargets[2].targetOffset, {0, 0, 5}, "offset");
         }},
        {"setgunnertargetent of gunner 4",
         "tank",
         "self setgunnertargetent(" + t + ", (0, 0, 5), 4);",
         {"Invalid gunner index set in SetGunnerTargetEnt"},
         {},
         nullptr,
         noGunnerTarget},
        {"setgunnertargetent of gunner -1",
         "tank",
         "self setgunnertargetent(" + t + ", (0, 0, 5), -1);",
         {"Invalid gunner index set in SetGunnerTargetEnt"},
         {},
         nullptr,
         noGunnerTarget},
        {"cleargunnertarget of gunner 1",
         "tank",
         "self setgunnertargetvec((1, 2, 3), 1); self cleargunnertarget(1);",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Clearing wipes the stored point as well as the valid flag.
             EXPECT_EQ(v->gunnerTargets[1].valid, 0);
             ExpectVec(v->gunnerTargets[1].targetOrigin, {0, 0, 0}, "origin");
         }},
        {"cleargunnertarget of gunner 4",
         "tank",
         "self cleargunnertarget(4);",
         {"Invalid gunner index set in ClearGunnerTarget"}},
        {"cleargunnertarget of gunner -1",
         "tank",
         "self cleargunnertarget(-1);",
         {"Invalid gunner index set in ClearGunnerTarget"}},
        {"firegunnerweapon of gunner 4",
         "tank",
         "self firegunnerweapon(4);",
         {"Invalid gunner index set in FireGunnerWeapon"}},
        {"firegunnerweapon of gunner -1",
         "tank",
         "self firegunnerweapon(-1);",
         {"Invalid gunner index set in FireGunnerWeapon"}},
        {"isgunnerfiring",
         "tank",
         "record(self isgunnerfiring(1), self isgunnerfiring(2));",
         {},
         {"1 0"},
         [](gentity_s*, scr_vehicle_s* v) { v->gunnerTurrets[1].fireTime = 1; }},
        {"isgunnerfiring of gunner 4",
         "tank",
         "self isgunnerfiring(4);",
         {"Invalid gunner index set in IsGunnerFiring"}},
        {"isgunnerfiring of gunner -1",
         "tank",
         "self isgunnerfiring(-1);",
         {"Invalid gunner index set in IsGunnerFiring"}},
        {"disablegunnerfiring",
         "tank",
         "self disablegunnerfiring(2, 1); self disablegunnerfiring(3, 0);",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->gunnerTurrets[3].flags = 0x8 | 0x2; },
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Disabling sets the bit 0x8 and enabling removes it. Gunner 3 starts with 0x8 | 0x2
             // and keeps 0x2, which shows that the other bits of the turret's flags are left
             // alone.
             EXPECT_EQ(v->gunnerTurrets[2].flags, 0x8);
             EXPECT_EQ(v->gunnerTurrets[3].flags, 0x2);
         }},
        {"disablegunnerfiring of gunner 4",
         "tank",
         "self disablegunnerfiring(4, 1);",
         {"Invalid gunner index set in DisableGunnerFiring"}},
        {"disablegunnerfiring of gunner -1",
         "tank",
         "self disablegunnerfiring(-1, 1);",
         {"Invalid gunner index set in DisableGunnerFiring"}},
        {"setlookatent",
         "heli",
         "self setlookatent(" + t + ");",
         {},
         {},
         nullptr,
         [target](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->lookAtEnt.ent(), target); }},
        {"clearlookatent",
         "heli",
         "self setlookatent(" + t + "); self clearlookatent();",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->lookAtEnt.isDefined()); }},
        {"setlookatent on a driven vehicle",
         "heli",
         "self setlookatent(" + t + ");",
         {"Can't set target on player's vehicle"},
         {},
         driven,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_FALSE(v->lookAtEnt.isDefined()); }},
        {"setlookatent without health",
         "heli",
         "self setlookatent(" + t + ");",
         {"Vehicle must have health to control"},
         {},
         dead},
        {"isturretready on a vehicle nobody drives",
         "tank",
         "self isturretready();",
         {"Must be called on a player controlled vehicle"}},
        {"isturretready", "tank", "record(self isturretready());", {}, {"1"}, driven},
        {"isturretready while the turret fires",
         "tank",
         "record(self isturretready());",
         {},
         {"0"},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Readiness needs a driven vehicle and no firing time left. The flag is set here too,
             // or the call would end in the error of the earlier case instead of answering 0.
             v->flags |= VEH_FLAG_PLAYER_DRIVEN;
             v->turret.fireTime = 100;
         }},
        {"stopfireweapon",
         "tank",
         "self stopfireweapon();",
         {},
         {},
         [](gentity_s* e, scr_vehicle_s* v)
         {
             // Firing is marked both in the vehicle's flags and in a flag of the entity's state,
             // and stopping must clear both.
             v->flags |= VEH_FLAG_FIRING;
             e->s.lerp.eFlags |= 0x40;
         },
         [](gentity_s* e, scr_vehicle_s* v)
         {
             EXPECT_FALSE(v->flags & VEH_FLAG_FIRING);
             EXPECT_FALSE(e->s.lerp.eFlags & 0x40);
         }},
    };
    RunCases(cases);
}

TEST_F(VehMethodsTest, SeatsAndTheirCheckedIndices)
{
    gentity_s* rider = Other();
    gentity_s* other = Other();
    const int r = rider->s.number;
    const std::string riderText = EntText(rider);
    // Leaves gaps between the taken seats and puts entity 0 in seat 7. The list must skip the
    // empty seats, keep the order of the seats and still count the occupant whose number is 0.
    auto seated = [r](gentity_s*, scr_vehicle_s* v)
    {
        v->seats[2]._occupantEntNum = r;
        v->seats[7]._occupantEntNum = 0;
    };
    // Indices 10 and -1 are refused by getseatoccupant, and an empty seat answers undefined.
    // seathasweapon is more lenient and answers 0 even for 42, but asking a seat without a weapon
    // for its firing origin or angles is an error.
    const std::vector<MethodCase> cases = {
        {"getvehoccupants in seat order",
         "jeep",
         "o = self getvehoccupants(); record(o.size, o[0], o[1]);",
         {},
         {"2 " + riderText + " ent 0"},
         seated},
        {"getvehoccupants of an empty vehicle", "jeep", "record(self getvehoccupants().size);", {}, {"0"}},
        {"getseatoccupant",
         "jeep",
         "record(self getseatoccupant(2), self getseatoccupant(3));",
         {},
         {riderText + " undefined"},
         seated},
        {"getseatoccupant of seat 10",
         "jeep",
         "self getseatoccupant(10);",
         {"Invalid seat index set in GetSeatOccupant"},
         {},
         seated},
        {"getseatoccupant of seat -1",
         "jeep",
         "self getseatoccupant(-1);",
         {"Invalid seat index set in GetSeatOccupant"},
         {},
         seated},
        {"getoccupantseat",
         "jeep",
         "record(self getoccupantseat(ent(" + std::to_string(r) + ")), self getoccupantseat(ent(" +
             std::to_string(other->s.number) + ")));",
         {},
         {"2 undefined"},
         seated},
        {"seathasweapon of seats without weapons",
         "jeep",
         "record(self seathasweapon(0), self seathasweapon(42));",
         {},
         {"0 0"}},
        {"getseatfiringorigin of a seat without a weapon",
         "jeep",
         "self getseatfiringorigin(0);",
         {"Can't get firing origin for a seat that has no weapon."}},
        {"getseatfiringangles of a seat without a weapon",
         "jeep",
         "self getseatfiringangles(0);",
         {"Can't get firing angles for a seat that has no weapon."}},
    };
    RunCases(cases);
}

TEST_F(VehMethodsTest, FiringAlternatesQuadBarrelsAndRefusesWhatCannotFire)
{
    // Body 1 fires with whatever weapon is set, so it serves both for the second and third shot of
    // the quad and for the refusals below.
    const std::vector<int> f = LoadBodies({
        "self setvehweapon(\"veh_gun\"); self fireweapon();",
        "self fireweapon();",
        "self fireweapon(\"TAG_FLASH_22\");",
        "self fireweapon(\"tag_nothing\");",
    });
    gentity_s* e = Make("quad");
    scr_vehicle_s* veh = e->scr_vehicle;
    // eventSequence counts the events sent and the list is a ring, so the newest is one behind the
    // count. The mask works because the size is a power of two: with 4 slots, a count of 5 gives
    // slot 0.
    auto lastEvent = [e]
    {
        const int slot = (e->s.eventSequence - 1) & (MAX_PS_EVENTS - 1);
        return std::pair<int, int>(e->s.events[slot], e->s.eventParms[slot]);
    };
    EXPECT_EQ(Run(e, f[0]), std::vector<std::string>{});
    // setvehweapon found the gun by its name and stored its slot in the weapon table.
    EXPECT_EQ(e->s.weapon, 1);
    EXPECT_EQ(lastEvent(), std::make_pair(static_cast<int>(EV_FIRE_QUADBARREL_1), 0));
    // Holds the barrel for the next shot and not the one just fired: after the first event it is
    // 1, after the second it is 0 again, and the third shot repeats the first event.
    EXPECT_EQ(veh->turret.fireBarrel, 1);
    // Taken from the gun's iFireTime. No game frame runs between these shots, so the following
    // ones show that a script's call fires without waiting for this time to pass.
    EXPECT_EQ(veh->turret.fireTime, 150);
    EXPECT_GT(veh->joltTime, 0.0f);
    EXPECT_EQ(Run(e, f[1]), std::vector<std::string>{});
    EXPECT_EQ(lastEvent(), std::make_pair(static_cast<int>(EV_FIRE_QUADBARREL_2), 0));
    EXPECT_EQ(veh->turret.fireBarrel, 0);
    EXPECT_EQ(Run(e, f[1]), std::vector<std::string>{});
    EXPECT_EQ(lastEvent(), std::make_pair(static_cast<int>(EV_FIRE_QUADBARREL_1), 0));

    // A named tag fires one barrel from that bone and sends it with the event.
    EXPECT_EQ(Run(e, f[2]), std::vector<std::string>{});
    // The tag was given in capitals and is found under its lower-case name. The event is the
    // ordinary firing event and carries the bone's index, so no quad barrel number is sent.
    EXPECT_EQ(lastEvent(), std::make_pair(static_cast<int>(EV_FIRE_WEAPON),
                                          SV_DObjGetBoneIndex(e, SL_FindString("tag_flash_22", SV))));
    EXPECT_EQ(Run(e, f[3]), std::vector<std::string>{"No tag tag_nothing for [the_quad]\n"});

    struct Case
    {
        const char* what;
        const char* kind;
        // A slot of the weapon table: 0 for none, 1 for the gun, 2 for the grenade launcher.
        int weapon;
        int health;
        std::string error;
    };
    // Each row breaks a single condition and keeps the others, so the expected text belongs to
    // that condition. The jeep and the helicopter have a good weapon and health, and fail because
    // their models lack the tag that is looked for.
    const Case refusals[] = {
        {"no weapon", "tank", 0, 100, "Invalid weapon specified for [the_tank]\n"},
        {"no health", "tank", 1, 0, "Vehicle must have health to control the turret"},
        {"a grenade", "tank", 2, 100, "Vehicles only support bullet, bomb, gas and projectile weapons\n"},
        {"no barrel on the jeep", "jeep", 1, 100, "No tag_barrel for [the_jeep]\n"},
        {"no flash on the helicopter", "heli", 1, 100, "No tag_flash for [the_heli]\n"},
    };
    for (const Case& c : refusals)
    {
        SCOPED_TRACE(c.what);
        gentity_s* v = Make(c.kind);
        // Written directly instead of through setvehweapon, so that the rows can also use no
        // weapon at all and a weapon that vehicles cannot fire.
        v->s.weapon = static_cast<uint8_t>(c.weapon);
        v->health = c.health;
        // An unchanged count after the call shows that the refusal came before any event was sent.
        const int events = v->s.eventSequence;
        EXPECT_EQ(Run(v, f[1]), std::vector<std::string>{c.error});
        EXPECT_EQ(v->s.eventSequence, events);
    }
}

// Fields are read and assigned with a dot and go through the field handlers installed in SetUp.
// Some map to a plain member and others to a single bit of the flags, so writing one must not
// disturb its neighbours.
TEST_F(VehMethodsTest, TheFieldsReadTheRecordAndRefuseWritingTheReadOnlyOnes)
{
    const std::vector<MethodCase> cases = {
        {"reading",
         "tank",
         "record(self.vehspeed, self.velocity, self.mantleenabled, self.turretlocked, self.noplayerdamage, "
         "self.turretrotscale);",
         {},
         {"88 (1, 2, 3) 0 1 0 0.5"},
         [](gentity_s*, scr_vehicle_s* v)
         {
             // The speed is read in inches per second, without conversion to miles per hour. It is
             // also independent of the velocity, as the two planted values do not match and both
             // are read back as they are.
             v->speed = 88.0f;
             v->phys.vel[0] = 1;
             v->phys.vel[1] = 2;
             v->phys.vel[2] = 3;
             v->flags |= VEH_FLAG_TURRET_LOCKED;
             v->turretRotScale = 0.5f;
         }},
        {"vehspeed is read-only",
         "tank",
         "self.vehspeed = 5;",
         {"vehicle field vehspeed is read-only"},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->speed, 0.0f); }},
        {"velocity is read-only",
         "tank",
         "self.velocity = (1, 2, 3);",
         {"vehicle field velocity is read-only"}},
        {"mantleenabled on shows the use hint",
         "tank",
         "self.mantleenabled = 1;",
         {},
         {},
         nullptr,
         [](gentity_s* e, scr_vehicle_s* v)
         {
             // The field changes the vehicle's flag and the same contents bit that
             // makevehicleusable sets. Switching it off, in the next case, removes both again.
             EXPECT_TRUE(v->flags & VEH_FLAG_MANTLE_ENABLED);
             EXPECT_TRUE(e->r.contents & 0x200000);
         }},
        {"mantleenabled off hides it",
         "tank",
         "self.mantleenabled = 0;",
         {},
         {},
         [](gentity_s* e, scr_vehicle_s* v)
         {
             v->flags |= VEH_FLAG_MANTLE_ENABLED;
             e->r.contents |= 0x200000;
         },
         [](gentity_s* e, scr_vehicle_s* v)
         {
             EXPECT_FALSE(v->flags & VEH_FLAG_MANTLE_ENABLED);
             EXPECT_FALSE(e->r.contents & 0x200000);
         }},
        {"the plain fields",
         "tank",
         "self.turretlocked = 1; self.noplayerdamage = 1; self.turretrotscale = 2;",
         {},
         {},
         nullptr,
         [](gentity_s*, scr_vehicle_s* v)
         {
             // Masks out the two bits under test, so other flags that a fresh tank may carry do
             // not matter here.
             EXPECT_EQ(v->flags & (VEH_FLAG_TURRET_LOCKED | VEH_FLAG_NO_PLAYER_DAMAGE),
                       VEH_FLAG_TURRET_LOCKED | VEH_FLAG_NO_PLAYER_DAMAGE);
             EXPECT_EQ(v->turretRotScale, 2.0f);
         }},
        {"turretlocked off",
         "tank",
         "self.turretlocked = 0;",
         {},
         {},
         [](gentity_s*, scr_vehicle_s* v) { v->flags |= VEH_FLAG_TURRET_LOCKED | VEH_FLAG_ON_PATH; },
         [](gentity_s*, scr_vehicle_s* v) { EXPECT_EQ(v->flags, VEH_FLAG_ON_PATH); }},
    };
    RunCases(cases);
}

// Reading a vehicle field on another entity quietly gives undefined, while calling a vehicle
// method raises an error that names the entity. Scripts can therefore probe an entity by a field
// but not by a method.
TEST_F(VehMethodsTest, AnEntityWithoutAVehicleHasNoVehicleFieldsOrMethods)
{
    const std::vector<int> f = LoadBodies({"record(self.vehspeed);", "self setspeed(1, 1);"});
    gentity_s* plain = Other();
    EXPECT_EQ(Run(plain, f[0]), std::vector<std::string>{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"undefined"});
    EXPECT_EQ(Run(plain, f[1]), std::vector<std::string>{"entity " + std::to_string(plain->s.number) +
                                                         " is not a script_vehicle\n"});
}
} // namespace
