// The client's drawing, view and colour services.
#include "support/test_support.h"

#include "client/cl_draw.h"
#include "client/client.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_refdef.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/render.h"
#include "support/gfx_defaults.h"
#include "support/test_scene.h"

namespace
{
// Gives each test a clean client state on a 1280 by 720 display with the default graphics loaded.
// The display record is what the screen queries and placements are computed from, so the numbers
// expected in the tests follow from it.
class ClientDrawTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cls = {};
        cls.vidConfig = {1280, 720, 1280, 720, 60.0f, 1, 1, 1, 16.0f / 9.0f, 1.0f, 1.0f, 1024, 0, false};
        clientUIActives[0] = {};
        // A picture without a material draws with the default one, which the graphics defaults hold.
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        // The defaults are released before the base fixture takes down the engine beneath them.
        GfxDefaults_Unload();
        EngineTest::TearDown();
    }
};

TEST_F(ClientDrawTest, ColourCodesGiveTheTableTheTeamsOrWhite)
{
    // Both team colours get an alpha other than 1, so that the forced alpha can be told from a
    // copied one.
    Dvar_RegisterColor("g_TeamColor_Allies", 0.2f, 0.4f, 0.6f, 0.5f, 0, "allies");
    Dvar_RegisterColor("g_TeamColor_Axis", 0.8f, 0.0f, 0.2f, 0.1f, 0, "axis");
    // Carries the variables into the team colour globals. It must run before the table below,
    // whose rows for '8' and '9' copy those globals.
    CL_UpdateColor();
    struct Case
    {
        // '0' to '7' sample the fixed table, '8' and '9' give the teams, and 'x', which is no
        // colour code, falls back to white.
        unsigned char code;
        float rgba[4];
    } cases[] = {
        {'0', {0, 0, 0, 1}},
        {'1', {1, 0.36f, 0.36f, 1}},
        {'6', {1, 0.36f, 1, 1}},
        {'7', {1, 1, 1, 1}},
        {'x', {1, 1, 1, 1}},
        {'8', {color_allies[0], color_allies[1], color_allies[2], 1}},
        {'9', {color_axis[0], color_axis[1], color_axis[2], 1}},
    };
    for (const Case& c : cases)
    {
        float color[4];
        CL_LookupColor(c.code, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.rgba[i]) << c.code;
    }
    EXPECT_NEAR(color_allies[1], 0.4f, 0.01f);
    EXPECT_FLOAT_EQ(color_allies[3], 1.0f); // alpha forced
    // The renderer keeps the axis colour as bytes: 0.8 of 255.
    EXPECT_EQ(rg.color_axis.array[0], 204);
}

// What the renderer is asked to queue, as the 2-D sink logs it.
template <typename Draw>
std::string Logged(Draw draw)
{
    // Cleared before and after the draw, so each result holds that draw alone and two of them can
    // be compared whichever is evaluated first.
    R_ClearDrawLog();
    draw();
    std::string log = R_DrawLog();
    R_ClearDrawLog();
    return log;
}

TEST_F(ClientDrawTest, NoScaleAlignmentPassesTheRectangleUnchanged)
{
    ScreenPlacement place = {};
    // None of the scales is 1, so a rectangle that was scaled by mistake would differ in the log.
    place.scaleVirtualToReal[0] = 2.0f;
    place.scaleVirtualToReal[1] = 1.5f;
    place.scaleVirtualToFull[0] = 1280.0f;
    place.scaleVirtualToFull[1] = 720.0f;
    const float color[4] = {1, 1, 1, 1};
    EXPECT_EQ(Logged([&] { CL_DrawStretchPic(&place, 10, 20, 30, 40, 5, 5, 0, 0, 1, 1, color, nullptr); }),
              Logged([&] { R_AddCmdDrawStretchPic(10, 20, 30, 40, 0, 0, 1, 1, color, nullptr); }));
    EXPECT_EQ(Logged([&] { CL_DrawStretchPicPhysicalRotatedXY(1, 2, 3, 4, 90, color, nullptr); }),
              Logged([&] { R_AddCmdDrawStretchPicRotateXY(1, 2, 3, 4, 0, 0, 1, 1, 90, color, nullptr); }));
}

TEST_F(ClientDrawTest, SceneRecordsTheLastViewAndScreenQueriesReadTheDisplay)
{
    R_RegisterDvars();
    TestScene scene(true);
    TestWorld world;
    // The view count starts at 0, so the view made below lands at index 0, where the test reads
    // it.
    rg.viewInfoCount = 0;
    refdef_s refdef = {};
    refdef.vieworg[0] = 1;
    refdef.vieworg[1] = 2;
    refdef.vieworg[2] = 3;
    refdef.viewaxis[0][0] = 0.5f;
    // The second axis gets a different value, so reading the wrong one as forward would give 9
    // instead of 0.5.
    refdef.viewaxis[1][0] = 9.0f;
    CL_RenderScene(&refdef, 0);
    float pos[3], forward[3];
    CL_GetViewPos(pos);
    CL_GetViewForward(forward);
    EXPECT_FLOAT_EQ(pos[2], 3);
    EXPECT_FLOAT_EQ(cls.debugRenderPos[1], 2);
    EXPECT_FLOAT_EQ(forward[0], 0.5f);
    // The renderer made the frame's view of it.
    EXPECT_EQ(frontEndDataOut->viewInfoCount, 1u);
    EXPECT_EQ(frontEndDataOut->viewInfo[0].viewParms.origin[1], 2.0f);
    rg.viewInfoCount = 0;

    int w, h;
    float aspect;
    CL_GetScreenDimensions(&w, &h, &aspect);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_FLOAT_EQ(aspect, 16.0f / 9.0f);
    EXPECT_EQ(Logged([] { CL_SetFullScreenViewport(); }), "viewport 0 0 1280 720\n");
}

TEST_F(ClientDrawTest, NoActiveClientStillPlacesTheWholeDisplay)
{
    // Emptied first, so the sizes checked below can only come from the call.
    scrPlaceView[0] = {};
    CL_SetupScreenPlacements();
    EXPECT_FLOAT_EQ(scrPlaceView[0].realViewportSize[0], 1280);
    EXPECT_FLOAT_EQ(scrPlaceView[0].realViewportSize[1], 720);
    // 720 real lines over 480 virtual ones give 1.5.
    EXPECT_FLOAT_EQ(scrPlaceView[0].scaleVirtualToReal[1], 1.5f);
}
} // namespace
