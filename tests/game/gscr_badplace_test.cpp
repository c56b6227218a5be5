// The level scripts' bad-place and corpse builtins.
#include "g_script_fixture.h"

#include "ai/ai_badplace.h"
#include "script/scr_stringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class GScrBadPlaceTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        g_badPlaceRequest = {};
    }
};

TEST_F(GScrBadPlaceTest, CylindersAndArcsTakeTheirShapeDurationAndTeams)
{
    const std::vector<int> f = LoadBodies({
        "    badplace_cylinder(\"\", 5, (1, 2, 3), 64, 72);\n",
        "    badplace_cylinder(\"pit\", 0.0001, (0, 0, 0), 10, 10, \"axis\", \"neutral\");\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), 30, 30);\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), 200, 200);\n",
        "    badplace_arc(\"fan\", 1, (0, 0, 0), 10, 10, (1, 0, 0), -5, 30);\n",
        "    badplace_delete(\"\");\n",
        "    badplace_delete(\"pit\");\n    clearallcorpses(1);\n",
    });
    EXPECT_TRUE(RunBody(&g_entities[0], f[0]).empty());
    const BadPlaceRequest& r = g_badPlaceRequest;
    EXPECT_EQ(r.name, SL_FindString("", SV));
    EXPECT_EQ(r.duration, 5000);
    EXPECT_EQ(r.teamflags, 14);
    EXPECT_EQ(r.arc.halfheight, 36.0f);
    EXPECT_EQ(r.arc.angle1, 360.0f);
    RunBody(&g_entities[0], f[1]);
    EXPECT_EQ(r.duration, 1) << "a part of a millisecond rounds up";
    EXPECT_EQ(r.teamflags, 2 | 8);
    RunBody(&g_entities[0], f[2]);
    EXPECT_FLOAT_EQ(r.arc.angle0, 330.0f);
    EXPECT_FLOAT_EQ(r.arc.angle1, 30.0f);
    RunBody(&g_entities[0], f[3]);
    EXPECT_EQ(r.arc.angle0, 0.0f);
    EXPECT_EQ(r.arc.angle1, 360.0f);
    const int made = r.calls;
    EXPECT_EQ(RunBody(&g_entities[0], f[4]), std::vector<std::string>{"left angle < 0 in badplace_arc\n"});
    EXPECT_EQ(RunBody(&g_entities[0], f[5]),
              std::vector<std::string>{"badplace_delete called with name \"\""});
    EXPECT_EQ(r.calls, made) << "a refused call makes nothing";
    RunBody(&g_entities[0], f[6]);
    EXPECT_EQ(r.removes, 1);
    EXPECT_EQ(r.corpseClears, 1);
}
} // namespace
