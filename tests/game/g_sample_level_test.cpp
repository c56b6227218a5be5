// The sample disc's level as the game's level start will read it: its entity text parses block by block,
// and what the entities name (brush models, primary lights, models) is in the level's zone.
#include "game/g_spawn_vars.h"

#include "collision/collision.h"
#include "core/com_config.h"
#include "core/hunk.h"
#include "database/database.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
using Block = std::map<std::string, std::string>;

class GSampleLevelTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        // The zone goes in before CM_LoadMap, which asks for the map by name.
        FF_LoadZoneBytes(ReadDiscFile("sample_level.ff"), "sample_level");
        int checksum = 0;
        CM_LoadMap("maps/sample_level.d3dbsp", &checksum);
        text_ = ReadDiscFile("sample_level/sample_level.mapEnts");
        mapEnts_.name = "maps/sample_level.d3dbsp";
        // Taken only once text_ is filled: a later resize could move the bytes and leave this
        // pointer dangling. The length is the file's exact size, with no terminator added.
        mapEnts_.entityString = reinterpret_cast<char*>(text_.data());
        mapEnts_.numEntityChars = static_cast<int>(text_.size());
        // Set after CM_LoadMap, so that nothing the load stores there can replace the text read
        // from the disc.
        cm.mapEnts = &mapEnts_;
    }

    void TearDown() override
    {
        // These globals outlive the fixture, while text_ and mapEnts_ do not.
        g_entityBeginParsePoint = nullptr;
        cm.mapEnts = nullptr;
        CM_Shutdown();
        comWorld = {};
        DatabaseTest::TearDown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }

    static std::vector<uint8_t> ReadDiscFile(const std::string& name)
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name, std::ios::binary);
        // A missing file fails the test here but still returns an empty vector: ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(in) << name;
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Every block of the entity text, as the spawners read it.
    static std::vector<Block> ParseAll()
    {
        std::vector<Block> blocks;
        G_ResetEntityParsePoint();
        SpawnVar spawnVar = {};
        // A parse error becomes a failed expectation, and the blocks read before it are still
        // returned.
        CaughtComError caught = CatchComError(
            [&]
            {
                while (G_ParseSpawnVars(&spawnVar))
                {
                    Block b;
                    // Keys and values are copied into strings because spawnVar is filled again for
                    // the next block. If a key repeats, its last value wins.
                    for (int i = 0; i < spawnVar.numSpawnVars; ++i)
                        b[spawnVar.spawnVars[i][0]] = spawnVar.spawnVars[i][1];
                    blocks.push_back(b);
                }
            });
        EXPECT_FALSE(caught.raised) << caught.message;
        return blocks;
    }

    std::vector<uint8_t> text_;
    MapEnts mapEnts_ = {};
};

TEST_F(GSampleLevelTest, TheWorldComesFirstWithItsCompassMusicAndSun)
{
    std::vector<Block> blocks = ParseAll();
    ASSERT_FALSE(blocks.empty());
    Block& world = blocks[0];
    EXPECT_EQ(world["classname"], "worldspawn");
    // Indexing the map adds an empty string for an absent key, so a missing key fails just as an
    // empty one does.
    for (const char* key : {"northyaw", "ambienttrack", "sunColor", "sunDirection", "sunLight"})
        EXPECT_FALSE(world[key].empty()) << key;
}

TEST_F(GSampleLevelTest, EveryKindOfEntityIsThereAndWhatItNamesIsInTheZone)
{
    std::vector<Block> blocks = ParseAll();
    std::map<std::string, int> kinds;
    int randomStructs = 0;
    int plainStructs = 0;
    for (Block& b : blocks)
    {
        // This reference survives the lookups below, which may insert keys, because std::map never
        // moves its elements.
        const std::string& classname = b["classname"];
        ++kinds[classname];
        const std::string& model = b["model"];
        if (!model.empty() && model[0] == '*')
        {
            // "*3" gives 3; a star with no number after it gives 0 and fails the lower bound.
            const int index = std::atoi(model.c_str() + 1);
            EXPECT_GE(index, 1) << classname;
            EXPECT_LT(index, static_cast<int>(cm.numSubModels)) << classname << " " << model;
        }
        else if (!model.empty())
        {
            EXPECT_NE(DB_FindXAssetHeader(ASSET_TYPE_XMODEL, model.c_str(), false, 0).model, nullptr)
                << model;
        }
        if (classname == "script_origin")
        {
            EXPECT_FALSE(b["targetname"].empty());
        }
        // A struct with no script_label counts as plain.
        if (classname == "script_struct")
            ++(b["script_label"] == "random" ? randomStructs : plainStructs);
        if (classname == "light")
        {
            // Only lights flagged 0x10 that name a primary light of the world spawn.
            EXPECT_EQ(std::atoi(b["spawnflags"].c_str()) & 0x10, 0x10);
            // An absent "pl#" reads as 0 and is refused. The asserts guard the array access below:
            // with 5 lights, 1 to 4 pass.
            const int light = std::atoi(b["pl#"].c_str());
            ASSERT_GE(light, 1);
            ASSERT_LT(light, static_cast<int>(comWorld.primaryLightCount));
            const int type = comWorld.primaryLights[light].type;
            EXPECT_TRUE(type == 2 || type == 3) << type;
        }
    }
    // A kind never met is inserted with count 0, so it fails by name.
    for (const char* kind :
         {"worldspawn", "script_origin", "script_model", "script_struct", "light", "info_notnull",
          "info_volume", "trigger_use", "sound_blend", "info_player_start", "sample_signpost"})
        EXPECT_GE(kinds[kind], 1) << kind;
    EXPECT_GE(randomStructs, 1);
    EXPECT_GE(plainStructs, 1);
    // The world's light 0 is the empty light.
    ASSERT_GE(comWorld.primaryLightCount, 2u);
    EXPECT_EQ(comWorld.primaryLights[0].type, 0);
}
} // namespace
