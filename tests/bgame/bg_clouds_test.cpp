// Clouds: the setup file and its commands, the limits and their warnings, the drift along the wind, the
// wrap around the world and the models handed to the scene.
#include "anim/xmodel.h"
#include "bgame/bg_clouds.h"
#include "bgame/bg_wind.h"
#include "collision/cm_world.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "render/r_dpvs.h"
#include "render/r_scene.h"
#include "render/render.h"
#include "render_back/render_back.h"
#include "support/fastfile_support.h"
#include "support/test_scene.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
XModel g_small; // radius 100
XModel g_huge;  // larger than the world
XModel g_flat;  // radius 0

XModel* FindModel(const char* name)
{
    // An unknown name yields null, which is how the "cloud_missing" row below stands for a model
    // that did not load.
    if (!std::strcmp(name, "cloud_small"))
        return &g_small;
    if (!std::strcmp(name, "cloud_huge"))
        return &g_huge;
    if (!std::strcmp(name, "cloud_flat"))
        return &g_flat;
    return nullptr;
}

// Written by RememberName, so that a test can see the name exactly as the parser handed it to the
// model hook.
std::string g_lastModelName;
XModel* RememberName(const char* name)
{
    g_lastModelName = name;
    // A usable model comes back whatever the name, so the layer is still added and the name's
    // length alone is under test.
    return &g_small;
}

class CloudTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        // The base goes first because the steps after it register variables. The radii, the hook
        // and the world bounds are set afresh for each test, since they are globals and the
        // layers' cover is worked out from them.
        DvarTestOn<DatabaseTest>::SetUp();
        g_small.radius = 100.0f;
        g_huge.radius = 5000.0f;
        g_flat.radius = 0.0f;
        r_registerModelHook = FindModel;
        // A world of 1000 x 800: 10 x 8 squares of the small model.
        cm_world.mins[0] = -500.0f;
        cm_world.mins[1] = 0.0f;
        cm_world.mins[2] = -100.0f;
        cm_world.maxs[0] = 500.0f;
        cm_world.maxs[1] = 800.0f;
        cm_world.maxs[2] = 100.0f;
        // The area is set to a value no load produces, so a test can tell an area that was set
        // from one left alone.
        ForgetCloudArea();
        // SetWind looks its variable up by name, so the wind variables have to be registered
        // before a test calls it.
        BG_Wind_RegisterDvars();
        CG_InitClouds();
    }
    void TearDown() override
    {
        // The hook, the bounds and the clouds are globals that outlive the fixture, so they are
        // put back before the base takes its own state down.
        r_registerModelHook = nullptr;
        cm_world.mins[0] = cm_world.mins[1] = cm_world.mins[2] = 0.0f;
        cm_world.maxs[0] = cm_world.maxs[1] = cm_world.maxs[2] = 0.0f;
        CG_InitClouds();
        DvarTestOn<DatabaseTest>::TearDown();
    }
    static void LoadRawFile(const char* name, const char* text)
    {
        // The length leaves out the terminating zero. The record sits on the stack and the zone
        // points at it, so the zone must be written before this function returns.
        RawFile raw = {name, static_cast<int>(std::strlen(text)), text};
        FFZone zone;
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "clouds");
    }
    static void ForgetCloudArea()
    {
        // No real area has a negative extent, so -1 in the first element is enough for a test to
        // recognise the marker.
        float unset[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        R_SetCloudArea(unset);
    }
    static void SetWind(float x, float y, float z)
    {
        Dvar_SetVec3FromSource(Dvar_FindVar("wind_global_vector"), x, y, z, DVAR_SOURCE_INTERNAL);
    }
};

TEST_F(CloudTest, LayersLoadFromTheMapsFileWhateverTheCaseOfTheCommand)
{
    // The numbers after the cover are the lowest and highest height, then the lowest and highest
    // speed. The second layer also mixes the case of the command and quotes the model name, and
    // its equal bounds pin its height and speed.
    LoadRawFile("clouds/mp_hill.cloud", "addCloudLayer cloud_small 0.5 1000 2000 10 20\n"
                                        "// a comment between layers\n"
                                        "ADDcloudlayer \"cloud_small\" 0.25 3000 3000 5 5\n");
    CG_LoadCloudSetup("mp_hill");
    ASSERT_EQ(cgNumCloudLayers, 2);
    // trunc(0.5 x 10 x 8) and trunc(0.25 x 10 x 8).
    ASSERT_EQ(cgNumClouds, 40 + 20);
    EXPECT_EQ(cgCloudLayers[0].radius, 100.0f);
    EXPECT_EQ(cgCloudLayers[1].minHeight, 3000.0f);
    // The centre of the world and half its smaller extent.
    const float area[4] = {0.0f, 400.0f, 400.0f, 0.0f};
    EXPECT_EQ(0, std::memcmp(R_GetCloudArea(), area, sizeof(area)));
    for (int i = 0; i < cgNumClouds; ++i)
    {
        // The clouds are sorted across layers, so a cloud's layer is known by its pointer and not
        // by the order of loading: the 20 clouds of the second layer take indices 0 to 19, the 40
        // of the first come after.
        const cgCloud_t& cloud = cgClouds[i];
        // Highest first: the second layer's clouds all sit at 3000, above the first layer's.
        EXPECT_EQ(cloud.layer, &cgCloudLayers[i < 20 ? 1 : 0]) << i;
        if (i > 0)
        {
            EXPECT_LE(cloud.pos[2], cgClouds[i - 1].pos[2]);
        }
        EXPECT_GE(cloud.pos[0], -500.0f);
        EXPECT_LT(cloud.pos[0], 500.0f);
        EXPECT_GE(cloud.pos[1], 0.0f);
        EXPECT_LT(cloud.pos[1], 800.0f);
        EXPECT_GE(cloud.speed, cloud.layer->minSpeed);
        EXPECT_LE(cloud.speed, cloud.layer->maxSpeed);
        // The pair is the sine and cosine of one angle, so its squares add up to 1 apart from
        // rounding; the scene test below relies on it as a unit quaternion.
        EXPECT_NEAR(cloud.qsin * cloud.qsin + cloud.qcos * cloud.qcos, 1.0f, 1e-5f);
    }

    // The next load starts again from nothing; a map without a file has no clouds and sets no area.
    ForgetCloudArea();
    CG_LoadCloudSetup("mp_none");
    EXPECT_EQ(cgNumCloudLayers, 0);
    EXPECT_EQ(cgNumClouds, 0);
    // The marker is still there, so a map without a setup file did not reach R_SetCloudArea with a
    // new area.
    EXPECT_EQ(R_GetCloudArea()[0], -1.0f);
}

TEST_F(CloudTest, EachCloudDrawsPositionSpeedAndHeadingInOrder)
{
    // holdrand is the state behind flrand. Setting it to the same number before the layer and
    // again before the expected draws replays one sequence for both.
    holdrand = 12345;
    // A cover of 1/80 over the 80 squares gives a single cloud, so nothing is sorted and no other
    // cloud's draws come in between.
    CG_AddClouds("cloud_small", 1.0f / 80.0f, 200.0f, 300.0f, 4.0f, 8.0f);
    ASSERT_EQ(cgNumClouds, 1);
    holdrand = 12345;
    // Each call moves holdrand on, so these five must stay separate statements in this order;
    // swapping two would give both of them other values.
    const float x = flrand(-500.0f, 500.0f);
    const float y = flrand(0.0f, 800.0f);
    const float z = flrand(200.0f, 300.0f);
    const float speed = flrand(4.0f, 8.0f);
    const float angle = flrand(0.0f, 6.2831855f);
    EXPECT_EQ(cgClouds[0].pos[0], x);
    EXPECT_EQ(cgClouds[0].pos[1], y);
    EXPECT_EQ(cgClouds[0].pos[2], z);
    EXPECT_EQ(cgClouds[0].speed, speed);
    EXPECT_EQ(cgClouds[0].qsin, std::sin(angle));
    EXPECT_EQ(cgClouds[0].qcos, std::cos(angle));
}

TEST_F(CloudTest, AnUnknownCommandEndsTheFileAndKeepsWhatWasRead)
{
    CG_ParseCloudSetup("clouds/x.cloud", "addCloudLayer cloud_small 0.1 1 2 3 4\n"
                                         "addCloudSheet cloud_small 0.1 1 2 3 4\n"
                                         "addCloudLayer cloud_small 0.1 1 2 3 4\n");
    // The third line is valid and would have made this 2 layers and 16 clouds, so a count of 1
    // shows that reading stopped at the unknown command.
    EXPECT_EQ(cgNumCloudLayers, 1);
    EXPECT_EQ(cgNumClouds, 8);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "^3WARNING: Unknown cloud command \"addCloudSheet\"\n");
}

TEST_F(CloudTest, LayersPastALimitAddNothingAndKeepTheEarlierOnes)
{
    struct Case
    {
        const char* model;
        float cover;
        const char* warning; // on the error channel, or empty
    };
    // Each case follows one layer of 8 clouds of the small model.
    const Case cases[] = {
        {"cloud_small", 0.0f, ""},                                                // no cover
        {"cloud_huge", 1.0f, ""},                                                 // no square fits
        {"cloud_flat", 1.0f, "^3Bad cloud model."},                               // radius 0
        {"cloud_missing", 1.0f, "^3Bad cloud model."},                            // did not load
        {"cloud_small", 1.5f, "^3Gosh darnit, you're using too many clouds."},    // 8 + 120 = 128 fits
        {"cloud_small", 1.5125f, "^3Gosh darnit, you're using too many clouds."}, // 8 + 121 does not
    };
    for (const Case& c : cases)
    {
        CG_InitClouds();
        CG_AddClouds("cloud_small", 0.1f, 1.0f, 2.0f, 3.0f, 4.0f);
        // Called for its effect alone: the text compared below should come from the layer under
        // test and not from the one before it.
        ConsoleText();
        CG_AddClouds(c.model, c.cover, 1.0f, 2.0f, 3.0f, 4.0f);
        // 1.5 x 80 = 120 clouds on top of 8 fill the limit of 128 exactly. This row is the one
        // that is added, so an empty text is expected for it in place of the row's own.
        const bool added = c.cover == 1.5f;
        EXPECT_EQ(cgNumCloudLayers, added ? 2 : 1) << c.model << " " << c.cover;
        EXPECT_EQ(cgNumClouds, added ? 128 : 8) << c.model << " " << c.cover;
        EXPECT_EQ(ConsoleText(CON_CHANNEL_ERROR), added ? "" : c.warning) << c.model << " " << c.cover;
    }

    CG_InitClouds();
    // A cover of 0.0125 is one cloud in 80 squares, so layers and clouds grow together and the
    // layer limit is reached before the limit of 128 clouds.
    for (int i = 0; i < CLOUD_MAX_LAYERS; ++i)
        CG_AddClouds("cloud_small", 0.0125f, 1.0f, 2.0f, 3.0f, 4.0f);
    ConsoleText();
    CG_AddClouds("cloud_small", 0.0125f, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(cgNumCloudLayers, CLOUD_MAX_LAYERS);
    EXPECT_EQ(cgNumClouds, CLOUD_MAX_LAYERS);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_ERROR), "^3Too many damn cloud layers.");
}

TEST_F(CloudTest, AModelNameKeepsItsFirst63Characters)
{
    r_registerModelHook = RememberName;
    const std::string name(70, 'c');
    CG_ParseCloudSetup("clouds/long.cloud", ("addCloudLayer " + name + " 0.1 1 2 3 4").c_str());
    // A name that is too long is cut and not refused: 70 characters go in, 63 reach the hook, and
    // the numbers after the name are still read in their places.
    EXPECT_EQ(g_lastModelName, name.substr(0, 63));
    EXPECT_EQ(cgNumCloudLayers, 1);
}

TEST_F(CloudTest, CloudsDriftWithTheHorizontalWindAndWrapPastTheirRadius)
{
    CG_AddClouds("cloud_small", 0.0125f, 1.0f, 2.0f, 3.0f, 4.0f);
    ASSERT_EQ(cgNumClouds, 1);
    // A reference into the global array, so that the updates show through it. The speed drawn from
    // 3 to 4 is replaced by a round one to make the distances exact.
    cgCloud_t& cloud = cgClouds[0];
    cloud.speed = 50.0f;

    // Only a vertical wind: no drift whatever the speed.
    SetWind(0.0f, 0.0f, 30.0f);
    cloud.pos[0] = 10.0f;
    cloud.pos[1] = 20.0f;
    cloud.pos[2] = 1.5f;
    // The argument is the elapsed time in milliseconds. A horizontal wind of length 0 has no
    // direction to normalise, and the cloud must stay where it is.
    CG_UpdateClouds(1000);
    EXPECT_EQ(cloud.pos[0], 10.0f);
    EXPECT_EQ(cloud.pos[1], 20.0f);

    // The wind's length does not matter, nor its vertical part: 50 units a second along (3, 4) / 5.
    SetWind(30.0f, 40.0f, 99.0f);
    CG_UpdateClouds(500);
    // Half a second at 50 units a second is 25 units; along (30, 40) / 50 that is 25 x 0.6 = 15 in
    // x and 25 x 0.8 = 20 in y.
    EXPECT_FLOAT_EQ(cloud.pos[0], 10.0f + 15.0f);
    EXPECT_FLOAT_EQ(cloud.pos[1], 20.0f + 20.0f);
    EXPECT_EQ(cloud.pos[2], 1.5f);

    struct Case
    {
        float from[2];
        float wind[2];
        float to[2];
    };
    // World x -500..500 (size 1000), y 0..800 (size 800), radius 100: a jump is size + 200.
    const Case cases[] = {
        {{-599.0f, 400.0f}, {-1.0f, 0.0f}, {-600.0f, 400.0f}},           // at min - r: stays
        {{-600.0f, 400.0f}, {-1.0f, 0.0f}, {-601.0f + 1200.0f, 400.0f}}, // past it: to the other side
        {{601.0f, 400.0f}, {1.0f, 0.0f}, {602.0f - 1200.0f, 400.0f}},
        {{0.0f, -100.0f}, {0.0f, -1.0f}, {0.0f, -101.0f + 1000.0f}},
        {{0.0f, 899.0f}, {0.0f, 1.0f}, {0.0f, 900.0f}},
        {{0.0f, 900.0f}, {0.0f, 1.0f}, {0.0f, 901.0f - 1000.0f}},
    };
    // At speed 1 and 1000 ms a cloud moves one unit, so the rows can stop exactly on a limit or
    // one unit past it. From x -600 it reaches -601, and -601 + 1000 + 2 x 100 = 599 lies just
    // inside the far limit of 600, so it does not jump back on the next update.
    cloud.speed = 1.0f;
    for (const Case& c : cases)
    {
        SetWind(c.wind[0], c.wind[1], 0.0f);
        cloud.pos[0] = c.from[0];
        cloud.pos[1] = c.from[1];
        CG_UpdateClouds(1000);
        EXPECT_EQ(cloud.pos[0], c.to[0]) << c.from[0] << " " << c.from[1];
        EXPECT_EQ(cloud.pos[1], c.to[1]) << c.from[0] << " " << c.from[1];
    }
}

TEST_F(CloudTest, EveryCloudIsAddedToTheSceneTurnedByItsHeading)
{
    CG_AddClouds("cloud_small", 0.025f, 1.0f, 2.0f, 3.0f, 4.0f);
    ASSERT_EQ(cgNumClouds, 2);
    // The scene's free-standing models, seen by views without planes.
    TestScene testScene;
    // With no planes to test against, no model can be culled, and the count below is the number of
    // clouds handed over.
    for (DpvsView& view : dpvsGlob.views[0])
        view.frustumPlaneCount = 0;
    CG_RenderClouds(0);
    ASSERT_EQ(scene->sceneModelCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        // The scene keeps the order of cgClouds, so the same index names the same cloud in both.
        const GfxSceneModel& d = scene->sceneModel[i];
        EXPECT_EQ(d.model, &g_small);
        const float quat[4] = {0.0f, 0.0f, cgClouds[i].qsin, cgClouds[i].qcos};
        // The heading is the z and w of a quaternion with x and y at 0, a turn about the vertical
        // axis. Comparing bytes shows that the stored values are passed on and not worked out
        // again.
        EXPECT_EQ(0, std::memcmp(d.placement.base.quat, quat, sizeof(quat)));
        EXPECT_EQ(0, std::memcmp(d.placement.base.origin, cgClouds[i].pos, sizeof(cgClouds[i].pos)));
        EXPECT_EQ(d.placement.scale, 1.0f);
        EXPECT_EQ(d.gfxEntIndex, 0); // no render flags: no entity record of its own
        EXPECT_EQ(d.cachedLightingHandle, &cgCloudLightingHandle); // one handle shared by all clouds
    }
    EXPECT_EQ(CG_GetCloudSunVisibility(cgClouds[0].pos), 1.0f);
}

TEST(CloudSort, HigherCloudsComeFirst)
{
    cgCloud_t low = {};
    cgCloud_t high = {};
    low.pos[2] = 1.0f;
    high.pos[2] = 2.0f;
    // The sign is that of a sort callback: a negative result puts the first argument in front,
    // which makes the order descending by height. Equal heights must give 0 to keep the comparison
    // consistent.
    EXPECT_EQ(CG_CloudSortFn(&high, &low), -1);
    EXPECT_EQ(CG_CloudSortFn(&low, &high), 1);
    EXPECT_EQ(CG_CloudSortFn(&low, &low), 0);
}
} // namespace
