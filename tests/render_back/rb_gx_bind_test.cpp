// Texture stages, the lightmap code image and the render target: the library's sampler words a byte
// gives, what a second bind of the same image sends, unbinding, the lightmap overrides, and the target
// change that unbinds its own image and sends nothing to the pipe.
#include "tests/render_back/rb_gx_state_fixture.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_image.h"
#include "render/r_world.h"
#include "render/render.h"

#include <gtest/gtest.h>

namespace
{
using namespace rbtest;

class GxBindTest : public GxStateTest
{
  protected:
    GfxImage images[3]{};
    GfxImage white{}, black{}, gray{};
    r_image_globals_t savedImages{};
    GfxWorld* savedWorld = nullptr;
    unsigned int savedMaps = 0;
    GfxRenderTarget savedTarget{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        savedImages = rgi;
        savedWorld = rgp.world;
        savedMaps = vidConfig.maxTextureMaps;
        savedTarget = gfxRenderTargets[R_RENDERTARGET_SCENE];
        rgi.whiteImage = &white;
        rgi.blackImage = &black;
        rgi.grayImage = &gray;
        vidConfig.maxTextureMaps = 8;
    }
    void TearDown() override
    {
        gfxRenderTargets[R_RENDERTARGET_SCENE] = savedTarget;
        vidConfig.maxTextureMaps = savedMaps;
        rgp.world = savedWorld;
        rgi = savedImages;
        GxStateTest::TearDown();
    }
};

struct SamplerCase
{
    unsigned char byte;
    bool forceNearest;
    unsigned char applied;
    uint8_t word; // wrap s 0-1, t 2-3 (1 repeat), 4-5 bilinear, 6-7 mip code
};

TEST_F(GxBindTest, ASamplerByteBecomesTheLibrarysSamplerWord)
{
    const SamplerCase cases[] = {
        {0x12, false, 0x12, 0xB5}, // bilinear, linear mip, repeat
        {0x12, true, 0x11, 0x85},  // forced to point
        {0x61, false, 0x61, 0x40}, // point, no mip, clamped: the nearest mip code
        {0xE1, false, 0xE1, 0x40}, // clamp r is ignored
        {0x62, false, 0x62, 0x70}, // the shadow cookie's
        {0x0A, false, 0x0A, 0x75}, // nearest mip
    };
    for (const SamplerCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "byte 0x" << std::hex << int(c.byte) << " forced " << c.forceNearest);
        TearDown();
        SetUp();
        source.forceFilterNearest = c.forceNearest;
        R_SetSampler(Context(), 2, c.byte, &images[0]);
        EXPECT_EQ(state.samplerState[2], c.applied);
        EXPECT_EQ(vrxTexSampler[2], c.word);
        EXPECT_EQ(state.samplerTexture[2], &images[0].texture);
        EXPECT_EQ(vrxTexMaps[2], &images[0].texture);
        EXPECT_EQ(vrxTexMapDirty, 1u << 2);
    }
}

TEST_F(GxBindTest, BindingTheSameImageAndByteTwiceSendsNothingTheSecondTime)
{
    R_SetSampler(Context(), 0, 0x12, &images[0]);
    vrxTexMapDirty = 0; // the stages were pushed
    R_SetSampler(Context(), 0, 0x12, &images[0]);
    EXPECT_EQ(vrxTexMapDirty, 0u);
    // Another image with the same byte reloads the map; the same image with another byte too.
    R_SetSampler(Context(), 0, 0x12, &images[1]);
    EXPECT_EQ(vrxTexMapDirty, 1u);
    vrxTexMapDirty = 0;
    R_SetSampler(Context(), 0, 0x62, &images[1]);
    EXPECT_EQ(vrxTexMapDirty, 1u);
    EXPECT_EQ(vrxTexSampler[0], 0x70);
}

TEST_F(GxBindTest, UnbindingAnImageDisablesEveryStageBelowTheConfiguredCountThatSamplesIt)
{
    R_SetSampler(Context(), 0, 0x12, &images[0]);
    R_SetSampler(Context(), 1, 0x12, &images[1]);
    R_SetSampler(Context(), 3, 0x62, &images[1]);
    R_SetSampler(Context(), 6, 0x12, &images[1]);
    vidConfig.maxTextureMaps = 4;
    R_UnbindImage(&state, &images[1]);
    EXPECT_EQ(state.samplerTexture[0], &images[0].texture);
    EXPECT_EQ(state.samplerTexture[1], nullptr);
    EXPECT_EQ(state.samplerTexture[3], nullptr);
    EXPECT_EQ(vrxTexMaps[3], nullptr);
    EXPECT_EQ(state.samplerTexture[6], &images[1].texture); // past the configured stages
    EXPECT_EQ(vrxTexMapDirty, 1u << 0 | 1u << 6);
    EXPECT_EQ(state.samplerState[3], 0x62); // a disabled stage keeps its byte
    // A count above the pipe's stages scans the eight it has.
    vidConfig.maxTextureMaps = 16;
    R_UnbindImage(&state, &images[1]);
    EXPECT_EQ(state.samplerTexture[6], nullptr);
}

TEST_F(GxBindTest, TheLightmapSlotFollowsTheIndexTheWorldAndTheOverride)
{
    GfxImage* lightmaps[2] = {&images[0], &images[1]};
    GfxWorld world{};
    world.lightmapCount = 2;
    world.lightmaps = lightmaps;
    GfxWorld unlit{};
    struct Case
    {
        GfxWorld* world;
        int setting; // r_lightMap: 0 Black, 1 Unchanged, 2 White, 3 Gray
        unsigned int index;
        GfxImage* image;
    } cases[] = {
        {&world, 1, 1, &images[1]}, {&world, 1, 31, nullptr}, {&unlit, 1, 0, &white},
        {&unlit, 3, 31, nullptr},   {&world, 3, 0, &gray},    {&world, 0, 1, &black},
        {&world, 2, 1, &white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "r_lightMap " << c.setting << " index " << c.index);
        rgp.world = c.world;
        Dvar_SetInt(r_lightMap, c.setting);
        source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = &images[2];
        R_SetLightmap(Context(), c.index);
        EXPECT_EQ(source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY], c.image);
    }
}

TEST_F(GxBindTest, TheOverrideImageOfEachSetting)
{
    const GfxImage* expected[4] = {&black, &gray, &white, &gray};
    for (int value = 0; value < 4; ++value)
    {
        Dvar_SetInt(r_colorMap, value);
        EXPECT_EQ(R_OverrideGrayscaleImage(r_colorMap), expected[value]) << value;
    }
}

TEST_F(GxBindTest, ANewRenderTargetUnbindsItsImageAndRebuildsTheViewButSendsNothing)
{
    gfxRenderTargets[R_RENDERTARGET_SCENE].image = &images[2];
    R_SetSampler(Context(), 1, 0x62, &images[2]);
    R_SetSampler(Context(), 2, 0x62, &images[0]);
    source.viewMode = VIEW_MODE_2D;
    Loads();
    R_SetRenderTarget(Context(), R_RENDERTARGET_SCENE);
    EXPECT_EQ(state.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_EQ(state.samplerTexture[1], nullptr);
    EXPECT_EQ(state.samplerTexture[2], &images[0].texture);
    EXPECT_EQ(source.viewMode, VIEW_MODE_NONE);
    EXPECT_TRUE(source.viewportIsDirty);
    EXPECT_EQ(Loads(), std::vector<Load>{});

    // The same target again changes nothing.
    source.viewMode = VIEW_MODE_2D;
    source.viewportIsDirty = false;
    R_SetRenderTarget(Context(), R_RENDERTARGET_SCENE);
    EXPECT_EQ(source.viewMode, VIEW_MODE_2D);
    EXPECT_FALSE(source.viewportIsDirty);

    // No target has no image to unbind.
    R_SetRenderTarget(Context(), R_RENDERTARGET_NONE);
    EXPECT_EQ(state.renderTargetId, R_RENDERTARGET_NONE);
    EXPECT_EQ(state.samplerTexture[2], &images[0].texture);
}
} // namespace
