// The shadow-cookie pass as the pipe decodes it: the caster view straight down onto the box with its
// orthographic projection and the lookup matrix across the box, the source state left in the caster view,
// the red-channel copy with its clear, the depth mode around the copy and the device's restored after it,
// the scissor over the scene; an empty caster list touching neither frame, cookie nor lookup matrix; and
// the lookup matrix loaded for the lit pass.
#include "tests/render_back/rb_pass_fixture.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_shadowcookie.h"

#include "host/gx/gx_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace rbtest;

// BP addresses: depth mode, pixel control, scissor, the copy's source, size, destination, clear colour and
// depth, and the texture copy control.
constexpr uint32_t BP_ADDR_ZMODE_REG = 0x40;
constexpr uint32_t BP_ADDR_PE_CONTROL_REG = 0x43;
constexpr uint32_t BP_ADDR_SCISSOR_TL = 0x20;
constexpr uint32_t BP_ADDR_SCISSOR_BR = 0x21;
constexpr uint32_t BP_ADDR_COPY_SRC_TL = 0x49;
constexpr uint32_t BP_ADDR_COPY_SRC_WH = 0x4A;
constexpr uint32_t BP_ADDR_COPY_DST = 0x4B;
constexpr uint32_t BP_ADDR_CLEAR_AR = 0x4F;
constexpr uint32_t BP_ADDR_CLEAR_GB = 0x50;
constexpr uint32_t BP_ADDR_CLEAR_Z = 0x51;
constexpr uint32_t BP_ADDR_COPY_CONTROL = 0x52;
constexpr uint32_t XF_ADDR_PROJECTION = 0x1020;
constexpr uint32_t XF_ADDR_PROJECTION_TYPE = 0x1026;
// The scissor registers count from 342.
constexpr uint32_t SCISSOR_ORIGIN = 342;

// The cookie of the tests: small enough for the test memory.
constexpr unsigned int COOKIE_WIDTH = 64;
constexpr unsigned int COOKIE_HEIGHT = 32;

uint32_t ZMode(bool enable, uint32_t func, bool update)
{
    return uint32_t(enable) | func << 1 | uint32_t(update) << 4;
}

class ShadowCookieTest : public PassTest
{
  protected:
    GfxRenderTarget savedScene{};
    GfxRenderTarget savedCookie{};
    GfxMatrix savedLookup{};
    std::unique_ptr<GfxViewInfo> view = std::make_unique<GfxViewInfo>();
    GfxDrawSurf casters[2] = {};
    Material* savedMaterial = nullptr;
    uint8_t* cookiePixels = nullptr;
    uint32_t cookieGpu = 0;

    void SetUp() override
    {
        PassTest::SetUp();
        savedScene = gfxRenderTargets[R_RENDERTARGET_SCENE];
        savedCookie = gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE];
        savedLookup = s_shadowLookupMatrix;

        // A copy's destination is a 32-byte-aligned GPU address.
        const uint32_t offset = 0x4000 + (32 - memoryGpu % 32) % 32;
        cookiePixels = memory.data() + offset;
        cookieGpu = memoryGpu + offset;
        memset(cookiePixels, 0xAB, 2 * COOKIE_WIDTH * COOKIE_HEIGHT);
        gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {nullptr, nullptr}, 640, 480};
        gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE] = {
            &images[0], {cookiePixels, nullptr}, COOKIE_WIDTH, COOKIE_HEIGHT};

        device.view = {0, 0, 640, 480};
        device.depthTestEnable = true;
        device.depthTestFunction = GX_LEQUAL;
        device.depthWriteEnable = false;
        VGX::vrxSetZMode(1, GX_LEQUAL, 0);

        view->input = input;
        view->sceneDef.viewOffset[0] = 5.0f;
        view->sceneDef.viewOffset[1] = 6.0f;
        view->sceneDef.viewOffset[2] = 7.0f;
        ShadowCookieInfo& cookie = view->shadowCookieInfo;
        const float mins[3] = {-64.0f, -64.0f, 0.0f};
        const float maxs[3] = {64.0f, 64.0f, 32.0f};
        memcpy(cookie.mins, mins, sizeof(mins));
        memcpy(cookie.maxs, maxs, sizeof(maxs));
        // Two casters of a material without a caster technique: the list walk declines their run, so the
        // pass is seen around a list that draws nothing.
        savedMaterial = rgm.sortedMaterials[0];
        rgm.sortedMaterials[0] = &material;
        cookie.casterInfo.drawSurfs = casters;
        cookie.casterInfo.drawSurfCount = 2;
        cookie.casterInfo.baseTechType = TECHNIQUE_SHADOWCOOKIE_CASTER;
        cookie.casterInfo.viewInfo = view.get();
        cookie.casterCount = 2;
        ClearLog();
    }
    void TearDown() override
    {
        GXHostRasterEnable(false);
        rgm.sortedMaterials[0] = savedMaterial;
        gfxRenderTargets[R_RENDERTARGET_SCENE] = savedScene;
        gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE] = savedCookie;
        s_shadowLookupMatrix = savedLookup;
        PassTest::TearDown();
    }

    static void ClearLog()
    {
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    static std::vector<GXHostCommand> LoggedBp()
    {
        GPCache.Flush();
        GXFlush();
        std::vector<GXHostCommand> out;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_BP)
                out.push_back(c);
        return out;
    }
    static float XfFloat(uint32_t address)
    {
        float f;
        memcpy(&f, &GXHostGetState().xf[address - GX_HOST_XF_FIRST_REGISTER], 4);
        return f;
    }
};

TEST_F(ShadowCookieTest, TheCasterViewLooksDownOntoTheBoxTopWithItsOrthographicProjection)
{
    GfxViewParms parms{};
    SetupCasterView(view->shadowCookieInfo.mins, view->shadowCookieInfo.maxs, &parms);
    EXPECT_EQ(parms.origin[0], 0.0f);
    EXPECT_EQ(parms.origin[1], 0.0f);
    EXPECT_EQ(parms.origin[2], 33.0f);
    EXPECT_EQ(parms.origin[3], 1.0f);
    EXPECT_EQ(parms.zNear, 1.0f);
    EXPECT_EQ(parms.depthHackNearClip, 1.0f);
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(memcmp(parms.axis[0], forward, sizeof(forward)), 0);

    GPCache.Flush();
    GXFlush();
    EXPECT_EQ(GXHostGetState().xf[XF_ADDR_PROJECTION_TYPE - GX_HOST_XF_FIRST_REGISTER], GX_ORTHOGRAPHIC);
    const float want[6] = {1.0f / 64, 0.0f, 1.0f / 64, 0.0f, -1.0f / 32, -33.0f / 32};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(XfFloat(XF_ADDR_PROJECTION + i), want[i]) << i;

    // The box's corners and middle: s and t across it from 0 to 1 at any height.
    struct Point
    {
        float world[3];
        float s, t;
    } points[] = {
        {{-64.0f, -64.0f, 0.0f}, 1.0f, 1.0f}, {{64.0f, 64.0f, 32.0f}, 0.0f, 0.0f},
        {{64.0f, -64.0f, 16.0f}, 0.0f, 1.0f}, {{-64.0f, 64.0f, 0.0f}, 1.0f, 0.0f},
        {{0.0f, 0.0f, 0.0f}, 0.5f, 0.5f},     {{32.0f, 0.0f, 8.0f}, 0.25f, 0.5f},
    };
    for (const Point& p : points)
    {
        SCOPED_TRACE(p.world[0]);
        const float in[4] = {p.world[0], p.world[1], p.world[2], 1.0f};
        float out[4];
        MatrixTransformVector44(in, s_shadowLookupMatrix.m, out);
        EXPECT_NEAR(out[0], p.s, 1e-6f);
        EXPECT_NEAR(out[1], p.t, 1e-6f);
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
    }
    // The caster view's projection puts the whole box inside the clip volume's x and y.
    const float corner[4] = {64.0f, -64.0f, 0.0f, 1.0f};
    float clip[4];
    MatrixTransformVector44(corner, parms.viewProjectionMatrix.m, clip);
    EXPECT_NEAR(clip[0], -1.0f, 1e-6f);
    EXPECT_NEAR(clip[1], -1.0f, 1e-6f);
}

TEST_F(ShadowCookieTest, TheCastersAreCopiedOutAsTheRedChannelAndTheFrameClearedForTheScene)
{
    Dvar_SetColor(r_clearColor, 0.2f, 0.4f, 0.6f, 1.0f);
    const unsigned char* clear = r_clearColor->current.color;
    RB_DrawShadowCookies(view.get());

    const std::vector<GXHostCommand> bp = LoggedBp();
    int copies = 0;
    uint32_t zModeAtCopy = 0, peControlAtCopy = 0;
    bool invalidatedAfterCopy = false;
    for (const GXHostCommand& c : GXHostGetCommands())
    {
        if (c.kind == GX_HOST_KIND_HOST && c.format == GX_HOST_OP_INVALIDATE_TEX_ALL && copies)
            invalidatedAfterCopy = true;
        if (c.kind != GX_HOST_KIND_BP || copies)
            continue;
        if (c.address == BP_ADDR_ZMODE_REG)
            zModeAtCopy = c.value;
        if (c.address == BP_ADDR_PE_CONTROL_REG)
            peControlAtCopy = c.value;
        copies += c.address == BP_ADDR_COPY_CONTROL;
    }
    ASSERT_EQ(copies, 1);
    EXPECT_EQ(zModeAtCopy, ZMode(true, GX_ALWAYS, true));
    EXPECT_EQ(peControlAtCopy >> 6 & 1, 0u) << "depth compared after texturing";
    EXPECT_TRUE(invalidatedAfterCopy);
    // The scene's scissor: the device viewport within the scene's full viewport.

    const GXHostState& now = GXHostGetState();
    EXPECT_EQ(now.bp[BP_ADDR_SCISSOR_TL], SCISSOR_ORIGIN << 12 | SCISSOR_ORIGIN);
    EXPECT_EQ(now.bp[BP_ADDR_SCISSOR_BR], (SCISSOR_ORIGIN + 639) << 12 | (SCISSOR_ORIGIN + 479));
    EXPECT_EQ(now.bp[BP_ADDR_COPY_SRC_TL], 0u);
    EXPECT_EQ(now.bp[BP_ADDR_COPY_SRC_WH], (COOKIE_WIDTH - 1) | (COOKIE_HEIGHT - 1) << 10);
    EXPECT_EQ(now.bp[BP_ADDR_COPY_DST], cookieGpu >> 5);
    const uint32_t control = now.bp[BP_ADDR_COPY_CONTROL];
    EXPECT_EQ((control >> 4 & 7) | (control >> 3 & 1) << 3, 8u) << "the red channel";
    EXPECT_EQ(control >> 15 & 1, 0u) << "not intensity";
    EXPECT_EQ(control >> 9 & 1, 0u) << "no mip maps";
    EXPECT_EQ(control >> 11 & 1, 1u) << "the frame is cleared";
    EXPECT_EQ(now.bp[BP_ADDR_CLEAR_AR], uint32_t(clear[3]) << 8 | clear[0]);
    EXPECT_EQ(now.bp[BP_ADDR_CLEAR_GB], uint32_t(clear[1]) << 8 | clear[2]);
    EXPECT_EQ(now.bp[BP_ADDR_CLEAR_Z], 0xFFFFFFu);
    // The device's depth mode as the reset GPU state left it.
    EXPECT_EQ(now.bp[BP_ADDR_ZMODE_REG],
              ZMode(device.depthTestEnable, device.depthTestFunction, device.depthWriteEnable));
    EXPECT_NE(now.bp[BP_ADDR_ZMODE_REG], ZMode(true, GX_ALWAYS, true));
    EXPECT_EQ(now.xf[XF_ADDR_PROJECTION_TYPE - GX_HOST_XF_FIRST_REGISTER], GX_ORTHOGRAPHIC);
    EXPECT_EQ(XfFloat(XF_ADDR_PROJECTION + 5), -33.0f / 32);
}

TEST_F(ShadowCookieTest, ThePassLeavesTheGlobalSourceStateInTheCasterView)
{
    RB_DrawShadowCookies(view.get());
    // Calls between the pass and a later look at the state, as the lit pass makes.
    GfxViewParms casterView{};
    const float otherMins[3] = {-8.0f, -8.0f, -8.0f};
    const float otherMaxs[3] = {8.0f, 8.0f, 8.0f};
    SetupCasterView(otherMins, otherMaxs, &casterView);
    SetupCasterView(view->shadowCookieInfo.mins, view->shadowCookieInfo.maxs, &casterView);

    const GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    ASSERT_NE(global.viewParms3D, nullptr);
    EXPECT_EQ(global.viewParms3D->origin[2], 33.0f);
    EXPECT_EQ(global.viewParms3D->zNear, 1.0f);
    EXPECT_EQ(global.viewParms.origin[2], 33.0f);
    EXPECT_EQ(global.eyeOffset[0], 0.0f);
    EXPECT_EQ(global.eyeOffset[2], 33.0f);
    EXPECT_EQ(global.skinnedPlacement.base.origin[0], 5.0f);
    EXPECT_EQ(global.skinnedPlacement.base.origin[2], 7.0f);
    EXPECT_EQ(global.cameraView, 0);
    // The view's translation moved with the eye, which is the view's own origin.
    GfxMatrix want = casterView.viewMatrix;
    want.m[3][0] = want.m[3][1] = want.m[3][2] = 0.0f;
    want.m[3][3] = 1.0f;
    ExpectMatrixEq(global.world2ViewMatrix.m, want.m);
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_EQ(global.renderTargetWidth, 640);
    const GfxViewport full = {0, 0, 640, 480};
    EXPECT_EQ(memcmp(&global.sceneViewport, &full, sizeof(full)), 0);
    EXPECT_EQ(memcmp(&gfxCmdBufState.viewport, &full, sizeof(full)), 0);
}

TEST_F(ShadowCookieTest, TheCookieHoldsTheFramesRedAndTheFrameTheClearColour)
{
    GXHostRasterEnable(true);
    // The frame's corner that the cookie copies, made (200, 10, 20) by the clear of a copy elsewhere.
    VGX::vrxSetCopyClear(GXColor{200, 10, 20, 255}, 0xFFFFFF);
    VGX::vrxSetTexCopySrc(0, 0, COOKIE_WIDTH, COOKIE_HEIGHT);
    VGX::vrxSetTexCopyDst(COOKIE_WIDTH, COOKIE_HEIGHT, GX_TF_I8, 0);
    VGX::vrxCopyTex(cookiePixels + 2 * COOKIE_WIDTH * COOKIE_HEIGHT, 1);
    Dvar_SetColor(r_clearColor, 0.2f, 0.4f, 0.6f, 1.0f);
    const unsigned char* clear = r_clearColor->current.color;
    RB_DrawShadowCookies(view.get());
    GPCache.Flush();
    GXFlush();
    // The casters draw nothing here: the cookie is the frame's red.
    for (unsigned int i = 0; i < COOKIE_WIDTH * COOKIE_HEIGHT; ++i)
        ASSERT_EQ(cookiePixels[i], 200) << i;
    EXPECT_EQ(cookiePixels[COOKIE_WIDTH * COOKIE_HEIGHT], 0xAB) << "nothing past the cookie";
    // The clear covers the copied rectangle: here the small cookie's, on the console the whole frame.
    for (const std::array<int, 2>& xy :
         {std::array<int, 2>{0, 0}, {int(COOKIE_WIDTH) - 1, int(COOKIE_HEIGHT) - 1}})
    {
        const GXColor c = GXHostEfbColor(xy[0], xy[1]);
        EXPECT_EQ(c.r, clear[0]);
        EXPECT_EQ(c.g, clear[1]);
        EXPECT_EQ(c.b, clear[2]);
    }
    EXPECT_EQ(GXHostEfbDepth(10, 10), 0xFFFFFFu);
}

TEST_F(ShadowCookieTest, AnEmptyCasterListLeavesFrameCookieAndLookupMatrixUntouched)
{
    GXHostRasterEnable(true);
    const GfxMatrix before = []
    {
        GfxMatrix m;
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = float(i) + 0.5f;
        return m;
    }();
    s_shadowLookupMatrix = before;
    view->shadowCookieInfo.casterInfo.drawSurfCount = 0;
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_FRAME_BUFFER;
    gfxCmdBufSourceState.cameraView = 1;
    RB_DrawShadowCookies(view.get());

    for (const GXHostCommand& c : LoggedBp())
    {
        EXPECT_NE(c.address, BP_ADDR_COPY_CONTROL) << "no copy";
        EXPECT_NE(c.address, BP_ADDR_CLEAR_AR);
    }
    EXPECT_EQ(cookiePixels[0], 0xAB);
    EXPECT_EQ(cookiePixels[COOKIE_WIDTH * COOKIE_HEIGHT - 1], 0xAB);
    const GXColor c = GXHostEfbColor(10, 10);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    ExpectMatrixEq(s_shadowLookupMatrix.m, before.m);
    // The states are re-initialised all the same.
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_NONE);
    EXPECT_EQ(gfxCmdBufSourceState.cameraView, 0);
    EXPECT_EQ(gfxCmdBufSourceState.viewParms3D, nullptr);
}

TEST_F(ShadowCookieTest, TheShadowParamsLoadTheCookiesLookupMatrix)
{
    RB_DrawShadowCookies(view.get());
    GfxCmdBufSourceState& lit = source;
    const unsigned short version = lit.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP];
    RB_SetShadowParams(&lit);
    EXPECT_EQ(lit.matrixVersions[MATRIX_FAMILY_SHADOW_LOOKUP], version + 1);
    ExpectMatrixEq(lit.shadowLookupMatrix.m, s_shadowLookupMatrix.m);
}
} // namespace
