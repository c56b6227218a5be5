// Movie frames on the pipe: the offset textures and the frame textures' sizes, the letterboxed placement
// of the frame, and the movie quad's texture stages, registers and vertices as the pipe decodes them, with
// the colour its stages give for Y, Cr and Cb.
#include "tests/vrx/vrx_fixture.h"

#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_image.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_state.h"
#include "support/gfx_defaults.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The expected width is the pitch divided by 8, rounded up to a power of two: 640 / 8 = 80 gives
// 128, while 512 / 8 = 64 is already one and stays. A pitch of 16 would give 2, but the table
// expects 4.
TEST(CinematicOffsetTextureTest, ItsWidthIsAPowerOfTwoFromAnEighthOfThePitch)
{
    const struct
    {
        uint32_t pitch;
        uint32_t width;
    } cases[] = {{640, 128}, {512, 64}, {320, 64}, {256, 32}, {16, 4}, {96, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(R_Cinematic_DeswizzleWidth(c.pitch), c.width) << c.pitch;
}

// The texture hunk over memory the pipe can read, and the frame textures of a movie of one size.
class CinematicPipeTest : public vrxtest::VrxTest
{
  protected:
    static constexpr uint32_t POOL_BYTES = CINEMATIC_TEXTURE_HUNK_SIZE;
    // Aligned to 32 bytes because the pipe addresses textures in 32-byte units. It is static, so
    // all tests of the fixture share the same storage, and the hunk reset in SetUp is what makes
    // its space available again.
    alignas(32) static inline uint8_t pool[POOL_BYTES];
    GfxImage black{};

    void SetUp() override
    {
        VrxTest::SetUp();
        vrxTevResetForTest();
        R_Cinematic_ResetForTest();
        GXHostRegisterGpuRange(pool, POOL_BYTES, "movie textures");
        CinematicHunk& hunk = cinematicGlob.textureSets[0].textureHunk;
        hunk.base = reinterpret_cast<uintptr_t>(pool);
        hunk.end = hunk.base + POOL_BYTES;
        R_Cinematic_HunkReset(&hunk);
        // A pointer to a member of the fixture, so TearDown has to clear it before the fixture
        // object goes away.
        rgi.blackImage = &black;
        ForgetBindings();
    }
    // The 2-D list starts on a freshly initialised GPU state: no stage bound.
    static void ForgetBindings()
    {
        GfxCmdBufState fresh{};
        // The whole state is replaced by a zeroed one except prim, which is carried over from the
        // current state.
        fresh.prim = gfxCmdBufState.prim;
        gfxCmdBufState = fresh;
    }
    void TearDown() override
    {
        rgi.blackImage = nullptr;
        ForgetBindings();
        R_Cinematic_ResetForTest();
        vrxTevResetForTest();
        VrxTest::TearDown();
    }

    // Frame buffers of the library's sizes for a picture of width × height.
    static bool MakeTextures(uint32_t width, uint32_t height)
    {
        // Both chroma planes are half the luma size in each direction, so width and height should
        // be even. The result is false when the hunk cannot hold the textures, and callers must
        // check it before they write to the planes.
        BINKFRAMEBUFFERS& b = cinematicGlob.binkTextureSet.bink_buffers;
        b.TotalFrames = 2;
        b.YABufferWidth = width;
        b.YABufferHeight = height;
        b.cRcBBufferWidth = width / 2;
        b.cRcBBufferHeight = height / 2;
        return R_Cinematic_InitBinkTextures();
    }

    // Every plane of frame 0 filled with one value, as the library writes them: row after row at the
    // pitch it was given.
    static void FillFrame(uint8_t y, uint8_t cr, uint8_t cb)
    {
        const BINKFRAMEBUFFERS& b = cinematicGlob.binkTextureSet.bink_buffers;
        const BINKFRAMEPLANESET& f = b.Frames[0];
        // The pitch times the height covers the whole plane. As all its bytes are equal, every
        // texel reads the same value whichever tile the offset textures lead to; colour tests can
        // therefore ignore the tile layout, which has its own test.
        memset(f.YPlane.Buffer, y, size_t(f.YPlane.BufferPitch) * b.YABufferHeight);
        memset(f.APlane.Buffer, 255, size_t(f.APlane.BufferPitch) * b.YABufferHeight);
        memset(f.cRPlane.Buffer, cr, size_t(f.cRPlane.BufferPitch) * b.cRcBBufferHeight);
        memset(f.cBPlane.Buffer, cb, size_t(f.cBPlane.BufferPitch) * b.cRcBBufferHeight);
    }

    // Puts the images where the movie draw looks for its textures. The pointers lead into
    // cinematicGlob, so MakeTextures has to run first, and the bindings are repeated before each
    // draw that depends on them.
    static void BindFrame0()
    {
        CinematicTextureSet& set = cinematicGlob.textureSets[0];
        GfxImage** images = gfxCmdBufInput.codeImages;
        images[TEXTURE_SRC_CODE_CINEMATIC_Y] = &set.imageY[0];
        images[TEXTURE_SRC_CODE_CINEMATIC_CR] = &set.imageCr[0];
        images[TEXTURE_SRC_CODE_CINEMATIC_CB] = &set.imageCb[0];
        images[TEXTURE_SRC_CODE_CINEMATIC_A] = &set.imageA[0];
        images[TEXTURE_SRC_CODE_CINEMATIC_YA_DESWIZZLE] = &set.imageYAdeswizzle;
        images[TEXTURE_SRC_CODE_CINEMATIC_CRCB_DESWIZZLE] = &set.imageCRcBdeswizzle;
    }

    // The one draw of the pipe's log since its last clear.
    static GXHostCommand Draw()
    {
        // Commands still waiting have to reach the pipe before its faults and its log are read.
        GXFlush();
        // The fault text is fetched under the condition, since the list has no first element when
        // nothing went wrong.
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
        EXPECT_EQ(draws.size(), 1u);
        // A fatal assertion cannot be used in a function that returns a value, so a missing draw
        // is recorded as a failure above and an empty command is returned instead of reading past
        // an empty vector.
        return draws.empty() ? GXHostCommand{} : draws.back();
    }
};

// Checks the size, format, alignment and pitch of each plane of both frames, and that the
// library's plane records point at the same memory as the images, so that a decoded frame lands
// directly in the textures.
TEST_F(CinematicPipeTest, TheFramePlanesAreI8TexturesOfTheTileRulesSizesInTheTextureHunk)
{
    const struct
    {
        uint32_t width, height;
        // At one byte a sample, 64 × 32 takes 2048 bytes and its 32 × 16 chroma plane 512. The
        // chroma of 48 × 16 is 24 × 8: 3 × 2 tiles of 32 bytes, 192 in all. These sizes are whole
        // numbers of tiles, so no padding enters the sums.
        uint32_t ySize, cSize; // I8 tiles of 8 × 4 samples, 32 bytes each
    } cases[] = {{64, 32, 2048, 512}, {48, 16, 768, 192}, {80, 48, 3840, 960}};
    for (const auto& c : cases)
    {
        // Each size starts from an empty hunk; otherwise the textures of the earlier cases would
        // use up its space.
        R_Cinematic_HunkReset(&cinematicGlob.textureSets[0].textureHunk);
        ASSERT_TRUE(MakeTextures(c.width, c.height)) << c.width;
        const CinematicTextureSet& set = cinematicGlob.textureSets[0];
        const BINKFRAMEBUFFERS& b = cinematicGlob.binkTextureSet.bink_buffers;
        for (int frame = 0; frame < 2; ++frame)
        {
            const GfxImage* planes[4] = {&set.imageY[frame], &set.imageA[frame], &set.imageCr[frame],
                                         &set.imageCb[frame]};
            const BINKPLANE* buffers[4] = {&b.Frames[frame].YPlane, &b.Frames[frame].APlane,
                                           &b.Frames[frame].cRPlane, &b.Frames[frame].cBPlane};
            for (int p = 0; p < 4; ++p)
            {
                const GfxImage& image = *planes[p];
                // Planes 0 and 1 are Y and A at full size, 2 and 3 are Cr and Cb at half size; the
                // checks below choose by the same p < 2.
                EXPECT_EQ(image.cardMemory.platform, int(p < 2 ? c.ySize : c.cSize)) << c.width << " " << p;
                EXPECT_EQ(image.texture.TexelFormat, GX_TF_I8);
                EXPECT_EQ(image.texture.Levels, 1);
                EXPECT_EQ(image.width, p < 2 ? c.width : c.width / 2);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels) % 32, 0u);
                EXPECT_EQ(buffers[p]->Buffer, image.pixels);
                EXPECT_EQ(buffers[p]->BufferPitch, image.width);
                EXPECT_EQ(buffers[p]->Allocate, 0);
            }
        }
    }
    // A picture its hunk cannot hold is refused.
    R_Cinematic_HunkReset(&cinematicGlob.textureSets[0].textureHunk);
    // Two frames of Y and A take 4 × 307,200 bytes and their chroma 4 × 76,800, together
    // 1,536,000. The 640 × 352 picture of the other tests needs 1,126,400 for its planes and fits.
    EXPECT_FALSE(MakeTextures(640, 480));
}

// Pins the complete state of one movie draw: constants, combiners, indirect stages, vertex format
// and vertices. The rectangle has fractional parts on purpose, to show how they are dropped.
TEST_F(CinematicPipeTest, TheMovieQuadsStagesRegistersAndVerticesOnThePipe)
{
    ASSERT_TRUE(MakeTextures(640, 352));
    FillFrame(100, 128, 128);
    BindFrame0();
    GXHostClearLog();
    RB_DrawBink(nullptr, 10.75f, 20.5f, 600.0f, 337.9f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
    GXHostCommand draw = Draw();
    // The quad primitive 0x80 combined with vertex format 6.
    EXPECT_EQ(draw.opcode, 0x86);
    EXPECT_EQ(draw.count, 4u);
    const GXHostState* st = GXHostGetDrawState(draw);
    ASSERT_NE(st, nullptr);

    // Konst colours and colour register 0.
    const uint8_t konst[3][4] = {{0, 0, 255, 100}, {204, 0, 0, 208}, {255, 0, 255, 128}};
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(st->konst[k][ch], konst[k][ch]) << k << " " << ch;
    // Register index 0 is the combiner's previous result, so colour register 0 sits at index 1.
    // The values are signed because red and blue start from negative offsets, -102 and -128; the
    // 154 in alpha is where green starts.
    const int16_t c0[4] = {-102, 0, -128, 154};
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(st->tevRegister[1][ch], c0[ch]) << ch;

    // The four stages' combiners: inputs a, b, c, d, then bias, subtract, clamp, scale and output.
    auto env =
        [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t sub, uint32_t clamp, uint32_t scale)
    { return d | c << 4 | b << 8 | a << 12 | sub << 18 | clamp << 19 | scale << 20; };
    // The alpha word packs its inputs as three-bit fields from bit 4, unlike the four-bit fields
    // of the colour word. In both, the bias and output fields stay 0: no bias, and the result goes
    // to the previous register.
    auto aenv =
        [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t sub, uint32_t clamp, uint32_t scale)
    { return d << 4 | c << 7 | b << 10 | a << 13 | sub << 18 | clamp << 19 | scale << 20; };
    // Stages 0 and 1 add texture times constant to the offsets, stage 1 doubling the sum, and
    // stage 2 adds Y. Stage 3 blends the previous colour with the previous alpha by a constant:
    // 255 keeps the colour lane, 0 takes alpha, which is how green gets from the alpha lane into
    // its channel.
    const uint32_t colour[4] = {env(15, 8, 14, 2, 0, 0, 0), env(15, 8, 14, 0, 0, 0, 1),
                                env(15, 8, 12, 0, 0, 1, 0), env(1, 0, 14, 15, 0, 1, 0)};
    // The first two stages subtract their products from 154 to form green, and stage 2 adds Y.
    // Stage 3 passes the vertex alpha on, so the green carried in this lane does not end up as the
    // pixel's opacity.
    const uint32_t alpha[4] = {aenv(7, 4, 6, 1, 1, 0, 0), aenv(7, 4, 6, 0, 1, 0, 0),
                               aenv(4, 7, 7, 0, 0, 1, 0), aenv(7, 7, 7, 5, 0, 1, 0)};
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ(st->bp[0xC0 + 2 * s], colour[s]) << "stage " << s;
        // The low four bits of the alpha word select the swap tables and are left out of the
        // comparison.
        EXPECT_EQ(st->bp[0xC1 + 2 * s] & ~0xFu, alpha[s]) << "stage " << s;
    }
    // The register holds the number of stages less one.
    EXPECT_EQ(st->bp[0x00] >> 10 & 15, 3u) << "four stages";
    EXPECT_EQ(st->bp[0x00] >> 16 & 7, 2u) << "two indirect stages";
    // Stages 0 and 1 read the Cr/Cb offsets (indirect stage 1), stage 2 the Y/A ones (stage 0), all with
    // 8-bit offsets, bias on s, t and u and indirect matrix 0; stage 3 none.
    const uint32_t indirect = 7 << 4 | 1 << 9;
    EXPECT_EQ(st->bp[0x10], indirect | 1);
    EXPECT_EQ(st->bp[0x11], indirect | 1);
    EXPECT_EQ(st->bp[0x12], indirect | 0);
    EXPECT_EQ(st->bp[0x13], 0u);
    // Vertex format 6: x, y floats, colour RGBA8, two s, t float coordinates, all direct.
    EXPECT_EQ(st->cp[0x76], uint32_t((4 << 1) | (1 << 13 | 5 << 14) | (1 << 21 | 4 << 22)));
    EXPECT_EQ(st->cp[0x86] & 0xF, uint32_t(1 | 4 << 1));
    EXPECT_EQ(st->cp[0x50], uint32_t(1 << 9 | 1 << 13));
    EXPECT_EQ(st->cp[0x60], uint32_t(1 | 1 << 2));
    // One colour in the low bits and two texture coordinates from bit 4. This has to agree with
    // the vertex descriptors above, or the pipe would take the vertex data apart wrongly.
    EXPECT_EQ(st->xf[0x08], 0x21u);

    // The vertices: positions the whole numbers of the rectangle, both coordinates the texture's extent.
    std::span<const GXHostVertex> v = GXHostGetVertices(draw);
    ASSERT_EQ(v.size(), 4u);
    // The step is cut to whole 32nds of a texel per pixel: 640 × 32 / 600 = 34.13 becomes 34, so
    // 600 pixels cover 637.5 of the 640 texels and S is about 0.996. T likewise goes from 33.42 to
    // 33, about 0.987.
    const float S = floorf(640.0f * 32 / 600) / (640.0f * 32 / 600);
    const float T = floorf(352.0f * 32 / 337) / (352.0f * 32 / 337);
    // Position and size are truncated separately: the bottom is 20 + 337 = 357, whereas truncating
    // the sum 20.5 + 337.9 would give 358.
    const float want[4][4] = {{10, 20, 0, 0}, {610, 20, S, 0}, {610, 357, S, T}, {10, 357, 0, T}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].pos[0], want[i][0]) << i;
        EXPECT_EQ(v[i].pos[1], want[i][1]) << i;
        EXPECT_EQ(v[i].color[0].r, 255);
        EXPECT_EQ(v[i].color[0].a, 255);
        for (int t = 0; t < 2; ++t)
        {
            EXPECT_EQ(v[i].tex[t][0], want[i][2]) << i << " " << t;
            EXPECT_EQ(v[i].tex[t][1], want[i][3]) << i << " " << t;
        }
    }
    // The quad opened its own 2-D set-up, drew without culling and closed it again.
    EXPECT_EQ(st->bp[0x00] >> 14 & 3, uint32_t(VRX_CULL_NONE));
    EXPECT_FALSE(isDrawing2D);
    // The restored cull mode waits in the register cache until it is flushed. The check then reads
    // the pipe's current state, because st still describes the moment of the draw.
    GPCache.Flush();
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x00] >> 14 & 3, uint32_t(VRX_CULL_BACK));
}

// Draws a movie frame so that the offset textures are bound, then reads their texels back through
// the pipe's own tile decoding and compares them with the formula.
TEST_F(CinematicPipeTest, TheOffsetTexturesTiledContentsReadBackThroughThePipe)
{
    ASSERT_TRUE(MakeTextures(640, 352));
    const BINKTEXTURESET& set = cinematicGlob.binkTextureSet;
    // 640 / 8 = 80 columns round up to 128; the chroma pitch of 320 gives 40 columns and a width
    // of 64.
    EXPECT_EQ(set.YAdeswizzle_width, 128u);
    EXPECT_EQ(set.YAdeswizzle_height, 4u);
    EXPECT_EQ(set.cRcBdeswizzle_width, 64u);
    FillFrame(0, 128, 128);
    BindFrame0();
    GXHostClearLog();
    RB_DrawBink(nullptr, 0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF);
    const GXHostState* st = GXHostGetDrawState(Draw());
    ASSERT_NE(st, nullptr);
    const struct
    {
        int map;
        uint32_t pitch;
    } maps[] = {{1, 640}, {2, 320}};
    for (const auto& m : maps)
    {
        // Just the columns that the pitch uses are compared, 80 of the 128 for Y and A.
        uint32_t columns = m.pitch / 8;
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                // Numbers the groups of 8 bytes as the library writes them, row after row. A tile
                // holds four such groups, so group k lies in tile k / 4 at row k % 4.
                uint32_t k = r * columns + c;
                GXColor texel{};
                ASSERT_TRUE(GXHostReadTexel(*st, m.map, int(c), int(r), &texel)) << m.map;
                // The distance in tiles from the column being drawn to the one holding its data,
                // biased by 128. For column 5 of row 0, k is 5 and its tile 1, giving 1 - 5 + 128
                // = 124. With 80 columns the values run from 68 to 188, so they fit a byte, and
                // the unsigned wrap of a negative difference is undone by the bias.
                EXPECT_EQ(texel.a, uint8_t(k / 4 - c + 128)) << m.map << " " << c << " " << r;
                // The same for the row within the tile: column 5 of row 0 has 5 % 4 = 1, giving
                // 129.
                EXPECT_EQ(texel.r, uint8_t(k % 4 - r + 128)) << m.map << " " << c << " " << r;
            }
    }
}

// Shades single pixels with the state of a real draw and compares them with the same sums done in
// floating point, over greys, single chroma shifts and strong colours that run into the clamp.
TEST_F(CinematicPipeTest, TheStagesTurnYCrCbIntoColourAsTheirTableComputes)
{
    ASSERT_TRUE(MakeTextures(64, 32));
    const struct
    {
        uint8_t y, cr, cb;
    } cases[] = {{0, 128, 128},   {60, 128, 128}, {128, 128, 128}, {235, 128, 128}, {255, 128, 128},
                 {128, 200, 128}, {128, 60, 128}, {128, 128, 200}, {128, 128, 60},  {81, 90, 240},
                 {145, 54, 34},   {41, 240, 110}, {200, 150, 100}};
    for (const auto& c : cases)
    {
        FillFrame(c.y, c.cr, c.cb);
        BindFrame0();
        GXHostClearLog();
        vrxTevResetForTest();
        RB_DrawBink(nullptr, 0, 0, 64, 32, 0, 0, 1, 1, 0xFFFFFFFF);
        GXHostCommand draw = Draw();
        const GXHostState* st = GXHostGetDrawState(draw);
        ASSERT_NE(st, nullptr);
        // The stage table in exact arithmetic: red and blue in the colour lanes, green in the alpha lane.
        double y = c.y, cr = c.cr, cb = c.cb;
        // A neutral Cr of 128 gives -102 + 102.4 = 0.4, doubled to 0.8, so grey is not exactly
        // neutral. Green is off by about -0.6 in the same way, which the tolerance of 2 below
        // allows for.
        double red = y + 2 * (-102 + cr * 204 / 255);
        double blue = y + 2 * (-128 + cb);
        double green = y + 154 - cb * 100 / 255 - cr * 208 / 255;
        // Some cases leave the byte range: y 81 with cb 240 gives a blue of 305, and y 145 with cb
        // 34 gives -43.
        auto clamp = [](double v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
        for (float s : {0.1f, 0.5f, 0.9f})
        {
            GXHostPixel pixel{};
            const BINKTEXTURESET& set = cinematicGlob.binkTextureSet;
            // Scales a frame coordinate so that one offset texel spans 8 samples across and one
            // row down. Values above 1 repeat the offset texture: 32 rows over a height of 4 run
            // through it eight times.
            float ya[2] = {float(set.bink_buffers.YABufferWidth / 8) / float(set.YAdeswizzle_width),
                           float(set.bink_buffers.YABufferHeight) / float(set.YAdeswizzle_height)};
            float cc[2] = {float(set.bink_buffers.cRcBBufferWidth / 8) / float(set.cRcBdeswizzle_width),
                           float(set.bink_buffers.cRcBBufferHeight) / float(set.cRcBdeswizzle_height)};
            float t = 1.0f - s;
            const float coords[4][2] = {{s, t}, {s * ya[0], t * ya[1]}, {s * cc[0], t * cc[1]}, {s, t}};
            memcpy(pixel.coord, coords, sizeof(coords));
            pixel.raster[0] = GXColor{255, 255, 255, 255};
            GXColor out = GXHostShadePixel(*st, pixel);
            EXPECT_NEAR(out.r, clamp(red), 2) << int(c.y) << " " << int(c.cr) << " " << int(c.cb);
            EXPECT_NEAR(out.g, clamp(green), 2) << int(c.y) << " " << int(c.cr) << " " << int(c.cb);
            EXPECT_NEAR(out.b, clamp(blue), 2) << int(c.y) << " " << int(c.cr) << " " << int(c.cb);
            // Green travels in the alpha lane up to the last stage, so this also shows that the
            // vertex alpha has replaced it there.
            EXPECT_EQ(out.a, 255);
            if (c.cr == 128 && c.cb == 128)
            {
                EXPECT_NEAR(out.r, c.y, 2) << "grey at " << int(c.y);
                EXPECT_NEAR(out.g, c.y, 2) << "grey at " << int(c.y);
                EXPECT_NEAR(out.b, c.y, 2) << "grey at " << int(c.y);
            }
        }
    }
}

// With the black image in the Y slot, the movie draw is expected to become a plain textured quad
// that uses the caller's material and its own s and t range.
TEST_F(CinematicPipeTest, AFrameBeforeTheFirstDecodeIsAnOrdinaryStretchPic)
{
    // Vertex format 7 as start-up leaves it, and a material that draws in the vertex colour.
    SetCPReg(CP_VAT_A + 7, vat7_a);
    SetCPReg(CP_VAT_B + 7, vat7_b);
    SetCPReg(CP_VAT_C + 7, vat7_c);
    GfxStateBits bits = {{0x18004800, 0x2}};
    // The state words as start-up applies them, so the material requests no change of a device.
    for (int w = 0; w < 2; ++w)
        gfxCmdBufState.refStateBits[w] = gfxCmdBufState.activeStateBits[w] = bits.loadBits[w];
    Material material = {};
    material.info.name = "cinematic";
    material.stateBitsCount = 1;
    material.stateBitsTable = &bits;
    gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y] = rgi.blackImage;
    GXHostClearLog();
    RB_DrawBink(&material, 1, 2, 3, 4, 0.25f, 0.5f, 0.75f, 1, 0x11223344);
    const GXHostCommand draw = Draw();
    EXPECT_EQ(draw.opcode, QUAD_2D_DRAW_CMD);
    std::span<const GXHostVertex> v = GXHostGetVertices(draw);
    ASSERT_EQ(v.size(), 4u);
    // The corners are the position plus the size, 1 + 3 = 4 and 2 + 4 = 6, and the given texture
    // coordinates arrive unchanged.
    const float want[4][4] = {{1, 2, 0.25f, 0.5f}, {4, 2, 0.75f, 0.5f}, {4, 6, 0.75f, 1}, {1, 6, 0.25f, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].pos[0], want[i][0]) << i;
        EXPECT_EQ(v[i].pos[1], want[i][1]) << i;
        EXPECT_EQ(v[i].tex[0][0], want[i][2]) << i;
        EXPECT_EQ(v[i].tex[0][1], want[i][3]) << i;
        // The packed colour has red in its top byte and alpha in its lowest.
        EXPECT_EQ(v[i].color[0].r, 0x11);
        EXPECT_EQ(v[i].color[0].a, 0x44);
    }
}

// The frame over the display: letterbox bars on displays narrower than 16:9 unless the movie widens.
class CinematicLetterboxTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        GfxDefaults_Load();
        // Saved once the renderer is configured and before a test changes the display, so TearDown
        // puts back the configured values.
        saved = vidConfig;
        savedMaterials = rgm;
        // The handles are registered after the defaults are loaded, and TearDown restores the old
        // globals before it unloads them.
        rgm.whiteMaterial = Material_RegisterHandle("white", 3);
        rgm.cinematicMaterial = Material_RegisterHandle("cinematic", 3);
    }
    void TearDown() override
    {
        rgm = savedMaterials;
        vidConfig = saved;
        cinematicGlob.playbackFlags = 0;
        R_ClearDrawLog();
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
    vidConfig_t saved{};
    r_material_globals_t savedMaterials{};
};

// On 640 × 480 a 16:9 picture is 640 × 9 / 16 = 360 high, leaving bars of 60, an eighth of 480.
// With the widen flag the height is kept instead: 480 × 16 / 9 = 853.333 wide, starting at (640 -
// 853.333) / 2 = -106.667.
TEST_F(CinematicLetterboxTest, BarsOfAnEighthOnFourByThreeAWiderPictureWithTheFlagNeitherOnSixteenByNine)
{
    const struct
    {
        unsigned int width, height;
        float aspect;
        unsigned int flags;
        // The exact text of the draw log, so the order counts as well: both bars come before the
        // movie.
        const char* log;
    } cases[] = {
        {640, 480, 4.0f / 3.0f, 0,
         "beginshared\n"
         "pic 0 0 640 60 0 0 1 1 rgba(0 0 0 255) material=white\n"
         "pic 0 420 640 60 0 0 1 1 rgba(0 0 0 255) material=white\n"
         "bink 0 60 640 360 0 0 1 1 rgba(255 255 255 255) material=cinematic\n"},
        {640, 480, 4.0f / 3.0f, CINEMATIC_FLAG_WIDEN,
         "beginshared\nbink -106.667 0 853.333 480 0 0 1 1 rgba(255 255 255 255) material=cinematic\n"},
        {854, 480, 16.0f / 9.0f, 0,
         "beginshared\nbink 0 0 854 480 0 0 1 1 rgba(255 255 255 255) material=cinematic\n"},
        {854, 480, 16.0f / 9.0f, CINEMATIC_FLAG_WIDEN,
         "beginshared\nbink 0 0 854 480 0 0 1 1 rgba(255 255 255 255) material=cinematic\n"},
    };
    for (const auto& c : cases)
    {
        vidConfig.displayWidth = c.width;
        vidConfig.displayHeight = c.height;
        vidConfig.aspectRatioWindow = c.aspect;
        cinematicGlob.playbackFlags = c.flags;
        // Cleared before the shared list begins, because that call writes the first line each case
        // expects.
        R_ClearDrawLog();
        R_BeginSharedCmdList();
        R_Cinematic_DrawStretchPic_Letterboxed(0);
        EXPECT_EQ(R_DrawLog(), c.log) << c.width << " " << c.flags;
    }
}
} // namespace
