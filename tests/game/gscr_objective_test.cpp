// Objectives and battle-map markers kept in their config strings, and the notices sent with changes.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "core/dvar.h"
#include "core/info_string.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An objective is one config string of backslash-separated keys and values. Tests write such a
// string with SetObjective, run a script call on it, then read single keys with Key or the whole
// text with Cs, while the probe shows which commands the change sent to the player.
class GScrObjectiveTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        if (!sv_maxclients)
            SV_RegisterDvars();
        if (!g_no_script_spam)
            G_RegisterDvars();
        for (const char* name : {"loc_warnings", "loc_warningsAsErrors"})
            if (!Dvar_FindVar(name))
                Dvar_RegisterBool(name, false, 0, "");
        Dvar_SetBoolByName("loc_warnings", false);
        GScr_LoadConsts();
        // Icons name materials, which may be added only while the level starts.
        level.initializing = 1;
    }

    // The probe is taken down first, the reverse of SetUp.
    void TearDown() override
    {
        probe_.TearDown();
        GameScriptTest::TearDown();
    }

    // One level of a function for each body; Run(i) runs the i-th on an empty console and command queue.
    void Load(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        // Body i becomes the function "f" plus i, so bodies[0] is f0 and its handle is
        // handles_[0].
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + bodies[i] + "\n}\n";
        }
        handles_ = LoadLevel(text, names);
    }

    void Run(size_t i)
    {
        // A fresh client slot: the server folds a command into an equal one still queued.
        probe_.TearDown();
        probe_.SetUp();
        ClearPrintHistory();
        RunOn(&g_entities[0], handles_[i]);
    }

    // Returns a copy, so a caller can keep the text across a later change of the config string.
    static std::string Cs(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    // A key that is absent reads as "", the same as a key with an empty value; where the
    // difference matters, search the whole text from Cs instead.
    static std::string Key(int index, const char* key) { return Info_ValueForKey(Cs(index).c_str(), key); }

    // Writes the string directly, with no script call and so no notice. It replaces the whole
    // text, including keys from an earlier case.
    static void SetObjective(int n, const char* cs) { SV_SetConfigstring(CS_OBJECTIVES + n, cs); }

    std::vector<int> handles_;
    CommandProbe probe_;
};

const std::string COMPASS = "J \"3\"";
// The notice for a state change that comes without a text. It is used even when the objective has
// a stored text.
const std::string UPDATED = "V \"0\" \"GAME_OBJECTIVESUPDATED\"";

// The states are stored as numbers: empty 0, active 1, invisible 2, done 3, current 4, failed 5.
// Each add sends the compass command first. Active and current then send notice 0 with the call's
// text, done sends 1 and failed 2, both without text, and empty and invisible send nothing more.
TEST_F(GScrObjectiveTest, AddWritesItsKeysKeepsTheRestAndAnnouncesByState)
{
    struct Case
    {
        const char* call;
        std::string state, str, org0, ring;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        // Only index and state: the old text, position and ring stay.
        {"objective_add(3, \"active\");", "1", "old", "1 2 3", "1", {COMPASS, UPDATED}},
        {"objective_add(3, \"current\");", "4", "old", "1 2 3", "1", {COMPASS, UPDATED}},
        {"objective_add(3, \"done\");", "3", "old", "1 2 3", "1", {COMPASS, "V \"1\""}},
        {"objective_add(3, \"failed\");", "5", "old", "1 2 3", "1", {COMPASS, "V \"2\""}},
        {"objective_add(3, \"empty\");", "0", "old", "1 2 3", "1", {COMPASS}},
        {"objective_add(3, \"invisible\");", "2", "old", "1 2 3", "1", {COMPASS}},
        {"objective_add(3, \"active\", &\"OBJ_TAKE_HILL\");",
         "1",
         "OBJ_TAKE_HILL",
         "1 2 3",
         "1",
         {COMPASS, "V \"0\" \"OBJ_TAKE_HILL\""}},
        // Positions truncate toward zero.
        {"objective_add(3, \"active\", \"Take 2\", (10.9, -3.7, 0.2));",
         "1",
         "Take 2",
         "10 -3 0",
         "1",
         {COMPASS, "V \"0\" \"Take 2\""}},
        // A place past the int range of units is held to its ends.
        {"objective_add(3, \"active\", \"Far\", (10000000000.0, -10000000000.0, 0));",
         "1",
         "Far",
         "2147483647 -2147483648 0",
         "1",
         {COMPASS, "V \"0\" \"Far\""}},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // Written again before each case, so that "old", "1 2 3" and the ring can only be there
        // because the call kept them.
        SetObjective(3, "\\state\\1\\str\\old\\org0\\1 2 3\\ring\\1");
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        const int cs = CS_OBJECTIVES + 3;
        EXPECT_EQ(Key(cs, "state"), c.state);
        EXPECT_EQ(Key(cs, "str"), c.str);
        EXPECT_EQ(Key(cs, "org0"), c.org0);
        EXPECT_EQ(Key(cs, "ring"), c.ring);
        // Compares the order as well as the contents: the compass command comes before the notice.
        EXPECT_EQ(probe_.Replies(), c.sent);
    }
}

TEST_F(GScrObjectiveTest, AnIconNamesItsMaterial)
{
    Load({"objective_add(0, \"active\", &\"OBJ_A\", (0, 0, 0), \"compass_objective\");",
          "objective_icon(1, \"compass_star\");"});
    Run(0);
    Run(1);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    // Relies on G_MaterialIndex giving the same index when asked again for a name the script has
    // already added.
    EXPECT_EQ(Key(CS_OBJECTIVES + 0, "icon"), std::to_string(G_MaterialIndex("compass_objective")));
    EXPECT_EQ(Key(CS_OBJECTIVES + 1, "icon"), std::to_string(G_MaterialIndex("compass_star")));
    EXPECT_NE(Key(CS_OBJECTIVES + 0, "icon"), Key(CS_OBJECTIVES + 1, "icon"));
}

TEST_F(GScrObjectiveTest, BadParametersAreErrorsAndWriteNothing)
{
    // One character past the longest text accepted, 1023 for a string and 63 for an icon name.
    const std::string longText(1024, 'x');
    const std::string longIcon(64, 'i');
    struct Case
    {
        const char* call;
        std::string error;
    };
    // Objective indexes run from 0 to 15, position and marker indexes from 0 to 7, and the rows
    // use the first value outside. The byte \xc3 is reported as 195, so characters are read as
    // unsigned.
    const Case cases[] = {
        {"objective_add(0);",
         "objective_add needs at least the first two parameters out of its parameter list "
         "of"},
        {"objective_add(16, \"active\");",
         "index 16 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_add(-1, \"active\");",
         "index -1 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_add(0, \"sleeping\");",
         "Illegal objective state \"sleeping\". Valid states are \"empty\", "
         "\"active\", \"invisible\", \"done\", \"current\", \"failed\"\n"},
        {"objective_add(0, \"active\", &\"OBJ-A\");", "Illegal localized string reference"},
        {"objective_add(0, \"active\", \"a;b\");",
         "Objective strings can not have a \", a ;, or a \\\\ in them. "
         "Illegal objective string"},
        {"objective_add(0, \"active\", \"tab\there\");",
         "Illegal character '\t'(ascii 9) in objective string"},
        {"objective_add(0, \"active\", \"x\", (0, 0, 0), \"bad\tname\");",
         "Illegal character '\t'(ascii 9) in objective icon name"},
        {"objective_icon(0, \"\xc3\xa9\");", "Illegal character '\xc3'(ascii 195) in objective icon name"},
        {"objective_icon(16, \"icon\");",
         "index 16 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_state(0, \"sleeping\");",
         "Illegal objective state \"sleeping\". Valid states are \"empty\", "
         "\"active\", \"invisible\", \"done\", \"current\", \"failed\"\n"},
        {"objective_additionalposition(0, 8, (1, 1, 1));",
         "index 8 is an illegal position index. Valid indexes are 0 to 7\n"},
        {"objective_current(2, 99);", "index 99 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_string(0, \"a\\\\b\");", "Objective strings can not have a \", a ;, or a \\\\ in them. "
                                             "Illegal objective string"},
        {"battlemap_addmarker(0, \"m\");", "battlemap_addmarker needs at least three parameters out of its "
                                           "parameter list of"},
        {"battlemap_addmarker(8, \"m\", (0, 0, 0));",
         "Index 8 is an illegal configString index. Valid indexes are 0 to 7\n"},
        {"battlemap_addmarker(0, \"m\", 5);", "Marker is neither an entity nor a vector.\n"},
        {"battlemap_addmarker(0, \"m\", (0, 0, 0), -0.5);", "Negative scale.\n"},
        {"battlemap_removemarker();", "battlemap_removemarker needs one parameter"},
        {"battlemap_removemarker(-1);",
         "index -1 is an illegal configString index. Valid indexes are 0 to 7\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    // The two long calls are built at run time and follow the table, so their handles are
    // std::size(cases) and the one after it.
    bodies.push_back("objective_add(0, \"active\", \"" + longText + "\");");
    bodies.push_back("objective_icon(0, \"" + longIcon + "\");");
    Load(bodies);
    auto check = [&](size_t i, const std::string& error)
    {
        // Known contents go in before each call, so any write by a refused call shows. Objective 2
        // is watched for objective_current(2, 99): its first index is valid, but it must stay
        // empty because the second is not.
        SetObjective(0, "\\state\\2");
        SetObjective(2, "");
        SV_SetConfigstring(CS_BATTLEMAP_MARKERS, "\\shader\\keep");
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{error}) << PrintHistory();
        EXPECT_EQ(Cs(CS_OBJECTIVES), "\\state\\2");
        EXPECT_EQ(Cs(CS_OBJECTIVES + 2), "");
        EXPECT_EQ(Cs(CS_BATTLEMAP_MARKERS), "\\shader\\keep");
        EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        check(i, cases[i].error);
    }
    // Runs the "OBJ-A" row again, so that the console holds only its output for the search that
    // follows. The 4 is that row's place in the table and must follow it if rows are added or
    // moved above.
    check(4, "Illegal localized string reference");
    EXPECT_NE(PrintHistory().find("OBJ-A (must contain only alpha-numeric characters and underscores"),
              std::string::npos);
    check(std::size(cases), "Objective strings is too long (> 1023)");
    check(std::size(cases) + 1, "Objective icon name is too long (> 63)");
}

// A state change is announced by the new state, a text change by the stored one. A new text on
// state 3 sends nothing, although changing to done does send a notice, and an objective without a
// state stays silent too. None of these calls sends the compass command that objective_add() does.
TEST_F(GScrObjectiveTest, StateAndStringAnnounceOnlyWhereTheStateHasANotice)
{
    struct Case
    {
        const char* call;
        // The whole config string before the call.
        const char* before;
        std::string state, str;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"objective_state(5, \"empty\");", "\\state\\1\\str\\t", "0", "t", {}},
        {"objective_state(5, \"invisible\");", "\\state\\1\\str\\t", "2", "t", {}},
        {"objective_state(5, \"done\");", "\\state\\1\\str\\t", "3", "t", {"V \"1\""}},
        {"objective_state(5, \"current\");", "\\state\\1\\str\\t", "4", "t", {UPDATED}},
        {"objective_string(5, &\"OBJ_NEW\");", "\\state\\1", "1", "OBJ_NEW", {"V \"0\" \"OBJ_NEW\""}},
        {"objective_string(5, &\"OBJ_NEW\");", "\\state\\3", "3", "OBJ_NEW", {}},
        {"objective_string(5, &\"OBJ_NEW\");", "\\state\\5", "5", "OBJ_NEW", {"V \"2\""}},
        {"objective_string(5, &\"OBJ_NEW\");", "", "", "OBJ_NEW", {}},
        {"objective_string_nomessage(5, &\"OBJ_NEW\");", "\\state\\4", "4", "OBJ_NEW", {}},
        // The message builder's token separators are allowed in a built text.
        {"objective_string(5, &\"OBJ_A\", \"7\");",
         "\\state\\4",
         "4",
         "OBJ_A\x15"
         "7",
         {"V \"0\" \"OBJ_A\x15"
          "7\""}},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // The earlier contents are part of the trace because several rows make the same call.
        SCOPED_TRACE(std::string(c.call) + " on " + c.before);
        SetObjective(5, c.before);
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(Key(CS_OBJECTIVES + 5, "state"), c.state);
        EXPECT_EQ(Key(CS_OBJECTIVES + 5, "str"), c.str);
        EXPECT_EQ(probe_.Replies(), c.sent);
    }
}

// Objectives 0 to 3 start as current, active, unset and done. objective_current(1, 2) makes 1 and
// 2 current and puts 0 back to active (4 becomes 1), while the additional form leaves 0 at 4. With
// no index, 0 is demoted and nothing else changes. The done objective keeps 3 throughout.
TEST_F(GScrObjectiveTest, CurrentMarksTheListedAndDemotesTheOthersOnlyWithoutAdditional)
{
    Load({"objective_current(1, 2);", "objective_additionalcurrent(1, 2);", "objective_current();"});
    const char* start[4] = {"\\state\\4\\str\\a", "\\state\\1", "", "\\state\\3"};
    struct Case
    {
        size_t run;
        std::string states[4];
    };
    for (const Case& c :
         {Case{0, {"1", "4", "4", "3"}}, Case{1, {"4", "4", "4", "3"}}, Case{2, {"1", "1", "", "3"}}})
    {
        SCOPED_TRACE(c.run);
        // Restores all four, since each run changes states the next one starts from.
        for (int n = 0; n < 4; ++n)
            SetObjective(n, start[n]);
        Run(c.run);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(Key(CS_OBJECTIVES + n, "state"), c.states[n]) << n;
        // Keys other than the state stay.
        EXPECT_EQ(Key(CS_OBJECTIVES, "str"), "a");
        // One notice for each call, however many objectives it marks, and even when it marks none.
        EXPECT_EQ(probe_.Replies(), std::vector<std::string>{UPDATED});
    }
}

// The steps build on each other and must keep their order. Position 2 holds either a point or an
// entity: run 1 writes org2, run 2 replaces it with ent2, and run 1 again removes ent2. The ring
// flips on each call, from absent to 1, to 0 and back to 1.
TEST_F(GScrObjectiveTest, PositionsRingAndDeleteEditTheirKeys)
{
    gentity_s* spot = Spawn("script_origin", "spot");
    Load({"objective_position(6, (10.9, -3.7, 0.2));", "objective_additionalposition(6, 2, (5, 6, 7));",
          "objective_additionalposition(6, 2, getent(\"spot\", \"targetname\"));", "objective_ring(6);",
          "objective_delete(6);"});
    SetObjective(6, "\\state\\1");
    Run(0);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "org0"), "10 -3 0");
    Run(1);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "org2"), "5 6 7");
    Run(2);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "ent2"), std::to_string(spot->s.number));
    // Searches the whole text, because Key would also give "" for a key that is present but empty.
    EXPECT_EQ(Cs(CS_OBJECTIVES + 6).find("org2"), std::string::npos);
    Run(1);
    EXPECT_EQ(Cs(CS_OBJECTIVES + 6).find("ent2"), std::string::npos);
    Run(3);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "ring"), "1");
    Run(3);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "ring"), "0");
    Run(3);
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "ring"), "1");
    // The main position from the first run has come through all the later edits.
    EXPECT_EQ(Key(CS_OBJECTIVES + 6, "org0"), "10 -3 0");
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
    Run(4);
    EXPECT_EQ(Cs(CS_OBJECTIVES + 6), "");
}

// A marker keeps its position as floats with six decimals, where an objective truncates to whole
// units. Slot 7 is the last valid one, and a scale of 0 is accepted although negative ones are
// refused.
TEST_F(GScrObjectiveTest, MarkersFillTheirSlotAndKeepOldKeys)
{
    gentity_s* spot = Spawn("script_origin", "spot");
    Load({"battlemap_addmarker(7, \"Mtl_Flag\", (1.5, 2, 3), 0);",
          "battlemap_addmarker(7, \"other\", getent(\"spot\", \"targetname\"));",
          "battlemap_removemarker(7);"});
    Run(0);
    const int cs = CS_BATTLEMAP_MARKERS + 7;
    EXPECT_EQ(Key(cs, "shader"), "Mtl_Flag");
    EXPECT_EQ(Key(cs, "vec"), "1.500000 2.000000 3.000000");
    EXPECT_EQ(Key(cs, "scale"), "0.000000");
    Run(1);
    EXPECT_EQ(Key(cs, "shader"), "other");
    EXPECT_EQ(Key(cs, "ent"), std::to_string(spot->s.number));
    // Moving the marker to an entity adds the ent key and leaves the earlier vec in place, unlike
    // an objective's position, where the one key replaces the other.
    EXPECT_EQ(Key(cs, "vec"), "1.500000 2.000000 3.000000");
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
    Run(2);
    EXPECT_EQ(Cs(cs), "");
}

TEST_F(GScrObjectiveTest, LevelStartClearsEveryObjective)
{
    for (int n = 0; n < MAX_CS_OBJECTIVES; ++n)
        SetObjective(n, "\\state\\1");
    // The string just past the last objective must survive, which shows that the clearing stops at
    // MAX_CS_OBJECTIVES.
    SV_SetConfigstring(CS_OBJECTIVES + MAX_CS_OBJECTIVES, "\\shader\\m");
    G_InitObjectives();
    for (int n = 0; n < MAX_CS_OBJECTIVES; ++n)
        EXPECT_EQ(Cs(CS_OBJECTIVES + n), "") << n;
    EXPECT_EQ(Cs(CS_OBJECTIVES + MAX_CS_OBJECTIVES), "\\shader\\m");
}
} // namespace
