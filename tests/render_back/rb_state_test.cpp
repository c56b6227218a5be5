// The state records' reset, the 2-D and 3-D views, the view's projection on the pipe, the viewports and
// their code constants, and the draw call's fresh GPU states.
#include "tests/render_back/rb_state_fixture.h"

#include "render/r_material.h"
#include "render_back/rb_codematrix.h"
#include "vrx/vrx_gx.h"

#include <cfloat>

namespace
{
using namespace rbtest;

// These tests push one source state, already initialised by the fixture with a camera view,
// through the reset, view and viewport calls. They read the outcome back from the state record,
// its code constants and matrix versions, or the XF registers of the host pipe. A version counter
// that moves shows that a constant or matrix was written, and one that stands still shows that a
// call was skipped. Render targets, the global command buffer input and the recorded call are
// globals, so tests that fill them reset them by hand. The draw call test at the end runs the GPU
// state reset and the scene view together, through a recording callback.
class StateTest : public SourceStateTest
{
  protected:
    const float* Const(int index) const { return source.input.consts[index]; }
    // The comparison allows a few units in the last place, which the divisions behind the viewport
    // and near-plane constants need. The index goes into the message because loops call this for
    // the whole table.
    void ExpectConst(int index, float x, float y, float z, float w) const
    {
        const float* c = Const(index);
        EXPECT_FLOAT_EQ(c[0], x) << "constant " << index;
        EXPECT_FLOAT_EQ(c[1], y) << "constant " << index;
        EXPECT_FLOAT_EQ(c[2], z) << "constant " << index;
        EXPECT_FLOAT_EQ(c[3], w) << "constant " << index;
    }
};

TEST_F(StateTest, GlobalInputMarksEveryConstantAViewsOwnKeepsTheRareOnesFrom33)
{
    // Each component gets its own value, exact in a float: constant 62 holds 62, 62.25, 62.5 and
    // 62.75. A shifted row or swapped component therefore shows.
    for (int i = 0; i < CONST_SRC_CODE_COUNT; ++i)
        for (int j = 0; j < 4; ++j)
            input.consts[i][j] = float(i) + 0.25f * float(j);
    // The address serves as a recognisable pointer value; the test compares it and never reads an
    // image through it.
    GfxImage* image = reinterpret_cast<GfxImage*>(&input);
    input.codeImages[9] = image;
    input.codeImageSamplerStates[9] = 0x12;

    gfxCmdBufInput = input;
    R_InitCmdBufSourceState(&source, &gfxCmdBufInput, 0);
    for (int i = 0; i < CONST_SRC_CODE_COUNT; ++i)
    {
        // FLT_MAX in x, y and z with a zero w is the mark of a constant not yet set, and its
        // version stays 0.
        ExpectConst(i, FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
        EXPECT_EQ(source.constVersions[i], 0) << i;
    }
    EXPECT_EQ(source.input.codeImages[9], image);
    EXPECT_EQ(source.cameraView, 0);
    // The global outlives this test and holds the made-up image pointer, so it is emptied before
    // anything else can pick it up.
    gfxCmdBufInput = {};

    // The same values come in again, now from the view's own input and with the last argument 1.
    // The record is reused without clearing, so the reset has to overwrite what the first call
    // left.
    R_InitCmdBufSourceState(&source, &input, 1);
    for (int i = 0; i < CONST_SRC_CODE_COUNT; ++i)
    {
        // Both conditions must hold: constant 62 is kept, while 32 falls to the index limit and 53
        // to its update frequency.
        const bool kept = i >= 33 && s_codeConstUpdateFreq[i] == MTL_UPDATE_RARELY;
        if (kept)
            ExpectConst(i, float(i), float(i) + 0.25f, float(i) + 0.5f, float(i) + 0.75f);
        else
            ExpectConst(i, FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
        EXPECT_EQ(source.constVersions[i], kept ? 1 : 0) << i;
    }
    // The rarely updated ones below 33 and the per-object and per-primitive ones are marked.
    EXPECT_EQ(Const(32)[0], FLT_MAX);
    // These three lie above the limit, so it is their update frequency that marks them. Fixed
    // indices pin the table itself, which the loop above takes on trust.
    EXPECT_EQ(Const(53)[0], FLT_MAX);
    EXPECT_EQ(Const(59)[0], FLT_MAX);
    EXPECT_EQ(Const(100)[0], FLT_MAX);
    EXPECT_EQ(Const(62)[0], 62.0f);
    EXPECT_EQ(source.input.codeImageSamplerStates[9], 0x12);
    EXPECT_EQ(source.cameraView, 1);
    EXPECT_EQ(source.skinnedPlacement.base.quat[3], 1.0f);
    EXPECT_EQ(source.skinnedPlacement.scale, 1.0f);
    for (unsigned short v : source.matrixVersions)
        EXPECT_EQ(v, 0);
}

TEST_F(StateTest, GpuStateResetKeepsItsDeviceAndTheDefaults)
{
    // The device starts with the opposite of each default checked at the end, so a value that was
    // not programmed would be noticed.
    GfxDevice device = {};
    device.depthTestEnable = true;
    device.depthWriteEnable = true;
    device.depthTestFunction = GX_LESS;
    device.alphaTestEnabled = true;
    GfxCmdBufState state;
    // Junk in every byte exposes a field the reset forgets. The device pointer must be set after
    // this fill, which would overwrite it, and before the reset, which programs the device through
    // it.
    memset(&state, 0xA5, sizeof(state));
    state.prim.device = &device;
    R_InitCmdBufState(&state);
    EXPECT_EQ(state.prim.device, &device);
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_FULL);
    EXPECT_EQ(state.depthRangeNear, 0.0f);
    EXPECT_EQ(state.depthRangeFar, 1.0f);
    EXPECT_EQ(state.renderTargetId, R_RENDERTARGET_NONE);
    EXPECT_EQ(state.activeStateBits[0], 0x18004800u);
    EXPECT_EQ(state.activeStateBits[1], 0x00000002u);
    EXPECT_EQ(state.refStateBits[0], 0x18004800u);
    EXPECT_EQ(state.refStateBits[1], 0x00000002u);
    EXPECT_EQ(state.material, nullptr);
    EXPECT_EQ(state.samplerTexture[7], nullptr);
    EXPECT_EQ(state.vertexShaderConstState[255], 0u);
    EXPECT_EQ(state.viewport.width, 0);
    // The defaults are programmed whole on the device.
    EXPECT_FALSE(device.depthTestEnable);
    EXPECT_FALSE(device.depthWriteEnable);
    EXPECT_EQ(device.depthTestFunction, GX_ALWAYS);
    EXPECT_FALSE(device.alphaTestEnabled);
}

TEST_F(StateTest, ScreenViewPutsPixelOriginTopLeftAtTheBack)
{
    // The scale of one half is there to be ignored: were it applied in 2-D, the corner pixels
    // below would miss the clip corners.
    source.sceneViewport = {0, 0, 640, 480};
    Dvar_SetFloat(r_scaleViewport, 0.5f);
    R_Set2D(&source);
    EXPECT_EQ(source.viewMode, VIEW_MODE_2D);
    EXPECT_TRUE(source.viewportIsDirty);
    const float(*vp)[4] = reinterpret_cast<const float(*)[4]>(
        R_GetCodeMatrix(&source, R_CodeMatrixSource(MATRIX_FAMILY_VIEW_PROJECTION, 0), 0));
    const float(*world)[4] = reinterpret_cast<const float(*)[4]>(
        R_GetCodeMatrix(&source, R_CodeMatrixSource(MATRIX_FAMILY_WORLD, 0), 0));
    ExpectMatrixEq(world, identityMatrix44);

    // Clip x is 2x/640 - 1 and clip y is 1 - 2y/480, so y flips: pixel (640, 480) gives (1, -1)
    // and the middle (320, 240) gives (0, 0).
    struct
    {
        float x, y;
        float clipX, clipY;
    } cases[] = {{0, 0, -1, 1}, {640, 480, 1, -1}, {320, 240, 0, 0}};
    for (const auto& c : cases)
    {
        const float pixel[4] = {c.x, c.y, 0.0f, 1.0f};
        float clip[4];
        MatrixTransformVector44(pixel, vp, clip);
        EXPECT_FLOAT_EQ(clip[0], c.clipX) << c.x << "," << c.y << " unscaled in 2-D";
        EXPECT_FLOAT_EQ(clip[1], c.clipY) << c.x << "," << c.y;
        // This is the largest float below 1. With w at 1 the depth stays just inside the far limit
        // instead of on it.
        EXPECT_EQ(clip[2], 0.99999994f);
        EXPECT_LT(clip[2], 1.0f);
        EXPECT_EQ(clip[3], 1.0f);
    }
    // A 2-D view leaves its inverse all zero, so nothing can be unprojected through it.
    for (const float* row : source.viewParms.inverseViewProjectionMatrix.m)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[i], 0.0f);

    // Taken after the first switch to 2-D; a second one that rebuilt the view would raise some of
    // these versions.
    const std::vector<unsigned short> versions(source.matrixVersions, source.matrixVersions + 9);
    R_Set2D(&source);
    EXPECT_EQ(std::vector<unsigned short>(source.matrixVersions, source.matrixVersions + 9), versions)
        << "already in 2-D";
}

TEST_F(StateTest, BeginViewAlwaysEntersTheSceneViewAndProgramsItsProjection)
{
    // Off-centre terms, normally zero, are filled in so that their place and sign on the pipe can
    // be told: 0.125 must arrive as -0.125 in the second slot and -0.25 as 0.25 in the fourth.
    view.projectionMatrix.m[2][0] = 0.125f;
    view.projectionMatrix.m[2][1] = -0.25f;
    // The mode already says 3-D. Unlike a repeated R_Set2D, beginning a view must not stop there,
    // since the view parameters may be new ones; the view matrix version has to rise by one.
    source.viewMode = VIEW_MODE_3D;
    const unsigned short viewVersion = source.matrixVersions[MATRIX_FAMILY_VIEW];
    R_BeginView(&source, &scene, &view);
    EXPECT_EQ(source.viewMode, VIEW_MODE_3D);
    EXPECT_EQ(source.matrixVersions[MATRIX_FAMILY_VIEW], viewVersion + 1);
    // The source keeps the caller's pointer, so the view parameters must stay alive as long as the
    // source uses them.
    EXPECT_EQ(source.viewParms3D, &view);
    EXPECT_EQ(source.sceneDef.time, 1500);
    EXPECT_EQ(source.skinnedPlacement.base.origin[2], 3.0f);
    EXPECT_EQ(source.eyeOffset[0], 100.0f);
    EXPECT_EQ(source.eyeOffset[1], -200.0f);
    EXPECT_EQ(source.eyeOffset[2], 50.0f);
    EXPECT_EQ(source.eyeOffset[3], 1.0f);
    // The scene's time in seconds travels in the w component of the game time constant.
    EXPECT_EQ(source.input.consts[CONST_SRC_CODE_GAMETIME][3], 1.5f);

    // The world matrix takes absolute positions to eye-relative ones.
    const float(*world)[4] = source.matrices.matrix[0].m;
    // The translation is the negated eye: (100, -200, 50) becomes (-100, 200, -50).
    EXPECT_EQ(world[3][0], -100.0f);
    EXPECT_EQ(world[3][1], 200.0f);
    EXPECT_EQ(world[3][2], -50.0f);

    // The view matrix re-based to the eye: the eye is the view-space origin.
    const float eyeRelativeEye[4] = {0, 0, 0, 1};
    float atEye[4];
    MatrixTransformVector44(eyeRelativeEye, source.world2ViewMatrix.m, atEye);
    EXPECT_NEAR(atEye[0], 0.0f, 1e-4f);
    EXPECT_NEAR(atEye[1], 0.0f, 1e-4f);
    EXPECT_NEAR(atEye[2], 0.0f, 1e-4f);

    // Register writes wait in the command stream, so the host state is read after a flush.
    GXFlush();
    const GXHostState& pipe = GXHostGetState();
    const float(*p)[4] = view.projectionMatrix.m;
    // The x and y scales pass unchanged, while the entries from row 2, which multiply view depth,
    // change sign; the depth one is also divided by 100000. Six entries are compared and the
    // seventh stays zero.
    const float want[7] = {p[0][0], -p[2][0], p[1][1], -p[2][1], -p[2][2] / 100000.0f, p[3][2]};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pipe.xf[0x20 + i], gxtest::FloatBits(want[i])) << "XF 0x10" << std::hex << 0x20 + i;
    // The array counts from XF register 0x1000, so 0x20 to 0x25 are the six projection values and
    // 0x26 the projection type.
    EXPECT_EQ(pipe.xf[0x26], GX_PERSPECTIVE);
    // The type comes first here and the six values follow, so back[5] is the fifth value, want[4].
    float back[7];
    VGX::vrxGetProjectionv(back);
    EXPECT_EQ(back[0], float(GX_PERSPECTIVE));
    EXPECT_EQ(back[5], -p[2][2] / 100000.0f);
}

TEST_F(StateTest, SceneViewWithoutAnEyeKeepsAbsolutePositions)
{
    // A zero w says the view has no eye position. The x, y and z of the origin still hold 100,
    // -200 and 50 and must be ignored.
    view.origin[3] = 0.0f;
    R_BeginView(&source, &scene, &view);
    EXPECT_EQ(source.eyeOffset[0], 0.0f);
    EXPECT_EQ(source.eyeOffset[3], 1.0f);
    ExpectMatrixEq(source.matrices.matrix[0].m, identityMatrix44);
}

TEST_F(StateTest, NearPlaneConstantsComeFromTheInverseViewProjection)
{
    R_BeginView(&source, &scene, &view);
    const float(*inv)[4] = view.inverseViewProjectionMatrix.m;
    const float w = inv[3][3];
    // Clip point (0, 0, 0, 1) through the inverse is its row 3; dividing by w gives a world
    // position, and subtracting the eye makes it eye-relative. The eye's y is -200, hence the +
    // 200.
    ExpectConst(5, inv[3][0] / w - 100.0f, inv[3][1] / w + 200.0f, inv[3][2] / w - 50.0f, 0.0f);
    // Clip x runs from -1 to 1, so the step across the whole view is twice row 0. The step for y
    // below is negated, so it runs downwards.
    ExpectConst(6, 2 / w * inv[0][0], 2 / w * inv[0][1], 2 / w * inv[0][2], 0.0f);
    ExpectConst(7, -2 / w * inv[1][0], -2 / w * inv[1][1], -2 / w * inv[1][2], 0.0f);
    EXPECT_EQ(source.constVersions[5], 1);
    EXPECT_EQ(source.constVersions[7], 1);
}

struct ScaleCase
{
    const char* name;
    float scale;
    GfxViewMode mode;
    GfxViewport in;
    GfxViewport want;
};

const ScaleCase kScaleCases[] = {
    {"Unscaled", 1.0f, VIEW_MODE_3D, {0, 0, 640, 480}, {0, 0, 640, 480}},
    {"Half", 0.5f, VIEW_MODE_3D, {0, 0, 640, 480}, {160, 120, 320, 240}},
    {"HalfOffset", 0.5f, VIEW_MODE_NONE, {10, 20, 101, 51}, {35, 32, 50, 25}},
    {"NeverBelowOne", 0.001f, VIEW_MODE_3D, {0, 0, 640, 480}, {319, 239, 1, 1}},
    {"ZeroScale", 0.0f, VIEW_MODE_3D, {0, 0, 640, 480}, {320, 240, 1, 1}},
    {"NeverIn2D", 0.5f, VIEW_MODE_2D, {0, 0, 640, 480}, {0, 0, 640, 480}},
};

class ViewportScaleTest : public StateTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(ViewportScaleTest, ScalesAboutTheCentreTruncating)
{
    const ScaleCase& c = GetParam();
    Dvar_SetFloat(r_scaleViewport, c.scale);
    source.sceneViewport = c.in;
    // The mode is written directly with no view built behind it, which is enough for the viewport
    // calculation.
    source.viewMode = c.mode;
    GfxViewport got;
    R_GetViewport(&source, &got);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ViewportScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StateTest, FullTargetViewportsUseTheTargetSize)
{
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].width = 320;
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].height = 224;
    gfxRenderTargets[R_RENDERTARGET_SCENE].width = 640;
    gfxRenderTargets[R_RENDERTARGET_SCENE].height = 448;
    // Unlike either target's size, so each result tells whether the view's viewport or the whole
    // target was used.
    source.sceneViewport = {8, 8, 100, 100};

    R_SetRenderTargetSize(&source, R_RENDERTARGET_RESOLVED_SCENE);
    EXPECT_EQ(source.viewportBehavior, GFX_USE_VIEWPORT_FULL);
    GfxViewport got;
    R_GetViewport(&source, &got);
    EXPECT_EQ(got.x, 0);
    EXPECT_EQ(got.width, 320);
    EXPECT_EQ(got.height, 224);

    R_SetRenderTargetSize(&source, R_RENDERTARGET_SCENE);
    EXPECT_EQ(source.viewportBehavior, GFX_USE_VIEWPORT_FOR_VIEW);
    EXPECT_EQ(source.renderTargetWidth, 640);
    // The full-target pass in between left the scene viewport as it was, and it applies again.
    R_GetViewport(&source, &got);
    EXPECT_EQ(got.x, 8);
    EXPECT_EQ(got.width, 100);

    const GfxRenderTargetId full[] = {R_RENDERTARGET_SAVED_SCREEN,        R_RENDERTARGET_RESOLVED_POST_SUN,
                                      R_RENDERTARGET_RESOLVED_SCENE,      R_RENDERTARGET_FLOAT_Z,
                                      R_RENDERTARGET_SHADOWCOOKIE_BLUR,   R_RENDERTARGET_POST_EFFECT_SRC,
                                      R_RENDERTARGET_POST_EFFECT_GODRAYS, R_RENDERTARGET_POST_EFFECT_0,
                                      R_RENDERTARGET_POST_EFFECT_1};
    int fullCount = 0;
    // The count over all ids and the check of each listed id together prove that exactly this set
    // is full-size; a new full-size target must be added to the list.
    for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
        fullCount += R_ViewportBehaviorForRenderTarget(GfxRenderTargetId(id)) == GFX_USE_VIEWPORT_FULL;
    EXPECT_EQ(fullCount, int(std::size(full)));
    for (GfxRenderTargetId id : full)
        EXPECT_EQ(R_ViewportBehaviorForRenderTarget(id), GFX_USE_VIEWPORT_FULL) << id;
    // The target table is global, so the two sizes set above are emptied again.
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE] = {};
    gfxRenderTargets[R_RENDERTARGET_SCENE] = {};
}

TEST_F(StateTest, ViewportConstantsMapTheViewportIntoTheTarget)
{
    source.renderTargetWidth = 640;
    source.renderTargetHeight = 480;
    source.viewportIsDirty = true;
    const GfxViewport whole = {0, 0, 640, 480};
    R_UpdateViewport(&source, &whole);
    EXPECT_FALSE(source.viewportIsDirty);
    ExpectConst(10, 640.0f, 480.0f, 1.0f / 640.0f, 1.0f / 480.0f);
    // Constant 53 scales clip coordinates and 54 offsets them into fractions of the target with y
    // downwards: clip x -1 gives -0.5 + 0.5 = 0, and clip y 1 gives 0, the top.
    ExpectConst(53, 0.5f, -0.5f, 0.0f, 1.0f);
    ExpectConst(54, 0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(source.constVersions[10], 1);
    EXPECT_EQ(source.constVersions[53], 1);
    EXPECT_EQ(source.constVersions[54], 1);

    const GfxViewport rightHalf = {320, 0, 320, 240};
    R_UpdateViewport(&source, &rightHalf);
    // The viewport is half the target each way, so the scale halves to 0.25. Its centre is (320 +
    // 160) / 640 = 0.75 across and 120 / 480 = 0.25 down, and clip x from -1 to 1 lands on 0.5 to
    // 1.
    ExpectConst(53, 0.25f, -0.25f, 0.0f, 1.0f);
    ExpectConst(54, 0.75f, 0.25f, 0.0f, 0.0f);
    EXPECT_EQ(source.constVersions[54], 2);
}

TEST_F(StateTest, SettingTheViewportRebuildsTheNextView)
{
    source.renderTargetWidth = 512;
    source.renderTargetHeight = 256;
    R_Set2D(&source);
    // R_Set2D raised the flag; lowering it here makes sure that the check below sees the viewport
    // call raise it.
    source.viewportIsDirty = false;
    R_SetViewportValues(&source, 1, 2, 3, 4);
    // Leaving the mode at 2-D would make the next R_Set2D return early and keep matrices built for
    // the old viewport.
    EXPECT_EQ(source.viewMode, VIEW_MODE_NONE);
    EXPECT_TRUE(source.viewportIsDirty);
    EXPECT_EQ(source.sceneViewport.y, 2);
    EXPECT_EQ(source.sceneViewport.height, 4);
    R_SetFullViewport(&source);
    EXPECT_EQ(source.sceneViewport.x, 0);
    EXPECT_EQ(source.sceneViewport.width, 512);
    EXPECT_EQ(source.sceneViewport.height, 256);
}

TEST_F(StateTest, DeviceTakesOnlyAChangedViewport)
{
    GfxDevice device = {};
    GfxCmdBufState state = {};
    state.prim.device = &device;
    R_InitCmdBufState(&state);
    const GfxViewport viewport = {0, 0, 640, 480};
    R_SetViewport(&state, &viewport);
    EXPECT_EQ(state.viewport.width, 640);
    EXPECT_EQ(device.view.width, 640);
    // The device's copy is wiped while the state still remembers 640 by 480. The second call
    // compares against the state, so the wipe survives; code that changes the device's viewport
    // directly leaves that memory stale.
    device.view = {};
    R_SetViewport(&state, &viewport);
    EXPECT_EQ(device.view.width, 0) << "the same viewport again";
}

// What lies behind the state pointers is copied during the callback, so the later checks compare
// those pointers but never read through them.
struct CallRecord
{
    int calls = 0;
    const void* userData = nullptr;
    GfxCmdBufContext context = {};
    GfxCmdBufContext prepass = {};
    GfxDevice* device = nullptr;
    GfxDevice* prepassDevice = nullptr;
    unsigned int bits0 = 0;
    GfxViewMode mode = VIEW_MODE_NONE;
};
// The callback is a plain function and its user data is const, so the record is a global. It is
// cleared before each draw call because the call count adds up.
CallRecord g_call;

void RecordCall(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepass)
{
    ++g_call.calls;
    g_call.userData = userData;
    g_call.context = context;
    g_call.prepass = prepass;
    g_call.device = context.state->prim.device;
    // Without a prepass buffer the state pointer is null and must not be followed.
    g_call.prepassDevice = prepass.state ? prepass.state->prim.device : nullptr;
    g_call.bits0 = context.state->activeStateBits[0];
    g_call.mode = context.source->viewMode;
}

TEST_F(StateTest, DrawCallRunsTheCallbackOnFreshStatesOfTheBuffersDevices)
{
    GfxViewInfo* viewInfo = new GfxViewInfo();
    viewInfo->sceneDef = scene;
    GfxDevice device = {}, prepassDevice = {};
    GfxCmdBuf cmdBuf = {&device};
    GfxCmdBuf prepassCmdBuf = {&prepassDevice};

    g_call = {};
    R_DrawCall(RecordCall, viewInfo, &source, viewInfo, nullptr, &view, &cmdBuf, nullptr);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.userData, viewInfo);
    EXPECT_EQ(g_call.context.source, &source);
    EXPECT_EQ(g_call.device, &device);
    // The same default bits as after a plain reset: the state was initialised before the callback
    // ran.
    EXPECT_EQ(g_call.bits0, 0x18004800u);
    EXPECT_EQ(g_call.mode, VIEW_MODE_3D);
    EXPECT_EQ(g_call.prepass.source, nullptr);
    EXPECT_EQ(g_call.prepass.state, nullptr);
    EXPECT_EQ(source.viewParms3D, &view);

    g_call = {};
    R_DrawCall(RecordCall, viewInfo, &source, viewInfo, nullptr, &view, &cmdBuf, &prepassCmdBuf);
    // The prepass shares the source, and so the view and constants, but has its own GPU state
    // bound to the prepass buffer's device.
    EXPECT_EQ(g_call.prepass.source, &source);
    EXPECT_NE(g_call.prepass.state, g_call.context.state);
    EXPECT_EQ(g_call.prepassDevice, &prepassDevice);
    delete viewInfo;
}
} // namespace
