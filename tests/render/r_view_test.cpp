// A view's camera matrices from the client game's description: the near plane and its default, and the
// infinite projection with depth 0 at the near plane; the scene viewports scaled from display pixels, the
// screen effects and their tuning overrides, the cached full-screen quad, the sun's code constants and the
// faces of a cube-map shot.
#include "cgame/cg_public.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"
#include "host/movie/movie_control.h"
#include "render/r_backend_data.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/render.h"
#include "support/gfx_defaults.h"
#include "support/movie_playback.h"
#include "render/r_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Feeds hand-made view descriptions through the renderer's view setup and checks what comes out. A
// refdef_s goes through R_SetViewParmsForScene for the matrices and through R_SetSceneParms for
// viewports and effects; the effect setters then turn those scene parameters into a GfxViewInfo.
// The fixtures build on each other: ViewParmsTest registers the dvars, SceneParmsTest also saves
// and restores the global vidConfig, and CineWarningTest adds fonts and a configured renderer. Sun
// constants, cube-map faces and the movie warning are checked on their own paths.
class ViewParmsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
    }
};

// Builds a view with half-angle tangents of 1 and 0.75, a 4:3 picture 90° wide. All else stays
// zero. A zNear of zero or less leaves the choice of near plane to r_znear.
refdef_s ViewFrom(float x, float y, float z, float zNear)
{
    refdef_s refdef{};
    refdef.tanHalfFovX = 1.0f;
    refdef.tanHalfFovY = 0.75f;
    refdef.vieworg[0] = x;
    refdef.vieworg[1] = y;
    refdef.vieworg[2] = z;
    // Looking along +y: forward y, left −x, up z.
    refdef.viewaxis[0][1] = 1.0f;
    refdef.viewaxis[1][0] = -1.0f;
    refdef.viewaxis[2][2] = 1.0f;
    refdef.zNear = zNear;
    return refdef;
}

TEST_F(ViewParmsTest, NearPlaneIsTheViewsOrTheDefaultNeverNearerThanAHundredth)
{
    // The floor of 0.01 shows only where the near plane comes from r_znear: 0.005 is raised to
    // 0.01, while a view's own 0.001 is taken as it stands.
    const struct
    {
        float refdefNear;
        float znear;
        float want;
    } cases[] = {
        {0.0f, 0.005f, 0.01f}, {0.0f, 0.01f, 0.01f}, {0.0f, 4.0f, 4.0f},
        {-1.0f, 4.0f, 4.0f},   {2.5f, 4.0f, 2.5f},   {0.001f, 4.0f, 0.001f},
    };
    for (const auto& c : cases)
    {
        Dvar_SetFloat(r_znear, c.znear);
        const refdef_s refdef = ViewFrom(0, 0, 0, c.refdefNear);
        GfxViewParms parms;
        R_SetViewParmsForScene(&refdef, &parms);
        EXPECT_EQ(parms.zNear, c.want) << c.refdefNear << " " << c.znear;
        EXPECT_EQ(parms.depthHackNearClip, -r_znear_depthhack->current.value);
    }
}

TEST_F(ViewParmsTest, PointsAheadProjectToDepthZeroAtTheNearPlaneAndTowardsTheLimitBeyond)
{
    const refdef_s refdef = ViewFrom(100.0f, 200.0f, 50.0f, 4.0f);
    GfxViewParms parms;
    R_SetViewParmsForScene(&refdef, &parms);
    EXPECT_EQ(parms.origin[0], 100.0f);
    // The origin is stored as a homogeneous point, so its fourth component has to be 1.
    EXPECT_EQ(parms.origin[3], 1.0f);
    EXPECT_EQ(parms.axis[1][0], -1.0f);

    // k is 1 - 1/2048. Clip x and z are scaled by it: a point 8 ahead with the near plane at 4
    // gets z = (8 - 4) * k and w = 8, a depth just under one half. With growing distance z / w
    // tends to k and so stays below 1.
    constexpr float k = 0.99951171875f;
    const struct
    {
        float ahead;
        float right;
        float clip[4];
    } cases[] = {
        {4.0f, 0.0f, {0.0f, 0.0f, 0.0f, 4.0f}},
        {8.0f, 0.0f, {0.0f, 0.0f, 4.0f * k, 8.0f}},
        {8.0f, 2.0f, {2.0f * k, 0.0f, 4.0f * k, 8.0f}},
    };
    for (const auto& c : cases)
    {
        // Right of a view along +y is +x.
        const float p[4] = {100.0f + c.right, 200.0f + c.ahead, 50.0f, 1.0f};
        float clip[4];
        MatrixTransformVector44(p, parms.viewProjectionMatrix.m, clip);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(clip[i], c.clip[i], 1e-4f) << c.ahead << " component " << i;
        float back[4];
        MatrixTransformVector44(clip, parms.inverseViewProjectionMatrix.m, back);
        // The inverse gives the point back in homogeneous form, so it must be divided by w before
        // it is compared with the world position.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i] / back[3], p[i], 1e-3f) << c.ahead << " component " << i;
    }
}

// vidConfig is global and these tests overwrite its sizes, so the fixture keeps a copy and puts it
// back before the dvars go. Tests that need particular sizes call SetSizes before R_SetSceneParms,
// which scales by the ratio of scene to display.
class SceneParmsTest : public ViewParmsTest
{
  protected:
    void SetUp() override
    {
        ViewParmsTest::SetUp();
        savedVidConfig = vidConfig;
    }
    void TearDown() override
    {
        vidConfig = savedVidConfig;
        ViewParmsTest::TearDown();
    }
    static void SetSizes(unsigned int displayWidth, unsigned int displayHeight, unsigned int sceneWidth,
                         unsigned int sceneHeight)
    {
        vidConfig.displayWidth = displayWidth;
        vidConfig.displayHeight = displayHeight;
        vidConfig.sceneWidth = sceneWidth;
        vidConfig.sceneHeight = sceneHeight;
    }
    vidConfig_t savedVidConfig{};
};

// Gives one verdict for the whole rectangle, which lets the caller print all four numbers on a
// mismatch.
bool SameViewport(const GfxViewport& a, const GfxViewport& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(SceneParmsTest, TheViewRoundsItsCornerWhileTheScissorTruncatesIntoScenePixels)
{
    // The size is the scaled far edge less the corner, not the scaled size. At 3:2 the far edge 11
    // becomes 16.5 and truncates to 16, so the view gets 16 - 2 = 14 and the scissor 16 - 1 = 15,
    // though 10 * 1.5 is 15 for both.
    const struct
    {
        unsigned int display[2];
        unsigned int scene[2];
        GfxViewport rect;
        bool useScissor;
        GfxViewport scissor;
        GfxViewport wantScene;
        GfxViewport wantScissor;
        // Decided by comparing the view's rectangle with the display, not with the scene: 640 by
        // 480 is full screen even when the scene is only 448 high.
        bool fullScreen;
    } cases[] = {
        // The whole display into a shorter scene.
        {{640, 480}, {640, 448}, {0, 0, 640, 480}, false, {}, {0, 0, 640, 448}, {0, 0, 640, 448}, true},
        // A scene twice the display: the corner 2 rounds to 2, the far edge 22 less the corner.
        {{320, 240}, {640, 480}, {1, 1, 10, 10}, false, {}, {2, 2, 20, 20}, {2, 2, 20, 20}, false},
        // At 3:2 the view's corner 1.5 rounds up to 2; the scissor's truncates to 1, its edge 16.5 to 16.
        {{640, 480}, {960, 720}, {1, 1, 10, 10}, true, {1, 1, 10, 10}, {2, 2, 14, 14}, {1, 1, 15, 15}, false},
        // Only the width matches the display: not full screen.
        {{640, 480}, {640, 448}, {0, 0, 640, 240}, false, {}, {0, 0, 640, 224}, {0, 0, 640, 224}, false},
        // A scissor the flag leaves out is ignored.
        {{640, 480}, {640, 480}, {0, 0, 640, 480}, false, {5, 5, 5, 5}, {0, 0, 640, 480}, {0, 0, 640, 480},
         true},
    };
    for (const auto& c : cases)
    {
        SetSizes(c.display[0], c.display[1], c.scene[0], c.scene[1]);
        auto refdef = std::make_unique<refdef_s>();
        refdef->x = c.rect.x;
        refdef->y = c.rect.y;
        refdef->width = c.rect.width;
        refdef->height = c.rect.height;
        refdef->useScissorViewport = c.useScissor;
        refdef->scissorViewport = c.scissor;
        GfxSceneParms parms;
        // Fills the result with junk, so a viewport that R_SetSceneParms failed to write could not
        // pass by being zero already.
        std::memset(&parms, 0xAB, sizeof(parms));
        R_SetSceneParms(refdef.get(), &parms);
        // The display viewport is expected to be the view's rectangle unscaled.
        const GfxViewport want[] = {c.wantScene, c.wantScissor, c.rect};
        const GfxViewport got[] = {parms.sceneViewport, parms.scissorViewport, parms.displayViewport};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameViewport(got[i], want[i]))
                << c.rect.width << "x" << c.rect.height << " at " << c.scene[0] << " viewport " << i << ": "
                << got[i].x << " " << got[i].y << " " << got[i].width << " " << got[i].height;
        EXPECT_EQ(parms.isRenderingFullScreen, c.fullScreen) << c.rect.width << "x" << c.rect.height;
    }
}

TEST_F(SceneParmsTest, TheEffectsAreTheViewsOwnAndTheLightsItsArray)
{
    // Display and scene are the same size here, so no scaling is involved.
    SetSizes(640, 480, 640, 480);
    auto refdef = std::make_unique<refdef_s>();
    refdef->width = 640;
    refdef->height = 480;
    refdef->localClientNum = 1;
    // The effect values all differ, so one copied into the wrong effect would show.
    refdef->blurRadius = 2.5f;
    refdef->sunVisibility = 0.25f;
    refdef->dof.farBlur = 3.0f;
    refdef->film.contrast = 1.5f;
    refdef->glow.rayFalloff = 4.0f;
    refdef->motionBlur.blendWeight = 0.5f;
    refdef->flameFx.frame = 7;
    refdef->reviveFx.currentTime = 11;
    refdef->waterSheetingFx.startMSec = 13;
    refdef->doubleVision.targ = 0.75f;
    refdef->poisonFx.curAmount = 0.125f;
    GfxSceneParms parms{};
    R_SetSceneParms(refdef.get(), &parms);
    EXPECT_EQ(parms.localClientNum, 1);
    EXPECT_EQ(parms.blurRadius, 2.5f);
    EXPECT_EQ(parms.sunVisibility, 0.25f);
    EXPECT_EQ(parms.dof.farBlur, 3.0f);
    EXPECT_EQ(parms.film.contrast, 1.5f);
    EXPECT_EQ(parms.glow.rayFalloff, 4.0f);
    EXPECT_EQ(parms.motionBlur.blendWeight, 0.5f);
    EXPECT_EQ(parms.flameFx.frame, 7);
    EXPECT_EQ(parms.reviveFx.currentTime, 11);
    EXPECT_EQ(parms.waterSheetingFx.startMSec, 13);
    EXPECT_EQ(parms.doubleVision.targ, 0.75f);
    EXPECT_EQ(parms.poisonFx.curAmount, 0.125f);
    // Compares addresses: the scene parameters point at the view's lights and hold no copy, so the
    // refdef must outlive them.
    EXPECT_EQ(parms.primaryLights, refdef->primaryLights);
}

TEST_F(SceneParmsTest, TuningSwitchesStandInForTheScreenEffectsOnlyWhileOn)
{
    // These stand for the client game's values. They differ from the tuning values set below, so
    // each result shows which source it came from.
    GfxSceneParms parms{};
    parms.waterSheetingFx.film.contrast = 9.0f;
    parms.waterSheetingFx.film.invert = true;
    parms.waterSheetingFx.duration = 500;
    parms.waterSheetingFx.frameRate = 30.0f;
    parms.waterSheetingFx.frame = 3;
    parms.flameFx.film.contrast = 9.0f;
    parms.flameFx.film.invert = true;
    parms.flameFx.blurRadius = 6.0f;
    parms.flameFx.duration = 700;
    parms.flameFx.frameRate = 30.0f;
    parms.reviveFx.blurRadius = 6.0f;
    parms.reviveFx.hasProcessedSavedScreen = true;
    parms.poisonFx.curAmount = 0.375f;

    // The tuning values are set once and stay set through all cases; only the switches change. The
    // first case therefore shows that they have no effect while the switch is off.
    Dvar_SetFloat(r_waterSheetingFX_contrast, 1.75f);
    Dvar_SetFloat(r_waterSheetingFX_radius, 2.0f);
    Dvar_SetFloat(r_flameFX_contrast, 1.5f);
    Dvar_SetInt(r_flameFX_FPS, 20);
    Dvar_SetFloat(r_reviveFX_blurRadiusEdge, 3.0f);
    Dvar_SetFloat(r_reviveFX_motionblurWeight, 0.25f);

    const struct
    {
        bool on;
        bool reviveEnabled; // a revive the client game runs keeps its own values under the debug switch
        float waterContrast, waterRadius, waterFrameRate;
        int waterDuration;
        float flameContrast, flameFrameRate;
        bool invert;
        float reviveBlur;
        // Expected for both the frame-based blur and its saved screen: 1 only when the debug
        // switch is on and the client game runs no revive. The saved-screen flag in parms is set
        // in all cases, yet does not reach the view otherwise.
        int frameBased;
    } cases[] = {
        {false, false, 9.0f, 0.0f, 30.0f, 500, 9.0f, 30.0f, true, 6.0f, 0},
        {true, false, 1.75f, 2.0f, 0.0f, 0, 1.5f, 20.0f, false, 3.0f, 1},
        {true, true, 1.75f, 2.0f, 0.0f, 0, 1.5f, 20.0f, false, 6.0f, 0},
    };
    for (const auto& c : cases)
    {
        Dvar_SetBool(r_waterSheetingFX_enable, c.on);
        Dvar_SetBool(r_flameFX_enable, c.on);
        Dvar_SetBool(r_reviveFX_debug, c.on);
        // The same parms serve all cases, so the setters must not write tuning values back into
        // them: the third case still expects the revive blur of 6 after the second was tuned to 3.
        parms.reviveFx.enabled = c.reviveEnabled;
        // A fresh zeroed view for each case, so nothing tuned in the case before can linger in a
        // field a setter leaves alone.
        auto view = std::make_unique<GfxViewInfo>();
        R_SetWaterSheetingFx(view.get(), &parms);
        R_SetFlameFx(view.get(), &parms);
        R_SetReviveFx(view.get(), &parms);
        R_SetPoisonFx(view.get(), &parms);
        EXPECT_EQ(view->waterSheetingFx.film.contrast, c.waterContrast) << c.on;
        EXPECT_EQ(view->waterSheetingFx.blurRadius, c.waterRadius) << c.on;
        EXPECT_EQ(view->waterSheetingFx.frameRate, c.waterFrameRate) << c.on;
        // With the switch on, the water film's duration and frame rate become 0 instead of keeping
        // the 500 and 30 from parms.
        EXPECT_EQ(view->waterSheetingFx.duration, c.waterDuration) << c.on;
        EXPECT_EQ(view->waterSheetingFx.film.invert, c.invert) << c.on;
        EXPECT_EQ(view->waterSheetingFx.frame, 3) << c.on; // never a tuning value
        EXPECT_EQ(view->flameFx.film.contrast, c.flameContrast) << c.on;
        EXPECT_EQ(view->flameFx.frameRate, c.flameFrameRate) << c.on;
        EXPECT_EQ(view->flameFx.film.invert, c.invert) << c.on;
        // The burning film keeps its blur and its length under the switch.
        EXPECT_EQ(view->flameFx.blurRadius, 6.0f) << c.on;
        EXPECT_EQ(view->flameFx.duration, 700) << c.on;
        EXPECT_EQ(view->reviveFx.blurRadius, c.reviveBlur) << c.on << c.reviveEnabled;
        EXPECT_EQ(view->motionBlur.frameBasedEnabled, c.frameBased) << c.on << c.reviveEnabled;
        EXPECT_EQ(view->motionBlur.hasSavedScreen, c.frameBased) << c.on << c.reviveEnabled;
        EXPECT_EQ(view->motionBlur.blendWeight, c.frameBased ? 0.25f : 0.0f) << c.on << c.reviveEnabled;
        EXPECT_EQ(view->poisonFx.curAmount, 0.375f);
        // The poison amount is also written to this dvar, whatever the switches say.
        EXPECT_EQ(r_wiiSickness->current.value, 0.375f);
    }
}

TEST_F(SceneParmsTest, TheFullScreenQuadIsRebuiltOnlyWhenTheSceneViewportMoves)
{
    // A cleared mesh counts as built for an empty viewport at the origin, so the first real
    // viewport differs from it and forces a build.
    gfxMeshGlob = {};
    // Each step is compared with the one before it. Moving x from 0 to 1 is enough to rebuild, and
    // so is going to an empty viewport at the end.
    const struct
    {
        GfxViewport viewport;
        bool rebuilt;
    } steps[] = {
        {{0, 0, 640, 448}, true}, {{0, 0, 640, 448}, false}, {{0, 0, 640, 224}, true},
        {{1, 0, 640, 224}, true}, {{1, 0, 640, 224}, false}, {{0, 0, 0, 0}, true},
    };
    for (const auto& step : steps)
    {
        // A mark in the texture coordinates stays unless the quad is rebuilt.
        gfxMeshGlob.fullSceneViewMesh[0].s1 = 7.0f;
        auto view = std::make_unique<GfxViewInfo>();
        view->sceneViewport = step.viewport;
        R_SetFullSceneViewMesh(0, view.get());
        const GfxQuadMeshData& mesh = gfxMeshGlob.fullSceneViewMesh[0];
        // The view gets its pointer to the cached quad even when nothing was rebuilt.
        EXPECT_EQ(view->fullSceneViewMesh, &mesh);
        EXPECT_EQ(mesh.s1, step.rebuilt ? 1.0f : 7.0f) << step.viewport.width << " " << step.rebuilt;
        EXPECT_EQ(mesh.x, static_cast<float>(step.viewport.x));
        EXPECT_EQ(mesh.width, static_cast<float>(step.viewport.width));
        EXPECT_EQ(mesh.height, static_cast<float>(step.viewport.height));
        if (step.rebuilt)
        {
            EXPECT_EQ(mesh.s0, 0.0f);
            EXPECT_EQ(mesh.t1, 1.0f);
            // Opaque white, with texture coordinates running from 0 to 1 over the quad.
            EXPECT_EQ(mesh.color, 0xFFFFFFFFu);
        }
    }
}

TEST_F(SceneParmsTest, AChangedQuadTakesTheRendererBackFromTheRenderThreadFirst)
{
    gfxMeshGlob = {};
    // The order matters: the thread state is initialised, the flags are then set as if a render
    // thread were running, and the release leaves this thread without ownership, which is where
    // the test begins.
    R_InitRenderThread();
    r_glob.haveThreadOwnership = true;
    r_glob.startedRenderThread = true;
    R_ReleaseThreadOwnership();
    auto view = std::make_unique<GfxViewInfo>();
    // Matches the cleared quad, so this call has nothing to rebuild and must not ask for
    // ownership.
    view->sceneViewport = {0, 0, 0, 0};
    R_SetFullSceneViewMesh(0, view.get());
    EXPECT_FALSE(r_glob.haveThreadOwnership.load()); // unchanged: the render thread runs on
    view->sceneViewport = {0, 0, 640, 448};
    R_SetFullSceneViewMesh(0, view.get());
    // The render thread may be reading the shared quad, so it has to be stopped from using the
    // renderer before the quad's vertices are rewritten.
    EXPECT_TRUE(r_glob.haveThreadOwnership.load());
    R_ReleaseThreadOwnership();
    // Puts the flag back, as r_glob is global and later tests would otherwise act as if a render
    // thread existed.
    r_glob.startedRenderThread = false;
}

TEST_F(SceneParmsTest, TheSunsConstantsAreItsDirectionAndItsScaledColours)
{
    auto data = std::make_unique<GfxBackEndData>();
    GfxLight& sun = data->sunLight;
    sun.dir[0] = 0.6f;
    sun.dir[1] = 0.0f;
    sun.dir[2] = 0.8f;
    // The x of the sun's origin travels in the fourth component of the position constant, whose
    // other components hold the direction.
    sun.origin[0] = 5.0f;
    sun.color[0] = 1.0f;
    sun.color[1] = 0.5f;
    sun.color[2] = 0.25f;
    // Specular is the colour times the scale times this setting. For green at scale 2 that is 0.5
    // * 2 * 3 = 3, while diffuse leaves the setting out and gets 1.
    Dvar_SetFloat(r_specularColorScale, 3.0f);
    const struct
    {
        float scale;
        float diffuse[3];
        float specular[3];
    } cases[] = {
        {1.0f, {1.0f, 0.5f, 0.25f}, {3.0f, 1.5f, 0.75f}},
        {2.0f, {2.0f, 1.0f, 0.5f}, {6.0f, 3.0f, 1.5f}},
        {0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        auto input = std::make_unique<GfxCmdBufInput>();
        input->data = data.get();
        R_SetSunConstants(input.get(), c.scale);
        const float* position = input->consts[CONST_SRC_CODE_SUN_POSITION];
        EXPECT_EQ(position[0], 0.6f);
        EXPECT_EQ(position[2], 0.8f);
        EXPECT_EQ(position[3], 5.0f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(input->consts[CONST_SRC_CODE_SUN_DIFFUSE][i], c.diffuse[i]) << c.scale << " " << i;
            EXPECT_EQ(input->consts[CONST_SRC_CODE_SUN_SPECULAR][i], c.specular[i]) << c.scale << " " << i;
        }
        // The fourth component is not scaled: it stays 1 even when the scale of 0 turns the
        // colours black.
        EXPECT_EQ(input->consts[CONST_SRC_CODE_SUN_DIFFUSE][3], 1.0f);
        EXPECT_EQ(input->consts[CONST_SRC_CODE_SUN_SPECULAR][3], 1.0f);
    }
}

TEST(CubeMapShotTest, EachFaceSpansNinetyDegreesInsideItsBorder)
{
    // The rows are forward, left and up, as in the refdef's viewaxis. The up shot, for example,
    // looks along +z with left at +y, which makes its up -x.
    const struct
    {
        CubemapShot shot;
        float axis[3][3];
    } cases[] = {
        {CUBEMAPSHOT_RIGHT, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {CUBEMAPSHOT_LEFT, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
        {CUBEMAPSHOT_BACK, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {CUBEMAPSHOT_FRONT, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {CUBEMAPSHOT_UP, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {CUBEMAPSHOT_DOWN, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        // Anything else is the back face.
        {CUBEMAPSHOT_NONE, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {CUBEMAPSHOT_COUNT, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    for (const auto& c : cases)
    {
        auto refdef = std::make_unique<refdef_s>();
        // Corner and near plane start nonzero, so the resets to 0 can be seen. A near plane of 0
        // hands the choice to r_znear when the matrices are made.
        refdef->x = 5;
        refdef->y = 6;
        refdef->zNear = 4.0f;
        refdef->vieworg[0] = 12.0f;
        R_CalcCubeMapViewValues(refdef.get(), c.shot, 64);
        EXPECT_EQ(refdef->x, 0);
        EXPECT_EQ(refdef->y, 0);
        // A face of 64 gets a border pixel on each side, 66 in all. The tangent grows by the same
        // ratio, 66 / 64 = 1.03125, so the inner 64 pixels keep a tangent of 1, which is 45° to
        // each side.
        EXPECT_EQ(refdef->width, 66);
        EXPECT_EQ(refdef->height, 66);
        EXPECT_EQ(refdef->tanHalfFovX, 1.03125f);
        EXPECT_EQ(refdef->tanHalfFovY, 1.03125f);
        EXPECT_EQ(refdef->zNear, 0.0f);
        EXPECT_EQ(refdef->vieworg[0], 12.0f); // the caller's
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(refdef->viewaxis[i][j], c.axis[i][j]) << c.shot << " axis " << i << " " << j;
    }
}

// Adds what drawing text takes: a configured renderer, the console font and the cg_draw2D dvar,
// whose pointer is kept so that each case can set it. The draw log is cleared on the way out, so
// its lines do not reach the next test.
class CineWarningTest : public ViewParmsTest
{
  protected:
    void SetUp() override
    {
        ViewParmsTest::SetUp();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        // The console font comes from the graphics defaults.
        GfxDefaults_Load();
        cg_draw2D = Dvar_RegisterBool("cg_draw2D", true, 0, "Draw 2D screen elements");
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        GfxDefaults_Unload();
        ViewParmsTest::TearDown();
    }
    const dvar_s* cg_draw2D = nullptr;
};

TEST_F(CineWarningTest, AMovieUnderTheStatisticsMonitorShowsItsWarningAndItsUnderrun)
{
    // The warning needs the monitor, a started movie and 2D drawing all at once; the underrun only
    // picks the longer text. Each of the last three rows turns off one of those conditions and
    // expects nothing.
    const struct
    {
        bool statmon;
        bool started;
        bool underrun;
        bool draw2D;
        const char* text; // null: nothing queued
    } cases[] = {
        {true, true, false, true, "CINE"},
        {true, true, true, true, "CINE UNDERRUN!"},
        {false, true, true, true, nullptr},
        {true, false, true, true, nullptr},
        {true, true, false, false, nullptr},
    };
    // Declared before the playback that is built on it, so it is destroyed after it.
    DiscFlashFolders folders;
    MoviePlayback movies(folders);
    movies.WriteMovie("cine", MovieDescription{});
    for (const auto& c : cases)
    {
        Dvar_SetBool(Dvar_FindVar("com_statmon"), c.statmon);
        Dvar_SetBool(cg_draw2D, c.draw2D);
        // A looping movie on the disc; a read buffer found empty by the update is an underrun.
        MovieHostSetReadBufferUsed(1 << 30);
        // A movie still running from the row before is kept; Play is called only when none is. The
        // first row and the last, which follows the stopped one, therefore start it.
        if (c.started)
            ASSERT_TRUE(R_Cinematic_IsStarted() || movies.Play("cine", CINEMATIC_FLAG_LOOP));
        else
        {
            R_Cinematic_StopPlayback();
            movies.Step();
        }
        // Set after the movie has started and before the step, so the shortage is met by an update
        // of a running movie and not by its start.
        MovieHostSetReadBufferUsed(c.underrun ? 0 : 1 << 30);
        movies.Step();
        // Confirms the state before anything is drawn. In the fourth row the buffer is empty too,
        // but with no movie started that is not an underrun.
        ASSERT_EQ(R_Cinematic_IsUnderrun(), c.started && c.underrun);
        // Cleared after the movie steps, so the log compared below holds only what the warning
        // itself queues.
        R_ClearDrawLog();
        R_BeginSharedCmdList();
        R_DrawCineWarning();
        // An empty list logs nothing, not even its start.
        std::string want;
        if (c.text)
            want = std::string("beginshared\ntext \"") + c.text +
                   "\" font=fonts/consoleFont 100 360 1.5 2 0 rgba(191 64 0 191) style=0\n";
        EXPECT_EQ(R_DrawLog(), want) << c.statmon << c.started << c.underrun << c.draw2D;
    }
}
} // namespace
