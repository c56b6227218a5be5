// Golden images of the full-screen effects over one fixed, colourful 2-D frame drawn through the back end
// and rasterised by the host: desaturation grey, tinted and brightening, sickness at fixed times, both
// together from their one grey copy, and the two shell-shock blends over the empty saved screen; each the
// same pixels whatever the C library's maths (the suite runs once more with its variants for the oldest
// processors). Also: a frame of the screen commands and both effects, rasterised, takes no heap.
#include "tests/render_back/rb_pass_fixture.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "host/gx/gx_raster.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_postfx.h"
#include "render_back/rb_tech_unlit.h"
#include "support/backend_data.h"
#include "support/golden_image.h"
#include "support/heap_count.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using namespace rbtest;

const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/";

constexpr int FRAME_WIDTH = GX_HOST_EFB_WIDTH;
constexpr int FRAME_HEIGHT = GX_HOST_EFB_HEIGHT;

// The post-effect target at the frame's size, as start-up makes it: an I8 image the grey copy fills. The
// test memory is too small for it, so it has memory of its own the pipe sees.
alignas(32) uint8_t g_postEffectPixels[FRAME_WIDTH * FRAME_HEIGHT];

// Where the fixture's two textures lie in the test memory.
constexpr uint32_t PICTURE_OFFSET = 0x8000;
constexpr uint32_t WHITE_OFFSET = 0x9000;
constexpr int PICTURE_SIZE = 8;
constexpr int WHITE_SIZE = 4;

// Red, orange, yellow, green, cyan, blue, violet, magenta: the picture's columns and the frame's blocks.
constexpr uint8_t kHues[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                 {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
// The fixed frame's rows of hue blocks above its colour bars, and its draws in all.
constexpr int BLOCK_ROWS = 5;
constexpr unsigned int FIXED_FRAME_DRAWS = BLOCK_ROWS * 8 + 8 + 4;

// The sample disc's 2-D technique set: its state words (colour written and blended by the source's alpha,
// both faces, no alpha or depth test) and its technique, map 0 times the vertex colour. The shell-shock
// materials are of that set with the white image as their colour map.
constexpr GfxStateBits kDisc2DBits = {{0x09654965, 0x2}};

// One RGBA8 texel of a 4 × 4-tiled image `size` texels wide.
void PutRgba8(uint8_t* texels, int size, int x, int y, const uint8_t rgba[4])
{
    uint8_t* tile = texels + (y / 4 * (size / 4) + x / 4) * 64;
    const int i = (y % 4 * 4 + x % 4) * 2;
    tile[i] = rgba[3];
    tile[i + 1] = rgba[0];
    tile[32 + i] = rgba[1];
    tile[32 + i + 1] = rgba[2];
}

class RasterGoldenFxTest : public PassTest
{
  protected:
    // White, in the vertex colour: both shell-shock blends and a square of the frame.
    Material plain = {};
    // The vertex colour alone: the frame's blocks and bars.
    Material flat = {};
    MaterialTextureDef plainTexture = {};
    Material* savedBlurred = nullptr;
    Material* savedFlashed = nullptr;
    GfxRenderTarget savedPostEffect{};
    GfxRenderTarget savedScreenTarget{};
    float savedClearProj[7] = {};

    void SetUp() override
    {
        PassTest::SetUp();
        vrxTevResetForTest();
        // The frames are the evidence here, not the pipe's log.
        GXHostSetRecording(0);
        GXHostRasterEnable(true);
        Q_srand(1);
        memset(s_overlays, 0, sizeof(s_overlays));
        s_sicknessWasEnabled = false;
        s_sicknessStartTime = 0.0f;
        g_fogObjectDisable = 0;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));

        technique.matSetup = nullptr;
        technique.objSetup = &tech2d<0>::ObjSetup;
        stateBits[3] = kDisc2DBits;
        material.stateBitsEntry[TECH] = 3;
        UsePicture();
        plain = material;
        plain.info.name = "shellshock";
        UseWhite();
        flat = material;
        flat.info.name = "flat";
        flat.textureCount = 0;
        flat.textureTable = nullptr;

        savedBlurred = rgm.shellShockBlurredMaterial;
        savedFlashed = rgm.shellShockFlashedMaterial;
        rgm.shellShockBlurredMaterial = &plain;
        rgm.shellShockFlashedMaterial = &plain;
        // Start-up gives the saved screen no image: the grab does nothing.
        savedScreenTarget = gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN];
        gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN] = {};
        UsePostEffectTarget();

        StartTwoD();
        UseClear();
        device.depthTestEnable = true;
        device.depthTestFunction = GX_LEQUAL;
        device.depthWriteEnable = true;
        // The whole frame, as the screen commands leave it.
        VGX::vrxSetViewport(0, 0, float(FRAME_WIDTH), float(FRAME_HEIGHT), 0, 1);
        VGX::vrxSetScissor(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        GPCache.Flush();
        GXFlush();
    }
    void TearDown() override
    {
        rgm.shellShockBlurredMaterial = savedBlurred;
        rgm.shellShockFlashedMaterial = savedFlashed;
        gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN] = savedScreenTarget;
        gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0] = savedPostEffect;
        memcpy(ClearProj, savedClearProj, sizeof(savedClearProj));
        memset(s_overlays, 0, sizeof(s_overlays));
        s_sicknessWasEnabled = false;
        s_sicknessStartTime = 0.0f;
        g_fogObjectDisable = 0;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        isDrawing2D = false;
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // An 8 × 8 picture of the eight hues, one a column, darker row by row, so that greying shows each
    // hue's own brightness.
    void UsePicture()
    {
        UseTextures({1});
        uint8_t* texels = memory.data() + PICTURE_OFFSET;
        for (int y = 0; y < PICTURE_SIZE; ++y)
            for (int x = 0; x < PICTURE_SIZE; ++x)
            {
                const int scale = 256 - 20 * y;
                const uint8_t rgba[4] = {uint8_t(kHues[x][0] * scale >> 8), uint8_t(kHues[x][1] * scale >> 8),
                                         uint8_t(kHues[x][2] * scale >> 8), 255};
                PutRgba8(texels, PICTURE_SIZE, x, y, rgba);
            }
        SetImage(images[0], texels, PICTURE_SIZE, GX_TF_RGBA8);
    }
    // The white image of the disc's shell-shock materials.
    void UseWhite()
    {
        uint8_t* texels = memory.data() + WHITE_OFFSET;
        static constexpr uint8_t white[4] = {255, 255, 255, 255};
        for (int y = 0; y < WHITE_SIZE; ++y)
            for (int x = 0; x < WHITE_SIZE; ++x)
                PutRgba8(texels, WHITE_SIZE, x, y, white);
        SetImage(images[1], texels, WHITE_SIZE, GX_TF_RGBA8);
        plainTexture = textures[0];
        plainTexture.u.image = &images[1];
        plain.textureCount = 1;
        plain.textureTable = &plainTexture;
    }
    void UsePostEffectTarget()
    {
        GXHostRegisterGpuRange(g_postEffectPixels, sizeof(g_postEffectPixels), "post-effect target");
        memset(g_postEffectPixels, 0, sizeof(g_postEffectPixels));
        GfxImage& image = images[2];
        image.texture.Width = FRAME_WIDTH;
        image.texture.Height = FRAME_HEIGHT;
        image.texture.Levels = 1;
        image.texture.Data = g_postEffectPixels;
        GXInitTexObj(&image.texture.texObj, g_postEffectPixels, FRAME_WIDTH, FRAME_HEIGHT, GX_TF_I8, GX_CLAMP,
                     GX_CLAMP, 0);
        savedPostEffect = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
        gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0] = {
            &image, {g_postEffectPixels, nullptr}, FRAME_WIDTH, FRAME_HEIGHT};
    }
    // What the video start-up leaves for the clear: its orthographic projection of the unit square over
    // the target and its identity position matrix.
    void UseClear()
    {
        memcpy(savedClearProj, ClearProj, sizeof(savedClearProj));
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, VRX_CLEAR_MTX);
        const float ortho[7] = {float(GX_ORTHOGRAPHIC), 2, -1, -2, 1, -1e-8f, -1};
        memcpy(ClearProj, ortho, sizeof(ortho));
    }
    static void SetImage(GfxImage& image, uint8_t* texels, int size, uint32_t format)
    {
        image.texture.Width = uint16_t(size);
        image.texture.Height = uint16_t(size);
        image.texture.Levels = 1;
        image.texture.Data = texels;
        GXInitTexObj(&image.texture.texObj, texels, uint16_t(size), uint16_t(size), GXTexFmt(format),
                     GX_REPEAT, GX_REPEAT, 0);
    }

    // The fixed frame: flat blocks of the picture's hues, darker row by row, over the top of the screen;
    // eight colour bars along its foot; the picture at twenty times its size, and again turned by 30
    // degrees; a white square in a dark one.
    void DrawFixedFrame()
    {
        static constexpr unsigned int bars[8] = {0xFFFFFFFF, 0xFFFF00FF, 0x00FFFFFF, 0x00FF00FF,
                                                 0xFF00FFFF, 0xFF0000FF, 0x0000FFFF, 0x000000FF};
        for (int row = 0; row < BLOCK_ROWS; ++row)
            for (int column = 0; column < 8; ++column)
            {
                const unsigned int scale = 256u - 40u * unsigned(row);
                const uint8_t* hue = kHues[column];
                const unsigned int color = (hue[0] * scale >> 8) << 24 | (hue[1] * scale >> 8) << 16 |
                                           (hue[2] * scale >> 8) << 8 | 0xFF;
                RB_DrawStretchPic(&flat, float(80 * column), float(80 * row), 80, 80, 0, 0, 1, 1, color,
                                  GFX_PRIM_STATS_CODE);
            }
        for (int i = 0; i < 8; ++i)
            RB_DrawStretchPic(&flat, float(80 * i), 400, 80, 80, 0, 0, 1, 1, bars[i], GFX_PRIM_STATS_CODE);
        RB_DrawStretchPic(&material, 40, 40, 160, 160, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
        RB_DrawStretchPicRotate(&material, 400, 60, 200, 150, 0, 0, 1, 1, 0.5f, 0.8660254f, 0xFFFFFFFF,
                                GFX_PRIM_STATS_CODE);
        RB_DrawStretchPic(&flat, 250, 250, 100, 100, 0, 0, 1, 1, 0x202020FF, GFX_PRIM_STATS_CODE);
        RB_DrawStretchPic(&plain, 275, 275, 50, 50, 0, 0, 1, 1, 0xFFFFFFFF, GFX_PRIM_STATS_CODE);
    }
    // One run of the post effects at a game time in seconds, as the scene passes call them: the GPU state
    // reset after them, since the effects set the pipe's blend behind its state words.
    static void PostEffects(float gameTime)
    {
        gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_GAMETIME][3] = gameTime;
        RB_ProcessPostEffects(nullptr);
        R_InitCmdBufState(&gfxCmdBufState);
    }
    static void Run(const CommandListWriter& list) { RB_ExecuteRenderCommandsLoop(list.Start()); }

    // The frame as a display copy takes it.
    const GXHostFrameImage& Capture()
    {
        VGX::vrxSetDispCopySrc(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        VGX::vrxCopyDisp(memory.data(), 0);
        GPCache.Flush();
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        return GXHostLastFrameImage();
    }
};

// The frame every effect below starts from.
TEST_F(RasterGoldenFxTest, TheFixedFrame)
{
    DrawFixedFrame();
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "fx_frame.png", Capture()));
}

struct DesaturationCase
{
    const char* golden;
    float strength;
    float tint[3];
    bool brighten;
};

TEST_F(RasterGoldenFxTest, DesaturationOverTheFixedFrame)
{
    const DesaturationCase cases[] = {
        // The grey copy over all of the frame.
        {"fx_desaturation_grey.png", 1.0f, {1.0f, 1.0f, 1.0f}, false},
        // Half the frame's own colour, half its grey copy times orange.
        {"fx_desaturation_tinted.png", 0.5f, {1.0f, 0.5f, 0.0f}, false},
        // Half the grey copy added to the frame.
        {"fx_desaturation_brighten.png", 0.5f, {1.0f, 1.0f, 1.0f}, true},
    };
    for (const DesaturationCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        GXHostRasterEnable(true);
        Dvar_SetFloat(r_wiiDesaturation, c.strength);
        Dvar_SetVec3(r_wiiDesaturationTint, c.tint[0], c.tint[1], c.tint[2]);
        Dvar_SetBool(r_wiiDesaturationBrighten, c.brighten);
        DrawFixedFrame();
        PostEffects(100.0f);
        EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + c.golden, Capture()));
    }
}

struct SicknessCase
{
    const char* golden;
    float strength;
    float desaturation;
    float gameTime; // of the frame taken; sickness began at 100
};

// The effects over the fixed frame at sickness's start at 100 s and at the frame taken; the overlays draw
// from the engine's generator seeded at 1.
TEST_F(RasterGoldenFxTest, SicknessOverTheFixedFrame)
{
    const SicknessCase cases[] = {
        // At full strength, its overlays a quarter faded in 0.25 s after the start.
        {"fx_sickness_fading_in.png", 1.0f, 0.0f, 100.25f},
        // Every overlay at full strength, 1.5 s in.
        {"fx_sickness.png", 0.5f, 0.0f, 101.5f},
        // Both effects from the one grey copy: the overlays darken the desaturated frame by the copy of the
        // frame as it was before.
        {"fx_sickness_desaturated.png", 0.5f, 1.0f, 101.5f},
    };
    for (const SicknessCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        Q_srand(1);
        // The frame that starts the sickness draws its overlays transparent: it is not looked at, so not
        // rasterised.
        GXHostRasterEnable(false);
        Dvar_SetFloat(r_wiiSickness, 0.0f);
        Dvar_SetFloat(r_wiiDesaturation, 0.0f);
        PostEffects(99.0f); // a frame without sickness: the next one starts it
        Dvar_SetFloat(r_wiiSickness, c.strength);
        Dvar_SetFloat(r_wiiDesaturation, c.desaturation);
        DrawFixedFrame();
        PostEffects(100.0f);
        GPCache.Flush();
        GXFlush();
        GXHostRasterEnable(true);
        DrawFixedFrame();
        PostEffects(c.gameTime);
        EXPECT_EQ(s_sicknessStartTime, 100.0f);
        EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + c.golden, Capture()));
    }
}

// The blends draw the disc's shell-shock material, its white image times the blend's colour, over the
// frame; the saved screen they bind is empty and that material does not read it.
TEST_F(RasterGoldenFxTest, TheBlurredBlendOverTheFixedFrame)
{
    const struct
    {
        const char* golden;
        int elapsed; // milliseconds since the save, of a 1000 ms fade
    } cases[] = {
        {"fx_shock_blurred_start.png", 0}, // alpha byte 253: the frame all but white
        {"fx_shock_blurred.png", 250},     // 0.01 to the power 0.25: alpha byte 81
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        GXHostRasterEnable(true);
        CommandListWriter list;
        list.Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 0;
        list.End();
        DrawFixedFrame();
        gfxCmdBufSourceState.sceneDef.time = 5000;
        Run(list);

        list.Clear();
        auto* cmd = list.Add<GfxCmdBlendSavedScreenBlurred>(RC_BLEND_SAVED_SCREEN_BLURRED);
        *cmd = {cmd->header, 1000, 0.0f, 0.0f, 1.0f, 1.0f, 0};
        list.End();
        gfxCmdBufSourceState.sceneDef.time = 5000 + c.elapsed;
        Run(list);
        EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + c.golden, Capture()));
    }
}

TEST_F(RasterGoldenFxTest, TheFlashedBlendOverTheFixedFrame)
{
    const struct
    {
        const char* golden;
        float whiteout;
        float screengrab;
    } cases[] = {
        {"fx_shock_flashed_white.png", 1.0f, 0.5f}, // white at alpha 128
        {"fx_shock_flashed_grab.png", 0.0f, 0.75f}, // black at alpha 191: no white, the grab level darkens
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        GXHostRasterEnable(true);
        DrawFixedFrame();
        CommandListWriter list;
        auto* cmd = list.Add<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
        *cmd = {cmd->header, c.whiteout, c.screengrab, 0.0f, 0.0f, 1.0f, 1.0f};
        list.End();
        Run(list);
        EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + c.golden, Capture()));
    }
}

// The same frames, looked at for their heap only: a suite of its own, outside the golden images' second
// run under the baseline maths.
class RasterFxHeapTest : public RasterGoldenFxTest
{
};

// Frames of the fixed picture, every screen command, both effects and the display copy, all rasterised:
// after the first, nothing comes from the heap.
TEST_F(RasterFxHeapTest, ScreenCommandsAndEffectsTakeNoHeap)
{
    Dvar_SetFloat(r_wiiDesaturation, 0.5f);
    Dvar_SetFloat(r_wiiSickness, 0.5f);
    CommandListWriter clear;
    auto* clearCmd = clear.Add<GfxCmdClearScreen>(RC_CLEAR_SCREEN);
    clearCmd->whichToClear = GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH;
    clearCmd->depth = 1.0f;
    clear.End();
    CommandListWriter screen;
    screen.Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    auto* blurred = screen.Add<GfxCmdBlendSavedScreenBlurred>(RC_BLEND_SAVED_SCREEN_BLURRED);
    *blurred = {blurred->header, 1000, 0.0f, 0.0f, 1.0f, 1.0f, 1};
    auto* flashed = screen.Add<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
    *flashed = {flashed->header, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f};
    screen.Add<GfxCmdSetViewport>(RC_SET_VIEWPORT)->viewport = {0, 0, FRAME_WIDTH, FRAME_HEIGHT};
    screen.Add<GfxCmdProjectionSet>(RC_PROJECTION_SET)->projection = GFX_PROJECTION_2D;
    screen.Add<GfxCmdSetMaterialColor>(RC_SET_MATERIAL_COLOR);
    screen.End();
    auto frame = [&](int i)
    {
        Run(clear);
        DrawFixedFrame();
        gfxCmdBufSourceState.sceneDef.time = 1000 + 16 * i;
        Run(screen);
        PostEffects(100.0f + 0.25f * float(i));
        Capture();
    };
    frame(0);
    const uint32_t drawsBefore = GXHostRasterDrawCount();
    HeapCount_Start();
    for (int i = 1; i <= 2; ++i)
        frame(i);
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(GXHostRasterFrameCount(), 3u);
    // Every draw of a frame coloured: the clear, the fixed frame's, the two blends, desaturation and the
    // sickness triangles.
    EXPECT_EQ(GXHostRasterDrawCount() - drawsBefore, 2u * (1u + FIXED_FRAME_DRAWS + 2u + 2u));
}
} // namespace
