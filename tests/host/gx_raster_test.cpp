// The host's rasteriser of the 2-D path: each texel format against hand-made tiles, the sampler's filters
// and wrap modes, the fill rule and the transform on small quads, alpha compare, blend and write masks,
// the copies into textures with their clear, the display copy's image, and frames as PNG files.
#include "tests/host/gx_fixture.h"

#include "host/gx/gx_png.h"
#include "host/gx/gx_raster.h"
#include "host/gx/gx_texdecode.h"
#include "support/heap_count.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace gxtest;

bool operator==(GXColor a, GXColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Str(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// ---- texel formats -------------------------------------------------------------------------------------

struct TexelCase
{
    const char* name;
    uint8_t format;
    uint16_t width, height;
    uint32_t offset; // the bytes of the texel, placed by hand where its tile keeps them
    std::vector<uint8_t> bytes;
    uint32_t x, y;
    GXColor expected;
};

TEST(GXTexDecodeTest, EachFormatReadsItsTexelWhereItsTileKeepsIt)
{
    const TexelCase cases[] = {
        // 8 × 8 tiles of nibbles: texel (9, 2) is tile 1, byte 8 of it, the low nibble.
        {"I4", GX_TF_I4, 16, 8, 32 + 8, {0x3C}, 9, 2, {0xCC, 0xCC, 0xCC, 0xCC}},
        {"I4 high nibble", GX_TF_I4, 16, 8, 32 + 8, {0x3C}, 8, 2, {0x33, 0x33, 0x33, 0x33}},
        // 8 × 4 tiles, two across: texel (10, 5) is tile 3, row 1, column 2.
        {"I8", GX_TF_I8, 16, 8, 96 + 10, {0x5A}, 10, 5, {0x5A, 0x5A, 0x5A, 0x5A}},
        // Alpha in the high nibble.
        {"IA4", GX_TF_IA4, 16, 4, 11, {0x7E}, 3, 1, {0xEE, 0xEE, 0xEE, 0x77}},
        // 4 × 4 tiles of alpha then intensity: texel (5, 6) is tile 3, entry 9.
        {"IA8", GX_TF_IA8, 8, 8, 96 + 18, {0x40, 0x90}, 5, 6, {0x90, 0x90, 0x90, 0x40}},
        {"RGB565", GX_TF_RGB565, 8, 4, 32 + 12, {0x84, 0x10}, 6, 1, {132, 130, 132, 255}},
        {"RGB5A3 opaque", GX_TF_RGB5A3, 8, 4, 32 + 12, {0xFC, 0x0F}, 6, 1, {255, 0, 123, 255}},
        {"RGB5A3 translucent", GX_TF_RGB5A3, 8, 4, 32 + 12, {0x3A, 0x5F}, 6, 1, {0xAA, 0x55, 0xFF, 109}},
        // 64-byte tiles: alpha-red pairs, then green-blue pairs 32 bytes on.
        {"RGBA8 alpha, red", GX_TF_RGBA8, 8, 4, 64 + 18, {0x11, 0x22}, 5, 2, {0x22, 0, 0, 0x11}},
        {"RGBA8 green, blue", GX_TF_RGBA8, 8, 4, 64 + 32 + 18, {0x33, 0x44}, 5, 2, {0, 0x33, 0x44, 0}},
        // Block 3 of the tile: red and blue, then the index row 2 with texel 1's index 2 (two thirds red).
        {"CMPR four colours",
         GX_TF_CMPR,
         8,
         8,
         24,
         {0xF8, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x20, 0x00},
         5,
         6,
         {170, 0, 85, 255}},
        // First colour not the larger: index 3 is transparent black, index 2 the mean.
        {"CMPR three colours",
         GX_TF_CMPR,
         8,
         8,
         24,
         {0x00, 0x1F, 0xF8, 0x00, 0x00, 0x00, 0x30, 0x00},
         5,
         6,
         {0, 0, 0, 0}},
        {"CMPR mean",
         GX_TF_CMPR,
         8,
         8,
         24,
         {0x00, 0x1F, 0xF8, 0x00, 0x00, 0x00, 0x20, 0x00},
         5,
         6,
         {128, 0, 128, 255}},
    };
    for (const TexelCase& c : cases)
    {
        std::vector<uint8_t> image(GXHostTexLevelBytes(c.format, c.width, c.height), 0);
        ASSERT_LE(c.offset + c.bytes.size(), image.size()) << c.name;
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + c.offset);
        const GXHostTexture tex = {
            image.data(), uint32_t(image.size()), c.width, c.height, c.format, GX_CLAMP, GX_CLAMP};
        const GXColor got = GXHostDecodeTexel(tex, c.x, c.y);
        EXPECT_TRUE(got == c.expected) << c.name << ": " << Str(got) << " against " << Str(c.expected);
    }
}

TEST(GXTexDecodeTest, ShortImagesAndUnknownFormatsReadTransparentBlack)
{
    std::vector<uint8_t> image(64, 0xFF);
    // An RGBA8 texture of 8 × 4 needs 128 bytes: the second tile lies past these 64.
    const GXHostTexture tex = {image.data(), 64, 8, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP};
    EXPECT_TRUE(GXHostDecodeTexel(tex, 1, 1) == (GXColor{255, 255, 255, 255}));
    EXPECT_TRUE(GXHostDecodeTexel(tex, 5, 1) == (GXColor{0, 0, 0, 0}));
    EXPECT_TRUE(GXHostDecodeTexel(tex, 9, 1) == (GXColor{0, 0, 0, 0})); // outside the size
    // A copy format names no texture layout the sampler reads.
    const GXHostTexture unknown = {image.data(), 64, 8, 4, GX_TF_A8, GX_CLAMP, GX_CLAMP};
    EXPECT_FALSE(GXHostTexFormatKnown(GX_TF_A8));
    EXPECT_TRUE(GXHostDecodeTexel(unknown, 0, 0) == (GXColor{0, 0, 0, 0}));
    // A palette texture without its lookup table has no colour for any index.
    const GXHostTexture palette = {image.data(), 64, 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP};
    EXPECT_TRUE(GXHostDecodeTexel(palette, 0, 0) == (GXColor{0, 0, 0, 0}));
}

TEST(GXTexDecodeTest, MipLevelsFollowTheLargerOnesAndStopAtOneTexel)
{
    // I8 of 16 × 8: levels of 128, 32 (8 × 4), 32 (4 × 2, one tile), 32 (2 × 1), 32 (1 × 1) bytes.
    std::vector<uint8_t> image(128 + 4 * 32, 0);
    image[128] = 7;      // level 1, texel (0, 0)
    image[128 + 64] = 9; // level 3
    const GXHostTexture base = {image.data(), uint32_t(image.size()), 16, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP};
    GXHostTexture level;
    ASSERT_TRUE(GXHostTexLevel(base, 1, &level));
    EXPECT_EQ(level.width, 8);
    EXPECT_EQ(level.height, 4);
    EXPECT_EQ(GXHostDecodeTexel(level, 0, 0).r, 7);
    ASSERT_TRUE(GXHostTexLevel(base, 3, &level));
    EXPECT_EQ(level.width, 2);
    EXPECT_EQ(level.height, 1);
    EXPECT_EQ(GXHostDecodeTexel(level, 0, 0).r, 9);
    ASSERT_TRUE(GXHostTexLevel(base, 4, &level));
    EXPECT_FALSE(GXHostTexLevel(base, 5, &level)); // past 1 × 1
    const GXHostTexture shortImage = {image.data(), 128, 16, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP};
    EXPECT_FALSE(GXHostTexLevel(shortImage, 1, &level));
}

// ---- the sampler ---------------------------------------------------------------------------------------

TEST(GXTexDecodeTest, SamplerFiltersAndWrapsAsItsWordsSay)
{
    // One I8 tile of 8 × 4: column x holds 32 × x, the same on every row.
    std::vector<uint8_t> image(32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image[size_t(y * 8 + x)] = uint8_t(32 * x);
    struct Case
    {
        uint8_t wrap;
        bool bilinear;
        float s;
        int expected;
    } cases[] = {
        {GX_CLAMP, false, 1.5f, 32},
        {GX_CLAMP, false, 1.99f, 32},
        {GX_CLAMP, false, -3.0f, 0},
        {GX_CLAMP, false, 40.0f, 224},
        {GX_REPEAT, false, 8.5f, 0},
        {GX_REPEAT, false, -0.5f, 224},
        {GX_MIRROR, false, 8.5f, 224},
        {GX_MIRROR, false, -0.5f, 0},
        // Bilinear: texel centres at halves; at 2.0 half of texels 1 and 2, at 1.75 a quarter of 2.
        {GX_CLAMP, true, 2.0f, 48},
        {GX_CLAMP, true, 1.75f, 40},
        {GX_CLAMP, true, 1.5f, 32},
        // Between the last texel and the first: clamped it stays at the first, repeated it mixes them.
        {GX_CLAMP, true, 0.0f, 0},
        {GX_REPEAT, true, 0.0f, 112},
        {GX_MIRROR, true, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        const GXHostTexture tex = {image.data(), 32, 8, 4, GX_TF_I8, c.wrap, GX_CLAMP};
        EXPECT_EQ(GXHostSampleTexture(tex, c.s, 1.5f, c.bilinear).r, c.expected)
            << "wrap " << int(c.wrap) << " bilinear " << c.bilinear << " s " << c.s;
    }
    // Positions no texture reaches, and not a number, stay defined.
    const GXHostTexture tex = {image.data(), 32, 8, 4, GX_TF_I8, GX_REPEAT, GX_REPEAT};
    GXHostSampleTexture(tex, 1e30f, -1e30f, true);
    GXHostSampleTexture(tex, std::nanf(""), 0.0f, false);
}

TEST(GXTexDecodeTest, WindowsSampleAsTheImageDoesInsideAndOutsideThem)
{
    // Random textures of every format, odd sizes and powers of two, short images among them; windows of
    // unwrapped coordinates and whole axes; samples inside, on the edges of and outside each window.
    const uint8_t formats[] = {GX_TF_I4,     GX_TF_I8,     GX_TF_IA4,   GX_TF_IA8,
                               GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_CMPR};
    const uint8_t wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    std::mt19937 rng(7);
    std::vector<GXColor> storage(4096);
    int mismatches = 0;
    for (int round = 0; round < 400; ++round)
    {
        const uint8_t format = formats[rng() % 8];
        const uint16_t w = uint16_t(rng() % 2 ? 1u << (rng() % 6) : 1 + rng() % 40);
        const uint16_t h = uint16_t(rng() % 2 ? 1u << (rng() % 6) : 1 + rng() % 40);
        uint32_t bytes = GXHostTexLevelBytes(format, w, h);
        if (rng() % 4 == 0)
            bytes = bytes * uint32_t(rng() % 100) / 100; // cut short
        std::vector<uint8_t> image(bytes + 1);
        for (uint8_t& b : image)
            b = uint8_t(rng());
        const GXHostTexture tex = {image.data(), bytes, w, h, format, wraps[rng() % 3], wraps[rng() % 3]};
        const int s0 = int(rng() % 200) - 100, t0 = int(rng() % 200) - 100;
        const int s1 = s0 + int(rng() % 90), t1 = t0 + int(rng() % 90);
        GXHostTexWindow window;
        if (!GXHostDecodeWindow(tex, s0, s1, t0, t1, storage.data(), uint32_t(storage.size()), &window))
            continue;
        for (int k = 0; k < 50; ++k)
        {
            const float s = float(s0) + float(int(rng() % 4000) - 1000) / 1000.0f * float(s1 - s0 + 4);
            const float t = float(t0) + float(int(rng() % 4000) - 1000) / 1000.0f * float(t1 - t0 + 4);
            for (bool bilinear : {false, true})
            {
                const GXColor a = GXHostSampleWindow(tex, window, s, t, bilinear);
                const GXColor b = GXHostSampleTexture(tex, s, t, bilinear);
                if (!(a == b) && ++mismatches <= 5)
                    ADD_FAILURE() << "format " << int(format) << " " << w << " x " << h << " window s " << s0
                                  << ".." << s1 << " t " << t0 << ".." << t1 << " at (" << s << ", " << t
                                  << ") bilinear " << bilinear << ": " << Str(a) << " against " << Str(b);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(GXTexDecodeTest, KeptWindowsAreDecodedAgainWhenTheirBytesChange)
{
    // An IA8 texture 8 × 8, its window kept, then one texel rewritten in place with no invalidation.
    std::vector<uint8_t> image(GXHostTexLevelBytes(GX_TF_IA8, 8, 8), 0x40);
    const GXHostTexture tex = {image.data(), uint32_t(image.size()), 8, 8, GX_TF_IA8, GX_CLAMP, GX_CLAMP};
    GXHostClearWindowCache();
    GXHostTexWindow first, again, changed;
    ASSERT_TRUE(GXHostCachedWindow(tex, -2, 9, -2, 9, true, &first));
    ASSERT_TRUE(GXHostCachedWindow(tex, -2, 9, -2, 9, true, &again));
    EXPECT_EQ(first.texels, again.texels); // found again, not decoded again
    image[(1 * 4 + 2) * 2 + 1] = 0xC8;     // texel (2, 1)'s intensity
    ASSERT_TRUE(GXHostCachedWindow(tex, -2, 9, -2, 9, true, &changed));
    EXPECT_EQ(GXHostSampleWindow(tex, changed, 2.5f, 1.5f, false).r, 0xC8);
    EXPECT_EQ(GXHostSampleWindow(tex, changed, 3.5f, 1.5f, false).r, 0x40);
}

// ---- through the pipe ----------------------------------------------------------------------------------

// Combiner words and stage orders as the TEV evaluator reads them.
constexpr uint32_t CLAMP = 1u << 19;
constexpr uint32_t ColorEnv(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d | c << 4 | b << 8 | a << 12 | CLAMP;
}
constexpr uint32_t AlphaEnv(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (d << 4 | c << 7 | b << 10 | a << 13) | CLAMP;
}
constexpr uint32_t TEXC = 8, RASC = 10, ZERO = 15, A_TEXA = 4, A_RASA = 5, A_ZERO = 7;
constexpr uint32_t BLEND_COLOR_UPDATE = 1u << 3, BLEND_ALPHA_UPDATE = 1u << 4;

struct Corner
{
    float x, y;
    GXColor color;
    float s, t;
};

TEST(GXRasterTevTest, TheRasterisersOwnStagesGiveTheEvaluatorsBits)
{
    // Random stage set-ups, most of them shaped like the direct forms (texel and rasterised colour as b,
    // c or d, the rest zero) with random bias, scale, clamp, destinations, swaps, channels and konst
    // selections; each one the rasteriser takes must give the evaluator's result for random inputs.
    auto state = std::make_unique<GXHostState>();
    std::mt19937 rng(92);
    const uint32_t colorOps[] = {TEXC, RASC, ZERO, 12, 1}, alphaOps[] = {A_TEXA, A_RASA, A_ZERO, 6, 1};
    int taken = 0, products = 0, alone = 0;
    for (int round = 0; round < 4000; ++round)
    {
        GXHostState& st = *state;
        memset(&st, 0, sizeof(st));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                st.tevRegister[r][c] = int16_t(int(rng() % 2048) - 1024);
                st.konst[r][c] = uint8_t(rng());
            }
        // Each of colour and alpha as b × c, as d alone, or of any operands.
        auto env = [&](const uint32_t* ops, uint32_t (*make)(uint32_t, uint32_t, uint32_t, uint32_t))
        {
            auto any = [&] { return ops[rng() % 5]; };
            auto texOrRas = [&] { return ops[rng() % 2]; };
            const uint32_t zero = ops[2];
            switch (rng() % 5)
            {
            case 0:
            case 1:
                return make(zero, texOrRas(), texOrRas(), zero);
            case 2:
            case 3:
                return make(zero, zero, zero, texOrRas());
            default:
                return make(rng() % 2 ? zero : any(), any(), any(), any());
            }
        };
        const bool shaped = rng() % 8 != 0;
        uint32_t cenv = shaped ? env(colorOps, ColorEnv) : uint32_t(rng());
        uint32_t aenv = shaped ? env(alphaOps, AlphaEnv) : uint32_t(rng());
        // Now and then a bias, subtraction, scale, destination or clamp off; swap tables 0 or another.
        const uint32_t extras[] = {1u << 16, 2u << 16, 3u << 16, 1u << 18,
                                   1u << 20, 3u << 20, 1u << 22, 1u << 19};
        if (rng() % 4 == 0)
            cenv ^= extras[rng() % 8];
        if (rng() % 4 == 0)
            aenv ^= extras[rng() % 8];
        aenv = (aenv & ~15u) | (rng() % 3 ? 0u : rng() % 16);
        st.bp[0xC0] = cenv & 0xFFFFFF;
        st.bp[0xC1] = aenv & 0xFFFFFF;
        st.bp[0x00] = (rng() % 6 ? 0u : rng() % 16) << 10;
        st.bp[0x28] =
            uint32_t(rng() % 2) << 6 | uint32_t(rng() % 3 ? rng() % 2 : rng() % 8) << 7 | (rng() & 0x3F);
        for (int t = 0; t < 4; ++t)
        {
            const bool identity = rng() % 3 != 0;
            st.bp[0xF6 + 2 * t] = (identity ? 0u | 1u << 2 : rng() % 16) | (rng() & 0xFFFFF0u);
            st.bp[0xF7 + 2 * t] = (identity ? 2u | 3u << 2 : rng() % 16) | (rng() & 0xFFFFF0u);
        }
        for (int k = 0; k < 32; ++k)
        {
            GXHostTevInput in = {};
            for (GXColor& c : in.texel)
                c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            for (GXColor& c : in.raster)
                c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            // The extremes of each channel are where rounding and the c + c/128 step show.
            if (k < 4)
            {
                const uint8_t v = k % 2 ? 255 : 0;
                in.texel[0] = {v, uint8_t(255 - v), 128, 127};
                in.raster[k / 2] = {255, 128, 127, v};
            }
            GXColor direct;
            if (!GXHostRasterDirectTev(st, in, &direct))
                break;
            const GXColor expected = GXHostEvaluateTev(st, in);
            ASSERT_TRUE(direct == expected)
                << "colour env 0x" << std::hex << st.bp[0xC0] << " alpha env 0x" << st.bp[0xC1] << " order 0x"
                << st.bp[0x28] << ": " << Str(direct) << " against " << Str(expected);
            if (k == 0)
            {
                ++taken;
                ((st.bp[0xC0] & 15) == ZERO ? products : alone)++;
            }
        }
    }
    // Both forms were met often enough to mean something.
    EXPECT_GT(products, 100);
    EXPECT_GT(alone, 100);
    EXPECT_LT(taken, 4000);
}

class GXRasterTest : public GXTest
{
  protected:
    void SetUp() override
    {
        GXTest::SetUp();
        GXHostRasterEnable(true);
        // Format 7: positions x, y as floats, colour 0 as RGBA8, coordinate 0 as two floats.
        Cp(0x50, 1u << 9 | 1u << 13);
        Cp(0x60, 1u);
        Cp(0x77, 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
        Cp(0x30, 0u | 60u << 6); // position matrix 0, coordinate 0 through the identity
        Xf(0x0000, {FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0});
        // An orthographic projection of pixels (y down) onto the whole frame, depth 0.5.
        Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f), 0,
                    FloatBits(-0.5f), 1});
        Xf(0x101A, {FloatBits(320), FloatBits(-240), FloatBits(16777215.0f), FloatBits(320 + 342),
                    FloatBits(240 + 342), FloatBits(16777215.0f)});
        Xf(0x1009, {1});       // one colour channel
        Xf(0x100E, {1});       // its colour from the vertex
        Xf(0x1010, {1});       // and its alpha
        Xf(0x103F, {1});       // one texture coordinate
        Xf(0x1040, {5u << 7}); // from vertex coordinate 0
        Scissor(0, 0, 640, 480);
        Bp(0xF6, 0 | 1 << 2); // identity swap table
        Bp(0xF7, 2 | 3 << 2);
        Untextured();
        Bp(0x41, BLEND_COLOR_UPDATE | BLEND_ALPHA_UPDATE);
        Bp(0xF3, 7u << 16 | 7u << 19); // alpha compare: always
        Bp(0x40, 0);                   // no depth test
        Bp(0x43, 0);                   // RGB8, depth 24
        GXFlush();
    }

    static void Scissor(int x, int y, int w, int h)
    {
        Bp(0x20, uint32_t(y + 342) | uint32_t(x + 342) << 12);
        Bp(0x21, uint32_t(y + h - 1 + 342) | uint32_t(x + w - 1 + 342) << 12);
    }
    // One stage: the vertex colour.
    static void Untextured()
    {
        Bp(0x00, 1u | 1u << 4); // one coordinate, one channel, one stage
        Bp(0x28, 0u | 0u << 3 | 0u << 6 | 0u << 7);
        Bp(0xC0, ColorEnv(ZERO, ZERO, ZERO, RASC));
        Bp(0xC1, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_RASA));
    }
    // One stage: texture map 0 times the vertex colour; the coordinate scaled to the texture's size.
    void Textured(uint8_t format, uint16_t w, uint16_t h, const std::vector<uint8_t>& texels, uint8_t wrap,
                  GXTexFilter filter)
    {
        memcpy(memory.data() + 0x8000, texels.data(), texels.size());
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data() + 0x8000, w, h, GXTexFmt(format), GXTexWrapMode(wrap),
                     GXTexWrapMode(wrap), 0);
        GXInitTexObjFilter(&obj, filter, filter);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        Bp(0x30, uint32_t(w - 1));
        Bp(0x31, uint32_t(h - 1));
        Bp(0x28, 0u | 0u << 3 | 1u << 6 | 0u << 7);
        Bp(0xC0, ColorEnv(ZERO, TEXC, RASC, ZERO));
        Bp(0xC1, AlphaEnv(A_ZERO, A_TEXA, A_RASA, A_ZERO));
    }
    static void Vertex(const Corner& c)
    {
        GXWGPipeF32(c.x);
        GXWGPipeF32(c.y);
        GXWGPipeU8(c.color.r);
        GXWGPipeU8(c.color.g);
        GXWGPipeU8(c.color.b);
        GXWGPipeU8(c.color.a);
        GXWGPipeF32(c.s);
        GXWGPipeF32(c.t);
    }
    // A quad of one colour over the rectangle, coordinates 0-1 from its top left.
    static void Rect(float x0, float y0, float x1, float y1, GXColor color)
    {
        GXWGPipeU8(GX_CMD_DRAW_QUADS | 7);
        GXWGPipeU16(4);
        Vertex({x0, y0, color, 0, 0});
        Vertex({x1, y0, color, 1, 0});
        Vertex({x1, y1, color, 1, 1});
        Vertex({x0, y1, color, 0, 1});
    }
    static void Triangle(Corner a, Corner b, Corner c)
    {
        GXWGPipeU8(GX_CMD_DRAW_TRIANGLES | 7);
        GXWGPipeU16(3);
        Vertex(a);
        Vertex(b);
        Vertex(c);
    }
    static void Done()
    {
        GXFlush();
        ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    }
    // The rows [y0, y1) of columns [x0, x1) as 'X' where the red channel is `red`, '.' elsewhere.
    static std::vector<std::string> Mask(int x0, int y0, int x1, int y1, int red)
    {
        std::vector<std::string> rows;
        for (int y = y0; y < y1; ++y)
        {
            std::string row;
            for (int x = x0; x < x1; ++x)
                row += GXHostEfbColor(x, y).r == red ? 'X' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // A display copy of the whole frame, with or without its clear.
    static void CopyDisplay(bool clear)
    {
        Bp(0x49, 0);
        Bp(0x4A, 639u | 479u << 10);
        Bp(0x52, 1u << 14 | uint32_t(clear) << 11);
    }
};

TEST_F(GXRasterTest, PixelCentresOnLeftAndTopEdgesAreDrawnAndOnRightAndBottomOnesNot)
{
    // Edges through pixel centres: x 0.5 and 2.5, y 0.5 and 2.5 take columns and rows 0 and 1.
    Rect(0.5f, 0.5f, 2.5f, 2.5f, {200, 0, 0, 255});
    // Edges between centres: 4 to 6 takes columns 4 and 5.
    Rect(4.0f, 0.0f, 6.0f, 2.0f, {200, 0, 0, 255});
    Done();
    const std::vector<std::string> expected = {"XX..XX.", "XX..XX.", "......."};
    EXPECT_EQ(Mask(0, 0, 7, 3, 200), expected);
}

TEST_F(GXRasterTest, SharedEdgesAndTheQuadsDiagonalAreDrawnOnce)
{
    // Adding blend: a pixel drawn twice would hold 2 × 60.
    Bp(0x41, BLEND_COLOR_UPDATE | 1u | 1u << 8 | 1u << 5); // blend, source one, destination one
    Rect(0.0f, 0.0f, 3.3f, 5.0f, {60, 0, 0, 255});
    Rect(3.3f, 0.0f, 7.0f, 5.0f, {60, 0, 0, 255});
    Triangle({0, 6, {60, 0, 0, 255}, 0, 0}, {7.7f, 6, {60, 0, 0, 255}, 0, 0},
             {0, 9.2f, {60, 0, 0, 255}, 0, 0});
    Triangle({7.7f, 6, {60, 0, 0, 255}, 0, 0}, {7.7f, 9.2f, {60, 0, 0, 255}, 0, 0},
             {0, 9.2f, {60, 0, 0, 255}, 0, 0});
    Done();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int r = GXHostEfbColor(x, y).r;
            EXPECT_TRUE(r == 0 || r == 60) << "(" << x << ", " << y << ") holds " << r;
        }
    EXPECT_EQ(Mask(0, 0, 8, 10, 60),
              (std::vector<std::string>{"XXXXXXX.", "XXXXXXX.", "XXXXXXX.", "XXXXXXX.", "XXXXXXX.",
                                        "........", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "........"}));
}

TEST_F(GXRasterTest, RandomTrianglesTakeThePixelsWhoseCentresTheyHold)
{
    // Triangles of any shape and winding, corners on the sixteenth-pixel grid, some running off the frame:
    // each covers the pixels whose centres lie inside it or on a top or left edge, and no other, each once.
    std::mt19937 rng(16);
    for (int round = 0; round < 60; ++round)
    {
        int64_t X[3], Y[3];
        Corner c[3];
        const int size = round % 3 == 0 ? 40 * 16 : 12 * 16;
        for (int i = 0; i < 3; ++i)
        {
            // Level and upright edges often, so that the rule for edges through centres is met.
            X[i] = i > 0 && rng() % 4 == 0 ? X[i - 1] : int64_t(rng() % uint32_t(size)) - 2 * 16;
            Y[i] = i > 0 && rng() % 4 == 0 ? Y[i - 1] : int64_t(rng() % uint32_t(size)) - 2 * 16;
            if (rng() % 3 == 0) // on a centre
            {
                X[i] = X[i] / 16 * 16 + 8;
                Y[i] = Y[i] / 16 * 16 + 8;
            }
            c[i] = {float(X[i]) / 16.0f, float(Y[i]) / 16.0f, {10, 0, 0, 255}, 0, 0};
        }
        Untextured();
        Bp(0x41, BLEND_COLOR_UPDATE);
        Rect(0, 0, 48, 48, {0, 0, 0, 255});
        Bp(0x41, BLEND_COLOR_UPDATE | 1u | 1u << 8 | 1u << 5); // adding: a pixel drawn twice holds 2 × 10
        Triangle(c[0], c[1], c[2]);
        Done();
        int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        if (area < 0) // wound the other way: the same triangle with its last two corners swapped
        {
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
            area = -area;
        }
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                // Edge i runs from corner i + 1 to i + 2, positive inside; a centre on an edge counts for a
                // top edge (level, running right) or a left one (running up).
                bool inside = area != 0;
                for (int i = 0; i < 3 && inside; ++i)
                {
                    const int p = (i + 1) % 3, q = (i + 2) % 3;
                    const int64_t dx = X[q] - X[p], dy = Y[q] - Y[p];
                    const int64_t e = dx * (16 * y + 8 - Y[p]) - dy * (16 * x + 8 - X[p]);
                    inside = e > 0 || (e == 0 && ((dy == 0 && dx > 0) || dy < 0));
                }
                ASSERT_EQ(GXHostEfbColor(x, y).r, inside ? 10 : 0)
                    << "round " << round << " pixel (" << x << ", " << y << ") of the triangle (" << X[0]
                    << ", " << Y[0] << ") (" << X[1] << ", " << Y[1] << ") (" << X[2] << ", " << Y[2]
                    << ") sixteenths";
            }
    }
}

TEST_F(GXRasterTest, ATextureRewrittenInPlaceDrawsItsNewTexels)
{
    // The back end rewrites texture memory without invalidating the pipe's texture cache: the second draw
    // of the same texture object, address and size shows what the memory holds now.
    Textured(GX_TF_I8, 8, 4, std::vector<uint8_t>(32, 0x30), GX_CLAMP, GX_LINEAR);
    Rect(0, 0, 8, 4, {255, 255, 255, 255});
    Done();
    Textured(GX_TF_I8, 8, 4, std::vector<uint8_t>(32, 0xA0), GX_CLAMP, GX_LINEAR);
    Rect(8, 0, 16, 4, {255, 255, 255, 255});
    Done();
    EXPECT_EQ(GXHostEfbColor(3, 2).r, 0x30);
    EXPECT_EQ(GXHostEfbColor(11, 2).r, 0xA0);
}

TEST_F(GXRasterTest, AManualScaleIsARegisterWriteThatLaterWritesReplace)
{
    // The graphics library's reset puts every coordinate's scale in its own hands (256 × 256) and then
    // writes each texture's size into the scale registers itself: the draw samples by what those hold.
    GXSetTexCoordScaleManually(GX_TEXCOORD0, 1, 256, 256);
    std::vector<uint8_t> texels(32, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            texels[size_t(y * 8 + x)] = 0xFF; // the right half of an 8 × 4 I8 texture white
    Textured(GX_TF_I8, 8, 4, texels, GX_CLAMP, GX_NEAR);
    Rect(0, 0, 8, 1, {255, 255, 255, 255});
    Done();
    EXPECT_EQ(GXHostEfbColor(1, 0).r, 0);
    EXPECT_EQ(GXHostEfbColor(6, 0).r, 255);
    const GXHostState& state = GXHostGetState();
    EXPECT_EQ(state.bp[0x30] & 0xFFFF, 7u);
    // The manual call itself writes the registers (its size less one).
    GXSetTexCoordScaleManually(GX_TEXCOORD0, 1, 16, 2);
    Done();
    EXPECT_EQ(GXHostGetState().bp[0x30] & 0xFFFF, 15u);
    EXPECT_EQ(GXHostGetState().bp[0x31] & 0xFFFF, 1u);
}

TEST_F(GXRasterTest, AStageReadingACoordinateTheDrawDoesNotGenerateReadsZero)
{
    // No coordinate generation: the stage's coordinate is (0, 0), texel (0, 0) of a repeated 3 × 3 RGB565
    // texture, for every pixel.
    std::vector<uint8_t> texels(32, 0);
    texels[0] = 0xF8; // texel (0, 0) red; the others black
    Textured(GX_TF_RGB565, 3, 3, texels, GX_REPEAT, GX_NEAR);
    Xf(0x103F, {0});
    Rect(0, 0, 6, 3, {255, 255, 255, 255});
    Done();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(GXHostEfbColor(x, y) == (GXColor{255, 0, 0, 255})) << x << ", " << y;
}

TEST_F(GXRasterTest, PositionMatrixViewportAndScissorPlaceTheQuad)
{
    // Moved by (10, 20) through matrix 0; the scissor keeps x from 11 and y below 22.
    Xf(0x0000, {FloatBits(1), 0, 0, FloatBits(10), 0, FloatBits(1), 0, FloatBits(20), 0, 0, FloatBits(1), 0});
    Scissor(11, 0, 640, 22);
    Rect(0.0f, 0.0f, 4.0f, 4.0f, {90, 0, 0, 255});
    // A quad the viewport halves and moves: 320 wide at offset 160 maps x 0-640 onto 160-480.
    Xf(0x0000, {FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0});
    Scissor(0, 0, 640, 480);
    Xf(0x101A, {FloatBits(160), FloatBits(-240), FloatBits(16777215.0f), FloatBits(320 + 342),
                FloatBits(240 + 342), FloatBits(16777215.0f)});
    Rect(0.0f, 100.0f, 4.0f, 101.0f, {91, 0, 0, 255});
    Done();
    EXPECT_EQ(Mask(8, 18, 16, 25, 90),
              (std::vector<std::string>{"........", "........", "...XXX..", "...XXX..", "........",
                                        "........", "........"}));
    EXPECT_EQ(Mask(158, 100, 164, 101, 91), (std::vector<std::string>{"..XX.."}));
    EXPECT_EQ(GXHostRasterDrawCount(), 2u);
}

TEST_F(GXRasterTest, TheScissorOffsetMovesTheBoxWithTheQuadWhateverItsValue)
{
    // The offset is any 32-bit value the command carries. At the ends of the range box and quad leave the
    // frame together, nothing wrapping round into it; a small one moves both: (−100, 50) puts the frame's
    // quad and box at columns 100-639 and rows 0-429.
    struct Case
    {
        int32_t x, y;
        int pixels;
    };
    const Case cases[] = {{INT32_MIN, 0, 0},    {INT32_MAX, 0, 0},         {0, INT32_MIN, 0},
                          {0, INT32_MAX, 0},    {INT32_MIN, INT32_MAX, 0}, {INT32_MAX, INT32_MIN, 0},
                          {-100, 50, 540 * 430}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const uint8_t red = uint8_t(10 + i);
        GXSetScissorBoxOffset(c.x, c.y);
        Rect(0.0f, 0.0f, 640.0f, 480.0f, {red, 0, 0, 255});
        Done();
        int pixels = 0, outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (GXHostEfbColor(x, y).r == red)
                {
                    ++pixels;
                    outside += x < 100 || y >= 430;
                }
        EXPECT_EQ(pixels, c.pixels) << "offset (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(outside, 0) << "offset (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(GXRasterTest, ColoursAndCoordinatesAreInterpolatedAcrossTheQuad)
{
    // A 2 × 2 RGB565 texture, nearest: the quad of 4 × 4 pixels shows each texel over 2 × 2 of them.
    std::vector<uint8_t> texels(32, 0);
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; // red, green / blue, white
    const int at[4] = {0, 1, 4, 5};                               // texels (0,0) (1,0) (0,1) (1,1)
    for (int i = 0; i < 4; ++i)
    {
        texels[size_t(at[i] * 2)] = uint8_t(colours[i] >> 8);
        texels[size_t(at[i] * 2 + 1)] = uint8_t(colours[i]);
    }
    Textured(GX_TF_RGB565, 2, 2, texels, GX_CLAMP, GX_NEAR);
    Rect(0, 0, 4, 4, {255, 255, 255, 255});
    // Shading from black on the left to white on the right, untextured.
    Untextured();
    GXWGPipeU8(GX_CMD_DRAW_QUADS | 7);
    GXWGPipeU16(4);
    Vertex({10, 0, {0, 0, 0, 255}, 0, 0});
    Vertex({18, 0, {255, 255, 255, 255}, 0, 0});
    Vertex({18, 1, {255, 255, 255, 255}, 0, 0});
    Vertex({10, 1, {0, 0, 0, 255}, 0, 0});
    Done();
    EXPECT_TRUE(GXHostEfbColor(0, 0) == (GXColor{255, 0, 0, 255})) << Str(GXHostEfbColor(0, 0));
    EXPECT_TRUE(GXHostEfbColor(3, 1) == (GXColor{0, 255, 0, 255})) << Str(GXHostEfbColor(3, 1));
    EXPECT_TRUE(GXHostEfbColor(1, 2) == (GXColor{0, 0, 255, 255})) << Str(GXHostEfbColor(1, 2));
    EXPECT_TRUE(GXHostEfbColor(2, 3) == (GXColor{255, 255, 255, 255})) << Str(GXHostEfbColor(2, 3));
    // Pixel centres at 0.5 / 8 ... 7.5 / 8 of the way.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(GXHostEfbColor(10 + x, 0).r, int(255.0f * (float(x) + 0.5f) / 8.0f + 0.5f)) << x;
}

TEST_F(GXRasterTest, BilinearSamplingMixesNeighbouringTexels)
{
    // An I8 texture 2 wide: 0 and 200; a quad 4 pixels wide samples at texel positions 0.25 ... 1.75.
    std::vector<uint8_t> texels(32, 0);
    texels[1] = 200;
    texels[9] = 200;
    Textured(GX_TF_I8, 2, 2, texels, GX_CLAMP, GX_LINEAR);
    Rect(0, 0, 4, 1, {255, 255, 255, 255});
    Done();
    EXPECT_EQ(GXHostEfbColor(0, 0).r, 0);
    EXPECT_EQ(GXHostEfbColor(1, 0).r, 50);
    EXPECT_EQ(GXHostEfbColor(2, 0).r, 150);
    EXPECT_EQ(GXHostEfbColor(3, 0).r, 200);
}

struct PixelCase
{
    const char* name;
    uint32_t blend;        // BP 0x41
    uint32_t alphaCompare; // BP 0xF3
    uint32_t pixelFormat;  // BP 0x43
    GXColor source;
    GXColor expected; // over a destination of (100, 50, 200, 80 or 255)
};

TEST_F(GXRasterTest, AlphaCompareBlendAndMasksDecideWhatReachesTheFrame)
{
    constexpr uint32_t ALWAYS = 7u << 16 | 7u << 19, RGBA6 = 1;
    constexpr uint32_t UPDATE = BLEND_COLOR_UPDATE | BLEND_ALPHA_UPDATE;
    auto blend = [](uint32_t src, uint32_t dst) { return 1u | dst << 5 | src << 8 | UPDATE; };
    const PixelCase cases[] = {
        {"replace", UPDATE, ALWAYS, 0, {10, 20, 30, 128}, {10, 20, 30, 255}},
        {"source alpha over", blend(4, 5), ALWAYS, 0, {200, 250, 0, 51}, {120, 90, 160, 255}},
        {"adding", blend(1, 1), ALWAYS, 0, {200, 250, 0, 51}, {255, 255, 200, 255}},
        // As a source factor 2 is the destination's colour, as a destination factor the source's.
        {"modulating", blend(2, 0), ALWAYS, 0, {255, 128, 0, 255}, {100, 25, 0, 255}},
        {"modulating from the destination side",
         blend(0, 2),
         ALWAYS,
         0,
         {255, 128, 0, 255},
         {100, 25, 0, 255}},
        {"subtract", 1u | 1u << 11 | UPDATE, ALWAYS, 0, {30, 60, 90, 255}, {70, 0, 110, 255}},
        {"logic xor", 2u | 6u << 12 | UPDATE, ALWAYS, 0, {0xFF, 0x0F, 0, 255}, {0x9B, 0x3D, 200, 255}},
        {"colour masked", BLEND_ALPHA_UPDATE, ALWAYS, RGBA6, {1, 2, 3, 4}, {100, 50, 200, 4}},
        {"alpha masked", BLEND_COLOR_UPDATE, ALWAYS, RGBA6, {1, 2, 3, 4}, {1, 2, 3, 80}},
        {"alpha kept without an alpha channel", UPDATE, ALWAYS, 0, {1, 2, 3, 4}, {1, 2, 3, 255}},
        // Greater than 128, and-ed with always.
        {"alpha compare fails", UPDATE, 128u | 4u << 16 | 7u << 19, 0, {1, 2, 3, 128}, {100, 50, 200, 255}},
        {"alpha compare passes", UPDATE, 128u | 4u << 16 | 7u << 19, 0, {1, 2, 3, 129}, {1, 2, 3, 255}},
        // Less than 10 or greater than 200.
        {"either compare",
         UPDATE,
         10u | 200u << 8 | 1u << 16 | 4u << 19 | 1u << 22,
         0,
         {1, 2, 3, 201},
         {1, 2, 3, 255}},
        {"neither compare",
         UPDATE,
         10u | 200u << 8 | 1u << 16 | 4u << 19 | 1u << 22,
         0,
         {1, 2, 3, 100},
         {100, 50, 200, 255}},
    };
    for (const PixelCase& c : cases)
    {
        Bp(0x43, c.pixelFormat);
        Bp(0x41, UPDATE);
        Bp(0xF3, ALWAYS);
        Rect(0, 0, 1, 1, {100, 50, 200, 80});
        Bp(0x41, c.blend);
        Bp(0xF3, c.alphaCompare);
        Rect(0, 0, 1, 1, c.source);
        Done();
        const GXColor got = GXHostEfbColor(0, 0);
        EXPECT_TRUE(got == c.expected) << c.name << ": " << Str(got) << " against " << Str(c.expected);
    }
}

// Every pair of blend factors, over a frame with an alpha channel so that the destination's alpha is its
// own, on sources whose channels differ from each other and from the destination's: each channel is
// (source × its factor + destination × its factor + 127) / 255, held at 255.
TEST_F(GXRasterTest, EveryPairOfBlendFactorsGivesItsRoundedSum)
{
    constexpr uint32_t ALWAYS = 7u << 16 | 7u << 19, RGBA6 = 1;
    constexpr uint32_t UPDATE = BLEND_COLOR_UPDATE | BLEND_ALPHA_UPDATE;
    const GXColor destination = {100, 50, 200, 80};
    // The last's red × its alpha, 128, is where the rounding's 127 decides: (128 + 127) / 255 is 1.
    const GXColor sources[] = {{255, 128, 0, 255}, {3, 250, 77, 191}, {200, 9, 140, 0}, {128, 64, 2, 1}};
    auto factor = [](uint32_t f, bool isSource, const int* src, const int* dst, int ch)
    {
        const int* other = isSource ? dst : src;
        const int g[4] = {0, other[ch], src[3], dst[3]};
        const int v = g[f >> 1];
        return (f & 1) ? 255 - v : v;
    };
    Bp(0x43, RGBA6);
    Bp(0xF3, ALWAYS);
    for (const GXColor& source : sources)
        for (uint32_t sf = 0; sf < 8; ++sf)
            for (uint32_t df = 0; df < 8; ++df)
            {
                Bp(0x41, UPDATE);
                Rect(0, 0, 1, 1, destination);
                Bp(0x41, 1u | df << 5 | sf << 8 | UPDATE);
                Rect(0, 0, 1, 1, source);
                Done();
                const int src[4] = {source.r, source.g, source.b, source.a};
                const int dst[4] = {destination.r, destination.g, destination.b, destination.a};
                uint8_t want[4];
                for (int ch = 0; ch < 4; ++ch)
                {
                    const int v = (src[ch] * factor(sf, true, src, dst, ch) +
                                   dst[ch] * factor(df, false, src, dst, ch) + 127) /
                                  255;
                    want[ch] = uint8_t(v > 255 ? 255 : v);
                }
                const GXColor expected = {want[0], want[1], want[2], want[3]};
                const GXColor got = GXHostEfbColor(0, 0);
                EXPECT_TRUE(got == expected) << "factors " << sf << ", " << df << " over " << Str(source)
                                             << ": " << Str(got) << " against " << Str(expected);
            }
}

TEST_F(GXRasterTest, DepthTestKeepsTheNearerQuad)
{
    Bp(0x40, 1u | 3u << 1 | 1u << 4); // less or equal, with update
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f), 0,
                FloatBits(-0.5f), 1});
    Rect(0, 0, 2, 1, {10, 0, 0, 255});
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f), 0,
                FloatBits(-0.25f), 1});
    Rect(1, 0, 3, 1, {20, 0, 0, 255}); // farther: behind the first where they overlap
    Done();
    EXPECT_EQ(GXHostEfbColor(0, 0).r, 10);
    EXPECT_EQ(GXHostEfbColor(1, 0).r, 10);
    EXPECT_EQ(GXHostEfbColor(2, 0).r, 20);
    EXPECT_EQ(GXHostEfbDepth(0, 0), 8388607u); // half of the 24-bit range
}

TEST_F(GXRasterTest, OtherFormatsAndPrimitiveKindsAreColouredToo)
{
    // Format 6 with the same layout over the left square; a triangle strip of format 7 over the right one.
    Cp(0x76, 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
    GXWGPipeU8(GX_CMD_DRAW_QUADS | 6);
    GXWGPipeU16(4);
    for (Corner c : {Corner{0, 0, {98, 0, 0, 255}, 0, 0}, Corner{2, 0, {98, 0, 0, 255}, 0, 0},
                     Corner{2, 2, {98, 0, 0, 255}, 0, 0}, Corner{0, 2, {98, 0, 0, 255}, 0, 0}})
        Vertex(c);
    GXWGPipeU8(GX_CMD_DRAW_TRIANGLE_STRIP | 7);
    GXWGPipeU16(4);
    for (Corner c : {Corner{2, 0, {99, 0, 0, 255}, 0, 0}, Corner{4, 0, {99, 0, 0, 255}, 0, 0},
                     Corner{2, 2, {99, 0, 0, 255}, 0, 0}, Corner{4, 2, {99, 0, 0, 255}, 0, 0}})
        Vertex(c);
    Done();
    EXPECT_EQ(Mask(0, 0, 5, 3, 98), (std::vector<std::string>{"XX...", "XX...", "....."}));
    EXPECT_EQ(Mask(0, 0, 5, 3, 99), (std::vector<std::string>{"..XX.", "..XX.", "....."}));
    EXPECT_EQ(LoggedDraws().size(), 2u);
    EXPECT_EQ(GXHostRasterDrawCount(), 2u);
}

TEST_F(GXRasterTest, TextureCopiesWriteIntensityAndRedInTheirTilesAndClear)
{
    // Two columns of colour: (200, 100, 50) then (0, 0, 255).
    Rect(0, 0, 8, 8, {200, 100, 50, 255});
    Rect(8, 0, 16, 8, {0, 0, 255, 255});
    Done();
    const uint32_t dest = memoryGpu + 0x4000;
    auto copy = [&](uint32_t control, int w, int h, bool clear)
    {
        Bp(0x49, 0);
        Bp(0x4A, uint32_t(w - 1) | uint32_t(h - 1) << 10);
        Bp(0x4B, dest >> 5);
        Bp(0x4D, uint32_t(w / (control >> 9 & 1 ? 2 : 1)) / 8u); // 32-byte lines per row of 8 × 4 tiles
        Bp(0x52, control | uint32_t(clear) << 11);
        Done();
    };
    constexpr uint32_t I8 = 1u << 4 | 1u << 15, R8 = 1u << 3, HALF = 1u << 9;
    const uint8_t* out = memory.data() + 0x4000;
    copy(I8, 16, 8, false);
    // Studio-range luma: 16 + (66 r + 129 g + 25 b + 128) / 256.
    const int luma0 = 16 + ((66 * 200 + 129 * 100 + 25 * 50 + 128) >> 8),
              luma1 = 16 + ((25 * 255 + 128) >> 8);
    EXPECT_EQ(out[0], luma0);              // texel (0, 0)
    EXPECT_EQ(out[32 + 3 * 8 + 1], luma1); // texel (9, 3): tile 1, row 3
    EXPECT_EQ(out[64 + 8 + 7], luma0);     // texel (7, 5): tile 2 (second row of tiles), row 1
    copy(R8, 16, 8, false);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[32 + 3 * 8 + 1], 0);
    // Halved: the box of (6-7, 0-1) and of (8-9, 0-1).
    copy(R8 | HALF, 16, 8, false);
    EXPECT_EQ(out[3], 200);
    EXPECT_EQ(out[4], 0);
    // The copy's clear fills its source rectangle with the clear colour and depth.
    Bp(0x4F, 255u << 8 | 7u);
    Bp(0x50, 8u << 8 | 9u);
    Bp(0x51, 0x123456);
    copy(R8, 8, 4, true);
    EXPECT_TRUE(GXHostEfbColor(7, 3) == (GXColor{7, 8, 9, 255})) << Str(GXHostEfbColor(7, 3));
    EXPECT_EQ(GXHostEfbDepth(7, 3), 0x123456u);
    EXPECT_TRUE(GXHostEfbColor(8, 3) == (GXColor{0, 0, 255, 255}));
    EXPECT_TRUE(GXHostEfbColor(7, 4) == (GXColor{200, 100, 50, 255}));
}

TEST_F(GXRasterTest, CopiesOutsideGpuMemoryWriteNothing)
{
    Rect(0, 0, 8, 4, {200, 0, 0, 255});
    Bp(0x49, 0);
    Bp(0x4A, 639u | 479u << 10);
    Bp(0x4B, (memoryGpu + MEMORY_BYTES - 64) >> 5); // the copy's 640 × 480 bytes run past the memory
    Bp(0x4D, 80);
    Bp(0x52, 1u << 3);
    Done();
    for (uint32_t i = MEMORY_BYTES - 64; i < MEMORY_BYTES; ++i)
        ASSERT_EQ(memory[i], 0) << i;
}

TEST_F(GXRasterTest, AFrameTakesNothingFromTheHeap)
{
    std::vector<uint8_t> texels(32, 0x80);
    Textured(GX_TF_I8, 8, 4, texels, GX_REPEAT, GX_LINEAR);
    GXHostSetRecording(0); // the log is the tests' own, not the rasteriser's
    Done();
    HeapCount_Start();
    for (int i = 0; i < 20; ++i)
        Rect(float(i), 0, float(i) + 30.5f, 40.25f, {255, 255, 255, 200});
    Bp(0x49, 0);
    Bp(0x4A, 15u | 7u << 10);
    Bp(0x4B, (memoryGpu + 0x4000) >> 5);
    Bp(0x4D, 2);
    Bp(0x52, 1u << 4 | 1u << 15 | 1u << 11);
    CopyDisplay(true);
    Done();
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(GXHostRasterFrameCount(), 1u);
}

struct SunkFrame
{
    uint32_t frame;
    GXColor first;
};
std::vector<SunkFrame> g_sunk;
void Sink(const GXHostFrameImage& image, uint32_t frame, void*)
{
    g_sunk.push_back({frame, {image.rgb[0][0][0], image.rgb[0][0][1], image.rgb[0][0][2], 255}});
}

TEST_F(GXRasterTest, DisplayCopiesTakeTheFramesImageAndClearIt)
{
    g_sunk.clear();
    GXHostSetFrameSink(Sink, nullptr);
    Bp(0x4F, 255u << 8 | 1u);
    Bp(0x50, 2u << 8 | 3u);
    Bp(0x51, 0xFFFFFF);
    Rect(0, 0, 1, 1, {40, 50, 60, 255});
    CopyDisplay(true);
    Rect(1, 0, 2, 1, {70, 80, 90, 255});
    CopyDisplay(false);
    Done();
    ASSERT_EQ(g_sunk.size(), 2u);
    EXPECT_EQ(g_sunk[0].frame, 1u);
    EXPECT_TRUE(g_sunk[0].first == (GXColor{40, 50, 60, 255}));
    EXPECT_EQ(g_sunk[1].frame, 2u);
    EXPECT_TRUE(g_sunk[1].first == (GXColor{1, 2, 3, 255})); // cleared by the first copy
    const GXHostFrameImage& image = GXHostLastFrameImage();
    EXPECT_EQ(image.rgb[0][1][0], 70);
    EXPECT_EQ(GXHostRasterFrameCount(), 2u);
}

// Each display copy is written as it lands, numbered from 1: the module copies a frame to the display only
// once it has flipped it, so the images are the frames flipped, and a pipe that copies nothing writes none.
TEST_F(GXRasterTest, FramesAsPngAreWrittenOneForEachDisplayCopy)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gx_raster_frames_" + std::to_string(getpid())) / "a" / "b";
    std::filesystem::remove_all(dir.parent_path().parent_path());
    ASSERT_TRUE(GXHostSetFramesPngFolder(dir.c_str()));
    Rect(3, 4, 5, 6, {40, 50, 60, 255});
    Done();
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "drawn, not yet copied to the display";
    CopyDisplay(true);
    Done();
    std::vector<uint8_t> first, second;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(GXHostReadPng((dir / "frame_00001.png").c_str(), &first, &w, &h, &error)) << error;
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(first[(size_t(4) * 640 + 3) * 3 + 1], 50);
    Rect(1, 0, 2, 1, {70, 80, 90, 255});
    CopyDisplay(false);
    Done();
    ASSERT_TRUE(GXHostReadPng((dir / "frame_00002.png").c_str(), &second, &w, &h, &error)) << error;
    EXPECT_EQ(0, memcmp(second.data(), GXHostLastFrameImage().rgb, second.size()));
    EXPECT_EQ(second[3], 70) << "the second copy's own pixels";
    EXPECT_NE(first[3], 70);
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00003.png"));
    // A folder under a file cannot be made.
    EXPECT_FALSE(GXHostSetFramesPngFolder((dir / "frame_00001.png" / "x").c_str()));
    std::filesystem::remove_all(dir.parent_path().parent_path());
}

TEST(GXPngTest, MalformedFilesAreRefusedWithAReason)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("gx_png_bad_" + std::to_string(getpid()) + ".png");
    std::vector<uint8_t> rgb;
    int w, h;
    std::string error;
    EXPECT_FALSE(GXHostReadPng(path.c_str(), &rgb, &w, &h, &error));
    EXPECT_FALSE(error.empty());
    // A good file cut inside its image data.
    const uint8_t pixels[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(GXHostWritePng(path.c_str(), pixels, 2, 2, 6, &error)) << error;
    ASSERT_TRUE(GXHostReadPng(path.c_str(), &rgb, &w, &h, &error)) << error;
    EXPECT_EQ(rgb, std::vector<uint8_t>(pixels, pixels + 12));
    std::filesystem::resize_file(path, 40);
    error.clear();
    EXPECT_FALSE(GXHostReadPng(path.c_str(), &rgb, &w, &h, &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
}
} // namespace
