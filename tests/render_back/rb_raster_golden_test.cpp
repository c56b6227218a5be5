// Golden images of the 2-D path drawn through the back end and rasterised by the host: stretch pictures
// plain, flipped both ways and rotated, and a full-screen coloured quad, each the same pixels whatever the
// C library's maths (the suite runs once more with its variants for the oldest processors).
#include "tests/render_back/rb_pass_fixture.h"

#include "host/gx/gx_raster.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_gx_state.h"
#include "support/golden_image.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace rbtest;

const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/";

// The texture of map 0 times the vertex colour.
bool TexturedObjSetup(const GfxCmdBufContext&, const GfxMatrix*, int)
{
    vrxBeginTevStage();
    vrxSelectTex(0, vrxSetTexCoordIdent(GX_TG_TEX0), VRX_COLOR0A0);
    vrxTevColorMul(VRX_TEVCHAN_TEX, VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxTevAlphaCopy(VRX_TEVCHAN_TEX, VRX_TEVCHAN_PREV);
    vrxEndTevStage();
    return true;
}

class RasterGoldenTest : public PassTest
{
  protected:
    static constexpr int TEX_SIZE = 8;

    void SetUp() override
    {
        PassTest::SetUp();
        vrxTevResetForTest();
        GXHostRasterEnable(true);
        technique.matSetup = nullptr;
        technique.objSetup = TexturedObjSetup;
        StartTwoD();
        UseTexture();
        // Blended by the source's alpha, no alpha test, no depth test.
        stateBits[3] = {
            {GFXS_BLEND_SRCALPHA | GFXS_BLEND_INVSRCALPHA << 4 | GFXS_BLENDOP_ADD << 8 | GFXS0_ATEST_DISABLE,
             GFXS1_DEPTHTEST_DISABLE}};
        material.stateBitsEntry[TECH] = 3;
        // The whole frame, as the screen commands leave it.
        VGX::vrxSetViewport(0, 0, 640, 480, 0, 1);
        VGX::vrxSetScissor(0, 0, 640, 480);
        GPCache.Flush();
        GXFlush();
    }
    void TearDown() override
    {
        isDrawing2D = false;
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // An 8 × 8 RGBA8 texture no flip or turn leaves alike: red grows to the right, green downwards, and the
    // top-left texel is white, the top-right one black.
    void UseTexture()
    {
        UseTextures({1});
        uint8_t* texels = memory.data() + 0x8000;
        for (int y = 0; y < TEX_SIZE; ++y)
            for (int x = 0; x < TEX_SIZE; ++x)
            {
                uint8_t r = uint8_t(32 * x + 16), g = uint8_t(32 * y + 16), b = 64;
                if (y == 0 && x == 0)
                    r = g = b = 255;
                if (y == 0 && x == TEX_SIZE - 1)
                    r = g = b = 0;
                uint8_t* tile = texels + (y / 4 * (TEX_SIZE / 4) + x / 4) * 64;
                const int i = (y % 4 * 4 + x % 4) * 2;
                tile[i] = 255;
                tile[i + 1] = r;
                tile[32 + i] = g;
                tile[32 + i + 1] = b;
            }
        GfxImage& image = images[0];
        image.texture.Width = TEX_SIZE;
        image.texture.Height = TEX_SIZE;
        image.texture.Levels = 1;
        image.texture.Data = texels;
        GXInitTexObj(&image.texture.texObj, texels, TEX_SIZE, TEX_SIZE, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, 0);
    }

    // The frame as a display copy takes it.
    const GXHostFrameImage& Frame()
    {
        VGX::vrxSetDispCopySrc(0, 0, 640, 480);
        VGX::vrxCopyDisp(memory.data(), 0);
        GPCache.Flush();
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        EXPECT_EQ(GXHostRasterFrameCount(), 1u);
        return GXHostLastFrameImage();
    }
};

TEST_F(RasterGoldenTest, StretchPicturesPlainFlippedAndRotated)
{
    RB_DrawStretchPic(&material, 20, 20, 96, 96, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    // Flipped by their texture rectangles, then by the flipping writer.
    RB_DrawStretchPic(&material, 140, 20, 96, 96, 1, 0, 0, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    RB_DrawStretchPic(&material, 260, 20, 96, 96, 0, 1, 1, 0, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    RB_DrawStretchPicFlipST(&material, 380, 20, 96, 96, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    // A colour over the texture, half of it repeated twice over; then turned by 30 and by 90 degrees.
    RB_DrawStretchPic(&material, 500, 20, 96, 96, 0, 0, 2, 2, 0xFF8040FF, GFX_PRIM_STATS_CODE);
    RB_DrawStretchPicRotate(&material, 120, 200, 128, 64, 0, 0, 1, 1, 0.5f, 0.8660254f, 0xFFFFFFFF,
                            GFX_PRIM_STATS_CODE);
    RB_DrawStretchPicRotate(&material, 420, 200, 128, 64, 0, 0, 1, 1, 1.0f, 0.0f, 0xFFFFFFFF,
                            GFX_PRIM_STATS_CODE);
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "stretch_pics.png", Frame()));
}

TEST_F(RasterGoldenTest, FullScreenColouredQuad)
{
    RB_DrawFullScreenColoredQuad(&material, 0, 0, 4, 3, 0x80C0FFFF);
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "full_screen_quad.png", Frame()));
}
} // namespace
