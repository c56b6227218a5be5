// The world's made textures: every level of each pattern in its RGB565 tiles, each level the mean of the
// one above it, the patterns unlike each other and the same every time.
#include "tools/texture_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace
{
// Texel (x, y) of level `level` of a square RGB565 texture of the side, as 0 to 1 a channel.
std::array<float, 3> Texel(const std::vector<uint8_t>& texels, int side, int level, int x, int y)
{
    size_t offset = 0;
    for (int l = 0; l < level; ++l, side = std::max(side / 2, 1))
        offset += size_t((side + 3) / 4) * size_t((side + 3) / 4) * 32;
    const uint8_t* at = &texels[offset + (size_t(y / 4) * size_t((side + 3) / 4) + size_t(x / 4)) * 32 +
                                size_t((y % 4) * 4 + x % 4) * 2];
    const unsigned v = unsigned(at[0]) << 8 | at[1];
    return {float(v >> 11) / 31.0f, float(v >> 5 & 63) / 63.0f, float(v & 31) / 31.0f};
}

const TexturePattern ALL[] = {TexturePattern::CONCRETE, TexturePattern::BRICK, TexturePattern::WOOD,
                              TexturePattern::METAL,    TexturePattern::GRASS, TexturePattern::WATER,
                              TexturePattern::SKY,
                              // The models' patterns.
                              TexturePattern::CAMOUFLAGE};
} // namespace

TEST(TextureSynthTest, EveryLevelDownToOneTexelIsTheMeanOfTheOneAbove)
{
    const std::array<float, 3> colour = {0.6f, 0.5f, 0.4f};
    for (TexturePattern pattern : ALL)
    {
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_Build(pattern, 32, colour, &levels);
        ASSERT_EQ(levels, 6); // 32, 16, 8, 4, 2, 1
        // Four levels of whole tiles, then a tile each for 2 x 2 and 1 x 1.
        EXPECT_EQ(texels.size(), size_t(64 + 16 + 4 + 1 + 1 + 1) * 32);
        for (int level = 1; level < levels; ++level)
        {
            const int side = 32 >> level;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    for (int c = 0; c < 3; ++c)
                    {
                        float sum = 0;
                        for (int k = 0; k < 4; ++k)
                            sum += Texel(texels, 32, level - 1, 2 * x + k % 2, 2 * y + k / 2)[size_t(c)];
                        // Each level is averaged before rounding; the two roundings differ by a step or so.
                        EXPECT_NEAR(Texel(texels, 32, level, x, y)[size_t(c)], sum / 4, 1.5f / 31.0f)
                            << int(pattern) << " level " << level;
                    }
        }
    }
}

TEST(TextureSynthTest, ThePatternsDifferFromEachOtherAndVaryAcrossTheirTexturesAndAreTheSameEveryTime)
{
    const std::array<float, 3> colour = {0.6f, 0.5f, 0.4f};
    std::set<std::vector<uint8_t>> seen;
    for (TexturePattern pattern : ALL)
    {
        int levels = 0;
        const std::vector<uint8_t> texels = TextureSynth_Build(pattern, 64, colour, &levels);
        EXPECT_EQ(texels, TextureSynth_Build(pattern, 64, colour, &levels)) << int(pattern);
        EXPECT_TRUE(seen.insert(texels).second) << int(pattern) << " is another pattern's";
        // Not one flat colour: the top level holds many distinct texels.
        std::set<unsigned> distinct;
        for (size_t i = 0; i < 64 * 64 * 2; i += 2)
            distinct.insert(unsigned(texels[i]) << 8 | texels[i + 1]);
        EXPECT_GT(distinct.size(), 8u) << int(pattern);
    }
}

TEST(TextureSynthTest, ASideThatIsNoPowerOfTwoFromFourTo1024IsRefusedAndNamesGiveTheirPatterns)
{
    int levels = 0;
    for (int side : {0, 2, 48, 2048})
        EXPECT_THROW(TextureSynth_Build(TexturePattern::BRICK, side, {1, 1, 1}, &levels),
                     std::invalid_argument)
            << side;
    TexturePattern p;
    EXPECT_TRUE(TextureSynth_PatternOf("sky", &p));
    EXPECT_EQ(p, TexturePattern::SKY);
    EXPECT_TRUE(TextureSynth_PatternOf("camouflage", &p));
    EXPECT_EQ(p, TexturePattern::CAMOUFLAGE);
    EXPECT_FALSE(TextureSynth_PatternOf("marble", &p));
}

TEST(TextureSynthTest, TheReliefIsAMapOfUnitNormalsOutOfTheSurfaceThatTiltWithTheConcrete)
{
    const GxPicture relief = TextureSynth_Picture(TexturePattern::RELIEF, 64, 32, {0.5f, 0.5f, 1.0f});
    ASSERT_EQ(relief.width, 64);
    ASSERT_EQ(relief.height, 32);
    std::set<std::array<uint8_t, 2>> tilts;
    for (const GxPixel& p : relief.pixels)
    {
        float length = 0;
        for (int c = 0; c < 3; ++c)
        {
            const float n = float(p[size_t(c)]) / 255.0f * 2.0f - 1.0f;
            length += n * n;
        }
        // Each channel is rounded to 8 bits: the length is 1 within a few of their steps.
        EXPECT_NEAR(std::sqrt(length), 1.0f, 0.02f);
        EXPECT_GT(p[2], 128) << "a normal faces out of the surface";
        EXPECT_EQ(p[3], 255);
        tilts.insert({p[0], p[1]});
    }
    EXPECT_GT(tilts.size(), 100u);
}
