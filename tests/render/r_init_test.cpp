// The renderer's registration and shutdown: the display made once, its video configuration, the start-up
// prints in order, the team colours and the world that may not be unloaded while in use.
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar_fixture.h"
#include "host/vi/vi_control.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "support/gfx_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class RInitTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        // Registration loads the built-in materials, the images and the light definitions.
        GfxDefaults_Load();
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        GfxDefaults_Unload();
        VIHostSetWideScreen(false);
        DvarTest::TearDown();
    }

    static int Traced(const char* name)
    {
        return static_cast<int>(
            std::count(com_callTrace, com_callTrace + com_callTraceCount, std::string(name)));
    }
};

TEST_F(RInitTest, RegistrationPrintsItsStepsAndMakesTheDisplayOnce)
{
    vidConfig_t out = {};
    R_BeginRegistration(&out);
    const std::string text = ConsoleText();
    const size_t init = text.find("----- R_Init -----\n");
    const size_t state = text.find("Setting initial state...\n");
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(state, std::string::npos);
    EXPECT_LT(init, state);
    EXPECT_LT(text.find("Initializing render targets...\n"), state);
    EXPECT_EQ(out.sceneWidth, 640u);
    EXPECT_EQ(out.displayHeight, 480u);
    EXPECT_EQ(out.aspectRatioWindow, 4.0f / 3.0f);
    EXPECT_EQ(out.maxTextureSize, 1024u);
    EXPECT_TRUE(Cmd_FindCommand("imagelist"));
    // Without a render thread there is no one to hand the renderer to: the main thread keeps it.
    EXPECT_FALSE(r_glob.startedRenderThread.load());
    EXPECT_TRUE(r_glob.haveThreadOwnership.load());
    EXPECT_EQ(Traced("vrxSetBufferSize"), 1);

    // A second registration registers settings and commands again but keeps the display.
    R_Shutdown(0);
    EXPECT_FALSE(Cmd_FindCommand("imagelist"));
    R_BeginRegistration(&out);
    EXPECT_EQ(Traced("vrxSetBufferSize"), 1);
    EXPECT_NE(ConsoleText().find("----- R_Init -----\n"), std::string::npos);
    EXPECT_TRUE(Cmd_FindCommand("imagelist"));
    R_Shutdown(0);
}

TEST_F(RInitTest, TheWideScreenSettingComesFromTheDisplayAtItsCreation)
{
    VIHostSetWideScreen(true);
    vidConfig_t out = {};
    R_BeginRegistration(&out);
    EXPECT_TRUE(R_IsWideScreen());
    EXPECT_EQ(out.aspectRatioWindow, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(out.aspectRatioScenePixel, 16.0f / 9.0f * 480.0f / 640.0f);
    R_Shutdown(0);
}

TEST_F(RInitTest, TeamColoursRoundAndClampToBytes)
{
    const float allies[4] = {1.2f, -0.1f, 0.5f, 1.0f};
    const float axis[4] = {0.0f, 1.0f, 0.25f, 0.0f};
    R_UpdateTeamColors(allies, axis);
    const uint8_t alliesBytes[4] = {255, 0, 128, 255};
    const uint8_t axisBytes[4] = {0, 255, 64, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rg.color_allies.array[i], alliesBytes[i]) << i;
        EXPECT_EQ(rg.color_axis.array[i], axisBytes[i]) << i;
    }
}

TEST_F(RInitTest, AWorldInUseMayNotBeUnloaded)
{
    R_UnloadWorld();
    rgp.world = reinterpret_cast<GfxWorld*>(&rg);
    CaughtHostStop stop = CatchHostStop([] { R_UnloadWorld(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.text.find("Cannot unload bsp while it is in use"), std::string::npos) << stop.text;
    // The shutdown forgets the world, after which an unload does nothing.
    R_Shutdown(0);
    EXPECT_EQ(rgp.world, nullptr);
    R_UnloadWorld();
}
} // namespace
