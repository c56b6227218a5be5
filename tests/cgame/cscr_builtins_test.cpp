// The client scripts' sound, effect and entity builtins run from client scripts: their arguments, their
// errors with the argument they mark, and what they leave in the client-only entities and the calls of
// the sound, effect and renderer stand-ins.
#include "cscr_arg_text.h"
#include "script/scr_compiler_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_fields.h"
#include "cgame/cscr_library.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "render/r_backend_data.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "server/sv_local.h"
#include "sound/snd_local.h"
#include "sound/snd_update.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/sound_defaults.h"
#include "support/sound_mix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The instance that the builtins and the compile and run calls below name. Only the effect names
// that CScrClientEffectTest puts into sv.configstrings are strings of the server's instance.
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// "record" logs its arguments; "testent" pushes the entity of local client 0 with the number given.
void CScrTest_Record()
{
    std::string text;
    // Passing true for `objects` logs an entity as "ent 1024" and an array as "array". Arguments
    // are parted by one space, so record(a, b, c) with 0, 1 and 2 logs "0 1 2".
    for (unsigned int i = 0; i < Scr_GetNumParam(CL); ++i)
        text += (i ? " " : "") + CScrTest_ArgText(i, true);
    // One entry for each call, even one without arguments. RunCases joins the entries with "; ",
    // so two calls that each record 0 are expected as "0; 0".
    Scr_TestLog().push_back(text);
}

// Reaches an entity by number without getentnum, which refuses one that is not in the current
// state. A test can therefore set only the type of a network entity and still hand it to a
// builtin.
void CScrTest_Entity()
{
    Scr_AddEntityNum(Scr_GetInt(0, CL), 0, CL, 0);
}

// The compiler asks here for each function name a script uses. The two test names are matched
// first and leave *type as it was; any other name goes on to the client library, so the cases run
// the real builtins.
BuiltinFunction GetFunction(scriptInstance_t, const char** pName, int* type)
{
    if (!std::strcmp(*pName, "record"))
        return CScrTest_Record;
    if (!std::strcmp(*pName, "testent"))
        return CScrTest_Entity;
    return CScr_GetFunction(pName, type);
}

// Only adapts the signature: the client library's lookup takes no instance. Methods have no test
// names of their own.
BuiltinMethod GetMethod(scriptInstance_t, const char** pName, int* type)
{
    return CScr_GetMethod(pName, type);
}

// Reset in SetUp, so the playback ids of each test start again at 40.
int g_loopSoundPlays;
// Takes the place of the call that starts a loop and gives each start a new id: 40, then 41. A
// builtin that refuses its arguments before this call uses up no id, which a test can read from
// the next id returned.
int LoopSoundHook(int, int, const float*, int, const char*)
{
    return 40 + g_loopSoundPlays++;
}

// One line of a client script, what it records, the error it raises (empty for none) and the calls of
// the stand-ins it makes, as "name args" joined by "; " (only those named in `traced`).
struct Case
{
    // Becomes the whole body of one script function, so it may hold several statements, and its
    // variables are gone in the next case.
    const char* statement;
    // The log entries joined by "; ". A builtin that raises an error yields undefined and the
    // script runs on, so error cases still record something: "undefined", or the 1 of a later
    // record(1).
    const char* recorded;
    // Compared from the first character after the error header, but the printed text may go on
    // after it, so a leading part of the message is enough.
    const char* error = "";
    // Null leaves the calls unchecked, while "" demands that none of the traced calls was made.
    // The names to look for must be passed to RunCases in `traced`.
    const char* calls = nullptr;
};

// Gives each test a fresh client state, variable registry and script instance. One test may call
// RunCases several times: each call compiles a new script, while the client-only entities, sounds
// and variables left by the earlier ones stay, and many expectations build on that.
class CScrClientBuiltinTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        g_scrTestGetFunction = GetFunction;
        g_scrTestGetMethod = GetMethod;
        Scr_Settings(1, 1, 0, CL);
        // Shutting down first makes Init start from an empty registry whatever ran before.
        // Variable pointers kept from an earlier registry are stale after this.
        Dvar_Shutdown();
        Dvar_Init();
        // The sound builtins look their sounds up, falling back on the sound default, and pick a variant
        // by the client game's setting.
        SoundDefaults_Add();
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
        cgArray = arrays_.cg.get();
        // The global points at the fixture's own client until TearDown, so config strings set
        // through client_ are the ones the builtins read.
        clients = client_.get();
        // With no slot counted as used, the first reservation of each test gets slot 0 and entity
        // number 1024. The expected numbers in the tests depend on it.
        cg_numFakeEntities[0] = 0;
        g_loopSoundPlays = 0;
        cg_fadeInSoundAliasByNameHook = LoopSoundHook;
    }
    void TearDown() override
    {
        cg_fadeInSoundAliasByNameHook = nullptr;
        cg_numFakeEntities[0] = 0;
        // client_ is destroyed with the fixture after TearDown, so the global must stop pointing
        // at it here.
        clients = savedClients_;
        g_scrFieldHandlers[CL] = {};
        SoundDefaults_Drop();
        Dvar_Shutdown();
        ScriptCompilerTest::TearDown();
        Scr_Shutdown(CL);
    }

    // Writes into the game state of client_, the one `clients` points at while a test runs.
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }

    // The stand-ins' calls named in `traced`, with their arguments.
    static std::string Calls(const std::vector<std::string>& traced)
    {
        std::string calls;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            // Calls not named in `traced` are skipped, so unrelated work does not disturb a case.
            // With an empty `traced` the result is the empty string whatever was called.
            if (std::find(traced.begin(), traced.end(), com_callTrace[i]) == traced.end())
                continue;
            calls += (calls.empty() ? "" : "; ") + std::string(com_callTrace[i]);
            // A call without arguments is given as its bare name, with no space after it. Two
            // calls read as "Com_PickSoundAlias beep 3; SND_StopSoundAliasOnEnt 12 beep".
            if (com_callTraceArgs[i][0])
                calls += std::string(" ") + com_callTraceArgs[i];
        }
        return calls;
    }

    // Compiles each case as a function of one client script with the entity fields declared, and runs
    // them in turn in order, so that a case sees what the ones before it left.
    void RunCases(const std::vector<Case>& cases, const std::vector<std::string>& traced = {})
    {
        // The functions are named by position, f0, f1 and so on, and the same names are built
        // again below to find their handles.
        std::string text;
        for (size_t i = 0; i < cases.size(); ++i)
            text += "f" + std::to_string(i) + "()\n{\n    " + cases[i].statement + "\n}\n";
        AddFiles({{"clientscripts/test.csc", text}});
        std::vector<int> handles;
        // Compiling and looking up the handles happen inside the catch, so a script that does not
        // compile fails the test with its message and the print history instead of ending the run.
        const CaughtComError e = CatchComError(
            [&]
            {
                Load({"clientscripts/test"}, CL);
                // Class 0 is the one testent pushes its entities with. Its map is set before the
                // entity fields are declared, and cases that use e.origin or e.targetname need
                // those fields.
                Scr_SetClassMap(CL, 0);
                CScr_AddFieldsForEntity();
                for (size_t i = 0; i < cases.size(); ++i)
                    handles.push_back(
                        Scr_GetFunctionHandle(CL, "clientscripts/test", ("f" + std::to_string(i)).c_str()));
                EndLoad(CL);
            });
        // The handles may be incomplete after an error, so nothing may run. The assertion leaves
        // only this method: the test that called it goes on with its own checks.
        ASSERT_FALSE(e.raised) << e.message << PrintHistory();
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            SCOPED_TRACE(c.statement);
            // Log and call trace are emptied for each case, so its expectations cover that case
            // alone. Entities and sounds are not reset.
            Scr_TestLog().clear();
            Com_ClearCallTrace();
            Run(handles[i], 1, CL);
            std::string recorded;
            for (const std::string& line : Scr_TestLog())
                recorded += (recorded.empty() ? "" : "; ") + line;
            EXPECT_EQ(recorded, c.recorded);
            const std::string printed = PrintHistory();
            if (*c.error)
            {
                // The header and the expected text are searched for as one string, which ties the
                // message to the start of the error and does not match it somewhere in the middle.
                EXPECT_NE(printed.find(std::string("script runtime error *******\n") + c.error),
                          std::string::npos)
                    << printed;
            }
            else
            {
                // A case without an expected error must not raise one, so a builtin that fails yet
                // records the right value is still caught.
                EXPECT_EQ(printed.find("script runtime error"), std::string::npos) << printed;
            }
            // Tests for null, not for an empty string: "" is a real expectation, that no traced
            // call was made.
            if (c.calls)
            {
                EXPECT_EQ(Calls(traced), c.calls);
            }
        }
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    // Taken when the fixture is constructed, which is before SetUp replaces the global.
    clientActive_t* savedClients_ = clients;
};

// ---- entities ------------------------------------------------------------------------------------------

TEST_F(CScrClientBuiltinTest, TheSlotCountIsAHighWaterMarkThatShrinksFromTheTop)
{
    // Three reservations raise the count to 3. Releasing slot 2 and then slot 1, each the topmost
    // at that moment, brings it down to 1, with slot 0 still held.
    RunCases({
        // Arguments are evaluated last first: each reservation is a statement of its own.
        {"a = spawnfakeent(0); b = spawnfakeent(0); c = spawnfakeent(0); record(a, b, c);", "0 1 2"},
        {"deletefakeent(0, 2); deletefakeent(0, 1); record(1);", "1"},
    });
    EXPECT_EQ(cg_numFakeEntities[0], 1);
    // Slot 0 is still in use, so the new ones are 1 and 2 and the count is 3 again. Releasing slot
    // 0 leaves a hole below two slots in use.
    RunCases({
        {"a = spawnfakeent(0); b = spawnfakeent(0); record(a, b);", "1 2"},
        {"deletefakeent(0, 0); record(1);", "1"},
    });
    EXPECT_EQ(cg_numFakeEntities[0], 3) << "a lower slot's release leaves the count";
    // The lowest free slot is taken before the range grows, so the hole at 0 is filled and the
    // count stays at 3.
    RunCases({{"record(spawnfakeent(0));", "0"}});
    EXPECT_EQ(cg_numFakeEntities[0], 3);
}

TEST_F(CScrClientBuiltinTest, AReusedSlotIsHandedOutCleared)
{
    // The slot is filled with leftovers while it is not reserved. Flags, alias, type and origin
    // must all be gone once it is handed out, or a new entity would start with an old loop or
    // effect.
    fake_centity_s& stale = cg_fakeEntitiesArray[0][0];
    stale.flags = 3;
    std::strcpy(stale.soundAlias, "old_loop");
    stale.cent.nextState.eType = ET_LOOP_FX;
    stale.cent.pose.origin[0] = 9.0f;
    RunCases({{"record(spawnfakeent(0));", "0"}});
    EXPECT_EQ(stale.flags, 0u);
    EXPECT_STREQ(stale.soundAlias, "");
    EXPECT_EQ(stale.cent.nextState.eType, 0);
    EXPECT_EQ(stale.cent.pose.origin[0], 0.0f);
    // Client-only entities are numbered from 1024 upwards, so slot 0 is entity 1024 and slot 5
    // would be 1029.
    EXPECT_EQ(stale.cent.nextState.number, 1024);
    EXPECT_TRUE(cg_fakeEntitiesInuseArray[0][0]);
}

TEST_F(CScrClientBuiltinTest, ScriptNumbersAreCheckedBeforeTheyIndexAnything)
{
    // The numbers lie just outside the ranges: slots end at 1023, and entity numbers at 2047, the
    // 1024 network entities followed by the 1024 slots. Slot 3 is in range but not reserved, which
    // is an error of its own. The last case gets slot 0, so the refused spawnfakeent took none.
    RunCases({
        {"record(spawnfakeent(1));", "undefined", "invalid local client number 1"},
        {"deletefakeent(-1, 0); record(1);", "1", "invalid local client number -1"},
        {"deletefakeent(0, 1024); record(1);", "1", "invalid fake ent slot 1024"},
        {"playloopsound(0, -1, \"a\"); record(1);", "1", "invalid fake ent slot -1"},
        {"stoploopsound(0, 5000); record(1);", "1", "invalid fake ent slot 5000"},
        {"playloopedfx(0, 1024, 1, 1, (0, 0, 0)); record(1);", "1", "invalid fake ent slot 1024"},
        {"record(getentnum(0, 2048));", "undefined", "invalid entity number 2048"},
        {"setfakeentorg(0, 3, (1, 2, 3)); record(1);", "1", "Fake ent is not in use!"},
        {"s = spawnfakeent(0); setfakeentorg(0, s, (1, 2, 3)); record(s);", "0"},
    });
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.pose.origin[2], 3.0f);
}

TEST_F(CScrClientBuiltinTest, SpawnMakesAClientOnlyEntityAndAScriptMoverOfEitherCase)
{
    // Nothing is released between the cases, so they fill slots 0 to 3 in order, and the loop
    // below can tell them apart by slot. The class name is matched without regard to case.
    RunCases({
        {"e = spawn(0, (1, 2, 3)); record(e, e.origin);", "ent 1024 (1, 2, 3)", "", ""},
        {"e = spawn(0, (0, 0, 0), \"SCRIPT_Model\"); record(e);", "ent 1025"},
        {"e = spawn(0, (0, 0, 0), \"script_origin\"); record(e);", "ent 1026"},
        {"e = spawn(0, (0, 0, 0), \"script_brushmodel\"); record(e);", "ent 1027"},
    });
    // The script models and origins became script movers; the plain and the brush model did not.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(cg_fakeEntitiesArray[0][slot].cent.nextState.eType == ET_SCRIPTMOVER,
                  slot == 1 || slot == 2)
            << slot;
}

TEST_F(CScrClientBuiltinTest, EntitiesAreFoundByTheHashOrTheCanonicalStringOfTheirName)
{
    // Network entity 5 holds the server's hash of its name; client-only entities the client's strings.
    centity_s& network = cg_entitiesArray[0][5];
    // Marks the entity as present for the lookups: entities 5 and 7 are found by getentarray and
    // getentnum, while 8, left unmarked, is reported as nonexistent.
    network.nextValid = true;
    network.nextState.targetname = static_cast<uint16_t>(Scr_GetHashCode("crate", 5));
    // Present but without a name, so it turns up in the list of all entities and by its number
    // only.
    cg_entitiesArray[0][7].nextValid = true;
    // The first case makes entity 1024 named marker and 1025 and 1026 both named twin, which the
    // later ones look up. With entities 5 and 7 the full array has 5 elements, so a[4] is 1026. An
    // unknown key gives undefined from getent but an error from getentarray.
    RunCases({
        {"e = spawn(0, (0, 0, 0)); e.targetname = \"marker\"; f = spawn(0, (0, 0, 0)); f.targetname = "
         "\"twin\";"
         " g = spawn(0, (0, 0, 0)); g.targetname = \"twin\"; record(1);",
         "1"},
        {"record(getent(0, \"crate\", \"targetname\"), getent(0, \"marker\", \"targetname\"));",
         "ent 5 ent 1024"},
        {"record(getent(0, \"nobody\", \"targetname\"), getent(0, \"crate\", \"nokey\"));",
         "undefined undefined"},
        {"record(getent(0, \"twin\", \"targetname\"));", "undefined",
         "getent used with more than one entity"},
        {"record(getent(0, \"crate\", \"origin\"));", "undefined", "key is not internally a string"},
        {"record(getent(0, \"crate\"));", "undefined", "illegal call to getent()\n"},
        {"a = getentarray(0, \"twin\", \"targetname\"); record(a.size, a[0], a[1]);", "2 ent 1025 ent 1026"},
        {"record(getentarray(0, \"x\", \"nokey\"));", "undefined",
         "key 'nokey' does not internally belong to entities"},
        // Network entities first, then the client-only ones, each in number order.
        {"a = getentarray(0); record(a.size, a[0], a[1], a[2], a[4]);", "5 ent 5 ent 7 ent 1024 ent 1026"},
        {"record(getentnum(0, 7), getentnum(0, 1025));", "ent 7 ent 1025"},
        {"record(getentnum(0, 8));", "undefined", "GetEntNum used on nonexistant ent."},
        {"record(getentnum(0));", "undefined", "CScr_GetEntNum takes 2 params."},
    });
}

TEST_F(CScrClientBuiltinTest, IsAliveByTheEntitysType)
{
    cg_entitiesArray[0][1].nextState.eType = ET_ACTOR;
    cg_entitiesArray[0][2].nextState.eType = ET_VEHICLE;
    cg_entitiesArray[0][3].nextState.eType = ET_ACTOR_CORPSE;
    cg_entitiesArray[0][4].nextState.eType = ET_VEHICLE_CORPSE;
    cg_entitiesArray[0][6].nextState.eType = ET_SCRIPTMOVER;
    // Actors and vehicles count as alive and their corpse types as dead; a script mover is neither
    // and raises an error. A struct is an object but no entity, so it gets the same error as the
    // plain number 3.
    RunCases({
        {"record(isalive(testent(1)), isalive(testent(2)), isalive(testent(3)), isalive(testent(4)));",
         "1 1 0 0"},
        {"record(isalive(testent(6)));", "undefined", "IsAlive called on the wrong kind of entity"},
        {"record(isalive(spawnstruct()));", "undefined", "IsAlive param isn't an entity."},
        {"record(isalive(3));", "undefined", "IsAlive param isn't an entity."},
    });
}

TEST_F(CScrClientBuiltinTest, TheLocalPlayersPositionEyeAnglesAndEntity)
{
    // The predicted state and the snapshot hold different origins, so the results show which one
    // each builtin reads: the position (1, 0, 3) is the predicted one, and the eye (10, 0, 80) is
    // the snapshot's origin with the view height of 60 added to 20.
    cg_s& cg = *arrays_.cg;
    cg.predictedPlayerState.origin[0] = 1.0f;
    cg.predictedPlayerState.origin[2] = 3.0f;
    cg.predictedPlayerState.clientNum = 0;
    snapshot_s snap{};
    snap.ps.origin[0] = 10.0f;
    snap.ps.origin[2] = 20.0f;
    snap.ps.viewHeightCurrent = 60.0f;
    snap.ps.viewangles[1] = 90.0f;
    // The snapshot is a local of this test, so the pointer is cleared again before the test ends.
    cg.nextSnap = &snap;
    const bool wasInitialized = clientUIActives[0].cgameInitialized;
    const int savedMax = cl_maxLocalClients;
    // Together with the maximum of one local client, this makes client 0 the only player listed.
    // Both are globals, so their old values are put back at the end.
    clientUIActives[0].cgameInitialized = true;
    cl_maxLocalClients = 1;
    RunCases({
        {"record(getlocalclientpos(0), getlocalclienteyepos(0), getlocalclientangles(0));",
         "(1, 0, 3) (10, 0, 80) (0, 90, 0)"},
        {"a = getlocalplayers(); b = getplayers(); record(a.size, a[0], b.size);", "1 ent 0 1"},
    });
    // A lean of the whole way moves the eye 20 units along the right of the view rolled by 16 degrees.
    snap.ps.leanf = 1.0f;
    // With a yaw of 0 the right of the view is along negative y. The lean gives y = -20 * cos 16 =
    // -19.225 and z = 80 - 20 * sin 16 = 74.487. Times 100 and cut toward zero by int(), these are
    // -1922 and 7448.
    snap.ps.viewangles[1] = 0.0f;
    RunCases({{"p = getlocalclienteyepos(0); record(int(p[0]), int(p[1] * 100), int(p[2] * 100));",
               "10 -1922 7448"}});
    cg.nextSnap = nullptr;
    clientUIActives[0].cgameInitialized = wasInitialized;
    cl_maxLocalClients = savedMax;
}

// ---- sounds ----------------------------------------------------------------------------------------------

TEST_F(CScrClientBuiltinTest, LoopSoundsOnClientOnlySlotsAndTheirFades)
{
    // A fade of exactly 32 seconds is accepted and stored as 32000 ms. The two refused calls never
    // reach the hook, so the next loop gets 41. Slot 1 is used without being reserved first, and
    // the builtin gives it its number 1025.
    RunCases({
        {"s = spawnfakeent(0); record(playloopsound(0, s, \"hum\", 32));", "40"},
        {"record(playloopsound(0, 0, \"hum\", 32.001));", "undefined",
         "playloopsound: invalid fade value 32.000999. it must be between 0 and 32 seconds."},
        {"record(playloopsound(0, 0, \"hum\", -0.1));", "undefined",
         "playloopsound: invalid fade value -0.100000. it must be between 0 and 32 seconds."},
        {"record(playloopsound(0, 1, \"drone\"));", "41"},
    });
    EXPECT_STREQ(cg_fakeEntitiesArray[0][0].soundAlias, "hum");
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.loopSound.fadeTime, 32000);
    EXPECT_EQ(cg_fakeEntitiesArray[0][1].cent.nextState.loopSound.fadeTime, 0);
    EXPECT_EQ(cg_fakeEntitiesArray[0][1].cent.nextState.number, 1025);
    // Slot 0 fades out over 2 seconds, kept as a negative time of -2000 ms. Slot 1 is stopped
    // without a fade and loses its alias at once. The refused fade of 32.5 leaves the -2000
    // standing.
    RunCases({
        {"stoploopsound(0, 0, 2); record(1);", "1"},
        {"stoploopsound(0, 1); record(1);", "1"},
        {"stoploopsound(0, 0, 32.5); record(1);", "1",
         "stoploopsound: invalid fade value 32.500000. it must be between 0 and 32 seconds."},
    });
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.loopSound.fadeTime, -2000);
    EXPECT_STREQ(cg_fakeEntitiesArray[0][0].soundAlias, "hum") << "a fade out keeps the loop until it ends";
    EXPECT_STREQ(cg_fakeEntitiesArray[0][1].soundAlias, "");
    // An explicit fade of 0 acts like none and cuts off the fade out still under way.
    RunCases({{"stoploopsound(0, 0, 0); record(1);", "1"}});
    EXPECT_STREQ(cg_fakeEntitiesArray[0][0].soundAlias, "");

    // With missing aliases refused, no alias of that name is taken.
    Dvar_RegisterBool("snd_errorOnMissing", true, 0, "");
    RunCases({{"record(playloopsound(0, 2, \"nowhere\"));", "undefined", "unknown sound alias 'nowhere'"}});
    EXPECT_STREQ(cg_fakeEntitiesArray[0][2].soundAlias, "");
}

TEST_F(CScrClientBuiltinTest, PlaybacksBusesAndTheirArgumentCounts)
{
    // The local sounds are the player's of the next snapshot: entity 3, sound entity 3 * 4 of local client 0.
    const auto snap = std::make_unique<snapshot_s>();
    // Client number 3 is what the local sound cases see as their entity, whereas a sound played at
    // a position uses entity 1022.
    snap->ps.clientNum = 3;
    arrays_.cg->nextSnap = snap.get();
    CG_ClearSoundPlaybackTracking();
    // A sound by name is picked from the sound system's aliases for its entity; the sample has none, so
    // nothing starts and the playback id is -1.
    const std::vector<std::string> traced = {"Com_PickSoundAlias", "SND_PlaySoundAlias",
                                             "SND_StopSoundAliasOnEnt"};
    // Channel 7 carries playback 7: started at 100, 300 ms ago, 2.5 s long; no alias plays on it, and the
    // driver has no voice on it.
    g_snd.max_2D_channels = SND_MAX_2D_CHANNELS;
    // The channel is filled in by hand because no case starts a real sound, and the playback
    // builtins need a channel that carries the id they are given.
    g_snd.chaninfo[7] = {};
    g_snd.chaninfo[7].playbackId = 7;
    g_snd.chaninfo[7].startTime = 100;
    g_snd.chaninfo[7].totalMsec = 2500;
    g_snd.time = 400;
    // The playback time is 400 - 100 = 300 ms and the known length the channel's 2500 ms. Playback
    // 8 is on no channel, so both are 0. stoplocalsound is passed on although the sound before it
    // never started.
    RunCases(
        {
            {"record(playsound(0, \"boom\", (1, 2, 3)));", "-1", "", "Com_PickSoundAlias boom 1022"},
            {"record(playlocalsound(0, \"beep\")); stoplocalsound(0, \"beep\");", "-1", "",
             "Com_PickSoundAlias beep 3; SND_StopSoundAliasOnEnt 12 beep"},
            {"setsoundpitch(7, 3); setsoundpitchrate(7, 2); record(getplaybacktime(7), getknownlength(7));",
             "300 2500", "", ""},
            {"record(getplaybacktime(8), getknownlength(8));", "0 0", ""},
        },
        traced);
    // The pitch is the channel's, clamped to 2; the record of the rest ends with the channel's stop.
    EXPECT_EQ(g_snd.chaninfo[7].script_pitch.get_goal(), 2.0f);
    EXPECT_EQ(g_snd.chaninfo[7].script_pitch.rate, 2.0f);
    // The playback counts as not playing, yet its time stays known until stopsound, after which it
    // is 0. No bus exists here, so the count is 0, index 0 is already invalid, and setbusvolume on
    // an unknown bus raises no error. The rest checks the argument counts.
    RunCases(
        {
            {"record(soundplaying(7)); stopsound(7); record(getplaybacktime(7));", "0; 0", "", ""},
            {"setbusvolume(\"music\", 0.25); setbusfadetime(3); record(getbuscount());", "0", "", ""},
            {"record(soundplaying());", "undefined", "soundplaying takes one parameter."},
            {"record(getsoundvolume(1, 2));", "undefined", "getsoundvolume takes one parameters."},
            {"setsoundvolume(1); record(1);", "1", "setsoundvolume takes two parameters."},
            {"setsoundvolumerate(1); record(1);", "1", "setsoundvolumerate takes two parameters."},
            {"setsoundpitch(1); record(1);", "1", "setsoundpitch takes two parameters.", ""},
            {"setsoundpitchrate(1); record(1);", "1", "setsoundpitchrate takes two parameters.", ""},
            {"stopsound(); record(1);", "1", "stopsound takes one parameter.", ""},
            {"record(getplaybacktime());", "undefined", "getplaybacktime takes a playback id."},
            {"record(getknownlength());", "undefined", "GetKnownLength takes a playback id."},
            {"setbusvolume(\"music\"); record(1);", "1", "SetBusVolume takes two parameters.", ""},
            {"setbusfadetime(); record(1);", "1", "SetBusFadeTime takes one parameters.", ""},
            {"record(getbusname());", "undefined", "GetBusName takes one parameters."},
            {"record(getbusname(0));", "undefined", "invalid bus index 0"},
            {"record(getbuscount(1));", "undefined", "GetBusCount takes no parameters."},
        },
        traced);
    EXPECT_EQ(g_snd.chaninfo[7].playbackId, 0);
    // g_snd is a global shared with other tests, so the channel, the channel limit and the time
    // are put back to zero.
    g_snd.chaninfo[7] = {};
    g_snd.max_2D_channels = 0;
    g_snd.time = 0;
    arrays_.cg->nextSnap = nullptr;
    CG_ClearSoundPlaybackTracking();

    // With the sound running, the bus's script volume moves toward its goal at the scripts' rate.
    const SoundMixScope mix({"sfx", "music"});
    // The bus is found without regard to case, as the second of the two. Only the goal and the
    // rate are set: the value stays at 1 because no sound update runs in between.
    RunCases({{"setbusvolume(\"MUSIC\", 0.25); setbusfadetime(3); record(getbuscount());", "2", ""}});
    const snd_fader& music = g_snd.buses[1].scriptAttenuation;
    EXPECT_FLOAT_EQ(music.get_goal(), 0.25f);
    EXPECT_FLOAT_EQ(music.get_value(), 1.0f);
    // The fade time becomes a rate per second for the full range: 3 seconds give 1/3.
    EXPECT_FLOAT_EQ(music.rate, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(g_snd.buses[0].scriptAttenuation.get_goal(), 1.0f);
}

TEST_F(CScrClientBuiltinTest, TheReverbOfTwoPriorities)
{
    const SoundMixScope mix({"sfx"}, {"hall", "cave"});
    // Slot 0 holds the default room, slot 1 the level's and slot 2 the shellshock's. The highest
    // active slot is the one heard.
    const auto room = [](int slot) -> const snd_enveffect& { return g_snd.envEffects[slot]; };
    // Without levels given, the goals are 1 for dry and 0.5 for wet. Rates are per millisecond, so
    // going from 0 to 0.5 in 1 ms is a rate of 0.5.
    RunCases({{"setreverb(\"snd_enveffectsprio_level\", \"hall\"); record(1);", "1", ""}});
    EXPECT_EQ(mix.CurrentRoom(), 1);
    EXPECT_STREQ(room(1).reverb->name, "hall");
    EXPECT_FLOAT_EQ(room(1).drygoal, 1.0f);
    EXPECT_FLOAT_EQ(room(1).wetgoal, 0.5f);
    EXPECT_FLOAT_EQ(room(1).wetrate, 0.5f); // a fade of 0 takes 1 ms

    RunCases(
        {{"setreverb(\"SND_ENVEFFECTSPRIO_SHELLSHOCK\", \"cave\", 0.7, 0.2, 1.2345); record(1);", "1", ""}});
    // The shellshock's room takes over though the level's is still active. Its fade of 1.2345
    // seconds is 1234.5 ms, rounded to 1235; dry goes from 1 to 0.7 and wet from 0 to 0.2 in that
    // time.
    EXPECT_EQ(mix.CurrentRoom(), 2);
    EXPECT_STREQ(room(2).reverb->name, "cave");
    EXPECT_FLOAT_EQ(room(2).dryrate, -0.3f / 1235.0f);
    EXPECT_FLOAT_EQ(room(2).wetrate, (0.2f - 0.0f) / 1235.0f);

    // The level's room under the shock's waits, fading from the levels heard.
    RunCases({{"setreverb(\"snd_enveffectsprio_level\", \"hall\", 1, 1, -1); record(1);", "1", ""}});
    EXPECT_EQ(mix.CurrentRoom(), 2);
    EXPECT_FLOAT_EQ(room(1).wetgoal, 1.0f);
    // The negative fade time is treated like 0 and takes 1 ms, so wet goes from 0 to 1 at a rate
    // of 1.
    EXPECT_FLOAT_EQ(room(1).wetrate, 1.0f);

    // A copy of the whole record, compared after the refused calls, shows that they changed
    // nothing, not even a part of a room before the error was raised.
    const std::vector<uint8_t> before = mix.RecordBytes();
    RunCases({
        {"setreverb(\"snd_enveffectsprio_level\"); record(1);", "1", "Incorrect number of parameters\n"},
        {"setreverb(\"loud\", \"hall\"); record(1);", "1",
         "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n"},
        {"deactivatereverb(\"snd_enveffectsprio_level\", 1, 2); record(1);", "1",
         "Incorrect number of params."},
    });
    EXPECT_EQ(mix.RecordBytes(), before);

    // The shock's room dropped at once hands over to the level's, which then fades out over 500 ms.
    RunCases({{"deactivatereverb(\"snd_enveffectsprio_shellshock\"); record(1);", "1", ""}});
    EXPECT_FALSE(room(2).active);
    EXPECT_EQ(mix.CurrentRoom(), 1);
    // One millisecond is enough for the wet level to reach its goal of 1 at the rate of 1 set
    // above.
    SND_UpdateRoomEffects(1);
    EXPECT_FLOAT_EQ(room(1).wetlevel, 1.0f);
    RunCases({{"deactivatereverb(\"snd_enveffectsprio_level\", 0.5); record(1);", "1", ""}});
    EXPECT_FALSE(room(1).active);
    EXPECT_EQ(mix.CurrentRoom(), 0);
    EXPECT_STREQ(room(0).reverb->name, "default");
    // The default room starts from the wet level last heard, 1, and not from its own, so there is
    // no jump. Losing 1 over 500 ms gives the rate of -1/500.
    EXPECT_FLOAT_EQ(room(0).wetlevel, 1.0f);
    EXPECT_FLOAT_EQ(room(0).wetrate, -1.0f / 500.0f);
}

// ---- effects, water, sun and fog
// ---------------------------------------------------------------------------

class CScrClientEffectTest : public CScrClientBuiltinTest
{
  protected:
    void SetUp() override
    {
        CScrClientBuiltinTest::SetUp();
        // No tracer chance: the variable an earlier test registered went with its registry.
        cg_tracerchance = nullptr;
        // An effect's id is its distance from CS_EFFECTS. Id 1 is the lowest usable one, since 0
        // means not found, and 195 the highest, since the cases below expect 196 to be refused.
        SetConfigString(CS_EFFECTS + 1, "smoke");
        SetConfigString(CS_EFFECTS + 195, "sparks");
        // The effect errors name the effect from the server's own strings.
        sv.configstrings[CS_EFFECTS + 1] =
            static_cast<uint16_t>(SL_GetString("smoke", 0, SCRIPTINSTANCE_SERVER));
        sv.configstrings[CS_EFFECTS + 195] =
            static_cast<uint16_t>(SL_GetString("sparks", 0, SCRIPTINSTANCE_SERVER));
    }
    void TearDown() override
    {
        // sv is a global that outlives the test, so the string ids put in by SetUp are taken out
        // again before the base fixture tears the scripts down.
        sv.configstrings[CS_EFFECTS + 1] = 0;
        sv.configstrings[CS_EFFECTS + 195] = 0;
        CScrClientBuiltinTest::TearDown();
    }
};

TEST_F(CScrClientEffectTest, EffectsAreNamedByTheirPlaceAmongTheEffectConfigStrings)
{
    // loadfx gives the id of an effect the server has already registered, and a name that is not
    // among the config strings is an error. Names match without regard to case.
    RunCases({
        {"record(loadfx(\"smoke\"), loadedfx(\"SMOKE\"), loadfx(\"sparks\"));", "1 1 195"},
        {"record(loadfx(\"fx/smoke\"));", "undefined", "effect name should start after the 'fx' folder."},
        {"record(loadfx(\"fire\"));", "undefined",
         "loadedfx could not find effect fire - ensure that effect is precached in the server script, and "
         "included in appropriate CSVs.\n"},
    });
}

TEST_F(CScrClientEffectTest, OneShotAndSpawnedEffectsTheirDirectionsAndTheirErrors)
{
    // The time shows up in the traced call as its second argument. The effect itself prints as
    // (nil).
    arrays_.cg->time = 500;
    const std::vector<std::string> traced = {"FX_PlayOrientedEffect"};
    // Directions need not have unit length, but a zero vector is refused, as are a forward and an
    // up that are parallel, such as (1, 0, 0) and (2, 0, 0). The first three spawnfx cases take
    // slots 0 to 2, which are read below.
    RunCases(
        {
            {"playfx(0, 1, (1, 2, 3)); record(1);", "1", "", "FX_PlayOrientedEffect (nil) 500 1 2 3"},
            {"playfx(0, 0, (1, 2, 3)); record(1);", "1", "CScr_PlayFX: invalid effect id 0", ""},
            {"playfx(0, 196, (1, 2, 3)); record(1);", "1", "CScr_PlayFX: invalid effect id 196", ""},
            {"playfx(0, 1); record(1);", "1", "Incorrect number of parameters", ""},
            {"playfx(0, 1, (0, 0, 0), (0, 0, 0)); record(1);", "1",
             "playFx called with (0 0 0) forward direction (effect = smoke)\n", ""},
            {"playfx(0, 1, (0, 0, 0), (1, 0, 0), (2, 0, 0)); record(1);", "1",
             "forward and up vectors are the same direction or exact opposite directions", ""},
            // Straight up without directions; along forward; forward and up as given.
            {"e = spawnfx(0, 195, (4, 5, 6), 1); record(e, e.origin);", "ent 1024 (4, 5, 6)"},
            {"e = spawnfx(0, 1, (0, 0, 0), 0, (0, 2, 0)); record(e);", "ent 1025"},
            {"e = spawnfx(0, 1, (0, 0, 0), 0, (0, 0, 5), (-1, 0, 0)); record(e);", "ent 1026"},
            {"e = spawnfx(0, 1, (0, 0, 0), 0, (0, 0, 0)); record(e);", "undefined",
             "playFx called with (0 0 0) forward direction (effect = smoke)\n"},
            {"e = spawnfx(0, 195, (0, 0, 0), 0, (1, 0, 0), (0, 0, 0)); record(e);", "undefined",
             "playFx called with (0 0 0) up direction (effect = sparks)\n"},
        },
        traced);
    // The angles are compared as text, so the sign of a zero counts: %g prints a negative zero as
    // "-0".
    const auto angles = [](int slot)
    {
        const float* a = cg_fakeEntitiesArray[0][slot].cent.nextState.lerp.apos.trBase;
        char text[64];
        snprintf(text, sizeof(text), "%g %g %g", a[0], a[1], a[2]);
        return std::string(text);
    };
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.eType, ET_FX);
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.un1.fxId, 195);
    EXPECT_EQ(angles(0), "-90 0 0") << "270 wrapped";
    EXPECT_EQ(angles(1), "-0 90 0");
    // Forward is straight up as in slot 0, but here the up vector given fixes the roll as well,
    // which comes out as a negative zero.
    EXPECT_EQ(angles(2), "-90 0 -0");
}

TEST_F(CScrClientEffectTest, TriggeredAndLoopedEffects)
{
    arrays_.cg->time = 700;
    // Neither a client-only entity nor an effect, so triggerfx must refuse it.
    cg_entitiesArray[0][3].nextState.eType = ET_SCRIPTMOVER;
    // The repeat time is rounded to whole milliseconds: 0.0005 seconds becomes 1 ms and is
    // accepted, while 0.0004 becomes 0 and is refused. Looped effects go straight into the slot
    // named, with no reservation before.
    RunCases({
        {"e = spawnfx(0, 1, (0, 0, 0), 0); triggerfx(e); record(e);", "ent 1024"},
        {"e = spawnfx(0, 1, (0, 0, 0), 0); triggerfx(e, 2.5); record(e);", "ent 1025"},
        {"triggerfx(testent(3)); record(1);", "1", "entity wasn't created with 'newFx'"},
        {"triggerfx(); record(1);", "1", "Incorrect number of parameters"},
        {"playloopedfx(0, 10, 1, 0.0004, (0, 0, 0)); record(1);", "1",
         "playLoopedFx called with repeat < 0.001 seconds (effect = smoke)\n"},
        {"playloopedfx(0, 10, 1, 0.0005, (1, 2, 3)); record(1);", "1"},
        {"playloopedfx(0, 11, 1, 2, (0, 0, 0), 500, (0, 3, 0)); record(1);", "1"},
        {"playloopedfx(0, 12, 1, 2, (0, 0, 0), 0, (0, 0, 0)); record(1);", "1",
         "playLoopedFx called with (0 0 0) forward direction (effect = smoke)\n"},
        {"playloopedfx(0, 12, 1, 2, (0, 0, 0), 0, (1, 0, 0), (0, 0, 0)); record(1);", "1",
         "playLoopedFx called with (0 0 0) up direction (effect = smoke)\n"},
        {"playloopedfx(0, 12, 196, 2, (0, 0, 0)); record(1);", "1", "playLoopedFx: invalid effect id 196"},
        // Id 0 is "not found", refused as by the server's builtins.
        {"playloopedfx(0, 13, 0, 2, (0, 0, 0)); record(1);", "1", "playLoopedFx: invalid effect id 0"},
        {"playloopedfx(0, 12, 1, 2); record(1);", "1", "Incorrect number of parameters"},
    });
    // Without a time the effect is triggered at the current client time, 700. A time given in
    // seconds is absolute: 2.5 becomes 2500, not 700 + 2500.
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.time2, 700);
    EXPECT_EQ(cg_fakeEntitiesArray[0][1].cent.nextState.time2, 2500);
    const centity_s& looped = cg_fakeEntitiesArray[0][10].cent;
    EXPECT_EQ(looped.nextState.eType, ET_LOOP_FX);
    EXPECT_EQ(looped.nextState.lerp.u.loopFx.period, 1);
    EXPECT_EQ(looped.nextState.lerp.u.loopFx.cullDist, 0.0f);
    EXPECT_EQ(looped.pose.origin[1], 2.0f);
    // Without directions a looped effect points straight up, like a spawned one.
    EXPECT_EQ(looped.nextState.lerp.apos.trBase[0], -90.0f);
    const centity_s& faced = cg_fakeEntitiesArray[0][11].cent;
    EXPECT_EQ(faced.nextState.lerp.u.loopFx.period, 2000);
    EXPECT_EQ(faced.nextState.lerp.u.loopFx.cullDist, 500.0f);
    EXPECT_EQ(faced.nextState.lerp.apos.trBase[1], 90.0f);
    EXPECT_EQ(cg_fakeEntitiesArray[0][12].cent.nextState.eType, 0) << "a refused effect leaves the slot";
    EXPECT_EQ(cg_fakeEntitiesArray[0][13].cent.nextState.eType, 0) << "a refused effect leaves the slot";
}

TEST_F(CScrClientEffectTest, TracersWaterSunAndFog)
{
    arrays_.cg->time = 900;
    // Starts with an empty list, so the tracers counted below are those of this test.
    CG_InitLocalEntities(0);
    const std::vector<std::string> traced = {"R_SetFogFromServer", "R_SwitchFog"};
    // In the fog calls halfwayDist 200 becomes 1/200 = 0.005 and halfwayHeight 50 becomes 1/50 =
    // 0.02, while a height of 0.5 gives 0. Colours become bytes, 0.5 being 128, and the transition
    // of 1.5 seconds 1500 ms. A refused call must reach neither fog function.
    RunCases(
        {
            // Without a tracer chance only a forced tracer is drawn.
            {"bullettracer((0, 0, 0), (1, 0, 0)); bullettracer((0, 0, 0), (1, 0, 0), 0); record(1);", "1", "",
             ""},
            {"bullettracer((0, 0, 0), (1, 0, 0), 1); record(1);", "1", "", ""},
            {"waterplop(0, (1, 2, 3), 4, 0.5); record(1);", "1", "", ""},
            {"waterplop(0, (1, 2, 3), 4); record(1);", "1", "waterplop() called with wrong params.\n", ""},
            {"record(getwaterheight((1, 2, 3)));", "-32768", "", ""},
            {"resetsunlight(1); record(1);", "1", "Incorrect number of parameters\n", ""},
            {"setvolfog(10, 200, 0.5, 4, 1, 0.5, 0, 1.5); record(1);", "1", "",
             "R_SetFogFromServer 10 255 128 0 0.005 0 4; R_SwitchFog 1 900 1500"},
            {"setvolfog(0, 100, 50, 0, 0, 0, 1, 0); record(1);", "1", "",
             "R_SetFogFromServer 0 0 0 255 0.01 0.02 0; R_SwitchFog 1 900 0"},
            {"setvolfog(-1, 100, 50, 0, 0, 0, 1, 0); record(1);", "1",
             "setExpFog: startDist must be greater or equal to 0", ""},
            {"setvolfog(0, 0, 50, 0, 0, 0, 1, 0); record(1);", "1",
             "setVolFog: halfwayDist must be greater than 0", ""},
            {"setvolfog(0, 1, -1, 0, 0, 0, 1, 0); record(1);", "1",
             "setVolFog: halfwayHeight must be greater or equal to 0", ""},
            {"setvolfog(0, 1, 1); record(1);", "1",
             "Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, <halfwayHeight>, "
             "<baseHeight>, <red>, <green>, <blue>, <transition time>)\n",
             ""},
        },
        traced);
    // The forced tracer alone is in flight.
    int tracers = 0;
    // The list is a ring whose head is the client's own element, not a real entity, so the walk
    // starts after it and ends on coming back to it.
    for (const localEntity_s* le = cg_activeLocalEntities[0].next; le != &cg_activeLocalEntities[0];
         le = le->next)
        tracers += le->leType == LE_MOVING_TRACER ? 1 : 0;
    EXPECT_EQ(tracers, 1);
    // The sun's colour override is the renderer's state the frame reads.
    rg.useSunLightOverride = false;
    // The flag was just cleared, so finding it set shows that this call did it.
    RunCases({{"setsunlight(1, 0.5, 0.25); record(1);", "1"}});
    EXPECT_TRUE(rg.useSunLightOverride);
    EXPECT_EQ(rg.sunLightOverride[0], 1.0f);
    EXPECT_EQ(rg.sunLightOverride[1], 0.5f);
    EXPECT_EQ(rg.sunLightOverride[2], 0.25f);
    RunCases({{"resetsunlight(); record(1);", "1"}});
    EXPECT_FALSE(rg.useSunLightOverride);
    // The builtin's effect is a variable, read back through the script's own getdvarint.
    RunCases({{"enablewatersheetfx(1); record(getdvarint(\"r_waterSheetingFX_enable\"));", "1"}});
    // With a chance of 1 every tracer is drawn.
    const dvar_s* savedChance = cg_tracerchance;
    // The fixture left this pointer null, which means no chance at all. With a chance of 1 even
    // the call that passes 0 as its last argument draws a tracer.
    cg_tracerchance = Dvar_RegisterFloat("cg_tracerchance", 1.0f, 0.0f, 1.0f, 0, "");
    RunCases(
        {{"bullettracer((0, 0, 0), (1, 0, 0)); bullettracer((0, 0, 0), (1, 0, 0), 0); record(1);", "1"}});
    // The variable goes with the registry in TearDown, so the global must not keep pointing at it.
    cg_tracerchance = savedChance;
    tracers = 0;
    for (const localEntity_s* le = cg_activeLocalEntities[0].next; le != &cg_activeLocalEntities[0];
         le = le->next)
        ++tracers;
    // The forced tracer of the first run is still in the list and two more have joined it. This
    // loop counts entities of every kind, so it also shows that nothing else, such as the
    // waterplop, left one behind.
    EXPECT_EQ(tracers, 3);
}
} // namespace
