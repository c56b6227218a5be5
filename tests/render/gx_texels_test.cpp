// Pictures laid into the console's texel formats read back, through the pipe's own texel decoder, as
// the pixels they were made from (within each format's precision), tile by tile and level by level.
#include "tools/gx_texels.h"

#include "host/gx/gx.h"
#include "host/gx/gx_texdecode.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A picture of sides that are no multiple of any tile, each texel different, alpha varied where wanted.
GxPicture Ramp(int width, int height, bool alpha)
{
    GxPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back({uint8_t(x * 19 + y * 3), uint8_t(255 - x * 7 - y * 11), uint8_t(y * 23 + x),
                                uint8_t(alpha ? (x + y) % 3 == 0 ? 255 : x * 13 + y * 5 : 255)});
    return p;
}

GXHostTexture TextureOf(const std::vector<uint8_t>& bytes, int width, int height, uint8_t format)
{
    GXHostTexture t{};
    t.image = bytes.data();
    t.bytes = uint32_t(bytes.size());
    t.width = uint16_t(width);
    t.height = uint16_t(height);
    t.format = format;
    return t;
}

struct FormatCase
{
    uint8_t format;
    const char* name;
    int colourStep; // largest error a colour channel may read back with
    int alphaStep;
    bool grey; // the format keeps one intensity: the mean of the three channels
};
} // namespace

TEST(GxTexelsTest, EveryFormatReadsBackThePictureThroughThePipesDecoder)
{
    const FormatCase cases[] = {
        {GX_TF_RGBA8, "RGBA8", 0, 0, false},
        {GX_TF_RGB565, "RGB565", 8, 0, false},
        {GX_TF_RGB5A3, "RGB5A3", 15, 36, false},
        {GX_TF_IA8, "IA8", 1, 0, true},
    };
    for (const FormatCase& c : cases)
    {
        const bool alpha = c.format != GX_TF_RGB565;
        const GxPicture picture = Ramp(13, 7, alpha);
        const std::vector<uint8_t> bytes = GxTexels_Level(picture, c.format);
        ASSERT_EQ(bytes.size(), GXHostTexLevelBytes(c.format, 13, 7)) << c.name;
        const GXHostTexture tex = TextureOf(bytes, 13, 7, c.format);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
            {
                const GxPixel& want = picture.At(x, y);
                const GXColor got = GXHostDecodeTexel(tex, uint32_t(x), uint32_t(y));
                const int grey = (want[0] + want[1] + want[2] + 1) / 3;
                const uint8_t channels[3] = {got.r, got.g, got.b};
                for (int k = 0; k < 3; ++k)
                    EXPECT_LE(std::abs(channels[k] - (c.grey ? grey : want[size_t(k)])), c.colourStep)
                        << c.name << " texel " << x << "," << y << " channel " << k;
                EXPECT_LE(std::abs(got.a - (alpha ? want[3] : 255)), c.alphaStep)
                    << c.name << " " << x << "," << y;
            }
    }
}

TEST(GxTexelsTest, CmprKeepsABlocksTwoColoursAndItsHoles)
{
    // Blocks of two colours that RGB565 holds exactly, one block with transparent texels; 12 x 10 spans
    // partial tiles and blocks on both axes.
    const GxPixel dark = {16, 32, 66, 255}, light = {255, 255, 206, 255}, hole = {0, 0, 0, 0};
    GxPicture p;
    p.width = 12;
    p.height = 10;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool holed = x / 4 == 1 && y / 4 == 1 && (x + y) % 2 == 0;
            p.pixels.push_back(holed ? hole : (x * 5 + y * 3) % 7 < 3 ? dark : light);
        }
    const std::vector<uint8_t> bytes = GxTexels_Level(p, GX_TF_CMPR);
    ASSERT_EQ(bytes.size(), GXHostTexLevelBytes(GX_TF_CMPR, 12, 10));
    const GXHostTexture tex = TextureOf(bytes, 12, 10, GX_TF_CMPR);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const GXColor got = GXHostDecodeTexel(tex, uint32_t(x), uint32_t(y));
            const GxPixel& want = p.At(x, y);
            EXPECT_EQ(got.a, want[3]) << x << "," << y;
            if (want[3] == 0)
                continue;
            EXPECT_EQ(got.r, want[0]) << x << "," << y;
            EXPECT_EQ(got.g, want[1]) << x << "," << y;
            EXPECT_EQ(got.b, want[2]) << x << "," << y;
        }
}

TEST(GxTexelsTest, AChainHoldsEveryLevelWhereThePipeLooksForItEachTheMeanOfTheOneAbove)
{
    // 16 x 4: 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1; the short side stops halving at 1.
    const GxPicture picture = Ramp(16, 4, true);
    int count = 0;
    const std::vector<uint8_t> bytes = GxTexels_Chain(picture, GX_TF_RGBA8, 0, &count);
    ASSERT_EQ(count, 5);
    const GXHostTexture base = TextureOf(bytes, 16, 4, GX_TF_RGBA8);
    GxPicture level = picture;
    uint32_t total = 0;
    for (int n = 0; n < count; ++n)
    {
        GXHostTexture at;
        ASSERT_TRUE(GXHostTexLevel(base, uint32_t(n), &at)) << n;
        ASSERT_EQ(at.width, level.width);
        ASSERT_EQ(at.height, level.height);
        total += GXHostTexLevelBytes(GX_TF_RGBA8, at.width, at.height);
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x)
            {
                const GXColor got = GXHostDecodeTexel(at, uint32_t(x), uint32_t(y));
                const GxPixel& want = level.At(x, y);
                EXPECT_EQ((GxPixel{got.r, got.g, got.b, got.a}), want)
                    << "level " << n << " " << x << "," << y;
            }
        const GxPicture half = GxTexels_Halve(level);
        if (n + 1 < count)
        {
            // The mean of the texels under each texel of the next level, rounded.
            const int sx = level.width > 1 ? 2 : 1, sy = level.height > 1 ? 2 : 1;
            for (int y = 0; y < half.height; ++y)
                for (int x = 0; x < half.width; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        int sum = 0;
                        for (int j = 0; j < sy; ++j)
                            for (int i = 0; i < sx; ++i)
                                sum += level.At(x * sx + i, y * sy + j)[size_t(c)];
                        EXPECT_NEAR(half.At(x, y)[size_t(c)], double(sum) / (sx * sy), 0.5);
                    }
        }
        level = half;
    }
    EXPECT_EQ(bytes.size(), total);
    // A chain cut short stops at its count.
    const std::vector<uint8_t> two = GxTexels_Chain(picture, GX_TF_RGBA8, 2, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two.size(), GXHostTexLevelBytes(GX_TF_RGBA8, 16, 4) + GXHostTexLevelBytes(GX_TF_RGBA8, 8, 2));
}
