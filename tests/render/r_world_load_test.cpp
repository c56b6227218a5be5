// The world load: a map's render world found in the database by name and made current, then every
// per-world set-up of the renderer in its one order, the checksum reported and the world's sun published
// to the light tweak settings and built from them; the sample level's world from the disc, its static
// models marked when in view.
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_walk.h"
#include "render/r_dvars.h"
#include "render/r_world.h"
#include "render/render.h"
#include "support/dpvs_grid_world.h"
#include "support/fastfile_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The least world a zone can carry: one cell without portals or contents, the world model and a sun.
struct OneCellWorld
{
    OneCellWorld()
    {
        world.name = "maps/test.d3dbsp";
        world.nodeCount = 1;
        world.dpvsPlanes.cellCount = 1;
        world.dpvsPlanes.nodes = &leaf;
        world.dpvsPlanes.sceneEntCellBits = entCellBits.data();
        world.cells = &cell;
        world.cellCasterBits = &casterBits;
        world.modelCount = 1;
        world.models = &model;
        world.sunLight = &sunLight;
        world.checksum = 0x5EED1234u;
        world.vertexStream2DataSize = 4096;
        SunLightParseParams& p = world.sunParse;
        p.ambientScale = 0.2f;
        p.sunLight = 1.2f;
        p.diffuseFraction = 0.5f;
        p.sunColor[0] = p.sunColor[1] = p.sunColor[2] = 1.0f;
        p.angles[0] = 45.0f;
        p.angles[1] = 90.0f;
    }
    GfxWorld world{};
    uint16_t leaf = 1;
    GfxCell cell{};
    GfxBrushModel model{};
    GfxLight sunLight{};
    uint32_t casterBits = 0;
    std::vector<uint32_t> entCellBits = std::vector<uint32_t>(512, 0u);
};

// The renderer's settings and a clean renderer around each test; the world goes with its zone, which
// cannot go while the world is current.
class RendererWorldTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        R_RegisterDvars();
        // The world load takes its level-of-detail tables from the hunk.
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        rg = {};
        rgp = {};
        R_ClearDpvsGlobForTest();
    }
    void TearDown() override
    {
        rg = {};
        rgp = {};
        R_ClearDpvsGlobForTest();
        Hunk_ResetForTest();
        DvarTestOn<DatabaseTest>::TearDown();
    }
};

class WorldLoadTest : public RendererWorldTest
{
  protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        FFZone zone;
        zone.assets.push_back({ASSET_TYPE_GFXWORLD, {.gfxWorld = &source_.world}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "test");
    }

    OneCellWorld source_;
};

TEST_F(WorldLoadTest, TheWorldIsFoundByNameMadeCurrentAndSetUpInOrder)
{
    Com_ClearCallTrace();
    int checksum = 0;
    R_LoadWorld("maps/test.d3dbsp", &checksum, 0);
    ASSERT_NE(rgp.world, nullptr);
    EXPECT_EQ(rgp.world, DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, "maps/test.d3dbsp", false, 0).gfxWorld);
    EXPECT_NE(rgp.world, &source_.world) << "the zone's copy";
    EXPECT_EQ(rgp.needSortMaterials, 1);
    EXPECT_EQ(checksum, 0x5EED1234);
    const std::vector<std::string> expected = {
        "R_LoadWorld", "R_WorldLod_Init", "R_SimpleWaterSetupPostWorldLoad", "R_FoliageInitModels",
        "R_CopyParseParamsToDvars", "R_UpdateLightsFromDvars", "R_FlushSun", "R_ResetShadowCookies",
        "R_ClearSkyboxModel", "RB_SetBspImages", "DynEntCl_InitFilter",
        "R_GenerateShadowMapCasterCells", "R_VertexStream2_Init"};
    std::vector<std::string> calls(com_callTrace, com_callTrace + com_callTraceCount);
    EXPECT_EQ(calls, expected);
    // Without a checksum to report the load still runs.
    R_LoadWorld("maps/test.d3dbsp", nullptr, 0);
    EXPECT_NE(rgp.world, nullptr);
}

// The map's sun, 0.2 ambient and 1.2 strength with half of the light above the ambient level diffuse,
// published as the tweaks' current and reset values and built into the world's sun light: a direct share
// of 0.5 along the forward vector of its angles. A saved game keeps the direction it restored.
TEST_F(WorldLoadTest, TheWorldsSunIsPublishedToTheTweaksAndBuiltIntoItsSunLight)
{
    for (int savegame : {0, 1})
    {
        SCOPED_TRACE(savegame);
        Dvar_SetVec3(r_lightTweakSunDirection, 30.0f, -60.0f, 5.0f);
        Dvar_SetFloat(r_lightTweakSunLight, 3.0f);
        R_LoadWorld("maps/test.d3dbsp", nullptr, savegame);
        ASSERT_NE(rgp.world, nullptr);
        EXPECT_EQ(r_lightTweakSunLight->current.value, 1.2f);
        EXPECT_EQ(r_lightTweakSunLight->reset.value, 1.2f);
        EXPECT_EQ(r_lightTweakAmbient->reset.value, 0.2f);
        EXPECT_EQ(r_lightTweakSunDirection->reset.vector[0], 45.0f);
        EXPECT_EQ(r_lightTweakSunDirection->current.vector[0], savegame ? 30.0f : 45.0f);
        const GfxLight& light = *rgp.world->sunLight;
        EXPECT_EQ(light.type, GFX_LIGHT_TYPE_DIR);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(light.color[k], 0.5f) << k;
            EXPECT_EQ(rgp.world->sunColorFromBsp[k], light.color[k]) << k;
        }
        float forward[3];
        AngleVectors(r_lightTweakSunDirection->current.vector, forward, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(light.dir[k], forward[k]) << k;
        EXPECT_EQ(rgp.world->sunPrimaryLightIndex, 0u);
    }
}
} // namespace

namespace
{
// The sample level's world from the disc: its quarters, and the crates placed in its north-east quarter
// and the grass on its hill as static models.
class SampleLevelWorldTest : public RendererWorldTest
{
  protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_level.ff", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        FF_LoadZoneBytes(bytes, "sample_level");
        R_LoadWorld("maps/sample_level.d3dbsp", nullptr, 0);
    }
};

// Looking north from the south-east quarter the crates and the hill's grass are in view and their static
// models are marked; looking south they are not.
TEST_F(SampleLevelWorldTest, TheCratesInViewAreMarkedAndThoseBehindTheEyeAreNot)
{
    const GfxWorld& world = *rgp.world;
    ASSERT_EQ(world.dpvs.smodelCount, 3u + 16u);
    for (const bool north : {true, false})
    {
        SCOPED_TRACE(north);
        std::memset(world.dpvs.smodelVisData[0], 0, world.dpvs.smodelVisDataCount);
        const dpvs_grid::Vec3 eye = {100.0f, -200.0f, 60.0f};
        GfxViewParms params = dpvs_grid::ViewAt(eye, {0.0f, north ? 1.0f : -1.0f, 0.0f}, 1.0f, 0.75f);
        R_SetupWorldSurfacesDpvs(&params);
        R_AddWorldSurfacesDpvs(&params, R_CellForPoint(eye.data()));
        for (unsigned int i = 0; i < world.dpvs.smodelCount; ++i)
            EXPECT_EQ(world.dpvs.smodelVisData[0][i], north ? 1 : 0) << i;
    }
}
} // namespace
