// The compiler's lookups of the server scripts' builtins by name.
#include "game_script/game_script.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "game/g_hudelem.h"
#include "game/g_player_methods.h"
#include "game/g_scr_mover.h"

#include "script/scr_variable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Looks builtins up by name as the script compiler does and checks the handler, the type and the
// name pointer that come back. A lookup takes the name by address, and on a hit it replaces the
// pointer with the table's own text. The first tests probe single names, and the later ones walk
// the common and the class tables row by row against fixed counts.
TEST(GScrBuiltinsTest, ALookupAnswersTheFirstRowOfItsNameAndPointsToTheRowsOwnName)
{
    struct Case
    {
        const char* name;
        bool function; // a function, else a method
        bool found;
    };
    // Names match by exact case, so "GetEnt" is not found. Functions and methods are looked up
    // apart: "getent" is no method and "linkto" no function.
    for (const Case& c :
         {Case{"getent", true, true}, Case{"getentarray", true, true},
          Case{"getcycleoriginoffset", true, true}, Case{"linkto", false, true}, Case{"unlink", false, true},
          Case{"moveto", false, true}, Case{"GetEnt", true, false}, Case{"getent", false, false},
          Case{"linkto", true, false}, Case{"nosuchbuiltin", true, false},
          Case{"nosuchbuiltin", false, false}})
    {
        SCOPED_TRACE(std::string(c.name) + (c.function ? " function" : " method"));
        // A copy of the name, as the compiler's own text of it would be.
        const std::string text = c.name;
        const char* name = text.c_str();
        // 7 is neither of the types the tests expect, so a lookup that leaves the variable alone
        // shows up.
        int type = 7;
        const bool found =
            c.function ? Scr_GetFunction(&name, &type) != nullptr : Scr_GetMethod(&name, &type) != nullptr;
        EXPECT_EQ(found, c.found);
        // This holds for a miss as well, so the check stands outside the branch below.
        EXPECT_EQ(type, 0) << "every lookup starts by reporting an ordinary builtin";
        if (found)
        {
            EXPECT_NE(name, text.c_str()) << "the name the compile keeps must outlive its text";
            EXPECT_STREQ(name, c.name);
        }
        else
        {
            // On a miss the caller's pointer must stay as it was.
            EXPECT_EQ(name, text.c_str());
        }
    }
}

// Calls the common table directly. Unlike the lookups above, it leaves the type untouched on a
// miss, so the 7 has to survive both calls.
TEST(GScrBuiltinsTest, TheCommonTableReportsItsDeveloperFlagAndChangesNothingOnAMiss)
{
    const std::string text = "nosuchbuiltin";
    const char* name = text.c_str();
    int type = 7;
    EXPECT_EQ(BuiltIn_GetFunction(&name, &type), nullptr);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(BuiltIn_GetMethod(&name, &type), nullptr);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(name, text.c_str());
    const char* getent = "getent";
    // On a hit the type is written, so the same variable goes from 7 to 0.
    ASSERT_NE(BuiltIn_GetFunction(&getent, &type), nullptr);
    EXPECT_EQ(type, 0);
}
} // namespace

namespace
{
// Walks both common tables, then checks which row a repeated name binds to and which rows carry
// the developer type.
TEST(GScrBuiltinsTest, EveryRowOfTheCommonTablesBindsAndTheDuplicatesBindToTheFirst)
{
    // The counts are exact, so adding or removing a builtin means changing them, and the row
    // numbers below if the row lies before them.
    ASSERT_EQ(BuiltIn_GetFunctionCount(), 358);
    ASSERT_EQ(BuiltIn_GetMethodCount(), 215);
    for (int i = 0; i < BuiltIn_GetFunctionCount(); ++i)
    {
        const char* name = BuiltIn_GetFunctionName(i);
        int type = 0;
        // The lookup may change the name pointer, so the message reads the name from the table
        // again.
        EXPECT_NE(BuiltIn_GetFunction(&name, &type), nullptr) << BuiltIn_GetFunctionName(i);
    }
    for (int i = 0; i < BuiltIn_GetMethodCount(); ++i)
    {
        const char* name = BuiltIn_GetMethodName(i);
        int type = 0;
        EXPECT_NE(BuiltIn_GetMethod(&name, &type), nullptr) << BuiltIn_GetMethodName(i);
    }
    // "angleclamp180" stands at rows 148 and 167 (from 1): the lookup lands on the first.
    EXPECT_STREQ(BuiltIn_GetFunctionName(147), "angleclamp180");
    EXPECT_STREQ(BuiltIn_GetFunctionName(166), "angleclamp180");
    const char* name = "angleclamp180";
    int type = 0;
    BuiltIn_GetFunction(&name, &type);
    // The pointers are compared, as the text is the same in both rows and would match either way.
    EXPECT_EQ(name, BuiltIn_GetFunctionName(147));

    struct Flag
    {
        const char* name;
        bool method;
        int type;
    };
    // Type 1 marks a developer builtin and 0 an ordinary one; the starting 7 proves that each
    // lookup wrote its answer.
    for (const Flag& f : {Flag{"getdebugeye", true, 1}, Flag{"getorigin", true, 0}, Flag{"print", false, 1},
                          Flag{"iprintln", false, 0}})
    {
        const char* n = f.name;
        int t = 7;
        if (f.method)
            BuiltIn_GetMethod(&n, &t);
        else
            BuiltIn_GetFunction(&n, &t);
        EXPECT_EQ(t, f.type) << f.name;
    }
}
} // namespace

namespace
{
// The class tables read row by row as the common ones are: each row's name is found by its table's own
// lookup, the first row and the last are where they stand, and no row lies past either end.
TEST(GScrBuiltinsTest, EveryRowOfTheClassTablesIsReadInOrderAndFoundByItsOwnLookup)
{
    using Method = void (*)(scr_entref_t);
    // Holds the accessors of one class table as plain function pointers, so that one loop can test
    // all five, with the row count and the two end names it must show.
    struct Table
    {
        const char* what;
        int (*count)();
        const char* (*name)(int);
        Method (*lookup)(const char**);
        int rows;
        const char* first;
        const char* last;
    };
    const Table tables[] = {
        {"actor", Actor_GetMethodCount, Actor_GetMethodName, Actor_GetMethod, 107, "startscriptedanim",
         "knockback"},
        {"sentient", Sentient_GetMethodCount, Sentient_GetMethodName, Sentient_GetMethod, 4, "getenemysqdist",
         "getthreatbiasgroup"},
        {"player", Player_GetMethodCount, Player_GetMethodName, Player_GetMethod, 118, "giveweapon",
         "wiidebugprint"},
        {"mover", ScriptEnt_GetMethodCount, ScriptEnt_GetMethodName, ScriptEnt_GetMethod, 18, "moveto",
         "physicslaunch"},
        {"HUD element", HudElem_GetMethodCount, HudElem_GetMethodName, HudElem_GetMethod, 20, "settext",
         "changefontscaleovertime"},
    };
    for (const Table& t : tables)
    {
        SCOPED_TRACE(t.what);
        // The count has to be right before the last row is read at rows - 1.
        ASSERT_EQ(t.count(), t.rows);
        EXPECT_STREQ(t.name(0), t.first);
        EXPECT_STREQ(t.name(t.rows - 1), t.last);
        // Both ends are tested one step outside: for the 4 sentient rows that is -1 and 4, and
        // each must give null.
        EXPECT_EQ(t.name(-1), nullptr);
        EXPECT_EQ(t.name(t.rows), nullptr);
        for (int i = 0; i < t.rows; ++i)
        {
            const char* name = t.name(i);
            // A null inside the range would be handed to the lookup as a name, so it ends the test
            // and prints the row.
            ASSERT_NE(name, nullptr) << i;
            EXPECT_NE(t.lookup(&name), nullptr) << t.name(i);
        }
    }
    // The sentient class has a table of functions besides its methods. Its accessors are checked
    // here separately, with 6 as the first index past the end.
    ASSERT_EQ(Sentient_GetFunctionCount(), 6);
    EXPECT_STREQ(Sentient_GetFunctionName(0), "createthreatbiasgroup");
    EXPECT_STREQ(Sentient_GetFunctionName(5), "setignoremegroup");
    EXPECT_EQ(Sentient_GetFunctionName(6), nullptr);
    for (int i = 0; i < Sentient_GetFunctionCount(); ++i)
    {
        const char* name = Sentient_GetFunctionName(i);
        EXPECT_NE(Sentient_GetFunction(&name), nullptr) << Sentient_GetFunctionName(i);
    }
}
} // namespace
