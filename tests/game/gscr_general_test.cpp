// The everyday builtins: assertions, value-type tests, console variables, level time and difficulty,
// entity, AI and spawner arrays, the time scale and the physics gravity direction.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game/g_entity.h"
#include "game_script/scr_const.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Compiles short script functions into a test level, runs them with entity 0 as self, and compares
// what they record, print or change with expected text. The usual path is direct preparation of
// engine state (entities, actors, dvars), one Load for the functions, then a Run for an index into
// the same list. Run empties the log and the print history first, so the checks after it see that
// function's output alone. The entities, actors, string constants and dvars are globals shared by
// the tests; SetUp and TearDown reset part of them, and tests that change others, such as the
// restart count, put those back themselves.
class GScrGeneralTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        // The registry may have been rebuilt since the server's dvars were last registered.
        if (!Dvar_FindVar("g_gameskill"))
            SV_RegisterDvars();
        // The range given here matters to the time scale test: with a top of 1000, a scale of 5000
        // is out of range and must be refused.
        if (!Dvar_FindVar("com_timescale"))
            Dvar_RegisterFloat("com_timescale", 1.0f, 0.001f, 1000.0f, 0x10c8, "");
        // Both pointers are looked up again for each test, because a pointer kept from before a
        // rebuild of the registry would no longer name the registered dvar.
        com_timescale = Dvar_FindVar("com_timescale");
        g_gameskill = Dvar_FindVar("g_gameskill");
        // Starts each test at normal speed, whatever scale an earlier one set.
        Dvar_SetFloat(com_timescale, 1.0f);
        // AddActor fills g_actors directly, so the level has to point at that same array for
        // script calls to find those actors.
        level.actors = g_actors;
        // SL_GetString takes a reference on each string for the SV instance, and TearDown gives it
        // back. The pairs tie a constant's field to its text; a constant added here needs a
        // matching entry in the release loop.
        for (auto [field, text] : {std::pair{&scr_const.all, "all"}, std::pair{&scr_const.human, "human"},
                                   std::pair{&scr_const.dog, "dog"}})
            *field = static_cast<unsigned short>(SL_GetString(text, 0, SV));
    }

    void TearDown() override
    {
        // AddActor leaves slots in use and pointing at entities of the finished test. Clearing the
        // whole array keeps the next test from listing them.
        for (actor_s& actor : g_actors)
            actor = actor_s{};
        for (unsigned short* field : {&scr_const.all, &scr_const.human, &scr_const.dog})
        {
            // The release needs the string's number, so the field is zeroed only afterwards.
            SL_RemoveRefToString(SV, *field);
            *field = 0;
        }
        probe_.TearDown();
        GameScriptTest::TearDown();
    }

    // Compiles one level of a function for each body, with the helper "list(a)" that records every
    // element of an array and then "|"; Run(i) runs the i-th with the player as self.
    void Load(const std::vector<std::string>& bodies)
    {
        // The closing "|" makes an empty array visible: it logs "|", while a call that failed
        // before listing logs nothing at all.
        std::string text = "list(a)\n{\n    for (i = 0; i < a.size; i++)\n        record(a[i]);\n"
                           "    record(\"|\");\n}\n";
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            // The body is followed by the closing brace added here. A body may therefore close its
            // own function and leave a second one open, which is how the type test brings in its
            // helper t(v).
            text += names.back() + "()\n{\n" + bodies[i] + "}\n";
        }
        // Switched on only while compiling, so that the /# #/ blocks in the bodies become code.
        gScrVarPub[SV].developer_script = true;
        handles_ = LoadLevel(text, names);
        gScrVarPub[SV].developer_script = false;
    }

    void Run(size_t i)
    {
        // The log and print history gather output across runs, so both are emptied before the
        // function starts, not after it.
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(&g_entities[0], handles_[i]);
    }

    // The log as one line.
    static std::string Logged()
    {
        std::string text;
        // The comma goes in only once there is text before it: the lines "ent 0" and "|" become
        // "ent 0,|", and an empty log stays an empty string.
        for (const std::string& line : Scr_TestLog())
            text += (text.empty() ? "" : ",") + line;
        return text;
    }

    // An actor of the team and species on a new entity; returns the entity's number.
    static int AddActor(int slot, team_t team, AISpecies species, bool alive = true,
                        bool delayedDeath = false)
    {
        // One slot number picks both the actor and its sentient. Entity and actor point at each
        // other and both point at the sentient, so the actor can be reached from the array or from
        // the entity.
        gentity_s* ent = Spawn("actor_test");
        actor_s& actor = g_actors[slot];
        actor.inuse = 1;
        actor.ent = ent;
        actor.sentient = &g_sentients[slot];
        g_sentients[slot].eTeam = team;
        actor.species = species;
        // Life is set apart from the entity's health, which is 100 below in either case. A dead
        // actor here is thus one whose bIsAlive is false on an entity that still has health.
        actor.Physics.bIsAlive = alive;
        actor.delayedDeath = delayedDeath;
        ent->actor = &actor;
        ent->sentient = actor.sentient;
        ent->health = 100;
        return ent->s.number;
    }

    // Function handles in the order of the bodies given to Load. A second Load replaces them, so
    // older indexes then mean the new functions.
    std::vector<int> handles_;
    // Gathers the commands sent to clients; the gravity test reads them through Replies().
    CommandProbe probe_;
};

TEST_F(GScrGeneralTest, TypeTestsTellValuesAndEntitiesApart)
{
    // The player's row depends on these three lines: a connected client attached to entity 0, and
    // health above zero for isalive.
    client_.sess.connected = CON_CONNECTED;
    g_entities[0].client = &client_;
    g_entities[0].health = 100;
    Spawn("script_origin", "crate");
    gentity_s* god = Spawn("script_origin", "god");
    // The flag is what isgodmode must report. The health of 1 on the next line makes the entity
    // count as alive as well, which gives the row "1 0 0 1 0 0 0 1".
    god->flags = 2;
    god->health = 1;
    gentity_s* doomed = Spawn("script_origin", "doomed");
    const int dead = AddActor(0, TEAM_AXIS, AI_SPECIES_HUMAN, false);
    // AddActor spawns its entity without a targetname, so the name that getent looks for is set by
    // hand.
    G_SetConstString(&g_entities[dead].targetname, "dead");
    // The first function stores the doomed entity in a level variable while it still exists. The
    // second reads that variable after the entity is gone, so the two have to stay separate runs.
    Load({"    level.doomed = getent(\"doomed\", \"targetname\");\n",
          "    t(undefined); t(0); t(\"\"); t(&\"GAME_X\"); t([]); t((1, 2, 3));\n"
          "    t(getent(\"crate\", \"targetname\")); t(self); t(getent(\"dead\", \"targetname\"));\n"
          "    t(getent(\"god\", \"targetname\")); t(level.doomed);\n"
          "}\n"
          "t(v)\n{\n"
          "    record(isdefined(v), isstring(v), isarray(v), isalive(v), isplayer(v), isai(v), "
          "issentient(v),\n"
          "        isgodmode(v));\n"});
    Run(0);
    // Freed between the runs: level.doomed was set from a live entity, and must now read as
    // undefined instead of as a stale entity.
    G_FreeEntity(doomed);
    Run(1);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // defined, string, array, alive, player, ai, sentient, god mode
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{
                                 "0 0 0 0 0 0 0 0", // undefined
                                 "1 0 0 0 0 0 0 0", // 0
                                 "1 1 0 0 0 0 0 0", // ""
                                 "1 0 0 0 0 0 0 0", // a localized string is no string
                                 "1 0 1 0 0 0 0 0", // []
                                 "1 0 0 0 0 0 0 0", // a vector
                                 "1 0 0 0 0 0 0 0", // an entity of no health
                                 "1 0 0 1 1 0 0 0", // the player
                                 "1 0 0 0 0 1 1 0", // a dead actor whose entity keeps its health
                                 "1 0 0 1 0 0 0 1", // god mode
                                 "0 0 0 0 0 0 0 0", // a freed entity
                             }));
}

TEST_F(GScrGeneralTest, AssertionsEndTheLevelWithTheirMessage)
{
    struct Case
    {
        const char* call;
        const char* error; // null: no error
    };
    const Case cases[] = {
        {"assert(1);", nullptr},
        {"assert(0);", "assert fail"},
        {"assertex(1, \"never\");", nullptr},
        {"assertex(0, \"door stuck\");", "assert fail: door stuck"},
        {"assertmsg(\"always\");", "assert fail: always"},
    };
    std::vector<std::string> bodies;
    // The calls stand in developer blocks, which are compiled because Load switches
    // developer_script on.
    for (const Case& c : cases)
        bodies.push_back(std::string("    /# ") + c.call + " #/\n");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        ClearPrintHistory();
        // The thread is started directly instead of through Run, so that an error raised either at
        // its start or in the following Scr_IncTime is caught here and its message kept.
        const CaughtComError e = CatchComError(
            [&]
            {
                Scr_FreeThread(Scr_ExecEntThread(&g_entities[0], handles_[i], 0), SV);
                Scr_IncTime(SV);
            });
        EXPECT_EQ(e.raised, cases[i].error != nullptr) << e.message;
        if (cases[i].error)
        {
            // The expected text is searched for, not compared whole, so the message may carry more
            // around it.
            EXPECT_NE(e.message.find(cases[i].error), std::string::npos) << e.message;
        }
        if (e.raised)
            return; // a terminal error ends the script instance: later cases would run on nothing
    }
}

TEST_F(GScrGeneralTest, DvarSettersRefuseInternalMenuAndUnsavedDvars)
{
    // The flags decide which refusal a dvar meets. lib_internal has none, so setdvar calls it
    // internal and setsaveddvar finds no SAVED flag; lib_menu has the archive flag and gets the
    // menu message.
    Dvar_RegisterInt("lib_internal", 4, 0, 100, 0, "");
    Dvar_RegisterString("lib_menu", "m", DVAR_COMMON_ARCHIVE, "");
    Dvar_RegisterString("lib_saved", "s", DVAR_SAVED, "");
    struct Case
    {
        const char* call;
        const char* error;  // the error's first text, or null
        const char* detail; // more of its text, or null
    };
    // Both setters check the name's form: one case has a space in it, the other a semicolon. The
    // last case sets a script-made dvar twice, so the second call meets a dvar that already
    // exists.
    const Case cases[] = {
        {"setdvar(\"lib_internal\", 7);", "Invalid Dvar set",
         "lib_internal - Internal Dvars cannot be changed by script. Use 'setsaveddvar' to alter SAVED "
         "internal dvars"},
        {"setdvar(\"lib_menu\", \"x\");", "Invalid Dvar set",
         "lib_menu - Menu-Writable Dvars can be changed by script, but only from levels that start with "
         "'menu_'."},
        {"setdvar(\"bad name\", 1);", "Dvar bad name has an invalid dvar name", nullptr},
        {"setsaveddvar(\"bad;name\", 1);", "Dvar bad;name has an invalid dvar name", nullptr},
        {"setsaveddvar(\"lib_missing\", 1);", "SetSavedDvar()", "The dvar \"lib_missing\" does not exist."},
        {"setsaveddvar(\"lib_internal\", 1);",
         "SetSavedDvar can only be called on dvars with the SAVED flag set", nullptr},
        // A dvar a script made can be set again.
        {"setdvar(\"lib_ext\", \"7\"); setdvar(\"lib_ext\", \"8\");", nullptr, nullptr},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string("    ") + c.call + "\n");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i);
        // Comparing the whole list also proves that a refused call reports exactly one error and
        // an accepted call none.
        EXPECT_EQ(RuntimeErrors(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        if (c.detail)
        {
            EXPECT_NE(PrintHistory().find(c.detail), std::string::npos) << PrintHistory();
        }
    }
    // A refused call must leave the value alone: 4 and not 7, "m" and not "x". A failed
    // setsaveddvar must not create the missing dvar either.
    EXPECT_EQ(Dvar_GetInt("lib_internal"), 4);
    EXPECT_STREQ(Dvar_GetString("lib_menu"), "m");
    EXPECT_STREQ(Dvar_GetString("lib_ext"), "8");
    EXPECT_EQ(Dvar_FindVar("lib_missing"), nullptr);
}

TEST_F(GScrGeneralTest, DvarValuesAreReadAndWrittenAsText)
{
    Dvar_RegisterString("lib_saved_long", "s", DVAR_SAVED, "");
    const std::string longText(2000, 'w');
    // Covers reading one text as several types: "12.75abc" gives 12 as an int and 12.75 as a
    // float, with the letters after the number ignored. Double quotes in a value are stored as
    // single quotes.
    Load({"    setdvar(\"lib_text\", \"12.75abc\");\n"
          "    setdvar(\"lib_new\", \"say \\\"hi\\\"\");\n"
          "    record(getdvar(\"lib_new\"), getdvar(\"lib_none\"), getdvarint(\"lib_text\"),\n"
          "        getdvarfloat(\"lib_text\"), getdvarint(\"lib_none\"));\n"
          "    /# record(getdebugdvar(\"lib_text\"), getdebugdvarint(\"lib_text\"), "
          "getdebugdvarfloat(\"lib_text\"),\n"
          "        getdebugdvar(\"lib_none\")); #/\n",
          "    setsaveddvar(\"lib_saved_long\", \"" + longText + "\");\n"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // record joins its values with spaces, so the empty text of the missing lib_none shows as two
    // spaces in a row in the first line and as a trailing space in the second.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"say 'hi'  12 12.75 0", "12.75abc 12 12.75 "}));
    // A dvar the script made is a string dvar marked as made from outside.
    const dvar_s* made = Dvar_FindVar("lib_new");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, DVAR_TYPE_STRING);
    Run(1);
    // An overlong value is shortened, not refused: 2000 characters go in, no error is reported,
    // and the first 1023 are left.
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // The value is cut to 1,535 characters, and the dvar keeps as much of that as a string dvar holds.
    EXPECT_EQ(std::string(Dvar_GetString("lib_saved_long")), longText.substr(0, 1023));
}

TEST_F(GScrGeneralTest, LevelTimeDifficultyRestartsAndEntityNumbers)
{
    gentity_s* crate = Spawn("script_origin", "crate");
    gentity_s* freed = Spawn("script_origin");
    // The number is read before the entity is freed, so that the script can later ask for a number
    // that was valid but is no longer in use.
    const std::string freedNum = std::to_string(freed->s.number);
    G_FreeEntity(freed);
    sv.numSoftRestarts = 2;
    // The numbers become part of the script text, so both entities have to be spawned before Load.
    Load({"    record(gettime(), getdifficulty(), getnumrestarts());\n",
          "    /# record(getentbynum(" + std::to_string(crate->s.number) +
              "), getentbynum(1024), getentbynum(-1),\n"
              "        getentbynum(" +
              freedNum + ")); #/\n"});
    const char* const names[] = {"easy", "medium", "hard", "fu"};
    for (int skill = 0; skill < 4; ++skill)
    {
        // The dvar's value is the index into names: 0 must give "easy" and 3 must give "fu". One
        // compiled function serves the four values, so the builtin has to read the dvar at each
        // call.
        Dvar_SetInt(g_gameskill, skill);
        Run(0);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{std::string("1000 ") + names[skill] + " 2"});
    }
    // Three kinds of number must give undefined without stopping the script: 1024 and -1, which
    // name no entity, and the freed entity's number.
    Run(1);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"ent " + std::to_string(crate->s.number) +
                                                      " undefined undefined undefined"});
    // SetUp resets neither the restart count nor the skill, so they are put back here for the
    // tests that follow.
    sv.numSoftRestarts = 0;
    Dvar_SetInt(g_gameskill, 1);
}

TEST_F(GScrGeneralTest, PlayersAreTheConnectedPlayerOnly)
{
    g_entities[0].client = &client_;
    Load({"    list(getplayers());\n"});
    struct Case
    {
        clientConnected_t connected;
        const char* logged;
    };
    // Any state but CON_CONNECTED gives an empty array, logged as "|", even though the client
    // stays attached to the entity.
    const Case cases[] = {{CON_CONNECTED, "ent 0,|"}, {CON_CONNECTING, "|"}, {CON_DISCONNECTED, "|"}};
    for (const Case& c : cases)
    {
        client_.sess.connected = c.connected;
        Run(0);
        EXPECT_EQ(Logged(), c.logged) << c.connected;
    }
}

TEST_F(GScrGeneralTest, AIArraysChooseByTeamSpeciesAndLife)
{
    const int axis = AddActor(0, TEAM_AXIS, AI_SPECIES_HUMAN);
    const int allies = AddActor(1, TEAM_ALLIES, AI_SPECIES_HUMAN);
    const int dog = AddActor(2, TEAM_AXIS, AI_SPECIES_DOG);
    // The numbers of these two are not kept, because no expected list may hold them: one is dead,
    // the other alive but marked for a delayed death.
    AddActor(3, TEAM_AXIS, AI_SPECIES_HUMAN, false);
    AddActor(4, TEAM_ALLIES, AI_SPECIES_HUMAN, true, true);
    const int neutral = AddActor(5, TEAM_NEUTRAL, AI_SPECIES_HUMAN);
    const auto e = [](int n) { return "ent " + std::to_string(n) + ","; };
    struct Case
    {
        std::string call;
        std::string logged;
        const char* error;
    };
    // The lists follow the actor slots: axis 0, allies 1, dog 2, neutral 5. getaiarray leaves the
    // dog out, while getaispeciesarray includes it unless a species is named. Team names ignore
    // case, and "all" gives the same list as no team. The unknown-team message names getaiarray
    // for both builtins.
    const Case cases[] = {
        {"getaiarray()", e(axis) + e(allies) + e(neutral) + "|", nullptr},
        {"getaiarray(\"axis\")", e(axis) + "|", nullptr},
        {"getaiarray(\"AXIS\", \"allies\")", e(axis) + e(allies) + "|", nullptr},
        {"getaiarray(\"all\")", e(axis) + e(allies) + e(neutral) + "|", nullptr},
        {"getaispeciesarray()", e(axis) + e(allies) + e(dog) + e(neutral) + "|", nullptr},
        {"getaispeciesarray(\"axis\")", e(axis) + e(dog) + "|", nullptr},
        {"getaispeciesarray(\"all\", \"dog\")", e(dog) + "|", nullptr},
        {"getaispeciesarray(\"axis\", \"human\")", e(axis) + "|", nullptr},
        {"getaiarray(\"pirates\")", "",
         "unknown team 'pirates' in getaiarray (should be axis, allies, or neutral)"},
        {"getaispeciesarray(\"pirates\")", "",
         "unknown team 'pirates' in getaiarray (should be axis, allies, or neutral)"},
        {"getaispeciesarray(\"all\", \"cat\")", "", "unknown species 'cat' (should be human, dog, or all)"},
    };
    std::vector<std::string> bodies;
    // A call that fails gives nothing to list.
    for (const Case& c : cases)
        bodies.push_back(c.error ? "    a = " + c.call + ";\n" : "    list(" + c.call + ");\n");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i);
        // For a failing call the expected log is empty, not "|": the script must stop without
        // recording anything.
        EXPECT_EQ(Logged(), c.logged);
        if (c.error)
        {
            EXPECT_NE(PrintHistory().find(c.error), std::string::npos) << PrintHistory();
        }
        else
        {
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        }
    }
}

TEST_F(GScrGeneralTest, SpawnerArraysListInUseSpawnersByTeam)
{
    // The entity type and the team are set by hand after the spawn; the lists are chosen by these
    // two.
    const auto spawner = [](team_t team)
    {
        gentity_s* ent = Spawn("actor_spawner");
        ent->s.eType = ET_ACTOR_SPAWNER;
        ent->spawner.team = team;
        return ent->s.number;
    };
    const int axis = spawner(TEAM_AXIS);
    // An entity of another type placed between the spawners, so a list that did not check the type
    // would show it.
    Spawn("script_origin");
    const int allies = spawner(TEAM_ALLIES);
    const int neutral = spawner(TEAM_NEUTRAL);
    const auto e = [](int n) { return "ent " + std::to_string(n) + ","; };
    struct Case
    {
        const char* call;
        std::string logged;
        const char* error;
    };
    // Asking for "neutral" and then "axis" still lists axis first: the order is that of the
    // spawned entities, not of the arguments. The two builtins also split the work strictly, one
    // refusing parameters and the other requiring a team.
    const Case cases[] = {
        {"getspawnerarray()", e(axis) + e(allies) + e(neutral) + "|", nullptr},
        {"getspawnerteamarray(\"allies\")", e(allies) + "|", nullptr},
        {"getspawnerteamarray(\"neutral\", \"axis\")", e(axis) + e(neutral) + "|", nullptr},
        {"getspawnerarray(\"axis\")", "", "cannot call getspawnerarray with parameters"},
        {"getspawnerteamarray()", "", "no team was specified - use getspawnerarray instead"},
        {"getspawnerteamarray(\"x\")", "", "unknown team 'x' in getspawnerteamarray"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.error ? std::string("    a = ") + c.call + ";\n"
                                 : std::string("    list(") + c.call + ");\n");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i);
        EXPECT_EQ(Logged(), c.logged);
        if (c.error)
        {
            EXPECT_NE(PrintHistory().find(c.error), std::string::npos) << PrintHistory();
        }
        else
        {
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        }
    }
}

TEST_F(GScrGeneralTest, TimeScaleKeepsItsRangeAndGravityGoesToEveryClientNormalized)
{
    Load({"    settimescale(0.5);\n    record(gettimescale());\n    settimescale(5000);\n"
          "    record(gettimescale());\n",
          "    setphysicsgravitydir((0, 0, -2));\n    setphysicsgravitydir((0, 0, 0));\n"
          "    setphysicsgravitydir((3, 4, 0));\n"});
    Run(0);
    // A scale outside the dvar's range leaves the scale as it was.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"0.5", "0.5"}));
    // Each call sends one command holding the direction at unit length. (3, 4, 0) has length 5 and
    // becomes 0.6 0.8 0, while the zero vector stays zero instead of being divided by its length.
    Run(1);
    EXPECT_EQ(probe_.Replies(), (std::vector<std::string>{"2 0 0 -1", "2 0 0 0", "2 0.6 0.8 0"}));
}

// The raw clock's readings wrap from the int range's top to its bottom: a frame of script time measured
// across the wrap adds what it took to the running total.
TEST_F(GScrGeneralTest, ScriptTimeMeasuredAcrossTheRawClocksWrapAddsWhatItTook)
{
    const bool wasVirtual = OSHostIsVirtualClock();
    OSHostSetVirtualClock(true);
    const uint32_t now = static_cast<uint32_t>(OSGetTime());
    // The subtraction is unsigned, so it is well defined whatever the clock reads now, and the
    // advance brings the clock to 0x7FFFFF00. That is 255 below the top of the int range, so the
    // 512 added by tick crosses it, to 0x80000100.
    OSHostAdvanceClock(static_cast<OSTime>(static_cast<uint32_t>(0x7FFFFF00u - now)));
    // Registered before LoadLevel, because the script names tick and compiling has to find it.
    GScrTest_Builtins().push_back({"tick", [] { OSHostAdvanceClock(512); }});
    // The wait puts tick off to a later frame, so the clock wraps inside a frame run by
    // Scr_IncTime and not in the thread's first run.
    const int main = LoadLevel("main() { wait 0.05; tick(); record(1); }\n")[0];
    Scr_TestLog().clear();
    // Zeroed after loading, so the total holds only what the runs below add.
    gScrExecuteTime[SV] = 0;
    RunOn(&g_entities[0], main);
    // Stops once the script has recorded; the limit of three frames keeps a thread that never
    // wakes from hanging the test.
    for (int frame = 0; frame < 3 && Scr_TestLog().empty(); ++frame)
        Scr_IncTime(SV);
    OSHostSetVirtualClock(wasVirtual);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1"})) << PrintHistory();
    EXPECT_EQ(gScrExecuteTime[SV], 512);
}
} // namespace
