// The level scripts' fog, vision-set, sun and cull-distance builtins, read back from the configuration
// strings the client game reads.
#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each test loads its small script bodies as one level, runs them on the player and compares the
// configuration string they leave behind. Strings persist from one run to the next, so the order
// of the runs is part of a test.
class GScrViewTest : public GameScriptTest
{
  protected:
    static std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    // One level of a function for each body; Run(i) runs the i-th on the player with an empty log.
    void Load(const std::vector<std::string>& bodies)
    {
        // The bodies run with the player as self, and the methods among them need a client on that
        // entity.
        g_entities[0].client = &client_;
        handles_ = LoadBodies(bodies);
    }

    // Returns the errors the run raised, so an empty result means success. Recorded values are
    // read from the script log.
    std::vector<std::string> Run(size_t i) { return RunBody(&g_entities[0], handles_[i]); }

    std::vector<int> handles_;
};

TEST_F(GScrViewTest, VisionSetsAreWrittenUnderTheirClientsKey)
{
    // The time is optional and given in seconds: left out it is written as 1000 ms, and 2.5
    // becomes 2500. A third argument is a usage error.
    Load({"    visionsetnaked(\"dusk\");\n", "    visionsetnaked(\"dusk\", 2.5);\n",
          "    visionsetnaked(\"dusk\", 1, 2);\n", "    self visionsetnaked(\"cold\", 0);\n",
          "    visionsetnight(\"green\");\n", "    self visionsetnight(\"amber\", 2);\n",
          "    self visionsetvampire(3);\n", "    record(self getvisionsetnaked());\n",
          "    visionsetnaked(\"a\\\"b;c\");\n"});
    EXPECT_TRUE(Run(0).empty());
    EXPECT_EQ(Configstring(CS_VISIONSET_NAKED), "\\0\\dusk 1000");
    Run(1);
    EXPECT_EQ(Configstring(CS_VISIONSET_NAKED), "\\0\\dusk 2500");
    EXPECT_EQ(Run(2), std::vector<std::string>{"USAGE"});
    // Set before the first method called on the player itself; the plain functions above do not
    // need it.
    g_entities[0].r.inuse = 1;
    Run(3);
    EXPECT_EQ(Configstring(CS_VISIONSET_NAKED), "\\0\\cold 0");
    // Runs before body 4 on purpose. The player's entry must be there first to show that the night
    // function overwrites it with a string that has no client key.
    Run(5);
    EXPECT_EQ(Configstring(CS_VISIONSET_NIGHT), "\\0\\amber 2000");
    Run(4);
    EXPECT_EQ(Configstring(CS_VISIONSET_NIGHT), "\"green\" 1000") << "the function replaces the whole string";
    Run(6);
    EXPECT_EQ(Configstring(CS_VISIONSET_VAMPIRE), "\\0\\3 1000");
    Run(7);
    // The query gives back the stored value whole, name and time together.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"cold 0"});
    // A name that would close the quotes or split the command is refused whole.
    EXPECT_EQ(Run(8),
              std::vector<std::string>{"vision set name may hold only letters, digits, '_', '-' and '.'"});
    EXPECT_EQ(Configstring(CS_VISIONSET_NAKED), "\\0\\cold 0");
}

TEST_F(GScrViewTest, TheLastStandSetOfAPlayerChangesEvenWhenCalledAlike)
{
    g_entities[0].r.inuse = 1;
    Load({"    self visionsetlaststand(\"down\", 1);\n"});
    Run(0);
    const std::string first = Configstring(CS_VISIONSET_LASTSTAND);
    Run(0);
    const std::string second = Configstring(CS_VISIONSET_LASTSTAND);
    EXPECT_NE(first, second);
    // Only the last character may differ. It makes two identical calls give different strings,
    // while the name and time in front stay the same.
    EXPECT_EQ(first.substr(0, first.size() - 1), second.substr(0, second.size() - 1));
}

TEST_F(GScrViewTest, FogIsCheckedThenWrittenUnlessASaveIsLoading)
{
    // The second parameter is a distance and is written as its inverse, 1/200 = 0.005 and 1/100 =
    // 0.01, so the first body's 0 is refused. The fifth body is refused for a colour value of 2.
    Load({"    setexpfog(0, 0, 1, 1, 1, 0);\n", "    setexpfog(10, 200, 0.5, 0.25, 1, 2);\n",
          "    setvolfog(0, 100, 0.5, 8, 1, 1, 1, 0);\n", "    setvolfog(0, 100, 2, 8, 1, 1, 1, 0);\n",
          "    setexpfog(0, 1, 2, 0, 0, 0);\n", "    setexpfog(1, 2, 3);\n"});
    EXPECT_EQ(Run(0), std::vector<std::string>{"setExpFog"});
    Run(1);
    EXPECT_EQ(Configstring(CS_FOGVARS), "\\0\\10 0.005 0 0 0.5 0.25 1 2000");
    Run(2);
    // The third value is the inverse of the half height only for larger heights: 2 gives 0.5
    // below, while 0.5 is written as 0 here and not as 2.
    EXPECT_EQ(Configstring(CS_FOGVARS), "\\0\\0 0.01 0 8 1 1 1 0");
    Run(3);
    EXPECT_EQ(Configstring(CS_FOGVARS), "\\0\\0 0.01 0.5 8 1 1 1 0");
    EXPECT_EQ(Run(4), std::vector<std::string>{"setExpFog"});
    EXPECT_EQ(Run(5), std::vector<std::string>{"Incorrect number of parameters\nUSAGE"});
    // The same call succeeded above, so an unchanged string can only come from the loading state.
    level.loading = LOADING_SAVEGAME;
    Run(1);
    EXPECT_EQ(Configstring(CS_FOGVARS), "\\0\\0 0.01 0.5 8 1 1 1 0") << "a loading save keeps its fog";
    level.loading = {};
}

TEST_F(GScrViewTest, TheSunAndTheCullDistanceTakeExactParameters)
{
    // The start of a sun lerp is taken from the level time, so it is fixed before the scripts run.
    level.time = 5000;
    level.mapSunColor[0] = 0.5f;
    level.mapSunDirection[2] = 1.0f;
    Load({"    setsundirection((0, 0, 10));\n", "    lerpsundirection((1, 0, 0), (0, 2, 0), 2);\n",
          "    lerpsundirection((1, 0, 0), (0, 1, 0), 0.001);\n",
          "    resetsunlight();\n    resetsundirection();\n",
          "    setculldist(4096.5);\n    setsunlight(1, 0.5, 0);\n",
          "    record(getmapsunlight().size, getmapsunlight()[0], getmapsundirection());\n",
          "    getmapsunlight(1);\n"});
    Run(0);
    EXPECT_EQ(Configstring(CS_SUN_DIRECTION), "0 0 1");
    Run(1);
    // Both directions are scaled to length 1, so (0, 2, 0) is written as 0 1 0. The times are the
    // start, 5000, and the end, 5000 + 2 * 1000 = 7000.
    EXPECT_EQ(Configstring(CS_SUN_DIRECTION), "1 0 0 0 1 0 5000 7000");
    // 0.001 seconds is exactly 1 ms, and the limit itself is refused.
    EXPECT_EQ(Run(2), std::vector<std::string>{"Lerp time must be greater than 1 ms\n"});
    // Body 4 goes before body 3 so that the sunlight string holds something for the reset to
    // empty.
    Run(4);
    EXPECT_EQ(Configstring(CS_CULL_DIST), "4096.5");
    EXPECT_EQ(Configstring(CS_SUN_LIGHT), "1 0.5 0");
    Run(3);
    EXPECT_EQ(Configstring(CS_SUN_LIGHT), "");
    EXPECT_EQ(Configstring(CS_SUN_DIRECTION), "");
    Run(5);
    // These are the map's own values: red is still 0.5 although the script had set the sunlight's
    // red to 1.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"3 0.5 (0, 0, 1)"});
    EXPECT_EQ(Run(6), std::vector<std::string>{"Incorrect number of parameters\n"});
}
} // namespace
