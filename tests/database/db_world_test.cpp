// The level's world record: a zone's com_map lands in the engine's own world record with its primary
// lights, water cells and burnable cells, and keeps none of the file's in-use state.
#include "support/fastfile_support.h"

#include "core/com_config.h"
#include "database/database.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
class WorldLoadTest : public DatabaseTest
{
  protected:
    void TearDown() override
    {
        comWorld = {};
        DatabaseTest::TearDown();
    }

    // A world of three lights (0 the empty one, 1 a spot, 2 an omni) and two burnable cells.
    void MakeWorld()
    {
        lights_[1].type = 2;
        lights_[1].canUseShadowMap = 1;
        lights_[1].exponent = 4;
        lights_[1].priority = -3;
        lights_[1].cullDist = -1200;
        const float color[3] = {1.0f, 0.5f, 0.25f};
        const float dir[3] = {0.0f, 0.6f, 0.8f};
        const float origin[3] = {100.0f, -200.0f, 300.0f};
        std::memcpy(lights_[1].color, color, sizeof(color));
        std::memcpy(lights_[1].dir, dir, sizeof(dir));
        std::memcpy(lights_[1].origin, origin, sizeof(origin));
        lights_[1].radius = 512.0f;
        lights_[1].cosHalfFovOuter = 0.5f;
        lights_[1].cosHalfFovInner = 0.75f;
        lights_[1].cosHalfFovExpanded = 0.4f;
        lights_[1].rotationLimit = 0.1f;
        lights_[1].translationLimit = 16.0f;
        lights_[1].defName = "light_spot_default";
        lights_[2].type = 3;
        lights_[2].radius = 64.0f;
        for (int i = 0; i < 32; ++i)
        {
            samples_[0][i].state = static_cast<unsigned char>(i);
            samples_[1][i].state = static_cast<unsigned char>(0xFF - i);
        }
        cells_[0] = {3, -2, samples_[0]};
        cells_[1] = {4, -2, samples_[1]};
        world_.name = "maps/test.d3dbsp";
        world_.isInUse = 1;
        world_.primaryLightCount = 3;
        world_.primaryLights = lights_;
        world_.waterHeader = {0x11223344, 2, 3, 4};
        world_.burnableHeader = {3, -2, 5, -1};
        world_.numBurnableCells = 2;
        world_.burnableCells = cells_;
    }

    std::vector<uint8_t> Content() const
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_COMWORLD, {.comWorld = const_cast<ComWorld*>(&world_)}}};
        return FF_WriteInflated(zone);
    }

    ComPrimaryLight lights_[3] = {};
    ComBurnableSample samples_[2][32] = {};
    ComBurnableCell cells_[2] = {};
    ComWorld world_ = {};
};

TEST_F(WorldLoadTest, TheWorldLandsInTheEngineRecordWithItsLightsAndCells)
{
    MakeWorld();
    FF_LoadZoneBytes(FF_WrapFile(Content()), "z");
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_COMWORLD, "maps/test.d3dbsp", false, 0).comWorld, &comWorld);
    EXPECT_STREQ(comWorld.name, "maps/test.d3dbsp");
    EXPECT_EQ(comWorld.isInUse, 0);
    ASSERT_EQ(comWorld.primaryLightCount, 3u);
    const ComPrimaryLight& empty = comWorld.primaryLights[0];
    EXPECT_EQ(empty.type, 0);
    EXPECT_EQ(empty.defName, nullptr);
    const ComPrimaryLight& spot = comWorld.primaryLights[1];
    EXPECT_EQ(spot.type, 2);
    EXPECT_EQ(spot.canUseShadowMap, 1);
    EXPECT_EQ(spot.exponent, 4);
    EXPECT_EQ(spot.priority, -3);
    EXPECT_EQ(spot.cullDist, -1200);
    EXPECT_EQ(spot.color[1], 0.5f);
    EXPECT_EQ(spot.dir[2], 0.8f);
    EXPECT_EQ(spot.origin[0], 100.0f);
    EXPECT_EQ(spot.origin[1], -200.0f);
    EXPECT_EQ(spot.radius, 512.0f);
    EXPECT_EQ(spot.cosHalfFovOuter, 0.5f);
    EXPECT_EQ(spot.cosHalfFovInner, 0.75f);
    EXPECT_EQ(spot.cosHalfFovExpanded, 0.4f);
    EXPECT_EQ(spot.rotationLimit, 0.1f);
    EXPECT_EQ(spot.translationLimit, 16.0f);
    EXPECT_STREQ(spot.defName, "light_spot_default");
    EXPECT_EQ(comWorld.primaryLights[2].type, 3);
    EXPECT_EQ(comWorld.primaryLights[2].radius, 64.0f);
    EXPECT_EQ(comWorld.waterHeader.minx, 0x11223344);
    EXPECT_EQ(comWorld.waterHeader.maxy, 4);
    EXPECT_EQ(comWorld.numWaterCells, 0u);
    EXPECT_EQ(comWorld.waterCells, nullptr);
    EXPECT_EQ(comWorld.burnableHeader.miny, -2);
    EXPECT_EQ(comWorld.burnableHeader.maxx, 5);
    ASSERT_EQ(comWorld.numBurnableCells, 2u);
    EXPECT_EQ(comWorld.burnableCells[1].x, 4);
    EXPECT_EQ(comWorld.burnableCells[1].y, -2);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(comWorld.burnableCells[0].data[i].state, i) << i;
        EXPECT_EQ(comWorld.burnableCells[1].data[i].state, 0xFF - i) << i;
    }
}

// Water cells are stored as the burnable cells are, each with its place and its 32 bytes of samples.
TEST_F(WorldLoadTest, WaterCellsLoadWithTheirPlacesAndSamples)
{
    MakeWorld();
    ComBurnableSample water[3][32] = {};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 32; ++i)
            water[c][i].state = static_cast<unsigned char>(0x40 + 3 * c + i);
    ComBurnableCell waterCells[3] = {{0, 2, water[0]}, {1, 2, water[1]}, {-1, 3, water[2]}};
    world_.numWaterCells = 3;
    world_.waterCells = waterCells;
    FF_LoadZoneBytes(FF_WrapFile(Content()), "z");
    ASSERT_EQ(comWorld.numWaterCells, 3u);
    ASSERT_NE(comWorld.waterCells, nullptr);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(comWorld.waterCells[c].x, waterCells[c].x) << c;
        EXPECT_EQ(comWorld.waterCells[c].y, waterCells[c].y) << c;
        ASSERT_NE(comWorld.waterCells[c].data, nullptr);
        EXPECT_EQ(memcmp(comWorld.waterCells[c].data, water[c], 32), 0) << c;
    }
    // The burnable cells follow the water's in the stream and load as before.
    ASSERT_EQ(comWorld.numBurnableCells, 2u);
    EXPECT_EQ(comWorld.burnableCells[1].x, 4);
    EXPECT_EQ(comWorld.burnableCells[1].data[5].state, 0xFF - 5);
}

// A water cell count past the stream is refused as a corrupt zone.
TEST_F(WorldLoadTest, AWaterCellCountPastTheBlockIsACorruptZone)
{
    MakeWorld();
    ComBurnableSample water[32] = {};
    ComBurnableCell waterCells[1] = {{0, 2, water}};
    world_.numWaterCells = 1;
    world_.waterCells = waterCells;
    std::vector<uint8_t> content = Content();
    // The cell count follows the water header.
    const uint8_t marker[4] = {0x11, 0x22, 0x33, 0x44};
    auto at = std::search(content.begin(), content.end(), marker, marker + 4);
    ASSERT_NE(at, content.end());
    const size_t count = static_cast<size_t>(at - content.begin()) + 16;
    ASSERT_EQ(content[count + 3], 1);
    content[count] = 0x10;
    EXPECT_CORRUPT_ZONE("z", "data past the end of its block", FF_LoadZoneBytes(FF_WrapFile(content), "z"));
}

TEST_F(WorldLoadTest, ALightCountBeyondTheStreamIsACorruptZone)
{
    MakeWorld();
    std::vector<uint8_t> content = Content();
    // primaryLightCount sits 8 bytes before the water header's first word.
    const uint8_t marker[4] = {0x11, 0x22, 0x33, 0x44};
    auto at = std::search(content.begin(), content.end(), marker, marker + 4);
    ASSERT_NE(at, content.end());
    const size_t count = static_cast<size_t>(at - content.begin()) - 8;
    ASSERT_EQ(content[count + 3], 3);
    content[count] = 0x00;
    content[count + 1] = 0x10;
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WrapFile(content), "z"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message, "Fastfile for zone 'z' is corrupt or unreadable.");
}
} // namespace

namespace
{
// A light's type indexes the renderer's tables of lit techniques, which hold the three kinds of light and
// none: any other is a corrupt zone.
TEST_F(WorldLoadTest, ALightOfAnUnknownTypeIsACorruptZone)
{
    MakeWorld();
    lights_[2].type = 4;
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WrapFile(Content()), "z"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message, "Fastfile for zone 'z' is corrupt or unreadable.");
}
} // namespace

namespace
{
// The renderer reads as many lights as the count says.
TEST_F(WorldLoadTest, ALightCountWithoutItsLightsIsACorruptZone)
{
    MakeWorld();
    world_.primaryLights = nullptr;
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WrapFile(Content()), "z"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message, "Fastfile for zone 'z' is corrupt or unreadable.");
}
} // namespace
