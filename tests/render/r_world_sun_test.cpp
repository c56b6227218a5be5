// The world's sun: the map's settings shown in the light tweak settings with their reset values, the sun
// rebuilt from the tweaks (the sun light raised to the ambient and diffuse level, the diffuse fraction, the
// normalised colour, the direction), shadow maps turned on by a turned sun, the level's overrides as the
// frame reads them, the primary lights from the common world and the skybox model.
#include "core/com_config.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "render/r_backend_data.h"
#include "render/r_cgame.h"
#include "render/r_dvars.h"
#include "render/r_frame_params.h"
#include "render/r_view.h"
#include "render/r_world.h"
#include "render/render.h"
#include "support/gfx_defaults.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class WorldSunTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        rg = {};
        rgp = {};
        // Primary lights register their definitions by name.
        GfxDefaults_Load();
        world_.sunLight = &sun_;
        rgp.world = &world_;
    }
    void TearDown() override
    {
        GfxDefaults_Unload();
        rg = {};
        rgp = {};
        comWorld = {};
        DvarTest::TearDown();
    }

    // The map of the sun's worked example: ambient 0.2, sun light 1.2, half of the light above the ambient
    // level diffuse, a white sun.
    void ExampleMap()
    {
        SunLightParseParams& p = world_.sunParse;
        p.ambientScale = 0.2f;
        p.sunLight = 1.2f;
        p.diffuseFraction = 0.5f;
        p.sunColor[0] = p.sunColor[1] = p.sunColor[2] = 1.0f;
    }

    static void ExpectColor(const float* color, float r, float g, float b)
    {
        EXPECT_EQ(color[0], r);
        EXPECT_EQ(color[1], g);
        EXPECT_EQ(color[2], b);
    }

    GfxLight sun_{};
    GfxWorld world_{};
};

// The direct share of the sun moves with r_lightTweakSunLight above the map's ambient and diffuse level
// (0.2 + 0.5 × (1.2 − 0.2) = 0.7); at or below it the setting snaps back to it and the sun is black.
TEST_F(WorldSunTest, TheTweakedSunLightMovesOnlyTheDirectShareAboveTheMapsAmbientAndDiffuseLevel)
{
    ExampleMap();
    const struct
    {
        float tweak;
        float setting;         // r_lightTweakSunLight afterwards
        float diffuseFraction; // and r_lightTweakDiffuseFraction
        float scale;           // the sun's colour
        bool snapped;
    } cases[] = {
        {1.2f, 1.2f, 0.5f, 0.5f, false},
        // (1 − 1/3) × 1.5 in floats: 1/3 rounds up, so the direct share is one step below 1.
        {1.7f, 1.7f, 1.0f / 3.0f, 0.99999994f, false},
        {0.5f, 0.7f, 1.0f, 0.0f, true},
        {0.7f, 0.7f, 1.0f, 0.0f, true},
        {0.0f, 0.7f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tweak);
        R_CopyParseParamsToDvars(&world_.sunParse, 0);
        Dvar_SetFloat(r_lightTweakSunLight, c.tweak);
        sun_.radius = 9.0f; // the whole record is rebuilt
        R_UpdateLightsFromDvars();

        EXPECT_EQ(r_lightTweakSunLight->current.value, c.setting);
        if (c.snapped)
        {
            EXPECT_FALSE(r_lightTweakSunLight->modified) << "the snap is no change of the user's";
        }
        EXPECT_EQ(r_lightTweakDiffuseFraction->current.value, c.diffuseFraction);
        EXPECT_EQ(sun_.type, GFX_LIGHT_TYPE_DIR);
        EXPECT_EQ(sun_.radius, 0.0f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(sun_.color[i], c.scale) << i;
            EXPECT_EQ(world_.sunColorFromBsp[i], sun_.color[i]) << i;
        }
        // The world's own settings are not changed by the tweaks.
        EXPECT_EQ(world_.sunParse.sunLight, 1.2f);
        EXPECT_EQ(world_.sunParse.diffuseFraction, 0.5f);
    }
}

// A map whose sun light is below its ambient level leaves room for a tweak equal to the ambient level
// above its minimum: no direct share then, the whole light diffuse, not a division by zero.
TEST_F(WorldSunTest, ATweakEqualToTheAmbientLevelAboveTheMinimumIsAllDiffuse)
{
    SunLightParseParams& map = world_.sunParse;
    map.ambientScale = 1.0f;
    map.sunLight = 0.5f;
    map.diffuseFraction = 0.5f; // a minimum of 0.75
    map.sunColor[0] = map.sunColor[1] = map.sunColor[2] = 1.0f;
    R_CopyParseParamsToDvars(&map, 0);
    Dvar_SetFloat(r_lightTweakSunLight, 1.0f);

    SunLightParseParams params;
    R_CopyParseParamsFromDvars(&params);
    EXPECT_EQ(params.sunLight, 1.0f);
    EXPECT_EQ(params.diffuseFraction, 1.0f);
    EXPECT_EQ(r_lightTweakDiffuseFraction->current.value, 1.0f);
    EXPECT_EQ(r_lightTweakSunLight->current.value, 1.0f);
    R_InterpretSunLightParseParams(&params);
    ExpectColor(sun_.color, 0.0f, 0.0f, 0.0f);
}

TEST_F(WorldSunTest, TheSunColourIsTheSettingsBytesWithTheLargestChannelOneAndBlackWhite)
{
    const struct
    {
        float rgb[3];
        float normalised[3];
    } cases[] = {
        {{1.0f, 0.5f, 0.0f}, {1.0f, 128.0f / 255.0f, 0.0f}},
        {{0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, 1.0f}},
        {{0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rgb[0] + 2 * c.rgb[1] + 4 * c.rgb[2]);
        Dvar_SetColor(r_lightTweakSunColor, c.rgb[0], c.rgb[1], c.rgb[2], 1.0f);
        float out[3];
        R_GetNormalizedColorFromDvar(r_lightTweakSunColor, out);
        ExpectColor(out, c.normalised[0], c.normalised[1], c.normalised[2]);
    }

    // A black sun setting lights the map white: 0.5 of the example's white.
    ExampleMap();
    R_CopyParseParamsToDvars(&world_.sunParse, 0);
    Dvar_SetColor(r_lightTweakSunColor, 0.0f, 0.0f, 0.0f, 1.0f);
    SunLightParseParams params;
    R_CopyParseParamsFromDvars(&params);
    ExpectColor(params.sunColor, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(params.diffuseColorHasBeenSet);
    R_InterpretSunLightParseParams(&params);
    ExpectColor(sun_.color, 0.5f, 0.5f, 0.5f);
}

// The map's values become both the current and the reset values of the seven settings; a saved game keeps
// the sun direction it restored, measured against the map's.
TEST_F(WorldSunTest, PublishingMakesTheMapsValuesCurrentAndResetAndASaveKeepsItsDirection)
{
    SunLightParseParams& map = world_.sunParse;
    map.ambientScale = 0.25f;
    map.diffuseFraction = 0.75f;
    map.sunLight = 2.0f;
    const float ambientColor[3] = {1.0f, 0.0f, 0.0f};
    const float sunColor[3] = {0.0f, 1.0f, 0.0f};
    const float diffuseColor[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(map.ambientColor, ambientColor, sizeof(ambientColor));
    std::memcpy(map.sunColor, sunColor, sizeof(sunColor));
    std::memcpy(map.diffuseColor, diffuseColor, sizeof(diffuseColor));
    map.angles[0] = -45.0f;
    map.angles[1] = 90.0f;
    map.angles[2] = 10.0f;

    for (int savegame : {0, 1})
    {
        SCOPED_TRACE(savegame);
        Dvar_SetVec3(r_lightTweakSunDirection, 30.0f, -60.0f, 5.0f); // as a saved game restores it
        R_CopyParseParamsToDvars(&map, savegame);

        for (const DvarValue* value : {&r_lightTweakAmbient->current, &r_lightTweakAmbient->reset})
            EXPECT_EQ(value->value, 0.25f);
        for (const DvarValue* value :
             {&r_lightTweakDiffuseFraction->current, &r_lightTweakDiffuseFraction->reset})
            EXPECT_EQ(value->value, 0.75f);
        for (const DvarValue* value : {&r_lightTweakSunLight->current, &r_lightTweakSunLight->reset})
            EXPECT_EQ(value->value, 2.0f);
        const struct
        {
            const dvar_s* dvar;
            unsigned char bytes[4];
        } colors[] = {
            {r_lightTweakAmbientColor, {255, 0, 0, 255}},
            {r_lightTweakSunColor, {0, 255, 0, 255}},
            {r_lightTweakSunDiffuseColor, {0, 0, 255, 255}},
        };
        for (const auto& color : colors)
        {
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(color.dvar->current.color[i], color.bytes[i]) << color.dvar->name << " " << i;
                EXPECT_EQ(color.dvar->reset.color[i], color.bytes[i]) << color.dvar->name << " " << i;
            }
        }
        const float saved[3] = {30.0f, -60.0f, 5.0f};
        const float* current = savegame ? saved : map.angles;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(r_lightTweakSunDirection->current.vector[i], current[i]) << i;
            EXPECT_EQ(r_lightTweakSunDirection->reset.vector[i], map.angles[i]) << i;
        }
    }
}

// Turning the sun with shadow maps off turns them on (with a sample size of 1 near the eye); turning it
// back to the map's direction leaves them on.
TEST_F(WorldSunTest, TurningTheSunTurnsShadowMapsOnAndTurningItBackLeavesThemOn)
{
    ExampleMap();
    world_.sunParse.angles[0] = -30.0f;
    R_CopyParseParamsToDvars(&world_.sunParse, 0);
    Dvar_SetBool(sm_enable, false);
    R_UpdateLightsFromDvars();
    EXPECT_FALSE(sm_enable->current.enabled) << "the map's own direction";
    EXPECT_EQ(sm_sunSampleSizeNear->current.value, 0.25f);

    const struct
    {
        float angles[3];
        bool smEnable;
    } cases[] = {
        {{-30.0f, 0.0f, 1.0f}, true}, // the roll counts too
        {{-30.0f, 0.0f, 0.0f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angles[2]);
        Dvar_SetVec3(r_lightTweakSunDirection, c.angles[0], c.angles[1], c.angles[2]);
        R_UpdateLightsFromDvars();
        EXPECT_EQ(sm_enable->current.enabled, c.smEnable);
        EXPECT_EQ(sm_sunSampleSizeNear->current.value, 1.0f);
    }

    // With shadow maps on, a turn leaves the sample size as it is.
    Dvar_SetFloat(sm_sunSampleSizeNear, 0.5f);
    Dvar_SetVec3(r_lightTweakSunDirection, 10.0f, 20.0f, 0.0f);
    R_UpdateLightsFromDvars();
    EXPECT_EQ(sm_sunSampleSizeNear->current.value, 0.5f);
}

TEST_F(WorldSunTest, TheSunPointsAlongTheForwardVectorOfTheDirectionSetting)
{
    ExampleMap();
    R_CopyParseParamsToDvars(&world_.sunParse, 0);
    const float cases[][3] = {{0.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {-40.0f, 135.0f, 30.0f}};
    for (const auto& angles : cases)
    {
        SCOPED_TRACE(angles[0] + angles[1]);
        Dvar_SetVec3(r_lightTweakSunDirection, angles[0], angles[1], angles[2]);
        R_UpdateLightsFromDvars();
        float forward[3];
        AngleVectors(angles, forward, nullptr, nullptr);
        ExpectColor(sun_.dir, forward[0], forward[1], forward[2]);
    }

    // The interpretation alone writes a light only when given one.
    SunLightParseParams params = world_.sunParse;
    R_InterpretSunLightParseParamsIntoLights(&params, nullptr);
    GfxLight light;
    std::memset(&light, 0x5A, sizeof(light));
    R_InterpretSunLightParseParamsIntoLights(&params, &light);
    EXPECT_EQ(light.type, GFX_LIGHT_TYPE_DIR);
    ExpectColor(light.dir, 1.0f, 0.0f, 0.0f);
    ExpectColor(light.color, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(light.def, nullptr);
    EXPECT_EQ(light.spotShadowIndex, 0u);
}

// The overrides only store what they are given; the frame reads them.
TEST_F(WorldSunTest, TheOverridesStoreTheirArgumentsAndTheResetsTurnThemOff)
{
    const float red[3] = {1.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float east[3] = {1.0f, 0.0f, 0.0f};
    R_SetSunLightOverride(red);
    EXPECT_TRUE(rg.useSunLightOverride);
    ExpectColor(rg.sunLightOverride, 1.0f, 0.0f, 0.0f);
    R_ResetSunLightOverride();
    EXPECT_FALSE(rg.useSunLightOverride);

    R_LerpSunDirectionOverride(up, east, 100, 300);
    EXPECT_TRUE(rg.useSunDirOverride);
    EXPECT_TRUE(rg.useSunDirLerp);
    ExpectColor(rg.sunDirOverride, 0.0f, 0.0f, 1.0f);
    ExpectColor(rg.sunDirOverrideTarget, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(rg.sunDirLerpBeginTime, 100);
    EXPECT_EQ(rg.sunDirLerpEndTime, 300);
    R_SetSunDirectionOverride(east);
    EXPECT_TRUE(rg.useSunDirOverride);
    EXPECT_FALSE(rg.useSunDirLerp);
    ExpectColor(rg.sunDirOverride, 1.0f, 0.0f, 0.0f);
    ExpectColor(rg.sunDirOverrideTarget, 1.0f, 0.0f, 0.0f);
}

// After a sweep the reset gives the frame the world's own direction at once; the world's sun was never
// changed by the overrides.
TEST_F(WorldSunTest, ResettingTheDirectionAfterASweepGivesTheFrameTheWorldsDirectionAtOnce)
{
    TestScene scene(true);
    ExampleMap();
    world_.sunParse.angles[0] = -90.0f; // straight up
    R_CopyParseParamsToDvars(&world_.sunParse, 0);
    R_UpdateLightsFromDvars();
    const GfxLight worldSun = sun_;

    const float east[3] = {1.0f, 0.0f, 0.0f};
    const float north[3] = {0.0f, 1.0f, 0.0f};
    const float red[3] = {2.0f, 0.0f, 0.0f};
    R_LerpSunDirectionOverride(east, north, 1000, 3000);
    R_SetSunLightOverride(red);
    const GfxLight& frameSun = frontEndDataOut->sunLight;
    R_GetSceneDef()->time = 2000;
    R_UpdateFrameSun();
    EXPECT_EQ(frameSun.dir[0], frameSun.dir[1]) << "half way";
    EXPECT_EQ(frameSun.dir[2], 0.0f);
    ExpectColor(frameSun.color, 2.0f, 0.0f, 0.0f);

    R_ResetSunDirectionOverride();
    R_ResetSunLightOverride();
    R_UpdateFrameSun();
    EXPECT_EQ(std::memcmp(&frameSun, &worldSun, sizeof(worldSun)), 0);
    EXPECT_EQ(std::memcmp(&sun_, &worldSun, sizeof(worldSun)), 0);
    EXPECT_EQ(frontEndDataOut->hasApproxSunDirChanged, 0);
}

std::vector<std::string> g_registeredModels;
int g_modelStandIn;

TEST_F(WorldSunTest, TheSkyboxModelIsRegisteredOnlyWhenTheWorldNamesOne)
{
    g_registeredModels.clear();
    r_registerModelHook = [](const char* name)
    {
        g_registeredModels.push_back(name);
        return reinterpret_cast<XModel*>(&g_modelStandIn);
    };
    const struct
    {
        const char* name;
        bool registered;
    } cases[] = {{nullptr, false}, {"", false}, {"skybox_yard", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "null");
        g_registeredModels.clear();
        R_ClearSkyboxModel();
        world_.skyBoxModel = c.name;
        R_RegisterSkyboxModel();
        R_InitDynamicData();
        EXPECT_EQ(g_registeredModels,
                  c.registered ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        EXPECT_EQ(R_SkyboxModel(), c.registered ? reinterpret_cast<XModel*>(&g_modelStandIn) : nullptr);
    }
    R_ClearSkyboxModel();
    r_registerModelHook = nullptr;
}

// Each of the world's primary lights is the common world's, with its light definition found by name; the
// sun, when it is a primary light, is the world's sun light whole.
TEST_F(WorldSunTest, PrimaryLightsAreTheCommonWorldsWithTheSunOverItsSlot)
{
    ComPrimaryLight sources[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        ComPrimaryLight& s = sources[i];
        s.type = static_cast<unsigned char>(i % 4);
        s.canUseShadowMap = static_cast<unsigned char>(i & 1);
        s.exponent = static_cast<unsigned char>(200 + i);
        s.priority = 3;
        s.cullDist = static_cast<short>(-100 * i);
        for (int k = 0; k < 3; ++k)
        {
            s.color[k] = 0.25f * static_cast<float>(i + k);
            s.dir[k] = static_cast<float>(k == i % 3);
            s.origin[k] = 10.0f * static_cast<float>(i) + static_cast<float>(k);
        }
        s.radius = 64.0f * static_cast<float>(i);
        s.cosHalfFovOuter = 0.5f;
        s.cosHalfFovInner = 0.75f;
        s.cosHalfFovExpanded = 0.25f;
        s.defName = i == 2 ? "light_dynamic" : (i == 3 ? "~light_missing" : nullptr);
    }
    comWorld.primaryLightCount = 4;
    comWorld.primaryLights = sources;
    ExampleMap();
    R_CopyParseParamsToDvars(&world_.sunParse, 0);
    R_UpdateLightsFromDvars();

    const struct
    {
        unsigned int worldCount;
        unsigned int comWorldCount;
        unsigned int sunIndex;
        unsigned int filled; // entries from the common world
    } cases[] = {
        {4, 4, 0, 4},
        {4, 4, 1, 4},
        {2, 4, 0, 2},
        // A common world with fewer lights than the render world: those it lacks are left alone.
        {4, 3, 0, 3},
        {0, 4, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.worldCount * 100 + c.comWorldCount * 10 + c.sunIndex);
        world_.primaryLightCount = c.worldCount;
        world_.sunPrimaryLightIndex = c.sunIndex;
        comWorld.primaryLightCount = c.comWorldCount;
        GfxLight lights[6];
        std::memset(lights, 0x5A, sizeof(lights));
        GfxLight untouched;
        std::memset(&untouched, 0x5A, sizeof(untouched));
        R_InitPrimaryLights(lights);
        for (unsigned int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            const GfxLight& l = lights[i];
            if (c.sunIndex && i == c.sunIndex)
            {
                EXPECT_EQ(std::memcmp(&l, &sun_, sizeof(l)), 0);
                continue;
            }
            if (i >= c.filled)
            {
                EXPECT_EQ(std::memcmp(&l, &untouched, sizeof(l)), 0);
                continue;
            }
            const ComPrimaryLight& s = sources[i];
            EXPECT_EQ(l.type, s.type);
            EXPECT_EQ(l.canUseShadowMap, s.canUseShadowMap);
            EXPECT_EQ(l.cullDist, s.cullDist);
            ExpectColor(l.color, s.color[0], s.color[1], s.color[2]);
            ExpectColor(l.dir, s.dir[0], s.dir[1], s.dir[2]);
            ExpectColor(l.origin, s.origin[0], s.origin[1], s.origin[2]);
            EXPECT_EQ(l.radius, s.radius);
            EXPECT_EQ(l.cosHalfFovOuter, 0.5f);
            EXPECT_EQ(l.cosHalfFovInner, 0.75f);
            EXPECT_EQ(l.exponent, 200 + static_cast<int>(i)) << "widened, not sign-extended";
            EXPECT_EQ(l.spotShadowIndex, untouched.spotShadowIndex);
            if (!s.defName)
            {
                EXPECT_EQ(l.def, nullptr);
            }
            else
            {
                ASSERT_NE(l.def, nullptr);
                EXPECT_STREQ(l.def->name, s.defName);
            }
        }
    }

    // Without a world there is nothing to fill.
    rgp.world = nullptr;
    GfxLight lights[1];
    std::memset(lights, 0x5A, sizeof(lights));
    GfxLight untouched;
    std::memset(&untouched, 0x5A, sizeof(untouched));
    R_InitPrimaryLights(lights);
    EXPECT_EQ(std::memcmp(&lights[0], &untouched, sizeof(untouched)), 0);
}
} // namespace
