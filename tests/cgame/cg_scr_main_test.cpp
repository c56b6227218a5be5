// The client game's hold on its level scripts: the callbacks and constant strings bound from the load's
// list, the structs and path nodes of a map's entity text, the level's main, level notifies, threads on
// client entities and the footstep callback over the ground.
#include "script/scr_compiler_fixture.h"

#include "cgame/cg_client.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_scr_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cscr_library.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Exercises the client script instance from loading to shutdown by feeding it small script files
// and comparing what they print with expected log lines. The fixture routes builtin lookup through
// the two functions below, and LoadScripts compiles the files and fills the callback handles in
// cg_scr_data. After that a test calls an entry point such as CScr_LoadLevel or
// CScr_PlayFootstepSound, and the callback's print lands in Scr_TestLog. The tests work on globals
// (cg_scr_data, cm.mapEnts, cgArray, the dvars), so scripts must be loaded before a callback can
// run, and the log is cleared just before the part under test.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// The client's "print" logs; every other name is the library's.
BuiltinFunction GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    // A name that both lookups know goes to the test's version, because the library is asked only
    // after a null result.
    if (BuiltinFunction f = ScrTest_GetFunction(inst, pName, type))
        return f;
    return CScr_GetFunction(pName, type);
}

BuiltinMethod GetMethod(scriptInstance_t, const char** pName, int* type)
{
    return CScr_GetMethod(pName, type);
}

// Three of these callbacks print their arguments, so a test can see them run. The others have
// empty bodies but must still exist, since a missing label such as maprestart ends the load with a
// drop error.
const char* const kCallbacks = "statechange(a, b, c)\n{\n    print(\"state\", a, b, c);\n}\n"
                               "maprestart()\n{\n}\n"
                               "localclientconnect(n)\n{\n}\n"
                               "localclientdisconnect(n)\n{\n}\n"
                               "entityspawned(n)\n{\n    print(\"spawned\", n, self.origin);\n}\n"
                               "scriptmodelspawned(n, e, x)\n{\n}\n"
                               "callback_activate_exploder(x)\n{\n}\n"
                               "callback_deactivate_exploder(x)\n{\n}\n"
                               "level_notify(name)\n{\n    print(\"notify\", name);\n}\n";

class CgScrMainTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        g_scrTestGetFunction = GetFunction;
        g_scrTestGetMethod = GetMethod;
        Dvar_Shutdown();
        Dvar_Init();
        // The map name selects the level script: "test" makes the loader look for
        // clientscripts/test, the file LoadScripts supplies. It has to be registered before any
        // load.
        Dvar_RegisterString("mapname", "test", 0, "");
        cg_scr_data = {};
        cgArray = arrays_.cg.get();
    }
    void TearDown() override
    {
        // The text and the MapEnts that SetEntityText installs are members of the fixture, so the
        // global must stop pointing at them before they are destroyed.
        cm.mapEnts = savedMapEnts_;
        cg_scr_data = {};
        g_scrFieldHandlers[CL] = {};
        Dvar_Shutdown();
        ScriptCompilerTest::TearDown();
        Scr_Shutdown(CL);
    }

    // Loads the client scripts as the client game's start does, with the level script's text.
    void LoadScripts(const std::string& levelScript)
    {
        // The client keys decide which entity keys become struct fields and with what type: "2.5"
        // is read as a float for radius, "1 2" as a vector for origin. createstruct both appends
        // to level.struct and returns the struct, so the level script can later walk the array.
        // The footstep script prints the height times 100 as an integer, which keeps two decimals:
        // 0.125 would show as 12.
        AddFiles({
            {"morvel/clientkeys.txt",
             "vector origin\nstring targetname\nint pl\nfloat radius\nstring script_noteworthy\n"},
            {"codescripts/delete.gsc", "main()\n{\n}\n"},
            {"codescripts/struct.gsc",
             "initstructs()\n{\n    level.struct = [];\n    print(\"initstructs\");\n}\n"
             "createstruct()\n{\n    s = spawnstruct();\n    level.struct[level.struct.size] = s;\n"
             "    return s;\n}\n"},
            {"clientscripts/_callbacks.csc", kCallbacks},
            {"clientscripts/_footsteps.csc", "playFootstep(n, pos, surface, burning)\n{\n    print(\"step\", "
                                             "n, int(pos[0]), int(pos[2] * 100), surface, burning);\n}\n"},
            {"clientscripts/test.csc", levelScript},
        });
        ClearPrintHistory();
        const CaughtComError e = CatchComError([] { CGScr_LoadClientScriptsAndAnims(); });
        ASSERT_FALSE(e.raised) << e.message << PrintHistory();
    }

    void SetEntityText(const std::string& text)
    {
        // The text is copied into the fixture because mapEnts_ holds a bare pointer into it.
        entities_ = text;
        mapEnts_.entityString = entities_.data();
        // The count includes the terminating null, which std::string keeps right after its
        // characters.
        mapEnts_.numEntityChars = static_cast<int>(entities_.size() + 1);
        cm.mapEnts = &mapEnts_;
    }

    CgArrays arrays_;
    std::string entities_;
    MapEnts mapEnts_{};
    // Initialised when the fixture is constructed, so it holds the pointer from before
    // SetEntityText can change it.
    MapEnts* savedMapEnts_ = cm.mapEnts;
};

// ---- binding ---------------------------------------------------------------------------------------------

TEST_F(CgScrMainTest, TheListIsReadBackInLoadOrderWithTheConstantStrings)
{
    // Handles 101 to 114 are all different, so a field filled from the wrong place shows up as a
    // wrong number.
    int handles[CG_CLIENT_SCRIPT_FUNCTION_COUNT];
    for (int i = 0; i < CG_CLIENT_SCRIPT_FUNCTION_COUNT; ++i)
        handles[i] = 101 + i;
    // The count starts at 0 because binding uses it as the read position; having taken one handle
    // per callback, it must end at the full count.
    ScriptFunctions list{CG_CLIENT_SCRIPT_FUNCTION_COUNT, 0, handles};
    CScr_SetClientScripts(&list);
    EXPECT_EQ(list.count, CG_CLIENT_SCRIPT_FUNCTION_COUNT);
    // The order here is the load order, and index i must hold 101 + i: footstep, at index 9, gets
    // 110.
    const int cscr_data_t::*order[] = {
        &cscr_data_t::delete_,
        &cscr_data_t::initstructs,
        &cscr_data_t::createstruct,
        &cscr_data_t::clientsysstatechange,
        &cscr_data_t::maprestart,
        &cscr_data_t::localclientconnect,
        &cscr_data_t::localclientdisconnect,
        &cscr_data_t::entityspawned,
        &cscr_data_t::scriptmodelspawned,
        &cscr_data_t::footstep,
        &cscr_data_t::activateexploder,
        &cscr_data_t::deactivateexploder,
        &cscr_data_t::levelnotify,
        &cscr_data_t::levelscript,
    };
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(cg_scr_data.*order[i], 101 + static_cast<int>(i)) << i;
    const char* const names[] = {"movedone",     "rotatedone",  "entityshutdown", "front_left",
                                 "front_right",  "back_left",   "back_right",     "middle_left",
                                 "middle_right", "fraction",    "position",       "entity",
                                 "normal",       "surfacetype", "weapon_fired",   "none"};
    // The constants are read as a run of 16-bit string ids starting at movedone, so the names
    // above must follow the member order of the record. A member added in between shifts every
    // later comparison.
    const uint16_t* strings = &cscr_const.movedone;
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(SL_ConvertToString(strings[i], CL), names[i]);

    // Freed, the scripts take their handles with them: a client game whose next start fails before its
    // scripts are loaded runs no callback of the old ones at its shutdown.
    CScr_FreeScripts();
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(cg_scr_data.*order[i], 0) << i;
}

TEST_F(CgScrMainTest, AMissingCallbackTheGameNeedsOrAShortListIsADropError)
{
    int handles[CG_CLIENT_SCRIPT_FUNCTION_COUNT];
    // Each call builds a new list with its count at 0, so reading starts again at the first place
    // while the handles array is shared and edited between calls. An empty result means no error
    // was raised.
    const auto bind = [&](int size)
    {
        ScriptFunctions list{size, 0, handles};
        const CaughtComError e = CatchComError([&] { CScr_SetClientScripts(&list); });
        return e.raised ? e.message : std::string();
    };
    for (int& h : handles)
        h = 7;
    // The last place belongs to the level script, the one handle that may be 0.
    handles[CG_CLIENT_SCRIPT_FUNCTION_COUNT - 1] = 0;
    EXPECT_EQ(bind(CG_CLIENT_SCRIPT_FUNCTION_COUNT), "") << "the level script may be missing";
    EXPECT_EQ(cg_scr_data.levelscript, 0);
    // With one place fewer, the first thirteen handles bind and the read of the fourteenth runs
    // past the size.
    EXPECT_EQ(bind(CG_CLIENT_SCRIPT_FUNCTION_COUNT - 1),
              "CODE ERROR: CScr_SetScriptAndLabel: functions->maxSize exceeded");
    // Index 4 is maprestart. The level script's handle is still 0 here, yet the error names only
    // the callback that is required.
    handles[4] = 0;
    // The literal is split because C is a hex digit: written together, the escape would swallow
    // the first letter of "Could".
    EXPECT_EQ(bind(CG_CLIENT_SCRIPT_FUNCTION_COUNT),
              "\x15"
              "Could not find label 'maprestart' in script 'clientscripts/_callbacks'");
}

// ---- structs and path nodes ----------------------------------------------------------------------------

TEST_F(CgScrMainTest, TheMapsStructsNodesModelsAndLightsBecomeStructs)
{
    // The level's main shows the structs spawned before it runs.
    LoadScripts(
        "main()\n{\n    for (i = 0; i < level.struct.size; i++)\n    {\n        s = level.struct[i];\n"
        "        print(s.targetname, s.origin, s.pl, s.radius);\n    }\n}\n");
    // Of the two nodes only n2, which also has SCRIPT_NOTEWORTHY, becomes a struct. The lights
    // with spawnflags 17 and 48 are skipped and the one with 1 is kept. Keys and class names are
    // written in mixed case on purpose of the comparison: "PL#" must fill the field pl, and
    // Script_Brushmodel must count as a brush model.
    SetEntityText(
        "{\n\"classname\" \"worldspawn\"\n\"targetname\" \"world\"\n}\n"
        "{\n\"classname\" \"script_struct\"\n\"targetname\" \"a\"\n\"origin\" \"1 2\"\n"
        "\"unknownkey\" \"x\"\n\"radius\" \"2.5\"\n}\n"
        "{\n\"classname\" \"node_pathnode\"\n\"targetname\" \"n1\"\n}\n"
        "{\n\"classname\" \"node_pathnode\"\n\"targetname\" \"n2\"\n\"SCRIPT_NOTEWORTHY\" \"yes\"\n"
        "\"junk\" \"1\"\n}\n"
        "{\n\"classname\" \"script_origin\"\n\"script_label\" \"random\"\n}\n"
        "{\n\"classname\" \"script_origin\"\n\"script_label\" \"Looper\"\n}\n"
        "{\n\"classname\" \"script_model\"\n\"targetname\" \"m\"\n}\n"
        "{\n\"classname\" \"Script_Brushmodel\"\n\"targetname\" \"b\"\n}\n"
        "{\n\"classname\" \"light\"\n\"spawnflags\" \"17\"\n\"targetname\" \"skipped\"\n}\n"
        "{\n\"classname\" \"light\"\n\"spawnflags\" \"48\"\n\"targetname\" \"skipped\"\n}\n"
        "{\n\"classname\" \"light\"\n\"spawnflags\" \"1\"\n\"PL#\" \"3\"\n\"targetname\" \"lit\"\n}\n"
        "{\n\"classname\" \"info_null\"\n\"targetname\" \"none\"\n}\n");
    ClearPrintHistory();
    Scr_TestLog().clear();
    // The structs come first, because initstructs creates the level.struct array that the level's
    // main then walks.
    CScr_LoadStructs();
    CScr_LoadLevel();
    // Structs appear in the order of the entity text, and a key the entity lacks prints as
    // undefined. The missing third number of "1 2" reads as 0.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{
                                 "client initstructs",
                                 "client a (1, 2, 0) undefined 2.5",
                                 "client n2 undefined undefined undefined",
                                 "client m undefined undefined undefined",
                                 "client b undefined undefined undefined",
                                 "client lit undefined 3 undefined",
                             }));
    const std::string printed = PrintHistory();
    EXPECT_NE(printed.find("Discarded junk\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Discarded unknownkey"), std::string::npos) << "structs drop unknown keys quietly";
    EXPECT_NE(
        printed.find("*** Sound random warning : script_origin needs to be replaced with a script_struct\n"),
        std::string::npos);
    EXPECT_NE(
        printed.find("*** Sound looper warning : script_origin needs to be replaced with a script_struct\n"),
        std::string::npos);
    EXPECT_NE(printed.find("*** CLIENT SPAWN 1 script_brushmodels 1 script_models.\n"), std::string::npos)
        << printed;
}

// ---- the level's main, notifies, entity threads and footsteps --------------------------------------------

TEST_F(CgScrMainTest, TheLevelMainNotifiesAndEntityThreadsRunInTheClientInstance)
{
    LoadScripts("main()\n{\n    print(\"level main\");\n}\n");
    Scr_TestLog().clear();
    CScr_LoadLevel();
    CScr_NotifyLevel("save_restore");
    // Nothing spawned this entity, so its number and origin are set by hand; the callback reads
    // that origin back through self.
    centity_s& cent = cg_fakeEntitiesArray[0][3].cent;
    cent.nextState.number = 1027;
    cent.pose.origin[0] = 5.0f;
    // The argument is pushed before the thread starts, and the 1 passed to Scr_ExecEntThread is
    // the number of arguments pushed. It arrives as the callback's n.
    Scr_AddInt(0, CL);
    Scr_FreeThread(Scr_ExecEntThread(&cent, cg_scr_data.entityspawned, 1), CL);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"client level main", "client notify save_restore",
                                                       "client spawned 0 (5, 0, 0)"}));
}

// A client system's new state reaches the scripts' callback after the local client and the system's name,
// its exclamation marks made spaces, but only while the client scripts run.
TEST_F(CgScrMainTest, AClientSystemsStateChangeReachesTheRunningScripts)
{
    auto client = std::make_unique<clientActive_t>();
    clientActive_t* savedClients = clients;
    // The global only borrows the object owned by the unique_ptr, so the old pointer is put back
    // before the test returns.
    clients = client.get();
    // The value under the key n names system 2, and the callback receives "lamps" instead of the
    // index.
    TestCl_SetConfigString(client->gameState, CS_CLIENT_SYSTEMS + 2, "n\\lamps");
    CG_ParseClientSystemStateChange(0, 2, "before!load");
    LoadScripts("main()\n{\n}\n");
    CScr_LoadLevel();
    Scr_TestLog().clear();
    CG_ParseClientSystemStateChange(0, 2, "lights!on!");
    // Both exclamation marks are replaced, so "lights!on!" ends in a space.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"client state 0 lamps lights on "});
    Scr_TestLog().clear();
    Scr_ShutdownSystem(CL, 1, 0);
    CG_ParseClientSystemStateChange(0, 2, "lights!off");
    EXPECT_TRUE(Scr_TestLog().empty());
    clients = savedClients;
}

// An entity that script threads were started on tells the threads waiting on it of its shutdown.
TEST_F(CgScrMainTest, AnEntitysShutdownWakesTheThreadsWaitingOnIt)
{
    // main starts the waiter on the spawned entity, so the thread is already waiting once
    // CScr_LoadLevel returns.
    LoadScripts("main()\n{\n    e = spawn(0, (1, 2, 3), \"script_origin\");\n    e thread waiter();\n}\n"
                "waiter()\n{\n    self waittill(\"entityshutdown\");\n    print(\"shut down\");\n}\n");
    CScr_LoadLevel();
    // The script's spawn is expected in the first fake slot, which the lines below use directly.
    ASSERT_TRUE(cg_fakeEntitiesInuseArray[0][0]);
    centity_s& cent = cg_fakeEntitiesArray[0][0].cent;
    // The flag marks the entity as having script threads; the shutdown must notify them and clear
    // it.
    cent.scriptThreaded = true;
    Scr_TestLog().clear();
    // The woken threads run with the instance's current threads.
    CG_ShutdownEntity(0, &cent);
    Scr_RunCurrentThreads(CL);
    EXPECT_FALSE(cent.scriptThreaded);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"client shut down"});
    CG_Free(0, cent.nextState.number);
}

class CgFootstepTest : public CgScrMainTest
{
  protected:
    void SetUp() override
    {
        CgScrMainTest::SetUp();
        // Wood from x 0 to 100, a floor without a surface type beyond, both with their top at 0.
        CMB_Description d;
        // The surface value 21, shifted to bit 20, is what the callback reports as "wood".
        const int wood = CMB_AddMaterial(&d, "wood_floor", 21 << 20, CONTENTS_SOLID);
        const float woodMins[3] = {0, -100, -16};
        const float woodMaxs[3] = {100, 100, 0};
        CMB_AddBox(&d, woodMins, woodMaxs, CONTENTS_SOLID, wood);
        const float plainMins[3] = {100, -100, -16};
        const float plainMaxs[3] = {200, 100, 0};
        CMB_AddBox(&d, plainMins, plainMaxs);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
    }
    void TearDown() override
    {
        // The collision globals are shut down while map_ is still alive, since CMB_Install was
        // given only its raw pointer.
        CM_Shutdown();
        CgScrMainTest::TearDown();
    }
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(CgFootstepTest, TheFootstepCallbackHearsTheGroundUnderAFootWithoutAModel)
{
    LoadScripts("main()\n{\n}\n");
    centity_s& cent = cg_entitiesArray[0][9];
    cent.nextState.number = 9;
    cent.isBurning = true;
    Scr_TestLog().clear();
    // At x 50 the foot is over the wood, 10 units above its top.
    cent.pose.origin[0] = 50.0f;
    cent.pose.origin[2] = 10.0f;
    CScr_PlayFootstepSound(0, &cent, 1);
    cent.isBurning = false;
    cent.pose.origin[0] = 150.0f;
    CScr_PlayFootstepSound(0, &cent, 0);
    // Out of reach of the ground, the foot itself.
    cent.pose.origin[2] = 40.0f;
    CScr_PlayFootstepSound(0, &cent, 0);
    // Over wood the position is the ground's: 12 means a height of about 0.12, not the foot's 10.
    // Over the floor without a surface type the foot's own height is passed, 10 giving 1000, with
    // "default" as the surface. At height 40 the result has the same form, with 4000.
    EXPECT_EQ(Scr_TestLog(),
              (std::vector<std::string>{"client step 0 50 12 wood 1", "client step 0 150 1000 default 0",
                                        "client step 0 150 4000 default 0"}));
    // Without the callback nothing runs.
    cg_scr_data.footstep = 0;
    Scr_TestLog().clear();
    CScr_PlayFootstepSound(0, &cent, 0);
    EXPECT_TRUE(Scr_TestLog().empty());
}
} // namespace
