// The back end's start-up through the renderer's registration: the code-image table after a first and a
// second start-up, the two render targets that share one image, the pipe's first depth and alpha state,
// the debug font, and the world's code images.
#include "tests/render_back/rb_pipe_fixture.h"

#include "core/dvar_fixture.h"
#include "database/xasset.h"
#include "host/gx/gx_control.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_font.h"
#include "render/r_globals.h"
#include "render/r_image.h"
#include "render/r_init.h"
#include "render/r_world.h"
#include "render/render.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_init.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "support/gfx_defaults.h"
#include "vrx/vrx_gx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class RBInitTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        GfxDefaults_Load();
        memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        memset(&gfxCmdBufInput, 0, sizeof(gfxCmdBufInput));
    }

    void TearDown() override
    {
        R_Shutdown(0);
        memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }

    static void StartRenderer()
    {
        vidConfig_t out = {};
        R_BeginRegistration(&out);
    }
};

// The slots that render targets fill, with the one target that has an image by the second start-up.
constexpr int TARGET_SLOTS[] = {6, 7, 12, 13, 14, 15, 20};

TEST_F(RBInitTest, RenderTargetImagesReachTheirSlotsOnlyAtTheNextStartUp)
{
    StartRenderer();
    GfxImage* shared = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0].image;
    ASSERT_NE(shared, nullptr);
    for (int slot : TARGET_SLOTS)
        EXPECT_EQ(gfxCmdBufInput.codeImages[slot], nullptr) << slot;
    // The built-in images are made after the table too.
    EXPECT_NE(rgi.blackImage, nullptr);
    EXPECT_EQ(gfxCmdBufInput.codeImages[0], nullptr);

    R_Shutdown(0);
    StartRenderer();
    for (int slot : TARGET_SLOTS)
        EXPECT_EQ(gfxCmdBufInput.codeImages[slot], slot == 6 || slot == 14 ? shared : nullptr) << slot;
    EXPECT_EQ(gfxCmdBufInput.codeImages[0], rgi.blackImage);
    EXPECT_EQ(gfxCmdBufInput.codeImages[1], rgi.whiteImage);
    EXPECT_EQ(gfxCmdBufInput.codeImages[2], rgi.identityNormalMapImage);
}

TEST_F(RBInitTest, TheCodeImageTableGivesEverySlotItsSamplerAndName)
{
    gfxMetrics.shadowmapSamplerState = 0x5A;
    gfxCmdBufInput.codeImageSamplerStates[4] = 0x33;
    RB_InitCodeImages();
    struct Slot
    {
        int slot;
        unsigned char sampler;
        const char* name;
    };
    const Slot slots[] = {{0, 0x01, nullptr},
                          {3, 0xE2, nullptr},
                          {4, 0x33, nullptr}, // not the table's: kept
                          {6, 0x62, "shadowCookieSampler"},
                          {7, 0x5A, "shadowmapSamplerSun"},
                          {8, 0x5A, "shadowmapSamplerSpot"},
                          {9, 0x62, "feedbackSampler"},
                          {15, 0x62, "postEffect1"},
                          {16, 0x00, "sampler.sky"},
                          {17, 0x00, "attenuationSampler"},
                          {20, 0x61, nullptr},
                          {26, 0x62, "cinematicY"},
                          {29, 0x62, "cinematicA"},
                          {33, 0x0A, "terrainScorchTexture0"},
                          {37, 0x0A, "terrainScorchTexture4"}};
    for (const Slot& s : slots)
    {
        EXPECT_EQ(gfxCmdBufInput.codeImageSamplerStates[s.slot], s.sampler) << s.slot;
        if (s.name)
            EXPECT_STREQ(rg.codeImageNames[s.slot], s.name) << s.slot;
        else
            EXPECT_EQ(rg.codeImageNames[s.slot], nullptr) << s.slot;
    }
    gfxMetrics = GfxMetrics{};
}

TEST_F(RBInitTest, TheShadowCookieAndThePostEffectShareOneImageAndSurface)
{
    StartRenderer();
    const GfxRenderTarget& cookie = gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE];
    const GfxRenderTarget& post = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
    ASSERT_NE(post.image, nullptr);
    EXPECT_EQ(cookie.image, post.image);
    EXPECT_EQ(cookie.surface.color, post.surface.color);
    EXPECT_EQ(post.surface.color, post.image->pixels);
    EXPECT_EQ(post.surface.depthStencil, nullptr);
    EXPECT_STREQ(post.image->name, "$post_effect_0");
    EXPECT_EQ(post.image->width, 640);
    EXPECT_EQ(post.width, 640u);
    EXPECT_EQ(post.height, 480u);
    for (GfxRenderTargetId id : {R_RENDERTARGET_FRAME_BUFFER, R_RENDERTARGET_SCENE})
    {
        EXPECT_EQ(gfxRenderTargets[id].image, nullptr);
        EXPECT_EQ(gfxRenderTargets[id].surface.color, nullptr);
        EXPECT_EQ(gfxRenderTargets[id].width, 640u);
        EXPECT_EQ(gfxRenderTargets[id].height, 480u);
    }
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].image, nullptr);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].width, 0u);
}

TEST_F(RBInitTest, TheDebugFontIsTheSmallDevFont)
{
    StartRenderer();
    ASSERT_NE(backEnd.debugFont, nullptr);
    EXPECT_STRCASEEQ(backEnd.debugFont->fontName, "fonts/smalldevfont");
}

TEST_F(RBInitTest, AWorldWithoutASkyLeavesItsSlotEmptyWithItsSampler)
{
    GfxImage outdoor = {};
    GfxWorld world = {};
    world.outdoorImage = &outdoor;
    world.skySamplerState = 0x4C;
    GfxWorld* before = rgp.world;
    rgp.world = &world;
    gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_SKY] = &outdoor;
    RB_SetBspImages();
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_SKY], nullptr);
    EXPECT_EQ(gfxCmdBufInput.codeImageSamplerStates[TEXTURE_SRC_CODE_SKY], 0x4C);
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_OUTDOOR], &outdoor);
    rgp.world = before;
}
// The pipe's first state on the console's video as start-up brings it up.
class RBInitialStateTest : public DvarTestOn<rbtest::PipeTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<rbtest::PipeTest>::SetUp();
        R_RegisterDvars();
        R_InitWii();
    }

    // The depth-mode loads the GPU decoded, once flips let it past the start-up's hold (it runs a frame
    // behind).
    static std::vector<uint32_t> DepthModeLoads()
    {
        RB_EndFrame(2);
        RB_EndFrame(2);
        std::vector<uint32_t> loads;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_BP && c.address == 0x40)
                loads.push_back(c.value);
        return loads;
    }
};

// Depth test and writes on with GX_GEQUAL (the second, equal request stays in the register cache), then
// GX_LEQUAL; the GPU state's reset that ends the start-up then programs its default words whole: depth
// writes off, the test off, the function always. The device record follows the last.
TEST_F(RBInitialStateTest, TheDepthModeGoesFromGEqualToLEqualBeforeTheDefaultWords)
{
    gWiiDevice = GfxDevice{};
    RB_SetInitialState();
    EXPECT_EQ(gfxCmdBufState.prim.device, &gWiiDevice);
    EXPECT_EQ(gWiiDevice.viewportZO, 16777216.0f);
    EXPECT_EQ(gWiiDevice.alphaTestFunction, GX_ALWAYS);
    EXPECT_EQ(gWiiDevice.alphaTestRef, 0);
    EXPECT_EQ(gWiiDevice.depthTestFunction, GX_ALWAYS);
    EXPECT_FALSE(gWiiDevice.depthTestEnable);
    const uint32_t on = 1, write = 1u << 4;
    EXPECT_EQ(DepthModeLoads(),
              (std::vector<uint32_t>{on | GX_GEQUAL << 1 | write, on | GX_LEQUAL << 1 | write,
                                     on | GX_LEQUAL << 1, GX_LEQUAL << 1, GX_ALWAYS << 1}));
}
} // namespace
