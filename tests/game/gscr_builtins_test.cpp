// The compiler's lookups of the server scripts' builtins by name.
#include "game_script/game_script.h"

#include "script/scr_variable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(GScrBuiltinsTest, ALookupAnswersTheFirstRowOfItsNameAndPointsToTheRowsOwnName)
{
    struct Case
    {
        const char* name;
        bool function; // a function, else a method
        bool found;
    };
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
        int type = 7;
        const bool found =
            c.function ? Scr_GetFunction(&name, &type) != nullptr : Scr_GetMethod(&name, &type) != nullptr;
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(type, 0) << "every lookup starts by reporting an ordinary builtin";
        if (found)
        {
            EXPECT_NE(name, text.c_str()) << "the name the compile keeps must outlive its text";
            EXPECT_STREQ(name, c.name);
        }
        else
        {
            EXPECT_EQ(name, text.c_str());
        }
    }
}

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
    ASSERT_NE(BuiltIn_GetFunction(&getent, &type), nullptr);
    EXPECT_EQ(type, 0);
}
} // namespace
