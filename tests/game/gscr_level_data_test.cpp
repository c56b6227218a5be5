// The level scripts' small presentation and bookkeeping builtins.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs short script bodies on the player's entity and checks what they leave in the script log,
// config strings, level fields, the command buffer and the commands sent to the client. Run
// returns the runtime errors, so a failing call is checked by its result, while recorded values
// are read from Scr_TestLog afterwards. Within a test the runs build on each other: menus and
// client systems registered by one body still hold their slots when the next one runs, so the
// order of the Run calls is part of the test.
class GScrLevelDataTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        // A null pointer means that the server's dvars have not been registered yet.
        if (!sv_maxclients)
            SV_RegisterDvars();
        // Starts with an empty command buffer, because one test compares the buffer's whole
        // content with a single command.
        Cbuf_Init();
    }

    void TearDown() override
    {
        probe_.TearDown();
        GameScriptTest::TearDown();
    }

    static std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    // One level of a function for each body, compiled while the level initialises; Run(i) runs the i-th
    // on the player with an empty log and console.
    void Load(const std::vector<std::string>& bodies)
    {
        // The client is attached before loading, so every body runs on an entity that has a player
        // behind it.
        g_entities[0].client = &client_;
        gScrVarPub[SV].developer_script = true;
        handles_ = LoadBodies(bodies);
        gScrVarPub[SV].developer_script = false;
    }

    std::vector<std::string> Run(size_t i) { return RunBody(&g_entities[0], handles_[i]); }

    CommandProbe probe_;
    std::vector<int> handles_;
};

TEST_F(GScrLevelDataTest, MenusArePrecachedOnceEachUpToThirtyTwo)
{
    std::string many;
    for (int i = 0; i < 32; ++i)
        many += "    precachemenu(\"menu" + std::to_string(i) + "\");\n";
    Load({"    precachemenu(\"briefing\");\n    precachemenu(\"BRIEFING\");\n", many});
    // Precaching is allowed only while the level initialises. The bodies run after loading has
    // ended, so the flag is raised by hand and lowered again for the late calls.
    level.initializing = 1;
    EXPECT_TRUE(Run(0).empty());
    EXPECT_EQ(Configstring(CS_SCRIPT_MENUS), "briefing");
    EXPECT_EQ(Configstring(CS_SCRIPT_MENUS + 1), "");
    // "briefing" holds one slot and "BRIEFING" shares it, so 31 of the 32 new names fit and only
    // the last one reports an error.
    EXPECT_EQ(Run(1), std::vector<std::string>{"Too many menus precached. Max allowed menus is 32"});
    level.initializing = 0;
    const std::string late = "precacheMenu must be called before any wait statements in the level script\n";
    // The names are already known, yet both calls fail: being late is an error even for a menu
    // that was precached before.
    EXPECT_EQ(Run(0), (std::vector<std::string>{late, late}));
}

TEST_F(GScrLevelDataTest, ClientSystemsRegisterByNameAndSendTheirStates)
{
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "    record(clientsysregister(\"sys" + std::to_string(i) + "\"));\n";
    Load({"    record(clientsysregister(\"rain\"), clientsysregister(\"RAIN\"));\n"
          "    clientsyssetstate(0, \"heavy storm\");\n",
          nine, "    clientsyssetstate(9, \"x\");\n"});
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0 0"});
    // The space in the state text is sent as "!", which keeps the state a single word in the
    // command.
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{"9 0 heavy!storm"});
    Run(1);
    EXPECT_EQ(Scr_TestLog().back(), "-1") << "a ninth name finds no slot";
    // "rain" already holds index 0, so sys0 gets 1 and sys6 gets 7, the last index. sys7 is the
    // ninth name and, like sys8 after it, gets -1.
    EXPECT_EQ(Scr_TestLog()[6], "7");
}

TEST_F(GScrLevelDataTest, ArraysAreCrunchedByTheirKeysAndWeaponsAskedByName)
{
    Load({"    a = []; a[0] = 1; a[1] = 1; a[7] = 1;\n    b = []; b[0] = 1; b[20] = 1;\n"
          "    c = []; c[0] = 1; c[500] = 1; c[-3] = 1;\n"
          "    record(cruncharray(a), cruncharray(b), cruncharray(c));\n",
          "    none = []; none[0] = \"none\";\n    record(self hasusedweapon(none, 0));\n",
          "    record(getarraykeys(5));\n"});
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"$# \" \""}) << "keys outside the 96 bits set nothing";
    // The name "none" gives 1 although the player has used no weapon in this test.
    Run(1);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    EXPECT_EQ(Run(2), std::vector<std::string>{"Parameter (int) must be an array"});
}

TEST_F(GScrLevelDataTest, TheMiniMapIsCheckedAgainstTheNorthAfterTheLevelKeepsIt)
{
    // North is set to +y, so the upper-left corner must have the smaller x and the larger y.
    level.compassNorth[0] = 0.0f;
    level.compassNorth[1] = 1.0f;
    Load({"    setminimap(\"compass_map\", -100, 200, 300, -50);\n",
          "    setminimap(\"compass_map\", 300, -50, -100, 200);\n", "    setminimap(\"x\");\n"});
    EXPECT_TRUE(Run(0).empty());
    EXPECT_EQ(Configstring(CS_MINIMAP), "\"compass_map\" -100.000000 200.000000 300.000000 -50.000000");
    // The size is the distance between the corners: 300 - (-100) = 400 across and 200 - (-50) =
    // 250 down.
    EXPECT_FLOAT_EQ(level.compassMapWorldSize[0], 400.0f);
    EXPECT_FLOAT_EQ(level.compassMapWorldSize[1], 250.0f);
    EXPECT_EQ(Run(1),
              std::vector<std::string>{"lower-right X and Y coordinates must be southeast of upper-left X "
                                       "and Y coordinates in terms of the northyaw"});
    // The swapped corners were stored before the check reported them, so the level now holds the
    // rejected value.
    EXPECT_FLOAT_EQ(level.compassMapUpperLeft[0], 300.0f);
    EXPECT_EQ(Run(2), std::vector<std::string>{"Expecting 5 arguments"});
}

TEST_F(GScrLevelDataTest, MessagesToTheClientGameAndTheirCounts)
{
    Load({"    materialwatersort(\"water\", 1);\n    refreshhudcompass();\n    wiigeomstreamnotify();\n"
          "    updategamerprofile();\n    record(iscoopepd(), issplitscreen(), bloodimpact(self, 3));\n"
          "    /# record(getdate()); #/\n",
          "    materialwatersort(\"water\");\n"});
    Run(0);
    // Three of the calls reach the client as commands; updategamerprofile does not, and is looked
    // for in the command buffer below.
    EXPECT_EQ(probe_.Replies(), (std::vector<std::string>{") water 1", "J \"3\"", "-"}));
    ASSERT_EQ(Scr_TestLog().size(), 2u);
    EXPECT_EQ(Scr_TestLog()[0], "0 0 0");
    // The date differs from day to day, so only a least length is checked.
    EXPECT_GE(Scr_TestLog()[1].size(), 10u);
    const CmdText& text = cmd_textArray[0];
    // The text is taken by its stored size, so the comparison does not rely on a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.cmdsize)),
              "updategamerprofile");
    EXPECT_EQ(Run(1), std::vector<std::string>{"materialwatersort() called with wrong params.\n"});
}
} // namespace
