// A view's passes by the draw method, as the pipe and the back end's records see them: the none method
// drawing nothing and leaving the frame buffer as target, the standard path's white clear, fog type,
// cookies by their setting, forgotten light setting, emissive pass and end on the scene, the unlit methods'
// clear and lists, the scissor of those lists clamped to the device, every view set up in the closing pass
// with or without its own list, the colour debug tiles, the cloud area the unlit lists offset, and no heap
// taken.
#include "tests/render_back/rb_pass_fixture.h"

#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_light_grid.h"
#include "render/r_material.h"
#include "render/r_init.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_scene.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "support/backend_data.h"
#include "support/heap_count.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;

constexpr uint32_t XF_ADDR_MATERIAL0 = 0x100C; // the clear's colour
constexpr uint32_t BP_ADDR_ZMODE = 0x40;
constexpr uint32_t BP_ADDR_COPY_CONTROL = 0x52; // a copy out of the frame buffer
// The type is compared in place, without shifting it down. The mask covers bits 20 to 23 while the
// shifted type starts at bit 21, so a match also requires bit 20 to be clear.
constexpr uint32_t FOG_TYPE_MASK = 0xF00000;
constexpr uint32_t FOG_TYPE_EXP_BITS = GX_FOG_PERSP_EXP << 21;

// The two targets differ in width and height, so a test can tell from the recorded width alone
// which target was made current: 512 for the scene, 640 for the frame buffer.
constexpr unsigned int SCENE_WIDTH = 512;
constexpr unsigned int SCENE_HEIGHT = 256;
constexpr unsigned int FRAME_WIDTH = 640;
constexpr unsigned int FRAME_HEIGHT = 480;

// The device's viewport when the view is drawn.
constexpr GfxViewport DEVICE_VIEW = {10, 20, 300, 200};

bool SameViewport(const GfxViewport& a, const GfxViewport& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The scissor registers of a rectangle as the graphics library writes them.
uint32_t ScissorTopLeft(int x, int y)
{
    // Both coordinates are biased by 342, then packed with x from bit 12 up and y below it. The
    // device's corner (10, 20) becomes 352 << 12 | 362. The biased y must stay below 4096 or it
    // would run into x.
    return uint32_t(x + 342) << 12 | uint32_t(y + 342);
}
uint32_t ScissorBottomRight(int x, int y, int width, int height)
{
    // The corner is inclusive, hence the minus 1: x 10 with width 300 gives 10 + 342 + 299 = 651.
    // An empty rectangle therefore has its right edge one below its left: x 310 with width 0 gives
    // 651 against a left edge of 652.
    return uint32_t(x + 342 + width - 1) << 12 | uint32_t(y + 342 + height - 1);
}

// Gives a test one view at time 1500 in an issued frame and an empty command log. The back end
// keeps its state in globals, so what the set-up replaces is saved here and put back in TearDown.
// A test that changes a global not covered there has to restore it itself.
class SceneTest : public PassTest
{
  protected:
    // Holds the views and their command lists. Tests that add a view or a list issue the frame
    // again and point backEndData at the result before they draw.
    BackEndDataWriter frame;
    GfxViewInfo* view0 = nullptr;
    GfxRenderTarget savedScene{}, savedFrame{};
    GfxDevice savedWiiDevice{};
    GfxDrawMethod savedMethod{};
    Material* savedDebug[3] = {};
    int savedLightSetting = 0;

    void SetUp() override
    {
        PassTest::SetUp();
        // The register caches are reset before anything is written through them, so values left by
        // an earlier test can't be taken for ones this test wrote.
        vrxTevResetForTest();
        vrxPEResetForTest();
        // What the static-state reset leaves for a clear and for 2-D quads.
        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, VRX_CLEAR_MTX);
        // The first number is the projection type, 1 for orthographic; the rest are scale and
        // offset pairs for x, y and z. x from 0 to 1 goes to 2x - 1, so -1 to 1, and y goes to -2y
        // + 1, so 1 to -1: the unit square covers the target with y pointing down.
        const float ortho[7] = {1, 2, -1, -2, 1, -1e-8f, -1};
        memcpy(ClearProj, ortho, sizeof(ortho));

        savedScene = gfxRenderTargets[R_RENDERTARGET_SCENE];
        savedFrame = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
        gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {nullptr, nullptr}, SCENE_WIDTH, SCENE_HEIGHT};
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = {
            nullptr, {nullptr, nullptr}, FRAME_WIDTH, FRAME_HEIGHT};
        savedWiiDevice = gWiiDevice;
        gWiiDevice = GfxDevice{};
        // The same viewport goes into the global device and the fixture's own, because the tests
        // draw through either one: whole views use gWiiDevice, the callbacks called directly use
        // device.
        gWiiDevice.view = DEVICE_VIEW;
        device.view = DEVICE_VIEW;
        savedMethod = gfxDrawMethod;
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
        savedDebug[0] = rgm.frameColorDebugMaterial;
        savedDebug[1] = rgm.frameAlphaDebugMaterial;
        savedDebug[2] = rgm.colorChannelMixerMaterial;
        // One material serves the three debug slots, so the tile test checks places, texture
        // rectangles and colours, not which of the slots was drawn with.
        rgm.frameColorDebugMaterial = &material;
        rgm.frameAlphaDebugMaterial = &material;
        rgm.colorChannelMixerMaterial = &material;
        savedLightSetting = lastLightSettingIndex;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        // A lastTime of 0 is the mark that the post effects have not run; once they have, it holds
        // the view's time, 1500.
        sunFlareArray[0] = SunFlareDynamic{};
        g_fogSet = 0;
        g_fogBlendDisable = 0;
        g_fogObjectDisable = 0;
        isDrawing2D = false;
        // Nothing may be left waiting in the tessellator, or it could turn up as an extra draw in
        // tests that count draws exactly.
        tess.indexCount = 0;
        tess.vertexCount = 0;

        // The scene viewport fills the 512 x 256 scene target and the display viewport the 640 x
        // 480 frame buffer, so a check on the current viewport shows which of the two was used.
        view0 = AddView(1500, {0, 0, 512, 256}, {0, 0, 640, 480});
        backEndData = frame.Issue(3);
        // Comes last, so the commands of the set-up itself are not counted as draws, copies or
        // scissor offsets of the test.
        ClearLog();
    }
    void TearDown() override
    {
        gfxRenderTargets[R_RENDERTARGET_SCENE] = savedScene;
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = savedFrame;
        gWiiDevice = savedWiiDevice;
        gfxDrawMethod = savedMethod;
        rgm.frameColorDebugMaterial = savedDebug[0];
        rgm.frameAlphaDebugMaterial = savedDebug[1];
        rgm.colorChannelMixerMaterial = savedDebug[2];
        lastLightSettingIndex = savedLightSetting;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        sunFlareArray[0] = SunFlareDynamic{};
        g_fogSet = 0;
        g_fogBlendDisable = 0;
        g_fogObjectDisable = 0;
        isDrawing2D = false;
        tess.indexCount = 0;
        tess.vertexCount = 0;
        // The pointer came from the frame member, which is destroyed with the fixture, so it must
        // not outlive this test.
        backEndData = nullptr;
        vrxPEResetForTest();
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // The scissor starts equal to the scene viewport; tests about scissoring overwrite it. The
    // time is in milliseconds and is also stored in seconds, 1500 giving 1.5. Different times per
    // view let a test see whose scene definition was in use.
    GfxViewInfo* AddView(int time, GfxViewport sceneViewport, GfxViewport display)
    {
        GfxViewInfo* v = frame.AddView();
        v->viewParms = view;
        v->sceneDef = {time, float(time) / 1000.0f, {1.0f, 2.0f, 3.0f}};
        v->sceneViewport = sceneViewport;
        v->displayViewport = display;
        v->scissorViewport = sceneViewport;
        v->sunVisibility = 1.0f;
        return v;
    }
    static void ClearLog()
    {
        // Both flushes come before the clear: register writes still held in the cache or the FIFO
        // would otherwise reach the log afterwards and be counted against the next step.
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    // Reads the cached register rather than the pipe's, so no flush is needed first.
    static uint32_t FogType() { return GPCache.bpregcache[BP_FOG_C] & FOG_TYPE_MASK; }
    // The copies out of the frame buffer since the log was cleared.
    static int Copies()
    {
        GPCache.Flush();
        GXFlush();
        int copies = 0;
        // The kind is tested together with the address because an address has a meaning only
        // within its own register space. Each match adds 1, so the result counts copies and not
        // just whether there was one.
        for (const GXHostCommand& c : GXHostGetCommands())
            copies += c.kind == GX_HOST_KIND_BP && c.address == BP_ADDR_COPY_CONTROL;
        return copies;
    }
    static void ExpectScissor(const GfxViewport& r)
    {
        EXPECT_EQ(GPCache.bpregcache[BP_SCISSOR_TL], ScissorTopLeft(r.x, r.y));
        EXPECT_EQ(GPCache.bpregcache[BP_SCISSOR_BR], ScissorBottomRight(r.x, r.y, r.width, r.height));
    }
    // The scissor-offset commands that reached the pipe since the log was cleared.
    static int ScissorOffsets()
    {
        GPCache.Flush();
        GXFlush();
        int offsets = 0;
        // The offset is looked for as an operation logged by the host, not as a register write, so
        // the count stays right even when the offset set is the same as before.
        for (const GXHostCommand& c : GXHostGetCommands())
            offsets += c.kind == GX_HOST_KIND_HOST && c.format == GX_HOST_OP_SCISSOR_OFFSET;
        return offsets;
    }
};

TEST_F(SceneTest, TheNoneMethodDrawsNothingAndLeavesTheFrameBufferAsTarget)
{
    gfxDrawMethod.drawScene = GFX_DRAW_SCENE_NONE;
    frame.ViewList(0).Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    frame.ViewList(0).End();
    backEndData = frame.Issue(3);
    // -1 is a time no view has. Had the view's list run, its save-screen command would have
    // replaced it with the view's time, as the closing-pass tests show.
    rgp.savedScreenTimes[1] = -1;
    // Starts on the other target, so that finding the frame buffer afterwards proves it was set.
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;

    RB_Draw3DInternal(view0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_FRAME_BUFFER);
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, int(FRAME_WIDTH));
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetHeight, int(FRAME_HEIGHT));
    EXPECT_EQ(sunFlareArray[0].lastTime, 0) << "no post effects";

    // Nor is any view's own list run.
    RB_Draw3DCommon();
    EXPECT_EQ(rgp.savedScreenTimes[1], -1);
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_FRAME_BUFFER);
}

TEST_F(SceneTest, TheStandardPathClearsToWhiteAndEndsOnTheSceneAfterItsPasses)
{
    // These three values are deliberately wrong beforehand: the light setting must come back as
    // -1, the fog flag as 0 and the 1 x 1 scissor as the device's viewport, so a pass that was
    // skipped shows up.
    lastLightSettingIndex = 5;
    g_fogBlendDisable = 1;
    VGX::vrxSetScissor(0, 0, 1, 1);

    RB_Draw3DInternal(view0);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "the clear's quad alone";
    const GXHostState& clear = StateAt(draws[0]);
    EXPECT_EQ(clear.xf[XF_ADDR_MATERIAL0 - GX_HOST_XF_FIRST_REGISTER], 0xFFFFFFFFu);
    EXPECT_EQ(clear.bp[BP_ADDR_ZMODE] & 0x10, 0x10u) << "depth written";

    EXPECT_EQ(g_fogBlendDisable, 0);
    EXPECT_EQ(lastLightSettingIndex, -1);
    // The emissive pass leaves the scissor at the device's viewport.
    ExpectScissor(gWiiDevice.view); // the device viewport the lists left
    // The end of the scene and the post effects: the scene the target, in the view, the sun's fades run.
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, int(SCENE_WIDTH));
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetHeight, int(SCENE_HEIGHT));
    EXPECT_TRUE(SameViewport(gfxCmdBufSourceState.sceneViewport, view0->sceneViewport));
    EXPECT_EQ(gfxCmdBufSourceState.sceneDef.time, 1500);
    EXPECT_EQ(gfxCmdBufSourceState.viewParms3D, &view0->viewParms);
    EXPECT_EQ(gfxCmdBufSourceState.input.data, backEndData);
    EXPECT_EQ(view0->input.data, backEndData);
    EXPECT_EQ(sunFlareArray[0].lastTime, 1500);
    EXPECT_EQ(sunFlareArray[0].sunVisibilityAdjust, 1.0f);
}

// One row of the fog table: the setting, the two frame flags, and whether the exponential type is
// expected in the register.
struct FogCase
{
    const char* name;
    bool fog;
    unsigned char fogSet, objectDisable;
    bool typeOn;
};

TEST_F(SceneTest, TheStandardPathTurnsTheFramesFogOnOnlyWhenItIsSetAndAllowed)
{
    // The first row meets the three conditions, and each later row breaks exactly one of them, so
    // a failing row names the condition that is not honoured.
    const FogCase cases[] = {
        {"set and allowed", true, 1, 0, true},
        {"r_fog 0", false, 1, 0, false},
        {"the frame's fog not set", true, 0, 0, false},
        {"fog disabled for objects", true, 1, 1, false},
    };
    for (const FogCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetBool(r_fog, c.fog);
        g_fogSet = c.fogSet;
        g_fogObjectDisable = c.objectDisable;
        // The first case leaves the exponential type in the register. Without this reset the later
        // cases could read that stale value.
        VGX::SetFogType(GX_FOG_NONE);
        RB_Draw3DInternal(view0);
        EXPECT_EQ(FogType(), c.typeOn ? FOG_TYPE_EXP_BITS : 0u);
    }
}

TEST_F(SceneTest, ShadowCookiesAreCopiedOnlyWhenEnabledAndTheLitPassRunsEitherWay)
{
    // The draw surface is zeroed and goes with entry 0 of the sorted materials, so that entry
    // holds the fixture's material during the test. The checks in the loop are EXPECTs, which do
    // not leave the function, so the restore at the end is reached; an ASSERT there would skip it.
    static const GfxDrawSurf casters[1] = {};
    Material* savedMaterial = rgm.sortedMaterials[0];
    rgm.sortedMaterials[0] = &material;
    view0->shadowCookieInfo.casterInfo.drawSurfs = casters;
    view0->shadowCookieInfo.casterInfo.drawSurfCount = 1;
    view0->shadowCookieInfo.casterCount = 1;
    view0->shadowCookieInfo.mins[0] = view0->shadowCookieInfo.mins[1] = -64.0f;
    view0->shadowCookieInfo.maxs[0] = view0->shadowCookieInfo.maxs[1] = 64.0f;
    view0->shadowCookieInfo.maxs[2] = 32.0f;
    for (bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled);
        Dvar_SetBool(sc_enable, enabled);
        // The traces of the previous round are wiped, so the checks below speak for this round
        // alone. With one caster, the copy count is 1 when cookies are enabled and 0 when not.
        lastLightSettingIndex = 5;
        sunFlareArray[0].lastTime = 0;
        ClearLog();
        RB_Draw3DInternal(view0);
        EXPECT_EQ(Copies(), enabled ? 1 : 0);
        // Everything after the cookies ran.
        EXPECT_EQ(lastLightSettingIndex, -1);
        ExpectScissor(gWiiDevice.view); // the device viewport the lists left
        EXPECT_EQ(sunFlareArray[0].lastTime, 1500);
        EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
    }
    rgm.sortedMaterials[0] = savedMaterial;
}

TEST_F(SceneTest, TheUnlitMethodsClearToTheClearColourAndDrawNoFogOrPostEffects)
{
    for (GfxDrawSceneMethod method : {GFX_DRAW_SCENE_FULLBRIGHT, GFX_DRAW_SCENE_DEBUGSHADER})
    {
        SCOPED_TRACE(method);
        gfxDrawMethod.drawScene = method;
        Dvar_SetBool(r_fog, true);
        // Fog is set and allowed here, the very case in which the standard path turns it on, so a
        // type of 0 below comes from the method and not from the settings.
        g_fogSet = 1;
        VGX::SetFogType(GX_FOG_NONE);
        lastLightSettingIndex = 5;
        gfxCmdBufState.renderTargetId = R_RENDERTARGET_FRAME_BUFFER;
        ClearLog();

        RB_Draw3DInternal(view0);
        const std::vector<GXHostCommand> draws = Draws();
        // The one draw is the clear's quad. Its colour is packed as RGBA bytes: 0.5 x 255 = 127.5
        // rounds up to 0x80, 0.75 x 255 = 191.25 gives 0xBF, and 1 gives 0xFF.
        ASSERT_EQ(draws.size(), 1u);
        // "r_clearColor" (0.5, 0.75, 1, 1).
        EXPECT_EQ(StateAt(draws[0]).xf[XF_ADDR_MATERIAL0 - GX_HOST_XF_FIRST_REGISTER], 0x80BFFFFFu);
        EXPECT_EQ(FogType(), 0u);
        // The 5 put in above survives, unlike on the standard path, which leaves -1.
        EXPECT_EQ(lastLightSettingIndex, 5);
        EXPECT_EQ(sunFlareArray[0].lastTime, 0);
        EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
        EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, int(SCENE_WIDTH));
        EXPECT_TRUE(SameViewport(gfxCmdBufSourceState.sceneViewport, view0->sceneViewport));
        // Each list restores the device's scissor when it is done.
        ExpectScissor(gWiiDevice.view); // the device viewport the lists left
    }
}

struct ScissorCase
{
    const char* name;
    GfxViewport scissor;
    GfxViewport want;
};

TEST_F(SceneTest, TheViewsScissorIsClampedIntoTheDevicesViewport)
{
    // The device spans x 10 to 310 and y 20 to 220. In the third case x 5 to 45 becomes 10 to 45,
    // width 35, and y 100 to 500 becomes 100 to 220, height 120. In the last, the values are cut
    // to 16 bits before the clamp: 0x10000 + 50 counts as 50, whereas clamping first would have
    // given 310.
    const ScissorCase cases[] = {
        {"inside", {50, 60, 100, 80}, {50, 60, 100, 80}},
        {"wider and taller", {0, 0, 640, 480}, {10, 20, 300, 200}},
        {"over the left and bottom edges", {5, 100, 40, 400}, {10, 100, 35, 120}},
        {"wholly to the right: empty across", {400, 30, 50, 50}, {310, 30, 0, 50}},
        {"wholly below: empty down", {20, 300, 50, 50}, {20, 220, 50, 0}},
        {"values beyond 16 bits", {0x10000 + 50, 60, 0x20000 + 100, 80}, {50, 60, 100, 80}},
    };
    for (const ScissorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        view0->scissorViewport = c.scissor;
        // A non-zero offset is set first, so the zeros checked below show that setting the view's
        // scissor also clears the offset.
        GXSetScissorBoxOffset(4, 6);
        R_SetViewScissor(view0, &device);
        ExpectScissor(c.want);
        GPCache.Flush();
        GXFlush();
        EXPECT_EQ(GXHostGetState().scissorOffset[0], 0);
        EXPECT_EQ(GXHostGetState().scissorOffset[1], 0);
    }
}

// What an unlit list's callback was given.
struct Seen
{
    int calls;
    // Copied whole during the callback, so the test examines the state as it was at that moment,
    // whatever happens to the original after the call.
    GfxCmdBufSourceState source;
    GfxCmdBufState* state;
    const void* userData;
    bool prepassEmpty;
};
// The callback is a plain function and its user data is the view, so what it sees has to come back
// through this global. The test clears it before the draw call.
Seen s_seen;

void RecordCallback(const void* userData, GfxCmdBufContext context, GfxCmdBufContext prepassContext)
{
    ++s_seen.calls;
    s_seen.source = *context.source;
    s_seen.state = context.state;
    s_seen.userData = userData;
    s_seen.prepassEmpty = !prepassContext.source && !prepassContext.state;
}

TEST_F(SceneTest, AnUnlitListHasItsOwnCameraViewStateWithTheCloudAreaAroundTheEye)
{
    float area[4] = {500.0f, -300.0f, 2000.0f, 0.0f};
    R_SetCloudArea(area);
    GfxCmdBuf cmdBuf = {&gWiiDevice};
    s_seen = {};
    R_DrawFullbrightOrDebugShader(RecordCallback, view0, &view0->litInfo, &cmdBuf);
    ASSERT_EQ(s_seen.calls, 1);
    const GfxCmdBufSourceState& got = s_seen.source;
    EXPECT_EQ(s_seen.userData, view0);
    EXPECT_TRUE(s_seen.prepassEmpty);
    EXPECT_EQ(s_seen.state->prim.device, &gWiiDevice);
    EXPECT_EQ(got.cameraView, 1);
    EXPECT_EQ(got.renderTargetWidth, int(SCENE_WIDTH));
    EXPECT_TRUE(SameViewport(got.sceneViewport, view0->sceneViewport));
    EXPECT_EQ(got.viewParms3D, &view0->viewParms);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.input.consts[94][i], 0.0f) << i;
    // The eye at (100, -200, 50).
    const float cloud[4] = {400.0f, -100.0f, 2000.0f, 0.0f};
    // The eye is taken off the first two values only: 500 - 100 = 400 and -300 + 200 = -100. The
    // third stays 2000, not lowered by the eye's height of 50.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.input.consts[95][i], cloud[i]) << i;
    EXPECT_NE(got.constVersions[94], 0);
    EXPECT_NE(got.constVersions[95], 0);
    EXPECT_EQ(got.matrixVersions[MATRIX_FAMILY_MODEL_WORLD_TO_OBJECT], 1);
    float unset[4] = {};
    // The cloud area outlives the fixture's own restoring, so it is put back to zeros here for
    // later tests.
    R_SetCloudArea(unset);
}

struct CallbackCase
{
    const char* name;
    GfxDrawCallback callback;
    bool scissor;
};

TEST_F(SceneTest, EachUnlitListDrawsOnTheSceneAndAllButTheDebugDecalsUnderTheViewsScissor)
{
    const CallbackCase cases[] = {
        {"fullbright lit", R_DrawFullbrightLitCallback, true},
        {"fullbright decal", R_DrawFullbrightDecalCallback, true},
        {"fullbright emissive", R_DrawFullbrightEmissiveCallback, true},
        {"debug-shader lit", R_DrawDebugShaderLitCallback, true},
        {"debug-shader decal", R_DrawDebugShaderDecalCallback, false},
        {"debug-shader emissive", R_DrawDebugShaderEmissiveCallback, true},
    };
    // Lies wholly inside the device's viewport and differs from it, so drawing under it and
    // restoring the device's are two distinct states.
    view0->scissorViewport = {50, 60, 100, 80};
    for (const CallbackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxCmdBufState state = {};
        state.prim.device = &device;
        R_InitCmdBufState(&state);
        VGX::vrxSetScissor(0, 0, 1, 1);
        ClearLog();
        source.viewParms3D = &view0->viewParms; // as the draw call's beginning of the view leaves it
        c.callback(view0, {&source, &state}, {nullptr, nullptr});
        EXPECT_EQ(state.renderTargetId, R_RENDERTARGET_SCENE);
        // By the time the callback returns, the scissor register holds the device's rectangle
        // again, so the view's scissor can't be read from it. Setting that scissor also sets the
        // offset, and the one offset command in the log is the trace it leaves.
        EXPECT_EQ(ScissorOffsets(), c.scissor ? 1 : 0);
        if (c.scissor)
            ExpectScissor(device.view); // the device viewport the lists left
    }
}

TEST_F(SceneTest, TheEmissiveListSetsItsConstantOnceAndLeavesTheDevicesScissor)
{
    GfxCmdBufState state = {};
    state.prim.device = &device;
    R_InitCmdBufState(&state);
    float* c = source.input.consts[77];
    // Written straight into the array, without a new version, so that the callback's (0, 0, 1, 1)
    // is a real change and raises the version by exactly 1. The second call finds equal values and
    // must leave the version alone.
    c[0] = 1.0f;
    const unsigned short version = source.constVersions[77];
    VGX::vrxSetScissor(0, 0, 1, 1);
    source.viewParms3D = &view0->viewParms; // as the draw call's beginning of the view leaves it
    R_DrawEmissiveCallback(view0, {&source, &state}, {nullptr, nullptr});
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
    EXPECT_EQ(source.constVersions[77], version + 1);
    ExpectScissor(device.view); // the device viewport the lists left
    // Unchanged: no new version.
    R_DrawEmissiveCallback(view0, {&source, &state}, {nullptr, nullptr});
    EXPECT_EQ(source.constVersions[77], version + 1);
}

TEST_F(SceneTest, TheClosingPassSetsUpEveryViewWithOrWithoutItsListAndEndsIn2DOverTheFrameBuffer)
{
    GfxViewInfo* view1 = AddView(2500, {0, 0, 256, 128}, {320, 0, 320, 240});
    frame.ViewList(1).Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    frame.ViewList(1).End();
    backEndData = frame.Issue(3);
    // The test needs one view without a list and one with; this makes sure the first really has
    // none.
    ASSERT_EQ(view0->cmds, nullptr);
    rgp.savedScreenTimes[1] = -1;
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
    // The closing pass points each view's inputs at the frame itself.
    view0->input.data = view1->input.data = nullptr;

    RB_Draw3DCommon();
    // The second view's list ran in its own view.
    EXPECT_EQ(rgp.savedScreenTimes[1], 2500);
    EXPECT_EQ(view0->input.data, backEndData);
    EXPECT_EQ(view1->input.data, backEndData);
    // Then the first view's display in 2-D, the GPU state reset last (the shared list's set-up names the
    // frame buffer again).
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_NONE);
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, int(FRAME_WIDTH));
    EXPECT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_2D);
    // The time is the first view's again, 1500, although the second view, at 2500, was handled
    // after it.
    EXPECT_EQ(gfxCmdBufSourceState.sceneDef.time, 1500);
    EXPECT_TRUE(SameViewport(gfxCmdBufSourceState.sceneViewport, view0->displayViewport));
}

TEST_F(SceneTest, TheUnlitMethodsCloseEveryViewOnTheScene)
{
    for (GfxDrawSceneMethod method : {GFX_DRAW_SCENE_FULLBRIGHT, GFX_DRAW_SCENE_DEBUGSHADER})
    {
        SCOPED_TRACE(method);
        gfxDrawMethod.drawScene = method;
        // The previous round has already ended this list, so it is emptied before the command is
        // added again.
        frame.ViewList(0).Clear();
        frame.ViewList(0).Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 2;
        frame.ViewList(0).End();
        backEndData = frame.Issue(3);
        rgp.savedScreenTimes[2] = -1;
        gfxCmdBufState.renderTargetId = R_RENDERTARGET_FRAME_BUFFER;
        RB_Draw3DCommon();
        EXPECT_EQ(rgp.savedScreenTimes[2], 1500);
        EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
        EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, int(SCENE_WIDTH));
        EXPECT_NE(gfxCmdBufSourceState.viewMode, VIEW_MODE_2D);
        EXPECT_TRUE(SameViewport(gfxCmdBufSourceState.sceneViewport, view0->displayViewport));
    }
}

TEST_F(SceneTest, NoMethodTakesHeapForAViewOrItsClosingPass)
{
    frame.ViewList(0).Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    frame.ViewList(0).End();
    backEndData = frame.Issue(3);
    // Turns the debug tiles on, so their drawing is covered by the count on the standard path.
    Dvar_SetInt(r_showFbColorDebug, 1);
    for (GfxDrawSceneMethod method : {GFX_DRAW_SCENE_NONE, GFX_DRAW_SCENE_FULLBRIGHT,
                                      GFX_DRAW_SCENE_DEBUGSHADER, GFX_DRAW_SCENE_STANDARD})
    {
        SCOPED_TRACE(method);
        gfxDrawMethod.drawScene = method;
        // Counting starts after the trace message, the list and the setting are in place, since
        // those may take heap themselves; just the two draw calls lie between start and stop.
        HeapCount_Start();
        RB_Draw3DInternal(view0);
        RB_Draw3DCommon();
        EXPECT_EQ(HeapCount_Stop(), 0);
    }
}

TEST_F(SceneTest, AFrameWithoutViewsHasNoClosingPass)
{
    GfxBackEndData* data = frame.Issue(3);
    // Takes the view out of an issued frame by its count alone. Both values set below must then
    // survive the call, where a closing pass would have changed them.
    data->viewInfoCount = 0;
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
    gfxCmdBufSourceState.viewMode = VIEW_MODE_3D;
    RB_Draw3DCommon();
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_3D);
    data->viewInfoCount = 1;
}

struct Tile
{
    float x, y, w, h;
    float s0, t0, s1, t1;
    GXColor color;
};

TEST_F(SceneTest, TheColourDebugViewsDrawFourQuarterTilesInTheMiddleOfTheTarget)
{
    // A quarter of the target each way, 128 x 64, so the four tiles cover x 128 to 384 and y 64 to
    // 192.
    const float w = SCENE_WIDTH / 4.0f, h = SCENE_HEIGHT / 4.0f;
    const GXColor white = {255, 255, 255, 255};
    struct DebugCase
    {
        const char* name;
        int setting;
        std::vector<Tile> tiles;
    };
    // With setting 1 each tile shows the whole texture in its own colour. With setting 2 a tile's
    // texture rectangle is its own place on the target: the first starts at 128 / 512 = 0.25
    // across and 64 / 256 = 0.25 down.
    const DebugCase cases[] = {
        {"None", 0, {}},
        {"Screen",
         1,
         {{w, h, w, h, 0, 0, 1, 1, {255, 0, 0, 255}},
          {2 * w, h, w, h, 0, 0, 1, 1, {0, 255, 0, 255}},
          {w, 2 * h, w, h, 0, 0, 1, 1, {0, 0, 255, 255}},
          {2 * w, 2 * h, w, h, 0, 0, 1, 1, white}}},
        {"Feedback",
         2,
         {{w, h, w, h, 0.25f, 0.25f, 0.5f, 0.5f, white},
          {2 * w, h, w, h, 0.5f, 0.25f, 0.75f, 0.5f, white},
          {w, 2 * h, w, h, 0.25f, 0.5f, 0.5f, 0.75f, white},
          {2 * w, 2 * h, w, h, 0.5f, 0.5f, 0.75f, 0.75f, white}}},
    };
    for (const DebugCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetInt(r_showFbColorDebug, c.setting);
        ClearLog();
        RB_StandardPostEffects(view0);
        const std::vector<GXHostCommand> draws = Draws();
        // Also guards the loop below, which indexes the draws and the expected tiles together;
        // setting 0 expects no draws at all.
        ASSERT_EQ(draws.size(), c.tiles.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Tile& t = c.tiles[i];
            EXPECT_EQ(draws[i].opcode, QUAD_2D_DRAW_CMD);
            const std::span<const GXHostVertex> v = GXHostGetVertices(draws[i]);
            // Vertices 0 and 2 are opposite corners, so these two are enough to fix the rectangle
            // and its texture coordinates. The fractions are exact in binary, which allows
            // comparing floats for equality.
            ASSERT_EQ(v.size(), 4u);
            EXPECT_EQ(v[0].pos[0], t.x);
            EXPECT_EQ(v[0].pos[1], t.y);
            EXPECT_EQ(v[2].pos[0], t.x + t.w);
            EXPECT_EQ(v[2].pos[1], t.y + t.h);
            EXPECT_EQ(v[0].tex[0][0], t.s0);
            EXPECT_EQ(v[0].tex[0][1], t.t0);
            EXPECT_EQ(v[2].tex[0][0], t.s1);
            EXPECT_EQ(v[2].tex[0][1], t.t1);
            EXPECT_EQ(v[0].color[0].r, t.color.r);
            EXPECT_EQ(v[0].color[0].g, t.color.g);
            EXPECT_EQ(v[0].color[0].b, t.color.b);
            EXPECT_EQ(v[0].color[0].a, t.color.a);
        }
    }
    // The mixer's rows as the alpha tile left them: alpha into all three.
    for (int row = 30; row <= 32; ++row)
    {
        EXPECT_EQ(gfxCmdBufSourceState.input.consts[row][2], 0.0f);
        EXPECT_EQ(gfxCmdBufSourceState.input.consts[row][3], 1.0f);
    }
}
} // namespace
